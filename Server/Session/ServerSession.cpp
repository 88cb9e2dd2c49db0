// Session layer: the game port's lifecycle, message dispatch, joining and the one disconnect path.
#include "Server/Session/ServerSession.h"
#include "Server/ServerResourceMgr.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Engine/BinaryIO.h"
#include "Engine/Log.h"
#include "Multiplayer/PlayerMessages.h"
#include "Network/PortError.h"
#include "Network/TransportTestKnobs.h"
#include "Server/BaseServer.h"
#include "Server/Listing/MasterlistAnnouncer.h"
#include "Server/Session/ClientMessages.h"
#include "Server/Session/ClientWarnings.h"
#include "Server/UrboServer.h"

using namespace Ferrox3D;

CServerSession::CServerSession(CBaseServer& server) : m_Server(server) {}

CServerSession::~CServerSession() { Shutdown(); }

bool CServerSession::Open() {
    if (m_pNetSystem)
        return m_pNetSystem->IsListening();
    m_pNetSystem = std::make_unique<CENetSystem>(&m_Server, m_Server.m_bMultithreaded);
    if (!m_Server.ResolveBindAddress())
        return false;
    ApplyTransportTestKnobs(*m_pNetSystem);
    if (m_pNetSystem->Listen(m_Server.m_BindAddress, m_Server.m_usPort))
        return true;
    LogError("%s", DescribePortError("UDP", m_Server.m_usPort, m_pNetSystem->GetListenError()).c_str());
    return false;
}

void CServerSession::Update() {
    HandleWaitingMessages();
    if (m_pNetSystem)
        m_pNetSystem->Update();
}

void CServerSession::Shutdown() {
    if (m_pNetSystem)
        m_pNetSystem->Shutdown(DISCONNECT_NONE, SHUTDOWN_GOODBYE_MS);
}

void CServerSession::CreateConsoleClient() {
    if (m_Machines.Get(CONSOLE_CLIENT_SLOT))
        return;
    Strong<CNetMachine> pConsole = Strong<CNetMachine>::Adopt(m_Server.NewMachine());
    pConsole->m_GameText = m_Server.m_GameText;
    pConsole->m_Game = FindGameId(m_Server.m_GameText);
    pConsole->m_bAdministrator = true;
    pConsole->m_bConsole = true;
    pConsole->m_Name = "Console";
    m_Machines.Store(CONSOLE_CLIENT_SLOT, pConsole);
}

bool CServerSession::OnPlayerConnect(ENetPeer* pPeer) {
    // A peer is only reused after its disconnect removed the old record; this keeps it so.
    if (CNetMachine* pStale = m_Machines.GetMachineFromPeer(pPeer))
        RemoveClient(pStale, DISCONNECT_NONE);
    CIPAddress address;
    std::string text;
    if (!m_pNetSystem->GetIPAddress(pPeer, address) || !address.ToString(text))
        text = "unknown";
    LogConnectAttempt(text);
    // A prevented OnPlayerConnect is reported but does not refuse: no reason code says why.
    return RaisePlayerConnect(text);
}

// One peer can open connections as fast as it likes: the line is rate-limited, and says so.
void CServerSession::LogConnectAttempt(const std::string& address) {
    uint32_t heldBack;
    switch (m_ConnectLogLimit.Take(heldBack)) {
    case CRateLimit::RATE_ALLOW:
        if (heldBack > 0)
            Log("CONNECT: %u more connection attempts were not logged", heldBack);
        Log("CONNECT: %s is attempting to connect", address.c_str());
        break;
    case CRateLimit::RATE_SUPPRESS_FIRST:
        LogWarn("CONNECT: too many connection attempts; logging them paused for a while");
        break;
    case CRateLimit::RATE_SUPPRESS:
        break;
    }
}

// The transport keeps each connection's slot, so a packet finds its record without a search; a
// peer reused by a new connection has no slot until its own handshake.
CNetMachine* CServerSession::FindClient(ENetPeer* pPeer) const {
    if (!pPeer || !m_pNetSystem)
        return nullptr;
    CNetMachine* pClient = m_Machines.Get(m_pNetSystem->GetPeerSlot(pPeer));
    return pClient && pClient->m_pPeer == pPeer ? pClient : nullptr;
}

// Whatever the reason (12 included), a connection that ends takes its record with it.
void CServerSession::OnPlayerDisconnect(ENetPeer* pPeer, uint32_t reason) {
    if (CNetMachine* pClient = FindClient(pPeer))
        RemoveClient(pClient, reason);
}

void CServerSession::ProcessPacket(const tPeerInfo& peer, uint32_t id, Stream* pStream) {
    const tClientMessage* pRow = FindClientMessage(id);
    if (!pRow)
        return;  // ids no client may send are ignored
    CNetMachine* pClient = FindClient(peer.m_pPeer);
    if (!MaySend(*pRow, m_Server, pClient))
        return;  // before the handshake only the connect message, before the file check only its answer
    if (!pClient)
        return Dispatch(id, peer.m_pPeer, nullptr, pStream);
    if (pClient->m_Inbound.Admit(static_cast<size_t>(pStream->GetLength() - pStream->Tell())))
        return Dispatch(id, peer.m_pPeer, pClient, pStream);
    Defer(pClient, id, pStream);
}

