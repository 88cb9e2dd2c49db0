// The element settings the world reads from the running server each time it makes an element.
#include "Server/UrboServer.h"
#include "Server/World/ServerWorld.h"

tElementSettings GetElementSettings(CBaseServer& server) {
    tElementSettings settings;
    settings.m_StreamInDistance = server.m_fStreamInDistance;
    settings.m_StreamOutDistance = server.m_fStreamOutDistance;
    if (auto* pGame = dynamic_cast<CUrboServer*>(&server)) {
        settings.m_GameId = pGame->m_GameId;
        settings.m_PickupStreamInDistance = pGame->m_fPickupStreamInDistance;
        settings.m_PickupStreamOutDistance = pGame->m_fPickupStreamOutDistance;
        settings.m_pVehicleColours = &pGame->m_VehicleColours;
    }
    return settings;
}
