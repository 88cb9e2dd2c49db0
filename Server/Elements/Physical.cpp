// Physical entities: velocities and the physical sync record.
#include "Server/Elements/Physical.h"
#include "Server/Elements/RecordIO.h"
#include "Server/Elements/Transform.h"

using namespace Ferrox3D;

CServerPhysical::CServerPhysical(CElementManager* pManager) : CServerEntity(pManager) { m_Type = ELEMENT_PHYSICAL; }

bool CServerPhysical::WriteSyncPacket(Stream* pStream) {
    CBinaryWriter writer(pStream);
    // The matrix comes first, then velocity, then turn velocity, the order ReadSyncPacket reads
    // them.
    return WriteMatrix(pStream, m_Matrix) && WriteVector(writer, m_Velocity) && WriteVector(writer, m_TurnVelocity);
}

bool CServerPhysical::ReadSyncPacket(Stream* pStream) {
    CBinaryReader reader(pStream);
    CMatrix4x4 matrix;
    CVector3D velocity, turnVelocity;
    // SetMatrix is last in the chain, so a short stream or a non-finite velocity leaves the matrix
    // unchanged; if SetMatrix refuses, the velocities are not stored either.
    if (!ReadMatrix(pStream, matrix) || !ReadVector(reader, velocity) || !ReadVector(reader, turnVelocity) ||
        !IsFinite(velocity) || !IsFinite(turnVelocity) || !SetMatrix(matrix))
        return false;
    m_Velocity = velocity;
    m_TurnVelocity = turnVelocity;
    return true;
}

bool CServerPhysical::SetVelocity(const CVector3D& velocity) {
    // Non-finite velocity is refused; turn velocity below follows the same rule.
    if (!IsFinite(velocity))
        return false;
    m_Velocity = velocity;
    return true;
}

bool CServerPhysical::SetTurnVelocity(const CVector3D& velocity) {
    if (!IsFinite(velocity))
        return false;
    m_TurnVelocity = velocity;
    return true;
}
