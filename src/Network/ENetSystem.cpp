// The game port's ENet host: sending, disconnecting and delivering events on the main thread.
#include "Network/ENetSystem.h"
#include <arpa/inet.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <cerrno>
#include "Engine/Limits.h"
#include "Engine/Log.h"
#include "Network/PortError.h"

using namespace Ferrox3D;

// eventfd may fail and leave m_WakeFd negative; waking and waiting both check for that and fall
// back to the polling interval.
CENetSystem::CENetSystem(CNetEvents* pSink, bool bMultithreaded)
    : m_pSink(pSink),
      m_bMultithreaded(bMultithreaded),
      m_HandshakeTimeout(HANDSHAKE_TIMEOUT_MS),
      m_WakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CENetSystem::~CENetSystem() {
    // Shutdown runs before the wake descriptor is closed because stopping the network thread wakes
    // it through that descriptor.
    Shutdown(0, SHUTDOWN_GOODBYE_MS);
    if (m_WakeFd >= 0)
        close(m_WakeFd);
}

bool CENetSystem::Listen(const char* bindAddress, uint16_t port) {
    in_addr address{};
    // A null or empty address leaves address zeroed, which binds to every local address;
    // unparsable text reports EINVAL.
    if (bindAddress && *bindAddress && inet_pton(AF_INET, bindAddress, &address) != 1) {
        m_ListenError = EINVAL;
        return false;
    }
    return Listen(address.s_addr, port);
}

bool CENetSystem::Listen(uint32_t bindAddress, uint16_t port) {
    // Failing because the library is not ready or a host already exists leaves m_ListenError at 0.
    m_ListenError = 0;
    if (!m_Library.IsReady() || m_pHost)
        return false;
    ENetAddress address;
    address.host = bindAddress;
    address.port = port;
    ENetHostPtr pHost(enet_host_create(&address, MAX_NET_PEERS, MAX_NET_CHANNELS, 0, 0));
    if (!pHost) {
        // ENet gives no reason for a failed create, so a plain socket is bound to the same address
        // and port to learn the errno.
        m_ListenError = ProbePortError("UDP", bindAddress, port);
        return false;
    }
    if (enet_host_compress_with_range_coder(pHost.get()) != 0)
        return false;
    // Every datagram the host receives first passes InterceptDatagram.
    pHost->intercept = &CENetSystem::InterceptDatagram;
    pHost->duplicatePeers = MAX_PEERS_PER_ADDRESS;
    // Both per-peer arrays are indexed by a peer's position in the host's peer table.
    m_AdmittedConnection.reset(new std::atomic<uint32_t>[pHost->peerCount]);
    for (size_t i = 0; i < pHost->peerCount; ++i)
        m_AdmittedConnection[i].store(0);
    m_Awaiting = std::make_unique<tAwaiting[]>(pHost->peerCount);
    // The host is stored before RestoreHostLimits, which sets its limits through m_pHost.
    m_pHost = std::move(pHost);
    RestoreHostLimits();
    if (m_Faults.IsActive()) {
        m_pFaultInjector = std::make_unique<CDatagramFaultInjector>(m_Faults);
        // Without the loopback socket the injector still drops, but Hold discards what it would
        // have held.
        if (!m_pFaultInjector->Attach(m_pHost.get()))
            LogWarn("Datagram faults: no loopback socket; held datagrams will be lost");
    }
    return true;
}

uint16_t CENetSystem::GetPort() const { return m_pHost ? m_pHost->address.port : 0; }

// Only peers whose connect event has been handled and whose disconnect has not are found; the
// connection id lets Execute skip a peer that ENet has since reused.
bool CENetSystem::FindTarget(ENetPeer* pPeer, tTarget& target) const {
    auto it = m_Peers.find(pPeer);
    if (it == m_Peers.end())
        return false;
    target = {pPeer, it->second.m_ConnectionId};
    return true;
}

