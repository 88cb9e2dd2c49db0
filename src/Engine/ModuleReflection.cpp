// Native modules' view of the reflection tree: namespaces, classes, the script root and its defines.
#include "Engine/LastError.h"
#include "Engine/ModuleWrappers.h"
#include "Engine/Reflection.h"
#include "Engine/Scripting.h"

namespace Ferrox3D {

namespace {
// The reflection tree keeps a module native in its plug-in slot; it is cast back to its own type
// before every call. The detour through void (*)() marks the casts as deliberate.
using AnyFunction = void (*)();

// The reflection tree calls this with the plug-in proc it stored, and the proc is turned back into
// the ModuleNative it was built from. The state and user pointer are forwarded to
// CallModuleNative, whose result is returned. The int32_t argument is not used.
bool PluginAdapter(PluginNativeProc proc, CNativeState* pState, int32_t, void* pUser) {
    return CallModuleNative(reinterpret_cast<ModuleNative>(reinterpret_cast<AnyFunction>(proc)), *pState, pUser);
}

// An entry of the reflection tree that runs a module native.
ScriptFunction ModuleFunction(const char* name, const char* mask, ModuleNative native) {
    // The adapter is installed each time a module entry is built. Any entry made here therefore
    // reaches PluginAdapter, which casts the proc back before calling it.
    SetPluginCallAdapter(&PluginAdapter);
    // The ScriptFunction gets no ordinary native. The module native goes into the plug-in slot on
    // the next line instead.
    ScriptFunction function(name, mask, nullptr);
    function.SetPluginNative(reinterpret_cast<PluginNativeProc>(reinterpret_cast<AnyFunction>(native)));
    return function;
}

// Namespace wrappers and class wrappers share this helper. Nulls are checked before the empty-name
// test, so a null name is never dereferenced. A null name, mask or native gives
// MODULE_NULL_POINTER, and an empty name gives MODULE_REGISTRATION_FAILED.
template <typename Owner>
int32_t RegisterModuleFunction(Owner* pOwner, const char* name, const char* mask, ModuleNative native, void* pUser) {
    if (!name || !mask || !native)
        return MODULE_NULL_POINTER;
    if (!*name)
        return MODULE_REGISTRATION_FAILED;
    ReflectedFunction* pFunction = pOwner->RegisterFunction(ModuleFunction(name, mask, native), pUser);
    if (!pFunction)
        return MODULE_REGISTRATION_FAILED;
    // The undo removes this exact entry by pointer, not by name. A function of the same name that
    // was registered earlier stays in place when the journal rolls back.
    ModuleRegistrationJournal::Note([pOwner, pFunction] { pOwner->Remove(pFunction); });
    return MODULE_OK;
}

// The getter is required and the setter is optional. accessorMask is "" for namespaces and "t" for
// classes. The property is first created with null procs, and then its accessors are replaced by
// module entries named after the property.
template <typename Owner>
int32_t AddModuleProperty(Owner* pOwner, void* pUser, const char* name, uint8_t type, ModuleNative getter,
                          ModuleNative setter, const char* accessorMask) {
    if (!name || !getter)
        return MODULE_NULL_POINTER;
    if (!*name)
        return MODULE_REGISTRATION_FAILED;
    ReflectedProperty* pProperty = pOwner->AddProperty(pUser, name, type, nullptr, nullptr);
    if (!pProperty)
        return MODULE_REGISTRATION_FAILED;
    pProperty->m_Getter = ModuleFunction(name, accessorMask, getter);
    if (setter)
        pProperty->m_Setter = ModuleFunction(name, accessorMask, setter);
    ModuleRegistrationJournal::Note([pOwner, pProperty] { pOwner->Remove(pProperty); });
    return MODULE_OK;
}

// Exposes one ReflectedNamespace to modules. Every change it makes, except Clear, notes an undo in
// the registration journal.
class CNamespaceWrapper final
    : public CCachedWrapper<IReflectedNamespace, ReflectedNamespace, ID_ReflectedNamespace> {
public:
    using CCachedWrapper::CCachedWrapper;

    // Clear notes nothing in the journal.
    int32_t Clear() override {
        m_pObject->Clear();
        return MODULE_OK;
    }
    // Only direct children are searched, by exact name.
    int32_t GetNamespace(const char* name, IReflectedNamespace** ppNamespace) override {
        if (!name || !ppNamespace)
            return MODULE_NULL_POINTER;
        return SetOut(ppNamespace, WrapNamespace(m_pObject->GetNamespace(name)));
    }
    int32_t AddNamespace(const char* name, IReflectedNamespace** ppNamespace) override {
        if (!name || !ppNamespace)
            return MODULE_NULL_POINTER;
        // This must be worked out before AddNamespace, because AddNamespace returns an existing
        // child of the same name. The undo is noted only for a child created here, so a rollback
        // never removes a namespace that was there before. For example, adding "net" twice under
        // an open journal notes one undo.
        bool existed = false;
        for (const auto& pChild : m_pObject->GetNamespaces())
            existed = existed || strcmp(pChild->GetName(), name) == 0;
        ReflectedNamespace* pChild = m_pObject->AddNamespace(name);
        if (!existed) {
            ReflectedNamespace* pParent = m_pObject;
            ModuleRegistrationJournal::Note([pParent, pChild] { pParent->Remove(pChild); });
        }
        return SetOut(ppNamespace, WrapNamespace(pChild));
    }
    int32_t RegisterFunction(const char* name, const char* mask, ModuleNative native, void* pUser) override {
        return RegisterModuleFunction(m_pObject, name, mask, native, pUser);
    }
    int32_t AddProperty(void* pUser, const char* name, uint8_t type, ModuleNative getter,
                        ModuleNative setter) override {
        return AddModuleProperty(m_pObject, pUser, name, type, getter, setter, "");
    }
    // *ppClass is cleared first, so a failure leaves it null. A null pBase means the class has no
    // base. A pBase that is not one of these class wrappers unwraps to null and fails, rather than
    // quietly creating a class with no base.
    int32_t NewClass(IReflectedClass** ppClass, const char* name, IReflectedClass* pBase) override {
        if (!ppClass || !name)
            return MODULE_NULL_POINTER;
        *ppClass = nullptr;
        ReflectedClass* pBaseClass = UnwrapClass(pBase);
        if (!*name || (pBase && !pBaseClass))
            return MODULE_REGISTRATION_FAILED;
        ReflectedClass* pClass = m_pObject->NewClass(name, pBaseClass);
        if (!pClass)
            return MODULE_REGISTRATION_FAILED;
        ReflectedNamespace* pOwner = m_pObject;
        ModuleRegistrationJournal::Note([pOwner, pClass] { pOwner->Remove(pClass); });
        return SetOut(ppClass, WrapClass(pClass), MODULE_REGISTRATION_FAILED);
    }
    const char* GetName() override { return m_pObject->GetName(); }
};

// Exposes one ReflectedClass to modules. Functions and properties go through the shared helpers,
// and hooks go through SetHook.
class CClassWrapper final : public CCachedWrapper<IReflectedClass, ReflectedClass, ID_ReflectedClass> {
public:
    using CCachedWrapper::CCachedWrapper;

