// Send times carried in player sync records, so that a swarm of players in one process can tell how
// late the server relayed each record.
//
// A player's sync record begins with the opaque ped state (int32), which the server stores as the
// syncer sent it and echoes unchanged to every other client. A swarm player writes its send time
// there: microseconds on the swarm's clock plus one, modulo 2^32, so 0 means "no stamp" (the
// server's default before the first sync) and a delay up to 71 minutes reads back exactly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

namespace TestClient {

using tStampVisitor = std::function<void(int32_t elementId, uint32_t stamp)>;

// Calls the visitor for each player record with a stamp in a PACKET_ELEMENT_SYNC body (the bytes
// after the header). Stops at the first record that does not fit what remains; false then.
bool ForEachPlayerStamp(const uint8_t* pBody, size_t size, const tStampVisitor& visit);

// The stamp for a time on the swarm's clock, and the delay in microseconds from a stamp to now.
uint32_t MakeStamp(uint64_t microseconds);
uint32_t StampAge(uint32_t stamp, uint64_t nowMicroseconds);

}  // namespace TestClient
