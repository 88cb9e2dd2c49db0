// Trains: records on the track and derailed.
#include "Server/Elements/Train.h"
#include "Server/Elements/Transform.h"

using namespace Ferrox3D;

CServerTrain::CServerTrain(CElementManager* pManager) : CServerVehicle(pManager) { m_Type = ELEMENT_TRAIN; }

// Packs the four booleans into one byte using the eTrainFlag bits; for example, derailed with
// headlights on gives 2 | 4 = 6.
uint8_t CServerTrain::GetFlags() const {
    return static_cast<uint8_t>((m_bOpaqueBit ? TRAIN_FLAG_OPAQUE : 0) | (m_bDerailed ? TRAIN_FLAG_DERAILED : 0) |
                                (m_bHeadlights ? TRAIN_FLAG_HEADLIGHTS : 0) | (m_bTaillights ? TRAIN_FLAG_TAILLIGHTS : 0));
}

bool CServerTrain::WriteCreatePacket(Stream* pStream) {
    CBinaryWriter writer(pStream);
    // The vehicle's create record comes first through the same stream, so the flags and track
    // bytes follow it directly.
    return CServerVehicle::WriteCreatePacket(pStream) && writer.WriteUInt8(GetFlags()) && writer.WriteUInt8(m_Track);
}

// The train fields change only after both bytes are read, but by then the vehicle base has already
// stored its own part.
bool CServerTrain::ReadCreatePacket(Stream* pStream) {
    if (!CServerVehicle::ReadCreatePacket(pStream))
        return false;
    CBinaryReader reader(pStream);
    uint8_t flags, track;
    if (!reader.ReadUInt8(flags) || !reader.ReadUInt8(track))
        return false;
    m_bOpaqueBit = (flags & TRAIN_FLAG_OPAQUE) != 0;
    m_bDerailed = (flags & TRAIN_FLAG_DERAILED) != 0;
    m_bHeadlights = (flags & TRAIN_FLAG_HEADLIGHTS) != 0;
    m_bTaillights = (flags & TRAIN_FLAG_TAILLIGHTS) != 0;
    m_Track = track;
    return true;
}

bool CServerTrain::WriteSyncPacket(Stream* pStream) {
    CBinaryWriter writer(pStream);
    if (!writer.WriteUInt8(GetFlags()))
        return false;
    // The flags byte already written tells the reader which layout follows: the physical record
    // while derailed, otherwise two floats.
    if (m_bDerailed)
        return CServerPhysical::WriteSyncPacket(pStream);
    return writer.WriteFloat(m_fTrackPosition) && writer.WriteFloat(m_fSpeed);
}

bool CServerTrain::ReadSyncPacket(Stream* pStream) {
    CBinaryReader reader(pStream);
    uint8_t flags;
    if (!reader.ReadUInt8(flags))
        return false;
    const bool derailed = (flags & TRAIN_FLAG_DERAILED) != 0;
    // A derailed record is handed to the physical reader. An on-track record is read into locals
    // and rejected if either value is NaN or infinite.
    if (derailed) {
        if (!CServerPhysical::ReadSyncPacket(pStream))
            return false;
    } else {
        float position, speed;
        if (!reader.ReadFloat(position) || !reader.ReadFloat(speed) || !IsFinite(position) || !IsFinite(speed))
            return false;
        m_fTrackPosition = position;
        m_fSpeed = speed;
    }
    // The derailed state is set last, only once its layout has been read in full, so a short
    // record leaves the previous state in place.
    m_bDerailed = derailed;
    return true;
}
