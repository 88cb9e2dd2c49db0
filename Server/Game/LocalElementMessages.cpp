// Client-created vehicles and peds (PACKET_CREATE_LOCAL_VEHICLE, PACKET_CREATE_LOCAL_PED): with
// synclocalentities on, each request gets PACKET_LOCAL_ELEMENT_RESULT with the new element's id
// or -1; with it off, requests are ignored and get no answer.
#include "Engine/BinaryIO.h"
#include "Multiplayer/NetObjectTypes.h"
#include "Server/Game/GameMessageHandlers.h"
#include "Server/Game/LocalElements.h"
#include "Server/UrboClient.h"
#include "Server/UrboServer.h"
#include "Server/World/ServerWorld.h"

using namespace Ferrox3D;

namespace {

// Layout: type, the client's reference, its token echoed byte for byte, then the new id or -1.
// Reliable, so the client can always pair the answer with its request by reference and token.
void SendResult(CUrboClient& client, int32_t type, const tLocalElementRequest& request, int32_t id) {
    Packet packet(PACKET_LOCAL_ELEMENT_RESULT);
    CBinaryWriter writer(&packet);
    writer.WriteInt32(type);
    writer.WriteInt32(request.m_Reference);
    writer.WriteBytes(request.m_Token.data(), request.m_Token.size());
    writer.WriteInt32(id);
    client.SendPacket(&packet, PRIORITY_LOW, PACKET_FLAG_RELIABLE, PACKET_CHANNEL_MESSAGES);
}

// A server or client without the game layer, or synclocalentities off, returns without any answer.
void HandleRequest(const tMessageSource& source, const tLocalElementRequest& request, int32_t type) {
    auto* pServer = dynamic_cast<CUrboServer*>(&source.m_Server);
    auto* pClient = dynamic_cast<CUrboClient*>(source.m_pClient);
    if (!pServer || !pClient || !pServer->m_bSyncLocalEntities)
        return;
    // Holds a strong reference so the client stays alive while CreateLocalElement runs and the
    // answer callback sends through it.
    Strong<CNetMachine> keep(pClient);
    CreateLocalElement(source.m_Server.GetWorld().GetManager(), *pClient, type, request, pClient->m_LocalElements,
                       [&](int32_t id) { SendResult(*pClient, type, request, id); });
}

}  // namespace

// The packet decides the element type; the request layout is the same for both.
void HandleLocalVehicleRequest(const tMessageSource& source, tLocalElementRequest& message) {
    HandleRequest(source, message, ELEMENT_VEHICLE);
}

void HandleLocalPedRequest(const tMessageSource& source, tLocalElementRequest& message) {
    HandleRequest(source, message, ELEMENT_PED);
}
