// Reliable-UDP host on the game port: peers, channels, raw-datagram intercept, optional network thread.
#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>
#include "Network/DatagramFaults.h"
#include "Network/ENetHandles.h"
#include "Network/IPAddress.h"
#include "Network/NetEvents.h"
#include "Network/Packet.h"

// Threads: the main thread runs every sink call and every send; the network thread (when
// multithreaded and at least one peer is connected) only services the host and moves data.
// Lock order: the host lock first; inside it, briefly, either queue lock. The two queue locks
// never nest, and no sink call is made while any of them is held, so handlers may send,
// disconnect and ping freely in both modes.
class CENetSystem {
public:
    CENetSystem(CNetEvents* pSink, bool bMultithreaded);
    virtual ~CENetSystem();
    CENetSystem(const CENetSystem&) = delete;
    CENetSystem& operator=(const CENetSystem&) = delete;

    // Opens the host on the IPv4 address (network byte order, 0 for any) and port (0 picks a free
    // one). On failure GetListenError() tells why (an errno value, 0 when unknown).
    bool Listen(uint32_t bindAddress, uint16_t port);
    // The same with a dotted IPv4 text ("" for any); anything else fails with EINVAL.
    bool Listen(const char* bindAddress, uint16_t port);
    int GetListenError() const { return m_ListenError; }
    uint16_t GetPort() const;
    bool IsListening() const { return m_pHost != nullptr; }

    virtual bool Connect(const char* host, uint16_t port) { return false; }  // client role only
    virtual void Disconnect(ENetPeer* pPeer, uint32_t reason);
    virtual void Update();
    // Every send returns false when it sent nothing: no host, a peer that is not connected, no
    // admitted peer to broadcast to, or a packet that could not be made.
    virtual bool SendPacket(ENetPeer* pPeer, const Packet* pPacket, ePacketPriority priority, uint32_t flags,
                            uint8_t channel);
    virtual bool SendHostPacket(const Packet* pPacket, ePacketPriority priority, uint32_t flags, uint8_t channel);
    virtual bool SendEveryonePacket(const Packet* pPacket, ePacketPriority priority, uint32_t flags,
                                    uint8_t channel);
    virtual bool GetIPAddress(ENetPeer* pPeer, CIPAddress& address);
    virtual uint32_t GetLastPing(ENetPeer* pPeer);

    // Only admitted peers (those that passed the session handshake) receive broadcasts; a peer
    // not admitted within the handshake time-out is disconnected. The same time-out bounds what a
    // peer may hold without a live other side: an ENet handshake nobody completes is forgotten, and
    // so is a connection dropped before admission whose other side never acknowledges the drop.
    void SetPeerAdmitted(ENetPeer* pPeer, bool bAdmitted);
    bool IsPeerAdmitted(ENetPeer* pPeer) const;
    void SetHandshakeTimeout(uint32_t milliseconds) { m_HandshakeTimeout = std::chrono::milliseconds(milliseconds); }

    // The session layer's slot for this connection, -1 until set. It belongs to the connection, not
    // to the ENet peer: a peer reused by a new connection starts again at -1.
    void SetPeerSlot(ENetPeer* pPeer, int32_t slot);
    int32_t GetPeerSlot(ENetPeer* pPeer) const;

    // Test knob: drop, delay and reorder incoming datagrams. Call before Listen.
    void SetDatagramFaults(const tDatagramFaults& faults) { m_Faults = faults; }

    // Sends what is queued, tells every peer it is disconnected (with the reason) and waits up to
    // the time given for the goodbyes to leave; then closes the host. Also run by the destructor.
    void Shutdown(uint32_t reason, uint32_t waitMilliseconds);

