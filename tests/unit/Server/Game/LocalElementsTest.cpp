// A client's request to share its own vehicle or ped, in process: what the accepted element is
// (the requester's, transient, in its player's dimension), the answer coming before the hand-over,
// the end when its creator leaves, and the refusal when the world has no free slot.
#include <vector>
#include "Elements/ElementWorld.h"
#include "Server/Elements/Vehicle.h"
#include "Server/Game/LocalElements.h"

namespace element_test {
namespace {

class LocalElementsTest : public ElementWorld {
protected:
    // A vehicle request whose create record names another syncer and another dimension.
    tLocalElementRequest VehicleRequest(float x, float y) {
        auto* pSample = Make<CServerVehicle>(ELEMENT_VEHICLE);
        pSample->SetPosition({x, y, 3});
        Bytes records;
        records.I32(1).I32(-1).I32(9).U8(0).U16(0);     // common: syncer 1, dimension 9
        records.I32(400).U8(0).U8(0);                    // entity: model, interior, create byte
        records.U32(0).U8(0).U8(1).U8(2).U8(3).U8(4);   // vehicle: flags, lock, palette
        tLocalElementRequest request;
        request.m_Reference = 77;
        request.m_Records = records.Data();
        const std::vector<uint8_t> sync = WrittenSync(pSample);
        request.m_Records.insert(request.m_Records.end(), sync.begin(), sync.end());
        return request;
    }

    tLocalElements m_Owned;
};

TEST_F(LocalElementsTest, TheSharedElementIsTheRequestersTransientAndInItsPlayersDimension) {
    CServerPlayer* pPlayer = AddPlayer(0, {0, 0, 3});
    pPlayer->SetDimension(4);
    CNetMachine* pRequester = m_Machines.Get(0);
    AddClient(1);
    int32_t answered = -2;
    bool heldAtAnswer = true;
    CreateLocalElement(m_Manager, *pRequester, ELEMENT_VEHICLE, VehicleRequest(20, 0), m_Owned, [&](int32_t id) {
        answered = id;
        CNetObject* pElement = m_Manager.FindById(id);
        heldAtAnswer = pElement && (pElement->IsCreatedFor(0) || pElement->GetSyncer());
    });
    ASSERT_GT(answered, 0);
    EXPECT_FALSE(heldAtAnswer) << "the requester must learn the id before anything about the element";
    auto* pVehicle = dynamic_cast<CServerVehicle*>(m_Manager.FindById(answered));
    ASSERT_NE(pVehicle, nullptr);
    EXPECT_EQ(pVehicle->GetSyncer(), pRequester);
    EXPECT_TRUE(pVehicle->IsCreatedFor(0));
    EXPECT_FALSE(pVehicle->IsCreatedFor(1));
    EXPECT_TRUE(pVehicle->HasFlag(NETOBJECT_TRANSIENT));
    EXPECT_TRUE(pVehicle->HasFlag(NETOBJECT_ALWAYS_EXIST_FOR_SYNCER));
    EXPECT_EQ(pVehicle->GetDimension(), 4);
    EXPECT_FALSE(pVehicle->HasName());
    EXPECT_EQ(pVehicle->m_ClientReference, 77);
    EXPECT_EQ(pVehicle->GetModelIndex(), 400);
    EXPECT_EQ(m_Owned.size(), 1u);

    // Nobody else holds it: its creator leaving ends it.
    m_Manager.OnClientLeave(pRequester);
    EXPECT_EQ(m_Manager.FindById(answered), nullptr);
}

TEST_F(LocalElementsTest, AWorldWithoutAFreeSlotRefusesWithAnAnswer) {
    AddPlayer(0, {0, 0, 3});
    while (m_Manager.GetObjectCount() < NET_OBJECT_SLOTS)
        Add<CServerObject>(ELEMENT_OBJECT, {1000, 1000, 0});
    int32_t answered = -2;
    CreateLocalElement(m_Manager, *m_Machines.Get(0), ELEMENT_VEHICLE, VehicleRequest(20, 0), m_Owned,
                       [&](int32_t id) { answered = id; });
    EXPECT_EQ(answered, -1);
    EXPECT_TRUE(m_Owned.empty());
}

}  // namespace
}  // namespace element_test
