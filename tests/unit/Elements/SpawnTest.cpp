// Spawning players: the order of the steps, what the client receives when, and the client's player
// changing only when it really changes.
#include "Elements/ElementWorld.h"
#include "Support/LogCapture.h"

namespace element_test {
namespace {

// Notes the client's player id each time the event is raised.
class CSpawnWatcher : public CEventHandler {
public:
    // Records the client's m_PlayerId each time the event is raised, so a test can tell whether
    // the client's player was already set when the event fired.
    CSpawnWatcher(CNetMachine* pClient, std::vector<int32_t>& seen)
        : CEventHandler(nullptr, nullptr), m_pClient(pClient), m_Seen(seen) {}
    void Execute(CEvent*, const char*, CArgumentArray*) override { m_Seen.push_back(m_pClient->m_PlayerId); }

private:
    CNetMachine* m_pClient;
    // Held by reference, so the vector must outlive every raise of the event the watcher is
    // attached to.
    std::vector<int32_t>& m_Seen;
};

class SpawnTest : public ElementWorld {
protected:
    // The ids of the packets the client received, in order, from the given ones.
    std::vector<uint32_t> Order(int32_t client, std::initializer_list<uint32_t> ids) const {
        std::vector<uint32_t> order;
        // A record sent to client -1 is counted for every client, so broadcasts show up in each
        // client's order. Records whose id is not in the list are dropped, which leaves only the
        // relative order of the listed ids.
        for (const tSent& sent : m_Transport.m_Sent)
            if ((sent.m_Client == client || sent.m_Client == -1) &&
                std::find(ids.begin(), ids.end(), sent.m_Id) != ids.end())
                order.push_back(sent.m_Id);
        return order;
    }
};

TEST_F(SpawnTest, InDimensionMinusOneTheCreateRecordGoesOutDuringTheCall) {
    CNetMachine* pClient = AddClient(0);
    std::vector<int32_t> spawnedWith;
    m_Events.CreateEventType("OnPedSpawn", "", 1, false);
    // The watcher is attached before SpawnPlayer, so it sees the raise made during the call.
    m_Events.GetEventType("OnPedSpawn")->AddHandler(new CSpawnWatcher(pClient, spawnedWith));
    tSpawnRequest request;
    request.m_Position = {1, 2, 3};
    request.m_Heading = 0.5f;
    request.m_Skin = 7;
    request.m_Interior = 4;
    // With dimension -1 the create record goes out inside SpawnPlayer. The next test uses the
    // default request, where it does not.
    request.m_Dimension = -1;
    CServerPlayer* pPlayer = SpawnPlayer(m_Manager, pClient, request);
    ASSERT_NE(pPlayer, nullptr);
    // The player's create record must reach client 0 before the record that names it as the
    // client's player.
    EXPECT_EQ(Order(0, {PACKET_CREATE_ELEMENTS, PACKET_CLIENT_PLAYER}),
              (std::vector<uint32_t>{PACKET_CREATE_ELEMENTS, PACKET_CLIENT_PLAYER}));
    EXPECT_EQ(IdsTo(0, PACKET_CREATE_ELEMENTS), std::vector<int32_t>{pPlayer->GetId()});
    // The body is compared byte for byte, and its last field is the new player's id.
    EXPECT_EQ(Sent(PACKET_CLIENT_PLAYER)[0].m_Body, Bytes().U16(1).I32(0).I32(pPlayer->GetId()).Data());
    EXPECT_EQ(spawnedWith, std::vector<int32_t>{pPlayer->GetId()});  // raised once it is the client's player
    // The spawning client becomes the player's syncer, with the forced-syncer flag set.
    EXPECT_EQ(pPlayer->GetSyncer(), pClient);
    EXPECT_TRUE(pPlayer->HasFlag(NETOBJECT_FORCED_SYNCER));
    // The name comes from the client made by AddClient(0).
    EXPECT_EQ(pPlayer->GetName(), "client0");
    // The request's skin, interior and heading are read back from the player itself, while the
    // checks below require that no separate model, interior or position record was sent.
    EXPECT_EQ(pPlayer->GetModelIndex(), 7);
    EXPECT_EQ(pPlayer->GetInterior(), 4);
    EXPECT_EQ(pPlayer->GetHeading(), 0.5f);
    // Nothing about the element was announced before it had an id.
    EXPECT_TRUE(Sent(PACKET_PLAYER_POSITION).empty());
    EXPECT_TRUE(Sent(PACKET_ELEMENT_MODEL).empty());
    EXPECT_TRUE(Sent(PACKET_ELEMENT_INTERIOR).empty());
}

TEST_F(SpawnTest, InAnotherDimensionThePlayerArrivesWithTheNextStreamingPass) {
    CNetMachine* pClient = AddClient(0);
    tSpawnRequest request;
    // With the default request, no create record goes out during the call, yet the client's player
    // id is already set.
    CServerPlayer* pPlayer = SpawnPlayer(m_Manager, pClient, request);
    ASSERT_NE(pPlayer, nullptr);
    EXPECT_TRUE(IdsTo(0, PACKET_CREATE_ELEMENTS).empty());
    EXPECT_EQ(pClient->m_PlayerId, pPlayer->GetId());
    // The next streaming pass creates the player on its own client.
    m_Manager.StreamingRound();
    EXPECT_EQ(IdsTo(0, PACKET_CREATE_ELEMENTS), std::vector<int32_t>{pPlayer->GetId()});
}

TEST_F(SpawnTest, RespawningDeletesTheOldPlayerEverywhereBeforeTheNewOneIsMade) {
    CServerPlayer* pOld = AddPlayer(0);
    AddClient(1);
    // The object gives client 1 a second created element, so the last check shows that only the
    // old player is deleted there.
    Add<CServerObject>(ELEMENT_OBJECT, {1, 0, 0});
    // This pass creates the old player on client 1, so that client needs a delete record later.
    m_Manager.StreamingRound();
    const int32_t oldId = pOld->GetId();
    // Keeps the old player alive after it is unregistered, so its flags can still be read below.
    Strong<CServerPlayer> keep(pOld);
    // Cleared so that only the records caused by the respawn are checked.
    m_Transport.m_Sent.clear();
    tSpawnRequest request;
    request.m_Dimension = -1;
    CServerPlayer* pNew = SpawnPlayer(m_Manager, m_Machines.Get(0), request);
    ASSERT_NE(pNew, nullptr);
    EXPECT_NE(pNew->GetId(), oldId);
    EXPECT_FALSE(pOld->HasFlag(NETOBJECT_REGISTERED));
    // For client 0, the old player's delete must come before the new player's create.
    EXPECT_EQ(Order(0, {PACKET_DELETE_ELEMENTS, PACKET_CREATE_ELEMENTS}),
              (std::vector<uint32_t>{PACKET_DELETE_ELEMENTS, PACKET_CREATE_ELEMENTS}));
    // Client 1 receives a delete for the old player's id only, and the object is left alone.
    EXPECT_EQ(IdsTo(1, PACKET_DELETE_ELEMENTS), std::vector<int32_t>{oldId});
}

TEST_F(SpawnTest, SettingTheSamePlayerAgainSendsNothing) {
    CServerPlayer* pPlayer = AddPlayer(0);
    CNetMachine* pClient = m_Machines.Get(0);
    m_Transport.m_Sent.clear();
    // Setting the player the client already has sends nothing.
    SetClientPlayer(m_Manager, pClient, pPlayer);
    EXPECT_TRUE(Sent(PACKET_CLIENT_PLAYER).empty());
    // The first null is a change and sends one record; the second null is not a change and sends
    // nothing.
    SetClientPlayer(m_Manager, pClient, nullptr);
    SetClientPlayer(m_Manager, pClient, nullptr);
    ASSERT_EQ(Sent(PACKET_CLIENT_PLAYER).size(), 1u);
    // The last field is -1, the same value m_PlayerId holds for a client without a player in the
    // next test.
    EXPECT_EQ(Sent(PACKET_CLIENT_PLAYER)[0].m_Body, Bytes().U16(1).I32(0).I32(-1).Data());
}

TEST_F(SpawnTest, NonFiniteRequestsAndAFullWorldLeaveTheClientWithoutAPlayer) {
    CNetMachine* pClient = AddClient(0);
    tSpawnRequest request;
    // An infinite coordinate is refused before any registration is tried.
    request.m_Position = {std::numeric_limits<float>::infinity(), 0, 0};
    EXPECT_EQ(SpawnPlayer(m_Manager, pClient, request), nullptr);
    request.m_Position = {};
    // Taking every slot makes the next registration fail.
    for (size_t i = 0; i < NET_OBJECT_SLOTS; ++i)
        ASSERT_TRUE(m_Manager.RegisterNetObject(Make<CNetObject>(ELEMENT_MARKER)));
    // The capture starts after the slots are filled, so only the two failed spawns can add lines.
    LogCapture log;
    EXPECT_EQ(SpawnPlayer(m_Manager, pClient, request), nullptr);
    EXPECT_EQ(SpawnPlayer(m_Manager, pClient, request), nullptr);
    // Neither refused spawn gave the client a player.
    EXPECT_EQ(pClient->m_PlayerId, -1);
    // Once, with its reason.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Element not registered: all 16384 element slots are taken"});
}

TEST_F(SpawnTest, MovingAPlayerAnnouncesTheNewPositionToItsOwnClientToo) {
    CServerPlayer* pPlayer = AddPlayer(0);
    m_Manager.StreamingRound();
    m_Transport.m_Sent.clear();
    ASSERT_TRUE(pPlayer->SetPosition({7, 8, 9}));
    ASSERT_EQ(m_Transport.To(0, PACKET_PLAYER_POSITION).size(), 1u);
    EXPECT_EQ(m_Transport.To(0, PACKET_PLAYER_POSITION)[0].m_Body, Bytes().I32(pPlayer->GetId()).V(7, 8, 9).Data());
}

}  // namespace
}  // namespace element_test
