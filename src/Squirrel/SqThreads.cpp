// Threads (coroutines with their own call stack): call starts one on this VM's stack, suspend() saves every
// frame it has into the thread, wakeup puts them back. A thread cannot suspend through a native call.
#include "SqBaseLib.h"
#include "SqFrames.h"
#include "Squirrel/SqVM.h"

namespace sq {

namespace {
// Restores the running thread when a call or wakeup ends, however it ends.
struct CurrentThread {
    // Installs t as the running thread and records the previous one, which the destructor puts
    // back even when a ScriptThrow unwinds.
    CurrentThread(Thread*& slot, Thread* t) : slot(slot), saved(slot) { slot = t; }
    ~CurrentThread() { slot = saved; }
    Thread*& slot;
    Thread* saved;
};
}  // namespace

void VM::CallThread(Thread* t, const Value* args, int nargs, Value& result) {
    if (t->state != Thread::State::Idle)
        RaiseF("the thread is not idle");
    // Keeps the thread referenced while it runs, even if the script drops every other reference to
    // it.
    Value hold(t);
    Value function = t->function;
    CurrentThread current(m_currentThread, t);
    t->state = Thread::State::Running;
    // The frames from index entry upward belong to the thread, and SuspendThread moves exactly
    // those.
    t->entry = m_frames.size();
    // RequestSuspend compares this with m_nativeNesting, so suspend() succeeds only when called
    // directly from the thread's script frames and not from inside a nested native.
    t->nesting = m_nativeNesting + 1;  // CallValue's own level
    try {
        CallValue(function, args, nargs, result);
    } catch (const ScriptThrow&) {
        t->state = Thread::State::Idle;
        throw;
    }
    // A thread that suspended during the call stays Suspended; only one that ran to its end goes
    // back to Idle.
    if (t->state == Thread::State::Running)
        t->state = Thread::State::Idle;
}

void VM::WakeUpThread(Thread* t, const Value& value, Value& result) {
    if (t->state != Thread::State::Suspended)
        RaiseF("the thread is not suspended");
    // The saved frames count toward the depth, since all of them are pushed back onto this VM.
    if (m_nativeNesting >= MAX_NATIVE_NESTING || m_frames.size() + t->frames.size() >= MAX_CALL_DEPTH)
        RaiseF("stack overflow");
    Value hold(t);
    CurrentThread current(m_currentThread, t);
    size_t savedTop = m_top;
    // The saved slots are placed at the current top. For example, with m_top 100 a frame saved
    // with base 3 resumes at base 103.
    size_t base = m_top;
    EnsureStack(base + t->stack.size() + 1);
    for (size_t i = 0; i < t->stack.size(); ++i)
        m_stack[base + i] = std::move(t->stack[i]);
    // Open outers pointed into the thread's saved vector. They are redirected to the live stack,
    // and their indices move by the same base.
    for (Outer* o : t->outers) {
        o->stack = m_stack.data();
        o->index += uint32_t(base);
        m_openOuters.push_back(o);
    }
    t->outers.clear();
    size_t entry = m_frames.size();
    for (Frame f : t->frames) {
        f.base += base;
        m_frames.push_back(f);
    }
    // Trap frame indices were stored relative to the entry frame, so they are rebased on the new
    // entry.
    for (Trap trap : t->traps) {
        trap.frameIndex += entry;
        m_traps.push_back(trap);
    }
    t->frames.clear();
    t->traps.clear();
    t->stack.clear();
    Frame& top = m_frames.back();
    // The wakeup value becomes the result of the suspend() call that stopped the top frame.
    m_stack[top.base + size_t(t->resultReg)] = value;
    // The top comes from the function's stackSize, not from the number of saved slots.
    m_top = top.base + size_t(top.closure->proto->stackSize);
    t->state = Thread::State::Running;
    t->entry = entry;
    // Matches the increment in CallValue, so a suspend inside the resumed thread passes the
    // nesting check in RequestSuspend.
    ++m_nativeNesting;
    t->nesting = m_nativeNesting;
    try {
        Execute(entry, result);
    } catch (const ScriptThrow&) {
        --m_nativeNesting;
        t->state = Thread::State::Idle;
        DropCallArea(base, savedTop);
        throw;
    }
    --m_nativeNesting;
    DropCallArea(base, savedTop);
    if (t->state == Thread::State::Running)
        t->state = Thread::State::Idle;
}

// This only records the request: the native returns 0 results, and the interpreter then calls
// SuspendThread.
int VM::RequestSuspend(const Value& value) {
    if (!m_currentThread)
        return Throw("cannot suspend outside a thread");
    if (m_nativeNesting != m_currentThread->nesting)
        return Throw("cannot suspend through a native call");
    m_suspendRequested = true;
    m_suspendValue = value;
    return 0;
}

// Called by the interpreter after the suspend() native returned into the thread's top frame, whose
// register `resultReg` will receive the wakeup value.
void VM::SuspendThread(int resultReg) {
    Thread* t = m_currentThread;
    m_suspendRequested = false;
    size_t entry = t->entry;
    // Everything from the entry frame's base up to the top belongs to the thread. For example,
    // base 40 and top 58 save 18 slots.
    size_t base = m_frames[entry].base;
    size_t end = m_top;
    t->stack.resize(end - base);
    for (size_t i = base; i < end; ++i)
        t->stack[i - base] = std::move(m_stack[i]);
    size_t firstOuter = m_openOuters.size();
    // Walks back from the end while indices are at or above base, so it relies on m_openOuters
    // being ordered by stack index. Outers below base belong to the caller's frames and stay where
    // they are.
    while (firstOuter > 0 && m_openOuters[firstOuter - 1]->index >= base)
        --firstOuter;
    for (size_t k = firstOuter; k < m_openOuters.size(); ++k) {
        Outer* o = m_openOuters[k];
        o->stack = t->stack.data();
        o->index -= uint32_t(base);
        t->outers.push_back(o);
    }
    m_openOuters.resize(firstOuter);
    size_t firstTrap = m_traps.size();
    // Traps are treated the same way: those of the thread's frames, at the end of m_traps, are
    // moved with indices relative to entry.
    while (firstTrap > 0 && m_traps[firstTrap - 1].frameIndex >= entry)
        --firstTrap;
    for (size_t k = firstTrap; k < m_traps.size(); ++k) {
        Trap trap = m_traps[k];
        trap.frameIndex -= entry;
        t->traps.push_back(trap);
    }
    m_traps.resize(firstTrap);
    for (size_t k = entry; k < m_frames.size(); ++k) {
        Frame f = m_frames[k];
        f.base -= base;
        t->frames.push_back(f);
    }
    // m_frames returns to the depth it had when CallThread or WakeUpThread started.
    m_frames.resize(entry);
    m_top = base;
    t->resultReg = resultReg;
    t->state = Thread::State::Suspended;
}

namespace {

int Return(VM& vm, const Value& v) {
    vm.Push(v);
    return 1;
}

int NewThread(VM& vm) {
    Thread* t = new Thread();
    vm.Track(t);
    Value result(t);
    t->function = vm.At(2);
    return Return(vm, result);
}

// Without an argument, the value handed back is null.
int Suspend(VM& vm) { return vm.RequestSuspend(vm.Top() >= 2 ? vm.At(2) : Value()); }

int ThreadCall(VM& vm) {
    Thread* t = vm.At(1).As<Thread>();
    std::vector<Value> args{vm.Root()};  // the root table is the function's `this`
    for (int i = 2; i <= vm.Top(); ++i)
        args.push_back(vm.At(i));
    Value result;
    vm.CallThread(t, args.data(), int(args.size()), result);
    return Return(vm, result);
}

int ThreadWakeUp(VM& vm) {
    Value result;
    vm.WakeUpThread(vm.At(1).As<Thread>(), vm.Top() >= 2 ? vm.At(2) : Value(), result);
    return Return(vm, result);
}

int ThreadStatus(VM& vm) {
    static const char* const NAMES[] = {"idle", "running", "suspended"};
    // NAMES is indexed by the state's integer value.
    return Return(vm, vm.MakeString(NAMES[int(vm.At(1).As<Thread>()->state)]));
}

int ThreadToString(VM& vm) { return Return(vm, vm.MakeString(vm.ToString(vm.At(1)))); }
int ThreadWeakRef(VM& vm) { return Return(vm, Value(WeakRefOf(vm.At(1).AsObject()))); }

const NativeEntry THREAD_METHODS[] = {
    {"call", ThreadCall, -1, "v"},        {"wakeup", ThreadWakeUp, -1, "v"},
    {"getstatus", ThreadStatus, 1, "v"},  {"tostring", ThreadToString, 1, "v"},
    {"weakref", ThreadWeakRef, 1, "v"},
};
const NativeEntry THREAD_FUNCTIONS[] = {
    {"newthread", NewThread, 2, ".c"},
    {"suspend", Suspend, -1, "."},
};

}  // namespace

// The methods become the default delegate of every thread value. newthread takes any `this` plus a
// closure, and suspend takes any arguments.
void RegisterThreads(VM& vm) {
    vm.DefaultDelegate(Type::Thread) = MakeDelegate(vm, THREAD_METHODS);
    RegisterNatives(vm, vm.Root(), THREAD_FUNCTIONS, sizeof THREAD_FUNCTIONS / sizeof THREAD_FUNCTIONS[0]);
}

}  // namespace sq
