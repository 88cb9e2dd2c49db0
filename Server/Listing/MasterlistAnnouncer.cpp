// CMasterlistAnnouncer: the state machine, the messages it sends and the log lines it receives.
#include "Server/Listing/MasterlistAnnouncer.h"
#include <algorithm>
#include <cstdlib>
#include "Engine/Context.h"
#include "Engine/Limits.h"
#include "Engine/Log.h"
#include "Engine/PrintableText.h"
#include "Engine/ProductInfo.h"
#include "Engine/Utf8Cut.h"
#include "Multiplayer/NetMachine.h"
#include "Multiplayer/NetMachines.h"
#include "Server/BaseServer.h"
#include "Server/Listing/ListingAddress.h"
#include "Server/Session/ServerSession.h"

using namespace Ferrox3D;

namespace {

// Turns the millisecond constants and knobs into seconds; a double keeps 2500 ms as 2.5 s instead
// of truncating to 2.
constexpr double MILLISECONDS = 1000.0;

tListingClient ClientOf(const CNetMachine& client) {
    return {static_cast<uint32_t>(client.GetIndex()), client.GetName(), client.m_GameText};
}

// Clamps a negative part to 0 before the unsigned cast, so -1 sends 0, not 4294967295.
uint32_t VersionPart(int part) { return static_cast<uint32_t>(std::max(part, 0)); }

// A test knob in milliseconds (1 to 600000), or 0 when unset or out of range (which is logged).
uint32_t ReadDelayKnob(const char* name) {
    // An unset variable returns 0 silently; only a set but unusable value is logged.
    const char* pValue = getenv(name);
    if (!pValue)
        return 0;
    char* pEnd = nullptr;
    unsigned long milliseconds = strtoul(pValue, &pEnd, 10);
    // The whole string must be digits: "250" gives 250 ms, while "250ms" leaves pEnd on 'm' and ""
    // leaves *pValue zero, so both are ignored.
    if (*pValue && *pEnd == '\0' && milliseconds > 0 && milliseconds <= 600000) {
        LogWarn("Test knob: %s %lu ms", name, milliseconds);
        return static_cast<uint32_t>(milliseconds);
    }
    LogWarn("Test knob %s ignored: not 1 to 600000", name);
    return 0;
}

}  // namespace

CMasterlistAnnouncer::CMasterlistAnnouncer(CBaseServer& server)
    : WebConnection(server),
      m_ReconnectDelay(LISTING_RECONNECT_DELAY_MS / MILLISECONDS),
      m_RestartDelay(LISTING_RESTART_DELAY_MS / MILLISECONDS),
      m_LogLimit(LISTING_LOG_LINES_PER_WINDOW, LISTING_LOG_WINDOW_MS) {}

// The endpoint runs on the thread's context: it goes first.
CMasterlistAnnouncer::~CMasterlistAnnouncer() {
    StopServer();
    m_Thread.Stop();
}

void CMasterlistAnnouncer::SetRetryDelays(double reconnectSeconds, double restartSeconds) {
    m_ReconnectDelay = reconnectSeconds;
    m_RestartDelay = restartSeconds;
}

void CMasterlistAnnouncer::ApplyTestKnobs() {
    // Runs once, from the first Step, so a set knob overrides delays given earlier through
    // SetRetryDelays; an ignored knob keeps them.
    m_bKnobsRead = true;
    if (uint32_t reconnect = ReadDelayKnob("KESTRO_TEST_LISTING_RECONNECT_MS"))
        m_ReconnectDelay = reconnect / MILLISECONDS;
    if (uint32_t restart = ReadDelayKnob("KESTRO_TEST_LISTING_RESTART_MS"))
        m_RestartDelay = restart / MILLISECONDS;
}

void CMasterlistAnnouncer::SetState(eListingState state) {
    // The previous state lets the DISCONNECTED step tell a failed connect from a lost connection.
    m_PreviousState = m_State;
    m_State = state;
}

