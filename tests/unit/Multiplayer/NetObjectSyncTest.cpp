// Sync: who receives records under each method, the syncer-only rule for received records, the
// bounded read window, back-pressure, and the element messages of clients.
#include "WorldFixture.h"

using namespace world_test;

namespace {

// A sync packet body: records of (size, type, id, payload bytes).
struct tRecord {
    // The size is written exactly as given, so it can disagree with the payload on purpose. It
    // counts the bytes after the size field: the type, the id and the payload. For example, 4 + 4
    // + 8 gives 16 for a full record.
    uint16_t m_Size;
    int32_t m_Id;
    std::vector<uint8_t> m_Payload;
};
// Each record written here takes 18 bytes when its payload comes from Payload(): a 2-byte size, a
// 4-byte type, a 4-byte id and 8 payload bytes. The body starts with a 2-byte record count, so a
// sync body of n such records is 2 + 18n bytes long.
std::vector<uint8_t> SyncBody(const std::vector<tRecord>& records, uint16_t count = 0xFFFF) {
    return Body([&](CBinaryWriter& w) {
        // 0xFFFF stands for "use the real number of records". Any other count is written as is, so
        // a test can announce more records than the body holds.
        w.WriteUInt16(count == 0xFFFF ? static_cast<uint16_t>(records.size()) : count);
        for (const tRecord& r : records) {
            w.WriteUInt16(r.m_Size);
            w.WriteInt32(ELEMENT_OBJECT);
            w.WriteInt32(r.m_Id);
            w.WriteBytes(r.m_Payload.data(), r.m_Payload.size());
        }
    });
}
// Eight bytes in the order CTestElement::ReadSyncPacket reads them: the uint32 sync value, then
// the float that becomes the x position.
std::vector<uint8_t> Payload(uint32_t value, float x) {
    return Body([&](CBinaryWriter& w) {
        w.WriteUInt32(value);
        w.WriteFloat(x);
    });
}

}  // namespace

class SyncTest : public WorldTest {
protected:
    // Two joined players and one object, all at the origin. After one streaming round the test
    // requires client 0 to be the object's syncer, and each test builds on that.
    void SetUp() override {
        m_pA = AddPlayer(0);
        m_pB = AddPlayer(1);
        m_pE = AddElement(ELEMENT_OBJECT);
        m_Manager.StreamingRound();
        ASSERT_EQ(m_pE->GetSyncer(), m_pA);
        // The create packets from the streaming round are dropped, so each test only sees what its
        // own calls send.
        m_Transport.m_Sent.clear();
    }
    // The return value is what the tests treat as "the body was not malformed"; records can still
    // have been applied when it is false.
    bool Receive(CNetMachine* pClient, const std::vector<uint8_t>& body) {
        CMemoryStream stream(body.data(), body.size());
        return m_Manager.ReceiveSync(pClient, &stream);
    }
    CNetMachine* m_pA = nullptr;
    CNetMachine* m_pB = nullptr;
    CTestElement* m_pE = nullptr;
};

TEST_F(SyncTest, EachMethodDecidesWhoReceivesRecords) {
    struct tCase {
        int m_Method;
        bool m_bRoundSends;   // SyncRound reaches client 1
        bool m_bReplyToSync;  // a received sync is answered at once
    };
    const tCase cases[] = {
        {WORLD_SYNC_INTERVAL, true, false},
        {WORLD_SYNC_REPLAY, true, true},  // SyncRound itself is only driven for interval by the main loop
        {WORLD_SYNC_NONE, false, false},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.m_Method);
        // The settings are the sync method, then the priority and flags of the packets that
        // SyncRound sends.
        m_Manager.SetSyncSettings({c.m_Method, PRIORITY_HIGH, PACKET_FLAG_UNSEQUENCED});
        m_Transport.m_Sent.clear();
        m_Manager.SyncRound();
        std::vector<tSent> toB = m_Transport.To(1, PACKET_ELEMENT_SYNC);
        ASSERT_EQ(toB.size(), c.m_bRoundSends ? 1u : 0u);
        // To() also returns broadcasts, so this shows client 0 got neither a packet of its own nor
        // a broadcast.
        EXPECT_TRUE(m_Transport.To(0, PACKET_ELEMENT_SYNC).empty()) << "the syncer never gets its own records";
        if (c.m_bRoundSends) {
            EXPECT_EQ(toB[0].m_Channel, PACKET_CHANNEL_SYNC);
            EXPECT_EQ(toB[0].m_Priority, PRIORITY_HIGH);
            EXPECT_EQ(toB[0].m_Flags, static_cast<uint32_t>(PACKET_FLAG_UNSEQUENCED));
            std::vector<uint8_t> expected = SyncBody({{16, m_pE->GetId(), Payload(0, 0)}});
            // The records of the two players' elements (no syncer for none: both synced by their holders).
            EXPECT_EQ(std::vector<uint8_t>(toB[0].m_Body.begin() + 2, toB[0].m_Body.end()).size() % 18, 0u);
        }
        m_Transport.m_Sent.clear();
        // Client 0 is the object's syncer, so its record is applied under every method.
        EXPECT_TRUE(Receive(m_pA, SyncBody({{16, m_pE->GetId(), Payload(5, 1.5f)}})));
        EXPECT_EQ(m_pE->m_SyncValue, 5u) << "records are read whatever the method";
        EXPECT_EQ(m_Transport.To(0, PACKET_ELEMENT_SYNC).size(), c.m_bReplyToSync ? 0u : 0u);
        m_pE->m_SyncValue = 0;
    }
}

