// The global functions that find clients: getClients, getClient, getConsole, getClientFromPlayerElement, localClient.
#include "Engine/Limits.h"
#include "Engine/NativeState.h"
#include "Engine/Reflection.h"
#include "Server/BaseServer.h"
#include "Server/ScriptAPI/ServerScriptAPI.h"
#include "Multiplayer/NetObject.h"
#include "Server/Session/ServerSession.h"

using namespace Ferrox3D;

namespace {
// The user pointer is the CBaseServer given in RegisterClientClass; the machine table is looked up
// through its session on each call.
CNetMachines& Machines(void* pUser) { return static_cast<CBaseServer*>(pUser)->GetSession().GetMachines(); }

// A machine counts only when it has joined and is not the console, so getClients and getClient
// leave out both the console and machines that have not finished joining.
bool IsPlayer(const CNetMachine* pClient) { return pClient->IsJoined() && !pClient->IsConsole(); }

// Keeps the first console in ForEach's order, since the test on pConsole stops later matches from
// replacing it; null when there is none.
CNetMachine* FindConsole(const CNetMachines& machines) {
    CNetMachine* pConsole = nullptr;
    machines.ForEach([&](CNetMachine* pClient) {
        if (!pConsole && pClient->IsConsole())
            pConsole = pClient;
    });
    return pConsole;
}

bool GetClients(CNativeState* pState, int32_t, void* pUser) {
    // The array goes to the state through ReturnAndOwn and is not freed here.
    auto* pList = new CArgumentArray;
    Machines(pUser).ForEach([&](CNetMachine* pClient) {
        if (IsPlayer(pClient))
            pList->AddObject(pClient);
    });
    pState->ReturnAndOwn(pList);
    return true;
}

bool GetClient(CNativeState* pState, int32_t, void* pUser) {
    int64_t index = 0;
    if (!pState->CheckNumber(0, index))
        return false;
    // The range is checked before the narrowing cast and Get: an index of -1 or of
    // CLIENT_SLOT_COUNT is a script error, while an empty slot inside the range reads as null.
    if (index < 0 || index >= static_cast<int64_t>(CLIENT_SLOT_COUNT))
        return pState->Error("index out of bounds");
    CNetMachine* pClient = Machines(pUser).Get(static_cast<int32_t>(index));
    if (pClient && IsPlayer(pClient))
        pState->ReturnObject(pClient);
    else
        pState->ReturnNull();
    return true;
}

bool GetConsole(CNativeState* pState, int32_t, void* pUser) {
    if (CNetMachine* pConsole = FindConsole(Machines(pUser)))
        pState->ReturnObject(pConsole);
    else
        pState->ReturnNull();
    return true;
}

// The client whose player the element is; null for any other element.
bool GetClientFromPlayerElement(CNativeState* pState, int32_t, void* pUser) {
    CBaseObject* pObject = pState->CheckReferenceable(0);
    if (!pObject)
        return false;
    // Anything that is not a CNetObject, and any local element, finds no client; otherwise the
    // first machine whose m_PlayerId equals the element's id is returned.
    auto* pElement = dynamic_cast<CNetObject*>(pObject);
    CNetMachine* pFound = nullptr;
    if (pElement && !pElement->IsLocal())
        Machines(pUser).ForEach([&](CNetMachine* pClient) {
            if (!pFound && pClient->m_PlayerId == pElement->GetId())
                pFound = pClient;
        });
    pFound ? pState->ReturnObject(pFound) : pState->ReturnNull();
    return true;
}

// The server's local slot is the console's.
bool GetLocalClient(CNativeState* pState, int32_t, void* pUser) {
    if (CNetMachine* pClient = Machines(pUser).Get(static_cast<int32_t>(CONSOLE_CLIENT_SLOT)))
        pState->ReturnObject(pClient);
    else
        pState->ReturnNull();
    return true;
}

// localPlayer always reads as null on the server.
bool GetLocalPlayer(CNativeState* pState, int32_t, void*) {
    pState->ReturnNull();
    return true;
}
}  // namespace

// Defines the Client class first and returns it to the caller; each lookup function and property
// is bound with the server as its user pointer.
ReflectedClass* RegisterClientClass(CBaseServer& server, ReflectedNamespace* pGlobal) {
    ReflectedClass* pClass = DefineClientClass(server, pGlobal);
    pGlobal->RegisterFunction("getClients", "", GetClients, &server);
    pGlobal->RegisterFunction("getClient", "i", GetClient, &server);
    pGlobal->RegisterFunction("getConsole", "", GetConsole, &server);
    pGlobal->RegisterFunction("getClientFromPlayerElement", "x", GetClientFromPlayerElement, &server);
    pGlobal->AddProperty(&server, "localClient", ARGUMENT_OBJECT, GetLocalClient);
    pGlobal->AddProperty(&server, "localPlayer", ARGUMENT_OBJECT, GetLocalPlayer);
    return pClass;
}
