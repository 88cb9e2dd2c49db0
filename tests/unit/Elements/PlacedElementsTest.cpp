// Blips follow a transformable parent; model and interior changes are announced only for
// registered elements.
#include "Elements/ElementWorld.h"

namespace element_test {
namespace {

class PlacedElementsTest : public ElementWorld {};

// A building and a marker count as transformable parents, so the blip reports their positions. A
// plain ELEMENT_ELEMENT parent, or no parent, gives the blip's own (1,2,3). The blip's sync record
// is just the three floats of the reported position.
TEST_F(PlacedElementsTest, ABlipReportsItsTransformableParentsPosition) {
    auto* pBuilding = Add<CServerBuilding>(ELEMENT_BUILDING, {10, 20, 30});
    auto* pMarker = Add<CServerMarker>(ELEMENT_MARKER, {40, 50, 60});
    Strong<world_test::CTestElement> pPlain = Strong<world_test::CTestElement>::Adopt(
        new world_test::CTestElement(&m_Manager, ELEMENT_ELEMENT, {70, 80, 90}));
    ASSERT_TRUE(m_Manager.RegisterNetObject(pPlain));
    auto* pBlip = Add<CServerBlip>(ELEMENT_BLIP, {1, 2, 3});
    CVector3D position;
    struct {
        CNetObject* parent;
        CVector3D expected;
    } cases[] = {{pBuilding, {10, 20, 30}}, {pMarker, {40, 50, 60}}, {pPlain, {1, 2, 3}}, {nullptr, {1, 2, 3}}};
    for (const auto& c : cases) {
        pBlip->SetParent(c.parent);
        ASSERT_TRUE(pBlip->GetPosition(position));
        EXPECT_EQ(position, c.expected);
        std::vector<uint8_t> sync = WrittenSync(pBlip);
        EXPECT_EQ(sync, Bytes().V(c.expected.x, c.expected.y, c.expected.z).Data());
    }
}

// 5000 blips each attach to the one before, and the first attaches to the building. The last must
// still resolve to the building's position through the whole chain of blips.
TEST_F(PlacedElementsTest, ALongChainOfBlipsEndsAtTheFirstThatIsNotAttachedToATransformable) {
    auto* pRoot = Add<CServerBuilding>(ELEMENT_BUILDING, {10, 20, 30});
    CNetObject* pParent = pRoot;
    CServerBlip* pLast = nullptr;
    for (int i = 0; i < 5000; ++i) {
        pLast = Add<CServerBlip>(ELEMENT_BLIP, {1, 1, 1});
        ASSERT_TRUE(pLast->SetParent(pParent));
        pParent = pLast;
    }
    CVector3D position;
    ASSERT_TRUE(pLast->GetPosition(position));
    EXPECT_EQ(position, CVector3D(10, 20, 30));
}

TEST_F(PlacedElementsTest, ABlipSyncRecordMovesOnlyABlipWithoutParent) {
    auto* pBuilding = Add<CServerBuilding>(ELEMENT_BUILDING, {10, 20, 30});
    auto* pBlip = Add<CServerBlip>(ELEMENT_BLIP, {1, 2, 3});
    pBlip->SetParent(pBuilding);
    // While attached, the read succeeds but stores nothing: after detaching, the blip is still at
    // (1,2,3). Only a detached blip moves to (7,7,7).
    EXPECT_TRUE(ReadSync(pBlip, Bytes().V(7, 7, 7).Data()));
    pBlip->SetParent(nullptr);
    CVector3D position;
    pBlip->GetPosition(position);
    EXPECT_EQ(position, CVector3D(1, 2, 3));
    EXPECT_TRUE(ReadSync(pBlip, Bytes().V(7, 7, 7).Data()));
    pBlip->GetPosition(position);
    EXPECT_EQ(position, CVector3D(7, 7, 7));
}

TEST_F(PlacedElementsTest, ModelAndInteriorAreAnnouncedOnlyOnceTheElementHasAnId) {
    AddPlayer(0);
    // Made but not registered: the setters change the values but send nothing. That is why the
    // interior count over all clients is 1, from the registered object alone.
    auto* pLocal = Make<CServerObject>(ELEMENT_OBJECT);
    pLocal->SetModelIndex(5);
    pLocal->SetInterior(2);
    EXPECT_EQ(pLocal->GetModelIndex(), 5);
    auto* pObject = Add<CServerObject>(ELEMENT_OBJECT, {1, 0, 0});
    m_Manager.StreamingRound();
    ASSERT_TRUE(pObject->IsCreatedFor(0));
    pObject->SetModelIndex(1337);
    pObject->SetInterior(9);
    EXPECT_EQ(m_Transport.To(0, PACKET_ELEMENT_MODEL).size(), 1u);
    // A model packet is the element id and a 32-bit model; an interior packet is the id and one
    // byte.
    EXPECT_EQ(m_Transport.To(0, PACKET_ELEMENT_MODEL)[0].m_Body, Bytes().I32(pObject->GetId()).I32(1337).Data());
    EXPECT_EQ(m_Transport.To(0, PACKET_ELEMENT_INTERIOR)[0].m_Body, Bytes().I32(pObject->GetId()).U8(9).Data());
    EXPECT_EQ(Sent(PACKET_ELEMENT_INTERIOR).size(), 1u);
}

}  // namespace
}  // namespace element_test
