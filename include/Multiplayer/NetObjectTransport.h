// Where the replication manager's packets go: the server's transport, or a recorder in tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include "Network/Packet.h"

class CNetMachine;

namespace Ferrox3D {

class INetObjectTransport {
public:
    virtual ~INetObjectTransport() = default;
    virtual void SendToClient(CNetMachine* pClient, const Packet& packet, ePacketPriority priority, uint32_t flags,
                              uint8_t channel) = 0;
    // Every connected client (one broadcast).
    virtual void SendToEveryone(const Packet& packet, ePacketPriority priority, uint32_t flags, uint8_t channel) = 0;
    // Bytes queued for the client and not yet acknowledged; 0 when unknown.
    virtual size_t GetQueuedBytes(CNetMachine* pClient) { return 0; }
    // Of those, the reliable ones that wait to be sent or acknowledged.
    virtual size_t GetReliableBacklog(CNetMachine* pClient) { return 0; }
    // Ends a client that cannot keep up; its record is removed before this returns.
    virtual void DisconnectSlowClient(CNetMachine* pClient) {}
};

}  // namespace Ferrox3D
