// Rotation, heading and quaternion round trips of entities, and the refusal of non-finite values.
#include <cmath>
#include <limits>
#include "Elements/ElementWorld.h"
#include "Server/Elements/Transform.h"

namespace element_test {
namespace {

// A float close to pi; PI / 2 is the pitch used for the gimbal-lock cases below.
constexpr float PI = 3.14159265f;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// Compares all 16 entries within 2e-5 and names the failing row and column.
void ExpectRowsNear(const CMatrix4x4& a, const CMatrix4x4& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], 2e-5f) << "row " << r << " column " << c;
}

TEST(TransformTest, GetRotationInvertsSetRotationForAnglesInRange) {
    const CVector3D cases[] = {
        {0, 0, 0},          {0.5f, 0, 0},        {0, 0.5f, 0},       {0, 0, 0.5f},      {0.3f, -0.7f, 1.2f},
        {-2.5f, 1.4f, 3.0f}, {3.1f, -1.5f, -3.1f}, {PI, 0.2f, -0.4f}, {1.0f, 0.0f, PI}, {-0.1f, -1.0f, 2.9f},
    };
    // Each angle set is turned into rows and back, and the rows rebuilt from the returned angles
    // must match the first rows in every case.
    for (const CVector3D& angles : cases) {
        CMatrix4x4 m;
        SetRotationRows(m, angles);
        CVector3D back = GetRotationAngles(m);
        // pi and -pi are the same angle: compare through the rows they build as well.
        CMatrix4x4 rebuilt;
        SetRotationRows(rebuilt, back);
        ExpectRowsNear(m, rebuilt);
        EXPECT_NEAR(back.y, angles.y, 1e-4f) << angles.x << " " << angles.y << " " << angles.z;
        // x and z are compared only when both are below 3.1 in magnitude, because near ±pi the
        // returned angle may carry the other sign. For example, {PI, 0.2f, -0.4f} has |x| >= 3.1,
        // so only y and the rows are checked for it.
        if (std::fabs(angles.x) < 3.1f && std::fabs(angles.z) < 3.1f) {
            EXPECT_NEAR(back.x, angles.x, 1e-4f) << angles.x << " " << angles.y << " " << angles.z;
            EXPECT_NEAR(back.z, angles.z, 1e-4f) << angles.x << " " << angles.y << " " << angles.z;
        }
    }
}

TEST(TransformTest, GimbalLockGivesAnglesThatRebuildTheSameRows) {
    // At y = ±pi/2, x and z are not unique on their own. The test therefore requires only finite
    // angles, |y| within 1e-3 of pi/2, and identical rebuilt rows.
    for (float y : {PI / 2, -PI / 2})
        for (float x : {0.0f, 0.4f, -1.3f}) {
            CMatrix4x4 m;
            SetRotationRows(m, {x, y, 0.8f});
            CVector3D back = GetRotationAngles(m);
            ASSERT_TRUE(IsFinite(back));
            EXPECT_NEAR(std::fabs(back.y), PI / 2, 1e-3f);
            CMatrix4x4 rebuilt;
            SetRotationRows(rebuilt, back);
            ExpectRowsNear(m, rebuilt);
        }
}

TEST(TransformTest, SetRotationKeepsThePosition) {
    CMatrix4x4 m;
    // The position is set before the rotation, so the rotation must write only the rotation rows
    // and leave row 3 and its w of 1 as they are.
    SetPositionRow(m, {10, 20, 30});
    SetRotationRows(m, {0.1f, 0.2f, 0.3f});
    EXPECT_EQ(GetPositionRow(m), CVector3D(10, 20, 30));
    EXPECT_EQ(m.m[3][3], 1.0f);
}

class EntityTransformTest : public ElementWorld {};

TEST_F(EntityTransformTest, HeadingRoundTripsThroughTheMatrix) {
    auto* pEntity = Make<CServerObject>(ELEMENT_OBJECT);
    // The position is set first so each heading change can be checked against it.
    pEntity->SetPosition({1, 2, 3});
    // The float nearest pi lies above it, so the top of the range is the float below.
    for (float h : {0.0f, 0.25f, -1.0f, 2.5f, -3.1f, 3.1415925f}) {
        ASSERT_TRUE(pEntity->SetHeading(h));
        // The heading must read back within 1e-6, and after each change the matrix must keep w at
        // 1 and the position at (1, 2, 3).
        EXPECT_NEAR(pEntity->GetHeading(), h, 1e-6f);
        EXPECT_EQ(pEntity->GetMatrix().m[3][3], 1.0f);
        CVector3D position;
        pEntity->GetPosition(position);
        EXPECT_EQ(position, CVector3D(1, 2, 3));
    }
}

TEST_F(EntityTransformTest, PedHeadingReadsBackExactlyAlsoOutsideTheMatrixRange) {
    auto* pPed = Make<CServerPed>(ELEMENT_PED);
    // Includes headings outside the range the matrix can hold: 4.0, -7.25 and 100.0.
    for (float h : {0.5f, 4.0f, -7.25f, 100.0f}) {
        ASSERT_TRUE(pPed->SetHeading(h));
        EXPECT_EQ(pPed->GetHeading(), h);
        // The ped returns the exact value it was given, while the matrix holds the wrapped value.
        // For example, std::remainder(100, 2 * PI) is about 100 - 16 * 6.2832 = -0.531.
        EXPECT_NEAR(GetMatrixHeading(pPed->GetMatrix()), std::remainder(h, 2 * PI), 1e-4f);
    }
}

TEST_F(EntityTransformTest, NonFiniteValuesAreRefusedAndChangeNothing) {
    auto* pVehicle = Make<CServerVehicle>(ELEMENT_VEHICLE);
    auto* pBlip = Make<CServerBlip>(ELEMENT_BLIP);
    ASSERT_TRUE(pVehicle->SetPosition({1, 2, 3}));
    // The snapshot is taken after a valid position, so any refused call that changed the matrix
    // would show up.
    const CMatrix4x4 before = pVehicle->GetMatrix();
    // NaN, +Inf and -Inf are each tried in every setter, and every call must return false.
    for (float bad : {NaN, Inf, -Inf}) {
        EXPECT_FALSE(pVehicle->SetPosition({bad, 0, 0}));
        EXPECT_FALSE(pVehicle->SetRotation({0, bad, 0}));
        EXPECT_FALSE(pVehicle->SetHeading(bad));
        EXPECT_FALSE(pVehicle->SetVelocity({0, 0, bad}));
        EXPECT_FALSE(pVehicle->SetTurnVelocity({bad, 0, 0}));
        EXPECT_FALSE(pBlip->SetPosition({0, bad, 0}));
    }
    // After all the refusals the matrix equals the snapshot, the velocity is still zero and the
    // blip is still at the origin.
    EXPECT_EQ(pVehicle->GetMatrix(), before);
    EXPECT_EQ(pVehicle->GetVelocity(), CVector3D());
    CVector3D position;
    pBlip->GetPosition(position);
    EXPECT_EQ(position, CVector3D());
}

}  // namespace
}  // namespace element_test
