// Readers of the game-layer client messages: every field must be there, limits hold, and relays
// rebuilt from the parsed record carry exactly the validated bytes.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>
#include "Engine/BinaryIO.h"
#include "Engine/Limits.h"
#include "Multiplayer/GameMessages.h"
#include "Network/Packet.h"

using namespace Ferrox3D;

namespace {

using Bytes = std::vector<uint8_t>;
using tReader = std::function<bool(tMessageReader&)>;

// Wraps a typed reader as a tReader that parses into a fresh value-initialised record and throws
// it away, so one table can mix message types.
template <typename T, bool (*Read)(tMessageReader&, T&)>
tReader Reader() {
    return [](tMessageReader& in) {
        T message{};
        return Read(in, message);
    };
}

// The bytes are a message body without the packet header.
bool ReadBody(const tReader& reader, const Bytes& body) {
    CMemoryStream stream(body.data(), body.size());
    tMessageReader in;
    in.m_pStream = &stream;
    return reader(in);
}

// The value is copied in host byte order.
Bytes Int32(int32_t value) {
    Bytes bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

Bytes Float(float value) {
    Bytes bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// The parts are concatenated in order, so Join({{1}, Int32(7)}) is five bytes.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The packet's header of PACKET_HEADER_SIZE bytes is skipped, leaving only the body a writer
// produced.
Bytes BodyOf(const Packet& packet) {
    return Bytes(packet.GetBytes() + PACKET_HEADER_SIZE, packet.GetBytes() + packet.GetSize());
}

}  // namespace

// A complete body is accepted; every shorter prefix of it is refused.
TEST(GameMessages, EveryFieldMustBeThere) {
    // A vector is three floats, 12 bytes.
    const Bytes vector3 = Join({Float(1), Float(2), Float(3)});
    // In some bodies the first byte decides what follows. For relay 147, kind 1 carries one float
    // and kind 2 two vectors and a float. For vehicle action, 3 carries a vehicle id that 1 lacks.
    const struct {
        const char* name;
        tReader reader;
        Bytes body;
    } cases[] = {
        {"ped", Reader<tPedMessage, ReadPedMessage>(), Int32(7)},
        {"ped byte", Reader<tPedByteMessage, ReadPedByteMessage>(), Join({Int32(7), {1}})},
        {"ped bytes", Reader<tPedBytesMessage, ReadPedBytesMessage>(), Join({Int32(7), {1, 2, 3, 4}})},
        {"fall", Reader<tPedFallMessage, ReadPedFallMessage>(), Join({Int32(7), Int32(1), Int32(2), {3}})},
        {"relay 128", Reader<tPedRelay128Message, ReadPedRelay128Message>(), Join({Int32(7), {1}, Int32(2), Int32(3)})},
        {"relay 147 value", Reader<tPedRelay147Message, ReadPedRelay147Message>(), Join({{1}, Int32(7), Float(1)})},
        {"relay 147 vectors", Reader<tPedRelay147Message, ReadPedRelay147Message>(),
         Join({{2}, Int32(7), vector3, vector3, Float(2)})},
        {"wasted", Reader<tPedWastedMessage, ReadPedWastedMessage>(), Join({Int32(7), Int32(-1), {1, 2}})},
        {"exit", Reader<tPedVehicleActionMessage, ReadPedVehicleActionMessage>(), Join({Int32(7), {1}})},
        {"enter", Reader<tPedVehicleActionMessage, ReadPedVehicleActionMessage>(), Join({Int32(7), {3}, Int32(9)})},
        {"vehicle value", Reader<tVehicleValueMessage, ReadVehicleValueMessage>(), Join({Int32(9), {1}})},
        {"pickup", Reader<tPickupCollectedMessage, ReadPickupCollectedMessage>(), Join({Int32(4), Int32(7)})},
        {"local element", Reader<tLocalElementRequest, ReadLocalElementRequest>(), Join({Int32(5), Bytes(8, 0xAA)})},
        {"native relay", Reader<tNativeRelayMessage, ReadNativeRelayMessage>(), {1, 0, 2, 0}},
        {"native relay ex", Reader<tNativeRelayMessage, ReadNativeRelayExMessage>(), {9, 0, 1, 0, 2, 0}},
        {"session state", Reader<tSessionStateMessage, ReadSessionStateMessage>(), {0, 3, 0xFF}},
        {"session id", Reader<tSessionIdMessage, ReadSessionIdMessage>(), {3}},
        {"session blob", Reader<tSessionBlobMessage, ReadSessionBlobMessage>(), {1, 3, 'a', 'b', 'c'}},
        {"client index", Reader<tClientIndexMessage, ReadClientIndexMessage>(), {4, 0}},
        {"camera interior", Reader<tCameraInteriorMessage, ReadCameraInteriorMessage>(), {2}},
    };
    for (const auto& test : cases) {
        EXPECT_TRUE(ReadBody(test.reader, test.body)) << test.name;
        // Every strict prefix is tried, from empty upward; the 8-byte pickup body, for instance,
        // must be refused at lengths 0 through 7.
        for (size_t length = 0; length < test.body.size(); ++length)
            EXPECT_FALSE(ReadBody(test.reader, Bytes(test.body.begin(), test.body.begin() + length)))
                << test.name << " cut to " << length;
    }
}

TEST(GameMessages, Relay147ValueMustLieAboveZeroUpToTwo) {
    // NaN fails every comparison, so a range check written as comparisons refuses it too.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float value;
        bool accepted;
    } cases[] = {{0.0f, false}, {-1.0f, false}, {2.5f, false}, {nan, false}, {2.0f, true}, {0.001f, true}};
    for (const auto& test : cases) {
        Bytes body = Join({{1}, Int32(7), Float(test.value)});
        // The body is kind 1, ped 7, then the value under test.
        EXPECT_EQ(ReadBody(Reader<tPedRelay147Message, ReadPedRelay147Message>(), body), test.accepted) << test.value;
    }
    // Kinds the server does not relay end after the ped id.
    EXPECT_TRUE(ReadBody(Reader<tPedRelay147Message, ReadPedRelay147Message>(), Join({{9}, Int32(7)})));
}

// The first byte is the flags, and bit 0 set means a length byte and that many bytes follow.
TEST(GameMessages, SessionBlobLengthMustArriveWhole) {
    tSessionBlobMessage message;
    // A length byte of 255 is followed by exactly 255 bytes, 257 in all.
    Bytes full = {1, 255};
    full.resize(2 + 255, 'x');
    CMemoryStream stream(full.data(), full.size());
    tMessageReader in;
    in.m_pStream = &stream;
    ASSERT_TRUE(ReadSessionBlobMessage(in, message));
    EXPECT_EQ(message.m_Blob.size(), 255u);
    // With one byte fewer than the length says, the reader refuses the body.
    full.pop_back();
    EXPECT_FALSE(ReadBody(Reader<tSessionBlobMessage, ReadSessionBlobMessage>(), full));
    // Without bit 0 nothing follows and the blob is cleared.
    EXPECT_TRUE(ReadBody(Reader<tSessionBlobMessage, ReadSessionBlobMessage>(), {2}));
}

// The answer is judged by the check, so its reader keeps what arrived; a huge count allocates nothing.
TEST(GameMessages, FileCheckAnswerKeepsOnlyCompleteDigests) {
    // Digests are 16 bytes each, so 24 bytes hold one whole digest and the rest is dropped.
    // Int32(-1) reads back as a count of UINT32_MAX.
    const struct {
        const char* name;
        Bytes body;
        bool hasCount;
        uint32_t count;
        size_t digests;
    } cases[] = {
        {"empty", {}, false, 0, 0},
        {"count only", Int32(2), true, 2, 0},
        {"one and a half digests", Join({Int32(2), Bytes(24, 1)}), true, 2, 1},
        {"more digests than counted", Join({Int32(1), Bytes(32, 1)}), true, 1, 1},
        {"huge count", Join({Int32(-1), Bytes(16, 1)}), true, UINT32_MAX, 1},
    };
    for (const auto& test : cases) {
        CMemoryStream stream(test.body.data(), test.body.size());
        tMessageReader in;
        in.m_pStream = &stream;
        tFileCheckAnswer answer;
        // Even an empty body is accepted; m_bHasCount shows what was actually there.
        EXPECT_TRUE(ReadFileCheckAnswer(in, answer)) << test.name;
        EXPECT_EQ(answer.m_bHasCount, test.hasCount) << test.name;
        EXPECT_EQ(answer.m_Count, test.count) << test.name;
        EXPECT_EQ(answer.m_Digests.size(), test.digests) << test.name;
        // The capacity limit shows the reader grows by what arrived and reserves nothing from the
        // count.
        EXPECT_LE(answer.m_Digests.capacity(), 2u) << test.name;
    }
}

// A relay is written from the record: trailing bytes the reader did not take never travel on.
TEST(GameMessages, RelaysAreRebuiltFromTheRecord) {
    // This is a kind 2 body: 1 + 4 + 12 + 12 + 4 = 33 bytes.
    Bytes body = Join({{2}, Int32(7), Join({Float(1), Float(2), Float(3)}), Join({Float(4), Float(5), Float(6)}),
                       Float(1.5f)});
    // The two trailing bytes are left unread by the reader.
    Bytes withTrailer = Join({body, {0xDE, 0xAD}});
    CMemoryStream stream(withTrailer.data(), withTrailer.size());
    tMessageReader in;
    in.m_pStream = &stream;
    tPedRelay147Message message;
    ASSERT_TRUE(ReadPedRelay147Message(in, message));
    Packet relay(PACKET_PED_RELAY_147);
    // The relay is written from the parsed fields, so its body equals the 33 validated bytes
    // without the trailer.
    WritePedRelay147Message(relay, message);
    EXPECT_EQ(BodyOf(relay), body);

    // A 16-bit client field of 5, a 16-bit length of 3, then the three payload bytes.
    Bytes native = {5, 0, 3, 0, 'p', 'a', 'y'};
    CMemoryStream nativeStream(native.data(), native.size());
    in.m_pStream = &nativeStream;
    tNativeRelayMessage relayMessage;
    ASSERT_TRUE(ReadNativeRelayMessage(in, relayMessage));
    EXPECT_EQ(relayMessage.m_Client, 5);
    Packet out(PACKET_NATIVE_RELAY);
    // The last argument is written in place of the parsed client, turning 5 into 2.
    WriteNativeRelayMessage(out, relayMessage, 2);
    EXPECT_EQ(BodyOf(out), (Bytes{2, 0, 3, 0, 'p', 'a', 'y'}));  // the sender's index replaces the target's
}

// A relay's payload is bounded, so one client cannot push megabytes per message through to another.
TEST(GameMessages, NativeRelayPayloadIsBounded) {
    // After the four-byte head, exactly MAX_NATIVE_RELAY_PAYLOAD bytes are accepted, and one more
    // is refused.
    Bytes body = {1, 0, 1, 0};
    body.resize(4 + MAX_NATIVE_RELAY_PAYLOAD, 'p');
    EXPECT_TRUE(ReadBody(Reader<tNativeRelayMessage, ReadNativeRelayMessage>(), body));
    body.push_back('p');
    EXPECT_FALSE(ReadBody(Reader<tNativeRelayMessage, ReadNativeRelayMessage>(), body));
    // The Ex form has two more leading bytes. After the insert and pop_back, the payload is back
    // to the maximum.
    body.insert(body.begin(), {0, 0});
    body.pop_back();
    EXPECT_TRUE(ReadBody(Reader<tNativeRelayMessage, ReadNativeRelayExMessage>(), body));
    body.push_back('p');
    EXPECT_FALSE(ReadBody(Reader<tNativeRelayMessage, ReadNativeRelayExMessage>(), body));
}
