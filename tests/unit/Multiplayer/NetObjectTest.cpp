// Network objects: property packets to holders, parents and children, syncer rules, names.
#include "WorldFixture.h"

using namespace world_test;

namespace {
// The common shape of a property packet: a uint16 count of 1, the element id, then the property's
// own fields written by `rest`.
std::vector<uint8_t> PropertyBody(int32_t id, const std::function<void(CBinaryWriter&)>& rest) {
    return Body([&](CBinaryWriter& w) {
        w.WriteUInt16(1);
        w.WriteInt32(id);
        rest(w);
    });
}
}  // namespace

TEST_F(WorldTest, PropertyChangesReachOnlyJoinedHolders) {
    CNetMachine* holder = AddPlayer(0);
    // Client 1's player sits 1000 units away, past the 200 stream distance the test element uses,
    // so e is never created for client 1.
    AddPlayer(1, {1000, 0, 0});  // too far away to hold it
    CTestElement* e = AddElement(ELEMENT_OBJECT);
    CTestElement* p = AddElement(ELEMENT_OBJECT);
    m_Manager.StreamingRound();
    ASSERT_TRUE(e->IsCreatedFor(0));
    ASSERT_FALSE(e->IsCreatedFor(1));
    m_Transport.m_Sent.clear();
    int32_t id = e->GetId();
    CArgumentString value("v");

    struct tCase {
        const char* m_Name;
        std::function<void()> m_Change;
        uint32_t m_Packet;  // 0: nothing is sent
        std::vector<uint8_t> m_Body;
    };
    // The cases run in order on the same element, and several depend on the one before. "same
    // parent" repeats "parent"; "data removed" removes the key "k" set by "data". A data packet
    // carries a uint16 count, the key, the argument kind and the value; a removal writes kind 0
    // with no value. A null syncer is sent as id -1.
    const tCase cases[] = {
        {"dimension", [&] { e->SetDimension(0); }, 0, {}},
        {"dimension changed", [&] { e->SetDimension(0); e->SetDimension(3); },
         PACKET_ELEMENT_DIMENSION, PropertyBody(id, [](CBinaryWriter& w) { w.WriteInt32(3); })},
        {"name", [&] { e->SetName("n"); }, PACKET_ELEMENT_NAME,
         PropertyBody(id, [](CBinaryWriter& w) { w.WriteString("n"); })},
        {"data", [&] { e->SetData("k", &value, true); }, PACKET_ELEMENT_DATA,
         PropertyBody(id, [](CBinaryWriter& w) { w.WriteUInt16(1); w.WriteString("k"); w.WriteUInt8(ARGUMENT_STRING); w.WriteString("v"); })},
        {"data without sync", [&] { e->SetData("q", &value, false); }, 0, {}},
        {"data removed", [&] { e->RemoveData("k"); }, PACKET_ELEMENT_DATA,
         PropertyBody(id, [](CBinaryWriter& w) { w.WriteUInt16(1); w.WriteString("k"); w.WriteUInt8(0); })},
        {"absent data removed", [&] { e->RemoveData("absent"); }, 0, {}},
        {"data cleared", [&] { e->ClearData(); }, PACKET_ELEMENT_CLEAR_DATA, PropertyBody(id, [](CBinaryWriter&) {})},
        {"parent", [&] { e->SetParent(p); }, PACKET_ELEMENT_PARENT,
         PropertyBody(id, [&](CBinaryWriter& w) { w.WriteInt32(p->GetId()); })},
        {"same parent", [&] { e->SetParent(p); }, 0, {}},
        {"syncer", [&] { e->SetSyncer(nullptr, false); }, PACKET_ELEMENT_SYNCER,
         PropertyBody(id, [](CBinaryWriter& w) { w.WriteInt32(-1); })},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        m_Transport.m_Sent.clear();
        c.m_Change();
        // A packet id of 0 means no packet at all, not even a broadcast.
        if (c.m_Packet == 0) {
            EXPECT_TRUE(m_Transport.m_Sent.empty());
            continue;
        }
        ASSERT_FALSE(m_Transport.m_Sent.empty());
        // Only the last packet is compared byte for byte, but the loop below still requires every
        // packet of the change to go to client 0.
        const tSent& last = m_Transport.m_Sent.back();
        EXPECT_EQ(last.m_Client, 0);
        EXPECT_EQ(last.m_Id, c.m_Packet);
        EXPECT_EQ(last.m_Body, c.m_Body);
        for (const tSent& sent : m_Transport.m_Sent)
            EXPECT_EQ(sent.m_Client, 0) << "only the holder hears of it";
    }
    (void)holder;
}

