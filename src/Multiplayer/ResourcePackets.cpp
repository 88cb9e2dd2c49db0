// Resource start messages cut between descriptions; stop messages by name key.
#include "Multiplayer/ResourcePackets.h"
#include "Engine/BinaryIO.h"
#include "Engine/CRC32.h"
#include "Engine/Log.h"
#include "Engine/RateLimit.h"
#include "Scripting/Resource.h"

using namespace Ferrox3D;

namespace {

// Size of the uint32 description count at the start of each start packet.
constexpr size_t COUNT_FIELD = 4;

// Writes the description count, then every description's bytes back to back.
std::unique_ptr<Packet> StartPacket(const std::vector<const CUnlimitedStream*>& descriptions) {
    auto pPacket = std::make_unique<Packet>(PACKET_RESOURCE_START);
    CBinaryWriter writer(pPacket.get());
    writer.WriteUInt32(static_cast<uint32_t>(descriptions.size()));
    for (const CUnlimitedStream* pDescription : descriptions)
        writer.WriteBytes(pDescription->GetData(), static_cast<size_t>(const_cast<CUnlimitedStream*>(pDescription)->GetLength()));
    return pPacket;
}

// Joins are driven by clients: the refusal line is rate-limited.
void ReportTooLarge(const CResource& resource, size_t size, size_t limit) {
    // The limiter is static, so all calls share it; refusals beyond what it allows are dropped
    // silently.
    static CRateLimit s_Limit(4, 10000);
    uint32_t heldBack = 0;
    if (s_Limit.Take(heldBack) != CRateLimit::RATE_ALLOW)
        return;
    LogError("The client part of resource %s is too large to send (%zu bytes, at most %zu); clients do not get it",
             resource.GetName().c_str(), size, limit);
}

}  // namespace

std::vector<std::unique_ptr<Packet>> BuildResourceStartPackets(const std::vector<CResource*>& resources, size_t limit) {
    // room is what one packet holds for descriptions after the header and count; when the limit is
    // too small it is 0, and only empty descriptions fit.
    const size_t room = limit > PACKET_HEADER_SIZE + COUNT_FIELD ? limit - PACKET_HEADER_SIZE - COUNT_FIELD : 0;
    std::vector<std::unique_ptr<CUnlimitedStream>> descriptions;
    for (CResource* pResource : resources) {
        auto pDescription = std::make_unique<CUnlimitedStream>();
        pResource->WriteClientInfo(pDescription.get());
        size_t size = static_cast<size_t>(pDescription->GetLength());
        // The reported size includes the header and count so it is comparable with limit; the
        // refused resource goes into no packet.
        if (size > room)
            ReportTooLarge(*pResource, size + PACKET_HEADER_SIZE + COUNT_FIELD, limit);
        else
            descriptions.push_back(std::move(pDescription));
    }
    std::vector<std::unique_ptr<Packet>> packets;
    std::vector<const CUnlimitedStream*> current;
    size_t used = 0;
    for (const auto& pDescription : descriptions) {
        size_t size = static_cast<size_t>(pDescription->GetLength());
        // Descriptions are packed greedily in order: with room 1000 and sizes 600, 300 and 200,
        // the first two share a packet (900) and 200 would make 1100, so it starts a new one.
        if (!current.empty() && used + size > room) {
            packets.push_back(StartPacket(current));
            current.clear();
            used = 0;
        }
        current.push_back(pDescription.get());
        used += size;
    }
    // Even with no descriptions, one start packet with a count of 0 is produced.
    if (!current.empty() || packets.empty())
        packets.push_back(StartPacket(current));
    return packets;
}

std::unique_ptr<Packet> BuildResourceStopPacket(const CResource& resource) {
    auto pPacket = std::make_unique<Packet>(PACKET_RESOURCE_STOP);
    // The stop packet carries only the resource's name key, not the name itself.
    CBinaryWriter(pPacket.get()).WriteUInt32(NameKey(resource.GetName(), true));
    return pPacket;
}
