// The server's shared world: wiring of the replication manager and the element message rows.
#include "Server/World/ServerWorld.h"
#include "Multiplayer/NetMachine.h"
#include "Server/BaseServer.h"
#include "Server/ServerResourceMgr.h"
#include "Server/Session/ServerSession.h"

using namespace Ferrox3D;

CServerWorld::CServerWorld(CBaseServer& server) : m_Server(server) {
    m_Manager.SetTransport(this);
    m_Manager.SetEventHandlers(&server.GetResourceMgr().GetEventHandlers());
}

// The world's objects go while the session and the event registry still exist.
CServerWorld::~CServerWorld() { m_Manager.DestroyAll(); }

void CServerWorld::OnNetworkUp() {
    tWorldSyncSettings sync;
    sync.m_Method = m_Server.m_SyncMethod;
    sync.m_Priority = static_cast<ePacketPriority>(m_Server.m_SyncPacketPriority);
    sync.m_Flags = (m_Server.m_bSyncPacketReliable ? PACKET_FLAG_RELIABLE : 0) |
                   (m_Server.m_bSyncPacketUnsequenced ? PACKET_FLAG_UNSEQUENCED : 0);
    m_Manager.SetSyncSettings(sync);
    m_Manager.SetNetMachines(&m_Server.GetSession().GetMachines());
}

void CServerWorld::SendToClient(CNetMachine* pClient, const Packet& packet, ePacketPriority priority, uint32_t flags,
                                uint8_t channel) {
    pClient->SendPacket(&packet, priority, flags, channel);
}

void CServerWorld::SendToEveryone(const Packet& packet, ePacketPriority priority, uint32_t flags, uint8_t channel) {
    if (CENetSystem* pNetSystem = m_Server.GetSession().GetNetSystem())
        pNetSystem->SendEveryonePacket(&packet, priority, flags, channel);
}

size_t CServerWorld::GetQueuedBytes(CNetMachine* pClient) { return 0; }

size_t CServerWorld::GetReliableBacklog(CNetMachine* pClient) { return 0; }

void CServerWorld::DisconnectSlowClient(CNetMachine* pClient) {
    m_Server.GetSession().DisconnectClient(pClient, DISCONNECT_NONE);
}

// Base-server steps that belong to the world.

void CBaseServer::StreamingRound() { m_pWorld->GetManager().StreamingRound(); }

void CBaseServer::SyncRound() { m_pWorld->GetManager().SyncRound(); }

INetObjectResolver* CBaseServer::GetNetObjectResolver() { return &m_pWorld->GetManager(); }

CNetObjectMgr& CBaseServer::GetNetObjectMgr() { return m_pWorld->GetManager(); }

// The element message rows: the manager reads every field and returns false for a malformed body.

bool ProcessElementSync(const tMessageSource& source, tMessageReader& in) {
    return source.m_Server.GetNetObjectMgr().ReceiveSync(source.m_pClient, in.m_pStream);
}

bool ProcessDroppedElements(const tMessageSource& source, tMessageReader& in) {
    return source.m_Server.GetNetObjectMgr().ReceiveDroppedObjects(source.m_pClient, in.m_pStream);
}

bool ProcessSyncerRequest(const tMessageSource& source, tMessageReader& in) {
    return source.m_Server.GetNetObjectMgr().ReceiveSyncerRequest(source.m_pClient, in.m_pStream);
}

bool ProcessStreamingEnabled(const tMessageSource& source, tMessageReader& in) {
    return source.m_Server.GetNetObjectMgr().ReceiveStreamingEnabled(source.m_pClient, in.m_pStream);
}
