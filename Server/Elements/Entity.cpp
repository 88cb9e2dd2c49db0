// Entities: transform operations, model and interior announcements, entity records.
#include "Server/Elements/Entity.h"
#include "Engine/BinaryIO.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Network/Packet.h"
#include "Server/Elements/ElementManager.h"
#include "Network/Packet.h"
#include "Server/Elements/RecordIO.h"
#include "Server/Elements/Transform.h"

using namespace Ferrox3D;

// The game id is taken once, from the manager's settings at construction; with no manager it is 1,
// the same as the settings default.
CServerEntity::CServerEntity(CElementManager* pManager)
    : CNetObject(pManager), m_pElements(pManager), m_GameId(pManager ? pManager->GetSettings().m_GameId : 1) {
    m_Type = ELEMENT_ENTITY;
}

// The base create fields come first, then model, interior and the opaque byte; the && chain stops
// at the first failed write and returns false with a partial record.
bool CServerEntity::WriteCreatePacket(Stream* pStream) {
    CBinaryWriter writer(pStream);
    return CNetObject::WriteCreatePacket(pStream) && writer.WriteInt32(m_ModelIndex) && writer.WriteUInt8(m_Interior) &&
           writer.WriteUInt8(m_OpaqueCreateByte);
}

bool CServerEntity::ReadCreatePacket(Stream* pStream) {
    if (!CNetObject::ReadCreatePacket(pStream))
        return false;
    CBinaryReader reader(pStream);
    int32_t model;
    uint8_t interior, opaque;
    // All three fields are read into locals first, so a short record leaves model, interior and
    // the opaque byte as they were.
    if (!reader.ReadInt32(model) || !reader.ReadUInt8(interior) || !reader.ReadUInt8(opaque))
        return false;
    m_ModelIndex = model;
    m_Interior = interior;
    m_OpaqueCreateByte = opaque;
    return true;
}

bool CServerEntity::WriteSyncPacket(Stream* pStream) { return WriteMatrix(pStream, m_Matrix); }

bool CServerEntity::ReadSyncPacket(Stream* pStream) {
    CMatrix4x4 matrix;
    // Storing goes only through SetMatrix, so false means either a short stream or a refused
    // non-finite matrix.
    return ReadMatrix(pStream, matrix) && SetMatrix(matrix);
}

bool CServerEntity::SetMatrix(const CMatrix4x4& matrix) {
    if (!IsFinite(matrix))
        return false;
    m_Matrix = matrix;
    // Called only after the matrix is stored, so whatever it triggers sees the new position.
    NotifyMoved();
    return true;
}

bool CServerEntity::SetPosition(const CVector3D& position) {
    if (!IsFinite(position))
        return false;
    // Only the position row changes; the rotation rows stay as they were.
    SetPositionRow(m_Matrix, position);
    NotifyMoved();
    return true;
}

bool CServerEntity::GetPosition(CVector3D& position) {
    position = GetPositionRow(m_Matrix);
    return true;
}

bool CServerEntity::SetRotation(const CVector3D& rotation) {
    if (!IsFinite(rotation))
        return false;
    // Only the rotation rows are rebuilt from the angles; the position row is kept.
    SetRotationRows(m_Matrix, rotation);
    return true;
}

bool CServerEntity::GetRotation(CVector3D& rotation) {
    rotation = GetRotationAngles(m_Matrix);
    return true;
}

bool CServerEntity::SetHeading(float heading) {
    if (!IsFinite(heading))
        return false;
    SetHeadingRows(m_Matrix, heading);
    return true;
}

float CServerEntity::GetHeading() { return GetMatrixHeading(m_Matrix); }

void CServerEntity::AnnounceByte(uint32_t packetId, uint8_t value) {
    Packet packet(packetId);
    CBinaryWriter writer(&packet);
    writer.WriteInt32(GetId());
    writer.WriteUInt8(value);
    // GetManager() is used unchecked here, so callers must make sure a manager exists (SetInterior
    // checks it first).
    GetManager()->SendObjectRelatedPacket(packet, this);
}

void CServerEntity::SetModelIndex(int32_t model) {
    // The model is stored even when nothing is sent: a local element, or one without a manager,
    // only keeps it.
    m_ModelIndex = model;
    if (IsLocal() || !GetManager())
        return;
    Packet packet(PACKET_ELEMENT_MODEL);
    CBinaryWriter writer(&packet);
    writer.WriteInt32(GetId());
    writer.WriteInt32(model);
    GetManager()->SendObjectRelatedPacket(packet, this);
}

void CServerEntity::SetInterior(uint8_t interior) {
    m_Interior = interior;
    // Same rule as SetModelIndex: stored always, announced only for a non-local element with a
    // manager.
    if (!IsLocal() && GetManager())
        AnnounceByte(PACKET_ELEMENT_INTERIOR, interior);
}
