// Tokenizer: token kinds and values, positions, integer widths, and every lexical error text.
#include <gtest/gtest.h>

#include <vector>

#include "Squirrel/SqLexer.h"

using namespace sq;

namespace {

// Lexes until end of input or an error, copying Current() after each token; an error token is not
// kept, so a failing input yields a shortened list and tests check sizes to notice.
std::vector<Token> LexAll(std::string_view text, LexerOptions options = {}) {
    Lexer lexer(text, options);
    std::vector<Token> tokens;
    for (;;) {
        TokenKind kind = lexer.Lex();
        if (kind == TK_EOF || kind == TK_ERROR)
            break;
        tokens.push_back(lexer.Current());
    }
    return tokens;
}

std::vector<TokenKind> Kinds(std::string_view text) {
    std::vector<TokenKind> kinds;
    for (const Token& t : LexAll(text))
        kinds.push_back(t.kind);
    return kinds;
}

}  // namespace

TEST(SqLexer, KeywordsOperatorsAndComments) {
    EXPECT_EQ(Kinds("local x <- a <=> b >>> 2 :: y ... // rest\n# pragma\n/* block\n */ @ </ />"),
              (std::vector<TokenKind>{TK_LOCAL, TK_IDENTIFIER, TK_NEWSLOT, TK_IDENTIFIER, TK_3WAYSCMP,
                                      TK_IDENTIFIER, TK_USHIFTR, TK_INTEGER, TK_DOUBLE_COLON, TK_IDENTIFIER,
                                      TK_VARPARAMS, TK_AT, TK_ATTR_OPEN, TK_ATTR_CLOSE}));
    // Type names after the enum colon are plain identifiers, not keywords.
    EXPECT_EQ(Kinds("enum E : unsigned int { A = 0x10, B, }; __LINE__ __FILE__ rawcall end"),
              (std::vector<TokenKind>{TK_ENUM, TK_IDENTIFIER, TK_COLON, TK_IDENTIFIER, TK_IDENTIFIER, TK_LBRACE,
                                      TK_IDENTIFIER, TK_ASSIGN, TK_INTEGER, TK_COMMA, TK_IDENTIFIER, TK_COMMA,
                                      TK_RBRACE, TK_SEMICOLON, TK___LINE__, TK___FILE__, TK_RAWCALL, TK_END}));
    EXPECT_STREQ(TokenName(TK_3WAYSCMP), "<=>");
    EXPECT_STREQ(TokenName(TK_INSTANCEOF), "instanceof");
}

TEST(SqLexer, LiteralValues) {
    auto t = LexAll("10 0x1F 017 'A' 1.5 2e3 1. \"a\\tb\\x41\\u00e9\" @\"x\"\"y\nz\" \"\xC3\xA9\"");
    ASSERT_EQ(t.size(), 10u);
    EXPECT_EQ(t[0].intValue, 10);
    EXPECT_EQ(t[1].intValue, 31);
    // A leading zero means octal: 017 is 15.
    EXPECT_EQ(t[2].intValue, 15);
    EXPECT_EQ(t[3].kind, TK_INTEGER);
    EXPECT_EQ(t[3].intValue, 65);
    EXPECT_DOUBLE_EQ(t[4].floatValue, 1.5);
    EXPECT_DOUBLE_EQ(t[5].floatValue, 2000.0);
    EXPECT_EQ(t[6].kind, TK_FLOAT);
    EXPECT_EQ(t[7].text, "a\tbA\xC3\xA9");
    EXPECT_EQ(t[8].text, "x\"y\nz");
    EXPECT_EQ(t[9].text, "\xC3\xA9");  // UTF-8 bytes kept as they are
}

TEST(SqLexer, PositionsAndLineBreaks) {
    // Columns start at 1: after the two spaces "bb" starts at column 3, and c at column 6.
    auto t = LexAll("a\n  bb c");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1].line, 2);
    EXPECT_EQ(t[1].column, 3);
    EXPECT_TRUE(t[1].newlineBefore);
    EXPECT_FALSE(t[2].newlineBefore);
    EXPECT_EQ(t[2].column, 6);
}

TEST(SqLexer, IntegerWidths) {
    auto wide = LexAll("0xFFFFFFFFFFFFFFFF 0x80000000");
    // By default integers are 64 bits: sixteen hex Fs wrap to -1 while 0x80000000 stays positive.
    EXPECT_EQ(wide[0].intValue, -1);
    EXPECT_EQ(wide[1].intValue, 0x80000000ll);
    // With 32-bit width 0xFFFFFFFF keeps its unsigned value 4294967295, and 4294967297 = 2^32 + 1
    // wraps to 1.
    auto narrow = LexAll("0xFFFFFFFF 4294967297", {IntWidth::Bits32});
    EXPECT_EQ(narrow[0].intValue, 0xFFFFFFFFll);
    EXPECT_EQ(narrow[1].intValue, 1);  // wraps into 32 bits
    // Nine hex digits do not fit in 32 bits, so the hex literal is refused rather than wrapped.
    Lexer tooWideForHeader("0x100000000", {IntWidth::Bits32});
    EXPECT_EQ(tooWideForHeader.Lex(), TK_ERROR);
    EXPECT_EQ(tooWideForHeader.Error().message, "too many digits for an Hex number");
}

TEST(SqLexer, ErrorsCarryMessageLineAndColumn) {
    struct Case {
        const char* source;
        const char* message;
        int line;
    };
    // Two dots are invalid though three form one token, an empty or multi-character quote fails, 9
    // is no octal digit, and seventeen hex digits exceed 64 bits.
    const Case cases[] = {
        {"x = \"abc", "unfinished string", 1},
        {"\n\"ab\ncd\"", "unfinished string", 2},
        {"\"\\q\"", "unrecognised escaper char", 1},
        {"'ab'", "error parsing the string", 1},
        {"''", "error parsing the string", 1},
        {"a /* never closed", "missing \"*/\" in comment", 1},
        {"1e+", "exponent expected", 1},
        {"a..b", "invalid token '..'", 1},
        {"0x11112222333344445", "too many digits for an Hex number", 1},
        {"09", "invalid octal number", 1},
        {"a\n\x01", "unexpected character(control)", 2},
    };
    for (const Case& c : cases) {
        Lexer lexer(c.source);
        TokenKind kind;
        // Errors can follow valid tokens, as in "x = \"abc", so lexing goes on until an error or
        // the end.
        do
            kind = lexer.Lex();
        while (kind != TK_ERROR && kind != TK_EOF);
        ASSERT_EQ(kind, TK_ERROR) << c.source;
        EXPECT_EQ(lexer.Error().message, c.message) << c.source;
        EXPECT_EQ(lexer.Error().line, c.line) << c.source;
        // Only the line is pinned; the column is just checked to be set.
        EXPECT_GT(lexer.Error().column, 0) << c.source;
    }
}
