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
CUrboServer& Server(void* pUser) { return *static_cast<CUrboServer*>(pUser); }

// Fade flags: bit 0 fades in, bit 1 says a colour follows the duration.
constexpr uint8_t FADE_IN = 1;
constexpr uint8_t FADE_COLOUR = 2;

// A client argument of the game's own record type.
bool CheckGameClient(CNativeState* pState, CUrboServer& server, size_t index, CUrboClient*& pClient) {
    CBaseObject* pObject;
    if (!pState->CheckClass(server.m_pClientClass, index, false, pObject))
        return false;
    pClient = dynamic_cast<CUrboClient*>(pObject);
    return pClient || pState->TypeError("Client", index);
}

int32_t Weather(CUrboServer& server) { return server.GetWorld().GetWeather(); }
void SetWeather(CUrboServer& server, int32_t weather) { server.GetWorld().SetWeather(static_cast<uint8_t>(weather), false); }
bool BridgeEnabled(CUrboServer& server) { return server.GetWorld().IsBridgeEnabled(); }
void SetBridgeEnabled(CUrboServer& server, bool enabled) { server.GetWorld().SetBridgeEnabled(enabled); }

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

bool ForceWeather(CNativeState* pState, int32_t, void* pUser) {
    int32_t weather;
    if (!pState->CheckNumber(0, weather))
        return false;
    Server(pUser).GetWorld().SetWeather(static_cast<uint8_t>(weather), true);
    return true;
}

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
    writer.WriteUInt8((fadeIn ? FADE_IN : 0) | (colour != 0 ? FADE_COLOUR : 0));
    writer.WriteFloat(duration);
    if (colour != 0)
        writer.WriteInt32(colour);
    pClient->SendPacket(&packet);
    return true;
}

bool RequireGameD(CNativeState* pState, void* pUser) {
    return Server(pUser).m_GameId == GAME_URBO_D || pState->Error("Urbo D specific function.");
}

template <void (CUrboClient::*Order)(int32_t, int32_t)>
bool SessionOrder(CNativeState* pState, int32_t, void* pUser) {
    CUrboClient* pClient;
    int32_t mode;
    int32_t id;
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
    pClient->JoinSession(*pHost);
    return true;
}

int32_t CameraInterior(CBaseServer&, CNetMachine& client) {
    auto* pClient = dynamic_cast<CUrboClient*>(&client);
    return pClient ? pClient->m_CameraInterior : 0;
}

void SetCameraInterior(CBaseServer&, CNetMachine& client, int32_t interior) {
    auto* pClient = dynamic_cast<CUrboClient*>(&client);
    if (!pClient)
        return;
    pClient->m_CameraInterior = static_cast<uint8_t>(interior);
    Packet packet(PACKET_CAMERA_INTERIOR);
    CBinaryWriter(&packet).WriteUInt8(pClient->m_CameraInterior);
    pClient->SendPacket(&packet);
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
    ReflectedNamespace* pGame = pGlobal->AddNamespace("urbo");
    using Property = Reflection::NamespaceProperty<CUrboServer>;
    Property::Add<Weather, SetWeather>(pGame, &server, "weather", ARGUMENT_INTEGER);
    Property::Add<BridgeEnabled, SetBridgeEnabled>(pGame, &server, "qrnBridgeEnabled", ARGUMENT_BOOLEAN);
    AddTimeProperties(server, pGame->AddNamespace("time"));
    pGame->RegisterFunction("forceWeather", "i", ForceWeather, &server);
    pGame->RegisterFunction("fadeCamera", "xb|fi", FadeCamera, &server);
    pGlobal->RegisterFunction("fadeCamera", "xb|fi", FadeCamera, &server, true);
    pGame->RegisterFunction("quickMatch", "xii", SessionOrder<&CUrboClient::QuickMatch>, &server);
    pGame->RegisterFunction("hostSession", "xii", SessionOrder<&CUrboClient::HostSession>, &server);
    pGame->RegisterFunction("joinSession", "xx", JoinSession, &server);
    using ClientProperty = Reflection::ClassProperty<CBaseServer, CNetMachine, &CBaseServer::m_pClientClass>;
    ClientProperty::Add<CameraInterior, SetCameraInterior>(server.m_pClientClass, &server, "cameraInterior",
                                                            ARGUMENT_INTEGER);
}
