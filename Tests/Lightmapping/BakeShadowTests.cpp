/*
 * Checks the shadow queries of a bake, first on hand-worked cases and then against a slow loop
 * over the triangles. Triangles go into a BakeShadowBvh directly or through LightmapBaker's two
 * add functions, build makes the nodes, and queries come after that. isOccluded takes its
 * structure and progress from LightmapBaker's current pointers, so a Context must be alive around
 * it, while anyHit is called on the structure itself. The random-ray test compares anyHit with
 * bruteForce and drops rays too close to call; the last test cancels a build from its callback.
 */
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "Assets/Mesh.h"
#include "LightmapTestSupport.h"
#include "Lightmapping/BakeProgress.h"
#include "Lightmapping/BakeShadowBvh.h"
#include "Lightmapping/LightmapBaker.h"
#include "Terrain/TerrainDraw.h"

namespace fs = std::filesystem;
using LightmapTest::message;
using GX::BakeShadowBvh;
using GX::BakeShadowQuery;
using GX::LightmapBaker;

namespace
{
    const char* const wusonPath = "/usr/share/assimp/models/PLY/Wuson.ply";


    // The bake context of this thread for a test's duration.
    struct Context
    {
        // Neither pointer is owned, so the structure and the progress must outlive the Context. A
        // null progress is allowed. The destructor goes back to null, not to the earlier values,
        // so Contexts cannot be nested.
        explicit Context(BakeShadowBvh* bvh, GX::BakeProgress* progress = nullptr)
        {
            LightmapBaker::currentShadowBvh = bvh;
            LightmapBaker::currentProgress = progress;
        }
        ~Context()
        {
            LightmapBaker::currentShadowBvh = nullptr;
            LightmapBaker::currentProgress = nullptr;
        }
    };

    std::vector<GX::MeshVertex> meshVertices(const std::vector<glm::vec3>& points)
    {
        std::vector<GX::MeshVertex> v(points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            v[i].position = points[i];
        return v;
    }

    // Adds one right triangle in the plane z that holds (0, 0, z) at u = v = 0.25, since -1 + 0.25
    // * 4 = 0 on both axes. A ray along the z axis thus meets it well away from its edges.
    // Flipping swaps two corners, which turns the normal from +z to -z.
    void addSquare(BakeShadowBvh& bvh, double z, bool flipped = false)
    {
        const glm::dvec3 a(-1, -1, z), b(3, -1, z), c(-1, 3, z);
        if (flipped)
            bvh.addTriangle(a, c, b);
        else
            bvh.addTriangle(a, b, c);
    }

    BakeShadowQuery queryAtOrigin()
    {
        // A receiving triangle in the plane z = 0 with the origin inside.
        BakeShadowQuery q;
        // The same corner and edges as addSquare at z = 0, so a blocker there coincides with the
        // receiving triangle.
        q.corner = glm::dvec3(-1, -1, 0);
        q.e1 = glm::dvec3(4, 0, 0);
        q.e2 = glm::dvec3(0, 4, 0);
        q.point = glm::dvec3(0, 0, 0);
        q.startDistance = 3.0 * std::ldexp(1.0, -46);
        return q;
    }

    GX::BakeProgressOptions headless()
    {
        GX::BakeProgressOptions o;
        o.display = GX::BakeProgressDisplay::Headless;
        o.reportRoot = fs::temp_directory_path() / ("norva-shadow-" + std::to_string(::getpid()));
        return o;
    }
}

TEST(BakeShadow, TrianglesAreCheckedAndFilteredWhenAdded)
{
    BakeShadowBvh bvh;
    const auto v = meshVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 2}});
    const glm::mat4 identity(1.0f);
    // Every index is in range here, so only the count of four, not a multiple of three, can be at
    // fault.
    const std::uint32_t four[4] = {0, 1, 2, 0};
    EXPECT_EQ(message([&] { LightmapBaker::addShadowTriangles(bvh, nullptr, v.data(), v.size(), four, 4, identity); }),
              "Invalid shadow triangle index count");
    const std::uint32_t past[3] = {0, 1, 4};
    EXPECT_EQ(message([&] { LightmapBaker::addShadowTriangles(bvh, nullptr, v.data(), v.size(), past, 3, identity); }),
              "Shadow triangle vertex index out of bounds");
    std::vector<GX::TerrainVertex> terrain(3);
    terrain[1].position = {1, 0, 0};
    terrain[2].position = {0, 0, 1};
    EXPECT_EQ(message([&] {
                  LightmapBaker::addTerrainShadowTriangles(bvh, nullptr, terrain.data(), 3, past, 3, identity);
              }),
              "Shadow triangle vertex index out of bounds");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    bvh.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    bvh.addTriangle({0, 0, nan}, {1, 0, 0}, {0, 1, 0});
    bvh.addTriangle({0, 0, 0}, {1, 1, 1}, {2, 2, 2});                 // collinear
    bvh.addTriangle({0, 0, 0}, {0, 0, 0}, {0, 1, 0});                 // a repeated corner
    bvh.addTriangle({0, 0, std::numeric_limits<double>::infinity()}, {1, 0, 0}, {0, 1, 0});
    // Of the five triangles only the first is kept. The count also shows that the calls that threw
    // stored nothing, although the index list of four began with a usable triangle.
    EXPECT_EQ(bvh.triangleCount(), 1u);

    // The world matrix moves the triangles before they are stored.
    BakeShadowBvh moved;
    const std::uint32_t tri[3] = {0, 1, 2};
    LightmapBaker::addShadowTriangles(moved, nullptr, v.data(), v.size(), tri, 3,
                                      glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 5)));
    LightmapBaker::addTerrainShadowTriangles(moved, nullptr, terrain.data(), 3, tri, 3, identity);
    ASSERT_EQ(moved.triangleCount(), 2u);
    // No build has run, and the test counts on the triangles standing in the order they were
    // added: the mesh's first corner moved from z = 0 to 5, then the terrain's second edge, (0, 0,
    // 1) less (0, 0, 0).
    EXPECT_EQ(moved.getTriangles()[0].corner, glm::dvec3(0, 0, 5));
    EXPECT_EQ(moved.getTriangles()[1].e2, glm::dvec3(0, 0, 1));
}

