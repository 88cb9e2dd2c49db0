// The table of client messages, and the session messages' own small readers and handlers.
#include "Server/Session/ClientMessages.h"
#include <algorithm>
#include <iterator>
#include "Engine/BinaryIO.h"
#include "Multiplayer/DisconnectReasons.h"
#include "Network/Packet.h"
#include "Server/BaseServer.h"
#include "Server/Session/PlayerMessageHandlers.h"
#include "Server/Session/ServerSession.h"
#include "Server/World/ServerWorld.h"

using namespace Ferrox3D;

namespace {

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
};

constexpr bool IsSortedById() {
    for (size_t i = 1; i < std::size(CLIENT_MESSAGES); ++i)
        if (CLIENT_MESSAGES[i - 1].m_Id >= CLIENT_MESSAGES[i].m_Id)
            return false;
    return true;
}
static_assert(IsSortedById(), "one row per id, in id order");

}  // namespace

const tClientMessage* FindClientMessage(uint32_t id) {
    auto it = std::lower_bound(std::begin(CLIENT_MESSAGES), std::end(CLIENT_MESSAGES), id,
                               [](const tClientMessage& row, uint32_t wanted) { return row.m_Id < wanted; });
    return it != std::end(CLIENT_MESSAGES) && it->m_Id == id ? it : nullptr;
}

const tClientMessage* GetClientMessages(size_t& count) {
    count = std::size(CLIENT_MESSAGES);
    return CLIENT_MESSAGES;
}

bool ReadJoinMessage(tMessageReader&, tJoinMessage&) { return true; }

bool ReadLeaveMessage(tMessageReader& in, tLeaveMessage& message) {
    if (!CBinaryReader(in.m_pStream).ReadUInt32(message.m_Reason))
        message.m_Reason = DISCONNECT_CLIENT_QUIT;
    return true;
}

void HandleConnect(const tMessageSource& source, tConnectMessage& message) {
    source.m_Server.GetSession().Connect(source.m_pPeer, message);
}

void HandleJoin(const tMessageSource& source, tJoinMessage&) { source.m_Server.GetSession().Join(source.m_pClient); }

void HandleLeave(const tMessageSource& source, tLeaveMessage& message) {
    source.m_Server.GetSession().DisconnectClient(source.m_pClient, message.m_Reason);
}
