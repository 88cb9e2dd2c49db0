// Blips, markers and pickups (script classes Blip, Marker, Pickup): elements with a position of
// their own and create records; blips also sync their position.
#pragma once
#include <cstdint>
#include "Engine/Vector.h"
#include "Multiplayer/NetObject.h"

class CElementManager;

// A network object that keeps its own position; non-finite positions are refused.
class CPlacedElement : public Ferrox3D::CNetObject {
public:
    explicit CPlacedElement(CElementManager* pManager);
    bool SetPosition(const Ferrox3D::CVector3D& position) override;
    bool GetPosition(Ferrox3D::CVector3D& position) override;

protected:
    Ferrox3D::CVector3D m_Position;
};

enum eBlipOption : uint8_t {
    BLIP_OPTION_A = 1,
    BLIP_OPTION_B = 2,
    BLIP_OPTION_ICON = 4,  // the icon-or-colour field is an icon number
};

class CServerBlip : public CPlacedElement {
public:
    explicit CServerBlip(CElementManager* pManager);
    // Attached to a transformable parent, a blip is where its parent is.
    bool GetPosition(Ferrox3D::CVector3D& position) override;
    // Create record: position (3 floats), options (uint8), size (uint8), icon or colour (uint32).
    bool ReadCreatePacket(Ferrox3D::Stream* pStream) override;
    bool WriteCreatePacket(Ferrox3D::Stream* pStream) override;
    // Sync record: position (3 floats); a reader keeps it only while the blip has no parent.
    bool ReadSyncPacket(Ferrox3D::Stream* pStream) override;
    bool WriteSyncPacket(Ferrox3D::Stream* pStream) override;

    uint8_t m_Options = BLIP_OPTION_A;
    uint8_t m_Size = 3;
    uint32_t m_IconOrColour = 0xFF00FF;
};

class CServerMarker : public CPlacedElement {
public:
    explicit CServerMarker(CElementManager* pManager);
    // Create record: position (3 floats), radius (float). Markers have no sync data.
    bool ReadCreatePacket(Ferrox3D::Stream* pStream) override;
    bool WriteCreatePacket(Ferrox3D::Stream* pStream) override;

    float m_fRadius = 1.0f;
};

class CServerPickup : public CPlacedElement {
public:
    explicit CServerPickup(CElementManager* pManager);
    // Create record: position (3 floats), model (int32), type (uint8), opaque value (int32).
    bool ReadCreatePacket(Ferrox3D::Stream* pStream) override;
    bool WriteCreatePacket(Ferrox3D::Stream* pStream) override;

    int32_t m_Model = 0;
    uint8_t m_PickupType = 2;
    int32_t m_OpaqueValue = 0;
};
