// The replication manager: object slots and ids, registration and destruction, streaming by
// dimension and distance, syncer election, sync rounds and the element messages of clients.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>
#include "Engine/Argument.h"
#include "Engine/Limits.h"
#include "Multiplayer/NetObject.h"
#include "Multiplayer/NetObjectGrid.h"
#include "Multiplayer/NetObjectPositions.h"
#include "Multiplayer/NetObjectTransport.h"
#include "Network/Packet.h"

class CNetMachine;
class CNetMachines;

namespace Ferrox3D {

namespace EventHandlers {
class CEventHandlers;
class CEventType;
}  // namespace EventHandlers

enum eWorldSyncMethod { WORLD_SYNC_NONE = 0, WORLD_SYNC_INTERVAL = 1, WORLD_SYNC_REPLAY = 2 };

struct tWorldSyncSettings {
    int m_Method = WORLD_SYNC_INTERVAL;
    ePacketPriority m_Priority = PRIORITY_LOW;
    uint32_t m_Flags = 0;
};

// How often the protective bounds acted; shown by the perf command.
struct tWorldCounters {
    uint64_t m_SyncFromNonSyncer = 0;   // sync records skipped: the sender was not the syncer
    uint64_t m_SyncMalformed = 0;       // sync records whose reader failed or read past its size
    uint64_t m_CreatePaced = 0;         // creation passes cut short by the per-pass byte bound
    uint64_t m_OversizedRecords = 0;    // create records too long to describe, skipped
    uint64_t m_SyncSkippedBusy = 0;     // sync packets not sent: the client's queue was over budget
    uint64_t m_SlowClientsDropped = 0;  // clients disconnected for a reliable backlog
    uint64_t m_ScanFallbacks = 0;       // creation passes that fell back to the full scan
};

class CNetObjectMgr : public INetObjectResolver {
public:
    CNetObjectMgr();
    virtual ~CNetObjectMgr();
    CNetObjectMgr(const CNetObjectMgr&) = delete;
    CNetObjectMgr& operator=(const CNetObjectMgr&) = delete;

    // Wiring: the client registry (set when the network is up), the packets' way out, the event
    // registry (the three element events are made there), the sync settings.
    void SetNetMachines(CNetMachines* pMachines) { m_pNetMachines = pMachines; }
    CNetMachines* GetNetMachines() const { return m_pNetMachines; }
    void SetTransport(INetObjectTransport* pTransport) { m_pTransport = pTransport; }
    void SetEventHandlers(EventHandlers::CEventHandlers* pEvents);
    EventHandlers::CEventHandlers* GetEventHandlers() const { return m_pEvents; }
    void SetSyncSettings(const tWorldSyncSettings& settings) { m_Sync = settings; }
    const tWorldSyncSettings& GetSyncSettings() const { return m_Sync; }
    // False: every pass walks all slots, as the indexes' reference (tests and the benchmark baseline).
    void SetIndexed(bool indexed) { m_bIndexed = indexed; }
    const tWorldCounters& GetCounters() const { return m_Counters; }

    // A new unregistered object of the type; the base makes none.
    virtual CNetObject* Create(int32_t type) { return nullptr; }

    bool RegisterNetObject(CNetObject* pObject);
    bool DestroyObject(CNetObject* pObject, bool sendToHost, bool force);
    // Every registered object, in slot order.
    void DestroyAll();

    CNetObject* FindById(int32_t id) const;
    CNetObject* FindByName(const std::string& name) const;
    // Registered objects whose type contains the mask (0: all), in slot order.
    std::vector<CNetObject*> FindByType(int32_t mask) const;
    CNetObject* GetObjectInSlot(size_t slot) const { return slot < NET_OBJECT_SLOTS ? m_Slots[slot] : nullptr; }
    // Registered entities whose type contains the mask and that stand closer than the radius to the
    // point (straight-line 3D distance), in slot order, from the position index.
    std::vector<CNetObject*> FindEntitiesNear(const CVector3D& point, float radius, int32_t mask) const;
    size_t GetObjectCount() const { return m_ObjectCount; }

