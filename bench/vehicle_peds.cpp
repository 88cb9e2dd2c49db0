// Finding the peds inside a vehicle when it is removed, in a world of N peds: the index of peds by
// vehicle against the walk over every ped (the straightforward version, kept as the baseline) in
// the same run. Arguments: peds in the world, indexed (0: the walk, 1: the index).
#include <benchmark/benchmark.h>
#include "Multiplayer/NetMachines.h"
#include "Server/Elements/ElementManager.h"
#include "Server/Elements/Vehicle.h"
#include "tests/unit/Support/NullTransport.h"

using namespace Ferrox3D;

namespace {

// The peds in the vehicle found by walking every ped of the world.
size_t CountByWalk(CElementManager& manager, int32_t vehicleId) {
    size_t found = 0;
    for (CNetObject* pObject : manager.FindByType(ELEMENT_PED)) {
        auto* pPed = static_cast<CServerPed*>(pObject);
        found += pPed->GetVehicleId() == vehicleId && pPed->IsInVehicle();
    }
    return found;
}

size_t CountByIndex(CElementManager& manager, int32_t vehicleId) {
    size_t found = 0;
    for (CServerPed* pPed : manager.GetPedsNaming(vehicleId))
        found += pPed->GetVehicleId() == vehicleId && pPed->IsInVehicle();
    return found;
}

void BM_VehiclePeds(benchmark::State& state) {
    const int peds = static_cast<int>(state.range(0));
    const bool indexed = state.range(1) != 0;
    CNullTransport transport;
    CNetMachines machines;
    CElementManager manager;
    manager.SetTransport(&transport);
    manager.SetNetMachines(&machines);
    Strong<CNetObject> pVehicle = Strong<CNetObject>::Adopt(manager.Create(ELEMENT_VEHICLE));
    manager.RegisterNetObject(pVehicle);
    auto* pCar = static_cast<CServerVehicle*>(pVehicle.Get());
    for (int i = 0; i < peds; ++i) {
        Strong<CNetObject> pPed = Strong<CNetObject>::Adopt(manager.Create(ELEMENT_PED));
        manager.RegisterNetObject(pPed);
        if (i < 2)
            static_cast<CServerPed*>(pPed.Get())->SetVehicleEnteringState(pCar, static_cast<uint8_t>(i), 3);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(indexed ? CountByIndex(manager, pCar->GetId()) : CountByWalk(manager, pCar->GetId()));
    manager.DestroyAll();
}

}  // namespace

BENCHMARK(BM_VehiclePeds)->Args({1000, 0})->Args({1000, 1})->Args({16382, 0})->Args({16382, 1});
