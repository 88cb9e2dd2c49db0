// Dropping, delaying and reordering incoming datagrams of an ENet host, for tests under loss.
#include "Network/DatagramFaults.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Each held datagram carries this prefix so the copy sent back through the loopback socket can be
// restored to its real sender before ENet sees it.
constexpr size_t SENDER_BYTES = 6;  // IPv4 host (network order) and port (host order)
constexpr std::chrono::milliseconds REORDER_FALLBACK(100);  // a reordered datagram waits no longer
constexpr uint32_t MAX_DELAY_MS = 60000;

// Accepts only a whole string that parses as a number within [0, 1]; strtod stops at the first bad
// character, so "0.5x" leaves pEnd on 'x' and fails.
bool ParseShare(const std::string& text, double& share) {
    char* pEnd = nullptr;
    share = strtod(text.c_str(), &pEnd);
    return !text.empty() && *pEnd == '\0' && share >= 0.0 && share <= 1.0;
}

// Rejects a leading '-' explicitly, and any value above maximum, such as a delay of 60001 ms.
bool ParseNumber(const std::string& text, uint32_t maximum, uint32_t& value) {
    char* pEnd = nullptr;
    unsigned long parsed = strtoul(text.c_str(), &pEnd, 10);
    if (text.empty() || text[0] == '-' || *pEnd != '\0' || parsed > maximum)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

bool ParsePart(const std::string& key, const std::string& value, tDatagramFaults& faults) {
    if (key == "drop")
        return ParseShare(value, faults.m_DropShare);
    if (key == "reorder")
        return ParseShare(value, faults.m_ReorderShare);
    if (key == "seed")
        return ParseNumber(value, UINT32_MAX, faults.m_Seed);
    // The delay value is "share:milliseconds", split at the first colon, so "0.2:250" holds back
    // 20% of datagrams for 250 ms.
    if (key == "delay") {
        size_t colon = value.find(':');
        return colon != std::string::npos && ParseShare(value.substr(0, colon), faults.m_DelayShare) &&
               ParseNumber(value.substr(colon + 1), MAX_DELAY_MS, faults.m_DelayMs);
    }
    return false;
}

}  // namespace

// Takes comma-separated key=value parts such as "drop=0.1,reorder=0.05,seed=7"; a repeated key
// keeps its last value, and an empty string yields a default tDatagramFaults.
bool ParseDatagramFaults(const std::string& text, tDatagramFaults& faults) {
    // Parsing goes into a copy so that on any failure the caller's faults stay untouched.
    tDatagramFaults parsed;
    std::stringstream parts(text);
    std::string part;
    while (std::getline(parts, part, ',')) {
        size_t equals = part.find('=');
        if (equals == std::string::npos || !ParsePart(part.substr(0, equals), part.substr(equals + 1), parsed))
            return false;
    }
    // The three shares are consecutive bands of one roll in Intercept, so together they may not
    // exceed the whole.
    if (parsed.m_DropShare + parsed.m_DelayShare + parsed.m_ReorderShare > 1.0)
        return false;
    faults = parsed;
    return true;
}

std::string DescribeDatagramFaults(const tDatagramFaults& faults) {
    char text[160];
    snprintf(text, sizeof(text), "drop %.0f%%, delay %.0f%% by %u ms, reorder %.0f%% (seed %u)",
             faults.m_DropShare * 100, faults.m_DelayShare * 100, faults.m_DelayMs, faults.m_ReorderShare * 100,
             faults.m_Seed);
    return text;
}

// Seeding from the configured seed makes the sequence of rolls, and so which datagrams are hit,
// repeatable.
CDatagramFaultInjector::CDatagramFaultInjector(const tDatagramFaults& faults)
    : m_Faults(faults), m_Random(faults.m_Seed) {}

CDatagramFaultInjector::~CDatagramFaultInjector() {
    if (m_Socket != ENET_SOCKET_NULL)
        enet_socket_destroy(m_Socket);
}

