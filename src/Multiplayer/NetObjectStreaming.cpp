// The replication manager's streaming: the stream-in test, the creation and deletion passes,
// single creations, syncer election and the streaming round.
#include <algorithm>
#include "Engine/ArgumentArray.h"
#include "Engine/BinaryIO.h"
#include "Multiplayer/NetMachines.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Scripting/EventType.h"

namespace Ferrox3D {

namespace {

// Writes a zero uint16 as a placeholder count right after the packet header; PatchCount overwrites
// those same two bytes once the number of records is known, so this must be the first field
// written.
void BeginCountedPacket(Packet& packet) { CBinaryWriter(&packet).WriteUInt16(0); }

// Writes the count low byte first at the position BeginCountedPacket reserved, e.g. 300 (0x012C)
// becomes 0x2C then 0x01.
void PatchCount(Packet& packet, uint16_t count) {
    uint8_t* pCount = packet.GetData() + PACKET_HEADER_SIZE;
    pCount[0] = static_cast<uint8_t>(count & 0xFF);
    pCount[1] = static_cast<uint8_t>(count >> 8);
}

}  // namespace

// Returns true only when a handler prevented the event; with no event type or no handlers it
// builds no arguments and returns false. Handlers receive the object, then the client when one is
// given.
bool CNetObjectMgr::RaiseCancellable(CEventType* pType, CNetObject* pObject, CNetMachine* pClient) {
    if (!pType || pType->GetHandlerCount() == 0)
        return false;
    Strong<CArgumentArray> pArguments = Strong<CArgumentArray>::Adopt(new CArgumentArray());
    pArguments->AddObject(pObject);
    if (pClient)
        pArguments->AddObject(pClient);
    bool prevented = false;
    pType->Trigger(pArguments, prevented);
    return prevented;
}

// Yields -1 when the client has no player object, so such a client only matches objects on all
// dimensions or whose effective dimension is also -1.
int32_t CNetObjectMgr::GetClientDimension(CNetMachine* pClient) const {
    CNetObject* pPlayer = GetPlayerOf(pClient);
    return pPlayer ? pPlayer->GetEffectiveDimension() : -1;
}

// Tests in order: dimension, networked and allowed for this machine, distance, then the stream-in
// event, so the event only runs for objects that passed every cheaper test.
bool CNetObjectMgr::OnStreamObjectInForClient(CNetObject* pObject, CNetMachine* pClient) {
    if (!pObject->HasFlag(NETOBJECT_ON_ALL_DIMENSIONS) &&
        GetClientDimension(pClient) != pObject->GetEffectiveDimension())
        return false;
    if (!pObject->HasFlag(NETOBJECT_NETWORKED) || !pObject->CanExistForMachine(pClient))
        return false;
    bool keptForSyncer = pObject->HasFlag(NETOBJECT_ALWAYS_EXIST_FOR_SYNCER) && pObject->GetSyncer() == pClient;
    // An object kept for its syncer skips the distance test. Written as !(in > distance), a NaN
    // distance also fails, and an unknown distance refuses streaming in.
    if (!keptForSyncer && pObject->HasFlag(NETOBJECT_DISTANCE_STREAMING)) {
        float distance;
        if (!pObject->GetDistanceToMachine(pClient, distance) || !(pObject->GetStreamInDistance() > distance))
            return false;
    }
    // Holds both so they survive handlers that run during the stream-in event.
    Strong<CNetObject> keepObject(pObject);
    Strong<CNetMachine> keepClient(pClient);
    if (RaiseCancellable(m_pStreamInEvent, pObject, pClient))
        return false;
    // A handler may have destroyed the object or removed the client.
    return pObject->HasFlag(NETOBJECT_REGISTERED) && !pObject->IsLocal() && IsSeated(pClient);
}

// Builds the whole record in a scratch stream first so its size is known before anything reaches
// the packet; a failed or oversized record is counted and warned about and leaves the packet
// untouched. A 40-byte record writes a 2-byte size plus 40 bytes and adds 42 to bytes.
bool CNetObjectMgr::AppendCreateRecord(CNetObject* pObject, Stream* pPacket, size_t& bytes) {
    CUnlimitedStream record;
    bool written =
        pObject->WriteIdentifier(&record) && pObject->WriteCreatePacket(&record) && pObject->WriteSyncPacket(&record);
    size_t size = static_cast<size_t>(record.GetLength());
    if (!written || size > MAX_ELEMENT_RECORD_SIZE) {
        ++m_Counters.m_OversizedRecords;
        WarnLimited("Element %d skipped: its create record cannot be written in %zu bytes", pObject->GetId(),
                    MAX_ELEMENT_RECORD_SIZE);
        return false;
    }
    CBinaryWriter writer(pPacket);
    writer.WriteUInt16(static_cast<uint16_t>(size));
    writer.WriteBytes(record.GetData(), size);
    bytes += size + 2;
    return true;
}

// An empty packet is not sent. The player is sent after the create packet, and only when the
// client's own player object was among the records.
void CNetObjectMgr::SendCreateRecords(CNetMachine* pClient, Packet& packet, uint16_t count, bool withPlayer) {
    if (count == 0)
        return;
    PatchCount(packet, count);
    if (m_pTransport)
        m_pTransport->SendToClient(pClient, packet, PRIORITY_LOW, PACKET_FLAG_RELIABLE, PACKET_CHANNEL_MESSAGES);
    if (withPlayer)
        pClient->SendPlayer();
}

// The syncer is assigned before the record is written; the object is marked created for the client
// only after its record was appended.
bool CNetObjectMgr::TryCreate(CNetObject* pObject, CNetMachine* pClient, Packet& packet, size_t& bytes,
                              bool& withPlayer) {
    Strong<CNetObject> keep(pObject);
    if (!OnStreamObjectInForClient(pObject, pClient))
        return false;
    if (!pObject->GetSyncer() && !pObject->HasFlag(NETOBJECT_FORCED_SYNCER))
        pObject->SetSyncer(pClient, false);
    if (!AppendCreateRecord(pObject, &packet, bytes))
        return false;
    pObject->SetCreatedFor(pClient, true);
    // m_PlayerId is the client's own player object; withPlayer tells SendCreateRecords to follow
    // the packet with SendPlayer.
    if (pObject->GetId() == pClient->m_PlayerId)
        withPlayer = true;
    return true;
}

// Packs create records for objects of typeMask that this client lacks into one packet, in visit
// order, until the byte or record budget is reached or the client loses its seat; the remainder is
// picked up by the next pass.
void CNetObjectMgr::CreateObjectsAsNeeded(CNetMachine* pClient, int32_t typeMask) {
    if (!pClient || !pClient->IsJoined() || !pClient->m_bStreamingEnabled || !IsSeated(pClient))
        return;
    Strong<CNetMachine> keepClient(pClient);
    const int32_t index = pClient->GetIndex();
    Packet packet(PACKET_CREATE_ELEMENTS);
    BeginCountedPacket(packet);
    uint16_t count = 0;
    size_t bytes = 0;
    bool withPlayer = false;
    bool stopped = false;
    // One step of the pass over one slot; false ends the pass.
    auto visit = [&](size_t slot) {
        CNetObject* pObject = m_Slots[slot];
        if (!pObject || pObject->IsLocal() || pObject->IsCreatedFor(index) || !pObject->IsType(typeMask))
            return true;
        // The budget is checked before adding, so the last record can carry bytes past
        // CREATE_BYTES_PER_CLIENT_PASS by up to one record plus its 2-byte size.
        if (bytes >= CREATE_BYTES_PER_CLIENT_PASS || count >= MAX_ELEMENT_RECORDS) {
            ++m_Counters.m_CreatePaced;
            return false;  // the rest follows at the next pass, in the same order
        }
        if (TryCreate(pObject, pClient, packet, bytes, withPlayer))
            ++count;
        return IsSeated(pClient);
    };
    size_t next = 0;
    // The indexed path visits only grid candidates. If a visit changes the mutation counter or the
    // client's player id, the linear scan resumes after the slot just visited; when every
    // candidate is visited unchanged, next stays NET_OBJECT_SLOTS and the scan below does nothing.
    if (m_bIndexed) {
        std::vector<uint32_t> candidates;
        CollectCandidates(pClient, candidates);
        const uint64_t mutations = m_Mutations;
        const int32_t playerId = pClient->m_PlayerId;
        next = NET_OBJECT_SLOTS;
        for (uint32_t slot : candidates) {
            if (!visit(slot)) {
                stopped = true;
                break;
            }
            if (m_Mutations != mutations || pClient->m_PlayerId != playerId) {
                // A handler changed the world: the candidates may be stale, so scan the rest.
                ++m_Counters.m_ScanFallbacks;
                next = slot + 1;
                break;
            }
        }
    }
    // Without an index, or after a fallback, every remaining slot is visited in ascending order.
    for (size_t slot = next; !stopped && slot < NET_OBJECT_SLOTS; ++slot)
        stopped = !visit(slot);
    // Handlers may have removed the client during the pass, so nothing is sent then.
    if (IsSeated(pClient))
        SendCreateRecords(pClient, packet, count, withPlayer);
}

// Mirrors the stream-in test, but an unknown distance keeps the object, and only a distance above
// the stream-out distance removes it. With stream-in 100 and stream-out 120, an object at 110 is
// neither created nor deleted.
bool CNetObjectMgr::MustStreamOut(CNetObject* pObject, CNetMachine* pClient) {
    if (!pObject->HasFlag(NETOBJECT_ON_ALL_DIMENSIONS) &&
        GetClientDimension(pClient) != pObject->GetEffectiveDimension())
        return true;
    if (!pObject->HasFlag(NETOBJECT_NETWORKED) || !pObject->CanExistForMachine(pClient))
        return true;
    if (pObject->HasFlag(NETOBJECT_ALWAYS_EXIST_FOR_SYNCER) && pObject->GetSyncer() == pClient)
        return false;
    if (!pObject->HasFlag(NETOBJECT_DISTANCE_STREAMING))
        return false;
    float distance;
    if (!pObject->GetDistanceToMachine(pClient, distance))
        return false;
    return distance > pObject->GetStreamOutDistance();
}

// A transient object that no client has created any more (lowest created slot -1) is destroyed.
void CNetObjectMgr::DestroyIfUnheld(CNetObject* pObject) {
    if (pObject->HasFlag(NETOBJECT_TRANSIENT) && pObject->GetLowestCreatedSlot() == -1)
        DestroyObject(pObject, true, false);
}

// True when the id went into the packet.
bool CNetObjectMgr::StreamOut(CNetObject* pObject, CNetMachine* pClient, Packet& packet, uint16_t& count) {
    Strong<CNetObject> keep(pObject);
    if (RaiseCancellable(m_pStreamOutEvent, pObject, pClient))
        return false;
    // Rechecked after the event because handlers can destroy the object, remove the client or
    // stream the object out themselves.
    if (!pObject->HasFlag(NETOBJECT_REGISTERED) || !IsSeated(pClient) || !pObject->IsCreatedFor(pClient->GetIndex()))
        return false;  // a handler destroyed it, removed the client or dropped it already
    int32_t id = pObject->GetId();
    pObject->SetCreatedFor(pClient, false);
    if (pObject->GetSyncer() == pClient)
        pObject->SetSyncer(nullptr, false);
    // A transient object left on no client is destroyed here; when that succeeds its id is not
    // written and the call returns false.
    if (pObject->HasFlag(NETOBJECT_TRANSIENT) && pObject->GetLowestCreatedSlot() == -1 &&
        DestroyObject(pObject, true, false))
        return false;
    CBinaryWriter(&packet).WriteInt32(id);
    ++count;
    return true;
}

// Writes the ids of created objects that must stream out, at most MAX_ELEMENT_RECORDS per call;
// the rest stay marked created and are found by the next call.
void CNetObjectMgr::DeleteFarAwayStuff(CNetMachine* pClient) {
    if (!pClient || !pClient->IsJoined() || !IsSeated(pClient))
        return;
    Strong<CNetMachine> keepClient(pClient);
    const int32_t index = pClient->GetIndex();
    Packet packet(PACKET_DELETE_ELEMENTS);
    BeginCountedPacket(packet);
    uint16_t count = 0;
    // The created bits are read afresh at every step, so changes made by handlers are seen
    // exactly as a walk over every slot would see them.
    for (size_t slot = 0; slot < NET_OBJECT_SLOTS && count < MAX_ELEMENT_RECORDS && IsSeated(pClient); ++slot) {
        if (m_bIndexed) {
            // With the index, jumps forward to a slot whose created bit for this client is set;
            // the loop's increment then moves past it.
            slot = NextCreated(index, slot);
            if (slot >= NET_OBJECT_SLOTS)
                break;
        }
        CNetObject* pObject = m_Slots[slot];
        if (!pObject || !pObject->IsCreatedFor(index) || !MustStreamOut(pObject, pClient))
            continue;
        StreamOut(pObject, pClient, packet, count);
    }
    // The count is patched and the packet sent only when at least one id was written and the
    // client is still seated.
    if (count > 0 && IsSeated(pClient) && m_pTransport) {
        PatchCount(packet, count);
        m_pTransport->SendToClient(pClient, packet, PRIORITY_LOW, PACKET_FLAG_RELIABLE, PACKET_CHANNEL_MESSAGES);
    }
}

// Creates a single object for one client at once, writing a count of 1 directly. The object is
// marked created only after the packet is sent, and the syncer is assigned after that, unless one
// exists or the syncer is forced.
void CNetObjectMgr::SendCreatePacket(CNetMachine* pClient, CNetObject* pObject) {
    if (!pObject || !F_ASSERT(!pObject->IsLocal()) || !F_ASSERT(m_pNetMachines != nullptr) || !IsSeated(pClient))
        return;
    if (pObject->IsCreatedFor(pClient->GetIndex()))
        return;
    Strong<CNetMachine> keepClient(pClient);
    Strong<CNetObject> keep(pObject);
    if (!OnStreamObjectInForClient(pObject, pClient))
        return;
    Packet packet(PACKET_CREATE_ELEMENTS);
    CBinaryWriter(&packet).WriteUInt16(1);
    size_t bytes = 0;
    if (!AppendCreateRecord(pObject, &packet, bytes))
        return;
    if (m_pTransport)
        m_pTransport->SendToClient(pClient, packet, PRIORITY_LOW, PACKET_FLAG_RELIABLE, PACKET_CHANNEL_MESSAGES);
    pObject->SetCreatedFor(pClient, true);
    if (!pObject->GetSyncer() && !pObject->HasFlag(NETOBJECT_FORCED_SYNCER))
        pObject->SetSyncer(pClient, false);
}

// Gives each object flagged FIND_SYNCER that has no syncer and no forced syncer the client at its
// lowest created slot, when GetClient returns one for that slot.
void CNetObjectMgr::ElectSyncers() {
    for (size_t slot = 0; slot < NET_OBJECT_SLOTS; ++slot) {
        if (m_bIndexed) {
            // Only objects without a syncer can be elected; the bits are read afresh at each step.
            slot = NextSetBit(m_WithoutSyncer, slot);
            if (slot >= NET_OBJECT_SLOTS)
                break;
        }
        CNetObject* pObject = m_Slots[slot];
        if (!pObject || !pObject->HasFlag(NETOBJECT_FIND_SYNCER) || pObject->GetSyncer() ||
            pObject->HasFlag(NETOBJECT_FORCED_SYNCER))
            continue;
        int32_t lowest = pObject->GetLowestCreatedSlot();
        if (CNetMachine* pClient = GetClient(lowest))
            pObject->SetSyncer(pClient, false);
    }
}

// Slow clients are checked first so that those disconnected get no streaming. Clearing the cached
// client keeps a candidate list from an earlier round from being reused. Each joined client gets a
// vehicle pass, a pass for other elements and a deletion pass, and syncers are elected once all
// clients are done.
void CNetObjectMgr::StreamingRound() {
    if (!m_pNetMachines)
        return;
    CheckSlowClients();
    m_Candidates.m_pClient = nullptr;
    for (int32_t i = 0; i < static_cast<int32_t>(CLIENT_STATE_SLOTS); ++i) {
        CNetMachine* pClient = m_pNetMachines->Get(i);
        if (!pClient || !pClient->IsJoined())
            continue;
        Strong<CNetMachine> keep(pClient);
        CreateObjectsAsNeeded(pClient, ELEMENT_VEHICLE);
        CreateObjectsAsNeeded(pClient, ELEMENT_ELEMENT);
        DeleteFarAwayStuff(pClient);
    }
    ElectSyncers();
}

void CNetObjectMgr::CollectCandidates(CNetMachine* pClient, std::vector<uint32_t>& candidates) {
    // The vehicle pass and the pass for the rest ask the same question unless something changed.
    if (m_Candidates.m_pClient == pClient && m_Candidates.m_Mutations == m_Mutations &&
        m_Candidates.m_PlayerId == pClient->m_PlayerId) {
        candidates = m_Candidates.m_Slots;
        return;
    }
    // The grid is rebuilt only when its layout is stale; a client whose player has no position
    // queries with a null position.
    if (!m_Grid.IsCurrent(m_GridLayout))
        m_Grid.Build(m_Slots, m_GridLayout);
    CNetObject* pPlayer = GetPlayerOf(pClient);
    CVector3D position;
    bool hasPosition = pPlayer && pPlayer->GetPosition(position);
    m_Grid.Query(GetClientDimension(pClient), hasPosition ? &position : nullptr, candidates);
    m_Candidates.m_pClient = pClient;
    m_Candidates.m_Mutations = m_Mutations;
    m_Candidates.m_PlayerId = pClient->m_PlayerId;
    m_Candidates.m_Slots = candidates;
}

}  // namespace Ferrox3D
