// The script classes Vec2 and Vec3: components, polar and spherical helpers, blends and products.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include "Engine/VectorMath.h"
#include "Scripting/Library/ScriptLibrary.h"
#include "Scripting/Library/ValueObjects.h"

namespace Ferrox3D {

namespace {

// Overloads by vector type let the templates below read and return a Vec2 or a Vec3 with no
// branching.
bool CheckVector(CNativeState* pState, size_t index, CVector2D& v) { return pState->CheckVector2D(index, v); }
bool CheckVector(CNativeState* pState, size_t index, CVector3D& v) { return pState->CheckVector3D(index, v); }
void ReturnVector(CNativeState* pState, const CVector2D& v) { pState->ReturnVector2D(v); }
void ReturnVector(CNativeState* pState, const CVector3D& v) { pState->ReturnVector3D(v); }

// Formats without a length cap: every finite float fits.
std::string Format(const char* format, double x, double y, double z) {
    // The first call only measures; the string is then sized to that length and the second call
    // fills it, writing its terminator into the slot just past size().
    int length = snprintf(nullptr, 0, format, x, y, z);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    snprintf(text.data(), text.size() + 1, format, x, y, z);
    return text;
}
// Vec2 (1, 2) gives "X: 1.000 Y: 2.000"; the trailing 0.0 is ignored because the format has only
// two conversions.
std::string ToText(const CVector2D& v) { return Format("X: %.3f Y: %.3f", v.x, v.y, 0.0); }
std::string ToText(const CVector3D& v) { return Format("X: %.3f Y: %.3f Z: %.3f", v.x, v.y, v.z); }

template <typename V, size_t N>
bool Construct(CNativeState* pState, int32_t argumentCount, void* pUser) {
    float c[3] = {0, 0, 0};
    // Missing arguments stay 0 and extra ones are ignored: Vec3(1, 2) gives (1, 2, 0) and Vec2(1,
    // 2, 3) gives (1, 2); a negative count reads none.
    for (size_t i = 0; i < N && i < size_t(std::max(argumentCount, 0)); ++i)
        if (!pState->CheckNumber(i, c[i]))
            return false;
    V value;
    value.x = c[0], value.y = c[1];
    if constexpr (N == 3)
        value.z = c[2];
    ReturnNewValueObject(pState, ClassOf(pUser), value);
    return true;
}

template <typename V>
bool ToStringHook(CNativeState* pState, int32_t, void* pUser) {
    V* pThis = ThisValue<V>(pState, ClassOf(pUser));
    if (!pThis)
        return false;
    std::string text = ToText(*pThis);
    pState->ReturnString(text.c_str(), text.size());
    return true;
}

template <typename V>
bool CloneHook(CNativeState* pState, int32_t, void* pUser) {
    V* pThis = ThisValue<V>(pState, ClassOf(pUser));
    if (!pThis)
        return false;
    // The clone takes the class of the object itself, not the class passed as pUser.
    ReturnNewValueObject(pState, pState->GetThisObject()->GetReflectedClass(), *pThis);
    return true;
}

template <typename V, float V::*Member>
bool GetComponent(CNativeState* pState, int32_t, void* pUser) {
    V* pThis = ThisValue<V>(pState, ClassOf(pUser));
    if (!pThis)
        return false;
    // Member is a pointer to member, so one template serves x, y and z.
    pState->ReturnNumber((*pThis).*Member);
    return true;
}

template <typename V, float V::*Member>
bool SetComponent(CNativeState* pState, int32_t, void* pUser) {
    V* pThis = ThisValue<V>(pState, ClassOf(pUser));
    float value;
    if (!pThis || !pState->CheckNumber(0, value))
        return false;
    (*pThis).*Member = value;
    return true;
}

// (x + d cos a, y + d sin a[, z]).
template <typename V>
bool AddPolar(CNativeState* pState, int32_t, void* pUser) {
    V* pThis = ThisValue<V>(pState, ClassOf(pUser));
    float distance, angle;
    if (!pThis || !pState->CheckNumber(0, distance) || !pState->CheckNumber(1, angle))
        return false;
    // The result is a new vector and this is left unchanged; for Vec3, z is carried over: (1, 0,
    // 5).addPolar(2, 0) gives (3, 0, 5).
    V result = *pThis;
    result.x += distance * std::cos(angle);
    result.y += distance * std::sin(angle);
    ReturnVector(pState, result);
    return true;
}

enum eBlend { BLEND_LINEAR, BLEND_SPHERICAL };

template <typename V, eBlend Blend, bool Clamp>
bool BlendWith(CNativeState* pState, int32_t, void* pUser) {
    V* pThis = ThisValue<V>(pState, ClassOf(pUser));
    V other;
    float factor;
    if (!pThis || !CheckVector(pState, 0, other) || !pState->CheckNumber(1, factor))
        return false;
    // The interpolating variants clamp the factor to [-1, 1]; the extrapolating variants pass any
    // factor through.
    if (Clamp)
        factor = std::clamp(factor, -1.0f, 1.0f);
    // Blend is a template parameter, so each registered function calls only one of Lerp and Slerp.
    ReturnVector(pState, Blend == BLEND_LINEAR ? Lerp(*pThis, other, factor) : Slerp(*pThis, other, factor));
    return true;
}

template <typename V>
bool CartesianToPolar(CNativeState* pState, int32_t, void* pUser) {
    V* pThis = ThisValue<V>(pState, ClassOf(pUser));
    if (!pThis)
        return false;
    // The result holds (radius, angle) with Vec3's z kept: (0, 2) gives (2, pi/2).
    V result = *pThis;
    result.x = std::sqrt(pThis->x * pThis->x + pThis->y * pThis->y);
    result.y = std::atan2(pThis->y, pThis->x);
    ReturnVector(pState, result);
    return true;
}

bool AddSpherical(CNativeState* pState, int32_t, void* pUser) {
    CVector3D* pThis = ThisValue<CVector3D>(pState, ClassOf(pUser));
    float distance, theta, phi;
    if (!pThis || !pState->CheckNumber(0, distance) || !pState->CheckNumber(1, theta) ||
        !pState->CheckNumber(2, phi))
        return false;
    // Theta is measured from the z axis and phi around it in the x-y plane: distance 1 with theta
    // 0 adds (0, 0, 1).
    pState->ReturnVector3D(CVector3D(pThis->x + distance * std::sin(theta) * std::cos(phi),
                                     pThis->y + distance * std::sin(theta) * std::sin(phi),
                                     pThis->z + distance * std::cos(theta)));
    return true;
}

// (r, polar angle, azimuth); the zero vector has both angles 0 rather than NaN.
bool CartesianToSpherical(CNativeState* pState, int32_t, void* pUser) {
    CVector3D* pThis = ThisValue<CVector3D>(pState, ClassOf(pUser));
    if (!pThis)
        return false;
    float r = Length(*pThis);
    // The ratio is clamped because rounding can push it slightly past 1, where acos would give
    // NaN; (0, 0, 2) gives (2, 0, 0).
    float theta = r > 0 ? std::acos(std::clamp(pThis->z / r, -1.0f, 1.0f)) : 0.0f;
    pState->ReturnVector3D(CVector3D(r, theta, std::atan2(pThis->y, pThis->x)));
    return true;
}

bool GetLength(CNativeState* pState, int32_t, void* pUser) {
    CVector3D* pThis = ThisValue<CVector3D>(pState, ClassOf(pUser));
    if (!pThis)
        return false;
    pState->ReturnNumber(Length(*pThis));
    return true;
}

bool GetSquaredLength(CNativeState* pState, int32_t, void* pUser) {
    CVector3D* pThis = ThisValue<CVector3D>(pState, ClassOf(pUser));
    if (!pThis)
        return false;
    // The dot product of the vector with itself gives the squared length without a square root.
    pState->ReturnNumber(Dot(*pThis, *pThis));
    return true;
}

bool Normalise(CNativeState* pState, int32_t, void* pUser) {
    CVector3D* pThis = ThisValue<CVector3D>(pState, ClassOf(pUser));
    if (!pThis)
        return false;
    // A zero vector is left unchanged; the returned value is the length before normalising, e.g. 5
    // for (3, 4, 0), which becomes (0.6, 0.8, 0).
    float length = Length(*pThis);
    if (length > 0)
        *pThis = CVector3D(pThis->x / length, pThis->y / length, pThis->z / length);
    pState->ReturnNumber(length);
    return true;
}

// The binary operations of Vec3 with a vector argument.
using BinaryNumber = float (*)(const CVector3D&, const CVector3D&);
using BinaryVector = CVector3D (*)(const CVector3D&, const CVector3D&);

float SquaredDistance(const CVector3D& a, const CVector3D& b) {
    CVector3D d(a.x - b.x, a.y - b.y, a.z - b.z);
    return Dot(d, d);
}
float Distance(const CVector3D& a, const CVector3D& b) { return std::sqrt(SquaredDistance(a, b)); }
// The absolute value of each product is summed: (1, -2, 0) and (3, 1, 5) give 3 + 2 + 0 = 5.
float AbsDot(const CVector3D& a, const CVector3D& b) {
    return std::fabs(a.x * b.x) + std::fabs(a.y * b.y) + std::fabs(a.z * b.z);
}
CVector3D MidPoint(const CVector3D& a, const CVector3D& b) {
    return CVector3D((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
}

template <BinaryNumber Operation>
bool NumberWith(CNativeState* pState, int32_t, void* pUser) {
    CVector3D* pThis = ThisValue<CVector3D>(pState, ClassOf(pUser));
    CVector3D other;
    if (!pThis || !pState->CheckVector3D(0, other))
        return false;
    pState->ReturnNumber(Operation(*pThis, other));
    return true;
}

template <BinaryVector Operation>
bool VectorWith(CNativeState* pState, int32_t, void* pUser) {
    CVector3D* pThis = ThisValue<CVector3D>(pState, ClassOf(pUser));
    CVector3D other;
    if (!pThis || !pState->CheckVector3D(0, other))
        return false;
    pState->ReturnVector3D(Operation(*pThis, other));
    return true;
}

template <typename V>
void RegisterCommon(ReflectedClass* pClass, const char* vectorMask) {
    // The blend mask is "t", then the vector mask passed in, then "f" for the factor, so Vec3 gets
    // "tvf".
    std::string blend = std::string("t") + vectorMask + "f";
    pClass->RegisterToString(ToStringHook<V>, pClass);
    pClass->RegisterClone(CloneHook<V>, pClass);
    pClass->AddProperty(pClass, "x", ARGUMENT_FLOAT, GetComponent<V, &V::x>, SetComponent<V, &V::x>);
    pClass->AddProperty(pClass, "y", ARGUMENT_FLOAT, GetComponent<V, &V::y>, SetComponent<V, &V::y>);
    // z and addSpherical are chosen at compile time, so Vec2 never instantiates a pointer to a z
    // member.
    if constexpr (std::is_same<V, CVector3D>::value)
        pClass->AddProperty(pClass, "z", ARGUMENT_FLOAT, GetComponent<V, &V::z>, SetComponent<V, &V::z>);
    pClass->RegisterFunction("addPolar", "tff", AddPolar<V>, pClass);
    if constexpr (std::is_same<V, CVector3D>::value)
        pClass->RegisterFunction("addSpherical", "tfff", AddSpherical, pClass);
    pClass->RegisterFunction("interpolate", blend.c_str(), BlendWith<V, BLEND_LINEAR, true>, pClass);
    pClass->RegisterFunction("extrapolate", blend.c_str(), BlendWith<V, BLEND_LINEAR, false>, pClass);
    pClass->RegisterFunction("sphericalInterpolate", blend.c_str(), BlendWith<V, BLEND_SPHERICAL, true>, pClass);
    pClass->RegisterFunction("sphericalExtrapolate", blend.c_str(), BlendWith<V, BLEND_SPHERICAL, false>, pClass);
    pClass->RegisterFunction("cartesianToPolar", "t", CartesianToPolar<V>, pClass);
}

}  // namespace

void RegisterVectorClasses(ReflectedNamespace* pGlobal) {
    ReflectedClass* pVec2 = pGlobal->NewClass("Vec2");
    // Both constructors register mask "t"; how many components they read follows the argument
    // count.
    pVec2->RegisterConstructor("t", Construct<CVector2D, 2>, pVec2);
    RegisterCommon<CVector2D>(pVec2, "z");

    ReflectedClass* pVec3 = pGlobal->NewClass("Vec3");
    pVec3->RegisterConstructor("t", Construct<CVector3D, 3>, pVec3);
    RegisterCommon<CVector3D>(pVec3, "v");
    // Length, distance, the products and normalise are Vec3-only, and their handlers work on
    // CVector3D directly.
    pVec3->AddProperty(pVec3, "length", ARGUMENT_FLOAT, GetLength);
    pVec3->AddProperty(pVec3, "squaredLength", ARGUMENT_FLOAT, GetSquaredLength);
    pVec3->RegisterFunction("cartesianToSpherical", "t", CartesianToSpherical, pVec3);
    pVec3->RegisterFunction("distance", "tv", NumberWith<Distance>, pVec3);
    pVec3->RegisterFunction("squaredDistance", "tv", NumberWith<SquaredDistance>, pVec3);
    pVec3->RegisterFunction("dotProduct", "tv", NumberWith<Dot>, pVec3);
    pVec3->RegisterFunction("absDotProduct", "tv", NumberWith<AbsDot>, pVec3);
    pVec3->RegisterFunction("normalise", "t", Normalise, pVec3);
    pVec3->RegisterFunction("crossProduct", "tv", VectorWith<Cross>, pVec3);
    pVec3->RegisterFunction("midPoint", "tv", VectorWith<MidPoint>, pVec3);
}

}  // namespace Ferrox3D
