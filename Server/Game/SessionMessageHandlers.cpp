// Game D's native session messages, the camera interior and the file check answer.
#include "Engine/BinaryIO.h"
#include "Engine/Limits.h"
#include "Multiplayer/NetMachines.h"
#include "Server/Game/GameMessageHandlers.h"
#include "Server/Session/ServerSession.h"
#include "Server/UrboClient.h"
#include "Server/UrboServer.h"

using namespace Ferrox3D;

namespace {

// The game server and the sender's game record; false on a server without the game layer.
bool GetGameSource(const tMessageSource& source, CUrboServer*& pServer, CUrboClient*& pClient) {
    // Both casts must succeed; a server or client without the game layer makes every handler here
    // return.
    pServer = dynamic_cast<CUrboServer*>(&source.m_Server);
    pClient = dynamic_cast<CUrboClient*>(source.m_pClient);
    return pServer && pClient;
}

// Indices at or past CLIENT_SLOT_COUNT are refused before the lookup. The cast gives null when the
// machine at that index is not a game client.
CUrboClient* FindGameClient(CUrboServer& server, uint32_t index) {
    if (index >= CLIENT_SLOT_COUNT)
        return nullptr;
    return dynamic_cast<CUrboClient*>(server.GetSession().GetMachines().Get(static_cast<int32_t>(index)));
}

}  // namespace

void HandleNativeRelay(const tMessageSource& source, tNativeRelayMessage& message) {
    CUrboServer* pServer;
    CUrboClient* pSender;
    // Dropped when native multiplayer is off or the kind is 0.
    if (!GetGameSource(source, pServer, pSender) || !pServer->m_bNativeMultiplayer || message.m_Kind == 0)
        return;
    CUrboClient* pTarget = FindGameClient(*pServer, message.m_Client);
    if (!pTarget)
        return;
    // Blocked only when both clients are in sessions with different ids. If either is outside a
    // session, the relay goes through.
    if (pTarget->m_bInSession && pSender->m_bInSession && pTarget->m_SessionId != pSender->m_SessionId)
        return;
    // m_bHasValue picks the extended packet id. The sender's index goes in as a uint16, so the
    // target learns who sent it.
    Packet packet(message.m_bHasValue ? PACKET_NATIVE_RELAY_EX : PACKET_NATIVE_RELAY);
    WriteNativeRelayMessage(packet, message, static_cast<uint16_t>(pSender->GetIndex()));
    pTarget->SendPacket(&packet, PRIORITY_LOW, 0, PACKET_CHANNEL_NATIVE_RELAY);
}

void HandleSessionState(const tMessageSource& source, tSessionStateMessage& message) {
    CUrboServer* pServer;
    CUrboClient* pSender;
    if (!GetGameSource(source, pServer, pSender))
        return;
    // Overwrites id and mode but leaves m_bInSession alone; only HandleSessionJoined sets that.
    pSender->m_SessionId = message.m_SessionId;
    pSender->m_SessionMode = message.m_SessionMode;
}

void HandleQuickMatchRequest(const tMessageSource& source, tSessionIdMessage& message) {
    CUrboServer* pServer;
    CUrboClient* pSender;
    if (!GetGameSource(source, pServer, pSender))
        return;
    // With a game mode set (not -1) and native multiplayer on, matching is left to QuickMatch.
    // Otherwise the mode becomes -1, and the reply echoes the session id.
    if (pServer->m_DXGameMode != -1 && pServer->m_bNativeMultiplayer)
        return pSender->QuickMatch(pServer->m_DXGameMode, message.m_SessionId);
    pSender->m_SessionMode = -1;
    pSender->m_SessionId = message.m_SessionId;
    Packet reply(PACKET_SESSION_REPLY);
    CBinaryWriter(&reply).WriteInt32(message.m_SessionId);
    pSender->SendPacket(&reply);
}

void HandleSessionBlob(const tMessageSource& source, tSessionBlobMessage& message) {
    CUrboServer* pServer;
    CUrboClient* pSender;
    if (!GetGameSource(source, pServer, pSender) || !pServer->m_bNativeMultiplayer)
        return;
    pSender->m_bHasSessionBlob = message.m_bHasBlob;
    // A message without a blob stores length 0, so the copy below moves nothing and requests see
    // no blob.
    pSender->m_SessionBlobLength = message.m_bHasBlob ? message.m_Blob.size() : 0;
    std::copy(message.m_Blob.begin(), message.m_Blob.begin() + pSender->m_SessionBlobLength,
              pSender->m_SessionBlob.begin());
}

void HandleSessionBlobRequest(const tMessageSource& source, tClientIndexMessage& message) {
    CUrboServer* pServer;
    CUrboClient* pSender;
    if (!GetGameSource(source, pServer, pSender) || !pServer->m_bNativeMultiplayer)
        return;
    // Unknown or out-of-range owners get no reply at all.
    CUrboClient* pOwner = FindGameClient(*pServer, message.m_Client);
    if (!pOwner)
        return;
    // Reply: the requested index as uint16, a has-blob byte, then for a blob a length byte and
    // that many bytes.
    Packet reply(PACKET_SESSION_BLOB_REPLY);
    CBinaryWriter writer(&reply);
    writer.WriteUInt16(message.m_Client);
    writer.WriteUInt8(pOwner->m_bHasSessionBlob ? 1 : 0);
    if (pOwner->m_bHasSessionBlob) {
        writer.WriteUInt8(static_cast<uint8_t>(pOwner->m_SessionBlobLength));
        if (pOwner->m_SessionBlobLength > 0)
            writer.WriteBytes(pOwner->m_SessionBlob.data(), pOwner->m_SessionBlobLength);
    }
    // The reply goes to the requester, not to the blob's owner.
    pSender->SendPacket(&reply);
}

void HandleSessionJoined(const tMessageSource& source, tSessionIdMessage& message) {
    CUrboServer* pServer;
    CUrboClient* pSender;
    if (!GetGameSource(source, pServer, pSender))
        return;
    // This in-session flag, together with the id, is what HandleNativeRelay compares between
    // sender and target.
    pSender->m_bInSession = true;
    pSender->m_SessionId = message.m_SessionId;
}

void HandleCameraInterior(const tMessageSource& source, tCameraInteriorMessage& message) {
    CUrboServer* pServer;
    CUrboClient* pSender;
    if (GetGameSource(source, pServer, pSender))
        pSender->m_CameraInterior = message.m_Interior;
}

// The server judges the answer; this handler only checks that both sides belong to the game layer.
void HandleFileCheck(const tMessageSource& source, tFileCheckAnswer& message) {
    CUrboServer* pServer;
    CUrboClient* pSender;
    if (GetGameSource(source, pServer, pSender))
        pServer->CheckFileAnswer(*pSender, message);
}
