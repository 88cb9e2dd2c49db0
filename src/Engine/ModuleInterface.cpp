// The interface handed to a native module's RegisterModule.
#include "Engine/ModuleInterface.h"
#include <cstring>
#include "Engine/LastError.h"
#include "Engine/Log.h"
#include "Engine/Scripting.h"

namespace Ferrox3D {

int32_t CModuleInterface::GetInterface(const tUUID& id, void** ppInterface) {
    return AnswerOwn(id, ID_ModuleInterface, ppInterface);
}

int32_t CModuleInterface::GetAPIVersion(uint32_t& major, uint32_t& minor) {
    major = KESTRO_MODULE_API_MAJOR;
    minor = KESTRO_MODULE_API_MINOR;
    return MODULE_OK;
}

// The out pointer is cleared first, so an unknown id leaves it null and the call answers
// MODULE_NOT_AVAILABLE. Only the argument factory and the base object can be created here.
int32_t CModuleInterface::CreateInstance(const tUUID& id, void** ppInstance) {
    if (!ppInstance)
        return MODULE_NULL_POINTER;
    *ppInstance = nullptr;
    if (id == ID_ArgumentFactory) {
        *ppInstance = NewArgumentFactory();
    } else if (id == ID_BaseObject) {
        auto* pObject = new CBaseObject();
        *ppInstance = WrapObject(pObject);
        // Drops the reference that new gave, so the object is then held only by what WrapObject
        // handed out.
        pObject->Release();
    }
    return *ppInstance ? MODULE_OK : MODULE_NOT_AVAILABLE;
}

int32_t CModuleInterface::GetScripting(IScripting** ppScripting) {
    if (!ppScripting)
        return MODULE_NULL_POINTER;
    return SetOut(ppScripting, WrapScripting(m_pScripting));
}

int32_t CModuleInterface::GetNamespace(IReflectedNamespace** ppNamespace) {
    if (!ppNamespace)
        return MODULE_NULL_POINTER;
    *ppNamespace = nullptr;
    // m_pNamespace is set only by SetInternalName, so until that succeeds this fails and leaves a
    // last-error text.
    if (!m_pNamespace) {
        Ferrox3D::SetError("Module not registered");
        return MODULE_FAILED;
    }
    return SetOut(ppNamespace, WrapNamespace(m_pNamespace));
}

int32_t CModuleInterface::SetInternalName(const char* name) {
    if (!name)
        return MODULE_NULL_POINTER;
    // Only one name per interface: a second call fails even with the same name.
    if (m_pNamespace) {
        Ferrox3D::SetError("Module already registered");
        return MODULE_FAILED;
    }
    ReflectedNamespace* pModules = m_pScripting ? m_pScripting->GetModuleNamespace() : nullptr;
    if (!pModules)
        return MODULE_NOT_AVAILABLE;
    bool existed = false;
    for (const auto& pChild : pModules->GetNamespaces())
        existed = existed || strcmp(pChild->GetName(), name) == 0;
    m_pNamespace = pModules->AddNamespace(name);
    // Only a namespace this call created is noted for rollback. A name that already existed, for
    // example one made by another module, survives a failed registration.
    if (!existed) {
        ReflectedNamespace* pNamespace = m_pNamespace;
        ModuleRegistrationJournal::Note([pModules, pNamespace] { pModules->Remove(pNamespace); });
    }
    return MODULE_OK;
}

int32_t CModuleInterface::Log(uint32_t level, const char* text) {
    if (!text)
        return MODULE_NULL_POINTER;
    // The level is unsigned, so every value from zero up to LOGTYPE_CRITICAL passes and is cast to
    // eLogType.
    if (level > LOGTYPE_CRITICAL)
        return MODULE_OUT_OF_RANGE;
    LogMessage(static_cast<eLogType>(level), "%s", text);
    return MODULE_OK;
}

int32_t CModuleInterface::SetError(const char* text) {
    if (!text)
        return MODULE_NULL_POINTER;
    Ferrox3D::SetError("%s", text);
    // The module loader reads this flag through HasFailed after RegisterModule returns. The text
    // is copied into m_Failure, so the module's buffer need not outlive the call.
    m_bFailed = true;
    m_Failure = text;
    return MODULE_OK;
}

// This is the engine-wide last error, so it may come from engine code rather than from this
// module's own SetError.
const char* CModuleInterface::GetError() { return GetLastError(); }

}  // namespace Ferrox3D
