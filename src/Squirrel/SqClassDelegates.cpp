// Default delegates of classes and instances: attributes, members without metamethods, instance creation.
#include "SqBaseLib.h"

namespace sq {
namespace {

// Pushes `v` as the single result and returns 1, the count of values a native leaves for its
// caller; handlers that return 0 push nothing.
int Return(VM& vm, const Value& v) {
    vm.Push(v);
    return 1;
}

// Argument 1 is the receiver the delegate method was called on, taken here as a class with no
// further type check.
Class* Cls(VM& vm) { return vm.At(1).As<Class>(); }

int MissingMember(VM& vm, const Value& key) {
    return vm.Throw("the index '" + vm.KeyText(key) + "' does not exist");
}

// A null key reads the attributes of the class as a whole. Any other key must already be a member.
// A member that never received attributes gives no result (0) rather than an error.
int ClassGetAttributes(VM& vm) {
    Class* c = Cls(vm);
    const Value& key = vm.At(2);
    if (key.IsNull())
        return Return(vm, c->classAttributes);
    if (!c->members->Find(key))
        return MissingMember(vm, key);
    const Value* attributes = c->attributes->Find(key);
    return attributes ? Return(vm, *attributes) : 0;
}

// Returns the attributes being replaced. That is an empty Value when the member had none, because
// `old` is only filled from an existing entry. Setting attributes on a key that is not a member
// raises the same error as reading them.
int ClassSetAttributes(VM& vm) {
    Class* c = Cls(vm);
    const Value& key = vm.At(2);
    Value old;
    if (key.IsNull()) {
        old = c->classAttributes;
        c->classAttributes = vm.At(3);
        return Return(vm, old);
    }
    if (!c->members->Find(key))
        return MissingMember(vm, key);
    if (const Value* v = c->attributes->Find(key))
        old = *v;
    c->attributes->Set(key, vm.At(3));
    return Return(vm, old);
}

int ClassInstance(VM& vm) { return Return(vm, vm.NewInstance(vm.At(1))); }

int ClassGetBase(VM& vm) {
    Class* c = Cls(vm);
    return c->base ? Return(vm, Value(c->base.get())) : 0;
}

// Argument 4 (attributes) and argument 5 (static flag) are optional. Any fifth argument for which
// IsFalse is not true makes the member static. Passing true lets a class's newmember metamethod
// take over the declaration.
int ClassNewMember(VM& vm) {
    int n = vm.Top();
    Value attributes = n >= 4 ? vm.At(4) : Value();
    bool isStatic = n >= 5 && !vm.At(5).IsFalse();
    vm.NewMember(vm.At(1), vm.At(2), vm.At(3), attributes, isStatic, true);
    return 0;
}

// Same as newmember but with the metamethod bypassed, so the key checks and the field/static split
// in NewMember always run.
int ClassRawNewMember(VM& vm) {
    int n = vm.Top();
    Value attributes = n >= 4 ? vm.At(4) : Value();
    bool isStatic = n >= 5 && !vm.At(5).IsFalse();
    vm.NewMember(vm.At(1), vm.At(2), vm.At(3), attributes, isStatic, false);
    return 0;
}

// Goes through GetMember only. That reads the instance's own values and then its class members,
// with no metamethods and no default delegate.
int MemberRawGet(VM& vm) {
    Value out;
    if (!vm.GetMember(vm.At(1), vm.At(2), out))
        return MissingMember(vm, vm.At(2));
    return Return(vm, out);
}

// Returns `self` so calls can be chained. An instance can only overwrite a slot already in its own
// values; class members such as methods are not in that table, so writing them through an instance
// raises. On a class, an unknown key becomes a new non-static member without attributes; NewMember
// still refuses it once the class is locked.
int MemberRawSet(VM& vm) {
    const Value& self = vm.At(1);
    const Value& key = vm.At(2);
    if (self.type() == Type::Instance) {
        Instance* inst = self.As<Instance>();
        if (Value* v = inst->values->Find(key)) {
            *v = vm.At(3);
            return Return(vm, self);
        }
        return MissingMember(vm, key);
    }
    Value unused;
    if (!vm.GetMember(self, key, unused))
        vm.NewMember(self, key, vm.At(3), Value(), false, false);
    else
        vm.SetMember(self, key, vm.At(3));
    return Return(vm, self);
}

// Pushes a bool, using the same lookup order as rawget.
int MemberRawIn(VM& vm) {
    Value unused;
    return Return(vm, Value(vm.GetMember(vm.At(1), vm.At(2), unused)));
}

int InstanceGetClass(VM& vm) { return Return(vm, Value(vm.At(1).As<Instance>()->cls.get())); }

int ToText(VM& vm) { return Return(vm, vm.MakeString(vm.ToString(vm.At(1)))); }

int WeakRefOfSelf(VM& vm) { return Return(vm, Value(WeakRefOf(vm.At(1).AsObject()))); }

// The rawget, rawset, rawin, weakref and tostring functions are shared with INSTANCE_METHODS; only
// the entries' last string differs.
const NativeEntry CLASS_METHODS[] = {
    {"getattributes", ClassGetAttributes, 2, "y"}, {"setattributes", ClassSetAttributes, 3, "y"},
    {"instance", ClassInstance, 1, "y"},           {"getbase", ClassGetBase, 1, "y"},
    {"newmember", ClassNewMember, -3, "y"},        {"rawnewmember", ClassRawNewMember, -3, "y"},
    {"rawget", MemberRawGet, 2, "y"},              {"rawset", MemberRawSet, 3, "y"},
    {"rawin", MemberRawIn, 2, "y"},                {"weakref", WeakRefOfSelf, 1, "y"},
    {"tostring", ToText, 1, "y"},
};
const NativeEntry INSTANCE_METHODS[] = {
    {"getclass", InstanceGetClass, 1, "x"}, {"rawget", MemberRawGet, 2, "x"}, {"rawset", MemberRawSet, 3, "x"},
    {"rawin", MemberRawIn, 2, "x"},         {"weakref", WeakRefOfSelf, 1, "x"}, {"tostring", ToText, 1, "x"},
};

}  // namespace

void RegisterClassDelegates(VM& vm) {
    vm.DefaultDelegate(Type::Class) = MakeDelegate(vm, CLASS_METHODS);
    vm.DefaultDelegate(Type::Instance) = MakeDelegate(vm, INSTANCE_METHODS);
}

}  // namespace sq
