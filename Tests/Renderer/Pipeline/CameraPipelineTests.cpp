#include "PipelineSupport.h"

#include <algorithm>
#include <set>

#include <glm/gtc/matrix_transform.hpp>
#include <gfx/Recording.h>

#include "Components/Transform.h"
#include "Renderer/Camera.h"
#include "Renderer/CameraPipeline.h"
#include "Renderer/RenderTexture.h"
#include "Renderer/Renderable.h"

using GX::Renderer;
namespace CP = GX::CameraPipeline;

// Layers let decals that touch the same pixels be drawn one after another, while decals apart from
// each other share a layer. Right and bottom edges are exclusive: x ranges 0 to 10 and 10 to 20
// share no pixel and both get layer 0, whereas 9 to 20 overlaps by one pixel and gets layer 1.
TEST(DecalLayers, EdgesShareALayerOverlapsStack)
{
    using R = CP::Rect;
    struct Case
    {
        const char* what;
        std::vector<R> rects;
        std::vector<int> layers;
    };
    // In the third case the last rectangle, x 8 to 35, overlaps rectangles on layers 0, 1 and 0,
    // so it takes one above the highest, 2. An empty rectangle yields -1 but keeps its slot, so
    // results still match the input by index.
    const Case cases[] = {
        {"touching at an edge", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {0, 0}},
        {"one pixel of overlap", {{0, 0, 10, 10}, {9, 0, 20, 10}}, {0, 1}},
        {"above the highest overlapping layer",
         {{0, 0, 10, 10}, {5, 0, 15, 10}, {30, 0, 40, 10}, {8, 0, 35, 10}},
         {0, 1, 0, 2}},
        {"empty rectangles are dropped", {{5, 5, 5, 10}, {0, 0, 10, 10}}, {-1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CP::assignDecalLayers(c.rects), c.layers) << c.what;
}

TEST(DecalLayers, BudgetWarnsOnce)
{
    // The record of warnings already given outlives a call, so it is cleared first; otherwise an
    // earlier test could have used up the one warning counted here.
    CP::resetWarnings();
    std::vector<std::string> warnings;
    GX::Debug::warningListener = [&](std::string message) { warnings.push_back(message); };
    // Identical rectangles all overlap, so rectangle i needs layer i. Layers 0 to 199 fill the
    // budget of 200, and the last two rectangles get -1.
    const std::vector<CP::Rect> stack(202, CP::Rect{0, 0, 10, 10});
    const std::vector<int> layers = CP::assignDecalLayers(stack);
    EXPECT_EQ(layers[199], 199);
    EXPECT_EQ(layers[200], -1);
    EXPECT_EQ(layers[201], -1);
    // A second pass over the same stack goes over budget again, yet the count below must stay at
    // one.
    CP::assignDecalLayers(stack);
    // The listener holds a reference to the local vector, so it is removed before the vector goes
    // out of scope.
    GX::Debug::warningListener = nullptr;
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(),
                         "Decal overlap pass budget exceeded (200). Reduce overlapping projectors."),
              1);
}

TEST(DecalRect, ProjectedBoundsWithMargin)
{
    const glm::mat4 view = glm::lookAtRH(glm::vec3(0.0f), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
    const glm::mat4 projection = glm::perspectiveRH_ZO(glm::radians(90.0f), 1.0f, 0.1f, 100.0f);
    const glm::mat4 vp = projection * view;
    // A box filling the right half of the view at depth 10 (x from 0 to 10, y from 0 to 10).
    const GX::AxisAlignedBox box(glm::vec3(0, 0, -10), glm::vec3(10, 10, -10));
    // With a 90 degree view, x from 0 to 10 at depth 10 maps to clip 0 to 1, which is pixels 50 to
    // 100. The expected 48 and 52 are pixel 50 widened by a margin of 2, while the outer sides
    // stay clamped to 0 and 100.
    const CP::Rect r = CP::decalRect(box, vp, 100, 100, false);
    EXPECT_EQ(r.left, 48);
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, 52);
    // A corner behind the eye, or a bottom-left origin, covers the whole target.
    const GX::AxisAlignedBox behind(glm::vec3(-1, -1, -5), glm::vec3(1, 1, 5));
    // The view looks down -Z, so the corners at z = 5 lie behind the eye and cannot bound the box
    // on screen. The differing width and height, 100 and 80, would expose swapped axes.
    const CP::Rect whole = CP::decalRect(behind, vp, 100, 80, false);
    EXPECT_EQ(whole.right, 100);
    EXPECT_EQ(whole.bottom, 80);
    // The same box gave a left edge of 48 with this flag off; here it must give 0.
    const CP::Rect flipped = CP::decalRect(box, vp, 100, 80, true);
    EXPECT_EQ(flipped.left, 0);
    EXPECT_EQ(flipped.right, 100);
}

