// Native classes for the reflected classes: members, metamethods and the rules for deriving and cloning.
#include "SquirrelScripting/SqClasses.h"
#include "Engine/ArgumentArray.h"
#include "Engine/LastError.h"
#include "Engine/ReflectionHelpers.h"
#include "SquirrelScripting/SqNative.h"
#include "SquirrelScripting/SqObjects.h"
#include "SquirrelScripting/SqScriptEnvironment.h"
#include "SquirrelScripting/SqScripting.h"

using namespace Ferrox3D;

namespace {

// Limits how deep DefineClass recurses through base classes; a longer chain makes the definition
// fail.
constexpr int MAX_BASE_CHAIN = 64;

// Registered as the deleter of the class's user data slot, and also used by DefineClass to discard
// a leftover entry.
void DeleteSqType(void* pData) { delete static_cast<tSquirrelType*>(pData); }

template <typename T>
T* PointerOf(const sq::Value& value) {
    return static_cast<T*>(value.AsPointer());
}

// The property a key names in a table of name -> ReflectedProperty, or null.
const ReflectedProperty* FindProperty(const sq::Value& properties, const sq::Value& key) {
    sq::Value found;
    // A non-string key and a name that is no property both give null.
    if (key.type() != sq::Type::String || !sq::VM::RawGet(properties, key, found))
        return nullptr;
    return PointerOf<const ReflectedProperty>(found);
}

// "this" of a member: an instance of an engine class. Null with the error thrown otherwise.
CSqScripting* Receiver(sq::VM& vm, CBaseObject*& pThis, int& thrown) {
    // Returns null once the scripting object is detached from the VM.
    CSqScripting* pScripting = CSqScripting::Get(vm);
    if (!pScripting) {
        thrown = vm.Throw("the script engine has shut down");
        return nullptr;
    }
    bool isBinding;
    // Construct and Cloned need only this check, not pThis.
    pThis = SqObjects::Get(*pScripting, vm.At(1), &isBinding);
    if (!isBinding) {
        thrown = vm.Throw("the object is not a class instance");
        return nullptr;
    }
    return pScripting;
}

// _get (key): a property of the class or its bases; any other key is declined with a null error.
int InstanceGet(sq::VM& vm) {
    // Free variable 0 is the table built by PropertyTable, which is shared with _set.
    const ReflectedProperty* pProperty = FindProperty(vm.FreeVar(0), vm.At(2));
    if (!pProperty)
        return vm.ThrowValue(sq::Value());
    CBaseObject* pThis;
    int thrown;
    if (!Receiver(vm, pThis, thrown))
        return thrown;
    return SqNative::Call(vm, pProperty->m_Getter, pProperty->m_pUser, pThis, vm.Top() + 1);
}

// _set (key, value)
int InstanceSet(sq::VM& vm) {
    const ReflectedProperty* pProperty = FindProperty(vm.FreeVar(0), vm.At(2));
    if (!pProperty)
        return vm.ThrowValue(sq::Value());
    // The read-only check comes before the receiver check, so it fails even on a non-instance.
    if (pProperty->IsReadOnly())
        return vm.Throw("property '" + std::string(pProperty->GetName()) + "' readonly");
    CBaseObject* pThis;
    int thrown;
    if (!Receiver(vm, pThis, thrown))
        return thrown;
    int results = SqNative::Call(vm, pProperty->m_Setter, pProperty->m_pUser, pThis, 3);
    // Setter results are discarded: on success _set returns no values, and a negative error passes
    // through.
    return results < 0 ? results : 0;
}

int Inherited(sq::VM& vm) {
    CSqScripting* pScripting = CSqScripting::Get(vm);
    // Derivations made by DefineClass happen while IsDefiningClasses is true; a script deriving
    // later is refused.
    if (pScripting && pScripting->IsDefiningClasses())
        return 0;  // the published classes derive from each other
    return vm.Throw("this class cannot be inherited");
}

int TypeOf(sq::VM& vm) {
    // Free variable 0 is the reflected class name, so typeof reports that name.
    vm.Push(vm.FreeVar(0));
    return 1;
}

int ToString(sq::VM& vm) {
    const auto* pHook = PointerOf<const ReflectedFunction>(vm.FreeVar(0));
    CBaseObject* pThis;
    int thrown;
    if (!Receiver(vm, pThis, thrown))
        return thrown;
    return SqNative::Call(vm, pHook->m_Function, pHook->m_pUser, pThis, vm.Top() + 1);
}

// Binds the new instance ("this") to the object the native made; a native that made no object, or
// one that already has an instance, fails the construction.
int BindResult(sq::VM& vm, CSqScripting& scripting, CReturnValue& result) {
    const CArgument* pValue = result.GetReturnArgument();
    // Any return value that is not an object counts as no object.
    CBaseObject* pObject = pValue && pValue->IsObject() ? pValue->ToObject() : nullptr;
    if (!pObject)
        return vm.Throw("the constructor returned no object");
    if (!pObject->GetReflectedClass())
        return vm.Throw("Class not part of reflection");
    const char* error;
    // Bind reports failure through error, for example when the object already has an instance.
    if (!SqObjects::Bind(scripting, vm.At(1), pObject, error))
        return vm.Throw(error);
    return 0;
}

int Construct(sq::VM& vm) {
    const auto* pConstructor = PointerOf<const ReflectedFunction>(vm.FreeVar(0));
    CBaseObject* pThis;
    int thrown;
    CSqScripting* pScripting = Receiver(vm, pThis, thrown);
    if (!pScripting)
        return thrown;
    CReturnValue result;
    // The constructor runs with a null `this`, and its return value is captured instead of pushed;
    // a negative result means the native threw.
    thrown = SqNative::Invoke(vm, pConstructor->m_Function, pConstructor->m_pUser, nullptr, 2, result);
    return thrown < 0 ? thrown : BindResult(vm, *pScripting, result);
}

int NoConstructor(sq::VM& vm) { return vm.Throw("this class has no constructor"); }

// _cloned (original): the clone hook copies the original's object, and the new instance gets the copy.
int Cloned(sq::VM& vm) {
    const auto* pHook = PointerOf<const ReflectedFunction>(vm.FreeVar(0));
    CBaseObject* pThis;
    int thrown;
    CSqScripting* pScripting = Receiver(vm, pThis, thrown);
    if (!pScripting)
        return thrown;
    // pHook is null when the class has no clone hook. It is checked after the receiver, so a
    // non-instance reports that error first.
    if (!pHook)
        return vm.Throw("instances of this class cannot be cloned");
    // The original instance is argument 2.
    CBaseObject* pOriginal = SqObjects::Get(*pScripting, vm.At(2));
    if (!pOriginal)
        return vm.Throw("the object is not a class instance");
    CSqScriptEnvironment* pEnvironment = pScripting->GetScriptEnvironment();
    CReturnValue result;
    // The resource is null when no script environment exists.
    if (!Reflection::CallHook(pScripting->GetScripting(), pEnvironment ? pEnvironment->GetResource() : nullptr, *pHook,
                              pOriginal, nullptr, result))
        return vm.Throw(GetLastError());
    return BindResult(vm, *pScripting, result);
}

// The native is named after the member, and no parameter count or type mask is given.
void AddMember(sq::VM& vm, const sq::Value& cls, const char* name, sq::NativeFn fn, std::vector<sq::Value> freeVars = {}) {
    vm.AddMember(cls, vm.MakeString(name), vm.NewNative(fn, name, std::move(freeVars)));
}

sq::Value PropertyTable(sq::VM& vm, ReflectedClass* pClass) {
    sq::Value table = vm.NewTable();
    // Walks from the class to its bases, and the first name found wins, so a derived property
    // hides a base property with the same name.
    for (ReflectedClass* c = pClass; c; c = c->GetBase())
        for (const auto& property : c->GetProperties()) {
            sq::Value key = vm.MakeString(property->GetName());
            sq::Value existing;
            if (!sq::VM::RawGet(table, key, existing))
                sq::VM::RawSet(table, key, sq::Value::UserPointer(property.get()));
        }
    return table;
}

void AddMembers(sq::VM& vm, const sq::Value& cls, ReflectedClass* pClass) {
    // The hook pointer is stored as a user pointer free variable; it is null when the class lacks
    // that hook, which Cloned checks.
    auto hook = [](const ReflectedFunction* pHook) {
        return sq::Value::UserPointer(const_cast<ReflectedFunction*>(pHook));
    };
    AddMember(vm, cls, "_inherited", Inherited);
    AddMember(vm, cls, "_cloned", Cloned, {hook(pClass->GetCloneHook())});
    // A class without a reflected constructor still gets one, which throws, so creating it from a
    // script fails.
    if (const ReflectedFunction* pConstructor = pClass->GetConstructor())
        AddMember(vm, cls, "constructor", Construct, {hook(pConstructor)});
    else
        AddMember(vm, cls, "constructor", NoConstructor);
    if (const ReflectedFunction* pToString = pClass->GetToStringHook())
        AddMember(vm, cls, "_tostring", ToString, {hook(pToString)});
    AddMember(vm, cls, "_typeof", TypeOf, {vm.MakeString(pClass->GetName())});
    // One table serves both _get and _set.
    sq::Value properties = PropertyTable(vm, pClass);
    AddMember(vm, cls, "_get", InstanceGet, {properties});
    AddMember(vm, cls, "_set", InstanceSet, {properties});
    // Only this class's own functions are added; base functions are reached through the base
    // class.
    for (const auto& function : pClass->GetFunctions())
        vm.AddMember(cls, vm.MakeString(function->GetName()),
                     SqNative::MakeFunction(vm, &function->m_Function, function->m_pUser, true));
}

bool DefineClass(CSqScripting& scripting, ReflectedClass* pClass, int depth) {
    // Already defined for this VM: a base shared by several classes is defined once.
    if (SqClasses::GetSqType(scripting, pClass))
        return true;
    if (depth > MAX_BASE_CHAIN)
        return false;
    sq::Value base;
    // The base is defined first, so its class value can be passed as the new class's base.
    if (ReflectedClass* pBase = pClass->GetBase()) {
        if (!DefineClass(scripting, pBase, depth + 1))
            return false;
        base = SqClasses::GetSqType(scripting, pBase)->m_Class.Get();
    }
    sq::VM& vm = scripting.GetVM();
    auto* pType = new tSquirrelType{tSquirrelStrongReference(), pClass};
    sq::Value cls = vm.NewNativeClass(base, pType, SqObjects::Release);
    // Nothing owns the type when class creation fails, so it is deleted here.
    if (cls.IsNull()) {
        delete pType;
        return false;
    }
    // The reference ties the class value to this VM, which GetSqType compares against.
    pType->m_Class.Set(scripting.GetVMHandle(), cls);
    AddMembers(vm, cls, pClass);
    void** ppSlot = pClass->GetUserData().GetUserData(scripting.GetLanguageId());
    // A slot already present holds a type that GetSqType rejected for this VM; it is deleted and
    // the slot is reused.
    if (ppSlot)
        DeleteSqType(*ppSlot);  // left by a language object that has gone
    else
        ppSlot = pClass->GetUserData().AddUserData(scripting.GetLanguageId(), DeleteSqType);
    if (!F_ASSERT(ppSlot)) {
        delete pType;
        return false;
    }
    *ppSlot = pType;
    scripting.AddClassTag(pType);
    return true;
}

}  // namespace

namespace SqClasses {

bool DefineNamespace(CSqScripting& scripting, ReflectedNamespace* pNamespace) {
    // Classes are defined before child namespaces, and the first failure stops the walk.
    for (const auto& pClass : pNamespace->GetClasses())
        if (!DefineClass(scripting, pClass.get(), 0))
            return false;
    for (const auto& pChild : pNamespace->GetNamespaces())
        if (!DefineNamespace(scripting, pChild.get()))
            return false;
    return true;
}

tSquirrelType* GetSqType(CSqScripting& scripting, ReflectedClass* pClass) {
    if (!pClass)
        return nullptr;
    void** ppSlot = pClass->GetUserData().GetUserData(scripting.GetLanguageId());
    auto* pType = ppSlot ? static_cast<tSquirrelType*>(*ppSlot) : nullptr;
    // Only a type created for this VM counts; a type left for another VM is treated as absent.
    return pType && pType->m_Class.GetVM() == &scripting.GetVM() ? pType : nullptr;
}

}  // namespace SqClasses
