// The replication manager's element messages from clients (dropped objects, syncer requests,
// streaming on/off) and a client's leaving.
#include <vector>
#include "Engine/BinaryIO.h"
#include "Multiplayer/NetMachines.h"
#include "Multiplayer/NetObjectMgr.h"

namespace Ferrox3D {

// Reads a uint16 count and then that many int32 ids. Only a missing count, or fewer than count × 4
// bytes left, makes the message fail; a count of 3 needs 12 bytes left. Unknown ids are skipped.
bool CNetObjectMgr::ReceiveDroppedObjects(CNetMachine* pClient, Stream* pStream) {
    CBinaryReader reader(pStream);
    uint16_t count;
    // The byte check comes before the vector is sized, so the declared count can never allocate
    // more ids than the stream actually holds.
    if (!reader.ReadUInt16(count) || static_cast<uint64_t>(count) * 4 > reader.Remaining())
        return false;
    std::vector<int32_t> ids(count);
    for (int32_t& id : ids)
        reader.ReadInt32(id);
    // DestroyObject raises the destroy event between ids. The client is held for the whole loop,
    // and its seat is checked again before each id.
    Strong<CNetMachine> keep(pClient);
    for (int32_t id : ids) {
        if (!IsSeated(pClient))
            break;
        CNetObject* pObject = FindById(id);
        if (!pObject)
            continue;
        Strong<CNetObject> keepObject(pObject);
        // Clearing the client's creation also recomputes the lowest created slot, which the test
        // below reads. A value of -1 means no client has the object created any more.
        pObject->SetCreatedFor(pClient, false);
        // Only a transient object ends when clients drop it; a script's object never does, even
        // when the dropping client took its sync. The remaining ids are still processed.
        if (pObject->HasFlag(NETOBJECT_TRANSIENT) &&
            ((pObject->GetSyncer() == pClient && pObject->HasFlag(NETOBJECT_ALWAYS_EXIST_FOR_SYNCER)) ||
             pObject->GetLowestCreatedSlot() == -1))
            DestroyObject(pObject, true, false);
    }
    return true;
}

// A change is made only for a known object, a seated client the object accepts, and a syncer that
// is not forced. A refusal still returns true, so only a short read fails the message.
bool CNetObjectMgr::ReceiveSyncerRequest(CNetMachine* pClient, Stream* pStream) {
    int32_t id;
    if (!CBinaryReader(pStream).ReadInt32(id))
        return false;
    CNetObject* pObject = FindById(id);
    if (pObject && IsSeated(pClient) && pObject->CanBeSyncer(pClient) && !pObject->HasFlag(NETOBJECT_FORCED_SYNCER))
        pObject->SetSyncer(pClient, false);
    return true;
}

bool CNetObjectMgr::ReceiveStreamingEnabled(CNetMachine* pClient, Stream* pStream) {
    uint8_t enabled;
    if (!CBinaryReader(pStream).ReadUInt8(enabled))
        return false;
    // Any nonzero byte counts as enabled.
    pClient->m_bStreamingEnabled = enabled != 0;
    return true;
}

// Does nothing for a client that is not seated. Otherwise it strips the client's sync, creation
// and state from every slot, then destroys its player object and unlinks it.
void CNetObjectMgr::OnClientLeave(CNetMachine* pClient) {
    if (!IsSeated(pClient))
        return;
    Strong<CNetMachine> keep(pClient);
    const int32_t index = pClient->GetIndex();
    NoteMutation();
    for (size_t slot = 0; slot < NET_OBJECT_SLOTS; ++slot) {
        CNetObject* pObject = m_Slots[slot];
        if (!pObject)
            continue;
        Strong<CNetObject> keepObject(pObject);
        // Each object loses this client as syncer and as a creation target before DestroyIfUnheld
        // decides whether it ends.
        if (pObject->GetSyncer() == pClient)
            pObject->SetSyncer(nullptr, false);
        pObject->SetCreatedFor(index, false);
        pObject->m_ClientStates[static_cast<size_t>(index)] = CLIENT_STATE_DEFAULT;
        DestroyIfUnheld(pObject);
    }
    m_BacklogSince[static_cast<size_t>(index)] = 0;
    // The player is looked up through m_PlayerId before that field is cleared on the next line.
    if (CNetObject* pPlayer = GetPlayerOf(pClient))
        DestroyObject(pPlayer, true, false);
    pClient->m_PlayerId = INVALID_NETWORK_ID;
}

}  // namespace Ferrox3D
