// The ban list's script functions in the server namespace: banIP, unbanIP, unbanAllIPs, isIPBanned.
#include "Engine/NativeState.h"
#include "Engine/Reflection.h"
#include "Server/BanList.h"

using namespace Ferrox3D;

namespace {
// The user pointer is the CBanList that RegisterFunctions passes as this, so each function below
// acts on that one list.
CBanList* Bans(void* pUser) { return static_cast<CBanList*>(pUser); }

// The duration defaults to 0 and is read only when a second argument was passed; a missing address
// or a non-number duration ends the call with false before the list is touched.
bool BanIP(CNativeState* pState, int32_t argumentCount, void* pUser) {
    const char* address = pState->CheckString(0);
    int64_t duration = 0;
    if (!address || (argumentCount > 1 && !pState->CheckNumber(1, duration)))
        return false;
    Bans(pUser)->Ban(address, duration);
    return true;
}

bool UnbanIP(CNativeState* pState, int32_t, void* pUser) {
    const char* address = pState->CheckString(0);
    if (!address)
        return false;
    // The script gets Unban's result, so unbanning an address that is not listed reads as false
    // rather than raising an error.
    pState->ReturnBoolean(Bans(pUser)->Unban(address));
    return true;
}

bool UnbanAllIPs(CNativeState*, int32_t, void* pUser) {
    Bans(pUser)->UnbanAll();
    return true;
}

bool IsIPBanned(CNativeState* pState, int32_t, void* pUser) {
    const char* address = pState->CheckString(0);
    if (!address)
        return false;
    pState->ReturnBoolean(Bans(pUser)->IsBanned(address));
    return true;
}
}  // namespace

void CBanList::RegisterFunctions(ReflectedNamespace* pServer) {
    pServer->RegisterFunction("banIP", "s|i", BanIP, this);
    pServer->RegisterFunction("unbanIP", "s", UnbanIP, this);
    pServer->RegisterFunction("unbanAllIPs", "", UnbanAllIPs, this);
    pServer->RegisterFunction("isIPBanned", "s", IsIPBanned, this);
}