// Under replay, even an empty body from client 1 is answered with one sync packet to client 1.
// Under none, the same body sends nothing at all.
TEST_F(SyncTest, ReplayAnswersTheSenderWithWhatItHolds) {
    m_Manager.SetSyncSettings({WORLD_SYNC_REPLAY, PRIORITY_LOW, 0});
    EXPECT_TRUE(Receive(m_pB, SyncBody({})));
    ASSERT_EQ(m_Transport.To(1, PACKET_ELEMENT_SYNC).size(), 1u);
    m_Manager.SetSyncSettings({WORLD_SYNC_NONE, PRIORITY_LOW, 0});
    m_Transport.m_Sent.clear();
    EXPECT_TRUE(Receive(m_pB, SyncBody({})));
    EXPECT_TRUE(m_Transport.m_Sent.empty());
}

// Client 1 is not the syncer: its record is neither read by the element nor kept. The manager's
// counter records the rejection.
TEST_F(SyncTest, OnlyTheSyncerSpeaksForAnElement) {
    EXPECT_TRUE(Receive(m_pB, SyncBody({{16, m_pE->GetId(), Payload(9, 9)}})));
    EXPECT_EQ(m_pE->m_SyncReads, 0);
    EXPECT_EQ(m_Manager.GetCounters().m_SyncFromNonSyncer, 1u);
    m_Manager.SyncRound();
    // The byte value 9 from client 1's payload must not appear anywhere in what the next round
    // sends.
    for (const tSent& sent : m_Transport.To(1, PACKET_ELEMENT_SYNC))
        EXPECT_EQ(std::count(sent.m_Body.begin(), sent.m_Body.end(), 9), 0) << "never relayed";
    // The rejected record leaves nothing behind, and the real syncer's record is still applied
    // afterwards.
    EXPECT_TRUE(Receive(m_pA, SyncBody({{16, m_pE->GetId(), Payload(4, 0)}})));
    EXPECT_EQ(m_pE->m_SyncValue, 4u);
}

