// Network objects: the identifier, the common create record, element data and per-client state.
#include <cmath>
#include "Engine/BinaryIO.h"
#include "Engine/Limits.h"
#include "Engine/Log.h"
#include "Multiplayer/NetMachine.h"
#include "Multiplayer/NetObject.h"
#include "Multiplayer/NetObjectMgr.h"
#include "Network/Packet.h"

namespace Ferrox3D {

// The identifier is two int32 values: the type, then the id.
bool CNetObject::WriteIdentifier(Stream* pStream) const {
    CBinaryWriter writer(pStream);
    return writer.WriteInt32(m_Type) && writer.WriteInt32(m_Id);
}

// The layout is: syncer index (-1 for none), parent id, dimension, name, a uint16 entry count,
// then a key, type byte and value for each entry. More than MAX_ELEMENT_RECORDS entries fails.
bool CNetObject::WriteCreatePacket(Stream* pStream) {
    CBinaryWriter writer(pStream);
    CNetMachine* pSyncer = m_pSyncer.Get();
    if (!writer.WriteInt32(pSyncer ? pSyncer->GetIndex() : -1) ||
        !writer.WriteInt32(m_pParent ? m_pParent->m_Id : INVALID_NETWORK_ID) || !writer.WriteInt32(m_Dimension) ||
        !writer.WriteString(m_Name))
        return false;
    if (m_Data.GetCount() > MAX_ELEMENT_RECORDS || !writer.WriteUInt16(static_cast<uint16_t>(m_Data.GetCount())))
        return false;
    for (const auto& entry : m_Data) {
        if (!writer.WriteString(entry.first) || !writer.WriteUInt8(entry.second->GetType()) ||
            !entry.second->Write(pStream))
            return false;
    }
    return true;
}

// Reads in the same order as WriteCreatePacket. Entries are stored without syncing. A failure
// partway through keeps whatever was already applied.
bool CNetObject::ReadCreatePacket(Stream* pStream) {
    CBinaryReader reader(pStream);
    int32_t syncer, parent, dimension;
    std::string name;
    uint16_t count;
    if (!reader.ReadInt32(syncer) || !reader.ReadInt32(parent) || !reader.ReadInt32(dimension) ||
        !reader.ReadString(name, MAX_ELEMENT_RECORD_SIZE) || !reader.ReadUInt16(count))
        return false;
    SetSyncerId(syncer);
    SetPendingParentId(parent);
    m_Dimension = dimension;
    NoteIndexChange();
    SetName(name.c_str());
    for (uint16_t i = 0; i < count; ++i) {
        std::string key;
        uint8_t tag;
        if (!reader.ReadString(key, MAX_ELEMENT_RECORD_SIZE) || !reader.ReadUInt8(tag))
            return false;
        // Adopt takes ownership of the created value. A tag that yields no value fails the read.
        Strong<CArgument> pValue = Strong<CArgument>::Adopt(CArgument::CreateElement(tag, m_pManager));
        if (!pValue || !pValue->Read(pStream))
            return false;
        if (!SetData(key, pValue, false))
            return false;
    }
    return true;
}

// The size the object's create record would have, identifier and sync data included.
static bool MeasureCreateRecord(CNetObject* pObject, size_t& size) {
    // The record is written into an unlimited scratch stream only so its length can be taken.
    CUnlimitedStream scratch;
    if (!pObject->WriteIdentifier(&scratch) || !pObject->WriteCreatePacket(&scratch) ||
        !pObject->WriteSyncPacket(&scratch))
        return false;
    size = static_cast<size_t>(scratch.GetLength());
    return true;
}

// Sends a count of 1, the key, the type byte (NIL for a removal) and the value. Nothing is sent
// while the object has no id.
void CNetObject::SendDataChange(const std::string& key, const CArgument* pValue) {
    if (m_Id == INVALID_NETWORK_ID)
        return;
    Packet packet(PACKET_ELEMENT_DATA);
    BeginPropertyPacket(packet);
    CBinaryWriter writer(&packet);
    writer.WriteUInt16(1);
    writer.WriteString(key);
    writer.WriteUInt8(pValue ? static_cast<uint8_t>(pValue->GetType()) : static_cast<uint8_t>(ARGUMENT_NIL));
    if (pValue && !pValue->Write(&packet))
        return;
    SendPropertyPacket(packet);
}

// A null or NIL value removes the key. A removal is sent only when sync is set and the key
// existed.
bool CNetObject::SetData(const std::string& key, const CArgument* pValue, bool sync) {
    if (!pValue || pValue->GetType() == ARGUMENT_NIL) {
        if (m_Data.Remove(key) && sync)
            SendDataChange(key, nullptr);
        return true;
    }
    // The map stores its own clone, so the caller's value is not stored.
    CArgument* pCopy = pValue->Clone();
    if (!pCopy)
        return false;
    // The previous value is held so it can be put back if the new record turns out too long.
    Strong<CArgument> pOld(m_Data.Get(key));
    m_Data.Set(key, pCopy);
    // A record longer than its uint16 size cannot be described: refuse the value here rather than
    // send a corrupt create packet later.
    size_t size = 0;
    if (!MeasureCreateRecord(this, size) || size > MAX_ELEMENT_RECORD_SIZE) {
        // Detach hands the held reference back to the map, restoring the value as it was before
        // the call.
        if (pOld)
            m_Data.Set(key, pOld.Detach());
        else
            m_Data.Remove(key);
        LogWarn("Element data '%.64s' refused: the element's record would be too long", key.c_str());
        return false;
    }
    if (sync)
        SendDataChange(key, pCopy);
    return true;
}

void CNetObject::RemoveData(const std::string& key) {
    if (m_Data.Remove(key))
        SendDataChange(key, nullptr);
}

// The local data is cleared even when no id exists, but the clear message is sent only once there
// is one.
void CNetObject::ClearData() {
    m_Data.Clear();
    if (m_Id == INVALID_NETWORK_ID)
        return;
    Packet packet(PACKET_ELEMENT_CLEAR_DATA);
    BeginPropertyPacket(packet);
    SendPropertyPacket(packet);
}

uint8_t CNetObject::GetClientState(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(CLIENT_STATE_SLOTS))
        return 0;
    return m_ClientStates[static_cast<size_t>(index)];
}

