// Test knob: a lossy, slow, reordering network in front of an ENet host's incoming datagrams.
#pragma once
#include <enet/enet.h>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

struct tDatagramFaults {
    double m_DropShare = 0.0;     // share of datagrams discarded, 0 to 1
    double m_DelayShare = 0.0;    // share held back for m_DelayMs
    uint32_t m_DelayMs = 0;
    double m_ReorderShare = 0.0;  // share held back until a later datagram has passed
    uint32_t m_Seed = 1;

    bool IsActive() const { return m_DropShare > 0 || m_DelayShare > 0 || m_ReorderShare > 0; }
};

// "drop=0.2,delay=0.1:50,reorder=0.05,seed=7" (every part optional, shares 0 to 1, delay in ms).
// False, with faults untouched, when the text does not parse.
bool ParseDatagramFaults(const std::string& text, tDatagramFaults& faults);
std::string DescribeDatagramFaults(const tDatagramFaults& faults);

// Works inside the host's intercept, on the thread that services the host. A held datagram is
// released by sending it, prefixed with its sender's address, from a loopback socket of our own to
// the host; when it comes back the intercept restores the sender and lets ENet process it.
class CDatagramFaultInjector {
public:
    explicit CDatagramFaultInjector(const tDatagramFaults& faults);
    ~CDatagramFaultInjector();
    CDatagramFaultInjector(const CDatagramFaultInjector&) = delete;
    CDatagramFaultInjector& operator=(const CDatagramFaultInjector&) = delete;

    // Opens the re-injection socket next to the host; false when it cannot.
    bool Attach(ENetHost* pHost);
    // First thing in the intercept: true when the datagram was taken (dropped or held); false when
    // ENet should process the host's current datagram (a released one is restored in place).
    bool Intercept(ENetHost* pHost);
    // Before each servicing: sends the held datagrams whose time has come back to the host.
    void ReleaseDue();

    // Counts, readable from any thread.
    size_t GetDropped() const { return m_Dropped.load(); }
    size_t GetHeldBack() const { return m_HeldBack.load(); }

private:
    struct tHeld {
        std::vector<uint8_t> m_Bytes;  // sender address (4 bytes host, 2 bytes port), then the datagram
        std::chrono::steady_clock::time_point m_Due;
        bool m_bAfterNext;  // due as soon as a later datagram has passed
    };

    bool IsFromReinjector(const ENetHost* pHost) const;
    void Hold(ENetHost* pHost, std::chrono::milliseconds delay, bool bAfterNext);

    tDatagramFaults m_Faults;
    std::mt19937 m_Random;
    std::uniform_real_distribution<double> m_Share{0.0, 1.0};
    ENetSocket m_Socket = ENET_SOCKET_NULL;
    ENetAddress m_SocketAddress{};  // where re-injected datagrams come from
    ENetAddress m_HostAddress{};    // where they go
    std::deque<tHeld> m_Held;
    std::atomic<size_t> m_Dropped{0};
    std::atomic<size_t> m_HeldBack{0};  // delayed or reordered, all told
};
