// Loading, registering and unloading native modules.
#include "Engine/ModuleHost.h"
#include <dlfcn.h>
#include <cstring>
#include "Engine/LastError.h"
#include "Engine/Log.h"
#include "Engine/ModuleInterface.h"
#include "Engine/Scripting.h"

namespace Ferrox3D {

namespace {
std::string ShortName(const std::string& src) {
    size_t slash = src.find_last_of("/\\");
    return slash == std::string::npos ? src : src.substr(slash + 1);
}

// A path with a "/" in it: dlopen then takes it as a file, never searching the library path.
std::string LibraryPath(const std::string& src, const std::string& baseFolder) {
    if (!src.empty() && src[0] == '/')
        return src + ".so";
    return (baseFolder.empty() ? std::string("./") : baseFolder) + src + ".so";
}

// The namespace named by MODULE_NAME under "module", or null.
ReflectedNamespace* AddExportedNamespace(void* hLibrary, CScripting* pScripting) {
    auto* pName = static_cast<const char* const*>(dlsym(hLibrary, "MODULE_NAME"));
    ReflectedNamespace* pModules = pScripting ? pScripting->GetModuleNamespace() : nullptr;
    if (!pName || !*pName || !pModules)
        return nullptr;
    bool existed = false;
    for (const auto& pChild : pModules->GetNamespaces())
        existed = existed || strcmp(pChild->GetName(), *pName) == 0;
    ReflectedNamespace* pNamespace = pModules->AddNamespace(*pName);
    if (!existed)
        ModuleRegistrationJournal::Note([pModules, pNamespace] { pModules->Remove(pNamespace); });
    return pNamespace;
}
}  // namespace

CModuleHost::~CModuleHost() {
    UnregisterAll();
    CloseAll();
}

void CModuleHost::Load(const std::vector<std::optional<std::string>>& entries, const std::string& baseFolder) {
    Log("Loading modules...");
    int loaded = 0, failed = 0;
    for (const auto& src : entries) {
        if (!src) {
            LogError("Error loading module: attribute src not defined!");
            ++failed;
        } else if (LoadOne(*src, baseFolder)) {
            Log("Loaded module %s", src->c_str());
            ++loaded;
        } else {
            LogError("Error loading module %s!", src->c_str());
            ++failed;
        }
    }
    LogMessage(failed ? LOGTYPE_WARN : LOGTYPE_INFO, "%i/%i Modules loaded, %i failed", loaded,
               static_cast<int>(entries.size()), failed);
}

bool CModuleHost::LoadOne(const std::string& src, const std::string& baseFolder) {
    std::string name = ShortName(src);
    void* hLibrary = dlopen(LibraryPath(src, baseFolder).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!hLibrary) {
        LogWarn("Module %s failed to load!", name.c_str());
        return false;
    }
    auto registerModule = reinterpret_cast<RegisterModuleProc>(dlsym(hLibrary, "RegisterModule"));
    if (!registerModule) {
        LogWarn("'RegisterModule' undefined in module %s!", name.c_str());
        dlclose(hLibrary);
        return false;
    }
    // Everything the module adds from here on is taken back if its registration fails, so that
    // no script can reach its code once the library is closed.
    ModuleRegistrationJournal::Open();
    ReflectedNamespace* pNamespace = AddExportedNamespace(hLibrary, m_pScripting);
    auto* pInterface = new CModuleInterface(m_pScripting);
    intptr_t registered = 0;
    bool bThrew = false;
    try {
        registered = registerModule(pNamespace, pInterface);
    } catch (...) {
        bThrew = true;  // no exception may end the server's start-up
    }
    bool bFailed = bThrew || pInterface->HasFailed();
    std::string failure = bThrew ? "exception in RegisterModule" : pInterface->GetFailure();
    if (bFailed) {
        ModuleRegistrationJournal::Rollback();
        LogWarn("Module %s failed to register: %s", name.c_str(), failure.c_str());
        dlclose(hLibrary);
        // References the module kept died with its code: the interface goes whatever its count.
        delete pInterface;
        return false;
    }
    ModuleRegistrationJournal::Close();
    pInterface->Release();
    m_Modules.push_back({pNamespace, hLibrary, registered});
    return true;
}

void CModuleHost::UnregisterAll() {
    if (m_bUnregistered)
        return;
    m_bUnregistered = true;
    for (const tModule& module : m_Modules) {
        auto unregisterModule = reinterpret_cast<UnregisterModuleProc>(dlsym(module.hLibrary, "UnregisterModule"));
        try {
            if (unregisterModule)
                unregisterModule(module.registered);
        } catch (...) {
            LogError("Exception in UnregisterModule");
        }
    }
}

void CModuleHost::CloseAll() {
    for (const tModule& module : m_Modules)
        dlclose(module.hLibrary);
    m_Modules.clear();
}

}  // namespace Ferrox3D
