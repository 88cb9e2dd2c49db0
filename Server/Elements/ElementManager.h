// The game's replication manager: the element factory by type mask, the settings elements are made
// with, and the index of peds by the vehicle they name.
#pragma once
#include <functional>
#include <unordered_map>
#include <vector>
#include "Multiplayer/NetObjectMgr.h"

namespace Ferrox3D {
class ReflectedClass;
}  // namespace Ferrox3D
class CVehicleColours;
class CServerPed;

// What the factory copies into a new element; read afresh for every element made.
struct tElementSettings {
    int m_GameId = 1;
    float m_StreamInDistance = 100.0f;
    float m_StreamOutDistance = 150.0f;
    float m_PickupStreamInDistance = 50.0f;
    float m_PickupStreamOutDistance = 100.0f;
    CVehicleColours* m_pVehicleColours = nullptr;  // none: vehicles keep their colours
};

class CElementManager : public Ferrox3D::CNetObjectMgr {
public:
    CElementManager();
    ~CElementManager() override;

    // The source of the settings (the server's current values); without one the defaults apply.
    void SetSettingsSource(std::function<tElementSettings()> source) { m_SettingsSource = std::move(source); }
    void SetSettings(const tElementSettings& settings) { m_Settings = settings; }
    tElementSettings GetSettings() const { return m_SettingsSource ? m_SettingsSource() : m_Settings; }

    // A new unregistered element of the mask with its default flags and stream distances, or null
    // for a mask that names no element type.
    Ferrox3D::CNetObject* Create(int32_t type) override;

    // Peds by the vehicle id they name; kept by the peds themselves.
    void IndexPedVehicle(CServerPed* pPed, int32_t oldVehicleId, int32_t newVehicleId);
    // The peds that name the vehicle id (a copy: callers may change the index while walking it).
    std::vector<CServerPed*> GetPedsNaming(int32_t vehicleId) const;

    // The script class elements of the type are made with (null: none).
    void SetElementClass(int32_t type, Ferrox3D::ReflectedClass* pClass) { m_Classes[type] = pClass; }

    // Registers the element; a refusal (every slot taken) is logged once per run with its reason.
    bool RegisterElement(Ferrox3D::CNetObject* pElement);

private:
    std::function<tElementSettings()> m_SettingsSource;
    tElementSettings m_Settings;
    std::unordered_map<int32_t, std::vector<CServerPed*>> m_PedsByVehicle;
    std::unordered_map<int32_t, Ferrox3D::ReflectedClass*> m_Classes;
    bool m_bFullLogged = false;
};
