// Peds in vehicles: occupant slots from sync, the driver taking the vehicle's sync, the ped blocks,
// and the packets of vehicle state and weapons.
#include <climits>
#include "Elements/ElementWorld.h"

namespace element_test {
namespace {

// A ped sync record (games other than D) that names a vehicle, seat and state.
Bytes PedRecord(int32_t vehicleId, uint8_t seat, uint8_t state, bool withBlock = false) {
    // Layout, with byte offsets from NonFiniteSyncValuesAreRefused: id at 0; position at 4; a
    // vector at 16; velocity at 28; current heading at 40; heading at 44; health at 48; state at
    // 52; vehicle id at 53; seat at 57; weapon at 58. The second line carries ammunition at 60, a
    // 16-bit value, a byte, armour at 65 and a byte.
    Bytes b;
    b.I32(-1).V(5, 5, 0).V(0, 0, 0).V(0, 0, 0).F(0).F(0).F(100).U8(state).I32(vehicleId).U8(seat).U16(0);
    b.U16(0).U16(0).U8(0).F(0).U8(0);
    // The block flag is last. With a block, it is followed by a 16-bit length of 2 and the bytes
    // EE FF.
    return withBlock ? b.U8(1).U16(2).U8(0xEE).U8(0xFF) : b.U8(0);
}
Bytes PlayerRecord(int32_t vehicleId, uint8_t seat, uint8_t state) {
    // A player record is a ped record without a block, followed by the same extension fields as
    // RecordsTest's PlayerExtension, here with zero bytes.
    return PedRecord(vehicleId, seat, state).U16(0).Fill(0, 48).Fill(0, 4).U8(1).U16(4);
}

class PedsTest : public ElementWorld {};

// Naming a vehicle and seat in sync is enough to take the slot, whatever the state, and changing
// seats or leaving moves or clears the slot.
TEST_F(PedsTest, SyncEntersThePedInItsSeatWhileItNamesVehicleAndSeat) {
    auto* pVehicle = Add<CServerVehicle>(ELEMENT_VEHICLE);
    auto* pPed = Add<CServerPed>(ELEMENT_PED);
    ASSERT_TRUE(ReadSync(pPed, PedRecord(pVehicle->GetId(), 1, VEHICLE_STATE_ENTERING).Data()));
    EXPECT_EQ(pVehicle->GetOccupant(1), pPed);  // whatever the entering state
    EXPECT_EQ(pVehicle->GetOccupant(0), nullptr);
    // Another seat of the same vehicle: the old slot still points at the ped but no longer counts.
    ASSERT_TRUE(ReadSync(pPed, PedRecord(pVehicle->GetId(), 2, VEHICLE_STATE_IN_VEHICLE).Data()));
    EXPECT_EQ(pVehicle->GetOccupant(1), nullptr);
    EXPECT_EQ(pVehicle->GetOccupant(2), pPed);
    // Out of the vehicle.
    ASSERT_TRUE(ReadSync(pPed, PedRecord(-1, 2, VEHICLE_STATE_ON_FOOT).Data()));
    // A vehicle id of -1 releases the slot, leaving the vehicle with no occupant.
    EXPECT_EQ(pVehicle->GetOccupant(2), nullptr);
    EXPECT_FALSE(pVehicle->HasOccupant());
}

TEST_F(PedsTest, SeatsOutsideTheSlotsAreRefusedAtBothEnds) {
    auto* pVehicle = Add<CServerVehicle>(ELEMENT_VEHICLE);
    auto* pPed = Add<CServerPed>(ELEMENT_PED);
    // Slots run 0 to 8. Seat 8 is accepted, and lookups outside that range return null instead of
    // indexing out of bounds.
    ASSERT_TRUE(ReadSync(pPed, PedRecord(pVehicle->GetId(), 8, VEHICLE_STATE_IN_VEHICLE).Data()));
    EXPECT_EQ(pVehicle->GetOccupant(8), pPed);
    for (int32_t seat : {-1, 9, 255, INT_MIN, INT_MAX})
        EXPECT_EQ(pVehicle->GetOccupant(seat), nullptr) << seat;
    // A record with seat 9 stores the ids but takes no slot; a seat from a script is refused.
    ASSERT_TRUE(ReadSync(pPed, PedRecord(pVehicle->GetId(), 9, VEHICLE_STATE_IN_VEHICLE).Data()));
    // The seat read from the record is stored on the ped even though no slot exists for it.
    EXPECT_EQ(pPed->GetSeat(), 9);
    EXPECT_FALSE(pVehicle->HasOccupant());
    EXPECT_FALSE(pPed->SetVehicleEnteringState(pVehicle, 9, VEHICLE_STATE_IN_VEHICLE));
    // A state value of 5 is refused as well, even with a valid seat.
    EXPECT_FALSE(pPed->SetVehicleEnteringState(pVehicle, 0, 5));
    pVehicle->SetOccupantSlot(-1, pPed);  // ignored, not written out of bounds
    pVehicle->SetOccupantSlot(9, pPed);
}

TEST_F(PedsTest, NamingAnElementThatIsNoVehicleTakesNoSlot) {
    auto* pObject = Add<CServerObject>(ELEMENT_OBJECT);
    auto* pPed = Add<CServerPed>(ELEMENT_PED);
    // Both an existing non-vehicle element and an id with no element read successfully. The id is
    // stored on the ped, but no slot is taken.
    EXPECT_TRUE(ReadSync(pPed, PedRecord(pObject->GetId(), 0, VEHICLE_STATE_IN_VEHICLE).Data()));
    EXPECT_TRUE(ReadSync(pPed, PedRecord(12345, 0, VEHICLE_STATE_IN_VEHICLE).Data()));
    EXPECT_EQ(pPed->GetVehicleId(), 12345);
}

// The extra block is replaced on every record, so a record without one empties what an earlier
// record stored.
TEST_F(PedsTest, ARecordWithoutABlockClearsTheStoredOne) {
    auto* pPed = Add<CServerPed>(ELEMENT_PED);
    ASSERT_TRUE(ReadSync(pPed, PedRecord(-1, 0, 0, true).Data()));
    EXPECT_EQ(pPed->GetExtraBlock(), std::vector<uint8_t>({0xEE, 0xFF}));
    ASSERT_TRUE(ReadSync(pPed, PedRecord(-1, 0, 0, false).Data()));
    EXPECT_TRUE(pPed->GetExtraBlock().empty());
    // A length outside 1..1024 is no block, and nothing beyond the length is read.
    for (uint16_t length : {uint16_t(0), uint16_t(1025), uint16_t(65535)}) {
        // A block is stored first, so each length shows a bad length clearing it rather than
        // merely leaving it empty.
        ASSERT_TRUE(ReadSync(pPed, PedRecord(-1, 0, 0, true).Data()));
        Bytes record = PedRecord(-1, 0, 0);
        std::vector<uint8_t> bytes = record.Data();
        // The last byte was the block flag, 0; it becomes 1, followed by the little-endian length
        // with no data. For example, 1025 appends 0x01 0x04. ReadSync succeeds only if the reader
        // stops right after the length.
        bytes.back() = 1;
        bytes.push_back(static_cast<uint8_t>(length));
        bytes.push_back(static_cast<uint8_t>(length >> 8));
        EXPECT_TRUE(ReadSync(pPed, bytes)) << length;
        EXPECT_TRUE(pPed->GetExtraBlock().empty()) << length;
    }
}

// In game 5 the record head is followed directly by a 16-bit length and the native bytes, with no
// flag byte. A length of 3 is stored, while 0 and 2000 store nothing, so writing back gives length
// 0.
TEST_F(PedsTest, GameDNativeBlockFollowsTheSameRules) {
    SetGame(5);
    auto* pPed = Add<CServerPed>(ELEMENT_PED);
    Bytes head;
    head.I32(-1).V(0, 0, 0).V(0, 0, 0).V(0, 0, 0).F(0).F(0).F(100).U8(0).I32(-1).U8(0).U16(0);
    ASSERT_TRUE(ReadSync(pPed, Bytes(head).U16(3).U8(1).U8(2).U8(3).Data()));
    EXPECT_EQ(pPed->GetNativeSyncBlock().size(), 3u);
    ASSERT_TRUE(ReadSync(pPed, Bytes(head).U16(0).Data()));
    EXPECT_TRUE(pPed->GetNativeSyncBlock().empty());
    ASSERT_TRUE(ReadSync(pPed, Bytes(head).U16(2000).Data()));
    EXPECT_TRUE(pPed->GetNativeSyncBlock().empty());
    EXPECT_EQ(WrittenSync(pPed), Bytes(head).U16(0).Data());
}

// NaN is written at each float offset in turn. The read must fail, and the written sync must stay
// byte-identical to the fresh ped's, showing nothing was stored partly.
TEST_F(PedsTest, NonFiniteSyncValuesAreRefused) {
    auto* pPed = Add<CServerPed>(ELEMENT_PED);
    std::vector<uint8_t> good = PedRecord(-1, 0, 0).Data();
    const std::vector<uint8_t> before = WrittenSync(pPed);
    // Offsets of position x, opaque vector, velocity, current heading, heading, health, armour.
    for (size_t offset : {4u, 16u, 28u, 40u, 44u, 48u, 65u}) {
        std::vector<uint8_t> bad = good;
        const float nan = std::numeric_limits<float>::quiet_NaN();
        std::memcpy(&bad[offset], &nan, 4);
        EXPECT_FALSE(ReadSync(pPed, bad)) << offset;
        EXPECT_EQ(WrittenSync(pPed), before) << offset;
    }
}

class DriverTest : public ElementWorld {};

// Only seat 0 in the in-vehicle state moves the vehicle's sync from A to the player's client B.
// Passengers and the entering, other-entering and exiting states leave it with A. The cases run in
// order on one vehicle, and B takes it only at the last. Every case still takes the slot.
TEST_F(DriverTest, ADriverTakesItsVehiclesSyncPassengersAndEnteringPedsDoNot) {
    CNetMachine* pA = AddClient(0);
    CNetMachine* pB = AddClient(1);
    auto* pVehicle = Add<CServerVehicle>(ELEMENT_VEHICLE);
    pVehicle->SetSyncer(pA, false);
    auto* pPlayer = Add<CServerPlayer>(ELEMENT_PLAYER);
    pPlayer->SetSyncer(pB, true);
    struct {
        uint8_t seat, state;
        CNetMachine* syncer;
    } cases[] = {
        {1, VEHICLE_STATE_IN_VEHICLE, pA},
        {0, VEHICLE_STATE_ENTERING, pA},
        {0, VEHICLE_STATE_ENTERING_OTHER, pA},
        {0, VEHICLE_STATE_EXITING, pA},
        {0, VEHICLE_STATE_IN_VEHICLE, pB},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(ReadSync(pPlayer, PlayerRecord(pVehicle->GetId(), c.seat, c.state).Data()));
        EXPECT_EQ(pVehicle->GetSyncer(), c.syncer) << int(c.seat) << " " << int(c.state);
        EXPECT_EQ(pVehicle->GetOccupant(c.seat), pPlayer);
    }
    // Sync taken by a driver is not forced, so it can move again.
    EXPECT_FALSE(pVehicle->HasFlag(NETOBJECT_FORCED_SYNCER));
}

TEST_F(DriverTest, AForcedVehicleSyncerStays) {
    CNetMachine* pA = AddClient(0);
    CNetMachine* pB = AddClient(1);
    auto* pVehicle = Add<CServerVehicle>(ELEMENT_VEHICLE);
    pVehicle->SetSyncer(pA, true);
    auto* pPlayer = Add<CServerPlayer>(ELEMENT_PLAYER);
    pPlayer->SetSyncer(pB, true);
    ASSERT_TRUE(ReadSync(pPlayer, PlayerRecord(pVehicle->GetId(), 0, VEHICLE_STATE_IN_VEHICLE).Data()));
    // The vehicle was forced to A, so a driver on B does not take it.
    EXPECT_EQ(pVehicle->GetSyncer(), pA);
}

class PedPacketsTest : public ElementWorld {
protected:
    // A ped created on client 0 (its player stands beside it).
    CServerPed* PedOnClient() {
        // The player stands at the origin and the ped at (1,0,0), so one streaming round creates
        // the ped on client 0. The recorded sends are then cleared, so each test sees only its own
        // packets.
        AddPlayer(0);
        auto* pPed = Add<CServerPed>(ELEMENT_PED, {1, 0, 0});
        m_Manager.StreamingRound();
        EXPECT_TRUE(pPed->IsCreatedFor(0));
        m_Transport.m_Sent.clear();
        return pPed;
    }
};

// The body is ped id, vehicle id, the seat argument and the state's byte. Leaving sends vehicle -1
// and the seat argument 5, while GetSeat keeps the earlier 3.
TEST_F(PedPacketsTest, LeavingAVehicleSendsMinusOneAndTheSeatArgumentAndKeepsTheSeat) {
    CServerPed* pPed = PedOnClient();
    auto* pVehicle = Add<CServerVehicle>(ELEMENT_VEHICLE, {2, 0, 0});
    ASSERT_TRUE(pPed->SetVehicleEnteringState(pVehicle, 3, VEHICLE_STATE_IN_VEHICLE));
    ASSERT_TRUE(pPed->SetVehicleEnteringState(nullptr, 5, VEHICLE_STATE_ON_FOOT));
    EXPECT_EQ(pPed->GetSeat(), 3);
    EXPECT_EQ(pPed->GetVehicleId(), -1);
    std::vector<tSent> sent = Sent(PACKET_PED_VEHICLE_STATE);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].m_Body, Bytes().I32(pPed->GetId()).I32(pVehicle->GetId()).U8(3).U8(3).Data());
    EXPECT_EQ(sent[1].m_Body, Bytes().I32(pPed->GetId()).I32(-1).U8(5).U8(0).Data());
}