bool CENetSystem::MakeSend(const Packet* pPacket, ePacketPriority priority, uint32_t flags, uint8_t channel,
                           tOutgoing& item) {
    // Only the reliable and unsequenced bits go to ENet, so the broadcast flag and any other bits
    // are stripped.
    uint32_t enetFlags = flags & (PACKET_FLAG_RELIABLE | PACKET_FLAG_UNSEQUENCED);
    item.m_pPacket.reset(enet_packet_create(pPacket->GetBytes(), pPacket->GetSize(), enetFlags));
    item.m_Priority = priority;
    item.m_Channel = channel;
    return item.m_pPacket != nullptr;
}

bool CENetSystem::SendPacket(ENetPeer* pPeer, const Packet* pPacket, ePacketPriority priority, uint32_t flags,
                             uint8_t channel) {
    if (!m_pHost)
        return false;
    // A broadcast ignores pPeer and goes to every admitted peer.
    if (flags & PACKET_FLAG_BROADCAST)
        return SendEveryonePacket(pPacket, priority, flags, channel);
    tOutgoing item;
    tTarget target;
    if (!FindTarget(pPeer, target))
        return false;  // a peer that is not connected does not get the packet
    item.m_Targets.push_back(target);
    if (!MakeSend(pPacket, priority, flags, channel, item))
        return false;
    return Submit(std::move(item));
}

bool CENetSystem::SendEveryonePacket(const Packet* pPacket, ePacketPriority priority, uint32_t flags,
                                     uint8_t channel) {
    if (!m_pHost)
        return false;
    tOutgoing item;
    for (const auto& [pPeer, state] : m_Peers) {
        // Peers still connecting or being dropped are left out, so nothing is sent when none is
        // admitted.
        if (state.m_bAdmitted)
            item.m_Targets.push_back({pPeer, state.m_ConnectionId});
    }
    if (item.m_Targets.empty() || !MakeSend(pPacket, priority, flags, channel, item))
        return false;
    return Submit(std::move(item));
}

bool CENetSystem::SendHostPacket(const Packet* pPacket, ePacketPriority priority, uint32_t flags, uint8_t channel) {
    return SendEveryonePacket(pPacket, priority, flags | PACKET_FLAG_BROADCAST, channel);
}

void CENetSystem::Disconnect(ENetPeer* pPeer, uint32_t reason) {
    auto it = m_Peers.find(pPeer);
    if (!m_pHost || it == m_Peers.end() || it->second.m_bDropping)
        return;
    tOutgoing item;
    // Read before SetPeerAdmitted clears m_bAdmitted, and SetPeerAdmitted runs before m_bDropping
    // is set because it ignores dropping peers.
    item.m_bBeforeAdmission = !it->second.m_bAdmitted;
    SetPeerAdmitted(pPeer, false);
    it->second.m_bDropping = true;
    item.m_bDisconnect = true;
    item.m_Reason = reason;
    item.m_Targets.push_back({pPeer, it->second.m_ConnectionId});
    Submit(std::move(item));
}

// With a network thread the item joins its queue; without one it is carried out at once, after
// anything still queued from a thread that has since stopped, so order is kept.
bool CENetSystem::Submit(tOutgoing&& item) {
    if (IsNetworkThreadRunning()) {
        bool bWasEmpty;
        {
            std::lock_guard<std::mutex> guard(m_OutgoingLock);
            bWasEmpty = m_Outgoing.empty();
            m_Outgoing.push_back(std::move(item));
        }
        // The thread flushes the whole queue after each wake, so only the first item needs one;
        // replies made while Update runs leave at its end instead.
        if (bWasEmpty && !m_bInUpdate)
            WakeNetworkThread();
        return true;
    }
    std::lock_guard<std::mutex> guard(m_HostLock);
    FlushOutgoing();
    Execute(item);
    return true;
}

