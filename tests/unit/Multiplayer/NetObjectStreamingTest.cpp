// Streaming: dimensions, distances and the band between them, vehicles first, syncer election,
// streaming off, transient objects, pacing, and handlers that act in the middle of a pass.
#include "WorldFixture.h"

using namespace world_test;

// The table pins down the boundaries. An object created strictly inside 100 stays held up to and
// including 200, and a different dimension always drops it unless it is on all dimensions.
TEST_F(WorldTest, StreamInAndOutFollowDistanceDimensionAndExistence) {
    struct tCase {
        const char* m_Name;
        float m_fDistance;       // from the player, along x
        int32_t m_Dimension;
        bool m_bAllDimensions;
        bool m_bHeldBefore;      // created for the client before the round
        bool m_bHeldAfter;
    };
    const tCase cases[] = {
        {"near", 50, 0, false, false, true},
        {"at the stream-in distance", 100, 0, false, false, false},
        {"in the band, not held", 150, 0, false, false, false},
        {"in the band, held", 150, 0, false, true, true},
        {"at the stream-out distance, held", 200, 0, false, true, true},
        {"beyond stream-out, held", 250, 0, false, true, false},
        {"near, other dimension", 10, 1, false, false, false},
        {"near, other dimension, held", 10, 1, false, true, false},
        {"other dimension, all dimensions", 10, 1, true, false, true},
    };
    // Every case starts from an empty world and a new player at index 0, so no state carries over
    // between cases.
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        m_Manager.DestroyAll();
        m_Kept.clear();
        m_Machines.Remove(0);
        CNetMachine* pClient = AddPlayer(0);
        // A held case first creates the object at the origin, then moves it to the distance under
        // test.
        CTestElement* e = AddElement(ELEMENT_OBJECT, {c.m_bHeldBefore ? 0.0f : c.m_fDistance, 0, 0});
        if (c.m_bHeldBefore) {
            m_Manager.StreamingRound();
            ASSERT_TRUE(e->IsCreatedFor(0));
            e->SetPosition({c.m_fDistance, 0, 0});
        }
        // The dimension and flag are set after the first round, so a held object in another
        // dimension is streamed out.
        e->SetDimension(c.m_Dimension);
        e->SetFlag(NETOBJECT_ON_ALL_DIMENSIONS, c.m_bAllDimensions);
        m_Manager.StreamingRound();
        EXPECT_EQ(e->IsCreatedFor(0), c.m_bHeldAfter);
        (void)pClient;
    }
}

// A client with no player gets only objects on all dimensions or in dimension -1, whatever their
// position. Hiding an object from the client overrides both.
TEST_F(WorldTest, NoPlayerMeansDimensionMinusOneAndNoDistance) {
    AddClient(0);
    CTestElement* near = AddElement(ELEMENT_OBJECT);
    CTestElement* everywhere = AddElement(ELEMENT_OBJECT, {}, false);
    everywhere->SetFlag(NETOBJECT_ON_ALL_DIMENSIONS, true);
    CTestElement* minusOne = AddElement(ELEMENT_OBJECT, {}, false);
    minusOne->SetDimension(-1);
    CTestElement* hidden = AddElement(ELEMENT_OBJECT, {}, false);
    hidden->SetExistsFor(m_Machines.Get(0), false);
    m_Manager.StreamingRound();
    EXPECT_FALSE(near->IsCreatedFor(0));
    EXPECT_TRUE(everywhere->IsCreatedFor(0));
    EXPECT_TRUE(minusOne->IsCreatedFor(0));
    EXPECT_FALSE(hidden->IsCreatedFor(0));
}

