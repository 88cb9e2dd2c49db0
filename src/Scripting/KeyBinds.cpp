// The key-bind table: binds per key code, dispatch newest first, removal deferred while dispatching.
#include "Scripting/KeyBinds.h"
#include "Engine/ArgumentArray.h"

namespace Ferrox3D {

bool CScriptKeyBind::Matches(const tKeyEventMessage& message) const {
    // A repeat count of 1 or more is key auto-repeat, refused unless the bind allows it.
    if (message.m_RepeatCount >= 1 && !m_bAllowRepeat)
        return false;
    switch (m_KeyState) {
    case KEYSTATE_BOTH: return true;
    case KEYSTATE_UP: return !message.m_bDown;
    case KEYSTATE_DOWN: return message.m_bDown;
    // An unknown key state never matches.
    default: return false;
    }
}

void CKeyBinds::AddBind(CResource* pResource, int32_t keyCode, int32_t keyState, CFunction* pFunction,
                        bool bAllowRepeat) {
    // The first bind for a key code creates its list; new binds go in after the old ones, and
    // Dispatch runs the newest first.
    m_Binds[keyCode].Add(std::make_unique<CScriptKeyBind>(pResource, keyCode, keyState, bAllowRepeat, pFunction));
}

template <typename Match>
size_t CKeyBinds::RemoveMatching(Match match) {
    size_t removed = 0;
    for (auto& entry : m_Binds)
        removed += entry.second.RemoveIf(match);
    for (auto it = m_Binds.begin(); it != m_Binds.end();)
        it = it->second.IsEmpty() && !it->second.IsWalking() ? m_Binds.erase(it) : std::next(it);
    return removed;
}

size_t CKeyBinds::RemoveBinds(int32_t keyCode, CResource* pResource) {
    return RemoveMatching([&](const CScriptKeyBind& bind) {
        return bind.GetKeyCode() == keyCode && (!pResource || bind.GetResource() == pResource);
    });
}

size_t CKeyBinds::RemoveHandlers(CResource* pResource) {
    // Unlike RemoveBinds, a null resource here matches only binds that have no resource.
    return RemoveMatching([&](const CScriptKeyBind& bind) { return bind.GetResource() == pResource; });
}

size_t CKeyBinds::GetBindCount(int32_t keyCode) const {
    auto found = m_Binds.find(keyCode);
    return found == m_Binds.end() ? 0 : found->second.GetLiveCount();
}

size_t CKeyBinds::Dispatch(const tKeyEventMessage& message, CBaseObject* pClient) {
    int32_t keyCode = static_cast<int32_t>(message.m_KeyCode);
    auto found = m_Binds.find(keyCode);
    if (found == m_Binds.end())
        return 0;
    // The list stays put while it is walked (binds added meanwhile may rehash the table, which
    // moves no element).
    BindList& binds = found->second;
    // One event object is shared by every bind that runs for this message.
    Strong<CKeyEvent> pEvent = Strong<CKeyEvent>::Adopt(new CKeyEvent(this, message));
    pEvent->SetReflectedClass(m_pKeyEventClass);
    size_t ran = binds.WalkNewestFirst([&](CScriptKeyBind& bind) {
        if (!bind.Matches(message))
            return false;
        // The strong reference keeps the function alive even if the bind is removed while it runs.
        Strong<CFunction> pFunction = bind.GetFunction();
        CArgumentArray arguments(2);
        arguments.AddObject(pEvent);
        if (m_bPassClient) {
            if (pClient)
                arguments.AddObject(pClient);
            else
                arguments.AddNull();
        }
        pFunction->Invoke(&arguments, nullptr);
        return true;
    });
    // Erased by key rather than by iterator, since binds added during the walk may have rehashed
    // the table.
    if (binds.IsEmpty() && !binds.IsWalking())
        m_Binds.erase(keyCode);
    return ran;
}

}  // namespace Ferrox3D
