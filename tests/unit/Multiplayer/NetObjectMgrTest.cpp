// The replication manager's slots, ids, registration and destruction.
#include "WorldFixture.h"

using namespace world_test;

// Ids are handed out in registration order from 1, and an object with an id is not local.
TEST_F(WorldTest, IdsStartAtOneSkipIdsInUseWrapAndReset) {
    CTestElement* a = AddElement(ELEMENT_OBJECT);
    CTestElement* b = AddElement(ELEMENT_OBJECT);
    EXPECT_EQ(a->GetId(), 1);
    EXPECT_EQ(b->GetId(), 2);
    EXPECT_FALSE(a->IsLocal());
    EXPECT_EQ(m_Manager.FindById(2), b);
    // A negative id finds nothing.
    EXPECT_EQ(m_Manager.FindById(-1), nullptr);

    // Walk the counter to the top by registering and destroying; ids 1 and 2 stay in use.
    Strong<CTestElement> c = Strong<CTestElement>::Adopt(new CTestElement(&m_Manager, ELEMENT_OBJECT));
    // Each step registers one object and destroys it again, so the counter climbs while the slots
    // stay free. The object at MAX_NETWORK_ID is kept registered, so ids 1, 2 and the top id are
    // in use.
    for (int32_t expected = 3; expected <= MAX_NETWORK_ID; ++expected) {
        Strong<CTestElement> e = Strong<CTestElement>::Adopt(new CTestElement(&m_Manager, ELEMENT_OBJECT));
        ASSERT_TRUE(m_Manager.RegisterNetObject(e));
        ASSERT_EQ(e->GetId(), expected);
        if (expected == MAX_NETWORK_ID)
            break;
        ASSERT_TRUE(m_Manager.DestroyObject(e, true, false));
    }
    // The next id wraps to 1, skips 1 and 2 because they are in use, and lands on 3.
    ASSERT_TRUE(m_Manager.RegisterNetObject(c));
    EXPECT_EQ(c->GetId(), 3) << "after 32767 the counter wraps to 1 and skips 1 and 2";

    m_Manager.DestroyAll();
    EXPECT_EQ(m_Manager.GetObjectCount(), 0u);
    CTestElement* d = AddElement(ELEMENT_OBJECT);
    EXPECT_EQ(d->GetId(), 1) << "destroying every object resets the counter";
}

// Fills every slot, so the next registration has no room.
TEST_F(WorldTest, FullArrayRefusesAndAFreedSlotIsReused) {
    std::vector<CTestElement*> all;
    for (size_t i = 0; i < NET_OBJECT_SLOTS; ++i)
        all.push_back(AddElement(ELEMENT_OBJECT));
    Strong<CTestElement> extra = Strong<CTestElement>::Adopt(new CTestElement(&m_Manager, ELEMENT_OBJECT));
    CTestElement* parent = all[0];
    // The parent is set before the refused registration, so the test can check that the refusal
    // undoes it.
    extra->SetParent(parent);
    EXPECT_FALSE(m_Manager.RegisterNetObject(extra));
    EXPECT_TRUE(extra->IsLocal());
    EXPECT_EQ(extra->GetParent(), nullptr) << "a refused object is not left among its parent's children";
    for (CNetObject* pChild : parent->GetChildren())
        EXPECT_NE(pChild, extra.Get());

    // Any freed slot will do; this test uses index 100. The refused object must land in exactly
    // that slot once it is free.
    CTestElement* freed = all[100];
    size_t slot = freed->GetSlot();
    ASSERT_TRUE(m_Manager.DestroyObject(freed, true, false));
    EXPECT_TRUE(m_Manager.RegisterNetObject(extra));
    EXPECT_EQ(extra->GetSlot(), slot);
    m_Manager.DestroyObject(extra, true, false);
}

// This manager has no net machines when the object registers, so the object gets no id. Adding
// machines later does not give it one, so it never streams.
TEST_F(WorldTest, ObjectsRegisteredBeforeTheNetworkHaveNoIdAndNeverStream) {
    CNetObjectMgr offline;
    offline.SetTransport(&m_Transport);
    Strong<CTestElement> e = Strong<CTestElement>::Adopt(new CTestElement(&offline, ELEMENT_OBJECT, {}, false));
    ASSERT_TRUE(offline.RegisterNetObject(e));
    EXPECT_TRUE(e->IsLocal());
    offline.SetNetMachines(&m_Machines);
    AddPlayer(0);
    offline.StreamingRound();
    EXPECT_TRUE(AllCreatedIds(0).empty());
    EXPECT_FALSE(e->IsCreatedFor(0));
    offline.DestroyAll();
}

// OnElementDestroy runs once and is cancelled, yet an object with an id is destroyed anyway.
TEST_F(WorldTest, DestroyTellsEveryoneAndCannotBeKeptOnceTheObjectHasAnId) {
    AddPlayer(0);
    CTestElement* e = AddElement(ELEMENT_OBJECT, {}, false);
    m_Manager.StreamingRound();
    ASSERT_TRUE(e->IsCreatedFor(0));
    int destroyEvents = 0;
    On("OnElementDestroy", [&](CCancellableEvent* pEvent, CArgumentArray*) {
        ++destroyEvents;
        pEvent->PreventDefault();
    });
    int32_t id = e->GetId();
    // Clearing the recorded packets leaves only what the destruction sends: one broadcast with the
    // id.
    m_Transport.m_Sent.clear();
    EXPECT_TRUE(m_Manager.DestroyObject(e, true, false));
    EXPECT_EQ(destroyEvents, 1);
    ASSERT_EQ(m_Transport.m_Sent.size(), 1u);
    EXPECT_EQ(m_Transport.m_Sent[0].m_Client, -1);
    EXPECT_EQ(DeletedIds(m_Transport.m_Sent[0]), std::vector<int32_t>{id});
    EXPECT_TRUE(e->IsLocal());
    EXPECT_FALSE(e->IsCreatedFor(0));
    EXPECT_EQ(m_Manager.FindById(id), nullptr);
    // Even forced, a second destroy returns false.
    EXPECT_FALSE(m_Manager.DestroyObject(e, true, true)) << "an object is destroyed once";
}