// Fixture with one camera on a 320 by 240 screen and a test program in each full-screen pass slot
// the tests rely on. A test may change those slots or the size freely, since TearDown restores
// them.
class CameraPipelineTest : public PipelineTest
{
protected:
    struct Saved
    {
        // Only field is a pointer, to the renderer's own slot; value is a copy of the handle that
        // was there before the test.
        gfx::ProgramHandle *field, value;
    };
    std::vector<Saved> saved;
    GX::Camera* camera = nullptr;
    std::int32_t savedWidth = 0, savedHeight = 0;

    void SetUp() override
    {
        PipelineTest::SetUp();
        savedWidth = Renderer::width;
        savedHeight = Renderer::height;
        Renderer::width = 320;
        Renderer::height = 240;
        for (gfx::ProgramHandle* field :
             {&Renderer::programs.combine, &Renderer::programs.backBuffer, &Renderer::programs.reflection,
              &Renderer::programs.presentation, &Renderer::programs.bloom, &Renderer::programs.fxaa,
              &Renderer::programs.final})
        {
            // The old handle has to be stored before the slot is overwritten, or TearDown would
            // restore the test program.
            saved.push_back({field, *field});
            *field = testProgram();
        }
        GX::GameObject* object = nullptr;
        camera = attach<GX::Camera>(object);
        CP::resetWarnings();
    }

    void TearDown() override
    {
        // Bloom targets are looked up by camera, so they are released before the engine is
        // cleared.
        CP::releaseBloomTargets(camera);
        GX::Engine::getSingleton()->clear();
        for (const Saved& s : saved)
            *s.field = s.value;
        Renderer::width = savedWidth;
        Renderer::height = savedHeight;
        PipelineTest::TearDown();
    }

    // Submits what has been rendered since the last submit and returns the recording of it. It is
    // returned by reference, so a test that compares two frames copies it.
    const gfx::recording::RecordedFrame& frame()
    {
        gfx::frame();
        return gfx::recording::lastFrame();
    }

    // Collects the views that received at least one draw; a view that was only set up or cleared
    // does not appear.
    static std::set<int> drawnViews(const gfx::recording::RecordedFrame& f)
    {
        std::set<int> views;
        for (const auto& draw : f.draws)
            views.insert(draw.view);
        return views;
    }

    // Returns the first draw recorded in the view, or null if there is none. The pointer leads
    // into f, so it is valid only while f stays alive and unchanged.
    static const gfx::recording::RecordedDraw* drawAt(const gfx::recording::RecordedFrame& f, int view)
    {
        for (const auto& draw : f.draws)
            if (draw.view == view)
                return &draw;
        return nullptr;
    }
};

TEST_F(CameraPipelineTest, SeventhCameraIsSkippedWithOneWarning)
{
    for (int frameIndex = 0; frameIndex < 2; ++frameIndex)
    {
        // One camera stands in for seven by rendering at seven view bases, 0 to 1824 in steps of
        // 304. The sixth block, from 1520, must still reach its output pass; the seventh must draw
        // nothing there. Two frames mean two skips but a single warning.
        for (int block = 0; block < 7; ++block)
            CP::renderFrame(camera, block * Renderer::viewsPerCamera);
        const std::set<int> views = drawnViews(frame());
        EXPECT_TRUE(views.count(1520 + 32 + CP::Output));
        EXPECT_FALSE(views.count(1824 + 32 + CP::Output));
    }
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "Camera view budget exceeded; camera skipped."), 1);
}