TEST_F(WorldTest, ParentsRefuseCyclesSelfAndANinthChild) {
    CTestElement* a = AddElement(ELEMENT_OBJECT);
    CTestElement* b = AddElement(ELEMENT_OBJECT);
    CTestElement* c = AddElement(ELEMENT_OBJECT);
    // An element cannot be its own parent.
    EXPECT_FALSE(a->SetParent(a));
    ASSERT_TRUE(b->SetParent(a));
    ASSERT_TRUE(c->SetParent(b));
    // c is already below a through b, so making c a's parent would close a loop.
    EXPECT_FALSE(a->SetParent(c)) << "a cycle would never end";
    EXPECT_EQ(a->GetParent(), nullptr);
    // Detaching is reported as a failure when there is no parent to remove.
    EXPECT_FALSE(a->SetParent(nullptr)) << "detaching without a parent does nothing";

    // Eight children are accepted; a ninth is refused.
    CTestElement* hub = AddElement(ELEMENT_OBJECT);
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(AddElement(ELEMENT_OBJECT)->SetParent(hub));
    // c already has b as its parent. The refused attach still leaves c detached, and it is gone
    // from b's children as well.
    EXPECT_FALSE(c->SetParent(hub));
    EXPECT_EQ(c->GetParent(), nullptr) << "the ninth child ends with no parent";
    for (CNetObject* pChild : b->GetChildren())
        EXPECT_NE(pChild, c) << "and its former parent's link is gone";

    // A pending parent id pointing at b is set first, to show that a successful attach to a
    // different parent clears it.
    c->SetPendingParentId(b->GetId());
    ASSERT_TRUE(c->SetParent(a));
    EXPECT_EQ(c->GetPendingParentId(), INVALID_NETWORK_ID) << "attaching clears a pending parent id";
}

TEST_F(WorldTest, SyncerRulesAndClientIndexes) {
    // Client indexes 0 and 7 are used, so the syncer can also be set by id.
    CNetMachine* a = AddClient(0);
    CNetMachine* b = AddClient(7);
    CTestElement* e = AddElement(ELEMENT_OBJECT);
    e->SetFlag(NETOBJECT_TRANSIENT, true);
    e->SetFlag(NETOBJECT_ALWAYS_EXIST_FOR_SYNCER, true);
    // Forcing the syncer sets the flag. After that SetSyncerId(7) is ignored, but an explicit
    // SetSyncer(b, false) still replaces client 0.
    e->SetSyncer(a, true);
    EXPECT_TRUE(e->HasFlag(NETOBJECT_FORCED_SYNCER));
    e->SetSyncerId(7);
    EXPECT_EQ(e->GetSyncer(), a) << "a forced syncer stays";
    e->SetSyncer(b, false);
    EXPECT_EQ(e->GetSyncer(), b);
    // The always-exist flag was set while client 0 was the syncer, and the change to client 7
    // cleared it.
    EXPECT_FALSE(e->HasFlag(NETOBJECT_ALWAYS_EXIST_FOR_SYNCER)) << "a transient object's syncer change clears it";
    // Each id here is outside the 0..255 slot range, and setting it leaves no syncer. The loop
    // then puts b back for the next id.
    for (int32_t bad : {-1, -2, 256, 300}) {
        e->SetSyncerId(bad);
        EXPECT_EQ(e->GetSyncer(), nullptr) << bad;
        e->SetSyncer(b, false);
    }
    // State reads for slots outside the range return 0 rather than indexing out of bounds.
    EXPECT_EQ(e->GetClientState(-3), 0);
    EXPECT_EQ(e->GetClientState(256), 0);
    // Both writes are out of range and are ignored, so no slot counts as created and the lowest
    // created slot is -1.
    e->SetCreatedFor(-2, true);
    e->SetCreatedFor(400, true);
    EXPECT_EQ(e->GetLowestCreatedSlot(), -1);

    // A removed client (index -1) kept by a script cannot sync or touch state bytes.
    Strong<CNetMachine> gone = m_Machines.Remove(7);
    m_Manager.OnClientLeave(gone);  // not seated any more: nothing happens
    CTestElement* f = AddElement(ELEMENT_OBJECT);
    // A machine that is no longer in the table cannot be made a syncer, and calls that take it
    // change no state byte.
    f->SetSyncer(gone, false);
    EXPECT_EQ(f->GetSyncer(), nullptr);
    EXPECT_FALSE(f->CanBeSyncer(gone));
    f->SetExistsFor(gone, false);
    f->SetCreatedFor(gone, true);
    EXPECT_EQ(f->GetLowestCreatedSlot(), -1);
    // Marking the removed machine as not existing touched no slot, so slot 0 still reads as
    // existing.
    EXPECT_TRUE(f->ExistsFor(0));

    // The syncer pointer never outlives its client.
    gone.Reset();
    EXPECT_EQ(e->GetSyncer(), nullptr);
}

