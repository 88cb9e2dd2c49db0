// Create and sync records of every element type for every game, against byte fixtures written from
// the record layouts: what the server writes, and what it reads back and writes again unchanged.
#include <cmath>
#include <functional>
#include "Elements/ElementWorld.h"

namespace element_test {
namespace {

// The game ids the ClientMirrorTest instantiation runs.
constexpr int GAME_A = 1, GAME_B = 2, GAME_C = 3, GAME_D = 5;

Bytes PedSync(bool gameD) {
    Bytes b;
    // Shared head: id 5, position (1,2,3), a vector, velocity (1,0,0), current heading 0.5,
    // heading 0.75, health 80, state 3, no vehicle, seat 2 and weapon 31.
    b.I32(5).V(1, 2, 3).V(0.5f, 0.25f, 0).V(1, 0, 0).F(0.5f).F(0.75f).F(80).U8(3).I32(-1).U8(2).U16(31);
    // Game D ends with a 16-bit length of 4 and the native bytes.
    if (gameD)
        return b.U16(4).U8(0xD1).U8(0xD2).U8(0xD3).U8(0xD4);
    // The other games continue: ammunition 100, a 16-bit value, a byte, armour 50, a byte, then
    // block flag 1 with length 3 and bytes AA BB CC.
    return b.U16(100).U16(30).U8(1).F(50).U8(7).U8(1).U16(3).U8(0xAA).U8(0xBB).U8(0xCC);
}
// Appended after the ped record for players in games other than D.
Bytes PlayerExtension() { return Bytes().U16(9).Fill(0x11, 48).Fill(0x22, 4).U8(1).U16(4); }

// Packed damage states. Their decoding is checked field by field in
// DecodedFieldsOfThePedAndVehicleFixtures.
constexpr uint32_t AUTOMOBILE_BITS = 1u | 1u << 2 | 3u << 12 | 1u << 16 | 2u << 30;
// Two bits per wheel: wheel 0 takes bits 0-1 (value 1) and wheel 3 takes bits 6-7 (value 2), which
// decode to wheels {1,0,0,2}.
constexpr uint8_t AUTOMOBILE_WHEELS = 1 | 2 << 6;

Bytes VehicleSync(bool gameD, bool bike = false) {
    Bytes b;
    // Matrix at (1,2,3), velocity, turn velocity, a 32-bit value, health 750 and 12 filler bytes.
    // Game D stops here.
    b.Matrix(1, 2, 3).V(4, 5, 6).V(7, 8, 9).U32(1).F(750).Fill(0x33, 12);
    if (gameD)
        return b;
    // The other games go on with a byte and 4 bytes. Bikes then end with one packed byte and a
    // zero byte, and automobiles with the damage bits, the wheels, a byte and two floats.
    b.U8(1).Fill(0x44, 4);
    if (bike)
        return b.U8(2 | 1 << 2 | 3 << 4).U8(0);
    return b.U32(AUTOMOBILE_BITS).U8(AUTOMOBILE_WHEELS).U8(1).F(0.5f).F(0.25f);
}
// Model 7, two zero bytes, the engine flag, then a byte followed by four one-byte colours. The RGB
// case below writes its colours as four 32-bit values instead.
Bytes VehicleCreatePalette() { return Bytes().I32(7).U8(0).U8(0).U32(VEHICLE_FLAG_ENGINE).U8(2).U8(1).U8(2).U8(3).U8(4); }

struct tRecordCase {
    const char* name;
    int32_t mask;
    std::vector<int> games;
    // Each case's fixtures are the create record's tail after CommonCreate and the whole sync
    // record. An empty sync fixture means the type writes no sync bytes.
    std::function<void(CNetObject*)> setup;  // null: the fixture is only read and written back
    Bytes createTail;                        // after the common create record
    Bytes sync;
};

std::vector<tRecordCase> Cases() {
    const std::vector<int> all = {GAME_A, GAME_B, GAME_C, GAME_D}, notD = {GAME_A, GAME_B, GAME_C};
    // The entity setup writes model 7, interior 3 and opaque byte 9 into the create tail, and its
    // position into the matrix row. The physical setup adds velocity and turn velocity, which
    // follow the matrix in the sync record.
    auto entity = [](CNetObject* p) {
        auto* e = static_cast<CServerEntity*>(p);
        e->StoreModel(7);
        e->SetInterior(3);
        e->m_OpaqueCreateByte = 9;
        e->SetPosition({1, 2, 3});
    };
    auto physical = [entity](CNetObject* p) {
        entity(p);
        static_cast<CServerPhysical*>(p)->SetVelocity({4, 5, 6});
        static_cast<CServerPhysical*>(p)->SetTurnVelocity({7, 8, 9});
    };
    return {
        {"building", ELEMENT_BUILDING, all, entity, Bytes().I32(7).U8(3).U8(9), Bytes().Matrix(1, 2, 3)},
        {"object", ELEMENT_OBJECT, all, physical, Bytes().I32(7).U8(3).U8(9),
         Bytes().Matrix(1, 2, 3).V(4, 5, 6).V(7, 8, 9)},
        {"blip", ELEMENT_BLIP, all,
         [](CNetObject* p) {
             auto* b = static_cast<CServerBlip*>(p);
             b->SetPosition({1, 2, 3});
             // The options are written as one byte, 5 here, followed by the size and the 32-bit
             // icon or colour.
             b->m_Options = BLIP_OPTION_ICON | BLIP_OPTION_A;
             b->m_Size = 2;
             b->m_IconOrColour = 77;
         },
         Bytes().V(1, 2, 3).U8(5).U8(2).U32(77), Bytes().V(1, 2, 3)},
        {"marker", ELEMENT_MARKER, all,
         [](CNetObject* p) {
             p->SetPosition({1, 2, 3});
             // Markers and pickups have create fields only; their sync fixture is empty.
             static_cast<CServerMarker*>(p)->m_fRadius = 2.5f;
         },
         Bytes().V(1, 2, 3).F(2.5f), Bytes()},
        {"pickup", ELEMENT_PICKUP, all,
         [](CNetObject* p) {
             auto* k = static_cast<CServerPickup*>(p);
             k->SetPosition({1, 2, 3});
             k->m_Model = 1240;
             k->m_PickupType = 3;
             k->m_OpaqueValue = -5;
         },
         Bytes().V(1, 2, 3).I32(1240).U8(3).I32(-5), Bytes()},
        {"ped", ELEMENT_PED, notD, nullptr, Bytes().I32(7).U8(0).U8(0).I32(21), PedSync(false)},
        {"ped D", ELEMENT_PED, {GAME_D}, nullptr, Bytes().I32(7).U8(0).U8(0).I32(21), PedSync(true)},
        {"player", ELEMENT_PLAYER, notD, nullptr, Bytes().I32(7).U8(0).U8(0).I32(0),
         PedSync(false).Append(PlayerExtension())},
        {"player D", ELEMENT_PLAYER, {GAME_D}, nullptr, Bytes().I32(7).U8(0).U8(0).I32(0), PedSync(true)},
        {"vehicle", ELEMENT_VEHICLE, notD, nullptr, VehicleCreatePalette(), VehicleSync(false)},
        {"bike", ELEMENT_VEHICLE, notD, nullptr, VehicleCreatePalette(), VehicleSync(false, true)},
        {"vehicle D", ELEMENT_VEHICLE, {GAME_D}, nullptr, VehicleCreatePalette(), VehicleSync(true)},
        {"vehicle RGB", ELEMENT_VEHICLE, notD,
         [](CNetObject* p) {
             auto* v = static_cast<CServerVehicle*>(p);
             v->StoreModel(7);
             v->m_bStrongGrip = true;
             // RGB colours add the RGB flag next to strong grip in the create flags. The sync
             // fixture is what an untouched vehicle writes: origin matrix, zero velocities and
             // health 1000.
             v->SetRGBColours({0xFF102030u, 0xFF405060u, 0xFF000000u, 0x80FFFFFFu});
         },
         Bytes().I32(7).U8(0).U8(0).U32(VEHICLE_FLAG_STRONG_GRIP | VEHICLE_FLAG_RGB).U8(1).U32(0xFF102030u)
             .U32(0xFF405060u).U32(0xFF000000u).U32(0x80FFFFFFu),
         Bytes().Matrix(0, 0, 0).V(0, 0, 0).V(0, 0, 0).U32(0).F(1000).Fill(0, 12).U8(0).Fill(0, 4).U8(0).U8(0)},
        {"train on track", ELEMENT_TRAIN, all,
         [](CNetObject* p) {
             auto* t = static_cast<CServerTrain*>(p);
             t->StoreModel(124);
             t->m_Track = 2;
             t->m_fTrackPosition = 10.5f;
             // On track, the sync record is the flags byte, the track position and the speed, and
             // the create tail ends with track 2. Headlights and taillights are on without any
             // setter.
             t->m_fSpeed = 3;
         },
         Bytes().I32(124).U8(0).U8(0).U32(0).U8(1).U32(0).U8(TRAIN_FLAG_HEADLIGHTS | TRAIN_FLAG_TAILLIGHTS).U8(2),
         Bytes().U8(TRAIN_FLAG_HEADLIGHTS | TRAIN_FLAG_TAILLIGHTS).F(10.5f).F(3)},
        {"train derailed", ELEMENT_TRAIN, all,
         [physical](CNetObject* p) {
             physical(p);
             auto* t = static_cast<CServerTrain*>(p);
             t->SetInterior(0);
             t->m_OpaqueCreateByte = 0;
             // Derailed, the sync record carries the flags byte, then the matrix and velocities in
             // place of track position and speed. Taillights off leaves the derailed and
             // headlights flags, and the create tail's track byte is 0.
             t->m_bDerailed = true;
             t->m_bTaillights = false;
         },
         Bytes().I32(7).U8(0).U8(0).U32(0).U8(1).U32(0).U8(TRAIN_FLAG_DERAILED | TRAIN_FLAG_HEADLIGHTS).U8(0),
         Bytes().U8(TRAIN_FLAG_DERAILED | TRAIN_FLAG_HEADLIGHTS).Matrix(1, 2, 3).V(4, 5, 6).V(7, 8, 9)},
    };
}

class RecordsTest : public ElementWorld {};

// For each case and game, a made element with the setup must write both fixtures exactly. Then a
// fresh element reads them, skipping an empty sync fixture, and must write both back byte for
// byte.
TEST_F(RecordsTest, EveryTypeWritesAndReadsItsRecordsForEveryGame) {
    for (const tRecordCase& c : Cases())
        for (int game : c.games) {
            SCOPED_TRACE(std::string(c.name) + " game " + std::to_string(game));
            SetGame(game);
            const std::vector<uint8_t> create = CommonCreate().Append(c.createTail).Data();
            if (c.setup) {
                CNetObject* pMade = Make<CNetObject>(c.mask);
                c.setup(pMade);
                EXPECT_EQ(WrittenCreate(pMade), create);
                EXPECT_EQ(WrittenSync(pMade), c.sync.Data());
            }
            CNetObject* pRead = Make<CNetObject>(c.mask);
            ASSERT_TRUE(ReadCreate(pRead, create));
            if (!c.sync.Data().empty())
                ASSERT_TRUE(ReadSync(pRead, c.sync.Data()));
            EXPECT_EQ(WrittenCreate(pRead), create);
            EXPECT_EQ(WrittenSync(pRead), c.sync.Data());
        }
}

// Every proper prefix of the sync fixture, from length 0 to size minus 1, must be refused, and the
// element's written sync must stay as it was. Empty fixtures yield no prefixes.
TEST_F(RecordsTest, EveryTruncationOfARecordIsRefusedWithNothingStored) {
    for (const tRecordCase& c : Cases())
        for (int game : c.games) {
            SCOPED_TRACE(std::string(c.name) + " game " + std::to_string(game));
            SetGame(game);
            const std::vector<uint8_t>& sync = c.sync.Data();
            for (size_t length = 0; length < sync.size(); ++length) {
                CNetObject* pElement = Make<CNetObject>(c.mask);
                const std::vector<uint8_t> before = WrittenSync(pElement);
                EXPECT_FALSE(ReadSync(pElement, std::vector<uint8_t>(sync.begin(), sync.begin() + length))) << length;
                EXPECT_EQ(WrittenSync(pElement), before) << length;
            }
        }
}

TEST_F(RecordsTest, DecodedFieldsOfThePedAndVehicleFixtures) {
    auto* pPed = Make<CServerPed>(ELEMENT_PED);
    ASSERT_TRUE(ReadSync(pPed, PedSync(false).Data()));
    CVector3D position;
    pPed->GetPosition(position);
    EXPECT_EQ(position, CVector3D(1, 2, 3));
    EXPECT_EQ(pPed->GetHeading(), 0.75f);
    // The heading getter returns the second heading, 0.75, while the matrix rows use the current
    // heading, 0.5, so m[0][0] is cos 0.5.
    EXPECT_NEAR(pPed->GetMatrix().m[0][0], std::cos(0.5f), 1e-6f);  // rows follow the current heading
    EXPECT_EQ(pPed->m_fHealth, 80.0f);
    EXPECT_EQ(pPed->GetSeat(), 2);
    EXPECT_EQ(pPed->GetWeapon(), 31);
    EXPECT_EQ(pPed->GetAmmunition(), 100);
    EXPECT_EQ(pPed->m_fArmour, 50.0f);
    EXPECT_EQ(pPed->GetExtraBlock(), std::vector<uint8_t>({0xAA, 0xBB, 0xCC}));

    auto* pVehicle = Make<CServerVehicle>(ELEMENT_VEHICLE);
    ASSERT_TRUE(ReadSync(pVehicle, VehicleSync(false).Data()));
    const tVehicleDamage& d = pVehicle->m_Damage;
    // The kind is chosen by the automobile layout of the record; the bike fixture is not decoded
    // here.
    EXPECT_EQ(d.m_Kind, DAMAGE_KIND_AUTOMOBILE);
    EXPECT_EQ(std::vector<uint8_t>(d.m_Doors, d.m_Doors + 6), std::vector<uint8_t>({1, 0, 0, 0, 0, 3}));
    EXPECT_EQ(std::vector<uint8_t>(d.m_OneBitStates, d.m_OneBitStates + 4), std::vector<uint8_t>({0, 0, 1, 0}));
    EXPECT_EQ(std::vector<uint8_t>(d.m_Panels, d.m_Panels + 7), std::vector<uint8_t>({0, 0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(std::vector<uint8_t>(d.m_Wheels, d.m_Wheels + 4), std::vector<uint8_t>({1, 0, 0, 2}));
    EXPECT_EQ(pVehicle->m_fHealth, 750.0f);
}

}  // namespace
}  // namespace element_test
