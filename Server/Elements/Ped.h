// Peds (script class Ped): health, armour, weapon, the vehicle they are in or entering, and the ped
// records with their game-specific tail.
#pragma once
#include <cstdint>
#include <vector>
#include "Server/Elements/Physical.h"

class CServerVehicle;

enum eVehicleEnteringState : uint8_t {
    VEHICLE_STATE_ON_FOOT = 0,
    VEHICLE_STATE_ENTERING = 1,
    VEHICLE_STATE_ENTERING_OTHER = 2,  // a second way in; the server does not tell them apart
    VEHICLE_STATE_IN_VEHICLE = 3,
    VEHICLE_STATE_EXITING = 4,
};

// One ped sync record as read, before any of it is stored.
struct tPedSyncRecord {
    int32_t m_OpaqueState = -1;
    Ferrox3D::CVector3D m_Position, m_OpaqueVector, m_Velocity;
    float m_CurrentHeading = 0, m_Heading = 0, m_Health = 0;
    uint8_t m_EnteringState = 0;
    int32_t m_VehicleId = -1;
    uint8_t m_Seat = 0;
    uint16_t m_Weapon = 0;
    std::vector<uint8_t> m_NativeBlock;  // game D
    uint16_t m_Ammunition = 0, m_ClipAmmunition = 0;
    uint8_t m_WeaponState = 0;
    float m_Armour = 0;
    uint8_t m_OpaqueByte = 0;
    std::vector<uint8_t> m_ExtraBlock;  // other games
};

class CServerPed : public CServerPhysical {
public:
    explicit CServerPed(CElementManager* pManager);

    // Create record: the entity's, then int32 ped type.
    bool ReadCreatePacket(Ferrox3D::Stream* pStream) override;
    bool WriteCreatePacket(Ferrox3D::Stream* pStream) override;
    // The whole record is read and checked before anything is stored; non-finite values refuse it.
    bool ReadSyncPacket(Ferrox3D::Stream* pStream) override;
    bool WriteSyncPacket(Ferrox3D::Stream* pStream) override;
    // While the ped names a registered vehicle it exists exactly where that vehicle is created.
    bool CanExistForMachine(CNetMachine* pClient) override;
    // Stores the heading as given (also outside (-pi, pi]) and rebuilds the rotation rows from it.
    bool SetHeading(float heading) override;
    float GetHeading() override { return m_Heading; }
    void OnCreated() override;
    void Remove() override;

    // With a vehicle: stores its id and the seat and creates due vehicles on the syncer's client
    // first; without: vehicle id -1, the stored seat stays. Then PACKET_PED_VEHICLE_STATE. A seat
    // outside 0..8 or a state above 4 is refused (false, nothing sent).
    bool SetVehicleEnteringState(CServerVehicle* pVehicle, uint8_t seat, uint8_t state);
    // Weapon and ammunition are stored (and synced) in 16 bits: larger values are refused. Active
    // stores them; PACKET_PED_GIVE_WEAPON goes out either way.
    bool GiveWeapon(uint32_t weapon, uint32_t ammunition, bool active);
    // Raises OnPedSpawn with the ped.
    void OnSpawned();

    int32_t GetVehicleId() const { return m_VehicleId; }
    uint8_t GetSeat() const { return m_Seat; }
    uint8_t GetEnteringState() const { return m_EnteringState; }
    bool IsInVehicle() const { return m_VehicleId != Ferrox3D::INVALID_NETWORK_ID && m_EnteringState == VEHICLE_STATE_IN_VEHICLE; }
    uint16_t GetWeapon() const { return m_Weapon; }
    uint16_t GetAmmunition() const { return m_Ammunition; }
    const std::vector<uint8_t>& GetExtraBlock() const { return m_ExtraBlock; }
    const std::vector<uint8_t>& GetNativeSyncBlock() const { return m_NativeSyncBlock; }

    int32_t m_PedType = 0;
    float m_fCurrentHeading = 0.0f;
    float m_fHealth = 100.0f;
    float m_fArmour = 0.0f;
    uint8_t m_OpaqueByte = 0;
    uint16_t m_ClipAmmunition = 0;
    uint8_t m_WeaponState = 0;

    // ReadSyncPacket in two steps, for callers that judge the record before it is stored.
    bool ParseSyncRecord(Ferrox3D::Stream* pStream, tPedSyncRecord& record) const;
    void ApplySyncRecord(tPedSyncRecord& record);

protected:

private:
    void SetVehicleId(int32_t vehicleId);
    void TakeOccupantSlot();

    float m_Heading = 0.0f;
    uint8_t m_EnteringState = VEHICLE_STATE_ON_FOOT;
    int32_t m_VehicleId = Ferrox3D::INVALID_NETWORK_ID;
    uint8_t m_Seat = 0;
    uint16_t m_Weapon = 0;
    uint16_t m_Ammunition = 0;
    std::vector<uint8_t> m_ExtraBlock;  // 0 to PED_EXTRA_BLOCK_MAX bytes
};
