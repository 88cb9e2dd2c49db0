// The script events the element messages of clients raise.
#pragma once
#include <cstdint>

namespace Ferrox3D {
class CArgumentArray;
class CNetObjectMgr;
namespace EventHandlers {
class CEventHandlers;
}
}  // namespace Ferrox3D

// Registers the ped, vehicle and pickup events (no source index: they bind to
// no single element).
void CreateGameEvents(Ferrox3D::EventHandlers::CEventHandlers& events);

// Raises the event with the arguments; true when the default may go ahead
// (nobody listens, or no handler prevented it).
bool RaiseGameEvent(Ferrox3D::CNetObjectMgr& manager, const char* name, Ferrox3D::CArgumentArray& arguments);
