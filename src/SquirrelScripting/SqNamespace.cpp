// Publishing a namespace of the reflection tree into a Squirrel table.
#include "SquirrelScripting/SqNamespace.h"
#include <string>
#include "SquirrelScripting/SqClasses.h"
#include "SquirrelScripting/SqNative.h"
#include "SquirrelScripting/SqScripting.h"

using namespace Ferrox3D;

namespace {

// The closure's free variable is the name-to-property table built by SetDelegate. Non-string keys
// and unknown names give null.
const ReflectedProperty* FindProperty(sq::VM& vm, const sq::Value& key) {
    sq::Value found;
    if (key.type() != sq::Type::String || !sq::VM::RawGet(vm.FreeVar(0), key, found))
        return nullptr;
    return static_cast<const ReflectedProperty*>(found.AsPointer());
}

// _get (key): a namespace property calls its getter; any other key is declined with a null error.
int NamespaceGet(sq::VM& vm) {
    // Slot 1 is the namespace table and slot 2 the key being read.
    const ReflectedProperty* pProperty = FindProperty(vm, vm.At(2));
    if (!pProperty)
        return vm.ThrowValue(sq::Value());
    // Passing Top()+1 as the first argument index gives the getter an empty argument list.
    return SqNative::Call(vm, pProperty->m_Getter, pProperty->m_pUser, nullptr, vm.Top() + 1);
}

// _set (key, value)
int NamespaceSet(sq::VM& vm) {
    // Slot 2 holds the key and slot 3 the value being written.
    const ReflectedProperty* pProperty = FindProperty(vm, vm.At(2));
    if (!pProperty)
        return vm.ThrowValue(sq::Value());
    if (pProperty->IsReadOnly())
        return vm.Throw("property '" + std::string(pProperty->GetName()) + "' readonly");
    // Starting at slot 3 passes only the new value. Any value the setter returns is dropped, but a
    // negative result (a raised error) is passed through.
    int results = SqNative::Call(vm, pProperty->m_Setter, pProperty->m_pUser, nullptr, 3);
    return results < 0 ? results : 0;
}

// Builds a delegate whose _get and _set serve the namespace's properties, so property reads and
// writes run engine getters and setters.
void SetDelegate(sq::VM& vm, ReflectedNamespace* pNamespace, const sq::Value& table) {
    sq::Value properties = vm.NewTable(pNamespace->GetProperties().size());
    for (const auto& property : pNamespace->GetProperties())
        sq::VM::RawSet(properties, vm.MakeString(property->GetName()), sq::Value::UserPointer(property.get()));
    sq::Value delegate = vm.NewTable(2);
    sq::VM::RawSet(delegate, vm.MakeString("_get"), vm.NewNative(NamespaceGet, "_get", {properties}));
    sq::VM::RawSet(delegate, vm.MakeString("_set"), vm.NewNative(NamespaceSet, "_set", {properties}));
    // Any delegate the table had before is replaced.
    table.As<sq::Table>()->delegate = delegate.As<sq::Table>();
}

}  // namespace

namespace SqNamespace {

// Fills the table with the namespace's functions as static natives, its classes and a new table
// for each child namespace, built recursively, then attaches the property delegate. The child
// table is filled before it is stored.
void Publish(CSqScripting& scripting, ReflectedNamespace* pNamespace, const sq::Value& table) {
    sq::VM& vm = scripting.GetVM();
    for (const auto& function : pNamespace->GetFunctions())
        sq::VM::RawSet(table, vm.MakeString(function->GetName()),
                       SqNative::MakeFunction(vm, &function->m_Function, function->m_pUser, false));
    for (const auto& pClass : pNamespace->GetClasses()) {
        tSquirrelType* pType = SqClasses::GetSqType(scripting, pClass.get());
        // A class with no Squirrel type fails the assertion and is left out of the table.
        if (F_ASSERT(pType))
            sq::VM::RawSet(table, vm.MakeString(pClass->GetName()), pType->m_Class.Get());
    }
    for (const auto& pChild : pNamespace->GetNamespaces()) {
        sq::Value child = vm.NewTable();
        Publish(scripting, pChild.get(), child);
        sq::VM::RawSet(table, vm.MakeString(pChild->GetName()), child);
        // The alias names the same table object, so changes made through either name are seen
        // under both.
        if (const char* alias = pChild->GetAlias())
            sq::VM::RawSet(table, vm.MakeString(alias), child);
    }
    SetDelegate(vm, pNamespace, table);
}

}  // namespace SqNamespace
