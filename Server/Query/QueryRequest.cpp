// Reader of query requests: every field is checked against what remains before it is read.
#include "Server/Query/QueryRequest.h"
#include <cstring>

namespace {

// Every read fails instead of going past the end. m_Offset never exceeds m_Length, so the
// subtraction in Expect cannot wrap.
class CQueryReader {
public:
    CQueryReader(const uint8_t* pData, size_t length) : m_pData(pData), m_Length(length) {}
    bool Byte(uint8_t& value) {
        if (m_Offset >= m_Length)
            return false;
        value = m_pData[m_Offset++];
        return true;
    }
    bool Expect(const uint8_t* pBytes, size_t count) {
        // The length check comes before memcmp, so memcmp never reads beyond the datagram.
        if (m_Length - m_Offset < count || memcmp(m_pData + m_Offset, pBytes, count) != 0)
            return false;
        m_Offset += count;
        return true;
    }

private:
    const uint8_t* m_pData;
    size_t m_Length;
    size_t m_Offset = 0;
};

constexpr uint8_t QUERY_ROUTE[2] = {0xFF, 0xFF};

}  // namespace

bool IsQueryDatagram(const uint8_t* pData, size_t length) {
    // Only the two route bytes are tested here; the magic and version are checked in
    // ReadQueryRequest.
    return pData && length >= 2 && pData[0] == 0xFF && pData[1] == 0xFF;
}

bool ReadQueryRequest(const uint8_t* pData, size_t length, tQueryRequest& request) {
    if (!pData)
        return false;
    CQueryReader in(pData, length);
    uint8_t version = 0, ignored = 0;
    // Fields are read into a local copy, and request is assigned only on success. A rejected
    // datagram therefore leaves the caller's request unchanged.
    tQueryRequest read;
    if (!in.Expect(QUERY_ROUTE, sizeof(QUERY_ROUTE)) || !in.Expect(QUERY_MAGIC, sizeof(QUERY_MAGIC)) ||
        !in.Byte(version) || version != QUERY_VERSION || !in.Byte(read.m_Type))
        return false;
    // Other types carry no further fields and are accepted with the type alone.
    if (read.m_Type == QUERY_TYPE_INFORMATION) {
        if (!in.Byte(read.m_RequestFlags))
            return false;
        // Each optional byte is read only when its bit is set, in the order information, extra,
        // players. WriteQueryReply echoes sections in the same order.
        if ((read.m_RequestFlags & QUERY_REQUEST_INFORMATION) && !in.Byte(read.m_InformationFlags))
            return false;
        if ((read.m_RequestFlags & QUERY_REQUEST_EXTRA_BYTE) && !in.Byte(ignored))
            return false;
        if (read.m_RequestFlags & QUERY_REQUEST_PLAYERS) {
            if (!in.Byte(read.m_PlayerFlags))
                return false;
            // The player extra byte is read and discarded.
            if ((read.m_PlayerFlags & QUERY_PLAYER_EXTRA_BYTE) && !in.Byte(ignored))
                return false;
        }
    }
    request = read;
    return true;
}
