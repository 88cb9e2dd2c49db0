// The remote console's frame reader against hand-made frames, and the replies' bytes.
#include <gtest/gtest.h>
#include <string>
#include "Engine/Limits.h"
#include "Server/RCon/RConMessages.h"

namespace {

// Encodes a value in four bytes, low byte first. For example, 2 becomes "\x02\0\0\0".
std::string U32(uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// The reader compares the whole lead byte: the case that starts with 0x06 is refused.
const std::string LEAD(1, '\x86');
// Every matching frame starts with HEAD and is followed by a four-byte id.
const std::string HEAD = LEAD + U32(Ferrox3D::PACKET_MAGIC);

struct tFrameCase {
    const char* m_Name;
    std::string m_Frame;
    bool m_bMatches;
    uint32_t m_Id;
    bool m_bText;
    std::string m_Text;
};

// Ids 1 and 2 carry a varint length followed by that many bytes of text. A bad or missing string
// still matches, but leaves m_bText false. Only a bad lead byte, a wrong magic or a short id
// refuses the frame. For example, "\x05say x" yields the 5-byte text "say x", while "\x09abc"
// claims 9 bytes with only 3 present and so yields no text. Id 7 keeps no text even when a valid
// string follows.
TEST(RConMessages, ReadsTheLeadByteAsPayloadAndRefusesWhatDoesNotMatch) {
    const tFrameCase cases[] = {
        {"command", HEAD + U32(1) + "\x05" "say x", true, 1, true, "say x"},
        {"auth", HEAD + U32(2) + "\x06" "sesame", true, 2, true, "sesame"},
        {"empty password", HEAD + U32(2) + std::string(1, '\0'), true, 2, true, ""},
        {"auth without its string", HEAD + U32(2), true, 2, false, ""},
        {"string longer than the frame", HEAD + U32(1) + "\x09" "abc", true, 1, false, ""},
        {"six-byte varint length", HEAD + U32(1) + "\x80\x80\x80\x80\x80\x01", true, 1, false, ""},
        {"unknown id keeps no text", HEAD + U32(7) + "\x01" "x", true, 7, false, ""},
        {"no lead byte", U32(Ferrox3D::PACKET_MAGIC) + U32(1) + "\x01" "x", false, 0, false, ""},
        {"0x06 lead (opcode bits only)", std::string(1, '\x06') + U32(Ferrox3D::PACKET_MAGIC) + U32(1), false, 0, false, ""},
        {"wrong magic", LEAD + U32(0x12345678) + U32(1), false, 0, false, ""},
        {"short id", HEAD + "\x01\x00", false, 0, false, ""},
        {"empty", "", false, 0, false, ""},
    };
    for (const tFrameCase& test : cases) {
        tRConMessage message;
        // ASSERT, because the fields of a frame that matched wrongly say nothing useful.
        ASSERT_EQ(ReadRConMessage(test.m_Frame, message), test.m_bMatches) << test.m_Name;
        if (!test.m_bMatches)
            continue;
        EXPECT_EQ(message.m_Id, test.m_Id) << test.m_Name;
        EXPECT_EQ(message.m_bText, test.m_bText) << test.m_Name;
        EXPECT_EQ(message.m_Text, test.m_Text) << test.m_Name;
    }
}

// Replies carry the magic and the id but no lead byte. An auth result adds one byte, 1 or 0. A log
// reply adds a type byte, a varint length and the text. For example, a length of 200 encodes as
// 0xC8 0x01: the low seven bits (72) are sent with the continuation bit set, then 200 >> 7 = 1.
TEST(RConMessages, RepliesAreWholePacketsWithoutTheLeadByte) {
    EXPECT_EQ(MakeRConAuthResult(true), U32(Ferrox3D::PACKET_MAGIC) + U32(2) + "\x01");
    EXPECT_EQ(MakeRConAuthResult(false), U32(Ferrox3D::PACKET_MAGIC) + U32(2) + std::string(1, '\0'));
    EXPECT_EQ(MakeRConLog(Ferrox3D::LOGTYPE_ERROR, "Not authenticated"),
              U32(Ferrox3D::PACKET_MAGIC) + U32(1) + "\x05\x11" "Not authenticated");
    std::string longText(200, 'a');
    EXPECT_EQ(MakeRConLog(Ferrox3D::LOGTYPE_WARN, longText),
              U32(Ferrox3D::PACKET_MAGIC) + U32(1) + "\x04\xC8\x01" + longText);
}

}  // namespace
