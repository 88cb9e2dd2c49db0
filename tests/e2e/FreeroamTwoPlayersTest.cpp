// Two players in the shipped freeroam example: each sees the other spawn and move, and a car one
// of them drives streams out of the other's world beyond the stream-out distance and back in
// within the stream-in distance, keeping its state in between.
#include <gtest/gtest.h>
#include <functional>
#include <tuple>
#include "ElementMessages.h"
#include "Multiplayer/NetObjectTypes.h"
#include "PlayerSession.h"
#include "ShippedResources.h"

using namespace KestroTest;
using TestClient::CTestClient;
using TestClient::tMirroredElement;

namespace {

// server.xml defaults of streamindistance and streamoutdistance, which the test leaves unset.
constexpr float STREAM_IN_DISTANCE = 100.0f;
constexpr float STREAM_OUT_DISTANCE = 200.0f;
constexpr uint32_t STREAM_INTERVAL_MS = 500;  // the shortest streaminterval, set below
// Long enough for two streaming rounds to have run after anything the server has read.
constexpr uint32_t TWO_STREAMING_ROUNDS_MS = 2 * STREAM_INTERVAL_MS + 200;
constexpr float SPAWN_POSITION[3] = {0, 0, 3};  // where freeroam's server.js spawns everyone
constexpr int32_t SPAWN_SKIN = 0;
constexpr int32_t CAR_MODEL = 411;  // none of the map's vehicles has it
constexpr int GAME = 1;

struct tPosition {
    float x, y, z;
};

bool IsAt(const tMirroredElement* pElement, const tPosition& at) {
    return pElement && pElement->m_Position[0] == at.x && pElement->m_Position[1] == at.y &&
           pElement->m_Position[2] == at.z;
}

// The parameter turns the network thread on.
class FreeroamTwoPlayers : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CopyShippedResource(m_Game.m_Process, FREEROAM_FILES));
        ASSERT_TRUE(m_Game.Start("<resources><resource src='freeroam'/></resources><streaminterval>" +
                                     std::to_string(STREAM_INTERVAL_MS) + "</streaminterval>",
                                 GetParam()))
            << Server().Output();
    }

    CServerProcess& Server() { return m_Game.m_Process; }

    // Waits while servicing both players, so neither times out while the other is watched.
    bool Wait(const std::function<bool()>& condition, uint32_t timeoutMs = CLIENT_WAIT_MS) {
        return m_pAnna->WaitFor(condition, timeoutMs, [this] { ServiceAll({m_pAnna.get(), m_pBen.get()}); });
    }

    // The player element of `owner` as `viewer` holds it, or null.
    static const tMirroredElement* PlayerOf(CTestClient& viewer, CTestClient& owner) {
        return viewer.Elements().Find(owner.Mirror().m_LocalPlayer);
    }

    const tMirroredElement* CarOf(CTestClient& viewer) { return viewer.Elements().Find(m_CarId); }

    void SendWalk(CTestClient& client, const tPosition& at, float heading) {
        TestClient::tPlayerSync sync;
        sync.m_Id = client.Mirror().m_LocalPlayer;
        sync.m_Position[0] = at.x, sync.m_Position[1] = at.y, sync.m_Position[2] = at.z;
        sync.m_Heading = heading;
        ASSERT_TRUE(client.Send(TestClient::BuildPlayerSync(GAME, sync), PACKET_CHANNEL_SYNC));
    }

    // What a driving client sends: its player in the driver's seat, then the car, both at `at`.
    void SendDrive(const tPosition& at) {
        TestClient::tPlayerSync driver;
        driver.m_Id = m_pAnna->Mirror().m_LocalPlayer;
        driver.m_Position[0] = at.x, driver.m_Position[1] = at.y, driver.m_Position[2] = at.z;
        driver.m_VehicleState = 3;
        driver.m_VehicleId = m_CarId;
        driver.m_Seat = 0;
        TestClient::tVehicleSync car;
        car.m_Id = m_CarId;
        car.m_Position[0] = at.x, car.m_Position[1] = at.y, car.m_Position[2] = at.z;
        car.m_Velocity[0] = 20;
        ASSERT_TRUE(m_pAnna->Send(TestClient::BuildPlayerSync(GAME, driver), PACKET_CHANNEL_SYNC));
        ASSERT_TRUE(m_pAnna->Send(TestClient::BuildVehicleSync(GAME, car), PACKET_CHANNEL_SYNC));
    }

    // A point on the x axis through Ben, `distance` away from him.
    tPosition FromBen(float distance) const { return {m_Ben.x + distance, m_Ben.y, m_Ben.z}; }

    CGameServer m_Game;
    std::unique_ptr<CTestClient> m_pAnna, m_pBen;
    tPosition m_Ben{-15, 5, 3};
    int32_t m_CarId = -1;
};

