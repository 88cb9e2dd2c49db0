// CBaseServer::ParseConfig: the engine-level keys of server.xml, one table row each.
#include <cstdio>
#include "Engine/CRC32.h"
#include "Engine/Context.h"
#include "Engine/FileLog.h"
#include "Engine/Limits.h"
#include "Engine/Log.h"
#include "Engine/Password.h"
#include "Server/BaseServer.h"

using namespace Ferrox3D;
using namespace ConfigParsers;

namespace {

using tKey = tConfigKey<CBaseServer>;

const char* const DEFAULT_LISTING_HOST = "listing.invalid";

// The words are in the order of eSyncMethod's values 0, 1 and 2.
const char* const SYNC_METHODS[] = {"none", "interval", "replay"};
const tConfigWords SYNC_METHOD_WORDS{SYNC_METHODS, 3, "Invalid syncmethod specified, using interval!"};
const char* const SYNC_PRIORITIES[] = {"immediate", "high", "medium", "low"};
// "low" is at position 3, which matches the default of m_SyncPacketPriority.
const tConfigWords SYNC_PRIORITY_WORDS{SYNC_PRIORITIES, 4, "Invalid syncpriority specified, using low!"};

// The log file opens as soon as its folder is known, so the rest of the parse reaches it.
bool OpenLog(CBaseServer& server, const CServerConfiguration&) {
    // A log that fails to open is only reported, and the parse goes on. With no context, nothing
    // is opened at all.
    if (g_pContext && !g_pContext->OpenLogFile(server.m_LogPath.c_str()))
        LogError("Unable to open the log file in '%s'", server.m_LogPath.c_str());
    return true;
}

bool SetTimestampFormat(CBaseServer& server, const CServerConfiguration& config) {
    if (g_pContext)
        g_pContext->SetLogTimestampFormat(server.m_LogTimestamp.c_str());
    return true;
}

bool CheckMaxPlayers(CBaseServer& server, const CServerConfiguration&) {
    // Both zero and negative counts fail the parse. For example, -5 passes the first test and
    // fails the second.
    if (server.m_MaxPlayers == 0) {
        LogError("The max players should at least be 1!");
        return false;
    }
    if (server.m_MaxPlayers > MAX_PLAYERS_LIMIT || server.m_MaxPlayers < 0) {
        LogError("The max players should not be set to anything more than 127!");
        return false;
    }
    return true;
}

bool CheckRConPort(CBaseServer& server, const CServerConfiguration&) {
    // The ports are compared only when rcon is on, so the default 22000 and 23000 pass, and equal
    // ports with rcon off are allowed.
    if (server.m_bRCon && server.m_usRConPort == server.m_usHTTPPort) {
        LogError("The rconport and httpport cannot match!");
        return false;
    }
    return true;
}

// This is the condition of the rconpassword row. It works because the rcon row comes earlier, so
// m_bRCon has already been parsed.
bool RConEnabled(const CBaseServer& server) { return server.m_bRCon; }

bool CheckStreamInterval(CBaseServer& server, const CServerConfiguration&) {
    // The bounds are inclusive: 500 and 5000 pass, while 499 stops start-up. The default of 1000
    // lies inside.
    if (server.m_usStreamInterval < 500 || server.m_usStreamInterval > 5000) {
        LogError("The streaminterval must be greater than or equal to 500 and less than or equal to 5000!");
        return false;
    }
    return true;
}

bool ReadCVars(CBaseServer& server, const tKey& key, const CServerConfiguration& config) {
    // Each repeated element is handled on its own. One without a name or value is logged and
    // skipped, and the parse never fails here. Names that fold to the same key overwrite, so the
    // last one wins, including its spelling.
    for (const tConfigElement* pCVar : config.GetRepeated(key.m_Name)) {
        const std::string* pName = pCVar->GetAttribute("name");
        const std::string* pValue = pCVar->GetAttribute("value");
        if (!pName)
            LogError("CVar in config without name attribute!");
        else if (!pValue)
            LogError("CVar %s in config without value attribute!", pName->c_str());
        else
            server.m_ConfigVariables[NameKey(*pName, true)] = tConfigVariable{*pName, *pValue};
    }
    return true;
}

bool ReadRules(CBaseServer& server, const tKey& key, const CServerConfiguration& config) {
    // This goes through SetRule, so a repeated name keeps its first position but takes the value
    // of its last element.
    for (const tConfigElement* pRule : config.GetRepeated(key.m_Name)) {
        const std::string* pName = pRule->GetAttribute("name");
        const std::string* pValue = pRule->GetAttribute("value");
        if (!pName)
            LogError("Rule in config without name attribute!");
        else if (!pValue)
            LogError("Rule %s in config without value attribute!", pName->c_str());
        else
            server.SetRule(*pName, *pValue);
    }
    return true;
}

}  // namespace