TEST_F(CameraPipelineTest, SeventhCameraOfTheRendererLoopIsSkippedWithOneWarning)
{
    // Seven game cameras drawn by the renderer's own camera loop, frame after frame.
    std::vector<GX::Camera*> all{camera};
    for (int depth = 1; depth < 7; ++depth)
    {
        GX::GameObject* object = nullptr;
        all.push_back(attach<GX::Camera>(object));
        all.back()->setDepth(depth);
    }
    for (int frameIndex = 0; frameIndex < 3; ++frameIndex)
    {
        Renderer::sortCameras();
        Renderer::renderCameras();
        const std::set<int> views = drawnViews(frame());
        for (int block = 0; block < 6; ++block)
            EXPECT_TRUE(views.count(block * Renderer::viewsPerCamera + 32 + CP::Output)) << block;
        // 1824 is 6 times 304, the first view of a seventh block, so no draw at all may land at or
        // beyond it.
        EXPECT_TRUE(std::none_of(views.begin(), views.end(), [](int view) { return view >= 1824; }));
    }
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "Camera view budget exceeded; camera skipped."), 1);
    // TearDown releases bloom targets for the fixture's camera alone, so the six cameras added
    // here are handled in the test.
    for (GX::Camera* each : all)
        CP::releaseBloomTargets(each);
}

TEST_F(CameraPipelineTest, GpuMemoryIsCountedInMillionsOfBytes)
{
    // 4096 x 4096 RGBA8 is 67.1 million bytes, 64 MiB: the two units differ.
    const gfx::TextureHandle big =
        gfx::createTexture2D(4096, 4096, false, 1, gfx::TextureFormat::RGBA8, GFX_TEXTURE_RT);
    ASSERT_TRUE(gfx::isValid(big));
    CP::renderFrame(camera, 0);
    frame();
    const gfx::Stats* stats = gfx::getStats();
    ASSERT_NE(stats, nullptr);
    // The sum is taken before the texture is destroyed, so it still includes the 67,108,864 bytes.
    const std::int64_t bytes = stats->textureMemoryUsed + stats->rtMemoryUsed;
    gfx::destroy(big);
    EXPECT_GE(bytes, 4096 * 4096 * 4);
    EXPECT_EQ(Renderer::stats.gpuMemoryUsedMB, bytes / 1000000);
    // Integer division makes the texture alone 67 in millions of bytes but 64 in MiB, so this
    // strict comparison fails if the renderer divides by 1024 * 1024.
    EXPECT_GT(Renderer::stats.gpuMemoryUsedMB, bytes / (1024 * 1024));
}

TEST_F(CameraPipelineTest, BloomTargetsGoWithTheCameraTargets)
{
    GX::ProjectSettings& s = GX::ProjectSettings::global();
    s.bloom = true;
    // The intensity must be above zero: at zero the bloom passes are skipped even with bloom on,
    // and there would be no targets to test.
    s.bloomIntensity = 0.5f;
    CP::renderFrame(camera, 0);
    frame();
    ASSERT_NE(CP::bloomTargets(camera)[0], nullptr);
    camera->destroyRenderTargets();
    EXPECT_EQ(CP::bloomTargets(camera)[0], nullptr);
}

