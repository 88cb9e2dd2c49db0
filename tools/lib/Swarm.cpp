// Driving the swarm: one poll over every player's socket, servicing the ready ones (and each one at
// least every few milliseconds for the transport's own timers), and the three phases of a run.
#include "Swarm.h"
#include <poll.h>
#include <algorithm>
#include <memory>
#include "Engine/Limits.h"
#include "SwarmPlayer.h"

namespace TestClient {
namespace {

constexpr uint64_t IDLE_SERVICE_US = 5000;   // the longest a player's host goes without a service
constexpr uint64_t LEAVE_WAIT_US = 1000000;
constexpr uint64_t PROGRESS_US = 5000000;
constexpr int FIRST_LOOPBACK_HOST = 10;

std::string LocalAddressOf(const tSwarmOptions& options, int player) {
    if (!options.m_bSpreadLoopback || options.m_Host.rfind("127.", 0) != 0)
        return "";
    const int host = FIRST_LOOPBACK_HOST + player / static_cast<int>(Ferrox3D::MAX_PEERS_PER_ADDRESS);
    return "127.0." + std::to_string(host / 256) + "." + std::to_string(host % 256);
}

using tPlayers = std::vector<std::unique_ptr<CSwarmPlayer>>;

class CSwarmDriver {
public:
    CSwarmDriver(const tSwarmOptions& options, FILE* pProgress) : m_Options(options), m_pProgress(pProgress) {}

    tSwarmReport Run();

private:
    bool OpenAll();
    // Services until the condition holds or the deadline passes.
    template <typename Condition>
    void PumpUntil(uint64_t deadline, Condition done);
    void PumpOnce();
    int CountAt(CSwarmPlayer::eStage stage) const;
    int CountLost() const;
    void Progress(const char* phase);

