// The server namespace's core members: game, name, gameMode, port, maxClients, rules and shutdown.
#include <string>
#include "Engine/Log.h"
#include "Engine/NativeState.h"
#include "Engine/Reflection.h"
#include "Engine/ReflectionHelpers.h"
#include "Engine/Utf8Cut.h"
#include "Server/BaseServer.h"
#include "Server/Listing/MasterlistAnnouncer.h"
#include "Server/ScriptAPI/ServerScriptAPI.h"
#include "Server/Session/ServerSession.h"
#include "Server/UrboServer.h"

using namespace Ferrox3D;

namespace {
CBaseServer& Server(void* pUser) { return *static_cast<CBaseServer*>(pUser); }

// Texts clients see are cut to the limit on a character boundary.
std::string CutServerText(const std::string& text) {
    // Utf8PrefixLength gives the longest prefix of at most SERVER_TEXT_LIMIT (63) bytes that ends
    // on a character boundary. For example, a name whose 63rd byte starts a two-byte character
    // keeps 62 bytes.
    return text.substr(0, Utf8PrefixLength(text.data(), text.size(), SERVER_TEXT_LIMIT));
}

// Read-only: the game id is derived from the configured game text each time it is read.
int32_t Game(CBaseServer& server) { return static_cast<int32_t>(FindGameId(server.m_GameText)); }

// The cut text is stored first, so the masterlist and the clients are sent the shortened value
// rather than the script's.
void SetName(CBaseServer& server, std::string text) {
    server.m_ServerName = CutServerText(text);
    server.GetMasterlist().SetName(server.m_ServerName);
    server.GetSession().SendServerName(nullptr);
}

void SetGameMode(CBaseServer& server, std::string text) {
    server.m_GameMode = CutServerText(text);
    server.GetMasterlist().SetGameMode(server.m_GameMode);
    server.GetSession().SendGameMode(nullptr);
}

// Documented as an int; the value itself travels as a 64-bit integer.
long long MaxClients(CBaseServer& server) { return server.m_MaxPlayers; }

// Name and value are copied with their lengths; the script gets no return value.
bool SetRule(CNativeState* pState, int32_t, void* pUser) {
    size_t nameLength = 0, valueLength = 0;
    const char* name = pState->CheckString(0, &nameLength);
    const char* value = name ? pState->CheckString(1, &valueLength) : nullptr;
    if (!value)
        return false;
    Server(pUser).SetRule(std::string(name, nameLength), std::string(value, valueLength));
    return true;
}

// An unknown rule name gives null rather than an error.
bool GetRule(CNativeState* pState, int32_t, void* pUser) {
    size_t length = 0;
    const char* name = pState->CheckString(0, &length);
    if (!name)
        return false;
    if (const std::string* value = Server(pUser).GetRule(std::string(name, length)))
        pState->ReturnString(value->data(), value->size());
    else
        pState->ReturnNull();
    return true;
}

// Only asks the server to stop; the script's call returns normally with no value.
bool Shutdown(CNativeState*, int32_t, void* pUser) {
    Log("Script requested server shutdown!");
    Server(pUser).RequestShutdown();
    return true;
}
}  // namespace

void RegisterServerNamespace(CBaseServer& server, ReflectedNamespace* pGlobal) {
    ReflectedNamespace* pServer = pGlobal->AddNamespace("server");
    using Setting = Reflection::NamespaceProperty<CBaseServer>;
    Setting::Add<Game>(pServer, &server, "game", ARGUMENT_INTEGER);
    Setting::Add<&CBaseServer::m_ServerName, SetName>(pServer, &server, "name", ARGUMENT_STRING);
    Setting::Add<&CBaseServer::m_GameMode, SetGameMode>(pServer, &server, "gameMode", ARGUMENT_STRING);
    Setting::Add<&CBaseServer::m_usPort>(pServer, &server, "port", ARGUMENT_INTEGER);
    Setting::Add<MaxClients>(pServer, &server, "maxClients", ARGUMENT_INTEGER);
    pServer->RegisterFunction("setRule", "ss", SetRule, &server);
    pServer->RegisterFunction("getRule", "s", GetRule, &server);
    // The ban list adds its own functions to this same namespace.
    server.GetSession().GetBanList().RegisterFunctions(pServer);
    pServer->RegisterFunction("shutdown", "", Shutdown, &server);
}
