// The server namespace's game-level members: the parsed configuration, stream distances, getCVar, setPassword.
#include <cstdio>
#include <string>
#include "Engine/Log.h"
#include "Engine/NativeState.h"
#include "Engine/Password.h"
#include "Engine/Reflection.h"
#include "Engine/ReflectionHelpers.h"
#include "Server/ScriptAPI/ServerScriptAPI.h"
#include "Server/UrboServer.h"

using namespace Ferrox3D;

namespace {
// pUser is cast without a check, so only functions registered with a CUrboServer may use this.
CUrboServer& Server(void* pUser) { return *static_cast<CUrboServer*>(pUser); }

// The three version numbers are joined with dots, so {1, 2, 3} gives "1.2.3". 48 bytes cover three
// ten-digit unsigned values plus two dots and the terminator.
std::string MinClientVersion(CUrboServer& server) {
    const int* version = server.m_MinClientVersion;
    char text[48];
    snprintf(text, sizeof(text), "%u.%u.%u", static_cast<unsigned>(version[0]), static_cast<unsigned>(version[1]),
             static_cast<unsigned>(version[2]));
    return text;
}

// The value is returned with its stored length, and an unknown name gives null rather than an
// error. A non-string argument returns false.
bool GetCVar(CNativeState* pState, int32_t, void* pUser) {
    const char* name = pState->CheckString(0);
    if (!name)
        return false;
    if (const tConfigVariable* pVariable = Server(pUser).GetCVar(name))
        pState->ReturnString(pVariable->m_Value.data(), pVariable->m_Value.size());
    else
        pState->ReturnNull();
    return true;
}

// The text is kept only as its password record, as for the configuration's password key.
bool SetPassword(CNativeState* pState, int32_t, void* pUser) {
    const char* text = pState->CheckString(0);
    if (!text)
        return false;
    std::string record;
    // If hashing fails, the script gets an error and the current password record stays as it was.
    if (!MakePasswordRecord(text, record))
        return pState->Error("Failed to hash the password");
    // Only the record replaces the old one; the plain text is not stored.
    Server(pUser).m_Password = std::move(record);
    pState->ReturnBoolean(true);
    return true;
}

using Setting = Reflection::NamespaceProperty<CUrboServer>;

// Each entry ties a script property to one accessor: a server field or, for minClientVersion, a
// function computing text. The ARGUMENT_ tag sets the type scripts see, so syncMethod appears as
// an integer.
void AddSettings(CUrboServer& server, ReflectedNamespace* pServer) {
    Setting::Add<&CBaseServer::m_bRCon>(pServer, &server, "rcon", ARGUMENT_BOOLEAN);
    Setting::Add<&CBaseServer::m_usRConPort>(pServer, &server, "rconPort", ARGUMENT_INTEGER);
    Setting::Add<&CBaseServer::m_bServerBrowser>(pServer, &server, "listed", ARGUMENT_BOOLEAN);
    Setting::Add<&CBaseServer::m_bHTTPServer>(pServer, &server, "httpServer", ARGUMENT_BOOLEAN);
    Setting::Add<&CBaseServer::m_usHTTPPort>(pServer, &server, "httpPort", ARGUMENT_INTEGER);
    Setting::Add<&CBaseServer::m_HTTPUrl>(pServer, &server, "httpURL", ARGUMENT_STRING);
    Setting::Add<MinClientVersion>(pServer, &server, "minClientVersion", ARGUMENT_STRING);
    Setting::Add<&CBaseServer::m_usSyncInterval>(pServer, &server, "syncInterval", ARGUMENT_INTEGER);
    Setting::Add<&CBaseServer::m_SyncMethod>(pServer, &server, "syncMethod", ARGUMENT_INTEGER);
    Setting::Add<&CBaseServer::m_bDuplicateNames>(pServer, &server, "duplicateNames", ARGUMENT_BOOLEAN);
}

// Stream distances: any number is stored as it is.
void AddDistances(CUrboServer& server, ReflectedNamespace* pServer) {
    // The field is named twice, once to read and once to write. A script assignment therefore
    // lands straight in the field, with no notice to clients as the name setter sends.
    Setting::Add<&CBaseServer::m_fStreamInDistance, &CBaseServer::m_fStreamInDistance>(
        pServer, &server, "streamInDistance", ARGUMENT_FLOAT);
    Setting::Add<&CBaseServer::m_fStreamOutDistance, &CBaseServer::m_fStreamOutDistance>(
        pServer, &server, "streamOutDistance", ARGUMENT_FLOAT);
    Setting::Add<&CUrboServer::m_fPickupStreamInDistance, &CUrboServer::m_fPickupStreamInDistance>(
        pServer, &server, "pickupStreamInDistance", ARGUMENT_FLOAT);
    Setting::Add<&CUrboServer::m_fPickupStreamOutDistance, &CUrboServer::m_fPickupStreamOutDistance>(
        pServer, &server, "pickupStreamOutDistance", ARGUMENT_FLOAT);
}
}  // namespace

// RegisterServerScriptAPI calls this only for a CUrboServer and after RegisterServerNamespace;
// both ask for the "server" namespace.
void RegisterGameServerNamespace(CUrboServer& server, ReflectedNamespace* pGlobal) {
    ReflectedNamespace* pServer = pGlobal->AddNamespace("server");
    AddSettings(server, pServer);
    AddDistances(server, pServer);
    Setting::Add<&CBaseServer::m_LogPath>(pServer, &server, "logPath", ARGUMENT_STRING);
    Setting::Add<&CUrboServer::m_bSyncLocalEntities>(pServer, &server, "syncLocalEntities", ARGUMENT_BOOLEAN);
    Setting::Add<&CBaseServer::m_BindIP>(pServer, &server, "bindIP", ARGUMENT_STRING);
    // Both functions get the server as pUser, which Server() casts back.
    pServer->RegisterFunction("getCVar", "s", GetCVar, &server);
    pServer->RegisterFunction("setPassword", "s", SetPassword, &server);
}
