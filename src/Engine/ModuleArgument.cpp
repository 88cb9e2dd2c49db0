// Native modules' view of script values: single values, arrays and dictionaries.
#include <cstring>
#include "Engine/ArgumentArray.h"
#include "Engine/ArgumentMap.h"
#include "Engine/Limits.h"
#include "Engine/ModuleWrappers.h"

namespace Ferrox3D {

namespace {
// Holds one reference to its value for as long as it lives.
template <typename Interface, typename Value, const tUUID& Id>
class CValueWrapper : public CCachedWrapper<Interface, Value, Id> {
public:
    // The reference taken here pairs with the Release in the destructor, keeping the value alive
    // while a module holds the wrapper.
    explicit CValueWrapper(Value* pValue) : CCachedWrapper<Interface, Value, Id>(pValue) { pValue->AddRef(); }
    ~CValueWrapper() override { this->m_pObject->Release(); }
};

template <typename Number>
int32_t ConvertNumber(const CArgument* pValue, Number* pOut) {
    // A null output pointer is reported before the value's type is checked.
    if (!pOut)
        return MODULE_NULL_POINTER;
    if (!pValue->IsNumber())
        return MODULE_NO_VALUE;
    pValue->ToNumber(*pOut);
    return MODULE_OK;
}

class CArgumentWrapper final : public CValueWrapper<IArgument, CArgument, ID_Argument> {
public:
    using CValueWrapper::CValueWrapper;

    // The output is set to null first, so every failure leaves it null. Only ID_Argument hands
    // back this same wrapper with an added reference; the other ids hand back wrappers from the
    // Wrap functions, and only when the value has that shape.
    int32_t GetInterface(const tUUID& id, void** ppInterface) override {
        if (!ppInterface)
            return MODULE_NULL_POINTER;
        *ppInterface = nullptr;
        if (id == ID_Argument) {
            AddRef();
            *ppInterface = static_cast<IArgument*>(this);
        } else if (id == ID_Array && m_pObject->IsArray()) {
            *ppInterface = WrapArray(static_cast<CArgumentArray*>(m_pObject));
        } else if (id == ID_Dictionary && m_pObject->IsMap()) {
            *ppInterface = WrapDictionary(static_cast<CArgumentMap*>(m_pObject));
        } else if (id == ID_Function && m_pObject->IsFunction() && m_pObject->ToFunction()) {
            *ppInterface = WrapFunction(m_pObject->ToFunction());
        }
        return *ppInterface ? MODULE_OK : MODULE_NOT_AVAILABLE;
    }

    // The wrapper takes its own reference on the copy. Dropping the reference the copy came with
    // afterwards leaves the wrapper as its owner.
    int32_t Clone(IArgument** ppCopy) override {
        if (!ppCopy)
            return MODULE_NULL_POINTER;
        *ppCopy = nullptr;
        CArgument* pCopy = m_pObject->Clone();
        if (!pCopy)
            return MODULE_NOT_SUPPORTED;
        *ppCopy = WrapArgument(pCopy);
        pCopy->Release();
        return MODULE_OK;
    }
    uint8_t GetType() override { return m_pObject->GetType(); }
    const char* GetTypeName() override { return m_pObject->GetTypeName(); }
    bool IsNull() override { return m_pObject->IsNull(); }
    bool IsBoolean() override { return m_pObject->IsBoolean(); }
    bool IsString() override { return m_pObject->IsString(); }
    bool IsObject() override { return m_pObject->IsObject(); }
    bool IsVector2D() override { return m_pObject->IsVector2D(); }
    bool IsVector3D() override { return m_pObject->IsVector3D(); }
    bool IsVector4D() override { return m_pObject->IsVector4D(); }
    bool IsMatrix4x4() override { return m_pObject->IsMatrix4x4(); }
    bool IsNumber() override { return m_pObject->IsNumber(); }
    bool IsArray() override { return m_pObject->IsArray(); }
    bool IsDictionary() override { return m_pObject->IsMap(); }
    bool IsFunction() override { return m_pObject->IsFunction(); }