    const char* GetName() override { return m_pObject->GetName(); }
    int32_t Clear() override {
        m_pObject->Clear();
        return MODULE_OK;
    }
    // A null interface, or one not made by this wrapper, gives MODULE_NULL_POINTER. Otherwise the
    // result is MODULE_OK when this class is pOther or derives from it, and MODULE_FALSE when it
    // does not.
    int32_t IsA(IReflectedClass* pClass) override {
        ReflectedClass* pOther = UnwrapClass(pClass);
        if (!pOther)
            return MODULE_NULL_POINTER;
        return m_pObject->IsA(pOther) ? MODULE_OK : MODULE_FALSE;
    }
    // Only the constructor takes its mask from the caller, so only it checks mask here. The entry
    // is named after the class.
    int32_t RegisterConstructor(const char* mask, ModuleNative native, void* pUser) override {
        if (!mask)
            return MODULE_NULL_POINTER;
        return SetHook(ReflectedClass::HOOK_CONSTRUCTOR, m_pObject->GetName(), mask, native, pUser);
    }
    int32_t RegisterClone(ModuleNative native, void* pUser) override {
        // Clone, move and toString use fixed names and the mask "t".
        return SetHook(ReflectedClass::HOOK_CLONE, "clone", "t", native, pUser);
    }
    int32_t RegisterMove(ModuleNative native, void* pUser) override {
        return SetHook(ReflectedClass::HOOK_MOVE, "move", "t", native, pUser);
    }
    int32_t RegisterToString(ModuleNative native, void* pUser) override {
        return SetHook(ReflectedClass::HOOK_TOSTRING, "toString", "t", native, pUser);
    }
    int32_t RegisterFunction(const char* name, const char* mask, ModuleNative native, void* pUser) override {
        return RegisterModuleFunction(m_pObject, name, mask, native, pUser);
    }
    int32_t AddProperty(void* pUser, const char* name, uint8_t type, ModuleNative getter,
                        ModuleNative setter) override {
        return AddModuleProperty(m_pObject, pUser, name, type, getter, setter, "t");
    }

private:
    // The whole previous slot is copied before it is overwritten, and the undo writes that copy
    // back. A rollback therefore restores an earlier hook instead of leaving the slot empty. The
    // undo looks the slot up again by hook and does not keep the reference.
    int32_t SetHook(ReflectedClass::eHook hook, const char* name, const char* mask, ModuleNative native,
                    void* pUser) {
        if (!native)
            return MODULE_NULL_POINTER;
        ReflectedFunction& slot = m_pObject->GetHookSlot(hook);
        ReflectedFunction previous = slot;
        slot.m_Function = ModuleFunction(name, mask, native);
        slot.m_pUser = pUser;
        ReflectedClass* pClass = m_pObject;
        ModuleRegistrationJournal::Note([pClass, hook, previous] { pClass->GetHookSlot(hook) = previous; });
        return MODULE_OK;
    }
};

// Exposes the scripting root to modules. GetGlobal hands out the global namespace, and
// GetDefineHandlers hands out the define table.
class CScriptingWrapper final : public CCachedWrapper<IScripting, CScripting, ID_Scripting> {
public:
    using CCachedWrapper::CCachedWrapper;

