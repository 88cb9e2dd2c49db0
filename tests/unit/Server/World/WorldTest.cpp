// The world state on a fake millisecond clock: what each client receives at join, every frame and
// every ten seconds, and how the sync switches and the game change that.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Support/LogCapture.h"
#include "Engine/BinaryIO.h"
#include "Multiplayer/NetMachine.h"
#include "Network/Packet.h"
#include "Server/World/World.h"

using namespace Ferrox3D;

namespace {

struct tSent {
    int32_t client;
    uint32_t id;
    std::vector<uint8_t> body;
};

class CRecordingClients : public IWorldClients {
public:
    void ForEachGameClient(const std::function<void(CNetMachine&)>& visit) override {
        for (CNetMachine* pClient : m_Clients)
            visit(*pClient);
    }
    void Send(CNetMachine& client, const Packet& packet) override {
        const uint8_t* pBytes = packet.GetBytes();
        m_Sent.push_back({client.GetIndex(), packet.GetId(),
                          std::vector<uint8_t>(pBytes + PACKET_HEADER_SIZE, pBytes + packet.GetSize())});
    }
    std::vector<uint32_t> Ids() const {
        std::vector<uint32_t> ids;
        for (const tSent& sent : m_Sent)
            ids.push_back(sent.id);
        return ids;
    }
    size_t Count(uint32_t id) const {
        size_t count = 0;
        for (const tSent& sent : m_Sent)
            count += sent.id == id;
        return count;
    }
    std::vector<CNetMachine*> m_Clients;
    std::vector<tSent> m_Sent;
};

class WorldStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int32_t i = 0; i < 2; ++i) {
            m_Machines[i].m_Index = i;
            m_Machines[i].m_Game = GAME_URBO_A;
            m_Clients.m_Clients.push_back(&m_Machines[i]);
        }
    }
    // Frames of 50 ms of real time, as the main loop would run them.
    void RunFrames(int count) {
        for (int i = 0; i < count; ++i) {
            m_Now += 50;
            m_World.Process(0.05);
        }
    }

    uint32_t m_Now = 1000;
    CRecordingClients m_Clients;
    CNetMachine m_Machines[2];
    CWorld m_World{m_Clients, tWorldSettings{}, [this] { return m_Now; }};
};

}  // namespace

