// A network object (script class Element): identity, flags, syncer, parent and children, name, data,
// per-client state, stream distances, its records and the property packets that announce changes.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include "Engine/ArgumentMap.h"
#include "Engine/ObjectModel.h"
#include "Engine/Stream.h"
#include "Engine/Vector.h"
#include "Multiplayer/NetObjectTypes.h"

class CNetMachine;
class Packet;

namespace Ferrox3D {

class CNetObjectMgr;
class CResource;

class CNetObject : public CBaseObject {
public:
    explicit CNetObject(CNetObjectMgr* pManager);
    ~CNetObject() override;

    CArgument* CreateArgument() override;

    // Attaches to pParent (null detaches). Refused: the current parent again, this object itself, one
    // of its own descendants (no cycles), a parent with NETOBJECT_MAX_CHILDREN children.
    virtual bool SetParent(CNetObject* pParent);
    // Destruction's last step: detach, destroy the children, drop the name.
    virtual void Remove();
    virtual bool ReadCreatePacket(Stream* pStream);
    virtual bool ReadSyncPacket(Stream* pStream) { return true; }
    virtual bool WriteCreatePacket(Stream* pStream);
    virtual bool WriteSyncPacket(Stream* pStream) { return true; }
    virtual bool CanBeDeleted() { return true; }
    virtual bool CanSendSync();
    // Whether pClient receives this object's sync records: never without a syncer, never the syncer.
    virtual bool CanSendSync(CNetMachine* pClient);
    virtual bool CanBeSyncer(CNetMachine* pClient);
    virtual bool CanExistForMachine(CNetMachine* pClient);
    virtual bool SetPosition(const CVector3D& position) { return false; }
    virtual bool GetPosition(CVector3D& position) { return false; }
    virtual bool SetRotation(const CVector3D& rotation) { return false; }
    virtual bool GetRotation(CVector3D& rotation) { return false; }
    virtual void OnCreated() {}
    virtual void CreateNetSyncData() {}
    virtual void CreateNetBlender() {}

    int32_t GetId() const { return m_Id; }
    bool IsLocal() const { return m_Id == INVALID_NETWORK_ID; }
    int32_t GetType() const { return m_Type; }
    bool IsType(int32_t kind) const { return (m_Type & kind) == kind; }
    CNetObjectMgr* GetManager() const { return m_pManager; }
    size_t GetSlot() const { return m_Slot; }

    // Identifier of every record: int32 type, int32 id.
    bool WriteIdentifier(Stream* pStream) const;

    // Flags. Changes that decide who may hold the object go through SetFlag, so the streaming
    // indexes notice them.
    bool HasFlag(uint32_t flag) const { return (m_Flags & flag) != 0; }
    uint32_t GetFlags() const { return m_Flags; }
    void SetFlag(uint32_t flag, bool on);

    // Syncer. A client that has left (index -1) or is out of the slot range is never stored.
    CNetMachine* GetSyncer() const;
    void SetSyncer(CNetMachine* pClient, bool forced);
    void SetSyncerId(int32_t index);

    int32_t GetDimension() const { return m_Dimension; }
    // The parent's dimension when attached: that is where the object lives.
    int32_t GetEffectiveDimension() const;
    void SetDimension(int32_t dimension);

    CNetObject* GetParent() const { return m_pParent; }
    const std::array<CNetObject*, NETOBJECT_MAX_CHILDREN>& GetChildren() const { return m_Children; }
    int32_t GetPendingParentId() const { return m_PendingParentId; }
    void SetPendingParentId(int32_t id);

    const std::string& GetName() const { return m_Name; }
    bool HasName() const { return m_bHasName; }
    void SetName(const char* name);

    const CArgumentMap& GetData() const { return m_Data; }
    // A nil or missing value removes the key. A value that cannot be copied, or one that would make
    // the create record longer than a record size can describe, is refused (false, nothing sent).
    bool SetData(const std::string& key, const CArgument* pValue, bool sync);
    void RemoveData(const std::string& key);
    void ClearData();

    // Per-client state; indexes outside 0..255 read as "not created, not existing" and write nothing.
    uint8_t GetClientState(int32_t index) const;
    bool IsCreatedFor(int32_t index) const { return (GetClientState(index) & CLIENT_STATE_CREATED) != 0; }
    bool ExistsFor(int32_t index) const { return (GetClientState(index) & CLIENT_STATE_EXISTS) != 0; }
    void SetCreatedFor(CNetMachine* pClient, bool created);
    void SetCreatedFor(int32_t index, bool created);
    void SetExistsFor(CNetMachine* pClient, bool exists);
    int32_t GetLowestCreatedSlot() const { return m_LowestCreatedSlot; }
    // Every client state byte back to "exists, not created".
    void ResetClientStates();

    float GetStreamInDistance() const { return m_fStreamInDistance; }
    float GetStreamOutDistance() const { return m_fStreamOutDistance; }
    void SetStreamDistances(float streamIn, float streamOut);
    bool GetDistanceToMachine(CNetMachine* pClient, float& distance);

    CResource* GetResource() const;
    void SetResource(CResource* pResource);

protected:
    // Element types call this whenever their position changes, so streaming sees the move.
    void NotifyMoved();

    int32_t m_Type = ELEMENT_ELEMENT;

private:
    friend class CNetObjectMgr;
    // Starts a property packet: count 1, then the id.
    void BeginPropertyPacket(Packet& packet) const;
    void SendPropertyPacket(const Packet& packet);
    void SendDataChange(const std::string& key, const CArgument* pValue);
    bool IsAncestor(const CNetObject* pObject) const;
    void NoteIndexChange();

    CNetObjectMgr* m_pManager;
    Strong<CBaseObject> m_pResource;  // a CResource
    size_t m_Slot = SIZE_MAX;
    int32_t m_Id = INVALID_NETWORK_ID;
    Weak<CNetMachine> m_pSyncer;
    int32_t m_PendingParentId = INVALID_NETWORK_ID;
    int32_t m_Dimension = 0;
    CNetObject* m_pParent = nullptr;
    std::array<CNetObject*, NETOBJECT_MAX_CHILDREN> m_Children{};
    std::string m_Name;
    bool m_bHasName = false;
    uint32_t m_Flags = NETOBJECT_DEFAULT_FLAGS;
    int32_t m_LowestCreatedSlot = -1;
    std::array<uint8_t, CLIENT_STATE_SLOTS> m_ClientStates;
    float m_fStreamInDistance = 0.0f;
    float m_fStreamOutDistance = 0.0f;
    CArgumentMap m_Data;
};

}  // namespace Ferrox3D
