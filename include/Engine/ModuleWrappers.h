// The interface objects native modules see: counted wrappers of engine objects, one per object and interface.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>
#include "KestroModule.h"
#include "Engine/ObjectModel.h"

namespace Ferrox3D {

class CArgument;
class CArgumentArray;
class CArgumentMap;
class CFunction;
class CNativeState;
class CScripting;
class CDefineHandlers;
class ReflectedNamespace;
class ReflectedClass;
class Stream;

// Count shared by every interface object. A cached wrapper leaves the cache when its count falls to
// zero, then releases its engine object and is freed.
template <typename Interface>
class CModuleWrapper : public Interface {
public:
    CModuleWrapper() = default;
    CModuleWrapper(const CModuleWrapper&) = delete;
    CModuleWrapper& operator=(const CModuleWrapper&) = delete;
    virtual ~CModuleWrapper() = default;

    uint32_t AddRef() override { return ++m_RefCount; }
    uint32_t Release() override {
        uint32_t count = --m_RefCount;
        if (count == 0)
            OnLastRelease();
        return count;
    }

protected:
    virtual void OnLastRelease() { delete this; }
    // This object for its own id, MODULE_NOT_AVAILABLE for any other.
    int32_t AnswerOwn(const tUUID& id, const tUUID& own, void** ppInterface) {
        if (!ppInterface)
            return MODULE_NULL_POINTER;
        *ppInterface = nullptr;
        if (id != own)
            return MODULE_NOT_AVAILABLE;
        AddRef();
        *ppInterface = static_cast<Interface*>(this);
        return MODULE_OK;
    }

    uint32_t m_RefCount = 1;
};

// Wrappers by (engine object, interface id); main thread only.
namespace ModuleWrapperCache {
void* Find(const void* pObject, const tUUID& id);
void Insert(const void* pObject, const tUUID& id, void* pWrapper);
void Erase(const void* pObject, const tUUID& id);
size_t Count();
}  // namespace ModuleWrapperCache

// What a module registers while a registration journal is open, so that a failed registration
// can take it all back before its library is closed.
namespace ModuleRegistrationJournal {
void Open();
// Runs the undo steps, newest first, and closes the journal.
void Rollback();
void Close();
// Adds an undo step when a journal is open.
void Note(std::function<void()> undo);
}  // namespace ModuleRegistrationJournal

// The counted wrapper of an engine object for one interface: the cached one with its count
// raised, or a new one with count 1 (null for a null object).
template <typename Wrapper, typename Object>
Wrapper* GetModuleWrapper(Object* pObject) {
    if (!pObject)
        return nullptr;
    if (void* pCached = ModuleWrapperCache::Find(pObject, Wrapper::ID)) {
        auto* pWrapper = static_cast<Wrapper*>(pCached);
        pWrapper->AddRef();
        return pWrapper;
    }
    auto* pWrapper = new Wrapper(pObject);
    ModuleWrapperCache::Insert(pObject, Wrapper::ID, pWrapper);
    // A module whose registration fails cannot release what it kept: its code is gone.
    ModuleRegistrationJournal::Note([pObject, pWrapper] {
        if (ModuleWrapperCache::Find(pObject, Wrapper::ID) == pWrapper)
            pWrapper->Discard();
    });
    return pWrapper;
}

// A wrapper kept in the cache under its object and its interface id; leaves the cache when its
// count falls to zero.
template <typename Interface, typename Object, const tUUID& Id>
class CCachedWrapper : public CModuleWrapper<Interface> {
public:
    static constexpr const tUUID& ID = Id;
    explicit CCachedWrapper(Object* pObject) : m_pObject(pObject) {}
    Object* GetObject() const { return m_pObject; }
    // Leaves the cache and goes, whatever the count.
    void Discard() { OnLastRelease(); }

    int32_t GetInterface(const tUUID& id, void** ppInterface) override {
        return this->AnswerOwn(id, Id, ppInterface);
    }

protected:
    void OnLastRelease() override {
        ModuleWrapperCache::Erase(m_pObject, Id);
        delete this;
    }

    Object* m_pObject;
};

// The engine objects behind interface pointers a module passes in; null for null or for an
// object the server did not make.
ReflectedNamespace* UnwrapNamespace(IReflectedNamespace* pInterface);
ReflectedClass* UnwrapClass(IReflectedClass* pInterface);
CArgument* UnwrapArgument(IArgument* pInterface);
CArgumentArray* UnwrapArray(IArray* pInterface);
CBaseObject* UnwrapObject(IBaseObject* pInterface);
Stream* UnwrapStream(IStream* pInterface);
CScripting* UnwrapScripting(IScripting* pInterface);

// Counted wrappers for out-parameters.
IReflectedNamespace* WrapNamespace(ReflectedNamespace* pNamespace);
IReflectedClass* WrapClass(ReflectedClass* pClass);
IArgument* WrapArgument(CArgument* pArgument);
IArray* WrapArray(CArgumentArray* pArray);
IDictionary* WrapDictionary(CArgumentMap* pMap);
IFunction* WrapFunction(CFunction* pFunction);
IBaseObject* WrapObject(CBaseObject* pObject);
IStream* WrapStream(Stream* pStream);
IScripting* WrapScripting(CScripting* pScripting);
IDefineHandlers* WrapDefines(CDefineHandlers* pDefines);
// A new factory with count 1.
IArgumentFactory* NewArgumentFactory();

// Stores a counted interface in an out-parameter: MODULE_OK, or `missing` for a null interface.
template <typename Interface>
int32_t SetOut(Interface** ppOut, Interface* pInterface, int32_t missing = MODULE_NOT_AVAILABLE) {
    *ppOut = pInterface;
    return pInterface ? MODULE_OK : missing;
}

// Runs a module native against an engine call state (installed as the plug-in call adapter).
bool CallModuleNative(ModuleNative native, CNativeState& state, void* pUser);


}  // namespace Ferrox3D
