// The server's native modules: loaded from the configuration's modules list, from the server folder.
#include "Server/BaseServer.h"
#include "Server/ServerResourceMgr.h"

bool CBaseServer::LoadModules() {
    if (m_bModulesListed)
        m_pResourceMgr->GetModules().Load(m_ModuleList, m_pResourceMgr->GetServerFolder());
    return true;
}
