// Network objects: flags, syncer, parent and children, dimension, name and the property packets.
#include "Multiplayer/NetObject.h"
#include <cmath>
#include "Engine/ArgumentKinds.h"
#include "Engine/BinaryIO.h"
#include "Multiplayer/NetMachine.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Network/Packet.h"
#include "Scripting/Resource.h"

namespace Ferrox3D {

// Every client slot starts in CLIENT_STATE_DEFAULT.
CNetObject::CNetObject(CNetObjectMgr* pManager) : m_pManager(pManager) { m_ClientStates.fill(CLIENT_STATE_DEFAULT); }

// An object must be unregistered, leaving its id invalid, and detached from its parent before it
// is destroyed.
CNetObject::~CNetObject() {
    F_ASSERT(GetId() == INVALID_NETWORK_ID);
    F_ASSERT(m_pParent == nullptr);
}

// Returns a new heap argument that refers to this object through its id and manager.
CArgument* CNetObject::CreateArgument() { return new CArgumentNetObject(this, m_Id, m_pManager); }

void CNetObject::SetFlag(uint32_t flag, bool on) {
    // Only a real change in the bits reaches the manager; setting a flag that is already set does
    // nothing.
    uint32_t flags = on ? (m_Flags | flag) : (m_Flags & ~flag);
    if (flags == m_Flags)
        return;
    m_Flags = flags;
    NoteIndexChange();
}

void CNetObject::NoteIndexChange() {
    if (m_pManager)
        m_pManager->NoteMutation();
}

// The grid move is always reported. The manager's OnMoved hook runs only for registered objects.
void CNetObject::NotifyMoved() {
    if (!m_pManager)
        return;
    m_pManager->NoteMove(CStreamGrid::PlacesByPosition(this));
    if (HasFlag(NETOBJECT_REGISTERED))
        m_pManager->OnMoved(this);
}

// Every property packet starts with a uint16 count of 1 and then this object's id; the setter
// appends its value after that.
void CNetObject::BeginPropertyPacket(Packet& packet) const {
    CBinaryWriter writer(&packet);
    writer.WriteUInt16(1);
    writer.WriteInt32(m_Id);
}

// An object without a manager or a network id sends nothing, though the caller's local change
// still stands.
void CNetObject::SendPropertyPacket(const Packet& packet) {
    if (m_pManager && m_Id != INVALID_NETWORK_ID)
        m_pManager->SendObjectRelatedPacket(packet, this);
}

// A client that left keeps its record alive in scripts but has index -1: it can never sync.
static bool IsSeatedIndex(const CNetMachine* pClient) {
    return pClient && pClient->GetIndex() >= 0 && pClient->GetIndex() < static_cast<int32_t>(CLIENT_STATE_SLOTS);
}

void CNetObject::SetSyncer(CNetMachine* pClient, bool forced) {
    // A non-null client whose index is not seated is ignored entirely. Passing null is how the
    // syncer is cleared.
    if (pClient && !IsSeatedIndex(pClient))
        return;
    if (pClient != m_pSyncer.Get()) {
        // A transient object loses its always-exist-for-syncer flag whenever an existing syncer is
        // replaced.
        if (m_pSyncer && HasFlag(NETOBJECT_TRANSIENT))
            m_Flags &= ~NETOBJECT_ALWAYS_EXIST_FOR_SYNCER;
        m_pSyncer = pClient;
        if (m_pManager && HasFlag(NETOBJECT_REGISTERED))
            m_pManager->OnSyncerChanged(this);
        if (m_Id != INVALID_NETWORK_ID) {
            Packet packet(PACKET_ELEMENT_SYNCER);
            BeginPropertyPacket(packet);
            // Clients receive the new syncer's index, or -1 when there is none.
            CBinaryWriter(&packet).WriteInt32(pClient ? pClient->GetIndex() : -1);
            SendPropertyPacket(packet);
        }
    }
    if (pClient) {
        // The forced flag is updated even when the syncer did not change, so a forced call can pin
        // the current syncer.
        m_Flags = forced ? (m_Flags | NETOBJECT_FORCED_SYNCER) : (m_Flags & ~NETOBJECT_FORCED_SYNCER);
    } else {
        m_Flags &= ~NETOBJECT_FORCED_SYNCER;
        if (HasFlag(NETOBJECT_TRANSIENT))
            m_Flags &= ~NETOBJECT_ALWAYS_EXIST_FOR_SYNCER;
    }
}

// A forced syncer blocks this path. An out-of-range index or one with no client clears the syncer.
void CNetObject::SetSyncerId(int32_t index) {
    if (HasFlag(NETOBJECT_FORCED_SYNCER))
        return;
    CNetMachine* pClient = nullptr;
    if (index >= 0 && index < static_cast<int32_t>(CLIENT_STATE_SLOTS) && m_pManager)
        pClient = m_pManager->GetClient(index);
    SetSyncer(pClient, false);
}

CNetMachine* CNetObject::GetSyncer() const { return m_pSyncer.Get(); }

// Takes the direct parent's own dimension, one level up, rather than walking the whole chain.
int32_t CNetObject::GetEffectiveDimension() const { return m_pParent ? m_pParent->m_Dimension : m_Dimension; }

void CNetObject::SetDimension(int32_t dimension) {
    if (dimension == m_Dimension)
        return;
    m_Dimension = dimension;
    NoteIndexChange();
    Packet packet(PACKET_ELEMENT_DIMENSION);
    BeginPropertyPacket(packet);
    CBinaryWriter(&packet).WriteInt32(dimension);
    SendPropertyPacket(packet);
}

bool CNetObject::IsAncestor(const CNetObject* pObject) const {
    // The chain is acyclic and each link is checked when made, so this walk ends.
    for (const CNetObject* p = m_pParent; p; p = p->m_pParent)
        if (p == pObject)
            return true;
    return false;
}

bool CNetObject::SetParent(CNetObject* pParent) {
    // Refuses the current parent, the object itself, and any parent that already has this object
    // among its ancestors, since that would close a loop.
    if (pParent == m_pParent || pParent == this || (pParent && pParent->IsAncestor(this)))
        return false;
    if (m_pParent) {
        // Children live in fixed slots; leaving a parent nulls this object's slot instead of
        // shrinking the list.
        for (CNetObject*& pChild : m_pParent->m_Children)
            if (pChild == this)
                pChild = nullptr;
        m_pParent = nullptr;
        NoteIndexChange();
    }
    // An explicit parent change drops any parent id still waiting to be resolved.
    SetPendingParentId(INVALID_NETWORK_ID);
    int32_t parentId = INVALID_NETWORK_ID;
    if (pParent) {
        CNetObject** ppFree = nullptr;
        for (CNetObject*& pChild : pParent->m_Children)
            if (!pChild) {
                ppFree = &pChild;
                break;
            }
        // Returns false when every child slot of the new parent is taken.
        if (!ppFree)
            return false;
        *ppFree = this;
        m_pParent = pParent;
        parentId = pParent->m_Id;
        NoteIndexChange();
    }
    Packet packet(PACKET_ELEMENT_PARENT);
    BeginPropertyPacket(packet);
    CBinaryWriter(&packet).WriteInt32(parentId);
    SendPropertyPacket(packet);
    return true;
}

void CNetObject::SetPendingParentId(int32_t id) {
    if (id == m_PendingParentId)
        return;
    // The manager is told both the old and the new id so it can move this object between its
    // lookup entries.
    int32_t old = m_PendingParentId;
    m_PendingParentId = id;
    if (m_pManager)
        m_pManager->OnPendingParentChanged(this, old, id);
}

void CNetObject::SetName(const char* name) {
    std::string old = m_Name;
    bool hadName = m_bHasName;
    // A null name means no name: it is stored as an empty string with m_bHasName false. Clients
    // then receive an empty string.
    m_Name = name ? name : "";
    m_bHasName = name != nullptr;
    // The manager gets null pointers for absent names, not empty strings.
    if (m_pManager && HasFlag(NETOBJECT_REGISTERED))
        m_pManager->OnNameChanged(this, hadName ? &old : nullptr, m_bHasName ? &m_Name : nullptr);
    if (m_Id == INVALID_NETWORK_ID)
        return;
    Packet packet(PACKET_ELEMENT_NAME);
    BeginPropertyPacket(packet);
    CBinaryWriter(&packet).WriteString(m_Name);
    SendPropertyPacket(packet);
}

void CNetObject::SetStreamDistances(float streamIn, float streamOut) {
    m_fStreamInDistance = streamIn;
    m_fStreamOutDistance = streamOut;
    NoteIndexChange();
}

void CNetObject::SetResource(CResource* pResource) { m_pResource = pResource; }

CResource* CNetObject::GetResource() const { return static_cast<CResource*>(m_pResource.Get()); }

bool CNetObject::GetDistanceToMachine(CNetMachine* pClient, float& distance) {
    CNetObject* pPlayer = m_pManager ? m_pManager->GetPlayerOf(pClient) : nullptr;
    CVector3D a, b;
    if (!pPlayer || !pPlayer->GetPosition(a) || !GetPosition(b))
        return false;
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    // Straight-line distance between the client's player and this object; for example, (3,4,0)
    // against the origin gives 5.
    distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    return true;
}

bool CNetObject::CanExistForMachine(CNetMachine* pClient) {
    // Requires the networked flag, a per-client existence bit for the client's index, and the
    // default-existence flag together.
    return HasFlag(NETOBJECT_NETWORKED) && pClient && ExistsFor(pClient->GetIndex()) &&
           HasFlag(NETOBJECT_DEFAULT_EXISTANCE);
}

bool CNetObject::CanSendSync() {
    return HasFlag(NETOBJECT_SEND_SYNC) && HasFlag(NETOBJECT_NETWORKED) &&
           (!m_pParent || !HasFlag(NETOBJECT_ONLY_SYNC_IF_DETACHED));
}

bool CNetObject::CanSendSync(CNetMachine* pClient) {
    if (!pClient || !HasFlag(NETOBJECT_SEND_SYNC) || !HasFlag(NETOBJECT_NETWORKED))
        return false;
    // The detached-only rule blocks sync to a client only when the parent has actually been
    // created for that client.
    if (m_pParent && HasFlag(NETOBJECT_ONLY_SYNC_IF_DETACHED) && m_pParent->IsCreatedFor(pClient->GetIndex()))
        return false;
    CNetMachine* pSyncer = m_pSyncer.Get();
    // There must be a syncer, and it must not be the asking client.
    return pSyncer && pSyncer != pClient;
}

bool CNetObject::CanBeSyncer(CNetMachine* pClient) { return HasFlag(NETOBJECT_NETWORKED) && IsSeatedIndex(pClient); }

void CNetObject::Remove() {
    if (m_pParent)
        SetParent(nullptr);
    for (CNetObject* pChild : m_Children) {
        if (!pChild)
            continue;
        // The strong reference keeps the child alive while the manager destroys it.
        Strong<CNetObject> keep(pChild);
        // If the manager cannot destroy the child, the child is at least detached, so it does not
        // keep a pointer to this object.
        if (!(m_pManager && m_pManager->DestroyObject(pChild, true, true)) && pChild->m_pParent)
            pChild->SetParent(nullptr);
    }
    // Removes this object's name from the manager's index by reporting the old name with no new
    // one.
    if (m_bHasName && m_pManager)
        m_pManager->OnNameChanged(this, &m_Name, nullptr);
}

}  // namespace Ferrox3D
