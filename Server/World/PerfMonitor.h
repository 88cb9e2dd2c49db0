// What the main loop cost over the last PERF_WINDOW_MS: pass times, round times and traffic, for
// the perf console command.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>
#include "Multiplayer/NetObjectMgr.h"

constexpr uint32_t PERF_WINDOW_MS = 10000;

struct tPerfFigures {
    size_t m_Elements = 0;
    size_t m_JoinedClients = 0;
    Ferrox3D::tWorldCounters m_Counters;
};

class CPerfMonitor {
public:
    void AddPass(uint32_t now, double milliseconds) { Add(m_Passes, now, milliseconds); }
    void AddStreamingRound(uint32_t now, double milliseconds) { Add(m_Streaming, now, milliseconds); }
    void AddSyncRound(uint32_t now, double milliseconds) { Add(m_Sync, now, milliseconds); }
    void AddIncoming(uint32_t now, size_t bytes) { Add(m_In, now, static_cast<double>(bytes)); }
    void AddOutgoing(uint32_t now, size_t bytes) { Add(m_Out, now, static_cast<double>(bytes)); }
    // The report's lines, one figure group each.
    std::vector<std::string> Report(uint32_t now, const tPerfFigures& figures);

private:
    struct tSample {
        uint32_t m_Time;
        double m_Value;
    };
    void Add(std::deque<tSample>& samples, uint32_t now, double value);
    void Prune(std::deque<tSample>& samples, uint32_t now);

    std::deque<tSample> m_Passes, m_Streaming, m_Sync, m_In, m_Out;
};