bool CMasterlistAnnouncer::StartMasterlist() {
    Log("Connecting to the server listing...");
    tWebSocketTarget target;
    // An address that does not parse is logged, then takes the same failure path as an endpoint
    // that cannot be opened.
    bool bAddress = ParseListingAddress(m_Server.m_ServerListingURL, target.m_Host, target.m_Port);
    if (!bAddress)
        LogWarn("serverlistingurl \"%s\" is not a host with an optional :port",
                MakePrintable(m_Server.m_ServerListingURL).c_str());
    std::unique_ptr<IWebEndpoint> pEndpoint;
    if (bAddress) {
        target.m_Path = "/";
        target.m_Subprotocol = LISTING_SUBPROTOCOL;
        if (g_pContext)
            target.m_Headers.emplace_back("User-Agent", g_pContext->GetUserAgent());
        pEndpoint = OpenEndpoint(target);
    }
    if (!pEndpoint) {
        // Drops any endpoint left from an earlier attempt, so IsRunning turns false.
        StopServer();
        LogError("Failed connecting to the server listing!");
        return false;
    }
    SetEndpoint(std::move(pEndpoint));
    return true;
}

// Names are resolved by the system's resolver on the web thread; the handshake, like the
// connect, must finish within the client's connect time-out or the attempt counts as failed.
std::unique_ptr<IWebEndpoint> CMasterlistAnnouncer::OpenEndpoint(const tWebSocketTarget& target) {
    // The web thread starts with the first attempt; if it cannot start, the attempt fails like a
    // bad address.
    if (!m_Thread.Start())
        return nullptr;
    tWebSocketClientSettings settings;
    settings.m_MaxMessage = LISTING_MAX_INCOMING_MESSAGE;
    auto pEndpoint = std::make_unique<CWebClientEndpoint>(m_Thread.GetContext(), settings);
    pEndpoint->Connect(target);
    return pEndpoint;
}

void CMasterlistAnnouncer::Step(double deltaSeconds) {
    if (!m_bKnobsRead)
        ApplyTestKnobs();
    switch (m_State) {
    // Entered from a close event: the endpoint goes, one line is logged, and the retry timer,
    // still holding the delay set when the attempt began, runs down in IDLE.
    case LISTING_DISCONNECTED:
        StopServer();
        if (m_PreviousState == LISTING_CONNECTING)
            LogError("Failed to connect to the server listing");
        else
            Log("Disconnected from server listing");
        SetState(LISTING_IDLE);
        return;
    case LISTING_IDLE:
        // The timer starts at 0, so the first attempt begins on the first step; with a 5 s delay
        // and 1 s steps, five steps count 5 down to 0 and the sixth attempts.
        if (m_RetryTimer > 0.0) {
            m_RetryTimer = std::max(0.0, m_RetryTimer - deltaSeconds);
            return;
        }
        // Set before the attempt, so a connection that later ends waits the reconnect delay; a
        // start that fails here waits the restart delay instead.
        m_RetryTimer = m_ReconnectDelay;
        StopServer();
        if (StartMasterlist())
            SetState(LISTING_CONNECTING);
        else
            m_RetryTimer = m_RestartDelay;
        // Handles events the new endpoint already queued; after a failed start there is no
        // endpoint and this returns at once.
        Poll();
        return;
    case LISTING_CONNECTING:
    case LISTING_CONNECTED:
        Poll();
        return;
    }
}

tListingAnnounce CMasterlistAnnouncer::BuildAnnounce() const {
    tListingAnnounce announce;
    announce.m_bPassword = !m_Server.m_Password.empty();
    announce.m_bConsole = m_Server.GetConsoleClient() != nullptr;
    announce.m_GameText = m_Server.m_GameText;
    announce.m_Protocol = NETWORK_PROTOCOL_VERSION;
    announce.m_Port = m_Server.m_usPort;
    // Negative MaxPlayers becomes 0 rather than wrapping in the unsigned cast.
    announce.m_MaxPlayers = static_cast<uint32_t>(std::max(m_Server.m_MaxPlayers, 0));
    announce.m_PlayerCount = static_cast<uint32_t>(m_Server.GetPlayerCount());
    m_Server.GetSession().GetMachines().ForEach(
        [&](CNetMachine* pClient) { announce.m_Clients.push_back(ClientOf(*pClient)); });
    announce.m_ServerName = m_Server.m_ServerName;
    announce.m_GameMode = m_Server.m_GameMode;
    for (int i = 0; i < 3; ++i)
        announce.m_MinClientVersion[i] = VersionPart(m_Server.m_MinClientVersion[i]);
    return announce;
}

