// Game D's session orders to one client.
#include "Server/UrboClient.h"
#include "Engine/BinaryIO.h"
#include "Network/Packet.h"

using namespace Ferrox3D;

// The packet body is the mode and session id as 32-bit integers, then the host index only when one
// is given. A quick-match or host order therefore carries two values, and a join order carries
// three.
void CUrboClient::SendSession(uint32_t id, int32_t mode, int32_t sessionId, const int32_t* pHostIndex) {
    Packet packet(id);
    CBinaryWriter writer(&packet);
    writer.WriteInt32(mode);
    writer.WriteInt32(sessionId);
    if (pHostIndex)
        writer.WriteInt32(*pHostIndex);
    SendPacket(&packet);
}

void CUrboClient::QuickMatch(int32_t mode, int32_t id) {
    m_SessionMode = mode;
    m_SessionId = id;
    SendSession(PACKET_QUICK_MATCH, mode, id, nullptr);
}

void CUrboClient::HostSession(int32_t mode, int32_t id) {
    m_SessionMode = mode;
    m_SessionId = id;
    SendSession(PACKET_HOST_SESSION, mode, id, nullptr);
}

// The host's mode and id are copied first, so this client's stored session matches the host's. The
// host index is copied into a local so its address can be passed as the optional third field.
void CUrboClient::JoinSession(const CUrboClient& host) {
    m_SessionMode = host.m_SessionMode;
    m_SessionId = host.m_SessionId;
    int32_t hostIndex = host.GetIndex();
    SendSession(PACKET_JOIN_SESSION, m_SessionMode, m_SessionId, &hostIndex);
}