// The players are added at index 3 and then 1, so the syncer below follows slot order, not the
// order they joined.
TEST_F(WorldTest, VehiclesComeInAnEarlierPacketAndTheFirstHolderSyncs) {
    CTestElement* ped = AddElement(ELEMENT_PED);
    CTestElement* car = AddElement(ELEMENT_VEHICLE);
    CNetMachine* first = AddPlayer(3);
    CNetMachine* second = AddPlayer(1);
    m_Manager.StreamingRound();
    // Vehicles go in their own packet ahead of the rest, and the ped leads the second packet.
    std::vector<tSent> packets = m_Transport.To(1, PACKET_CREATE_ELEMENTS);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(CreatedIds(packets[0]), std::vector<int32_t>{car->GetId()});
    EXPECT_EQ(CreatedIds(packets[1]).front(), ped->GetId());
    // Client 1 is passed first (slot order), so it receives first and syncs.
    EXPECT_EQ(car->GetSyncer(), second);
    // Both objects are held by both clients, and the first holder becomes the syncer.
    EXPECT_EQ(ped->GetSyncer(), second);
    (void)first;
}

// b has index 2, below a's 4, so it receives first and syncs.
TEST_F(WorldTest, ElectionPicksTheLowestHolderAndStreamingOffStopsOnlyCreation) {
    CNetMachine* a = AddPlayer(4);
    CNetMachine* b = AddPlayer(2);
    CTestElement* e = AddElement(ELEMENT_OBJECT);
    m_Manager.StreamingRound();
    ASSERT_EQ(e->GetSyncer(), b);
    // With the syncer cleared, a new election again picks the lowest index that holds the object.
    e->SetSyncer(nullptr, false);
    m_Manager.ElectSyncers();
    EXPECT_EQ(e->GetSyncer(), b) << "lowest index that holds it";

    // A one-byte body of 0 turns streaming off for a.
    std::vector<uint8_t> off{0};
    CMemoryStream stream(off.data(), off.size());
    ASSERT_TRUE(m_Manager.ReceiveStreamingEnabled(a, &stream));
    CTestElement* later = AddElement(ELEMENT_OBJECT);
    // The moved object must still be deleted for a, which shows that turning streaming off blocks
    // only creation.
    e->SetPosition({500, 0, 0});
    m_Manager.StreamingRound();
    EXPECT_FALSE(later->IsCreatedFor(4)) << "no creations while streaming is off";
    EXPECT_FALSE(e->IsCreatedFor(4)) << "deletions still reach the client";
    EXPECT_TRUE(later->IsCreatedFor(2));
}

// A cancelled stream-in is not remembered, so the object is offered again each round until a
// handler lets it through.
TEST_F(WorldTest, ACancelledStreamInIsOfferedAgainAndSeesElementAndClient) {
    CNetMachine* pClient = AddPlayer(0);
    CTestElement* e = AddElement(ELEMENT_OBJECT);
    int offers = 0;
    bool cancel = true;
    On("OnElementStreamIn", [&](CCancellableEvent* pEvent, CArgumentArray* pArguments) {
        if (pArguments->GetAt(0)->ToObject() != e)
            return;
        ++offers;
        EXPECT_EQ(pArguments->GetAt(1)->ToObject(), pClient);
        if (cancel)
            pEvent->PreventDefault();
    });
    m_Manager.StreamingRound();
    m_Manager.StreamingRound();
    EXPECT_EQ(offers, 2);
    EXPECT_FALSE(e->IsCreatedFor(0));
    cancel = false;
    m_Manager.StreamingRound();
    EXPECT_TRUE(e->IsCreatedFor(0));
}

