// The element factory: the class, flags and stream distances each type mask makes.
#include "Elements/ElementWorld.h"

namespace element_test {
namespace {

// Flags of the synced types: find a syncer, send sync, default existence and networked.
constexpr uint32_t BASE = NETOBJECT_FIND_SYNCER | NETOBJECT_SEND_SYNC | NETOBJECT_DEFAULT_EXISTANCE | NETOBJECT_NETWORKED;
// Flags of the placed types: distance streaming in place of finding a syncer and sending sync.
constexpr uint32_t PASSIVE = NETOBJECT_DISTANCE_STREAMING | NETOBJECT_DEFAULT_EXISTANCE | NETOBJECT_NETWORKED;

class FactoryTest : public ElementWorld {};

// Settings are stored before any element is made, so each element takes these distances. Pickups
// take their own pair, 33 and 44, and every other type takes 111 and 222.
TEST_F(FactoryTest, EachMaskMakesItsTypeWithItsFlagsAndDistances) {
    tElementSettings settings;
    settings.m_StreamInDistance = 111;
    settings.m_StreamOutDistance = 222;
    settings.m_PickupStreamInDistance = 33;
    settings.m_PickupStreamOutDistance = 44;
    m_Manager.SetSettings(settings);
    struct {
        int32_t mask;
        uint32_t flags;
        float in, out;
    } cases[] = {
        {ELEMENT_PED, BASE | NETOBJECT_DISTANCE_STREAMING, 111, 222},
        {ELEMENT_PLAYER, BASE | NETOBJECT_DISTANCE_STREAMING | NETOBJECT_ALWAYS_EXIST_FOR_SYNCER, 111, 222},
        {ELEMENT_VEHICLE, BASE | NETOBJECT_DISTANCE_STREAMING, 111, 222},
        {ELEMENT_TRAIN, BASE | NETOBJECT_ALWAYS_EXIST_FOR_SYNCER, 111, 222},
        {ELEMENT_BUILDING, PASSIVE, 111, 222},
        {ELEMENT_OBJECT, PASSIVE, 111, 222},
        {ELEMENT_BLIP, PASSIVE | NETOBJECT_SEND_SYNC | NETOBJECT_ONLY_SYNC_IF_DETACHED, 111, 222},
        {ELEMENT_MARKER, PASSIVE, 111, 222},
        {ELEMENT_PICKUP, PASSIVE, 33, 44},
    };
    for (const auto& c : cases) {
        // Make creates an unregistered element that the fixture keeps. The type must equal the
        // mask, the flags must match exactly, and the element must be local and not registered.
        CNetObject* pElement = Make<CNetObject>(c.mask);
        ASSERT_NE(pElement, nullptr) << c.mask;
        EXPECT_EQ(pElement->GetType(), c.mask);
        EXPECT_EQ(pElement->GetFlags(), c.flags) << c.mask;
        EXPECT_EQ(pElement->GetStreamInDistance(), c.in) << c.mask;
        EXPECT_EQ(pElement->GetStreamOutDistance(), c.out) << c.mask;
        EXPECT_TRUE(pElement->IsLocal());
        EXPECT_FALSE(pElement->HasFlag(NETOBJECT_REGISTERED));
    }
}

TEST_F(FactoryTest, MasksThatNameNoElementTypeGiveNull) {
    // Bare category masks, zero, 31, -1 and a high bit all name no concrete type, so Create
    // returns null for each.
    for (int32_t mask : {0, int32_t(ELEMENT_TRANSFORMABLE), int32_t(ELEMENT_ENTITY), int32_t(ELEMENT_PHYSICAL), 31, -1, 1 << 20})
        EXPECT_EQ(m_Manager.Create(mask), nullptr) << mask;
}

// Distances are copied when the element is made. The first object keeps the default of 100 after
// the settings change, while the second takes the new 500.
TEST_F(FactoryTest, DistancesAreThoseAtTheTimeOfMaking) {
    auto* pFirst = Make<CNetObject>(ELEMENT_OBJECT);
    tElementSettings settings;
    settings.m_StreamInDistance = 500;
    m_Manager.SetSettings(settings);
    auto* pSecond = Make<CNetObject>(ELEMENT_OBJECT);
    EXPECT_EQ(pFirst->GetStreamInDistance(), 100.0f);
    EXPECT_EQ(pSecond->GetStreamInDistance(), 500.0f);
}

// Field defaults right after creation, with the fixture's initial settings and no setters called.
TEST_F(FactoryTest, DefaultsOfTheRecordsFields) {
    auto* pPickup = Make<CServerPickup>(ELEMENT_PICKUP);
    auto* pBlip = Make<CServerBlip>(ELEMENT_BLIP);
    auto* pVehicle = Make<CServerVehicle>(ELEMENT_VEHICLE);
    auto* pPlayer = Make<CServerPlayer>(ELEMENT_PLAYER);
    EXPECT_EQ(pPickup->m_PickupType, 2);
    EXPECT_EQ(pBlip->m_Size, 3);
    EXPECT_EQ(pBlip->m_IconOrColour, 0xFF00FFu);
    EXPECT_EQ(pVehicle->GetLockedStatus(), VEHICLE_UNLOCKED);
    EXPECT_EQ(pVehicle->m_fHealth, 1000.0f);
    EXPECT_EQ(pPlayer->GetModelIndex(), -1);
    EXPECT_EQ(pPlayer->m_Flag, 1);
    EXPECT_EQ(pPlayer->m_OpaqueShort, 4);
}

}  // namespace
}  // namespace element_test
