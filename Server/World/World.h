// The world state every client shares: the game clock, the weather, the server timer and the
// bridge switch of game A, kept in step on the clients.
#pragma once
#include <cstdint>
#include <functional>
#include "Engine/ProductInfo.h"
#include "Server/World/GameClock.h"

class CNetMachine;
class Packet;

// Who the world talks to: the clients of the server's game, and the way to one of them.
class IWorldClients {
public:
    virtual ~IWorldClients() = default;
    // Every client in a slot below the player limit that plays the server's game.
    virtual void ForEachGameClient(const std::function<void(CNetMachine&)>& visit) = 0;
    // Reliable, low priority, channel 0; nothing for the console or a client without a connection.
    virtual void Send(CNetMachine& client, const Packet& packet) = 0;
};

struct tWorldSettings {
    bool m_bTimeSync = true;
    bool m_bWeatherSync = true;
    int32_t m_GameId = GAME_URBO_A;
};

// Seconds of real time between resyncs of the clock, the weather and the timer.
constexpr double WORLD_RESYNC_SECONDS = 10.0;

class CWorld {
public:
    // now: the server's millisecond clock (wraps after 49 days; only differences are used).
    CWorld(IWorldClients& clients, const tWorldSettings& settings, std::function<uint32_t()> now);

    // The configured settings and minute duration, before any client is there (nothing is sent).
    void Configure(const tWorldSettings& settings, double minuteDuration);

    // One frame of delta real seconds: timer, clock, the periodic resync and the pending sends.
    void Process(double deltaSeconds);
    // What a client that just joined needs: minute duration, clock, weather (forced), timer, bridge.
    void SendJoinBundle(CNetMachine& client);

    void SyncClock(CNetMachine& client);
    void SyncMinuteDuration(CNetMachine& client);
    void SyncWeather(CNetMachine& client, bool forced);
    void SyncTimer(CNetMachine& client);
    void SyncQRNBridge(CNetMachine& client);

    // Script changes: the clock and the weather go out at the next frame, the others at once.
    void SetHour(int64_t hour);
    void SetMinute(int64_t minute);
    void SetSecond(double seconds);
    void SetDay(int32_t day) { m_Clock.SetDay(day); }
    void SetWeather(uint8_t weather, bool forced);
    void SetMinuteDuration(double seconds);
    void SetBridgeEnabled(bool enabled);

    const CGameClock& GetClock() const { return m_Clock; }
    uint8_t GetWeather() const { return m_Weather; }
    bool IsWeatherForced() const { return m_bWeatherForced; }
    int64_t GetElapsedMilliseconds() const { return m_ElapsedMs; }
    int64_t GetBridgeValue() const { return m_BridgeValue; }
    bool IsBridgeEnabled() const { return m_BridgeValue != 0; }

private:
    void CheckGame(const CNetMachine& client) const;

    IWorldClients& m_Clients;
    tWorldSettings m_Settings;
    std::function<uint32_t()> m_Now;
    CGameClock m_Clock;
    bool m_bClockChanged = false;
    uint8_t m_Weather = 0;
    bool m_bWeatherForced = false;
    bool m_bWeatherChanged = false;
    int64_t m_ElapsedMs = 0;
    uint32_t m_LastReading = 0;
    int64_t m_BridgeValue = 1;
    double m_fTimerAccumulator = 0.0;
};
