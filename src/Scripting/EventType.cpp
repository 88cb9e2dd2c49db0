// Event dispatch: handler order, sources, cancellation, and removal that waits for the dispatch.
#include "Scripting/EventType.h"
#include "Engine/CRC32.h"
#include "Engine/Limits.h"
#include "Engine/Log.h"
#include "Scripting/EventHandlers.h"

namespace Ferrox3D {
namespace EventHandlers {

CEventHandler::CEventHandler(CBaseObject* pSource, CResource* pResource)
    : m_pSource(pSource), m_pResource(pResource), m_bBound(pSource != nullptr) {}

void CScriptEventHandler::Execute(CEvent* pEvent, const char* name, CArgumentArray* pArguments) {
    if (!m_pFunction)
        return;
    size_t count = pArguments ? pArguments->GetArrayCount() : 0;
    // The event object comes first, then every given argument in order.
    CArgumentArray arguments(count + 1);
    arguments.AddObject(pEvent);
    if (pArguments)
        pArguments->InsertTo(&arguments);
    // A failing handler has been reported by its language; the dispatch goes on.
    m_pFunction->Invoke(&arguments, nullptr);
}

namespace {
// With a null type the owner is null, and the event keeps its default reflected class.
CEventHandlers* OwnerOf(CEventType* pType) { return pType ? pType->GetOwner() : nullptr; }

// Nested dispatches across all event types: a handler that keeps triggering events (itself, or
// two that trigger each other) is stopped before it exhausts the stack.
int g_DispatchNesting = 0;
}  // namespace

CEvent::CEvent(CEventType* pType) : m_pType(pType) {
    if (CEventHandlers* pOwner = OwnerOf(pType))
        SetReflectedClass(pOwner->GetEventClass());
}

CCancellableEvent::CCancellableEvent(CEventType* pType) : CEvent(pType) {
    // The base constructor has already set the plain event class; it is replaced here by the
    // cancellable one.
    if (CEventHandlers* pOwner = OwnerOf(pType))
        SetReflectedClass(pOwner->GetCancellableEventClass());
}

CEventType::CEventType(CEventHandlers* pOwner, const char* name, const char* description, int32_t argumentCount,
                       bool cancellable)
    : m_pOwner(pOwner), m_Hash(NameKey(name)), m_Name(name ? name : ""), m_Description(description ? description : ""),
      m_ArgumentCount(argumentCount), m_bCancellable(cancellable) {}

void CEventType::AddHandler(CResource* pResource, CFunction* pFunction) {
    AddHandler(new CScriptEventHandler(nullptr, pResource, pFunction));
}

void CEventType::AddHandler(CBaseObject* pSource, CResource* pResource, CFunction* pFunction) {
    AddHandler(new CScriptEventHandler(pSource, pResource, pFunction));
}

void CEventType::AddHandler(CEventHandler* pHandler) { m_Handlers.Add(std::unique_ptr<CEventHandler>(pHandler)); }

size_t CEventType::GetHandlerCount() const { return m_Handlers.GetLiveCount(); }

bool CEventType::Trigger(CArgumentArray* pArguments) {
    // Adopt takes the new event's first reference; the event goes when the trigger ends unless a
    // handler kept one.
    Strong<CEvent> event = Strong<CEvent>::Adopt(new CEvent(this));
    return TriggerWithEvent(event, pArguments);
}

bool CEventType::Trigger(CArgumentArray* pArguments, bool& defaultPrevented) {
    // This is only a warning; the event is still dispatched and can still be prevented.
    if (!m_bCancellable)
        LogWarn("Trigger: Event '%s' used with 'preventDefault' but not registered that way", GetName());
    Strong<CCancellableEvent> event = Strong<CCancellableEvent>::Adopt(new CCancellableEvent(this));
    bool ran = TriggerWithEvent(event, pArguments);
    // Read after every handler ran, so a preventDefault from any of them counts.
    defaultPrevented = event->IsDefaultPrevented();
    return ran;
}

bool CEventType::Trigger(CResource* pResource, CArgumentArray* pArguments) {
    Strong<CEvent> event = Strong<CEvent>::Adopt(new CEvent(this));
    return TriggerWithEvent(pResource, event, pArguments);
}

bool CEventType::TriggerWithEvent(CEvent* pEvent, CArgumentArray* pArguments) {
    return Dispatch(nullptr, false, pEvent, pArguments);
}

bool CEventType::TriggerWithEvent(CResource* pResource, CEvent* pEvent, CArgumentArray* pArguments) {
    // With onlyResource set, a null resource runs only handlers that have no resource.
    return Dispatch(pResource, true, pEvent, pArguments);
}

CBaseObject* CEventType::FindSource(CArgumentArray* pArguments) const {
    // A negative m_SourceIndex means the event has no source argument.
    CArgument* pSourceArgument = m_SourceIndex >= 0 && pArguments ? pArguments->GetAt(m_SourceIndex) : nullptr;
    if (!pSourceArgument || pSourceArgument->IsNull())
        return nullptr;
    // A non-object at the source index fails the assertion and is treated as no source.
    if (!F_ASSERT(pSourceArgument->IsObject()))
        return nullptr;
    return pSourceArgument->ToObject();
}

// Handlers run in subscription order; handlers added meanwhile wait for the next trigger, and
// removed ones are deleted when the outermost dispatch of this event ends.
bool CEventType::Dispatch(CResource* pOnly, bool onlyResource, CEvent* pEvent, CArgumentArray* pArguments) {
    size_t given = pArguments ? pArguments->GetArrayCount() : 0;
    // Too few arguments only warn, and the dispatch still runs; a negative count accepts any
    // number.
    if (m_ArgumentCount >= 0 && given < static_cast<size_t>(m_ArgumentCount))
        LogWarn("TriggerWithEvent: Event '%s' triggered with %d arguments but requires %d arguments", GetName(),
                static_cast<int>(given), m_ArgumentCount);
    // The counter is shared by every event type. Once MAX_EVENT_NESTING dispatches are running,
    // this one is refused and reports that nothing ran.
    if (g_DispatchNesting >= MAX_EVENT_NESTING) {
        LogWarn("TriggerWithEvent: Event '%s' triggered inside %d other events; not dispatched", GetName(),
                g_DispatchNesting);
        return false;
    }
    // These references keep the event and the arguments alive even if a handler drops its own.
    Strong<CEvent> keepEvent(pEvent);
    Strong<CArgumentArray> keepArguments(pArguments);
    CBaseObject* pSource = FindSource(pArguments);
    // A weak reference lets later bound handlers see that an earlier handler destroyed the source,
    // and skip it.
    Weak<CBaseObject> source(pSource);
    ++g_DispatchNesting;
    size_t ran = m_Handlers.Walk([&](CEventHandler& handler) {
        if (onlyResource && handler.GetResource() != pOnly)
            return false;
        // Orphaned handlers are removed as the walk reaches them and never run.
        if (handler.IsOrphaned()) {
            m_Handlers.Remove(&handler);
            return false;
        }
        // A bound handler runs only while the source is alive and is its own source.
        if (handler.IsBound() && (!source || handler.GetSource() != source.Get()))
            return false;
        handler.Execute(pEvent, m_Name.c_str(), pArguments);
        return true;
    });
    --g_DispatchNesting;
    // True when at least one handler ran.
    return ran > 0;
}

size_t CEventType::RemoveHandlers(CResource* pResource) {
    return m_Handlers.RemoveIf(
        [pResource](const CEventHandler& handler) { return !pResource || handler.GetResource() == pResource; });
}

size_t CEventType::RemoveHandlersWithSource(CBaseObject* pSource, CResource* pResource) {
    if (!pSource)
        return 0;
    return m_Handlers.RemoveIf([pSource, pResource](const CEventHandler& handler) {
        // Only bound handlers are removed; unbound ones of the same resource stay.
        return handler.IsBound() && handler.GetSource() == pSource &&
               (!pResource || handler.GetResource() == pResource);
    });
}

}  // namespace EventHandlers
}  // namespace Ferrox3D
