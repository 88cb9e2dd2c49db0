// Running script files inside one resource's Squirrel environment.
#include "SquirrelScripting/SqScriptEnvironment.h"
#include <string>
#include <utility>
#include "Engine/Stream.h"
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
    std::string source;
    char buffer[4096];
    for (size_t read; (read = pStream->Read(buffer, sizeof(buffer))) > 0;)
        source.append(buffer, read);
    if (source.compare(0, 3, "\xEF\xBB\xBF") == 0)  // a UTF-8 byte-order mark is not part of the script
        source.erase(0, 3);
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