TEST(BakeShadow, QueriesFollowTheExactRules)
{
    BakeShadowQuery q = queryAtOrigin();
    EXPECT_EQ(message([&] { q.isOccluded({0, 0, 5}, false); }), "Bake shadow acceleration structure is missing");

    GX::BakeProgress progress = GX::BakeProgress::begin(nullptr, headless());
    {
        // No casters: nothing blocks, every query counts.
        BakeShadowBvh empty;
        // Building with no triangles is valid and leaves no nodes. Queries must take that as an
        // open view, unlike the missing structure above, which is an error.
        empty.build({});
        EXPECT_FALSE(empty.hasNodes());
        Context context(&empty, &progress);
        EXPECT_FALSE(q.isOccluded({0, 0, 5}, false));
        EXPECT_FALSE(q.isOccluded({0, 0, 1}, true));
        EXPECT_EQ(progress.getWork().rayQueries, 2u);
    }

    const double five = 5.0;
    // Doubles just below 5 lie about 8.9e-16 apart, so this is 5 less about 1.8e-15. Floats there
    // are about 4.8e-7 apart, so the case fails if the blocker's plane is ever rounded to float.
    const double twoStepsCloser = std::nextafter(std::nextafter(five, 0.0), 0.0);
    struct Case
    {
        const char* name;
        std::vector<double> blockers;  // planes z = value
        bool flipped;
        // The light's position, or, when directional is set, the direction towards a light with no
        // far end.
        glm::vec3 target;
        bool directional;
        bool blocked;
    };
    // The span is open at the light: a plane at 5 leaves a light at 5 visible, while one two steps
    // closer hides it. Both faces block, and planes at 0 must not shadow the surface that lies in
    // them.
    const std::vector<Case> cases = {
        {"blocker exactly at the light", {five}, false, {0, 0, 5}, false, false},
        {"blocker two double steps closer", {twoStepsCloser}, false, {0, 0, 5}, false, true},
        {"blocker half way", {2.5}, false, {0, 0, 5}, false, true},
        {"back face half way", {2.5}, true, {0, 0, 5}, false, true},
        {"blocker behind the light", {6.0}, false, {0, 0, 5}, false, false},
        {"blocker below the surface", {-1.0}, false, {0, 0, 5}, false, false},
        {"directional towards a blocker far away", {1000.0}, false, {0, 0, 1}, true, true},
        {"directional away from the blocker", {1000.0}, false, {0, 0, -1}, true, false},
        {"the receiving triangle and its copy", {0.0, 0.0}, false, {0, 0, 5}, false, false},
        {"the receiving triangle, directional", {0.0}, true, {0.3f, 0.2f, 1}, true, false},
    };
    for (const Case& c : cases)
    {
        BakeShadowBvh bvh;
        for (double z : c.blockers)
            addSquare(bvh, z, c.flipped);
        bvh.build({});
        Context context(&bvh);
        EXPECT_EQ(q.isOccluded(c.target, c.directional), c.blocked) << c.name;
    }
}