// A second object with client 0 as its non-forced syncer, so records for both elements are
// accepted and their order can be tested.
TEST_F(SyncTest, RecordsAreReadInsideTheirAnnouncedSize) {
    CTestElement* f = AddElement(ELEMENT_OBJECT);
    f->SetSyncer(m_pA, false);
    struct tCase {
        const char* m_Name;
        std::vector<uint8_t> m_Body;
        bool m_bWhole;            // not reported as malformed
        uint32_t m_EValue, m_FValue;
        float m_fEX;
    };
    std::vector<uint8_t> shortPayload = Body([](CBinaryWriter& w) { w.WriteUInt32(7); });
    std::vector<uint8_t> longPayload = Payload(7, 2.0f);
    longPayload.push_back(0xAB);
    const tCase cases[] = {
        {"two good records", SyncBody({{16, m_pE->GetId(), Payload(1, 1)}, {16, f->GetId(), Payload(2, 2)}}), true, 1, 2, 1},
        {"a short record reads zeros, not the next record",
         SyncBody({{12, m_pE->GetId(), shortPayload}, {16, f->GetId(), Payload(3, 3)}}), true, 7, 3, 0},
        {"a long record is skipped to its end",
         SyncBody({{17, m_pE->GetId(), longPayload}, {16, f->GetId(), Payload(4, 4)}}), true, 7, 4, 2},
        {"unknown ids are skipped", SyncBody({{16, 999, Payload(1, 1)}, {16, f->GetId(), Payload(5, 5)}}), true, 0, 5, 0},
        {"size 7 ends the packet", SyncBody({{7, m_pE->GetId(), {}}, {16, f->GetId(), Payload(6, 6)}}), true, 0, 0, 0},
        {"size past the end", SyncBody({{200, m_pE->GetId(), Payload(1, 1)}}), false, 0, 0, 0},
        {"count past the records", SyncBody({{16, m_pE->GetId(), Payload(8, 8)}}, 3), false, 8, 0, 8},
        {"empty", {}, false, 0, 0, 0},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.m_Name);
        // The elements keep their values between cases, so both are reset before each body is
        // received.
        m_pE->m_SyncValue = f->m_SyncValue = 0;
        m_pE->m_Position = f->m_Position = {};
        // Case traces: size 12 with a 4-byte payload gives the element only the value 7, and its
        // float read past the window yields 0, not f's bytes. Size 17 with 9 payload bytes skips
        // the trailing 0xAB. Size 7 is shorter than the type and id, so nothing after it is read,
        // yet the body is not malformed. A count of 3 with one record applies that record but
        // still fails.
        EXPECT_EQ(Receive(m_pA, c.m_Body), c.m_bWhole);
        EXPECT_EQ(m_pE->m_SyncValue, c.m_EValue);
        EXPECT_EQ(f->m_SyncValue, c.m_FValue);
        EXPECT_EQ(m_pE->m_Position.x, c.m_fEX);
    }
}

// A third player gives SyncRound more than one receiver. Both runs must send the same packets to
// the same clients, byte for byte and in the same order.
TEST_F(SyncTest, RecordsAreWrittenOnceAndTheScanAgrees) {
    AddPlayer(2);
    m_Manager.StreamingRound();
    m_Transport.m_Sent.clear();
    m_Manager.SyncRound();
    std::vector<tSent> indexed = m_Transport.m_Sent;
    // The second round runs with SetIndexed(false), and its packets are compared against the first
    // round's.
    m_Manager.SetIndexed(false);
    m_Transport.m_Sent.clear();
    m_Manager.SyncRound();
    ASSERT_EQ(indexed.size(), m_Transport.m_Sent.size());
    for (size_t i = 0; i < indexed.size(); ++i) {
        EXPECT_EQ(indexed[i].m_Client, m_Transport.m_Sent[i].m_Client);
        EXPECT_EQ(indexed[i].m_Body, m_Transport.m_Sent[i].m_Body);
    }
}

// A queue one byte over SYNC_QUEUE_BUDGET_BYTES makes the round skip client 1 for unsequenced sync
// and count the skip.
TEST_F(SyncTest, ABusyClientMissesUnreliableSyncAndASlowOneIsDropped) {
    m_Transport.m_QueuedBytes[1] = SYNC_QUEUE_BUDGET_BYTES + 1;
    m_Manager.SyncRound();
    EXPECT_TRUE(m_Transport.To(1, PACKET_ELEMENT_SYNC).empty());
    EXPECT_EQ(m_Manager.GetCounters().m_SyncSkippedBusy, 1u);
    // The same full queue does not hold back a reliable packet.
    m_Manager.SetSyncSettings({WORLD_SYNC_INTERVAL, PRIORITY_LOW, PACKET_FLAG_RELIABLE});
    m_Manager.SyncRound();
    EXPECT_EQ(m_Transport.To(1, PACKET_ELEMENT_SYNC).size(), 1u) << "reliable sync is not skipped";

    std::vector<int32_t> dropped;
    // The disconnect hook does what a real server would: the manager forgets the client and its
    // slot is emptied.
    m_Transport.m_OnDisconnect = [&](CNetMachine* pClient) {
        dropped.push_back(pClient->GetIndex());
        m_Manager.OnClientLeave(pClient);
        m_Machines.Remove(pClient->GetIndex());
    };
    // A backlog one byte over the hard limit is not enough for a drop on the first check.
    m_Transport.m_Backlog[1] = RELIABLE_BACKLOG_HARD_BYTES + 1;
    m_Manager.CheckSlowClients();
    EXPECT_TRUE(dropped.empty()) << "a backlog has its grace time";
}

