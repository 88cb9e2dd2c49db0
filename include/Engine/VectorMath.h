// Vector and matrix arithmetic behind the script classes Vec2, Vec3 and Matrix4x4.
#pragma once
#include <cstddef>
#include "Engine/Vector.h"

namespace Ferrox3D {

float Dot(const CVector3D& a, const CVector3D& b);
float Length(const CVector3D& v);
CVector3D Cross(const CVector3D& a, const CVector3D& b);
// a + (b - a) * f, unclamped.
CVector2D Lerp(const CVector2D& a, const CVector2D& b, float f);
CVector3D Lerp(const CVector3D& a, const CVector3D& b, float f);
// Spherical interpolation: a at f = 0, b at f = 1, a unit length kept for unit inputs. Nearly
// parallel or opposite directions, and zero vectors, fall back to the linear blend.
CVector2D Slerp(const CVector2D& a, const CVector2D& b, float f);
CVector3D Slerp(const CVector3D& a, const CVector3D& b, float f);

// Crossing-count test of a point against a polygon of count corners (count 0 gives false).
bool IsPointInPolygon(const CVector2D& point, const CVector2D* pCorners, size_t count);

CMatrix4x4 Multiply(const CMatrix4x4& a, const CMatrix4x4& b);
CMatrix4x4 RotationX(float angle);
CMatrix4x4 RotationY(float angle);
CMatrix4x4 RotationZ(float angle);
// The inverse of m into out and the determinant; out is untouched when the determinant is 0.
float Invert(const CMatrix4x4& m, CMatrix4x4& out);
// (x, y, z, 1) times m, without division by w.
CVector3D TransformCoordinate(const CVector3D& v, const CMatrix4x4& m);

}  // namespace Ferrox3D
