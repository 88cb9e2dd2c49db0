// Register bytecode: R[n] is register n of the running function (R[0] is `this`), K[n] constant n.
#pragma once

#include <cstdint>

namespace sq {

// One line per instruction; the interpreter's dispatch table is built from the same list.
#define SQ_OPCODES(X)                                                                          \
    X(LOADK)       /* R[a] = K[x] */                                                             \
    X(LOADINT)     /* R[a] = x */                                                                \
    X(LOADNULL)    /* R[a .. a+b] = null */                                                      \
    X(LOADBOOL)    /* R[a] = (b != 0) */                                                         \
    X(MOVE)        /* R[a] = R[b] */                                                             \
    X(LOADROOT)    /* R[a] = root table */                                                       \
    X(GETOUTER)    /* R[a] = outer x */                                                          \
    X(SETOUTER)    /* outer x = R[a] */                                                          \
    X(NEWTABLE)    /* R[a] = {} sized for x slots */                                             \
    X(NEWARRAY)    /* R[a] = [] with room for x items */                                         \
    X(APPEND)      /* R[a].append(R[b]) */                                                       \
    X(GET)         /* R[a] = R[b][R[c]] */                                                       \
    X(GETK)        /* R[a] = R[b][K[x]] */                                                       \
    X(GETENV)      /* R[a] = this.K[x], falling back to the root table */                        \
    X(SETENV)      /* this.K[x] = R[a] (or the root table's existing slot) */                    \
    X(SET)         /* R[a][R[b]] = R[c] */                                                       \
    X(SETK)        /* R[a][K[x]] = R[c] */                                                       \
    X(NEWSLOT)     /* R[a][R[b]] <- R[c] */                                                      \
    X(NEWSLOTK)    /* R[a][K[x]] <- R[c] */                                                      \
    X(DELETE)      /* R[a] = delete R[b][R[c]] */                                                \
    X(PREPCALL)    /* R[a+1] = R[b]; R[a] = R[b][R[c]] */                                        \
    X(PREPCALLK)   /* R[a+1] = R[b]; R[a] = R[b][K[x]] */                                        \
    X(CALL)        /* R[a] = R[b](R[b+1] .. R[b+c]) where R[b+1] is `this`, set to R[0] first when x is 1 */ \
    X(CLOSURE)     /* R[a] = closure of child x; default values in R[a+1 ..] */                  \
    X(RETURN)      /* return R[a] */                                                             \
    X(RETURNNULL)  /* return null */                                                             \
    X(ADD) X(SUB) X(MUL) X(DIV) X(MOD) /* R[a] = R[b] op R[c] */                                 \
    X(ADDI)        /* R[a] = R[b] + x */                                                         \
    X(ADDK) X(SUBK) X(MULK) X(DIVK) X(MODK) /* R[a] = R[b] op K[x], in the order of ADD .. MOD */ \
    X(BITAND) X(BITOR) X(BITXOR) X(SHL) X(SHR) X(USHR)                                           \
    X(EQ) X(NE) X(LT) X(LE) X(GT) X(GE) X(CMP3) /* R[a] = R[b] op R[c] */                        \
    X(JCMP)        /* unless R[a] (compare kind c) R[b], jump by x */                            \
    X(JCMPK)       /* unless R[a] (compare kind c) K[b], jump by x */                            \
    X(FORSTEP)     /* R[a] += (next word's x); if R[a] (kind c) R[b], jump by x from after the next word */ \
    X(FORSTEPK)    /* as FORSTEP against K[b] */                                                 \
    X(NOT) X(NEG) X(BITNOT) X(TYPEOF) X(CLONE) /* R[a] = op R[b] */                              \
    X(IN)          /* R[a] = R[b] in R[c] */                                                     \
    X(INSTANCEOF)  /* R[a] = R[b] instanceof R[c] */                                             \
    X(JMP)         /* jump by x */                                                               \
    X(JZ)          /* if R[a] is false, jump by x */                                             \
    X(JNZ)         /* if R[a] is true, jump by x */                                              \
    X(CLOSE)       /* close the outers of registers >= a */                                      \
    X(FOREACH)     /* R[a] container, R[a+1] position, R[a+2] key, R[a+3] value; at the end jump by x */ \
    X(PUSHTRAP)    /* on an error: R[a] = error, jump by x */                                    \
    X(POPTRAP)     /* drop a traps */                                                            \
    X(THROW)       /* throw R[a] */                                                              \
    X(NEWCLASS)    /* R[a] = class extending R[b] (when x & 1) with attributes R[c] (when x & 2) */ \
    X(NEWMEMBER)   /* R[a] member R[b+1] = R[b+2] with attributes R[b]; static when c is 1 */   \
    X(GETBASE)     /* R[a] = base class of the running method */                               \
    X(YIELD)       /* suspend the running generator, giving R[a] (null when b is 0) */         \
    X(RESUME)      /* R[a] = resume R[b] */                                                     \
    X(DEBUGHOOK)   /* call the debug hook, if one is set, for event b ('l', 'c', 'r') at line x */

enum Op : uint8_t {
#define SQ_OPCODE_ENUM(name) OP_##name,
    SQ_OPCODES(SQ_OPCODE_ENUM)
#undef SQ_OPCODE_ENUM
    OP_COUNT
};

// A compare kind with this bit set jumps when the comparison holds instead of when it fails.
constexpr uint8_t CMP_JUMP_IF_TRUE = 0x80;

// Compare kinds of OP_JCMP, in the order of OP_EQ .. OP_GE.
enum CompareKind : uint8_t { CMP_EQ, CMP_NE, CMP_LT, CMP_LE, CMP_GT, CMP_GE };

}  // namespace sq
