// The proximity question of a client's spawned-in vehicle ("is any entity closer than 10?"), asked
// after one entity moved, in a world of N entities: the position index against the walk over every
// entity (the straightforward version, kept as the baseline) in the same run. The index pays for
// keeping up with the move inside the loop. Arguments: entities in the world, indexed (0: the walk,
// 1: the index).
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include "Engine/Limits.h"
#include "Multiplayer/NetMachines.h"
#include "Server/Elements/ElementManager.h"
#include "Server/Elements/Entity.h"
#include "tests/unit/Support/NullTransport.h"

using namespace Ferrox3D;

namespace {

bool AnyByWalk(CElementManager& manager, const CVector3D& point, float radius) {
    for (CNetObject* pObject : manager.FindByType(ELEMENT_ENTITY)) {
        CVector3D p;
        if (!pObject->GetPosition(p))
            continue;
        const float dx = p.x - point.x, dy = p.y - point.y, dz = p.z - point.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < radius)
            return true;
    }
    return false;
}

void BM_EntitiesNear(benchmark::State& state) {
    const int entities = static_cast<int>(state.range(0));
    const bool indexed = state.range(1) != 0;
    CNullTransport transport;
    CNetMachines machines;
    CElementManager manager;
    manager.SetTransport(&transport);
    manager.SetNetMachines(&machines);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-3000.0f, 3000.0f);
    std::vector<CServerEntity*> made;
    for (int i = 0; i < entities; ++i) {
        Strong<CNetObject> pElement = Strong<CNetObject>::Adopt(manager.Create(i % 2 ? ELEMENT_VEHICLE : ELEMENT_PED));
        auto* pEntity = static_cast<CServerEntity*>(pElement.Get());
        pEntity->SetPosition({coordinate(random), coordinate(random), 3});
        manager.RegisterNetObject(pEntity);
        made.push_back(pEntity);
    }
    size_t turn = 0;
    for (auto _ : state) {
        made[turn++ % made.size()]->SetPosition({coordinate(random), coordinate(random), 3});
        const CVector3D point{coordinate(random), coordinate(random), 3};
        benchmark::DoNotOptimize(indexed ? !manager.FindEntitiesNear(point, LOCAL_VEHICLE_CLEARANCE, ELEMENT_ENTITY).empty()
                                         : AnyByWalk(manager, point, LOCAL_VEHICLE_CLEARANCE));
    }
    manager.DestroyAll();
}

}  // namespace

BENCHMARK(BM_EntitiesNear)->Args({1000, 0})->Args({1000, 1})->Args({16000, 0})->Args({16000, 1});
