// Applying the server's element messages to the client's mirror of the world.
#include "ElementMirror.h"
#include "ElementRecords.h"
#include "Engine/Limits.h"
#include "Engine/Stream.h"
#include "Network/Packet.h"
#include "WireValue.h"

using namespace Ferrox3D;

namespace TestClient {
namespace {
enum : uint32_t {
    MSG_PED_VEHICLE_STATE = 101,
    MSG_ELEMENT_MODEL = 105,
    MSG_VEHICLE_COLOURS = 117,
    MSG_VEHICLE_FIX = 118,
    MSG_VEHICLE_LOCK = 119,
    MSG_VEHICLE_ENGINE = 120,
    MSG_PED_GIVE_WEAPON = 129,
    MSG_ELEMENT_INTERIOR = 150,
    MSG_PLAYER_POSITION = 180,
};
}  // namespace

const tMirroredElement* CElementMirror::Find(int32_t id) const {
    auto found = m_Elements.find(id);
    return found == m_Elements.end() ? nullptr : &found->second;
}

bool CElementMirror::Apply(uint32_t id, CBinaryReader& body) {
    switch (id) {
    case PACKET_CREATE_ELEMENTS: return ApplyRecords(body, true);
    case PACKET_ELEMENT_SYNC: return ApplyRecords(body, false);
    case PACKET_DELETE_ELEMENTS: return ApplyDeletes(body);
    case PACKET_ELEMENT_SYNCER:
    case PACKET_ELEMENT_PARENT:
    case PACKET_ELEMENT_NAME:
    case PACKET_ELEMENT_DATA:
    case PACKET_ELEMENT_CLEAR_DATA:
    case PACKET_ELEMENT_DIMENSION: return ApplyProperty(id, body);
    default: return id >= PACKET_GAME_FIRST && id <= PACKET_GAME_LAST ? ApplyGameMessage(id, body) : true;
    }
}

// Each record is read inside its announced size; a create record carries create then sync data.
bool CElementMirror::ApplyRecords(CBinaryReader& body, bool create) {
    uint16_t count;
    if (!body.ReadUInt16(count))
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t size;
        if (!body.ReadUInt16(size) || size < 8 || size > body.Remaining())
            return false;
        std::vector<uint8_t> record(size);
        body.ReadBytes(record.data(), size);
        CMemoryStream stream(record.data(), record.size());
        CBinaryReader in(&stream);
        int32_t type, id;
        in.ReadInt32(type);
        in.ReadInt32(id);
        // Sync travels apart from creations and deletions, so a record may outlive its element here.
        auto held = m_Elements.find(id);
        if (!create && held == m_Elements.end()) {
            ++m_UnheldSyncRecords;
            continue;
        }
        tMirroredElement element = create ? tMirroredElement() : held->second;
        element.m_Type = type;
        if (create && (!ReadCommonCreate(in, element) || !ReadTypeCreate(in, element)))
            return false;
        if (!ReadTypeSync(in, element, m_Game) || in.Remaining() != 0)
            return false;
        m_Elements[id] = element;
    }
    return true;
}

bool CElementMirror::ApplyDeletes(CBinaryReader& body) {
    uint16_t count;
    if (!body.ReadUInt16(count))
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        int32_t id;
        if (!body.ReadInt32(id))
            return false;
        m_Elements.erase(id);
    }
    return true;
}

bool CElementMirror::ApplyProperty(uint32_t id, CBinaryReader& body) {
    uint16_t count;
    int32_t elementId;
    if (!body.ReadUInt16(count) || count != 1 || !body.ReadInt32(elementId))
        return false;
    tMirroredElement& e = m_Elements[elementId];
    switch (id) {
    case PACKET_ELEMENT_SYNCER: return body.ReadInt32(e.m_Syncer);
    case PACKET_ELEMENT_PARENT: return body.ReadInt32(e.m_Parent);
    case PACKET_ELEMENT_NAME: return body.ReadString(e.m_Name, MAX_ELEMENT_RECORD_SIZE);
    case PACKET_ELEMENT_DIMENSION: return body.ReadInt32(e.m_Dimension);
    case PACKET_ELEMENT_CLEAR_DATA: e.m_Data.clear(); return true;
    default: break;
    }
    uint16_t entries;
    std::string key, value;
    uint8_t tag;
    if (!body.ReadUInt16(entries) || entries != 1 || !body.ReadString(key, MAX_ELEMENT_RECORD_SIZE) ||
        !body.ReadUInt8(tag))
        return false;
    if (tag == WIRE_NIL) {
        e.m_Data.erase(key);
        return true;
    }
    if (!ReadWireValue(body, tag, value))
        return false;
    e.m_Data[key] = value;
    return true;
}

bool CElementMirror::ApplyGameMessage(uint32_t id, CBinaryReader& body) {
    int32_t elementId;
    if (id != MSG_PED_VEHICLE_STATE && id != MSG_ELEMENT_MODEL && (id < MSG_VEHICLE_COLOURS || id > MSG_VEHICLE_ENGINE) &&
        id != MSG_PED_GIVE_WEAPON && id != MSG_ELEMENT_INTERIOR && id != MSG_PLAYER_POSITION)
        return true;
    if (!body.ReadInt32(elementId))
        return false;
    tMirroredElement& e = m_Elements[elementId];
    switch (id) {
    case MSG_PED_VEHICLE_STATE:
        return body.ReadInt32(e.m_VehicleId) && body.ReadUInt8(e.m_Seat) && body.ReadUInt8(e.m_VehicleState);
    case MSG_ELEMENT_MODEL: return body.ReadInt32(e.m_Model);
    case MSG_VEHICLE_FIX: ++e.m_Fixes; return true;
    case MSG_VEHICLE_LOCK: return body.ReadUInt8(e.m_Locked);
    case MSG_ELEMENT_INTERIOR: return body.ReadUInt8(e.m_Interior);
    case MSG_PLAYER_POSITION:
        return body.ReadFloat(e.m_Position[0]) && body.ReadFloat(e.m_Position[1]) && body.ReadFloat(e.m_Position[2]);
    case MSG_VEHICLE_ENGINE: {
        uint8_t on;
        if (!body.ReadUInt8(on))
            return false;
        e.m_VehicleFlags = on ? (e.m_VehicleFlags | 4) : (e.m_VehicleFlags & ~4u);
        return true;
    }
    case MSG_PED_GIVE_WEAPON: {
        int32_t weapon, ammunition;
        uint8_t active;
        if (!body.ReadInt32(weapon) || !body.ReadInt32(ammunition) || !body.ReadUInt8(active))
            return false;
        e.m_GivenWeapons.push_back({weapon, ammunition, active});
        return true;
    }
    default: break;
    }
    uint8_t rgb;
    if (!body.ReadUInt8(rgb))
        return false;
    std::array<uint32_t, 4> colours{};
    for (uint32_t& colour : colours) {
        uint8_t palette;
        if (rgb ? !body.ReadUInt32(colour) : !body.ReadUInt8(palette))
            return false;
        if (!rgb)
            colour = palette;
    }
    e.m_Colours = colours;
    e.m_VehicleFlags = rgb ? (e.m_VehicleFlags | 2) : (e.m_VehicleFlags & ~2u);
    return true;
}

}  // namespace TestClient
