// Native modules: loading the shared objects named in the configuration, their registration, unloading.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Ferrox3D {

class CScripting;
class ReflectedNamespace;

class CModuleHost {
public:
    explicit CModuleHost(CScripting* pScripting) : m_pScripting(pScripting) {}
    // Unregisters what is still registered and closes every library.
    ~CModuleHost();
    CModuleHost(const CModuleHost&) = delete;
    CModuleHost& operator=(const CModuleHost&) = delete;

    // Loads the entries of the modules list in order (an entry without src is nullopt), logging
    // each and the summary. A relative src is resolved against baseFolder (ending in "/"), never
    // searched on the system's library path.
    void Load(const std::vector<std::optional<std::string>>& entries, const std::string& baseFolder);
    // UnregisterModule of every module, in load order; once.
    void UnregisterAll();
    // Closes every library, in load order. Nothing may call into a module afterwards: call it
    // only once the script languages have released every object a module made.
    void CloseAll();

    size_t GetCount() const { return m_Modules.size(); }

private:
    struct tModule {
        ReflectedNamespace* pNamespace;
        void* hLibrary;
        intptr_t registered;  // what RegisterModule returned
    };
    bool LoadOne(const std::string& src, const std::string& baseFolder);

    CScripting* m_pScripting;
    std::vector<tModule> m_Modules;
    bool m_bUnregistered = false;
};

}  // namespace Ferrox3D
