// The handlers of the session messages a client sends; each runs after its reader accepted the body.
#pragma once
#include "Multiplayer/ConnectMessage.h"
#include "Server/Session/ClientMessages.h"

struct tJoinMessage {};

struct tLeaveMessage {
    uint32_t m_Reason = 0;
};

// PACKET_JOIN has no body (bytes after the header are ignored).
bool ReadJoinMessage(tMessageReader& in, tJoinMessage& message);
// PACKET_DISCONNECT: an optional uint32 reason, DISCONNECT_CLIENT_QUIT when absent.
bool ReadLeaveMessage(tMessageReader& in, tLeaveMessage& message);

void HandleConnect(const tMessageSource& source, tConnectMessage& message);
void HandleJoin(const tMessageSource& source, tJoinMessage& message);
void HandleLeave(const tMessageSource& source, tLeaveMessage& message);
void HandleChat(const tMessageSource& source, tChatMessage& message);
void HandleCommand(const tMessageSource& source, tCommandMessage& message);
void HandleNetworkEvent(const tMessageSource& source, tNetworkEventMessage& message);
void HandleKeyEvent(const tMessageSource& source, Ferrox3D::tKeyEventMessage& message);
