// The object behind the script class Stream: a strong reference to a stream, null once closed,
// and the text reader readLine attaches on first use.
#pragma once
#include <memory>
#include "Engine/ObjectModel.h"
#include "Engine/Stream.h"
#include "Engine/TextReader.h"

namespace Ferrox3D {

class CScriptStream : public CObjectValue<Strong<Stream>> {
public:
    explicit CScriptStream(Stream* pStream) : CObjectValue(Strong<Stream>(pStream)) {}
    Stream* GetStream() const { return m_Value.Get(); }
    // The reader over the stream, made on first use; null once closed.
    CTextReader* GetTextReader() {
        if (!m_pTextReader && m_Value)
            m_pTextReader = std::make_unique<CTextReader>(m_Value.Get());
        return m_pTextReader.get();
    }
    virtual void Close() {
        m_pTextReader.reset();
        m_Value.Reset();
    }

private:
    std::unique_ptr<CTextReader> m_pTextReader;
};

}  // namespace Ferrox3D
