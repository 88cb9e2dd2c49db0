// The table of client messages, and the session messages' own small readers and handlers.
#include "Server/Session/ClientMessages.h"
#include <algorithm>
#include <iterator>
#include "Engine/BinaryIO.h"
#include "Multiplayer/DisconnectReasons.h"
#include "Network/Packet.h"
#include "Server/BaseServer.h"
#include "Server/Game/GameMessageHandlers.h"
#include "Server/Session/PlayerMessageHandlers.h"
#include "Server/Session/ServerSession.h"
#include "Server/World/ServerWorld.h"

using namespace Ferrox3D;

namespace {

// Each row gives the id, a name, who may send it and the handler. The rows must stay in strictly
// ascending id order, because FindClientMessage uses a binary search; a new row goes at its id's
// place.
constexpr tClientMessage CLIENT_MESSAGES[] = {
    {PACKET_CONNECT, "connect", SENDER_PEER, &ReadThenHandle<tConnectMessage, ReadConnectMessage, HandleConnect>},
    {PACKET_JOIN, "join", SENDER_CLIENT, &ReadThenHandle<tJoinMessage, ReadJoinMessage, HandleJoin>},
    {PACKET_ELEMENT_SYNC, "element sync", SENDER_CLIENT, &ProcessElementSync},
    {PACKET_CHAT, "chat", SENDER_CLIENT, &ReadThenHandle<tChatMessage, ReadChatMessage, HandleChat>},
    {PACKET_COMMAND, "command", SENDER_CLIENT, &ReadThenHandle<tCommandMessage, ReadCommandMessage, HandleCommand>},
    {PACKET_NETWORK_EVENT, "network event", SENDER_CLIENT,
     &ReadThenHandle<tNetworkEventMessage, ReadNetworkEventMessage, HandleNetworkEvent>},
    {PACKET_DELETE_ELEMENTS, "dropped elements", SENDER_CLIENT, &ProcessDroppedElements},
    {PACKET_DISCONNECT, "disconnect", SENDER_CLIENT, &ReadThenHandle<tLeaveMessage, ReadLeaveMessage, HandleLeave>},
    {PACKET_KEY_EVENT, "key", SENDER_CLIENT, &ReadThenHandle<tKeyEventMessage, ReadKeyEventMessage, HandleKeyEvent>},
    {PACKET_REQUEST_SYNCER, "syncer request", SENDER_CLIENT, &ProcessSyncerRequest},
    {PACKET_STREAMING_ENABLED, "streaming enabled", SENDER_CLIENT, &ProcessStreamingEnabled},
    {PACKET_PED_VEHICLE_ACTION, "ped vehicle action", SENDER_CLIENT,
     &ReadThenHandle<tPedVehicleActionMessage, ReadPedVehicleActionMessage, HandlePedVehicleAction>},
    {PACKET_PED_WASTED, "ped wasted", SENDER_CLIENT,
     &ReadThenHandle<tPedWastedMessage, ReadPedWastedMessage, HandlePedWasted>},
    {PACKET_CREATE_LOCAL_VEHICLE, "create local vehicle", SENDER_CLIENT,
     &ReadThenHandle<tLocalElementRequest, ReadLocalElementRequest, HandleLocalVehicleRequest>},
    {PACKET_CREATE_LOCAL_PED, "create local ped", SENDER_CLIENT,
     &ReadThenHandle<tLocalElementRequest, ReadLocalElementRequest, HandleLocalPedRequest>},
    {PACKET_VEHICLE_ENGINE, "vehicle engine", SENDER_CLIENT,
     &ReadThenHandle<tVehicleValueMessage, ReadVehicleValueMessage, HandleVehicleEngine>},
    {PACKET_VEHICLE_TOGGLE, "vehicle toggle", SENDER_CLIENT,
     &ReadThenHandle<tVehicleValueMessage, ReadVehicleValueMessage, HandleVehicleToggle>},
    {PACKET_PED_FALL, "ped fall", SENDER_CLIENT, &ReadThenHandle<tPedFallMessage, ReadPedFallMessage, HandlePedFall>},
    {PACKET_PED_JUMP, "ped jump", SENDER_CLIENT, &ReadThenHandle<tPedMessage, ReadPedMessage, HandlePedJump>},
    {PACKET_PED_CROUCH, "ped crouch", SENDER_CLIENT, &ReadThenHandle<tPedMessage, ReadPedMessage, HandlePedCrouch>},
    {PACKET_PED_UNCROUCH, "ped uncrouch", SENDER_CLIENT,
     &ReadThenHandle<tPedMessage, ReadPedMessage, HandlePedUncrouch>},
    {PACKET_PED_RELAY_128, "ped relay 128", SENDER_CLIENT,
     &ReadThenHandle<tPedRelay128Message, ReadPedRelay128Message, HandlePedRelay128>},
    {PACKET_PICKUP_COLLECTED, "pickup collected", SENDER_CLIENT,
     &ReadThenHandle<tPickupCollectedMessage, ReadPickupCollectedMessage, HandlePickupCollected>},
    {PACKET_NATIVE_RELAY, "native relay", SENDER_CLIENT,
     &ReadThenHandle<tNativeRelayMessage, ReadNativeRelayMessage, HandleNativeRelay>},
    {PACKET_SESSION_STATE, "session state", SENDER_CLIENT,
     &ReadThenHandle<tSessionStateMessage, ReadSessionStateMessage, HandleSessionState>},
    {PACKET_QUICK_MATCH_REQUEST, "quick match request", SENDER_CLIENT,
     &ReadThenHandle<tSessionIdMessage, ReadSessionIdMessage, HandleQuickMatchRequest>},
    {PACKET_SESSION_BLOB, "session blob", SENDER_CLIENT,
     &ReadThenHandle<tSessionBlobMessage, ReadSessionBlobMessage, HandleSessionBlob>},
    {PACKET_SESSION_BLOB_REQUEST, "session blob request", SENDER_CLIENT,
     &ReadThenHandle<tClientIndexMessage, ReadClientIndexMessage, HandleSessionBlobRequest>},
    {PACKET_NATIVE_RELAY_EX, "native relay ex", SENDER_CLIENT,
     &ReadThenHandle<tNativeRelayMessage, ReadNativeRelayExMessage, HandleNativeRelay>},
    {PACKET_PED_RELAY_144, "ped relay 144", SENDER_CLIENT,
     &ReadThenHandle<tPedByteMessage, ReadPedByteMessage, HandlePedRelay144>},
    {PACKET_PED_RELAY_145, "ped relay 145", SENDER_CLIENT,
     &ReadThenHandle<tPedByteMessage, ReadPedByteMessage, HandlePedRelay145>},
    {PACKET_PED_RELAY_146, "ped relay 146", SENDER_CLIENT,
     &ReadThenHandle<tPedBytesMessage, ReadPedBytesMessage, HandlePedRelay146>},
    {PACKET_PED_RELAY_147, "ped relay 147", SENDER_CLIENT,
     &ReadThenHandle<tPedRelay147Message, ReadPedRelay147Message, HandlePedRelay147>},
    {PACKET_PED_RELAY_148, "ped relay 148", SENDER_CLIENT,
     &ReadThenHandle<tPedMessage, ReadPedMessage, HandlePedRelay148>},
    {PACKET_FILE_CHECK, "file check", SENDER_FILE_CHECK,
     &ReadThenHandle<tFileCheckAnswer, ReadFileCheckAnswer, HandleFileCheck>},
    {PACKET_CAMERA_INTERIOR, "camera interior", SENDER_CLIENT,
     &ReadThenHandle<tCameraInteriorMessage, ReadCameraInteriorMessage, HandleCameraInterior>},
    {PACKET_SESSION_JOINED, "session joined", SENDER_CLIENT,
     &ReadThenHandle<tSessionIdMessage, ReadSessionIdMessage, HandleSessionJoined>},
};

// The comparison uses >=, so both a duplicate id and a row out of order make the check false.
constexpr bool IsSortedById() {
    for (size_t i = 1; i < std::size(CLIENT_MESSAGES); ++i)
        if (CLIENT_MESSAGES[i - 1].m_Id >= CLIENT_MESSAGES[i].m_Id)
            return false;
    return true;
}
// Checked at compile time, so a misplaced or repeated row stops the build.
static_assert(IsSortedById(), "one row per id, in id order");

}  // namespace

