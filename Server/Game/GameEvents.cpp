// The script events of peds, vehicles and pickups, in the order scripts see
// them registered.
#include "Server/Game/GameEvents.h"
#include "Engine/ArgumentArray.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Scripting/EventHandlers.h"

using namespace Ferrox3D;

namespace {

// One row per script event: its name, how many arguments raisers pass, whether handlers may
// prevent the default, and the description given at registration.
struct tGameEvent {
    const char* m_Name;
    int32_t m_ArgumentCount;
    bool m_bCancellable;
    const char* m_Description;
};

// The argument counts must match what the raisers pass, e.g. OnPedWasted's 5 are ped, killer or
// null, two numbers and the sender, and OnPedFall's 4 are ped and three numbers.
constexpr tGameEvent GAME_EVENTS[] = {
    {"OnPedCrouch", 1, false, "Called when a ped starts crouching"},
    {"OnPedEnterVehicle", 3, true, "Called when a ped is entering a vehicle."},
    {"OnPedExitVehicle", 2, true, "Called when a ped is exiting a vehicle."},
    {"OnPedFall", 4, false, "Called when a ped starts falling to floor"},
    {"OnPedJump", 1, false, "Called when a ped starts jumping"},
    {"OnPedSpawn", 1, false, "Called when a ped is spawned."},
    {"OnPedUncrouch", 1, false, "Called when a ped starts uncrouching"},
    {"OnPedWasted", 5, false, "Called when a ped is wasted."},
    {"OnPickupCollected", 2, false, "Called when a pickup is collected"},
};

}  // namespace

// Names already registered are skipped, so repeated calls add no duplicates and keep the existing
// type as it was.
void CreateGameEvents(EventHandlers::CEventHandlers& events) {
    for (const tGameEvent& event : GAME_EVENTS)
        if (!events.GetEventType(event.m_Name))
            events.CreateEventType(event.m_Name, event.m_Description, event.m_ArgumentCount, event.m_bCancellable);
}

// True when nothing could stop the default: no handler set, an unregistered name, or a
// non-cancellable event, whose trigger cannot report prevention.
bool RaiseGameEvent(CNetObjectMgr& manager, const char* name, CArgumentArray& arguments) {
    EventHandlers::CEventHandlers* pEvents = manager.GetEventHandlers();
    EventHandlers::CEventType* pType = pEvents ? pEvents->GetEventType(name) : nullptr;
    if (!pType)
        return true;
    if (!pType->IsCancellable()) {
        pType->Trigger(&arguments);
        return true;
    }
    bool bPrevented = false;
    pType->Trigger(&arguments, bPrevented);
    return !bPrevented;
}
