// The Showcase sample baked: its primitives made "Lighting static", the sun
// baked, bounce lighting off. The ground's lightmap is black exactly where a
// double-precision ray to the sun meets a caster, and the Player shows the
// baked shadows (GPU; run under xvfb-run).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gfx/gfx.h>
#include <pngread/PNGRead.h>

#include "Application/EngineServices.h"
#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Shader.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Lightmapping/BakeProgress.h"
#include "Lightmapping/LightmapBaker.h"
#include "Math/Mathf.h"
#include "ProgramFolder.h"
#include <platform/Process.h>
#include "ShowcaseScene.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererKinds.h"
#include "Serialization/Scene.h"

namespace fs = std::filesystem;

namespace
{
    // Shared with ShowcaseScene, so the scene that gets baked is also the one the Player is told
    // to open.
    constexpr const char* kScene = ShowcaseScene::scene;

    // NORVA_BIN_DIR wins over the folder compiled in; a variable that is set but empty counts as
    // unset.
    std::string binDir()
    {
        const char* v = std::getenv("NORVA_BIN_DIR");
        return v && *v ? v : NORVA_TEST_BIN_DIR;
    }
    std::string sampleDir() { return std::string(NORVA_TEST_SOURCE_DIR) + "/Samples/Showcase/"; }

