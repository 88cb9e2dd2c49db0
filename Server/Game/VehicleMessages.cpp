// Vehicle messages from clients: a ped getting in or out (the ped's syncer
// asks), the engine and the vehicle toggle (the vehicle's syncer reports). What
// goes out is rebuilt from the parsed record.
#include "Engine/ArgumentArray.h"
#include "Engine/BinaryIO.h"
#include "Multiplayer/NetMachine.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Multiplayer/NetObjectTypes.h"
#include "Network/Packet.h"
#include "Server/Elements/Ped.h"
#include "Server/Elements/Vehicle.h"
#include "Server/Game/ElementMessages.h"
#include "Server/Game/GameEvents.h"

using namespace Ferrox3D;

namespace {

CNetObject* FindVehicle(CNetObjectMgr& manager, int32_t id) {
    CNetObject* pElement = manager.FindById(id);
    return pElement && pElement->HasFlag(NETOBJECT_REGISTERED) && pElement->IsType(ELEMENT_VEHICLE) ? pElement
                                                                                                    : nullptr;
}

// PACKET_PED_VEHICLE_ACTION to the ped's holders, the sender among them.
void AnnounceAction(CNetObjectMgr& manager, CNetObject* pPed, uint8_t action, const CNetObject* pVehicle) {
    Packet packet(PACKET_PED_VEHICLE_ACTION);
    CBinaryWriter writer(&packet);
    writer.WriteInt32(pPed->GetId());
    writer.WriteUInt8(action);
    if (pVehicle)
        writer.WriteInt32(pVehicle->GetId());
    manager.SendObjectRelatedPacket(packet, pPed);
}

void ExitVehicle(CNetObjectMgr& manager, CServerPed* pPed) {
    if (pPed->GetVehicleId() == INVALID_NETWORK_ID)
        return;
    CArgumentArray arguments;
    arguments.AddObject(pPed);
    if (CNetObject* pVehicle = manager.FindById(pPed->GetVehicleId()))
        arguments.AddObject(pVehicle);
    else
        arguments.AddNull();
    if (RaiseGameEvent(manager, "OnPedExitVehicle", arguments))
        AnnounceAction(manager, pPed, PED_ACTION_EXIT, nullptr);
}

void EnterVehicle(CNetObjectMgr& manager, CNetMachine* pSender, CServerPed* pPed,
                  const tPedVehicleActionMessage& message) {
    // Only a vehicle the sender's game has can be entered: otherwise any ped's syncer could take
    // over the sync of every vehicle in the world.
    CNetObject* pVehicle = FindVehicle(manager, message.m_VehicleId);
    if (!pVehicle || !pVehicle->IsCreatedFor(pSender->GetIndex()))
        return;
    CArgumentArray arguments;
    arguments.AddObject(pPed);
    arguments.AddObject(pVehicle);
    arguments.AddNumber(message.m_Action == PED_ACTION_ENTER ? 1 : 0);
    if (!RaiseGameEvent(manager, "OnPedEnterVehicle", arguments))
        return;
    // The driver-to-be syncs the vehicle from now on, even over a syncer a script
    // had forced.
    pVehicle->SetSyncer(pSender, false);
    AnnounceAction(manager, pPed, message.m_Action, pVehicle);
}

}  // namespace

void ApplyPedVehicleAction(CNetObjectMgr& manager, CNetMachine* pSender, const tPedVehicleActionMessage& message) {
    auto* pPed = dynamic_cast<CServerPed*>(FindSyncedElement(manager, message.m_PedId, ELEMENT_PED, pSender));
    if (!pPed)
        return;
    if (message.m_Action == PED_ACTION_EXIT)
        ExitVehicle(manager, pPed);
    else if (message.m_Action == PED_ACTION_ENTER || message.m_Action == PED_ACTION_ENTER_PASSENGER)
        EnterVehicle(manager, pSender, pPed, message);
}

void ApplyVehicleEngine(CNetObjectMgr& manager, CNetMachine* pSender, const tVehicleValueMessage& message) {
    auto* pVehicle =
        dynamic_cast<CServerVehicle*>(FindSyncedElement(manager, message.m_VehicleId, ELEMENT_VEHICLE, pSender));
    if (pVehicle)
        pVehicle->SetEngine(message.m_Value != 0);
}

void ApplyVehicleToggle(CNetObjectMgr& manager, CNetMachine* pSender, const tVehicleValueMessage& message) {
    auto* pVehicle =
        dynamic_cast<CServerVehicle*>(FindSyncedElement(manager, message.m_VehicleId, ELEMENT_VEHICLE, pSender));
    const bool bOn = message.m_Value != 0;
    if (!pVehicle || pVehicle->m_bOpaqueToggle == bOn)
        return;
    pVehicle->m_bOpaqueToggle = bOn;
    Packet packet(PACKET_VEHICLE_TOGGLE);
    CBinaryWriter writer(&packet);
    writer.WriteInt32(pVehicle->GetId());
    writer.WriteUInt8(bOn ? 1 : 0);
    manager.SendObjectRelatedPacket(packet, pVehicle);
}
