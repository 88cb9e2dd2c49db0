// Vehicles (script class Vehicle): occupants, colours, lock, engine, health and damage, and the
// vehicle records.
#pragma once
#include <array>
#include <cstdint>
#include "Engine/Limits.h"
#include "Server/Elements/Ped.h"
#include "Server/Elements/VehicleDamage.h"



enum eVehicleCreateFlag : uint32_t {
    VEHICLE_FLAG_STRONG_GRIP = 1,
    VEHICLE_FLAG_RGB = 2,
    VEHICLE_FLAG_ENGINE = 4,
};

constexpr uint8_t VEHICLE_UNLOCKED = 1;
constexpr uint8_t VEHICLE_LOCKED = 2;

class CServerVehicle : public CServerPhysical {
public:
    explicit CServerVehicle(CElementManager* pManager);

    // Takes players and resource peds out, destroys the other peds inside, then the element removal.
    void Remove() override;
    // Create record: the entity's, then uint32 flags, uint8 lock status, the colours of the mode.
    bool ReadCreatePacket(Ferrox3D::Stream* pStream) override;
    bool WriteCreatePacket(Ferrox3D::Stream* pStream) override;
    // Sync record: the physical one, then the vehicle fields (shorter for game D).
    bool ReadSyncPacket(Ferrox3D::Stream* pStream) override;
    bool WriteSyncPacket(Ferrox3D::Stream* pStream) override;
    // An empty vehicle sends no sync at all.
    bool CanSendSync() override;
    bool CanSendSync(CNetMachine* pClient) override;
    // The entity operation, then new random colours (not announced).
    void SetModelIndex(int32_t model) override;

    // The ped in the seat, or null: seats outside 0..8 (negative ones too), an empty slot, or a ped
    // that no longer names this vehicle and seat.
    CServerPed* GetOccupant(int32_t seat) const;
    bool HasOccupant() const;
    // Points the seat's weak slot at the ped; seats outside 0..8 are ignored.
    void SetOccupantSlot(int32_t seat, CServerPed* pPed);

    // A random entry of the model from the colour table; none: a warning, colours unchanged.
    void RandomiseColours();
    // PACKET_VEHICLE_COLOURS with the current mode's colours.
    void ApplyColourChanges();
    // One palette colour (index 0..3); a change is announced in the current mode.
    bool SetPaletteColour(int32_t index, uint8_t colour);
    // Four palette colours, RGB mode off; announced unless nothing changes.
    void SetColours(const std::array<uint8_t, 4>& colours);
    // Four ARGB colours, RGB mode on; announced unless nothing changes.
    void SetRGBColours(const std::array<uint32_t, 4>& colours);
    // Health 1000, damage states kept, PACKET_VEHICLE_FIX.
    void Fix();
    // Statuses above MAX_VEHICLE_LOCK_STATUS are refused (false); a change is announced.
    bool SetDoorsLocked(uint32_t status);
    void SetEngine(bool on);

    bool IsLocked() const { return m_LockedStatus > VEHICLE_UNLOCKED; }
    uint8_t GetLockedStatus() const { return m_LockedStatus; }
    bool GetEngine() const { return m_bEngine; }
    bool IsRGB() const { return m_bRGB; }
    const std::array<uint8_t, 4>& GetPaletteColours() const { return m_Palette; }
    const std::array<uint32_t, 4>& GetRGBColours() const { return m_RGB; }

    float m_fHealth = 1000.0f;
    uint8_t m_OpaqueValues[12] = {};
    uint8_t m_OpaqueBit = 0;
    bool m_bStrongGrip = false;
    bool m_bOpaqueToggle = false;
    uint8_t m_OpaqueFlag = 0;
    uint8_t m_OpaqueWord[4] = {};
    tVehicleDamage m_Damage;
    uint8_t m_DamageFlags = 0;
    float m_DamageValues[2] = {};

protected:
    // The vehicle fields after the physical record.
    bool WriteVehicleSync(Ferrox3D::Stream* pStream);

private:
    bool m_bEngine = false;
    std::array<uint8_t, 4> m_Palette{};
    bool m_bRGB = false;
    std::array<uint32_t, 4> m_RGB{};
    uint8_t m_LockedStatus = VEHICLE_UNLOCKED;  // sent as a uint8, so stored as one
    std::array<Ferrox3D::Weak<CServerPed>, Ferrox3D::VEHICLE_SEAT_COUNT> m_Occupants;
};
