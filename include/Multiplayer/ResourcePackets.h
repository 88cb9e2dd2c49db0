// PACKET_RESOURCE_START and PACKET_RESOURCE_STOP: which resources run, as clients learn of it.
#pragma once
#include <cstddef>
#include <memory>
#include <vector>
#include "Engine/Limits.h"
#include "Network/Packet.h"

namespace Ferrox3D {
class CResource;
}

// The descriptions of the resources, in order, in as few start messages as fit the limit each
// (a count, then that many descriptions). A description that cannot fit one message on its own is
// left out with an error line: clients never get a message they would refuse. At least one
// message is made (a count of 0 when there is nothing to describe).
std::vector<std::unique_ptr<Packet>> BuildResourceStartPackets(const std::vector<Ferrox3D::CResource*>& resources,
                                                               size_t limit = Ferrox3D::MAX_RESOURCE_START_PACKET);

// The stop message: the key of the lower-cased name.
std::unique_ptr<Packet> BuildResourceStopPacket(const Ferrox3D::CResource& resource);
