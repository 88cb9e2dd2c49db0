// World time and weather, the bridge switch, camera fades and interiors, and game D's session
// orders: the game namespace's share of the world, and cameraInterior of Client.
#include <cstdint>
#include "Engine/BinaryIO.h"
#include "Engine/NativeState.h"
#include "Engine/Reflection.h"
#include "Engine/ReflectionHelpers.h"
#include "Network/Packet.h"
#include "Server/ScriptAPI/ServerScriptAPI.h"
#include "Server/UrboClient.h"
#include "Server/UrboServer.h"

using namespace Ferrox3D;

namespace {
// Every function and property here is registered with &server from RegisterWorldScriptAPI, so the
// cast back to CUrboServer matches that pointer.
CUrboServer& Server(void* pUser) { return *static_cast<CUrboServer*>(pUser); }

// Fade flags: bit 0 fades in, bit 1 says a colour follows the duration.
constexpr uint8_t FADE_IN = 1;
// The two flags combine. For example, a fade-in with a colour gives 1 | 2 = 3, and a fade-out with
// no colour gives 0.
constexpr uint8_t FADE_COLOUR = 2;

// A client argument of the game's own record type.
bool CheckGameClient(CNativeState* pState, CUrboServer& server, size_t index, CUrboClient*& pClient) {
    CBaseObject* pObject;
    // CheckClass checks the argument against the server's client class. The dynamic_cast then also
    // requires the game's own client type.
    if (!pState->CheckClass(server.m_pClientClass, index, false, pObject))
        return false;
    pClient = dynamic_cast<CUrboClient*>(pObject);
    return pClient || pState->TypeError("Client", index);
}

// Weathers and interiors are bytes on the wire: other values are refused rather than wrapped.
bool CheckByte(CNativeState* pState, size_t index, const char* what, uint8_t& value) {
    int64_t wide;
    // Read as a 64-bit number so that out-of-range values can be seen before narrowing. For
    // example, 300 gives an error instead of silently becoming 44 as a byte.
    if (!pState->CheckNumber(index, wide))
        return false;
    if (wide < 0 || wide > UINT8_MAX)
        return pState->Error("%s %lld is out of range (0 to 255)", what, static_cast<long long>(wide));
    value = static_cast<uint8_t>(wide);
    return true;
}

// One body serves two script entries. The weather property's setter uses Forced = false, and
// forceWeather uses Forced = true.
template <bool Forced>
bool SetWeather(CNativeState* pState, int32_t, void* pUser) {
    uint8_t weather = 0;
    if (!CheckByte(pState, 0, "Weather", weather))
        return false;
    Server(pUser).GetWorld().SetWeather(weather, Forced);
    return true;
}

int32_t Weather(CUrboServer& server) { return server.GetWorld().GetWeather(); }
bool BridgeEnabled(CUrboServer& server) { return server.GetWorld().IsBridgeEnabled(); }
void SetBridgeEnabled(CUrboServer& server, bool enabled) { server.GetWorld().SetBridgeEnabled(enabled); }

// The time getters read the world's clock, while the setters below go through the world itself.
double MinuteDuration(CUrboServer& server) { return server.GetWorld().GetClock().GetMinuteDuration(); }
void SetMinuteDuration(CUrboServer& server, double seconds) { server.GetWorld().SetMinuteDuration(seconds); }
int32_t Hour(CUrboServer& server) { return server.GetWorld().GetClock().GetHour(); }
void SetHour(CUrboServer& server, int64_t hour) { server.GetWorld().SetHour(hour); }
int32_t Minute(CUrboServer& server) { return server.GetWorld().GetClock().GetMinute(); }
void SetMinute(CUrboServer& server, int64_t minute) { server.GetWorld().SetMinute(minute); }
double Second(CUrboServer& server) { return server.GetWorld().GetClock().GetSecond(); }
void SetSecond(CUrboServer& server, double seconds) { server.GetWorld().SetSecond(seconds); }
int32_t Day(CUrboServer& server) { return server.GetWorld().GetClock().GetDay(); }
void SetDay(CUrboServer& server, int32_t day) { server.GetWorld().SetDay(day); }

// fadeCamera(client, fadeIn, [duration], [colour]). Leaving out the duration gives 1, and leaving
// out the colour gives 0.
bool FadeCamera(CNativeState* pState, int32_t argumentCount, void* pUser) {
    CUrboClient* pClient;
    bool fadeIn;
    float duration = 1.0f;
    int32_t colour = 0;
    if (!CheckGameClient(pState, Server(pUser), 0, pClient) || !pState->CheckBoolean(1, fadeIn) ||
        (argumentCount > 2 && !pState->CheckNumber(2, duration)) ||
        (argumentCount > 3 && !pState->CheckNumber(3, colour)))
        return false;
    Packet packet(PACKET_FADE_CAMERA);
    CBinaryWriter writer(&packet);
    // Example: fadeIn true with colour 0x00FF00 writes flags 3, then the float duration, then the
    // colour. fadeIn false with colour 0 writes flags 0 and the duration only.
    writer.WriteUInt8((fadeIn ? FADE_IN : 0) | (colour != 0 ? FADE_COLOUR : 0));
    writer.WriteFloat(duration);
    // The colour is written only when the FADE_COLOUR bit is set, so the packet length follows the
    // flags. A colour of 0 cannot be sent, and it means no colour.
    if (colour != 0)
        writer.WriteInt32(colour);
    pClient->SendPacket(&packet);
    return true;
}

bool RequireGameD(CNativeState* pState, void* pUser) {
    // Gives true only on game D; otherwise it gives the result of Error with that message.
    return Server(pUser).m_GameId == GAME_URBO_D || pState->Error("Urbo D specific function.");
}

// One body for quickMatch and hostSession: the client member function is chosen at compile time
// through the template argument.
template <void (CUrboClient::*Order)(int32_t, int32_t)>
bool SessionOrder(CNativeState* pState, int32_t, void* pUser) {
    CUrboClient* pClient;
    int32_t mode;
    int32_t id;
    // The game check comes first, so on other games the arguments are not checked at all.
    if (!RequireGameD(pState, pUser) || !CheckGameClient(pState, Server(pUser), 0, pClient) ||
        !pState->CheckNumber(1, mode) || !pState->CheckNumber(2, id))
        return false;
    (pClient->*Order)(mode, id);
    return true;
}

bool JoinSession(CNativeState* pState, int32_t, void* pUser) {
    CUrboClient* pClient;
    CUrboClient* pHost;
    if (!RequireGameD(pState, pUser) || !CheckGameClient(pState, Server(pUser), 0, pClient) ||
        !CheckGameClient(pState, Server(pUser), 1, pHost))
        return false;
    // Both arguments passed the game-client check; the host is passed as a reference to the
    // joining client.
    pClient->JoinSession(*pHost);
    return true;
}

// Clients that are not of the game's type read as interior 0.
int32_t CameraInterior(CBaseServer&, CNetMachine& client) {
    auto* pClient = dynamic_cast<CUrboClient*>(&client);
    return pClient ? pClient->m_CameraInterior : 0;
}

bool SetCameraInterior(CNativeState* pState, int32_t, void* pUser) {
    CBaseObject* pThis;
    uint8_t interior = 0;
    // cameraInterior is set as a property of a client, so the target is 'this'. It must belong to
    // the client class before the byte argument is read.
    if (!pState->GetThis(static_cast<CBaseServer*>(pUser)->m_pClientClass, pThis) ||
        !CheckByte(pState, 0, "Interior", interior))
        return false;
    auto* pClient = dynamic_cast<CUrboClient*>(pThis);
    if (!pClient)
        return pState->Error("'this' is not a game client");
    // The value is stored first, so the getter returns it, and then it is sent to that client
    // alone.
    pClient->m_CameraInterior = interior;
    Packet packet(PACKET_CAMERA_INTERIOR);
    CBinaryWriter(&packet).WriteUInt8(interior);
    pClient->SendPacket(&packet);
    return true;
}

void AddTimeProperties(CUrboServer& server, ReflectedNamespace* pTime) {
    using Property = Reflection::NamespaceProperty<CUrboServer>;
    Property::Add<MinuteDuration, SetMinuteDuration>(pTime, &server, "minuteDuration", ARGUMENT_FLOAT);
    Property::Add<Hour, SetHour>(pTime, &server, "hour", ARGUMENT_INTEGER);
    Property::Add<Minute, SetMinute>(pTime, &server, "minute", ARGUMENT_INTEGER);
    Property::Add<Second, SetSecond>(pTime, &server, "second", ARGUMENT_FLOAT);
    Property::Add<Day, SetDay>(pTime, &server, "day", ARGUMENT_FLOAT);
}
}  // namespace

