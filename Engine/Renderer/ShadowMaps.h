#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "Renderer/Camera.h"

namespace GX
{
    class Light;

    // The geometry of the shadow passes, apart from the drawing.
    namespace ShadowMaps
    {
        struct Cascades
        {
            int count = 0;
            // View-space distances; zero beyond count.
            std::array<float, 4> starts{};  // overlapped starts
            std::array<float, 4> ends{};
        };

        // The cascades between nearClip and farClip; count is clamped to 1..4.
        Cascades computeCascades(float nearClip, float farClip, int count);

        // The lights that take part in this frame's shadow passes, in list order:
        // casting shadows, not baked, enabled on an enabled and active object.
        // The i-th owns the views base + 4i .. base + 4i + 3.
        std::vector<Light*> shadowLights();

        // Sphere test against six planes (outside when distance <= -radius).
        bool sphereOutside(const FrustumPlanes& planes, const glm::vec3& centre, float radius);

        // Spheres kept as separate arrays of centre coordinates and radii.
        struct Spheres
        {
            std::vector<float> x, y, z, radius;

            std::size_t size() const { return x.size(); }
            void clear();
            void reserve(std::size_t n);
            void push(const glm::vec3& centre, float r);
        };

        // For each sphere, bit k set when sphereOutside(frusta[k], ...) is false, for
        // the first `count` frusta (at most 8): the frusta a sphere reaches, all found
        // in one go. masks gets one entry per sphere.
        void frustumMasks(const FrustumPlanes* frusta, int count, const Spheres& spheres,
                          std::vector<std::uint8_t>& masks);

        // The point-light face views (yaw, pitch, roll rotations about the position).
        glm::mat4 pointFaceView(int face, const glm::vec3& position);
        glm::mat4 pointProjection(float range);
        glm::mat4 spotProjection(float outerAngle, float range);
        glm::mat4 spotView(const glm::vec3& position, const glm::vec3& direction);
        // Texture-space bias (also used per point-light quadrant with scale 0.25).
        glm::mat4 textureBias(float scale, const glm::vec2& offset);
    }
}
