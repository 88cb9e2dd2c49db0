// What the element messages clients send do to the world: the sender's right
// over the element, the script event and the relay rebuilt from the parsed
// record. Each function takes the world's manager and the sender, so the
// in-process tests drive them without a server.
#pragma once
#include "Multiplayer/GameMessages.h"

class CNetMachine;
namespace Ferrox3D {
class CNetObject;
class CNetObjectMgr;
}  // namespace Ferrox3D

// The registered element of that id whose type contains the mask and whose
// syncer is the sender; null otherwise (negative ids find nothing).
Ferrox3D::CNetObject* FindSyncedElement(Ferrox3D::CNetObjectMgr& manager, int32_t id, int32_t mask,
                                        CNetMachine* pSender);

void ApplyPedVehicleAction(Ferrox3D::CNetObjectMgr& manager, CNetMachine* pSender,
                           const tPedVehicleActionMessage& message);
void ApplyVehicleEngine(Ferrox3D::CNetObjectMgr& manager, CNetMachine* pSender, const tVehicleValueMessage& message);
void ApplyVehicleToggle(Ferrox3D::CNetObjectMgr& manager, CNetMachine* pSender, const tVehicleValueMessage& message);

void ApplyPedWasted(Ferrox3D::CNetObjectMgr& manager, CNetMachine* pSender, const tPedWastedMessage& message);
void ApplyPedFall(Ferrox3D::CNetObjectMgr& manager, CNetMachine* pSender, const tPedFallMessage& message);
// PACKET_PED_JUMP, PACKET_PED_CROUCH and PACKET_PED_UNCROUCH (the event of the
// id), and PACKET_PED_RELAY_148 (no event).
void ApplyPedMotion(Ferrox3D::CNetObjectMgr& manager, CNetMachine* pSender, uint32_t packetId,
                    const tPedMessage& message);
void ApplyPedRelay128(Ferrox3D::CNetObjectMgr& manager, CNetMachine* pSender, const tPedRelay128Message& message);
// PACKET_PED_RELAY_144 and 145.
void ApplyPedByteRelay(Ferrox3D::CNetObjectMgr& manager, CNetMachine* pSender, uint32_t packetId,
                       const tPedByteMessage& message);
void ApplyPedRelay146(Ferrox3D::CNetObjectMgr& manager, CNetMachine* pSender, const tPedBytesMessage& message);
void ApplyPedRelay147(Ferrox3D::CNetObjectMgr& manager, CNetMachine* pSender, const tPedRelay147Message& message);

void ApplyPickupCollected(Ferrox3D::CNetObjectMgr& manager, CNetMachine* pSender,
                          const tPickupCollectedMessage& message);