    // Streaming.
    bool OnStreamObjectInForClient(CNetObject* pObject, CNetMachine* pClient);
    void CreateObjectsAsNeeded(CNetMachine* pClient, int32_t typeMask);
    void DeleteFarAwayStuff(CNetMachine* pClient);
    void SendCreatePacket(CNetMachine* pClient, CNetObject* pObject);
    void ElectSyncers();
    // Every joined client in slot order: vehicles, the rest, deletions; then the election.
    void StreamingRound();
    // Disconnects clients whose reliable backlog stayed over its bound for the grace time.
    void CheckSlowClients();

    // Sync.
    void SendSync(CNetMachine* pClient, ePacketPriority priority, uint32_t flags);
    // SendSync to every joined client with the configured priority and flags (the interval method).
    void SyncRound();

    // Client messages; each reads its whole body first and returns false for a malformed one.
    bool ReceiveSync(CNetMachine* pClient, Stream* pStream);
    bool ReceiveDroppedObjects(CNetMachine* pClient, Stream* pStream);
    bool ReceiveSyncerRequest(CNetMachine* pClient, Stream* pStream);
    bool ReceiveStreamingEnabled(CNetMachine* pClient, Stream* pStream);
    // After the client's quit event: its syncs, created bits and state bytes go, then its player.
    void OnClientLeave(CNetMachine* pClient);

    // Sends.
    void SendObjectRelatedPacket(const Packet& packet, CNetObject* pObject);
    void SendEveryonePacket(const Packet& packet);
    void SendPacketExcluding(const Packet& packet, CNetMachine* pClient);

    // Network-object values.
    CBaseObject* FindNetObject(int32_t id) override;
    bool GetNetObjectId(CBaseObject* pObject, int32_t& id) override;

    // Called by objects: changes that may decide who holds what.
    void NoteMutation() {
        ++m_Mutations;
        ++m_GridLayout;
    }
    // A move changes the streaming grid only when the grid places the object by its position: a
    // player's move (always tested, never placed) leaves the grid as it is, so 127 walking players
    // do not rebuild the grid of every element at each streaming round.
    void NoteMove(bool placedByPosition) {
        ++m_Mutations;
        m_GridLayout += placedByPosition ? 1 : 0;
    }
    // An object's position changed: the position index follows it.
    void OnMoved(CNetObject* pObject);
    uint64_t GetMutationCount() const { return m_Mutations; }
    void OnCreatedChanged(const CNetObject* pObject, int32_t clientIndex, bool created);
    void OnSyncerChanged(const CNetObject* pObject);
    void OnNameChanged(CNetObject* pObject, const std::string* pOld, const std::string* pNew);
    void OnPendingParentChanged(CNetObject* pObject, int32_t oldId, int32_t newId);
    // Whether the client sits in its slot of the registry (it has not left).
    bool IsSeated(const CNetMachine* pClient) const;
    CNetMachine* GetClient(int32_t index) const;
    CNetObject* GetPlayerOf(const CNetMachine* pClient) const;

protected:
    // Destruction steps that need the server (event handlers bound to the object, player links).
    void RemoveBoundHandlers(CNetObject* pObject);

private:
    bool AssignId(CNetObject* pObject);
    void AttachPendingChildren(CNetObject* pParent);
    void ClearCreatedEverywhere(CNetObject* pObject);
    bool RaiseCancellable(EventHandlers::CEventType* pType, CNetObject* pObject, CNetMachine* pClient);
    int32_t GetClientDimension(CNetMachine* pClient) const;
    bool MustStreamOut(CNetObject* pObject, CNetMachine* pClient);
    bool StreamOut(CNetObject* pObject, CNetMachine* pClient, Packet& packet, uint16_t& count);
    void DestroyIfUnheld(CNetObject* pObject);
    // Appends one create record; false when it cannot be described (too long) and was skipped.
    bool AppendCreateRecord(CNetObject* pObject, Stream* pPacket, size_t& bytes);
    void SendCreateRecords(CNetMachine* pClient, Packet& packet, uint16_t count, bool withPlayer);
    void CollectCandidates(CNetMachine* pClient, std::vector<uint32_t>& candidates);
    // One object's stream-in test and record; false when it was not created.
    bool TryCreate(CNetObject* pObject, CNetMachine* pClient, Packet& packet, size_t& bytes, bool& withPlayer);
    size_t NextCreated(int32_t clientIndex, size_t from) const;
    static size_t NextSetBit(const std::vector<uint64_t>& words, size_t from);
    const uint8_t* GetSyncRecord(CNetObject* pObject, size_t& length);
    bool ReadSyncRecord(CNetMachine* pClient, Stream* pStream, uint16_t size, int32_t id);
    bool IsSyncBusy(CNetMachine* pClient);
    void BeginSyncRound();
    void WarnLimited(const char* format, ...);

