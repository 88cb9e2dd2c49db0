// Native modules' view of engine objects, streams and functions, and the factory of new values.
#include "Engine/ArgumentArray.h"
#include "Engine/ArgumentMap.h"
#include "Engine/Log.h"
#include "Engine/ModuleWrappers.h"
#include "Engine/NativeState.h"
#include "Engine/ScriptStream.h"

namespace Ferrox3D {

namespace {
// Holds one engine reference for the wrapper's whole life: the constructor takes it and the
// destructor gives it back.
template <typename Interface, typename Object, const tUUID& Id>
class CObjectWrapper : public CCachedWrapper<Interface, Object, Id> {
public:
    explicit CObjectWrapper(Object* pObject) : CCachedWrapper<Interface, Object, Id>(pObject) { pObject->AddRef(); }
    ~CObjectWrapper() override { this->m_pObject->Release(); }
};

// The hook a module adds to an object: runs as the object is destroyed, while its private
// pointer still reads.
class CModuleDestructorHook : public IUserData {
public:
    CModuleDestructorHook(CBaseObject* pObject, ModuleObjectDestructor destructor, void* pUser);
    ~CModuleDestructorHook() override;

private:
    // Held without a reference: the hook reads it only while the object is being destroyed.
    CBaseObject* m_pObject;
    ModuleObjectDestructor m_Destructor;
    void* m_pUser;
};

class CBaseObjectWrapper : public CObjectWrapper<IBaseObject, CBaseObject, ID_BaseObject> {
public:
    using CObjectWrapper::CObjectWrapper;

    int32_t GetInterface(const tUUID& id, void** ppInterface) override {
        if (!ppInterface)
            return MODULE_NULL_POINTER;
        *ppInterface = nullptr;
        // Asking for the base-object id hands back this same wrapper with one more reference.
        if (id == ID_BaseObject) {
            AddRef();
            *ppInterface = static_cast<IBaseObject*>(this);
        } else if (id == ID_Stream) {
            // An object may hold a stream inside a CScriptStream or be a Stream itself; both are
            // answered as the stream interface.
            auto* pHolder = dynamic_cast<CScriptStream*>(m_pObject);
            *ppInterface = WrapStream(pHolder ? pHolder->GetStream() : dynamic_cast<Stream*>(m_pObject));
        }
        return *ppInterface ? MODULE_OK : MODULE_NOT_AVAILABLE;
    }
    int32_t SetPrivate(void* pData) override {
        m_pObject->SetPrivate(pData);
        return MODULE_OK;
    }
    void* GetPrivate() override { return m_pObject->GetPrivate(); }
    // A differing or missing class answers MODULE_FALSE rather than an error. Only a class that
    // UnwrapClass cannot resolve gives MODULE_NULL_POINTER.
    int32_t IsA(IReflectedClass* pClass) override {
        ReflectedClass* pWanted = UnwrapClass(pClass);
        if (!pWanted)
            return MODULE_NULL_POINTER;
        ReflectedClass* pOwn = m_pObject->GetReflectedClass();
        return pOwn && pOwn->IsA(pWanted) ? MODULE_OK : MODULE_FALSE;
    }
    int32_t AddDestructor(ModuleObjectDestructor destructor, void* pUser) override {
        if (!destructor)
            return MODULE_NULL_POINTER;
        // Refused once the object has any user data at all, whether or not it came from a module.
        if (m_pObject->GetUser())
            return MODULE_NOT_SUPPORTED;
        // The hook is handed to the object's user data. The module's callback runs from the hook's
        // destructor, not here.
        m_pObject->AddUserData(new CModuleDestructorHook(m_pObject, destructor, pUser));
        return MODULE_OK;
    }
    int32_t AssignClass(IReflectedClass* pClass) override {
        ReflectedClass* pNew = UnwrapClass(pClass);
        if (!pNew)
            return MODULE_NULL_POINTER;
        // The new class replaces the old one with no check that the two are related.
        m_pObject->SetReflectedClass(pNew);
        return MODULE_OK;
    }
    int32_t GetReflectedClass(IReflectedClass** ppClass) override {
        if (!ppClass)
            return MODULE_NULL_POINTER;
        return SetOut(ppClass, WrapClass(m_pObject->GetReflectedClass()));
    }
};

// What a destructor hook hands the module: the dying object, without a reference (it has none
// left to give) and outside the cache.
class CDyingObjectView final : public CBaseObjectWrapper {
public:
    // The reference the view takes and gives back finds the object already destroying: it
    // neither keeps it alive nor frees it twice.
    explicit CDyingObjectView(CBaseObject* pObject) : CBaseObjectWrapper(pObject) {}
    // Fixed counts: the view sits on the stack in the hook's destructor, so no Release may ever
    // reach zero and free it.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    int32_t GetInterface(const tUUID& id, void** ppInterface) override {
        if (!ppInterface)
            return MODULE_NULL_POINTER;
        *ppInterface = nullptr;
        // Every id is refused, so a module cannot turn the dying object into a counted interface
        // pointer.
        return MODULE_NOT_AVAILABLE;
    }
    int32_t AddDestructor(ModuleObjectDestructor, void*) override { return MODULE_NOT_SUPPORTED; }
    int32_t GetReflectedClass(IReflectedClass** ppClass) override {
        return ppClass ? (*ppClass = nullptr, MODULE_NOT_AVAILABLE) : MODULE_NULL_POINTER;
    }
};

CModuleDestructorHook::CModuleDestructorHook(CBaseObject* pObject, ModuleObjectDestructor destructor, void* pUser)
    : m_pObject(pObject), m_Destructor(destructor), m_pUser(pUser) {}

// The view dies when this destructor ends, so the module's callback must not keep its pointer.
// Catching here matters because destructors are implicitly noexcept, and an escaping exception
// would call std::terminate.
CModuleDestructorHook::~CModuleDestructorHook() {
    CDyingObjectView view(m_pObject);
    try {
        m_Destructor(&view, m_pUser);
    } catch (...) {
        LogError("Exception in a module's object destructor");
    }
}

class CStreamWrapper final : public CObjectWrapper<IStream, Stream, ID_Stream> {
public:
    using CObjectWrapper::CObjectWrapper;
};

class CFunctionWrapper final : public CObjectWrapper<IFunction, CFunction, ID_Function> {
public:
    using CObjectWrapper::CObjectWrapper;

