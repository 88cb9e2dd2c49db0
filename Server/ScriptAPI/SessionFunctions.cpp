// The session script API: message, messageClient, messageAllExcept, triggerNetworkEvent, addNetworkHandler, removeNetworkHandler.
#include "Engine/NativeState.h"
#include "Multiplayer/NetMachine.h"
#include "Server/BaseServer.h"
#include "Server/ScriptAPI/ServerScripting.h"

using namespace Ferrox3D;

namespace {

// Every function in this file is registered with &m_Server as its user pointer. This cast turns
// that pointer back into the server, so it holds only for functions registered that way.
CBaseServer& ServerOf(void* pUser) { return *static_cast<CBaseServer*>(pUser); }

// A client argument; with allowNull also nil and undefined, which give null.
bool CheckClient(CNativeState* pState, size_t index, bool allowNull, CNetMachine*& pClient) {
    // Cleared first, so an accepted nil argument and a failed check both leave the caller with a
    // null client.
    pClient = nullptr;
    CArgument* pArgument = pState->GetArgument(index);
    // GetArgument gives null for an index past the last argument, so a missing client argument
    // counts as nil when allowNull is set.
    if (allowNull && (!pArgument || pArgument->IsNull()))
        return true;
    // A non-object argument, such as a number or a string, gives a null object. The dynamic_cast
    // below then yields null and the call reports a type error.
    CBaseObject* pObject = pArgument && pArgument->IsObject() ? pArgument->ToObject() : nullptr;
    pClient = dynamic_cast<CNetMachine*>(pObject);
    // Gives true when a client was found; otherwise it gives whatever TypeError returns.
    return pClient || pState->TypeError("Client", index);
}

// Reads an optional colour at index. When the script passed no argument there, the colour stays
// CHAT_COLOUR_SCRIPT.
bool CheckColour(CNativeState* pState, int32_t argumentCount, size_t index, uint32_t& colour) {
    colour = CHAT_COLOUR_SCRIPT;
    // Example: message("hi") has argumentCount 1 and index 1, so 1 <= 1 keeps the default and
    // CheckNumber is never called. message("hi", 5) has argumentCount 2, so the number is read.
    return argumentCount <= static_cast<int32_t>(index) || pState->CheckNumber(index, colour);
}

bool Message(CNativeState* pState, int32_t argumentCount, void* pUser) {
    size_t length;
    // The length from CheckString is passed to the send with the text.
    const char* text = pState->CheckString(0, &length);
    uint32_t colour;
    if (!text || !CheckColour(pState, argumentCount, 1, colour))
        return false;
    // Uses the same SendChat as messageClient, but with no client.
    ServerOf(pUser).SendChat(nullptr, text, length, colour);
    return true;
}

// messageClient and messageAllExcept: text, a client and an optional colour, then the send.
bool MessageWithClient(CNativeState* pState, int32_t argumentCount, void* pUser,
                       void (CBaseServer::*send)(CNetMachine*, const char*, size_t, uint32_t)) {
    size_t length;
    const char* text = pState->CheckString(0, &length);
    CNetMachine* pClient;
    uint32_t colour;
    if (!text || !CheckClient(pState, 1, false, pClient) || !CheckColour(pState, argumentCount, 2, colour))
        return false;
    (ServerOf(pUser).*send)(pClient, text, length, colour);
    return true;
}

bool MessageClient(CNativeState* pState, int32_t argumentCount, void* pUser) {
    return MessageWithClient(pState, argumentCount, pUser, &CBaseServer::SendChat);
}

bool MessageAllExcept(CNativeState* pState, int32_t argumentCount, void* pUser) {
    return MessageWithClient(pState, argumentCount, pUser, &CBaseServer::SendChatExcept);
}

bool TriggerNetworkEvent(CNativeState* pState, int32_t argumentCount, void* pUser) {
    const char* name = pState->CheckString(0);
    CNetMachine* pClient;
    if (!name || !CheckClient(pState, 1, true, pClient))
        return false;
    // The values after the name and the client are collected. Example: triggerNetworkEvent("e",
    // null, 5, "a") has argumentCount 4, so two values are taken, from indices 2 and 3. With two
    // or fewer arguments the array is empty.
    CArgumentArray arguments(argumentCount > 2 ? static_cast<size_t>(argumentCount - 2) : 0);
    for (int32_t i = 2; i < argumentCount; ++i)
        arguments.Add(pState->GetArgument(static_cast<size_t>(i)));
    // A false result from SendNetworkEvent becomes a script error naming the event.
    if (!ServerOf(pUser).SendNetworkEvent(pClient, name, arguments))
        return pState->Error("Network event %s could not be sent: its values cannot go over the network", name);
    pState->ReturnBoolean(true);
    return true;
}

bool AddNetworkHandler(CNativeState* pState, int32_t, void* pUser) {
    const char* name = pState->CheckString(0);
    if (!name)
        return false;
    CFunction* pFunction = pState->CheckFunction(1);
    if (!pFunction)
        return false;
    // The handler is stored under the event name and the calling resource. This is the same pair
    // that removeNetworkHandler matches.
    ServerOf(pUser).GetScripting().GetNetworkHandlers().AddHandler(name, pState->GetResource(), pFunction);
    pState->ReturnBoolean(true);
    return true;
}

bool RemoveNetworkHandler(CNativeState* pState, int32_t, void* pUser) {
    const char* name = pState->CheckString(0);
    if (!name)
        return false;
    CNetworkHandlers& handlers = ServerOf(pUser).GetScripting().GetNetworkHandlers();
    // Removes only the calling resource's handlers for that name. The script gets true when at
    // least one was removed and false when none matched.
    pState->ReturnBoolean(handlers.RemoveHandlers(name, pState->GetResource()) > 0);
    return true;
}

}  // namespace

// Both registrations pass &m_Server, which ServerOf casts back inside each function.
void CServerScripting::RegisterNetworkHandlerFunctions() {
    ReflectedNamespace* pGlobal = m_Scripting.GetGlobal();
    pGlobal->RegisterFunction("addNetworkHandler", "sc", AddNetworkHandler, &m_Server);
    pGlobal->RegisterFunction("removeNetworkHandler", "s", RemoveNetworkHandler, &m_Server);
}

void CServerScripting::RegisterMessageFunctions() {
    ReflectedNamespace* pGlobal = m_Scripting.GetGlobal();
    pGlobal->RegisterFunction("message", "s|i", Message, &m_Server);
    pGlobal->RegisterFunction("messageClient", "sx|i", MessageClient, &m_Server);
    pGlobal->RegisterFunction("messageAllExcept", "sx|i", MessageAllExcept, &m_Server);
    // triggerNetworkEvent is registered with the message functions, not in
    // RegisterNetworkHandlerFunctions.
    pGlobal->RegisterFunction("triggerNetworkEvent", "sx*", TriggerNetworkEvent, &m_Server);
}
