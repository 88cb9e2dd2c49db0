// The script class Matrix4x4: rows of four floats, row vectors multiplied on the left.
#include "Engine/VectorMath.h"
#include "Scripting/Library/ScriptLibrary.h"
#include "Scripting/Library/ValueObjects.h"

namespace Ferrox3D {

namespace {

constexpr int ELEMENT_COUNT = 16;

// When This gives null, every method returns false.
CMatrix4x4* This(CNativeState* pState, void* pUser) { return ThisValue<CMatrix4x4>(pState, ClassOf(pUser)); }

bool Construct(CNativeState* pState, int32_t, void* pUser) {
    // Starts as a default-constructed matrix, the same value setIdentity assigns.
    ReturnNewValueObject(pState, ClassOf(pUser), CMatrix4x4());
    return true;
}

bool SetIdentity(CNativeState* pState, int32_t, void* pUser) {
    CMatrix4x4* pThis = This(pState, pUser);
    if (!pThis)
        return false;
    *pThis = CMatrix4x4();
    return true;
}

// setTranslate and setScale take a vector and rebuild this from the identity.
template <bool Translate>
bool SetFromVector(CNativeState* pState, int32_t, void* pUser) {
    CMatrix4x4* pThis = This(pState, pUser);
    CVector3D v;
    // The argument is checked before anything is written, so a bad call leaves the matrix
    // unchanged.
    if (!pThis || !pState->CheckVector3D(0, v))
        return false;
    CMatrix4x4 m;
    if (Translate)
        m.m[3][0] = v.x, m.m[3][1] = v.y, m.m[3][2] = v.z;
    else
        m.m[0][0] = v.x, m.m[1][1] = v.y, m.m[2][2] = v.z;
    *pThis = m;
    return true;
}

template <CMatrix4x4 (*Rotation)(float)>
bool SetRotation(CNativeState* pState, int32_t, void* pUser) {
    CMatrix4x4* pThis = This(pState, pUser);
    float angle;
    if (!pThis || !pState->CheckNumber(0, angle))
        return false;
    *pThis = Rotation(angle);
    return true;
}

bool SetRotate(CNativeState* pState, int32_t, void* pUser) {
    CMatrix4x4* pThis = This(pState, pUser);
    CVector3D v;
    if (!pThis || !pState->CheckVector3D(0, v))
        return false;
    *pThis = Multiply(Multiply(RotationX(v.x), RotationY(v.y)), RotationZ(v.z));
    return true;
}

// this × each matrix argument from index first on; every argument is checked before this changes.
bool MultiplyFrom(CNativeState* pState, int32_t argumentCount, CMatrix4x4 product, size_t first, CMatrix4x4& out) {
    // Factors are applied left to right: product times the first factor, times the next, and so
    // on.
    for (size_t i = first; i < size_t(argumentCount); ++i) {
        CMatrix4x4 factor;
        if (!pState->CheckMatrix4x4(i, factor))
            return false;
        product = Multiply(product, factor);
    }
    // out is written only after every factor was checked, so a bad argument leaves this unchanged.
    out = product;
    return true;
}

bool SetMultiply(CNativeState* pState, int32_t argumentCount, void* pUser) {
    CMatrix4x4* pThis = This(pState, pUser);
    CMatrix4x4 first;
    // This becomes argument 0 times the later arguments, and its old value is unused; with one
    // argument, this becomes a copy of it.
    return pThis && pState->CheckMatrix4x4(0, first) && MultiplyFrom(pState, argumentCount, first, 1, *pThis);
}

bool MultiplyNative(CNativeState* pState, int32_t argumentCount, void* pUser) {
    CMatrix4x4* pThis = This(pState, pUser);
    // This is the first factor; with no arguments it stays as it is.
    return pThis && MultiplyFrom(pState, argumentCount, *pThis, 0, *pThis);
}

bool SetInverse(CNativeState* pState, int32_t, void* pUser) {
    CMatrix4x4* pThis = This(pState, pUser);
    CMatrix4x4 source;
    if (!pThis || !pState->CheckMatrix4x4(0, source))
        return false;
    // The inverse is written straight into this. The script gets 1/determinant, the inverse's
    // determinant, or null for a singular matrix.
    float determinant = Invert(source, *pThis);
    if (determinant == 0.0f)
        pState->ReturnNull();
    else
        pState->ReturnNumber(1.0f / determinant);
    return true;
}

bool TransformCoordinateNative(CNativeState* pState, int32_t, void* pUser) {
    CMatrix4x4* pThis = This(pState, pUser);
    CVector3D v;
    if (!pThis || !pState->CheckVector3D(0, v))
        return false;
    pState->ReturnVector3D(TransformCoordinate(v, *pThis));
    return true;
}

// The index argument at 0, checked against limit.
bool CheckIndex(CNativeState* pState, int32_t limit, int32_t& index) {
    if (!pState->CheckNumber(0, index))
        return false;
    // Valid indices run from 0 to limit - 1; anything else raises a script error.
    if (index < 0 || index >= limit)
        return pState->Error("invalid index");
    return true;
}

bool GetElement(CNativeState* pState, int32_t, void* pUser) {
    CMatrix4x4* pThis = This(pState, pUser);
    int32_t index;
    if (!pThis || !CheckIndex(pState, ELEMENT_COUNT, index))
        return false;
    // The index selects one of the 16 floats that Data() exposes.
    pState->ReturnNumber(pThis->Data()[index]);
    return true;
}

bool SetElement(CNativeState* pState, int32_t, void* pUser) {
    CMatrix4x4* pThis = This(pState, pUser);
    int32_t index;
    float value;
    if (!pThis || !CheckIndex(pState, ELEMENT_COUNT, index) || !pState->CheckNumber(1, value))
        return false;
    pThis->Data()[index] = value;
    return true;
}

bool GetVector3(CNativeState* pState, int32_t, void* pUser) {
    CMatrix4x4* pThis = This(pState, pUser);
    int32_t row;
    if (!pThis || !CheckIndex(pState, 4, row))
        return false;
    // Only the first three values of the row are returned; for row 3 that is the translation
    // setTranslate writes.
    pState->ReturnVector3D(CVector3D(pThis->m[row][0], pThis->m[row][1], pThis->m[row][2]));
    return true;
}

template <int Row, int Column>
bool GetCell(CNativeState* pState, int32_t, void* pUser) {
    CMatrix4x4* pThis = This(pState, pUser);
    if (!pThis)
        return false;
    pState->ReturnNumber(pThis->m[Row][Column]);
    return true;
}

template <int Row, int Column>
bool SetCell(CNativeState* pState, int32_t, void* pUser) {
    CMatrix4x4* pThis = This(pState, pUser);
    float value;
    if (!pThis || !pState->CheckNumber(0, value))
        return false;
    pThis->m[Row][Column] = value;
    return true;
}

template <int Row, int Column>
void AddCell(ReflectedClass* pClass) {
    // Property names are one-based: Row 0, Column 3 gives "m14".
    char name[4] = {'m', char('1' + Row), char('1' + Column), '\0'};
    pClass->AddProperty(pClass, name, ARGUMENT_FLOAT, GetCell<Row, Column>, SetCell<Row, Column>);
}

template <int Row>
void AddRow(ReflectedClass* pClass) {
    AddCell<Row, 0>(pClass), AddCell<Row, 1>(pClass), AddCell<Row, 2>(pClass), AddCell<Row, 3>(pClass);
}

}  // namespace

void RegisterMatrixClass(ReflectedNamespace* pGlobal) {
    ReflectedClass* pClass = pGlobal->NewClass("Matrix4x4");
    pClass->RegisterConstructor("t", Construct, pClass);
    // Registers the 16 properties m11 to m44.
    AddRow<0>(pClass), AddRow<1>(pClass), AddRow<2>(pClass), AddRow<3>(pClass);
    pClass->RegisterFunction("setIdentity", "t", SetIdentity, pClass);
    pClass->RegisterFunction("setTranslate", "tv", SetFromVector<true>, pClass);
    pClass->RegisterFunction("setScale", "tv", SetFromVector<false>, pClass);
    pClass->RegisterFunction("setRotateX", "tf", SetRotation<RotationX>, pClass);
    pClass->RegisterFunction("setRotateY", "tf", SetRotation<RotationY>, pClass);
    pClass->RegisterFunction("setRotateZ", "tf", SetRotation<RotationZ>, pClass);
    pClass->RegisterFunction("setRotate", "tv", SetRotate, pClass);
    pClass->RegisterFunction("setMultiply", "txx*", SetMultiply, pClass);
    pClass->RegisterFunction("multiply", "tx*", MultiplyNative, pClass);
    pClass->RegisterFunction("setInverse", "tx", SetInverse, pClass);
    pClass->RegisterFunction("transformCoordinate", "tv", TransformCoordinateNative, pClass);
    pClass->RegisterFunction("getElement", "ti", GetElement, pClass);
    pClass->RegisterFunction("setElement", "tif", SetElement, pClass);
    pClass->RegisterFunction("getVector3", "ti", GetVector3, pClass);
}

}  // namespace Ferrox3D
