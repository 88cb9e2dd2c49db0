// The Squirrel language object: the shared VM, the resource environments and the executing-environment stack.
#pragma once
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>
#include "Engine/ObjectModel.h"
#include "Engine/Scripting.h"
#include "SquirrelScripting/SqReference.h"

class CSqScriptEnvironment;

class CSqScripting : public Ferrox3D::CScriptingVM {
public:
    explicit CSqScripting(Ferrox3D::CScripting* pScripting);
    ~CSqScripting() override;
    CSqScripting(const CSqScripting&) = delete;
    CSqScripting& operator=(const CSqScripting&) = delete;

    // The language object of the VM, or null once it is gone.
    static CSqScripting* Get(sq::VM& vm) { return static_cast<CSqVM&>(vm).m_pOwner; }

    // A new environment for a resource, with one reference that Destroy gives back; null on failure.
    Ferrox3D::CScriptEnvironment* CreateEnvironment(const char* resourceName) override;
    bool DefineClasses() override;
    void CollectGarbage() override;

    // Compiles source with the environment's constant table installed; a compile error is logged.
    bool Compile(CSqScriptEnvironment* pEnvironment, std::string_view source, const char* sourceName,
                 sq::Value& closure);
    // Calls function (args[0] is "this") with the environment on the executing stack and its tables
    // installed; errors are logged and give false.
    bool Call(CSqScriptEnvironment* pEnvironment, const sq::Value& function, const std::vector<sq::Value>& args,
              sq::Value* pResult);

    void PushScriptEnvironment(CSqScriptEnvironment* pEnvironment);
    void PopScriptEnvironment();
    // The environment whose code runs now (top of the executing stack), or null.
    CSqScriptEnvironment* GetScriptEnvironment() const;

    // The instance of an engine object (the same one while it lives; null for null or an object
    // without a published class); pClass overrides the object's reflected class.
    sq::Value ObjectValue(Ferrox3D::CBaseObject* pObject, Ferrox3D::ReflectedClass* pClass = nullptr);

    // Logs a runtime error as "sqvm: %s." and the stack dump.
    void ReportRuntimeError(const sq::Value& error, const std::vector<sq::StackInfo>& stack);

    sq::VM& GetVM() const { return *m_pVM; }
    const SqVMPtr& GetVMHandle() const { return m_pVM; }
    Ferrox3D::CScripting* GetScripting() const { return m_pScripting; }
    uint32_t GetLanguageId() const { return m_LanguageId; }
    const sq::Value& GetSharedRoot() const { return m_SharedRoot; }
    const sq::Value& GetSharedConsts() const { return m_SharedConsts; }
    const sq::Value& GetBlobClass() const { return m_BlobClass; }

    // Type tags of the classes this binding made (instances of other native classes are not engine objects).
    void AddClassTag(const void* pTag) { m_ClassTags.insert(pTag); }
    bool IsClassTag(const void* pTag) const { return pTag && m_ClassTags.count(pTag) != 0; }
    // While the published classes are made, engine classes may derive from each other.
    bool IsDefiningClasses() const { return m_bDefiningClasses; }

private:
    struct tExecuting {
        Ferrox3D::Strong<CSqScriptEnvironment> m_pEnvironment;
        sq::Value m_PreviousRoot;
        sq::Value m_PreviousConsts;
        sq::Value m_PreviousErrorHandler;
        sq::Value m_PreviousDebugHook;
    };

    // Keeps the VM's script error handler and debug hook with the environment that set them.
    void SaveHooks(CSqScriptEnvironment* pEnvironment);
    void InstallHooks(CSqScriptEnvironment* pEnvironment);

    void RemoveUnsafeSlots();

    Ferrox3D::CScripting* m_pScripting;
    SqVMPtr m_pVM;
    std::vector<tExecuting> m_Executing;
    uint32_t m_LanguageId;
    sq::Value m_SharedRoot;
    sq::Value m_SharedConsts;
    sq::Value m_BlobClass;
    std::unordered_set<const void*> m_ClassTags;
    bool m_bDefiningClasses = false;
};
