// Everything a client can send: one row per message id with its name, who may send it, its reader
// and its handler. Dispatch, the malformed-message warning and the protocol document check come
// from this table; the game layer's messages are appended as rows of their own.
#pragma once
#include <cstddef>
#include <cstdint>
#include "Multiplayer/PlayerMessages.h"

class CBaseServer;
class CNetMachine;
typedef struct _ENetPeer ENetPeer;

enum eMessageSender {
    SENDER_PEER,        // a connected peer without a client record: only the connect message
    SENDER_FILE_CHECK,  // a client that passed the handshake but not yet the game-file check
    SENDER_CLIENT,      // a client that passed the handshake and the game-file check
};

// Who sent the message being handled.
struct tMessageSource {
    CBaseServer& m_Server;
    ENetPeer* m_pPeer;
    CNetMachine* m_pClient;  // null for SENDER_PEER rows
};

struct tClientMessage {
    uint32_t m_Id;
    const char* m_Name;  // in log lines and in docs/protocol.md
    eMessageSender m_Sender;
    // The row's reader over the whole body, then, only when it accepted every field and limit, the
    // row's handler. False for a malformed body: nothing has happened.
    bool (*m_Process)(const tMessageSource& source, tMessageReader& in);
};

// The row that runs Read and, when it succeeds, Handle with the message record it filled.
template <typename T, bool (*Read)(tMessageReader&, T&), void (*Handle)(const tMessageSource&, T&)>
bool ReadThenHandle(const tMessageSource& source, tMessageReader& in) {
    T message{};
    if (!Read(in, message))
        return false;
    Handle(source, message);
    return true;
}

// Whether this sender (null: a peer without a record) may send the row's message now.
bool MaySend(const tClientMessage& row, const CBaseServer& server, const CNetMachine* pClient);

// The row of the id; null for ids that no client may send.
const tClientMessage* FindClientMessage(uint32_t id);
// All rows, in id order.
const tClientMessage* GetClientMessages(size_t& count);
