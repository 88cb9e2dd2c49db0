// A short swarm against the real server with the freeroam example: every player joins, is spawned,
// walks and syncs, none is lost, and each one hears every other player's relayed records.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "PlayerSession.h"
#include "Swarm.h"

using namespace KestroTest;

namespace {
constexpr int SWARM_PLAYERS = 32;
constexpr uint32_t SWARM_SECONDS = 20;
// Every two points of the square are closer than the stream-in distance (100), so every player holds
// every other one.
constexpr float SWARM_AREA = 60;
}  // namespace

TEST(Swarm, ThirtyTwoPlayersWalkWithoutLossAndHearEachOther) {
    CGameServer game;
    CServerProcess& server = game.m_Process;
    for (const char* file : {"freeroam/meta.xml", "freeroam/server.js", "freeroam/freeroam.map"}) {
        server.WriteFile(std::string("resources/") + file, "");
        std::string command = std::string("cp '") + KESTRO_SOURCE_DIR + "/resources/" + file + "' '" +
                              server.PathOf(std::string("resources/") + file) + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }
    ASSERT_TRUE(game.Start("<maxplayers>" + std::to_string(SWARM_PLAYERS) +
                               "</maxplayers><resources><resource src='freeroam'/></resources>",
                           false))
        << server.Output();

    TestClient::tSwarmOptions options;
    options.m_Port = game.m_Port;
    options.m_Players = SWARM_PLAYERS;
    options.m_Seconds = SWARM_SECONDS;
    options.m_AreaSide = SWARM_AREA;
    TestClient::tSwarmReport report = TestClient::RunSwarm(options);

    ASSERT_TRUE(report.m_bOpened);
    EXPECT_EQ(report.m_Joined, SWARM_PLAYERS) << server.Output();
    EXPECT_EQ(report.m_Lost, 0) << server.Output();
    EXPECT_EQ(report.m_MalformedSyncs, 0u);
    ASSERT_EQ(report.m_SendersSeen.size(), static_cast<size_t>(SWARM_PLAYERS));
    for (size_t i = 0; i < report.m_SendersSeen.size(); ++i)
        EXPECT_EQ(report.m_SendersSeen[i], static_cast<size_t>(SWARM_PLAYERS - 1)) << "player " << i + 1;
    EXPECT_GT(report.m_Delays.Count(), 0u);
    EXPECT_TRUE(server.IsRunning()) << server.Output();
}
