/*
 * Stateless helpers for angles, rotations, texture coordinates and colours. Euler angles are in
 * degrees and turn into quaternions and back through one fixed order, R = Rz * Ry * Rx, so the two
 * conversions must change together. quaternionToEuler finishes in wrapEulerAngles, which brings
 * its signed angles into the 0..360 range. The colour helpers treat bad channels differently:
 * gammaToLinear zeroes negative and non-finite ones, while packColorRGBA8 keeps the low byte of an
 * out-of-range one.
 */
#include "Math/Mathf.h"

#include <cmath>

#include "Math/Angles.h"

namespace GX
{
    float clamp01(float value)
    {
        if (value < 0.0f)
            return 0.0f;
        if (value > 1.0f)
            return 1.0f;
        return value;
    }

    glm::quat eulerToQuaternion(float angleZ, float angleY, float angleX)
    {
        // Quaternions use half angles. For 90 degrees about Z alone, a is 45 degrees and the
        // result is z = w = 0.7071 with x = y = 0.
        double a = angleZ * DEG2RAD * 0.5f;
        double b = angleY * DEG2RAD * 0.5f;
        double c = angleX * DEG2RAD * 0.5f;
        double ca = std::cos(a), sa = std::sin(a);
        double cb = std::cos(b), sb = std::sin(b);
        double cc = std::cos(c), sc = std::sin(c);

        glm::quat q;
        q.x = static_cast<float>(sc * cb * ca - cc * sb * sa);
        q.y = static_cast<float>(cc * sb * ca + sc * cb * sa);
        q.z = static_cast<float>(cc * cb * sa - sc * sb * ca);
        q.w = static_cast<float>(cc * cb * ca + sc * sb * sa);
        return q;
    }

    glm::vec3 quaternionToEuler(const glm::quat& q)
    {
        // Works on the rotation matrix of the normalised quaternion in double
        // precision, R = Rz * Ry * Rx. Near the Y = ±90° lock only the
        // difference of the X and Z angles is defined; Z is then 0.
        double x = q.x, y = q.y, z = q.z, w = q.w;
        double n = x * x + y * y + z * z + w * w;
        // The negated test also catches NaN; a zero or non-finite quaternion gives zero angles.
        if (!(n > 0.0) || !std::isfinite(n))
            return glm::vec3(0.0f);
        // Dividing by the squared norm here normalises the matrix without a square root.
        double s = 2.0 / n;

        double r00 = 1.0 - s * (y * y + z * z);
        double r10 = s * (x * y + w * z);
        double r20 = s * (x * z - w * y);
        double r21 = s * (y * z + w * x);
        double r22 = 1.0 - s * (x * x + y * y);
        double r11 = 1.0 - s * (x * x + z * z);
        double r12 = s * (y * z - w * x);

        // The root is never negative, so Y comes out in -90..90 before wrapping; -30 ends as 330.
        double cosY = std::sqrt(r00 * r00 + r10 * r10);
        double angleX, angleY, angleZ;
        angleY = std::atan2(-r20, cosY);
        if (cosY > 1e-9)
        {
            angleX = std::atan2(r21, r22);
            angleZ = std::atan2(r10, r00);
        }
        else
        {
            // With Z taken as 0, the middle row of R reduces to (0, cos X, -sin X), which still
            // yields X when the usual entries vanish.
            angleX = std::atan2(-r12, r11);
            angleZ = 0.0;
        }

        glm::vec3 result(static_cast<float>(angleX * RAD2DEG), static_cast<float>(angleY * RAD2DEG),
                         static_cast<float>(angleZ * RAD2DEG));
        return wrapEulerAngles(result);
    }

    glm::vec3 roundNearIntegers(glm::vec3 value)
    {
        for (int i = 0; i < 3; ++i)
        {
            // 89.99995 becomes 90, while 89.9995 stays. NaN and infinity fail the comparison and
            // stay too.
            const float nearest = std::round(value[i]);
            if (std::fabs(nearest - value[i]) < 0.0001f)
                value[i] = nearest;
        }
        return value;
    }

    glm::vec3 wrapEulerAngles(glm::vec3 angles)
    {
        for (int i = 0; i < 3; ++i)
        {
            float& v = angles[i];
            if (!std::isfinite(v))
                continue;
            // Far outside the usual range, fmod keeps the loops below short.
            if (v > 720.0f)
            {
                v = std::fmod(v, 360.0f);
                // A positive multiple of 360 must end at 360, as it does in the loop: 1080 gives 0
                // from fmod and is set to 360. Negative multiples end at 0.
                if (v == 0.0f)
                    v = 360.0f;
            }
            else if (v < -720.0f)
                v = std::fmod(v, 360.0f);
            while (v > 360.0f)
                v -= 360.0f;
            while (v < 0.0f)
                v += 360.0f;
        }
        return angles;
    }

    glm::vec2 rotateUV(const glm::vec2& uv, float angle)
    {
        float u = uv.x - 0.5f;
        float v = uv.y - 0.5f;
        float c = std::cos(angle);
        float s = std::sin(angle);
        // A positive angle turns +u toward -v: (1, 0.5) rotated by a quarter turn becomes (0.5,
        // 0).
        return glm::vec2(c * u + s * v + 0.5f, c * v - s * u + 0.5f);
    }

    glm::vec4 gammaToLinear(const glm::vec4& color)
    {
        glm::vec4 out = color;
        for (int i = 0; i < 3; ++i)
        {
            float c = color[i];
            if (!std::isfinite(c) || c < 0.0f)
                out[i] = 0.0f;
            else if (c <= 0.04045f)
                out[i] = c / 12.92f;
            else
                out[i] = std::pow((c + 0.055f) / 1.055f, 2.4f);
        }
        return out;
    }

    std::uint32_t packColorRGBA8(const glm::vec4& color)
    {
        std::uint32_t out = 0;
        for (int i = 0; i < 4; ++i)
        {
            // (1, 0.5, 0, 1) truncates to 255, 127, 0, 255 and packs as 0xFF007FFF. A channel of 2
            // gives 510, whose low byte is 254.
            float v = std::trunc(color[i] * 255.0f);
            // Out-of-range channels are kept to their own byte.
            std::int64_t n = (std::isfinite(v) && std::fabs(v) < 1e9f) ? static_cast<std::int64_t>(v) : 0;
            out |= (static_cast<std::uint32_t>(n) & 0xffu) << (8 * i);
        }
        return out;
    }

    glm::vec3 rotateVector(const glm::quat& q, const glm::vec3& v)
    {
        // The formula holds for a unit quaternion; q is not normalised here.
        glm::vec3 u(q.x, q.y, q.z);
        return v + 2.0f * q.w * glm::cross(u, v) + 2.0f * glm::cross(u, glm::cross(u, v));
    }

    glm::quat inverseQuaternion(const glm::quat& q)
    {
        // For a unit quaternion n is 1 and this is just the conjugate. q must not be zero, as n is
        // the divisor.
        float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        glm::quat r;
        r.x = -q.x / n;
        r.y = -q.y / n;
        r.z = -q.z / n;
        r.w = q.w / n;
        return r;
    }
}
