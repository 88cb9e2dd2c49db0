// Squirrel 3 tokenizer: comments, identifiers and keywords, numbers, strings, operators.
#include "Squirrel/SqLexer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace sq {
namespace {

// Pairs a token kind with its spelling. Lexing and TokenName's reverse lookup share the two
// tables.
struct Spelling {
    TokenKind kind;
    const char* text;
};

constexpr Spelling KEYWORDS[] = {
    {TK_WHILE, "while"}, {TK_DO, "do"}, {TK_IF, "if"}, {TK_ELSE, "else"}, {TK_BREAK, "break"},
    {TK_CONTINUE, "continue"}, {TK_RETURN, "return"}, {TK_NULL, "null"}, {TK_FUNCTION, "function"},
    {TK_LOCAL, "local"}, {TK_FOR, "for"}, {TK_FOREACH, "foreach"}, {TK_IN, "in"}, {TK_TYPEOF, "typeof"},
    {TK_BASE, "base"}, {TK_DELETE, "delete"}, {TK_TRY, "try"}, {TK_CATCH, "catch"}, {TK_THROW, "throw"},
    {TK_CLONE, "clone"}, {TK_YIELD, "yield"}, {TK_RESUME, "resume"}, {TK_SWITCH, "switch"},
    {TK_CASE, "case"}, {TK_DEFAULT, "default"}, {TK_THIS, "this"}, {TK_CLASS, "class"},
    {TK_EXTENDS, "extends"}, {TK_CONSTRUCTOR, "constructor"}, {TK_INSTANCEOF, "instanceof"},
    {TK_TRUE, "true"}, {TK_FALSE, "false"}, {TK_STATIC, "static"}, {TK_ENUM, "enum"}, {TK_CONST, "const"},
    {TK___LINE__, "__LINE__"}, {TK___FILE__, "__FILE__"}, {TK_RAWCALL, "rawcall"}, {TK_END, "end"},
};

// LexOperator takes the longest match wherever an entry sits, so "<=>" beats "<=" and "<". Order
// matters only for TokenName.
constexpr Spelling OPERATORS[] = {
    {TK_EQ, "=="}, {TK_NE, "!="}, {TK_LE, "<="}, {TK_GE, ">="}, {TK_3WAYSCMP, "<=>"}, {TK_AND, "&&"},
    {TK_OR, "||"}, {TK_PLUSPLUS, "++"}, {TK_MINUSMINUS, "--"}, {TK_PLUSEQ, "+="}, {TK_MINUSEQ, "-="},
    {TK_MULEQ, "*="}, {TK_DIVEQ, "/="}, {TK_MODEQ, "%="}, {TK_SHIFTL, "<<"}, {TK_SHIFTR, ">>"},
    {TK_USHIFTR, ">>>"}, {TK_NEWSLOT, "<-"}, {TK_DOUBLE_COLON, "::"}, {TK_VARPARAMS, "..."},
    {TK_ATTR_OPEN, "</"}, {TK_ATTR_CLOSE, "/>"}, {TK_ASSIGN, "="}, {TK_LT, "<"}, {TK_GT, ">"},
    {TK_PLUS, "+"}, {TK_MINUS, "-"}, {TK_MUL, "*"}, {TK_DIV, "/"}, {TK_MOD, "%"}, {TK_BITAND, "&"},
    {TK_BITOR, "|"}, {TK_BITXOR, "^"}, {TK_BITNOT, "~"}, {TK_NOT, "!"}, {TK_LPAREN, "("}, {TK_RPAREN, ")"},
    {TK_LBRACKET, "["}, {TK_RBRACKET, "]"}, {TK_LBRACE, "{"}, {TK_RBRACE, "}"}, {TK_COMMA, ","},
    {TK_SEMICOLON, ";"}, {TK_COLON, ":"}, {TK_DOT, "."}, {TK_QUESTION, "?"}, {TK_AT, "@"},
};

// The table is built on first call and never freed. Its string_view keys point at the literals in
// KEYWORDS, which live for the whole program.
const std::unordered_map<std::string_view, TokenKind>& KeywordTable() {
    static const auto* table = [] {
        auto* map = new std::unordered_map<std::string_view, TokenKind>();
        for (const Spelling& k : KEYWORDS)
            (*map)[k.text] = k.kind;
        return map;
    }();
    return *table;
}

// These tests are ASCII only. Bytes 128 and above never start or continue an identifier, so they
// reach LexOperator's error.
bool IsIdentStart(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsIdentChar(int c) { return IsIdentStart(c) || IsDigit(c); }
bool IsHexDigit(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Upper case is folded by setting bit 0x20, so 'F' (0x46) becomes 'f' and gives 15. The result is
// meaningful only after IsHexDigit accepted c.
int HexValue(int c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// One code point is encoded in 1 to 4 bytes. For example, U+00E9 gives 0xC3 0xA9, and U+1F600
// gives four bytes starting 0xF0.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | ((cp >> 18) & 0x07));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace

// Kinds whose text varies get fixed names. The rest return their spelling by a linear search of
// both tables, or "?" when nothing matches.
const char* TokenName(TokenKind kind) {
    switch (kind) {
    case TK_EOF: return "end of script";
    case TK_ERROR: return "error";
    case TK_IDENTIFIER: return "IDENTIFIER";
    case TK_STRING_LITERAL: return "STRING_LITERAL";
    case TK_INTEGER: return "INTEGER";
    case TK_FLOAT: return "FLOAT";
    default: break;
    }
    for (const Spelling& k : KEYWORDS)
        if (k.kind == kind)
            return k.text;
    for (const Spelling& o : OPERATORS)
        if (o.kind == kind)
            return o.text;
    return "?";
}

Lexer::Lexer(std::string_view source, LexerOptions options) : m_src(source), m_options(options) {}

int Lexer::Peek(size_t ahead) const {
    // Bytes come back as 0 to 255, so -1 can mean end of input without clashing with any byte.
    return m_pos + ahead < m_src.size() ? static_cast<unsigned char>(m_src[m_pos + ahead]) : -1;
}

void Lexer::Advance() {
    // Advance does nothing at the end, so scanning loops need no bounds checks. Column counts
    // bytes, not characters.
    if (m_pos >= m_src.size())
        return;
    if (m_src[m_pos] == '\n') {
        ++m_line;
        m_column = 1;
        // Lex copies this flag into newlineBefore.
        m_sawNewline = true;
    } else {
        ++m_column;
    }
    ++m_pos;
}

// The error records where scanning stopped, which may be past the token's first character.
TokenKind Lexer::Fail(const std::string& message) {
    m_error.message = message;
    m_error.line = m_line;
    m_error.column = m_column;
    m_token.kind = TK_ERROR;
    return TK_ERROR;
}

TokenKind Lexer::Finish(TokenKind kind) {
    m_token.kind = kind;
    // Identifiers and strings have already filled text, strings with their decoded contents, so
    // only other kinds copy their raw spelling here.
    if (kind != TK_IDENTIFIER && kind != TK_STRING_LITERAL)
        m_token.text.assign(m_src.substr(m_tokenStart, m_pos - m_tokenStart));
    return kind;
}

// The loop runs until a byte that can start a token. Block comments do not nest, and an unclosed
// one reports through `failure`.
bool Lexer::SkipBlanksAndComments(TokenKind& failure) {
    for (;;) {
        int c = Peek();
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            Advance();
        } else if (c == '#' || (c == '/' && Peek(1) == '/')) {
            // A line comment stops before its newline, leaving it for the next pass so the line
            // count and m_sawNewline still see it.
            while (Peek() != -1 && Peek() != '\n')
                Advance();
        } else if (c == '/' && Peek(1) == '*') {
            Advance();
            Advance();
            for (;;) {
                if (Peek() == -1) {
                    failure = Fail("missing \"*/\" in comment");
                    return false;
                }
                if (Peek() == '*' && Peek(1) == '/') {
                    Advance();
                    Advance();
                    break;
                }
                Advance();
            }
        } else {
            return true;
        }
    }
}

TokenKind Lexer::Lex() {
    // Resetting before the skip makes newlineBefore cover only breaks between the previous token
    // and this one, including breaks inside comments.
    m_sawNewline = false;
    TokenKind failure = TK_ERROR;
    if (!SkipBlanksAndComments(failure))
        return failure;
    m_token.newlineBefore = m_sawNewline;
    m_token.line = m_line;
    m_token.column = m_column;
    m_token.intValue = 0;
    m_token.floatValue = 0;
    // Finish slices raw token text from this offset.
    m_tokenStart = m_pos;
    int c = Peek();
    if (c == -1) {
        m_token.text.clear();
        return Finish(TK_EOF);
    }
    if (IsIdentStart(c))
        return LexIdentifier();
    if (IsDigit(c))
        return LexNumber();
    if (c == '"')
        return LexString('"', false);
    if (c == '\'')
        return LexString('\'', false);
    // An '@' not followed by '"' falls through to LexOperator as TK_AT.
    if (c == '@' && Peek(1) == '"') {
        Advance();
        return LexString('"', true);
    }
    return LexOperator();
}

TokenKind Lexer::LexIdentifier() {
    while (IsIdentChar(Peek()))
        Advance();
    m_token.text.assign(m_src.substr(m_tokenStart, m_pos - m_tokenStart));
    const auto& keywords = KeywordTable();
    // The lookup runs on the whole scanned word, so "iffy" stays an identifier.
    auto it = keywords.find(m_token.text);
    m_token.kind = it != keywords.end() ? it->second : TK_IDENTIFIER;
    return m_token.kind;
}

TokenKind Lexer::LexNumber() {
    // With 32-bit ints, hex takes at most 8 digits and every integer is masked to 32 bits. For
    // example, 0xFFFFFFFF gives 4294967295, not -1.
    const bool narrow = m_options.intWidth == IntWidth::Bits32;
    const uint64_t mask = narrow ? 0xFFFFFFFFull : ~0ull;
    const size_t maxHexDigits = narrow ? 8 : 16;
    uint64_t value = 0;
    if (Peek() == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
        Advance();
        Advance();
        size_t digits = 0;
        // Leading zeros count as digits, so 0x000000001 is refused under 32-bit ints.
        while (IsHexDigit(Peek())) {
            if (++digits > maxHexDigits)
                return Fail("too many digits for an Hex number");
            value = (value << 4) | uint64_t(HexValue(Peek()));
            Advance();
        }
        if (digits == 0)
            return Fail("expected hex digits after '0x'");
        m_token.intValue = int64_t(value & mask);
        return Finish(TK_INTEGER);
    }
    // A 0 followed by another digit starts octal, so 017 gives 15 and 08 fails. A lone 0 is
    // decimal.
    if (Peek() == '0' && IsDigit(Peek(1))) {
        Advance();
        while (IsDigit(Peek())) {
            if (Peek() > '7')
                return Fail("invalid octal number");
            value = (value << 3) | uint64_t(Peek() - '0');
            Advance();
        }
        // A fraction or exponent after an octal is refused, so "017.5" never becomes a float.
        if (Peek() == '.' || Peek() == 'e' || Peek() == 'E')
            return Fail("invalid octal number");
        m_token.intValue = int64_t(value & mask);
        return Finish(TK_INTEGER);
    }
    bool isFloat = false;
    while (IsDigit(Peek())) {
        // Decimal digits wrap modulo 2^64 with no overflow error before the mask. Under 32-bit
        // ints, 4294967296 becomes 0.
        value = value * 10 + uint64_t(Peek() - '0');
        Advance();
    }
    if (Peek() == '.' && IsDigit(Peek(1))) {
        isFloat = true;
        Advance();
        while (IsDigit(Peek()))
            Advance();
    } else if (Peek() == '.' && Peek(1) != '.' && !IsIdentStart(Peek(1))) {
        isFloat = true;  // "1." is a float
        Advance();
    }
    if (Peek() == 'e' || Peek() == 'E') {
        isFloat = true;
        Advance();
        if (Peek() == '+' || Peek() == '-')
            Advance();
        // "1e" and "1e+" fail because the exponent needs at least one digit.
        if (!IsDigit(Peek()))
            return Fail("exponent expected");
        while (IsDigit(Peek()))
            Advance();
    }
    if (isFloat) {
        std::string spelling(m_src.substr(m_tokenStart, m_pos - m_tokenStart));
        m_token.floatValue = std::strtod(spelling.c_str(), nullptr);
        return Finish(TK_FLOAT);
    }
    m_token.intValue = int64_t(value & mask);
    return Finish(TK_INTEGER);
}

// LexEscape is entered with Peek() at the backslash and returns with Peek() just past the escape.
// Hex escapes stop early at the first non-hex byte.
bool Lexer::LexEscape(std::string& out) {
    Advance();  // the backslash
    int c = Peek();
    auto hexEscape = [&](size_t maxDigits) {
        Advance();
        uint32_t cp = 0;
        size_t n = 0;
        while (n < maxDigits && IsHexDigit(Peek())) {
            cp = (cp << 4) | uint32_t(HexValue(Peek()));
            Advance();
            ++n;
        }
        if (n == 0) {
            Fail("hexadecimal number expected");
            return false;
        }
        if (maxDigits == 2)
            out += char(cp);
        else
            AppendUtf8(out, cp > 0x10FFFF ? 0xFFFD : cp);
        return true;
    };
    switch (c) {
    case 't': out += '\t'; break;
    case 'a': out += '\a'; break;
    case 'b': out += '\b'; break;
    case 'n': out += '\n'; break;
    case 'r': out += '\r'; break;
    case 'v': out += '\v'; break;
    case 'f': out += '\f'; break;
    case '0': out += '\0'; break;
    case '\\': out += '\\'; break;
    case '"': out += '"'; break;
    case '\'': out += '\''; break;
    case 'x': return hexEscape(2);
    case 'u': return hexEscape(4);
    case 'U': return hexEscape(8);
    default:
        Fail("unrecognised escaper char");
        return false;
    }
    Advance();
    return true;
}

TokenKind Lexer::LexString(int delimiter, bool verbatim) {
    Advance();  // opening quote
    std::string& out = m_token.text;
    out.clear();
    for (;;) {
        int c = Peek();
        if (c == -1)
            return Fail("unfinished string");
        if (c == '\n' && !verbatim)
            return Fail("unfinished string");
        if (c == delimiter) {
            // In a verbatim string the delimiter is escaped only by doubling it, since backslashes
            // are kept literally there.
            if (verbatim && Peek(1) == delimiter) {  // "" inside a verbatim string is one quote
                out += char(c);
                Advance();
                Advance();
                continue;
            }
            Advance();
            break;
        }
        if (c == '\\' && !verbatim) {
            // Fail has already set the token kind and error, so TK_ERROR is returned directly.
            if (!LexEscape(out))
                return TK_ERROR;
            continue;
        }
        out += char(c);
        Advance();
    }
    if (delimiter == '\'') {
        if (out.size() != 1)
            return Fail("error parsing the string");
        m_token.intValue = static_cast<unsigned char>(out[0]);
        // Text gets the raw source spelling, quotes included, not the decoded byte.
        m_token.text.assign(m_src.substr(m_tokenStart, m_pos - m_tokenStart));
        m_token.kind = TK_INTEGER;
        return TK_INTEGER;
    }
    m_token.kind = TK_STRING_LITERAL;
    return TK_STRING_LITERAL;
}

TokenKind Lexer::LexOperator() {
    int c = Peek();
    if (c == '.' && Peek(1) == '.') {
        // Two dots not followed by a third are an error. One dot is consumed first, so the
        // reported column is just past it.
        if (Peek(2) != '.') {
            Advance();
            return Fail("invalid token '..'");
        }
    }
    // Longest match over the operator table.
    const Spelling* best = nullptr;
    size_t bestLength = 0;
    // The whole table is scanned for the longest spelling at m_pos. ">>>=" therefore lexes as
    // ">>>" then "=", because no ">>>=" entry exists.
    for (const Spelling& o : OPERATORS) {
        size_t length = std::strlen(o.text);
        if (length > bestLength && m_src.compare(m_pos, length, o.text) == 0) {
            best = &o;
            bestLength = length;
        }
    }
    if (!best) {
        // For unmatched bytes, control bytes get a generic message, printable ASCII is quoted, and
        // bytes 128 and up are shown in hex.
        if (c < 32 || c == 127)
            return Fail("unexpected character(control)");
        char message[64];
        std::snprintf(message, sizeof message, c < 128 ? "unexpected character '%c'" : "unexpected character 0x%02X", c);
        return Fail(message);
    }
    for (size_t i = 0; i < bestLength; ++i)
        Advance();
    return Finish(best->kind);
}

}  // namespace sq