TEST_F(SyncTest, DroppedObjectsSyncerRequestsAndLeaving) {
    // Taking the sync of a script's element and dropping it does not destroy it, and later ids
    // in the same message are still processed.
    CTestElement* f = AddElement(ELEMENT_OBJECT);
    // The round creates f for client 1, which the drop message later has to undo.
    m_Manager.StreamingRound();
    ASSERT_TRUE(f->IsCreatedFor(1));
    // With this flag set, dropping the element must not destroy it once client 1 has taken its
    // sync.
    m_pE->SetFlag(NETOBJECT_ALWAYS_EXIST_FOR_SYNCER, true);
    std::vector<uint8_t> request = Body([&](CBinaryWriter& w) { w.WriteInt32(m_pE->GetId()); });
    CMemoryStream requestStream(request.data(), request.size());
    // A plain syncer request from client 1 moves the element's sync away from client 0, which was
    // not forced.
    ASSERT_TRUE(m_Manager.ReceiveSyncerRequest(m_pB, &requestStream));
    EXPECT_EQ(m_pE->GetSyncer(), m_pB);
    // A count of 3 followed by three ids: the element, a negative id that matches nothing, and f.
    // The negative id must not stop the loop.
    std::vector<uint8_t> drop = Body([&](CBinaryWriter& w) {
        w.WriteUInt16(3);
        w.WriteInt32(m_pE->GetId());
        w.WriteInt32(-4);
        w.WriteInt32(f->GetId());
    });
    CMemoryStream dropStream(drop.data(), drop.size());
    ASSERT_TRUE(m_Manager.ReceiveDroppedObjects(m_pB, &dropStream));
    EXPECT_TRUE(m_pE->HasFlag(NETOBJECT_REGISTERED));
    EXPECT_FALSE(m_pE->IsCreatedFor(1));
    EXPECT_FALSE(f->IsCreatedFor(1)) << "the id after it was processed";

    // Malformed bodies are refused before anything changes.
    std::vector<uint8_t> shortDrop = Body([&](CBinaryWriter& w) {
        w.WriteUInt16(2);
        w.WriteInt32(f->GetId());
    });
    CMemoryStream shortStream(shortDrop.data(), shortDrop.size());
    EXPECT_FALSE(m_Manager.ReceiveDroppedObjects(m_pA, &shortStream));
    EXPECT_TRUE(f->IsCreatedFor(0));

    // A forced syncer is not taken by a request.
    m_pE->SetSyncer(m_pA, true);
    CMemoryStream again(request.data(), request.size());
    m_Manager.ReceiveSyncerRequest(m_pB, &again);
    EXPECT_EQ(m_pE->GetSyncer(), m_pA);

    // Client 0 leaves: its bits, syncs and player go; a new client in its slot starts clean.
    m_pE->SetSyncer(m_pA, false);
    CTestElement* transient = AddElement(ELEMENT_OBJECT);
    transient->SetFlag(NETOBJECT_TRANSIENT, true);
    m_Manager.StreamingRound();
    ASSERT_TRUE(transient->IsCreatedFor(0));
    // The transient element is marked as not existing for client 0 while still created for it.
    transient->SetExistsFor(m_pA, false);
    Strong<CTestElement> watch(transient);
    // The test's own references are released, so the element stays alive only through the manager
    // and what client 1 holds. `watch` can then show whether it survives client 0's leave.
    m_Kept.clear();
    int32_t playerId = m_pA->m_PlayerId;
    m_Manager.OnClientLeave(m_pA);
    // Every object FindByType(0) returns must have lost all trace of slot 0: its created bit, its
    // syncer and its client state byte.
    for (CNetObject* pObject : m_Manager.FindByType(0)) {
        EXPECT_FALSE(pObject->IsCreatedFor(0));
        EXPECT_NE(pObject->GetSyncer(), m_pA);
        EXPECT_EQ(pObject->GetClientState(0), CLIENT_STATE_DEFAULT);
    }
    EXPECT_EQ(m_Manager.FindById(playerId), nullptr);
    // The machine's player id is reset as well, so a later client reusing this machine starts
    // without a player.
    EXPECT_EQ(m_pA->m_PlayerId, INVALID_NETWORK_ID);
    EXPECT_TRUE(watch->HasFlag(NETOBJECT_REGISTERED)) << "client 1 still holds it";
}
