// Squirrel 3 tokenizer over UTF-8 text; shared by the script compiler and the enumeration header reader.
//
// Usage:
//   sq::Lexer lexer(text);                          // or Lexer(text, {sq::IntWidth::Bits32}) for headers
//   for (;;) {
//       sq::TokenKind kind = lexer.Lex();           // TK_EOF (0) at the end of the text, TK_ERROR on error
//       if (kind == sq::TK_ERROR) { report(lexer.Error().message, lexer.Error().line, lexer.Error().column); break; }
//       if (kind == sq::TK_EOF) break;
//       const sq::Token& t = lexer.Current();      // t.text, t.intValue, t.floatValue, t.line, t.column
//   }
// Identifiers and string literals keep their UTF-8 bytes in t.text (escapes decoded); a character literal
// is a TK_INTEGER of its code. TokenName(kind) gives the spelling of keywords and operators.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sq {

enum TokenKind : int {
    TK_EOF = 0,
    TK_ERROR,
    TK_IDENTIFIER,
    TK_STRING_LITERAL,
    TK_INTEGER,
    TK_FLOAT,
    // keywords
    TK_WHILE, TK_DO, TK_IF, TK_ELSE, TK_BREAK, TK_CONTINUE, TK_RETURN, TK_NULL, TK_FUNCTION, TK_LOCAL,
    TK_FOR, TK_FOREACH, TK_IN, TK_TYPEOF, TK_BASE, TK_DELETE, TK_TRY, TK_CATCH, TK_THROW, TK_CLONE,
    TK_YIELD, TK_RESUME, TK_SWITCH, TK_CASE, TK_DEFAULT, TK_THIS, TK_CLASS, TK_EXTENDS, TK_CONSTRUCTOR,
    TK_INSTANCEOF, TK_TRUE, TK_FALSE, TK_STATIC, TK_ENUM, TK_CONST, TK___LINE__, TK___FILE__, TK_RAWCALL,
    TK_END,
    // multi-character operators
    TK_EQ, TK_NE, TK_LE, TK_GE, TK_3WAYSCMP, TK_AND, TK_OR, TK_PLUSPLUS, TK_MINUSMINUS, TK_PLUSEQ,
    TK_MINUSEQ, TK_MULEQ, TK_DIVEQ, TK_MODEQ, TK_SHIFTL, TK_SHIFTR, TK_USHIFTR, TK_NEWSLOT,
    TK_DOUBLE_COLON, TK_VARPARAMS, TK_ATTR_OPEN, TK_ATTR_CLOSE,
    // single-character operators and punctuation
    TK_ASSIGN, TK_LT, TK_GT, TK_PLUS, TK_MINUS, TK_MUL, TK_DIV, TK_MOD, TK_BITAND, TK_BITOR, TK_BITXOR,
    TK_BITNOT, TK_NOT, TK_LPAREN, TK_RPAREN, TK_LBRACKET, TK_RBRACKET, TK_LBRACE, TK_RBRACE, TK_COMMA,
    TK_SEMICOLON, TK_COLON, TK_DOT, TK_QUESTION, TK_AT,
    TK_COUNT
};

// Spelling of a keyword or operator ("while", "<=>"), or a description for literal kinds.
const char* TokenName(TokenKind kind);

enum class IntWidth { Bits64, Bits32 };

struct LexerOptions {
    IntWidth intWidth = IntWidth::Bits64;  // Bits32: integer literals wrap into unsigned 32-bit
};

struct Token {
    TokenKind kind = TK_EOF;
    std::string text;          // identifier name, decoded string contents, or the source spelling
    int64_t intValue = 0;      // TK_INTEGER (zero-extended from 32 bits in Bits32 mode)
    double floatValue = 0;     // TK_FLOAT
    int line = 1;              // 1-based position of the token's first character
    int column = 1;
    bool newlineBefore = false;  // a line break separates this token from the previous one
};

struct LexError {
    std::string message;
    int line = 0;
    int column = 0;
};

class Lexer {
public:
    explicit Lexer(std::string_view source, LexerOptions options = {});

    TokenKind Lex();
    const Token& Current() const { return m_token; }
    const LexError& Error() const { return m_error; }
    int Line() const { return m_line; }

private:
    int Peek(size_t ahead = 0) const;
    void Advance();
    TokenKind Fail(const std::string& message);
    TokenKind Finish(TokenKind kind);
    bool SkipBlanksAndComments(TokenKind& failure);
    TokenKind LexIdentifier();
    TokenKind LexNumber();
    TokenKind LexString(int delimiter, bool verbatim);
    bool LexEscape(std::string& out);
    TokenKind LexOperator();

    std::string_view m_src;
    LexerOptions m_options;
    size_t m_pos = 0;
    int m_line = 1;
    int m_column = 1;
    size_t m_tokenStart = 0;
    bool m_sawNewline = false;
    Token m_token;
    LexError m_error;
};

}  // namespace sq
