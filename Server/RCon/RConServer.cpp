// The remote console's connections: logins checked off the main thread, and command lines.
#include "Server/RCon/RConServer.h"
#include <arpa/inet.h>
#include <openssl/crypto.h>
#include <cstdlib>
#include "Engine/Limits.h"
#include "Engine/Log.h"
#include "Engine/PrintableText.h"
#include "Network/Web/StaticFiles.h"
#include "Scripting/CommandHandlers.h"
#include "Server/RCon/PasswordCheckWorker.h"
#include "Server/RCon/RConLogger.h"
#include "Server/RCon/RConMessages.h"
#include "Server/Web/HttpServer.h"

using namespace Ferrox3D;

namespace {

// KESTRO_TEST_RCON_AUTH_TIMEOUT_MS lets the tests see a late connection closed without waiting long.
std::chrono::milliseconds AuthTimeout() {
    const char* pValue = getenv("KESTRO_TEST_RCON_AUTH_TIMEOUT_MS");
    // Without the variable, the RCON_AUTH_TIMEOUT_MS default applies silently.
    if (!pValue)
        return std::chrono::milliseconds(RCON_AUTH_TIMEOUT_MS);
    char* pEnd = nullptr;
    unsigned long milliseconds = strtoul(pValue, &pEnd, 10);
    // Accepts only a full decimal number from 1 to 600000. Values such as "", "15x" or "0" fall
    // back to the default with a warning; the *pValue test is what rejects the empty string.
    if (*pValue && *pEnd == '\0' && milliseconds > 0 && milliseconds <= 600000) {
        LogWarn("Test knob: remote console login time-out %lu ms", milliseconds);
        return std::chrono::milliseconds(milliseconds);
    }
    LogWarn("Test knob KESTRO_TEST_RCON_AUTH_TIMEOUT_MS ignored: not 1 to 600000");
    return std::chrono::milliseconds(RCON_AUTH_TIMEOUT_MS);
}

uint32_t ParseAddress(const std::string& text) {
    in_addr address{};
    // Text that is not an IPv4 address, such as an IPv6 address, yields 0. The value is s_addr in
    // network byte order.
    return inet_pton(AF_INET, text.c_str(), &address) == 1 ? address.s_addr : 0;
}

std::string AddressText(uint32_t address) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr raw{};
    raw.s_addr = address;
    // Reverse of ParseAddress. Gives "unknown" when inet_ntop fails.
    return inet_ntop(AF_INET, &raw, text, sizeof(text)) ? text : "unknown";
}

void Wipe(std::string& text) {
    // The bytes are overwritten before clear, since clear on its own leaves the old contents in
    // the buffer.
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

// Puts the previous logger back however the command ends.
class CLoggerSwap {
public:
    // Saves the current logger before installing the new one. The destructor restores it on every
    // path out of the scope.
    CLoggerSwap(CCommandHandlers& commands, Logger* pLogger) : m_Commands(commands), m_pPrevious(commands.GetLogger()) {
        commands.SetLogger(pLogger);
    }
    ~CLoggerSwap() { m_Commands.SetLogger(m_pPrevious); }
    CLoggerSwap(const CLoggerSwap&) = delete;
    CLoggerSwap& operator=(const CLoggerSwap&) = delete;

private:
    CCommandHandlers& m_Commands;
    Logger* m_pPrevious;
};

}  // namespace

// The time-out is read once, at construction.
CRConServer::CRConServer(CCommandHandlers& commands, ConsoleClientProc consoleClient)
    : m_Commands(commands), m_ConsoleClient(std::move(consoleClient)), m_AuthTimeout(AuthTimeout()),
      m_LogLimit(RCON_LOG_LINES_PER_WINDOW, RCON_LOG_WINDOW_MS) {}

CRConServer::~CRConServer() { Stop(); }