TEST_F(CameraPipelineTest, ReflectionsFollowTheProjectSetting)
{
    // First pass view inside a camera's block. With a block base of 0, pass P draws in view 32 +
    // P.
    const int B = 32;
    // Without reflections nothing reads the scene copy, so neither it nor its target is made.
    GX::ProjectSettings::global().ssr = false;
    // Starts from no targets, so a scene copy target found after the frame could only have been
    // made by that frame.
    camera->destroyRenderTargets();
    CP::renderFrame(camera, 0);
    std::set<int> views = drawnViews(frame());
    EXPECT_FALSE(views.count(B + CP::SceneCopy));
    EXPECT_FALSE(views.count(B + CP::Reflections));
    EXPECT_FALSE(views.count(B + CP::SceneCopyAgain));
    ASSERT_NE(camera->sceneTarget, nullptr);
    EXPECT_EQ(camera->sceneCopyTarget, nullptr);
    EXPECT_TRUE(camera->renderTargetsFit());

    // The first copy makes its target, at the scene target's size, and keeps it.
    GX::ProjectSettings::global().ssr = true;
    CP::renderFrame(camera, 0);
    views = drawnViews(frame());
    EXPECT_TRUE(views.count(B + CP::SceneCopy));
    EXPECT_TRUE(views.count(B + CP::Reflections));
    EXPECT_TRUE(views.count(B + CP::SceneCopyAgain));
    ASSERT_NE(camera->sceneCopyTarget, nullptr);
    EXPECT_TRUE(camera->sceneCopyTarget->isValid());
    EXPECT_EQ(camera->sceneCopyTarget->width, camera->sceneTarget->width);
    EXPECT_EQ(camera->sceneCopyTarget->height, camera->sceneTarget->height);
    // The handle is kept to show that the next frame reuses the target: a remade one could have
    // the right size and still differ here.
    const gfx::FrameBufferHandle copyBuffer = camera->sceneCopyTarget->frameBuffer;
    CP::renderFrame(camera, 0);
    frame();
    EXPECT_EQ(camera->sceneCopyTarget->frameBuffer.idx, copyBuffer.idx);
    EXPECT_TRUE(camera->renderTargetsFit());

    // Without the back-buffer program there is no copy and so no reflection.
    Renderer::programs.backBuffer = gfx::ProgramHandle{};
    CP::renderFrame(camera, 0);
    views = drawnViews(frame());
    // The copy target from the earlier frames may still exist, so the check looks at the drawn
    // views instead of the pointer. TearDown puts the program back.
    EXPECT_FALSE(views.count(B + CP::SceneCopy));
    EXPECT_FALSE(views.count(B + CP::Reflections));
}

TEST_F(CameraPipelineTest, BloomIntensityZeroUsesTheSourceAsBloomMap)
{
    const int B = 32;
    GX::ProjectSettings& s = GX::ProjectSettings::global();
    s.bloom = true;
    struct Case
    {
        float intensity;
        bool bloomRuns;
    };
    // Bloom stays enabled in both cases and only the intensity changes, so zero intensity by
    // itself has to stop the passes.
    for (const Case& c : {Case{0.0f, false}, Case{0.5f, true}})
    {
        s.bloomIntensity = c.intensity;
        CP::renderFrame(camera, 0);
        const auto& f = frame();
        const std::set<int> views = drawnViews(f);
        EXPECT_EQ(views.count(B + CP::FirstBloom), c.bloomRuns ? 1u : 0u) << c.intensity;
        const auto* presentation = drawAt(f, B + CP::Presentation);
        ASSERT_NE(presentation, nullptr);
        const auto bloomMap = std::find_if(presentation->textures.begin(), presentation->textures.end(),
                                           [](const auto& t) { return t.stage == 2; });
        ASSERT_NE(bloomMap, presentation->textures.end());
        // Texture stage 2 of the presentation is the bloom map. It is bound even when bloom is
        // skipped, and then holds the scene colour; bloom targets are looked up only in the case
        // where the passes ran.
        const gfx::TextureHandle expected =
            c.bloomRuns ? CP::bloomTargets(camera)[2]->colorHandle : camera->sceneTarget->color;
        EXPECT_EQ(bloomMap->texture, expected) << c.intensity;
        ASSERT_TRUE(presentation->uniforms.count("u_bloomParams"));
        // The third component carries the intensity to the presentation, including the zero.
        EXPECT_FLOAT_EQ(presentation->uniforms.at("u_bloomParams")[2], c.intensity);
    }
}

