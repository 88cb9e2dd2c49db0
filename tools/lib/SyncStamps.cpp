// Reading the send times out of the server's relayed player sync records.
#include "SyncStamps.h"
#include "Multiplayer/NetObjectTypes.h"

namespace TestClient {
namespace {

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

constexpr size_t RECORD_HEAD = 8;     // type, id
constexpr size_t STAMP_OFFSET = 8;    // the opaque ped state follows the identifier

}  // namespace

// The body starts with a 16-bit record count, and each record is a 16-bit length followed by that
// many bytes. Every read is little-endian, so the bytes 0x34 0x12 read as 0x1234.
bool ForEachPlayerStamp(const uint8_t* pBody, size_t size, const tStampVisitor& visit) {
    if (size < 2)
        return false;
    const uint16_t count = ReadU16(pBody);
    size_t at = 2;
    for (uint16_t i = 0; i < count; ++i) {
        // The loop keeps at no greater than size, so size - at cannot wrap. Writing the length
        // check as length > size - at also avoids overflowing at + length.
        if (size - at < 2)
            return false;
        const size_t length = ReadU16(pBody + at);
        at += 2;
        if (length < RECORD_HEAD || length > size - at)
            return false;
        const uint8_t* pRecord = pBody + at;
        // The record is stepped past before its type is checked, so a skipped record still moves
        // the loop on to the next one.
        at += length;
        const int32_t type = static_cast<int32_t>(ReadU32(pRecord));
        // A record that is not a player, or is too short to hold the stamp, is skipped without
        // failing the whole body.
        if ((type & Ferrox3D::ELEMENT_PLAYER) != Ferrox3D::ELEMENT_PLAYER || length < STAMP_OFFSET + 4)
            continue;
        const uint32_t stamp = ReadU32(pRecord + STAMP_OFFSET);
        // A stamp of 0 is the server's value before a first sync, so it is not reported.
        if (stamp != 0)
            visit(static_cast<int32_t>(ReadU32(pRecord + 4)), stamp);
    }
    return true;
}

uint32_t MakeStamp(uint64_t microseconds) {
    // If microseconds + 1 is 2^32, it truncates to 0 and is then turned into 1, so 0 is never
    // issued.
    const uint32_t stamp = static_cast<uint32_t>(microseconds + 1);
    return stamp == 0 ? 1 : stamp;
}

uint32_t StampAge(uint32_t stamp, uint64_t nowMicroseconds) {
    // Unsigned subtraction works modulo 2^32, so the age survives a wrap. For example, stamp
    // 4294967000 read when now's stamp is 200 gives 496.
    return MakeStamp(nowMicroseconds) - stamp;
}

}  // namespace TestClient
