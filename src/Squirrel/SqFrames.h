// Call frames and exception traps of a VM's explicit call stack.
#pragma once

#include <cstddef>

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
