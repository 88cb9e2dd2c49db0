// Compiler core: tokens, registers, constants, jumps, expression values, functions and the entry point.
#include "SqCodeGen.h"

#include <cstring>

#include "SqStringTable.h"

namespace sq {

// Each guard raises the compiler's shared nesting count. Once the count passes MAX_COMPILE_NESTING
// (200), the whole compile is abandoned through Fail, so the depth of parser recursion stays
// bounded.
Compiler::NestingGuard::NestingGuard(Compiler& compiler) : c(compiler) {
    if (++c.m_nesting > MAX_COMPILE_NESTING)
        c.Fail("script too deeply nested");
}

Compiler::Compiler(VM& vm, std::string_view source, std::string_view sourceName)
    : m_vm(vm), m_lexer(source), m_sourceName(sourceName) {
    // The source name is made into a string once here. OpenFunction then hands this same value to
    // every prototype it creates.
    m_source = vm.MakeString(sourceName);
    // The debug flag is read once, at construction. EmitHook consults only this copy, so enabling
    // debug info during a compile does not change that compile.
    m_debugInfo = vm.DebugInfoEnabled();
}

// Fail reports the position of the current token, then throws CompileFailure, which CompileScript
// catches. It never returns, so callers may assume control does not continue past it.
void Compiler::Fail(const std::string& message) {
    error.message = message;
    error.source = m_sourceName;
    error.line = m_tok.line;
    error.column = m_tok.column;
    throw CompileFailure{};
}

void Compiler::Next() {
    // The line of the token being left is saved first. Emit tags each instruction with m_prevLine,
    // so code emitted after consuming a token is attributed to that token's line.
    m_prevLine = m_tok.line;
    if (m_lexer.Lex() == TK_ERROR) {
        // Lexer errors carry the lexer's own position rather than the position of the last good
        // token.
        error.message = m_lexer.Error().message;
        error.source = m_sourceName;
        error.line = m_lexer.Error().line;
        error.column = m_lexer.Error().column;
        throw CompileFailure{};
    }
    m_tok = m_lexer.Current();
}

bool Compiler::Accept(TokenKind kind) {
    // Accept consumes the token only when it matches, so callers can probe for optional syntax
    // without side effects.
    if (m_tok.kind != kind)
        return false;
    Next();
    return true;
}

void Compiler::Expect(TokenKind kind) {
    if (m_tok.kind != kind)
        Fail(std::string("expected '") + TokenName(kind) + "'");
    Next();
}

std::string Compiler::ExpectIdentifier() {
    if (m_tok.kind != TK_IDENTIFIER)
        Fail("expected 'IDENTIFIER'");
    std::string name = m_tok.text;
    Next();
    return name;
}

void Compiler::OptionalSemicolon() {
    if (Accept(TK_SEMICOLON))
        return;
    // A statement may end without ';' only before '}', at end of file, or when the next token
    // starts a new line. For example, "a = 1 b = 2" on one line fails here.
    if (m_tok.kind == TK_RBRACE || m_tok.kind == TK_EOF || m_tok.newlineBefore)
        return;
    Fail("end of statement expected (; or lf)");
}

// --- registers, constants, code -------------------------------------------------------------

int Compiler::AllocReg() {
    // Registers form a stack, and freeReg is the next free slot, so registers 0 to 249 are usable.
    // maxReg keeps the high-water mark, which CloseFunction turns into stackSize.
    int reg = m_fs->freeReg++;
    if (reg >= 250)
        Fail("too many local variables or temporaries");
    if (m_fs->freeReg > m_fs->maxReg)
        m_fs->maxReg = m_fs->freeReg;
    return reg;
}

void Compiler::FreeReg(int reg) {
    // Only the topmost temporary is released, and never a register at or below the active locals.
    // Temporaries must therefore be freed in reverse order of allocation; an out-of-order free is
    // silently ignored.
    if (reg >= NumActive() && reg == m_fs->freeReg - 1)
        --m_fs->freeReg;
}

void Compiler::FreeExp(const ExprDesc& e) {
    switch (e.kind) {
    case E_TEMP: FreeReg(e.reg); break;
    case E_FIELD:
    case E_COMPARE:
        // The higher register is freed first so both can pop in stack order. With reg 5 and key 6,
        // 6 is freed and then 5. A negative key marks a compare against a constant, which holds
        // only reg.
        FreeReg(std::max(e.reg, e.key));
        if (e.key >= 0)
            FreeReg(std::min(e.reg, e.key));
        break;
    case E_FIELDK: FreeReg(e.reg); break;
    default: break;
    }
}

int Compiler::AddConst(const Value& v) {
    std::vector<Value>& k = m_fs->proto->constants;
    // Strings are deduplicated by content and non-object scalars by the pair (type, bits). So
    // equal bits under different types, such as an integer and a float, get separate entries. Any
    // other object is always appended.
    if (v.type() == Type::String) {
        std::string key(v.As<String>()->View());
        auto it = m_fs->stringConsts.find(key);
        if (it != m_fs->stringConsts.end())
            return it->second;
        m_fs->stringConsts[key] = int(k.size());
    } else if (!v.IsObject()) {
        auto key = std::make_pair(int(v.type()), v.Bits());
        auto it = m_fs->scalarConsts.find(key);
        if (it != m_fs->scalarConsts.end())
            return it->second;
        m_fs->scalarConsts[key] = int(k.size());
    }
    k.push_back(v);
    return int(k.size()) - 1;
}

int Compiler::StringConst(const std::string& s) { return AddConst(m_vm.MakeString(s)); }

int Compiler::Emit(Op op, int a, int b, int c, int32_t x) {
    FuncProto& p = *m_fs->proto;
    // The operands a, b and c are truncated to 8 bits. lines stays parallel to code, one entry per
    // instruction. The returned index lets jumps be patched later.
    p.code.push_back(Instr{uint8_t(op), uint8_t(a), uint8_t(b), uint8_t(c), x});
    p.lines.push_back(m_prevLine);
    return int(p.code.size()) - 1;
}

void Compiler::EmitHook(char event, int line) {
    // Hook instructions exist only in code compiled while debug info was on.
    if (m_debugInfo)
        Emit(OP_DEBUGHOOK, 0, event, 0, line);
}

void Compiler::EmitReturn(Op op, int reg) {
    EmitHook('r', m_prevLine);
    Emit(op, reg);
}

int Compiler::EmitJump(Op op, int a, int b, int c) { return Emit(op, a, b, c, 0); }

void Compiler::PatchTo(int jump, int target) {
    // A negative index, which CondJump returns for a jump it never emitted, is ignored.
    if (jump < 0)
        return;
    // The offset is relative to the instruction after the jump: a jump at 10 aimed at 15 stores 4.
    m_fs->proto->code[size_t(jump)].x = target - (jump + 1);
    // A jump landing at the current end means the next position can be reached from more than one
    // path. Recording it stops RetargetLast from rewriting the instruction just before it.
    if (target == Pc())
        m_fs->lastTarget = target;
}

// Makes the last instruction write its result straight into `to` instead of the temporary `from`.
bool Compiler::RetargetLast(int from, int to) {
    std::vector<Instr>& code = m_fs->proto->code;
    // The rewrite is refused when there is no code, when a jump lands at the current end (other
    // paths reach here and still expect `from`), or when the last instruction does not write
    // `from`. Only the opcodes listed below are redirected.
    if (code.empty() || m_fs->lastTarget == Pc() || code.back().a != from)
        return false;
    switch (code.back().op) {
    case OP_LOADK: case OP_LOADINT: case OP_MOVE: case OP_GETOUTER: case OP_GET: case OP_GETK:
    case OP_GETENV: case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: case OP_MOD: case OP_ADDI:
    case OP_ADDK: case OP_SUBK: case OP_MULK: case OP_DIVK: case OP_MODK: case OP_BITAND: case OP_BITOR: case OP_BITXOR: case OP_SHL: case OP_SHR: case OP_USHR:
    case OP_EQ: case OP_NE: case OP_LT: case OP_LE: case OP_GT: case OP_GE: case OP_CMP3: case OP_NOT:
    case OP_NEG: case OP_BITNOT: case OP_TYPEOF: case OP_CLONE: case OP_IN: case OP_CALL:
        code.back().a = uint8_t(to);
        return true;
    default: return false;
    }
}

// --- expression values -----------------------------------------------------------------------

ExprDesc Compiler::Temp(int reg) const {
    ExprDesc e;
    e.kind = E_TEMP;
    e.reg = reg;
    return e;
}

void Compiler::ToReg(ExprDesc& e, int reg) {
    switch (e.kind) {
    // Fail never returns, so this case does not fall through.
    case E_VOID: Fail("expression expected");
    case E_LOCAL:
    case E_TEMP:
        if (e.reg != reg)
            Emit(OP_MOVE, reg, e.reg);
        break;
    case E_CONST: Emit(OP_LOADK, reg, 0, 0, e.index); break;
    case E_INT:
        // Integers that fit 32 bits travel inline in x; larger ones go through the constant table.
        if (FitsInt32(e.ival))
            Emit(OP_LOADINT, reg, 0, 0, int32_t(e.ival));
        else
            Emit(OP_LOADK, reg, 0, 0, AddConst(Value(e.ival)));
        break;
    case E_NULL: Emit(OP_LOADNULL, reg, 0); break;
    case E_BOOL: Emit(OP_LOADBOOL, reg, int(e.ival)); break;
    case E_FIELD: Emit(OP_GET, reg, e.reg, e.key); break;
    case E_FIELDK: Emit(OP_GETK, reg, e.reg, 0, e.index); break;
    case E_OUTER: Emit(OP_GETOUTER, reg, 0, 0, e.index); break;
    case E_ENV: Emit(OP_GETENV, reg, 0, 0, e.index); break;
    case E_COMPARE:
        if (e.key >= 0) {
            // The opcode is computed as OP_EQ plus cmp, so cmp must equal the operator's distance
            // from OP_EQ in the opcode list.
            Emit(Op(OP_EQ + e.cmp), reg, e.reg, e.key);
        } else {  // against a constant: a compare-and-jump choosing between true and false
            // Without CMP_JUMP_IF_TRUE, the jump over the next two instructions lands on the load
            // of false. Falling through loads true and then skips that load.
            Emit(OP_JCMPK, e.reg, e.index, e.cmp, 2);
            Emit(OP_LOADBOOL, reg, 1);
            Emit(OP_JMP, 0, 0, 0, 1);
            Emit(OP_LOADBOOL, reg, 0);
        }
        break;
    }
    // Whatever the kind, the value now lives in reg, so the descriptor becomes a plain temporary
    // there.
    e = Temp(reg);
}

int Compiler::ToNextReg(ExprDesc& e) {
    if (e.kind == E_VOID)
        Fail("expression expected");
    // Freeing first lets the result reuse the lowest of the expression's own registers. For a
    // field with reg 4 and key 5 on top of the stack, 5 and 4 are freed, 4 is allocated again, and
    // GET writes over its own table operand.
    FreeExp(e);
    int reg = AllocReg();
    ToReg(e, reg);
    return reg;
}

int Compiler::ToAnyReg(ExprDesc& e) {
    // Locals and temporaries already live in a register, so no copy is emitted.
    if (e.kind == E_LOCAL || e.kind == E_TEMP)
        return e.reg;
    return ToNextReg(e);
}

int Compiler::CondJump(ExprDesc& e, bool jumpIfTrue) {
    // The operands are freed before the jump is emitted, because the jump itself is the last
    // reader. The return value is the jump's index for PatchTo.
    if (e.kind == E_COMPARE) {
        FreeExp(e);
        int kind = e.cmp | (jumpIfTrue ? CMP_JUMP_IF_TRUE : 0);
        if (e.key < 0)
            return EmitJump(OP_JCMPK, e.reg, e.index, kind);
        return EmitJump(OP_JCMP, e.reg, e.key, kind);
    }
    if (e.kind == E_BOOL || e.kind == E_INT || e.kind == E_NULL) {
        // A constant condition is decided at compile time. It yields an unconditional jump when
        // its truth matches jumpIfTrue, and otherwise no code and -1.
        bool truth = e.ival != 0;
        return truth == jumpIfTrue ? EmitJump(OP_JMP) : -1;
    }
    int reg = ToAnyReg(e);
    FreeExp(e);
    return EmitJump(jumpIfTrue ? OP_JNZ : OP_JZ, reg);
}

// --- functions -------------------------------------------------------------------------------

void Compiler::OpenFunction(FuncState& fs, const std::string& name) {
    // The parent link forms the chain that ResolveOuter walks. "this" is declared before anything
    // else, making it the function's first local.
    fs.parent = m_fs;
    fs.proto = new FuncProto();
    fs.proto->name = m_vm.MakeString(name);
    fs.proto->source = m_source;
    m_fs = &fs;
    DeclareLocal("this");
}

Ref<FuncProto> Compiler::CloseFunction() {
    // The trailing return-null makes falling off the end return null. OpenFunction and
    // CloseFunction must pair up, since this pops m_fs back to the parent.
    EmitReturn(OP_RETURNNULL);
    EndLocals(0);
    Ref<FuncProto> proto = m_fs->proto;
    proto->stackSize = m_fs->maxReg + 1;
    m_fs = m_fs->parent;
    return proto;
}

int Compiler::ResolveLocal(FuncState* fs, const std::string& name) {
    // The search runs backwards, so the latest declaration of a repeated name, the one that
    // shadows the rest, is found first.
    for (size_t i = fs->locals.size(); i-- > 0;)
        if (fs->locals[i].name == name)
            return int(i);
    return -1;
}

int Compiler::ResolveOuter(FuncState* fs, const std::string& name) {
    // A function without a parent has no outer variables to capture.
    if (!fs->parent)
        return -1;
    std::vector<OuterInfo>& outers = fs->proto->outers;
    for (size_t i = 0; i < outers.size(); ++i)
        if (outers[i].name.As<String>()->View() == name)
            return int(i);
    OuterInfo info;
    info.name = m_vm.MakeString(name);
    int reg = ResolveLocal(fs->parent, name);
    // The name is captured from the parent's locals, marking that local as captured. Failing that,
    // it recurses into the parent's outers, so each function in between gains its own outer entry.
    // A local of f used in h inside g gives g an outer pointing at f's local, and h an outer
    // pointing at g's outer.
    if (reg >= 0) {
        fs->parent->locals[size_t(reg)].captured = true;
        info.fromParentLocal = true;
        info.index = uint16_t(reg);
    } else {
        int index = ResolveOuter(fs->parent, name);
        // When the name is found nowhere, nothing is added and -1 tells the caller to resolve it
        // otherwise.
        if (index < 0)
            return -1;
        info.fromParentLocal = false;
        info.index = uint16_t(index);
    }
    // Outer indices are stored as uint16_t, so their count is capped.
    if (outers.size() >= 65535)
        Fail("too many outer variables");
    outers.push_back(info);
    return int(outers.size()) - 1;
}

Ref<FuncProto> Compiler::CompileMain() {
    FuncState fs;
    OpenFunction(fs, "main");
    // The main function takes varargs, exposed as the local "vargv" right after "this".
    fs.proto->varargs = true;
    DeclareLocal("vargv");
    // The first Next primes m_tok, since no token has been read before this point.
    Next();
    EmitHook('c', m_tok.line);
    StatementsUntil(TK_EOF);
    return CloseFunction();
}

bool CompileScript(VM& vm, std::string_view source, std::string_view sourceName, Ref<FuncProto>& out,
                   CompileError& error) {
    // Every compile error travels as a CompileFailure to this catch. out is written only on
    // success and error only on failure.
    Compiler compiler(vm, source, sourceName);
    try {
        out = compiler.CompileMain();
        return true;
    } catch (const CompileFailure&) {
        error = compiler.error;
        return false;
    }
}

}  // namespace sq
