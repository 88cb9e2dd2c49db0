// A swarm of headless players in one process, driven by one thread: they join, get spawned by the
// server's resources, walk at random and send player sync at the server's sync interval, while the
// swarm measures how many records arrive and how late the others' records are relayed.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include "DelayHistogram.h"
#include "Engine/ProductInfo.h"

namespace TestClient {

struct tSwarmOptions {
    std::string m_Host = "127.0.0.1";
    uint16_t m_Port = 22000;
    int m_Players = 127;
    uint32_t m_Seconds = 60;        // the measured walk, after every player has joined
    float m_AreaSide = 200;         // the walk stays in a square of this side centred on the origin
    float m_Speed = 6;              // units per second
    std::string m_Name = "Swarm";   // players are Swarm1 .. SwarmN
    uint8_t m_Game = GAME_URBO_A;
    uint32_t m_JoinTimeoutMs = 30000;
    uint32_t m_Seed = 1;
    // Against a loopback host, players send from 127.0.0.10, .11, ... so that no address holds more
    // peers than the server lets one address hold.
    bool m_bSpreadLoopback = true;
};

struct tSwarmReport {
    bool m_bOpened = false;          // every player's host could be made
    int m_Players = 0;
    int m_Joined = 0;                // spawned and walking when the measured run began
    int m_Lost = 0;                  // disconnected after they had joined
    uint32_t m_SyncIntervalMs = 0;
    double m_Seconds = 0;            // the measured run
    uint64_t m_SyncMessages = 0;
    uint64_t m_Records = 0;
    uint64_t m_RelayedRecords = 0;
    uint64_t m_MalformedSyncs = 0;
    CDelayHistogram m_Delays;
    std::vector<size_t> m_SendersSeen;  // per player: how many others' records reached it
};

tSwarmReport RunSwarm(const tSwarmOptions& options, FILE* pProgress = nullptr);
void PrintSwarmReport(FILE* pOut, const tSwarmReport& report);

}  // namespace TestClient
