// The replication manager: slots, ids, registration, destruction, look-ups and the send helpers.
#include "Multiplayer/NetObjectMgr.h"
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include "Engine/BinaryIO.h"
#include "Engine/Clock.h"
#include "Engine/Log.h"
#include "Multiplayer/NetMachines.h"
#include "Scripting/EventHandlers.h"

namespace Ferrox3D {

// Bitmaps keep one bit per slot and 64 slots per word. For example, slot 130 is bit 2 of word 2.
constexpr size_t SLOT_WORDS = NET_OBJECT_SLOTS / 64;

// The id index has MAX_NETWORK_ID + 1 entries, so any id from 0 to MAX_NETWORK_ID indexes it
// directly.
CNetObjectMgr::CNetObjectMgr()
    : m_Slots(NET_OBJECT_SLOTS, nullptr),
      m_IdIndex(static_cast<size_t>(MAX_NETWORK_ID) + 1, nullptr),
      m_SyncRecordRound(NET_OBJECT_SLOTS, 0),
      m_SyncRecordOffset(NET_OBJECT_SLOTS, 0),
      m_SyncRecordLength(NET_OBJECT_SLOTS, 0) {
    // Each client seat gets its own created-slot bitmap. m_WithoutSyncer marks the slots whose
    // object has no syncer.
    for (auto& words : m_Created)
        words.assign(SLOT_WORDS, 0);
    m_WithoutSyncer.assign(SLOT_WORDS, 0);
}

CNetObjectMgr::~CNetObjectMgr() { DestroyAll(); }

// The cached event types are reset first, so a null handler set leaves all three null.
void CNetObjectMgr::SetEventHandlers(EventHandlers::CEventHandlers* pEvents) {
    m_pEvents = pEvents;
    m_pStreamInEvent = m_pStreamOutEvent = m_pDestroyEvent = nullptr;
    if (!pEvents)
        return;
    // An existing event type is reused by name; otherwise one is created with the given argument
    // count. Source index 0 is set either way.
    auto make = [pEvents](const char* name, const char* description, int32_t count) {
        CEventType* pType = pEvents->GetEventType(name);
        if (!pType)
            pType = pEvents->CreateEventType(name, description, count, true);
        if (pType)
            pType->SetSourceIndex(0);
        return pType;
    };
    m_pStreamInEvent = make("OnElementStreamIn", "Called when an element is about to stream in", 2);
    m_pStreamOutEvent = make("OnElementStreamOut", "Called when an element is about to stream out", 2);
    m_pDestroyEvent = make("OnElementDestroy", "Called when an element is about to be destroyed", 1);
}

// Hands out ids in round-robin order starting at m_NextId and wrapping from MAX_NETWORK_ID back to
// 1, so id 0 is never assigned. For example, if m_NextId is MAX and that id is taken, the next
// candidate is 1.
bool CNetObjectMgr::AssignId(CNetObject* pObject) {
    // An out-of-range value, including the 0 that DestroyObject stores once no ids remain,
    // restarts the search at 1.
    if (m_NextId < 1 || m_NextId > MAX_NETWORK_ID)
        m_NextId = 1;
    int32_t candidate = m_NextId;
    for (int32_t tries = 0; m_IdIndex[static_cast<size_t>(candidate)]; ++tries) {
        if (tries > MAX_NETWORK_ID)
            return false;  // cannot happen while slots are fewer than ids
        candidate = candidate >= MAX_NETWORK_ID ? 1 : candidate + 1;
    }
    pObject->m_Id = candidate;
    // This can become MAX_NETWORK_ID + 1. The range check above turns that into 1 on the next
    // call.
    m_NextId = candidate + 1;
    m_IdIndex[static_cast<size_t>(candidate)] = pObject;
    ++m_IdCount;
    return true;
}

// Returns true at once if the object is already registered. It refuses objects that are being
// deleted, and any object once all slots are full.
bool CNetObjectMgr::RegisterNetObject(CNetObject* pObject) {
    if (!pObject || pObject->GetManager() != this)
        return false;
    if (pObject->HasFlag(NETOBJECT_REGISTERED))
        return true;
    if (pObject->HasFlag(NETOBJECT_DELETING) || m_ObjectCount >= NET_OBJECT_SLOTS) {
        // A refused object must not stay among a parent's children.
        if (pObject->GetParent())
            pObject->SetParent(nullptr);
        return false;
    }
    // m_FirstFreeSlot never passes the lowest free slot, because DestroyObject lowers it. Since
    // the count is below NET_OBJECT_SLOTS, this scan stops at an empty slot.
    while (m_Slots[m_FirstFreeSlot])
        ++m_FirstFreeSlot;
    size_t slot = m_FirstFreeSlot;
    // An id is assigned here only when machines are set and IsLocal() is true. A failed assignment
    // returns before the slot is taken.
    if (m_pNetMachines && pObject->IsLocal() && !AssignId(pObject))
        return false;
    m_Slots[slot] = pObject;
    ++m_ObjectCount;
    pObject->m_Slot = slot;
    pObject->m_Flags |= NETOBJECT_REGISTERED;
    // The slot's reference is released in DestroyObject, or in DestroyAll's fallback.
    pObject->AddRef();
    // The slot is filled before these calls because OnSyncerChanged and OnMoved ignore objects
    // that do not occupy their own slot.
    OnSyncerChanged(pObject);
    NoteMutation();
    OnMoved(pObject);
    if (pObject->HasName())
        OnNameChanged(pObject, nullptr, &pObject->m_Name);
    pObject->CreateNetSyncData();
    pObject->CreateNetBlender();
    pObject->OnCreated();
    // For non-local objects, the pending parent is recorded and attached if it already exists.
    // Children that were waiting for this object's id are attached next.
    if (!pObject->IsLocal()) {
        int32_t pending = pObject->GetPendingParentId();
        OnPendingParentChanged(pObject, INVALID_NETWORK_ID, pending);
        if (CNetObject* pParent = FindById(pending))
            pObject->SetParent(pParent);
        AttachPendingChildren(pObject);
    }
    return true;
}

// m_PendingChildren maps a parent id to the objects waiting for it, and negative ids are not
// recorded. A list is erased once it empties, so the map holds only ids that still have waiters.
void CNetObjectMgr::OnPendingParentChanged(CNetObject* pObject, int32_t oldId, int32_t newId) {
    if (oldId >= 0) {
        auto it = m_PendingChildren.find(oldId);
        if (it != m_PendingChildren.end()) {
            auto& waiting = it->second;
            waiting.erase(std::remove(waiting.begin(), waiting.end(), pObject), waiting.end());
            if (waiting.empty())
                m_PendingChildren.erase(it);
        }
    }
    // Only registered non-local objects wait. RegisterNetObject sets the registered flag before it
    // calls this.
    if (newId >= 0 && !pObject->IsLocal() && pObject->HasFlag(NETOBJECT_REGISTERED))
        m_PendingChildren[newId].push_back(pObject);
}

void CNetObjectMgr::AttachPendingChildren(CNetObject* pParent) {
    auto it = m_PendingChildren.find(pParent->GetId());
    if (it == m_PendingChildren.end())
        return;
    // The loop runs over a copy, so it stays valid even if the map entry changes while parents are
    // being set.
    std::vector<CNetObject*> waiting = it->second;
    // Sorting by slot attaches the children in a fixed order, whatever order they were queued in.
    std::sort(waiting.begin(), waiting.end(),
              [](const CNetObject* a, const CNetObject* b) { return a->GetSlot() < b->GetSlot(); });
    for (CNetObject* pChild : waiting) {
        Strong<CNetObject> keep(pChild);
        // Each child is checked again, because an earlier SetParent may have changed its
        // registration or pending id.
        if (pChild->HasFlag(NETOBJECT_REGISTERED) && pChild->GetPendingParentId() == pParent->GetId() &&
            pParent->HasFlag(NETOBJECT_REGISTERED))
            pChild->SetParent(pParent);
    }
}

// Removing creation through SetCreatedFor keeps the manager's per-client bitmaps in step. The
// lowest created slot is then forced to -1.
void CNetObjectMgr::ClearCreatedEverywhere(CNetObject* pObject) {
    for (size_t i = 0; i < CLIENT_STATE_SLOTS; ++i)
        if (pObject->m_ClientStates[i] & CLIENT_STATE_CREATED)
            pObject->SetCreatedFor(static_cast<int32_t>(i), false);
    pObject->m_LowestCreatedSlot = -1;
}

// Returns false for a foreign object, an object already being deleted, or one whose CanBeDeleted
// refuses.
bool CNetObjectMgr::DestroyObject(CNetObject* pObject, bool sendToHost, bool force) {
    if (!pObject || pObject->GetManager() != this || pObject->HasFlag(NETOBJECT_DELETING) || !pObject->CanBeDeleted())
        return false;
    // Handlers may drop every other reference; the object lives until this call ends.
    Strong<CNetObject> keep(pObject);
    // The flag is set before the event, so a DestroyObject call made again from a handler returns
    // false.
    pObject->m_Flags |= NETOBJECT_DELETING;
    // A handler can keep a local object alive unless force is set; the flag is then removed so it
    // can be destroyed later. A non-local object always goes on: it is uncreated for every client,
    // and a delete message (count 1, then the id) is sent to everyone.
    bool prevented = RaiseCancellable(m_pDestroyEvent, pObject, nullptr);
    if (pObject->IsLocal()) {
        if (prevented && !force) {
            pObject->m_Flags &= ~NETOBJECT_DELETING;
            return false;
        }
    } else {
        ClearCreatedEverywhere(pObject);
        Packet packet(PACKET_DELETE_ELEMENTS);
        CBinaryWriter writer(&packet);
        writer.WriteUInt16(1);
        writer.WriteInt32(pObject->GetId());
        SendEveryonePacket(packet);
    }
    // An object that was never registered has no slot or id to release.
    if (!pObject->HasFlag(NETOBJECT_REGISTERED))
        return true;
    // Any client whose player is this object loses that link. The first test keeps an INVALID id
    // from matching.
    if (m_pNetMachines)
        m_pNetMachines->ForEach([pObject](CNetMachine* pClient) {
            if (pClient->m_PlayerId != INVALID_NETWORK_ID && pClient->m_PlayerId == pObject->GetId())
                pClient->m_PlayerId = INVALID_NETWORK_ID;
        });
    RemoveBoundHandlers(pObject);
    pObject->m_Data.Clear();
    pObject->Remove();
    pObject->SetPendingParentId(INVALID_NETWORK_ID);
    // Only non-local objects free their id here, and this matches the IsLocal test in
    // GetNetObjectId.
    if (!pObject->IsLocal()) {
        m_IdIndex[static_cast<size_t>(pObject->m_Id)] = nullptr;
        --m_IdCount;
        pObject->m_Id = INVALID_NETWORK_ID;
    }
    // This runs for local objects too, which were not uncreated above, and for any creation that
    // handlers added.
    ClearCreatedEverywhere(pObject);
    pObject->m_ClientStates.fill(CLIENT_STATE_DEFAULT);
    pObject->m_pSyncer = nullptr;
    pObject->ResolveReferences();
    pObject->m_pResource.Reset();
    m_Positions.Remove(static_cast<uint32_t>(pObject->m_Slot));
    m_Slots[pObject->m_Slot] = nullptr;
    m_WithoutSyncer[pObject->m_Slot / 64] &= ~(uint64_t(1) << (pObject->m_Slot % 64));
    // Lowering the first free slot lets the next registration reuse the lowest freed slot.
    m_FirstFreeSlot = std::min(m_FirstFreeSlot, pObject->m_Slot);
    --m_ObjectCount;
    pObject->m_Slot = SIZE_MAX;
    pObject->m_Flags &= ~NETOBJECT_REGISTERED;
    NoteMutation();
    // This drops the slot's reference. The object stays alive until keep goes out of scope when
    // the call returns.
    pObject->Release();
    // Once no ids remain, numbering starts again from 1 on the next AssignId.
    if (m_IdCount == 0)
        m_NextId = 0;
    return true;
}

void CNetObjectMgr::RemoveBoundHandlers(CNetObject* pObject) {
    if (m_pEvents)
        m_pEvents->RemoveHandlersWithSource(pObject, nullptr);
}

void CNetObjectMgr::DestroyAll() {
    for (size_t slot = 0; slot < NET_OBJECT_SLOTS; ++slot)
        if (CNetObject* pObject = m_Slots[slot]) {
            // When DestroyObject refuses, and the object still holds its slot, it is taken out by
            // hand. Its parent link, id, position entry, slot and syncer bit are all cleared
            // without raising the event.
            if (!DestroyObject(pObject, true, false) && m_Slots[slot] == pObject) {
                // An object that refuses deletion still has to leave with the manager.
                Strong<CNetObject> keep(pObject);
                pObject->m_Flags |= NETOBJECT_DELETING;
                ClearCreatedEverywhere(pObject);
                if (pObject->GetParent())
                    pObject->SetParent(nullptr);
                if (!pObject->IsLocal()) {
                    m_IdIndex[static_cast<size_t>(pObject->m_Id)] = nullptr;
                    --m_IdCount;
                    pObject->m_Id = INVALID_NETWORK_ID;
                }
                m_Positions.Remove(static_cast<uint32_t>(slot));
                m_Slots[slot] = nullptr;
                m_WithoutSyncer[slot / 64] &= ~(uint64_t(1) << (slot % 64));
                --m_ObjectCount;
                pObject->m_Flags &= ~NETOBJECT_REGISTERED;
                pObject->Release();
            }
        }
}

// Ids outside 0 to MAX_NETWORK_ID return null. Inside that range, the direct index answers in
// constant time.
CNetObject* CNetObjectMgr::FindById(int32_t id) const {
    if (id < 0 || id > MAX_NETWORK_ID)
        return nullptr;
    return m_IdIndex[static_cast<size_t>(id)];
}

CNetObject* CNetObjectMgr::FindByName(const std::string& name) const {
    auto it = m_NameIndex.find(name);
    return it == m_NameIndex.end() ? nullptr : it->second;
}

// Scans every slot, so the results come back in slot order.
std::vector<CNetObject*> CNetObjectMgr::FindByType(int32_t mask) const {
    std::vector<CNetObject*> found;
    for (CNetObject* pObject : m_Slots)
        if (pObject && pObject->IsType(mask))
            found.push_back(pObject);
    return found;
}

// Only entities that occupy their own slot are indexed. An entity that reports no position is
// taken out of the index.
void CNetObjectMgr::OnMoved(CNetObject* pObject) {
    const size_t slot = pObject->GetSlot();
    if (slot >= NET_OBJECT_SLOTS || m_Slots[slot] != pObject || !pObject->IsType(ELEMENT_ENTITY))
        return;
    CVector3D position;
    if (pObject->GetPosition(position))
        m_Positions.Update(static_cast<uint32_t>(slot), position);
    else
        m_Positions.Remove(static_cast<uint32_t>(slot));
}

// The index returns candidate slots by cell, plus every off-grid entity. The exact 3D distance
// then keeps only those strictly inside the radius; with a radius of 10, an entity exactly 10 away
// is left out.
std::vector<CNetObject*> CNetObjectMgr::FindEntitiesNear(const CVector3D& point, float radius, int32_t mask) const {
    std::vector<uint32_t> slots;
    m_Positions.Query(point, radius, slots);
    std::vector<CNetObject*> found;
    for (uint32_t slot : slots) {
        CNetObject* pObject = m_Slots[slot];
        CVector3D position;
        if (!pObject || !pObject->IsType(mask) || !pObject->GetPosition(position))
            continue;
        const float dx = position.x - point.x, dy = position.y - point.y, dz = position.z - point.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < radius)
            found.push_back(pObject);
    }
    return found;
}

