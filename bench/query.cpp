// Cost of a query datagram on the thread that services the game port: a throttled request (the
// flood case) and a refused one, against answering every request in full (the unlimited responder),
// plus the main loop's snapshot copy of a full server.
#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>
#include "Engine/Limits.h"
#include "Network/NetEvents.h"
#include "Server/OmbraGameProtocolHandler.h"
#include "Server/Query/QueryReply.h"

namespace {

const std::vector<uint8_t> FULL_REQUEST = {0xFF, 0xFF, 'Z', 'G', 'P', 0, 1, 1, 0x0F, 0x7F, 0, 3};

class CBenchSocket : public CNetSocket {
public:
    explicit CBenchSocket(const std::vector<uint8_t>& datagram) : m_Datagram(datagram) {}
    const uint8_t* GetData(size_t& length) override {
        length = m_Datagram.size();
        return m_Datagram.data();
    }
    bool Send(const Packet&) override { return true; }
    bool SendBytes(const uint8_t*, size_t length) override {
        m_Sent += length;
        return true;
    }
    uint32_t GetSourceHost() const override { return 0x0100007F; }
    size_t m_Sent = 0;

private:
    const std::vector<uint8_t>& m_Datagram;
};

tQuerySnapshot FullServer() {
    tQuerySnapshot snapshot;
    snapshot.m_Title = "Kestro";
    snapshot.m_ServerName = std::string(63, 'n');
    snapshot.m_GameMode = std::string(63, 'm');
    for (int i = 0; i < 127; ++i)
        snapshot.m_Players.push_back({static_cast<uint8_t>(i), std::string(Ferrox3D::MAX_NICKNAME_LENGTH, 'p')});
    for (int i = 0; i < 300; ++i)
        snapshot.m_Rules.emplace_back("rule" + std::to_string(i), std::string(40, 'v'));
    return snapshot;
}

// The unlimited responder: every request gets a reply built from the snapshot.
void BM_AnswerEveryRequest(benchmark::State& state) {
    tQuerySnapshot snapshot = FullServer();
    tQueryRequest request{1, 0x0F, 0x7F, 3};
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteQueryReply(request, snapshot, Ferrox3D::QUERY_REPLY_LIMIT));
}
BENCHMARK(BM_AnswerEveryRequest);

// One address over its limit: the request is read and dropped.
void BM_ThrottledRequest(benchmark::State& state) {
    COmbraGameProtocolHandler handler;
    handler.SetSnapshot(std::make_shared<tQuerySnapshot>(FullServer()));
    CBenchSocket socket(FULL_REQUEST);
    for (int i = 0; i < 100; ++i)
        handler.ReceiveDatagram(&socket);  // spend the burst
    size_t before = socket.m_Sent;
    for (auto _ : state)
        benchmark::DoNotOptimize(handler.ReceiveDatagram(&socket));
    state.counters["answered_bytes"] = static_cast<double>(socket.m_Sent - before);
}
BENCHMARK(BM_ThrottledRequest);

void BM_MalformedRequest(benchmark::State& state) {
    COmbraGameProtocolHandler handler;
    std::vector<uint8_t> malformed(FULL_REQUEST.begin(), FULL_REQUEST.end() - 2);
    CBenchSocket socket(malformed);
    for (auto _ : state)
        benchmark::DoNotOptimize(handler.ReceiveDatagram(&socket));
}
BENCHMARK(BM_MalformedRequest);

// What the main loop pays each pass: a fresh snapshot of a full server handed over.
void BM_SnapshotRefresh(benchmark::State& state) {
    COmbraGameProtocolHandler handler;
    tQuerySnapshot live = FullServer();
    for (auto _ : state)
        handler.SetSnapshot(std::make_shared<tQuerySnapshot>(live));
}
BENCHMARK(BM_SnapshotRefresh);

}  // namespace
