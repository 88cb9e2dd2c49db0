// The header tokenizer: the Squirrel lexer in 32-bit literal mode, over text it keeps.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "Squirrel/SqLexer.h"

namespace Ferrox3D {

class CLexer {
public:
    explicit CLexer(std::string text);

    // The next token's kind: sq::TK_EOF (0) at the end, sq::TK_ERROR with GetError() on a lexical error.
    int Lex();
    // The last token: its text (identifier, decoded string or source spelling), its integer value
    // (an integer literal's unsigned 32 bits) and its line.
    const std::string& GetText() const { return m_pLexer->Current().text; }
    uint32_t GetInteger() const { return static_cast<uint32_t>(m_pLexer->Current().intValue); }
    int GetLine() const { return m_pLexer->Current().line; }
    const std::string& GetError() const { return m_pLexer->Error().message; }
    int GetErrorLine() const { return m_pLexer->Error().line; }

private:
    std::string m_Text;
    std::unique_ptr<sq::Lexer> m_pLexer;  // reads m_Text
};

}  // namespace Ferrox3D
