// The server's resource manager: script engines, the event registry and the documentation dump.
#include "Server/ServerResourceMgr.h"
#include "Engine/Context.h"
#include "Engine/ElementChunk.h"
#include "Engine/FileSystem.h"
#include "JSScripting/JSScripting.h"
#include "LuaScripting/LuaScripting.h"
#include "Multiplayer/NetMachine.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Multiplayer/ResourcePackets.h"
#include "Scripting/DocumentationDump.h"
#include "SquirrelScripting/SqScripting.h"
#include "Server/BaseServer.h"
#include "Server/Elements/ElementManager.h"
#include "Server/Session/ServerSession.h"
#include "Server/World/MapLoader.h"

using namespace Ferrox3D;

namespace {
// Gives a null file system when no global context exists.
CFileSystem* ContextFileSystem() { return g_pContext ? g_pContext->GetFileSystem() : nullptr; }
}  // namespace

// Members are initialised in declaration order: the owned root first, then m_pScriptRoot, which
// can therefore use m_pOwnedScripting.get(). Then come the event registry, the modules and the
// three languages, all built on that root.
CServerScriptEngines::CServerScriptEngines(CScripting* pScripting)
    : m_pOwnedScripting(pScripting ? nullptr : std::make_unique<CScripting>()),
      m_pScriptRoot(pScripting ? pScripting : m_pOwnedScripting.get()),
      m_pEventRegistry(std::make_unique<CEventHandlers>()),
      m_pModules(std::make_unique<CModuleHost>(m_pScriptRoot)),
      m_pLua(std::make_unique<CLuaScripting>(m_pScriptRoot)),
      m_pJS(std::make_unique<CJSScripting>(m_pScriptRoot)),
      m_pSquirrel(std::make_unique<CSqScripting>(m_pScriptRoot)) {
    // Reflection functions are registered only on a root the engines made themselves; a borrowed
    // root is left as it is.
    if (m_pOwnedScripting)
        m_pOwnedScripting->RegisterReflectionFunctions();
    m_pScriptRoot->AddVM("SpiderMonkey", m_pJS.get());
    m_pScriptRoot->AddVM("Lua", m_pLua.get());
    m_pScriptRoot->AddVM("Squirrel", m_pSquirrel.get());
}

// The languages go first, releasing every object a module made (its destructor hooks still find
// the module's code); only then are the libraries closed.
CServerScriptEngines::~CServerScriptEngines() {
    // Reset explicitly: Squirrel, JavaScript and Lua first, then the module host. The event
    // registry and any owned root go afterwards, through member destruction.
    m_pSquirrel.reset();
    m_pJS.reset();
    m_pLua.reset();
    m_pModules.reset();
}

// CServerScriptEngines is listed first among the bases, so it is built first. m_pScriptRoot and
// m_pEventRegistry therefore exist when CResourceMgr receives them.
CServerResourceMgr::CServerResourceMgr(CBaseServer& server, CScripting* pScripting)
    : CServerScriptEngines(pScripting),
      CResourceMgr(ContextFileSystem(), m_pScriptRoot, m_pEventRegistry.get()),
      m_Server(server) {
    // From here the session raises its events into this manager's registry. The destructor takes
    // it back.
    m_Server.GetSession().SetEventHandlers(m_pEventRegistry.get());
}

// Resources stop while the languages and the event registry still exist; the session raises no
// event into the registry once it is gone.
CServerResourceMgr::~CServerResourceMgr() {
    // This body runs before either base is destroyed. Resources and module registrations are gone
    // before the engines reset their languages.
    ClearAllResources();
    m_pModules->UnregisterAll();
    m_Server.GetSession().SetEventHandlers(nullptr);
}

std::string CServerResourceMgr::GetServerFolder() const {
    // Uses the manager's own file system, falling back to the context's.
    CFileSystem* pFileSystem = GetFileSystem() ? GetFileSystem() : ContextFileSystem();
    std::string base;
    // ResolvePath fills base. With no file system, or when resolving fails, the result is empty.
    return pFileSystem && pFileSystem->ResolvePath(base) ? base : std::string();
}

void CServerResourceMgr::SetPrivileged(const std::string& name, bool privileged) {
    // A name that matches no resource is ignored.
    if (CResource* pResource = FindResourceByName(name.c_str()))
        pResource->SetPrivileged(privileged);
}

void CServerResourceMgr::StartConfiguredResources(const std::vector<std::string>& names) {
    // Every name is queued first, then all are started in one call.
    for (const std::string& name : names)
        QueueResourceStart(name);
    StartQueuedResources();
}

bool CServerResourceMgr::DefineClasses() {
    // A manager created without a file system takes the context's the first time classes are
    // defined.
    if (!GetFileSystem())
        SetFileSystem(ContextFileSystem());
    return GetScripting()->DefineAllClasses();
}

void CServerResourceMgr::Checkpoint() { m_pJS->Checkpoint(); }

void CServerResourceMgr::RemoveScriptRegistrations(CResource* pResource) {
    // Without a remover set, nothing is removed.
    if (m_RemoveRegistrations)
        m_RemoveRegistrations(pResource);
}

bool CServerResourceMgr::LoadMap(CElementChunk* pRoot, CResource* pResource) {
    // Elements are loaded only while an element manager is set, and the result is true either way,
    // so a map never fails a start here.
    if (pRoot && m_pElements)
        LoadMapElements(*m_pElements, *pRoot, pResource);
    return true;
}

// Forced: a destroy handler cannot keep an element of a resource that is going. The list holds its
// elements: destroying one may destroy others of it (children, peds in a vehicle) before their turn.
void CServerResourceMgr::RemoveThingsAssociatedWithResource(CResource* pResource) {
    if (!m_pElements || !pResource)
        return;
    // Only elements whose resource is the stopping one are collected, before any is destroyed.
    std::vector<Strong<CNetObject>> elements;
    for (CNetObject* pElement : m_pElements->FindByType(ELEMENT_ELEMENT))
        if (pElement->GetResource() == pResource)
            elements.emplace_back(pElement);
    for (const Strong<CNetObject>& pElement : elements)
        m_pElements->DestroyObject(pElement.Get(), true, true);
}

bool CServerResourceMgr::DumpDocumentation(const std::vector<tDocumentedCommand>& commands) {
    std::string base;
    // False without a file system or a resolvable base path; then nothing is written.
    if (!GetFileSystem() || !GetFileSystem()->ResolvePath(base))
        return false;
    // base comes from ResolvePath, so the folder name is appended directly to it.
    return Ferrox3D::DumpDocumentation(base + "Documentation", GetScripting(), m_pEventRegistry.get(), commands);
}

void CServerResourceMgr::SendResourceList(CNetMachine* pClient) {
    // Only started resources are listed, in the order GetResources returns them.
    std::vector<CResource*> started;
    for (CResource* pResource : GetResources())
        if (pResource->IsStarted())
            started.push_back(pResource);
    for (const auto& pPacket : BuildResourceStartPackets(started))
        pClient->SendPacket(pPacket.get(), PRIORITY_LOW, PACKET_FLAG_RELIABLE, PACKET_CHANNEL_MESSAGES);
}

void CServerResourceMgr::RefreshResourceState(CResource* pResource) {
    CServerSession& session = m_Server.GetSession();
    // A resource that is not started sends one stop packet to everyone. A started one sends start
    // packets built for that resource alone.
    if (!pResource->IsStarted()) {
        session.SendToEveryone(*BuildResourceStopPacket(*pResource));
        return;
    }
    for (const auto& pPacket : BuildResourceStartPackets({pResource}))
        session.SendToEveryone(*pPacket);
}

