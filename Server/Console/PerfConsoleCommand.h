// The operator's perf command: the main loop's and the world's figures of the last ten seconds.
#pragma once

class CServerWorld;
namespace Ferrox3D {
class CCommandHandlers;
}

void RegisterPerfCommand(Ferrox3D::CCommandHandlers& commands, CServerWorld& world);
