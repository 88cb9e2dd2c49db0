// The server's shared world: wiring of the replication manager and the element message rows.
#include "Server/World/ServerWorld.h"
#include <enet/enet.h>
#include "Engine/Clock.h"
#include "Engine/Log.h"
#include "Multiplayer/NetMachine.h"
#include "Server/BaseServer.h"
#include "Server/Game/GameEvents.h"
#include "Server/ServerResourceMgr.h"
#include "Server/Session/ServerSession.h"

using namespace Ferrox3D;

CServerWorld::CServerWorld(CBaseServer& server) : m_Server(server) {
    m_Manager.SetTransport(this);
    m_Manager.SetEventHandlers(&server.GetResourceMgr().GetEventHandlers());
    CreateGameEvents(server.GetResourceMgr().GetEventHandlers());
    m_Manager.SetSettingsSource([&server] { return GetElementSettings(server); });
    m_Script.m_pServer = &server;
    m_Script.m_pManager = &m_Manager;
    server.GetResourceMgr().SetElementManager(&m_Manager);
}

// The world's objects go while the session and the event registry still exist.
// Resources released by the elements going must not reach back into this world.
CServerWorld::~CServerWorld() {
    m_Server.GetResourceMgr().SetElementManager(nullptr);
    m_Manager.DestroyAll();
}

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
    if (pClient->SendPacket(&packet, priority, flags, channel))
        m_Perf.AddOutgoing(GetMillisecondsNow(), packet.GetSize());
}

void CServerWorld::SendToEveryone(const Packet& packet, ePacketPriority priority, uint32_t flags, uint8_t channel) {
    if (CENetSystem* pNetSystem = m_Server.GetSession().GetNetSystem())
        if (pNetSystem->SendEveryonePacket(&packet, priority, flags, channel))
            m_Perf.AddOutgoing(GetMillisecondsNow(), packet.GetSize());
}

std::vector<std::string> CServerWorld::ReportPerf() {
    tPerfFigures figures;
    figures.m_Elements = m_Manager.GetObjectCount();
    m_Server.GetSession().GetMachines().ForEach([&](CNetMachine* pClient) {
        if (pClient->IsJoined() && !pClient->IsConsole())
            ++figures.m_JoinedClients;
    });
    figures.m_Counters = m_Manager.GetCounters();
    return m_Perf.Report(GetMillisecondsNow(), figures);
}

namespace {

// Longest walk over one peer's command lists; a longer queue counts as over every bound.
constexpr size_t BACKLOG_WALK_COMMANDS = 16384;

// Bytes in the peer's command list, counting up to a little past `stopAbove` only, so a long
// backlog costs no more than the bound it is compared with.
size_t SumCommands(ENetList* pList, bool reliableOnly, size_t stopAbove, size_t& walked) {
    size_t bytes = 0;
    for (ENetListIterator it = enet_list_begin(pList); it != enet_list_end(pList); it = enet_list_next(it)) {
        if (++walked > BACKLOG_WALK_COMMANDS)
            return SIZE_MAX;
        auto* pCommand = reinterpret_cast<ENetOutgoingCommand*>(it);
        if (reliableOnly && !(pCommand->command.header.command & ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE))
            continue;
        bytes += pCommand->fragmentLength;
        if (bytes > stopAbove)
            break;
    }
    return bytes;
}

}  // namespace

// The peer's queues are read on the main thread only when no network thread services the host;
// with one, the queues belong to that thread and the world does not look at them.
size_t CServerWorld::GetQueuedBytes(CNetMachine* pClient) {
    CENetSystem* pNetSystem = m_Server.GetSession().GetNetSystem();
    ENetPeer* pPeer = pClient->GetPeer();
    if (!pNetSystem || !pPeer || pNetSystem->IsMultithreaded())
        return 0;
    size_t walked = 0;
    size_t queued = SumCommands(&pPeer->outgoingCommands, false, SYNC_QUEUE_BUDGET_BYTES, walked);
    return queued == SIZE_MAX ? SIZE_MAX : queued + pPeer->reliableDataInTransit;
}

size_t CServerWorld::GetReliableBacklog(CNetMachine* pClient) {
    CENetSystem* pNetSystem = m_Server.GetSession().GetNetSystem();
    ENetPeer* pPeer = pClient->GetPeer();
    if (!pNetSystem || !pPeer || pNetSystem->IsMultithreaded())
        return 0;
    size_t walked = 0;
    size_t queued = SumCommands(&pPeer->outgoingCommands, true, RELIABLE_BACKLOG_HARD_BYTES, walked);
    if (queued == SIZE_MAX)
        return SIZE_MAX;
    size_t sent = SumCommands(&pPeer->sentReliableCommands, true, RELIABLE_BACKLOG_HARD_BYTES, walked);
    return sent == SIZE_MAX ? SIZE_MAX : queued + sent;
}

void CServerWorld::DisconnectSlowClient(CNetMachine* pClient) {
    m_Server.GetSession().DisconnectClient(pClient, DISCONNECT_NONE);
}

// Base-server steps that belong to the world.

namespace {
double MillisecondsSince(uint64_t startTicks) {
    return static_cast<double>(GetClockTicks() - startTicks) * 1000.0 / static_cast<double>(GetClockFrequency());
}
}  // namespace

void CBaseServer::StreamingRound() {
    uint64_t start = GetClockTicks();
    m_pWorld->GetManager().StreamingRound();
    m_pWorld->GetPerf().AddStreamingRound(GetMillisecondsNow(), MillisecondsSince(start));
}

void CBaseServer::SyncRound() {
    uint64_t start = GetClockTicks();
    m_pWorld->GetManager().SyncRound();
    m_pWorld->GetPerf().AddSyncRound(GetMillisecondsNow(), MillisecondsSince(start));
}

void CBaseServer::NotePass(uint64_t startTicks) {
    m_pWorld->GetPerf().AddPass(GetMillisecondsNow(), MillisecondsSince(startTicks));
}

void CBaseServer::NoteIncoming(size_t bytes) { m_pWorld->GetPerf().AddIncoming(GetMillisecondsNow(), bytes); }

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
