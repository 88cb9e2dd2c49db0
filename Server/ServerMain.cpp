// Start-up and shutdown sequence of the server process.
#include "Server/ServerMain.h"
#include <curl/curl.h>
#include <cxxabi.h>
#include <enet/enet.h>
#include <sys/utsname.h>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>
#include "Engine/Context.h"
#include "Engine/FileSystem.h"
#include "Engine/Log.h"
#include "Engine/ProductInfo.h"
#include "Server/InterruptHandler.h"
#include "Server/KeyPrompt.h"
#include "Server/ServerResourceMgr.h"
#include "Server/ScriptAPI/ServerScriptAPI.h"
#include "Server/UrboServer.h"
#include "Server/VersionReport.h"

using namespace Ferrox3D;

namespace {

// curl is set up here; both libraries are cleaned up through atexit. atexit handlers run in
// reverse order of registration, so enet_deinitialize runs before curl_global_cleanup.
void InitialiseLibraries() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    atexit(curl_global_cleanup);
    atexit(enet_deinitialize);
}

// The executable's folder, then the built-in archive of game data.
void MountFileSystem(Context& context) {
    // A failed mount is only logged. The file system is still installed, and start-up goes on.
    auto pFileSystem = std::make_unique<CFileSystem>();
    if (!pFileSystem->MountDefaultRoots())
        LogWarn("Neither the executable's folder nor the built-in archive could be mounted");
    context.SetFileSystem(std::move(pFileSystem));
}

void BuildUserAgent(Context& context) {
    // Zero-initialised, so if uname fails the system name and machine fields are empty strings
    // rather than garbage.
    utsname system{};
    uname(&system);
    // snprintf cuts each piece down to fit the 256-byte buffer.
    char piece[256];
    snprintf(piece, sizeof(piece), "%s/%d.%d.%d", ENGINE_NAME, ENGINE_VERSION.m_Major, ENGINE_VERSION.m_Minor,
             ENGINE_VERSION.m_Patch);
    // The user agent is built from three pieces in order: the engine name and version, then the
    // system in brackets, then the server product name and version.
    context.AddUserAgent(piece);
    snprintf(piece, sizeof(piece), " (%s %s)", system.sysname, system.machine);
    context.AddUserAgent(piece);
    snprintf(piece, sizeof(piece), "%s/%s", SERVER_PRODUCT_NAME, SERVER_VERSION_TEXT);
    context.AddUserAgent(piece);
}

bool LoadConfiguration(CUrboServer& server, const tCommandLine& commandLine) {
    CServerConfiguration config;
    // Only the missing and malformed results stop start-up here; LOAD_OK goes on to ParseConfig,
    // whose result decides.
    switch (config.LoadFile(commandLine.configPath.c_str())) {
    case CServerConfiguration::LOAD_MISSING:
        LogError("I can't start because server.xml doesn't exist...");
        return false;
    case CServerConfiguration::LOAD_MALFORMED:
        LogError("I can't start because server.xml failed to parse...");
        return false;
    case CServerConfiguration::LOAD_OK:
        break;
    }
    return server.ParseConfig(config);
}

bool OpenServices(CUrboServer& server) {
    // Resolving the bind address must succeed before the network host is created. A failure of
    // either gives the same message.
    if (!server.ResolveBindAddress() || !server.CreateNetworkHost()) {
        LogError("Failed to start the server!");
        return false;
    }
    Log("Server is now listening on port %hu max players %d...", server.m_usPort, server.m_MaxPlayers);
    // The remote console and the HTTP server start only when enabled. If an enabled one fails to
    // start, the whole start-up fails.
    if (server.m_bRCon && !server.StartRemoteConsole()) {
        LogError("Failed to start the RCon server!");
        return false;
    }
    if (server.m_bHTTPServer && !server.StartHTTPServer()) {
        LogError("Failed to start the HTTP server!");
        return false;
    }
    return true;
}

bool StartServer(CUrboServer& server, const tCommandLine& commandLine) {
    if (!LoadConfiguration(server, commandLine))
        return false;
    // The command line is applied after the configuration file is parsed, so it can change what
    // the file set.
    server.ApplyCommandLine(commandLine);
    Log("Server is starting...");
    Log(server.m_bMultithreaded ? "Multithreading: enabled" : "Multithreading: disabled");
    server.InitialiseFrameTimer();
    if (!OpenServices(server))
        return false;
    // The console client exists before resources start, and the command file runs after them.
    // /dumpdoc and the input thread come last.
    server.CreateConsoleClient();
    server.StartResources();
    server.RunCommandFile();
    if (commandLine.dumpDoc)
        server.ConsoleCommand("/dumpdoc");
    if (!commandLine.noInput)
        server.StartInputThread();
    return true;
}

int RunServer(const tCommandLine& commandLine) {
    auto pServer = std::make_unique<CUrboServer>();
    // The script API and the server events are registered before StartServer, so they exist when
    // StartResources runs.
    RegisterServerScriptAPI(*pServer, *pServer->GetResourceMgr().GetScripting());
    CreateServerEvents(pServer->GetResourceMgr().GetEventHandlers());
    pServer->SetRule("Version", SERVER_VERSION_TEXT);
    InstallInterruptHandler(pServer->GetQuitSignal());
    if (!StartServer(*pServer, commandLine)) {
        // Waits for a key so that a user at the console can read the error before the process
        // exits.
        WaitForKeyPress();
        return EXIT_STATUS_START_FAILED;
    }
    pServer->MainLoop();
    // After the main loop returns, the input thread is released before the shutdown message.
    // Pending console input is discarded after it.
    pServer->ReleaseInputThread();
    Log("Server shutting down...");
    pServer->DiscardConsoleInput();
    return EXIT_STATUS_OK;
}

std::string DemangledName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates with malloc, and free(nullptr) does nothing. When demangling fails,
    // the raw name from the type is used.
    char* pName = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && pName ? pName : type.name();
    free(pName);
    return name;
}

}  // namespace

// Any exception from body is logged with its type. The process then returns
// EXIT_STATUS_START_FAILED, even when the exception came from the main loop.
int RunGuarded(const std::function<int()>& body) {
    try {
        return body();
    } catch (const std::exception& exception) {
        LogError("An unhandled exception of type '%s' occurred: %s", DemangledName(typeid(exception)).c_str(),
                 exception.what());
    } catch (...) {
        LogError("An unhandled exception of unknown type occurred");
    }
    return EXIT_STATUS_START_FAILED;
}

int ServerMain(int argc, char** argv) {
    tCommandLine commandLine = ParseCommandLine(argc, argv);
    // When both the help and version flags are set, help wins. Neither path starts the server.
    if (commandLine.help || commandLine.version) {
        fputs(commandLine.help ? UsageText().c_str() : VersionReport().c_str(), stdout);
        return EXIT_STATUS_OK;
    }
    InitialiseLibraries();
    // The context lives on this stack frame for the whole run. The file system and user agent are
    // set on it before the server is created inside RunGuarded.
    Context context;
    MountFileSystem(context);
    BuildUserAgent(context);
    return RunGuarded([&] { return RunServer(commandLine); });
}
