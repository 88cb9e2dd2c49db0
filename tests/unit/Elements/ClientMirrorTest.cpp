// The test client's element mirror against the real server elements, for every game: what the
// server sends is read back field by field, and the sync messages the client builds are accepted.
#include "ElementMirror.h"
#include "ElementMessages.h"
#include "Elements/ElementWorld.h"

namespace element_test {
namespace {

using TestClient::CElementMirror;
using TestClient::tMirroredElement;

// Each test runs once for each game id in the instantiation at the end of the file. ElementWorld
// supplies the manager, the client table and the recording transport, and this fixture adds a
// client-side mirror fed from what that transport recorded.
class ClientMirrorTest : public ElementWorld, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        // The server and the mirror get the same game id, so the mirror parses each record in the
        // layout the server wrote for that game.
        SetGame(GetParam());
        m_Mirror.m_Game = GetParam();
    }
    // Applies every message client 0 received since the last call; all must parse.
    void Deliver() {
        // m_Delivered persists between calls, so each recorded message is applied at most once.
        // Messages addressed to other clients are passed over and still counted, so a later call
        // never returns to them.
        for (; m_Delivered < m_Transport.m_Sent.size(); ++m_Delivered) {
            const tSent& sent = m_Transport.m_Sent[m_Delivered];
            // Only messages for client 0, or with client -1, reach the mirror.
            if (sent.m_Client != 0 && sent.m_Client != -1)
                continue;
            CMemoryStream stream(sent.m_Body.data(), sent.m_Body.size());
            CBinaryReader reader(&stream);
            // The message id decides how Apply parses the body. A false return fails the test and
            // names the id.
            EXPECT_TRUE(m_Mirror.Apply(sent.m_Id, reader)) << "message " << sent.m_Id;
        }
    }
    // Looks the element up by its server id. When the mirror lacks it, the expectation fails and a
    // static default record is returned, so the caller's field checks still run instead of
    // dereferencing null.
    const tMirroredElement& Mirrored(CNetObject* pElement) {
        const tMirroredElement* p = m_Mirror.Find(pElement->GetId());
        EXPECT_NE(p, nullptr) << pElement->GetId();
        static const tMirroredElement none;
        return p ? *p : none;
    }
    // Hands a message the client built to the server as client 0's.
    bool Receive(const TestClient::Bytes& message) {
        // Messages the client builds start with PACKET_HEADER_SIZE header bytes, and ReceiveSync
        // is given only the body after them. The message is assumed to be at least header-sized.
        CMemoryStream stream(message.data() + PACKET_HEADER_SIZE, message.size() - PACKET_HEADER_SIZE);
        // The sync is always attributed to the machine stored at index 0, whatever ids the message
        // carries.
        return m_Manager.ReceiveSync(m_Machines.Get(0), &stream);
    }

    CElementMirror m_Mirror;
    size_t m_Delivered = 0;
};