// A name already in use is taken over by the newest object, so look-ups by name find the one set
// last.
void CNetObjectMgr::OnNameChanged(CNetObject* pObject, const std::string* pOld, const std::string* pNew) {
    if (pOld)
        m_NameIndex.erase(*pOld);
    if (pNew)
        m_NameIndex[*pNew] = pObject;
}

// Mirrors each object's created bit into the per-client bitmap that NextCreated walks.
// Out-of-range slots or indexes are ignored.
void CNetObjectMgr::OnCreatedChanged(const CNetObject* pObject, int32_t clientIndex, bool created) {
    size_t slot = pObject->GetSlot();
    if (slot >= NET_OBJECT_SLOTS || clientIndex < 0 || clientIndex >= static_cast<int32_t>(CLIENT_STATE_SLOTS))
        return;
    uint64_t& word = m_Created[static_cast<size_t>(clientIndex)][slot / 64];
    uint64_t bit = uint64_t(1) << (slot % 64);
    word = created ? (word | bit) : (word & ~bit);
}

// A set bit means the slot's object has no syncer. Objects that are not in their own slot are
// ignored.
void CNetObjectMgr::OnSyncerChanged(const CNetObject* pObject) {
    size_t slot = pObject->GetSlot();
    if (slot >= NET_OBJECT_SLOTS || m_Slots[slot] != pObject)
        return;
    uint64_t bit = uint64_t(1) << (slot % 64);
    uint64_t& word = m_WithoutSyncer[slot / 64];
    word = pObject->GetSyncer() ? (word & ~bit) : (word | bit);
}

