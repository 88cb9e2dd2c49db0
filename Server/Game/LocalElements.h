// Client-created vehicles and peds: what a client's request may carry, the room a spawned vehicle
// needs, and the shared element the request becomes. Takes the world's manager and the requester,
// so the in-process tests drive it without a server.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>
#include "Engine/ObjectModel.h"
#include "Multiplayer/GameMessages.h"
#include "Multiplayer/NetObject.h"

class CElementManager;
class CNetMachine;

// The shared elements a client made that are still registered; kept on the client's record.
using tLocalElements = std::vector<Ferrox3D::Weak<Ferrox3D::CNetObject>>;

// Turns the request into a shared element of the type (ELEMENT_VEHICLE or ELEMENT_PED) and calls
// answer with its id, or with -1 when it is refused. After the answer the requester holds the
// element and syncs it. Refused: a requester that has not joined or has MAX_LOCAL_ELEMENTS_PER_CLIENT
// elements already; records that are short, long (MAX_LOCAL_ELEMENT_RECORDS at most) or invalid; a record that names a parent, a name,
// element data or a vehicle the requester does not have; a vehicle spawned in (create byte 1 or
// 3) closer than LOCAL_VEHICLE_CLEARANCE to an entity; a world without a free slot.
void CreateLocalElement(CElementManager& manager, CNetMachine& requester, int32_t type,
                        const tLocalElementRequest& request, tLocalElements& owned,
                        const std::function<void(int32_t id)>& answer);
