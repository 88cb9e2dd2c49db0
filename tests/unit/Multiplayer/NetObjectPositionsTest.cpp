// The entity position index against a walk over every entity: through moves, destruction, far and
// non-finite positions, and radii from the proximity rule's to the whole world.
#include <cmath>
#include <random>
#include "WorldFixture.h"

using namespace world_test;

namespace {

// The reference answer walks FindByType(ELEMENT_ENTITY) order with a strict less-than. Comparisons
// with NaN are false, so a non-finite position or point is never found.
std::vector<CNetObject*> ScanNear(CNetObjectMgr& manager, const CVector3D& point, float radius) {
    std::vector<CNetObject*> found;
    for (CNetObject* pObject : manager.FindByType(ELEMENT_ENTITY)) {
        CVector3D p;
        pObject->GetPosition(p);
        const float dx = p.x - point.x, dy = p.y - point.y, dz = p.z - point.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < radius)
            found.push_back(pObject);
    }
    return found;
}

}  // namespace

// A fixed seed makes every run the same.
TEST_F(WorldTest, EntitiesNearAPointMatchAWalkOverEveryEntity) {
    std::mt19937 random(15);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    // One position in ten lands far off the grid and one is NaN. The rest fall within ±300 by ±300
    // by ±20.
    auto position = [&] {
        switch (random() % 10) {
        case 0: return CVector3D{uniform(-3.0e6f, 3.0e6f), 0, 0};  // off the grid
        case 1: return CVector3D{NAN, 0, 0};
        default: return CVector3D{uniform(-300, 300), uniform(-300, 300), uniform(-20, 20)};
        }
    };
    static const int32_t types[] = {ELEMENT_VEHICLE, ELEMENT_PED, ELEMENT_OBJECT, ELEMENT_BLIP, ELEMENT_MARKER};
    std::vector<CTestElement*> elements;
    for (int i = 0; i < 400; ++i)
        elements.push_back(AddElement(types[random() % 5], position()));
    // Each round makes 50 picks. One in 8 is a forced destroy, and a pick can be an element that
    // is already gone. Registered elements mostly step up to 40 with z set to 0, and one in four
    // jumps to a fresh position.
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 50; ++i) {
            CTestElement* pElement = elements[random() % elements.size()];
            if (random() % 8 == 0)
                m_Manager.DestroyObject(pElement, true, true);
            else if (pElement->HasFlag(NETOBJECT_REGISTERED))
                pElement->SetPosition(random() % 4 ? CVector3D{pElement->m_Position.x + uniform(-40, 40),
                                                              pElement->m_Position.y + uniform(-40, 40), 0}
                                                   : position());
        }
        // The radii run from 10 up to 1e7, which reaches even the off-grid positions at ±3e6.
        for (float radius : {10.0f, 75.0f, 400.0f, 1.0e7f}) {
            // One query point in five comes from position(), so some points are far away or NaN.
            const CVector3D point = random() % 5 ? CVector3D{uniform(-300, 300), uniform(-300, 300), uniform(-20, 20)}
                                                 : position();
            // The results must match in order, not only as sets.
            EXPECT_EQ(m_Manager.FindEntitiesNear(point, radius, ELEMENT_ENTITY), ScanNear(m_Manager, point, radius))
                << "round " << round << " radius " << radius;
        }
    }
}

TEST_F(WorldTest, EntitiesNearAPointAreThoseStrictlyCloserThanTheRadius) {
    // 9.9 is inside a radius of 10, and the vehicle at 10.0 sits exactly on it and is left out.
    CTestElement* pVehicle = AddElement(ELEMENT_VEHICLE, {0, 9.9f, 3});
    AddElement(ELEMENT_VEHICLE, {0, -10.0f, 3});
    AddElement(ELEMENT_BLIP, {0, 0, 3});  // not an entity
    // Across a cell edge and in another dimension: still found.
    CTestElement* pPed = AddElement(ELEMENT_PED, {-0.5f, 0, 3});
    // The dimension plays no part in this lookup.
    pPed->SetDimension(7);
    EXPECT_EQ(m_Manager.FindEntitiesNear({0, 0, 3}, 10.0f, ELEMENT_ENTITY),
              (std::vector<CNetObject*>{pVehicle, pPed}));
    EXPECT_EQ(m_Manager.FindEntitiesNear({0, 0, 3}, 10.0f, ELEMENT_PED), std::vector<CNetObject*>{pPed});
    // A NaN point matches nothing.
    EXPECT_TRUE(m_Manager.FindEntitiesNear({NAN, 0, 3}, 10.0f, ELEMENT_ENTITY).empty());
    // A move updates the index, so the vehicle leaves the first query and shows up at its new
    // place.
    pVehicle->SetPosition({500, 500, 3});
    EXPECT_EQ(m_Manager.FindEntitiesNear({0, 0, 3}, 10.0f, ELEMENT_ENTITY), std::vector<CNetObject*>{pPed});
    EXPECT_EQ(m_Manager.FindEntitiesNear({505, 500, 3}, 10.0f, ELEMENT_ENTITY), std::vector<CNetObject*>{pVehicle});
}
