// The game server: the game-level configuration keys, the games this server can run, the client
// file check, the shared world state and the per-frame game work.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "Engine/ProductInfo.h"
#include "Server/BaseServer.h"
#include "Server/Game/ClientFileCheck.h"
#include "Server/VehicleColours.h"
#include "Server/World/World.h"

class CUrboClient;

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

    // Client records of the game: CUrboClient.
    CNetMachine* NewMachine() override;
    // Sends the client the file list; it must answer before anything else it sends counts.
    void OnPlayerJoin(CNetMachine* pClient) override;
    // The world state the client needs: minute duration, clock, weather, timer, bridge.
    void OnPlayerJoined(CNetMachine* pClient) override;
    bool HasPassedFileCheck(const CNetMachine& client) const override;

    // Adds a file to the client file check (logged; false when it cannot be read).
    bool AddFileToAnticheat(const std::string& gamePath, const std::string& sourcePath);
    const CClientFileCheck& GetFileCheck() const { return m_FileCheck; }
    // The client's answer to the file check: passes it, or disconnects it with code 14.
    void CheckFileAnswer(CUrboClient& client, const tFileCheckAnswer& answer);
    // How long a client has to answer the file check (the test knob changes it).
    void SetFileCheckTimeout(uint32_t milliseconds) { m_FileCheckTimeoutMs = milliseconds; }

    CWorld& GetWorld() { return *m_pWorld; }

protected:
    // The world's frame, the file check time-outs, then the script event OnProcess.
    void OnProcess(const FrameTimeInfo& frameTime) override;

    // Loads the configured game's vehicle colour table; false when there is none.
    virtual bool LoadVehicleColours();
    // Defines the enumerators of the configured game's header; a game without one, or a header
    // that cannot be opened, defines nothing.
    void LoadGameHeader();

private:
    class CWorldClients;
    void DropLateFileChecks();
    void ApplyFileCheckTestKnob();
    void RaiseProcessEvent(double deltaSeconds);

    CClientFileCheck m_FileCheck;
    uint32_t m_FileCheckTimeoutMs;
    std::unique_ptr<CWorldClients> m_pWorldClients;
    std::unique_ptr<CWorld> m_pWorld;

public:
    int m_GameId = GAME_URBO_A;
    bool m_bSyncLocalEntities = false;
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