TEST_F(PedPacketsTest, EnteringMakesTheVehicleExistOnTheSyncersClientBeforeTheAnnouncement) {
    CServerPed* pPed = PedOnClient();
    pPed->SetSyncer(m_Machines.Get(0), true);
    // No streaming round runs after the vehicle is added, so client 0 lacks it until the entering
    // call creates it there.
    auto* pVehicle = Add<CServerVehicle>(ELEMENT_VEHICLE, {2, 0, 0});  // due, not yet streamed
    ASSERT_TRUE(pPed->SetVehicleEnteringState(pVehicle, 0, VEHICLE_STATE_ENTERING));
    std::vector<uint32_t> order;
    for (const tSent& sent : m_Transport.To(0, PACKET_CREATE_ELEMENTS))
        for (int32_t id : RecordIds(sent))
            EXPECT_EQ(id, pVehicle->GetId());
    // Keeps only create and vehicle-state packets in send order. The create must come first, so
    // the client knows the vehicle the announcement names.
    for (const tSent& sent : m_Transport.m_Sent)
        if (sent.m_Id == PACKET_CREATE_ELEMENTS || sent.m_Id == PACKET_PED_VEHICLE_STATE)
            order.push_back(sent.m_Id);
    EXPECT_EQ(order, (std::vector<uint32_t>{PACKET_CREATE_ELEMENTS, PACKET_PED_VEHICLE_STATE}));
}