    int32_t GetGlobal(IReflectedNamespace** ppNamespace) override {
        if (!ppNamespace)
            return MODULE_NULL_POINTER;
        return SetOut(ppNamespace, WrapNamespace(m_pObject->GetGlobal()));
    }
    int32_t CollectGarbage() override {
        m_pObject->CollectGarbage();
        return MODULE_OK;
    }
    int32_t GetDefineHandlers(IDefineHandlers** ppDefines) override {
        if (!ppDefines)
            return MODULE_NULL_POINTER;
        return SetOut(ppDefines, WrapDefines(m_pObject->GetDefineHandlers()));
    }
};

// Signed and unsigned defines both reach Add as a 32-bit pattern plus a flag. For example,
// DefineSigned("X", -1) passes 0xFFFFFFFF with isUnsigned false.
class CDefinesWrapper final : public CCachedWrapper<IDefineHandlers, CDefineHandlers, ID_DefineHandlers> {
public:
    using CCachedWrapper::CCachedWrapper;

    int32_t DefineSigned(const char* name, int32_t value) override { return Add(name, static_cast<uint32_t>(value), false); }
    int32_t DefineUnsigned(const char* name, uint32_t value) override { return Add(name, value, true); }

private:
    int32_t Add(const char* name, uint32_t value, bool isUnsigned) {
        if (!name)
            return MODULE_NULL_POINTER;
        CDefineHandlers* pDefines = m_pObject;
        // The size is taken before Add, and the undo truncates back to it. This drops this define
        // and anything added after it. Undos run newest first, so the later defines are already
        // gone by then.
        size_t before = pDefines->GetDefines().size();
        pDefines->Add(name, value, isUnsigned);
        ModuleRegistrationJournal::Note([pDefines, before] { pDefines->Truncate(before); });
        return MODULE_OK;
    }
};
}  // namespace

// dynamic_cast unwraps only interfaces made by these wrappers. A null interface, or any other
// implementation, gives nullptr.
ReflectedNamespace* UnwrapNamespace(IReflectedNamespace* pInterface) {
    auto* pWrapper = dynamic_cast<CNamespaceWrapper*>(pInterface);
    return pWrapper ? pWrapper->GetObject() : nullptr;
}
ReflectedClass* UnwrapClass(IReflectedClass* pInterface) {
    auto* pWrapper = dynamic_cast<CClassWrapper*>(pInterface);
    return pWrapper ? pWrapper->GetObject() : nullptr;
}
CScripting* UnwrapScripting(IScripting* pInterface) {
    auto* pWrapper = dynamic_cast<CScriptingWrapper*>(pInterface);
    return pWrapper ? pWrapper->GetObject() : nullptr;
}

// Each wrapper is obtained through GetModuleWrapper with the matching wrapper type.
IReflectedNamespace* WrapNamespace(ReflectedNamespace* pNamespace) {
    return GetModuleWrapper<CNamespaceWrapper>(pNamespace);
}
IReflectedClass* WrapClass(ReflectedClass* pClass) { return GetModuleWrapper<CClassWrapper>(pClass); }
IScripting* WrapScripting(CScripting* pScripting) { return GetModuleWrapper<CScriptingWrapper>(pScripting); }
IDefineHandlers* WrapDefines(CDefineHandlers* pDefines) { return GetModuleWrapper<CDefinesWrapper>(pDefines); }

}  // namespace Ferrox3D
