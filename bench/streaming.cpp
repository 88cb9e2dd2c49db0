// The replication manager's streaming and sync rounds for C clients and N elements: the indexed
// passes against the walk over every slot (the straightforward version, kept as the baseline) in
// the same run; streaming rounds while every player walks (each move noted as a move, against each
// move taken as a change of the whole world, which rebuilt the streaming grid every round); and
// registering 16,384 elements and destroying them all.
// Arguments: clients, elements, indexed (0: the full scan, 1: the indexes).
#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <vector>
#include "Engine/BinaryIO.h"
#include "Multiplayer/NetMachines.h"
#include "Multiplayer/NetObjectMgr.h"

using namespace Ferrox3D;

namespace {

constexpr float WORLD_SIDE = 2000.0f;

class CCountingTransport : public INetObjectTransport {
public:
    void SendToClient(CNetMachine*, const Packet& packet, ePacketPriority, uint32_t, uint8_t) override {
        m_Bytes += packet.GetSize();
    }
    void SendToEveryone(const Packet& packet, ePacketPriority, uint32_t, uint8_t) override { m_Bytes += packet.GetSize(); }
    size_t m_Bytes = 0;
};

class CBenchElement : public CNetObject {
public:
    CBenchElement(CNetObjectMgr* pManager, int32_t type, const CVector3D& position) : CNetObject(pManager), m_Position(position) {
        m_Type = type;
        SetFlag(NETOBJECT_DISTANCE_STREAMING, type != ELEMENT_PLAYER);
        SetStreamDistances(100.0f, 200.0f);
    }
    bool GetPosition(CVector3D& position) override {
        position = m_Position;
        return true;
    }
    void Step(float dx) {
        m_Position.x += dx;
        if (m_Position.x > WORLD_SIDE / 2)
            m_Position.x -= WORLD_SIDE;
        NotifyMoved();
    }
    bool WriteSyncPacket(Stream* pStream) override {
        CBinaryWriter writer(pStream);
        return writer.WriteFloat(m_Position.x) && writer.WriteFloat(m_Position.y) && writer.WriteFloat(m_Position.z) &&
               writer.WriteUInt32(0x01020304);
    }
    CVector3D m_Position;
};

struct tWorld {
    CCountingTransport m_Transport;
    CNetMachines m_Machines;
    CNetObjectMgr m_Manager;
    std::vector<CBenchElement*> m_Players;

    tWorld(int clients, int elements, bool indexed) {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> coordinate(-WORLD_SIDE / 2, WORLD_SIDE / 2);
        m_Manager.SetIndexed(indexed);
        m_Manager.SetTransport(&m_Transport);
        m_Manager.SetNetMachines(&m_Machines);
        for (int i = 0; i < elements - clients; ++i) {
            int32_t type = i % 4 == 0 ? ELEMENT_VEHICLE : ELEMENT_OBJECT;
            Strong<CBenchElement> e = Strong<CBenchElement>::Adopt(
                new CBenchElement(&m_Manager, type, {coordinate(random), coordinate(random), 0}));
            m_Manager.RegisterNetObject(e);
        }
        for (int i = 0; i < clients; ++i) {
            Strong<CNetMachine> pClient = Strong<CNetMachine>::Adopt(new CNetMachine);
            pClient->m_bJoined = true;
            m_Machines.Store(i, pClient);
            Strong<CBenchElement> pPlayer = Strong<CBenchElement>::Adopt(
                new CBenchElement(&m_Manager, ELEMENT_PLAYER, {coordinate(random), coordinate(random), 0}));
            m_Manager.RegisterNetObject(pPlayer);
            pClient->m_PlayerId = pPlayer->GetId();
            m_Players.push_back(pPlayer.Get());
        }
        // Everything in range is created and has a syncer: the rounds measured are the steady ones.
        m_Manager.StreamingRound();
        m_Manager.StreamingRound();
    }
    ~tWorld() { m_Manager.DestroyAll(); }
};

void BM_StreamingRound(benchmark::State& state) {
    tWorld world(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0);
    for (auto _ : state)
        world.m_Manager.StreamingRound();
    state.SetLabel(state.range(2) ? "indexed" : "scan");
}

// One step of every player, as a sync round's records would move them.
void WalkPlayers(tWorld& world, bool wholeWorldChanged) {
    for (CBenchElement* pPlayer : world.m_Players) {
        pPlayer->Step(1.0f);
        if (wholeWorldChanged)
            world.m_Manager.NoteMutation();
    }
}

// Arguments: clients, elements, moves (0: each move changes the whole world, 1: a move of a player).
void BM_StreamingRoundWalking(benchmark::State& state) {
    tWorld world(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true);
    for (auto _ : state) {
        WalkPlayers(world, state.range(2) == 0);
        world.m_Manager.StreamingRound();
    }
    state.SetLabel(state.range(2) ? "player moves" : "world changes");
}
BENCHMARK(BM_StreamingRoundWalking)
    ->Args({127, 16384, 0})
    ->Args({127, 16384, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_SyncRound(benchmark::State& state) {
    tWorld world(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0);
    world.m_Transport.m_Bytes = 0;
    for (auto _ : state)
        world.m_Manager.SyncRound();
    state.SetLabel(state.range(2) ? "indexed" : "scan");
    state.counters["bytes_per_round"] =
        benchmark::Counter(static_cast<double>(world.m_Transport.m_Bytes) / static_cast<double>(state.iterations()));
}

void WorldSizes(benchmark::internal::Benchmark* pBenchmark) {
    for (int clients : {1, 32, 127})
        for (int elements : {1024, 4096, 16384})
            for (int indexed : {0, 1})
                pBenchmark->Args({clients, elements, indexed});
    pBenchmark->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_StreamingRound)->Apply(WorldSizes);
BENCHMARK(BM_SyncRound)->Apply(WorldSizes);

void BM_RegisterAndDestroyAll(benchmark::State& state) {
    CCountingTransport transport;
    CNetMachines machines;
    CNetObjectMgr manager;
    manager.SetTransport(&transport);
    manager.SetNetMachines(&machines);
    for (auto _ : state) {
        for (size_t i = 0; i < NET_OBJECT_SLOTS; ++i) {
            Strong<CBenchElement> e = Strong<CBenchElement>::Adopt(
                new CBenchElement(&manager, ELEMENT_OBJECT, {static_cast<float>(i), 0, 0}));
            manager.RegisterNetObject(e);
        }
        manager.DestroyAll();
    }
}
BENCHMARK(BM_RegisterAndDestroyAll)->Unit(benchmark::kMillisecond);

}  // namespace
