// Element-bound game messages, waiting for the element types (peds, vehicles, pickups and the
// client-created elements). Each reader has already validated the whole message; these handlers
// deliberately do nothing yet. The element types replace them with: the syncer check, the event
// and the relay rebuilt from the parsed record (Write*Message in Multiplayer/GameMessages.h).
#include "Server/Game/GameMessageHandlers.h"

void HandlePedVehicleAction(const tMessageSource&, tPedVehicleActionMessage&) {}
void HandlePedWasted(const tMessageSource&, tPedWastedMessage&) {}
void HandleLocalVehicleRequest(const tMessageSource&, tLocalElementRequest&) {}
void HandleLocalPedRequest(const tMessageSource&, tLocalElementRequest&) {}
void HandleVehicleEngine(const tMessageSource&, tVehicleValueMessage&) {}
void HandleVehicleToggle(const tMessageSource&, tVehicleValueMessage&) {}
void HandlePedFall(const tMessageSource&, tPedFallMessage&) {}
void HandlePedJump(const tMessageSource&, tPedMessage&) {}
void HandlePedCrouch(const tMessageSource&, tPedMessage&) {}
void HandlePedUncrouch(const tMessageSource&, tPedMessage&) {}
void HandlePedRelay128(const tMessageSource&, tPedRelay128Message&) {}
void HandlePickupCollected(const tMessageSource&, tPickupCollectedMessage&) {}
void HandlePedRelay144(const tMessageSource&, tPedByteMessage&) {}
void HandlePedRelay145(const tMessageSource&, tPedByteMessage&) {}
void HandlePedRelay146(const tMessageSource&, tPedBytesMessage&) {}
void HandlePedRelay147(const tMessageSource&, tPedRelay147Message&) {}
void HandlePedRelay148(const tMessageSource&, tPedMessage&) {}
