// One player of the swarm: joins through the handshake, the file check and the join message, waits
// for its player element, then walks at random inside a square and sends player sync.
#pragma once
#include <chrono>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include "DelayHistogram.h"
#include "TestClient.h"

namespace TestClient {

// What all players of one swarm count together while the measured run lasts.
struct tSwarmCounters {
    std::chrono::steady_clock::time_point m_Origin = std::chrono::steady_clock::now();
    uint64_t NowMicroseconds() const {
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_Origin).count());
    }
    bool m_bMeasuring = false;
    uint64_t m_SyncMessages = 0;
    uint64_t m_Records = 0;          // every sync record received, of any element
    uint64_t m_RelayedRecords = 0;   // player records with a stamp not seen before by that receiver
    uint64_t m_MalformedSyncs = 0;
    CDelayHistogram m_Delays;
};

struct tWalkArea {
    float m_Side = 200;      // a square centred on the origin
    float m_Speed = 6;       // units per second
    float m_Height = 3;
};

class CSwarmPlayer {
public:
    enum eStage { STAGE_CONNECTING, STAGE_HANDSHAKE, STAGE_JOINING, STAGE_SPAWNING, STAGE_WALKING, STAGE_GONE };

    CSwarmPlayer(std::string name, uint8_t game, const tWalkArea& area, uint32_t seed, tSwarmCounters& counters);
    bool Open(const char* host, uint16_t port) { return m_Client.Open(host, port); }

    // Services the connection and moves through the stages; sends a sync record when one is due.
    void Service(uint64_t nowMicroseconds);
    void Leave() { m_Client.SendDisconnectMessage(); }

    bool IsSyncDue(uint64_t nowMicroseconds) const { return m_Stage == STAGE_WALKING && nowMicroseconds >= m_NextSync; }
    eStage GetStage() const { return m_Stage; }
    bool WasLost() const { return m_bLost; }  // disconnected after it had joined
    int32_t GetPlayerId() const { return m_PlayerId; }
    // The other players whose stamped records reached this one.
    const std::set<int32_t>& GetSendersSeen() const { return m_SendersSeen; }
    uint32_t GetSyncIntervalMs() const { return m_SyncIntervalMs; }  // 0 until it walks
    CTestClient& Client() { return m_Client; }

private:
    void Advance(uint64_t nowMicroseconds);
    void StartWalking(uint64_t nowMicroseconds);
    void Walk(float seconds);
    void PickTarget();
    void SendSync(uint64_t nowMicroseconds);
    void OnMessage(uint32_t id, const uint8_t* pBody, size_t size);

    CTestClient m_Client;
    std::string m_Name;
    uint8_t m_Game;
    tWalkArea m_Area;
    std::mt19937 m_Random;
    tSwarmCounters& m_Counters;
    eStage m_Stage = STAGE_CONNECTING;
    bool m_bLost = false;
    int32_t m_PlayerId = -1;
    float m_Position[3] = {0, 0, 0};
    float m_Target[2] = {0, 0};
    float m_Velocity[3] = {0, 0, 0};
    float m_Heading = 0;
    uint32_t m_SyncIntervalMs = 0;
    uint64_t m_NextSync = 0;
    uint64_t m_LastSync = 0;
    std::unordered_map<int32_t, uint32_t> m_LastStamp;  // per sending player element
    std::set<int32_t> m_SendersSeen;
};

}  // namespace TestClient