// Returns the first slot at or after from that is created for the client, or NET_OBJECT_SLOTS if
// there is none.
size_t CNetObjectMgr::NextCreated(int32_t clientIndex, size_t from) const {
    return NextSetBit(m_Created[static_cast<size_t>(clientIndex)], from);
}

size_t CNetObjectMgr::NextSetBit(const std::vector<uint64_t>& words, size_t from) {
    size_t w = from / 64;
    if (w >= SLOT_WORDS)
        return NET_OBJECT_SLOTS;
    // Bits below from are masked off in its word. For from = 70, the word is 1 and the shift is 6,
    // so bits 0 to 5 are cleared.
    uint64_t word = words[w] & (~uint64_t(0) << (from % 64));
    while (!word) {
        if (++w >= SLOT_WORDS)
            return NET_OBJECT_SLOTS;
        word = words[w];
    }
    // The word is nonzero here, so __builtin_ctzll gives the index of the lowest set bit.
    return w * 64 + static_cast<size_t>(__builtin_ctzll(word));
}

CBaseObject* CNetObjectMgr::FindNetObject(int32_t id) { return FindById(id); }

// Succeeds only for this manager's registered, non-local network objects. Any other object returns
// false and leaves id unchanged.
bool CNetObjectMgr::GetNetObjectId(CBaseObject* pObject, int32_t& id) {
    auto* pNetObject = dynamic_cast<CNetObject*>(pObject);
    if (!pNetObject || pNetObject->GetManager() != this || !pNetObject->HasFlag(NETOBJECT_REGISTERED) ||
        pNetObject->IsLocal())
        return false;
    id = pNetObject->GetId();
    return true;
}

