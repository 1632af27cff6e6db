#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace GX
{
    class RayScene;

    // The shadow casters of one bake: two-sided opaque triangles kept in
    // double precision, answered by any-hit queries that re-test every
    // candidate exactly. Built once; queries are safe from many threads.
    class BakeShadowBvh
    {
    public:
        struct Triangle
        {
            glm::dvec3 corner{0.0};
            glm::dvec3 e1{0.0};
            glm::dvec3 e2{0.0};
            glm::dvec3 centroid{0.0};
            glm::dvec3 boundsMin{0.0};
            glm::dvec3 boundsMax{0.0};
        };

        BakeShadowBvh();
        ~BakeShadowBvh();
        BakeShadowBvh(const BakeShadowBvh&) = delete;
        BakeShadowBvh& operator=(const BakeShadowBvh&) = delete;

        // Stores a triangle; one with a non-finite coordinate or no area is dropped.
        void addTriangle(const glm::dvec3& a, const glm::dvec3& b, const glm::dvec3& c);
        // Builds the structure over the stored triangles; `callback` runs on
        // this thread while the build works (an exception from it stops the
        // build and passes on); without one the build runs on this thread.
        void build(const std::function<void()>& callback);
        std::size_t triangleCount() const { return triangles.size(); }
        // Built over at least one triangle.
        bool hasNodes() const;
        const std::vector<Triangle>& getTriangles() const { return triangles; }

        // Whether a stored triangle other than `excluded` (compared by corner
        // and edges, exactly) is hit at tmin < t < tmax; both faces count.
        bool anyHit(const glm::dvec3& origin, const glm::dvec3& direction, double tmin, double tmax,
                    const Triangle* excluded) const;

        // The exact ray-triangle test of the shadow rays: t when the ray hits
        // the triangle (edges included), else a negative-infinite t.
        static bool intersect(const Triangle& triangle, const glm::dvec3& origin, const glm::dvec3& direction,
                              double& t);

        // The library's query of the same scene without the exact re-test (benchmarks).
        bool anyHitRaw(const glm::vec3& origin, const glm::vec3& direction, float tmax) const;

    private:
        std::vector<Triangle> triangles;
        // The stored triangle of each searched one, by mesh: mesh 0 holds the
        // triangles whose searched copies grew by little (a candidate deep
        // inside them needs no exact test), mesh 1 the others.
        std::vector<std::uint32_t> sources[2];
        std::unique_ptr<RayScene> scene;
    };

    // The shadow-ray origin of one texel: its triangle and its point on it.
    struct BakeShadowQuery
    {
        glm::dvec3 corner{0.0};
        glm::dvec3 e1{0.0};
        glm::dvec3 e2{0.0};
        glm::dvec3 point{0.0};
        // Nothing nearer than this counts.
        double startDistance = 0.0;

        // Whether the way to the light is blocked: `target` is the direction
        // towards a directional light, else the light's position. Uses the
        // bake's shadow structure of this thread and counts the ray on its
        // progress; throws std::runtime_error "Bake shadow acceleration
        // structure is missing" without one.
        bool isOccluded(const glm::vec3& target, bool directional) const;
    };
}
