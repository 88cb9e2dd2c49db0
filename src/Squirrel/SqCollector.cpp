// The cycle collector. Reference counting frees everything but cycles; this finds the containers that only
// other containers keep alive. Every container's count minus the references held by other containers is
// what the rest of the world (VM stacks, root and constant tables, default delegates, held C++ Values)
// holds on it: containers with something left are roots, and whatever they cannot reach is garbage.
#include <unordered_map>
#include <utility>

#include "Squirrel/SqVM.h"
#include "SqBaseLib.h"
#include "SqFrames.h"

namespace sq {

namespace {

// Calls `counted` for every owned reference an object holds and `borrowed` for the raw pointers that keep
// no count but still make their target reachable (the frames of a suspended thread).
template <class Counted, class Borrowed>
void VisitReferences(Object* o, Counted&& counted, Borrowed&& borrowed) {
    auto value = [&](const Value& v) {
        if (v.IsObject())
            counted(v.AsObject());
    };
    auto object = [&](Object* p) {
        if (p)
            counted(p);
    };
    // Every owned reference must be listed here. One left out would keep its target's outside
    // count above zero, so the collector would treat that target as a root and never free it.
    switch (o->type) {
    case Type::Table: {
        Table* t = static_cast<Table*>(o);
        t->ForEachSlot(value);
        object(t->delegate.get());
        break;
    }
    case Type::Array:
        for (const Value& v : static_cast<Array*>(o)->items)
            value(v);
        break;
    case Type::Closure: {
        Closure* c = static_cast<Closure*>(o);
        object(c->proto.get());
        for (const Ref<Outer>& outer : c->outers)
            object(outer.get());
        for (const Value& v : c->defaults)
            value(v);
        value(c->env);
        object(c->baseClass.get());
        break;
    }
    case Type::NativeClosure: {
        NativeClosure* n = static_cast<NativeClosure*>(o);
        value(n->name);
        for (const Value& v : n->freeVars)
            value(v);
        value(n->env);
        break;
    }
    case Type::Outer: value(static_cast<Outer*>(o)->closed); break;
    case Type::Class: {
        Class* c = static_cast<Class*>(o);
        object(c->base.get());
        object(c->members.get());
        object(c->fields.get());
        object(c->attributes.get());
        value(c->classAttributes);
        break;
    }
    case Type::Instance: {
        Instance* i = static_cast<Instance*>(o);
        object(i->cls.get());
        object(i->values.get());
        break;
    }
    case Type::Generator: {
        Generator* g = static_cast<Generator*>(o);
        object(g->closure.get());
        for (const Value& v : g->registers)
            value(v);
        for (Outer* outer : g->outers)
            object(outer);
        break;
    }
    case Type::Thread: {
        Thread* t = static_cast<Thread*>(o);
        value(t->function);
        for (const Value& v : t->stack)
            value(v);
        for (Outer* outer : t->outers)
            object(outer);
        // Frame pointers hold no count, so they are borrowed. Subtracting them in FindUnreachable
        // would make counts too low.
        for (const Frame& f : t->frames) {
            borrowed(f.closure);
            borrowed(f.native);
            borrowed(f.generator);
        }
        break;
    }
    // Other types hold no references to containers.
    default: break;
    }
}

// A running generator or thread has its state on the VM's stack, outside the object.
bool IsRunning(Object* o) {
    if (o->type == Type::Generator)
        return static_cast<Generator*>(o)->state == Generator::State::Running;
    if (o->type == Type::Thread)
        return static_cast<Thread*>(o)->state == Thread::State::Running;
    return false;
}

// Tables that are parts of a class or instance, never handed to scripts on their own.
bool IsInternalPart(Object* o, Object* owner) {
    if (owner->type == Type::Class) {
        Class* c = static_cast<Class*>(owner);
        return o == c->members.get() || o == c->fields.get() || o == c->attributes.get();
    }
    return owner->type == Type::Instance && o == static_cast<Instance*>(owner)->values.get();
}

}  // namespace

// Breaks cycles by dropping each object's outgoing references. Tables held by classes and
// instances, and a closure's prototype, are left attached.
void ClearReferences(Object* o) {
    switch (o->type) {
    case Type::Table:
        static_cast<Table*>(o)->Clear();
        static_cast<Table*>(o)->delegate = nullptr;
        break;
    case Type::Array: static_cast<Array*>(o)->items.clear(); break;
    case Type::Closure: {
        Closure* c = static_cast<Closure*>(o);
        c->outers.clear();
        c->defaults.clear();
        c->env = Value();
        c->baseClass = nullptr;
        break;
    }
    case Type::NativeClosure: static_cast<NativeClosure*>(o)->freeVars.clear(); break;
    case Type::Outer: static_cast<Outer*>(o)->closed = Value(); break;
    case Type::Class: {
        Class* c = static_cast<Class*>(o);
        c->base = nullptr;
        c->classAttributes = Value();
        break;
    }
    case Type::Instance: static_cast<Instance*>(o)->cls = nullptr; break;
    case Type::Thread: {
        Thread* t = static_cast<Thread*>(o);
        t->CloseOuters();
        t->stack.clear();
        t->frames.clear();
        t->function = Value();
        break;
    }
    case Type::Generator: {
        Generator* g = static_cast<Generator*>(o);
        g->CloseOuters();
        g->registers.clear();
        g->closure = nullptr;
        break;
    }
    default: break;
    }
}

// Example: tables A and B refer only to each other, each with refs 1. Both drop to 0 and neither
// becomes a root, so both are returned. If a stack also holds A, its count is 2 and it stays at 1,
// so A is a root and B is reached through it.
std::vector<Object*> VM::FindUnreachable() {
    std::vector<Object*> all;
    std::unordered_map<Object*, size_t> index;
    for (ObjectLink* l = m_containers.next; l != &m_containers; l = l->next) {
        Object* o = static_cast<Object*>(l);
        index.emplace(o, all.size());
        all.push_back(o);
    }
    // Records how many containers were scanned; the natives below charge work in proportion to it.
    m_lastCollectionScan = all.size();
    // What is left of each count once the references among containers are taken away.
    std::vector<int64_t> outside(all.size());
    for (size_t i = 0; i < all.size(); ++i)
        outside[i] = all[i]->refs;
    for (Object* o : all)
        VisitReferences(
            o,
            [&](Object* child) {
                auto it = index.find(child);
                if (it != index.end())
                    --outside[it->second];
            },
            [](Object*) {});

    std::vector<bool> reached(all.size(), false);
    std::vector<size_t> work;
    auto reach = [&](Object* o) {
        if (!o)
            return;
        auto it = index.find(o);
        if (it != index.end() && !reached[it->second]) {
            reached[it->second] = true;
            work.push_back(it->second);
        }
    };
    for (size_t i = 0; i < all.size(); ++i)
        if (outside[i] > 0 || IsRunning(all[i]))
            reach(all[i]);
    // The VM's live frames and the native being called hold only raw pointers, so they are added
    // as roots directly.
    for (const Frame& f : m_frames) {
        reach(f.closure);
        reach(f.native);
        reach(f.generator);
    }
    reach(m_currentNative);
    // Depth-first worklist: borrowed pointers reach their targets as well, and `reached` ensures
    // each container is pushed once.
    while (!work.empty()) {
        Object* o = all[work.back()];
        work.pop_back();
        VisitReferences(o, reach, reach);
    }

    std::vector<Object*> unreachable;
    for (size_t i = 0; i < all.size(); ++i)
        if (!reached[i])
            unreachable.push_back(all[i]);
    return unreachable;
}

// Each garbage object gets an extra reference first, so clearing references among them cannot drop
// a count to zero while the loops still use it. Release hooks are gathered and detached from their
// instances, and run only after every DecRef, once the garbage objects no longer reference one
// another. Returns the number of objects found unreachable.
size_t VM::CollectGarbage() {
    std::vector<Object*> garbage = FindUnreachable();
    std::vector<std::pair<ReleaseHook, void*>> releases;
    for (Object* o : garbage) {
        AddRef(o);
        if (o->type == Type::Instance) {
            Instance* inst = static_cast<Instance*>(o);
            if (inst->release && inst->userPointer)
                releases.emplace_back(inst->release, inst->userPointer);
            inst->release = nullptr;
        }
    }
    // Threads and generators first: closing their outers moves values into outers cleared next.
    for (Object* o : garbage)
        if (o->type == Type::Thread || o->type == Type::Generator)
            ClearReferences(o);
    for (Object* o : garbage)
        if (o->type != Type::Thread && o->type != Type::Generator)
            ClearReferences(o);
    for (Object* o : garbage)
        DecRef(o);
    for (const auto& r : releases)
        r.first(r.second);
    return garbage.size();
}

// Returns null when nothing is unreachable. Otherwise it returns an array holding the unreachable
// objects, which makes them reachable again. Outers are left out, and so are tables that are the
// internal parts of a garbage class or instance.
Value VM::ResurrectUnreachable() {
    std::vector<Object*> garbage = FindUnreachable();
    if (garbage.empty())
        return Value();
    std::unordered_map<Object*, bool> internal;
    for (Object* owner : garbage)
        VisitReferences(
            owner,
            [&](Object* child) {
                if (IsInternalPart(child, owner))
                    internal[child] = true;
            },
            [](Object*) {});
    Value result = NewArray();
    Array* array = result.As<Array>();
    for (Object* o : garbage)
        if (o->type != Type::Outer && !internal.count(o))
            array->items.push_back(Value(o));
    return result;
}

namespace {

int CollectGarbageNative(VM& vm) {
    size_t freed = vm.CollectGarbage();
    // The charge grows with the number of containers scanned, not the number freed.
    vm.ChargeWork(uint64_t(vm.LastCollectionScan()) * WORK_PER_INSTRUCTION);
    vm.Push(Value(int64_t(freed)));
    return 1;
}

int ResurrectUnreachableNative(VM& vm) {
    Value found = vm.ResurrectUnreachable();
    vm.ChargeWork(uint64_t(vm.LastCollectionScan()) * WORK_PER_INSTRUCTION);
    vm.Push(found);
    return 1;
}

// Both are registered in the root table by RegisterCollector and declare one parameter.
const NativeEntry COLLECTOR[] = {
    {"collectgarbage", CollectGarbageNative, 1, ""},
    {"resurrectunreachable", ResurrectUnreachableNative, 1, ""},
};

}  // namespace

void RegisterCollector(VM& vm) { RegisterNatives(vm, vm.Root(), COLLECTOR, sizeof COLLECTOR / sizeof COLLECTOR[0]); }

}  // namespace sq
