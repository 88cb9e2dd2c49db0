// Compiler statements: declarations, control flow, loops, switch, try/catch, const and enum.
#include "SqCodeGen.h"

namespace sq {

// The new local must land exactly on the register after the active locals, so local i always lives
// in register i; ForeachStatement indexes locals by register on that basis. Names starting with
// '@' are hidden and get no debug entry. The debug entry's end is set later by EndLocals.
int Compiler::DeclareLocal(const std::string& name) {
    int reg = AllocReg();
    if (reg != NumActive())
        Fail("internal error: local register out of order");
    int info = -1;
    if (name[0] != '@') {
        std::vector<LocalInfo>& infos = m_fs->proto->locals;
        info = int(infos.size());
        infos.push_back(LocalInfo{m_vm.MakeString(name), uint32_t(Pc()), uint32_t(Pc()), uint16_t(reg)});
    }
    m_fs->locals.push_back(LocalVar{name, reg, false, info});
    return reg;
}

void Compiler::EndLocals(int from) {
    for (size_t i = size_t(from); i < m_fs->locals.size(); ++i)
        if (m_fs->locals[i].info >= 0)
            m_fs->proto->locals[size_t(m_fs->locals[i].info)].end = uint32_t(Pc());
}

void Compiler::EnterScope(int& savedLocals) { savedLocals = NumActive(); }

// If any local declared since the scope began was captured, CLOSE is emitted at its base so
// closures keep those values. Then debug ranges are ended, the locals are dropped, and freeReg is
// brought back.
void Compiler::LeaveScope(int savedLocals) {
    bool captured = false;
    for (size_t i = size_t(savedLocals); i < m_fs->locals.size(); ++i)
        captured = captured || m_fs->locals[i].captured;
    if (captured)
        Emit(OP_CLOSE, savedLocals);
    EndLocals(savedLocals);
    m_fs->locals.resize(size_t(savedLocals));
    m_fs->freeReg = savedLocals;
}

void Compiler::StatementsUntil(TokenKind end) {
    while (m_tok.kind != end) {
        if (m_tok.kind == TK_EOF)
            Fail(std::string("expected '") + TokenName(end) + "'");
        Statement();
    }
}

void Compiler::Block() {
    Expect(TK_LBRACE);
    int saved;
    EnterScope(saved);
    StatementsUntil(TK_RBRACE);
    Next();
    LeaveScope(saved);
}

// Resetting freeReg to the local count before and after each statement means no temporary outlives
// its statement.
void Compiler::Statement() {
    NestingGuard guard(*this);
    m_fs->freeReg = NumActive();
    if (m_tok.kind != TK_SEMICOLON && m_tok.kind != TK_LBRACE)
        EmitHook('l', m_tok.line);
    switch (m_tok.kind) {
    case TK_SEMICOLON: Next(); break;
    case TK_LBRACE: Block(); break;
    case TK_LOCAL: Next(); LocalDeclaration(); OptionalSemicolon(); break;
    case TK_IF: Next(); IfStatement(); break;
    case TK_WHILE: Next(); WhileStatement(); break;
    case TK_DO: Next(); DoWhileStatement(); break;
    case TK_FOR: Next(); ForStatement(); break;
    case TK_FOREACH: Next(); ForeachStatement(); break;
    case TK_SWITCH: Next(); SwitchStatement(); break;
    case TK_TRY: Next(); TryStatement(); break;
    case TK_FUNCTION: Next(); FunctionStatement(); break;
    case TK_CONST: Next(); ConstStatement(); OptionalSemicolon(); break;
    case TK_ENUM: Next(); EnumStatement(); break;
    case TK_RETURN: Next(); ReturnStatement(); break;
    case TK_BREAK: Next(); BreakContinue(true); OptionalSemicolon(); break;
    case TK_CONTINUE: Next(); BreakContinue(false); OptionalSemicolon(); break;
    case TK_THROW: {
        Next();
        ExprDesc e = Expression();
        Emit(OP_THROW, ToAnyReg(e));
        OptionalSemicolon();
        break;
    }
    case TK_CLASS: Next(); ClassStatement(); break;
    case TK_YIELD: Next(); YieldStatement(); break;
    default: ExpressionStatement(); break;
    }
    m_fs->freeReg = NumActive();
}

// yield [value]: makes the enclosing function a generator function.
void Compiler::YieldStatement() {
    // Any yield makes the whole function a generator. A bare yield is one followed by `;`, `}`,
    // end of input or a newline.
    m_fs->proto->isGenerator = true;
    if (m_tok.kind == TK_SEMICOLON || m_tok.kind == TK_RBRACE || m_tok.kind == TK_EOF || m_tok.newlineBefore) {
        Emit(OP_YIELD, 0, 0);
    } else {
        ExprDesc e = Expression();
        Emit(OP_YIELD, ToAnyReg(e), 1);
    }
    OptionalSemicolon();
}

void Compiler::ExpressionStatement() {
    CommaExpressions();
    OptionalSemicolon();
}

void Compiler::CommaExpressions() {
    do {
        ExprDesc e = Expression(true);
        // `x++` as a statement needs no copy of the old value.
        std::vector<Instr>& code = m_fs->proto->code;
        // A postfix `x++` on a local ends in MOVE old,x; ADDI x,x,d. As a statement the old value
        // is unused, so the ADDI replaces the MOVE and the last entry is popped from both code and
        // lines, keeping them parallel.
        if (e.kind == E_TEMP && code.size() >= 2) {
            Instr& move = code[code.size() - 2];
            Instr& add = code.back();
            if (move.op == OP_MOVE && move.a == e.reg && add.op == OP_ADDI && add.a == move.b && add.b == move.b) {
                move = add;
                code.pop_back();
                m_fs->proto->lines.pop_back();
            }
        } else if (e.kind == E_FIELD || e.kind == E_FIELDK || e.kind == E_ENV || e.kind == E_OUTER ||
                   e.kind == E_COMPARE) {
            // Field, global, outer and pending-comparison results have emitted no read yet, so one
            // is forced here.
            ToNextReg(e);  // evaluate for its errors
        }
        m_fs->freeReg = NumActive();
    } while (Accept(TK_COMMA));
}

void Compiler::LocalDeclaration() {
    // For `local function f`, the local is declared first, so the body already sees f. freeReg is
    // then set back so FunctionExpression allocates that same register for the closure.
    if (Accept(TK_FUNCTION)) {
        std::string name = ExpectIdentifier();
        int reg = DeclareLocal(name);
        m_fs->freeReg = reg;  // the closure is built in the local's own register
        ExprDesc fn = FunctionExpression(name, false);
        if (fn.reg != reg)
            Emit(OP_MOVE, reg, fn.reg);
        m_fs->freeReg = NumActive();
        return;
    }
    do {
        std::string name = ExpectIdentifier();
        int reg = m_fs->freeReg;
        if (Accept(TK_ASSIGN)) {
            // The value is compiled before the name is declared, so `local x = x` reads the outer
            // x. Because each name is declared inside the loop, `local a = 1, b = a` does see a.
            ExprDesc value = Expression();
            FreeExp(value);
            m_fs->freeReg = reg;
            AllocReg();
            ToReg(value, reg);
            FreeReg(reg);
        } else {
            AllocReg();
            Emit(OP_LOADNULL, reg, 0);
            FreeReg(reg);
        }
        DeclareLocal(name);
    } while (Accept(TK_COMMA));
}

void Compiler::IfStatement() {
    Expect(TK_LPAREN);
    ExprDesc cond = Expression();
    Expect(TK_RPAREN);
    int jumpFalse = CondJump(cond, false);
    m_fs->freeReg = NumActive();
    Statement();
    if (m_tok.kind == TK_ELSE) {
        Next();
        int jumpEnd = EmitJump(OP_JMP);
        PatchHere(jumpFalse);
        Statement();
        PatchHere(jumpEnd);
    } else {
        PatchHere(jumpFalse);
    }
}

void Compiler::BeginLoop(bool isSwitch) {
    LoopContext loop;
    // The trap depth and local count are recorded at loop entry, so break and continue know how
    // many traps to pop and from where to close.
    loop.trapDepth = m_fs->trapDepth;
    loop.baseReg = NumActive();
    loop.isSwitch = isSwitch;
    m_fs->loops.push_back(loop);
}

void Compiler::EndLoop(int continueTarget, int breakTarget) {
    LoopContext loop = m_fs->loops.back();
    m_fs->loops.pop_back();
    for (int j : loop.breaks)
        PatchTo(j, breakTarget);
    // Because BreakContinue records every continue on the innermost context, a switch forwards its
    // continues outward here.
    if (loop.isSwitch) {
        // `continue` inside a switch belongs to the enclosing loop.
        for (int j : loop.continues) {
            if (m_fs->loops.empty())
                Fail("'continue' has to be in a loop block");
            m_fs->loops.back().continues.push_back(j);
        }
        return;
    }
    for (int j : loop.continues)
        PatchTo(j, continueTarget);
}

// break targets the innermost loop or switch. continue targets the innermost real loop, but its
// jump is recorded on the innermost context for EndLoop to forward. Traps pushed since that loop
// are popped. CLOSE is emitted whenever locals exist above its base.
void Compiler::BreakContinue(bool isBreak) {
    if (m_fs->loops.empty())
        Fail(isBreak ? "'break' has to be in a loop block" : "'continue' has to be in a loop block");
    LoopContext* loop = &m_fs->loops.back();
    if (!isBreak) {
        for (size_t i = m_fs->loops.size(); i-- > 0;)
            if (!m_fs->loops[i].isSwitch) {
                loop = &m_fs->loops[i];
                break;
            }
        if (loop->isSwitch)
            Fail("'continue' has to be in a loop block");
    }
    if (m_fs->trapDepth > loop->trapDepth)
        Emit(OP_POPTRAP, m_fs->trapDepth - loop->trapDepth);
    if (NumActive() > loop->baseReg)
        Emit(OP_CLOSE, loop->baseReg);
    int jump = EmitJump(OP_JMP);
    if (isBreak)
        m_fs->loops.back().breaks.push_back(jump);
    else
        m_fs->loops.back().continues.push_back(jump);
}

// Removes the instructions from `from` to the end, together with their line entries, so they can
// be emitted again later with PasteCode.
std::vector<Instr> Compiler::CutCode(int from, std::vector<int32_t>& lines) {
    FuncProto& p = *m_fs->proto;
    std::vector<Instr> cut(p.code.begin() + from, p.code.end());
    lines.assign(p.lines.begin() + from, p.lines.end());
    p.code.resize(size_t(from));
    p.lines.resize(size_t(from));
    return cut;
}

void Compiler::PasteCode(const std::vector<Instr>& code, const std::vector<int32_t>& lines) {
    FuncProto& p = *m_fs->proto;
    p.code.insert(p.code.end(), code.begin(), code.end());
    p.lines.insert(p.lines.end(), lines.begin(), lines.end());
}

// Loops test their condition at the bottom: one conditional jump per iteration.
void Compiler::WhileStatement() {
    // The condition is compiled first, cut, and pasted after the body. The layout is: JMP L; body;
    // L: test → body. Its jump index shifts by condAt - condStart. continue goes to the test, and
    // break goes past it.
    Expect(TK_LPAREN);
    int condStart = Pc();
    ExprDesc cond = Expression();
    Expect(TK_RPAREN);
    int jumpBack = CondJump(cond, true);
    m_fs->freeReg = NumActive();
    std::vector<int32_t> condLines;
    std::vector<Instr> condCode = CutCode(condStart, condLines);
    int jumpToCond = EmitJump(OP_JMP);
    int bodyStart = Pc();
    BeginLoop(false);
    Statement();
    int condAt = Pc();
    PasteCode(condCode, condLines);
    if (jumpBack >= 0)
        PatchTo(condAt + (jumpBack - condStart), bodyStart);
    PatchTo(jumpToCond, condAt);
    EndLoop(condAt, Pc());
}

// The body comes first, and the test jumps back to it while the condition holds. continue goes to
// the test.
void Compiler::DoWhileStatement() {
    int bodyStart = Pc();
    BeginLoop(false);
    Statement();
    Expect(TK_WHILE);
    int condAt = Pc();
    Expect(TK_LPAREN);
    ExprDesc cond = Expression();
    Expect(TK_RPAREN);
    int jumpBack = CondJump(cond, true);
    PatchTo(jumpBack, bodyStart);
    m_fs->freeReg = NumActive();
    EndLoop(condAt, Pc());
    OptionalSemicolon();
}

// The init part lives in the loop's own scope. The condition and step are cut, and the layout
// becomes: JMP cond; body; step; cond → body. continue goes to the step.
void Compiler::ForStatement() {
    Expect(TK_LPAREN);
    int saved;
    EnterScope(saved);
    if (Accept(TK_LOCAL))
        LocalDeclaration();
    else if (m_tok.kind != TK_SEMICOLON)
        CommaExpressions();
    Expect(TK_SEMICOLON);
    m_fs->freeReg = NumActive();

    int condStart = Pc();
    int jumpBack = -2;  // -2: no condition, loop forever
    if (m_tok.kind != TK_SEMICOLON) {
        ExprDesc cond = Expression();
        jumpBack = CondJump(cond, true);
        m_fs->freeReg = NumActive();
    }
    Expect(TK_SEMICOLON);
    std::vector<int32_t> condLines;
    std::vector<Instr> condCode = CutCode(condStart, condLines);

    int stepStart = Pc();
    if (m_tok.kind != TK_RPAREN)
        CommaExpressions();
    Expect(TK_RPAREN);
    std::vector<int32_t> stepLines;
    std::vector<Instr> stepCode = CutCode(stepStart, stepLines);

    // `i += k` followed by `i < bound` becomes one instruction and a data word at the bottom; the
    // first test stays at the top.
    if (stepCode.size() == 1 && stepCode[0].op == OP_ADDI && stepCode[0].a == stepCode[0].b &&
        condCode.size() == 1 && (condCode[0].op == OP_JCMP || condCode[0].op == OP_JCMPK) &&
        condCode[0].a == stepCode[0].a && (condCode[0].c & CMP_JUMP_IF_TRUE)) {
        // Fused layout: a copy of the test at the top (patched to the body), then JMP exit, the
        // body, FORSTEP with the comparison operands, and a LOADINT word holding the step.
        const Instr cond = condCode[0];
        int firstTest = Pc();
        PasteCode(condCode, condLines);
        int jumpExit = EmitJump(OP_JMP);
        int bodyStart = Pc();
        PatchTo(firstTest, bodyStart);
        BeginLoop(false);
        Statement();
        int stepAt = Pc();
        int fused = Emit(cond.op == OP_JCMP ? OP_FORSTEP : OP_FORSTEPK, cond.a, cond.b, cond.c);
        m_fs->proto->lines.back() = condLines[0];
        Emit(OP_LOADINT, 0, 0, 0, stepCode[0].x);  // data word, never executed
        // The back offset is measured from after the data word. With the body at 10 and FORSTEP at
        // 20, x = 10 - 22 = -12.
        m_fs->proto->code[size_t(fused)].x = bodyStart - (fused + 2);
        PatchHere(jumpExit);
        EndLoop(stepAt, Pc());
        LeaveScope(saved);
        return;
    }
    int jumpToCond = EmitJump(OP_JMP);
    int bodyStart = Pc();
    BeginLoop(false);
    Statement();
    int stepAt = Pc();
    PasteCode(stepCode, stepLines);
    int condAt = Pc();
    PasteCode(condCode, condLines);
    if (jumpBack == -2)
        PatchTo(EmitJump(OP_JMP), bodyStart);
    else if (jumpBack >= 0)
        PatchTo(condAt + (jumpBack - condStart), bodyStart);
    PatchTo(jumpToCond, condAt);
    EndLoop(stepAt, Pc());
    LeaveScope(saved);
}

void Compiler::ForeachStatement() {
    Expect(TK_LPAREN);
    std::string first = ExpectIdentifier();
    std::string keyName, valueName = first;
    if (Accept(TK_COMMA)) {
        keyName = first;
        valueName = ExpectIdentifier();
    }
    Expect(TK_IN);
    int saved;
    EnterScope(saved);
    ExprDesc container = Expression();
    Expect(TK_RPAREN);
    FreeExp(container);
    m_fs->freeReg = NumActive();
    // The hidden container, position (starting as null), key (or @key) and value locals take four
    // consecutive registers.
    int containerReg = DeclareLocal("@container");
    ToReg(container, containerReg);
    int positionReg = DeclareLocal("@position");
    Emit(OP_LOADNULL, positionReg, 0);
    int keyReg = DeclareLocal(keyName.empty() ? "@key" : keyName);
    DeclareLocal(valueName);
    // FOREACH sits at the top, and its jump target is patched to just after the loop, where it
    // exits. continue returns to it.
    int loopTop = EmitJump(OP_FOREACH, containerReg);
    BeginLoop(false);
    m_fs->loops.back().baseReg = keyReg;  // closures made in an iteration keep that iteration's key and value
    Statement();
    // This indexing relies on local index equaling register.
    if (m_fs->locals[size_t(keyReg)].captured || m_fs->locals[size_t(keyReg) + 1].captured)
        Emit(OP_CLOSE, keyReg);
    PatchTo(EmitJump(OP_JMP), loopTop);
    PatchHere(loopTop);
    EndLoop(loopTop, Pc());
    LeaveScope(saved);
}

// The subject is held in the hidden @switch local. A failed case test jumps to the next case's
// test. Each body ends with a JMP that is patched past the next test, so cases fall through.
// default must come last. break leaves the switch.
void Compiler::SwitchStatement() {
    Expect(TK_LPAREN);
    ExprDesc subject = Expression();
    Expect(TK_RPAREN);
    Expect(TK_LBRACE);
    int saved;
    EnterScope(saved);
    FreeExp(subject);
    m_fs->freeReg = NumActive();
    int subjectReg = DeclareLocal("@switch");
    ToReg(subject, subjectReg);
    BeginLoop(true);
    int fallthrough = -1;
    int nextTest = -1;
    bool sawDefault = false;
    while (m_tok.kind != TK_RBRACE) {
        if (Accept(TK_CASE)) {
            if (sawDefault)
                Fail("default must be the last case");
            PatchHere(nextTest);
            ExprDesc value = Expression();
            Expect(TK_COLON);
            int valueReg = ToAnyReg(value);
            FreeExp(value);
            nextTest = EmitJump(OP_JCMP, subjectReg, valueReg, CMP_EQ);
            PatchHere(fallthrough);
        } else if (Accept(TK_DEFAULT)) {
            Expect(TK_COLON);
            sawDefault = true;
            PatchHere(nextTest);
            nextTest = -1;
            PatchHere(fallthrough);
        } else {
            Fail("expected 'case' or 'default'");
        }
        int caseScope;
        EnterScope(caseScope);
        while (m_tok.kind != TK_CASE && m_tok.kind != TK_DEFAULT && m_tok.kind != TK_RBRACE) {
            if (m_tok.kind == TK_EOF)
                Fail("expected '}'");
            Statement();
        }
        LeaveScope(caseScope);
        fallthrough = EmitJump(OP_JMP);
    }
    Next();
    PatchHere(nextTest);
    PatchHere(fallthrough);
    EndLoop(-1, Pc());
    LeaveScope(saved);
}

void Compiler::TryStatement() {
    // The catch variable is declared as the next local, so it lands on catchReg, the register
    // named in PUSHTRAP. A normal exit pops the trap and jumps over the catch block.
    int catchReg = NumActive();
    int trap = EmitJump(OP_PUSHTRAP, catchReg);
    ++m_fs->trapDepth;
    Statement();
    --m_fs->trapDepth;
    Emit(OP_POPTRAP, 1);
    int jumpEnd = EmitJump(OP_JMP);
    PatchHere(trap);
    Expect(TK_CATCH);
    Expect(TK_LPAREN);
    std::string name = ExpectIdentifier();
    Expect(TK_RPAREN);
    int saved;
    EnterScope(saved);
    m_fs->freeReg = NumActive();
    DeclareLocal(name);
    Statement();
    LeaveScope(saved);
    PatchHere(jumpEnd);
}

// Only `::` extends the path. The function becomes a new slot in register 0 (`this`) or in the
// last object on the path.
void Compiler::FunctionStatement() {
    std::string name = ExpectIdentifier();
    ExprDesc target;
    target.kind = E_ENV;
    target.index = StringConst(name);
    while (Accept(TK_DOUBLE_COLON)) {
        int obj = ToNextReg(target);
        name = ExpectIdentifier();
        target = ExprDesc{};
        target.kind = E_FIELDK;
        target.reg = obj;
        target.index = StringConst(name);
    }
    ExprDesc fn = FunctionExpression(name, false);
    int fnReg = ToAnyReg(fn);
    if (target.kind == E_ENV)
        Emit(OP_NEWSLOTK, 0, 0, fnReg, target.index);
    else
        Emit(OP_NEWSLOTK, target.reg, 0, fnReg, target.index);
}

// A leading minus is accepted only before numbers. Integer negation wraps through uint64.
Value Compiler::ConstantLiteral() {
    bool negative = Accept(TK_MINUS);
    Value v;
    switch (m_tok.kind) {
    case TK_INTEGER: v = Value(negative ? int64_t(0 - uint64_t(m_tok.intValue)) : m_tok.intValue); break;
    case TK_FLOAT: v = Value(negative ? -m_tok.floatValue : m_tok.floatValue); break;
    case TK_STRING_LITERAL:
        if (negative)
            Fail("scalar expected : integer, float");
        v = m_vm.MakeString(m_tok.text);
        break;
    case TK_TRUE:
    case TK_FALSE:
        if (negative)
            Fail("scalar expected : integer, float");
        v = Value(m_tok.kind == TK_TRUE);
        break;
    default: Fail("scalar expected : integer, float, or string");
    }
    Next();
    return v;
}

// The value goes into the VM constant table at compile time, so only code compiled after this
// statement inlines it.
void Compiler::ConstStatement() {
    std::string name = ExpectIdentifier();
    Expect(TK_ASSIGN);
    Value v = ConstantLiteral();
    VM::RawSet(m_vm.Consts(), m_vm.MakeString(name), v);
}

// Numbering starts at 0. An explicit integer resets the counter to value + 1; other explicit
// values leave it. For `A, B = 10, C, D = "x", F` this gives 0, 10, 11, "x", 12. Commas are
// optional.
void Compiler::EnumStatement() {
    std::string name = ExpectIdentifier();
    Expect(TK_LBRACE);
    Value table = m_vm.NewTable();
    int64_t next = 0;
    while (m_tok.kind != TK_RBRACE) {
        std::string member = ExpectIdentifier();
        Value v;
        if (Accept(TK_ASSIGN)) {
            v = ConstantLiteral();
            if (v.IsInt())
                next = v.AsInt() + 1;
        } else {
            v = Value(next++);
        }
        VM::RawSet(table, m_vm.MakeString(member), v);
        Accept(TK_COMMA);
    }
    Next();
    VM::RawSet(m_vm.Consts(), m_vm.MakeString(name), table);
}

void Compiler::ReturnStatement() {
    // A bare return uses the same rule as a bare yield.
    if (m_tok.kind == TK_SEMICOLON || m_tok.kind == TK_RBRACE || m_tok.kind == TK_EOF || m_tok.newlineBefore) {
        EmitReturn(OP_RETURNNULL);
    } else {
        ExprDesc e = Expression();
        EmitReturn(OP_RETURN, ToAnyReg(e));
    }
    OptionalSemicolon();
}

}  // namespace sq
