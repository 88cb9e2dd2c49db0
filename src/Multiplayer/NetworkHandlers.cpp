// The network handler table: handlers per case-insensitive name, dispatch newest first, deferred removal.
#include "Multiplayer/NetworkHandlers.h"
#include "Engine/CRC32.h"

using namespace Ferrox3D;

// Handlers receive the client, or null, followed by the passed arguments. The local Strong copy
// keeps the function alive even if the handler is removed while it runs.
void CScriptNetworkHandler::Execute(CBaseObject* pClient, const char* name, CArgumentArray* pArguments) {
    size_t count = pArguments ? pArguments->GetArrayCount() : 0;
    CArgumentArray arguments(count + 1);
    if (pClient)
        arguments.AddObject(pClient);
    else
        arguments.AddNull();
    if (pArguments)
        pArguments->InsertTo(&arguments);
    Strong<CFunction> pFunction = m_pFunction;
    pFunction->Invoke(&arguments, nullptr);
}

// Handlers are keyed by NameKey of the name; several handlers can share one name.
void CNetworkHandlers::AddHandler(const char* name, CResource* pResource, CFunction* pFunction) {
    m_Handlers[NameKey(name)].Add(std::make_unique<CScriptNetworkHandler>(pResource, pFunction));
}

// A null key applies the match to every list; lists emptied by the removal are erased afterwards
// unless they are being walked.
template <typename Match>
size_t CNetworkHandlers::RemoveMatching(const uint32_t* pKey, Match match) {
    size_t removed = 0;
    for (auto& entry : m_Handlers)
        if (!pKey || entry.first == *pKey)
            removed += entry.second.RemoveIf(match);
    EraseEmptyLists();
    return removed;
}

// A list being walked stays, even when empty: its dispatch still holds it.
void CNetworkHandlers::EraseEmptyLists() {
    for (auto it = m_Handlers.begin(); it != m_Handlers.end();)
        it = it->second.IsEmpty() && !it->second.IsWalking() ? m_Handlers.erase(it) : std::next(it);
}

// A null resource removes every handler for the name.
size_t CNetworkHandlers::RemoveHandlers(const char* name, CResource* pResource) {
    uint32_t key = NameKey(name);
    return RemoveMatching(&key, [&](const CScriptNetworkHandler& handler) {
        return !pResource || handler.GetResource() == pResource;
    });
}

size_t CNetworkHandlers::RemoveHandlers(CResource* pResource) {
    return RemoveMatching(nullptr,
                          [&](const CScriptNetworkHandler& handler) { return handler.GetResource() == pResource; });
}

// Counts only live handlers, so removed handlers that a walk still holds are not included.
size_t CNetworkHandlers::GetHandlerCount(const char* name) const {
    auto found = m_Handlers.find(NameKey(name));
    return found == m_Handlers.end() ? 0 : found->second.GetLiveCount();
}

// Runs the name's handlers newest first and returns how many ran. The list is erased afterwards
// only if it ended up empty and no other dispatch is still walking it.
size_t CNetworkHandlers::Dispatch(CBaseObject* pClient, const char* name, CArgumentArray* pArguments) {
    uint32_t key = NameKey(name);
    auto found = m_Handlers.find(key);
    if (found == m_Handlers.end())
        return 0;
    // The list stays put while it is walked (handlers added meanwhile may rehash the table, which
    // moves no element).
    HandlerList& handlers = found->second;
    size_t ran = handlers.WalkNewestFirst([&](CScriptNetworkHandler& handler) {
        handler.Execute(pClient, name, pArguments);
        return true;
    });
    if (handlers.IsEmpty() && !handlers.IsWalking())
        m_Handlers.erase(key);
    return ran;
}