    // Binary mode keeps the PNG bytes unchanged. A file that cannot be opened gives an empty
    // string, not an error, so a missing picture only shows up later as a failed decode.
    std::string read(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // One corner and the two edges leaving it, the form the ray test needs: a point with weights
    // wb and wc is corner + wb * e1 + wc * e2.
    struct Triangle
    {
        glm::dvec3 corner, e1, e2;
    };

    // The exact shadow test over every caster: 1 blocked, 0 clear, -1 for a
    // ray within 1e-6 of a caster's edge.
    int bruteForce(const std::vector<Triangle>& casters, const Triangle& self, const glm::dvec3& origin,
                   const glm::dvec3& direction, double tmin)
    {
        // No early exit on a hit: a later triangle may still turn the answer into -1, which
        // overrides an earlier 1.
        int answer = 0;
        for (const Triangle& t : casters)
        {
            // The ray starts on this triangle, so it must not block itself. Exact comparison works
            // because the caller builds self from the same float positions, in the same way, as
            // the caster list.
            if (t.corner == self.corner && t.e1 == self.e1 && t.e2 == self.e2)
                continue;
            // Möller-Trumbore: solves origin + d * direction = corner + u * e1 + v * e2. The
            // determinant is zero when the ray runs parallel to the triangle or the triangle has
            // no area, and then there is nothing to divide by.
            const glm::dvec3 p = glm::cross(direction, t.e2);
            const double det = glm::dot(t.e1, p);
            if (det == 0.0 || !std::isfinite(det))
                continue;
            const glm::dvec3 s = origin - t.corner;
            const double u = glm::dot(s, p) / det;
            const glm::dvec3 q = glm::cross(s, t.e1);
            const double v = glm::dot(direction, q) / det;
            const double d = glm::dot(t.e2, q) / det;
            // Hits behind the origin or closer than tmin do not count. Written as a negated test
            // so that a NaN distance is skipped too.
            if (!(d > tmin))
                continue;
            const double near = 1e-6;
            // A hit inside the slightly enlarged triangle but close to one of its three edges: u =
            // 0.5, v = 0.0000005 is unsure, u = 0.5, v = 0.2 is not. An edge shared by two
            // triangles counts as well, so a ray through the diagonal of a quad is also reported
            // as unsure.
            if (u > -near && v > -near && u + v < 1 + near && (u < near || v < near || u + v > 1 - near))
                return -1;
            if (u >= 0 && v >= 0 && u + v <= 1)
                answer = 1;
        }
        return answer;
    }

    // The Player on a project until it wrote its screenshot and quit.
    bool runPlayer(const std::string& player, const std::string& project, const std::string& shot)
    {
        const pid_t pid = ::fork();
        if (pid < 0)
            return false;
        // The child: its setenv calls leave the test's own environment alone. execl returns only
        // when it fails; _exit then ends the child without running the test process's exit
        // handlers, and the parent reads 127 as a failure.
        if (pid == 0)
        {
            ::setenv("NORVA_PLAYER_SCREENSHOT", shot.c_str(), 1);
            ::setenv("NORVA_PLAYER_FRAMES", "7", 1);
            ::setenv("NORVA_PLAYER_QUIT", "1", 1);
            ::execl(player.c_str(), player.c_str(), project.c_str(), "", kScene, "useLibrary", "640", "400",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        // A steady clock, so a change of the system time cannot stretch or cut the two minutes.
        // Past the deadline the Player is killed, and a blocking waitpid collects it so that no
        // zombie process stays behind.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // With WNOHANG waitpid returns 0 while the Player still runs, so the loop polls every
            // 50 ms. A Player ended by a signal counts as failed, just like a nonzero exit code.
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return false;
    }

    // The Editor opened on a project for 30 frames: its scene view's picture.
    bool runEditor(const std::string& editor, const std::string& project, const fs::path& appData,
                   const std::string& sceneShot)
    {
        // The output goes to a file in appData, where it can be read after a failure. A zero exit
        // code is not enough for success: the picture must exist too.
        platform::ProcessOptions options;
        options.outputFile = (appData / "editor-output.txt").string();
        options.timeout = std::chrono::seconds(240);
        options.environment = {"APPDATA=" + appData.string(), "NORVA_EDITOR_OPEN_PROJECT=" + project,
                               "NORVA_EDITOR_SCENE_SCREENSHOT=" + sceneShot, "NORVA_EDITOR_FRAMES=30",
                               "NORVA_EDITOR_QUIT=1"};
        return platform::runProcess(editor, {}, options).exitCode == 0 && fs::exists(sceneShot);
    }

    // Pixels row by row, packed with red in the lowest byte, then green, then blue. A width of 0
    // means that nothing was decoded.
    struct Picture
    {
        std::uint32_t width = 0, height = 0;
        std::vector<std::uint32_t> rgba;
        float luminance(std::uint32_t x, std::uint32_t y) const
        {
            // No range check: x and y must lie inside the picture. Pure red, 0xFF0000FF, gives
            // 0.2126 * 255, about 54.2.
            const std::uint32_t p = rgba[std::size_t(y) * width + x];
            return 0.2126f * float(p & 0xFF) + 0.7152f * float((p >> 8) & 0xFF) + 0.0722f * float((p >> 16) & 0xFF);
        }
    };

    // A failed decode leaves width and height at 0, so callers assert on the width before they
    // index pixels. The lightmap is read with bottomUp true, the screenshots with false.
    Picture decode(const fs::path& file, bool bottomUp)
    {
        const std::string bytes = read(file);
        Picture p;
        pngread::Info info;
        if (pngread::decodeRGBA8(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), p.rgba, info,
                                 bottomUp))
        {
            p.width = info.width;
            p.height = info.height;
        }
        return p;
    }
}

// Finds the two programs the test starts and supplies the folder it works in.
class ShowcaseBake : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the optionals below are not
        // dereferenced while empty.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        folder.emplace(binDir(), "Player");
        editor.emplace(binDir(), "NorvaEditor");
    }

    // Optional because they can only be filled in SetUp, after the display check. The root of
    // folder also holds the project copy, the screenshots and the bake report.
    std::optional<TestSupport::ProgramFolder> folder;
    std::optional<TestSupport::ProgramFolder> editor;
};