// Runs the client's whole view of one world. Nine elements are streamed to client 0 and read back
// from the mirror. Then state changes arrive as single messages, sync moves to client 1, and
// deleting the vehicle removes it and its ped from the mirror.
TEST_P(ClientMirrorTest, EveryElementTypeIsMirroredFromCreationToDeletion) {
    // The player stands at (1,1,0). The other elements sit at x 2 to 9, about 8 units away at
    // most, well inside the default stream-in distance of 100 that FactoryTest shows, so one
    // streaming round creates all of them on client 0.
    CServerPlayer* pPlayer = AddPlayer(0, {1, 1, 0});
    auto* pVehicle = Add<CServerVehicle>(ELEMENT_VEHICLE, {2, 0, 0});
    pVehicle->StoreModel(411);
    pVehicle->SetColours({3, 4, 5, 6});
    auto* pTrain = Add<CServerTrain>(ELEMENT_TRAIN, {3, 0, 0});
    // The train's syncer is client 0, set without forcing.
    pTrain->SetSyncer(m_Machines.Get(0), false);
    pTrain->m_Track = 2;
    pTrain->m_fTrackPosition = 12.5f;
    auto* pPed = Add<CServerPed>(ELEMENT_PED, {4, 0, 0});
    pPed->m_PedType = 21;
    auto* pBlip = Add<CServerBlip>(ELEMENT_BLIP, {5, 0, 0});
    pBlip->m_IconOrColour = 42;
    auto* pMarker = Add<CServerMarker>(ELEMENT_MARKER, {6, 0, 0});
    pMarker->m_fRadius = 3;
    auto* pPickup = Add<CServerPickup>(ELEMENT_PICKUP, {7, 0, 0});
    pPickup->m_Model = 1240;
    auto* pObject = Add<CServerObject>(ELEMENT_OBJECT, {8, 0, 0});
    auto* pBuilding = Add<CServerBuilding>(ELEMENT_BUILDING, {9, 0, 0});
    // The streaming round records the create packets, and Deliver applies them to the mirror.
    m_Manager.StreamingRound();
    Deliver();

    // Nine elements: player, vehicle, train, ped, blip, marker, pickup, object and building.
    EXPECT_EQ(m_Mirror.m_Elements.size(), 9u);
    EXPECT_EQ(Mirrored(pPlayer).m_Syncer, 0);
    EXPECT_EQ(Mirrored(pPlayer).m_Position[0], 1.0f);
    EXPECT_EQ(Mirrored(pVehicle).m_Model, 411);
    EXPECT_EQ(Mirrored(pVehicle).m_Colours, (std::array<uint32_t, 4>{3, 4, 5, 6}));
    // Health was never set, so this is the factory default of 1000 that FactoryTest checks.
    EXPECT_EQ(Mirrored(pVehicle).m_VehicleHealth, 1000.0f);
    EXPECT_EQ(Mirrored(pTrain).m_Track, 2);
    EXPECT_EQ(Mirrored(pTrain).m_TrackPosition, 12.5f);
    EXPECT_EQ(Mirrored(pPed).m_PedType, 21);
    EXPECT_EQ(Mirrored(pBlip).m_BlipIcon, 42u);
    EXPECT_EQ(Mirrored(pMarker).m_Radius, 3.0f);
    EXPECT_EQ(Mirrored(pPickup).m_PickupModel, 1240);
    EXPECT_EQ(Mirrored(pObject).m_Position[0], 8.0f);
    EXPECT_EQ(Mirrored(pBuilding).m_Position[0], 9.0f);

    // Each setter sends its own message while the element exists on client 0, and the single
    // Deliver below applies them all.
    pVehicle->SetRGBColours({0xFF010203u, 0xFF040506u, 0xFF000000u, 0xFF000000u});
    pVehicle->SetDoorsLocked(VEHICLE_LOCKED);
    pVehicle->SetEngine(true);
    pVehicle->Fix();
    pObject->SetModelIndex(1337);
    pObject->SetInterior(3);
    pPed->GiveWeapon(31, 90, true);
    pPed->SetVehicleEnteringState(pVehicle, 1, VEHICLE_STATE_IN_VEHICLE);
    pPlayer->SetPosition({1, 2, 3});
    pBlip->SetName("blip");
    pBlip->SetDimension(0);
    Deliver();
    // Mask 6 requires both bits 1 and 2 of the mirrored vehicle flags to be set after these
    // changes.
    EXPECT_EQ(Mirrored(pVehicle).m_VehicleFlags & 6u, 6u);
    EXPECT_EQ(Mirrored(pVehicle).m_Colours[0], 0xFF010203u);
    EXPECT_EQ(Mirrored(pVehicle).m_Locked, VEHICLE_LOCKED);
    // One Fix call gives a fix count of 1 in the mirror.
    EXPECT_EQ(Mirrored(pVehicle).m_Fixes, 1);
    EXPECT_EQ(Mirrored(pObject).m_Model, 1337);
    EXPECT_EQ(Mirrored(pObject).m_Interior, 3);
    // Each entry is weapon, ammunition and the active flag as 0 or 1.
    EXPECT_EQ(Mirrored(pPed).m_GivenWeapons, (std::vector<std::array<int32_t, 3>>{{31, 90, 1}}));
    EXPECT_EQ(Mirrored(pPed).m_VehicleId, pVehicle->GetId());
    EXPECT_EQ(Mirrored(pPlayer).m_Position[2], 3.0f);
    EXPECT_EQ(Mirrored(pBlip).m_Name, "blip");

    // The ped syncs through client 1 so client 0 receives its records and the occupied vehicle's.
    AddClient(1);
    // true forces the syncer, the same flag that DriverTest's AForcedVehicleSyncerStays relies on.
    pPed->SetSyncer(m_Machines.Get(1), true);
    pVehicle->SetSyncer(m_Machines.Get(1), true);
    pVehicle->SetOccupantSlot(1, pPed);
    // The field is written directly rather than through a setter, so the value reaches client 0
    // only through the vehicle record of the sync round.
    pVehicle->m_fHealth = 640;
    m_Manager.SyncRound();
    Deliver();
    EXPECT_EQ(Mirrored(pVehicle).m_VehicleHealth, 640.0f);
    EXPECT_EQ(Mirrored(pPed).m_Seat, 1);

    // The id is copied first, so the lookup after DestroyObject needs nothing from pVehicle.
    const int32_t vehicleId = pVehicle->GetId();
    m_Manager.DestroyObject(pVehicle, true, false);
    Deliver();
    // The delete packet removes the vehicle's entry, and Find returns null for it.
    EXPECT_EQ(m_Mirror.Find(vehicleId), nullptr);
    EXPECT_EQ(m_Mirror.Find(pPed->GetId()), nullptr);  // a ped without resource goes with its vehicle
}

