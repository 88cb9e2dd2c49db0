// A pickup's syncer reports that a ped collected it; scripts decide what
// collecting does.
#include "Engine/ArgumentArray.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Multiplayer/NetObjectTypes.h"
#include "Server/Game/ElementMessages.h"
#include "Server/Game/GameEvents.h"

using namespace Ferrox3D;

// The pickup must be synced by the sender, while the ped only has to exist, be registered and be a
// ped; the sender need not sync it. Arguments are pickup then ped, and nothing is relayed.
void ApplyPickupCollected(CNetObjectMgr& manager, CNetMachine* pSender, const tPickupCollectedMessage& message) {
    CNetObject* pPickup = FindSyncedElement(manager, message.m_PickupId, ELEMENT_PICKUP, pSender);
    CNetObject* pPed = manager.FindById(message.m_PedId);
    if (!pPickup || !pPed || !pPed->HasFlag(NETOBJECT_REGISTERED) || !pPed->IsType(ELEMENT_PED))
        return;
    CArgumentArray arguments;
    arguments.AddObject(pPickup);
    arguments.AddObject(pPed);
    RaiseGameEvent(manager, "OnPickupCollected", arguments);
}
