// The script class TextReader: lines, code points and the whole text of a stream.
#include "Engine/NativeState.h"
#include "Engine/TextReader.h"
#include "Scripting/Library/ScriptLibrary.h"
#include "Scripting/Library/ValueObjects.h"

namespace Ferrox3D {

namespace {

using CScriptTextReader = CObjectValue<AutoDelete<CTextReader>>;
constexpr size_t READ_LINE_CAPACITY = 1025;  // lines of at most 1024 bytes

// The open reader of "this"; null after the error.
CTextReader* ThisReader(CNativeState* pState, void* pUser) {
    // ThisValue fetches the AutoDelete wrapper of the class passed as pUser; a closed reader is an
    // empty wrapper.
    AutoDelete<CTextReader>* pReader = ThisValue<AutoDelete<CTextReader>>(pState, ClassOf(pUser));
    if (!pReader)
        return nullptr;
    // After reporting a closed reader, the null from Get is returned, so callers fail along the
    // same path as for a bad this.
    if (!pReader->Get())
        pState->Error("TextReader is closed");
    return pReader->Get();
}

bool Construct(CNativeState* pState, int32_t, void* pUser) {
    Stream* pStream = pState->CheckStream(0);
    if (!pStream)
        return false;
    auto* pObject = new CScriptTextReader;
    // The reader wraps the stream from argument 0 and is held by the object's AutoDelete member.
    pObject->m_Value = AutoDelete<CTextReader>(new CTextReader(pStream));
    pObject->SetReflectedClass(ClassOf(pUser));
    pState->ReturnObject(pObject);
    // Release drops the reference taken by new after the object has been handed to the state.
    pObject->Release();
    return true;
}

bool Close(CNativeState* pState, int32_t, void* pUser) {
    AutoDelete<CTextReader>* pReader = ThisValue<AutoDelete<CTextReader>>(pState, ClassOf(pUser));
    if (!pReader)
        return false;
    *pReader = AutoDelete<CTextReader>();
    return true;
}

bool LoadText(CNativeState* pState, int32_t, void* pUser) {
    CTextReader* pReader = ThisReader(pState, pUser);
    if (!pReader)
        return false;
    // A reader that has failed yields null, never partial text.
    if (pReader->HasFailed())
        pState->ReturnNull();
    else
        pState->ReturnString(pReader->GetText().data(), pReader->GetText().size());
    return true;
}

bool ReadLine(CNativeState* pState, int32_t, void* pUser) {
    CTextReader* pReader = ThisReader(pState, pUser);
    if (!pReader)
        return false;
    char line[READ_LINE_CAPACITY];
    size_t length = 0;
    // The buffer matches Stream.readLine; null is returned when the reader yields no line.
    if (pReader->ReadLine(line, sizeof(line), &length))
        pState->ReturnString(line, length);
    else
        pState->ReturnNull();
    return true;
}

bool ReadCharacter(CNativeState* pState, int32_t, void* pUser) {
    CTextReader* pReader = ThisReader(pState, pUser);
    if (!pReader)
        return false;
    uint32_t codePoint;
    // Each successful call returns one code point as a signed 32-bit number; null is returned when
    // none is read.
    if (pReader->ReadCharacter(codePoint))
        pState->ReturnNumber(static_cast<int32_t>(codePoint));
    else
        pState->ReturnNull();
    return true;
}

}  // namespace

void RegisterTextReaderClass(CScripting& scripting) {
    ReflectedClass* pClass = scripting.GetGlobal()->NewClass("TextReader");
    pClass->RegisterConstructor("tx", Construct, pClass);
    pClass->RegisterFunction("close", "t", Close, pClass);
    pClass->RegisterFunction("loadText", "t", LoadText, pClass);
    pClass->RegisterFunction("readLine", "t", ReadLine, pClass);
    pClass->RegisterFunction("readCharacter", "t", ReadCharacter, pClass);
    // The class is also recorded on the scripting object, alongside its registration in the global
    // namespace.
    scripting.SetTextReaderClass(pClass);
}

}  // namespace Ferrox3D
