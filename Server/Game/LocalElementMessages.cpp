// Client-created vehicles and peds (PACKET_CREATE_LOCAL_VEHICLE,
// PACKET_CREATE_LOCAL_PED). The reader has validated the reference, the token
// and the byte count; until client-created elements exist, these requests
// change nothing and get no reply.
#include "Server/Game/GameMessageHandlers.h"

void HandleLocalVehicleRequest(const tMessageSource&, tLocalElementRequest&) {}
void HandleLocalPedRequest(const tMessageSource&, tLocalElementRequest&) {}
