// The enumeration header reader, checked through the defines the documentation dump writes.
#include <gtest/gtest.h>
#include <tinyxml2.h>
#include <fstream>
#include <sstream>
#include <string>
#include "Engine/Scripting.h"
#include "Engine/Stream.h"
#include "Scripting/DocumentationDump.h"
#include "Support/LogCapture.h"
#include "TempFolder.h"

using namespace Ferrox3D;

namespace {

// "NAME=VALUE" for every Define of Defines.xml, in order, separated by blanks.
std::string DumpedDefines(CScripting& scripting) {
    // Writes the documentation into a temporary folder, then joins the Name and Value of every
    // Define element. A missing root element gives an empty string.
    TempFolder folder;
    std::string path = folder.Path("Documentation");
    EXPECT_TRUE(DumpDocumentation(path, &scripting, nullptr, {}));
    tinyxml2::XMLDocument document;
    EXPECT_EQ(document.LoadFile((path + "/Defines.xml").c_str()), tinyxml2::XML_SUCCESS);
    std::string defines;
    for (auto* p = document.RootElement() ? document.RootElement()->FirstChildElement("Define") : nullptr; p;
         p = p->NextSiblingElement("Define"))
        defines += std::string(defines.empty() ? "" : " ") + p->Attribute("Name") + "=" + p->Attribute("Value");
    return defines;
}

struct tRead {
    bool ok;
    std::string defines;
    std::vector<std::string> errors;
};

// Uses a fresh scripting state per header and keeps every log line written while the header is
// processed and dumped.
tRead ReadHeader(const std::string& text) {
    CScripting scripting;
    LogCapture log;
    CMemoryStream stream(text.data(), text.size());
    tRead read;
    read.ok = scripting.GetDefineHandlers()->Process(&stream, "test.h");
    read.errors = log.Lines();
    read.defines = DumpedDefines(scripting);
    return read;
}

// The expected list shows that an implicit member follows the previous value plus one (5, then 6),
// and that a 32-bit pattern with the top bit set is printed as a negative value.
TEST(HeaderReaderTest, GrammarFixtureDefinesEveryMemberInOrder) {
    std::ifstream in(std::string(KESTRO_TEST_DATA) + "/headers/grammar.h", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    tRead read = ReadHeader(text.str());
    EXPECT_TRUE(read.ok);
    EXPECT_TRUE(read.errors.empty()) << read.errors.front();
    EXPECT_EQ(read.defines,
              "IMPLICIT_A=0 IMPLICIT_B=5 IMPLICIT_C=6 TYPED_HEX=31 TYPED_OCTAL=15 TYPED_REF=5 TYPED_NEXT=6 "
              "TOP_BIT=-2147483648 ALL_BITS=-1 CHAR_A=65 CHAR_B=66 LAST_A=0 LAST_B=1 LAST_VALUE=7");
}

// A define made in code with an unsigned value keeps 4294967295, while the same bits from a header
// become -1. The header's members come after the ones already defined.
TEST(HeaderReaderTest, MembersAreSignedDefinesAfterTheOnesMadeInCode) {
    CScripting scripting;
    scripting.GetDefineHandlers()->Define("FROM_CODE", uint32_t(0xFFFFFFFF));
    std::string text = "enum e { A = 0xFFFFFFFF, };";
    CMemoryStream stream(text.data(), text.size());
    EXPECT_TRUE(scripting.GetDefineHandlers()->Process(&stream, "test.h"));
    EXPECT_EQ(DumpedDefines(scripting), "FROM_CODE=4294967295 A=-1");
}

struct tErrorCase {
    const char* name;
    const char* header;
    const char* defines;  // what is still defined
    const char* error;    // the one error line
};

// Prints only the case name in failure messages.
std::ostream& operator<<(std::ostream& out, const tErrorCase& c) { return out << c.name; }

// Value errors skip their enumeration and the next one is read; other errors end the header.
const tErrorCase ERROR_CASES[] = {
    {"NegativeValue", "enum e { A, B = -1, C, };\nenum f { D, };", "A=0 D=0", "test.h(1): unexpected '-'"},
    {"Expression", "enum e { A = 1 << 2, B, };\nenum f { D = 3, };", "D=3", "test.h(1): unexpected '<<'"},
    {"ExpressionOfMembers", "enum e { A, B = A + 1, };\nenum f { D, };", "A=0 D=0", "test.h(1): unexpected '+'"},
    {"UnknownReference", "enum e { A,\n B = NOPE, };\nenum f { D, };", "A=0 D=0",
     "test.h(2): unexpected identifier 'NOPE'"},
    {"ForwardReference", "enum e { A = B, B, };\nenum f { D, };", "D=0", "test.h(1): unexpected identifier 'B'"},
    {"FloatValue", "enum e { A = 1.5, };\nenum f { D, };", "D=0", "test.h(1): unexpected '1.5'"},
    {"KeywordAsMember", "enum e { A, default, };\nenum f { D, };", "A=0 D=0", "test.h(1): unexpected 'default'"},
    {"MissingComma", "enum e { A B, };\nenum f { D, };", "D=0", "test.h(1): unexpected identifier 'B'"},
    {"UnknownType", "enum e : float { A, };\nenum f { D, };", "", "test.h(1): unexpected identifier 'float'"},
    {"TypeOfModifiersOnly", "enum e : unsigned { A, };", "", "test.h(1): unexpected '{'"},
    {"NotADeclaration", "enum e { A, };\nint x;\nenum f { D, };", "A=0", "test.h(2): unexpected identifier 'int'"},
    {"MissingName", "enum { A, };", "", "test.h(1): got '{' expected 'IDENTIFIER'"},
    {"MissingSemicolon", "enum e { A, }\nenum f { D, };", "A=0", "test.h(2): got 'enum' expected ';'"},
    {"OpenComment", "enum e { A, };\n/* never closed", "A=0", "test.h(2): missing \"*/\" in comment"},
    {"Exponent", "enum e { A, B = 1e, };", "A=0", "test.h(1): exponent expected"},
    {"LongHex", "enum e { A = 0x123456789, };", "", "test.h(1): too many digits for an Hex number"},
    {"BadOctal", "enum e { A = 089, };", "", "test.h(1): invalid octal number"},
    {"DoubleDot", "enum e { A.. };", "", "test.h(1): invalid token '..'"},
    {"BadEscape", "enum e { A = \"\\q\", };", "", "test.h(1): unrecognised escaper char"},
    {"UnfinishedString", "enum e { A = \"abc\n, };", "", "test.h(1): unfinished string"},
    {"LongCharacter", "enum e { A = 'ab', };", "", "test.h(1): error parsing the string"},
    {"ControlCharacter", "enum e { A, \x01 };", "A=0", "test.h(1): unexpected character(control)"},
};

// Each case must fail, keep exactly the listed defines and log exactly one line.
class HeaderErrorTest : public ::testing::TestWithParam<tErrorCase> {};

TEST_P(HeaderErrorTest, ReportsWithFileAndLineAndKeepsWhatItCould) {
    tRead read = ReadHeader(GetParam().header);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.defines, GetParam().defines);
    ASSERT_EQ(read.errors.size(), 1u);
    EXPECT_EQ(read.errors[0], GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Headers, HeaderErrorTest, ::testing::ValuesIn(ERROR_CASES),
                         [](const ::testing::TestParamInfo<tErrorCase>& info) { return info.param.name; });

// Both value errors are logged and their enumerations skipped, yet the third enumeration is still
// read; D = 5 follows C = 4.
TEST(HeaderReaderTest, EachValueErrorIsReportedAndTheRestIsRead) {
    tRead read = ReadHeader("enum e { A = -1, };\nenum f { B = 1 + 2, };\nenum g { C = 4, D, };");
    EXPECT_EQ(read.defines, "C=4 D=5");
    EXPECT_EQ(read.errors, (std::vector<std::string>{"test.h(1): unexpected '-'", "test.h(2): unexpected '+'"}));
}

TEST(HeaderReaderTest, AnEnumerationLeftOpenAfterAValueErrorEndsTheHeader) {
    tRead read = ReadHeader("enum e { A = -1, B,\n");
    EXPECT_EQ(read.defines, "");
    EXPECT_EQ(read.errors, (std::vector<std::string>{"test.h(1): unexpected '-'",
                                                    "test.h(2): got 'end of script' expected '}'"}));
}

}  // namespace
