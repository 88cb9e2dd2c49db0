// The engine-level server: configuration, rules and cvars, start-up hooks and the main loop.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "Engine/ProductInfo.h"
#include "Engine/Signalable.h"
#include "Network/NetCompatibilityShim.h"
#include "Server/Config/CommandLine.h"
#include "Server/Config/ConfigKey.h"
#include "Server/Config/ServerConfiguration.h"


enum eSyncMethod { SYNC_METHOD_NONE = 0, SYNC_METHOD_INTERVAL = 1, SYNC_METHOD_REPLAY = 2 };

struct FrameTimeInfo {
    double m_fDeltaTime = 0.0;   // seconds of this pass, after the limit and the scale
    double m_fLimit = 0.0625;    // longest delta one pass may advance
    double m_fTimeScale = 1.0;
};

struct tConfigVariable {
    std::string m_Name;
    std::string m_Value;
};

using CLockable = std::mutex;

class CNetMachine;
class CServerSession;
class CServerScripting;
class CConsoleInput;
class CServerResourceMgr;
class CServerWorld;
class CHTTPMgr;
class COmbraGameProtocolHandler;
class CHttpServer;
class CRConServer;
class CMasterlistAnnouncer;
namespace Ferrox3D {
class CNetObjectMgr;
class CArgumentArray;
class INetObjectResolver;
class ReflectedClass;
}  // namespace Ferrox3D

class CBaseServer : public CNetCompatibilityShim {
public:
    CBaseServer();
    virtual ~CBaseServer();
    CBaseServer(const CBaseServer&) = delete;
    CBaseServer& operator=(const CBaseServer&) = delete;

    // Engine-level keys in their documented order; false on the first fatal check.
    virtual bool ParseConfig(CServerConfiguration& config);
    // The engine-level keys of server.xml, one row each, in the order the parse reads them.
    static const std::vector<tConfigKey<CBaseServer>>& ConfigKeys();
    // Overrides from the command line, applied after the parse and not checked again.
    void ApplyCommandLine(const tCommandLine& commandLine);

    // Rules: ordered, names unique byte for byte.
    void SetRule(const std::string& name, const std::string& value);
    const std::string* GetRule(const std::string& name) const;
    // Configuration variables, keyed by the case-folded name key.
    const tConfigVariable* GetCVar(const char* name) const;

    // Start-up steps after the configuration; the caller logs a failure.
    void InitialiseFrameTimer();
    bool ResolveBindAddress();          // m_BindIP to m_BindAddress; empty means all addresses
    virtual bool CreateNetworkHost();   // UDP host on the game port
    virtual bool StartRemoteConsole();  // only called with rcon on
    virtual bool StartHTTPServer();     // only called with httpserver on
    virtual void CreateConsoleClient();  // client slot 255
    virtual void StartResources();       // the start list, in order, then OnServerStart
    virtual void StartInputThread();
    virtual void ReleaseInputThread();
    virtual void DiscardConsoleInput();
    // One line of "/commandline.txt" or "-dumpdoc", without its line feed, with full privileges.
    virtual void ConsoleCommand(const std::string& line);

    // Runs "/commandline.txt" from the file system when it exists.
    void RunCommandFile();

    void MainLoop();
    // One pass up to and including the console input step; false when the loop must end.
    bool RunPass();
    void RequestShutdown();  // the console "quit"/"exit" and the script shutdown
    // Figures for the perf command: one pass's time from its start, bytes of one received message.
    void NotePass(uint64_t startTicks);
    void NoteIncoming(size_t bytes);
    Ferrox3D::Signalable& GetQuitSignal() { return m_QuitSignal; }

    virtual size_t GetPlayerCount() const;

    // The session layer: game port, client slots, handshake, joining and leaving (Server/ServerSession.h).
    CServerSession& GetSession() { return *m_pSession; }
    // Resources, the event registry and the script languages (Server/ServerResourceMgr.h).
    CServerResourceMgr& GetResourceMgr() { return *m_pResourceMgr; }
    void ProcessPacket(const tPeerInfo& peer, uint32_t id, Ferrox3D::Stream* pStream) override;
    bool OnPlayerConnect(ENetPeer* pPeer) override;
    void OnPlayerDisconnect(ENetPeer* pPeer, uint32_t reason) override;
    bool ReceiveDatagram(CNetSocket* pSocket) override;
    virtual CNetMachine* NewMachine();  // client record factory: a new record with one reference
    virtual void OnPlayerJoin(CNetMachine* pClient) {}    // game-layer hooks of the handshake
    virtual void OnPlayerJoined(CNetMachine* pClient) {}  // and of the join
    // Whether the client's messages count; until then it may only answer the game-file check.
    virtual bool HasPassedFileCheck(const CNetMachine& client) const { return true; }

