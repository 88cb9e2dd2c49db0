// Game-level configuration keys and the games table.
#include "Server/UrboServer.h"
#include <strings.h>
#include "Engine/Context.h"
#include "Engine/FileSystem.h"
#include "Engine/Log.h"

using namespace Ferrox3D;

// A linear, case-insensitive scan of GAMES in which rows with a null config text never match. A
// text that matches no row gives -1. GetTablePath has no table for -1, so the vehicle colour step
// then fails the parse.
int FindGameId(const std::string& text) {
    for (const tGameInfo& game : GAMES)
        if (game.m_ConfigText && strcasecmp(text.c_str(), game.m_ConfigText) == 0)
            return game.m_Id;
    return -1;
}


namespace {
using tGameKey = tConfigKey<CUrboServer>;
// Gates the dx_nativemultiplayer row and the game D default of minuteduration.
bool IsGameD(const CUrboServer& server) { return server.m_GameId == GAME_URBO_D; }
}  // namespace

// The function-local static builds the table once and shares it on every call. Rows are read in
// order, and a row with a null name is a step that runs a function instead of reading a key.
// Position therefore matters: the game id step comes first because the header, colour and
// minute-duration rows below depend on m_GameId.
const std::vector<tGameKey>& CUrboServer::GameConfigKeys() {
    using namespace ConfigParsers;
    // Lambdas here reach the protected start-up hooks of the server.
    static const std::vector<tGameKey> keys = {
        // Step: the game id of the engine-level `game` key.
        {nullptr, nullptr, nullptr, {},
         [](CUrboServer& server, const CServerConfiguration&) {
             // m_GameText was filled by the engine-level parse, which ParseConfig runs before
             // these keys.
             server.m_GameId = FindGameId(server.m_GameText);
             return true;
         }},
        {"synclocalentities", "false", &Bool<CUrboServer>, &CUrboServer::m_bSyncLocalEntities},
        {"anticheat", nullptr,
         [](CUrboServer& server, const tGameKey& key, const CServerConfiguration& config) {
             // Each file entry needs both a path and a src attribute. An entry missing either is
             // logged and skipped while the rest are still read. The step returns true regardless,
             // so a bad anticheat entry never stops the parse.
             for (const tConfigElement* pFile : config.GetListEntries(key.m_Name, "file")) {
                 const std::string* pPath = pFile->GetAttribute("path");
                 const std::string* pSrc = pFile->GetAttribute("src");
                 if (!pPath)
                     LogError("Anticheat file in config without path attribute!");
                 else if (!pSrc)
                     LogError("Anticheat file %s in config without src attribute!", pPath->c_str());
                 else
                     server.AddFileToAnticheat(*pPath, *pSrc);
             }
             return true;
         }},
        // Step: the game's enumeration header becomes script constants.
        {nullptr, nullptr, nullptr, {},
         [](CUrboServer& server, const CServerConfiguration&) {
             server.LoadGameHeader();
             return true;
         }},
        {"pickupstreamindistance", "50", &Float<CUrboServer>, &CUrboServer::m_fPickupStreamInDistance},
        {"pickupstreamoutdistance", "100", &Float<CUrboServer>, &CUrboServer::m_fPickupStreamOutDistance},
        {"timesync", "true", &Bool<CUrboServer>, &CUrboServer::m_bTimeSync},
        {"weathersync", "true", &Bool<CUrboServer>, &CUrboServer::m_bWeatherSync},
        {"dx_nativemultiplayer", "true", &Bool<CUrboServer>, &CUrboServer::m_bNativeMultiplayer, nullptr, &IsGameD},
        {"dx_gamemode", "8", &Int<CUrboServer>, &CUrboServer::m_DXGameMode},
        // Step: the game's vehicle colour table; no table, no server.
        {nullptr, nullptr, nullptr, {},
         [](CUrboServer& server, const CServerConfiguration&) {
             // Returning false stops the parse. A game id without a table, including -1 from an
             // unknown game text, therefore keeps the server from starting.
             if (server.LoadVehicleColours())
                 return true;
             LogError("Failed to load vehicle colours!");
             return false;
         }},
        // Game D's minute lasts two by default.
        {"minuteduration", "1", &Float<CUrboServer>, &CUrboServer::m_fMinuteDuration,
         [](CUrboServer& server, const CServerConfiguration& config) {
             // The row has already stored the default 1, and it is replaced with 2.0 only for game
             // D when the key is absent. An explicit value, even "1", stays as written.
             if (IsGameD(server) && !config.GetText("minuteduration"))
                 server.m_fMinuteDuration = 2.0f;
             return true;
         }},
        // Read and kept; nothing depends on them.
        {"planes", "false", &Bool<CUrboServer>, &CUrboServer::m_bPlanes},
        {"trains", "false", &Bool<CUrboServer>, &CUrboServer::m_bTrains},
        {"stuntjumps", "false", &Bool<CUrboServer>, &CUrboServer::m_bStuntJumps},
        {"uniquestuntjumps", "false", &Bool<CUrboServer>, &CUrboServer::m_bUniqueStuntJumps},
        {"gunshops", "false", &Bool<CUrboServer>, &CUrboServer::m_bGunShops},
        {"toiletcamera", "false", &Bool<CUrboServer>, &CUrboServer::m_bToiletCamera},
        {"nametags", "true", &Bool<CUrboServer>, &CUrboServer::m_bNameTags},
        {"dx_episode", "-1", &Int<CUrboServer>, &CUrboServer::m_DXEpisode},
    };
    return keys;
}

// Engine-level keys are read first, and a failure in either stage returns before the world is
// configured. The world must be configured after every key, because it takes the final sync flags,
// game id and minute duration. The test knob runs last, so it replaces the time-out set in the
// constructor.
bool CUrboServer::ParseConfig(CServerConfiguration& config) {
    if (!CBaseServer::ParseConfig(config) || !ReadConfigKeys(*this, config, GameConfigKeys()))
        return false;
    m_pWorld->Configure({m_bTimeSync, m_bWeatherSync, m_GameId}, m_fMinuteDuration);
    ApplyFileCheckTestKnob();
    return true;
}

// A missing context or file system gives false, the same as a game without a table.
bool CUrboServer::LoadVehicleColours() {
    CFileSystem* pFileSystem = g_pContext ? g_pContext->GetFileSystem() : nullptr;
    return pFileSystem && m_VehicleColours.LoadForGame(m_GameId, *pFileSystem);
}
