// The shared world state and the messages that keep clients in step with it.
#include "Server/World/World.h"
#include <cmath>
#include "Engine/Assert.h"
#include "Engine/BinaryIO.h"
#include "Multiplayer/NetMachine.h"
#include "Network/Packet.h"

using namespace Ferrox3D;

// m_LastReading takes the first clock reading, so the first Process counts only time since
// construction; m_Now must already be set when it runs.
CWorld::CWorld(IWorldClients& clients, const tWorldSettings& settings, std::function<uint32_t()> now)
    : m_Clients(clients), m_Settings(settings), m_Now(std::move(now)), m_LastReading(m_Now()) {}

// Settings are replaced whole, and the new minute duration is not sent to clients here, unlike in
// SetMinuteDuration.
void CWorld::Configure(const tWorldSettings& settings, double minuteDuration) {
    m_Settings = settings;
    m_Clock.SetMinuteDuration(minuteDuration);
}

// A mismatch only reports an assertion; the caller carries on and still sends.
void CWorld::CheckGame(const CNetMachine& client) const {
    if (client.m_Game != m_Settings.m_GameId)
        ReportAssertion(__FILE__, __PRETTY_FUNCTION__, __LINE__, "pClient->m_GameId == m_pManager->m_pServer->m_GameId");
}

void CWorld::Process(double deltaSeconds) {
    m_fTimerAccumulator += deltaSeconds;
    uint32_t reading = m_Now();
    // Elapsed time follows the injected clock rather than deltaSeconds, and the unsigned
    // difference stays right across the wrap of its 32-bit reading.
    m_ElapsedMs += static_cast<uint32_t>(reading - m_LastReading);
    m_LastReading = reading;
    m_Clock.Process(deltaSeconds);
    // Each resync sends the timer and marks the clock and weather changed, so both are resent
    // further down in this same call.
    if (m_fTimerAccumulator > WORLD_RESYNC_SECONDS) {
        m_bClockChanged = true;
        m_bWeatherChanged = true;
        m_Clients.ForEachGameClient([this](CNetMachine& client) { SyncTimer(client); });
        m_fTimerAccumulator = 0.0;
    }
    // Setter changes are flushed once per call, so several SetHour calls between passes cost one
    // clock packet per client.
    if (m_bClockChanged) {
        m_Clients.ForEachGameClient([this](CNetMachine& client) { SyncClock(client); });
        m_bClockChanged = false;
    }
    if (m_bWeatherChanged) {
        // A periodic resend reuses the forced flag of the last SetWeather.
        m_Clients.ForEachGameClient([this](CNetMachine& client) { SyncWeather(client, m_bWeatherForced); });
        m_bWeatherChanged = false;
    }
}

// A joining client gets every piece of state at once, and its weather is always sent as forced,
// whatever m_bWeatherForced holds.
void CWorld::SendJoinBundle(CNetMachine& client) {
    SyncMinuteDuration(client);
    SyncClock(client);
    SyncWeather(client, true);
    SyncTimer(client);
    SyncQRNBridge(client);
}

void CWorld::SyncClock(CNetMachine& client) {
    CheckGame(client);
    // With time sync off, no clock packet is sent, but the game check above has still run.
    if (!m_Settings.m_bTimeSync)
        return;
    Packet packet(PACKET_WORLD_CLOCK);
    CBinaryWriter writer(&packet);
    writer.WriteUInt8(m_Clock.GetHour());
    writer.WriteUInt8(m_Clock.GetMinute());
    // The cast drops the part below one thousandth, so 512.8 goes out as 512.
    writer.WriteUInt16(static_cast<uint16_t>(m_Clock.GetMinuteFraction()));
    m_Clients.Send(client, packet);
}

void CWorld::SyncMinuteDuration(CNetMachine& client) {
    CheckGame(client);
    // Milliseconds per game minute, truncated; a duration beyond what an int32 holds is sent as its limit.
    double milliseconds = std::trunc(m_Clock.GetMinuteDuration() * 1000.0);
    // A duration of 3,000,000 s (3e9 ms) goes out as INT32_MAX, and NaN, which fails the
    // self-comparison, goes out as 0.
    int32_t value = milliseconds >= 2147483647.0 ? INT32_MAX
                    : milliseconds <= -2147483648.0 ? INT32_MIN
                    : milliseconds == milliseconds ? static_cast<int32_t>(milliseconds)
                                                   : 0;
    Packet packet(PACKET_WORLD_MINUTE_DURATION);
    CBinaryWriter(&packet).WriteInt32(value);
    m_Clients.Send(client, packet);
}

void CWorld::SyncWeather(CNetMachine& client, bool forced) {
    CheckGame(client);
    if (!m_Settings.m_bWeatherSync)
        return;
    Packet packet(PACKET_WORLD_WEATHER);
    CBinaryWriter writer(&packet);
    writer.WriteUInt8(forced ? 1 : 0);
    writer.WriteUInt8(m_Weather);
    m_Clients.Send(client, packet);
}

void CWorld::SyncTimer(CNetMachine& client) {
    CheckGame(client);
    Packet packet(PACKET_WORLD_TIMER);
    // The timer is sent whatever the sync settings say.
    CBinaryWriter(&packet).WriteInt64(m_ElapsedMs);
    m_Clients.Send(client, packet);
}

void CWorld::SyncQRNBridge(CNetMachine& client) {
    CheckGame(client);
    // Only clients of GAME_URBO_A get the bridge state; others pass the game check and get
    // nothing.
    if (client.m_Game != GAME_URBO_A)
        return;
    Packet packet(PACKET_BRIDGE_STATE);
    CBinaryWriter(&packet).WriteInt64(m_BridgeValue);
    m_Clients.Send(client, packet);
}

void CWorld::SetHour(int64_t hour) {
    m_Clock.SetHour(hour);
    m_bClockChanged = true;
}

void CWorld::SetMinute(int64_t minute) {
    m_Clock.SetMinute(minute);
    m_bClockChanged = true;
}

void CWorld::SetSecond(double seconds) {
    m_Clock.SetSecond(seconds);
    m_bClockChanged = true;
}

void CWorld::SetWeather(uint8_t weather, bool forced) {
    m_Weather = weather;
    m_bWeatherForced = forced;
    m_bWeatherChanged = true;
}

void CWorld::SetMinuteDuration(double seconds) {
    m_Clock.SetMinuteDuration(seconds);
    // Unlike clock and weather changes, a new duration goes to every game client at once rather
    // than on the next Process.
    m_Clients.ForEachGameClient([this](CNetMachine& client) { SyncMinuteDuration(client); });
}

void CWorld::SetBridgeEnabled(bool enabled) {
    // When enabled, the elapsed milliseconds at that moment are stored, and 0 elapsed becomes 1,
    // so an enabled bridge never holds 0, the disabled value.
    m_BridgeValue = enabled ? (m_ElapsedMs == 0 ? 1 : m_ElapsedMs) : 0;
    m_Clients.ForEachGameClient([this](CNetMachine& client) { SyncQRNBridge(client); });
}