// A local object can honour a cancelled destroy, which leaves it registered and not marked as
// deleting. A forced destroy ignores the handler.
TEST_F(WorldTest, DestroyingALocalObjectCanBeCancelledUnlessForced) {
    CNetObjectMgr offline;
    Strong<CTestElement> e = Strong<CTestElement>::Adopt(new CTestElement(&offline, ELEMENT_OBJECT));
    ASSERT_TRUE(offline.RegisterNetObject(e));
    CEventHandlers events;
    offline.SetEventHandlers(&events);
    events.GetEventType("OnElementDestroy")->AddHandler(
        new CTestHandler([](CCancellableEvent* pEvent, CArgumentArray*) { pEvent->PreventDefault(); }));
    EXPECT_FALSE(offline.DestroyObject(e, true, false));
    EXPECT_TRUE(e->HasFlag(NETOBJECT_REGISTERED));
    EXPECT_FALSE(e->HasFlag(NETOBJECT_DELETING));
    EXPECT_TRUE(offline.DestroyObject(e, true, true));
    EXPECT_FALSE(e->HasFlag(NETOBJECT_REGISTERED));
    // The registered flag is gone, and registration refuses the object for good.
    EXPECT_FALSE(offline.RegisterNetObject(e)) << "a destroyed object cannot come back";
}

// The child takes id 1 and asks for parent 2 before any object has that id.
TEST_F(WorldTest, PendingParentsResolveInEitherOrderAndLookupsWork) {
    Strong<CTestElement> child = Strong<CTestElement>::Adopt(new CTestElement(&m_Manager, ELEMENT_OBJECT));
    child->SetPendingParentId(2);
    ASSERT_TRUE(m_Manager.RegisterNetObject(child));
    EXPECT_EQ(child->GetParent(), nullptr);
    // The vehicle takes id 2, which resolves the child's pending parent on registration.
    CTestElement* parent = AddElement(ELEMENT_VEHICLE);
    ASSERT_EQ(parent->GetId(), 2);
    EXPECT_EQ(child->GetParent(), parent) << "a child that arrived first is attached when its parent registers";
    EXPECT_EQ(child->GetPendingParentId(), INVALID_NETWORK_ID) << "a resolved pending id is cleared";

    // The parent already exists here, so the child is attached as soon as it registers.
    Strong<CTestElement> late = Strong<CTestElement>::Adopt(new CTestElement(&m_Manager, ELEMENT_OBJECT));
    late->SetPendingParentId(parent->GetId());
    ASSERT_TRUE(m_Manager.RegisterNetObject(late));
    EXPECT_EQ(late->GetParent(), parent);

    EXPECT_EQ(m_Manager.FindByType(ELEMENT_VEHICLE), std::vector<CNetObject*>{parent});
    // Type 0 matches every type: child, parent and late.
    EXPECT_EQ(m_Manager.FindByType(0).size(), 3u);
    parent->SetName("car");
    EXPECT_EQ(m_Manager.FindByName("car"), parent);
    // Name lookup is case-sensitive.
    EXPECT_EQ(m_Manager.FindByName("Car"), nullptr);

    // Destroying the parent destroys the children with it.
    ASSERT_TRUE(m_Manager.DestroyObject(parent, true, false));
    // Both children are destroyed with the parent, whichever order they attached in.
    EXPECT_FALSE(child->HasFlag(NETOBJECT_REGISTERED));
    EXPECT_FALSE(late->HasFlag(NETOBJECT_REGISTERED));
    EXPECT_EQ(m_Manager.FindByName("car"), nullptr);
}

// A netobject argument reads an int32 id and resolves it through the manager. An unknown id such
// as 999 still reads without error but resolves to null.
TEST_F(WorldTest, ElementValuesResolveThroughTheWorld) {
    CTestElement* e = AddElement(ELEMENT_OBJECT);
    std::vector<uint8_t> bytes = Body([&](CBinaryWriter& w) { w.WriteInt32(e->GetId()); });
    std::vector<uint8_t> unknown = Body([&](CBinaryWriter& w) { w.WriteInt32(999); });
    for (auto* pBytes : {&bytes, &unknown}) {
        Strong<CArgument> value = Strong<CArgument>::Adopt(CArgument::CreateElement(ARGUMENT_NETOBJECT, &m_Manager));
        ASSERT_TRUE(value);
        CMemoryStream stream(pBytes->data(), pBytes->size());
        ASSERT_TRUE(value->Read(&stream));
        EXPECT_EQ(value->ToObject(), pBytes == &bytes ? static_cast<CBaseObject*>(e) : nullptr);
    }
    // Seeded with -5 so the test shows the id is written out.
    int32_t id = -5;
    EXPECT_TRUE(m_Manager.GetNetObjectId(e, id));
    EXPECT_EQ(id, e->GetId());
}
