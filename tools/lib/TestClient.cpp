// The test client's ENet connection: connecting, servicing, sending and recording what arrives.
#include "TestClient.h"
#include <chrono>
#include <thread>
#include "Engine/Limits.h"
#include "Engine/Stream.h"
#include "Network/NetCompatibilityShim.h"
#include "Network/Packet.h"

using namespace Ferrox3D;

namespace TestClient {

namespace {
// Both the host and the connect request use this count.
constexpr size_t CLIENT_CHANNELS = 3;  // messages, element sync, native relays

// The fault injector of the client whose host this thread is servicing right now.
thread_local CDatagramFaultInjector* t_pFaults = nullptr;

// ENet's intercept hook gets no per-client context, so it finds this client's injector through the
// thread-local pointer. Returning 1 tells ENet that the datagram was consumed.
int InterceptWithFaults(ENetHost* pHost, ENetEvent*) {
    return t_pFaults && t_pFaults->Intercept(pHost) ? 1 : 0;
}
}  // namespace

CTestClient::CTestClient() = default;

bool CTestClient::Open(const char* host, uint16_t port) {
    if (!m_Library.IsReady())
        return false;
    ENetAddress local{};
    // Without a local address, ENet binds any address. A given address that fails to parse aborts
    // Open.
    if (!m_LocalAddress.empty() && enet_address_set_host_ip(&local, m_LocalAddress.c_str()) != 0)
        return false;
    m_pHost.reset(enet_host_create(m_LocalAddress.empty() ? nullptr : &local, 1, CLIENT_CHANNELS, 0, 0));
    if (!m_pHost || enet_host_compress_with_range_coder(m_pHost.get()) != 0)
        return false;
    // The injector is attached before connecting, so the server's very first datagrams are already
    // subject to the faults.
    if (m_Faults.IsActive()) {
        m_pFaultInjector = std::make_unique<CDatagramFaultInjector>(m_Faults);
        if (!m_pFaultInjector->Attach(m_pHost.get()))
            return false;
        m_pHost->intercept = &InterceptWithFaults;
    }
    ENetAddress address;
    address.port = port;
    if (enet_address_set_host(&address, host) != 0)
        return false;
    // This only queues the connect. The connect event arrives through Service.
    m_pPeer = enet_host_connect(m_pHost.get(), &address, CLIENT_CHANNELS, 0);
    return m_pPeer != nullptr;
}

bool CTestClient::Connect(const char* host, uint16_t port, uint32_t timeoutMs) {
    // Connect gives true only if the connect event came. A disconnect also ends the wait, but then
    // it gives false.
    return Open(host, port) && WaitFor([this] { return m_bConnected || m_bDisconnected; }, timeoutMs) &&
           m_bConnected;
}

void CTestClient::Service(uint32_t timeoutMs) {
    if (!m_pHost)
        return;
    if (m_pFaultInjector)
        m_pFaultInjector->ReleaseDue();
    ENetEvent event;
    // The first call may wait up to timeoutMs. The later calls use 0, so every event already
    // queued is drained without blocking.
    t_pFaults = m_pFaultInjector.get();
    int result = enet_host_service(m_pHost.get(), &event, timeoutMs);
    while (result > 0) {
        // A hook may service another client on this thread, which sets and then clears the
        // pointer. Restoring it afterwards brings this client's injector back.
        t_pFaults = nullptr;  // a handler may service another client
        HandleEvent(event);
        t_pFaults = m_pFaultInjector.get();
        result = enet_host_service(m_pHost.get(), &event, 0);
    }
    t_pFaults = nullptr;
}

void CTestClient::HandleEvent(ENetEvent& event) {
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
        m_bConnected = true;
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        m_bConnected = false;
        m_bDisconnected = true;
        m_DisconnectData = event.data;
        // Nulling the peer makes Send, SendDatagram and Abandon do nothing after a disconnect.
        m_pPeer = nullptr;
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        Receive(event);
        enet_packet_destroy(event.packet);
        break;
    default:
        break;
    }
}

void CTestClient::Receive(const ENetEvent& event) {
    const uint8_t* pData = event.packet->data;
    const size_t size = event.packet->dataLength;
    CMemoryStream stream(pData, size);
    uint32_t id = 0;
    // A bad header is counted under id 0. Id 0 then skips the mirrors and the hook.
    if (!ReadPacketHeader(&stream, id))
        id = 0;
    ++m_ReceivedCounts[id];
    CBinaryReader reader(&stream);
    if (id == PACKET_FILE_CHECK)
        AnswerFileCheck(reader);
    else if (id != 0 && !m_Mirror.Apply(id, reader))
        ++m_Malformed;
    // The first reader has already been consumed, so the element mirror reads a fresh stream
    // positioned just past the header.
    CMemoryStream elementStream(pData, size);
    CBinaryReader elementReader(&elementStream);
    if (m_bMirrorElements && id != 0 && elementStream.Seek(PACKET_HEADER_SIZE, SEEK_SET) &&
        !m_Elements.Apply(id, elementReader))
        ++m_Malformed;
    if (m_MessageHook && id != 0)
        m_MessageHook(id, pData + PACKET_HEADER_SIZE, size - PACKET_HEADER_SIZE);
    if (m_bKeepReceived)
        m_Received.push_back({id, event.channelID, Bytes(pData, pData + size)});
}