// The client must be the machine stored at its own index. A pointer whose seat now holds another
// machine fails.
bool CNetObjectMgr::IsSeated(const CNetMachine* pClient) const {
    return pClient && m_pNetMachines && pClient->GetIndex() >= 0 &&
           pClient->GetIndex() < static_cast<int32_t>(CLIENT_STATE_SLOTS) &&
           m_pNetMachines->Get(pClient->GetIndex()) == pClient;
}

CNetMachine* CNetObjectMgr::GetClient(int32_t index) const {
    if (!m_pNetMachines || index < 0 || index >= static_cast<int32_t>(CLIENT_STATE_SLOTS))
        return nullptr;
    return m_pNetMachines->Get(index);
}

CNetObject* CNetObjectMgr::GetPlayerOf(const CNetMachine* pClient) const {
    return pClient ? FindById(pClient->m_PlayerId) : nullptr;
}

// Walking starts at the lowest created slot, so a value of -1 sends nothing. Only joined,
// non-console clients that have the object created receive the packet.
void CNetObjectMgr::SendObjectRelatedPacket(const Packet& packet, CNetObject* pObject) {
    if (!pObject || pObject->IsLocal() || !m_pTransport || !F_ASSERT(m_pNetMachines != nullptr))
        return;
    for (int32_t i = pObject->GetLowestCreatedSlot(); i >= 0 && i < static_cast<int32_t>(CLIENT_STATE_SLOTS); ++i) {
        CNetMachine* pClient = m_pNetMachines->Get(i);
        if (pClient && pClient->IsJoined() && !pClient->IsConsole() && pObject->IsCreatedFor(i))
            m_pTransport->SendToClient(pClient, packet, PRIORITY_LOW, PACKET_FLAG_RELIABLE, PACKET_CHANNEL_MESSAGES);
    }
}