// The test client's builders write player and vehicle sync for the current game, and Receive hands
// them to the server as client 0. Every field must arrive, and the malformed-sync counter must not
// move.
TEST_P(ClientMirrorTest, SyncMessagesTheClientBuildsAreAcceptedWholeByTheServer) {
    CServerPlayer* pPlayer = AddPlayer(0);
    auto* pVehicle = Add<CServerVehicle>(ELEMENT_VEHICLE, {2, 0, 0});
    m_Manager.StreamingRound();
    TestClient::tPlayerSync player;
    player.m_Id = pPlayer->GetId();
    player.m_Position[0] = 2;
    player.m_Heading = 1.5f;
    player.m_Health = 75;
    player.m_VehicleState = VEHICLE_STATE_IN_VEHICLE;
    player.m_VehicleId = pVehicle->GetId();
    player.m_Weapon = 22;
    player.m_Block = {1, 2, 3};
    // The counter is read before either message, so the check at the end shows neither was counted
    // as malformed.
    const uint64_t malformed = m_Manager.GetCounters().m_SyncMalformed;
    ASSERT_TRUE(Receive(TestClient::BuildPlayerSync(GetParam(), player)));
    EXPECT_EQ(pPlayer->GetHeading(), 1.5f);
    EXPECT_EQ(pPlayer->m_fHealth, 75.0f);
    EXPECT_EQ(pPlayer->GetWeapon(), 22);
    // Game 5 stores the three bytes as the native sync block; the other games store them as the
    // extra block.
    EXPECT_EQ(GetParam() == 5 ? pPlayer->GetNativeSyncBlock() : pPlayer->GetExtraBlock(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(pVehicle->GetOccupant(0), pPlayer);
    EXPECT_EQ(pVehicle->GetSyncer(), m_Machines.Get(0));  // the driver's client took the vehicle

    TestClient::tVehicleSync vehicle;
    vehicle.m_Id = pVehicle->GetId();
    vehicle.m_Position[1] = 9;
    vehicle.m_Health = 300;
    vehicle.m_DamageKind = 1;
    ASSERT_TRUE(Receive(TestClient::BuildVehicleSync(GetParam(), vehicle)));
    CVector3D position;
    pVehicle->GetPosition(position);
    // The vehicle was added at (2,0,0) and the record set only y = 9. The result (0,9,0) shows the
    // record replaces the whole position, including x.
    EXPECT_EQ(position, CVector3D(0, 9, 0));
    EXPECT_EQ(pVehicle->m_fHealth, 300.0f);
    // The game 5 vehicle record ends before the damage fields, as in RecordsTest, so the kind
    // stays 0 there.
    EXPECT_EQ(pVehicle->m_Damage.m_Kind, GetParam() == 5 ? 0 : 1);
    EXPECT_EQ(m_Manager.GetCounters().m_SyncMalformed, malformed);

    // Sync travels apart from deletions: a record for an element the client no longer holds is skipped.
    TestClient::Bytes late = TestClient::BuildVehicleSync(GetParam(), vehicle);
    // Strips the header just as Receive does, but feeds the body to the mirror instead of the
    // server.
    CMemoryStream stream(late.data() + PACKET_HEADER_SIZE, late.size() - PACKET_HEADER_SIZE);
    CBinaryReader reader(&stream);
    // Deliver is never called in this test, so the mirror does not hold the vehicle. Apply still
    // succeeds, skips the record and counts it as unheld.
    EXPECT_TRUE(m_Mirror.Apply(PACKET_ELEMENT_SYNC, reader));
    EXPECT_EQ(m_Mirror.Find(pVehicle->GetId()), nullptr);
    EXPECT_EQ(m_Mirror.m_UnheldSyncRecords, 1u);
}

// Game ids 1, 2, 3 and 5; RecordsTest names 5 as game D.
INSTANTIATE_TEST_SUITE_P(Games, ClientMirrorTest, ::testing::Values(1, 2, 3, 5));

}  // namespace
}  // namespace element_test