namespace
{
    struct Ray
    {
        glm::dvec3 origin, direction;
        double tmax;
    };

    enum class Answer { Clear, Blocked, Unsure };

    // The exact test over every triangle; Unsure for a ray within 1e-6 of an
    // edge of a triangle it meets inside its span (or within 1e-6 of its ends).
    Answer bruteForce(const std::vector<BakeShadowBvh::Triangle>& triangles, const Ray& r, double tmin)
    {
        Answer answer = Answer::Clear;
        for (const auto& tri : triangles)
        {
            // Solves origin + t * direction = corner + u * e1 + v * e2 (Moller-Trumbore). For a
            // ray from the origin along +z and addSquare's triangle at z = 2.5, p is (-4, 0, 0)
            // and det is -16, so u = -4 / -16 = 0.25, v is the same, and t = -40 / -16 = 2.5.
            const glm::dvec3 p = glm::cross(r.direction, tri.e2);
            const double det = glm::dot(tri.e1, p);
            // A zero determinant means the ray runs parallel to the triangle. The sign is not
            // tested, so back faces count as hits.
            if (det == 0.0 || !std::isfinite(det))
                continue;
            const glm::dvec3 s = r.origin - tri.corner;
            const double u = glm::dot(s, p) / det;
            const glm::dvec3 q = glm::cross(s, tri.e1);
            const double v = glm::dot(r.direction, q) / det;
            const double t = glm::dot(tri.e2, q) / det;
            const double near = 1e-6;
            const bool inside = u >= 0 && u <= 1 && v >= 0 && u + v <= 1;
            const bool closeToEdge = u > -near && v > -near && u + v < 1 + near &&
                                     (u < near || v < near || u + v > 1 - near);
            const bool inSpan = tmin < t && t < r.tmax;
            // The tolerance grows with the distance: 1e-6 up to t = 1, 1e-3 at t = 1000. With an
            // infinite tmax the second difference is infinite, so such a ray has no far end to be
            // close to.
            const double scale = std::max(1.0, std::abs(t));
            const bool closeToEnds = std::abs(t - tmin) < near * scale || std::abs(t - r.tmax) < near * scale;
            // One doubtful triangle settles the ray as Unsure, even after a clear hit, which is
            // why the loop does not stop at the first Blocked.
            if ((closeToEdge && (inSpan || closeToEnds)) || (inside && closeToEnds))
                return Answer::Unsure;
            if (inside && inSpan)
                answer = Answer::Blocked;
        }
        return answer;
    }

    std::vector<Ray> randomRays(const BakeShadowBvh& bvh, std::size_t count, std::uint32_t seed)
    {
        glm::dvec3 lo(std::numeric_limits<double>::infinity()), hi(-std::numeric_limits<double>::infinity());
        for (const auto& t : bvh.getTriangles())
        {
            lo = glm::min(lo, t.boundsMin);
            hi = glm::max(hi, t.boundsMax);
        }
        const glm::dvec3 margin = (hi - lo) * 0.25;
        lo -= margin;
        hi += margin;
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        auto point = [&] { return lo + (hi - lo) * glm::dvec3(unit(rng), unit(rng), unit(rng)); };
        std::vector<Ray> rays(count);
        for (std::size_t i = 0; i < count; ++i)
        {
            const glm::dvec3 a = point(), b = point();
            const double length = glm::length(b - a);
            // One in four runs to infinity, as a directional light's ray.
            rays[i] = {a, (b - a) / length, i % 4 == 0 ? std::numeric_limits<double>::infinity() : length};
        }
        return rays;
    }

    void expectAgreement(const BakeShadowBvh& bvh, const std::vector<Ray>& rays, unsigned threads)
    {
        const double tmin = 1e-9;
        // A ray no worker reached would keep -1, which equals neither 0 nor 1 and is counted as
        // wrong below.
        std::vector<int> fast(rays.size(), -1), slow(rays.size(), -1);
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> workers;
        for (unsigned w = 0; w < threads; ++w)
            workers.emplace_back([&] {
                // The shared counter hands each index to one worker, so no two threads write the
                // same element and the vectors need no lock.
                for (std::size_t i = next++; i < rays.size(); i = next++)
                {
                    fast[i] = bvh.anyHit(rays[i].origin, rays[i].direction, tmin, rays[i].tmax, nullptr);
                    slow[i] = int(bruteForce(bvh.getTriangles(), rays[i], tmin));
                }
            });
        for (std::thread& t : workers)
            t.join();
        std::size_t unsure = 0, blocked = 0, wrong = 0;
        for (std::size_t i = 0; i < rays.size(); ++i)
        {
            if (slow[i] == int(Answer::Unsure))
            {
                ++unsure;
                continue;
            }
            blocked += slow[i] == int(Answer::Blocked);
            if (fast[i] != (slow[i] == int(Answer::Blocked)))
                ++wrong;
        }
        EXPECT_EQ(wrong, 0u) << "of " << rays.size() << " rays, " << unsure << " near edges";
        // The rays test something: a fair share of both answers.
        EXPECT_GT(blocked, rays.size() / 20);
        EXPECT_LT(blocked, rays.size() - rays.size() / 20);
        EXPECT_LT(unsure, rays.size() / 100);
    }

