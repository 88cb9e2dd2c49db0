// Engine-level server: rules, cvars, command-line overrides, start-up hooks and shutdown request.
#include "Server/BaseServer.h"
#include <arpa/inet.h>
#include <netdb.h>
#include <chrono>
#include <thread>
#include "Engine/CRC32.h"
#include "Engine/Clock.h"
#include "Engine/Log.h"
#include "Multiplayer/HttpRequests.h"
#include "Server/OmbraGameProtocolHandler.h"
#include "Scripting/Library/ScriptLibrary.h"
#include "Scripting/Resource.h"
#include "Scripting/ResourcePaths.h"
#include "Server/Console/ConsoleInput.h"
#include "Server/Console/PerfConsoleCommand.h"
#include "Server/Console/ResourceConsoleCommands.h"
#include "Server/Listing/MasterlistAnnouncer.h"
#include "Server/ServerResourceMgr.h"
#include "Server/ScriptAPI/ServerScripting.h"
#include "Server/Session/ServerSession.h"
#include "Server/RCon/RConServer.h"
#include "Server/Web/HttpServer.h"
#include "Server/World/ServerWorld.h"

using namespace Ferrox3D;

// Members are built in their declaration order, so the scripting root exists before the resource
// manager that takes its CScripting by pointer. The world is made in the body because the perf
// command is given a reference to it. The script root is registered last, once the event handlers,
// resource commands and world are all wired in.
CBaseServer::CBaseServer()
    : m_pScripting(std::make_unique<CServerScripting>(*this)), m_pConsoleInput(std::make_unique<CConsoleInput>()),
      m_pQuery(std::make_unique<COmbraGameProtocolHandler>()),
      m_pMasterlist(std::make_unique<CMasterlistAnnouncer>(*this)),
      m_pSession(std::make_unique<CServerSession>(*this)), m_pHTTPMgr(std::make_unique<CHTTPMgr>()),
      m_pResourceMgr(std::make_unique<CServerResourceMgr>(*this, &m_pScripting->GetScripting())) {
    // Resources share the registries of the script root: a stopping resource takes its commands,
    // timers, key binds and network handlers with it.
    m_pResourceMgr->SetRegistrationRemover([this](CResource* pResource) {
        // Runs for each stopping resource. The HTTP manager is checked because the destructor
        // resets it before any member is destroyed, so a resource stopped after that point only
        // loses its script registrations.
        m_pScripting->RemoveResource(pResource);
        if (m_pHTTPMgr && pResource)
            m_pHTTPMgr->Cancel(pResource);
    });
    // Script event functions work on the registry the resource manager owns, so both sides see one
    // set of handlers.
    m_pScripting->SetEventHandlers(&m_pResourceMgr->GetEventHandlers());
    m_pScripting->GetCommands().SetPassClient(true);
    m_pScripting->GetKeyBinds().SetPassClient(true);
    // consoleCommand from a script runs restricted commands only for privileged resources.
    m_pScripting->GetCommands().SetPrivilegeProc(
        [](CResource* pResource, void*) { return pResource && pResource->IsPrivileged(); }, nullptr);
    // The resource console commands go into the same command table that the console and the remote
    // console run lines through.
    RegisterResourceCommands(m_pScripting->GetCommands(), *m_pResourceMgr);
    m_pWorld = std::make_unique<CServerWorld>(*this);
    // This needs m_pWorld, so it must stay after the world is created.
    RegisterPerfCommand(m_pScripting->GetCommands(), *m_pWorld);
    RegisterScriptRoot();
}

// The generic library, the registries, the XML classes and constants, then the resource functions
// and the server's own: the documentation dump lists them in this order.
void CBaseServer::RegisterScriptRoot() {
    CScripting& scripting = m_pScripting->GetScripting();
    RegisterLibraryFunctions(scripting);
    m_pResourceMgr->GetEventHandlers().RegisterFunctions(&scripting);
    m_pScripting->RegisterRegistryFunctions();
    RegisterXmlClasses(scripting);
    DefineLibraryConstants(*scripting.GetDefineHandlers());
    m_pResourceMgr->RegisterFunctions(&scripting);
    m_pScripting->RegisterNetworkHandlerFunctions();
    m_pScripting->RegisterMessageFunctions();
}

// Requests hold script functions: they go while the script engines still exist.
CBaseServer::~CBaseServer() {
    // The listing connection is stopped first, and the HTTP requests are released before any
    // member is destroyed. The members then go in reverse declaration order, so m_pScripting is
    // destroyed last.
    m_pMasterlist->StopServer();
    m_pHTTPMgr.reset();
}

bool CBaseServer::StartMasterlist() { return m_pMasterlist->StartMasterlist(); }

void CBaseServer::ProcessServerListing(double deltaTime) { m_pMasterlist->Step(deltaTime); }

