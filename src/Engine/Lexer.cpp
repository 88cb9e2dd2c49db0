// The header tokenizer over the shared Squirrel lexer.
#include "Engine/Lexer.h"

namespace Ferrox3D {

CLexer::CLexer(std::string text)
    : m_Text(std::move(text)), m_pLexer(std::make_unique<sq::Lexer>(m_Text, sq::LexerOptions{sq::IntWidth::Bits32})) {}

int CLexer::Lex() { return m_pLexer->Lex(); }

}  // namespace Ferrox3D
