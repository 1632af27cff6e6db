/*
 * Exercises the lightmap baker at three depths: whole bakes over small scenes, single stages run
 * on hand-made buffers, and bounce-ray casts compared with the engine's own raycast. A whole bake
 * returns a message that is empty on success, and its results are then read back from the PNG
 * files, the progress view or the written report. The baker's settings, job list and current
 * shadow, progress and bounce-scene pointers are static, so they are shared by the tests and by
 * the stages they call. A test that points one of them at a local object sets it back to null once
 * the calls that need it are done.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <tuple>
#include <thread>

#include "BakeSceneSupport.h"
#include "ImageMagickImages.h"
#include "Assets/Material.h"
#include "Assets/Texture.h"

#include "Lightmapping/BakeBounceScene.h"
#include "Lightmapping/BakeShadowBvh.h"
#include "CSG/CSGManager.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Renderer/Raycast.h"

namespace fs = std::filesystem;
using GX::LightmapBaker;
using GX::LightType;

// ---- The driver over scratch scenes

TEST_F(BakeTest, AScenNeverSavedIsRefusedBeforeAnyFolder)
{
    // The object added next gives the bake something to work on, so the refusal can come only from
    // the empty scene path.
    GX::Scene::loadedScene.clear();
    baked(quadMesh(), "Crate");
    EXPECT_EQ(bake(), "Save the scene before baking lighting");
    EXPECT_FALSE(fs::exists(root / "Assets" / "Scenes" / "Bake"));
}

// Each case changes the lightmap coordinates of one quad, bakes the scene and compares the
// returned message as a whole, so the object name and sub-mesh index in the text are checked too.
TEST_F(BakeTest, LightmapUVsAreValidated)
{
    struct Case
    {
        const char* name;
        float u;
        bool collapse;
        std::string message;
    };
    // Every ordered comparison with NaN is false, so a range test that only looks for values below
    // 0 or above 1 would let it through. The case holds the check to testing for finite values as
    // well.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first two cases bracket the tolerance: 1 + 0.0000005 passes and 1 + 0.000002 fails. Both
    // lie several float steps above 1, where a step is about 0.00000012, so neither collapses to
    // exactly 1.
    const std::vector<Case> cases = {
        {"a hair past 1 passes", 1.0000005f, false, ""},
        {"past the tolerance", 1.000002f, false, "Lightmap UVs must be finite and within 0..1: Crate submesh 0"},
        {"not a number", nan, false, "Lightmap UVs must be finite and within 0..1: Crate submesh 0"},
        {"collapsed", 0.5f, true,
         "No usable lightmap UVs: Crate submesh 0. Enable Generate lightmap UVs in model import settings and reimport."},
    };
    for (const Case& c : cases)
    {
        GX::Mesh* mesh = quadMesh();
        auto& vertices = mesh->subMeshes[0]->vertices;
        if (c.collapse)
        {
            // One triangle whose three lightmap coordinates coincide.
            mesh->subMeshes[0]->indices = {0, 1, 2};
            // The point (0.25, 0.25) is finite and in range, so the first check passes. The
            // triangle has no area in lightmap space, though, and with no other triangle in the
            // sub-mesh nothing usable remains.
            for (auto& v : vertices)
                v.texcoord1 = {0.25f, 0.25f};
        }
        else
            vertices[2].texcoord1.x = c.u;
        baked(mesh, "Crate");
        EXPECT_EQ(bake(), c.message) << c.name;
        // Scene and output are both cleared, so that the next case again has a single object named
        // Crate and no files from this one.
        engine.clear();
        fs::remove_all(lightmaps());
    }
}

// Covers the naming, the sizes and the number of the published files, and the replacement of stale
// texture caches when the same scene is baked twice.
TEST_F(BakeTest, FilesAreNamedByTheObjectAndSizedByItsCode)
{
    LightmapBaker::defaultLightmapSize = 64;
    LightmapBaker::giEnabled = false;
    // Code 9 ends up at the default size of 64, while code 2 on the next object gives 32 << 2 =
    // 128. The mesh with two sub-meshes yields two files, with the suffixes _0 and _1.
    GX::MeshRenderer* two = baked(quadMesh(2), "Crate", glm::vec3(0.0f), 9);
    GX::MeshRenderer* sized = baked(quadMesh(), "Small", glm::vec3(5, 0, 0), 2);
    GX::MeshRenderer* notStatic = object(quadMesh(), nullptr, glm::vec3(10, 0, 0), false);
    const std::string a = two->getGameObject()->getUniqueName();
    GX::Light* sun = light(LightType::Directional, {0, 5, 0}, {0, -1, 0}, 0.3f);
    ASSERT_EQ(bake(), "");
    // The reload made texture caches; a second bake drops the cache of each
    // file it replaces, so that the reload reads the new file.
    const std::string rel = "Scenes/Bake/Lightmaps/" + a + "_1.lightmap.png";
    // The cache name is a hash of the path relative to the assets folder, not of the image's
    // content. A second bake therefore meets the same cache name, and a cache left in place would
    // hide the new image.
    const fs::path cache = fs::path(libraryFolder) / GX::IO::getFilePath(rel) / (GX::Hash::md5(rel) + ".texture");
    const std::string first = read(cache);
    ASSERT_FALSE(first.empty());
    // Directional light is clamped at 1, so both intensities stay below that. Two values above 1
    // would give equal images, and the comparison of the caches would prove nothing.
    sun->intensity = 0.9f;
    ASSERT_EQ(bake(), "");
    // Written as a plain truth test because EXPECT_NE would print both binary files on failure.
    EXPECT_TRUE(read(cache) != first) << "the reload read the old cache";
    pngread::Info info;
    EXPECT_EQ(readPng(lightmaps() / (a + "_0.lightmap.png"), &info).width, 64u);
    EXPECT_FALSE(info.alpha);
    EXPECT_EQ(readPng(lightmaps() / (a + "_1.lightmap.png")).width, 64u);
    EXPECT_EQ(readPng(lightmaps() / (sized->getGameObject()->getUniqueName() + "_0.lightmap.png")).height, 128u);
    EXPECT_FALSE(fs::exists(lightmaps() / (notStatic->getGameObject()->getUniqueName() + "_0.lightmap.png")));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(lightmaps()))
        ++files;
    // Two files for the two sub-meshes, one for the small object and none for the object that is
    // not static.
    EXPECT_EQ(files, 3u);
    // Nothing but the published folder beside the scene.
    std::size_t siblings = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(lightmaps().parent_path()))
        ++siblings;
    EXPECT_EQ(siblings, 1u);
}

// Having nothing to bake counts as success: the old file goes, but the folder itself stays.
TEST_F(BakeTest, WithoutLightingStaticGeometryTheFolderIsEmptied)
{
    fs::create_directories(lightmaps());
    std::ofstream(lightmaps() / "old.lightmap.png") << "old";
    object(quadMesh(), nullptr, glm::vec3(0.0f), false);
    ASSERT_EQ(bake(), "");
    EXPECT_TRUE(fs::is_directory(lightmaps()));
    EXPECT_TRUE(fs::is_empty(lightmaps()));
}

// A second thread waits for the lighting stage to show in the progress view and presses cancel
// while the bake runs on this thread. The old file must keep its bytes, and no other folder may
// remain beside it.
TEST_F(BakeTest, ACancelDuringLightingLeavesThePublishedFilesAlone)
{
    fs::create_directories(lightmaps());
    std::ofstream(lightmaps() / "old.lightmap.png") << "previous bytes";
    // High quality and two maps of 32 << 6 = 2048 texels a side keep the lighting stage going long
    // enough for a watcher that polls every 5 ms.
    LightmapBaker::giQuality = 3;
    GX::MeshRenderer* r = baked(quadMesh(), "Floor", glm::vec3(0.0f), 6);
    baked(quadMesh(), "Roof", glm::vec3(0, 2, 0), 6);
    (void)r;
    light(LightType::Directional, glm::vec3(0, 10, 0), glm::vec3(0.3f, -1, 0.2f));
    GX::BakeProgress p = progress();
    std::atomic<bool> stop{false};
    // The watcher leaves either after pressing cancel or when the main thread sets stop, which is
    // atomic because both threads use it.
    std::thread watcher([&] {
        while (!stop)
        {
            // Searching backwards from position 0 can match only at the start of the text. The
            // line break in the pattern makes the whole first line equal the stage name.
            if (p.getView().text.rfind("Lighting\r\n", 0) == 0)
            {
                p.pressCancel();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const std::string result = bake(&p);
    // Must come before the join: if the bake returned without the watcher having seen the lighting
    // stage, the join would otherwise wait forever.
    stop = true;
    watcher.join();
    EXPECT_EQ(result, "Lighting bake cancelled");
    EXPECT_EQ(read(lightmaps() / "old.lightmap.png"), "previous bytes");
    for (const auto& e : fs::directory_iterator(lightmaps().parent_path()))
        EXPECT_EQ(e.path().filename(), "Lightmaps");
    p.finish("Cancelled; previous lightmap files preserved");
    const std::string report = read(p.getReportPath());
    EXPECT_NE(report.find("stage\tLighting\tMap 1/2: Floor [2048]\r\n"), std::string::npos);
    // 2048 x 2048 texels x 16 bytes for a vec4 x 2 buffers, direct and indirect, = 134217728.
    EXPECT_NE(report.find("allocated\t2048x2048\tbuffers_bytes=134217728\r\n"), std::string::npos);
    // Of these settings the test sets only the quality; the others are the values it starts with.
    EXPECT_NE(report.find("scene\tScenes/Bake.scene\r\nlightmap_default\t256\r\ngi_enabled\t1\r\ngi_bounces\t1\r\n"
                          "gi_quality\t3\r\ngi_intensity\t0.800000\r\n"),
              std::string::npos);
    // Both triangles of the quad count as usable.
    EXPECT_NE(report.find("uv_check\tFloor submesh 0\tusable=2\tcollapsed=0\r\n"), std::string::npos);
    EXPECT_NE(report.find("light\tLight\ttype=2\tmode=2\tshadow_map_size="), std::string::npos);
}

// ---- Texel lighting on one texel

namespace
{
    // One triangle whose lightmap coordinates cover the centre of a 1 x 1 map
    // at the world origin, facing +y.
    struct OneTexel
    {
        // The task only points into these vectors, so they must outlive the bakeMap call and must
        // not be resized between task() and that call.
        std::vector<GX::MeshVertex> vertices = std::vector<GX::MeshVertex>(3);
        std::vector<std::uint32_t> indices = {0, 1, 2};
        std::vector<glm::vec4> direct = std::vector<glm::vec4>(1, glm::vec4(0.0f));
        std::vector<glm::vec4> indirect = std::vector<glm::vec4>(1, glm::vec4(0.0f));
        std::vector<GX::Light*> lights;
        OneTexel()
        {
            // The texel centre (0.5, 0.5) lies well inside this triangle, since 0.5 + 0.5 is below
            // 2. The position is uv x 2 - 1, which maps 0.5 to 0, so the texel sits exactly at the
            // origin.
            const glm::vec2 uv[3] = {{0, 0}, {2, 0}, {0, 2}};
            for (int k = 0; k < 3; ++k)
            {
                vertices[std::size_t(k)].texcoord1 = uv[k];
                vertices[std::size_t(k)].position = {uv[k].x * 2.0f - 1.0f, 0.0f, uv[k].y * 2.0f - 1.0f};
                vertices[std::size_t(k)].normal = {0, 1, 0};
            }
        }
        // Reads the sizes and pointers at the moment of the call, so a test edits vertices,
        // indices and lights first and asks for the task last.
        GX::LightmapBakeTask task()
        {
            GX::LightmapBakeTask t;
            t.indexCount = std::int32_t(indices.size());
            t.size = 1;
            t.direct = direct.data();
            t.indirect = indirect.data();
            t.indices = indices.data();
            t.vertices = vertices.data();
            t.vertexCount = vertices.size();
            t.lights = &lights;
            return t;
        }
    };
}

// Each case lights the single texel with one light and compares the red channel with a value
// worked out by hand or by the formulas below.
TEST_F(BakeTest, LightsFollowTheirFalloffAndCone)
{
    LightmapBaker::giEnabled = false;
    // An empty hierarchy has no occluders, so the expected values hold falloff and angles and no
    // shadow.
    GX::BakeShadowBvh none;
    none.build({});
    LightmapBaker::currentShadowBvh = &none;
    // A spot of radius 4 pointing down from 2 above the ground, moved sideways so
    // that the texel at the origin lies `degrees` off its axis: its spot falloff
    // times its cone factor between the inner (35) and outer (45) angle.
    const double radians = std::acos(-1.0) / 180.0;
    // At height 2 a sideways shift of 2 x tan(angle) puts the texel at that angle from the
    // downward axis, at a distance of 2 / cos(angle). For 40 degrees that is a shift of about
    // 1.678 and a distance of about 2.611.
    auto offAxis = [&](double degrees) { return glm::vec3(float(2.0 * std::tan(degrees * radians)), 2.0f, 0.0f); };
    auto spotOffAxis = [&](double degrees) {
        // The ground faces straight up and the spot straight down, so this one cosine serves both
        // as the surface's angle to the light and as the angle from the spot's axis.
        const double cosL = std::cos(degrees * radians);
        // A spot reaches 1.2 times its radius, here 4.8. At 40 degrees the factor is 1 - 2.611 /
        // 4.8, about 0.456.
        const double reach = 1.0 - (2.0 / cosL) / (4.0 * 1.2);
        // Runs from 0 at the inner angle to 1 at the outer. At 40 degrees it is (0.766 - 0.819) /
        // (0.707 - 0.819), about 0.474, so the full result is 0.766 x 0.456 x 0.526, about 0.184.
        const double cone = std::clamp((cosL - std::cos(35.0 * radians)) /
                                           (std::cos(45.0 * radians) - std::cos(35.0 * radians)),
                                       0.0, 1.0);
        return float(cosL * reach * (1.0 - cone));
    };
    struct Case
    {
        const char* name;
        LightType type;
        glm::vec3 position, forward;
        float intensity, radius;
        float expected;
        float innerAngle = 35.0f, outerAngle = 45.0f;
    };
    // A point light falls off as 1 - distance / radius, so 2 of 4 gives 0.5. A radius of 0 and
    // equal cone angles are the cases where a plain division would have a zero divisor; they must
    // give 0 and the full falloff of 1 - 2 / 4.8. Intensity 3 comes out as 1 because the light is
    // clamped.
    const std::vector<Case> cases = {
        {"point at its radius", LightType::Point, {0, 4, 0}, {0, -1, 0}, 1.0f, 4.0f, 0.0f},
        {"point half way", LightType::Point, {0, 2, 0}, {0, -1, 0}, 1.0f, 4.0f, 0.5f},
        {"point of radius 0", LightType::Point, {0, 2, 0}, {0, -1, 0}, 1.0f, 0.0f, 0.0f},
        {"spot at 1.2 x its radius", LightType::Spot, {0, 4.8f, 0}, {0, -1, 0}, 1.0f, 4.0f, 0.0f},
        {"spot inside the inner angle", LightType::Spot, {0, 2, 0}, {0, -1, 0}, 1.0f, 4.0f, 1.0f - 2.0f / 4.8f},
        {"spot beyond the outer angle", LightType::Spot, {0, 2, 0}, {1, 0, 0}, 1.0f, 4.0f, 0.0f},
        {"spot 40 degrees off its axis", LightType::Spot, offAxis(40.0), {0, -1, 0}, 1.0f, 4.0f, spotOffAxis(40.0)},
        {"spot 50 degrees off its axis", LightType::Spot, offAxis(50.0), {0, -1, 0}, 1.0f, 4.0f, 0.0f},
        {"spot of equal angles, inside", LightType::Spot, {0, 2, 0}, {0, -1, 0}, 1.0f, 4.0f, 1.0f - 2.0f / 4.8f,
         40.0f, 40.0f},
        {"directional of intensity 3", LightType::Directional, {0, 5, 0}, {0, -1, 0}, 3.0f, 1.0f, 1.0f},
        {"directional from below", LightType::Directional, {0, 5, 0}, {0, 1, 0}, 3.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        OneTexel t;
        GX::Light* l = light(c.type, c.position, c.forward, c.intensity, c.radius);
        // Despite the names, these two setters are given the cone angles, in degrees.
        l->setInnerRadius(c.innerAngle);
        l->setOuterRadius(c.outerAngle);
        t.lights = {l};
        LightmapBaker::bakeMap(t.task());
        EXPECT_NEAR(t.direct[0].x, c.expected, 1e-5f) << c.name;
        // The fourth component marks a texel that a triangle covers. It must be 1 even in the
        // cases where no light arrives, since later stages tell dark texels from uncovered ones by
        // it.
        EXPECT_EQ(t.direct[0].w, 1.0f) << c.name;
        EXPECT_FALSE(std::isnan(t.direct[0].y)) << c.name;
    }
    LightmapBaker::currentShadowBvh = nullptr;
}

// Pins the number of rays for one light and one texel: 3 at quality 0, 15 at quality 3 and none
// with global illumination off.
TEST_F(BakeTest, BounceRaysPerLightAndTexelFollowTheQuality)
{
    GX::BakeShadowBvh none;
    none.build({});
    GX::BakeProgress p = progress();
    LightmapBaker::currentShadowBvh = &none;
    LightmapBaker::currentProgress = &p;
    GX::Light* l = light(LightType::Directional, {0, 5, 0}, {0, -1, 0});
    // Without shadows the counter holds bounce rays alone, which the last case confirms with a
    // count of 0.
    l->castShadows = false;
    std::uint64_t before = 0;
    for (auto [quality, gi, rays] : {std::tuple{0, true, 3u}, std::tuple{3, true, 15u}, std::tuple{3, false, 0u}})
    {
        LightmapBaker::giQuality = quality;
        LightmapBaker::giEnabled = gi;
        OneTexel t;
        t.lights = {l};
        LightmapBaker::bakeMap(t.task());
        // The counter is a running total over all three cases, so each case is measured by its
        // increase.
        EXPECT_EQ(p.getWork().rayQueries - before, rays) << quality << gi;
        // The triangle is not an object of the scene, so the rays meet nothing and bring no light
        // back.
        EXPECT_EQ(t.indirect[0], glm::vec4(0.0f));
        before = p.getWork().rayQueries;
    }
    LightmapBaker::currentShadowBvh = nullptr;
    LightmapBaker::currentProgress = nullptr;
}

// Both triangles cover the same texel with opposite normals, so the result shows which one was
// used: 1 for the triangle facing the sun, 0 for the one facing away.
TEST_F(BakeTest, TheEarlierOfTwoOverlappingTrianglesDecides)
{
    LightmapBaker::giEnabled = false;
    GX::BakeShadowBvh none;
    none.build({});
    LightmapBaker::currentShadowBvh = &none;
    GX::Light* l = light(LightType::Directional, {0, 5, 0}, {0, -1, 0});
    for (bool litFirst : {true, false})
    {
        OneTexel t;
        // A copy of the triangle facing down.
        t.vertices.insert(t.vertices.end(), t.vertices.begin(), t.vertices.end());
        for (std::size_t k = 3; k < 6; ++k)
            t.vertices[k].normal = {0, -1, 0};
        // Only the order of the indices changes while the vertices stay put, so it is triangle
        // order that decides. If a later triangle overwrote an earlier one, both expectations
        // would be reversed.
        t.indices = litFirst ? std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5} : std::vector<std::uint32_t>{3, 4, 5, 0, 1, 2};
        t.lights = {l};
        LightmapBaker::bakeMap(t.task());
        EXPECT_EQ(t.direct[0].x, litFirst ? 1.0f : 0.0f);
    }
    LightmapBaker::currentShadowBvh = nullptr;
}

// Such a bake still returns an empty message, so the reason has to reach the user another way. The
// test looks for it in the warning list, in the progress view and in the report.
TEST_F(BakeTest, ABakeThatBakesNothingSaysWhy)
{
    LightmapBaker::defaultLightmapSize = 64;
    struct Case
    {
        const char* name;
        bool staticFloor;
        GX::LightRenderMode mode;
        std::string warning;
    };
    const std::vector<Case> cases = {
        {"nothing static", false, GX::LightRenderMode::Baked, "Nothing was baked: no static objects"},
        {"only a realtime light", true, GX::LightRenderMode::Realtime,
         "Nothing was baked: no light with a Mixed or Baked render mode"},
        {"a mixed light", true, GX::LightRenderMode::Mixed, ""},
    };
    for (const Case& c : cases)
    {
        GX::MeshRenderer* floor = object(quadMesh(), nullptr, glm::vec3(0.0f), false);
        floor->getGameObject()->setStatic(c.staticFloor);
        light(LightType::Directional, {0, 5, 0}, {0, -1, 0})->renderMode = c.mode;
        GX::BakeProgress p = progress();
        ASSERT_EQ(bake(&p), "") << c.name;
        if (c.warning.empty())
            EXPECT_TRUE(p.getWarnings().empty()) << c.name;
        else
        {
            EXPECT_EQ(p.getWarnings(), std::vector<std::string>{c.warning}) << c.name;
            // The window's last line from its next refresh on.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            // The leading line break makes the comparison cover the whole last line and not just
            // the end of a longer one.
            const std::string line = "\r\n" + c.warning;
            std::string text;
            // The view picks up the warning at some later refresh, so the test polls for up to
            // five seconds instead of reading once.
            while (std::chrono::steady_clock::now() < deadline)
            {
                text = p.getView().text;
                if (text.size() >= line.size() && text.compare(text.size() - line.size(), line.size(), line) == 0)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // Checks the condition again because the loop also ends when the deadline passes. A
            // timeout then fails here, with the last text seen.
            EXPECT_TRUE(text.size() >= line.size() && text.compare(text.size() - line.size(), line.size(), line) == 0)
                << c.name << ": " << text;
        }
        p.finish("Completed");
        const std::string report = read(p.getReportPath());
        if (c.warning.empty())
            EXPECT_EQ(report.find("warning\t"), std::string::npos) << c.name;
        else
            EXPECT_NE(report.find("warning\t" + c.warning + "\r\n"), std::string::npos) << c.name;
        // Lights and floors must not carry over: the Baked light of the first case would keep the
        // second from being a scene with only a realtime light.
        engine.clear();
    }
}

// ---- Encoding and files

TEST_F(BakeTest, EncodingAddsClampsAndTruncatesToBgr)
{
    GX::LightmapJob job;
    // Texel 0 tests the sum and the clamp: red 0.7 + 0.5 = 1.2 becomes 255, and green 0.2 + 0.1 =
    // 0.3 gives 76.5, which is cut to 76. Texel 2 holds the awkward values: NaN becomes 0, 2
    // becomes 255 and -1 becomes 0.
    job.size = 2;
    job.direct = {glm::vec4(0.7f, 0.2f, 0.0f, 1.0f), glm::vec4(0.0f), glm::vec4(std::nanf(""), 2.0f, -1.0f, 1.0f),
                  glm::vec4(1.0f)};
    job.indirect = {glm::vec4(0.5f, 0.1f, 0.0f, 1.0f), glm::vec4(0.0f), glm::vec4(0.0f), glm::vec4(0.0f)};
    const std::vector<std::uint8_t> bytes = LightmapBaker::encode(job);
    // Four texels of three bytes with no padding at the row ends, so texel i starts at byte 3 x i.
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2]}), (std::vector<int>{0, 76, 255}));
    EXPECT_EQ((std::vector<int>{bytes[6], bytes[7], bytes[8]}), (std::vector<int>{0, 255, 0}));
}

// Two covered texels of different colours make it possible to tell which neighbours went into each
// padded texel, and how far the padding runs.
TEST_F(BakeTest, UncoveredTexelsBesideAChartTakeTheMeanOfTheirFilledNeighbours)
{
    GX::LightmapJob job;
    job.size = 16;
    job.direct.resize(256);
    job.indirect.resize(256);
    auto at = [](int row, int column) { return std::size_t(row * 16 + column); };
    // Two covered texels side by side; the first's light split between direct and bounce.
    job.direct[at(8, 8)] = glm::vec4(0.7f, 0.3f, 0.1f, 1.0f);
    // The sum is (0.8, 0.4, 0.2), so padding that took only the direct part would show a different
    // colour.
    job.indirect[at(8, 8)] = glm::vec4(0.1f, 0.1f, 0.1f, 1.0f);
    job.direct[at(8, 9)] = glm::vec4(0.2f, 0.6f, 1.0f, 1.0f);
    // Bounce light splatted beyond the padding stays as it was.
    job.indirect[at(1, 1)] = glm::vec4(0.5f, 0.0f, 0.0f, 1.0f);
    const glm::vec3 a = glm::vec3(job.direct[at(8, 8)]) + glm::vec3(job.indirect[at(8, 8)]);
    const glm::vec3 b(job.direct[at(8, 9)]);
    const std::vector<std::uint8_t> bytes = LightmapBaker::encode(job);
    ASSERT_EQ(bytes.size(), 256u * 3u);
    // Swaps the encoded blue, green, red order back to red, green, blue.
    auto rgb = [&](int row, int column) {
        const std::size_t i = at(row, column);
        return glm::ivec3(bytes[3 * i + 2], bytes[3 * i + 1], bytes[3 * i]);
    };
    // Truncates as the encoder does; rounding would be off by one wherever the fraction is a half
    // or more.
    auto expected = [](glm::vec3 c) {
        return glm::ivec3(int(std::floor(c.x * 255.0f)), int(std::floor(c.y * 255.0f)), int(std::floor(c.z * 255.0f)));
    };
    // Covered texels keep their own light.
    EXPECT_EQ(rgb(8, 8), expected(a));
    EXPECT_EQ(rgb(8, 9), expected(b));
    // The first ring: the mean of the covered neighbours.
    const glm::vec3 both = (a + b) / 2.0f;
    EXPECT_EQ(rgb(7, 8), expected(both));
    EXPECT_EQ(rgb(9, 9), expected(both));
    EXPECT_EQ(rgb(8, 7), expected(a));
    EXPECT_EQ(rgb(7, 10), expected(b));
    // The second: the mean of the texels filled before it, (7, 7), (7, 8) and (7, 9) for (6, 8).
    EXPECT_EQ(rgb(6, 8), expected((a + both + both) / 3.0f));
    EXPECT_EQ(rgb(8, 6), expected(a));
    // Four rings out, no further.
    EXPECT_EQ(rgb(8, 4), expected(a));
    // Column 4 is four steps left of the chart and column 3 is five. On the other side the same
    // holds for columns 13 and 14.
    EXPECT_EQ(rgb(8, 3), glm::ivec3(0));
    EXPECT_EQ(rgb(8, 13), expected(b));
    EXPECT_EQ(rgb(8, 14), glm::ivec3(0));
    // The texel is seven steps from the chart, out of reach of the padding, and keeps its bounce
    // light: 0.5 x 255 = 127.5, cut to 127.
    EXPECT_EQ(rgb(1, 1), glm::ivec3(127, 0, 0));
}

// Writes a map whose bounce light is uniform but whose chart covers only the left half, then
// checks the amount of filtering in the report and the masking in the image.
TEST_F(BakeTest, FilteringRunsNOver64PassesAndMasksUncoveredTexels)
{
    for (int n : {64, 128})
    {
        LightmapBaker::giEnabled = true;
        GX::LightmapJob job;
        job.size = n;
        // Direct light stays black throughout, so any colour in the file comes from the filtered
        // bounce light. Its fourth component, set below, is what marks a texel as covered.
        job.direct.assign(std::size_t(n * n), glm::vec4(0.0f));
        job.indirect.assign(std::size_t(n * n), glm::vec4(0.4f, 0.2f, 0.1f, 1.0f));
        // The left half of each row is covered.
        for (int row = 0; row < n; ++row)
            for (int column = 0; column < n / 2; ++column)
                job.direct[std::size_t(row * n + column)].w = 1.0f;
        GX::BakeProgress p = progress();
        LightmapBaker::currentProgress = &p;
        const fs::path folder = root / "out";
        fs::create_directories(folder);
        LightmapBaker::writeLightmap(job, folder.string(), "map", 1, 1);
        LightmapBaker::currentProgress = nullptr;
        p.finish("Completed");
        const std::string report = read(p.getReportPath());
        // The report counts every row three times per pass: 64 x 1 x 3 = 192 for the small map and
        // 128 x 2 x 3 = 768 for the large one.
        const std::string rows = std::to_string(n * (n / 64) * 3);
        EXPECT_NE(report.find("\tFiltering\t0/" + rows + "\trows\t"), std::string::npos) << report;
        const Image image = readPng(folder / "map.lightmap.png");
        ASSERT_EQ(image.width, std::uint32_t(n));
        // A covered texel far from the edge keeps the uniform light, quantised
        // to 1/255 (0.1 x 255 = 25.5 rounds to 26); the uncovered texels next
        // to the chart repeat its edge (every row alike), those beyond are black.
        EXPECT_EQ(image.at(0, 0), glm::ivec3(102, 51, 26));
        // The edge colour is read from the file and not computed. The test asks that it is not
        // black and that the padding repeats it, and leaves open what the blur does to it beside
        // the uncovered half.
        const glm::ivec3 edge = image.at(std::uint32_t(n / 2 - 1), 0);
        EXPECT_NE(edge, glm::ivec3(0));
        for (int ring = 0; ring < LightmapBaker::dilationRings; ++ring)
            EXPECT_EQ(image.at(std::uint32_t(n / 2 + ring), 3), edge) << ring;
        // One texel beyond the last ring the image is black, although the bounce buffer held light
        // there before the mask.
        EXPECT_EQ(image.at(std::uint32_t(n / 2 + LightmapBaker::dilationRings), 0), glm::ivec3(0));
        EXPECT_EQ(image.at(std::uint32_t(n - 1), std::uint32_t(n - 1)), glm::ivec3(0));
    }
}

// The lit triangle fills only the corner at u = v = 0, so an image flipped along either axis would
// show the light in another corner.
TEST_F(BakeTest, AFileShowsCoordinateUVInColumnUAndRowVFromTheBottom)
{
    LightmapBaker::giEnabled = false;
    LightmapBaker::defaultLightmapSize = 64;
    // One triangle lit from above, covering u + v <= 0.75 in lightmap space.
    GX::Mesh* mesh = GX::Mesh::create("memory/", "tri.mesh");
    auto* subMesh = new GX::SubMesh();
    const glm::vec2 uv[3] = {{0.0f, 0.0f}, {0.0f, 0.75f}, {0.75f, 0.0f}};
    for (const glm::vec2& t : uv)
    {
        GX::MeshVertex v;
        v.texcoord1 = t;
        // The position repeats the lightmap coordinate on the ground plane, and this order of
        // corners turns the face upwards, towards the light.
        v.position = {t.x, 0.0f, t.y};
        v.normal = {0, 1, 0};
        subMesh->vertices.push_back(v);
    }
    subMesh->indices = {0, 1, 2};
    mesh->addSubMesh(subMesh);
    mesh->load();
    // Code 0 takes the default size, 64 here.
    GX::MeshRenderer* r = baked(mesh, "Tri", glm::vec3(0.0f), 0);
    light(LightType::Directional, {0, 5, 0}, {0, -1, 0});
    ASSERT_EQ(bake(), "");
    const Image image = readPng(lightmaps() / (r->getGameObject()->getUniqueName() + "_0.lightmap.png"));
    ASSERT_EQ(image.width, 64u);
    int wrong = 0;
    for (std::uint32_t row = 0; row < 64; ++row)
        for (std::uint32_t column = 0; column < 64; ++column)
        {
            const float u = (float(column) + 0.5f) / 64.0f, v = (float(row) + 0.5f) / 64.0f;
            // Beside the edge: texels the triangle half covers, and outside it
            // the padding that repeats the chart.
            const float edge = u + v - 0.75f;
            // One diagonal step adds 2/64 to u + v, so the padding can reach 2 x dilationRings /
            // 64 past the edge. With four rings and a margin of 2/64 on both sides, the band left
            // out runs from -2/64 to 10/64.
            if (edge > -2.0f / 64.0f && edge < float(2 + 2 * LightmapBaker::dilationRings) / 64.0f)
                continue;
            // Counts a texel when exactly one of the two holds: it is fully lit, or it lies inside
            // the triangle.
            wrong += (image.at(column, row).x == 255) != (edge < 0.0f);
        }
    EXPECT_EQ(wrong, 0);
}

// The output must not depend on how the work is divided between threads. The first bake of each
// lighting mode is the reference for a repeat and for bakes with 1 and 3 workers.
TEST_F(BakeTest, BakesAreByteIdenticalAtEveryWorkerCount)
{
    LightmapBaker::defaultLightmapSize = 64;
    LightmapBaker::giQuality = 2;
    std::vector<GX::MeshRenderer*> renderers = {baked(quadMesh(), "Floor", glm::vec3(0.0f), 2),
                                                baked(quadMesh(), "Wall", glm::vec3(0.0f, 1.0f, -1.0f), 1)};
    // A quarter turn about x takes the quad's upward normal to +z. Standing at z = -1, the wall
    // faces across the floor, and light can bounce between the two.
    renderers[1]->getGameObject()->getTransform()->setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
    // Boxes of two sizes: surfaces lit side by side, their bounces landing on each other.
    for (int i = 0; i < 4; ++i)
    {
        GX::MeshRenderer* box = baked(boxMesh(), "Box" + std::to_string(i),
                                      glm::vec3(-0.6f + 0.4f * float(i), 0.5f, 0.3f * float(i % 2)), std::uint8_t(1 + i % 2));
        box->getGameObject()->getTransform()->setRotation(glm::angleAxis(0.4f * float(i), glm::vec3(0, 1, 0)));
        renderers.push_back(box);
    }
    light(LightType::Point, {0.3f, 1.5f, 0.2f}, {0, -1, 0}, 1.5f, 6.0f);
    light(LightType::Directional, {0, 5, 0}, {0.4f, -1, 0.7f}, 0.8f);
    auto files = [&] {
        std::vector<std::string> bytes;
        for (GX::MeshRenderer* r : renderers)
            bytes.push_back(read(lightmaps() / (r->getGameObject()->getUniqueName() + "_0.lightmap.png")));
        return bytes;
    };
    std::vector<std::string> withBounces;
    // The run with bounces has to come first, because the run without them compares its floor with
    // the stored files.
    for (bool gi : {true, false})
    {
        LightmapBaker::giEnabled = gi;
        LightmapBaker::workerThreads = 0;
        ASSERT_EQ(bake(), "");
        const auto first = files();
        // Without this check, files that all read as empty would count as identical.
        for (const std::string& file : first)
            ASSERT_FALSE(file.empty());
        // A repeat under unchanged settings would show anything that one bake leaves behind and
        // the next picks up.
        ASSERT_EQ(bake(), "");
        EXPECT_EQ(files(), first) << "again, gi " << gi;
        for (int workers : {1, 3})
        {
            LightmapBaker::workerThreads = workers;
            ASSERT_EQ(bake(), "");
            EXPECT_EQ(files(), first) << workers << " workers, gi " << gi;
        }
        if (gi)
            withBounces = first;
        else
            // Bounce light reached the floor: some texel differs from a bake without it.
            EXPECT_NE(first[0], withBounces[0]);
    }
}

// Several surfaces are lit at once by four workers, yet the report must list the stages in the
// fixed order of the maps.
TEST_F(BakeTest, SurfacesLitSideBySideReportTheStagesInOrder)
{
    LightmapBaker::defaultLightmapSize = 64;
    LightmapBaker::workerThreads = 4;
    // Holds name and size of every map in the order the objects are created: code 3 gives 32 << 3
    // = 256, and the boxes cycle through 64, 128 and 256.
    std::vector<std::pair<std::string, int>> maps = {{"Floor", 256}};
    baked(quadMesh(), "Floor", glm::vec3(0.0f), 3);
    for (int i = 0; i < 6; ++i)
    {
        const int code = 1 + i % 3;
        baked(boxMesh(), "Box" + std::to_string(i), glm::vec3(-1.0f + 0.4f * float(i), 0.5f, 0.0f), std::uint8_t(code));
        maps.emplace_back("Box" + std::to_string(i), 32 << code);
    }
    light(LightType::Directional, {0, 5, 0}, {0.3f, -1, 0.2f});
    GX::BakeProgress p = progress();
    ASSERT_EQ(bake(&p), "");
    EXPECT_EQ(p.getWork().stage, "Reloading lightmaps");
    EXPECT_EQ(p.getWork().done, maps.size());
    p.finish("Completed");
    // A stage without detail still writes its tab, so the expected text ends in one.
    std::vector<std::string> expected = {"Preparing geometry\t", "Validating lightmap UVs\t",
                                         "Building shadow acceleration\t", "Allocating lightmaps\t"};
    const std::string n = std::to_string(maps.size());
    // All the lighting entries come first, and only then the three file stages map by map. Seven
    // maps make 4 + 7 + 21 + 2 = 34 entries.
    for (std::size_t k = 0; k < maps.size(); ++k)
        expected.push_back("Lighting\tMap " + std::to_string(k + 1) + "/" + n + ": " + maps[k].first + " [" +
                           std::to_string(maps[k].second) + "]");
    for (std::size_t k = 0; k < maps.size(); ++k)
        for (const char* name : {"Filtering", "Encoding lightmap", "Writing lightmap"})
            expected.push_back(std::string(name) + "\tMap " + std::to_string(k + 1) + "/" + n + " [" +
                               std::to_string(maps[k].second) + "]");
    expected.push_back("Publishing lightmaps\t");
    expected.push_back("Reloading lightmaps\t");
    std::vector<std::string> stages;
    std::istringstream report(read(p.getReportPath()));
    // Reading by line removes the line feed but leaves the carriage return. The substring drops
    // the six characters of the prefix and that last one, seven in all.
    for (std::string line; std::getline(report, line);)
        if (line.rfind("stage\t", 0) == 0)
            stages.push_back(line.substr(6, line.size() - 7));
    EXPECT_EQ(stages, expected);
}

// ---- Bounce rays against the scene raycast

namespace
{
    // What the scene raycast takes for a terrain: a wavy square of triangles.
    class WavyTerrain : public GX::Component, public GX::RaycastTerrain
    {
    public:
        WavyTerrain()
        {
            // 9 x 9 points span -4 to 4 in x and z, with heights within 0.4 of zero. The 8 x 8
            // cells between them give 128 triangles.
            for (int z = 0; z <= 8; ++z)
                for (int x = 0; x <= 8; ++x)
                    positions.emplace_back(float(x) - 4.0f, 0.4f * std::sin(float(x + 2 * z)), float(z) - 4.0f);
            for (std::uint32_t z = 0; z < 8; ++z)
                for (std::uint32_t x = 0; x < 8; ++x)
                {
                    // a and b are neighbours in x, c and d the same pair one row further in z. The
                    // order a, c, b makes the faces point upwards.
                    const std::uint32_t a = z * 9 + x, b = a + 1, c = a + 9, d = c + 1;
                    indices.insert(indices.end(), {a, c, b, b, c, d});
                }
        }
        std::string getComponentType() const override { return "Terrain"; }
        GX::AxisAlignedBox getRaycastBounds() override
        {
            // The box only follows the object's position. A rotated or scaled object would not be
            // enclosed, so the tests using this class do no more than move it.
            const glm::vec3 p = getGameObject()->getTransform()->getPosition();
            return GX::AxisAlignedBox(p - glm::vec3(4, 1, 4), p + glm::vec3(4, 1, 4));
        }
        bool getRaycastCastShadows() override { return true; }
        bool raycastVerticesPending() override { return false; }
        const std::vector<glm::vec3>& getRaycastPositions() override { return positions; }
        const std::vector<std::uint32_t>& getRaycastIndices() override { return indices; }

        std::vector<glm::vec3> positions;
        std::vector<std::uint32_t> indices;
    };

    // A CSG result of one sub-mesh (a box in world space) in the CSG manager,
    // seen by the scene raycast as the CSG system shows it.
    struct CsgBox
    {
        // Owned by this object: the constructor registers it with the manager and installs the
        // raycast hook, and the destructor undoes both. Since the destructor resets the hook to
        // null, two of these must not be alive at once.
        GX::CSGGeometry* geometry = new GX::CSGGeometry();
        // The box of the first sub-mesh of `mesh`, from lo to hi.
        CsgBox(GX::Mesh* mesh, glm::vec3 lo, glm::vec3 hi)
        {
            auto* subMesh = new GX::CSGGeometry::SubMesh();
            subMesh->vertices = mesh->subMeshes[0]->vertices;
            subMesh->indices = mesh->subMeshes[0]->indices;
            subMesh->bounds = GX::AxisAlignedBox(lo, hi);
            subMesh->name = "box";
            subMesh->geometry = geometry;
            geometry->subMeshes.push_back(subMesh);
            GX::CSGManager::getSingleton().geometries.push_back(geometry);
            // Gathers the list anew on every call, so the raycast sees whatever geometries the
            // manager holds at that moment.
            GX::Raycast::csgSubMeshes = [] {
                std::vector<GX::RaycastCsgSubMesh*> list;
                for (GX::CSGGeometry* g : GX::CSGManager::getSingleton().geometries)
                    for (GX::CSGGeometry::SubMesh* m : g->subMeshes)
                        list.push_back(m);
                return list;
            };
        }
        ~CsgBox()
        {
            // The pointer leaves the manager's list before the geometry is deleted, so the list
            // never holds a dangling entry.
            auto& list = GX::CSGManager::getSingleton().geometries;
            list.erase(std::remove(list.begin(), list.end(), geometry), list.end());
            geometry->deleteSubMeshes();
            delete geometry;
            GX::Raycast::csgSubMeshes = nullptr;
        }
    };
}

// Sends the same random rays through the bake's own bounce scene and through the engine's raycast,
// and compares whether they hit, what they hit and the details of the hit.
TEST_F(BakeTest, TheBounceSceneAgreesWithTheSceneRaycast)
{
    GX::Mesh* cubes = cubeMesh(1);
    for (int i = 0; i < 6; ++i)
    {
        GX::MeshRenderer* r = baked(cubes, "Cube" + std::to_string(i), glm::vec3(float(i % 3) * 3.0f - 3.0f, 0.5f * float(i), float(i / 3) * 3.0f));
        r->getGameObject()->getTransform()->setRotation(glm::angleAxis(0.3f * float(i), glm::normalize(glm::vec3(1, 2, 3))));
    }
    // Not baked, so never met.
    object(cubes, nullptr, glm::vec3(0, 5, 0), false);
    // A batch of two cubes with lightmap UVs.
    for (int i = 0; i < 2; ++i)
    {
        GX::MeshRenderer* r = object(cubeMesh(1), material("batch.material"), glm::vec3(6.0f, 0.0f, float(i) * 2.5f), true);
        r->getGameObject()->setStatic(true);
    }
    GX::BatchedGeometry::getSingleton().rebuild(false);
    // The next line uses the first batch, so the test stops here if the rebuild made none.
    ASSERT_FALSE(GX::BatchedGeometry::getSingleton().batches.empty());
    GX::BatchedGeometry::getSingleton().batches[0]->lightmapStatic = true;
    // A terrain below and a CSG box (met from inside too).
    GX::GameObject* ground = engine.createGameObject();
    ground->setStatic(true);
    ground->getTransform()->setPosition(glm::vec3(1, -2, 1));
    ground->addComponent(new WavyTerrain());
    GX::Mesh* csgMesh = GX::Mesh::create("memory/", "csgbox.mesh");
    const std::unique_ptr<GX::Mesh> csgMeshOwner(csgMesh);  // unregistered: freed after the CSG box below
    addBox(csgMesh, glm::vec3(-6, -1, 4), glm::vec3(-3, 2, 8));
    CsgBox csg(csgMesh, glm::vec3(-6, -1, 4), glm::vec3(-3, 2, 8));

    GX::BakeBounceScene scene;
    const std::vector<GX::GameObject*> objects = engine.getGameObjects();
    scene.build(objects, {});
    // Narrows the engine's raycast to static objects that cast shadows, plus batches and CSG, so
    // that both sides search the same set of surfaces.
    GX::SceneRaycastOptions options;
    options.staticFilter = true;
    options.staticValue = true;
    options.castShadowsFilter = true;
    options.castShadowsValue = true;
    options.withDetails = true;
    options.includeStaticBatches = true;
    options.includeCsg = true;
    // The fixed seed repeats the same rays in every run of one build, so a failure can be
    // reproduced.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> box(-8.0f, 10.0f);
    int compared = 0, hits = 0, mismatched = 0, terrainHits = 0, csgHits = 0, batchHits = 0;
    for (int i = 0; i < 10000; ++i)
    {
        const glm::vec3 origin(box(rng), box(rng), box(rng));
        // Aims at a second random point of the same cube, which keeps the rays crossing the scene
        // instead of leaving it at once.
        const glm::vec3 direction = glm::normalize(glm::vec3(box(rng), box(rng), box(rng)) - origin);
        const auto expected = GX::Engine::getSingleton()->raycast(options, origin, direction, 0xFFFFFFFFu);
        GX::BakeBounceScene::Hit hit;
        const bool found = scene.cast(origin, direction, hit);
        ++compared;
        // True when exactly one of the two found a surface.
        if (expected.empty() != !found)
        {
            ++mismatched;
            continue;
        }
        if (!found)
            continue;
        ++hits;
        terrainHits += hit.terrain;
        csgHits += hit.csgSubMesh != nullptr;
        batchHits += hit.batch != nullptr;
        const GX::SceneRaycastHit& e = expected.front();
        // Two surfaces at the same distance (a shared edge) may come in either order.
        if (expected.size() > 1 && expected[1].distance == e.distance)
            continue;
        // The cast to the base type lets the two CSG pointers be compared. Positions may differ by
        // up to 0.0001, while normal, lightmap coordinate, material and identity must match
        // exactly.
        const bool same = e.meshRenderer == hit.meshRenderer && e.batch == hit.batch &&
                          static_cast<GX::RaycastCsgSubMesh*>(hit.csgSubMesh) == e.csgSubMesh &&
                          e.subMeshIndex == hit.subMeshIndex && glm::length(e.point - hit.point) < 1e-4f &&
                          e.normal == hit.normal && e.uv1 == hit.uv1 && e.material == hit.material;
        mismatched += !same;
    }
    // These minimums make sure that the comparison really met every kind of surface; without them,
    // rays that all miss would pass.
    EXPECT_GT(hits, 1000);
    EXPECT_GT(terrainHits, 50);
    EXPECT_GT(csgHits, 50);
    EXPECT_GT(batchHits, 50);
    // Allows 10 mismatches in 10000 rays.
    EXPECT_LE(mismatched, compared / 1000) << mismatched << " of " << compared;
}

TEST_F(BakeTest, TheBlurIsTheDirectConvolutionQuantisedTo1Over255)
{
    // The convolution written out as the bake defines it, over an uneven image.
    const int n = 40;
    std::vector<glm::vec4> texels(std::size_t(n * n));
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // The third channel is 1 in about a tenth of the texels and 0 elsewhere, which gives hard
    // spikes beside the smoother noise of the first two.
    for (glm::vec4& t : texels)
        t = glm::vec4(unit(rng), unit(rng) * 0.5f, unit(rng) > 0.9f ? 1.0f : 0.0f, 0.25f);
    std::vector<glm::vec4> expected(texels.size());
    const float sigma = 2.0f, pi = 4.0f * std::atan(1.0f);
    // Three times sigma, so the kernel is 13 x 13.
    const int r = 6;
    // The kernel is cut off at that radius, so its weights do not add up to exactly 1. Dividing by
    // their sum keeps a uniform image uniform.
    float wsum = 0.0f;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            wsum += std::exp(-float(dx * dx + dy * dy) / (2.0f * sigma * sigma)) / (2.0f * pi * sigma * sigma);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            float sum[3] = {0, 0, 0};
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                {
                    const float w = std::exp(-float(dx * dx + dy * dy) / (2.0f * sigma * sigma)) / (2.0f * pi * sigma * sigma);
                    // Clamping repeats the border texels outside the image, so all weights count
                    // everywhere and one sum serves for every texel.
                    const glm::vec4& t = texels[std::size_t(std::clamp(y + dy, 0, n - 1) * n + std::clamp(x + dx, 0, n - 1))];
                    for (int k = 0; k < 3; ++k)
                        sum[k] += w * (t[k] * 255.0f);
                }
            for (int k = 0; k < 3; ++k)
                expected[std::size_t(y * n + x)][k] = std::round(sum[k] / wsum) / 255.0f;
            // The input holds 0.25 here, so this also requires the blur to set the fourth
            // component to 1.
            expected[std::size_t(y * n + x)].w = 1.0f;
        }
    LightmapBaker::gaussianBlur(texels.data(), n, sigma);
    int differing = 0;
    // An exact comparison is possible because both sides are rounded to whole 255ths, which
    // absorbs small differences in the sums.
    for (std::size_t i = 0; i < texels.size(); ++i)
        differing += texels[i] != expected[i];
    EXPECT_EQ(differing, 0);
    // Quantised: every channel is a whole number of 255ths.
    for (const glm::vec4& t : texels)
        EXPECT_EQ(std::round(t.x * 255.0f), t.x * 255.0f);
}

namespace
{
    // A flat terrain square at height 0 of its object, facing down.
    class CeilingTerrain : public GX::Component, public GX::RaycastTerrain
    {
    public:
        std::string getComponentType() const override { return "Terrain"; }
        GX::AxisAlignedBox getRaycastBounds() override
        {
            // The surface is flat, so the box gets a height of 0.1 either way and is not empty in
            // that direction.
            const glm::vec3 p = getGameObject()->getTransform()->getPosition();
            return GX::AxisAlignedBox(p - glm::vec3(5, 0.1f, 5), p + glm::vec3(5, 0.1f, 5));
        }
        bool getRaycastCastShadows() override { return true; }
        bool raycastVerticesPending() override { return false; }
        const std::vector<glm::vec3>& getRaycastPositions() override { return positions; }
        const std::vector<std::uint32_t>& getRaycastIndices() override { return indices; }
        std::vector<glm::vec3> positions = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
        // Seen from below: counter-clockwise, the face normal points down.
        std::vector<std::uint32_t> indices = {0, 1, 2, 0, 2, 3};
    };
}

// Lights the same floor twice with two bounces, first under a mesh and then under a terrain. Only
// a mesh has a job whose texels can take the light, and only from there does the second bounce
// return to the floor.
TEST_F(BakeTest, ABounceOntoATerrainStaysWhereItWas)
{
    LightmapBaker::giEnabled = true;
    LightmapBaker::giBounces = 2;
    LightmapBaker::giQuality = 1;
    GX::BakeShadowBvh none;
    none.build({});
    LightmapBaker::currentShadowBvh = &none;
    GX::MeshRenderer* floor = baked(quadMesh(), "Floor");
    GX::Light* sun = light(LightType::Directional, {0, 5, 0}, {0, -1, 0});
    // The sun stands above both ceilings and still has to reach the floor beneath them.
    sun->castShadows = false;
    // Adds the job to the baker's shared list, where light bouncing onto a renderer finds that
    // renderer's buffers. The test owns the jobs and deletes them at the end.
    auto jobOf = [](GX::MeshRenderer* r) {
        auto* job = new GX::LightmapJob();
        job->renderer = r;
        job->size = 16;
        job->direct.assign(256, glm::vec4(0.0f));
        job->indirect.assign(256, glm::vec4(0.0f));
        job->name = "job";
        LightmapBaker::jobs.push_back(job);
        return job;
    };
    auto lightFloor = [&](GX::LightmapJob* job) {
        // Built anew on every call, so it follows the objects enabled or added since the last one.
        GX::BakeBounceScene scene;
        scene.build(engine.getGameObjects(), {});
        LightmapBaker::currentBounceScene = &scene;
        std::vector<GX::MeshVertex> copy = floor->getMesh()->subMeshes[0]->vertices;
        std::vector<GX::Light*> lights = {sun};
        GX::LightmapBakeTask task;
        task.indexCount = 6;
        task.size = job->size;
        task.direct = job->direct.data();
        task.indirect = job->indirect.data();
        task.indices = floor->getMesh()->subMeshes[0]->indices.data();
        task.vertices = copy.data();
        task.vertexCount = copy.size();
        task.renderer = floor;
        task.lights = &lights;
        LightmapBaker::bakeMap(task);
        LightmapBaker::currentBounceScene = nullptr;
    };
    // Counts texels that received bounce light, which are marked by 1 in the fourth component.
    auto lit = [](const GX::LightmapJob* job) {
        return std::count_if(job->indirect.begin(), job->indirect.end(), [](const glm::vec4& t) { return t.w == 1.0f; });
    };

    // Under a mesh ceiling the first bounce lights the ceiling and the
    // second, from the ceiling down, the floor.
    GX::LightmapJob* floorJob = jobOf(floor);
    GX::MeshRenderer* ceiling = baked(quadMesh(), "Ceiling", glm::vec3(0, 0.5f, 0));
    // The half turn makes the ceiling face down, towards the floor.
    ceiling->getGameObject()->getTransform()->setRotation(glm::angleAxis(glm::radians(180.0f), glm::vec3(1, 0, 0)));
    GX::LightmapJob* ceilingJob = jobOf(ceiling);
    lightFloor(floorJob);
    EXPECT_GT(lit(ceilingJob), 0);
    EXPECT_GT(lit(floorJob), 0);

    // Under a terrain ceiling nothing moves: every bounce starts again from
    // the floor, upwards, and meets the terrain again; no light lands anywhere.
    ceiling->getGameObject()->setEnabled(false);
    // The second half uses the same buffers, so the light of the first has to be wiped or its
    // count would remain.
    for (GX::LightmapJob* job : LightmapBaker::jobs)
    {
        std::fill(job->direct.begin(), job->direct.end(), glm::vec4(0.0f));
        std::fill(job->indirect.begin(), job->indirect.end(), glm::vec4(0.0f));
    }
    GX::GameObject* terrain = engine.createGameObject();
    terrain->setStatic(true);
    terrain->getTransform()->setPosition(glm::vec3(0, 0.5f, 0));
    terrain->addComponent(new CeilingTerrain());
    {
        GX::BakeBounceScene scene;
        scene.build(engine.getGameObjects(), {});
        GX::BakeBounceScene::Hit hit;
        // Makes sure that a ray going up really meets the terrain at height 0.5. Otherwise the
        // zero counts below could simply come from rays that miss everything.
        ASSERT_TRUE(scene.cast(glm::vec3(0.1f, -0.001f, 0.2f), glm::vec3(0, 1, 0), hit));
        EXPECT_TRUE(hit.terrain);
        EXPECT_NEAR(hit.point.y, 0.5f, 1e-6f);
    }
    lightFloor(floorJob);
    EXPECT_EQ(lit(floorJob), 0);
    EXPECT_EQ(lit(ceilingJob), 0);
    // The floor did receive the sun, so there was light to bounce and the empty indirect buffers
    // are a real result.
    EXPECT_EQ(floorJob->direct[0].x, 1.0f);

    // The list is static and holds plain pointers, so it is emptied after the deletion and a later
    // bake cannot touch freed jobs.
    for (GX::LightmapJob* job : LightmapBaker::jobs)
        delete job;
    LightmapBaker::jobs.clear();
    LightmapBaker::currentShadowBvh = nullptr;
}

// Albedo images of every pixel type textures load (16-bit, grey, palette, float) give the bake their colours,
// as ImageMagick reads them at 8 bits, rather than the white of an image that could not be read.
TEST_F(BakeTest, AlbedoImagesOfEveryPixelTypeGiveTheirColours)
{
    if (!testsupport::haveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    const std::string folder = (root / "Assets" / "Images").string() + "/";
    fs::create_directories(folder);
    const std::vector<testsupport::PixelTypeImage> images = testsupport::writePixelTypeImages(folder);
    ASSERT_FALSE(images.empty()) << "convert could not make the files";
    constexpr int side = testsupport::pixelTypeSide;
    for (const testsupport::PixelTypeImage& image : images)
    {
        SCOPED_TRACE(image.file);
        const std::optional<std::string> expected = testsupport::imageMagickRGBA8(folder + image.file, image.linear);
        ASSERT_TRUE(expected && expected->size() == std::size_t(side * side * 4));
        // Only the folder and file name are set, so the colours have to come from the image file
        // itself.
        GX::Texture texture;
        texture.location = folder;
        texture.name = image.file;
        GX::Material material;
        material.loaded = true;
        GX::Sampler2D sampler;
        sampler.texture = &texture;
        material.setUniformSampler2D("albedoMap", sampler);
        LightmapBaker::preloadAlbedo(&material);
        // Two corners of one edge and two points inside, so that swapped axes or a wrong row order
        // would read other texels.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{63, 0}, std::pair{17, 40}, std::pair{45, 9}})
        {
            // The bake reads rows from the bottom.
            const glm::vec4 got = LightmapBaker::sampleAlbedo(&texture, x, side - 1 - y);
            for (int channel = 0; channel < 3; ++channel)
            {
                // A string holds plain char, which may be signed; without the cast a byte of 200
                // would read as -56.
                const int want = std::uint8_t((*expected)[std::size_t((y * side + x) * 4 + channel)]);
                // Permits a difference of one step in 255, with a little room for float error,
                // since the two readers may round differently.
                EXPECT_NEAR(got[channel] * 255.0f, float(want), 1.01f) << "at " << x << "," << y << " channel "
                                                                       << channel;
            }
        }
        // The texture is local to this pass of the loop, so its cached pixels are dropped before
        // it goes.
        LightmapBaker::freeAlbedoCache();
    }
}