// With no client, the peer has not connected yet, and only SENDER_PEER rows such as connect are
// allowed. A connected client may send the file-check row only before it has passed the file
// check, and SENDER_CLIENT rows only after. Any other case, including connect from an existing
// client, is refused.
bool MaySend(const tClientMessage& row, const CBaseServer& server, const CNetMachine* pClient) {
    if (!pClient)
        return row.m_Sender == SENDER_PEER;
    switch (row.m_Sender) {
    case SENDER_FILE_CHECK: return !server.HasPassedFileCheck(*pClient);
    case SENDER_CLIENT: return server.HasPassedFileCheck(*pClient);
    default: return false;
    }
}

const tClientMessage* FindClientMessage(uint32_t id) {
    // lower_bound gives the first row whose id is not below the wanted one.
    auto it = std::lower_bound(std::begin(CLIENT_MESSAGES), std::end(CLIENT_MESSAGES), id,
                               [](const tClientMessage& row, uint32_t wanted) { return row.m_Id < wanted; });
    // An id missing from the table lands either past the end or on a larger id, and both give
    // null.
    return it != std::end(CLIENT_MESSAGES) && it->m_Id == id ? it : nullptr;
}

// Hands out the whole table and its row count through count.
const tClientMessage* GetClientMessages(size_t& count) {
    count = std::size(CLIENT_MESSAGES);
    return CLIENT_MESSAGES;
}

// Join carries no data, so reading it always succeeds.
bool ReadJoinMessage(tMessageReader&, tJoinMessage&) { return true; }

bool ReadLeaveMessage(tMessageReader& in, tLeaveMessage& message) {
    // A disconnect with no readable reason is treated as DISCONNECT_CLIENT_QUIT, so this reader
    // never fails.
    if (!CBinaryReader(in.m_pStream).ReadUInt32(message.m_Reason))
        message.m_Reason = DISCONNECT_CLIENT_QUIT;
    return true;
}

void HandleConnect(const tMessageSource& source, tConnectMessage& message) {
    // Connect is the only handler here given the peer, because no client exists for it yet.
    source.m_Server.GetSession().Connect(source.m_pPeer, message);
}

void HandleJoin(const tMessageSource& source, tJoinMessage&) { source.m_Server.GetSession().Join(source.m_pClient); }

void HandleLeave(const tMessageSource& source, tLeaveMessage& message) {
    // The reason read from the message, or DISCONNECT_CLIENT_QUIT when it was missing, goes to the
    // session.
    source.m_Server.GetSession().DisconnectClient(source.m_pClient, message.m_Reason);
}
