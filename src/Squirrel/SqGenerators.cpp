// Generators: calling a generator function makes one; `resume` runs it on this thread's stack until it
// yields (its frame is then saved into the generator) or returns (it is then dead).
#include "SqBaseLib.h"
#include "SqFrames.h"
#include "Squirrel/SqVM.h"

namespace sq {

// Sets the arguments up as for a call, then moves the callee's registers into the generator. No
// frame is pushed, and the body does not run until the first resume.
Value VM::NewGenerator(Closure* closure, size_t base, int nargs) {
    SetUpArguments(closure, base, nargs);
    Generator* g = new Generator();
    Track(g);
    Value result(g);
    g->closure = closure;
    size_t size = size_t(closure->proto->stackSize);
    g->registers.resize(size);
    for (size_t i = 0; i < size; ++i)
        g->registers[i] = std::move(m_stack[base + i]);
    return result;
}

void VM::Resume(const Value& generator, Value& result) {
    if (generator.type() != Type::Generator)
        RaiseF("cannot resume a %s", TypeName(generator.type()));
    Generator* g = generator.As<Generator>();
    if (g->state == Generator::State::Dead)
        RaiseF("resuming dead generator");
    if (g->state == Generator::State::Running)
        RaiseF("resuming active generator");
    if (m_nativeNesting >= MAX_NATIVE_NESTING || m_frames.size() >= MAX_CALL_DEPTH)
        RaiseF("stack overflow");
    // Keeps the generator referenced for the whole run, even if the caller's register holding it
    // is overwritten.
    Value hold = generator;
    size_t base = m_top;
    size_t size = g->registers.size();
    EnsureStack(base + size + 1);
    for (size_t i = 0; i < size; ++i)
        m_stack[base + i] = std::move(g->registers[i]);
    for (Outer* o : g->outers) {  // their references move to the open list
        o->stack = m_stack.data();
        // Saved indices are relative to the saved registers; adding base makes them absolute
        // again, so index 2 with base 40 becomes 42.
        o->index += uint32_t(base);
        m_openOuters.push_back(o);
    }
    g->outers.clear();
    size_t entry = m_frames.size();
    // RETURN_TO_HOST sends the body's return back to this Execute, and the generator field lets a
    // yield find the object to save into.
    m_frames.push_back(Frame{g->closure.get(), nullptr, g->closure->proto->code.data() + g->pc, base, RETURN_TO_HOST, g});
    for (const Generator::SavedTrap& t : g->traps)
        m_traps.push_back(Trap{entry, g->closure->proto->code.data() + t.target, t.reg});
    g->traps.clear();
    m_top = base + size;
    g->state = Generator::State::Running;
    size_t savedTop = base;
    ++m_nativeNesting;
    try {
        // Returns when the body yields, in which case Suspend has already popped the frame and
        // marked it Suspended, or when it returns.
        Execute(entry, result);
    } catch (const ScriptThrow&) {
        --m_nativeNesting;
        g->state = Generator::State::Dead;
        m_top = savedTop;
        throw;
    }
    --m_nativeNesting;
    m_top = savedTop;
    // Suspend sets Suspended, so a state still Running here means the body returned.
    if (g->state == Generator::State::Running)  // it returned
        g->state = Generator::State::Dead;
}

// Saves the running generator's frame (the top one) into `g` and pops it.
void VM::Suspend(Generator* g, const Instr* pc) {
    // This frame's traps are the tail of m_traps. They are stored as offsets from the start of the
    // code, so a later resume can rebuild them at any depth and stack address.
    Frame& f = m_frames.back();
    size_t index = m_frames.size() - 1;
    const Instr* code = f.closure->proto->code.data();
    size_t firstTrap = m_traps.size();
    while (firstTrap > 0 && m_traps[firstTrap - 1].frameIndex == index)
        --firstTrap;
    for (size_t t = firstTrap; t < m_traps.size(); ++t)
        g->traps.push_back(Generator::SavedTrap{size_t(m_traps[t].target - code), m_traps[t].reg});
    m_traps.resize(firstTrap);
    size_t size = size_t(f.closure->proto->stackSize);
    g->registers.resize(size);
    for (size_t i = 0; i < size; ++i)
        g->registers[i] = std::move(m_stack[f.base + i]);
    size_t firstOuter = m_openOuters.size();
    // Outers are ascending, so those over this frame's registers form the tail of the list. Their
    // references move to the generator, with indices made relative to the frame base.
    while (firstOuter > 0 && m_openOuters[firstOuter - 1]->index >= f.base)
        --firstOuter;
    for (size_t k = firstOuter; k < m_openOuters.size(); ++k) {
        Outer* o = m_openOuters[k];
        o->stack = g->registers.data();
        o->index -= uint32_t(f.base);
        g->outers.push_back(o);
    }
    m_openOuters.resize(firstOuter);
    g->pc = size_t(pc - code);
    g->state = Generator::State::Suspended;
    m_frames.pop_back();
}

namespace {

int GeneratorStatus(VM& vm) {
    static const char* const NAMES[] = {"suspended", "running", "dead"};
    // The state's numeric value indexes NAMES directly.
    vm.Push(vm.MakeString(NAMES[int(vm.At(1).As<Generator>()->state)]));
    return 1;
}

int GeneratorToString(VM& vm) {
    vm.Push(vm.MakeString(vm.ToString(vm.At(1))));
    return 1;
}

int GeneratorWeakRef(VM& vm) {
    vm.Push(Value(WeakRefOf(vm.At(1).AsObject())));
    return 1;
}

const NativeEntry GENERATOR_METHODS[] = {
    {"getstatus", GeneratorStatus, 1, "g"},
    {"tostring", GeneratorToString, 1, "g"},
    {"weakref", GeneratorWeakRef, 1, "g"},
};

}  // namespace

void RegisterGeneratorDelegate(VM& vm) {
    // As the default delegate, these methods are looked up on generator values.
    vm.DefaultDelegate(Type::Generator) = MakeDelegate(vm, GENERATOR_METHODS);
}

}  // namespace sq
