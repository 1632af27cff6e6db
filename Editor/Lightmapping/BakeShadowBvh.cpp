/*
 * Answers shadow-ray questions in two stages: a single-precision library search over enlarged
 * triangle copies proposes candidates, and a double-precision test decides those that are not
 * clear-cut. Triangles are gathered first, then the build sorts their copies into two meshes and
 * records which stored triangle each copy came from; the filter follows that record back during a
 * query. A triangle added after a build is not searched until the next build. BakeShadowQuery
 * turns a texel's point and a light into one such ray and counts it.
 */
#include "Lightmapping/BakeShadowBvh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "Lightmapping/BakeProgress.h"
#include "Lightmapping/LightmapBaker.h"
#include "Lightmapping/RayScene.h"

namespace GX
{
    namespace
    {
        bool finite(const glm::dvec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

        // There is no tolerance, and corner order matters: the same triangle started from another
        // corner has a different corner and edges and is not recognised.
        bool sameTriangle(const BakeShadowBvh::Triangle& a, const BakeShadowBvh::Triangle& b)
        {
            return a.corner == b.corner && a.e1 == b.e1 && a.e2 == b.e2;
        }

        // One any-hit query as the library's filter sees it.
        struct AnyHitQuery
        {
            const std::vector<BakeShadowBvh::Triangle>* triangles = nullptr;
            const std::vector<std::uint32_t>* sources = nullptr;
            // The library's distances within which a candidate is surely inside the exact window.
            float sureNear = 0.0f;
            float sureFar = 0.0f;
            glm::dvec3 origin{0.0};
            glm::dvec3 direction{0.0};
            double tmin = 0.0;
            double tmax = 0.0;
            const BakeShadowBvh::Triangle* excluded = nullptr;
        };

        // Barycentric slack (beyond the copy's own growth) and relative
        // distance slack of the library's single-precision answer: a hundred
        // times its rounding for rays that do not graze the triangle.
        constexpr float sureSlack = 2e-4f;
        // The largest barycentric growth of a copy in mesh 0.
        constexpr float smallGrowth = 1e-3f;
        constexpr double sureDistanceSlack = 2e-5;

        // Returning true settles the ray as blocked; false rejects this candidate and lets the
        // search go on. `primitive` numbers the triangles within one mesh, so both numbers are
        // needed to find the stored triangle.
        bool acceptBlocker(void* user, unsigned mesh, unsigned primitive, float t, float u, float v)
        {
            const auto& q = *static_cast<const AnyHitQuery*>(user);
            // Deep inside the triangle and the window: the exact test would
            // agree (and the source triangle, at distance 0, cannot be it), so
            // the double-precision triangle is not fetched from memory.
            constexpr float margin = smallGrowth + sureSlack;
            // The margin is 0.0012: a hit at u = 0.3, v = 0.3 leaves 0.4 for the third weight and
            // passes if t is in the sure range, while one at u = 0.001 goes on to the exact test.
            // Mesh 1 goes on too, because its copies grew by more than the margin covers.
            if (mesh == 0 && t > q.sureNear && t < q.sureFar && u > margin && v > margin && 1.0f - u - v > margin)
                return true;
            const BakeShadowBvh::Triangle& triangle = (*q.triangles)[q.sources[mesh][primitive]];
            if (q.excluded && sameTriangle(triangle, *q.excluded))
                return false;
            double exact = 0.0;
            return BakeShadowBvh::intersect(triangle, q.origin, q.direction, exact) && q.tmin < exact &&
                   exact < q.tmax;
        }

        float inflatedCorners(const BakeShadowBvh::Triangle& t, float out[9])
        {
            const glm::dvec3 corners[3] = {t.corner, t.corner + t.e1, t.corner + t.e2};
            return RayScene::inflate(corners, out);
        }
    }

    // Defined here, where RayScene is a complete type, because the unique_ptr member must be able
    // to delete it.
    BakeShadowBvh::BakeShadowBvh() = default;
    BakeShadowBvh::~BakeShadowBvh() = default;

    void BakeShadowBvh::addTriangle(const glm::dvec3& a, const glm::dvec3& b, const glm::dvec3& c)
    {
        if (!finite(a) || !finite(b) || !finite(c))
            return;
        Triangle t;
        t.corner = a;
        t.e1 = b - a;
        t.e2 = c - a;
        // The length of the cross product is twice the area, so collinear or coinciding corners
        // give zero.
        const glm::dvec3 n = glm::cross(t.e1, t.e2);
        if (glm::dot(n, n) == 0.0)
            return;
        t.centroid = (a + b + c) / 3.0;
        t.boundsMin = glm::min(glm::min(a, b), c);
        t.boundsMax = glm::max(glm::max(a, b), c);
        triangles.push_back(t);
    }

    void BakeShadowBvh::build(const std::function<void()>& callback)
    {
        // The old scene goes first and the new one is stored only after its build returns, so an
        // exception from the callback leaves hasNodes() false and queries then report no hit.
        scene.reset();
        if (triangles.empty())
            return;
        std::vector<float> positions[2];
        std::vector<std::uint32_t> indices[2];
        for (int m = 0; m < 2; ++m)
            sources[m].clear();
        for (std::size_t i = 0; i < triangles.size(); ++i)
        {
            float corners[9];
            const int m = inflatedCorners(triangles[i], corners) <= smallGrowth ? 0 : 1;
            // Each copy has three vertices of its own: the second triangle of a mesh starts at 9 /
            // 3 = 3 and uses indices 3, 4 and 5. The `sources` entry must be pushed in the same
            // step, since its position is the primitive number the filter receives.
            const auto first = std::uint32_t(positions[m].size() / 3);
            positions[m].insert(positions[m].end(), corners, corners + 9);
            indices[m].insert(indices[m].end(), {first, first + 1, first + 2});
            sources[m].push_back(std::uint32_t(i));
        }
        auto made = std::make_unique<RayScene>();
        // Both meshes always, so that their numbers are 0 and 1.
        for (int m = 0; m < 2; ++m)
            made->addMesh(std::move(positions[m]), std::move(indices[m]));
        made->build(callback);
        scene = std::move(made);
    }