// 0xFFFFFFFF stands for no peer; the lock is needed because the network thread updates
// roundTripTime while servicing.
uint32_t CENetSystem::GetLastPing(ENetPeer* pPeer) {
    if (!pPeer)
        return 0xFFFFFFFF;
    std::lock_guard<std::mutex> guard(m_HostLock);
    return pPeer->roundTripTime;
}

bool CENetSystem::GetIPAddress(ENetPeer* pPeer, CIPAddress& address) {
    if (!pPeer)
        return false;
    std::lock_guard<std::mutex> guard(m_HostLock);
    address = CIPAddress(pPeer->address.host, pPeer->address.port);
    return true;
}

size_t CENetSystem::GetBufferedIncomingData() const {
    std::lock_guard<std::mutex> guard(m_HostLock);
    size_t total = 0;
    for (size_t i = 0; m_pHost && i < m_pHost->peerCount; ++i)
        total += m_pHost->peers[i].totalWaitingData;
    return total;
}

void CENetSystem::SetPeerAdmitted(ENetPeer* pPeer, bool bAdmitted) {
    auto it = m_Peers.find(pPeer);
    if (it == m_Peers.end() || it->second.m_bDropping)
        return;
    it->second.m_bAdmitted = bAdmitted;
    // The intercept reads this atomic on the network thread; storing the connection id rather than
    // a flag keeps a reused peer from inheriting admitted limits.
    m_AdmittedConnection[PeerIndex(pPeer)].store(bAdmitted ? it->second.m_ConnectionId : 0);
}

void CENetSystem::SetPeerSlot(ENetPeer* pPeer, int32_t slot) {
    auto it = m_Peers.find(pPeer);
    if (it != m_Peers.end())
        it->second.m_Slot = slot;
}

int32_t CENetSystem::GetPeerSlot(ENetPeer* pPeer) const {
    auto it = m_Peers.find(pPeer);
    return it == m_Peers.end() ? -1 : it->second.m_Slot;
}

bool CENetSystem::IsPeerAdmitted(ENetPeer* pPeer) const {
    auto it = m_Peers.find(pPeer);
    return it != m_Peers.end() && it->second.m_bAdmitted;
}

void CENetSystem::Update() {
    if (!m_pHost)
        return;
    std::vector<tNetEvent> events;
    {
        std::lock_guard<std::mutex> guard(m_EventLock);
        events.swap(m_Events);
    }
    // While set, Submit queues without waking the thread; SendRepliesNow sends the batch once
    // handlers are done.
    m_bInUpdate = true;
    HandleEvents(events);
    if (IsNetworkThreadRunning())
        HelpNetworkThread();
    else
        ServiceOnMainThread();
    // Runs before m_bInUpdate is cleared, so its disconnects leave with the other replies.
    DropStalledHandshakes();
    m_bInUpdate = false;
    if (IsNetworkThreadRunning())
        SendRepliesNow();
}

// When the host is free, this thread services it too, so a busy main loop does not wait for the
// network thread to be scheduled; it never waits for the lock. The thread queues its events under
// the host lock, so those taken here first are older than anything this servicing finds.
void CENetSystem::HelpNetworkThread() {
    std::vector<tNetEvent> events;
    {
        // try_to_lock keeps the main thread from blocking while the network thread is servicing.
        std::unique_lock<std::mutex> guard(m_HostLock, std::try_to_lock);
        if (!guard.owns_lock() || !m_pHost)
            return;
        {
            std::lock_guard<std::mutex> eventGuard(m_EventLock);
            // Events already queued are taken before ServiceHost appends new ones, keeping their
            // order.
            events.swap(m_Events);
        }
        FlushOutgoing();
        ServiceHost(events);
    }
    HandleEvents(events);
}

