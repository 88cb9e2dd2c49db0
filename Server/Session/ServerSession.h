// The server's session layer: the game port, the client slot table, the handshake, joining and leaving.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "Engine/Limits.h"
#include "Engine/RateLimit.h"
#include "Engine/Stream.h"
#include "Multiplayer/ConnectMessage.h"
#include "Multiplayer/DisconnectReasons.h"
#include "Multiplayer/NetMachines.h"
#include "Network/ENetSystem.h"
#include "Server/BanList.h"

class CBaseServer;
namespace Ferrox3D {
namespace EventHandlers {
class CEventHandlers;
class CEventType;
}  // namespace EventHandlers
}  // namespace Ferrox3D

class CServerSession {
public:
    explicit CServerSession(CBaseServer& server);
    ~CServerSession();
    CServerSession(const CServerSession&) = delete;
    CServerSession& operator=(const CServerSession&) = delete;

    // Opens the game port with the configured bind address, port and threading mode.
    bool Open();
    void Update();
    // Sends what is queued and tells every client it was disconnected, then closes the port.
    void Shutdown();
    void CreateConsoleClient();

    // Registers OnPlayerConnect, OnPlayerJoin, OnPlayerJoined and OnPlayerQuit in the registry and
    // raises them there from now on; until then nothing is raised.
    void SetEventHandlers(Ferrox3D::EventHandlers::CEventHandlers* pEvents);

    // The transport's events, forwarded by the server.
    bool OnPlayerConnect(ENetPeer* pPeer);
    void OnPlayerDisconnect(ENetPeer* pPeer, uint32_t reason);
    // A received message: looked up in the client message table, checked against who may send
    // it, and handled now or, when its client has spent this pass's budget, in a later pass.
    void ProcessPacket(const tPeerInfo& peer, uint32_t id, Ferrox3D::Stream* pStream);

    // The handshake on a connect message from a peer without a record: the ordered checks, then the
    // new record and its welcome.
    void Connect(ENetPeer* pPeer, const tConnectMessage& message);
    // The join message; a repeated one is ignored.
    void Join(CNetMachine* pClient);

    // Removes the client at once (OnPlayerQuit with the reason), then disconnects its peer.
    void DisconnectClient(CNetMachine* pClient, uint32_t reason);
    void SendGameMode(CNetMachine* pClient);    // null: everyone
    void SendServerName(CNetMachine* pClient);  // null: everyone
    // To every connected client that passed the handshake.
    bool SendToEveryone(const Packet& packet);

    // The record of the client on this connection, or null.
    CNetMachine* FindClient(ENetPeer* pPeer) const;

    size_t GetPlayerCount() const { return m_PlayerCount; }
    CNetMachines& GetMachines() { return m_Machines; }
    CBanList& GetBanList() { return m_BanList; }
    CENetSystem* GetNetSystem() { return m_pNetSystem.get(); }

private:
    void Dispatch(uint32_t id, ENetPeer* pPeer, CNetMachine* pClient, Ferrox3D::Stream* pStream);
    // Messages that waited for this pass, each client's in order, within the new pass's budget.
    void HandleWaitingMessages();
    void Defer(CNetMachine* pClient, uint32_t id, Ferrox3D::Stream* pStream);
    void LogConnectAttempt(const std::string& address);
    // The ordered checks; a refusal has been logged and answered when it returns false.
    bool CheckConnect(ENetPeer* pPeer, const std::string& address, const tConnectMessage& message, int32_t& slot);
    void Refuse(ENetPeer* pPeer, uint32_t reason, const char* format, const std::string& who);
    CNetMachine* Admit(ENetPeer* pPeer, const CIPAddress& address, const std::string& name, int32_t slot);
    void Welcome(CNetMachine* pClient);
    void RemoveClient(CNetMachine* pClient, uint32_t reason);
    void SendCvars(CNetMachine* pClient);
    void SendConnectAccepted(CNetMachine* pClient);
    void SendClientAdded(CNetMachine* pClient);
    void SendClientList(CNetMachine* pClient);
    void SendText(CNetMachine* pClient, uint32_t id, const std::string& text);

    // Script events; cancellable ones report whether the default may go ahead.
    bool RaisePlayerConnect(const std::string& address);
    void RaisePlayerJoin(CNetMachine* pClient);
    void RaisePlayerJoined(CNetMachine* pClient);
    void RaisePlayerQuit(CNetMachine* pClient, uint32_t reason);
    void RaiseClientEvent(const char* name, CNetMachine* pClient);
    Ferrox3D::EventHandlers::CEventType* FindEvent(const char* name) const;

    CBaseServer& m_Server;
    std::unique_ptr<CENetSystem> m_pNetSystem;
    CNetMachines m_Machines;
    CBanList m_BanList;
    size_t m_PlayerCount = 0;
    Ferrox3D::CRateLimit m_ConnectLogLimit{Ferrox3D::CONNECT_LOG_LINES_PER_WINDOW, Ferrox3D::CONNECT_LOG_WINDOW_MS};
    Ferrox3D::EventHandlers::CEventHandlers* m_pEvents = nullptr;
};

// True when the version (major, minor, patch, build) is below the minimum, compared in that order.
bool IsClientVersionOlder(const uint32_t version[4], const int minimum[4]);
