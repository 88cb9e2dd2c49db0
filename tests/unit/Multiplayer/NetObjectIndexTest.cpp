// The indexed passes (created bitsets, streaming grid, scan fallback, shared sync records) against
// the plain walk over every slot, on randomised worlds with handlers that cancel, move and destroy:
// every packet must be byte-identical.
#include <random>
#include "WorldFixture.h"

using namespace world_test;

namespace {

// One world, built and driven from a seed; handlers decide from stable values only, so two
// worlds from the same seed behave the same whatever the passes look at.
struct tRandomWorld {
    // Every packet the manager sends lands in m_Sent here, and that list is what the test compares
    // between the two worlds.
    CRecordingTransport m_Transport;
    CEventHandlers m_Events;
    CNetMachines m_Machines;
    CNetObjectMgr m_Manager;
    // A strong reference to each client made in Build, held next to the one stored in m_Machines.
    std::vector<Strong<CNetMachine>> m_Clients;
    // One generator drives both Build and Wander, so two worlds from the same seed draw the same
    // values only while they make the same calls in the same order.
    std::mt19937 m_Random;
    // Counts handler calls and feeds Mix, so the two worlds keep deciding alike only while they
    // raise the stream events in the same order.
    uint32_t m_Triggers = 0;

    // The indexed flag is the only difference between the two worlds of a test. The scan world
    // walks every slot, and the indexed world uses the indexes.
    tRandomWorld(uint32_t seed, bool indexed) : m_Random(seed) {
        m_Manager.SetIndexed(indexed);
        m_Manager.SetTransport(&m_Transport);
        m_Manager.SetEventHandlers(&m_Events);
        m_Manager.SetNetMachines(&m_Machines);
    }
    // The handlers capture this world, so they are removed before DestroyAll tears the objects
    // down.
    ~tRandomWorld() {
        m_Events.RemoveHandlers();
        m_Manager.DestroyAll();
    }

    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(m_Random); }
    // A uniform integer from 0 to n - 1. For example, Below(3) - 1 gives a dimension of -1, 0 or
    // 1.
    uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(m_Random); }

    CVector3D RandomPosition() { return {Uniform(-600, 600), Uniform(-600, 600), Uniform(-50, 50)}; }

    // Each element draws its type, position and dimension, and each flag at its own rate: all
    // dimensions 1 in 12, always exist for syncer 1 in 15, transient 1 in 10, and only sync if
    // detached 1 in 4.
    void Build(size_t elements, size_t clients) {
        static const int32_t types[] = {ELEMENT_OBJECT, ELEMENT_VEHICLE, ELEMENT_PED, ELEMENT_BLIP, ELEMENT_MARKER};
        std::vector<CTestElement*> made;
        for (size_t i = 0; i < elements; ++i) {
            auto* e = new CTestElement(&m_Manager, types[Below(5)], RandomPosition(), Below(10) != 0);
            e->SetDimension(static_cast<int32_t>(Below(3)) - 1);
            e->SetFlag(NETOBJECT_ON_ALL_DIMENSIONS, Below(12) == 0);
            e->SetFlag(NETOBJECT_ALWAYS_EXIST_FOR_SYNCER, Below(15) == 0);
            e->SetFlag(NETOBJECT_TRANSIENT, Below(10) == 0);
            e->SetFlag(NETOBJECT_ONLY_SYNC_IF_DETACHED, Below(4) == 0);
            // The stream-in distance is usually 30 to 160. One draw in 30 makes it NaN, another
            // makes it huge and another negative. The stream-out distance adds 0 to 100, so a NaN
            // stream-in distance gives a NaN stream-out distance.
            float in = Uniform(30, 160);
            switch (Below(30)) {
                case 0: in = std::nanf(""); break;
                case 1: in = 1e9f; break;
                case 2: in = -5; break;
                default: break;
            }
            e->SetStreamDistances(in, in + Uniform(0, 100));
            // About one element in 40 gets a non-finite position.
            if (Below(40) == 0)
                e->SetPosition({std::nanf(""), 0, 0});
            m_Manager.RegisterNetObject(e);
            // A parent is always drawn from elements already registered, and the first element
            // never gets one.
            if (!made.empty() && Below(12) == 0)
                e->SetParent(made[Below(static_cast<uint32_t>(made.size()))]);
            made.push_back(e);
            // Drops the reference from new, and the manager's reference keeps the element alive.
            e->Release();
        }
        for (size_t i = 0; i < clients; ++i) {
            // Client i takes index 2i or 2i + 1, so indexes are distinct and rise with i. For
            // example, client 3 gets 6 or 7.
            int32_t index = static_cast<int32_t>(i * 2 + Below(2));
            Strong<CNetMachine> pClient = Strong<CNetMachine>::Adopt(new CNetMachine);
            pClient->m_bJoined = Below(10) != 0;
            m_Machines.Store(index, pClient);
            m_Clients.push_back(pClient);
            // Seven clients in eight get a player in dimension 0 or 1. The rest have none, so they
            // stream as clients without a player.
            if (Below(8) != 0) {
                auto* pPlayer = new CTestElement(&m_Manager, ELEMENT_PLAYER, RandomPosition(), false);
                pPlayer->SetDimension(static_cast<int32_t>(Below(2)));
                m_Manager.RegisterNetObject(pPlayer);
                pClient->m_PlayerId = pPlayer->GetId();
                pPlayer->Release();
            }
            // FindByType(0) matches every type, so any object, including players just made, is
            // hidden from this client with odds 1 in 25.
            for (CNetObject* pObject : m_Manager.FindByType(0))
                if (Below(25) == 0)
                    pObject->SetExistsFor(pClient, false);
        }
        AddHandlers();
    }

    // Argument 0 of both stream events is the element.
    static CNetObject* ObjectOf(CArgumentArray* pArguments) {
        return static_cast<CNetObject*>(pArguments->GetAt(0)->ToObject());
    }
    // Hashes element id, client index and call count, so a decision never depends on the generator
    // or on what a pass looked at.
    static uint32_t Mix(uint32_t a, uint32_t b, uint32_t c) {
        uint32_t h = a * 2654435761u ^ (b + 0x9E3779B9u) * 40503u ^ c * 2246822519u;
        return h ^ (h >> 15);
    }
    // Argument 1 of both stream events is the client machine, and its index is what Mix uses.
    static int32_t ClientOf(CArgumentArray* pArguments) {
        return static_cast<CNetMachine*>(pArguments->GetAt(1)->ToObject())->GetIndex();
    }

    void AddHandlers() {
        // Stream-in cancels about one call in 9. Of the rest, some destroy the element, some move
        // another one next to the client, and some register a new object. All of these happen in
        // the middle of a pass.
        m_Events.GetEventType("OnElementStreamIn")->AddHandler(new CTestHandler([this](CCancellableEvent* pEvent, CArgumentArray* a) {
            CNetObject* pObject = ObjectOf(a);
            uint32_t h = Mix(static_cast<uint32_t>(pObject->GetId()), static_cast<uint32_t>(ClientOf(a)), m_Triggers++);
            if (h % 9 == 0)
                pEvent->PreventDefault();
            else if (h % 61 == 0)
                m_Manager.DestroyObject(pObject, true, false);
            else if (h % 47 == 0) {
                // Moves another element next to this client: only a full scan can find it now.
                if (CNetObject* pOther = m_Manager.FindById(static_cast<int32_t>(h % 300) + 1))
                    pOther->SetPosition({0, 0, 0});
            } else if (h % 53 == 0) {
                // Registering during a pass gives the new object an id and a slot while the pass
                // is still running.
                auto* pNew = new CTestElement(&m_Manager, ELEMENT_OBJECT, {}, false);
                m_Manager.RegisterNetObject(pNew);
                pNew->Release();
            }
        }));
        // Stream-out cancels about one call in 7 and destroys about one in 29 of the rest.
        m_Events.GetEventType("OnElementStreamOut")->AddHandler(new CTestHandler([this](CCancellableEvent* pEvent, CArgumentArray* a) {
            CNetObject* pObject = ObjectOf(a);
            uint32_t h = Mix(static_cast<uint32_t>(pObject->GetId()), static_cast<uint32_t>(ClientOf(a)), m_Triggers++);
            if (h % 7 == 0)
                pEvent->PreventDefault();
            else if (h % 29 == 0)
                m_Manager.DestroyObject(pObject, true, false);
        }));
    }

    // Between rounds, each object is moved with odds 3 in 10 or changes dimension with odds 1 in
    // 10. In one round in three, the first object is destroyed.
    void Wander() {
        for (CNetObject* pObject : m_Manager.FindByType(0)) {
            uint32_t roll = Below(10);
            if (roll < 3)
                pObject->SetPosition(RandomPosition());
            else if (roll == 3)
                pObject->SetDimension(static_cast<int32_t>(Below(3)) - 1);
        }
        if (Below(3) == 0)
            m_Manager.DestroyObject(m_Manager.FindByType(0).front(), true, false);
    }
};