void CENetSystem::ServiceOnMainThread() {
    std::vector<tNetEvent> events;
    {
        std::lock_guard<std::mutex> guard(m_HostLock);
        FlushOutgoing();
        ServiceHost(events);
    }
    HandleEvents(events);
    // Flushing after the handlers sends their replies in this pass rather than at the next
    // service.
    std::lock_guard<std::mutex> guard(m_HostLock);
    if (m_pHost)
        enet_host_flush(m_pHost.get());
}

// What the handlers queued during Update leaves from this thread when the host is free, else the
// network thread is woken to send it. Never waits for the lock.
void CENetSystem::SendRepliesNow() {
    std::unique_lock<std::mutex> guard(m_HostLock, std::try_to_lock);
    if (!guard.owns_lock()) {
        WakeNetworkThread();
        return;
    }
    if (m_pHost && FlushOutgoing() > 0)
        enet_host_flush(m_pHost.get());
}

// Handlers run with no transport lock held.
void CENetSystem::HandleEvents(std::vector<tNetEvent>& events) {
    for (tNetEvent& event : events)
        HandleEvent(event);
}

void CENetSystem::HandleEvent(tNetEvent& event) {
    auto it = m_Peers.find(event.m_pPeer);
    // An event whose connection id differs from the stored one belongs to an earlier connection on
    // a reused peer and is ignored.
    bool bKnown = it != m_Peers.end() && it->second.m_ConnectionId == event.m_ConnectionId;
    switch (event.m_Type) {
    case ENET_EVENT_TYPE_CONNECT:
        // A connect replaces any leftover entry for the peer: not admitted, not dropping, slot -1,
        // with the time its handshake deadline counts from.
        m_Peers[event.m_pPeer] = {event.m_ConnectionId, false, false, std::chrono::steady_clock::now(), -1};
        m_pSink->ConnectEvent(event.m_pPeer);
        // The thread starts with the first connection and stops when the last peer leaves.
        if (m_bMultithreaded && !IsNetworkThreadRunning())
            StartNetworkThread();
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        if (!bKnown)
            break;
        // The state stays while the sink runs, so it can still find the connection's slot.
        SetPeerAdmitted(event.m_pPeer, false);
        it->second.m_bDropping = true;
        m_pSink->DisconnectEvent(event.m_pPeer, event.m_Data);
        m_Peers.erase(event.m_pPeer);
        if (m_Peers.empty())
            StopNetworkThread();
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        // Packets from a peer being dropped are discarded unseen.
        if (bKnown && !it->second.m_bDropping)
            m_pSink->PacketEvent(event.m_pPeer, event.m_pPacket->dataLength, event.m_pPacket->data);
        break;
    default:
        break;
    }
}

void CENetSystem::DropStalledHandshakes() {
    if (m_Peers.empty())
        return;
    auto deadline = std::chrono::steady_clock::now() - m_HandshakeTimeout;
    std::vector<ENetPeer*> stalled;
    for (const auto& [pPeer, state] : m_Peers) {
        // A peer not admitted within the handshake time-out after connecting is disconnected with
        // reason 0; ones already dropping are skipped so Disconnect is not repeated.
        if (!state.m_bAdmitted && !state.m_bDropping && state.m_ConnectedAt < deadline)
            stalled.push_back(pPeer);
    }
    for (ENetPeer* pPeer : stalled)
        Disconnect(pPeer, 0);
}

void CENetSystem::Shutdown(uint32_t reason, uint32_t waitMilliseconds) {
    // With the thread stopped, this thread alone services the host from here on.
    StopNetworkThread();
    std::vector<tNetEvent> dropped;
    {
        std::lock_guard<std::mutex> guard(m_EventLock);
        // Events not yet handled are discarded without reaching the sink.
        dropped.swap(m_Events);
    }
    std::lock_guard<std::mutex> guard(m_HostLock);
    if (!m_pHost)
        return;
    FlushOutgoing();
    WaitForGoodbyes(reason, waitMilliseconds);
    m_pHost.reset();
    // Peers are forgotten without disconnect events to the sink.
    m_Peers.clear();
}
