// Rows of the client message table for the element messages: the world's
// manager and the sender, handed to what each message does
// (Server/Game/ElementMessages.h).
#include "Server/BaseServer.h"
#include "Server/Game/ElementMessages.h"
#include "Server/Game/GameMessageHandlers.h"
#include "Server/World/ServerWorld.h"

namespace {

// Calls apply only when the message came from a client; with no client the message is dropped. It
// passes the world's manager, not the server, so the apply functions stay testable without one.
template <typename T>
void Apply(const tMessageSource& source, const T& message,
           void (*apply)(Ferrox3D::CNetObjectMgr&, CNetMachine*, const T&)) {
    if (source.m_pClient)
        apply(source.m_Server.GetWorld().GetManager(), source.m_pClient, message);
}

// Same as Apply, but also passes the packet id, so one apply function can serve several packet
// types and relay under the id it was given.
template <typename T>
void ApplyWithId(const tMessageSource& source, uint32_t packetId, const T& message,
                 void (*apply)(Ferrox3D::CNetObjectMgr&, CNetMachine*, uint32_t, const T&)) {
    if (source.m_pClient)
        apply(source.m_Server.GetWorld().GetManager(), source.m_pClient, packetId, message);
}

}  // namespace

// T is deduced from both the message and the function's parameter, so a handler whose message type
// differs from the apply function's fails to compile.
void HandlePedVehicleAction(const tMessageSource& source, tPedVehicleActionMessage& message) {
    Apply(source, message, ApplyPedVehicleAction);
}
void HandlePedWasted(const tMessageSource& source, tPedWastedMessage& message) {
    Apply(source, message, ApplyPedWasted);
}
// Engine and toggle messages share a type; only the apply function tells them apart.
void HandleVehicleEngine(const tMessageSource& source, tVehicleValueMessage& message) {
    Apply(source, message, ApplyVehicleEngine);
}
void HandleVehicleToggle(const tMessageSource& source, tVehicleValueMessage& message) {
    Apply(source, message, ApplyVehicleToggle);
}
void HandlePedFall(const tMessageSource& source, tPedFallMessage& message) { Apply(source, message, ApplyPedFall); }
void HandlePedJump(const tMessageSource& source, tPedMessage& message) {
    // Jump, crouch, uncrouch and 148 share ApplyPedMotion: the id picks the script event (none for
    // 148) and the id of the relayed packet.
    ApplyWithId(source, PACKET_PED_JUMP, message, ApplyPedMotion);
}
void HandlePedCrouch(const tMessageSource& source, tPedMessage& message) {
    ApplyWithId(source, PACKET_PED_CROUCH, message, ApplyPedMotion);
}
void HandlePedUncrouch(const tMessageSource& source, tPedMessage& message) {
    ApplyWithId(source, PACKET_PED_UNCROUCH, message, ApplyPedMotion);
}
void HandlePedRelay128(const tMessageSource& source, tPedRelay128Message& message) {
    Apply(source, message, ApplyPedRelay128);
}
void HandlePickupCollected(const tMessageSource& source, tPickupCollectedMessage& message) {
    Apply(source, message, ApplyPickupCollected);
}
void HandlePedRelay144(const tMessageSource& source, tPedByteMessage& message) {
    // 144 and 145 share ApplyPedByteRelay; the id here is the one other clients receive.
    ApplyWithId(source, PACKET_PED_RELAY_144, message, ApplyPedByteRelay);
}
void HandlePedRelay145(const tMessageSource& source, tPedByteMessage& message) {
    ApplyWithId(source, PACKET_PED_RELAY_145, message, ApplyPedByteRelay);
}
void HandlePedRelay146(const tMessageSource& source, tPedBytesMessage& message) {
    Apply(source, message, ApplyPedRelay146);
}
void HandlePedRelay147(const tMessageSource& source, tPedRelay147Message& message) {
    Apply(source, message, ApplyPedRelay147);
}
void HandlePedRelay148(const tMessageSource& source, tPedMessage& message) {
    // 148 goes through ApplyPedMotion like jump, but MotionEventName has no event for it, so it is
    // only relayed.
    ApplyWithId(source, PACKET_PED_RELAY_148, message, ApplyPedMotion);
}
