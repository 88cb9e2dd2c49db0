// Transform maths of entities: rotation rows from Euler angles and back through a unit quaternion,
// heading rows, and the finiteness test every position, angle and velocity from outside must pass.
#pragma once
#include "Engine/Vector.h"

namespace Ferrox3D {

bool IsFinite(float value);
bool IsFinite(const CVector3D& v);
// All sixteen components finite.
bool IsFinite(const CMatrix4x4& m);

// The rotation rows (0..2) become RotationX(x) * RotationY(y) * RotationZ(z); row 3 is kept.
void SetRotationRows(CMatrix4x4& m, const CVector3D& angles);
// The Euler angles of the rotation rows: the inverse of SetRotationRows for x and z in (-pi, pi]
// and y in (-pi/2, pi/2). At y = +-pi/2 (gimbal lock) the split between x and z is one of many
// that rebuild the same rows.
CVector3D GetRotationAngles(const CMatrix4x4& m);

// Rows (cos h, sin h, 0, 0), (-sin h, cos h, 0, 0), (0, 0, 1, 0); the position row gets w = 1.
void SetHeadingRows(CMatrix4x4& m, float heading);
// atan2(m12, m11).
float GetMatrixHeading(const CMatrix4x4& m);

inline CVector3D GetPositionRow(const CMatrix4x4& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }
inline void SetPositionRow(CMatrix4x4& m, const CVector3D& p) {
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
}

}  // namespace Ferrox3D
