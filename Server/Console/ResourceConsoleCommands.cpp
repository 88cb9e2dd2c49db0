// The resource commands as restricted console command handlers without a resource.
#include "Server/Console/ResourceConsoleCommands.h"
#include <functional>
#include <utility>
#include <vector>
#include "Engine/Log.h"
#include "Scripting/CommandHandlers.h"
#include "Server/ServerResourceMgr.h"

using namespace Ferrox3D;

namespace {

using CommandAction = std::function<void(const char* parameters)>;

// One handler class serves every resource command; what it does lives entirely in the stored
// action.
class CResourceCommandHandler : public CCommandHandler {
public:
    explicit CResourceCommandHandler(CommandAction action) : m_Action(std::move(action)) {}
    void Execute(const char*, const char* parameters, CBaseObject*) override { m_Action(parameters); }

private:
    CommandAction m_Action;
};

// Built when dumpdoc runs, so it lists every handler the table holds at that moment, in the
// table's own order.
std::vector<tDocumentedCommand> DocumentedCommands(const CCommandHandlers& commands) {
    std::vector<tDocumentedCommand> documented;
    commands.ForEachHandler([&](const CCommandHandler& handler) {
        documented.push_back(tDocumentedCommand{handler.GetName(), handler.GetKey()});
    });
    return documented;
}

}  // namespace

void RegisterResourceCommands(CCommandHandlers& commands, CServerResourceMgr& resources) {
    // Each command gets its own heap-allocated handler, handed to the table under the given name.
    auto add = [&](const char* name, CommandAction action) {
        commands.AddCommandHandler(new CResourceCommandHandler(std::move(action)), name);
    };
    // start, stop and restart pass the parameter text on as the resource name; stopall and refresh
    // ignore it.
    add("start", [&resources](const char* name) { resources.CommandStart(name); });
    add("stop", [&resources](const char* name) { resources.CommandStop(name); });
    add("restart", [&resources](const char* name) { resources.CommandRestart(name); });
    add("stopall", [&resources](const char*) { resources.CommandStopAll(); });
    add("refresh", [&resources](const char*) { resources.RefreshResources(true); });
    // The lambda holds the table and the resource manager by reference, so both have to outlive
    // these handlers; only a successful dump is logged.
    add("dumpdoc", [&resources, &commands](const char*) {
        if (resources.DumpDocumentation(DocumentedCommands(commands)))
            Log("Documentation dumped");
    });
}
