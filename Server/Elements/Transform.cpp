// Transform maths of entities.
#include "Server/Elements/Transform.h"
#include <cmath>
#include "Engine/VectorMath.h"

namespace Ferrox3D {

// std::isfinite rejects both NaN and the infinities.
bool IsFinite(float value) { return std::isfinite(value); }
bool IsFinite(const CVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsFinite(const CMatrix4x4& m) {
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m.Data()[i]))
            return false;
    return true;
}

void SetRotationRows(CMatrix4x4& m, const CVector3D& angles) {
    // X is applied first, then Y, then Z, in Multiply's order. All four columns of rows 0 to 2 are
    // copied, so the fourth column of those rows takes the rotation's values.
    CMatrix4x4 rotation = Multiply(Multiply(RotationX(angles.x), RotationY(angles.y)), RotationZ(angles.z));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            m.m[row][column] = rotation.m[row][column];
}

namespace {
struct tQuaternion {
    double w, x, y, z;
};

// The rows are the transpose of the column-vector rotation, so element (i, j) of that rotation is
// m[j][i]. Trace-based, with the largest diagonal element when the trace is not positive.
tQuaternion ToQuaternion(const CMatrix4x4& m) {
    auto c = [&m](int i, int j) { return static_cast<double>(m.m[j][i]); };
    const double trace = c(0, 0) + c(1, 1) + c(2, 2);
    tQuaternion q;
    // With a positive trace, s equals 4w. For the identity, trace 3 gives s = 4 and q = (1, 0, 0,
    // 0).
    if (trace > 0.0) {
        double s = std::sqrt(trace + 1.0) * 2.0;
        q = {0.25 * s, (c(2, 1) - c(1, 2)) / s, (c(0, 2) - c(2, 0)) / s, (c(1, 0) - c(0, 1)) / s};
    } else if (c(0, 0) > c(1, 1) && c(0, 0) > c(2, 2)) {
        double s = std::sqrt(1.0 + c(0, 0) - c(1, 1) - c(2, 2)) * 2.0;
        q = {(c(2, 1) - c(1, 2)) / s, 0.25 * s, (c(0, 1) + c(1, 0)) / s, (c(0, 2) + c(2, 0)) / s};
    } else if (c(1, 1) > c(2, 2)) {
        double s = std::sqrt(1.0 + c(1, 1) - c(0, 0) - c(2, 2)) * 2.0;
        q = {(c(0, 2) - c(2, 0)) / s, (c(0, 1) + c(1, 0)) / s, 0.25 * s, (c(1, 2) + c(2, 1)) / s};
    } else {
        double s = std::sqrt(1.0 + c(2, 2) - c(0, 0) - c(1, 1)) * 2.0;
        q = {(c(1, 0) - c(0, 1)) / s, (c(0, 2) + c(2, 0)) / s, (c(1, 2) + c(2, 1)) / s, 0.25 * s};
    }
    // Normalising removes any scale that rows which are not orthonormal would leave in q. A zero
    // length leaves q as computed.
    double length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (length > 0.0)
        q = {q.w / length, q.x / length, q.y / length, q.z / length};
    return q;
}
}  // namespace

CVector3D GetRotationAngles(const CMatrix4x4& m) {
    const tQuaternion q = ToQuaternion(m);
    // x comes from atan2, so it lies in (-pi, pi]; z below is found the same way.
    const double x = std::atan2(2.0 * (q.w * q.x + q.y * q.z), 1.0 - 2.0 * (q.x * q.x + q.y * q.y));
    const double sinY = 2.0 * (q.w * q.y - q.z * q.x);
    // Rounding can push sinY just past +-1, where asin would give NaN; clamping to +-pi/2 covers
    // the gimbal-lock case.
    const double y = std::fabs(sinY) >= 1.0 ? std::copysign(M_PI / 2.0, sinY) : std::asin(sinY);
    const double z = std::atan2(2.0 * (q.w * q.z + q.x * q.y), 1.0 - 2.0 * (q.y * q.y + q.z * q.z));
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// Rows 0 to 2 are overwritten in full, including their fourth column, and m[3][3] is set, but the
// position x, y and z stay as they were. A heading of 0 yields identity rows.
void SetHeadingRows(CMatrix4x4& m, float heading) {
    const float c = std::cos(heading), s = std::sin(heading);
    const float rows[3][4] = {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            m.m[row][column] = rows[row][column];
    m.m[3][3] = 1.0f;
}

// Row 0 holds (cos h, sin h), so atan2 recovers h in (-pi, pi]; for example, h = 3pi/2 comes back
// as -pi/2.
float GetMatrixHeading(const CMatrix4x4& m) { return std::atan2(m.m[0][1], m.m[0][0]); }

}  // namespace Ferrox3D