TEST_F(WorldTest, NamesIndexTheLastNamedObject) {
    CTestElement* a = AddElement(ELEMENT_OBJECT);
    CTestElement* b = AddElement(ELEMENT_OBJECT);
    // Two objects with the same name: the lookup returns the one named last.
    a->SetName("same");
    b->SetName("same");
    EXPECT_EQ(m_Manager.FindByName("same"), b);
    // Clearing a's name removes the entry even though the entry pointed at b.
    a->SetName(nullptr);
    EXPECT_EQ(m_Manager.FindByName("same"), nullptr) << "renaming either removes the entry";
}

TEST_F(WorldTest, CreateRecordRoundTripsAndUnsyncedDataReachesLaterHolders) {
    // The parent is a vehicle, and the "who" argument made from it refers to that element. The
    // copy therefore has to resolve an object reference when it reads the record.
    CTestElement* parent = AddElement(ELEMENT_VEHICLE);
    CTestElement* e = AddElement(ELEMENT_OBJECT);
    e->SetParent(parent);
    e->SetName("thing");
    CArgumentString value("quiet");
    // The data is not synced, yet it is still written into the create record, so a client that is
    // sent the element later also receives it.
    e->SetData("k", &value, false);
    Strong<CArgument> who = Strong<CArgument>::Adopt(parent->CreateArgument());
    e->SetData("who", who, false);
    CUnlimitedStream record;
    ASSERT_TRUE(e->WriteCreatePacket(&record));

    Strong<CTestElement> copy = Strong<CTestElement>::Adopt(new CTestElement(&m_Manager, ELEMENT_OBJECT));
    CMemoryStream in(record.GetData(), record.GetLength());
    // The read copy is not registered yet. Its parent is only kept as a pending id and is attached
    // by RegisterNetObject below.
    ASSERT_TRUE(copy->ReadCreatePacket(&in));
    EXPECT_EQ(copy->GetName(), "thing");
    EXPECT_EQ(copy->GetPendingParentId(), parent->GetId());
    ASSERT_NE(copy->GetData().Get("who"), nullptr);
    EXPECT_EQ(copy->GetData().Get("who")->ToObject(), parent);
    ASSERT_TRUE(m_Manager.RegisterNetObject(copy));
    EXPECT_EQ(copy->GetParent(), parent);
    m_Manager.DestroyObject(copy, true, false);

    // Truncated records fail cleanly.
    for (size_t cut = 0; cut < record.GetLength(); cut += 3) {
        Strong<CTestElement> partial = Strong<CTestElement>::Adopt(new CTestElement(&m_Manager, ELEMENT_OBJECT));
        CMemoryStream shortIn(record.GetData(), cut);
        EXPECT_FALSE(partial->ReadCreatePacket(&shortIn)) << cut;
        partial->SetPendingParentId(INVALID_NETWORK_ID);
    }
}