    const tSwarmOptions& m_Options;
    FILE* m_pProgress;
    tSwarmCounters m_Counters;
    tPlayers m_Players;
    std::vector<pollfd> m_Polls;
    std::vector<uint64_t> m_LastService;
    uint64_t m_LastProgress = 0;
};

bool CSwarmDriver::OpenAll() {
    tWalkArea area;
    area.m_Side = m_Options.m_AreaSide;
    area.m_Speed = m_Options.m_Speed;
    for (int i = 0; i < m_Options.m_Players; ++i) {
        auto pPlayer = std::make_unique<CSwarmPlayer>(m_Options.m_Name + std::to_string(i + 1), m_Options.m_Game, area,
                                                      m_Options.m_Seed * 7919u + static_cast<uint32_t>(i), m_Counters);
        pPlayer->Client().SetLocalAddress(LocalAddressOf(m_Options, i));
        if (!pPlayer->Open(m_Options.m_Host.c_str(), m_Options.m_Port))
            return false;
        m_Polls.push_back({pPlayer->Client().GetSocket(), POLLIN, 0});
        m_Players.push_back(std::move(pPlayer));
    }
    m_LastService.assign(m_Players.size(), 0);
    return true;
}

void CSwarmDriver::PumpOnce() {
    // Wake for the sockets, and at least once per millisecond for the sync sends that fall due.
    poll(m_Polls.data(), m_Polls.size(), 1);
    const uint64_t now = m_Counters.NowMicroseconds();
    for (size_t i = 0; i < m_Players.size(); ++i) {
        if ((m_Polls[i].revents & POLLIN) == 0 && now - m_LastService[i] < IDLE_SERVICE_US &&
            !m_Players[i]->IsSyncDue(now))
            continue;
        m_LastService[i] = now;
        m_Players[i]->Service(now);
    }
}

template <typename Condition>
void CSwarmDriver::PumpUntil(uint64_t deadline, Condition done) {
    while (!done() && m_Counters.NowMicroseconds() < deadline) {
        PumpOnce();
        if (m_Counters.NowMicroseconds() - m_LastProgress >= PROGRESS_US)
            Progress("running");
    }
}

int CSwarmDriver::CountAt(CSwarmPlayer::eStage stage) const {
    return static_cast<int>(std::count_if(m_Players.begin(), m_Players.end(),
                                          [stage](const auto& p) { return p->GetStage() == stage; }));
}

int CSwarmDriver::CountLost() const {
    return static_cast<int>(
        std::count_if(m_Players.begin(), m_Players.end(), [](const auto& p) { return p->WasLost(); }));
}

void CSwarmDriver::Progress(const char* phase) {
    m_LastProgress = m_Counters.NowMicroseconds();
    if (!m_pProgress)
        return;
    fprintf(m_pProgress, "swarm %s: %d walking, %d lost, %d gone, %llu records\n", phase,
            CountAt(CSwarmPlayer::STAGE_WALKING), CountLost(), CountAt(CSwarmPlayer::STAGE_GONE),
            static_cast<unsigned long long>(m_Counters.m_Records));
    fflush(m_pProgress);
}

tSwarmReport CSwarmDriver::Run() {
    tSwarmReport report;
    report.m_Players = m_Options.m_Players;
    report.m_bOpened = OpenAll();
    if (!report.m_bOpened)
        return report;
    const int players = m_Options.m_Players;
    PumpUntil(m_Counters.NowMicroseconds() + m_Options.m_JoinTimeoutMs * 1000ull, [&] {
        return CountAt(CSwarmPlayer::STAGE_WALKING) + CountAt(CSwarmPlayer::STAGE_GONE) == players;
    });
    Progress("joined");
    report.m_Joined = CountAt(CSwarmPlayer::STAGE_WALKING);
    m_Counters.m_bMeasuring = true;
    const uint64_t start = m_Counters.NowMicroseconds();
    PumpUntil(start + m_Options.m_Seconds * 1000000ull, [] { return false; });
    m_Counters.m_bMeasuring = false;
    report.m_Seconds = static_cast<double>(m_Counters.NowMicroseconds() - start) / 1e6;
    report.m_Lost = CountLost();
    for (auto& pPlayer : m_Players) {
        report.m_SendersSeen.push_back(pPlayer->GetSendersSeen().size());
        report.m_SyncIntervalMs = std::max(report.m_SyncIntervalMs, pPlayer->GetSyncIntervalMs());
        pPlayer->Leave();
    }
    report.m_SyncMessages = m_Counters.m_SyncMessages;
    report.m_Records = m_Counters.m_Records;
    report.m_RelayedRecords = m_Counters.m_RelayedRecords;
    report.m_MalformedSyncs = m_Counters.m_MalformedSyncs;
    report.m_Delays = m_Counters.m_Delays;
    PumpUntil(m_Counters.NowMicroseconds() + LEAVE_WAIT_US,
              [&] { return CountAt(CSwarmPlayer::STAGE_GONE) == players; });
    return report;
}

}  // namespace

tSwarmReport RunSwarm(const tSwarmOptions& options, FILE* pProgress) {
    return CSwarmDriver(options, pProgress).Run();
}

void PrintSwarmReport(FILE* pOut, const tSwarmReport& report) {
    if (!report.m_bOpened) {
        fprintf(pOut, "swarm: cannot open the players' connections\n");
        return;
    }
    const double seconds = std::max(report.m_Seconds, 1e-6);
    size_t fewest = report.m_SendersSeen.empty() ? 0 : *std::min_element(report.m_SendersSeen.begin(), report.m_SendersSeen.end());
    fprintf(pOut,
            "players: %d joined of %d, %d lost\n"
            "run: %.1f s at sync interval %u ms\n"
            "received: %.0f sync messages/s, %.0f records/s (%.0f per player), %.0f new player records/s\n"
            "relay delay of a player's record: mean %.2f ms, p99 %.2f ms, max %.2f ms (%llu records)\n"
            "fewest other players heard by one player: %zu\n",
            report.m_Joined, report.m_Players, report.m_Lost, report.m_Seconds, report.m_SyncIntervalMs,
            static_cast<double>(report.m_SyncMessages) / seconds, static_cast<double>(report.m_Records) / seconds,
            static_cast<double>(report.m_Records) / seconds / std::max(report.m_Joined, 1),
            static_cast<double>(report.m_RelayedRecords) / seconds, report.m_Delays.MeanMs(),
            report.m_Delays.PercentileMs(0.99), report.m_Delays.MaxMs(),
            static_cast<unsigned long long>(report.m_RelayedRecords), fewest);
    if (report.m_MalformedSyncs > 0)
        fprintf(pOut, "malformed sync messages: %llu\n", static_cast<unsigned long long>(report.m_MalformedSyncs));
}

}  // namespace TestClient