    CNetMachines* m_pNetMachines = nullptr;
    INetObjectTransport* m_pTransport = nullptr;
    EventHandlers::CEventHandlers* m_pEvents = nullptr;
    EventHandlers::CEventType* m_pStreamInEvent = nullptr;
    EventHandlers::CEventType* m_pStreamOutEvent = nullptr;
    EventHandlers::CEventType* m_pDestroyEvent = nullptr;
    tWorldSyncSettings m_Sync;
    bool m_bIndexed = true;

    std::vector<CNetObject*> m_Slots;    // NET_OBJECT_SLOTS, one reference each
    size_t m_ObjectCount = 0;
    size_t m_FirstFreeSlot = 0;          // no free slot below it
    std::vector<CNetObject*> m_IdIndex;  // by id, 0..MAX_NETWORK_ID
    size_t m_IdCount = 0;
    int32_t m_NextId = 0;
    std::unordered_map<std::string, CNetObject*> m_NameIndex;
    std::unordered_map<int32_t, std::vector<CNetObject*>> m_PendingChildren;  // by the parent id they wait for
    // Per client index, one bit per slot: the object in that slot is created for the client.
    std::array<std::vector<uint64_t>, CLIENT_STATE_SLOTS> m_Created;
    std::vector<uint64_t> m_WithoutSyncer;  // one bit per slot: the object there has no syncer
    uint64_t m_Mutations = 0;
    uint64_t m_GridLayout = 0;  // changes that can move an object in the streaming grid
    CStreamGrid m_Grid;
    CPositionIndex m_Positions;  // registered entities only
    // The last candidate query, reused while the client, its player and the world are unchanged.
    struct {
        const CNetMachine* m_pClient = nullptr;
        uint64_t m_Mutations = 0;
        int32_t m_PlayerId = INVALID_NETWORK_ID;
        std::vector<uint32_t> m_Slots;
    } m_Candidates;

    // Sync records of this round, written once each and copied to every receiver.
    uint64_t m_SyncRound = 0;
    std::vector<uint64_t> m_SyncRecordRound;  // by slot: the round its record was written in
    std::vector<uint32_t> m_SyncRecordOffset;
    std::vector<uint32_t> m_SyncRecordLength;
    CUnlimitedStream m_SyncRecords;
    bool m_bInSyncRound = false;
    std::vector<uint8_t> m_ReceiveBuffer;
    std::array<uint32_t, CLIENT_STATE_SLOTS> m_BacklogSince{};  // ms the reliable backlog went over, 0 none

    tWorldCounters m_Counters;
    uint32_t m_WarnSecond = 0;
    uint32_t m_WarnsThisSecond = 0;
};

}  // namespace Ferrox3D
