// Vehicles in a world with a client: colours, repair, lock and engine packets, sync only when
// occupied, removal with the peds inside, and a ped that exists only where its vehicle does.
#include "Elements/ElementWorld.h"
#include "Scripting/Resource.h"
#include "Server/VehicleColours.h"
#include "Support/LogCapture.h"

namespace element_test {
namespace {

class VehiclesTest : public ElementWorld {
protected:
    // Client 0's player at the origin and a vehicle beside it, created on the client.
    void SetUp() override {
        // The player is at the origin and the vehicle 5 units away, so the first streaming round
        // creates the vehicle on client 0.
        m_pPlayer = AddPlayer(0);
        m_pVehicle = Add<CServerVehicle>(ELEMENT_VEHICLE, {5, 0, 0});
        m_Manager.StreamingRound();
        ASSERT_TRUE(m_pVehicle->IsCreatedFor(0));
        // Cleared so each test sees only the packets it causes.
        m_Transport.m_Sent.clear();
    }
    // Collects the bodies of every sent record with this id, in send order, whatever client they
    // went to.
    std::vector<std::vector<uint8_t>> Bodies(uint32_t id) const {
        std::vector<std::vector<uint8_t>> bodies;
        for (const tSent& sent : Sent(id))
            bodies.push_back(sent.m_Body);
        return bodies;
    }

