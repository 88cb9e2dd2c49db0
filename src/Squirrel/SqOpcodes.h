// Register bytecode: R[n] is register n of the running function (R[0] is `this`), K[n] constant n.
#pragma once

#include <cstdint>

namespace sq {

enum Op : uint8_t {
    OP_LOADK,       // R[a] = K[x]
    OP_LOADINT,     // R[a] = x
    OP_LOADNULL,    // R[a .. a+b] = null
    OP_LOADBOOL,    // R[a] = (b != 0)
    OP_MOVE,        // R[a] = R[b]
    OP_LOADROOT,    // R[a] = root table
    OP_GETOUTER,    // R[a] = outer x
    OP_SETOUTER,    // outer x = R[a]
    OP_NEWTABLE,    // R[a] = {} sized for x slots
    OP_NEWARRAY,    // R[a] = [] with room for x items
    OP_APPEND,      // R[a].append(R[b])
    OP_GET,         // R[a] = R[b][R[c]]
    OP_GETK,        // R[a] = R[b][K[x]]
    OP_GETENV,      // R[a] = this.K[x], falling back to the root table
    OP_SETENV,      // this.K[x] = R[a] (or the root table's existing slot)
    OP_SET,         // R[a][R[b]] = R[c]
    OP_SETK,        // R[a][K[x]] = R[c]
    OP_NEWSLOT,     // R[a][R[b]] <- R[c]
    OP_NEWSLOTK,    // R[a][K[x]] <- R[c]
    OP_DELETE,      // R[a] = delete R[b][R[c]]
    OP_PREPCALL,    // R[a+1] = R[b]; R[a] = R[b][R[c]]
    OP_PREPCALLK,   // R[a+1] = R[b]; R[a] = R[b][K[x]]
    OP_CALL,        // R[a] = R[b](R[b+1] .. R[b+c]) where R[b+1] is `this`
    OP_CLOSURE,     // R[a] = closure of child x; default values in R[a+1 ..]
    OP_RETURN,      // return R[a]
    OP_RETURNNULL,  // return null
    OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD,  // R[a] = R[b] op R[c]
    OP_ADDI,        // R[a] = R[b] + x
    OP_BITAND, OP_BITOR, OP_BITXOR, OP_SHL, OP_SHR, OP_USHR,
    OP_EQ, OP_NE, OP_LT, OP_LE, OP_GT, OP_GE, OP_CMP3,  // R[a] = R[b] op R[c]
    OP_JCMP,        // unless R[a] (compare kind c) R[b], jump by x
    OP_NOT, OP_NEG, OP_BITNOT, OP_TYPEOF, OP_CLONE,     // R[a] = op R[b]
    OP_IN,          // R[a] = R[b] in R[c]
    OP_INSTANCEOF,  // R[a] = R[b] instanceof R[c]
    OP_JMP,         // jump by x
    OP_JZ,          // if R[a] is false, jump by x
    OP_JNZ,         // if R[a] is true, jump by x
    OP_CLOSE,       // close the outers of registers >= a
    OP_FOREACH,     // R[a] container, R[a+1] position, R[a+2] key, R[a+3] value; at the end jump by x
    OP_PUSHTRAP,    // on an error: R[a] = error, jump by x
    OP_POPTRAP,     // drop a traps
    OP_THROW,       // throw R[a]
    OP_COUNT
};

// Compare kinds of OP_JCMP, in the order of OP_EQ .. OP_GE.
enum CompareKind : uint8_t { CMP_EQ, CMP_NE, CMP_LT, CMP_LE, CMP_GT, CMP_GE };

}  // namespace sq
