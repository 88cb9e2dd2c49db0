// Ped messages from the ped's syncer: wasted, fall, jump, crouch, uncrouch and
// the relayed ped states. Relays go to every client but the sender, rebuilt
// from the parsed record.
#include "Engine/ArgumentArray.h"
#include "Multiplayer/NetMachine.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Multiplayer/NetObjectTypes.h"
#include "Network/Packet.h"
#include "Server/Game/ElementMessages.h"
#include "Server/Game/GameEvents.h"

using namespace Ferrox3D;

namespace {

// The packet is rebuilt from the parsed message with the same id, so only fields the reader parsed
// reach other clients, never the sender's raw bytes.
template <typename T>
void RelayToOthers(CNetObjectMgr& manager, CNetMachine* pSender, uint32_t packetId, const T& message,
                   void (*write)(Packet&, const T&)) {
    Packet packet(packetId);
    write(packet, message);
    manager.SendPacketExcluding(packet, pSender);
}

// Ids with no script event, such as PACKET_PED_RELAY_148, give null: the caller then relays
// without raising anything.
const char* MotionEventName(uint32_t packetId) {
    switch (packetId) {
    case PACKET_PED_JUMP:
        return "OnPedJump";
    case PACKET_PED_CROUCH:
        return "OnPedCrouch";
    case PACKET_PED_UNCROUCH:
        return "OnPedUncrouch";
    default:
        return nullptr;
    }
}

}  // namespace

// Passes an element only if it exists, is registered, matches the type mask and is synced by the
// sender. A null sender never matches, so messages without a client find nothing.
CNetObject* FindSyncedElement(CNetObjectMgr& manager, int32_t id, int32_t mask, CNetMachine* pSender) {
    CNetObject* pElement = manager.FindById(id);
    if (!pElement || !pElement->HasFlag(NETOBJECT_REGISTERED) || !pElement->IsType(mask))
        return nullptr;
    return pSender && pElement->GetSyncer() == pSender ? pElement : nullptr;
}

// Only the ped's syncer can report the death. The killer only has to be found by id; any type or
// registration state is accepted, and an unknown id becomes a null argument. Nothing is relayed,
// and the event's result is not used.
void ApplyPedWasted(CNetObjectMgr& manager, CNetMachine* pSender, const tPedWastedMessage& message) {
    CNetObject* pPed = FindSyncedElement(manager, message.m_PedId, ELEMENT_PED, pSender);
    if (!pPed)
        return;
    CArgumentArray arguments;
    arguments.AddObject(pPed);
    if (CNetObject* pKiller = manager.FindById(message.m_KillerId))
        arguments.AddObject(pKiller);
    else
        arguments.AddNull();
    arguments.AddNumber(message.m_A);
    arguments.AddNumber(message.m_B);
    arguments.AddObject(pSender);
    RaiseGameEvent(manager, "OnPedWasted", arguments);
}

// Argument order is ped, A, B, then C read as a signed byte (0xFF becomes -1). The event is raised
// before the relay, and the relay goes out whatever handlers do.
void ApplyPedFall(CNetObjectMgr& manager, CNetMachine* pSender, const tPedFallMessage& message) {
    CNetObject* pPed = FindSyncedElement(manager, message.m_PedId, ELEMENT_PED, pSender);
    if (!pPed)
        return;
    CArgumentArray arguments;
    arguments.AddObject(pPed);
    arguments.AddNumber(message.m_A);
    arguments.AddNumber(message.m_B);
    arguments.AddNumber(static_cast<int8_t>(message.m_C));
    RaiseGameEvent(manager, "OnPedFall", arguments);
    RelayToOthers(manager, pSender, PACKET_PED_FALL, message, WritePedFallMessage);
}

// The event, if the id has one, is raised before the relay. The relay is sent under the id the
// caller passed, so each of the four packet types is relayed as itself.
void ApplyPedMotion(CNetObjectMgr& manager, CNetMachine* pSender, uint32_t packetId, const tPedMessage& message) {
    CNetObject* pPed = FindSyncedElement(manager, message.m_PedId, ELEMENT_PED, pSender);
    if (!pPed)
        return;
    if (const char* pEvent = MotionEventName(packetId)) {
        CArgumentArray arguments;
        arguments.AddObject(pPed);
        RaiseGameEvent(manager, pEvent, arguments);
    }
    RelayToOthers(manager, pSender, packetId, message, WritePedMessage);
}

// No script event for this one: a check that the sender syncs the ped, then the relay.
void ApplyPedRelay128(CNetObjectMgr& manager, CNetMachine* pSender, const tPedRelay128Message& message) {
    if (FindSyncedElement(manager, message.m_PedId, ELEMENT_PED, pSender))
        RelayToOthers(manager, pSender, PACKET_PED_RELAY_128, message, WritePedRelay128Message);
}

// Relayed under the caller's id (144 or 145), after the same syncer check.
void ApplyPedByteRelay(CNetObjectMgr& manager, CNetMachine* pSender, uint32_t packetId,
                       const tPedByteMessage& message) {
    if (FindSyncedElement(manager, message.m_PedId, ELEMENT_PED, pSender))
        RelayToOthers(manager, pSender, packetId, message, WritePedByteMessage);
}

void ApplyPedRelay146(CNetObjectMgr& manager, CNetMachine* pSender, const tPedBytesMessage& message) {
    if (FindSyncedElement(manager, message.m_PedId, ELEMENT_PED, pSender))
        RelayToOthers(manager, pSender, PACKET_PED_RELAY_146, message, WritePedBytesMessage);
}

// Kinds other than the two the reader checked carry nothing the server could
// vouch for.
void ApplyPedRelay147(CNetObjectMgr& manager, CNetMachine* pSender, const tPedRelay147Message& message) {
    // The kind is checked before the lookup, so other kinds are dropped even when the sender does
    // sync the ped.
    if (message.m_Kind != PED_RELAY_147_VALUE && message.m_Kind != PED_RELAY_147_VECTORS)
        return;
    if (FindSyncedElement(manager, message.m_PedId, ELEMENT_PED, pSender))
        RelayToOthers(manager, pSender, PACKET_PED_RELAY_147, message, WritePedRelay147Message);
}
