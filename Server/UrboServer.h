// The game server: the game-level configuration keys and the games this server can run.
#pragma once
#include <string>
#include <vector>
#include "Engine/ProductInfo.h"
#include "Server/BaseServer.h"
#include "Server/VehicleColours.h"

struct tAntiCheatFile {
    std::string m_Path;
    std::string m_Src;
};

// The id clients must announce for a game text (case-insensitive), or -1.
int FindGameId(const std::string& text);

class CUrboServer : public CBaseServer {
public:
    CUrboServer();
    ~CUrboServer() override;

    // The engine-level keys first; then the game-level ones.
    bool ParseConfig(CServerConfiguration& config) override;
    // The game-level keys of server.xml, one row each, in the order the parse reads them.
    static const std::vector<tConfigKey<CUrboServer>>& GameConfigKeys();

protected:
    // Loads the configured game's vehicle colour table; false when there is none.
    virtual bool LoadVehicleColours();
    // Defines the enumerators of the configured game's header; a game without one, or a header
    // that cannot be opened, defines nothing.
    void LoadGameHeader();

public:
    int m_GameId = GAME_URBO_A;
    bool m_bSyncLocalEntities = false;
    std::vector<tAntiCheatFile> m_AntiCheatFiles;
    float m_fPickupStreamInDistance = 50.0f;
    float m_fPickupStreamOutDistance = 100.0f;
    bool m_bTimeSync = true;
    bool m_bWeatherSync = true;
    bool m_bNativeMultiplayer = false;
    int m_DXGameMode = 8;
    float m_fMinuteDuration = 1.0f;
    // Read and kept; nothing depends on them.
    bool m_bPlanes = false, m_bTrains = false, m_bStuntJumps = false, m_bUniqueStuntJumps = false;
    bool m_bGunShops = false, m_bToiletCamera = false, m_bNameTags = true;
    int m_DXEpisode = -1;
    CVehicleColours m_VehicleColours;
};
