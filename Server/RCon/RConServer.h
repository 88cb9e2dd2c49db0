// The remote console: a WebSocket endpoint on rconport where an operator logs in with the
// console password and runs console command lines; plain HTTP on the port is served like the HTTP port.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include "Engine/LogTypes.h"
#include "Engine/RateLimit.h"
#include "Network/Web/WebServer.h"
#include "Network/Web/WebThread.h"
#include "Server/RCon/RConLoginGuard.h"

namespace Ferrox3D {
class CBaseObject;
class CCommandHandlers;
}  // namespace Ferrox3D
class CPasswordCheckWorker;
struct tRConMessage;

// Made, polled and destroyed on the main thread; the web thread "RConMgr" only moves bytes and the
// thread "RConAuth" only checks passwords.
class CRConServer {
public:
    using Clock = std::chrono::steady_clock;
    using ConsoleClientProc = std::function<Ferrox3D::CBaseObject*()>;

    // Lines run in the command table as typed on the console, by the client the procedure gives.
    CRConServer(Ferrox3D::CCommandHandlers& commands, ConsoleClientProc consoleClient);
    ~CRConServer();
    CRConServer(const CRConServer&) = delete;
    CRConServer& operator=(const CRConServer&) = delete;

    // Listens on the IPv4 address (network byte order, 0: all) and port; plain HTTP requests are
    // answered from documentRoot as on the HTTP port. An empty password record refuses every login.
    // False, with the reason in error, when the port or a thread cannot be opened.
    bool Start(uint32_t address, uint16_t port, const std::string& documentRoot, const std::string& passwordRecord,
               std::string& error);
    void Stop();
    uint16_t GetPort() const { return m_pServer ? m_pServer->GetPort() : 0; }

    // One main-loop step: opened and closed connections, their messages, finished password checks
    // and connections that did not log in in time.
    void Poll(Clock::time_point now = Clock::now());

    // RCON_AUTH_RESULT and RCON_LOG to one connection (nothing once stopped).
    void Auth(uint32_t connection, bool bAccepted);
    void Log(uint32_t connection, Ferrox3D::eLogType level, const char* text);

private:
    struct tConnection {
        std::string m_AddressText;
        uint32_t m_Address = 0;  // IPv4, network byte order; 0 when unknown
        Clock::time_point m_Opened{};
        size_t m_Messages = 0;       // received while not logged in
        bool m_bAuthenticated = false;
        bool m_bChecking = false;    // a password check is under way
        bool m_bClosing = false;     // closed by the server; the close event is still to come
    };

    void OnMessage(uint32_t connection, tConnection& client, std::string& frame, Clock::time_point now);
    void OnAuth(uint32_t connection, tConnection& client, std::string& password, Clock::time_point now);
    void OnCommand(uint32_t connection, const std::string& line);
    void FinishChecks();
    void CloseLate(Clock::time_point now);
    void CloseConnection(uint32_t connection, tConnection& client);
    // Failed checks and lock-outs, within their own log budget.
    void LogLoginFailure(const std::string& address, bool bLockedOut);

    Ferrox3D::CCommandHandlers& m_Commands;
    ConsoleClientProc m_ConsoleClient;
    std::chrono::milliseconds m_AuthTimeout;
    bool m_bPasswordSet = false;
    CRConLoginGuard m_Guard;
    Ferrox3D::CRateLimit m_LogLimit;
    std::unordered_map<uint32_t, tConnection> m_Connections;
    CWebThread m_Thread{"RConMgr"};
    std::unique_ptr<CWebServer> m_pServer;          // after the thread: closed before it stops
    std::unique_ptr<CPasswordCheckWorker> m_pChecks;
};