// Only an open connection takes messages: bytes queued before its handshake would end up in the
// upgrade request.
void CMasterlistAnnouncer::Send(std::string message) {
    if (m_State != LISTING_CONNECTED || !GetEndpoint())
        return;
    // Sent as a binary message to the connection id recorded at open.
    GetEndpoint()->Send(m_Connection, std::move(message), true);
}

void CMasterlistAnnouncer::PlayerJoined(const CNetMachine& client) { Send(EncodeListingPlayerJoined(ClientOf(client))); }

void CMasterlistAnnouncer::PlayerLeft(int32_t slot) {
    // A negative slot is not sent, since the message carries an unsigned slot.
    if (slot >= 0)
        Send(EncodeListingPlayerLeft(static_cast<uint32_t>(slot)));
}

void CMasterlistAnnouncer::SetName(const std::string& serverName) { Send(EncodeListingServerName(serverName)); }

void CMasterlistAnnouncer::SetGameMode(const std::string& gameMode) { Send(EncodeListingGameMode(gameMode)); }

void CMasterlistAnnouncer::OnPlayerConnect(uint32_t connection) {
    // An open outside CONNECTING, such as one after a stop, is ignored.
    if (m_State != LISTING_CONNECTING)
        return;
    m_Connection = connection;
    // The state must become CONNECTED before the announce, or Send would drop it.
    SetState(LISTING_CONNECTED);
    Send(EncodeListingAnnounce(BuildAnnounce()));
    Log("Connected to the server listing");
}

void CMasterlistAnnouncer::OnPlayerDisconnect(uint32_t) {
    // Closes while IDLE or already DISCONNECTED are ignored, so one lost connection is reported
    // once.
    if (m_State == LISTING_CONNECTING || m_State == LISTING_CONNECTED)
        SetState(LISTING_DISCONNECTED);
}

// The listing's messages have their own layout, not the base frame format.
void CMasterlistAnnouncer::EventHandler(const tWebEvent& event) {
    if (event.m_Kind == WEB_EVENT_MESSAGE)
        OnListingMessage(event.m_Data);
    else
        WebConnection::EventHandler(event);
}

// Its texts are cut, made printable and rate-limited: a listing cannot flood the log or drive the
// operator's terminal.
void CMasterlistAnnouncer::OnListingMessage(const std::string& data) {
    tListingLogLine line;
    eListingRead read = ReadListingMessage(reinterpret_cast<const uint8_t*>(data.data()), data.size(), line);
    // Ignored messages return before the rate limit and take no share of it; malformed ones do
    // take a share.
    if (read == LISTING_READ_IGNORED)
        return;
    uint32_t heldBack = 0;
    switch (m_LogLimit.Take(heldBack)) {
    case CRateLimit::RATE_ALLOW:
        break;
    case CRateLimit::RATE_SUPPRESS_FIRST:
        LogWarn("Server listing: too many messages; their log lines are held back for a while");
        return;
    case CRateLimit::RATE_SUPPRESS:
        return;
    }
    // heldBack, filled by Take, is logged before this message's own line.
    if (heldBack > 0)
        Log("Server listing: %u log lines were held back", heldBack);
    if (read == LISTING_READ_MALFORMED) {
        LogWarn("Server listing: dropped a malformed message of %zu bytes", data.size());
        return;
    }
    // keep is the byte length of the prefix that is logged, bounded by LISTING_LOG_TEXT_MAX.
    size_t keep = Utf8PrefixLength(line.m_Text.data(), line.m_Text.size(), LISTING_LOG_TEXT_MAX);
    // The text goes in as a %s argument, never as the format string.
    LogMessage(line.m_Level, "%s", MakePrintable(line.m_Text.data(), keep).c_str());
}
