// The perf figures: only the last ten seconds count, and the summary reads them right.
#include <gtest/gtest.h>
#include "Server/World/PerfMonitor.h"

// Reporting at 25000 counts only the last ten seconds, so the pass at 1000 drops out. The 100
// passes of 1 to 100 ms give a mean of 50.5 and a p99 and max of 100.
TEST(PerfMonitor, SummarisesTheLastTenSecondsOnly) {
    CPerfMonitor perf;
    perf.AddPass(1000, 500.0);  // falls out of the window
    for (int i = 1; i <= 100; ++i)
        perf.AddPass(20000 + static_cast<uint32_t>(i), static_cast<double>(i));
    perf.AddStreamingRound(25000, 2.5);
    // One packet carrying 1000 bytes over ten seconds reads as 0.1/s and 100 bytes/s. In the same
    // way, 4000 bytes out reads as 400 bytes/s.
    perf.AddIncoming(25000, 1000);
    perf.AddOutgoing(25000, 4000);
    tPerfFigures figures;
    figures.m_Elements = 12;
    figures.m_JoinedClients = 3;
    figures.m_Counters.m_SyncFromNonSyncer = 7;
    std::vector<std::string> lines = perf.Report(25000, figures);
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    EXPECT_NE(all.find("100 passes, pass time mean 50.500 ms, p99 100.000 ms, max 100.000 ms"), std::string::npos) << all;
    EXPECT_NE(all.find("streaming rounds: 1, mean 2.500 ms"), std::string::npos) << all;
    EXPECT_NE(all.find("packets in: 0.1/s, 100 bytes/s; world packets out: 0.1/s, 400 bytes/s"), std::string::npos) << all;
    EXPECT_NE(all.find("elements: 12, joined clients: 3"), std::string::npos) << all;
    EXPECT_NE(all.find("not from the syncer 7"), std::string::npos) << all;
}
