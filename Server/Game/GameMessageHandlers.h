// Handlers of the game-layer messages clients send; each runs only after its reader accepted every
// field (rows of the client message table in Server/Session/ClientMessages.cpp).
#pragma once
#include "Multiplayer/GameMessages.h"
#include "Server/Session/ClientMessages.h"

// Game D's native sessions, the camera and the file check.
void HandleNativeRelay(const tMessageSource& source, tNativeRelayMessage& message);
void HandleSessionState(const tMessageSource& source, tSessionStateMessage& message);
void HandleQuickMatchRequest(const tMessageSource& source, tSessionIdMessage& message);
void HandleSessionBlob(const tMessageSource& source, tSessionBlobMessage& message);
void HandleSessionBlobRequest(const tMessageSource& source, tClientIndexMessage& message);
void HandleSessionJoined(const tMessageSource& source, tSessionIdMessage& message);
void HandleCameraInterior(const tMessageSource& source, tCameraInteriorMessage& message);
void HandleFileCheck(const tMessageSource& source, tFileCheckAnswer& message);

// Messages about peds, vehicles and pickups: the sender's right over the element, the script event
// and the relay (Server/Game/ElementMessages.h); client-created elements (Server/Game/LocalElements.h).
void HandlePedVehicleAction(const tMessageSource& source, tPedVehicleActionMessage& message);
void HandlePedWasted(const tMessageSource& source, tPedWastedMessage& message);
void HandleLocalVehicleRequest(const tMessageSource& source, tLocalElementRequest& message);
void HandleLocalPedRequest(const tMessageSource& source, tLocalElementRequest& message);
void HandleVehicleEngine(const tMessageSource& source, tVehicleValueMessage& message);
void HandleVehicleToggle(const tMessageSource& source, tVehicleValueMessage& message);
void HandlePedFall(const tMessageSource& source, tPedFallMessage& message);
void HandlePedJump(const tMessageSource& source, tPedMessage& message);
void HandlePedCrouch(const tMessageSource& source, tPedMessage& message);
void HandlePedUncrouch(const tMessageSource& source, tPedMessage& message);
void HandlePedRelay128(const tMessageSource& source, tPedRelay128Message& message);
void HandlePickupCollected(const tMessageSource& source, tPickupCollectedMessage& message);
void HandlePedRelay144(const tMessageSource& source, tPedByteMessage& message);
void HandlePedRelay145(const tMessageSource& source, tPedByteMessage& message);
void HandlePedRelay146(const tMessageSource& source, tPedBytesMessage& message);
void HandlePedRelay147(const tMessageSource& source, tPedRelay147Message& message);
void HandlePedRelay148(const tMessageSource& source, tPedMessage& message);
