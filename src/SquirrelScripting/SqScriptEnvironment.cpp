// Running script files inside one resource's Squirrel environment.
#include "SquirrelScripting/SqScriptEnvironment.h"
#include <string>
#include <utility>
#include "Engine/Log.h"
#include "Engine/Stream.h"
#include "Engine/TextReader.h"
#include "SquirrelScripting/SqScripting.h"

CSqScriptEnvironment::CSqScriptEnvironment(CSqScripting*, tSquirrelStrongReference root,
                                           tSquirrelStrongReference consts)
    : m_Root(std::move(root)), m_Consts(std::move(consts)) {}

CSqScriptEnvironment::~CSqScriptEnvironment() = default;

CSqScripting* CSqScriptEnvironment::GetScripting() const {
    return m_Root.GetVM() ? CSqScripting::Get(*m_Root.GetVM()) : nullptr;
}

void CSqScriptEnvironment::Destroy() {
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    SetResource(nullptr);  // the resource goes away; functions still held must not reach it
    // A running call keeps the root table installed in the VM until it returns.
    m_Root.Clear();
    m_Consts.Clear();
    m_ErrorHandler.Clear();
    m_DebugHook.Clear();
    Release();
}

bool CSqScriptEnvironment::DoFile(Ferrox3D::Stream* pStream, const char* fileName) {
    if (!pStream)
        return false;
    // The text reader honours a byte-order mark (UTF-16 and UTF-32 scripts arrive as UTF-8).
    Ferrox3D::CTextReader reader(pStream);
    const std::string& source = reader.GetText();
    if (reader.HasFailed()) {
        Ferrox3D::LogError("sqvm: '%s' could not be read.", fileName ? fileName : "");
        return false;
    }
    return DoString(source, fileName);
}

bool CSqScriptEnvironment::DoString(std::string_view source, const char* fileName) {
    CSqScripting* pScripting = GetScripting();
    if (!pScripting || m_bDestroyed)
        return false;
    Ferrox3D::Strong<CSqScriptEnvironment> self(this);
    sq::Value closure;
    if (!pScripting->Compile(this, source, fileName, closure))
        return false;
    return pScripting->Call(this, closure, {GetRoot()}, nullptr);
}
