// The script class Client (a client record) and its properties and methods.
#include <string>
#include "Engine/NativeState.h"
#include "Engine/Reflection.h"
#include "Engine/ReflectionHelpers.h"
#include "Multiplayer/DisconnectReasons.h"
#include "Network/ENetSystem.h"
#include "Server/BaseServer.h"
#include "Server/Elements/Player.h"
#include "Server/ScriptAPI/ServerScriptAPI.h"
#include "Server/Session/ServerSession.h"
#include "Server/World/ServerWorld.h"

using namespace Ferrox3D;

namespace {
// The user pointer of every function here is the CBaseServer passed to DefineClientClass.
CBaseServer& Server(void* pUser) { return *static_cast<CBaseServer*>(pUser); }

// The call's Client; false after the state's "this" error.
bool This(CNativeState* pState, void* pUser, CNetMachine*& pClient) {
    return pState->GetThis(Server(pUser).m_pClientClass, pClient);
}

// The player property asks the net object manager for the client's player instead of reading
// m_PlayerId.
CBaseObject* Player(CBaseServer& server, CNetMachine& client) { return server.GetNetObjectMgr().GetPlayerOf(&client); }

bool SetPlayer(CNativeState* pState, int32_t, void* pUser) {
    CNetMachine* pClient;
    CNetObject* pPlayer;
    // The player setter accepts only an element of the world's Player class, with null let through
    // since allowNull is true; both checks must pass before SetClientPlayer runs.
    if (!This(pState, pUser, pClient) ||
        !CheckElementArgument(pState, Server(pUser).GetWorld().GetScriptClasses().m_pPlayer, 0, true, pPlayer))
        return false;
    SetClientPlayer(Server(pUser).GetNetObjectMgr(), pClient, pPlayer);
    return true;
}

// Only a change reaches the clients.
void SetAdministrator(CNetMachine& client, bool value) {
    if (client.m_bAdministrator != value) {
        client.m_bAdministrator = value;
        client.SendUpdate();
    }
}

std::string Address(CNetMachine& client) {
    std::string text;
    // The address is written as text by its own ToString into a fresh string on each read.
    client.m_Address.ToString(text);
    return text;
}

// The console reads 0; a client with a peer reads the net system's last ping for it; with no peer
// or no net system the value is -1, so -1 means no measurement is available.
int32_t Ping(CBaseServer& server, CNetMachine& client) {
    CENetSystem* pNet = server.GetSession().GetNetSystem();
    if (client.IsConsole())
        return 0;
    if (client.GetPeer() && pNet)
        return static_cast<int32_t>(pNet->GetLastPing(client.GetPeer()));
    return -1;
}

bool DespawnPlayer(CNativeState* pState, int32_t, void* pUser) {
    CNetMachine* pClient;
    if (!This(pState, pUser, pClient))
        return false;
    // -1 marks no player: the update goes out only when a player was set, so a second despawn
    // sends nothing.
    if (pClient->m_PlayerId != -1) {
        pClient->m_PlayerId = -1;
        pClient->SendPlayer();
    }
    return true;
}

bool Disconnect(CNativeState* pState, int32_t, void* pUser) {
    CNetMachine* pClient;
    if (!This(pState, pUser, pClient))
        return false;
    // Disconnecting the console is a script error; any other client is dropped by the session with
    // the kicked reason.
    if (pClient->IsConsole())
        return pState->Error("Cannot disconnect the console");
    Server(pUser).GetSession().DisconnectClient(pClient, DISCONNECT_KICKED);
    return true;
}

bool GetData(CNativeState* pState, int32_t, void* pUser) {
    CNetMachine* pClient;
    size_t length = 0;
    // The key is read only after the this check passes, and its length is kept so a key holding
    // NUL bytes stays whole.
    const char* key = This(pState, pUser, pClient) ? pState->CheckString(0, &length) : nullptr;
    if (!key)
        return false;
    // The script gets a clone that the state owns, never the stored value itself; a missing key
    // reads as undefined, not null.
    if (CArgument* pValue = pClient->GetData().Get(std::string(key, length)))
        pState->ReturnAndOwn(pValue->Clone());
    else
        pState->ReturnUndefined();
    return true;
}

bool SetData(CNativeState* pState, int32_t argumentCount, void* pUser) {
    CNetMachine* pClient;
    size_t length = 0;
    const char* key = This(pState, pUser, pClient) ? pState->CheckString(0, &length) : nullptr;
    // sync defaults to true and is read from the third argument only when one was passed.
    bool sync = true;
    if (!key || (argumentCount > 2 && !pState->CheckBoolean(2, sync)))
        return false;
    // When the client refuses the value, the call raises a script error instead of returning
    // false.
    if (!pClient->SetData(std::string(key, length), pState->GetArgument(1), sync))
        return pState->Error("data is not storable");
    return true;
}

bool RemoveData(CNativeState* pState, int32_t, void* pUser) {
    CNetMachine* pClient;
    size_t length = 0;
    const char* key = This(pState, pUser, pClient) ? pState->CheckString(0, &length) : nullptr;
    if (!key)
        return false;
    pClient->RemoveData(std::string(key, length));
    return true;
}

bool RemoveAllData(CNativeState* pState, int32_t, void* pUser) {
    CNetMachine* pClient;
    if (!This(pState, pUser, pClient))
        return false;
    pClient->ClearData();
    return true;
}
}  // namespace

// The properties are bound through ClassProperty over m_pClientClass, the same class the This
// check uses; among them only player and administrator are given setters.
ReflectedClass* DefineClientClass(CBaseServer& server, ReflectedNamespace* pGlobal) {
    ReflectedClass* pClass = pGlobal->NewClass("Client");
    using Property = Reflection::ClassProperty<CBaseServer, CNetMachine, &CBaseServer::m_pClientClass>;
    Property::Add<&CNetMachine::GetIndex>(pClass, &server, "index", ARGUMENT_INTEGER);
    Property::Add<&CNetMachine::GetName>(pClass, &server, "name", ARGUMENT_STRING);
    Property::Add<&CNetMachine::m_Game>(pClass, &server, "game", ARGUMENT_INTEGER);
    Property::Add<Player, SetPlayer>(pClass, &server, "player", ARGUMENT_OBJECT);
    Property::Add<&CNetMachine::m_bAdministrator, SetAdministrator>(pClass, &server, "administrator", ARGUMENT_BOOLEAN);
    Property::Add<&CNetMachine::IsConsole>(pClass, &server, "console", ARGUMENT_BOOLEAN);
    Property::Add<Address>(pClass, &server, "ip", ARGUMENT_STRING);
    Property::Add<Ping>(pClass, &server, "ping", ARGUMENT_INTEGER);
    pClass->RegisterFunction("despawnPlayer", "t", DespawnPlayer, &server);
    pClass->RegisterFunction("disconnect", "t", Disconnect, &server);
    pClass->RegisterFunction("getData", "ts", GetData, &server);
    pClass->RegisterFunction("setData", "ts.|b", SetData, &server);
    pClass->RegisterFunction("removeData", "ts", RemoveData, &server);
    pClass->RegisterFunction("removeAllData", "t", RemoveAllData, &server);
    return pClass;
}
