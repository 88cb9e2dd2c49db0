// The game server's records and frame: game client records, the world and its clients, the join
// bundle, and the per-frame work that ends with the script event OnProcess.
#include <algorithm>
#include "Engine/ArgumentArray.h"
#include "Engine/Assert.h"
#include "Engine/Limits.h"
#include "Multiplayer/NetMachines.h"
#include "Scripting/EventHandlers.h"
#include "Server/ServerResourceMgr.h"
#include "Server/Session/ServerSession.h"
#include "Server/UrboClient.h"
#include "Server/UrboServer.h"

using namespace Ferrox3D;

class CUrboServer::CWorldClients : public IWorldClients {
public:
    explicit CWorldClients(CUrboServer& server) : m_Server(server) {}

    // Walks slots from 0 up to the smaller of m_MaxPlayers (a negative count acts as 0) and
    // CONSOLE_CLIENT_SLOT. With 32 players and a larger console slot, that is slots 0 to 31, so
    // the console slot is never visited. Only clients whose m_Game equals the server's game id are
    // passed to visit.
    void ForEachGameClient(const std::function<void(CNetMachine&)>& visit) override {
        CNetMachines& machines = m_Server.GetSession().GetMachines();
        int32_t limit = std::min<int32_t>(std::max(m_Server.m_MaxPlayers, 0), CONSOLE_CLIENT_SLOT);
        for (int32_t slot = 0; slot < limit; ++slot) {
            CNetMachine* pClient = machines.Get(slot);
            if (pClient && pClient->m_Game == m_Server.m_GameId)
                visit(*pClient);
        }
    }
    void Send(CNetMachine& client, const Packet& packet) override { client.SendPacket(&packet); }

private:
    CUrboServer& m_Server;
};

// Construction follows the header's member order: m_pWorldClients is built before m_pWorld, which
// takes a reference to it. The world reads time through the server's Now.
CUrboServer::CUrboServer()
    : m_FileCheckTimeoutMs(FILE_CHECK_TIMEOUT_MS), m_pWorldClients(std::make_unique<CWorldClients>(*this)),
      m_pWorld(std::make_unique<CWorld>(*m_pWorldClients, tWorldSettings{}, [this] { return Now(); })) {}

CUrboServer::~CUrboServer() = default;

// Every record the server creates is a CUrboClient, the class the dynamic_casts in the file check
// expect. The server's reflected client class is set on it.
CNetMachine* CUrboServer::NewMachine() {
    auto* pMachine = new CUrboClient;
    pMachine->SetReflectedClass(m_pClientClass);
    return pMachine;
}

void CUrboServer::OnPlayerJoined(CNetMachine* pClient) {
    if (pClient)
        m_pWorld->SendJoinBundle(*pClient);
}

// A negative delta trips the assertion and is treated as 0. The world runs first, then late file
// checks, then scripts, so an OnProcess handler runs after this frame's late clients have been
// disconnected.
void CUrboServer::OnProcess(const FrameTimeInfo& frameTime) {
    double fDeltaTime = frameTime.m_fDeltaTime;
    if (!F_ASSERT(fDeltaTime >= 0.0))
        fDeltaTime = 0.0;
    m_pWorld->Process(fDeltaTime);
    DropLateFileChecks();
    RaiseProcessEvent(fDeltaTime);
}

// The event type is looked up on every frame, and nothing is raised when it is missing. The single
// argument is the frame's delta in seconds.
void CUrboServer::RaiseProcessEvent(double deltaSeconds) {
    EventHandlers::CEventType* pType = GetResourceMgr().GetEventHandlers().GetEventType("OnProcess");
    if (!pType)
        return;
    CArgumentArray arguments;
    arguments.AddNumber(deltaSeconds);
    pType->Trigger(&arguments);
}