// The order of packets must match as well as their content. The ASSERTs end this helper at the
// first mismatch, and the caller checks HasFatalFailure.
void ExpectSamePackets(const std::vector<tSent>& a, const std::vector<tSent>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].m_Client, b[i].m_Client);
        EXPECT_EQ(a[i].m_Id, b[i].m_Id);
        EXPECT_EQ(a[i].m_Channel, b[i].m_Channel);
        ASSERT_EQ(a[i].m_Body, b[i].m_Body);
    }
}

}  // namespace

TEST(NetObjectIndex, IndexedPassesSendTheSameBytesAsTheFullScan) {
    uint64_t fallbacks = 0;
    size_t creations = 0, deletions = 0, syncs = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        // Both worlds are built and driven with the same calls in the same order, so the only
        // thing left to differ is the indexing.
        tRandomWorld scan(seed, false), indexed(seed, true);
        // Gives 240 elements for seed 1 up to 680 for seed 12.
        size_t elements = 200 + seed * 40;
        scan.Build(elements, 10);
        indexed.Build(elements, 10);
        for (int round = 0; round < 6; ++round) {
            scan.m_Manager.StreamingRound();
            indexed.m_Manager.StreamingRound();
            scan.m_Manager.SyncRound();
            indexed.m_Manager.SyncRound();
            scan.Wander();
            indexed.Wander();
        }
        ExpectSamePackets(scan.m_Transport.m_Sent, indexed.m_Transport.m_Sent);
        // An ASSERT inside the helper returns only from the helper, so this stops the test at the
        // first seed that differs.
        if (::testing::Test::HasFatalFailure())
            return;
        // Only the indexed world keeps the fallback counter that matters here. The packet counts
        // are the same in both worlds once they match.
        fallbacks += indexed.m_Manager.GetCounters().m_ScanFallbacks;
        for (const tSent& sent : indexed.m_Transport.m_Sent) {
            creations += sent.m_Id == PACKET_CREATE_ELEMENTS;
            // A client of -1 is the broadcast sent when an object is destroyed, so only deletions
            // sent to one client count here.
            deletions += sent.m_Id == PACKET_DELETE_ELEMENTS && sent.m_Client >= 0;
            syncs += sent.m_Id == PACKET_ELEMENT_SYNC;
        }
    }
    // The worlds exercised what they are meant to.
    EXPECT_GT(fallbacks, 0u);
    // If these thresholds fail, the random worlds exercised too little. It does not mean the two
    // passes disagree.
    EXPECT_GT(creations, 100u);
    EXPECT_GT(deletions, 50u);
    EXPECT_GT(syncs, 100u);
}

// Players are never placed in the streaming grid, so their moves keep the grid as it is: a client
// whose player walks must still get exactly what the full scan gives it.
TEST(NetObjectIndex, WalkingPlayersKeepTheGridAndMatchTheFullScan) {
    // Only players move in this test, and each world moves them with its own generator in the same
    // order.
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        tRandomWorld scan(seed, false), indexed(seed, true);
        scan.Build(400, 10);
        indexed.Build(400, 10);
        for (int round = 0; round < 8; ++round) {
            scan.m_Manager.StreamingRound();
            indexed.m_Manager.StreamingRound();
            scan.m_Manager.SyncRound();
            indexed.m_Manager.SyncRound();
            // Both worlds are walked in a fixed order, so each one draws the same positions for
            // the same players.
            for (tRandomWorld* pWorld : {&scan, &indexed})
                for (CNetObject* pPlayer : pWorld->m_Manager.FindByType(ELEMENT_PLAYER))
                    pPlayer->SetPosition(pWorld->RandomPosition());
        }
        ExpectSamePackets(scan.m_Transport.m_Sent, indexed.m_Transport.m_Sent);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}
