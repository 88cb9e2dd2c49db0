// The intercept: raw FF FF datagrams bypass ENet (the query protocol), test faults apply first, and
// every other datagram gets the limits of the peer it is addressed to.
#include "Engine/Limits.h"
#include "Engine/Log.h"
#include "Network/ENetSystem.h"

using namespace Ferrox3D;

namespace {

// The transport whose host this thread is servicing right now; the intercept finds it here.
thread_local CENetSystem* t_pServicing = nullptr;

// The peer a datagram is addressed to, from ENet's clear-text header (never compressed).
size_t AddressedPeer(const ENetHost* pHost) {
    uint16_t peerId = static_cast<uint16_t>((pHost->receivedData[0] << 8) | pHost->receivedData[1]);
    return peerId & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
}

class CENetSocket : public CNetSocket {
public:
    explicit CENetSocket(ENetHost* pHost) : m_pHost(pHost) {}
    const uint8_t* GetData(size_t& length) override {
        length = m_pHost->receivedDataLength;
        return m_pHost->receivedData;
    }
    bool Send(const Packet& packet) override { return SendBytes(packet.GetBytes(), packet.GetSize()); }
    bool SendBytes(const uint8_t* pData, size_t length) override {
        ENetBuffer buffer;
        buffer.data = const_cast<uint8_t*>(pData);
        buffer.dataLength = length;
        return enet_socket_send(m_pHost->socket, &m_pHost->receivedAddress, &buffer, 1) >= 0;
    }
    uint32_t GetSourceHost() const override { return m_pHost->receivedAddress.host; }

private:
    ENetHost* m_pHost;
};

}  // namespace

int CENetSystem::InterceptDatagram(ENetHost* pHost, ENetEvent* pEvent) {
    CENetSystem* pSystem = t_pServicing;
    if (!pSystem)
        return 0;
    if (pSystem->m_pFaultInjector && pSystem->m_pFaultInjector->Intercept(pHost))
        return 1;
    if (pHost->receivedDataLength < 2 || pHost->receivedData[0] != 0xFF || pHost->receivedData[1] != 0xFF) {
        pSystem->ApplyPeerLimits(pHost);
        return 0;
    }
    CENetSocket socket(pHost);
    try {
        return pSystem->m_pSink->ReceiveDatagram(&socket) ? 1 : 0;
    } catch (const std::exception& e) {
        LogError("Raw datagram handler failed: %s", e.what());
    } catch (...) {
        LogError("Raw datagram handler failed");
    }
    return 1;
}

void CENetSystem::ApplyPeerLimits(ENetHost* pHost) const {
    bool bAdmitted = false;
    if (pHost->receivedDataLength >= 2) {
        size_t index = AddressedPeer(pHost);
        if (index < pHost->peerCount) {
            auto connectionId = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pHost->peers[index].data));
            bAdmitted = connectionId != 0 && m_AdmittedConnection[index].load() == connectionId;
        }
    }
    pHost->maximumPacketSize = bAdmitted ? MAX_INCOMING_PACKET : MAX_PENDING_PEER_PACKET;
    pHost->maximumWaitingData = bAdmitted ? MAX_PEER_WAITING_DATA : MAX_PENDING_PEER_WAITING_DATA;
}

// ENet would otherwise accept 32 MiB messages and buffer as much per peer; the same limit also
// bounds what we send.
void CENetSystem::RestoreHostLimits() {
    m_pHost->maximumPacketSize = MAX_INCOMING_PACKET;
    m_pHost->maximumWaitingData = MAX_PEER_WAITING_DATA;
}

void CENetSystem::ServiceHost(std::vector<tNetEvent>& events) {
    if (!m_pHost)
        return;
    t_pServicing = this;
    if (m_pFaultInjector)
        m_pFaultInjector->ReleaseDue();
    ENetEvent event;
    while (events.size() < MAX_NET_EVENTS_PER_PASS && enet_host_service(m_pHost.get(), &event, 0) > 0)
        events.push_back(TakeEvent(event));
    ForgetAbandonedPeers(events);
    t_pServicing = nullptr;
    RestoreHostLimits();
}