// Binds a loopback-side socket on the host's own address; ReleaseDue sends held datagrams from it
// to the host, and IsFromReinjector knows them by its address.
bool CDatagramFaultInjector::Attach(ENetHost* pHost) {
    m_HostAddress = pHost->address;
    // A host bound to any address cannot be sent to as such, so held datagrams go to loopback
    // instead.
    if (m_HostAddress.host == ENET_HOST_ANY)
        enet_address_set_host_ip(&m_HostAddress, "127.0.0.1");
    m_Socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (m_Socket == ENET_SOCKET_NULL)
        return false;
    ENetAddress local{};
    local.host = m_HostAddress.host;
    // Port 0 lets the system choose a free port; enet_socket_get_address then reads back which
    // one.
    local.port = 0;
    // Non-blocking so a send from ReleaseDue never stalls servicing; on failure the socket is
    // reset to null so Hold discards and the destructor does not destroy it twice.
    if (enet_socket_bind(m_Socket, &local) != 0 || enet_socket_get_address(m_Socket, &m_SocketAddress) != 0 ||
        enet_socket_set_option(m_Socket, ENET_SOCKOPT_NONBLOCK, 1) != 0) {
        enet_socket_destroy(m_Socket);
        m_Socket = ENET_SOCKET_NULL;
        return false;
    }
    return true;
}

bool CDatagramFaultInjector::IsFromReinjector(const ENetHost* pHost) const {
    return m_Socket != ENET_SOCKET_NULL && pHost->receivedAddress.host == m_SocketAddress.host &&
           pHost->receivedAddress.port == m_SocketAddress.port;
}

bool CDatagramFaultInjector::Intercept(ENetHost* pHost) {
    // A returned datagram skips the rolls, so a held datagram is never dropped or held a second
    // time.
    if (IsFromReinjector(pHost)) {
        if (pHost->receivedDataLength < SENDER_BYTES)
            return true;
        memcpy(&pHost->receivedAddress.host, pHost->receivedData, 4);
        memcpy(&pHost->receivedAddress.port, pHost->receivedData + 4, 2);
        pHost->receivedData += SENDER_BYTES;
        pHost->receivedDataLength -= SENDER_BYTES;
        // Returning false lets ENet process the restored datagram as if it came straight from its
        // sender.
        return false;
    }
    // One roll is tested against each band in turn: with drop 0.1 and delay 0.2, a roll of 0.25
    // becomes 0.15 after the drop band and is delayed.
    double roll = m_Share(m_Random);
    if (roll < m_Faults.m_DropShare) {
        ++m_Dropped;
        return true;
    }
    roll -= m_Faults.m_DropShare;
    if (roll < m_Faults.m_DelayShare) {
        Hold(pHost, std::chrono::milliseconds(m_Faults.m_DelayMs), false);
        return true;
    }
    roll -= m_Faults.m_DelayShare;
    if (roll < m_Faults.m_ReorderShare) {
        Hold(pHost, REORDER_FALLBACK, true);
        return true;
    }
    // A datagram that passes through releases every reorder-held one, which ReleaseDue then sends
    // after this datagram has been handled, so they arrive behind it.
    auto now = std::chrono::steady_clock::now();
    for (tHeld& held : m_Held) {
        if (held.m_bAfterNext) {
            held.m_bAfterNext = false;
            held.m_Due = now;
        }
    }
    return false;
}

void CDatagramFaultInjector::Hold(ENetHost* pHost, std::chrono::milliseconds delay, bool bAfterNext) {
    if (m_Socket == ENET_SOCKET_NULL)
        return;  // without a way back the datagram is lost
    tHeld held;
    held.m_Bytes.resize(SENDER_BYTES + pHost->receivedDataLength);
    memcpy(held.m_Bytes.data(), &pHost->receivedAddress.host, 4);
    memcpy(held.m_Bytes.data() + 4, &pHost->receivedAddress.port, 2);
    memcpy(held.m_Bytes.data() + SENDER_BYTES, pHost->receivedData, pHost->receivedDataLength);
    held.m_Due = std::chrono::steady_clock::now() + delay;
    held.m_bAfterNext = bAfterNext;
    m_Held.push_back(std::move(held));
    ++m_HeldBack;
}

// Each due datagram is erased after one send attempt whatever the send returns.
void CDatagramFaultInjector::ReleaseDue() {
    auto now = std::chrono::steady_clock::now();
    for (auto it = m_Held.begin(); it != m_Held.end();) {
        if (it->m_Due > now) {
            ++it;
            continue;
        }
        ENetBuffer buffer;
        buffer.data = it->m_Bytes.data();
        buffer.dataLength = it->m_Bytes.size();
        enet_socket_send(m_Socket, &m_HostAddress, &buffer, 1);
        it = m_Held.erase(it);
    }
}
