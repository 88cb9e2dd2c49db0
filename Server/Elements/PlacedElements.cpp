// Blips, markers and pickups: positions and records.
#include "Server/Elements/PlacedElements.h"
#include "Server/Elements/ElementManager.h"
#include "Server/Elements/RecordIO.h"
#include "Server/Elements/Transform.h"

using namespace Ferrox3D;

CPlacedElement::CPlacedElement(CElementManager* pManager) : CNetObject(pManager) {}

bool CPlacedElement::SetPosition(const CVector3D& position) {
    if (!IsFinite(position))
        return false;
    m_Position = position;
    // Called only after a finite position is stored.
    NotifyMoved();
    return true;
}

bool CPlacedElement::GetPosition(CVector3D& position) {
    position = m_Position;
    return true;
}

CServerBlip::CServerBlip(CElementManager* pManager) : CPlacedElement(pManager) { m_Type = ELEMENT_BLIP; }

// A chain of blips is walked, not recursed: scripts may make it as long as the world is large.
bool CServerBlip::GetPosition(CVector3D& position) {
    // For example, if blip A's parent is blip B and B's parent is a vehicle, the result is the
    // vehicle's position; if B has no parent, it is B's own position.
    const CServerBlip* pBlip = this;
    for (;;) {
        CNetObject* pParent = pBlip->GetParent();
        // A parent that is not transformable ends the walk, and the current blip's own position is
        // used.
        if (!pParent || !pParent->IsType(ELEMENT_TRANSFORMABLE))
            break;
        if (!pParent->IsType(ELEMENT_BLIP))
            return pParent->GetPosition(position);
        pBlip = static_cast<const CServerBlip*>(pParent);
    }
    position = pBlip->m_Position;
    return true;
}

bool CServerBlip::WriteCreatePacket(Stream* pStream) {
    CBinaryWriter writer(pStream);
    CVector3D position;
    // The resolved position is written, so an attached blip is sent at its parent's position
    // rather than its stored one.
    GetPosition(position);
    return CNetObject::WriteCreatePacket(pStream) && WriteVector(writer, position) && writer.WriteUInt8(m_Options) &&
           writer.WriteUInt8(m_Size) && writer.WriteUInt32(m_IconOrColour);
}

bool CServerBlip::ReadCreatePacket(Stream* pStream) {
    if (!CNetObject::ReadCreatePacket(pStream))
        return false;
    CBinaryReader reader(pStream);
    CVector3D position;
    uint8_t options, size;
    uint32_t icon;
    // SetPosition comes last, so options, size and icon are stored only once the position has been
    // accepted.
    if (!ReadVector(reader, position) || !reader.ReadUInt8(options) || !reader.ReadUInt8(size) ||
        !reader.ReadUInt32(icon) || !SetPosition(position))
        return false;
    m_Options = options;
    m_Size = size;
    m_IconOrColour = icon;
    return true;
}

bool CServerBlip::WriteSyncPacket(Stream* pStream) {
    CBinaryWriter writer(pStream);
    CVector3D position;
    GetPosition(position);
    return WriteVector(writer, position);
}

bool CServerBlip::ReadSyncPacket(Stream* pStream) {
    CBinaryReader reader(pStream);
    CVector3D position;
    // The position is read and checked even when it will be dropped, so the stream is consumed and
    // a bad value still refuses the record.
    if (!ReadVector(reader, position) || !IsFinite(position))
        return false;
    // With a parent, the position comes from the parent, and the value read is dropped.
    if (!GetParent())
        SetPosition(position);
    return true;
}

CServerMarker::CServerMarker(CElementManager* pManager) : CPlacedElement(pManager) { m_Type = ELEMENT_MARKER; }

bool CServerMarker::WriteCreatePacket(Stream* pStream) {
    CBinaryWriter writer(pStream);
    // There is no sync record; position and radius travel only in the create record.
    return CNetObject::WriteCreatePacket(pStream) && WriteVector(writer, m_Position) && writer.WriteFloat(m_fRadius);
}

bool CServerMarker::ReadCreatePacket(Stream* pStream) {
    if (!CNetObject::ReadCreatePacket(pStream))
        return false;
    CBinaryReader reader(pStream);
    CVector3D position;
    float radius;
    // The radius must be finite and is stored only after SetPosition accepts the position.
    if (!ReadVector(reader, position) || !reader.ReadFloat(radius) || !IsFinite(radius) || !SetPosition(position))
        return false;
    m_fRadius = radius;
    return true;
}

CServerPickup::CServerPickup(CElementManager* pManager) : CPlacedElement(pManager) { m_Type = ELEMENT_PICKUP; }

bool CServerPickup::WriteCreatePacket(Stream* pStream) {
    CBinaryWriter writer(pStream);
    // Writes the stored position; a pickup has no parent lookup as blips do.
    return CNetObject::WriteCreatePacket(pStream) && WriteVector(writer, m_Position) && writer.WriteInt32(m_Model) &&
           writer.WriteUInt8(m_PickupType) && writer.WriteInt32(m_OpaqueValue);
}

bool CServerPickup::ReadCreatePacket(Stream* pStream) {
    if (!CNetObject::ReadCreatePacket(pStream))
        return false;
    CBinaryReader reader(pStream);
    CVector3D position;
    int32_t model, value;
    uint8_t type;
    // Model, type and value are stored only once all are read and SetPosition accepts the
    // position.
    if (!ReadVector(reader, position) || !reader.ReadInt32(model) || !reader.ReadUInt8(type) ||
        !reader.ReadInt32(value) || !SetPosition(position))
        return false;
    m_Model = model;
    m_PickupType = type;
    m_OpaqueValue = value;
    return true;
}
