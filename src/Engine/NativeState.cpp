// Typed argument checks, "this", errors and stream results of a native call.
#include "Engine/NativeState.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include "Engine/LastError.h"
#include "Engine/ScriptStream.h"

namespace Ferrox3D {

// The error text starts empty.
CNativeState::CNativeState(CScripting* pScripting, CResource* pResource, CArgumentArray* pArguments,
                           CBaseObject* pThis)
    : m_pScripting(pScripting), m_pResource(pResource), m_pArguments(pArguments), m_pThis(pThis) {
    m_Error[0] = '\0';
}

// The message is formatted into LOG_MESSAGE_BUFFER and truncated to fit. It is passed to SetError
// through "%s", so a '%' inside it is not read as a format. The method always returns false, so
// the Check methods can return its result directly.
bool CNativeState::Error(const char* format, ...) {
    char message[LOG_MESSAGE_BUFFER];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    // The last error keeps the first LAST_ERROR_BUFFER - 1 bytes of a longer message.
    size_t length = strnlen(message, sizeof(m_Error) - 1);
    memcpy(m_Error, message, length);
    m_Error[length] = '\0';
    SetError("%s", message);
    m_bHasError = true;
    return false;
}

// index counts from 0, but the message counts from 1, so index 0 is reported as "argument 1".
bool CNativeState::TypeError(const char* typeName, size_t index) {
    return Error("Expected %s for argument %d", typeName, static_cast<int>(index + 1));
}

// A missing argument, where GetArgument returns null, is also a type error. value is left
// untouched on failure.
bool CNativeState::CheckBoolean(size_t index, bool& value) {
    CArgument* pArgument = GetArgument(index);
    if (!pArgument || !pArgument->IsBoolean())
        return TypeError("boolean", index);
    value = pArgument->ToBoolean();
    return true;
}

// Types of 4 bytes or more convert directly. Narrower types convert through a 32-bit integer of
// the same signedness and then keep the low bits. For example, 300 read into a uint8_t becomes 300
// & 0xFF = 44.
template <typename Int>
bool CNativeState::CheckNarrow(size_t index, Int& value) {
    CArgument* pArgument = GetArgument(index);
    if (!pArgument || !pArgument->IsNumber())
        return TypeError("integer", index);
    if constexpr (sizeof(Int) >= 4) {
        pArgument->ToNumber(value);
    } else {
        // Narrow widths take the low bits of the 32-bit conversion of their signedness.
        typename std::conditional<std::is_signed<Int>::value, int32_t, uint32_t>::type wide = 0;
        pArgument->ToNumber(wide);
        value = static_cast<Int>(wide);
    }
    return true;
}

bool CNativeState::CheckNumber(size_t index, int8_t& value) { return CheckNarrow(index, value); }
bool CNativeState::CheckNumber(size_t index, uint8_t& value) { return CheckNarrow(index, value); }
bool CNativeState::CheckNumber(size_t index, int16_t& value) { return CheckNarrow(index, value); }
bool CNativeState::CheckNumber(size_t index, uint16_t& value) { return CheckNarrow(index, value); }
bool CNativeState::CheckNumber(size_t index, int32_t& value) { return CheckNarrow(index, value); }
bool CNativeState::CheckNumber(size_t index, uint32_t& value) { return CheckNarrow(index, value); }
bool CNativeState::CheckNumber(size_t index, int64_t& value) { return CheckNarrow(index, value); }
bool CNativeState::CheckNumber(size_t index, uint64_t& value) { return CheckNarrow(index, value); }

// Float and double failures name "number", while the integer overloads name "integer".
bool CNativeState::CheckNumber(size_t index, float& value) {
    CArgument* pArgument = GetArgument(index);
    if (!pArgument || !pArgument->IsNumber())
        return TypeError("number", index);
    pArgument->ToNumber(value);
    return true;
}

bool CNativeState::CheckNumber(size_t index, double& value) {
    CArgument* pArgument = GetArgument(index);
    if (!pArgument || !pArgument->IsNumber())
        return TypeError("number", index);
    pArgument->ToNumber(value);
    return true;
}

// On failure the error is recorded and nullptr is returned. pLength is passed on to ToString.
const char* CNativeState::CheckString(size_t index, size_t* pLength) {
    CArgument* pArgument = GetArgument(index);
    if (!pArgument || !pArgument->IsString()) {
        TypeError("string", index);
        return nullptr;
    }
    return pArgument->ToString(pLength);
}

// A string argument is accepted as bytes, and its characters are read as raw bytes. On failure
// length is left untouched and nullptr is returned.
const uint8_t* CNativeState::CheckBytes(size_t index, size_t& length) {
    CArgument* pArgument = GetArgument(index);
    if (pArgument && pArgument->IsString())
        return reinterpret_cast<const uint8_t*>(pArgument->ToString(&length));
    if (pArgument && pArgument->IsBytes())
        return pArgument->ToBytes(length);
    TypeError("bytes", index);
    return nullptr;
}

// A vector value of the given tag, or an array of exactly count numbers (as scripts without
// vector values pass them).
bool CNativeState::CheckVector(size_t index, uint8_t type, float* pComponents, size_t count, const char* name) {
    // Only ARGUMENT_VECTOR3D is read as three components. Any other matching tag is read as two,
    // so callers pass either the 2D tag or the 3D tag.
    CArgument* pArgument = GetArgument(index);
    if (pArgument && pArgument->GetType() == type) {
        if (type == ARGUMENT_VECTOR3D) {
            CVector3D vector;
            pArgument->ToVector3D(vector);
            pComponents[0] = vector.x, pComponents[1] = vector.y, pComponents[2] = vector.z;
        } else {
            CVector2D vector;
            pArgument->ToVector2D(vector);
            pComponents[0] = vector.x, pComponents[1] = vector.y;
        }
        return true;
    }
    auto* pArray = pArgument && pArgument->IsArray() ? static_cast<CArgumentArray*>(pArgument) : nullptr;
    // The array must have exactly count elements. For example, [1, 2] passed where a Vector3D is
    // expected fails.
    if (!pArray || pArray->GetArrayCount() != count)
        return TypeError(name, index);
    // Every element is checked before any component is written, so pComponents stays unchanged on
    // failure.
    for (CArgument* pElement : *pArray)
        if (!pElement->IsNumber())
            return TypeError(name, index);
    for (size_t i = 0; i < count; ++i)
        pArray->GetAt(i)->ToNumber(pComponents[i]);
    return true;
}

bool CNativeState::CheckVector2D(size_t index, CVector2D& value) {
    float c[2];
    if (!CheckVector(index, ARGUMENT_VECTOR2D, c, 2, "Vector2D"))
        return false;
    value = CVector2D(c[0], c[1]);
    return true;
}

bool CNativeState::CheckVector3D(size_t index, CVector3D& value) {
    float c[3];
    if (!CheckVector(index, ARGUMENT_VECTOR3D, c, 3, "Vector3D"))
        return false;
    value = CVector3D(c[0], c[1], c[2]);
    return true;
}

bool CNativeState::CheckMatrix4x4(size_t index, CMatrix4x4& value) {
    CArgument* pArgument = GetArgument(index);
    if (!pArgument || !pArgument->IsMatrix4x4())
        return TypeError("Matrix4x4", index);
    pArgument->ToMatrix4x4(value);
    return true;
}

// allowNull accepts only an argument that is present and explicitly null; a missing argument still
// fails. A null result from ToObject(pClass) is reported as a type error naming the class, or
// "Instance" when pClass is null.
bool CNativeState::CheckClass(ReflectedClass* pClass, size_t index, bool allowNull, CBaseObject*& pObject) {
    CArgument* pArgument = GetArgument(index);
    if (allowNull && pArgument && pArgument->IsNull()) {
        pObject = nullptr;
        return true;
    }
    CBaseObject* pFound = pArgument && pArgument->IsObject() ? pArgument->ToObject(pClass) : nullptr;
    if (!pFound)
        return TypeError(pClass ? pClass->GetName() : "Instance", index);
    pObject = pFound;
    return true;
}

CBaseObject* CNativeState::CheckReferenceable(size_t index) {
    CArgument* pArgument = GetArgument(index);
    CBaseObject* pObject = pArgument && pArgument->IsObject() ? pArgument->ToObject() : nullptr;
    if (!pObject)
        TypeError("Instance", index);
    return pObject;
}

CFunction* CNativeState::CheckFunction(size_t index) {
    CArgument* pArgument = GetArgument(index);
    CFunction* pFunction = pArgument && pArgument->IsFunction() ? pArgument->ToFunction() : nullptr;
    if (!pFunction)
        TypeError("Function", index);
    return pFunction;
}

// The Stream class is taken from the global namespace. When there is no scripting object or no
// Stream class, the error is "Stream". m_bHasError keeps a more specific error already recorded,
// such as the one from CheckClass.
Stream* CNativeState::CheckStream(size_t index) {
    ReflectedClass* pStreamClass = m_pScripting ? m_pScripting->GetGlobal()->GetStreamClass() : nullptr;
    CBaseObject* pObject = nullptr;
    if (!pStreamClass || !CheckClass(pStreamClass, index, false, pObject)) {
        if (!m_bHasError)
            TypeError("Stream", index);
        return nullptr;
    }
    // Stream objects hold a Strong<Stream>. A holder whose stream is empty is reported as "Stream
    // closed".
    auto* pHolder = dynamic_cast<CObjectValue<Strong<Stream>>*>(pObject);
    if (!pHolder || !pHolder->m_Value) {
        Error("Stream closed");
        return nullptr;
    }
    return pHolder->m_Value.Get();
}

// IsA accepts pClass itself and any class derived from it.
bool CNativeState::GetThis(ReflectedClass* pClass, CBaseObject*& pObject) {
    CBaseObject* pThis = m_pThis.Get();
    if (!pThis)
        return Error("'this' is null");
    ReflectedClass* pThisClass = pThis->GetReflectedClass();
    if (!pThisClass || !pThisClass->IsA(pClass))
        return Error("%s expected for 'this'", pClass ? pClass->GetName() : "Instance");
    pObject = pThis;
    return true;
}

// The object is tagged with the Stream class only when a scripting object exists. Release after
// AddObject gives back the reference taken by new.
void CNativeState::ReturnStream(Stream* pStream) {
    auto* pObject = new CScriptStream(pStream);
    if (m_pScripting)
        pObject->SetReflectedClass(m_pScripting->GetGlobal()->GetStreamClass());
    m_RVal.AddObject(pObject);
    pObject->Release();
}

}  // namespace Ferrox3D
