// Registration of the server's script API on the script root, its constants and its events.
#include "Engine/DefineHandlers.h"
#include "Engine/Reflection.h"
#include "Engine/Scripting.h"
#include "Scripting/EventHandlers.h"
#include "Server/BaseServer.h"
#include "Server/ScriptAPI/ServerScriptAPI.h"
#include "Server/Session/ServerSession.h"
#include "Server/UrboServer.h"
#include "Server/World/ServerWorld.h"

using namespace Ferrox3D;

// RegisterWorldScriptAPI adds cameraInterior to the Client class, so it must run after
// RegisterClientClass.
void RegisterServerScriptAPI(CBaseServer& server, CScripting& scripting) {
    ReflectedNamespace* pGlobal = scripting.GetGlobal();
    RegisterServerNamespace(server, pGlobal);
    // dynamic_cast gives null for any other CBaseServer, which then gets no game-level members or
    // world API.
    if (auto* pGame = dynamic_cast<CUrboServer*>(&server))
        RegisterGameServerNamespace(*pGame, pGlobal);
    RegisterHTTPFunctions(server, pGlobal);
    server.m_pClientClass = RegisterClientClass(server, pGlobal);
    // Machines already in the session get the class now, so they match machines that join later.
    server.GetSession().GetMachines().ForEach([&](CNetMachine* pClient) {
        pClient->SetReflectedClass(server.m_pClientClass);
    });
    DefineServerConstants(*scripting.GetDefineHandlers());
    RegisterElementScriptAPI(server.GetWorld().GetScriptClasses(), pGlobal, *scripting.GetDefineHandlers());
    if (auto* pGame = dynamic_cast<CUrboServer*>(&server))
        RegisterWorldScriptAPI(*pGame, pGlobal);
}

// The fixed list is defined first, then one constant per entry in GAMES, named by m_ConstantName.
void DefineServerConstants(CDefineHandlers& defines) {
    static const struct {
        const char* name;
        int32_t value;
    } constants[] = {
        {"INVALID_NETWORK_ID", -1}, {"INVALID_CLIENT_ID", -1},
        {"CHAT_TYPE_NONE", 0}, {"CHAT_TYPE_CHAT", 1}, {"CHAT_TYPE_INFO", 2}, {"CHAT_TYPE_DEBUG", 3},
        {"SERVER_VERSION_MAJOR", SERVER_VERSION.m_Major}, {"SERVER_VERSION_MINOR", SERVER_VERSION.m_Minor},
        {"SERVER_VERSION_PATCH", SERVER_VERSION.m_Patch},
    };
    for (const auto& constant : constants)
        defines.Define(constant.name, constant.value);
    for (const tGameInfo& game : GAMES)
        defines.Define(game.m_ConstantName, game.m_Id);
}

// Each type is made only if missing, so an event type another layer already created keeps its
// description and argument count.
void CreateServerEvents(EventHandlers::CEventHandlers& events) {
    if (!events.GetEventType("OnProcess"))
        events.CreateEventType("OnProcess", "Called every process", 1, false);
    if (!events.GetEventType("OnServerStart"))
        events.CreateEventType("OnServerStart", "Called when the server finished the start sequence", 0, false);
}