void CServerSession::Dispatch(uint32_t id, ENetPeer* pPeer, CNetMachine* pClient, Stream* pStream) {
    const tClientMessage* pRow = FindClientMessage(id);
    if (pClient && !MaySend(*pRow, m_Server, pClient))
        return;  // a message that waited may no longer count (a second file check answer)
    Strong<CNetMachine> keep(pClient);
    tMessageReader in;
    in.m_pStream = pStream;
    in.m_pResolver = m_Server.GetNetObjectResolver();
    if (pRow->m_Process({m_Server, pPeer, pClient}, in) || !pClient)
        return;
    if (in.m_Failures.empty())
        WarnAboutClient(*pClient, "Dropped a malformed %s message from %s", pRow->m_Name,
                        EchoedName(pClient->GetName()).c_str());
    for (const std::string& failure : in.m_Failures)
        WarnAboutClient(*pClient, "%s", failure.c_str());
}

// Waiting keeps an honest client's burst in order; a client whose backlog outgrows the limits is
// not reading at a pace the server can serve and is disconnected.
void CServerSession::Defer(CNetMachine* pClient, uint32_t id, Stream* pStream) {
    std::vector<uint8_t> body(static_cast<size_t>(pStream->GetLength() - pStream->Tell()));
    if (!body.empty())
        pStream->Read(body.data(), body.size());
    if (pClient->m_Inbound.Defer(id, body.data(), body.size()))
        return;
    LogWarn("Disconnected %s: it sent more than the server could handle (%zu messages waiting)",
            EchoedName(pClient->GetName()).c_str(), pClient->m_Inbound.GetWaitingCount());
    pClient->m_Inbound.Clear();
    DisconnectClient(pClient, DISCONNECT_NONE);
}

void CServerSession::HandleWaitingMessages() {
    std::vector<Strong<CNetMachine>> clients;
    m_Machines.ForEach([&](CNetMachine* pClient) { clients.emplace_back(pClient); });
    for (const Strong<CNetMachine>& pClient : clients) {
        pClient->m_Inbound.NewPass();
        tWaitingMessage message;
        while (pClient->m_Index >= 0 && pClient->m_Inbound.TakeWaiting(message)) {
            CMemoryStream body(message.m_Body.data(), message.m_Body.size());
            Dispatch(message.m_Id, pClient->m_pPeer, pClient, &body);
        }
    }
}

// A repeated join message is ignored: joining twice would announce the client twice.
void CServerSession::Join(CNetMachine* pClient) {
    if (pClient->m_bJoined)
        return;
    Strong<CNetMachine> keep(pClient);
    pClient->m_bJoined = true;
    pClient->m_bStreamingEnabled = true;
    m_Server.GetResourceMgr().SendResourceList(pClient);
    m_Server.OnPlayerJoined(pClient);
    if (pClient->m_Index < 0)
        return;
    RaisePlayerJoined(pClient);
    if (pClient->m_Index < 0)
        return;
    pClient->SendPlayer();
    Packet complete(PACKET_JOIN_COMPLETE);
    pClient->SendPacket(&complete);
}

void CServerSession::DisconnectClient(CNetMachine* pClient, uint32_t reason) {
    if (!pClient || pClient->m_bConsole || pClient->m_Index < 0)
        return;
    ENetPeer* pPeer = pClient->m_pPeer;
    RemoveClient(pClient, reason);
    m_pNetSystem->Disconnect(pPeer, reason);
}

void CServerSession::RemoveClient(CNetMachine* pClient, uint32_t reason) {
    if (pClient->m_bLeaving || pClient->m_Index < 0)
        return;
    Strong<CNetMachine> keep(pClient);
    pClient->m_bLeaving = true;
    pClient->m_Inbound.Clear();
    RaisePlayerQuit(pClient, reason);
    m_Server.GetNetObjectMgr().OnClientLeave(pClient);
    int32_t index = pClient->m_Index;
    --m_PlayerCount;
    m_Server.GetMasterlist().PlayerLeft(index);
    m_pNetSystem->SetPeerAdmitted(pClient->m_pPeer, false);
    m_pNetSystem->SetPeerSlot(pClient->m_pPeer, -1);
    m_Machines.Remove(index);
    Packet removed(PACKET_CLIENTS_REMOVED);
    CBinaryWriter writer(&removed);
    writer.WriteUInt16(1);
    writer.WriteInt32(index);
    SendToEveryone(removed);
}

bool CServerSession::SendToEveryone(const Packet& packet) {
    return m_pNetSystem && m_pNetSystem->SendEveryonePacket(&packet, PRIORITY_LOW, PACKET_FLAG_RELIABLE,
                                                            PACKET_CHANNEL_MESSAGES);
}

void CServerSession::SendText(CNetMachine* pClient, uint32_t id, const std::string& text) {
    Packet packet(id);
    CBinaryWriter(&packet).WriteString(text);
    if (pClient)
        pClient->SendPacket(&packet);
    else
        SendToEveryone(packet);
}

void CServerSession::SendGameMode(CNetMachine* pClient) { SendText(pClient, PACKET_GAME_MODE, m_Server.m_GameMode); }

void CServerSession::SendServerName(CNetMachine* pClient) {
    SendText(pClient, PACKET_SERVER_NAME, m_Server.m_ServerName);
}
