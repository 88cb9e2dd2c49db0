// Native modules' view of one native call, and the call of a module native itself.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include "Engine/Limits.h"
#include "Engine/ModuleWrappers.h"
#include "Engine/NativeState.h"

namespace Ferrox3D {

namespace {
// Lives on the stack for one call; its count only pairs AddRef with Release.
class CNativeStateWrapper final : public CModuleWrapper<INativeState> {
public:
    // Holds a plain reference to the call state, so the wrapper must not outlive the native call
    // it was made for.
    explicit CNativeStateWrapper(CNativeState& state) : m_State(state) {}

    int32_t GetInterface(const tUUID& id, void** ppInterface) override {
        return AnswerOwn(id, ID_NativeState, ppInterface);
    }

    // Text longer than MODULE_ERROR_BUFFER is cut off by vsnprintf. The call still answers
    // MODULE_OK: the error only marks the state, and CallModuleNative turns it into a failed call
    // even if the native returns true.
    int32_t SetError(const char* format, ...) override {
        if (!format)
            return MODULE_NULL_POINTER;
        char text[MODULE_ERROR_BUFFER];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        m_State.Error("%s", text);
        return MODULE_OK;
    }
    // The out pointer is cleared first. An index the state has no argument for gives
    // MODULE_OUT_OF_RANGE with a null result.
    int32_t GetArgument(size_t index, IArgument** ppArgument) override {
        if (!ppArgument)
            return MODULE_NULL_POINTER;
        *ppArgument = nullptr;
        CArgument* pArgument = m_State.GetArgument(index);
        if (!pArgument)
            return MODULE_OUT_OF_RANGE;
        return SetOut(ppArgument, WrapArgument(pArgument));
    }

