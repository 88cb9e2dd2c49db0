// The perf command as a restricted console command handler without a resource.
#include "Server/Console/PerfConsoleCommand.h"
#include "Engine/Logger.h"
#include "Scripting/CommandHandlers.h"
#include "Server/World/ServerWorld.h"

using namespace Ferrox3D;

namespace {

class CPerfCommand : public CCommandHandler {
public:
    explicit CPerfCommand(CServerWorld& world) : m_World(world) {}
    // Ignores its name, parameters and caller, and logs each line of the world's report at info
    // level through the handler table's logger.
    void Execute(const char*, const char*, CBaseObject*) override {
        for (const std::string& line : m_World.ReportPerf())
            GetTable()->GetLogger()->Log(LOGTYPE_INFO, line.c_str());
    }

private:
    CServerWorld& m_World;
};

}  // namespace

// The handler keeps a reference to the world, so the world has to outlive the command table that
// holds it.
void RegisterPerfCommand(CCommandHandlers& commands, CServerWorld& world) {
    commands.AddCommandHandler(new CPerfCommand(world), "perf");
}
