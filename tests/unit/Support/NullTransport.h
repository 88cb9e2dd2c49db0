// A network-object transport that sends nothing: for benchmarks and fuzz targets of the world alone.
#pragma once
#include "Multiplayer/NetObjectTransport.h"

class CNullTransport : public Ferrox3D::INetObjectTransport {
public:
    void SendToClient(CNetMachine*, const Packet&, ePacketPriority, uint32_t, uint8_t) override {}
    void SendToEveryone(const Packet&, ePacketPriority, uint32_t, uint8_t) override {}
};
