// Payloads of the scalar, text, object and function kinds: wire form and cloning.
#include "Engine/ArgumentKinds.h"
#include <cstring>
#include "Engine/BinaryIO.h"
#include "Engine/Limits.h"
#include "Engine/Log.h"
#include "Engine/WireRead.h"

namespace Ferrox3D {

namespace {
// Stops at the first failed read; floats already read stay in pValues.
bool ReadFloats(CBinaryReader& in, float* pValues, int count) {
    for (int i = 0; i < count; ++i)
        if (!in.ReadFloat(pValues[i]))
            return false;
    return true;
}

bool WriteFloats(CBinaryWriter& out, const float* pValues, int count) {
    for (int i = 0; i < count; ++i)
        if (!out.WriteFloat(pValues[i]))
            return false;
    return true;
}

// These overloads are picked by T inside CArgumentScalar, so each scalar kind reads and writes
// with its own primitive.
bool ReadValue(CBinaryReader& in, bool& value) { return in.ReadBool(value); }
bool ReadValue(CBinaryReader& in, int32_t& value) { return in.ReadInt32(value); }
bool ReadValue(CBinaryReader& in, float& value) { return in.ReadFloat(value); }
bool ReadValue(CBinaryReader& in, int64_t& value) { return in.ReadInt64(value); }
bool ReadValue(CBinaryReader& in, double& value) { return in.ReadDouble(value); }
bool ReadValue(CBinaryReader& in, CVector2D& value) { return in.ReadFloat(value.x) && in.ReadFloat(value.y); }
bool ReadValue(CBinaryReader& in, CVector3D& value) {
    return in.ReadFloat(value.x) && in.ReadFloat(value.y) && in.ReadFloat(value.z);
}
// All 16 matrix floats go in Data() order, with no separate row or column count on the wire.
bool ReadValue(CBinaryReader& in, CMatrix4x4& value) { return ReadFloats(in, value.Data(), 16); }

bool WriteValue(CBinaryWriter& out, bool value) { return out.WriteBool(value); }
bool WriteValue(CBinaryWriter& out, int32_t value) { return out.WriteInt32(value); }
bool WriteValue(CBinaryWriter& out, float value) { return out.WriteFloat(value); }
bool WriteValue(CBinaryWriter& out, int64_t value) { return out.WriteInt64(value); }
bool WriteValue(CBinaryWriter& out, double value) { return out.WriteDouble(value); }
bool WriteValue(CBinaryWriter& out, const CVector2D& value) { return out.WriteFloat(value.x) && out.WriteFloat(value.y); }
bool WriteValue(CBinaryWriter& out, const CVector3D& value) {
    return out.WriteFloat(value.x) && out.WriteFloat(value.y) && out.WriteFloat(value.z);
}
bool WriteValue(CBinaryWriter& out, const CMatrix4x4& value) { return WriteFloats(out, value.Data(), 16); }

// Payload sizes: a boolean is one byte, the rest their packed float/integer bytes.
template <typename T>
constexpr size_t WireSize() { return std::is_same<T, bool>::value ? 1 : sizeof(T); }
// These sizes keep WireSize equal to the bytes WriteValue emits. Two, three and sixteen floats
// give 8, 12 and 64 bytes.
static_assert(sizeof(CVector2D) == 8 && sizeof(CVector3D) == 12 && sizeof(CMatrix4x4) == 64, "packed vectors");
}  // namespace

// The value is read into a local, so a failed read leaves m_Value unchanged.
template <typename T, uint8_t Tag>
bool CArgumentScalar<T, Tag>::ReadPayload(CBinaryReader& in, CWireRead&, int) {
    T value;
    if (!ReadValue(in, value))
        return false;
    m_Value = value;
    return true;
}

template <typename T, uint8_t Tag>
bool CArgumentScalar<T, Tag>::WritePayload(CBinaryWriter& out) const {
    return WriteValue(out, m_Value);
}

// For example, an int64_t payload is 8 bytes, a matrix 64, and a boolean 1.
template <typename T, uint8_t Tag>
size_t CArgumentScalar<T, Tag>::GetPayloadSize() const {
    return WireSize<T>();
}

// These eight combinations are the scalar kinds whose members are defined in this file.
template class CArgumentScalar<bool, ARGUMENT_BOOLEAN>;
template class CArgumentScalar<int32_t, ARGUMENT_INTEGER>;
template class CArgumentScalar<float, ARGUMENT_FLOAT>;
template class CArgumentScalar<int64_t, ARGUMENT_LONGINTEGER>;
template class CArgumentScalar<double, ARGUMENT_DOUBLE>;
template class CArgumentScalar<CVector2D, ARGUMENT_VECTOR2D>;
template class CArgumentScalar<CVector3D, ARGUMENT_VECTOR3D>;
template class CArgumentScalar<CMatrix4x4, ARGUMENT_MATRIX4X4>;

// Text and bytes: length prefix, then the bytes. The length is bounded by what the stream still
// holds before anything is allocated.
template <uint8_t Tag>
bool CArgumentText<Tag>::ReadPayload(CBinaryReader& in, CWireRead&, int) {
    return in.ReadString(m_Data, MAX_WIRE_STRING);
}

template <uint8_t Tag>
bool CArgumentText<Tag>::WritePayload(CBinaryWriter& out) const {
    // No length check is done here; CanWrite is what keeps the data within MAX_WIRE_STRING.
    return out.WriteString(m_Data.data(), m_Data.size());
}

template <uint8_t Tag>
bool CArgumentText<Tag>::CanWrite(int) const {
    if (m_Data.size() <= MAX_WIRE_STRING)
        return true;
    LogWarn("CArgument::Write - a %s of %zu bytes is longer than %zu", GetTypeName(), m_Data.size(),
            MAX_WIRE_STRING);
    return false;
}

// A 5-byte string counts GetVarintSize(5) for its length prefix plus 5 data bytes.
template <uint8_t Tag>
size_t CArgumentText<Tag>::GetPayloadSize() const {
    return GetVarintSize(static_cast<uint32_t>(m_Data.size())) + m_Data.size();
}

// Strings and raw bytes share one implementation and differ only in their tag.
template class CArgumentText<ARGUMENT_STRING>;
template class CArgumentText<ARGUMENT_BYTES>;

CArgumentString::CArgumentString(const char* text) { SetString(text); }

// A null pointer is stored as empty data rather than being rejected.
void CArgumentString::SetString(const char* text) { SetData(text, text ? strlen(text) : 0); }

// Only the object pointer and resolver are copied; the clone refers to the same object.
CArgument* CArgumentObject::Clone() const {
    auto* pClone = new CArgumentObject(m_pObject);
    pClone->SetNetObjectResolver(m_pResolver);
    return pClone;
}

// Object values always refuse here, which makes any enclosing array or map refuse as well.
bool CArgumentObject::CanWrite(int) const {
    LogWarn("CArgument::Write - an object value cannot be written");
    return false;
}

// The resolver is set on the member directly rather than through SetNetObjectResolver.
CArgumentNetObject::CArgumentNetObject(CBaseObject* pObject, int32_t id, INetObjectResolver* pResolver)
    : CArgumentObject(ARGUMENT_NETOBJECT, pObject), m_Id(id) {
    m_pResolver = pResolver;
}

CArgument* CArgumentNetObject::Clone() const { return new CArgumentNetObject(m_pObject, m_Id, m_pResolver); }

// The id is kept even when it cannot be resolved. A negative id, or no resolver, leaves the object
// null, and writing then sends the same id back.
bool CArgumentNetObject::ReadPayload(CBinaryReader& in, CWireRead&, int) {
    int32_t id;
    if (!in.ReadInt32(id))
        return false;
    m_Id = id;
    m_pObject = (id >= 0 && m_pResolver) ? m_pResolver->FindNetObject(id) : nullptr;
    return true;
}

// m_Id is the starting value. The resolver is only asked for a fresh id when both an object and a
// resolver are present.
bool CArgumentNetObject::WritePayload(CBinaryWriter& out) const {
    int32_t id = m_Id;
    if (m_pObject && m_pResolver)
        m_pResolver->GetNetObjectId(m_pObject, id);
    return out.WriteInt32(id);
}

// Function values always refuse here, just as object values do.
bool CArgumentFunction::CanWrite(int) const {
    LogWarn("CArgument::Write - a function value cannot be written");
    return false;
}

}  // namespace Ferrox3D