TEST_F(CameraPipelineTest, SeventeenthBlitIsRefused)
{
    // Lends out views for a camera whose first pass view is 32. Each acquire returns the next one,
    // from 32 + FirstBlit upwards, until 16 are taken; after that it logs an error and returns -1.
    CP::BlitViews::publish(camera, 32);
    std::vector<int> views;
    for (int i = 0; i < 17; ++i)
        views.push_back(CP::BlitViews::acquire());
    CP::BlitViews::withdraw();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(views[std::size_t(i)], 32 + CP::FirstBlit + i);
    EXPECT_EQ(views[16], -1);
    EXPECT_TRUE(logged(errors, "Graphics.Blit exceeded the 16 calls per camera frame limit"));
    EXPECT_EQ(CP::BlitViews::acquire(), -1);  // nothing published
}

TEST_F(CameraPipelineTest, ImageEffectsDrawThroughLentViews)
{
    const int B = 32;
    GX::RenderTexture destination(64, 64);
    std::vector<int> views;
    // Called from within renderFrame, which publishes the blit views beforehand and withdraws them
    // afterwards: the current camera is set in here and null once the frame is done.
    CP::imageEffects = [&](GX::Camera* current) {
        EXPECT_EQ(current, camera);
        EXPECT_EQ(CP::BlitViews::current(), camera);
        for (int i = 0; i < 17; ++i)
        {
            const int view = CP::BlitViews::acquire();
            views.push_back(view);
            if (view >= 0)
                CP::BlitViews::destination = &destination;
        }
    };
    CP::renderFrame(camera, 0);
    // The callback captures locals by reference, so it must not stay installed after the test.
    CP::imageEffects = nullptr;
    const auto& f = frame();
    EXPECT_EQ(CP::BlitViews::current(), nullptr);
    ASSERT_EQ(views.size(), 17u);
    EXPECT_EQ(views[0], B + CP::FirstBlit);
    EXPECT_EQ(views[15], B + CP::FirstBlit + 15);
    EXPECT_EQ(views[16], -1);
    EXPECT_TRUE(logged(errors, "Graphics.Blit exceeded the 16 calls per camera frame limit"));
    // The presentation reads the last blit's destination.
    const auto* presentation = drawAt(f, B + CP::Presentation);
    ASSERT_NE(presentation, nullptr);
    // Stage 0 is the presentation's source. No blit here draws anything, so finding the
    // destination's texture proves that the pipeline follows the destination pointer.
    const auto source = std::find_if(presentation->textures.begin(), presentation->textures.end(),
                                     [](const auto& t) { return t.stage == 0; });
    ASSERT_NE(source, presentation->textures.end());
    EXPECT_EQ(source->texture, destination.colorHandle);
}

namespace
{
    // A decal whose bounds are a box at x in [x0, x1] in front of the camera.
    class DecalProbe : public GX::Renderable
    {
    public:
        // The log is held by reference and must outlive the probe.
        DecalProbe(float x0, float x1, std::vector<std::pair<int, int>>& log, int id) : x0(x0), x1(x1), log(log), id(id)
        {
        }
        GX::AxisAlignedBox getBounds(bool) override
        {
            return GX::AxisAlignedBox(glm::vec3(x0, -1.0f, 9.0f), glm::vec3(x1, 1.0f, 11.0f));
        }
        bool isTransparent() override { return false; }
        bool isAlwaysVisible() override { return true; }
        bool isDecal() override { return true; }
        void onRender(GX::RenderCamera*, int view, std::uint64_t, gfx::ProgramHandle, GX::RenderPath,
                      std::function<void()>) override
        {
            // Draws nothing; it notes which decal was asked to render in which view, so the log
            // shows both the layer and the order.
            log.emplace_back(id, view);
        }
        float x0, x1;
        std::vector<std::pair<int, int>>& log;
        int id;
    };
}

