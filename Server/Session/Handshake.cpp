// The connection handshake: the ordered checks of a connect message, the new record and its welcome.
#include "Engine/BinaryIO.h"
#include "Engine/Log.h"
#include "Server/BaseServer.h"
#include "Server/Listing/MasterlistAnnouncer.h"
#include "Engine/Password.h"
#include "Server/Session/ServerSession.h"
#include "Server/UrboServer.h"

using namespace Ferrox3D;

// Compares the four parts in order, and the first unequal part decides. For example, version
// {1,2,0,5} against minimum {1,3,0,0} differs at part 1, where 2 < 3, so it is older. An exact
// match returns false, so the minimum itself is accepted.
bool IsClientVersionOlder(const uint32_t version[4], const int minimum[4]) {
    for (int i = 0; i < 4; ++i) {
        if (version[i] != static_cast<uint32_t>(minimum[i]))
            return version[i] < static_cast<uint32_t>(minimum[i]);
    }
    return false;
}

// A null format skips the log line, which Connect uses when the peer's address has no text to
// name. The disconnect with the reason code always happens.
void CServerSession::Refuse(ENetPeer* pPeer, uint32_t reason, const char* format, const std::string& who) {
    if (format)
        LogWarn(format, who.c_str());
    m_pNetSystem->Disconnect(pPeer, reason);
}

// The steps run in this order: address, ban list, CheckConnect, Admit, Welcome. Each refusal
// returns at once, so a refused peer never gets a record or a slot.
void CServerSession::Connect(ENetPeer* pPeer, const tConnectMessage& message) {
    CIPAddress address;
    std::string text;
    // The address may not be readable as text here, so the refusal logs nothing.
    if (!m_pNetSystem->GetIPAddress(pPeer, address) || !address.ToString(text))
        return Refuse(pPeer, DISCONNECT_BAD_ADDRESS, nullptr, text);
    if (m_BanList.IsBanned(text))  // before any field of the message counts
        return Refuse(pPeer, DISCONNECT_BANNED, "CONNECT: %s revoked connection [BANNED]", text);
    int32_t slot;
    if (!CheckConnect(pPeer, text, message, slot))
        return;
    CNetMachine* pClient = Admit(pPeer, address, message.m_Nickname, slot);
    Welcome(pClient);
}

// Runs the checks in a fixed order, and the first one that fails refuses the peer and returns
// false. slot is only set on the path that returns true. Lines for failures before the nickname
// check name the address; later lines name the nickname.
bool CServerSession::CheckConnect(ENetPeer* pPeer, const std::string& address, const tConnectMessage& message,
                                  int32_t& slot) {
    // This check logs its own line because the line carries the version number, and Refuse passes
    // only one string.
    if (message.m_Protocol != NETWORK_PROTOCOL_VERSION) {  // a missing version reads as 0
        LogWarn("CONNECT: %s (%d) revoked connection [UNSUPPORTED CLIENT]", address.c_str(),
                static_cast<int>(message.m_Protocol));
        m_pNetSystem->Disconnect(pPeer, DISCONNECT_UNSUPPORTED_CLIENT);
        return false;
    }
    if (!message.m_bHasVersion || IsClientVersionOlder(message.m_Version, m_Server.m_MinClientVersion)) {
        Refuse(pPeer, DISCONNECT_UNSUPPORTED_CLIENT, "CONNECT: %s revoked connection [UNSUPPORTED CLIENT]", address);
        return false;
    }
    // A message without a password field is refused even when the server has no password. When the
    // server's password is empty, any sent password passes.
    if (!message.m_bHasPassword ||
        (!m_Server.m_Password.empty() && !Ferrox3D::VerifyPassword(message.m_Password.c_str(), m_Server.m_Password.c_str()))) {
        Refuse(pPeer, DISCONNECT_WRONG_PASSWORD, "CONNECT: %s revoked connection [WRONG PASSWORD]", address);
        return false;
    }
    if (!message.m_bHasNickname) {
        Refuse(pPeer, DISCONNECT_INVALID_NICKNAME, "CONNECT: %s revoked connection [INVALID NICKNAME]", address);
        return false;
    }
    const std::string& name = message.m_Nickname;
    // The game id is compared with the id found from the server's game text, the same lookup that
    // Admit stores on the record.
    if (!message.m_bHasGame || message.m_Game != FindGameId(m_Server.m_GameText)) {
        Refuse(pPeer, DISCONNECT_WRONG_GAME, "CONNECT: %s revoked connection [WRONG GAME]", name);
        return false;
    }
    // The nickname is checked for uniqueness only while duplicate names are turned off.
    if (!m_Server.m_bDuplicateNames && m_Machines.IsNameInUse(name)) {
        Refuse(pPeer, DISCONNECT_NICKNAME_IN_USE, "CONNECT: %s revoked connection [NICKNAME IN USE]", name);
        return false;
    }
    slot = m_Machines.FindFreeSlot();
    // A negative maximum counts as 0, so every connect is refused. The server is also full when
    // there is no free slot (negative) or when the free slot is at or beyond the console's slot.
    // For example, with a maximum of 4 and 4 players counted, the peer is refused.
    if (m_PlayerCount >= static_cast<size_t>(std::max(m_Server.m_MaxPlayers, 0)) || slot < 0 ||
        slot >= static_cast<int32_t>(CONSOLE_CLIENT_SLOT)) {
        Refuse(pPeer, DISCONNECT_SERVER_FULL, "CONNECT: %s revoked connection [SERVER FULL]", name);
        return false;
    }
    return true;
}