// The table is built once, on the first call, as a function-local static. Rows run top to bottom,
// and later rows depend on earlier ones: logpath opens the log before the other keys are read,
// rcon comes before rconpassword, and modules come before the class step, which comes before
// resources.
const std::vector<tKey>& CBaseServer::ConfigKeys() {
    // Lambdas here reach the protected start-up hooks of the server.
    static const std::vector<tKey> keys = {
        {"logpath", "", &ShortText<CBaseServer>, &CBaseServer::m_LogPath, &OpenLog},
        {"logtimestamp", LOG_DEFAULT_TIMESTAMP_FORMAT, &ShortText<CBaseServer>, &CBaseServer::m_LogTimestamp,
         &SetTimestampFormat},
        {"bindip", "", &ShortText<CBaseServer>, &CBaseServer::m_BindIP},
        {"servername", "", &ShortText<CBaseServer>, &CBaseServer::m_ServerName},
        {"gamemode", "", &ShortText<CBaseServer>, &CBaseServer::m_GameMode},
        {"serverlistingurl", DEFAULT_LISTING_HOST, &ShortText<CBaseServer>, &CBaseServer::m_ServerListingURL},
        {"serverbrowser", "false", &Bool<CBaseServer>, &CBaseServer::m_bServerBrowser},
        {"maxplayers", "32", &Int<CBaseServer>, &CBaseServer::m_MaxPlayers, &CheckMaxPlayers},
        {"serverquery", "true", &Bool<CBaseServer>, &CBaseServer::m_bServerQuery},
        {"port", "22000", &UInt16<CBaseServer>, &CBaseServer::m_usPort},
        {"httpport", "22000", &UInt16<CBaseServer>, &CBaseServer::m_usHTTPPort},
        {"httpurl", "", &Text<CBaseServer>, &CBaseServer::m_HTTPUrl},
        {"rconport", "23000", &UInt16<CBaseServer>, &CBaseServer::m_usRConPort},
        {"httpserver", "true", &Bool<CBaseServer>, &CBaseServer::m_bHTTPServer},
        {"rcon", "false", &Bool<CBaseServer>, &CBaseServer::m_bRCon, &CheckRConPort},
        {"rconpassword", nullptr,
         [](CBaseServer& server, const tKey& key, const CServerConfiguration& config) {
             // This row has no field. The lambda writes the record itself, and the row is read
             // only while RConEnabled holds.
             return server.ReadPassword(config, key.m_Name, server.m_RConPassword);
         },
         {}, nullptr, &RConEnabled},
        {"syncinterval", "30", &UInt16<CBaseServer>, &CBaseServer::m_usSyncInterval},
        {"waiteventtimeout", "5", &Int<CBaseServer>, &CBaseServer::m_WaitEventTimeout},
        {"syncmethod", "interval", &Word<CBaseServer>, &CBaseServer::m_SyncMethod, nullptr, nullptr,
         &SYNC_METHOD_WORDS},
        {"syncpacketpriority", "low", &Word<CBaseServer>, &CBaseServer::m_SyncPacketPriority, nullptr, nullptr,
         &SYNC_PRIORITY_WORDS},
        {"syncpacketreliable", "false", &Bool<CBaseServer>, &CBaseServer::m_bSyncPacketReliable},
        {"syncpacketunsequenced", "false", &Bool<CBaseServer>, &CBaseServer::m_bSyncPacketUnsequenced},
        {"duplicatenames", "false", &Bool<CBaseServer>, &CBaseServer::m_bDuplicateNames},
        {"multithreaded", "false", &Bool<CBaseServer>, &CBaseServer::m_bMultithreaded},
        {"minclientversion", "1.0.0.0", &Version<CBaseServer>, &CBaseServer::m_MinClientVersion},
        {"password", nullptr,
         [](CBaseServer& server, const tKey& key, const CServerConfiguration& config) {
             // This is read whether or not a password is given. A missing or empty key just leaves
             // an empty record.
             return server.ReadPassword(config, key.m_Name, server.m_Password);
         }},
        {"modules", nullptr,
         [](CBaseServer& server, const tKey& key, const CServerConfiguration& config) {
             // True whenever the key exists, even with no module entries. An entry without src is
             // stored as nullopt, so the list keeps its positions.
             server.m_bModulesListed = config.FindKey(key.m_Name) != nullptr;
             for (const tConfigElement* pModule : config.GetListEntries(key.m_Name, "module")) {
                 const std::string* pSrc = pModule->GetAttribute("src");
                 server.m_ModuleList.push_back(pSrc ? std::optional<std::string>(*pSrc) : std::nullopt);
             }
             return true;
         },
         {}, [](CBaseServer& server, const CServerConfiguration&) { return server.LoadModules(); }},
        // Step: the script engines define their classes (modules may have added some), then the
        // resource folder is scanned, so that the resource list below can find its resources.
        {nullptr, nullptr, nullptr, {},
         [](CBaseServer& server, const CServerConfiguration&) {
             // A class definition failure stops the parse before the resource folder is scanned.
             if (!server.DefineScriptClasses()) {
                 LogError("Unable to define all classes");
                 return false;
             }
             server.RescanResources();
             return true;
         }},
        {"resources", nullptr,
         [](CBaseServer& server, const tKey& key, const CServerConfiguration& config) {
             // Each entry passes through AddResourceEntry, which skips any entry without src.
             for (const tConfigElement* pResource : config.GetListEntries(key.m_Name, "resource"))
                 server.AddResourceEntry(*pResource);
             return true;
         }},
        {"cvar", nullptr, &ReadCVars},
        {"rule", nullptr, &ReadRules},
        {"game", DEFAULT_GAME_TEXT, &Text<CBaseServer>, &CBaseServer::m_GameText},
        {"streamindistance", "100", &Float<CBaseServer>, &CBaseServer::m_fStreamInDistance},
        {"streamoutdistance", "200", &Float<CBaseServer>, &CBaseServer::m_fStreamOutDistance},
        {"streaminterval", "1000", &UInt16<CBaseServer>, &CBaseServer::m_usStreamInterval, &CheckStreamInterval},
    };
    return keys;
}

