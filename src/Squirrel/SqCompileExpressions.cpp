// Compiler expressions: precedence, operators, assignments, calls, constructors, function literals.
#include "SqCodeGen.h"

namespace sq {
namespace {

// One row of the operator table. Binary looks a row up by token, compares its precedence with the
// current minimum and emits its op. It branches on TK_AND and TK_OR before reading op, so the op
// of those two rows is never used.
struct BinaryOp {
    TokenKind token;
    int precedence;
    Op op;
};

// Higher binds tighter; && and || short-circuit and are handled apart.
constexpr BinaryOp BINARY_OPS[] = {
    {TK_OR, 1, OP_COUNT},       {TK_AND, 2, OP_COUNT},    {TK_IN, 2, OP_IN},
    {TK_BITOR, 3, OP_BITOR},    {TK_BITXOR, 4, OP_BITXOR}, {TK_BITAND, 5, OP_BITAND},
    {TK_EQ, 6, OP_EQ},          {TK_NE, 6, OP_NE},         {TK_3WAYSCMP, 6, OP_CMP3},
    {TK_LT, 7, OP_LT},          {TK_LE, 7, OP_LE},         {TK_GT, 7, OP_GT},
    {TK_GE, 7, OP_GE},          {TK_INSTANCEOF, 7, OP_INSTANCEOF},
    {TK_SHIFTL, 8, OP_SHL},     {TK_SHIFTR, 8, OP_SHR},    {TK_USHIFTR, 8, OP_USHR},
    {TK_PLUS, 9, OP_ADD},       {TK_MINUS, 9, OP_SUB},
    {TK_MUL, 10, OP_MUL},       {TK_DIV, 10, OP_DIV},      {TK_MOD, 10, OP_MOD},
};

// Scans BINARY_OPS in order and returns the first row for the token. It returns nullptr for any
// token that is not a binary operator, which is what ends the loop in Binary.
const BinaryOp* FindBinary(TokenKind kind) {
    for (const BinaryOp& b : BINARY_OPS)
        if (b.token == kind)
            return &b;
    return nullptr;
}

}  // namespace

// --- expressions -----------------------------------------------------------------------------

bool Compiler::IsLValue(const ExprDesc& e) const {
    // These are the five kinds that Store knows how to write. Temporaries, literals, constants and
    // pending comparisons are rejected, so `1 = x` or `(a < b) = c` fails before any code is
    // emitted.
    return e.kind == E_LOCAL || e.kind == E_OUTER || e.kind == E_FIELD || e.kind == E_FIELDK || e.kind == E_ENV;
}

// Parses a ternary and, if an assignment operator follows, uses it as the target. Assign parses
// its value by calling Expression again, so assignment is right-associative. For `a = b = 1`,
// Ternary returns a, sees `=`, and Assign compiles `b = 1` as the value. discard is passed through
// so a statement-level assignment can skip copying its result.
ExprDesc Compiler::Expression(bool discard) {
    NestingGuard guard(*this);
    ExprDesc e = Ternary();
    switch (m_tok.kind) {
    case TK_ASSIGN:
    case TK_NEWSLOT:
    case TK_PLUSEQ:
    case TK_MINUSEQ:
    case TK_MULEQ:
    case TK_DIVEQ:
    case TK_MODEQ: {
        TokenKind op = m_tok.kind;
        if (!IsLValue(e))
            Fail("can't assign expression");
        // `<-` on a local is refused here, before the token is consumed. Assign refuses the same
        // on outer variables.
        if (e.kind == E_LOCAL && op == TK_NEWSLOT)
            Fail("can't 'create' a local slot");
        Next();
        return Assign(e, op, discard);
    }
    default: return e;
    }
}

// Emits the write for each lvalue kind. A local whose register already holds the value gets no
// instruction at all.
void Compiler::Store(ExprDesc& target, int valueReg) {
    switch (target.kind) {
    case E_LOCAL:
        if (target.reg != valueReg)
            Emit(OP_MOVE, target.reg, valueReg);
        break;
    case E_OUTER: Emit(OP_SETOUTER, valueReg, 0, 0, target.index); break;
    case E_FIELD: Emit(OP_SET, target.reg, target.key, valueReg); break;
    case E_FIELDK: Emit(OP_SETK, target.reg, 0, valueReg, target.index); break;
    case E_ENV: Emit(OP_SETENV, valueReg, 0, 0, target.index); break;
    default: Fail("can't assign expression");
    }
}

// After a store the value must end up as the lowest temporary, above nothing the target left behind.
ExprDesc Compiler::StoreResult(ExprDesc& target, ExprDesc& value, bool discard) {
    int valueReg = value.reg;
    FreeExp(value);
    FreeExp(target);
    if (discard)
        return ExprDesc{};
    // A local target is itself the result, so no copy is made.
    if (target.kind == E_LOCAL)
        return target;
    // Value and target registers were freed above, so this is the lowest free register. When that
    // happens to be the register the value is already in, the move is skipped.
    int reg = AllocReg();
    if (reg != valueReg)
        Emit(OP_MOVE, reg, valueReg);
    return Temp(reg);
}

ExprDesc Compiler::Assign(ExprDesc target, TokenKind op, bool discard) {
    // `<-` creates a slot, so it exists only for table fields and environment names.
    if (op == TK_NEWSLOT) {
        ExprDesc value = Expression();
        int valueReg = ToAnyReg(value);
        if (target.kind == E_FIELD)
            Emit(OP_NEWSLOT, target.reg, target.key, valueReg);
        else if (target.kind == E_FIELDK)
            Emit(OP_NEWSLOTK, target.reg, 0, valueReg, target.index);
        else if (target.kind == E_ENV)
            Emit(OP_NEWSLOTK, 0, 0, valueReg, target.index);
        else
            Fail("can't 'create' a local slot");
        return StoreResult(target, value, discard);
    }
    if (op == TK_ASSIGN) {
        // For a local, the value is compiled and then placed straight into the local's register.
        // If RetargetLast succeeds for a temporary, no separate move is emitted; otherwise ToReg
        // copies it.
        if (target.kind == E_LOCAL) {
            ExprDesc value = Expression();
            FreeExp(value);
            if (value.kind != E_TEMP || !RetargetLast(value.reg, target.reg))
                ToReg(value, target.reg);
            return discard ? ExprDesc{} : target;
        }
        ExprDesc value = Expression();
        int valueReg = ToAnyReg(value);
        Store(target, valueReg);
        return StoreResult(target, value, discard);
    }
    // Expression admits only the five compound operators here, so everything that is not `+=`,
    // `-=`, `*=` or `/=` is `%=`.
    Op arith = op == TK_PLUSEQ ? OP_ADD : op == TK_MINUSEQ ? OP_SUB : op == TK_MULEQ ? OP_MUL
             : op == TK_DIVEQ ? OP_DIV : OP_MOD;
    int current;
    // A local is updated in place. Any other target is first loaded into a fresh register,
    // computed there and stored back.
    if (target.kind == E_LOCAL) {
        current = target.reg;
    } else {
        ExprDesc load = target;
        current = AllocReg();
        ToReg(load, current);
    }
    ExprDesc value = Expression();
    // A small integer right side uses the add-immediate form; subtraction passes the negated
    // value. INT32_MIN is excluded because its negation does not fit in int32. For `x -= 3` this
    // emits ADDI current, current, 0, -3.
    if (value.kind == E_INT && (arith == OP_ADD || arith == OP_SUB) && FitsInt32(value.ival) && value.ival != INT32_MIN) {
        Emit(OP_ADDI, current, current, 0, int32_t(arith == OP_ADD ? value.ival : -value.ival));
    } else {
        int valueReg = ToAnyReg(value);
        Emit(arith, current, current, valueReg);
        FreeExp(value);
    }
    if (target.kind == E_LOCAL)
        return discard ? ExprDesc{} : target;
    Store(target, current);
    ExprDesc currentDesc = Temp(current);
    return StoreResult(target, currentDesc, discard);
}

// Handles both prefix and postfix ++/--. For a non-local target it loads into old, computes into
// updated, stores updated back and frees it, so the result always ends in old.
ExprDesc Compiler::IncDec(ExprDesc target, int delta, bool postfix) {
    if (!IsLValue(target))
        Fail("can't '++' or '--' an expression");
    if (target.kind == E_LOCAL) {
        if (!postfix) {
            Emit(OP_ADDI, target.reg, target.reg, 0, delta);
            return target;
        }
        // Postfix on a local copies the old value first. This MOVE+ADDI pair is what
        // CommaExpressions folds back into a single ADDI when the value is unused.
        int old = AllocReg();
        Emit(OP_MOVE, old, target.reg);
        Emit(OP_ADDI, target.reg, target.reg, 0, delta);
        return Temp(old);
    }
    ExprDesc load = target;
    int old = AllocReg();
    ToReg(load, old);
    int updated = AllocReg();
    Emit(OP_ADDI, updated, old, 0, delta);
    Store(target, updated);
    FreeReg(updated);
    ExprDesc result = Temp(postfix ? old : updated);
    // For prefix, the new value is copied down into old. That way the result register is old in
    // both cases, and the freed updated register sits above it.
    if (!postfix)
        Emit(OP_MOVE, old, updated);
    result.reg = old;
    return StoreResult(target, result, false);
}

// The condition is parsed at the lowest binary precedence. Both branches are written into the same
// register, reg. It is released after the first branch so that the second branch allocates it
// again. The condition's jump goes to the else branch; the then branch ends with a jump past it.
ExprDesc Compiler::Ternary() {
    ExprDesc cond = Binary(1);
    if (m_tok.kind != TK_QUESTION)
        return cond;
    Next();
    int jumpFalse = CondJump(cond, false);
    int reg = m_fs->freeReg;
    ExprDesc a = Expression();
    FreeExp(a);
    AllocReg();
    ToReg(a, reg);
    int jumpEnd = EmitJump(OP_JMP);
    PatchHere(jumpFalse);
    FreeReg(reg);
    Expect(TK_COLON);
    ExprDesc b = Expression();
    FreeExp(b);
    AllocReg();
    ToReg(b, reg);
    PatchHere(jumpEnd);
    return Temp(reg);
}

// Precedence climbing. The right operand is parsed with precedence + 1, so operators of equal
// precedence associate left and tighter ones nest. In `a - b - c`, the right side of the first `-`
// stops at the second `-`, giving (a - b) - c. In `1 + 2 * 3`, Binary(10) takes `2 * 3`.
ExprDesc Compiler::Binary(int minPrecedence) {
    ExprDesc left = Unary();
    for (;;) {
        const BinaryOp* op = FindBinary(m_tok.kind);
        if (!op || op->precedence < minPrecedence)
            return left;
        TokenKind token = m_tok.kind;
        Next();
        // Short-circuit: the left value is placed in reg, and the conditional jump skips the right
        // operand, leaving the left value as the result. Otherwise the right operand is written
        // into that same register. The result is an operand's value, not a converted boolean.
        if (token == TK_AND || token == TK_OR) {
            int reg = ToNextReg(left);
            int jump = EmitJump(token == TK_AND ? OP_JZ : OP_JNZ, reg);
            FreeReg(reg);
            ExprDesc right = Binary(op->precedence + 1);
            FreeExp(right);
            AllocReg();
            ToReg(right, reg);
            PatchHere(jump);
            left = Temp(reg);
            continue;
        }
        int leftReg = ToAnyReg(left);
        ExprDesc right = Binary(op->precedence + 1);
        // Integer literal right sides of `+` and `-` that fit in int32 become ADDI with an
        // immediate. Larger ones fall through to the constant-operand form.
        if ((op->op == OP_ADD || op->op == OP_SUB) && right.kind == E_INT && FitsInt32(right.ival) &&
            right.ival != INT32_MIN) {
            FreeExp(left);
            int target = AllocReg();
            Emit(OP_ADDI, target, leftReg, 0, int32_t(op->op == OP_ADD ? right.ival : -right.ival));
            left = Temp(target);
            continue;
        }
        int constant = NumericConstant(right);
        // Constant-operand arithmetic picks its opcode by offset from OP_ADDK. This relies on
        // OP_ADD..OP_MOD and the K forms having the same order. For example, `x * 2.5` emits the K
        // form of OP_MUL.
        if (constant >= 0 && op->op >= OP_ADD && op->op <= OP_MOD) {
            FreeExp(left);
            int target = AllocReg();
            Emit(Op(OP_ADDK + (op->op - OP_ADD)), target, leftReg, 0, constant);
            left = Temp(target);
            continue;
        }
        // A comparison with a constant whose index is below 256 emits nothing yet. It becomes a
        // pending E_COMPARE, with key -1 marking the constant operand, so a condition can jump on
        // it directly.
        if (constant >= 0 && constant < 256 && op->op >= OP_EQ && op->op <= OP_GE) {
            ExprDesc cmp;
            cmp.kind = E_COMPARE;
            cmp.reg = leftReg;
            cmp.key = -1;
            cmp.index = constant;
            cmp.cmp = op->op - OP_EQ;
            left = cmp;
            continue;
        }
        int rightReg = ToAnyReg(right);
        // The register-register comparison is also left pending, with key holding the right
        // register.
        if (op->op >= OP_EQ && op->op <= OP_GE) {
            ExprDesc cmp;
            cmp.kind = E_COMPARE;
            cmp.reg = leftReg;
            cmp.key = rightReg;
            cmp.cmp = op->op - OP_EQ;
            left = cmp;
            continue;
        }
        // Both operands are freed before the target is allocated, so the result can reuse the
        // lowest operand register.
        FreeExp(right);
        FreeExp(left);
        int target = AllocReg();
        Emit(op->op, target, leftReg, rightReg);
        left = Temp(target);
    }
}

// The constant index of a number literal operand, or -1.
int Compiler::NumericConstant(const ExprDesc& e) {
    // Integer literals are normally kept as immediates, so this is where one enters the constant
    // pool. Non-numeric constants, such as strings, return -1.
    if (e.kind == E_INT)
        return AddConst(Value(e.ival));
    if (e.kind == E_CONST && m_fs->proto->constants[size_t(e.index)].IsNumber())
        return e.index;
    return -1;
}

ExprDesc Compiler::Unary() {
    NestingGuard guard(*this);
    switch (m_tok.kind) {
    case TK_MINUS: {
        Next();
        ExprDesc e = Unary();
        if (e.kind == E_INT) {
            // Negating an integer literal is folded at compile time. Going through uint64 avoids
            // signed overflow, so negating INT64_MIN yields INT64_MIN.
            e.ival = int64_t(0 - uint64_t(e.ival));
            return e;
        }
        // A float constant is folded by adding its negation as a new constant. Anything else gets
        // a runtime OP_NEG.
        if (e.kind == E_CONST && m_fs->proto->constants[size_t(e.index)].IsFloat()) {
            e.index = AddConst(Value(-m_fs->proto->constants[size_t(e.index)].AsFloat()));
            return e;
        }
        int reg = ToAnyReg(e);
        FreeExp(e);
        int target = AllocReg();
        Emit(OP_NEG, target, reg);
        return Temp(target);
    }
    case TK_NOT:
    case TK_BITNOT:
    case TK_TYPEOF:
    case TK_RESUME:
    case TK_CLONE: {
        Op op = m_tok.kind == TK_NOT ? OP_NOT : m_tok.kind == TK_BITNOT ? OP_BITNOT
              : m_tok.kind == TK_TYPEOF ? OP_TYPEOF : m_tok.kind == TK_RESUME ? OP_RESUME : OP_CLONE;
        Next();
        ExprDesc e = Unary();
        int reg = ToAnyReg(e);
        FreeExp(e);
        int target = AllocReg();
        Emit(op, target, reg);
        return Temp(target);
    }
    // The operand is parsed with Unary and then Postfix, so `++a.b` applies to the field a.b.
    case TK_PLUSPLUS:
    case TK_MINUSMINUS: {
        int delta = m_tok.kind == TK_PLUSPLUS ? 1 : -1;
        Next();
        ExprDesc e = Unary();
        return IncDec(e, delta, false);
    }
    case TK_DELETE: {
        Next();
        ExprDesc e = Unary();
        // A bare name is deleted from register 0, which is where `this` lives (see Factor). The
        // key register is freed before the result is allocated, so both share one register.
        if (e.kind == E_ENV) {
            int key = AllocReg();
            Emit(OP_LOADK, key, 0, 0, e.index);
            FreeReg(key);
            int target = AllocReg();
            Emit(OP_DELETE, target, 0, key);
            return Temp(target);
        }
        if (e.kind != E_FIELD && e.kind != E_FIELDK)
            Fail("can't delete an expression");
        int key = e.key;
        if (e.kind == E_FIELDK) {
            key = AllocReg();
            Emit(OP_LOADK, key, 0, 0, e.index);
            FreeReg(key);
        }
        FreeExp(e);
        int target = AllocReg();
        Emit(OP_DELETE, target, e.reg, key);
        return Temp(target);
    }
    default: return Postfix(Factor());
    }
}

// Applies `.`, `[]`, calls and postfix ++/-- left to right. fromBase is carried through member
// access so that `base.f()` knows its callee came from `base`.
ExprDesc Compiler::Postfix(ExprDesc e) {
    for (;;) {
        switch (m_tok.kind) {
        case TK_DOT: {
            Next();
            std::string name = Accept(TK_CONSTRUCTOR) ? std::string("constructor") : ExpectIdentifier();
            bool fromBase = e.fromBase;
            int obj = ToAnyReg(e);
            ExprDesc field;
            field.kind = E_FIELDK;
            field.reg = obj;
            field.index = StringConst(name);
            field.fromBase = fromBase;
            e = field;
            break;
        }
        case TK_LBRACKET: {
            Next();
            bool fromBase = e.fromBase;
            int obj = ToAnyReg(e);
            ExprDesc key = Expression();
            int keyReg = ToAnyReg(key);
            Expect(TK_RBRACKET);
            ExprDesc field;
            field.kind = E_FIELD;
            field.reg = obj;
            field.key = keyReg;
            field.fromBase = fromBase;
            e = field;
            break;
        }
        case TK_LPAREN:
            Next();
            e = Call(e);
            break;
        case TK_PLUSPLUS:
        case TK_MINUSMINUS: {
            // A ++ or -- on a new line is not postfix; it is left to start the next statement. So
            // `a` then newline then `++b` does not increment a.
            if (m_tok.newlineBefore)
                return e;
            int delta = m_tok.kind == TK_PLUSPLUS ? 1 : -1;
            Next();
            return IncDec(e, delta, true);
        }
        default: return e;
        }
    }
}

// Reserves func and func+1. For a member callee, PREPCALL fills them from the object and key.
// nargs starts at 1 to count the slot after func. Each argument goes into the next register in
// order. The result replaces the callee in func, and everything above it is released.
ExprDesc Compiler::Call(ExprDesc callee) {
    int func;
    bool callerThis = callee.fromBase;
    if (callee.kind == E_FIELD || callee.kind == E_FIELDK) {
        FreeExp(callee);
        func = AllocReg();
        AllocReg();
        if (callee.kind == E_FIELD)
            Emit(OP_PREPCALL, func, callee.reg, callee.key);
        else
            Emit(OP_PREPCALLK, func, callee.reg, 0, callee.index);
    } else {
        func = ToNextReg(callee);
        AllocReg();
        callerThis = true;  // the call passes the caller's `this`
    }
    int nargs = 1;
    if (m_tok.kind != TK_RPAREN) {
        do {
            ExprDesc arg = Expression();
            ToNextReg(arg);
            ++nargs;
        } while (Accept(TK_COMMA));
    }
    Expect(TK_RPAREN);
    Emit(OP_CALL, func, func, nargs, callerThis ? 1 : 0);
    m_fs->freeReg = func + 1;
    return Temp(func);
}

// Resolution order is: local register, outer variable, compile-time constant table, then
// environment slot by name. Locals therefore shadow constants. Integer, bool and null constants
// are inlined as immediates. Because the lookup happens at compile time, a const declared later in
// the source is not seen.
ExprDesc Compiler::Identifier(const std::string& name) {
    ExprDesc e;
    int reg = ResolveLocal(m_fs, name);
    if (reg >= 0) {
        e.kind = E_LOCAL;
        e.reg = reg;
        return e;
    }
    int outer = ResolveOuter(m_fs, name);
    if (outer >= 0) {
        e.kind = E_OUTER;
        e.index = outer;
        return e;
    }
    Value constant;
    if (VM::RawGet(m_vm.Consts(), m_vm.MakeString(name), constant)) {
        if (constant.IsInt()) {
            e.kind = E_INT;
            e.ival = constant.AsInt();
        } else if (constant.type() == Type::Bool) {
            e.kind = E_BOOL;
            e.ival = constant.AsBool();
        } else if (constant.IsNull()) {
            e.kind = E_NULL;
        } else {
            e.kind = E_CONST;
            e.index = AddConst(constant);
        }
        return e;
    }
    e.kind = E_ENV;
    e.index = StringConst(name);
    return e;
}

ExprDesc Compiler::Factor() {
    NestingGuard guard(*this);
    ExprDesc e;
    switch (m_tok.kind) {
    case TK_IDENTIFIER: {
        std::string name = m_tok.text;
        Next();
        return Identifier(name);
    }
    // `::name` loads the root table and reads name from it.
    case TK_DOUBLE_COLON: {
        Next();
        std::string name = ExpectIdentifier();
        int root = AllocReg();
        Emit(OP_LOADROOT, root);
        e.kind = E_FIELDK;
        e.reg = root;
        e.index = StringConst(name);
        return e;
    }
    case TK_THIS:
        Next();
        e.kind = E_LOCAL;
        // `this` is register 0 in every function.
        e.reg = 0;
        return e;
    case TK_INTEGER:
        e.kind = E_INT;
        e.ival = m_tok.intValue;
        Next();
        return e;
    case TK_FLOAT:
        e.kind = E_CONST;
        e.index = AddConst(Value(m_tok.floatValue));
        Next();
        return e;
    case TK_STRING_LITERAL:
        e.kind = E_CONST;
        e.index = StringConst(m_tok.text);
        Next();
        return e;
    case TK_TRUE:
    case TK_FALSE:
        e.kind = E_BOOL;
        e.ival = m_tok.kind == TK_TRUE;
        Next();
        return e;
    case TK_NULL:
        Next();
        e.kind = E_NULL;
        return e;
    case TK___LINE__:
        e.kind = E_INT;
        e.ival = m_tok.line;
        Next();
        return e;
    case TK___FILE__:
        e.kind = E_CONST;
        e.index = AddConst(m_source);
        Next();
        return e;
    // A parenthesized expression returns its descriptor unchanged, so `(a) = 1` is still an
    // assignment.
    case TK_LPAREN: {
        Next();
        e = Expression();
        Expect(TK_RPAREN);
        return e;
    }
    case TK_LBRACKET: Next(); return ArrayConstructor();
    case TK_LBRACE: Next(); return TableConstructor();
    case TK_FUNCTION:
        Next();
        return FunctionExpression("unnamed", false);
    case TK_AT:
        Next();
        return FunctionExpression("lambda", true);
    case TK_CLASS: Next(); return ClassExpression();
    case TK_BASE: {
        Next();
        int reg = AllocReg();
        Emit(OP_GETBASE, reg);
        e = Temp(reg);
        // Marking the value fromBase makes a call through it pass the caller's `this`.
        e.fromBase = true;
        return e;
    }
    case TK_YIELD: Fail("'yield' is a statement");
    default: break;
    }
    Fail("expression expected");
}

// NEWARRAY is emitted first, and its x is patched with the item count once all items have been
// appended. Items are separated by a comma or a newline: `[1\n2]` is accepted, but `[1 2]` on one
// line fails.
ExprDesc Compiler::ArrayConstructor() {
    int array = AllocReg();
    int create = Emit(OP_NEWARRAY, array);
    int count = 0;
    while (m_tok.kind != TK_RBRACKET) {
        ExprDesc item = Expression();
        int reg = ToAnyReg(item);
        Emit(OP_APPEND, array, reg);
        FreeExp(item);
        ++count;
        if (!Accept(TK_COMMA) && m_tok.kind != TK_RBRACKET && !m_tok.newlineBefore)
            Fail("expected ']'");
    }
    Next();
    m_fs->proto->code[size_t(create)].x = count;
    return Temp(array);
}

// Works like ArrayConstructor but with NEWTABLE. The end token lets attribute blocks reuse it.
// Entries are `function name(...)`, `[expr] = value`, `name = value` or `"string": value`. For
// bracketed keys, the key register is released only after the value's.
ExprDesc Compiler::TableConstructor(TokenKind end) {
    int table = AllocReg();
    int create = Emit(OP_NEWTABLE, table);
    int count = 0;
    while (m_tok.kind != end) {
        if (m_tok.kind == TK_FUNCTION) {
            Next();
            std::string name = ExpectIdentifier();
            ExprDesc fn = FunctionExpression(name, false);
            int reg = ToAnyReg(fn);
            Emit(OP_NEWSLOTK, table, 0, reg, StringConst(name));
            FreeExp(fn);
        } else if (m_tok.kind == TK_LBRACKET) {
            Next();
            ExprDesc key = Expression();
            int keyReg = ToNextReg(key);
            Expect(TK_RBRACKET);
            Expect(TK_ASSIGN);
            ExprDesc value = Expression();
            int valueReg = ToAnyReg(value);
            Emit(OP_NEWSLOT, table, keyReg, valueReg);
            FreeExp(value);
            FreeReg(keyReg);
        } else {
            std::string name;
            if (m_tok.kind == TK_IDENTIFIER) {
                name = ExpectIdentifier();
                Expect(TK_ASSIGN);
            } else if (m_tok.kind == TK_STRING_LITERAL) {
                name = m_tok.text;
                Next();
                Expect(TK_COLON);
            } else {
                Fail("expected 'IDENTIFIER'");
            }
            ExprDesc value = Expression();
            int valueReg = ToAnyReg(value);
            Emit(OP_NEWSLOTK, table, 0, valueReg, StringConst(name));
            FreeExp(value);
        }
        ++count;
        if (!Accept(TK_COMMA) && m_tok.kind != end && !m_tok.newlineBefore)
            Fail(std::string("expected '") + TokenName(end) + "'");
    }
    Next();
    m_fs->proto->code[size_t(create)].x = count;
    return Temp(table);
}

// closureReg is taken in the enclosing function before the child state opens. Parameters become
// the child's first locals. Once a parameter has a default, every later one needs one too. `...`
// must be last and adds the local vargv after the parameters. Lambda bodies are a single returned
// expression. The closure indexes the last child prototype, and resetting freeReg drops the
// default-value registers.
ExprDesc Compiler::FunctionExpression(const std::string& name, bool lambda) {
    int closureReg = AllocReg();
    FuncState fs;
    OpenFunction(fs, name);
    Expect(TK_LPAREN);
    int ndefaults = 0;
    while (m_tok.kind != TK_RPAREN) {
        if (Accept(TK_VARPARAMS)) {
            m_fs->proto->varargs = true;
            if (m_tok.kind != TK_RPAREN)
                Fail("expected ')'");
            break;
        }
        std::string param = ExpectIdentifier();
        DeclareLocal(param);
        ++m_fs->proto->nparams;
        if (Accept(TK_ASSIGN)) {
            FuncState* child = m_fs;
            m_fs = child->parent;  // default values are computed where the function is created
            // Each default is placed in the next register of the parent, above closureReg, in
            // parameter order.
            ExprDesc value = Expression();
            ToNextReg(value);
            m_fs = child;
            ++ndefaults;
        } else if (ndefaults > 0) {
            Fail("expected '='");
        }
        if (m_tok.kind != TK_RPAREN)
            Expect(TK_COMMA);
    }
    Next();
    m_fs->proto->ndefaults = ndefaults;
    if (m_fs->proto->varargs)
        DeclareLocal("vargv");
    EmitHook('c', m_prevLine);
    if (lambda) {
        ExprDesc value = Expression();
        int reg = ToAnyReg(value);
        EmitReturn(OP_RETURN, reg);
    } else {
        Expect(TK_LBRACE);
        StatementsUntil(TK_RBRACE);
        Next();
    }
    Ref<FuncProto> proto = CloseFunction();
    m_fs->proto->children.push_back(proto);
    Emit(OP_CLOSURE, closureReg, 0, 0, int32_t(m_fs->proto->children.size()) - 1);
    m_fs->freeReg = closureReg + 1;
    return Temp(closureReg);
}

}  // namespace sq
