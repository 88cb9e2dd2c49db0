// Test knobs of the transport from the environment.
#include "Network/TransportTestKnobs.h"
#include <cstdlib>
#include <string>
#include "Engine/Log.h"
#include "Network/ENetSystem.h"

using namespace Ferrox3D;

// Reads two optional environment variables and applies them to the given transport: a handshake
// time-out in milliseconds and a description of faults for incoming datagrams. Each is applied
// only when it parses, and both accepted and rejected values are logged as warnings.
void ApplyTransportTestKnobs(CENetSystem& transport) {
    if (const char* pTimeout = getenv("KESTRO_TEST_HANDSHAKE_TIMEOUT_MS")) {
        char* pEnd = nullptr;
        unsigned long milliseconds = strtoul(pTimeout, &pEnd, 10);
        // The whole text must be decimal digits within 1 to 600000: "5000" sets 5000 ms, while
        // "5s", "" and "0" are rejected.
        if (*pTimeout && *pEnd == '\0' && milliseconds > 0 && milliseconds <= 600000) {
            transport.SetHandshakeTimeout(static_cast<uint32_t>(milliseconds));
            LogWarn("Test knob: handshake time-out %lu ms", milliseconds);
        } else {
            LogWarn("Test knob KESTRO_TEST_HANDSHAKE_TIMEOUT_MS ignored: not 1 to 600000");
        }
    }
    if (const char* pFaults = getenv("KESTRO_TEST_DATAGRAM_FAULTS")) {
        tDatagramFaults faults;
        if (ParseDatagramFaults(pFaults, faults)) {
            transport.SetDatagramFaults(faults);
            LogWarn("Test knob: incoming datagram faults: %s", DescribeDatagramFaults(faults).c_str());
        } else {
            LogWarn("Test knob KESTRO_TEST_DATAGRAM_FAULTS ignored: it does not parse");
        }
    }
}
