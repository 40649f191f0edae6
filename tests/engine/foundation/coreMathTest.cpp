// Tests of the vector and matrix values against hand-computed results.
#include <gtest/gtest.h>

#include "engine/foundation/coreMatrix.h"
#include "engine/foundation/coreVector.h"

TEST(coreVector, ArithmeticDotCrossAndLength)
{
    const coreVector3 a(1.0f, 2.0f, 3.0f), b(4.0f, -5.0f, 6.0f);
    EXPECT_EQ(a + b, coreVector3(5.0f, -3.0f, 9.0f));
    EXPECT_EQ(a - b, coreVector3(-3.0f, 7.0f, -3.0f));
    EXPECT_EQ(a * 2.0f, coreVector3(2.0f, 4.0f, 6.0f));
    EXPECT_FLOAT_EQ(coreVector3::Dot(a, b), 12.0f);
    EXPECT_EQ(coreVector3::Cross(a, b), coreVector3(27.0f, 6.0f, -13.0f));
    EXPECT_FLOAT_EQ(coreVector2(3.0f, 4.0f).Length(), 5.0f);
    EXPECT_EQ(coreVector2(0.0f, 8.0f).Normalized(), coreVector2(0.0f, 1.0f));
    EXPECT_EQ(coreVector3().Normalized(), coreVector3());   // no NaN from a zero vector
    EXPECT_FLOAT_EQ(coreVector2(800.0f, 600.0f).Min(), 600.0f);
}

TEST(coreMatrix, RowVectorsPutTheTranslationInTheLastRow)
{
    const coreMatrix4 move = coreMatrix4::Translation(coreVector3(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(move.m[3][0], 1.0f);
    EXPECT_EQ(coreVector4(1.0f, 1.0f, 1.0f, 1.0f) * move, coreVector4(2.0f, 3.0f, 4.0f, 1.0f));

    // Scale first, then move: the row-vector order reads left to right.
    const coreMatrix4 both = coreMatrix4::Scaling(coreVector3(2.0f, 3.0f, 4.0f)) * move;
    EXPECT_EQ(coreVector4(1.0f, 1.0f, 1.0f, 1.0f) * both, coreVector4(3.0f, 5.0f, 7.0f, 1.0f));
}

TEST(coreMatrix, ProductTransposeAndDeterminant)
{
    coreMatrix3 a;
    const float values[3][3] = {{1, 2, 3}, {0, 1, 4}, {5, 6, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a.m[i][j] = values[i][j];

    EXPECT_FLOAT_EQ(a.Determinant(), 1.0f);
    EXPECT_EQ(a * coreMatrix3::Identity(), a);
    const coreMatrix3 square = a * a;
    EXPECT_FLOAT_EQ(square.m[0][0], 16.0f);   // 1*1 + 2*0 + 3*5
    EXPECT_FLOAT_EQ(square.m[2][1], 16.0f);   // 5*2 + 6*1 + 0*6
    EXPECT_FLOAT_EQ(a.Transposed().m[0][2], 5.0f);
    EXPECT_EQ(coreVector3(1.0f, 0.0f, 0.0f) * a, coreVector3(1.0f, 2.0f, 3.0f));

    coreMatrix4 b = coreMatrix4::Translation(coreVector3(7.0f, 8.0f, 9.0f));
    EXPECT_FLOAT_EQ(b.Transposed().m[0][3], 7.0f);
    EXPECT_EQ(b.Upper3(), coreMatrix3::Identity());
}

TEST(coreMatrix, CameraLooksAlongItsDirection)
{
    // The engine's start camera: at the origin looking down -z with y up gives the identity.
    EXPECT_EQ(coreMatrix4::Camera(coreVector3(0.0f, 0.0f, 0.0f), coreVector3(0.0f, 0.0f, -1.0f), coreVector3(0.0f, 1.0f, 0.0f)), coreMatrix4::Identity());

    // The game's camera: a point ahead of it lands on the negative view axis, centred.
    const coreVector3 position(0.0f, -70.0f, 51.0f), direction = coreVector3(0.0f, 70.0f, -51.0f).Normalized();
    const coreMatrix4 camera = coreMatrix4::Camera(position, direction, coreVector3(0.0f, 0.0f, 1.0f));
    const coreVector4 ahead = coreVector4(position + direction * 10.0f, 1.0f) * camera;
    EXPECT_NEAR(ahead.x, 0.0f, 1e-4f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-4f);
    EXPECT_NEAR(ahead.z, -10.0f, 1e-4f);
    const coreVector4 right = coreVector4(position + direction * 10.0f + coreVector3(1.0f, 0.0f, 0.0f), 1.0f) * camera;
    EXPECT_NEAR(right.x, 1.0f, 1e-4f);
}

TEST(coreMatrix, PerspectiveAndOrtho)
{
    // A 90-degree field of view gives c = tan(45 degrees) = 1.
    const coreMatrix4 perspective = coreMatrix4::Perspective(coreVector2(800.0f, 600.0f), 1.57079632679f, 1.0f, 3.0f);
    EXPECT_NEAR(perspective.m[0][0], 0.75f, 1e-6f);
    EXPECT_NEAR(perspective.m[1][1], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(perspective.m[2][2], -2.0f);   // (1 + 3) / (1 - 3)
    EXPECT_FLOAT_EQ(perspective.m[3][2], -3.0f);   // 2 * 1 * 3 / (1 - 3)
    EXPECT_EQ(perspective.m[2][3], -1.0f);
    EXPECT_EQ(perspective.m[3][3], 0.0f);

    // Points on the near and far planes reach depth -1 and +1.
    const coreVector4 nearPoint = coreVector4(0.0f, 0.0f, -1.0f, 1.0f) * perspective;
    const coreVector4 farPoint = coreVector4(0.0f, 0.0f, -3.0f, 1.0f) * perspective;
    EXPECT_FLOAT_EQ(nearPoint.z / nearPoint.w, -1.0f);
    EXPECT_FLOAT_EQ(farPoint.z / farPoint.w, 1.0f);

    const coreMatrix4 ortho = coreMatrix4::Ortho(coreVector2(800.0f, 600.0f));
    EXPECT_EQ(coreVector4(400.0f, -300.0f, 0.0f, 1.0f) * ortho, coreVector4(1.0f, -1.0f, 0.0f, 1.0f));
}
