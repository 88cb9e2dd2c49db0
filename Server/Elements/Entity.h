// Entities (script class Entity): a model, an interior and a transform, with the entity records.
#pragma once
#include <cstdint>
#include <vector>
#include "Engine/Vector.h"
#include "Multiplayer/NetObject.h"

class CElementManager;

class CServerEntity : public Ferrox3D::CNetObject {
public:
    explicit CServerEntity(CElementManager* pManager);

    // Create record: model index (int32), interior (uint8), opaque create byte (uint8).
    bool ReadCreatePacket(Ferrox3D::Stream* pStream) override;
    bool WriteCreatePacket(Ferrox3D::Stream* pStream) override;
    // Sync record: the 16 floats of the matrix, row by row. A matrix with a non-finite component is
    // refused: it would poison distance tests and every client's game.
    bool ReadSyncPacket(Ferrox3D::Stream* pStream) override;
    bool WriteSyncPacket(Ferrox3D::Stream* pStream) override;

    // Non-finite positions and angles are refused (false, nothing changed).
    bool SetPosition(const Ferrox3D::CVector3D& position) override;
    bool GetPosition(Ferrox3D::CVector3D& position) override;
    bool SetRotation(const Ferrox3D::CVector3D& rotation) override;
    bool GetRotation(Ferrox3D::CVector3D& rotation) override;
    virtual bool SetHeading(float heading);
    virtual float GetHeading();
    // Stores the model; an element with an id announces it (PACKET_ELEMENT_MODEL).
    virtual void SetModelIndex(int32_t model);
    // Stores the interior; an element with an id announces it (PACKET_ELEMENT_INTERIOR).
    void SetInterior(uint8_t interior);

    int32_t GetModelIndex() const { return m_ModelIndex; }
    uint8_t GetInterior() const { return m_Interior; }
    const Ferrox3D::CMatrix4x4& GetMatrix() const { return m_Matrix; }
    bool SetMatrix(const Ferrox3D::CMatrix4x4& matrix);
    int GetGameId() const { return m_GameId; }
    CElementManager* GetElementManager() const { return m_pElements; }

    uint8_t m_OpaqueCreateByte = 0;
    int32_t m_ClientReference = -1;  // the number a client gave an element it asked to share

    // The model index without any packet (spawning, the element factory's callers).
    void StoreModel(int32_t model) { m_ModelIndex = model; }

protected:

    CElementManager* m_pElements;
    int m_GameId;
    Ferrox3D::CMatrix4x4 m_Matrix;
    int32_t m_ModelIndex = -1;
    uint8_t m_Interior = 0;
    // Carried in ped sync records only.
    int32_t m_OpaquePedState = -1;
    Ferrox3D::CVector3D m_OpaquePedVector;
    std::vector<uint8_t> m_NativeSyncBlock;  // game D, 0 to NATIVE_SYNC_BLOCK_MAX bytes

    // Sends int32 id, uint8 value with the object-related send; only for an element with an id.
    void AnnounceByte(uint32_t packetId, uint8_t value);
};