    // Non-booleans give MODULE_NO_VALUE, true gives MODULE_OK and false gives MODULE_FALSE.
    int32_t ToBoolean() override {
        if (!m_pObject->IsBoolean())
            return MODULE_NO_VALUE;
        return m_pObject->ToBoolean() ? MODULE_OK : MODULE_FALSE;
    }
    // Byte values are accepted as well as strings. The length output is optional; when given, it
    // receives the data's length.
    int32_t ToString(const char** pText, size_t* pLength) override {
        if (!pText)
            return MODULE_NULL_POINTER;
        *pText = nullptr;
        if (!m_pObject->IsString() && !m_pObject->IsBytes())
            return MODULE_NO_VALUE;
        size_t length = 0;
        *pText = m_pObject->ToString(&length);
        if (pLength)
            *pLength = length;
        return MODULE_OK;
    }
    // A null class accepts any object. A class interface that cannot be unwrapped fails rather
    // than silently skipping the class filter.
    int32_t ToObject(IBaseObject** ppObject, IReflectedClass* pClass) override {
        if (!ppObject)
            return MODULE_NULL_POINTER;
        *ppObject = nullptr;
        ReflectedClass* pWanted = UnwrapClass(pClass);
        if (pClass && !pWanted)
            return MODULE_NOT_AVAILABLE;
        if (!m_pObject->IsObject())
            return MODULE_NOT_AVAILABLE;
        CBaseObject* pFound = pWanted ? m_pObject->ToObject(pWanted) : m_pObject->ToObject();
        return SetOut(ppObject, WrapObject(pFound));
    }
    int32_t ToVector2D(float* pComponents) override {
        if (!pComponents)
            return MODULE_NULL_POINTER;
        if (!m_pObject->IsVector2D())
            return MODULE_NO_VALUE;
        CVector2D vector;
        m_pObject->ToVector2D(vector);
        pComponents[0] = vector.x, pComponents[1] = vector.y;
        return MODULE_OK;
    }
    int32_t ToVector3D(float* pComponents) override {
        if (!pComponents)
            return MODULE_NULL_POINTER;
        if (!m_pObject->IsVector3D())
            return MODULE_NO_VALUE;
        CVector3D vector;
        m_pObject->ToVector3D(vector);
        pComponents[0] = vector.x, pComponents[1] = vector.y, pComponents[2] = vector.z;
        return MODULE_OK;
    }
    // Always reports not supported for a non-null buffer, even though IsVector4D exists.
    int32_t ToVector4D(float* pComponents) override {
        return pComponents ? MODULE_NOT_SUPPORTED : MODULE_NULL_POINTER;
    }
    int32_t ToMatrix4x4(float* pComponents) override {
        if (!pComponents)
            return MODULE_NULL_POINTER;
        if (!m_pObject->IsMatrix4x4())
            return MODULE_NO_VALUE;
        CMatrix4x4 matrix;
        m_pObject->ToMatrix4x4(matrix);
        // The caller's buffer must hold all 16 floats.
        memcpy(pComponents, matrix.Data(), sizeof(matrix.m));
        return MODULE_OK;
    }
    int32_t ToInt32(int32_t* pValue) override { return ConvertNumber(m_pObject, pValue); }
    int32_t ToUInt32(uint32_t* pValue) override { return ConvertNumber(m_pObject, pValue); }
    int32_t ToInt64(int64_t* pValue) override { return ConvertNumber(m_pObject, pValue); }
    int32_t ToUInt64(uint64_t* pValue) override { return ConvertNumber(m_pObject, pValue); }
    int32_t ToSingle(float* pValue) override { return ConvertNumber(m_pObject, pValue); }
    int32_t ToDouble(double* pValue) override { return ConvertNumber(m_pObject, pValue); }
    // The output is filled only when the value is a function that resolves to one.
    int32_t ToFunction(IFunction** ppFunction) override {
        if (!ppFunction)
            return MODULE_NULL_POINTER;
        *ppFunction = nullptr;
        CFunction* pFunction = m_pObject->IsFunction() ? m_pObject->ToFunction() : nullptr;
        return SetOut(ppFunction, WrapFunction(pFunction), MODULE_NO_VALUE);
    }
    // Only object values are asked for a stream; anything else leaves the output null.
    int32_t ToStream(IStream** ppStream) override {
        if (!ppStream)
            return MODULE_NULL_POINTER;
        *ppStream = nullptr;
        Stream* pStream = m_pObject->IsObject() ? m_pObject->ToStream() : nullptr;
        return SetOut(ppStream, WrapStream(pStream), MODULE_NO_VALUE);
    }
};

class CArrayWrapper final : public CValueWrapper<IArray, CArgumentArray, ID_Array> {
public:
    using CValueWrapper::CValueWrapper;

