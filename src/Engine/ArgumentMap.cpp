// String-keyed value maps: ownership rules, cloning, and their varint-count wire form.
#include "Engine/ArgumentMap.h"
#include <algorithm>
#include "Engine/BinaryIO.h"
#include "Engine/Limits.h"
#include "Engine/Log.h"
#include "Engine/WireRead.h"

namespace Ferrox3D {

// Set takes over one reference to pValue, and a null pValue is asserted and ignored. Storing the
// same pointer again under its key does nothing.
void CArgumentMap::Set(const std::string& key, CArgument* pValue) {
    if (!F_ASSERT(pValue))
        return;
    auto [it, inserted] = m_Entries.emplace(key, pValue);
    if (inserted || it->second == pValue)
        return;
    // The new value is stored before the old one is released, so code run by the release never
    // sees a stale entry.
    CArgument* pOld = it->second;
    it->second = pValue;
    pOld->Release();
}

// Returns a borrowed pointer without adding a reference; null means no such key.
CArgument* CArgumentMap::Get(const std::string& key) const {
    auto it = m_Entries.find(key);
    return it == m_Entries.end() ? nullptr : it->second;
}

// The entry is erased before the release, so anything the release runs cannot find the dying
// value.
bool CArgumentMap::Remove(const std::string& key) {
    auto it = m_Entries.find(key);
    if (it == m_Entries.end())
        return false;
    CArgument* pValue = it->second;
    m_Entries.erase(it);
    pValue->Release();
    return true;
}

void CArgumentMap::Clear() {
    // Swapping empties the map before any value is released.
    Entries entries;
    entries.swap(m_Entries);
    for (auto& entry : entries)
        entry.second->Release();
}

CArgument* CArgumentMap::Clone() const {
    auto* pClone = new CArgumentMap();
    pClone->SetNetObjectResolver(m_pResolver);
    pClone->Resize(m_Entries.size());
    for (const auto& entry : m_Entries) {
        CArgument* pValue = entry.second->Clone();
        // A kind that cannot be copied stays as an undefined placeholder, so every key survives.
        pClone->Set(entry.first, pValue ? pValue : new CArgument(ARGUMENT_UNDEFINED));
    }
    return pClone;
}

// Elements read before a failure stay in the map. A repeated key replaces and releases its earlier
// value through Set.
bool CArgumentMap::ReadPayload(CBinaryReader& in, CWireRead& read, int depth) {
    if (depth >= MAX_VALUE_DEPTH)
        return read.Fail("CArgumentMap::Read - values nested deeper than %d", MAX_VALUE_DEPTH);
    uint32_t count;
    // Every entry holds at least its tag byte and its key length byte.
    if (!in.ReadVarint(count) || count > in.Remaining() / 2 || !read.CanHold(count))
        return false;
    // The old entries are cleared only after the count passes its checks.
    Clear();
    Resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t type;
        std::string key;
        if (!in.ReadUInt8(type) || !in.ReadString(key, MAX_WIRE_STRING) || !read.Take())
            return false;
        CArgument* pValue = CreateElement(type, m_pResolver);
        if (!pValue)
            return read.Fail("CArgument::Create(%s) - Failed", GetArgumentTagName(type));
        if (!pValue->ReadPayload(in, read, depth + 1)) {
            pValue->Release();
            return false;
        }
        Set(key, pValue);
    }
    return true;
}

// Keys longer than MAX_WIRE_STRING are refused along with any value that refuses. No entry count
// limit is checked, since the count is written as a varint.
bool CArgumentMap::CanWrite(int depth) const {
    if (depth >= MAX_VALUE_DEPTH) {
        LogWarn("CArgument::Write - values nested deeper than %d", MAX_VALUE_DEPTH);
        return false;
    }
    return std::all_of(m_Entries.begin(), m_Entries.end(), [depth](const Entries::value_type& entry) {
        return entry.first.size() <= MAX_WIRE_STRING && entry.second->CanWrite(depth + 1);
    });
}

bool CArgumentMap::WritePayload(CBinaryWriter& out) const {
    if (!out.WriteVarint(static_cast<uint32_t>(m_Entries.size())))
        return false;
    for (const auto& entry : m_Entries) {
        // Each entry is written as tag, then key, then payload, which matches the order
        // ReadPayload reads them.
        if (!out.WriteUInt8(entry.second->GetType()) || !out.WriteString(entry.first) ||
            !entry.second->WritePayload(out))
            return false;
    }
    return true;
}

size_t CArgumentMap::GetPayloadSize() const {
    // For example, one integer under key "id" counts GetVarintSize(1) + 1 + GetVarintSize(2) + 2 +
    // 4.
    size_t size = GetVarintSize(static_cast<uint32_t>(m_Entries.size()));
    for (const auto& entry : m_Entries)
        size += 1 + GetVarintSize(static_cast<uint32_t>(entry.first.size())) + entry.first.size() +
                entry.second->GetPayloadSize();
    return size;
}

}  // namespace Ferrox3D