void CNetObject::SetCreatedFor(CNetMachine* pClient, bool created) {
    if (pClient)
        SetCreatedFor(pClient->GetIndex(), created);
}

// Does nothing when the state already matches. Clearing the lowest slot scans upward: with slots 2
// and 5 created, clearing 2 makes 5 the lowest.
void CNetObject::SetCreatedFor(int32_t index, bool created) {
    if (index < 0 || index >= static_cast<int32_t>(CLIENT_STATE_SLOTS))
        return;
    uint8_t& state = m_ClientStates[static_cast<size_t>(index)];
    if (((state & CLIENT_STATE_CREATED) != 0) == created)
        return;
    if (created) {
        if (m_LowestCreatedSlot == -1 || m_LowestCreatedSlot > index)
            m_LowestCreatedSlot = index;
        state |= CLIENT_STATE_CREATED;
    } else {
        state &= static_cast<uint8_t>(~CLIENT_STATE_CREATED);
        if (index == m_LowestCreatedSlot) {
            m_LowestCreatedSlot = -1;
            for (size_t i = static_cast<size_t>(index) + 1; i < CLIENT_STATE_SLOTS; ++i)
                if (m_ClientStates[i] & CLIENT_STATE_CREATED) {
                    m_LowestCreatedSlot = static_cast<int32_t>(i);
                    break;
                }
        }
    }
    // Only registered objects update the manager's bitmaps, because unregistered ones have no
    // slot.
    if (m_pManager && HasFlag(NETOBJECT_REGISTERED))
        m_pManager->OnCreatedChanged(this, index, created);
}

// Sets or clears only the exists bit, leaving the created bit as it was.
void CNetObject::SetExistsFor(CNetMachine* pClient, bool exists) {
    if (!pClient || pClient->GetIndex() < 0 || pClient->GetIndex() >= static_cast<int32_t>(CLIENT_STATE_SLOTS))
        return;
    uint8_t& state = m_ClientStates[static_cast<size_t>(pClient->GetIndex())];
    state = exists ? (state | CLIENT_STATE_EXISTS) : (state & static_cast<uint8_t>(~CLIENT_STATE_EXISTS));
    NoteIndexChange();
}

// Created bits are cleared through SetCreatedFor so the manager's bitmaps follow. Every state is
// then reset to the default.
void CNetObject::ResetClientStates() {
    for (size_t i = 0; i < CLIENT_STATE_SLOTS; ++i)
        if (m_ClientStates[i] & CLIENT_STATE_CREATED)
            SetCreatedFor(static_cast<int32_t>(i), false);
    m_ClientStates.fill(CLIENT_STATE_DEFAULT);
    m_LowestCreatedSlot = -1;
}

}  // namespace Ferrox3D