    bool CheckBoolean(size_t index, bool& value) override { return m_State.CheckBoolean(index, value); }
    // Every numeric check goes to the one templated CheckNumber, and the overload picks the target
    // type from the reference passed.
    bool CheckInt32(size_t index, int32_t& value) override { return m_State.CheckNumber(index, value); }
    bool CheckUInt32(size_t index, uint32_t& value) override { return m_State.CheckNumber(index, value); }
    bool CheckInt64(size_t index, int64_t& value) override { return m_State.CheckNumber(index, value); }
    bool CheckUInt64(size_t index, uint64_t& value) override { return m_State.CheckNumber(index, value); }
    bool CheckSingle(size_t index, float& value) override { return m_State.CheckNumber(index, value); }
    bool CheckDouble(size_t index, double& value) override { return m_State.CheckNumber(index, value); }
    const char* CheckString(size_t index, size_t* pLength) override { return m_State.CheckString(index, pLength); }
    // p must have room for two floats. A null p fails before the state is asked, so no script type
    // error is raised for it.
    bool CheckVector2D(size_t index, float* p) override {
        CVector2D vector;
        if (!p || !m_State.CheckVector2D(index, vector))
            return false;
        p[0] = vector.x, p[1] = vector.y;
        return true;
    }
    bool CheckVector3D(size_t index, float* p) override {
        CVector3D vector;
        if (!p || !m_State.CheckVector3D(index, vector))
            return false;
        p[0] = vector.x, p[1] = vector.y, p[2] = vector.z;
        return true;
    }
    bool CheckVector4D(size_t index, float*) override { return m_State.TypeError("Vector4D", index); }
    // sizeof(matrix.m) bytes are copied out, so p must have room for the whole of the matrix's m.
    bool CheckMatrix4x4(size_t index, float* p) override {
        CMatrix4x4 matrix;
        if (!p || !m_State.CheckMatrix4x4(index, matrix))
            return false;
        memcpy(p, matrix.Data(), sizeof(matrix.m));
        return true;
    }
    bool CheckClass(IReflectedClass* pClass, size_t index, bool allowNull, IBaseObject** ppObject) override {
        if (!ppObject)
            return false;
        *ppObject = nullptr;
        CBaseObject* pObject = nullptr;
        // With no class given, any referenceable object passes. A null argument passes only with
        // allowNull, and then *ppObject stays null.
        if (!pClass) {
            CArgument* pArgument = m_State.GetArgument(index);
            if (allowNull && pArgument && pArgument->IsNull())
                return true;
            pObject = m_State.CheckReferenceable(index);
            if (!pObject)
                return false;
        } else if (!m_State.CheckClass(UnwrapClass(pClass), index, allowNull, pObject)) {
            return false;
        }
        *ppObject = WrapObject(pObject);
        return true;
    }
    bool CheckObject(size_t index, IBaseObject** ppObject) override {
        if (!ppObject)
            return false;
        // Unlike CheckClass, this has no allowNull path: a null or non-object argument fails as
        // the state's CheckReferenceable decides.
        CBaseObject* pObject = m_State.CheckReferenceable(index);
        *ppObject = WrapObject(pObject);
        return pObject != nullptr;
    }
    bool CheckFunction(size_t index, IFunction** ppFunction) override {
        if (!ppFunction)
            return false;
        CFunction* pFunction = m_State.CheckFunction(index);
        *ppFunction = WrapFunction(pFunction);
        return pFunction != nullptr;
    }
    bool CheckStream(size_t index, IStream** ppStream) override {
        if (ppStream)
            *ppStream = nullptr;
        return m_State.TypeError("Stream", index);
    }
    // Reports failures as script errors and returns false. GetThis below instead answers with
    // status codes.
    bool CheckThis(IBaseObject** ppObject, IReflectedClass* pClass) override {
        if (!ppObject)
            return false;
        *ppObject = nullptr;
        CBaseObject* pThis = nullptr;
        if (pClass) {
            if (!m_State.GetThis(UnwrapClass(pClass), pThis))
                return false;
        } else if (!(pThis = m_State.GetThisObject())) {
            return m_State.Error("'this' is null");
        }
        *ppObject = WrapObject(pThis);
        return true;
    }
    int32_t GetThis(IBaseObject** ppObject, IReflectedClass* pClass) override {
        if (!ppObject)
            return MODULE_NULL_POINTER;
        *ppObject = nullptr;
        CBaseObject* pThis = m_State.GetThisObject();
        // A missing 'this' only answers MODULE_NOT_AVAILABLE and records no error, so the native
        // may go on.
        if (!pThis)
            return MODULE_NOT_AVAILABLE;
        if (pClass) {
            ReflectedClass* pWanted = UnwrapClass(pClass);
            ReflectedClass* pOwn = pThis->GetReflectedClass();
            // An object with no reflected class counts as a mismatch. Unlike the null case, this
            // records a state error, so the call fails even if the native then returns true.
            if (!pWanted || !pOwn || !pOwn->IsA(pWanted)) {
                m_State.Error("%s expected for 'this'", pWanted ? pWanted->GetName() : "Instance");
                return MODULE_FAILED;
            }
        }
        *ppObject = WrapObject(pThis);
        return MODULE_OK;
    }

