// The game server's client record: game D's native session state, the file check and the camera.
#pragma once
#include <array>
#include <cstdint>
#include "Multiplayer/NetMachine.h"
#include "Server/Game/LocalElements.h"

constexpr size_t SESSION_BLOB_CAPACITY = 256;

class CUrboClient : public CNetMachine {
public:
    // Store the session and tell this client to quick-match into it, or to host it.
    void QuickMatch(int32_t mode, int32_t id);
    void HostSession(int32_t mode, int32_t id);
    // Takes the host's session and tells this client to join the host.
    void JoinSession(const CUrboClient& host);

    bool m_bInSession = false;
    int32_t m_SessionMode = -1;
    int32_t m_SessionId = 0;
    bool m_bHasSessionBlob = false;
    size_t m_SessionBlobLength = 0;  // 0 to 255
    std::array<uint8_t, SESSION_BLOB_CAPACITY> m_SessionBlob{};
    bool m_bFilesVerified = false;
    uint32_t m_FileCheckDeadline = 0;  // server milliseconds by which the file check must have passed
    uint8_t m_CameraInterior = 0;
    tLocalElements m_LocalElements;  // shared vehicles and peds this client made

private:
    void SendSession(uint32_t id, int32_t mode, int32_t sessionId, const int32_t* pHostIndex);
};
