// Fuzzes the dispatch of every game message (ids 101 to 180) through the client message table of
// a live game server, with two joined clients that passed the file check and one that has not.
// Input: a sequence of (selector byte, uint16 length, body) messages; the selector picks the sender
// and the row. The sender gate, the readers and the handlers all run, over a ped (in a vehicle), two
// vehicles and a pickup with small ids that the first clients sync; with synclocalentities on, the
// clients' requests to share vehicles and peds make elements that end when the clients leave.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Engine/Stream.h"
#include "Multiplayer/NetMachines.h"
#include "Server/Elements/PlacedElements.h"
#include "Server/Elements/Vehicle.h"
#include "Server/Session/ClientMessages.h"
#include "Server/World/ServerWorld.h"
#include "Server/Session/ServerSession.h"
#include "Server/UrboClient.h"
#include "Server/UrboServer.h"

using namespace Ferrox3D;

namespace {

constexpr int32_t CLIENTS = 3;

CUrboServer& Server() {
    static CUrboServer* pServer = [] {
        auto* pNew = new CUrboServer;
        pNew->m_BindIP = "127.0.0.1";
        pNew->m_usPort = 0;
        pNew->m_bNativeMultiplayer = true;
        pNew->m_bSyncLocalEntities = true;
        pNew->CreateNetworkHost();
        pNew->CreateConsoleClient();
        return pNew;
    }();
    return *pServer;
}

CNetObject* AddElement(CElementManager& manager, int32_t mask) {
    CNetObject* pElement = manager.Create(mask);
    manager.RegisterNetObject(pElement);
    return pElement;
}

// Registered once; the syncers are set again for each input's new clients.
std::vector<CNetObject*>& Elements(CUrboServer& server) {
    static std::vector<CNetObject*> elements = [&server] {
        CElementManager& manager = static_cast<CBaseServer&>(server).GetWorld().GetManager();
        auto* pPed = static_cast<CServerPed*>(AddElement(manager, ELEMENT_PED));
        auto* pVehicle = static_cast<CServerVehicle*>(AddElement(manager, ELEMENT_VEHICLE));
        pPed->SetVehicleEnteringState(pVehicle, 0, VEHICLE_STATE_IN_VEHICLE);
        return std::vector<CNetObject*>{pPed, pVehicle, AddElement(manager, ELEMENT_VEHICLE),
                                        AddElement(manager, ELEMENT_PICKUP)};
    }();
    return elements;
}

std::vector<const tClientMessage*> GameRows() {
    std::vector<const tClientMessage*> rows;
    size_t count = 0;
    const tClientMessage* pRows = GetClientMessages(count);
    for (size_t i = 0; i < count; ++i)
        if (pRows[i].m_Id >= PACKET_GAME_FIRST)
            rows.push_back(&pRows[i]);
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<const tClientMessage*> rows = GameRows();
    CUrboServer& server = Server();
    CNetMachines& machines = server.GetSession().GetMachines();
    for (int32_t slot = 0; slot < CLIENTS; ++slot) {
        Strong<CNetMachine> pClient = Strong<CNetMachine>::Adopt(server.NewMachine());
        auto* pGameClient = static_cast<CUrboClient*>(pClient.Get());
        pGameClient->m_Game = server.m_GameId;
        pGameClient->m_bJoined = true;
        pGameClient->m_bFilesVerified = slot < 2;
        machines.Store(slot, pClient);
    }
    const std::vector<CNetObject*>& elements = Elements(server);
    for (size_t i = 0; i < elements.size(); ++i)
        elements[i]->SetSyncer(machines.Get(static_cast<int32_t>(i % 2)), false);
    size_t at = 0;
    while (at + 3 <= size) {
        uint8_t selector = data[at];
        size_t length = data[at + 1] | (static_cast<size_t>(data[at + 2]) << 8);
        at += 3;
        length = std::min(length, size - at);
        CMemoryStream body(data + at, length);
        at += length;
        CNetMachine* pClient = machines.Get(selector % CLIENTS);
        const tClientMessage& row = *rows[(selector / CLIENTS) % rows.size()];
        if (!pClient || !MaySend(row, server, pClient))
            continue;
        Strong<CNetMachine> keep(pClient);
        tMessageReader in;
        in.m_pStream = &body;
        in.m_pResolver = server.GetNetObjectResolver();
        row.m_Process({server, nullptr, pClient}, in);
    }
    // Leaving ends the elements the clients shared, so inputs never pile them up.
    for (int32_t slot = 0; slot < CLIENTS; ++slot)
        if (CNetMachine* pClient = machines.Get(slot)) {
            Strong<CNetMachine> keep(pClient);
            static_cast<CBaseServer&>(server).GetNetObjectMgr().OnClientLeave(pClient);
            machines.Remove(slot);
        }
    return 0;
}
