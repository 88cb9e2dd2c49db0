// The enumeration header reader: declarations, base types, members and their values.
#include "Engine/SourceCodeParser.h"
#include "Engine/Log.h"
#include "Engine/TextReader.h"

namespace Ferrox3D {

namespace {

const struct {
    const char* name;
    int size;
} BUILTIN_TYPES[] = {
    {"signed", 0}, {"unsigned", 0},
    {"char", 1}, {"int8_t", 1}, {"uint8_t", 1}, {"Sint8", 1}, {"Uint8", 1},
    {"short", 2}, {"int16_t", 2}, {"uint16_t", 2}, {"Sint16", 2}, {"Uint16", 2},
    {"int", 4}, {"int32_t", 4}, {"uint32_t", 4}, {"Sint32", 4}, {"Uint32", 4},
    {"long", 8}, {"int64_t", 8}, {"uint64_t", 8}, {"Sint64", 8}, {"Uint64", 8},
};

}  // namespace

CSourceCodeParser::CSourceCodeParser() {
    for (const auto& type : BUILTIN_TYPES)
        RegisterType(type.name, type.size);
}

void CSourceCodeParser::RegisterType(const char* name, int size) { m_Types[name ? name : ""] = size; }

bool CSourceCodeParser::Assemble(Stream* pStream, const char* fileName, CDefineHandlers& defines) {
    m_FileName = fileName ? fileName : "";
    m_pDefines = &defines;
    m_Enumerators.clear();
    m_bFailed = false;
    CTextReader reader(pStream);
    if (reader.HasFailed()) {
        Report(0, "unable to read the header");
        return false;
    }
    m_pLexer = std::make_unique<CLexer>(reader.GetText());
    if (!Next())
        return false;
    while (m_Token != sq::TK_EOF)
        if (!ParseDeclaration())
            return false;
    return !m_bFailed;
}

bool CSourceCodeParser::ParseDeclaration() {
    if (m_Token != sq::TK_ENUM)
        return Unexpected();
    if (!Next() || !Expect(sq::TK_IDENTIFIER))
        return false;
    if (m_Token == sq::TK_SEMICOLON)  // a forward declaration defines nothing
        return Next();
    if (m_Token == sq::TK_COLON && (!Next() || !ScanType()))
        return false;
    if (!Expect(sq::TK_LBRACE))
        return false;
    eStep step = ParseBody();
    if (step == STEP_STOP || (step == STEP_SKIP_ENUMERATION && !SkipEnumeration()))
        return false;
    return Expect(sq::TK_SEMICOLON);
}

// After "{" up to and including "}".
CSourceCodeParser::eStep CSourceCodeParser::ParseBody() {
    int32_t counter = 0;
    while (m_Token != sq::TK_RBRACE) {
        eStep step = ParseMember(counter);
        if (step != STEP_OK)
            return step;
        if (m_Token == sq::TK_COMMA && !Next())
            return STEP_STOP;
    }
    return Next() ? STEP_OK : STEP_STOP;
}

// One member; it is defined only once the token after it shows its value is complete.
CSourceCodeParser::eStep CSourceCodeParser::ParseMember(int32_t& counter) {
    if (m_Token != sq::TK_IDENTIFIER)
        return MemberError();
    std::string name = m_pLexer->GetText();
    if (!Next())
        return STEP_STOP;
    int32_t value = counter;
    if (m_Token == sq::TK_ASSIGN) {
        if (!Next())
            return STEP_STOP;
        eStep step = ParseValue(value);
        if (step != STEP_OK)
            return step;
    }
    if (m_Token != sq::TK_COMMA && m_Token != sq::TK_RBRACE)
        return MemberError();
    m_pDefines->Define(name.c_str(), value);
    m_Enumerators[name] = value;
    counter = static_cast<int32_t>(static_cast<uint32_t>(value) + 1);
    return STEP_OK;
}

// A literal (its 32 bits as a signed value) or a member defined earlier in this header.
CSourceCodeParser::eStep CSourceCodeParser::ParseValue(int32_t& value) {
    if (m_Token == sq::TK_INTEGER) {
        value = static_cast<int32_t>(m_pLexer->GetInteger());
    } else if (m_Token == sq::TK_IDENTIFIER) {
        auto found = m_Enumerators.find(m_pLexer->GetText());
        if (found == m_Enumerators.end())
            return MemberError();
        value = found->second;
    } else {
        return MemberError();
    }
    return Next() ? STEP_OK : STEP_STOP;
}

// Past the "}" that closes the enumeration; an unclosed one ends the header.
bool CSourceCodeParser::SkipEnumeration() {
    while (m_Token != sq::TK_RBRACE) {
        if (m_Token == sq::TK_EOF)
            return Expect(sq::TK_RBRACE);
        if (!Next())
            return false;
    }
    return Next();
}

// Modifiers (size 0) may repeat; the first sized name ends the type.
bool CSourceCodeParser::ScanType() {
    for (;;) {
        if (m_Token != sq::TK_IDENTIFIER)
            return Unexpected();
        auto found = m_Types.find(m_pLexer->GetText());
        if (found == m_Types.end())
            return Unexpected();
        if (!Next())
            return false;
        if (found->second > 0)
            return true;
    }
}

// Reports the token; the members after it would get guessed values, so their enumeration is skipped.
CSourceCodeParser::eStep CSourceCodeParser::MemberError() {
    Unexpected();
    return STEP_SKIP_ENUMERATION;
}

bool CSourceCodeParser::Expect(int kind) {
    if (m_Token == kind)
        return Next();
    Report(m_pLexer->GetLine(), "got '" + TokenText() + "' expected '" +
                                    sq::TokenName(static_cast<sq::TokenKind>(kind)) + "'");
    return false;
}

bool CSourceCodeParser::Unexpected() {
    bool identifier = m_Token == sq::TK_IDENTIFIER;
    Report(m_pLexer->GetLine(),
           std::string(identifier ? "unexpected identifier '" : "unexpected '") + TokenText() + "'");
    return false;
}

// The end of the text has no spelling of its own.
std::string CSourceCodeParser::TokenText() const {
    return m_Token == sq::TK_EOF ? sq::TokenName(sq::TK_EOF) : m_pLexer->GetText();
}

bool CSourceCodeParser::Next() {
    m_Token = m_pLexer->Lex();
    if (m_Token != sq::TK_ERROR)
        return true;
    Report(m_pLexer->GetErrorLine(), m_pLexer->GetError());
    return false;
}

void CSourceCodeParser::Report(int line, const std::string& message) {
    m_bFailed = true;
    LogError("%s(%d): %s", m_FileName, line, message.c_str());
}

}  // namespace Ferrox3D