    size_t GetPeerCount() const { return m_Peers.size(); }
    // Incoming data ENet holds for all peers (incomplete fragments, messages out of order).
    size_t GetBufferedIncomingData() const;
    const CDatagramFaultInjector* GetFaultInjector() const { return m_pFaultInjector.get(); }
    bool IsMultithreaded() const { return m_bMultithreaded; }
    bool IsNetworkThreadRunning() const { return m_NetworkThread.joinable(); }

private:
    struct tTarget {
        ENetPeer* m_pPeer;
        uint32_t m_ConnectionId;
    };
    // A send or a disconnect, carried out by whichever thread services the host.
    struct tOutgoing {
        bool m_bDisconnect = false;
        bool m_bBeforeAdmission = false;  // a drop of a connection that was never admitted
        uint32_t m_Reason = 0;
        ePacketPriority m_Priority = PRIORITY_LOW;  // carried, not used for ordering
        uint8_t m_Channel = 0;
        ENetPacketPtr m_pPacket;
        std::vector<tTarget> m_Targets;
    };
    // An ENet event gathered while servicing, handled later on the main thread.
    struct tNetEvent {
        ENetEventType m_Type;
        ENetPeer* m_pPeer;
        uint32_t m_ConnectionId;
        uint32_t m_Data;
        ENetPacketPtr m_pPacket;
    };
    // A peer index whose other side the host is waiting for (host lock).
    enum eAwaiting : uint8_t {
        AWAITING_NOTHING,
        AWAITING_HANDSHAKE,  // ENet's connect handshake is half-open; m_Key is ENet's connect id
        AWAITING_GOODBYE,    // we dropped it before admission; m_Key is our connection id
    };
    struct tAwaiting {
        eAwaiting m_What = AWAITING_NOTHING;
        uint32_t m_Key = 0;
        std::chrono::steady_clock::time_point m_Since;
    };
    // The main thread's view of one connection.
    struct tPeerState {
        uint32_t m_ConnectionId;
        bool m_bAdmitted;
        bool m_bDropping;
        std::chrono::steady_clock::time_point m_ConnectedAt;
        int32_t m_Slot;
    };

    static int InterceptDatagram(ENetHost* pHost, ENetEvent* pEvent);
    // ENet's packet and waiting-data limits are per host: the intercept sets them for the peer each
    // datagram comes from (tight before the handshake), and servicing puts the admitted ones back.
    void ApplyPeerLimits(ENetHost* pHost) const;
    void RestoreHostLimits();
    size_t PeerIndex(ENetPeer* pPeer) const { return static_cast<size_t>(pPeer - m_pHost->peers); }

    bool Submit(tOutgoing&& item);
    bool MakeSend(const Packet* pPacket, ePacketPriority priority, uint32_t flags, uint8_t channel, tOutgoing& item);
    bool FindTarget(ENetPeer* pPeer, tTarget& target) const;
    // Under the host lock:
    size_t FlushOutgoing();  // how many items it carried out
    void Execute(tOutgoing& item);
    void ServiceHost(std::vector<tNetEvent>& events);
    void ForgetAbandonedPeers(std::vector<tNetEvent>& events);
    bool IsAbandoned(ENetPeer& peer, tAwaiting& awaiting, std::chrono::steady_clock::time_point now) const;
    void Forget(ENetPeer& peer, const tAwaiting& awaiting, std::vector<tNetEvent>& events);
    tNetEvent TakeEvent(ENetEvent& event);
    void WaitForGoodbyes(uint32_t reason, uint32_t waitMilliseconds);
    // Main thread:
    void HandleEvents(std::vector<tNetEvent>& events);
    void HelpNetworkThread();
    void SendRepliesNow();
    void ServiceOnMainThread();
    void HandleEvent(tNetEvent& event);
    void DropStalledHandshakes();
    void StartNetworkThread();
    void StopNetworkThread();
    void NetworkThreadMain();
    void WaitForWork();
    void WakeNetworkThread();

    CENetLibrary m_Library;
    CNetEvents* m_pSink;
    bool m_bMultithreaded;
    ENetHostPtr m_pHost;
    int m_ListenError = 0;
    uint32_t m_NextConnectionId = 0;  // host lock
    std::unordered_map<ENetPeer*, tPeerState> m_Peers;  // main thread
    std::chrono::milliseconds m_HandshakeTimeout;
    bool m_bInUpdate = false;  // main thread: sends wait for the end of Update
    // Per ENet peer index: the id of its connection while admitted, else 0. Written by the main
    // thread, read by the servicing thread to choose the limits of each incoming datagram.
    std::unique_ptr<std::atomic<uint32_t>[]> m_AdmittedConnection;
    std::unique_ptr<tAwaiting[]> m_Awaiting;                   // host lock, per ENet peer index
    std::chrono::steady_clock::time_point m_NextAbandonedScan;  // host lock
    tDatagramFaults m_Faults;
    std::unique_ptr<CDatagramFaultInjector> m_pFaultInjector;  // host lock

    std::thread m_NetworkThread;
    std::atomic<bool> m_bStopThread{false};
    int m_WakeFd = -1;  // eventfd: work for the network thread (something to send, or stop)
    mutable std::mutex m_HostLock;
    std::mutex m_EventLock;
    std::vector<tNetEvent> m_Events;  // event lock
    std::mutex m_OutgoingLock;
    std::vector<tOutgoing> m_Outgoing;  // outgoing lock
};
