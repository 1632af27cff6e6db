#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace GX
{
    // Triangle meshes in single precision behind the ray-tracing library: built
    // once, then queried from any number of threads. Every candidate hit goes
    // through the caller's filter, which decides it exactly.
    class RayScene
    {
    public:
        // Decides a candidate: triangle `primitive` of mesh `mesh` at the
        // library's distance `t` and barycentric (u, v); true accepts it (the
        // query then ends for an occlusion test, or ignores candidates beyond
        // `t` for a nearest hit).
        using Filter = bool (*)(void* user, unsigned mesh, unsigned primitive, float t, float u, float v);

        struct Ray
        {
            float origin[3] = {0, 0, 0};
            float direction[3] = {0, 0, 1};
            float tnear = 0.0f;
            float tfar = 0.0f;
        };

        RayScene();
        ~RayScene();
        RayScene(const RayScene&) = delete;
        RayScene& operator=(const RayScene&) = delete;

        // A mesh of positions (three floats each) and triangles (three indices
        // each, all below the vertex count); returns its mesh number.
        unsigned addMesh(std::vector<float> positions, std::vector<std::uint32_t> indices);
        std::size_t meshCount() const;

        // Builds on a thread of its own while `wait` runs on the calling
        // thread every few milliseconds until the build ends (an exception
        // from `wait` stops the build and passes on); without `wait`, on the
        // calling thread (the library's own parallel loops joining its task
        // arena). Throws std::runtime_error when the library fails.
        void build(const std::function<void()>& wait);
        // Built with at least one triangle.
        bool ready() const;

        // Any candidate the filter accepts (all when it is null).
        bool occluded(const Ray& ray, Filter filter, void* user) const;
        // Runs the filter over the candidates nearest first as the library
        // finds them; true when one was accepted.
        bool intersect(const Ray& ray, Filter filter, void* user) const;

        // The single-precision copy of a triangle to search: each corner moved
        // away from the centroid by a little more than float rounding, so that
        // no exact hit is lost before the filter sees it. Returns twice the
        // largest share a corner grew by (at most 1).
        static float inflate(const glm::dvec3 corners[3], float out[9]);

        // The library's own occlusion test, without a filter (benchmarks).
        bool occludedRaw(const Ray& ray) const;

    private:
        struct Impl;
        std::unique_ptr<Impl> impl;
    };
}