TEST_F(PedPacketsTest, GiveWeaponStoresOnlyWhenActiveAndRefusesWhatSixteenBitsCannotHold) {
    CServerPed* pPed = PedOnClient();
    // An inactive give still sends a packet but leaves the current weapon at 0. Ammunition 65536
    // and weapon 70000 do not fit in 16 bits, so both are refused without a packet and ammunition
    // stays 500. The body is ped id, weapon, ammunition and the active byte.
    ASSERT_TRUE(pPed->GiveWeapon(31, 500, false));
    EXPECT_EQ(pPed->GetWeapon(), 0);
    ASSERT_TRUE(pPed->GiveWeapon(31, 500, true));
    EXPECT_EQ(pPed->GetWeapon(), 31);
    EXPECT_EQ(pPed->GetAmmunition(), 500);
    EXPECT_FALSE(pPed->GiveWeapon(31, 65536, true));
    EXPECT_FALSE(pPed->GiveWeapon(70000, 1, true));
    EXPECT_EQ(pPed->GetAmmunition(), 500);
    std::vector<tSent> sent = Sent(PACKET_PED_GIVE_WEAPON);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].m_Body, Bytes().I32(pPed->GetId()).I32(31).I32(500).U8(0).Data());
    EXPECT_EQ(sent[1].m_Body, Bytes().I32(pPed->GetId()).I32(31).I32(500).U8(1).Data());
}

}  // namespace
}  // namespace element_test