bool CRConServer::Start(uint32_t address, uint16_t port, const std::string& documentRoot,
                        const std::string& passwordRecord, std::string& error) {
    // A restart first tears down the old server, thread and worker and forgets every connection.
    Stop();
    // With an empty record, OnAuth refuses every login without queuing a check.
    m_bPasswordSet = !passwordRecord.empty();
    if (!m_bPasswordSet)
        LogWarn("The remote console has no password: every login is refused");
    tWebServerSettings settings;
    settings.m_bWebSocket = true;
    settings.m_MaxMessage = RCON_MAX_MESSAGE;
    settings.m_MaxWebSockets = RCON_MAX_CONNECTIONS;
    auto pFiles = std::make_shared<const CStaticFiles>(documentRoot);
    // The handler captures pFiles by value, so the file table lives as long as the server holds
    // the handler.
    m_pServer = std::make_unique<CWebServer>(m_Thread.GetContext(), settings, [pFiles](const HttpRequest& request) {
        return CHttpServer::HTTPHandler(request, *pFiles);
    });
    m_pChecks = std::make_unique<CPasswordCheckWorker>(passwordRecord);
    // If listening or either thread fails, a message is supplied when Listen left none, and
    // everything already built is torn down.
    if (!m_pServer->Listen(address, port, error) || !m_Thread.Start() || !m_pChecks->Start()) {
        if (error.empty())
            error = "a remote console thread could not start";
        Stop();
        return false;
    }
    return true;
}

void CRConServer::Stop() {
    // The network thread is stopped before the server object it services is destroyed.
    m_Thread.Stop();
    m_pServer.reset();
    m_pChecks.reset();
    m_Connections.clear();
}

void CRConServer::Poll(Clock::time_point now) {
    // Does nothing before a successful Start or after Stop.
    if (!m_pServer)
        return;
    for (tWebEvent& event : m_pServer->TakeEvents()) {
        switch (event.m_Kind) {
        case WEB_EVENT_OPEN: {
            // The open creates the connection's record. The address is kept as text for logs and
            // parsed for the rate and lock-out tables.
            tConnection& client = m_Connections[event.m_Connection];
            client.m_AddressText = event.m_Address;
            client.m_Address = ParseAddress(event.m_Address);
            client.m_Opened = now;
            break;
        }
        case WEB_EVENT_MESSAGE: {
            auto found = m_Connections.find(event.m_Connection);
            // Frames for unknown or closing connections are dropped.
            if (found != m_Connections.end() && !found->second.m_bClosing)
                OnMessage(event.m_Connection, found->second, event.m_Data, now);
            // Every frame is wiped, handled or not, since it may hold a password.
            Wipe(event.m_Data);
            break;
        }
        case WEB_EVENT_CLOSE:
            m_Connections.erase(event.m_Connection);
            break;
        }
    }
    // Check results are applied after the events, so connections closed in this batch are already
    // gone. Late connections are closed last.
    FinishChecks();
    CloseLate(now);
}

void CRConServer::OnMessage(uint32_t connection, tConnection& client, std::string& frame, Clock::time_point now) {
    // An unauthenticated connection counts every frame, console or not. The frame after
    // RCON_MAX_UNAUTHENTICATED_MESSAGES closes it.
    if (!client.m_bAuthenticated && ++client.m_Messages > RCON_MAX_UNAUTHENTICATED_MESSAGES)
        return CloseConnection(connection, client);
    tRConMessage message;
    if (!ReadRConMessage(frame, message))
        return;  // not a console frame
    if (message.m_Id == RCON_AUTH)
        OnAuth(connection, client, message.m_Text, now);
    else if (message.m_Id == RCON_COMMAND && !client.m_bAuthenticated)
        Log(connection, LOGTYPE_ERROR, "Not authenticated");
    else if (message.m_Id == RCON_COMMAND)
        OnCommand(connection, message.m_Text);
    // Wipes command lines and any password that was not handed to the worker.
    Wipe(message.m_Text);
}

// Every refusal answers at once; only an admitted attempt waits for its check.
void CRConServer::OnAuth(uint32_t connection, tConnection& client, std::string& password, Clock::time_point now) {
    // A second login while one is still being checked is refused at once, without touching the
    // rates.
    if (!m_bPasswordSet || client.m_bChecking)
        return Auth(connection, false);
    switch (m_Guard.Admit(client.m_Address, now)) {
    case RCON_ADMIT:
        client.m_bChecking = true;
        // The password moves into the worker, which wipes it after the check. The reply comes
        // later, from FinishChecks.
        m_pChecks->Check(connection, client.m_Address, std::move(password));
        return;
    case RCON_THROTTLED:
    case RCON_LOCKED_OUT:
        return Auth(connection, false);
    }
}