void RegisterWorldScriptAPI(CUrboServer& server, ReflectedNamespace* pGlobal) {
    // All world functions and properties go under the "urbo" namespace, except the global copy of
    // fadeCamera and the client property.
    ReflectedNamespace* pGame = pGlobal->AddNamespace("urbo");
    using Property = Reflection::NamespaceProperty<CUrboServer>;
    // Assigning the weather property uses the unforced path; forceWeather is the forced one.
    Property::Add<Weather, SetWeather<false>>(pGame, &server, "weather", ARGUMENT_INTEGER);
    Property::Add<BridgeEnabled, SetBridgeEnabled>(pGame, &server, "qrnBridgeEnabled", ARGUMENT_BOOLEAN);
    // The clock properties live in the nested namespace "time" under "urbo".
    AddTimeProperties(server, pGame->AddNamespace("time"));
    pGame->RegisterFunction("forceWeather", "i", SetWeather<true>, &server);
    pGame->RegisterFunction("fadeCamera", "xb|fi", FadeCamera, &server);
    // The same function with the same server is registered a second time, in the global namespace,
    // with an extra true argument.
    pGlobal->RegisterFunction("fadeCamera", "xb|fi", FadeCamera, &server, true);
    pGame->RegisterFunction("quickMatch", "xii", SessionOrder<&CUrboClient::QuickMatch>, &server);
    pGame->RegisterFunction("hostSession", "xii", SessionOrder<&CUrboClient::HostSession>, &server);
    pGame->RegisterFunction("joinSession", "xx", JoinSession, &server);
    using ClientProperty = Reflection::ClassProperty<CBaseServer, CNetMachine, &CBaseServer::m_pClientClass>;
    // Adds cameraInterior to every object of the server's client class. The getter reads the
    // stored byte, and the setter checks the range and sends it.
    ClientProperty::Add<CameraInterior, SetCameraInterior>(server.m_pClientClass, &server, "cameraInterior",
                                                            ARGUMENT_INTEGER);
}