    // Only the first value given in a call is kept. For example, ReturnInt32(1) followed by
    // ReturnStringZ("x") makes the second answer MODULE_NO_VALUE, and the script sees 1.
    int32_t Return(IArgument* pValue) override {
        CArgument* pArgument = UnwrapArgument(pValue);
        // The null check comes before Returned, so a bad argument reports MODULE_NULL_POINTER even
        // after a value was already returned.
        if (!pArgument)
            return MODULE_NULL_POINTER;
        return Returned() ? MODULE_NO_VALUE : (m_State.Return(pArgument), MODULE_OK);
    }
    int32_t ReturnNull() override { return Returned() ? MODULE_NO_VALUE : (m_State.ReturnNull(), MODULE_OK); }
    int32_t ReturnUndefined() override {
        return Returned() ? MODULE_NO_VALUE : (m_State.ReturnUndefined(), MODULE_OK);
    }
    int32_t ReturnBoolean(bool value) override {
        return Returned() ? MODULE_NO_VALUE : (m_State.ReturnBoolean(value), MODULE_OK);
    }
    int32_t ReturnString(const char* text, size_t length) override {
        if (!text)
            return MODULE_NULL_POINTER;
        return Returned() ? MODULE_NO_VALUE : (m_State.ReturnString(text, length), MODULE_OK);
    }
    // The length comes from strlen, so a zero byte ends the text. ReturnString with an explicit
    // length keeps embedded zeros.
    int32_t ReturnStringZ(const char* text) override { return text ? ReturnString(text, strlen(text)) : MODULE_NULL_POINTER; }
    int32_t ReturnInt32(int32_t value) override { return ReturnNumber(value); }
    // 64-bit integer values keep every unsigned 32-bit number positive.
    int32_t ReturnUInt32(uint32_t value) override { return ReturnNumber(static_cast<long long>(value)); }
    int32_t ReturnInt64(int64_t value) override { return ReturnNumber(static_cast<long long>(value)); }
    int32_t ReturnUInt64(uint64_t value) override { return ReturnNumber(static_cast<unsigned long long>(value)); }
    int32_t ReturnSingle(float value) override { return ReturnNumber(value); }
    int32_t ReturnDouble(double value) override { return ReturnNumber(value); }
    int32_t ReturnVector2D(const float* p) override {
        if (!p)
            return MODULE_NULL_POINTER;
        return Returned() ? MODULE_NO_VALUE : (m_State.ReturnVector2D(CVector2D(p[0], p[1])), MODULE_OK);
    }
    int32_t ReturnVector3D(const float* p) override {
        if (!p)
            return MODULE_NULL_POINTER;
        return Returned() ? MODULE_NO_VALUE : (m_State.ReturnVector3D(CVector3D(p[0], p[1], p[2])), MODULE_OK);
    }
    int32_t ReturnVector4D(const float* p) override { return p ? MODULE_NOT_SUPPORTED : MODULE_NULL_POINTER; }
    int32_t ReturnMatrix4x4(const float* p) override {
        if (!p)
            return MODULE_NULL_POINTER;
        if (Returned())
            return MODULE_NO_VALUE;
        CMatrix4x4 matrix;
        memcpy(matrix.Data(), p, sizeof(matrix.m));
        m_State.ReturnMatrix4x4(matrix);
        return MODULE_OK;
    }
    int32_t ReturnObject(IBaseObject* pObject) override {
        CBaseObject* pEngineObject = UnwrapObject(pObject);
        if (!pEngineObject)
            return MODULE_NULL_POINTER;
        return Returned() ? MODULE_NO_VALUE : (m_State.ReturnObject(pEngineObject), MODULE_OK);
    }
    int32_t ReturnStream(IStream* pStream) override {
        Stream* pEngineStream = UnwrapStream(pStream);
        if (!pEngineStream)
            return MODULE_NULL_POINTER;
        return Returned() ? MODULE_NO_VALUE : (m_State.ReturnStream(pEngineStream), MODULE_OK);
    }

protected:
    // Empty because the wrapper lives on the stack: the last Release must not free memory that new
    // never gave.
    void OnLastRelease() override {}

private:
    // Any value already in m_RVal counts as returned, whichever Return method put it there.
    bool Returned() const { return m_State.m_RVal.GetArrayCount() > 0; }
    template <typename Number>
    int32_t ReturnNumber(Number value) {
        return Returned() ? MODULE_NO_VALUE : (m_State.ReturnNumber(value), MODULE_OK);
    }

    CNativeState& m_State;
};
}  // namespace

bool CallModuleNative(ModuleNative native, CNativeState& state, void* pUser) {
    CNativeStateWrapper wrapper(state);
    bool bResult = false;
    try {
        // The argument count is read from the state, and the wrapper's address is valid only until
        // this call returns.
        bResult = native(&wrapper, state.GetArgumentCount(), pUser);
    } catch (...) {
        // An exception is not allowed past this point; it becomes a script error on the state and
        // the call fails.
        return state.Error("Module function threw an exception");
    }
    // A module that fails without a reason, or sets one and still claims success, fails the call.
    if (!bResult && !state.HasError())
        return state.Error("Module function failed");
    return bResult && !state.HasError();
}

}  // namespace Ferrox3D
