// Compiled scripts as files: a closure's prototype tree written as bytes, and read back with every
// count, index, register and jump checked, so no byte string can make the interpreter step outside its
// registers, constants or code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Squirrel/SqVM.h"

namespace sq {

// The first bytes of every compiled script file.
constexpr std::string_view BYTECODE_MAGIC = "KSQB\x01";

// Limits of what a compiled script file may declare.
constexpr uint32_t MAX_BYTECODE_INSTRUCTIONS = 1u << 20;
constexpr uint32_t MAX_BYTECODE_ITEMS = 1u << 16;  // constants, outers, locals or children of one function
constexpr int MAX_BYTECODE_NESTING = 200;          // functions inside functions
constexpr int32_t MAX_BYTECODE_PREALLOCATION = 1 << 16;  // table and array size hints

// The bytes of `closure`'s prototype tree; false with `error` set when it cannot be written (a closure
// with outer variables or default parameters, or a constant that is not null, bool, number or string).
bool WriteBytecode(const Value& closure, std::string& out, std::string& error);

// A new closure from the bytes, which start with BYTECODE_MAGIC; false with `error` set on any
// malformed, truncated or inconsistent input.
bool ReadBytecode(VM& vm, std::string_view bytes, Value& closure, std::string& error);

}  // namespace sq
