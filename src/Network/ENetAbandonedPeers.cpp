// Peers that hold a place on the host while nobody answers for them: ENet handshakes left half-open,
// and connections dropped before admission whose other side never acknowledges the drop.
#include "Engine/Limits.h"
#include "Network/ENetSystem.h"

using namespace Ferrox3D;

// ENet keeps a half-open handshake (connect answered, answer never acknowledged) for about 30 s and
// a drop waiting for its acknowledgement for 5 to 30 s, and counts both against the address's
// MAX_PEERS_PER_ADDRESS: an address that abandons 16 handshakes could connect no more for half a
// minute, and abandoned handshakes from many addresses would fill the whole peer table. Neither has
// a live other side worth waiting for longer than the handshake time-out.
void CENetSystem::ForgetAbandonedPeers(std::vector<tNetEvent>& events) {
    auto now = std::chrono::steady_clock::now();
    if (!m_Awaiting || now < m_NextAbandonedScan)
        return;
    m_NextAbandonedScan = now + std::chrono::milliseconds(ABANDONED_PEER_SCAN_MS);
    for (size_t i = 0; i < m_pHost->peerCount; ++i) {
        if (IsAbandoned(m_pHost->peers[i], m_Awaiting[i], now)) {
            Forget(m_pHost->peers[i], m_Awaiting[i], events);
            m_Awaiting[i] = {};
        }
    }
}

// Notes when the peer starts waiting for its other side, forgets the note once the wait is over,
// and tells whether the wait has lasted the handshake time-out (set before the first connection,
// so before any network thread reads it).
bool CENetSystem::IsAbandoned(ENetPeer& peer, tAwaiting& awaiting, std::chrono::steady_clock::time_point now) const {
    if (peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) {
        if (awaiting.m_What != AWAITING_HANDSHAKE || awaiting.m_Key != peer.connectID)
            awaiting = {AWAITING_HANDSHAKE, peer.connectID, now};
    } else if (awaiting.m_What == AWAITING_GOODBYE) {
        bool bStillLeaving = (peer.state == ENET_PEER_STATE_CONNECTED ||
                              peer.state == ENET_PEER_STATE_DISCONNECT_LATER ||
                              peer.state == ENET_PEER_STATE_DISCONNECTING) &&
                             static_cast<uint32_t>(reinterpret_cast<uintptr_t>(peer.data)) == awaiting.m_Key;
        if (!bStillLeaving)
            awaiting = {};  // acknowledged, timed out or reused: ENet reports it as usual
    } else {
        awaiting = {};
    }
    return awaiting.m_What != AWAITING_NOTHING && now - awaiting.m_Since >= m_HandshakeTimeout;
}

// A half-open handshake was never reported, so it goes silently; a dropped connection gets the
// disconnect event ENet would have given at its own time-out.
void CENetSystem::Forget(ENetPeer& peer, const tAwaiting& awaiting, std::vector<tNetEvent>& events) {
    if (awaiting.m_What == AWAITING_GOODBYE) {
        tNetEvent event;
        event.m_Type = ENET_EVENT_TYPE_DISCONNECT;
        event.m_pPeer = &peer;
        event.m_ConnectionId = awaiting.m_Key;
        event.m_Data = 0;
        events.push_back(std::move(event));
        peer.data = nullptr;
    }
    enet_peer_reset(&peer);
}