    int32_t Call(IArray* pArguments, IArray* pResults) override {
        CArgumentArray* pArgumentArray = UnwrapArray(pArguments);
        CArgumentArray* pResultArray = UnwrapArray(pResults);
        // A null array means none, but an array the module made itself cannot be unwrapped and is
        // refused.
        if ((pArguments && !pArgumentArray) || (pResults && !pResultArray))
            return MODULE_NOT_AVAILABLE;
        CReturnValue result;
        if (!m_pObject->Invoke(pArgumentArray, &result))
            return MODULE_FAILED;
        // Results are moved out only after a successful Invoke; with a null pResults they are
        // dropped.
        if (pResultArray)
            result.Move(pResultArray);
        return MODULE_OK;
    }
};

// A function value made by a module: each call runs the native on a fresh call state.
class CModuleFunction final : public CFunction {
public:
    // The scripting pointer is kept without a reference, so the scripting object must outlive
    // every function made here.
    CModuleFunction(CScripting* pScripting, ModuleNative native, void* pUser)
        : m_pScripting(pScripting), m_Native(native), m_pUser(pUser) {}

    bool Call(CArgumentArray* pArguments, CReturnValue* pResult) override {
        // Each call gets a fresh state, so Returned() starts false and the first Return of the new
        // call is kept.
        CNativeState state(m_pScripting, nullptr, pArguments);
        bool bResult = CallModuleNative(m_Native, state, m_pUser);
        // The state's return value is moved out only when the native succeeded.
        if (bResult && pResult)
            state.m_RVal.Move(pResult);
        return bResult;
    }

private:
    CScripting* m_pScripting;
    ModuleNative m_Native;
    void* m_pUser;
};

class CArgumentFactory final : public CModuleWrapper<IArgumentFactory> {
public:
    int32_t GetInterface(const tUUID& id, void** ppInterface) override {
        return AnswerOwn(id, ID_ArgumentFactory, ppInterface);
    }
    int32_t CreateNull(IArgument** ppValue) override { return Hand(ppValue, new CArgument(ARGUMENT_NIL)); }
    int32_t CreateBoolean(IArgument** ppValue, bool value) override {
        return Hand(ppValue, new CArgumentBoolean(value));
    }
    int32_t CreateString(IArgument** ppValue, const char* text, size_t length) override {
        if (!text)
            return MODULE_NULL_POINTER;
        return Hand(ppValue, new CArgumentString(text, length));
    }
    int32_t CreateStringZ(IArgument** ppValue, const char* text) override {
        if (!text)
            return MODULE_NULL_POINTER;
        return Hand(ppValue, new CArgumentString(text, strlen(text)));
    }
    int32_t CreateObject(IArgument** ppValue, IBaseObject* pObject) override {
        CBaseObject* pEngineObject = UnwrapObject(pObject);
        if (!pEngineObject)
            return MODULE_NULL_POINTER;
        return Hand(ppValue, CArgument::Create(pEngineObject));
    }
    int32_t CreateVector2D(IArgument** ppValue, const float* p) override {
        if (!p)
            return MODULE_NULL_POINTER;
        return Hand(ppValue, new CArgumentVector2D(CVector2D(p[0], p[1])));
    }
    int32_t CreateVector3D(IArgument** ppValue, const float* p) override {
        if (!p)
            return MODULE_NULL_POINTER;
        return Hand(ppValue, new CArgumentVector3D(CVector3D(p[0], p[1], p[2])));
    }
    int32_t CreateVector4D(IArgument** ppValue, const float* p) override {
        if (!ppValue || !p)
            return MODULE_NULL_POINTER;
        *ppValue = nullptr;
        return MODULE_NOT_SUPPORTED;
    }
    int32_t CreateMatrix4x4(IArgument** ppValue, const float* p) override {
        if (!p)
            return MODULE_NULL_POINTER;
        CMatrix4x4 matrix;
        memcpy(matrix.Data(), p, sizeof(matrix.m));
        return Hand(ppValue, new CArgumentMatrix4x4(matrix));
    }
    int32_t CreateInt32(IArgument** ppValue, int32_t value) override { return Hand(ppValue, new CArgumentInteger(value)); }
    int32_t CreateUInt32(IArgument** ppValue, uint32_t value) override {
        // A long integer keeps unsigned values above INT32_MAX positive; for example, 3000000000
        // stays 3000000000 instead of wrapping negative.
        return Hand(ppValue, new CArgumentLongInteger(value));
    }
    int32_t CreateInt64(IArgument** ppValue, int64_t value) override {
        return Hand(ppValue, new CArgumentLongInteger(value));
    }
    int32_t CreateUInt64(IArgument** ppValue, uint64_t value) override {
        return Hand(ppValue, new CArgumentLongInteger(static_cast<int64_t>(value)));
    }
    int32_t CreateSingle(IArgument** ppValue, float value) override { return Hand(ppValue, new CArgumentFloat(value)); }
    int32_t CreateDouble(IArgument** ppValue, double value) override { return Hand(ppValue, new CArgumentDouble(value)); }
    int32_t CreateArray(IArgument** ppValue) override { return Hand(ppValue, new CArgumentArray()); }
    int32_t CreateDictionary(IArgument** ppValue) override { return Hand(ppValue, new CArgumentMap()); }
    int32_t CreateUndefined(IArgument** ppValue) override { return Hand(ppValue, new CArgument(ARGUMENT_UNDEFINED)); }
    int32_t CreateFunction(IArgument** ppValue, IScripting* pScripting, ModuleNative native, void* pUser) override {
        CScripting* pRoot = UnwrapScripting(pScripting);
        // ppValue is checked before anything is allocated, so Hand's release-on-null path is never
        // needed here.
        if (!ppValue || !pRoot || !native)
            return MODULE_NULL_POINTER;
        auto* pFunction = new CModuleFunction(pRoot, native, pUser);
        // The function gets the scripting object's function class before it is wrapped into a
        // value.
        pFunction->SetReflectedClass(pRoot->GetFunctionClass());
        int32_t result = Hand(ppValue, new CArgumentFunction(pFunction));
        // As in Hand, the reference new gave is dropped here once the function sits inside its
        // argument value.
        pFunction->Release();
        return result;
    }

private:
    // Wraps a new value (count 1) for the caller; the wrapper keeps the only reference.
    static int32_t Hand(IArgument** ppValue, CArgument* pValue) {
        // With nowhere to put it, the new value is released at once so a null out pointer leaks
        // nothing.
        if (!ppValue) {
            if (pValue)
                pValue->Release();
            return MODULE_NULL_POINTER;
        }
        *ppValue = nullptr;
        if (!pValue)
            return MODULE_NO_VALUE;
        *ppValue = WrapArgument(pValue);
        pValue->Release();
        return MODULE_OK;
    }
};
}  // namespace

CBaseObject* UnwrapObject(IBaseObject* pInterface) {
    // The dynamic_cast rejects any interface the engine did not make. CDyingObjectView derives
    // from CBaseObjectWrapper, so a dying-object view unwraps too.
    auto* pWrapper = dynamic_cast<CBaseObjectWrapper*>(pInterface);
    return pWrapper ? pWrapper->GetObject() : nullptr;
}
Stream* UnwrapStream(IStream* pInterface) {
    auto* pWrapper = dynamic_cast<CStreamWrapper*>(pInterface);
    return pWrapper ? pWrapper->GetObject() : nullptr;
}

IBaseObject* WrapObject(CBaseObject* pObject) { return GetModuleWrapper<CBaseObjectWrapper>(pObject); }
IStream* WrapStream(Stream* pStream) { return GetModuleWrapper<CStreamWrapper>(pStream); }
IFunction* WrapFunction(CFunction* pFunction) { return GetModuleWrapper<CFunctionWrapper>(pFunction); }
// A new factory is made on each call rather than being shared.
IArgumentFactory* NewArgumentFactory() { return new CArgumentFactory(); }

}  // namespace Ferrox3D