TEST_F(WorldStateTest, AJoiningClientGetsTheWholeStateInOrder) {
    m_World.Configure(tWorldSettings{}, 2.0);
    m_World.SetHour(13);
    m_World.SetMinute(45);
    m_World.SetWeather(7, false);
    RunFrames(1);
    m_Clients.m_Sent.clear();
    m_World.SendJoinBundle(m_Machines[1]);
    ASSERT_EQ(m_Clients.Ids(), (std::vector<uint32_t>{PACKET_WORLD_MINUTE_DURATION, PACKET_WORLD_CLOCK,
                                                       PACKET_WORLD_WEATHER, PACKET_WORLD_TIMER, PACKET_BRIDGE_STATE}));
    const auto& sent = m_Clients.m_Sent;
    EXPECT_EQ(sent[0].body, (std::vector<uint8_t>{0xD0, 0x07, 0, 0}));  // 2000 ms per minute
    EXPECT_EQ(sent[1].body[0], 13);
    EXPECT_EQ(sent[1].body[1], 45);
    EXPECT_EQ(sent[2].body, (std::vector<uint8_t>{1, 7}));  // forced for a newcomer
    EXPECT_EQ(sent[3].body, (std::vector<uint8_t>{50, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sent[4].body, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));
    for (const tSent& one : sent)
        EXPECT_EQ(one.client, 1);
}

// Changes go out at the next frame; every ten seconds the timer, clock and weather go to everyone.
TEST_F(WorldStateTest, ChangesAndTheTenSecondResync) {
    RunFrames(1);
    EXPECT_TRUE(m_Clients.m_Sent.empty());
    m_World.SetWeather(3, true);
    RunFrames(1);
    ASSERT_EQ(m_Clients.Ids(), (std::vector<uint32_t>{PACKET_WORLD_WEATHER, PACKET_WORLD_WEATHER}));
    EXPECT_EQ(m_Clients.m_Sent[0].body, (std::vector<uint8_t>{1, 3}));
    m_Clients.m_Sent.clear();
    RunFrames(197);  // 9.95 seconds since the start: not yet
    EXPECT_TRUE(m_Clients.m_Sent.empty());
    RunFrames(4);    // past 10 seconds
    EXPECT_EQ(m_Clients.Ids(), (std::vector<uint32_t>{PACKET_WORLD_TIMER, PACKET_WORLD_TIMER, PACKET_WORLD_CLOCK,
                                                       PACKET_WORLD_CLOCK, PACKET_WORLD_WEATHER, PACKET_WORLD_WEATHER}));
    m_Clients.m_Sent.clear();
    RunFrames(190);
    EXPECT_TRUE(m_Clients.m_Sent.empty());
    EXPECT_EQ(m_World.GetElapsedMilliseconds(), 393 * 50);
}

TEST_F(WorldStateTest, SyncSwitchesAndTheGameDecideWhatIsSent) {
    m_World.Configure({false, false, GAME_URBO_A}, 1.0);
    m_World.SetHour(5);
    m_World.SetWeather(2, false);
    RunFrames(220);
    EXPECT_EQ(m_Clients.Count(PACKET_WORLD_CLOCK), 0u);
    EXPECT_EQ(m_Clients.Count(PACKET_WORLD_WEATHER), 0u);
    EXPECT_EQ(m_Clients.Count(PACKET_WORLD_TIMER), 2u);  // the timer always goes out

    m_Clients.m_Sent.clear();
    m_World.SetBridgeEnabled(true);
    ASSERT_EQ(m_Clients.Count(PACKET_BRIDGE_STATE), 2u);
    EXPECT_EQ(m_Clients.m_Sent[0].body[0], static_cast<uint8_t>(220 * 50));
    EXPECT_TRUE(m_World.IsBridgeEnabled());
    m_World.SetBridgeEnabled(false);
    EXPECT_EQ(m_World.GetBridgeValue(), 0);

    // The bridge exists only in game A; another game's client gets everything else.
    LogCapture log;
    m_Clients.m_Sent.clear();
    m_Machines[0].m_Game = GAME_URBO_B;
    m_World.SendJoinBundle(m_Machines[0]);
    EXPECT_EQ(m_Clients.Ids(), (std::vector<uint32_t>{PACKET_WORLD_MINUTE_DURATION, PACKET_WORLD_TIMER}));
    size_t assertions = 0;
    for (const std::string& line : log.Lines())
        assertions += line.find("pClient->m_GameId == m_pManager->m_pServer->m_GameId") != std::string::npos;
    EXPECT_EQ(assertions, 5u);  // reported by every send, and sent all the same
}

TEST_F(WorldStateTest, MinuteDurationGoesOutAtOnceAndClampsToItsField) {
    m_World.SetMinuteDuration(1.5);
    ASSERT_EQ(m_Clients.Count(PACKET_WORLD_MINUTE_DURATION), 2u);
    EXPECT_EQ(m_Clients.m_Sent[0].body, (std::vector<uint8_t>{0xDC, 0x05, 0, 0}));  // 1500
    m_Clients.m_Sent.clear();
    m_World.SetMinuteDuration(1e12);
    EXPECT_EQ(m_Clients.m_Sent[0].body, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x7F}));
}

// The millisecond clock wraps after 49 days; the timer keeps counting through it.
TEST_F(WorldStateTest, TimerCountsThroughTheMillisecondWrap) {
    m_Now = UINT32_MAX - 20;
    CWorld world(m_Clients, tWorldSettings{}, [this] { return m_Now; });
    m_Now += 50;
    world.Process(0.05);
    EXPECT_EQ(world.GetElapsedMilliseconds(), 50);
}
