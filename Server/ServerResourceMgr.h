// The server's resource manager: owns the event registry and the JavaScript, Lua and Squirrel engines, and ties resources to the server.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include <memory>
#include "Engine/ModuleHost.h"
#include "Scripting/EventHandlers.h"
#include "Scripting/ResourceMgr.h"

class CBaseServer;
class CNetMachine;
class CElementManager;
class CJSScripting;
class CLuaScripting;
class CSqScripting;

// The event registry and the languages: a base of the manager so they are made before it and
// destroyed after every resource has stopped.
class CServerScriptEngines {
public:
    // With a null script root the engines make and own one.
    explicit CServerScriptEngines(Ferrox3D::CScripting* pScripting);
    ~CServerScriptEngines();

protected:
    std::unique_ptr<Ferrox3D::CScripting> m_pOwnedScripting;
    Ferrox3D::CScripting* m_pScriptRoot;
    std::unique_ptr<Ferrox3D::CEventHandlers> m_pEventRegistry;
    // Before the languages: the libraries close only after every script object is gone.
    std::unique_ptr<Ferrox3D::CModuleHost> m_pModules;
    std::unique_ptr<CLuaScripting> m_pLua;
    std::unique_ptr<CJSScripting> m_pJS;
    std::unique_ptr<CSqScripting> m_pSquirrel;
};

class CServerResourceMgr : private CServerScriptEngines, public Ferrox3D::CResourceMgr {
public:
    // pScripting is the server's script root (borrowed, outlives the manager; null: the manager owns
    // one). Registers the three languages and hands the event registry to the session layer; the
    // server registers the event and resource script API in its place in the script root.
    CServerResourceMgr(CBaseServer& server, Ferrox3D::CScripting* pScripting);
    ~CServerResourceMgr() override;

    Ferrox3D::CEventHandlers& GetEventHandlers() { return *m_pEventRegistry; }
    // Native modules, loaded while the configuration is read.
    Ferrox3D::CModuleHost& GetModules() { return *m_pModules; }
    // The server folder, ending in "/"; empty when there is no file system.
    std::string GetServerFolder() const;
    // Publishes the script API into every language; false when one cannot.
    bool DefineClasses();
    // Runs queued promise jobs of JavaScript (once per main-loop pass).
    void Checkpoint();
    // Writes the four documentation files under "<server folder>/Documentation"; false when there
    // is no server folder or a file cannot be written.
    bool DumpDocumentation(const std::vector<Ferrox3D::tDocumentedCommand>& commands);
    // The configured start list: privileged flags, then the starts with the summary line.
    void SetPrivileged(const std::string& name, bool privileged);
    void StartConfiguredResources(const std::vector<std::string>& names);

    // Command handlers, timers and key binds live with the server's script registries.
    using RegistrationRemover = std::function<void(Ferrox3D::CResource*)>;
    void SetRegistrationRemover(RegistrationRemover remover) { m_RemoveRegistrations = std::move(remover); }
    void RemoveScriptRegistrations(Ferrox3D::CResource* pResource) override;

    // PACKET_RESOURCE_START with every started resource, in cache order, to a client that joined.
    void SendResourceList(CNetMachine* pClient);
    // A console start, stop or restart: the resource's start (or stop) message to every client.
    void RefreshResourceState(Ferrox3D::CResource* pResource) override;
    // The world whose elements resources own (null: it is gone; resources then touch no element).
    void SetElementManager(CElementManager* pManager) { m_pElements = pManager; }
    // A map file of a starting resource: its vehicles and pickups belong to the resource.
    bool LoadMap(Ferrox3D::CElementChunk* pRoot, Ferrox3D::CResource* pResource) override;
    // A stopping resource takes its registered elements with it (clients are told); its network
    // handlers go with its other script registrations.
    void RemoveThingsAssociatedWithResource(Ferrox3D::CResource* pResource) override;

private:
    CBaseServer& m_Server;
    RegistrationRemover m_RemoveRegistrations;
    CElementManager* m_pElements = nullptr;
};
