// The server listing announcer: keeps a WebSocket connection to the listing, announces the server
// when it opens and reports joins, leaves, name and game-mode changes; retries after failures.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "Engine/RateLimit.h"
#include "Network/Web/WebThread.h"
#include "Server/Listing/ListingMessages.h"
#include "Server/Listing/WebConnection.h"

class CNetMachine;

enum eListingState {
    LISTING_IDLE = 0,
    LISTING_CONNECTING = 1,
    LISTING_CONNECTED = 2,
    LISTING_DISCONNECTED = 3,
};

class CMasterlistAnnouncer : public WebConnection {
public:
    explicit CMasterlistAnnouncer(CBaseServer& server);
    ~CMasterlistAnnouncer() override;

    // Starts connecting to `serverlistingurl`; false (logged) when the attempt cannot start.
    bool StartMasterlist();
    // One main-loop step with the pass's delta time: reports an ended connection, counts the retry
    // timer down and starts the next attempt, or polls.
    void Step(double deltaSeconds);

    // Sent only while connected: the announce made when the connection opened carries everything
    // that happened before.
    void PlayerJoined(const CNetMachine& client);
    void PlayerLeft(int32_t slot);
    void SetName(const std::string& serverName);
    void SetGameMode(const std::string& gameMode);

    eListingState GetState() const { return m_State; }
    // Seconds until the next attempt after a failed or lost connection, and after a failed start.
    void SetRetryDelays(double reconnectSeconds, double restartSeconds);

    // What the server would announce now.
    tListingAnnounce BuildAnnounce() const;

protected:
    // The connection to the target; the web thread runs it. Tests put a fake in its place.
    virtual std::unique_ptr<IWebEndpoint> OpenEndpoint(const tWebSocketTarget& target);

    void EventHandler(const tWebEvent& event) override;
    void OnPlayerConnect(uint32_t connection) override;
    void OnPlayerDisconnect(uint32_t connection) override;

private:
    void SetState(eListingState state);
    void Send(std::string message);
    void OnListingMessage(const std::string& data);
    void ApplyTestKnobs();

    eListingState m_State = LISTING_IDLE;
    uint32_t m_Connection = 0;  // the endpoint's id of the open connection
    eListingState m_PreviousState = LISTING_IDLE;
    double m_RetryTimer = 0.0;  // seconds; runs down only while idle
    double m_ReconnectDelay;
    double m_RestartDelay;
    bool m_bKnobsRead = false;
    Ferrox3D::CRateLimit m_LogLimit;  // lines the listing's messages cause
    CWebThread m_Thread{"ServerListing"};  // started with the first attempt
};
