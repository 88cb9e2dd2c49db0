// Physical entities (script class Physical): an entity with velocity and turn velocity.
#pragma once
#include "Server/Elements/Entity.h"

class CServerPhysical : public CServerEntity {
public:
    explicit CServerPhysical(CElementManager* pManager);

    // Sync record: the matrix (64 bytes), velocity and turn velocity (3 floats each). Non-finite
    // values are refused and change nothing.
    bool ReadSyncPacket(Ferrox3D::Stream* pStream) override;
    bool WriteSyncPacket(Ferrox3D::Stream* pStream) override;

    const Ferrox3D::CVector3D& GetVelocity() const { return m_Velocity; }
    const Ferrox3D::CVector3D& GetTurnVelocity() const { return m_TurnVelocity; }
    // Non-finite values are refused (false).
    bool SetVelocity(const Ferrox3D::CVector3D& velocity);
    bool SetTurnVelocity(const Ferrox3D::CVector3D& velocity);

protected:
    Ferrox3D::CVector3D m_Velocity;
    Ferrox3D::CVector3D m_TurnVelocity;
};
