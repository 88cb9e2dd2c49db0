// Readers of chat, command, network-event and key messages: every length checked, short bodies refused.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Engine/BinaryIO.h"
#include "Engine/Limits.h"
#include "Multiplayer/PlayerMessages.h"
#include "Support/LogCapture.h"

using namespace Ferrox3D;

namespace {

using Bytes = std::vector<uint8_t>;

// A chainable body builder. Text writes raw bytes with no length, while Counted writes a uint32
// length and then the bytes.
struct CBody {
    CUnlimitedStream m_Stream;
    CBinaryWriter m_Writer{&m_Stream};
    CBody& U8(uint8_t v) { return m_Writer.WriteUInt8(v), *this; }
    CBody& U16(uint16_t v) { return m_Writer.WriteUInt16(v), *this; }
    CBody& U32(uint32_t v) { return m_Writer.WriteUInt32(v), *this; }
    CBody& Text(const std::string& s) { return m_Writer.WriteBytes(s.data(), s.size()), *this; }
    CBody& Counted(const std::string& s) { return U32(static_cast<uint32_t>(s.size())).Text(s); }
    // The memory stream reads the builder's own buffer, so the CBody must outlive the stream it
    // returns.
    CMemoryStream Reader() { return CMemoryStream(m_Stream.GetData(), static_cast<size_t>(m_Stream.GetLength())); }
};

// Runs a reader over a stream the way the dispatch does.
template <typename T, typename Reader>
bool ReadFrom(Reader read, CMemoryStream& stream, T& message, std::vector<std::string>* pFailures = nullptr) {
    // Only the stream is set in the reader state. The failures a reader collects are copied out
    // when the caller asks for them.
    tMessageReader in;
    in.m_pStream = &stream;
    bool ok = read(in, message);
    if (pFailures)
        *pFailures = in.m_Failures;
    return ok;
}

// A chat body is a uint32 declared length followed by raw bytes. Zero and anything over
// MAX_CHAT_LENGTH are refused, as is a length that promises more bytes than are present. A NUL
// ends the text early, and text that ends up empty is refused.
TEST(PlayerMessagesTest, ChatLengthsAndTerminators) {
    struct {
        const char* name;
        uint32_t declared;
        std::string bytes;
        bool ok;
        std::string text;
    } cases[] = {
        {"empty", 0, "", false, ""},
        {"one byte", 1, "a", true, "a"},
        {"largest", MAX_CHAT_LENGTH, std::string(MAX_CHAT_LENGTH, 'b'), true, std::string(MAX_CHAT_LENGTH, 'b')},
        {"too long", MAX_CHAT_LENGTH + 1, std::string(MAX_CHAT_LENGTH + 1, 'c'), false, ""},
        {"shorter than declared", 10, "abc", false, ""},
        {"leading NUL", 3, std::string("\0ab", 3), false, ""},
        {"inner NUL ends the text", 5, std::string("hi\0yo", 5), true, "hi"},
    };
    for (const auto& c : cases) {
        CBody body;
        body.U32(c.declared).Text(c.bytes);
        CMemoryStream in = body.Reader();
        tChatMessage message;
        EXPECT_EQ(ReadFrom(ReadChatMessage, in, message), c.ok) << c.name;
        if (c.ok)
            EXPECT_EQ(message.m_Text, c.text) << c.name;
    }
    // A stream with no bytes fails at the length field.
    CMemoryStream nothing(nullptr, 0);
    tChatMessage message;
    EXPECT_FALSE(ReadFrom(ReadChatMessage, nothing, message));
}

TEST(PlayerMessagesTest, CommandFieldsAreCheckedOneByOne) {
    auto read = [](CBody& body, tCommandMessage& message) {
        CMemoryStream in = body.Reader();
        return ReadFrom(ReadCommandMessage, in, message);
    };
    tCommandMessage message;
    CBody full;
    // Both fields are counted strings: a uint32 length, then the bytes.
    full.Counted("kick").Counted("bob");
    ASSERT_TRUE(read(full, message));
    EXPECT_EQ(message.m_Command, "kick");
    EXPECT_EQ(message.m_Parameters, "bob");
    CBody noParameters;
    // A parameters length of 0 is accepted and gives an empty string.
    noParameters.Counted("kick").U32(0);
    EXPECT_TRUE(read(noParameters, message));
    EXPECT_EQ(message.m_Parameters, "");

    // The parameter limit is the one command handlers have: a longer text is malformed, so no
    // event fires for a command that could never run.
    CBody longestParameters;
    longestParameters.Counted("kick").Counted(std::string(COMMAND_PARAMETERS_MAX, 'p'));
    EXPECT_TRUE(read(longestParameters, message));
    EXPECT_EQ(message.m_Parameters.size(), COMMAND_PARAMETERS_MAX);

    CBody emptyCommand, missingParameters, shortParameters, longParameters, hugeCommand;
    // Each body breaks one field. The first has an empty command; the second ends before the
    // parameters length. The third declares 4 parameter bytes but holds 2. The last two have
    // parameters one past COMMAND_PARAMETERS_MAX and a command one past MAX_COMMAND_LENGTH.
    emptyCommand.U32(0).Counted("x");
    missingParameters.Counted("kick");
    shortParameters.Counted("kick").U32(4).Text("ab");
    longParameters.Counted("kick").Counted(std::string(COMMAND_PARAMETERS_MAX + 1, 'p'));
    hugeCommand.Counted(std::string(MAX_COMMAND_LENGTH + 1, 'c')).U32(0);
    for (CBody* pBad : {&emptyCommand, &missingParameters, &shortParameters, &longParameters, &hugeCommand})
        EXPECT_FALSE(read(*pBad, message));
}

TEST(PlayerMessagesTest, KeyMessageNeedsAllFifteenBytes) {
    CBody body;
    // 1 + 4 + 4 + 2 + 4 = 15 bytes: a flag byte, the scan code, the key code, the 16-bit modifiers
    // and the repeat count.
    body.U8(0x03).U32(44).U32(70).U16(0x0201).U32(2);
    const uint8_t* pData = body.m_Stream.GetData();
    // Every prefix from 0 to 14 bytes is refused, so no field may be read short.
    for (size_t length = 0; length < 15; ++length) {
        CMemoryStream shortIn(pData, length);
        tKeyEventMessage message;
        EXPECT_FALSE(ReadFrom(ReadKeyEventMessage, shortIn, message)) << length;
    }
    CMemoryStream in(pData, 15);
    tKeyEventMessage message;
    ASSERT_TRUE(ReadFrom(ReadKeyEventMessage, in, message));
    // The flag byte 0x03 reads as a pressed key.
    EXPECT_TRUE(message.m_bDown);
    EXPECT_EQ(message.m_ScanCode, 44u);
    EXPECT_EQ(message.m_KeyCode, 70u);
    EXPECT_EQ(message.m_Modifiers, 0x0201);
    EXPECT_EQ(message.m_RepeatCount, 2);
}

TEST(PlayerMessagesTest, NetworkEventRoundTripAndBadInput) {
    LogCapture log;
    CArgumentArray sent;
    sent.AddString("text");
    sent.AddNumber(-5);
    sent.AddNumber(2.5);
    auto* pInner = new CArgumentArray;
    pInner->AddBoolean(true);
    // The nested array counts as one value, so the reader sees four values at the top level.
    sent.AddAndOwn(pInner);
    Packet packet(PACKET_NETWORK_EVENT);
    ASSERT_TRUE(WriteNetworkEventMessage(packet, "Hello", sent));
    CMemoryStream in(packet.GetBytes(), packet.GetSize());
    // The packet's bytes begin with its header, and the reader starts after it.
    in.Seek(PACKET_HEADER_SIZE, SEEK_ORIGIN_START);
    tNetworkEventMessage received;
    ASSERT_TRUE(ReadFrom(ReadNetworkEventMessage, in, received));
    EXPECT_EQ(received.m_Name, "Hello");
    ASSERT_EQ(received.m_pArguments->GetArrayCount(), 4u);
    EXPECT_STREQ(received.m_pArguments->GetAt(0)->ToString(), "text");

    CBody badName;
    // The name length byte says 50 but only 5 bytes follow. The read fails before any name exists,
    // so no line can be written for the event.
    badName.U8(50).Text("short");
    CMemoryStream badNameIn = badName.Reader();
    std::vector<std::string> failures;
    EXPECT_FALSE(ReadFrom(ReadNetworkEventMessage, badNameIn, received, &failures));
    EXPECT_TRUE(failures.empty());  // nothing to report the event by: the generic malformed line
    EXPECT_TRUE(log.Lines().empty());
}

// Unreadable values: the reader says why (the value reader's reason, then the event's line) and
// logs nothing itself, so the caller can count the lines against the client.
TEST(PlayerMessagesTest, UnreadableArgumentsAreReportedNotLogged) {
    LogCapture log;
    // The body is a one-byte name length, the name, then whatever `arguments` writes. It is kept
    // behind a pointer because m_Writer holds the address of the same object's m_Stream, so a
    // copied CBody would write into the original's stream.
    auto eventWith = [](const std::string& name, const std::function<void(CBody&)>& arguments) {
        auto pBody = std::make_unique<CBody>();
        pBody->U8(static_cast<uint8_t>(name.size())).Text(name);
        arguments(*pBody);
        return pBody;
    };
    struct Case {
        const char* m_Case;
        std::unique_ptr<CBody> m_pBody;
        const char* m_Reason;
    };
    Case cases[3];
    // Each level writes a count of 1 and an array tag, MAX_VALUE_DEPTH + 2 levels deep. A final
    // count of 0 closes the innermost array.
    cases[0] = {"nested too deep", eventWith("ev", [](CBody& b) {
                    for (int i = 0; i < MAX_VALUE_DEPTH + 2; ++i)
                        b.U8(1).U8(ARGUMENT_ARRAY);
                    b.U8(0);
                }), "CArgumentArray::Read - values nested deeper than 32"};
    // Two values: a nil that reads, then a tag the argument factory does not build. The failure
    // names the second of two arguments.
    cases[1] = {"a tag no reader makes", eventWith("ev", [](CBody& b) { b.U8(2).U8(ARGUMENT_NIL).U8(ARGUMENT_JSVALUE); }),
                "CArgument::Create(ARGUMENT_JSVALUE) - Failed. (Argument 2 of 2)"};
    // 255 arrays of 255 empty arrays: 65,280 values from about 130 KB.
    cases[2] = {"too many values", eventWith("ev", [](CBody& b) {
                    // 255 outer arrays plus 255 × 255 inner ones gives 255 + 65,025 = 65,280
                    // values, at two bytes each.
                    b.U8(255);
                    for (int i = 0; i < 255; ++i) {
                        b.U8(ARGUMENT_ARRAY).U8(255);
                        for (int j = 0; j < 255; ++j)
                            b.U8(ARGUMENT_ARRAY).U8(0);
                    }
                }), "CArgument::Read - more than 16384 values in one message"};
    for (Case& c : cases) {
        CMemoryStream in = c.m_pBody->Reader();
        tNetworkEventMessage received;
        std::vector<std::string> failures;
        EXPECT_FALSE(ReadFrom(ReadNetworkEventMessage, in, received, &failures)) << c.m_Case;
        // The name is read before the arguments fail, and no partly read argument is kept.
        EXPECT_EQ(received.m_Name, "ev") << c.m_Case;
        EXPECT_EQ(received.m_pArguments->GetArrayCount(), 0u) << c.m_Case;
        // The first line is the value reader's reason and the second is the event's line, in that
        // order.
        ASSERT_EQ(failures.size(), 2u) << c.m_Case;
        EXPECT_EQ(failures[0], c.m_Reason) << c.m_Case;
        EXPECT_EQ(failures[1], "Failed to read network arguments for network event ev.") << c.m_Case;
    }
    EXPECT_TRUE(log.Lines().empty());
}

// Control bytes echo as '?', and long names are cut to MAX_ECHOED_NAME bytes. In the last case the
// five bytes echo as two '?', one for each multi-byte character.
TEST(PlayerMessagesTest, EchoedNamesAreShortAndPrintable) {
    struct Case {
        std::string m_Name;
        std::string m_Echoed;
    } cases[] = {
        {"Ping", "Ping"},
        {"Ping\x1b[0m", "Ping?[0m"},
        {std::string(4096, 'n'), std::string(MAX_ECHOED_NAME, 'n')},
        {std::string(63, 'a') + "\xc3\xbc", std::string(63, 'a')},  // a character is not cut in two
        {"\xc2\x9b\xe2\x80\xae", "??"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EchoedName(c.m_Name), c.m_Echoed) << c.m_Name;
}

}  // namespace
