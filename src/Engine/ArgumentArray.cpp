// Argument arrays: building, cloning, moving, and their one-byte-count wire form.
#include "Engine/ArgumentArray.h"
#include "Engine/BinaryIO.h"
#include "Engine/Limits.h"
#include "Engine/Log.h"
#include "Engine/WireRead.h"

namespace Ferrox3D {

// Only reserves room; the array still holds zero elements afterwards.
CArgumentArray::CArgumentArray(size_t capacity) : CArgument(ARGUMENT_ARRAY) { m_Elements.reserve(capacity); }

void CArgumentArray::AddString(const char* text) { AddAndOwn(new CArgumentString(text)); }

// The array always grows by exactly one element. It stores its own clone and never takes the
// caller's pointer. A null value, or a kind whose Clone returns null, is stored as an
// ARGUMENT_UNDEFINED placeholder instead.
void CArgumentArray::Add(const CArgument* pValue) {
    CArgument* pClone = pValue ? pValue->Clone() : nullptr;
    AddAndOwn(pClone ? pClone : new CArgument(ARGUMENT_UNDEFINED));
}

// The target is first resized for its current count plus this array's count. Each element is then
// cloned into it through Add, so this array keeps all of its own elements.
void CArgumentArray::InsertTo(CArgumentArray* pTarget) const {
    pTarget->Resize(pTarget->GetArrayCount() + m_Elements.size());
    for (CArgument* pValue : m_Elements)
        pTarget->Add(pValue);
}

void CArgumentArray::Clear() {
    // Releasing may run code that looks at this array: it is empty first.
    CInlineVector<CArgument*, 4> elements(std::move(m_Elements));
    // Each element gives up the one reference the array held on it.
    for (CArgument* pValue : elements)
        pValue->Release();
}

// Pointers are handed over without touching reference counts, so ownership passes to the target
// and this array ends up empty. Without the self check, appending its own range and then clearing
// would drop every element.
void CArgumentArray::Move(CArgumentArray* pTarget) {
    if (pTarget == this)
        return;
    pTarget->m_Elements.append(m_Elements.begin(), m_Elements.end());
    m_Elements.clear();
}

CArgument* CArgumentArray::Clone() const {
    // Capacity is reserved up front, and the clone shares this array's resolver, so net object
    // elements read later still resolve.
    auto* pClone = new CArgumentArray(m_Elements.size());
    pClone->SetNetObjectResolver(m_pResolver);
    for (CArgument* pValue : m_Elements) {
        CArgument* pElement = pValue->Clone();
        // A kind that cannot be copied stays as a placeholder, so positions keep their meaning.
        pClone->m_Elements.push_back(pElement ? pElement : new CArgument(ARGUMENT_UNDEFINED));
    }
    return pClone;
}

// Any old contents are released first. Elements read before a failure stay in the array. The count
// is a single byte, so at most 255 elements can be read.
bool CArgumentArray::ReadPayload(CBinaryReader& in, CWireRead& read, int depth) {
    Clear();
    if (depth >= MAX_VALUE_DEPTH)
        return read.Fail("CArgumentArray::Read - values nested deeper than %d", MAX_VALUE_DEPTH);
    uint8_t count;
    // Every element has at least its tag byte.
    if (!in.ReadUInt8(count) || count > in.Remaining() || !read.CanHold(count))
        return false;
    m_Elements.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        uint8_t type;
        if (!in.ReadUInt8(type) || !read.Take())
            return false;
        // An unknown tag gives null, and the error names the element by its 1-based position.
        CArgument* pValue = CreateElement(type, m_pResolver);
        if (!pValue)
            return read.Fail("CArgument::Create(%s) - Failed. (Argument %u of %u)", GetArgumentTagName(type), i + 1,
                             count);
        // A failed element was never stored, so it must be released here or it would leak.
        if (!pValue->ReadPayload(in, read, depth + 1)) {
            pValue->Release();
            return false;
        }
        m_Elements.push_back(pValue);
    }
    return true;
}

// WritePayload stores the count in one byte and does no checks of its own. This recursive check is
// what rejects over-deep nesting and arrays longer than MAX_WIRE_ARRAY_ELEMENTS, so it must pass
// before writing.
bool CArgumentArray::CanWrite(int depth) const {
    if (depth >= MAX_VALUE_DEPTH) {
        LogWarn("CArgument::Write - values nested deeper than %d", MAX_VALUE_DEPTH);
        return false;
    }
    if (m_Elements.size() > MAX_WIRE_ARRAY_ELEMENTS) {
        LogWarn("CArgument::Write - an array of %zu elements is longer than %zu", m_Elements.size(),
                MAX_WIRE_ARRAY_ELEMENTS);
        return false;
    }
    for (const CArgument* pValue : m_Elements)
        if (!pValue->CanWrite(depth + 1))
            return false;
    return true;
}

// Each element is written as a tag byte followed by its payload, which is the order ReadPayload
// reads them back in.
bool CArgumentArray::WritePayload(CBinaryWriter& out) const {
    if (!out.WriteUInt8(static_cast<uint8_t>(m_Elements.size())))
        return false;
    for (const CArgument* pValue : m_Elements)
        if (!out.WriteUInt8(pValue->GetType()) || !pValue->WritePayload(out))
            return false;
    return true;
}

size_t CArgumentArray::GetPayloadSize() const {
    // One byte for the count, then one tag byte plus a payload per element. For example, two
    // booleans give 1 + (1+1) + (1+1) = 5.
    size_t size = 1;
    for (const CArgument* pValue : m_Elements)
        size += 1 + pValue->GetPayloadSize();
    return size;
}

}  // namespace Ferrox3D
