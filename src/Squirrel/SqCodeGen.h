// Compiler state shared by the expression and statement parsers: functions being built, registers, jumps.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "SqCompiler.h"
#include "SqOpcodes.h"
#include "Squirrel/SqLexer.h"

namespace sq {

struct CompileFailure {};

inline bool FitsInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Where an expression's value is, before it is put in a register.
enum ExprKind {
    E_VOID,
    E_LOCAL,    // reg: a local variable's register
    E_TEMP,     // reg: a temporary at the top of the register stack
    E_CONST,    // index: constant K[index]
    E_INT,      // ival
    E_NULL,
    E_BOOL,     // ival 0/1
    E_FIELD,    // reg[key2] -> object register reg, key register key
    E_FIELDK,   // object register reg, constant key index
    E_OUTER,    // index: outer variable
    E_ENV,      // index: constant name looked up in `this`, then the root table
    E_COMPARE,  // reg (compare kind cmp) key, or against constant `index` when key is -1
};

struct ExprDesc {
    ExprKind kind = E_VOID;
    int reg = -1;
    int key = -1;
    int index = -1;
    int64_t ival = 0;
    int cmp = 0;
    bool fromBase = false;  // a member of `base`: called with the caller's `this`
};

struct LocalVar {
    std::string name;
    int reg;
    bool captured = false;
    int info = -1;  // index in the prototype's local table; -1 for hidden compiler temporaries
};

struct LoopContext {
    std::vector<int> breaks;
    std::vector<int> continues;
    int trapDepth = 0;
    int baseReg = 0;     // registers from here are closed on break/continue
    bool isSwitch = false;
};

struct FuncState {
    FuncState* parent = nullptr;
    Ref<FuncProto> proto;
    std::vector<LocalVar> locals;
    int freeReg = 0;
    int maxReg = 0;
    int trapDepth = 0;
    int lastTarget = -1;  // latest code position a jump lands on
    std::vector<LoopContext> loops;
    std::unordered_map<std::string, int> stringConsts;
    std::map<std::pair<int, uint64_t>, int> scalarConsts;
};

class Compiler {
public:
    Compiler(VM& vm, std::string_view source, std::string_view sourceName);
    Ref<FuncProto> CompileMain();
    [[noreturn]] void Fail(const std::string& message);

    CompileError error;

private:
    // tokens
    void Next();
    bool Accept(TokenKind kind);
    void Expect(TokenKind kind);
    std::string ExpectIdentifier();
    void OptionalSemicolon();

    // registers, constants, code
    int AllocReg();
    void FreeReg(int reg);
    void FreeExp(const ExprDesc& e);
    int NumActive() const { return int(m_fs->locals.size()); }
    int AddConst(const Value& v);
    int StringConst(const std::string& s);
    int Emit(Op op, int a = 0, int b = 0, int c = 0, int32_t x = 0);
    int Pc() const { return int(m_fs->proto->code.size()); }
    int EmitJump(Op op, int a = 0, int b = 0, int c = 0);
    // With debug information on: a hook point for a line, call or return event.
    void EmitHook(char event, int line);
    void EmitReturn(Op op, int reg = 0);  // return, after the return event
    void PatchTo(int jump, int target);
    void PatchHere(int jump) { PatchTo(jump, Pc()); }
    bool RetargetLast(int from, int to);

    // expression values
    void ToReg(ExprDesc& e, int reg);
    int ToNextReg(ExprDesc& e);
    int ToAnyReg(ExprDesc& e);
    int CondJump(ExprDesc& e, bool jumpIfTrue);  // -1 when no jump is needed
    ExprDesc Temp(int reg) const;

    // expressions
    ExprDesc Expression(bool discard = false);
    ExprDesc Ternary();
    ExprDesc Binary(int minPrecedence);
    ExprDesc Unary();
    int NumericConstant(const ExprDesc& e);
    ExprDesc Postfix(ExprDesc e);
    ExprDesc Factor();
    ExprDesc Identifier(const std::string& name);
    ExprDesc Call(ExprDesc callee);
    ExprDesc TableConstructor(TokenKind end = TK_RBRACE);
    ExprDesc ClassExpression();
    void ClassMember(int cls);
    ExprDesc ArrayConstructor();
    ExprDesc FunctionExpression(const std::string& name, bool lambda);
    ExprDesc Assign(ExprDesc target, TokenKind op, bool discard);
    ExprDesc IncDec(ExprDesc target, int delta, bool postfix);
    ExprDesc StoreResult(ExprDesc& target, ExprDesc& value, bool discard);
    void Store(ExprDesc& target, int valueReg);
    bool IsLValue(const ExprDesc& e) const;
    Value ConstantLiteral();

    // statements
    void Statement();
    void Block();
    void StatementsUntil(TokenKind end);
    void LocalDeclaration();
    void IfStatement();
    void WhileStatement();
    void DoWhileStatement();
    void ForStatement();
    void ForeachStatement();
    void SwitchStatement();
    void TryStatement();
    void FunctionStatement();
    void ClassStatement();
    void YieldStatement();
    void ConstStatement();
    void EnumStatement();
    void ReturnStatement();
    void BreakContinue(bool isBreak);
    void ExpressionStatement();
    void CommaExpressions();
    void EnterScope(int& savedLocals);
    void LeaveScope(int savedLocals);
    int DeclareLocal(const std::string& name);
    void EndLocals(int from);  // the locals from `from` up go out of scope here
    void BeginLoop(bool isSwitch);
    void EndLoop(int continueTarget, int breakTarget);
    std::vector<Instr> CutCode(int from, std::vector<int32_t>& lines);
    void PasteCode(const std::vector<Instr>& code, const std::vector<int32_t>& lines);

    // functions
    void OpenFunction(FuncState& fs, const std::string& name);
    Ref<FuncProto> CloseFunction();
    int ResolveLocal(FuncState* fs, const std::string& name);
    int ResolveOuter(FuncState* fs, const std::string& name);

    struct NestingGuard {
        explicit NestingGuard(Compiler& c);
        ~NestingGuard() { --c.m_nesting; }
        Compiler& c;
    };

    VM& m_vm;
    Lexer m_lexer;
    Token m_tok;
    int m_prevLine = 1;
    std::string m_sourceName;
    Value m_source;
    FuncState* m_fs = nullptr;
    int m_nesting = 0;
    bool m_debugInfo = false;
};

}  // namespace sq
