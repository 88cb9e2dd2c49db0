// The perf figures: samples of the last ten seconds and their summary.
#include "Server/World/PerfMonitor.h"
#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

// All fields stay zero when a series has no samples, so an idle series reports 0 passes and 0 ms.
struct tSummary {
    size_t m_Count = 0;
    double m_Mean = 0, m_P99 = 0, m_Max = 0, m_Sum = 0;
};

template <typename Samples>
tSummary Summarise(const Samples& samples) {
    tSummary summary;
    std::vector<double> values;
    for (const auto& sample : samples)
        values.push_back(sample.m_Value);
    if (values.empty())
        return summary;
    // Values are copied and sorted on every report to find the p99 and the maximum.
    std::sort(values.begin(), values.end());
    summary.m_Count = values.size();
    for (double v : values)
        summary.m_Sum += v;
    summary.m_Mean = summary.m_Sum / static_cast<double>(values.size());
    // The p99 index is n*99/100, capped at the last index. For 250 samples that is index 247; for
    // 100 samples it is index 99, the maximum; for 50 samples it is 49, again the maximum.
    summary.m_P99 = values[std::min(values.size() - 1, values.size() * 99 / 100)];
    summary.m_Max = values.back();
    return summary;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The attribute lets the compiler check each format against its arguments; a line longer than 511
// characters is cut by vsnprintf.
std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

}  // namespace

// Samples are pushed in time order, so pruning from the front keeps each deque inside the window.
void CPerfMonitor::Add(std::deque<tSample>& samples, uint32_t now, double value) {
    samples.push_back({now, value});
    Prune(samples, now);
}

void CPerfMonitor::Prune(std::deque<tSample>& samples, uint32_t now) {
    // The unsigned subtraction stays right across the 32-bit millisecond wrap: now 5 and time
    // 4294967291 give 10. A sample exactly PERF_WINDOW_MS old is kept.
    while (!samples.empty() && now - samples.front().m_Time > PERF_WINDOW_MS)
        samples.pop_front();
}

std::vector<std::string> CPerfMonitor::Report(uint32_t now, const tPerfFigures& figures) {
    // A series that has had no new samples is pruned only here, so old samples cannot count in the
    // report.
    for (auto* pSamples : {&m_Passes, &m_Streaming, &m_Sync, &m_In, &m_Out})
        Prune(*pSamples, now);
    const double seconds = PERF_WINDOW_MS / 1000.0;
    tSummary passes = Summarise(m_Passes), streaming = Summarise(m_Streaming), sync = Summarise(m_Sync);
    tSummary in = Summarise(m_In), out = Summarise(m_Out);
    const Ferrox3D::tWorldCounters& c = figures.m_Counters;
    std::vector<std::string> lines;
    lines.push_back(Format("perf: last %.0f s", seconds));
    lines.push_back(Format("main loop: %zu passes, pass time mean %.3f ms, p99 %.3f ms, max %.3f ms", passes.m_Count,
                           passes.m_Mean, passes.m_P99, passes.m_Max));
    lines.push_back(Format("streaming rounds: %zu, mean %.3f ms, max %.3f ms", streaming.m_Count, streaming.m_Mean,
                           streaming.m_Max));
    lines.push_back(Format("sync rounds: %zu, mean %.3f ms, max %.3f ms", sync.m_Count, sync.m_Mean, sync.m_Max));
    // Rates divide by the full ten-second window even just after start, so early figures read low:
    // 250 incoming packets give 25.0/s. For the traffic series, m_Sum is bytes.
    lines.push_back(Format("packets in: %.1f/s, %.0f bytes/s; world packets out: %.1f/s, %.0f bytes/s",
                           static_cast<double>(in.m_Count) / seconds, in.m_Sum / seconds,
                           static_cast<double>(out.m_Count) / seconds, out.m_Sum / seconds));
    lines.push_back(Format("elements: %zu, joined clients: %zu", figures.m_Elements, figures.m_JoinedClients));
    // These counters come from the manager as totals and are not pruned by the window.
    lines.push_back(Format("bounds (since start): creation passes paced %llu, sync skipped for busy clients %llu, "
                           "slow clients disconnected %llu, records too long %llu",
                           static_cast<unsigned long long>(c.m_CreatePaced),
                           static_cast<unsigned long long>(c.m_SyncSkippedBusy),
                           static_cast<unsigned long long>(c.m_SlowClientsDropped),
                           static_cast<unsigned long long>(c.m_OversizedRecords)));
    lines.push_back(Format("sync records refused (since start): not from the syncer %llu, malformed %llu",
                           static_cast<unsigned long long>(c.m_SyncFromNonSyncer),
                           static_cast<unsigned long long>(c.m_SyncMalformed)));
    return lines;
}