void CRConServer::FinishChecks() {
    for (const tPasswordCheck& check : m_pChecks->TakeResults()) {
        auto found = m_Connections.find(check.m_Connection);
        // The address text comes from the connection while it is open, otherwise from the numeric
        // address carried in the result.
        std::string address = found != m_Connections.end() ? found->second.m_AddressText : AddressText(check.m_Address);
        // Every result is recorded with the guard, even for a connection that has left, so its
        // failures still count toward a lock-out.
        bool bLockedOut = m_Guard.Record(check.m_Address, check.m_bAccepted);
        if (!check.m_bAccepted)
            LogLoginFailure(address, bLockedOut);
        if (found == m_Connections.end())
            continue;
        tConnection& client = found->second;
        // The connection may start another login from now on.
        client.m_bChecking = false;
        // A closing connection gets no reply.
        if (client.m_bClosing)
            continue;
        // Only the first success is logged. A connection that is already authenticated still gets
        // the reply.
        if (check.m_bAccepted && !client.m_bAuthenticated) {
            client.m_bAuthenticated = true;
            Ferrox3D::Log("RCon: %s logged in", address.c_str());
        }
        Auth(check.m_Connection, check.m_bAccepted);
    }
}

// Typed-console semantics: "say text" chats as the console, and the first word names the command.
void CRConServer::OnCommand(uint32_t connection, const std::string& line) {
    if (line.empty())
        return;
    CRConLogger logger(*this, connection);
    // Over-long lines are refused before the command table sees them, with a warning to this
    // connection only.
    if (line.size() > CONSOLE_LINE_MAX)
        return logger.LogFormatted(LOGTYPE_WARN, "The command line was not run: it is longer than %zu bytes",
                                   CONSOLE_LINE_MAX);
    bool bHandled;
    {
        // The block ends the swap, so the previous logger is back before the unknown-command
        // warning, which goes straight to this connection's logger.
        CLoggerSwap swap(m_Commands, &logger);
        bHandled = m_Commands.ConsoleCommandOnly(line.c_str(), m_ConsoleClient(), true);
    }
    if (!bHandled) {
        // The first word runs up to the first space; with no space, npos takes the whole line. It
        // is made printable before being echoed.
        std::string word = line.substr(0, line.find(' '));
        logger.LogFormatted(LOGTYPE_WARN,
                            "'%s' is not recognized as an internal or external command, operable program or batch file.",
                            MakePrintable(word).c_str());
    }
}

void CRConServer::CloseLate(Clock::time_point now) {
    // For example, with a 10 s time-out, an unauthenticated connection opened at t = 0 is closed
    // by the first Poll at t = 10 s or later.
    for (auto& [connection, client] : m_Connections)
        if (!client.m_bAuthenticated && !client.m_bClosing && now - client.m_Opened >= m_AuthTimeout)
            CloseConnection(connection, client);
}

void CRConServer::CloseConnection(uint32_t connection, tConnection& client) {
    // Marks the connection so later frames and check results go unanswered. Its record stays until
    // the close event erases it.
    client.m_bClosing = true;
    m_pServer->Close(connection);
}

void CRConServer::Auth(uint32_t connection, bool bAccepted) {
    // Replies are dropped once the server is gone.
    if (m_pServer)
        m_pServer->Send(connection, MakeRConAuthResult(bAccepted), true);
}

void CRConServer::Log(uint32_t connection, eLogType level, const char* text) {
    if (m_pServer)
        m_pServer->Send(connection, MakeRConLog(level, text ? text : ""), true);
}

void CRConServer::LogLoginFailure(const std::string& address, bool bLockedOut) {
    uint32_t heldBack;
    // When logging is allowed, heldBack is the number of failures suppressed since the last logged
    // one. That count is reported before this failure.
    switch (m_LogLimit.Take(heldBack)) {
    case CRateLimit::RATE_ALLOW:
        if (heldBack > 0)
            LogWarn("RCon: %u more login failures were not logged", heldBack);
        if (bLockedOut)
            LogWarn("RCon: too many failed logins from %s; it is locked out for %u seconds",
                    MakePrintable(address).c_str(), RCON_AUTH_LOCKOUT_MS / 1000);
        else
            LogWarn("RCon: failed login from %s", MakePrintable(address).c_str());
        break;
    // The first suppressed failure gets one notice; the failures after it are dropped silently.
    case CRateLimit::RATE_SUPPRESS_FIRST:
        LogWarn("RCon: too many login failures; logging them paused for a while");
        break;
    case CRateLimit::RATE_SUPPRESS:
        break;
    }
}
