// Call frames and exception traps of a VM's explicit call stack.
#pragma once

#include <cstddef>
#include <vector>

#include "Squirrel/SqObjects.h"

namespace sq {

// A frame that returns to a C++ caller (Execute's entry, a native) has no register to fill.
constexpr int RETURN_TO_HOST = -1;

struct Frame {
    Closure* closure;       // script function, or null for a native
    NativeClosure* native;  // native function, or null for a script
    const Instr* pc;        // next instruction; saved before calls
    size_t base;            // stack index of `this`, the first register
    int resultReg;          // caller's register for the result, or RETURN_TO_HOST
    Generator* generator = nullptr;  // the generator this frame runs, if any
};

struct Trap {
    size_t frameIndex;  // the frame that set it
    const Instr* target;
    int reg;            // register that receives the error
};

// Thrown inside the VM to unwind to the nearest trap; the error value is in VM::LastError().
struct ScriptThrow {};

}  // namespace sq

namespace sq {

// A coroutine with its own call stack: while suspended, its frames, registers, traps and open outers are
// kept here with stack positions relative to the start of `stack`.
class Thread final : public Object {
public:
    enum class State : uint8_t { Idle, Running, Suspended };
    Thread() : Object(Type::Thread) {}
    ~Thread() override { CloseOuters(); }
    void CloseOuters() {
        for (Outer* o : outers) {
            o->closed = stack[o->index];
            o->open = false;
            DecRef(o);
        }
        outers.clear();
    }
    Value function;
    State state = State::Idle;
    std::vector<Frame> frames;
    std::vector<Value> stack;
    std::vector<Trap> traps;
    std::vector<Outer*> outers;  // each holding a reference, ascending
    int resultReg = 0;           // register of the top frame that receives the wakeup value
    size_t entry = 0;            // while running: index of its first frame
    int nesting = 0;             // while running: the VM's native nesting inside its own loop
};

}  // namespace sq