    void loadWuson(BakeShadowBvh& bvh)
    {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(wusonPath, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices);
        // A failed assertion leaves only this helper; the caller's check of the triangle count
        // then stops the test.
        ASSERT_TRUE(scene && scene->mNumMeshes > 0);
        for (unsigned m = 0; m < scene->mNumMeshes; ++m)
        {
            const aiMesh* mesh = scene->mMeshes[m];
            std::vector<glm::vec3> points(mesh->mNumVertices);
            for (unsigned i = 0; i < mesh->mNumVertices; ++i)
                points[i] = {mesh->mVertices[i].x, mesh->mVertices[i].y, mesh->mVertices[i].z};
            const auto vertices = meshVertices(points);
            std::vector<std::uint32_t> indices;
            for (unsigned f = 0; f < mesh->mNumFaces; ++f)
                if (mesh->mFaces[f].mNumIndices == 3)
                    indices.insert(indices.end(), mesh->mFaces[f].mIndices, mesh->mFaces[f].mIndices + 3);
            // Turned and moved, so that the world matrix takes part.
            const glm::mat4 world = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(3.0f, -2.0f, 7.0f)), 0.7f,
                                                glm::vec3(0.2f, 1.0f, 0.1f));
            LightmapBaker::addShadowTriangles(bvh, nullptr, vertices.data(), vertices.size(), indices.data(),
                                              indices.size(), world);
        }
    }

    // A wavy grid of side * side vertices and 2 * (side - 1) * (side - 1) triangles: 1922 for a
    // side of 32, 318402 for 400.
    void makeTerrain(BakeShadowBvh& bvh, int side)
    {
        std::vector<GX::TerrainVertex> v(std::size_t(side * side));
        for (int z = 0; z < side; ++z)
            for (int x = 0; x < side; ++x)
                v[std::size_t(z * side + x)].position =
                    glm::vec3(float(x), 3.0f * std::sin(float(x) * 0.4f) * std::cos(float(z) * 0.3f), float(z));
        std::vector<std::uint32_t> indices;
        for (int z = 0; z + 1 < side; ++z)
            for (int x = 0; x + 1 < side; ++x)
            {
                // The corners of one cell: for side 32, x = 1, z = 2 they are a = 65, b = 66, c =
                // 97, d = 98. Both triangles wind so that the normal points to +y.
                const std::uint32_t a = std::uint32_t(z * side + x), b = a + 1, c = a + std::uint32_t(side), d = c + 1;
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
        LightmapBaker::addTerrainShadowTriangles(bvh, nullptr, v.data(), v.size(), indices.data(), indices.size(),
                                                 glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 1.0f, 2.0f)));
    }
}

TEST(BakeShadow, RandomRaysAgreeWithTheExactTestOverEveryTriangle)
{
    if (!fs::exists(wusonPath))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    BakeShadowBvh wuson;
    loadWuson(wuson);
    ASSERT_GT(wuson.triangleCount(), 1000u);
    wuson.build({});
    BakeShadowBvh terrain;
    makeTerrain(terrain, 32);
    terrain.build({});
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    const auto wusonRays = randomRays(wuson, 100000, 7);
    expectAgreement(wuson, wusonRays, 1);
    expectAgreement(wuson, wusonRays, cores);
    const auto terrainRays = randomRays(terrain, 100000, 11);
    expectAgreement(terrain, terrainRays, cores);
}

TEST(BakeShadow, ACancelStopsTheBuild)
{
    BakeShadowBvh bvh;
    // Large enough that the build reaches its callback before it is done.
    makeTerrain(bvh, 400);
    GX::BakeProgress progress = GX::BakeProgress::begin(nullptr, headless());
    progress.pressCancel();
    while (!progress.isCancelRequested())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // poll throws once the cancel is seen. build must let that pass and leave no nodes that a
    // later query could take for a finished structure.
    EXPECT_THROW(bvh.build([&] { progress.poll(false); }), GX::BakeCancelled);
    EXPECT_FALSE(bvh.hasNodes());
}
