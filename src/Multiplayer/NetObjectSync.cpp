// The replication manager's sync: sync packets to clients, the sync round with its back-pressure,
// and sync records received from syncers.
#include <algorithm>
#include <cstring>
#include "Engine/BinaryIO.h"
#include "Engine/Clock.h"
#include "Engine/Log.h"
#include "Multiplayer/NetMachines.h"
#include "Multiplayer/NetObjectMgr.h"

namespace Ferrox3D {

namespace {

// One received sync record's bytes. Reads past its end give zeros (up to one record's length), so
// a reader never takes the next record's bytes and fields a short record lacks read as zero.
class CRecordWindow : public Stream {
public:
    // Read stops at m_Length plus MAX_ELEMENT_RECORD_SIZE and zero-fills what lies past m_Length:
    // with length 10 at position 8, reading 4 copies 2 real bytes, writes 2 zeros and leaves the
    // position at 12. Tell then reports positions past the end, which ReadSyncRecord compares with
    // the record length.
    CRecordWindow(const uint8_t* pData, size_t length) : m_pData(pData), m_Length(length) {}
    size_t Read(void* pDest, size_t count) override {
        size_t limit = m_Length + MAX_ELEMENT_RECORD_SIZE;
        count = std::min(count, limit > m_Position ? limit - m_Position : 0);
        size_t real = m_Position < m_Length ? std::min(count, m_Length - m_Position) : 0;
        if (real > 0)  // an empty record has no bytes to point at
            std::memcpy(pDest, m_pData + m_Position, real);
        if (count > real)
            std::memset(static_cast<uint8_t*>(pDest) + real, 0, count - real);
        m_Position += count;
        return count;
    }
    // The window is read-only; writes take no bytes.
    size_t Write(const void*, size_t) override { return 0; }
    // Seeking is allowed only within [0, m_Length], although Read may carry the position past it.
    bool Seek(int64_t offset, int origin) override {
        int64_t base = origin == SEEK_CUR ? static_cast<int64_t>(m_Position)
                                          : origin == SEEK_END ? static_cast<int64_t>(m_Length) : 0;
        if (base + offset < 0 || base + offset > static_cast<int64_t>(m_Length))
            return false;
        m_Position = static_cast<size_t>(base + offset);
        return true;
    }
    uint64_t Tell() override { return m_Position; }
    uint64_t GetLength() override { return m_Length; }

private:
    const uint8_t* m_pData;
    size_t m_Length;
    size_t m_Position = 0;
};

// Patches the placeholder count written just after the header, low byte first.
void PatchCount(Packet& packet, uint16_t count) {
    uint8_t* pCount = packet.GetData() + PACKET_HEADER_SIZE;
    pCount[0] = static_cast<uint8_t>(count & 0xFF);
    pCount[1] = static_cast<uint8_t>(count >> 8);
}

}  // namespace

// The record (size, identifier, sync data) as this round has it: written at its first use in the
// round and copied for every other receiver.
const uint8_t* CNetObjectMgr::GetSyncRecord(CNetObject* pObject, size_t& length) {
    // Each slot's record is built at most once per sync round and then copied to every receiver.
    // It is written with a placeholder size that is patched afterwards; the size excludes the
    // 2-byte prefix, while the stored length includes it.
    size_t slot = pObject->GetSlot();
    if (m_SyncRecordRound[slot] != m_SyncRound) {
        CUnlimitedStream record;
        CBinaryWriter(&record).WriteUInt16(0);
        bool written = pObject->WriteIdentifier(&record) && pObject->WriteSyncPacket(&record);
        size_t size = static_cast<size_t>(record.GetLength()) - 2;
        m_SyncRecordRound[slot] = m_SyncRound;
        m_SyncRecordOffset[slot] = static_cast<uint32_t>(m_SyncRecords.GetLength());
        // A failed or oversized record keeps length 0, so callers write nothing for it while still
        // getting a pointer to the buffer's end.
        m_SyncRecordLength[slot] = 0;
        if (written && size <= MAX_ELEMENT_RECORD_SIZE) {
            record.GetData()[0] = static_cast<uint8_t>(size & 0xFF);
            record.GetData()[1] = static_cast<uint8_t>(size >> 8);
            m_SyncRecords.Write(record.GetData(), size + 2);
            m_SyncRecordLength[slot] = static_cast<uint32_t>(size + 2);
        }
    }
    length = m_SyncRecordLength[slot];
    // The returned pointer is into m_SyncRecords; SendSync copies from it immediately, before
    // another record is appended.
    return m_SyncRecords.GetData() + m_SyncRecordOffset[slot];
}

// Outside SyncRound each call starts a new round, so no record cached earlier is reused. Only
// objects created for this client that may be synced to it are included, at most
// MAX_ELEMENT_RECORDS per packet.
void CNetObjectMgr::SendSync(CNetMachine* pClient, ePacketPriority priority, uint32_t flags) {
    if (!IsSeated(pClient))
        return;
    if (!m_bInSyncRound)
        BeginSyncRound();
    const int32_t index = pClient->GetIndex();
    Packet packet(PACKET_ELEMENT_SYNC);
    CBinaryWriter(&packet).WriteUInt16(0);
    uint16_t count = 0;
    for (size_t slot = 0; slot < NET_OBJECT_SLOTS && count < MAX_ELEMENT_RECORDS; ++slot) {
        if (m_bIndexed) {
            slot = NextCreated(index, slot);
            if (slot >= NET_OBJECT_SLOTS)
                break;
        }
        CNetObject* pObject = m_Slots[slot];
        if (!pObject || !pObject->HasFlag(NETOBJECT_SEND_SYNC) || pObject->IsLocal() || !pObject->IsCreatedFor(index) ||
            !pObject->CanSendSync(pClient))
            continue;
        size_t length = 0;
        if (m_bIndexed) {
            const uint8_t* pRecord = GetSyncRecord(pObject, length);
            packet.Write(pRecord, length);
        } else {
            CUnlimitedStream record;
            bool written = pObject->WriteIdentifier(&record) && pObject->WriteSyncPacket(&record);
            length = static_cast<size_t>(record.GetLength());
            if (!written || length > MAX_ELEMENT_RECORD_SIZE) {
                length = 0;
            } else {
                CBinaryWriter(&packet).WriteUInt16(static_cast<uint16_t>(length));
                packet.Write(record.GetData(), length);
            }
        }
        // count includes only records that actually reached the packet; skipped or failed objects
        // do not count.
        if (length > 0)
            ++count;
    }
    // A packet with no records is not sent.
    if (count == 0 || !m_pTransport)
        return;
    PatchCount(packet, count);
    m_pTransport->SendToClient(pClient, packet, priority, flags, PACKET_CHANNEL_SYNC);
}

// Incrementing the round invalidates every slot's cached record at once; the buffer is cleared
// because new offsets start from zero.
void CNetObjectMgr::BeginSyncRound() {
    ++m_SyncRound;
    m_SyncRecords.Clear();
}

// Reliable sync is never skipped; otherwise a client whose transport queue exceeds
// SYNC_QUEUE_BUDGET_BYTES is skipped for this round.
bool CNetObjectMgr::IsSyncBusy(CNetMachine* pClient) {
    if (!m_pTransport || (m_Sync.m_Flags & PACKET_FLAG_RELIABLE))
        return false;
    return m_pTransport->GetQueuedBytes(pClient) > SYNC_QUEUE_BUDGET_BYTES;
}

// The round flag makes every SendSync in this loop share one record cache; console machines get no
// sync.
void CNetObjectMgr::SyncRound() {
    if (!m_pNetMachines || m_Sync.m_Method == WORLD_SYNC_NONE)
        return;
    BeginSyncRound();
    m_bInSyncRound = true;
    for (int32_t i = 0; i < static_cast<int32_t>(CLIENT_STATE_SLOTS); ++i) {
        CNetMachine* pClient = m_pNetMachines->Get(i);
        if (!pClient || !pClient->IsJoined() || pClient->IsConsole())
            continue;
        // A client that cannot take more gets fresh records next round instead of stale ones now.
        if (IsSyncBusy(pClient)) {
            ++m_Counters.m_SyncSkippedBusy;
            continue;
        }
        SendSync(pClient, m_Sync.m_Priority, m_Sync.m_Flags);
    }
    m_bInSyncRound = false;
}

// m_BacklogSince holds, per client slot, when the reliable backlog was first seen above the hard
// limit, with 0 meaning not over; now is clamped to at least 1 so a real time never reads as 0.
// The unsigned subtraction survives clock wraparound: since 4294967000 and now 200 give 496 ms.
void CNetObjectMgr::CheckSlowClients() {
    if (!m_pTransport || !m_pNetMachines)
        return;
    uint32_t now = std::max<uint32_t>(1, GetMillisecondsNow());
    for (int32_t i = 0; i < static_cast<int32_t>(CLIENT_STATE_SLOTS); ++i) {
        CNetMachine* pClient = m_pNetMachines->Get(i);
        uint32_t& since = m_BacklogSince[static_cast<size_t>(i)];
        if (!pClient || pClient->IsConsole() || m_pTransport->GetReliableBacklog(pClient) <= RELIABLE_BACKLOG_HARD_BYTES) {
            since = 0;
            continue;
        }
        if (since == 0) {
            since = now;
            continue;
        }
        if (now - since < SLOW_CLIENT_GRACE_MS)
            continue;
        // Reset before disconnecting so a client later in this slot starts with no backlog time.
        since = 0;
        ++m_Counters.m_SlowClientsDropped;
        LogWarn("Disconnecting %.64s (client %d): its reliable backlog stayed over %zu bytes for %u ms",
                pClient->GetName().c_str(), i, RELIABLE_BACKLOG_HARD_BYTES, SLOW_CLIENT_GRACE_MS);
        Strong<CNetMachine> keep(pClient);
        m_pTransport->DisconnectSlowClient(pClient);
    }
}

bool CNetObjectMgr::ReadSyncRecord(CNetMachine* pClient, Stream* pStream, uint16_t size, int32_t id) {
    // size covers the 8 bytes of type and id plus the payload, so size 20 leaves 12 payload bytes.
    // The payload is always consumed, even for an unknown object or a non-syncer sender, so the
    // next record starts in the right place; false means only that the stream ran short.
    size_t length = static_cast<size_t>(size) - 8;
    m_ReceiveBuffer.resize(length);
    if (length > 0 && pStream->Read(m_ReceiveBuffer.data(), length) != length)
        return false;
    CNetObject* pObject = FindById(id);
    if (!pObject)
        return true;
    // Only the syncer speaks for an object; anyone else's record is dropped and never relayed.
    if (pObject->GetSyncer() != pClient) {
        ++m_Counters.m_SyncFromNonSyncer;
        return true;
    }
    CRecordWindow window(m_ReceiveBuffer.data(), length);
    Strong<CNetObject> keep(pObject);
    // Comparing Tell with the length catches both a record read short and one read past its end
    // into the zero fill; either is counted and warned about, but the record is not treated as a
    // failure.
    if (!pObject->ReadSyncPacket(&window) || window.Tell() != length) {
        ++m_Counters.m_SyncMalformed;
        WarnLimited("Sync record of element %d from %.64s: %zu bytes announced, %llu read", id,
                    pClient->GetName().c_str(), length, static_cast<unsigned long long>(window.Tell()));
    }
    return true;
}

// Reads a count, then per record a size, type, id and payload. A size of 7 or less ends the packet
// early without marking it broken; a truncated record returns false after the records before it
// took effect.
bool CNetObjectMgr::ReceiveSync(CNetMachine* pClient, Stream* pStream) {
    CBinaryReader reader(pStream);
    uint16_t count;
    if (!reader.ReadUInt16(count))
        return false;
    Strong<CNetMachine> keep(pClient);
    bool whole = true;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t size;
        int32_t type, id;
        if (!reader.ReadUInt16(size)) {
            whole = false;
            break;
        }
        if (size <= 7)
            break;  // ends the packet; the records before it keep their effect
        // Remaining is checked before ReadSyncRecord so the payload length never exceeds the bytes
        // actually present.
        if (!reader.ReadInt32(type) || !reader.ReadInt32(id) || static_cast<size_t>(size) - 8 > reader.Remaining() ||
            !ReadSyncRecord(pClient, pStream, size, id)) {
            whole = false;
            break;
        }
        // A handler may have removed the client; processing stops then, and nothing is replayed.
        if (!IsSeated(pClient))
            return true;
    }
    // In replay mode the sender immediately receives a sync of everything created for it.
    if (m_Sync.m_Method == WORLD_SYNC_REPLAY && IsSeated(pClient))
        SendSync(pClient, m_Sync.m_Priority, m_Sync.m_Flags);
    return whole;
}

}  // namespace Ferrox3D
