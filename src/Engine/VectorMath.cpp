// Vector and matrix arithmetic: slerp, the polygon test, products, rotations and the inverse.
#include "Engine/VectorMath.h"
#include <algorithm>
#include <cmath>

namespace Ferrox3D {

namespace {

// Below this sine of the angle between two directions, slerp degenerates and the blend is linear.
constexpr double SLERP_MIN_SINE = 1e-4;
// Below this length a vector has no usable direction, so SlerpWeights returns false and the caller
// blends linearly.
constexpr double SLERP_MIN_LENGTH = 1e-12;

// The weights of a and b for slerp, or false when the linear blend must be used.
bool SlerpWeights(double dot, double lengthA, double lengthB, double f, double& wa, double& wb) {
    if (lengthA < SLERP_MIN_LENGTH || lengthB < SLERP_MIN_LENGTH)
        return false;
    // The clamp keeps rounding from pushing the cosine just outside [-1, 1], where acos would
    // return NaN.
    double cosine = std::clamp(dot / (lengthA * lengthB), -1.0, 1.0);
    double theta = std::acos(cosine);
    double sine = std::sin(theta);
    // This catches both nearly equal directions (theta near 0) and nearly opposite ones (theta
    // near pi), where the weights below would divide by almost nothing.
    if (sine < SLERP_MIN_SINE)
        return false;
    // Example: perpendicular unit vectors with f = 0.5 give theta = pi/2 and sine 1, so wa = wb =
    // sin(pi/4) ≈ 0.707 and the result is a unit vector halfway between them.
    wa = std::sin((1.0 - f) * theta) / sine;
    wb = std::sin(f * theta) / sine;
    return true;
}

// Determinant of the 3x3 matrix left after deleting the given row and column of m, expanded along
// its first row.
double Minor3(const CMatrix4x4& m, int row, int column) {
    double s[3][3];
    for (int i = 0, r = 0; i < 4; ++i) {
        if (i == row)
            continue;
        for (int j = 0, c = 0; j < 4; ++j)
            if (j != column)
                s[r][c++] = m.m[i][j];
        ++r;
    }
    return s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) - s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
           s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
}

}  // namespace

float Dot(const CVector3D& a, const CVector3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float Length(const CVector3D& v) { return std::sqrt(Dot(v, v)); }

CVector3D Cross(const CVector3D& a, const CVector3D& b) {
    return CVector3D(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

CVector2D Lerp(const CVector2D& a, const CVector2D& b, float f) {
    return CVector2D(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f);
}

CVector3D Lerp(const CVector3D& a, const CVector3D& b, float f) {
    return CVector3D(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f);
}

CVector2D Slerp(const CVector2D& a, const CVector2D& b, float f) {
    // The arithmetic is done in double, and the result is rounded back to float only when the
    // vector is built.
    double dot = double(a.x) * b.x + double(a.y) * b.y;
    double wa, wb;
    if (!SlerpWeights(dot, std::hypot(double(a.x), double(a.y)), std::hypot(double(b.x), double(b.y)), f, wa, wb))
        return Lerp(a, b, f);
    return CVector2D(float(wa * a.x + wb * b.x), float(wa * a.y + wb * b.y));
}

CVector3D Slerp(const CVector3D& a, const CVector3D& b, float f) {
    double dot = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    double lengthA = std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z);
    double lengthB = std::sqrt(double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z);
    double wa, wb;
    if (!SlerpWeights(dot, lengthA, lengthB, f, wa, wb))
        return Lerp(a, b, f);
    return CVector3D(float(wa * a.x + wb * b.x), float(wa * a.y + wb * b.y), float(wa * a.z + wb * b.z));
}

// Counts the edges above the point whose horizontal span holds it (half-open: (min, max]).
bool IsPointInPolygon(const CVector2D& point, const CVector2D* pCorners, size_t count) {
    size_t crossings = 0;
    for (size_t j = 0; j < count; ++j) {
        const CVector2D& a = pCorners[j];
        // The modulo closes the polygon, so the last corner pairs with the first; with count 0 the
        // loop never runs and the result is false.
        const CVector2D& b = pCorners[(j + 1) % count];
        if (!(point.x > std::min(a.x, b.x) && point.x <= std::max(a.x, b.x) && (point.y < a.y || point.y <= b.y)))
            continue;
        // An edge whose x span is under 1e-6 gets a fixed steep slope instead of a division by
        // that tiny span.
        float slope = std::fabs(b.x - a.x) < 1e-6f ? 4294967296.0f : (b.y - a.y) / (b.x - a.x);
        // Compares point.y with the edge's line evaluated at point.x. Example: edge (0,0)-(2,2)
        // and point (1,0.5) give line y = 0 - 0 + 1 = 1, and 0.5 <= 1, so the edge counts.
        if (point.y <= a.y - a.x * slope + slope * point.x)
            ++crossings;
    }
    // An odd number of crossings means inside.
    return crossings % 2 == 1;
}

// Standard product a·b. Under TransformCoordinate's row-vector convention, the result applies a
// first and then b.
CMatrix4x4 Multiply(const CMatrix4x4& a, const CMatrix4x4& b) {
    CMatrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

CMatrix4x4 RotationX(float angle) {
    CMatrix4x4 r;
    float c = std::cos(angle), s = std::sin(angle);
    // Rows 1 and 2 hold the rotated y and z axes. Under TransformCoordinate's row-vector product,
    // a positive angle turns +y toward +z.
    r.m[1][1] = c, r.m[1][2] = s, r.m[2][1] = -s, r.m[2][2] = c;
    return r;
}

CMatrix4x4 RotationY(float angle) {
    CMatrix4x4 r;
    float c = std::cos(angle), s = std::sin(angle);
    r.m[0][0] = c, r.m[0][2] = -s, r.m[2][0] = s, r.m[2][2] = c;
    return r;
}

CMatrix4x4 RotationZ(float angle) {
    CMatrix4x4 r;
    float c = std::cos(angle), s = std::sin(angle);
    r.m[0][0] = c, r.m[0][1] = s, r.m[1][0] = -s, r.m[1][1] = c;
    return r;
}

// Returns the determinant and writes the inverse to out. A singular matrix returns 0 and leaves
// out untouched.
float Invert(const CMatrix4x4& m, CMatrix4x4& out) {
    double cofactor[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            cofactor[i][j] = ((i + j) % 2 ? -1.0 : 1.0) * Minor3(m, i, j);
    double determinant = 0;
    for (int j = 0; j < 4; ++j)
        determinant += m.m[0][j] * cofactor[0][j];
    // Only an exact zero is refused; a nearly singular matrix still inverts, with very large
    // entries.
    if (determinant == 0.0)
        return 0.0f;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.m[j][i] = float(cofactor[i][j] / determinant);
    return float(determinant);
}

// Treats v as the row vector (x, y, z, 1). Row 3 of m adds the translation, and the fourth column
// is not used, so there is no perspective divide.
CVector3D TransformCoordinate(const CVector3D& v, const CMatrix4x4& m) {
    return CVector3D(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
                     v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
                     v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2]);
}

}  // namespace Ferrox3D
