#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace GX
{
    // The value limited to 0..1; NaN passes through.
    float clamp01(float value);

    // Angles in degrees about Z, Y and X (in this order); the rotation about X
    // is applied first, then Y, then Z. Angles held as (x, y, z) are passed as
    // (z, y, x).
    glm::quat eulerToQuaternion(float angleZ, float angleY, float angleX);

    // Angles about X, Y and Z in degrees, each in 0..360, such that
    // eulerToQuaternion(r.z, r.y, r.x) gives the same rotation as `q`.
    glm::vec3 quaternionToEuler(const glm::quat& q);

    // Each component within 0.0001 of a whole number becomes that number; the others stay.
    glm::vec3 roundNearIntegers(glm::vec3 value);

    // Brings each component into 0..360 (360 itself stays 360).
    glm::vec3 wrapEulerAngles(glm::vec3 angles);

    // Rotates a texture coordinate about (0.5, 0.5) by `angle` radians.
    glm::vec2 rotateUV(const glm::vec2& uv, float angle);

    // RGB from sRGB to linear; alpha unchanged.
    glm::vec4 gammaToLinear(const glm::vec4& color);

    // Channels in 0..1 to 8 bits each, red in the lowest byte (truncated).
    std::uint32_t packColorRGBA8(const glm::vec4& color);

    // Rotation of `v` by `q` (v + 2w(u × v) + 2u × (u × v)).
    glm::vec3 rotateVector(const glm::quat& q, const glm::vec3& v);
    // Conjugate divided by the squared norm.
    glm::quat inverseQuaternion(const glm::quat& q);
}