TEST_F(CameraPipelineTest, OverlappingDecalsGoToLaterLayers)
{
    const int B = 32;
    std::vector<std::pair<int, int>> log;
    // The camera looks along +Z from the origin: decals 0 and 1 overlap, 2 lies apart.
    // Without decals the camera holds no ping-pong groups; the first decal layer makes them.
    CP::renderFrame(camera, 0);
    frame();
    EXPECT_FALSE(gfx::isValid(camera->decalBuffers[0]));
    EXPECT_FALSE(gfx::isValid(camera->decalBuffers[1]));
    EXPECT_TRUE(camera->areRenderTargetsValid());
    // Constructing the probes is enough for the next frame to draw them, so they are made after
    // the frame that must have no decals. In x, decals 0 and 1 share the range 0 to 1, while decal
    // 2 ends at -6.
    DecalProbe a(-1.0f, 1.0f, log, 0), b(0.0f, 2.0f, log, 1), c(-8.0f, -6.0f, log, 2);
    CP::renderFrame(camera, 0);
    EXPECT_TRUE(gfx::isValid(camera->decalBuffers[0]));
    EXPECT_TRUE(gfx::isValid(camera->decalBuffers[1]));
    EXPECT_TRUE(camera->areRenderTargetsValid());
    const auto& f = frame();
    // Decal 2 shares the first layer; decal 1 overlaps decal 0 and goes to the next.
    EXPECT_EQ(log, (std::vector<std::pair<int, int>>{{0, B + 2}, {2, B + 2}, {1, B + 3}}));
    // The layers write the two ping-pong groups in turn.
    for (const auto& view : f.views)
    {
        // Layer L draws in view B + 2 + L, so these two views are layers 0 and 1.
        if (view.id == B + 2)
        {
            EXPECT_EQ(view.frameBuffer, camera->decalBuffers[0]);
        }
        if (view.id == B + 3)
        {
            EXPECT_EQ(view.frameBuffer, camera->decalBuffers[1]);
        }
    }
}

TEST_F(CameraPipelineTest, EditorAndGameCamerasEndDifferently)
{
    const int B = 32;
    std::vector<std::pair<int, int>> calls;  // view, camera's first pass view
    // One callback serves both cameras and must run once per frame: in the forward view for the
    // game camera, in the editor overlay view for the editor camera.
    const std::string id = Renderer::addRenderCallback(
        [&](int view, int, int passBase, GX::RenderCamera*) { calls.emplace_back(view, passBase); }, 0);
    camera->clearColor = glm::vec4(0.5f, 0.25f, 1.0f, 1.0f);

    CP::renderFrame(camera, 0);
    // Taken as a copy. Assigning the second frame to f replaces its draws, so output has to be
    // looked up again before it is used.
    auto f = frame();
    const auto* output = drawAt(f, B + CP::Output);
    ASSERT_NE(output, nullptr);
    // The game camera blends its output over what is already in the target; the editor camera's
    // output uses the full-screen state with depth instead.
    EXPECT_EQ(output->state, GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_BLEND_ALPHA);

    camera->editorCamera = true;
    CP::renderFrame(camera, 0);
    f = frame();
    output = drawAt(f, B + CP::Output);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->state, Renderer::stateFullscreenDepth);
    // The buffer check runs only if the outline view was recorded, so without this flag a missing
    // view would pass unnoticed.
    bool outlineSeen = false;
    for (const auto& view : f.views)
    {
        if (view.id == B + CP::Outline)
        {
            outlineSeen = true;
            EXPECT_EQ(view.frameBuffer, camera->outlineBuffer);
        }
        if (view.id == B + CP::Output)
        {
            // The editor's output clears to the raw clear colour, packed red first.
            EXPECT_EQ(view.clearRgba, Renderer::packColor(camera->clearColor));
        }
    }
    EXPECT_TRUE(outlineSeen);
    // Removed before the test ends, because the callback writes into the local calls vector.
    Renderer::removeRenderCallback(id);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{B + CP::Forward, B}, {B + CP::EditorOverlay, B}}));
}