    bool BakeShadowBvh::hasNodes() const { return scene && scene->ready(); }

    // Solves for the barycentric weights u and v, then the distance. With corner (0,0,0), edges
    // (1,0,0) and (0,1,0), origin (0.25,0.25,2) and direction (0,0,-1), det is 1, u and v are 0.25
    // and t is 2. Dividing by the signed det makes both faces count. A hit behind the origin also
    // returns true, with a negative t, so callers must apply their own window; t is written only
    // on a hit.
    bool BakeShadowBvh::intersect(const Triangle& triangle, const glm::dvec3& o, const glm::dvec3& d, double& t)
    {
        const glm::dvec3 p = glm::cross(d, triangle.e2);
        const double det = glm::dot(triangle.e1, p);
        if (det == 0.0 || !std::isfinite(det))
            return false;
        const glm::dvec3 s = o - triangle.corner;
        const double u = glm::dot(s, p) / det;
        if (u < 0.0 || u > 1.0)
            return false;
        const glm::dvec3 q = glm::cross(s, triangle.e1);
        const double v = glm::dot(d, q) / det;
        if (v < 0.0 || u + v > 1.0)
            return false;
        t = glm::dot(triangle.e2, q) / det;
        return true;
    }

    bool BakeShadowBvh::anyHit(const glm::dvec3& origin, const glm::dvec3& direction, double tmin, double tmax,
                               const Triangle* excluded) const
    {
        // The negated comparison also turns away a NaN bound.
        if (!hasNodes() || !(tmin < tmax))
            return false;
        AnyHitQuery query;
        query.triangles = &triangles;
        query.sources = sources;
        query.origin = origin;
        query.direction = direction;
        query.tmin = tmin;
        query.tmax = tmax;
        query.excluded = excluded;

        RayScene::Ray ray;
        for (int k = 0; k < 3; ++k)
        {
            ray.origin[k] = float(origin[k]);
            ray.direction[k] = float(direction[k]);
        }
        // The library measures in single precision from a rounded origin: its
        // window is wider than the exact one, which the filter applies.
        const double magnitude =
            std::max({std::abs(origin.x), std::abs(origin.y), std::abs(origin.z), 1.0}) / std::max(glm::length(direction), 1e-30);
        ray.tnear = 0.0f;
        ray.tfar = std::isinf(tmax) ? std::numeric_limits<float>::infinity()
                                    : float(tmax * (1.0 + 1e-5) + magnitude * 1e-5);
        // The sure range is the exact window shrunk at both ends. For an origin near zero, a unit
        // direction, tmin 0.01 and tmax 10, the slack is 0.0002, giving 0.0102 to 9.9998, while
        // the search itself reaches 10.00011. In a very short window the ends cross, and every
        // candidate takes the exact test.
        const double slack = sureDistanceSlack * std::max(magnitude, std::isinf(tmax) ? 0.0 : tmax);
        query.sureNear = float(std::max(tmin, 0.0) + slack);
        query.sureFar = std::isinf(tmax) ? std::numeric_limits<float>::infinity() : float(tmax - slack);
        return scene->occluded(ray, acceptBlocker, &query);
    }

    bool BakeShadowBvh::anyHitRaw(const glm::vec3& origin, const glm::vec3& direction, float tmax) const
    {
        if (!hasNodes())
            return false;
        RayScene::Ray ray;
        for (int k = 0; k < 3; ++k)
        {
            ray.origin[k] = origin[k];
            ray.direction[k] = direction[k];
        }
        ray.tnear = 0.0f;
        ray.tfar = tmax;
        return scene->occludedRaw(ray);
    }

    bool BakeShadowQuery::isOccluded(const glm::vec3& target, bool directional) const
    {
        const BakeShadowBvh* bvh = LightmapBaker::currentShadowBvh;
        if (!bvh)
            throw std::runtime_error("Bake shadow acceleration structure is missing");
        const glm::dvec3 to(target);
        BakeShadowBvh::Triangle self;
        self.corner = corner;
        self.e1 = e1;
        self.e2 = e2;
        bool blocked = false;
        if (directional)
        {
            // The direction keeps its given length, so startDistance counts in multiples of that
            // length here.
            if (bvh->hasNodes() && !std::isinf(startDistance))
                blocked = bvh->anyHit(point, to, startDistance, std::numeric_limits<double>::infinity(), &self);
        }
        else
        {
            const glm::dvec3 d = to - point;
            const double distance = glm::length(d);
            if (distance > startDistance)
            {
                // Ends the window just short of the light, so a surface at the light's own
                // position does not block it.
                const double tmax = std::nextafter(distance, 0.0);
                if (bvh->hasNodes() && startDistance < tmax)
                    blocked = bvh->anyHit(point, d / distance, startDistance, tmax, &self);
            }
        }
        // Counted even when no search was needed, so the total is of shadow questions asked.
        LightmapBaker::countRay();
        return blocked;
    }
}
