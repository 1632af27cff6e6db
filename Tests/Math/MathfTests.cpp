/*
 * Checks the maths helpers for Euler angles, clamping, rounding, colour conversion and UV rotation
 * against worked values and awkward input such as NaN, infinity and zero quaternions. Two small
 * helpers compare quaternions and angle triples per component, with a looser tolerance for angles
 * because those are in degrees. The round-trip test compares rotations instead of angles, since
 * different angle triples can describe one rotation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Math/Angles.h"
#include "Math/Mathf.h"

namespace
{
    void expectQuat(const glm::quat& q, float x, float y, float z, float w)
    {
        EXPECT_NEAR(q.x, x, 1e-6f);
        EXPECT_NEAR(q.y, y, 1e-6f);
        EXPECT_NEAR(q.z, z, 1e-6f);
        EXPECT_NEAR(q.w, w, 1e-6f);
    }

    void expectAngles(const glm::vec3& a, float x, float y, float z)
    {
        EXPECT_NEAR(a.x, x, 1e-3f);
        EXPECT_NEAR(a.y, y, 1e-3f);
        EXPECT_NEAR(a.z, z, 1e-3f);
    }
}

TEST(Mathf, EulerExamples)
{
    // The arguments run z, y, x: 90 in the last place turns about x and gives x = w = sin 45° =
    // 0.7071068.
    expectQuat(GX::eulerToQuaternion(0, 0, 90), 0.7071068f, 0, 0, 0.7071068f);
    expectQuat(GX::eulerToQuaternion(90, 0, 0), 0, 0, 0.7071068f, 0.7071068f);

    expectAngles(GX::quaternionToEuler(glm::quat(1, 0, 0, 0)), 0, 0, 0);
    // Angles come back in 0 to 360, so -30 returns as 330.
    expectAngles(GX::quaternionToEuler(GX::eulerToQuaternion(0, 0, -30)), 330, 0, 0);
    glm::quat q;
    q.x = 0.7071068f;
    q.y = 0.0f;
    q.z = 0.0f;
    q.w = 0.7071068f;
    expectAngles(GX::quaternionToEuler(q), 90, 0, 0);
    // A zero quaternion has no direction to normalise; the result must be plain zeros, not NaN.
    expectAngles(GX::quaternionToEuler(glm::quat(0, 0, 0, 0)), 0, 0, 0);
}

// Every quaternion converts to angles that give the same rotation back,
// including at and next to the Y = ±90° lock.
TEST(Mathf, QuaternionToEulerRoundTrip)
{
    const float angles[] = {-180, -135, -90, -89.99f, -45, -30, 0, 0.01f, 30, 45, 89.9f, 90, 90.01f, 135, 180, 270};
    for (float x : angles)
        for (float y : angles)
            for (float z : angles)
            {
                glm::quat q = GX::eulerToQuaternion(z, y, x);
                glm::vec3 e = GX::quaternionToEuler(q);
                for (int i = 0; i < 3; ++i)
                {
                    EXPECT_GE(e[i], 0.0f);
                    EXPECT_LE(e[i], 360.0f);
                }
                glm::quat back = GX::eulerToQuaternion(e.z, e.y, e.x);
                // q and -q are the same rotation, so the dot product may be 1 or -1 and only its
                // size is compared.
                ASSERT_NEAR(std::fabs(glm::dot(q, back)), 1.0f, 1e-5f)
                    << "angles " << x << " " << y << " " << z << " gave " << e.x << " " << e.y << " " << e.z;
            }

    // Quaternions that are not of unit length describe the rotation of their direction.
    glm::quat q = GX::eulerToQuaternion(10, 20, 30);
    glm::quat scaled = q * 3.0f;
    glm::vec3 e = GX::quaternionToEuler(scaled);
    EXPECT_NEAR(std::fabs(glm::dot(q, GX::eulerToQuaternion(e.z, e.y, e.x))), 1.0f, 1e-5f);
}

TEST(Mathf, WrapAndClamp)
{
    // 360 stays 360 and is not folded to 0, while 725 loses two turns and becomes 5.
    glm::vec3 w = GX::wrapEulerAngles(glm::vec3(360.0f, -30.0f, 725.0f));
    EXPECT_FLOAT_EQ(w.x, 360.0f);
    EXPECT_FLOAT_EQ(w.y, 330.0f);
    EXPECT_FLOAT_EQ(w.z, 5.0f);
    // Neighbouring floats near 1e30 lie far more than 360 apart, so no exact angle can be
    // expected, only a result in range.
    glm::vec3 far = GX::wrapEulerAngles(glm::vec3(1e30f, -1e30f, 0.0f));
    EXPECT_GE(far.x, 0.0f);
    EXPECT_LE(far.x, 360.0f);
    EXPECT_GE(far.y, 0.0f);
    EXPECT_LE(far.y, 360.0f);

    EXPECT_EQ(GX::clamp01(-1.0f), 0.0f);
    EXPECT_EQ(GX::clamp01(2.0f), 1.0f);
    EXPECT_EQ(GX::clamp01(0.25f), 0.25f);
    EXPECT_TRUE(std::isnan(GX::clamp01(std::numeric_limits<float>::quiet_NaN())));
}

TEST(Mathf, RoundNearIntegers)
{
    // Within 0.0001 of a whole number snaps, per component; farther values and NaN stay.
    glm::vec3 r = GX::roundNearIntegers(glm::vec3(359.99995f, 12.00004f, 12.0002f));
    EXPECT_EQ(r.x, 360.0f);
    EXPECT_EQ(r.y, 12.0f);
    EXPECT_EQ(r.z, 12.0002f);
    r = GX::roundNearIntegers(glm::vec3(-89.99996f, 0.49999f, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(r.x, -90.0f);
    EXPECT_EQ(r.y, 0.49999f);
    EXPECT_TRUE(std::isnan(r.z));
}

TEST(Mathf, ColoursAndUV)
{
    // 0.04045 is the last value on the linear part of the sRGB curve, hence the division by 12.92.
    // Negative channels become 0 and alpha passes through unconverted.
    glm::vec4 lin = GX::gammaToLinear(glm::vec4(0.04045f, 1.0f, -0.5f, 0.3f));
    EXPECT_FLOAT_EQ(lin.r, 0.04045f / 12.92f);
    EXPECT_FLOAT_EQ(lin.g, 1.0f);
    EXPECT_EQ(lin.b, 0.0f);
    EXPECT_FLOAT_EQ(lin.a, 0.3f);
    glm::vec4 odd = GX::gammaToLinear(glm::vec4(std::numeric_limits<float>::infinity(),
                                                std::numeric_limits<float>::quiet_NaN(), 0.5f, 1.0f));
    EXPECT_EQ(odd.r, 0.0f);
    EXPECT_EQ(odd.g, 0.0f);
    EXPECT_NEAR(odd.b, 0.214041f, 1e-5f);

    // Red sits in the lowest byte and alpha in the highest.
    EXPECT_EQ(GX::packColorRGBA8(glm::vec4(1, 0, 0, 1)), 0xFF0000FFu);
    // 0.5 x 255 = 127.5 is cut to 127 (0x7F), not rounded up.
    EXPECT_EQ(GX::packColorRGBA8(glm::vec4(0.5f, 0.5f, 0.5f, 1)), 0xFF7F7F7Fu);
    // A channel out of range stays in its own byte.
    EXPECT_EQ(GX::packColorRGBA8(glm::vec4(-1.0f, 0, 0, 0)) & 0xFFFFFF00u, 0u);

    // The turn is about the centre (0.5, 0.5): the offset (0.5, 0) becomes (0, -0.5), which lands
    // on (0.5, 0).
    glm::vec2 uv = GX::rotateUV(glm::vec2(1.0f, 0.5f), GX::PI / 2.0f);
    EXPECT_NEAR(uv.x, 0.5f, 1e-6f);
    EXPECT_NEAR(uv.y, 0.0f, 1e-6f);
}