    size_t GetCount() override { return m_pObject->GetArrayCount(); }
    int32_t GetAt(size_t index, IArgument** ppValue) override {
        if (!ppValue)
            return MODULE_NULL_POINTER;
        *ppValue = nullptr;
        // Indices run from 0 up to but not including the count; anything else is out of range.
        if (index >= m_pObject->GetArrayCount())
            return MODULE_OUT_OF_RANGE;
        return SetOut(ppValue, WrapArgument(m_pObject->GetAt(index)));
    }
    int32_t Clear() override {
        m_pObject->Clear();
        return MODULE_OK;
    }
    // This is not a size-preserving resize: every existing element is released first, and requests
    // above MODULE_MAX_RESERVE are refused.
    int32_t Resize(size_t capacity) override {
        if (capacity > MODULE_MAX_RESERVE)
            return MODULE_OUT_OF_RANGE;
        m_pObject->Clear();
        m_pObject->Resize(capacity);
        return MODULE_OK;
    }
    // The array stores a clone, so the caller's value is unchanged. An IArgument that is not one
    // of these wrappers unwraps to null and is reported as a null pointer.
    int32_t Insert(IArgument* pValue) override {
        CArgument* pArgument = UnwrapArgument(pValue);
        if (!pArgument)
            return MODULE_NULL_POINTER;
        m_pObject->Add(pArgument);
        return MODULE_OK;
    }
    // Elements move without being copied, leaving this array empty. Moving into itself does
    // nothing.
    int32_t Move(IArray* pTarget) override {
        CArgumentArray* pTargetArray = UnwrapArray(pTarget);
        if (!pTargetArray)
            return MODULE_NULL_POINTER;
        if (pTargetArray != m_pObject)
            m_pObject->Move(pTargetArray);
        return MODULE_OK;
    }
};

class CDictionaryWrapper final : public CValueWrapper<IDictionary, CArgumentMap, ID_Dictionary> {
public:
    using CValueWrapper::CValueWrapper;

    int32_t Clear() override {
        m_pObject->Clear();
        return MODULE_OK;
    }
    // Like the array Resize, this empties the dictionary before resizing, and requests above
    // MODULE_MAX_RESERVE are refused.
    int32_t Resize(size_t buckets) override {
        if (buckets > MODULE_MAX_RESERVE)
            return MODULE_OUT_OF_RANGE;
        m_pObject->Clear();
        m_pObject->Resize(buckets);
        return MODULE_OK;
    }
    int32_t Remove(const char* key) override {
        if (!key)
            return MODULE_NULL_POINTER;
        // A missing key is reported as MODULE_NOT_AVAILABLE.
        return m_pObject->Remove(key) ? MODULE_OK : MODULE_NOT_AVAILABLE;
    }
    int32_t Get(const char* key, IArgument** ppValue) override {
        if (!key || !ppValue)
            return MODULE_NULL_POINTER;
        *ppValue = nullptr;
        return SetOut(ppValue, WrapArgument(m_pObject->Get(key)));
    }
    // The dictionary shares the caller's value rather than copying it. The map's Set takes
    // ownership of one reference, so one is added here, and only when the key does not already
    // hold this same value; otherwise a repeated Set would add a reference nobody releases.
    int32_t Set(const char* key, IArgument* pValue) override {
        CArgument* pArgument = UnwrapArgument(pValue);
        if (!key || !pArgument)
            return MODULE_NULL_POINTER;
        if (pArgument == m_pObject)
            return MODULE_NOT_SUPPORTED;  // a map inside itself would never be freed
        if (m_pObject->Get(key) != pArgument) {
            pArgument->AddRef();
            m_pObject->Set(key, pArgument);
        }
        return MODULE_OK;
    }
};
}  // namespace

// The dynamic_cast means only wrappers made in this file unwrap. Any other IArgument
// implementation yields null.
CArgument* UnwrapArgument(IArgument* pInterface) {
    auto* pWrapper = dynamic_cast<CArgumentWrapper*>(pInterface);
    return pWrapper ? pWrapper->GetObject() : nullptr;
}
CArgumentArray* UnwrapArray(IArray* pInterface) {
    auto* pWrapper = dynamic_cast<CArrayWrapper*>(pInterface);
    return pWrapper ? pWrapper->GetObject() : nullptr;
}

// These entry points hand back the wrapper that GetModuleWrapper provides for the given value.
IArgument* WrapArgument(CArgument* pArgument) { return GetModuleWrapper<CArgumentWrapper>(pArgument); }
IArray* WrapArray(CArgumentArray* pArray) { return GetModuleWrapper<CArrayWrapper>(pArray); }
IDictionary* WrapDictionary(CArgumentMap* pMap) { return GetModuleWrapper<CDictionaryWrapper>(pMap); }

}  // namespace Ferrox3D
