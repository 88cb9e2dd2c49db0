// Compiler: class declarations and class expressions, their members and attributes.
#include "SqCodeGen.h"

namespace sq {

// After `class`: [extends expr] [</ attributes />] { members }
ExprDesc Compiler::ClassExpression() {
    int cls = AllocReg();
    int baseReg = 0, attrReg = 0, flags = 0;
    if (Accept(TK_EXTENDS)) {
        ExprDesc base = Expression();
        baseReg = ToNextReg(base);
        flags |= 1;
    }
    if (Accept(TK_ATTR_OPEN)) {
        ExprDesc attributes = TableConstructor(TK_ATTR_CLOSE);
        attrReg = attributes.reg;
        flags |= 2;
    }
    Emit(OP_NEWCLASS, cls, baseReg, attrReg, flags);
    m_fs->freeReg = cls + 1;
    Expect(TK_LBRACE);
    while (!Accept(TK_RBRACE)) {
        if (m_tok.kind == TK_EOF)
            Fail("expected '}'");
        ClassMember(cls);
        m_fs->freeReg = cls + 1;
    }
    return Temp(cls);
}

// One member: [</ attributes />] [static] (function name(...) {...} | constructor(...) {...} |
// name = value | [key] = value), leaving attributes, key and value in three consecutive registers.
void Compiler::ClassMember(int cls) {
    NestingGuard guard(*this);
    int first;
    if (Accept(TK_ATTR_OPEN)) {
        first = TableConstructor(TK_ATTR_CLOSE).reg;
    } else {
        first = AllocReg();
        Emit(OP_LOADNULL, first, 0);
    }
    bool isStatic = Accept(TK_STATIC);
    int key = AllocReg();
    ExprDesc value;
    if (m_tok.kind == TK_FUNCTION || m_tok.kind == TK_CONSTRUCTOR) {
        std::string name = "constructor";
        if (Accept(TK_FUNCTION))
            name = ExpectIdentifier();
        else
            Next();
        Emit(OP_LOADK, key, 0, 0, StringConst(name));
        value = FunctionExpression(name, false);
    } else if (Accept(TK_LBRACKET)) {
        ExprDesc k = Expression();
        ToReg(k, key);
        FreeExp(k);
        m_fs->freeReg = key + 1;
        Expect(TK_RBRACKET);
        Expect(TK_ASSIGN);
        value = Expression();
    } else {
        std::string name = ExpectIdentifier();
        Emit(OP_LOADK, key, 0, 0, StringConst(name));
        Expect(TK_ASSIGN);
        value = Expression();
    }
    if (ToNextReg(value) != key + 1)
        Fail("internal error: class member register out of order");
    Emit(OP_NEWMEMBER, cls, first, isStatic ? 1 : 0);
    if (!Accept(TK_SEMICOLON))
        Accept(TK_COMMA);
}

// class Name[.Name...] ...: a new slot in `this`, or in the table the dotted path names.
void Compiler::ClassStatement() {
    std::string name = ExpectIdentifier();
    ExprDesc target;
    target.kind = E_ENV;
    target.index = StringConst(name);
    bool first = true;
    while (Accept(TK_DOT) || Accept(TK_DOUBLE_COLON)) {
        if (first)
            target = Identifier(name);  // a dotted path starts from any variable
        first = false;
        int obj = ToNextReg(target);
        name = ExpectIdentifier();
        target = ExprDesc{};
        target.kind = E_FIELDK;
        target.reg = obj;
        target.index = StringConst(name);
    }
    ExprDesc cls = ClassExpression();
    int clsReg = ToAnyReg(cls);
    Emit(OP_NEWSLOTK, target.kind == E_ENV ? 0 : target.reg, 0, clsReg, target.index);
}

}  // namespace sq
