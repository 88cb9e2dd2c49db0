// Fuzzes what the game port does with one datagram from outside: the intercept (query bypass, the
// per-peer limits read from the ENet header, held and re-sent datagrams of the fault knob) and ENet.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include "Network/DatagramFaults.h"
#include "Network/ENetSystem.h"
#include "Network/NetCompatibilityShim.h"

namespace {

class CQuietSink : public CNetCompatibilityShim {};

struct tPort {
    CQuietSink m_Sink;
    CENetSystem m_Server{&m_Sink, false};
    int m_Socket = -1;
    sockaddr_in m_Target{};

    tPort() {
        tDatagramFaults faults;
        faults.m_DelayShare = 0.2;  // due at once: re-sent through the loopback socket next servicing
        faults.m_ReorderShare = 0.2;
        m_Server.SetDatagramFaults(faults);
        if (!m_Server.Listen("127.0.0.1", 0))
            return;
        m_Socket = socket(AF_INET, SOCK_DGRAM, 0);
        m_Target.sin_family = AF_INET;
        m_Target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_Target.sin_port = htons(m_Server.GetPort());
    }
    ~tPort() {
        if (m_Socket >= 0)
            close(m_Socket);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tPort port;
    if (port.m_Socket < 0 || size > 4096)
        return 0;
    sendto(port.m_Socket, data, size, 0, reinterpret_cast<sockaddr*>(&port.m_Target), sizeof(port.m_Target));
    port.m_Server.Update();
    port.m_Server.Update();
    return 0;
}
