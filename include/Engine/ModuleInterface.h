// The interface a native module registers through: its namespace, logging, errors and new instances.
#pragma once
#include <string>
#include "Engine/ModuleWrappers.h"

namespace Ferrox3D {

class CScripting;
class ReflectedNamespace;

class CModuleInterface final : public CModuleWrapper<IModuleInterface> {
public:
    explicit CModuleInterface(CScripting* pScripting) : m_pScripting(pScripting) {}

    int32_t GetInterface(const tUUID& id, void** ppInterface) override;
    int32_t GetAPIVersion(uint32_t& major, uint32_t& minor) override;
    int32_t CreateInstance(const tUUID& id, void** ppInstance) override;
    int32_t GetScripting(IScripting** ppScripting) override;
    int32_t GetNamespace(IReflectedNamespace** ppNamespace) override;
    int32_t SetInternalName(const char* name) override;
    int32_t Log(uint32_t level, const char* text) override;
    int32_t SetError(const char* text) override;
    const char* GetError() override;

    // True once the module called SetError; the text it gave.
    bool HasFailed() const { return m_bFailed; }
    const std::string& GetFailure() const { return m_Failure; }

private:
    CScripting* m_pScripting;
    ReflectedNamespace* m_pNamespace = nullptr;
    bool m_bFailed = false;
    std::string m_Failure;
};

}  // namespace Ferrox3D
