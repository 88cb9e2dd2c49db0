// Reads the enumerations of a C header and defines every enumerator as a script constant.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include "Engine/DefineHandlers.h"
#include "Engine/Lexer.h"
#include "Engine/Stream.h"

namespace Ferrox3D {

// Grammar: declarations `enum Name ;` or `enum Name [: type] { A, B = 5, C = B, D = 0x10, } ;`
// with the last comma optional. A type is a run of modifiers (size 0) ended by one sized name.
// A member whose value is not a non-negative literal or an earlier member (a minus sign, an
// expression, an unknown name) is reported and the rest of its enumeration is skipped, since
// the members after it would get guessed values; the next declaration is still read. Any other
// error ends the header. Errors are logged as "file(line): message".
class CSourceCodeParser {
public:
    CSourceCodeParser();

    // A type name and its byte size (0: a modifier such as "unsigned").
    void RegisterType(const char* name, int size);
    // Reads the whole stream and defines its enumerators; false when an error ended the header.
    bool Assemble(Stream* pStream, const char* fileName, CDefineHandlers& defines);

private:
    // How a step ended: on, a value error (skip to the end of the enumeration), or the end of the header.
    enum eStep { STEP_OK, STEP_SKIP_ENUMERATION, STEP_STOP };

    bool ParseDeclaration();
    eStep ParseBody();
    eStep ParseMember(int32_t& counter);
    eStep ParseValue(int32_t& value);
    eStep MemberError();
    bool SkipEnumeration();
    bool Expect(int kind);
    bool ScanType();
    bool Unexpected();
    bool Next();
    std::string TokenText() const;
    void Report(int line, const std::string& message);

    std::unordered_map<std::string, int> m_Types;
    std::unordered_map<std::string, int32_t> m_Enumerators;
    std::unique_ptr<CLexer> m_pLexer;
    int m_Token = 0;
    CDefineHandlers* m_pDefines = nullptr;
    const char* m_FileName = "";
    bool m_bFailed = false;
};

}  // namespace Ferrox3D
