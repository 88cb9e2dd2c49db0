// The server's shared world: the replication manager wired to the session's clients, transport,
// event registry and sync configuration, and the element messages clients send.
#pragma once
#include "Multiplayer/NetObjectMgr.h"
#include "Server/Elements/ElementManager.h"
#include "Server/ScriptAPI/ElementScriptAPI.h"
#include "Server/World/PerfMonitor.h"
#include "Server/Session/ClientMessages.h"

class CBaseServer;

class CServerWorld : public Ferrox3D::INetObjectTransport {
public:
    explicit CServerWorld(CBaseServer& server);
    ~CServerWorld() override;
    CServerWorld(const CServerWorld&) = delete;
    CServerWorld& operator=(const CServerWorld&) = delete;

    // The game port is open: objects registered from now on get ids; the sync configuration applies.
    void OnNetworkUp();
    CElementManager& GetManager() { return m_Manager; }
    CPerfMonitor& GetPerf() { return m_Perf; }
    // The element script classes (the user data of the element natives).
    tElementScript& GetScriptClasses() { return m_Script; }
    // The perf command's report.
    std::vector<std::string> ReportPerf();

    void SendToClient(CNetMachine* pClient, const Packet& packet, ePacketPriority priority, uint32_t flags,
                      uint8_t channel) override;
    void SendToEveryone(const Packet& packet, ePacketPriority priority, uint32_t flags, uint8_t channel) override;
    size_t GetQueuedBytes(CNetMachine* pClient) override;
    size_t GetReliableBacklog(CNetMachine* pClient) override;
    void DisconnectSlowClient(CNetMachine* pClient) override;

private:
    CBaseServer& m_Server;
    CElementManager m_Manager;
    CPerfMonitor m_Perf;
    tElementScript m_Script;
};

// The server's current values that new elements are made with.
tElementSettings GetElementSettings(CBaseServer& server);

// Rows of the client message table: PACKET_ELEMENT_SYNC, PACKET_DELETE_ELEMENTS,
// PACKET_REQUEST_SYNCER and PACKET_STREAMING_ENABLED.
bool ProcessElementSync(const tMessageSource& source, tMessageReader& in);
bool ProcessDroppedElements(const tMessageSource& source, tMessageReader& in);
bool ProcessSyncerRequest(const tMessageSource& source, tMessageReader& in);
bool ProcessStreamingEnabled(const tMessageSource& source, tMessageReader& in);