TEST_P(FreeroamTwoPlayers, SeeEachOtherSpawnMoveAndDriveOutOfAndBackIntoRange) {
    // Both spawn, and each holds the other's player where server.js put it, with its skin and name.
    m_pAnna = m_Game.Player("Anna");
    m_pBen = m_Game.Player("Ben");
    const tPosition spawn{SPAWN_POSITION[0], SPAWN_POSITION[1], SPAWN_POSITION[2]};
    ASSERT_TRUE(Wait([&] {
        return IsAt(PlayerOf(*m_pAnna, *m_pBen), spawn) && IsAt(PlayerOf(*m_pBen, *m_pAnna), spawn) &&
               IsAt(PlayerOf(*m_pAnna, *m_pAnna), spawn) && IsAt(PlayerOf(*m_pBen, *m_pBen), spawn);
    })) << Server().Output();
    for (auto [pViewer, pOwner, name] : {std::make_tuple(m_pAnna.get(), m_pBen.get(), "Ben"),
                                         std::make_tuple(m_pBen.get(), m_pAnna.get(), "Anna")}) {
        const tMirroredElement* pPlayer = PlayerOf(*pViewer, *pOwner);
        EXPECT_EQ(pPlayer->m_Type, Ferrox3D::ELEMENT_PLAYER);
        EXPECT_EQ(pPlayer->m_Model, SPAWN_SKIN);
        EXPECT_EQ(pPlayer->m_Name, name);
        EXPECT_EQ(pPlayer->m_Syncer, pOwner->GetIndex());
    }

    // Each one's walk reaches the other through the sync rounds.
    const tPosition anna{20, 10, 3};
    SendWalk(*m_pAnna, anna, 1.0f);
    SendWalk(*m_pBen, m_Ben, -0.5f);
    EXPECT_TRUE(Wait([&] {
        const tMirroredElement* pAnna = PlayerOf(*m_pBen, *m_pAnna);
        const tMirroredElement* pBen = PlayerOf(*m_pAnna, *m_pBen);
        return IsAt(pAnna, anna) && pAnna->m_Heading == 1.0f && IsAt(pBen, m_Ben) && pBen->m_Heading == -0.5f;
    })) << Server().Output();

    // Anna's /car reaches both of them; she gets in as its driver, which both are told.
    ASSERT_TRUE(m_pAnna->SendCommand("car", std::to_string(CAR_MODEL)));
    ASSERT_TRUE(Wait([&] {
        for (const auto& [id, element] : m_pAnna->Elements().m_Elements)
            if (element.m_Type == Ferrox3D::ELEMENT_VEHICLE && element.m_Model == CAR_MODEL)
                m_CarId = id;
        return m_CarId >= 0 && CarOf(*m_pBen) != nullptr;
    })) << Server().Output();
    ASSERT_TRUE(m_pAnna->Send(
        TestClient::BuildPedVehicleAction(m_pAnna->Mirror().m_LocalPlayer, PED_ACTION_ENTER, m_CarId)));
    ASSERT_TRUE(Wait([&] {
        return m_pAnna->CountReceived(PACKET_PED_VEHICLE_ACTION) == 1 && m_pBen->CountReceived(PACKET_PED_VEHICLE_ACTION) == 1;
    })) << Server().Output();

    // Between the two distances Ben keeps the car, and its driver's sync reaches him.
    const tPosition between = FromBen((STREAM_IN_DISTANCE + STREAM_OUT_DISTANCE) / 2);
    SendDrive(between);
    EXPECT_TRUE(Wait([&] { return IsAt(CarOf(*m_pBen), between) && IsAt(PlayerOf(*m_pBen, *m_pAnna), between); }))
        << Server().Output();
    EXPECT_EQ(CarOf(*m_pBen)->m_Velocity[0], 20.0f);
    EXPECT_EQ(CarOf(*m_pBen)->m_Syncer, m_pAnna->GetIndex());
    EXPECT_FALSE(Wait([&] { return CarOf(*m_pBen) == nullptr; }, TWO_STREAMING_ROUNDS_MS));

    // Beyond the stream-out distance the car leaves Ben's world, and its driver with it.
    const tPosition far = FromBen(STREAM_OUT_DISTANCE + 50);
    SendDrive(far);
    EXPECT_TRUE(Wait([&] { return CarOf(*m_pBen) == nullptr && PlayerOf(*m_pBen, *m_pAnna) == nullptr; }))
        << Server().Output();
    EXPECT_NE(CarOf(*m_pAnna), nullptr);  // the driver keeps what it syncs

    // Coming back, it stays away until it is within the stream-in distance.
    SendDrive(between);
    EXPECT_FALSE(Wait([&] { return CarOf(*m_pBen) != nullptr; }, TWO_STREAMING_ROUNDS_MS));
    const tPosition near = FromBen(STREAM_IN_DISTANCE - 40);
    SendDrive(near);
    EXPECT_TRUE(Wait([&] {
        const tMirroredElement* pDriver = PlayerOf(*m_pBen, *m_pAnna);
        return IsAt(CarOf(*m_pBen), near) && IsAt(pDriver, near) && pDriver->m_VehicleId == m_CarId &&
               pDriver->m_VehicleState == 3 && pDriver->m_Seat == 0;
    })) << Server().Output();
    EXPECT_EQ(CarOf(*m_pBen)->m_Model, CAR_MODEL);

    // When Anna leaves, her player and the car server.js made for her leave Ben's world.
    const int32_t annasPlayer = m_pAnna->Mirror().m_LocalPlayer;
    m_pAnna->DisconnectTransport(0);
    EXPECT_TRUE(m_pBen->WaitFor(
        [&] { return CarOf(*m_pBen) == nullptr && m_pBen->Elements().Find(annasPlayer) == nullptr; }, CLIENT_WAIT_MS))
        << Server().Output();
    EXPECT_FALSE(Server().HasLine("Error")) << Server().Output();
    EXPECT_TRUE(m_pBen->IsConnected());
}

INSTANTIATE_TEST_SUITE_P(ThreadingModes, FreeroamTwoPlayers, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "NetworkThread" : "MainThread"; });

}  // namespace
