// Fuzzes the query responder with one datagram: the request reader, and the reply it writes from a
// busy snapshot, which must stay within the datagram cap and follow the layout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "Engine/Limits.h"
#include "Network/NetEvents.h"
#include "Server/OmbraGameProtocolHandler.h"
#include "Server/Query/QueryRequest.h"

namespace {

// Hands the handler the fuzz input as the received datagram, and checks each reply it sends
// instead of transmitting it.
class CFuzzSocket : public CNetSocket {
public:
    CFuzzSocket(const uint8_t* pData, size_t length) : m_pData(pData), m_Length(length) {}
    const uint8_t* GetData(size_t& length) override {
        length = m_Length;
        return m_pData;
    }
    bool Send(const Packet&) override { return false; }
    // Every reply must fit QUERY_REPLY_LIMIT, hold at least 8 bytes and start with two 0xFF bytes,
    // or the run aborts.
    bool SendBytes(const uint8_t* pData, size_t length) override {
        if (length > Ferrox3D::QUERY_REPLY_LIMIT || length < 8 || pData[0] != 0xFF || pData[1] != 0xFF)
            abort();
        return true;
    }
    uint32_t GetSourceHost() const override { return m_Length; }  // many sources: the rate table fills

private:
    const uint8_t* m_pData;
    size_t m_Length;
};

// The handler is built once per process and kept for all inputs, so its state carries across runs.
// The snapshot has 255-character names and 256 players and rules, with values up to 255
// characters, so replies are tested against the size cap.
COmbraGameProtocolHandler& Handler() {
    static COmbraGameProtocolHandler* pHandler = [] {
        auto* p = new COmbraGameProtocolHandler;
        auto pSnapshot = std::make_shared<tQuerySnapshot>();
        pSnapshot->m_Title = pSnapshot->m_ServerName = std::string(255, 'n');
        for (int i = 0; i < 256; ++i) {
            pSnapshot->m_Players.push_back({static_cast<uint8_t>(i), std::string(i % 40, 'p')});
            pSnapshot->m_Rules.emplace_back(std::string(i % 7, 'r'), std::string(i, 'v'));
        }
        p->SetSnapshot(pSnapshot);
        return p;
    }();
    return *pHandler;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size) {
    tQueryRequest request;
    // A request the reader accepts must also pass IsQueryDatagram; the reverse need not hold.
    bool bWellFormed = ReadQueryRequest(pData, size, request);
    if (bWellFormed && !IsQueryDatagram(pData, size))
        abort();
    CFuzzSocket socket(pData, size);
    // ReceiveDatagram must claim exactly the datagrams that IsQueryDatagram accepts for the same
    // bytes.
    if (Handler().ReceiveDatagram(&socket) != IsQueryDatagram(pData, size))
        abort();
    return 0;
}