// The rows are applied in table order, and the parse stops at the first row that fails.
bool CBaseServer::ParseConfig(CServerConfiguration& config) { return ReadConfigKeys(*this, config, ConfigKeys()); }

// An entry without src is skipped; privileged is exact text like every boolean, anything else
// leaves the resource's flag as it is.
void CBaseServer::AddResourceEntry(const tConfigElement& entry) {
    const std::string* pSrc = entry.GetAttribute("src");
    if (!pSrc)
        return;
    // No duplicates are removed: the same src listed twice is appended twice, in configuration
    // order.
    m_ResourceStartList.push_back(*pSrc);
    if (const std::string* pPrivileged = entry.GetAttribute("privileged")) {
        if (*pPrivileged == "true" || *pPrivileged == "1")
            SetResourcePrivileged(*pSrc, true);
        else if (*pPrivileged == "false" || *pPrivileged == "0")
            SetResourcePrivileged(*pSrc, false);
    }
}

// Keeps only a password record of a non-empty text; false when no record can be made.
bool CBaseServer::ReadPassword(const CServerConfiguration& config, const char* key, std::string& record) {
    // Cleared first, so no earlier record survives a missing or empty key.
    record.clear();
    const std::string* pText = config.GetText(key);
    if (!pText || pText->empty())
        return true;
    if (MakePasswordRecord(pText->c_str(), record))
        return true;
    // Never a salt from a predictable source: without secure random bytes the server does not start.
    LogError("Unable to protect the %s: the secure random source failed", key);
    return false;
}