TEST_F(WorldTest, HandlersThatDestroyDuringStreamingLeaveNoTrace) {
    AddPlayer(0);
    CTestElement* doomedIn = AddElement(ELEMENT_OBJECT);
    CTestElement* doomedOut = AddElement(ELEMENT_OBJECT);
    CTestElement* other = AddElement(ELEMENT_OBJECT);
    // With m_Kept cleared, the manager's references are the last ones, so a destroy inside a
    // handler frees the object.
    m_Kept.clear();  // only the manager holds them now
    // watchOut keeps doomedOut alive so its flags can be read after the manager destroys it.
    Strong<CTestElement> watchOut(doomedOut);
    m_Manager.StreamingRound();  // doomedIn is not yet doomed; everything streams in
    int32_t outId = doomedOut->GetId();
    // Next: stream-in of a new object destroys it; stream-out of doomedOut destroys it.
    On("OnElementStreamIn", [&](CCancellableEvent*, CArgumentArray* pArguments) {
        auto* pObject = static_cast<CNetObject*>(pArguments->GetAt(0)->ToObject());
        m_Manager.DestroyObject(pObject, true, false);
    });
    On("OnElementStreamOut", [&](CCancellableEvent*, CArgumentArray* pArguments) {
        auto* pObject = static_cast<CNetObject*>(pArguments->GetAt(0)->ToObject());
        m_Manager.DestroyObject(pObject, true, false);
    });
    // fresh is new to the client, so its stream-in handler destroys it during the pass.
    Strong<CTestElement> fresh = Strong<CTestElement>::Adopt(new CTestElement(&m_Manager, ELEMENT_OBJECT));
    ASSERT_TRUE(m_Manager.RegisterNetObject(fresh));
    // The raw pointer is kept for identity only and is not used after the reset.
    CNetObject* pFresh = fresh;
    fresh.Reset();  // the manager's reference is the last one
    // Moving doomedOut out of range makes its stream-out handler destroy it during the same round.
    doomedOut->SetPosition({1000, 0, 0});
    m_Transport.m_Sent.clear();
    m_Manager.StreamingRound();
    // No packet may carry the id -1 that a destroyed object would leave behind.
    for (const tSent& sent : m_Transport.To(0, PACKET_CREATE_ELEMENTS))
        for (int32_t id : CreatedIds(sent))
            EXPECT_NE(id, -1);
    for (const tSent& sent : m_Transport.m_Sent)
        if (sent.m_Id == PACKET_DELETE_ELEMENTS && sent.m_Client == 0)
            for (int32_t id : DeletedIds(sent))
                EXPECT_NE(id, -1);
    EXPECT_FALSE(watchOut->HasFlag(NETOBJECT_REGISTERED));
    EXPECT_FALSE(watchOut->IsCreatedFor(0));
    EXPECT_EQ(m_Manager.FindById(outId), nullptr);
    // fresh and doomedOut are gone. The player survives, as do doomedIn and other, which were
    // already held and so raised no events.
    EXPECT_EQ(m_Manager.GetObjectCount(), 3u) << "the player, doomedIn and other remain";
    (void)pFresh;
    (void)doomedIn;
    (void)other;
}

// The handler removes client 0 on its first offer, so the pass stops there. No second offer, no
// creation packet, and no holder or syncer remains.
TEST_F(WorldTest, AHandlerThatRemovesTheClientEndsItsPass) {
    CNetMachine* pClient = AddPlayer(0);
    AddElement(ELEMENT_OBJECT);
    AddElement(ELEMENT_OBJECT);
    int offers = 0;
    On("OnElementStreamIn", [&](CCancellableEvent*, CArgumentArray*) {
        ++offers;
        // removed holds the machine until the handler returns.
        Strong<CNetMachine> removed = m_Machines.Remove(0);
    });
    // keep holds the client alive after it leaves m_Machines.
    Strong<CNetMachine> keep(pClient);
    m_Manager.StreamingRound();
    EXPECT_EQ(offers, 1);
    EXPECT_TRUE(m_Transport.To(0, PACKET_CREATE_ELEMENTS).empty());
    for (CNetObject* pObject : m_Manager.FindByType(0)) {
        EXPECT_EQ(pObject->GetLowestCreatedSlot(), -1);
        EXPECT_EQ(pObject->GetSyncer(), nullptr);
    }
}