TEST_F(ShowcaseBake, GroundShadowsMatchExactRaysAndThePlayerShowsThem)
{
    // The trailing slash is needed: later paths are made by plain concatenation, such as root +
    // "Library/".
    const std::string root = (folder->root / "showcase-bake").string() + "/";
    GX::IO::deleteDir(root);
    GX::IO::copyDir(sampleDir(), root);
    GX::IO::deleteDir(root + "Library/");

    // Unbaked first, for comparison.
    const std::string unbakedShot = (folder->root / "unbaked.png").string();
    ASSERT_TRUE(runPlayer(folder->program, root, unbakedShot));

    GX::Engine* engine = GX::Engine::getSingleton();
    // The constructor deletes root and copies the sample again, so what the unbaked Player run
    // left there is gone. Optional, so that the test can close the scene before it ends.
    std::optional<ShowcaseScene> showcase;
    showcase.emplace(root, sampleDir(), binDir() + "/BuiltinResources/");
    ASSERT_TRUE(showcase->ready());
    // These point into the open scene and must not be used after showcase is reset below.
    GX::MeshRenderer* ground = showcase->ground;
    GX::Light* sun = showcase->sun;
    const std::vector<GX::MeshRenderer*> renderers = showcase->renderers;
    ASSERT_GE(renderers.size(), 8u);
    // Without bounce light a shadowed texel receives nothing from the sun, which is what lets the
    // test demand pure black there.
    GX::LightmapBaker::giEnabled = false;
    ASSERT_TRUE(GX::Scene::save(engine->assetsPath, kScene));

    GX::BakeProgressOptions options;
    options.display = GX::BakeProgressDisplay::Headless;
    options.reportRoot = folder->root;
    {
        // The block ends the progress object's life before the results are examined.
        GX::BakeProgress progress = GX::BakeProgress::begin(nullptr, options);
        ASSERT_NO_THROW(GX::LightmapBaker::bakeAll(progress));
        progress.finish("Completed");
    }
    // The flag is static and outlives this test, so it is switched on again for whatever runs next
    // in the process.
    GX::LightmapBaker::giEnabled = true;

    // Every caster's triangles in world space, as the bake stores them.
    std::vector<Triangle> casters;
    for (GX::MeshRenderer* r : renderers)
    {
        const glm::mat4 world = r->getGameObject()->getTransform()->getTransformMatrix();
        for (GX::SubMesh* s : r->getMesh()->subMeshes)
            for (std::size_t i = 0; i + 2 < s->indices.size(); i += 3)
            {
                // Transformed in single precision and only then widened, so rounding happens in
                // the float step. The ground loop below must do the same, or bruteForce would not
                // recognise the triangle a ray starts on.
                glm::dvec3 p[3];
                for (int k = 0; k < 3; ++k)
                    p[k] = glm::dvec3(glm::vec3(world * glm::vec4(s->vertices[s->indices[i + std::size_t(k)]].position, 1.0f)));
                casters.push_back({p[0], p[1] - p[0], p[2] - p[0]});
            }
    }
    // The light shines along its local +z, and the shadow rays go the opposite way: a sun shining
    // along (0, -1, 0) gives toSun (0, 1, 0).
    const glm::vec3 f = glm::normalize(sun->getTransform()->getRotation() * glm::vec3(0, 0, 1));
    const glm::dvec3 toSun(-f);

    // The ground's lightmap, texel by texel.
    const std::string name = ground->getGameObject()->getUniqueName() + "_0.lightmap.png";
    const Picture map = decode(fs::path(root) / "Assets/Scenes/Showcase/Lightmaps" / name, true);
    ASSERT_GT(map.width, 0u);
    // Used for rows and columns alike, so the lightmap has to be square.
    const int N = int(map.width);
    GX::SubMesh* plane = ground->getMesh()->subMeshes[0];
    const glm::mat4 world = ground->getGameObject()->getTransform()->getTransformMatrix();
    const float pi = 4.0f * std::atan(1.0f);
    int compared = 0, shadowed = 0, wrong = 0, unsure = 0;
    std::vector<bool> seen(std::size_t(N * N), false);
    for (std::size_t i = 0; i + 2 < plane->indices.size(); i += 3)
    {
        glm::vec3 P[3];
        glm::vec2 T[3];
        for (int k = 0; k < 3; ++k)
        {
            const GX::MeshVertex& v = plane->vertices[plane->indices[i + std::size_t(k)]];
            P[k] = glm::vec3(world * glm::vec4(v.position, 1.0f));
            // Brings the second UV set into the layout of the baked map. After the quarter turn
            // and the flip, x runs along the rows and y along the columns, as pu and pv do below.
            T[k] = GX::rotateUV(v.texcoord1, 90.0f * (pi / 180.0f));
            T[k].y = 1.0f - T[k].y;
        }
        const Triangle self{glm::dvec3(P[0]), glm::dvec3(P[1]) - glm::dvec3(P[0]), glm::dvec3(P[2]) - glm::dvec3(P[0])};
        // Twice the signed area of the triangle in UV space. At zero the triangle covers no
        // texels, and the weights below would divide by zero.
        const double Q = (double(T[1].x) - T[0].x) * (double(T[2].y) - T[0].y) -
                         (double(T[1].y) - T[0].y) * (double(T[2].x) - T[0].x);
        if (Q == 0.0)
            continue;
        for (int row = 0; row < N; ++row)
            for (int column = 0; column < N; ++column)
            {
                // Texels are sampled at their centres: in a map 64 wide, row 0 lies at 0.5 / 64 =
                // 0.0078125.
                const double pu = (row + 0.5) / N, pv = (column + 0.5) / N;
                const double ua = T[0].x, va = T[0].y, ub = T[1].x, vb = T[1].y, uc = T[2].x, vc = T[2].y;
                // Barycentric weights of the texel centre: 1 at their own corner, 0 on the
                // opposite edge, and together 1. A negative weight means the centre lies outside
                // the triangle.
                const double wa = ((vc - pv) * (ub - pu) - (uc - pu) * (vb - pv)) / Q;
                const double wb = ((pu - ua) * (vc - va) - (pv - va) * (uc - ua)) / Q;
                const double wc = 1.0 - wa - wb;
                // Edge texels aside: well inside this triangle only.
                if (wa < 0.02 || wb < 0.02 || wc < 0.02 || seen[std::size_t(row * N + column)])
                    continue;
                // Marked once tested, so a texel covered by two triangles is not counted twice.
                seen[std::size_t(row * N + column)] = true;
                // The weights found in UV space give the matching world point, since both mappings
                // are linear over the triangle.
                const glm::dvec3 point = self.corner + wb * self.e1 + wc * self.e2;
                const int answer = bruteForce(casters, self, point, toSun, 1e-9);
                // Near a caster's edge, rounding alone could decide between lit and dark, so these
                // texels are only counted.
                if (answer < 0)
                {
                    ++unsure;
                    continue;
                }
                ++compared;
                shadowed += answer;
                // The mask drops alpha. A mismatch counts in both directions: a lit texel that
                // should be in shadow, and a black one that should be lit.
                const std::uint32_t texel = map.rgba[std::size_t(row) * std::size_t(N) + std::size_t(column)];
                const bool black = (texel & 0xFFFFFF) == 0;
                wrong += black != (answer == 1);
            }
    }
    // Without these two minimums the test could pass having compared nothing, or having met no
    // shadow. For N = 64, more than 1024 texels must be compared.
    EXPECT_GT(compared, N * N / 4);
    EXPECT_GT(shadowed, 30);
    EXPECT_EQ(wrong, 0) << "of " << compared << " texels (" << shadowed << " in shadow, " << unsure << " unsure)";

    // The sun's light now comes from the lightmaps alone: switched off in the saved scene.
    sun->setEnabled(false);
    ASSERT_TRUE(GX::Scene::save(engine->assetsPath, kScene));
    // Closes the scene and shuts the null back end down before other processes open the same
    // project folder.
    showcase.reset();

    // The Player with the lightmaps: the ground differs from the unbaked picture.
    const std::string bakedShot = (folder->root / "baked.png").string();
    ASSERT_TRUE(runPlayer(folder->program, root, bakedShot));
    const std::string editorBakedShot = (folder->root / "editor-baked.png").string();
    ASSERT_TRUE(runEditor(editor->program, root, folder->root, editorBakedShot));
    const Picture before = decode(unbakedShot, false), after = decode(bakedShot, false);
    // The size runPlayer asks for; the fixed pixel ranges below depend on it.
    ASSERT_EQ(before.width, 640u);
    ASSERT_EQ(after.width, 640u);
    double difference = 0.0;
    // The bottom 100 of the 400 rows, 64000 pixels. The mean change must exceed one luminance step
    // out of 255.
    for (std::uint32_t y = 300; y < 400; ++y)
        for (std::uint32_t x = 0; x < 640; ++x)
            difference += std::abs(double(after.luminance(x, y)) - double(before.luminance(x, y)));
    EXPECT_GT(difference / (640.0 * 100.0), 1.0);
    // With the sun switched off the ground's light is the lightmaps' own:
    // against the same scene without them (ambient light alone), the lit
    // ground is brighter and the baked shadows are not.
    // (Play mode reads the library: the lightmaps' texture caches go too.)
    fs::rename(fs::path(root) / "Assets/Scenes/Showcase/Lightmaps", fs::path(root) / "Assets/Scenes/Showcase/Unused");
    // Without this the next runs could still find the lightmaps in the library although their
    // source folder was renamed.
    fs::remove_all(fs::path(root) / "Library/Scenes/Showcase/Lightmaps");
    const std::string unlitShot = (folder->root / "unlit.png").string();
    ASSERT_TRUE(runPlayer(folder->program, root, unlitShot));
    const std::string editorUnlitShot = (folder->root / "editor-unlit.png").string();
    ASSERT_TRUE(runEditor(editor->program, root, folder->root, editorUnlitShot));
    // NORVA_KEEP_SHOTS names a folder that keeps the pictures for a look.
    if (const char* keep = std::getenv("NORVA_KEEP_SHOTS"))
        for (const std::string& shot : {unbakedShot, bakedShot, unlitShot, editorBakedShot, editorUnlitShot})
            fs::copy_file(shot, fs::path(keep) / fs::path(shot).filename(), fs::copy_options::overwrite_existing);
    const Picture unlit = decode(unlitShot, false);
    ASSERT_EQ(unlit.width, 640u);
    int brighter = 0, same = 0;
    for (std::uint32_t y = 200; y < 300; ++y)
        for (std::uint32_t x = 60; x < 580; ++x)
        {
            // For an ambient value of 100, 116 counts as brighter and 102 as same, while 110
            // counts as neither. A pixel black in both pictures falls in neither group, because
            // both comparisons are strict.
            const float lit = after.luminance(x, y), ambient = unlit.luminance(x, y);
            brighter += lit > ambient * 1.15f;
            same += std::abs(lit - ambient) < ambient * 0.03f;
        }
    // The window holds 520 * 100 = 52000 pixels, so well over a third must be lit by the
    // lightmaps.
    EXPECT_GT(brighter, 20000);
    EXPECT_GT(same, 300) << "no baked shadow on the ground";

    // The Editor's scene view shows the same: lit where the lightmaps are
    // lit, unchanged in their shadows.
    const Picture editorLit = decode(editorBakedShot, false), editorUnlit = decode(editorUnlitShot, false);
    ASSERT_GT(editorLit.width, 0u);
    // The scene view's size is not fixed here, and both pictures are read at the same coordinates,
    // so their sizes must agree.
    ASSERT_EQ(editorLit.width, editorUnlit.width);
    ASSERT_EQ(editorLit.height, editorUnlit.height);
    std::size_t editorBrighter = 0, editorSame = 0;
    for (std::uint32_t y = editorLit.height / 2; y < editorLit.height; ++y)
        for (std::uint32_t x = 0; x < editorLit.width; ++x)
        {
            const float lit = editorLit.luminance(x, y), ambient = editorUnlit.luminance(x, y);
            editorBrighter += lit > ambient * 1.15f;
            editorSame += std::abs(lit - ambient) < ambient * 0.03f;
        }
    // Pixels in the lower half, of which more than a quarter must be brighter: for an 800 by 600
    // picture, over 60000 of 240000.
    const std::size_t half = std::size_t(editorLit.width) * editorLit.height / 2;
    EXPECT_GT(editorBrighter, half / 4);
    EXPECT_GT(editorSame, 100u) << "no baked shadow in the scene view";
}
