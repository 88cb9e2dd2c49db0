// Classes and instances: declaration (members, statics, attributes, inheritance), instantiation and lookup.
#include "SqFrames.h"
#include "Squirrel/SqVM.h"

namespace sq {

// Inheritance copies the base's members, fields and attribute tables with Clone. This replaces the
// empty tables just made, so members added to the derived class never reach the base. The type tag
// and release hook carry over unless NewNativeClass overrides them. Work is charged per copied
// entry.
Value VM::NewClass(const Value& base, const Value& attributes) {
    if (!base.IsNull() && base.type() != Type::Class)
        RaiseF("trying to inherit from a %s", TypeName(base.type()));
    Class* c = new Class();
    Track(c);
    Value result(c);
    c->members = NewTable().As<Table>();
    c->fields = NewTable().As<Table>();
    c->attributes = NewTable().As<Table>();
    c->classAttributes = attributes;
    if (!base.IsNull()) {
        Class* b = base.As<Class>();
        ChargeWork(b->members->Size() + b->attributes->Size());
        c->base = b;
        c->members = b->members->Clone();
        Track(c->members.get());
        c->fields = b->fields->Clone();
        Track(c->fields.get());
        c->attributes = b->attributes->Clone();
        Track(c->attributes.get());
        c->typeTag = b->typeTag;
        c->release = b->release;
        Value mm;
        // Runs only after the copy, so the metamethod sees a class that already holds every
        // inherited member.
        if (FindMeta(base, META_INHERITED, mm)) {  // called on the base with the new class as `this`
            Value args[2] = {result, attributes};
            Value ignored;
            CallValue(mm, args, 2, ignored);
        }
    }
    return result;
}

// When `useMeta` is set and a newmember metamethod exists, the metamethod alone handles the
// declaration: the null-key and lock checks below are skipped.
void VM::NewMember(const Value& cls, const Value& key, const Value& value, const Value& attributes, bool isStatic,
                   bool useMeta) {
    if (cls.type() != Type::Class)
        RaiseF("trying to add a member to a %s", TypeName(cls.type()));
    Class* c = cls.As<Class>();
    Value mm;
    if (useMeta && FindMeta(cls, META_NEWMEMBER, mm)) {
        Value args[5] = {cls, key, value, attributes, Value(isStatic)};
        Value ignored;
        CallValue(mm, args, 5, ignored);
        return;
    }
    if (key.IsNull())
        RaiseF("null cannot be used as index");
    bool exists = c->members->Find(key) != nullptr;
    // Once any instance exists the class is locked. From then on existing keys may be replaced,
    // but new keys are refused.
    if (c->locked && !exists)
        RaiseF("trying to modify a class that has already been instantiated");
    // Binds a method that has no base class yet to this class's base, so its `base` lookups
    // resolve against the parent. A closure already bound keeps its binding.
    if (value.type() == Type::Closure && !value.As<Closure>()->baseClass && c->base)
        value.As<Closure>()->baseClass = c->base.get();
    c->members->Set(key, value);
    // `fields` holds the per-instance defaults that NewInstance copies. Redeclaring a key as
    // static or as a function removes a stale default left from an earlier field declaration.
    bool isField = !isStatic && value.type() != Type::Closure && value.type() != Type::NativeClosure;
    if (isField)
        c->fields->Set(key, value);
    else
        c->fields->Remove(key);
    // Attributes are written when given, or when the key already had some. A redeclaration with
    // null attributes therefore overwrites older ones instead of leaving them behind.
    if (!attributes.IsNull() || c->attributes->Find(key))
        c->attributes->Set(key, attributes);
}

Value VM::NewInstance(const Value& cls) {
    Class* c = cls.As<Class>();
    // Locks the class and its ancestors. The walk stops at the first class already locked, because
    // locking it earlier locked everything above it too.
    for (Class* k = c; k && !k->locked; k = k->base.get())
        k->locked = true;
    ChargeWork(c->fields->Size());
    Instance* inst = new Instance();
    Track(inst);
    Value result(inst);
    inst->cls = c;
    // Each instance starts from its own copy of the field defaults. Methods and statics stay in
    // the class's members and are found through GetMember.
    inst->values = c->fields->Clone();
    Track(inst->values.get());
    inst->release = c->release;
    return result;
}

// `nargs` counts the receiver slot at m_stack[base]. For `C(1,2)` nargs is 3, so args become
// {instance, m_stack[base+1], m_stack[base+2]}. Without a constructor only `C()` is allowed. The
// constructor's return value is discarded, and `result` is always the new instance.
void VM::Construct(const Value& cls, size_t base, int nargs, Value& result) {
    result = NewInstance(cls);
    const Value* ctor = cls.As<Class>()->members->Find(m_constructorName);
    if (!ctor) {
        if (nargs > 1)
            RaiseF("wrong number of parameters");
        return;
    }
    std::vector<Value> args;
    args.push_back(result);
    for (int i = 1; i < nargs; ++i)
        args.push_back(m_stack[base + size_t(i)]);
    Value ignored;
    // Copies the constructor out of the members table so the call does not hold a pointer into a
    // table that the constructor's own code could change.
    Value constructor = *ctor;
    CallValue(constructor, args.data(), int(args.size()), ignored);
}

// A non-class right operand raises; a non-instance left operand is simply false. Otherwise the
// instance's class and each of its bases are compared by identity.
bool VM::InstanceOf(const Value& object, const Value& cls) {
    if (cls.type() != Type::Class)
        RaiseF("cannot apply instanceof between a %s and a %s", TypeName(object.type()), TypeName(cls.type()));
    if (object.type() != Type::Instance)
        return false;
    for (Class* k = object.As<Instance>()->cls.get(); k; k = k->base.get())
        if (k == cls.As<Class>())
            return true;
    return false;
}

// Precondition: `object` is an instance or a class, since any other type is cast to Class. On an
// instance, its own values shadow class members of the same key.
bool VM::GetMember(const Value& object, const Value& key, Value& out) {
    if (object.type() == Type::Instance) {
        Instance* inst = object.As<Instance>();
        if (const Value* v = inst->values->Find(key)) {
            out = *v;
            return true;
        }
        if (const Value* v = inst->cls->members->Find(key)) {
            out = *v;
            return true;
        }
        return false;
    }
    if (const Value* v = object.As<Class>()->members->Find(key)) {
        out = *v;
        return true;
    }
    return false;
}

bool VM::GetMemberOrDelegate(const Value& object, const Value& key, Value& out) {
    if (GetMember(object, key, out))
        return true;
    // The default delegate is chosen by the object's type. A slot that is not a table means there
    // is no fallback.
    const Value& d = m_defaultDelegates[size_t(object.type())];
    if (d.type() != Type::Table)
        return false;
    const Value* v = d.As<Table>()->Find(key);
    if (v)
        out = *v;
    return v != nullptr;
}

// Instances never gain keys. A missing key goes to the `_set` metamethod if there is one,
// otherwise it raises. On a class, updating a field also updates its default for instances made
// later; existing instances keep their own copies.
void VM::SetMember(const Value& object, const Value& key, const Value& value) {
    if (object.type() == Type::Instance) {
        Instance* inst = object.As<Instance>();
        if (Value* v = inst->values->Find(key)) {
            *v = value;
            return;
        }
        Value mm;
        if (FindMeta(object, META_SET, mm)) {
            CallSetMeta(mm, object, key, value);
            return;
        }
        RaiseF("the index '%s' does not exist", KeyText(key).c_str());
    }
    Class* c = object.As<Class>();
    if (!c->members->Find(key))
        RaiseF("the index '%s' does not exist", KeyText(key).c_str());
    c->members->Set(key, value);
    if (c->fields->Find(key))
        c->fields->Set(key, value);
}

// --- the embedding API for native classes ---

Value VM::NewNativeClass(const Value& base, const void* typeTag, ReleaseHook release) {
    // A script error from NewClass, such as an invalid base or a failing inherited metamethod,
    // comes back as a null Value instead of propagating. A null tag or hook keeps the one
    // inherited from the base.
    try {
        Value cls = NewClass(base, Value());
        Class* c = cls.As<Class>();
        if (typeTag)
            c->typeTag = typeTag;
        if (release)
            c->release = release;
        return cls;
    } catch (const ScriptThrow&) {
        return Value();
    }
}

// Never consults a newmember metamethod. Errors such as a new key on a locked class become false.
bool VM::AddMember(const Value& cls, const Value& key, const Value& value, bool isStatic) {
    try {
        NewMember(cls, key, value, Value(), isStatic, false);
        return true;
    } catch (const ScriptThrow&) {
        return false;
    }
}

// Creates the instance without running any constructor. It also locks the class like any
// instantiation.
Value VM::CreateInstance(const Value& cls, void* userPointer) {
    if (cls.type() != Type::Class)
        return Value();
    Value inst = NewInstance(cls);
    inst.As<Instance>()->userPointer = userPointer;
    return inst;
}

void* VM::InstanceUserPointer(const Value& instance, const void* typeTag) {
    if (instance.type() != Type::Instance)
        return nullptr;
    Instance* inst = instance.As<Instance>();
    // With a tag given, the pointer is returned only if the instance's class or one of its bases
    // carries that exact tag. A null tag skips the check.
    if (typeTag) {
        Class* k = inst->cls.get();
        while (k && k->typeTag != typeTag)
            k = k->base.get();
        if (!k)
            return nullptr;
    }
    return inst->userPointer;
}

bool VM::SetInstanceUserPointer(const Value& instance, void* userPointer) {
    if (instance.type() != Type::Instance)
        return false;
    instance.As<Instance>()->userPointer = userPointer;
    return true;
}

}  // namespace sq