    CServerPlayer* m_pPlayer = nullptr;
    CServerVehicle* m_pVehicle = nullptr;
};

TEST_F(VehiclesTest, ColourPacketsCarryTheModeAndOnlyChangesAreSent) {
    const int32_t id = m_pVehicle->GetId();
    m_pVehicle->SetRGBColours({0xFF112233u, 0xFF445566u, 0xFF000000u, 0xFF000000u});
    // The repeat with equal colours sends nothing, so only one RGB record is expected.
    m_pVehicle->SetRGBColours({0xFF112233u, 0xFF445566u, 0xFF000000u, 0xFF000000u});
    // Switching to palette colours is a change. Its record carries mode byte 0 and four palette
    // bytes, while an RGB record carries mode byte 1 and four 32-bit colours. The repeat sends
    // nothing.
    m_pVehicle->SetColours({1, 2, 0, 0});
    m_pVehicle->SetColours({1, 2, 0, 0});
    // Slot 1 already holds 2, so this call sends nothing; setting slot 3 to 9 then sends the third
    // record.
    m_pVehicle->SetPaletteColour(1, 2);
    m_pVehicle->SetPaletteColour(3, 9);
    // Slot indices 4 and -1 are refused, which leaves 0 to 3 as the valid range.
    EXPECT_FALSE(m_pVehicle->SetPaletteColour(4, 9));
    EXPECT_FALSE(m_pVehicle->SetPaletteColour(-1, 9));
    EXPECT_EQ(Bodies(PACKET_VEHICLE_COLOURS),
              (std::vector<std::vector<uint8_t>>{
                  Bytes().I32(id).U8(1).U32(0xFF112233u).U32(0xFF445566u).U32(0xFF000000u).U32(0xFF000000u).Data(),
                  Bytes().I32(id).U8(0).U8(1).U8(2).U8(0).U8(0).Data(),
                  Bytes().I32(id).U8(0).U8(1).U8(2).U8(0).U8(9).Data(),
              }));
}

TEST_F(VehiclesTest, LockEngineAndFixAnnounceChangesOnly) {
    const int32_t id = m_pVehicle->GetId();
    // The doors are already unlocked, so the call returns true but sends nothing. Only the change
    // to 3 produces the single lock record.
    EXPECT_TRUE(m_pVehicle->SetDoorsLocked(VEHICLE_UNLOCKED));
    EXPECT_TRUE(m_pVehicle->SetDoorsLocked(3));
    EXPECT_TRUE(m_pVehicle->IsLocked());
    // A value of 7 is refused and leaves the status at 3.
    EXPECT_FALSE(m_pVehicle->SetDoorsLocked(7));
    EXPECT_FALSE(m_pVehicle->SetDoorsLocked(0x100 | 3));  // would read back as 3 in a byte
    EXPECT_EQ(m_pVehicle->GetLockedStatus(), 3);
    // The engine is already off, so only SetEngine(true) sends a record.
    m_pVehicle->SetEngine(false);
    m_pVehicle->SetEngine(true);
    // Fix restores health to 1000 but keeps the door damage, and its record holds only the vehicle
    // id.
    m_pVehicle->m_fHealth = 10;
    m_pVehicle->m_Damage.m_Doors[0] = 2;
    m_pVehicle->Fix();
    EXPECT_EQ(m_pVehicle->m_fHealth, 1000.0f);
    EXPECT_EQ(m_pVehicle->m_Damage.m_Doors[0], 2);
    EXPECT_EQ(Bodies(PACKET_VEHICLE_LOCK), (std::vector<std::vector<uint8_t>>{Bytes().I32(id).U8(3).Data()}));
    EXPECT_EQ(Bodies(PACKET_VEHICLE_ENGINE), (std::vector<std::vector<uint8_t>>{Bytes().I32(id).U8(1).Data()}));
    EXPECT_EQ(Bodies(PACKET_VEHICLE_FIX), (std::vector<std::vector<uint8_t>>{Bytes().I32(id).Data()}));
}

TEST_F(VehiclesTest, ModelChangesPickColoursFromTheTableWithoutAnnouncingThem) {
    CVehicleColours table;
    // A table with one line, for model 400. Subtracting 1 from sizeof leaves out the terminating
    // NUL.
    const char text[] = "400 12 34 56 78\n";
    CMemoryStream stream(text, sizeof(text) - 1);
    table.Load(&stream);
    tElementSettings settings;
    settings.m_pVehicleColours = &table;
    m_Manager.SetSettings(settings);
    // Changing the model takes the palette colours from the table and sends the model record, but
    // no colour record.
    m_pVehicle->SetModelIndex(400);
    EXPECT_EQ(m_pVehicle->GetPaletteColours(), (std::array<uint8_t, 4>{12, 34, 56, 78}));
    EXPECT_EQ(Bodies(PACKET_ELEMENT_MODEL),
              (std::vector<std::vector<uint8_t>>{Bytes().I32(m_pVehicle->GetId()).I32(400).Data()}));
    EXPECT_TRUE(Sent(PACKET_VEHICLE_COLOURS).empty());
    // The capture covers only the second model change.
    LogCapture log;
    // Model 401 has no row in the table, so the colours stay as they were and the message is
    // logged.
    m_pVehicle->SetModelIndex(401);
    EXPECT_EQ(m_pVehicle->GetPaletteColours(), (std::array<uint8_t, 4>{12, 34, 56, 78}));
    EXPECT_TRUE(log.Contains("Cannot randomise car colour 401!"));
}

TEST_F(VehiclesTest, AnEmptyVehicleSendsNoSync) {
    AddClient(1);
    // Client 1 syncs the vehicle, and the move gives the sync round something to send.
    m_pVehicle->SetSyncer(m_Machines.Get(1), true);
    m_pVehicle->SetPosition({6, 0, 0});
    m_Manager.SyncRound();
    // While the vehicle is empty, CanSendSync is false and no sync reaches client 0.
    EXPECT_TRUE(IdsTo(0, PACKET_ELEMENT_SYNC).empty());
    EXPECT_FALSE(m_pVehicle->CanSendSync());
    // Both sides are set, the player's state and the vehicle's occupant slot. After that, the sync
    // round sends the vehicle to client 0.
    ASSERT_TRUE(m_pPlayer->SetVehicleEnteringState(m_pVehicle, 1, VEHICLE_STATE_IN_VEHICLE));
    m_pVehicle->SetOccupantSlot(1, m_pPlayer);
    EXPECT_TRUE(m_pVehicle->CanSendSync());
    m_Manager.SyncRound();
    EXPECT_EQ(IdsTo(0, PACKET_ELEMENT_SYNC), std::vector<int32_t>{m_pVehicle->GetId()});
}

TEST_F(VehiclesTest, RemovalTakesPlayersAndResourcePedsOutAndDestroysOtherPeds) {
    Strong<CResource> pResource = Strong<CResource>::Adopt(new CResource(nullptr, "test"));
    auto* pPassenger = Add<CServerPed>(ELEMENT_PED, {4, 0, 0});
    auto* pResourcePed = Add<CServerPed>(ELEMENT_PED, {4, 0, 0});
    auto* pEntering = Add<CServerPed>(ELEMENT_PED, {4, 0, 0});
    // Setting a resource makes this ped a resource ped. On removal it is treated like the player
    // rather than like the plain passenger.
    pResourcePed->SetResource(pResource);
    ASSERT_TRUE(m_pPlayer->SetVehicleEnteringState(m_pVehicle, 0, VEHICLE_STATE_IN_VEHICLE));
    ASSERT_TRUE(pPassenger->SetVehicleEnteringState(m_pVehicle, 1, VEHICLE_STATE_IN_VEHICLE));
    ASSERT_TRUE(pResourcePed->SetVehicleEnteringState(m_pVehicle, 2, VEHICLE_STATE_IN_VEHICLE));
    ASSERT_TRUE(pEntering->SetVehicleEnteringState(m_pVehicle, 3, VEHICLE_STATE_ENTERING));
    // The ids are saved before removal, because the removal destroys the vehicle and the
    // passenger.
    const int32_t passengerId = pPassenger->GetId(), vehicleId = m_pVehicle->GetId();
    m_Transport.m_Sent.clear();

    // The player and the resource ped are taken out and stay registered, while the plain passenger
    // is destroyed along with the vehicle.
    ASSERT_TRUE(m_Manager.DestroyObject(m_pVehicle, true, false));

    EXPECT_EQ(m_pPlayer->GetVehicleId(), -1);
    EXPECT_EQ(pResourcePed->GetVehicleId(), -1);
    EXPECT_TRUE(m_pPlayer->HasFlag(NETOBJECT_REGISTERED));
    EXPECT_TRUE(pResourcePed->HasFlag(NETOBJECT_REGISTERED));
    EXPECT_FALSE(pPassenger->HasFlag(NETOBJECT_REGISTERED));
    EXPECT_EQ(pEntering->GetVehicleId(), vehicleId);  // entering or exiting peds are left alone
    EXPECT_TRUE(pEntering->HasFlag(NETOBJECT_REGISTERED));
    bool playerOut = false;
    // The player's exit is announced with vehicle id -1 and two zero bytes. Other state records
    // may also be present, so any one match passes.
    for (const tSent& sent : Sent(PACKET_PED_VEHICLE_STATE))
        playerOut |= sent.m_Body == Bytes().I32(m_pPlayer->GetId()).I32(-1).U8(0).U8(0).Data();
    EXPECT_TRUE(playerOut);
    // Client 0 gets one delete record that lists the vehicle and then the passenger; the player
    // and the resource ped are not in it.
    EXPECT_EQ(IdsTo(0, PACKET_DELETE_ELEMENTS), (std::vector<int32_t>{vehicleId, passengerId}));
}

TEST_F(VehiclesTest, PedsDestroyedAlongWithAnotherPedInsideAreSkippedSafely) {
    auto* pFirst = Make<CServerPed>(ELEMENT_PED);
    auto* pChild = Make<CServerPed>(ELEMENT_PED);
    // The peds are made with Make and registered by hand so the parent link can be set before they
    // enter the vehicle.
    ASSERT_TRUE(m_Manager.RegisterNetObject(pFirst));
    ASSERT_TRUE(m_Manager.RegisterNetObject(pChild));
    ASSERT_TRUE(pChild->SetParent(pFirst));
    ASSERT_TRUE(pFirst->SetVehicleEnteringState(m_pVehicle, 1, VEHICLE_STATE_IN_VEHICLE));
    ASSERT_TRUE(pChild->SetVehicleEnteringState(m_pVehicle, 2, VEHICLE_STATE_IN_VEHICLE));
    m_Kept.clear();  // only the world holds them now
    // Destroying the vehicle removes pFirst, and pChild goes with its parent. The walk over the
    // vehicle's peds therefore meets a ped that is already gone and must pass over it.
    ASSERT_TRUE(m_Manager.DestroyObject(m_pVehicle, true, false));
    // Only the player is left: the vehicle and both peds are gone.
    EXPECT_EQ(m_Manager.GetObjectCount(), 1u);  // the player
}

TEST_F(VehiclesTest, APedInAVehicleExistsOnAClientOnlyWhileTheVehicleDoes) {
    auto* pPed = Add<CServerPed>(ELEMENT_PED, {1, 0, 0});
    ASSERT_TRUE(pPed->SetVehicleEnteringState(m_pVehicle, 1, VEHICLE_STATE_IN_VEHICLE));
    pPed->SetExistsFor(m_Machines.Get(0), false);  // its own exists bit does not matter now
    // Streaming follows the vehicle, so the ped is created on client 0 even though its own exists
    // bit is false.
    m_Manager.StreamingRound();
    EXPECT_TRUE(pPed->IsCreatedFor(0));
    // The vehicle drives away: it and its ped leave the client.
    m_pVehicle->SetPosition({5000, 0, 0});
    m_Manager.StreamingRound();
    EXPECT_FALSE(m_pVehicle->IsCreatedFor(0));
    EXPECT_FALSE(pPed->IsCreatedFor(0));
    // Out of the vehicle, the general rule holds again (here: its own exists bit).
    ASSERT_TRUE(pPed->SetVehicleEnteringState(nullptr, 0, VEHICLE_STATE_ON_FOOT));
    // Out of the vehicle and with its exists bit set again, the ped is created again.
    pPed->SetExistsFor(m_Machines.Get(0), true);
    m_Manager.StreamingRound();
    EXPECT_TRUE(pPed->IsCreatedFor(0));
}

TEST_F(VehiclesTest, RemovalFindsItsPedsWithoutWalkingTheWorld) {
    // These 200 peds are in no vehicle, so the lookup must return only the one ped that names this
    // vehicle.
    for (int i = 0; i < 200; ++i)
        Add<CServerPed>(ELEMENT_PED, {float(i), 50, 0});
    auto* pInside = Add<CServerPed>(ELEMENT_PED, {4, 0, 0});
    ASSERT_TRUE(pInside->SetVehicleEnteringState(m_pVehicle, 1, VEHICLE_STATE_IN_VEHICLE));
    EXPECT_EQ(m_Manager.GetPedsNaming(m_pVehicle->GetId()), (std::vector<CServerPed*>{pInside}));
    // Leaving the vehicle removes the ped from the lookup at once.
    ASSERT_TRUE(pInside->SetVehicleEnteringState(nullptr, 1, VEHICLE_STATE_ON_FOOT));
    EXPECT_TRUE(m_Manager.GetPedsNaming(m_pVehicle->GetId()).empty());
}

}  // namespace
}  // namespace element_test
