// What a client holds of the shared world: every element created for it, with the fields of its
// records and the changes announced since, parsed independently of the server's element classes.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "Engine/BinaryIO.h"

namespace TestClient {

struct tMirroredElement {
    int32_t m_Type = 0;
    int32_t m_Syncer = -1, m_Parent = -1, m_Dimension = 0;
    std::string m_Name;
    std::map<std::string, std::string> m_Data;  // values rendered as text
    // Entities
    int32_t m_Model = -1;
    uint8_t m_Interior = 0;
    float m_Position[3] = {0, 0, 0};  // the matrix's position row, or the element's own position
    float m_Velocity[3] = {0, 0, 0};
    // Peds and players
    int32_t m_PedType = 0;
    float m_Heading = 0, m_Health = 0, m_Armour = 0;
    uint8_t m_VehicleState = 0, m_Seat = 0;
    int32_t m_VehicleId = -1;
    uint16_t m_Weapon = 0, m_Ammunition = 0;
    size_t m_BlockLength = 0;  // extra block (other games) or native block (game D)
    // Vehicles and trains
    uint32_t m_VehicleFlags = 0;  // bit 0 strong grip, bit 1 RGB, bit 2 engine
    uint8_t m_Locked = 0;
    std::array<uint32_t, 4> m_Colours{};  // palette numbers or ARGB, by bit 1 of the flags
    float m_VehicleHealth = 0;
    uint8_t m_DamageKind = 0;
    int m_Fixes = 0;
    uint8_t m_TrainFlags = 0, m_Track = 0;
    float m_TrackPosition = 0, m_Speed = 0;
    // Blips, markers, pickups
    uint8_t m_BlipOptions = 0, m_BlipSize = 0;
    uint32_t m_BlipIcon = 0;
    float m_Radius = 0;
    int32_t m_PickupModel = 0, m_PickupValue = 0;
    uint8_t m_PickupType = 0;
    // Weapons given by the server, in order: weapon, ammunition, active
    std::vector<std::array<int32_t, 3>> m_GivenWeapons;
};

class CElementMirror {
public:
    // Applies one server message; false when a message this mirror knows is malformed.
    bool Apply(uint32_t id, Ferrox3D::CBinaryReader& body);
    const tMirroredElement* Find(int32_t id) const;

    int m_Game = 1;  // the game whose record formats apply
    std::map<int32_t, tMirroredElement> m_Elements;
    size_t m_UnheldSyncRecords = 0;  // sync records for elements not held, skipped

private:
    bool ApplyRecords(Ferrox3D::CBinaryReader& body, bool create);
    bool ApplyDeletes(Ferrox3D::CBinaryReader& body);
    bool ApplyProperty(uint32_t id, Ferrox3D::CBinaryReader& body);
    bool ApplyGameMessage(uint32_t id, Ferrox3D::CBinaryReader& body);
};

}  // namespace TestClient