void CNetObjectMgr::SendEveryonePacket(const Packet& packet) {
    if (!F_ASSERT(m_pNetMachines != nullptr) || !m_pTransport)
        return;
    m_pTransport->SendToEveryone(packet, PRIORITY_LOW, PACKET_FLAG_RELIABLE, PACKET_CHANNEL_MESSAGES);
}

// Every machine except pExcluded and console machines gets the packet, reliably and at low
// priority.
void CNetObjectMgr::SendPacketExcluding(const Packet& packet, CNetMachine* pExcluded) {
    if (!F_ASSERT(m_pNetMachines != nullptr) || !m_pTransport)
        return;
    m_pNetMachines->ForEach([&](CNetMachine* pClient) {
        if (pClient != pExcluded && !pClient->IsConsole())
            m_pTransport->SendToClient(pClient, packet, PRIORITY_LOW, PACKET_FLAG_RELIABLE, PACKET_CHANNEL_MESSAGES);
    });
}

// Allows at most WORLD_WARNINGS_PER_SECOND warnings per whole clock second. The counter keeps
// rising past the limit and is reset once the second changes.
void CNetObjectMgr::WarnLimited(const char* format, ...) {
    uint32_t second = static_cast<uint32_t>(GetClockTicks() / GetClockFrequency());
    if (second != m_WarnSecond) {
        m_WarnSecond = second;
        m_WarnsThisSecond = 0;
    }
    if (m_WarnsThisSecond++ >= WORLD_WARNINGS_PER_SECOND)
        return;
    va_list args;
    va_start(args, format);
    LogMessageV(LOGTYPE_WARN, format, args);
    va_end(args);
}

}  // namespace Ferrox3D