    // Commands, timers, key binds, network handlers and the script root (Server/ServerScripting.h).
    CServerScripting& GetScripting() { return *m_pScripting; }
    CNetMachine* GetConsoleClient();
    // Chat from a client or the console's "say": OnPlayerChat, then logged and sent to everyone.
    void UserChat(CNetMachine* pClient, const char* text, size_t length);
    // PACKET_CHAT to the client (never the console), or to everyone without one.
    void SendChat(CNetMachine* pClient, const char* text, size_t length, uint32_t colour);
    void SendChatExcept(CNetMachine* pClient, const char* text, size_t length, uint32_t colour);
    // PACKET_NETWORK_EVENT to the client (nothing for the console), or to everyone without one;
    // false when a value cannot go on the wire.
    bool SendNetworkEvent(CNetMachine* pClient, const char* name, const Ferrox3D::CArgumentArray& arguments);
    // Resolves element ids in network-event values through the world.
    virtual Ferrox3D::INetObjectResolver* GetNetObjectResolver();
    // The shared world: network objects, streaming and sync (Server/World/ServerWorld.h).
    Ferrox3D::CNetObjectMgr& GetNetObjectMgr();
    // Script HTTP transfers (Multiplayer/HttpRequests.h).
    CHTTPMgr& GetHTTPMgr() { return *m_pHTTPMgr; }
    CServerWorld& GetWorld() { return *m_pWorld; }
    // The server listing connection (Server/Listing/MasterlistAnnouncer.h).
    CMasterlistAnnouncer& GetMasterlist() { return *m_pMasterlist; }
    bool StartMasterlist();

protected:
    // The steps of one pass, in order; later subsystems fill them.
    virtual void ProcessTimers(double deltaTime);
    virtual void ProcessHTTPRequests();
    virtual void PollRemoteConsole();
    virtual void UpdateTransport();
    virtual void ProcessServerListing(double deltaTime);
    virtual void StreamingRound();
    virtual void SyncRound();
    virtual void OnProcess(const FrameTimeInfo& frameTime) {}
    virtual void RefreshQuerySnapshot();
    virtual void ProcessConsoleInput();
    virtual void Sleep(uint32_t milliseconds);
    virtual uint32_t Now() const;  // milliseconds since the clock was initialised

    // Parse hooks that later subsystems fill; they succeed when there is nothing to do.
    // The native modules of the configuration, when it lists any (Server/ServerModules.cpp).
    virtual bool LoadModules();
    // Stops that scripts asked for on their own resource, and the JavaScript job queue.
    void ProcessResourceRequests();
    virtual bool DefineScriptClasses();
    virtual void RescanResources();
    virtual void SetResourcePrivileged(const std::string& name, bool privileged);

    bool ReadPassword(const CServerConfiguration& config, const char* key, std::string& record);


public:
    // Parsed configuration (read directly by consumers).
    std::string m_LogPath;
    std::string m_LogTimestamp;
    std::string m_BindIP;
    uint32_t m_BindAddress = 0;  // IPv4, network byte order; 0: all addresses
    std::string m_ServerName;
    std::string m_GameMode;
    std::string m_ServerListingURL;
    bool m_bServerBrowser = false;
    int m_MaxPlayers = 32;
    bool m_bServerQuery = true;
    uint16_t m_usPort = 22000;
    uint16_t m_usHTTPPort = 22000;
    std::string m_HTTPUrl;
    uint16_t m_usRConPort = 23000;
    bool m_bHTTPServer = true;
    bool m_bRCon = false;
    std::string m_RConPassword;  // password record; empty: no password
    uint16_t m_usSyncInterval = 30;
    int m_WaitEventTimeout = 5;
    int m_SyncMethod = SYNC_METHOD_INTERVAL;
    int m_SyncPacketPriority = 3;
    bool m_bSyncPacketReliable = false;
    bool m_bSyncPacketUnsequenced = false;
    bool m_bDuplicateNames = false;
    bool m_bMultithreaded = false;
    int m_MinClientVersion[4] = {1, 0, 0, 0};
    std::string m_Password;  // password record; empty: no password
    bool m_bModulesListed = false;                         // the configuration has a modules key
    std::vector<std::optional<std::string>> m_ModuleList;  // src of each entry; none when it has no src
    std::vector<std::string> m_ResourceStartList;
    std::string m_GameText = DEFAULT_GAME_TEXT;
    float m_fStreamInDistance = 100.0f;
    float m_fStreamOutDistance = 200.0f;
    uint16_t m_usStreamInterval = 1000;
    bool m_bNoInput = false;
    bool m_bDumpDoc = false;

    std::map<uint32_t, tConfigVariable> m_ConfigVariables;
    std::vector<std::pair<std::string, std::string>> m_Rules;
    Ferrox3D::ReflectedClass* m_pClientClass = nullptr;  // script class of client records (Server/ServerScriptAPI.h)

protected:
    CLockable m_ServerLock;  // held for the first part of each pass; taken before any other lock
    Ferrox3D::Signalable m_QuitSignal;
    bool m_bShutdown = false;
    FrameTimeInfo m_FrameTime;
    uint64_t m_PreviousTicks = 0;
    uint32_t m_PassStartTime = 0;
    uint32_t m_StreamTimer = 0;
    uint32_t m_SyncTimer = 0;

private:
    // Every script function, class and constant of the script root, in documentation order.
    void RegisterScriptRoot();

    std::unique_ptr<CServerScripting> m_pScripting;
    std::unique_ptr<CConsoleInput> m_pConsoleInput;
    std::unique_ptr<COmbraGameProtocolHandler> m_pQuery;  // answers on the network thread too; outlives the session
    std::unique_ptr<CMasterlistAnnouncer> m_pMasterlist;  // outlives the session, which reports leaving players
    std::unique_ptr<CServerSession> m_pSession;
    std::unique_ptr<CHTTPMgr> m_pHTTPMgr;  // before the resource manager: stopping resources cancel their requests
    std::unique_ptr<CServerResourceMgr> m_pResourceMgr;  // after the session: it goes first
    std::unique_ptr<CServerWorld> m_pWorld;              // after the event registry: it goes before it
    std::unique_ptr<CHttpServer> m_pHttpServer;          // its thread stops before the rest goes
    std::unique_ptr<CRConServer> m_pRConServer;          // last: it runs lines in the command table

    void AddResourceEntry(const tConfigElement& entry);  // one entry of the resources list
};