TEST_F(WorldTest, TransientObjectsEndWhenTheLastHolderLetsGo) {
    CNetMachine* a = AddPlayer(0);
    // b sits at the origin, and a starts at AddPlayer's default position.
    CNetMachine* b = AddPlayer(1, {0, 0, 0});
    CTestElement* e = AddElement(ELEMENT_OBJECT);
    e->SetFlag(NETOBJECT_TRANSIENT, true);
    m_Manager.StreamingRound();
    ASSERT_TRUE(e->IsCreatedFor(0) && e->IsCreatedFor(1));
    Strong<CTestElement> watch(e);
    // One holder streams it out: it stays for the other.
    m_Manager.GetPlayerOf(a)->SetPosition({1000, 0, 0});
    // e leaves a's view but stays registered, because b still holds it.
    m_Manager.StreamingRound();
    EXPECT_TRUE(watch->HasFlag(NETOBJECT_REGISTERED));
    // The last holder drops it.
    std::vector<uint8_t> body = Body([&](CBinaryWriter& w) {
        // The drop packet is a uint16 count followed by one int32 id per object.
        w.WriteUInt16(1);
        w.WriteInt32(watch->GetId());
    });
    CMemoryStream stream(body.data(), body.size());
    // b was the last holder, so the transient object is destroyed.
    ASSERT_TRUE(m_Manager.ReceiveDroppedObjects(b, &stream));
    EXPECT_FALSE(watch->HasFlag(NETOBJECT_REGISTERED));
}

// The world holds 200 elements with a 2000-byte record each, plus the player, which makes 201 to
// create.
TEST_F(WorldTest, CreationIsPacedPerPassAndContinuesInSlotOrder) {
    AddPlayer(0);
    std::vector<CTestElement*> elements;
    for (int i = 0; i < 200; ++i) {
        CTestElement* e = AddElement(ELEMENT_OBJECT, {}, false);
        std::string big(2000, 'x');
        CArgumentString value(big.c_str());
        ASSERT_TRUE(e->SetData("blob", &value, false));
        elements.push_back(e);
    }
    m_Manager.CreateObjectsAsNeeded(m_Machines.Get(0), 0);
    std::vector<int32_t> first = AllCreatedIds(0);
    ASSERT_FALSE(first.empty());
    // A single pass stops short of creating all 201.
    EXPECT_LT(first.size(), 201u);
    size_t bytes = m_Transport.To(0, PACKET_CREATE_ELEMENTS)[0].m_Body.size();
    // The bound is the budget plus 2 + 2100 bytes, room for one such record past it.
    EXPECT_LE(bytes, CREATE_BYTES_PER_CLIENT_PASS + 2 + 2100);
    // Later passes pick up where the last one stopped until all 201 are created.
    for (int pass = 0; pass < 10; ++pass)
        m_Manager.CreateObjectsAsNeeded(m_Machines.Get(0), 0);
    std::vector<int32_t> all = AllCreatedIds(0);
    EXPECT_EQ(all.size(), 201u);
    // From the second id on, the created ids rise in slot order.
    EXPECT_TRUE(std::is_sorted(all.begin() + 1, all.end())) << "later passes continue in slot order";
    EXPECT_GE(m_Manager.GetCounters().m_CreatePaced, 1u);
}

// One 40000-byte value fits, and a second would push the record past 65535, so it is refused at
// SetData and never stored. The element still streams with the first value.
TEST_F(WorldTest, RecordsTooLongToDescribeAreRefusedWhereTheDataIsSet) {
    CTestElement* e = AddElement(ELEMENT_OBJECT, {}, false);
    std::string big(40000, 'x');
    CArgumentString value(big.c_str());
    EXPECT_TRUE(e->SetData("a", &value, true));
    EXPECT_FALSE(e->SetData("b", &value, true)) << "the record would pass 65535 bytes";
    EXPECT_EQ(e->GetData().Get("b"), nullptr);
    EXPECT_NE(e->GetData().Get("a"), nullptr);
    AddPlayer(0);
    m_Manager.StreamingRound();
    EXPECT_TRUE(e->IsCreatedFor(0));
}