// Each optional overrides only when the command line gave a valid value. The parser has already
// turned a bad number into nullopt, so the server.xml value stands. noInput and dumpDoc are plain
// flags and are always copied.
void CBaseServer::ApplyCommandLine(const tCommandLine& commandLine) {
    if (commandLine.multithreaded)
        m_bMultithreaded = *commandLine.multithreaded;
    if (commandLine.port)
        m_usPort = *commandLine.port;
    if (commandLine.httpPort)
        m_usHTTPPort = *commandLine.httpPort;
    if (commandLine.rconPort)
        m_usRConPort = *commandLine.rconPort;
    if (commandLine.maxPlayers)
        m_MaxPlayers = *commandLine.maxPlayers;
    if (commandLine.bindIP)
        m_BindIP = *commandLine.bindIP;
    m_bNoInput = commandLine.noInput;
    m_bDumpDoc = commandLine.dumpDoc;
}

// A linear search keeps names unique and positions stable. With rules [(a,1),(b,2)],
// SetRule("a","3") gives [(a,3),(b,2)], and SetRule("c","4") appends at the end.
void CBaseServer::SetRule(const std::string& name, const std::string& value) {
    for (auto& rule : m_Rules) {
        if (rule.first == name) {
            rule.second = value;
            return;
        }
    }
    m_Rules.emplace_back(name, value);
}

// The pointer points into m_Rules, so an append by SetRule can reallocate the vector and leave it
// dangling. It is null when no rule has that exact name.
const std::string* CBaseServer::GetRule(const std::string& name) const {
    for (const auto& rule : m_Rules)
        if (rule.first == name)
            return &rule.second;
    return nullptr;
}

const tConfigVariable* CBaseServer::GetCVar(const char* name) const {
    // This is the same folded key ReadCVars stores under, so a lookup matches a cvar whatever the
    // case of its name.
    auto found = m_ConfigVariables.find(NameKey(name, true));
    return found == m_ConfigVariables.end() ? nullptr : &found->second;
}

// Sets the tick count that the first pass measures its delta from.
void CBaseServer::InitialiseFrameTimer() { m_PreviousTicks = GetClockTicks(); }

bool CBaseServer::ResolveBindAddress() {
    // Cleared first, so an empty bindip or a failure leaves 0, meaning all addresses.
    m_BindAddress = 0;
    if (m_BindIP.empty())
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* pResult = nullptr;
    // Only IPv4 results are requested, and only the first one is used. The address is copied
    // before freeaddrinfo releases the list.
    if (getaddrinfo(m_BindIP.c_str(), nullptr, &hints, &pResult) == 0 && pResult) {
        m_BindAddress = reinterpret_cast<sockaddr_in*>(pResult->ai_addr)->sin_addr.s_addr;
        freeaddrinfo(pResult);
        return true;
    }
    in_addr address{};
    // Reached only when the lookup fails. inet_pton returns 1 only for dotted IPv4 text, so a host
    // name that did not resolve ends here and the start-up step fails.
    if (inet_pton(AF_INET, m_BindIP.c_str(), &address) != 1) {
        LogError("bindip %s is not an IPv4 address or a host name with one", m_BindIP.c_str());
        return false;
    }
    m_BindAddress = address.s_addr;
    return true;
}

// Plain HTTP on the console's port serves the same files as the HTTP port.
bool CBaseServer::StartRemoteConsole() {
    std::string documentRoot = "htdocs";
    // The document root may be rewritten against the resource file system.
    ResolveHtDocs(m_pResourceMgr->GetFileSystem(), documentRoot);
    // The console client is fetched through the lambda on each use, not captured once.
    m_pRConServer = std::make_unique<CRConServer>(m_pScripting->GetCommands(), [this] { return GetConsoleClient(); });
    std::string error;
    if (m_pRConServer->Start(m_BindAddress, m_usRConPort, documentRoot, m_RConPassword, error))
        return true;
    LogError("RCon port %hu: %s", m_usRConPort, error.c_str());
    // Reset on failure, so PollRemoteConsole does nothing for the rest of the run.
    m_pRConServer.reset();
    return false;
}

void CBaseServer::PollRemoteConsole() {
    if (m_pRConServer)
        m_pRConServer->Poll();
}

// Files are served from the folder resources publish into, whatever the working folder.
bool CBaseServer::StartHTTPServer() {
    std::string documentRoot = "htdocs";
    ResolveHtDocs(m_pResourceMgr->GetFileSystem(), documentRoot);
    m_pHttpServer = std::make_unique<CHttpServer>();
    std::string error;
    if (m_pHttpServer->StartServer(m_BindAddress, m_usHTTPPort, documentRoot, error))
        return true;
    LogError("HTTP port %hu: %s", m_usHTTPPort, error.c_str());
    // On failure the server object is dropped, and the step reports false to its caller.
    m_pHttpServer.reset();
    return false;
}

void CBaseServer::RequestShutdown() {
    // The flag is what the loop checks. Signal wakes anything waiting on the quit signal, so a
    // sleeping pass need not run out its wait.
    m_bShutdown = true;
    m_QuitSignal.Signal();
}

uint32_t CBaseServer::Now() const { return GetMillisecondsNow(); }

void CBaseServer::Sleep(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