void CTestClient::AnswerFileCheck(CBinaryReader& body) {
    uint32_t count;
    if (!body.ReadUInt32(count)) {
        ++m_Malformed;
        return;
    }
    // The list is replaced each time the server sends one. A path without a digest gets a default
    // tFileDigest.
    m_FileCheckList.clear();
    std::vector<tFileDigest> digests;
    std::string path;
    for (uint32_t i = 0; i < count && body.ReadString(path, MAX_WIRE_STRING); ++i) {
        m_FileCheckList.push_back(path);
        auto found = m_FileDigests.find(path);
        digests.push_back(found == m_FileDigests.end() ? tFileDigest{} : found->second);
    }
    // Reading stops at the first bad string. The answer is still sent, covering only the paths
    // that were read.
    if (m_FileCheckList.size() != count)
        ++m_Malformed;
    if (m_bAnswerFileCheck)
        Send(BuildFileCheckAnswer(digests));
}

bool CTestClient::WaitFor(const std::function<bool()>& condition, uint32_t timeoutMs,
                          const std::function<void()>& pump) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A condition that holds on entry returns true even with a zero time-out. The deadline is
    // checked before each pump.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (pump)
            pump();
        else
            Service(5);
    }
    return true;
}

bool CTestClient::WaitForMessage(uint32_t id, uint32_t timeoutMs, const std::function<void()>& pump) {
    return WaitFor([this, id] { return CountReceived(id) > 0; }, timeoutMs, pump);
}

bool CTestClient::WaitForDisconnect(uint32_t timeoutMs, const std::function<void()>& pump) {
    return WaitFor([this] { return m_bDisconnected; }, timeoutMs, pump);
}

bool CTestClient::Handshake(const tConnectRequest& request, uint32_t timeoutMs, const std::function<void()>& pump) {
    // The game is set before the connect, so the element records parse in that game's format.
    m_Elements.m_Game = request.m_Game;
    return SendConnect(request) &&
           WaitFor([this] { return m_bDisconnected || CountReceived(PACKET_CLIENT_LIST) > 0; }, timeoutMs, pump) &&
           !m_bDisconnected;
}

bool CTestClient::Send(const Bytes& payload, uint8_t channel, uint32_t enetFlags) {
    // Sending needs both a peer and a completed connect event.
    if (!m_pPeer || !m_bConnected)
        return false;
    // ENet's range coder reads through the data pointer even for an empty packet, so an empty one
    // points at a dummy byte instead of null.
    static const uint8_t dummy = 0;
    ENetPacket* pPacket = payload.empty()
                              ? enet_packet_create(&dummy, 0, enetFlags | ENET_PACKET_FLAG_NO_ALLOCATE)
                              : enet_packet_create(payload.data(), payload.size(), enetFlags);
    if (!pPacket)
        return false;
    // If the send fails, ENet has not taken the packet, so it is destroyed here.
    if (enet_peer_send(m_pPeer, channel, pPacket) != 0) {
        enet_packet_destroy(pPacket);
        return false;
    }
    // Flushing sends at once instead of waiting for the next Service.
    enet_host_flush(m_pHost.get());
    return true;
}

bool CTestClient::SendDatagram(const Bytes& datagram) {
    if (!m_pHost || !m_pPeer)
        return false;
    ENetBuffer buffer;
    buffer.data = const_cast<uint8_t*>(datagram.data());
    buffer.dataLength = datagram.size();
    // The datagram leaves the same socket, so the server sees the same address and port, but
    // without ENet framing.
    return enet_socket_send(m_pHost->socket, &m_pPeer->address, &buffer, 1) >= 0;
}

void CTestClient::DisconnectTransport(uint32_t data) {
    if (m_pPeer)
        enet_peer_disconnect(m_pPeer, data);
    // Service(0) pushes the disconnect out. The server's acknowledgement needs further servicing.
    Service(0);
}

void CTestClient::Abandon() {
    if (m_pPeer)
        enet_peer_reset(m_pPeer);
    m_pPeer = nullptr;
    m_bConnected = false;
}

size_t CTestClient::CountReceived(uint32_t id) const {
    auto found = m_ReceivedCounts.find(id);
    return found == m_ReceivedCounts.end() ? 0 : found->second;
}

}  // namespace TestClient
