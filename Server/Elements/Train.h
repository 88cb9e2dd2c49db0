// Trains (script class Train): vehicles that run on a track, synced by track position and speed,
// or by the physical record while derailed.
#pragma once
#include "Server/Elements/Vehicle.h"

enum eTrainFlag : uint8_t {
    TRAIN_FLAG_OPAQUE = 1,
    TRAIN_FLAG_DERAILED = 2,
    TRAIN_FLAG_HEADLIGHTS = 4,
    TRAIN_FLAG_TAILLIGHTS = 8,
};

class CServerTrain : public CServerVehicle {
public:
    explicit CServerTrain(CElementManager* pManager);

    // Create record: the vehicle's, then uint8 train flags, uint8 track.
    bool ReadCreatePacket(Ferrox3D::Stream* pStream) override;
    bool WriteCreatePacket(Ferrox3D::Stream* pStream) override;
    // Sync record: uint8 train flags, then the physical record when derailed, else float track
    // position and float speed. A reader takes only the derailed bit from the flags.
    bool ReadSyncPacket(Ferrox3D::Stream* pStream) override;
    bool WriteSyncPacket(Ferrox3D::Stream* pStream) override;

    uint8_t m_Track = 0;
    bool m_bOpaqueBit = false;
    bool m_bDerailed = false;
    bool m_bHeadlights = true;
    bool m_bTaillights = true;
    float m_fTrackPosition = 0.0f;
    float m_fSpeed = 0.0f;

private:
    uint8_t GetFlags() const;
};
