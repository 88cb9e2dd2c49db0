// Source text to a closure prototype of register bytecode.
#pragma once

#include <string_view>

#include "Squirrel/SqVM.h"

namespace sq {

// Compiles a whole script into the prototype of its main function. Constants and enumerations declared
// by the script go into the VM's constant table.
bool CompileScript(VM& vm, std::string_view source, std::string_view sourceName, Ref<FuncProto>& out,
                   CompileError& error);

// Nesting of expressions and statements the compiler accepts before it refuses the script.
constexpr int MAX_COMPILE_NESTING = 200;

}  // namespace sq