CNetMachine* CServerSession::Admit(ENetPeer* pPeer, const CIPAddress& address, const std::string& name,
                                   int32_t slot) {
    Strong<CNetMachine> pClient = Strong<CNetMachine>::Adopt(m_Server.NewMachine());
    pClient->m_pNetSystem = m_pNetSystem.get();
    pClient->m_pPeer = pPeer;
    pClient->m_GameText = m_Server.m_GameText;
    pClient->m_Game = FindGameId(m_Server.m_GameText);
    // Streaming stays off until Join turns it on.
    pClient->m_PeerWord = 0;
    pClient->m_Address = address;
    pClient->m_Name = name;
    pClient->m_bStreamingEnabled = false;
    m_Machines.Store(slot, pClient);
    ++m_PlayerCount;
    // The transport records the admitted flag and the slot, so FindClient can map later packets
    // from this peer to the record directly.
    m_pNetSystem->SetPeerAdmitted(pPeer, true);
    m_pNetSystem->SetPeerSlot(pPeer, slot);
    return pClient;  // the slot table holds it
}

void CServerSession::Welcome(CNetMachine* pClient) {
    // Join handlers may remove the client, so this reference keeps pClient readable for the index
    // checks that follow.
    Strong<CNetMachine> keep(pClient);
    m_Server.GetMasterlist().PlayerJoined(*pClient);
    RaisePlayerJoin(pClient);
    if (pClient->m_Index >= 0)
        m_Server.OnPlayerJoin(pClient);
    // A negative index means the record was removed during the handlers above, so no welcome
    // packets are sent.
    if (pClient->m_Index < 0)
        return;  // a handler sent it away
    // The new client gets the cvars, its acceptance, the game mode and the server name. Only then
    // do the others hear of it, and last it receives the client list.
    SendCvars(pClient);
    SendConnectAccepted(pClient);
    SendGameMode(pClient);
    SendServerName(pClient);
    SendClientAdded(pClient);
    SendClientList(pClient);
}

void CServerSession::SendCvars(CNetMachine* pClient) {
    Packet packet(PACKET_CVARS);
    CBinaryWriter writer(&packet);
    // The count comes first, then each entry as a varint byte length followed by its name and
    // value. A reader can use the length to skip an entry.
    writer.WriteUInt16(static_cast<uint16_t>(m_Server.m_ConfigVariables.size()));
    for (const auto& entry : m_Server.m_ConfigVariables) {
        CUnlimitedStream block;
        CBinaryWriter blockWriter(&block);
        blockWriter.WriteString(entry.second.m_Name);
        blockWriter.WriteString(entry.second.m_Value);
        writer.WriteVarint(static_cast<uint32_t>(block.GetLength()));
        writer.WriteBytes(block.GetData(), block.GetLength());
    }
    pClient->SendPacket(&packet);
}

void CServerSession::SendConnectAccepted(CNetMachine* pClient) {
    Packet packet(PACKET_CONNECT_ACCEPTED);
    CBinaryWriter writer(&packet);
    // The body holds the client's index, the HTTP port and URL, the sync interval, a zero byte and
    // the sync method byte, in that order.
    writer.WriteInt32(pClient->m_Index);
    writer.WriteUInt16(m_Server.m_usHTTPPort);
    writer.WriteString(m_Server.m_HTTPUrl);
    writer.WriteUInt16(m_Server.m_usSyncInterval);
    writer.WriteUInt8(0);
    writer.WriteUInt8(static_cast<uint8_t>(m_Server.m_SyncMethod));
    pClient->SendPacket(&packet);
}

// To every other occupied slot; the console receives nothing.
void CServerSession::SendClientAdded(CNetMachine* pClient) {
    Packet packet(PACKET_CLIENTS_ADDED);
    CBinaryWriter writer(&packet);
    // The announcement holds a count of 1 and the index, then the record's own fields. If Write
    // fails, nobody is told.
    writer.WriteUInt16(1);
    writer.WriteInt32(pClient->m_Index);
    if (!pClient->Write(&packet))
        return;
    m_Machines.ForEach([&](CNetMachine* pOther) {
        if (pOther != pClient && !pOther->m_bConsole)
            pOther->SendPacket(&packet);
    });
}

void CServerSession::SendClientList(CNetMachine* pClient) {
    Packet packet(PACKET_CLIENT_LIST);
    // The maximum is clamped to 0..65535 before the uint16 cast. For example, 100000 becomes 65535
    // and -5 becomes 0. If WriteClientList fails, the client gets no list.
    int limit = std::max(0, std::min(m_Server.m_MaxPlayers, 0xFFFF));
    if (m_Machines.WriteClientList(&packet, static_cast<uint16_t>(limit)))
        pClient->SendPacket(&packet);
}
