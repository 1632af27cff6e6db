/*
 * Runs the forward passes against the recording back end and checks what reaches it: which
 * renderables are submitted, in what order, to which view and with what state. Probe objects stand
 * in for real renderables and append to a log owned by the fixture, so a test creates a camera and
 * probes, calls renderObjects and then reads the log. The light test checks which light is picked
 * as others are disabled. The uniform tests take another path: they set uniforms, submit one
 * fullscreen draw and read the values back from the recorded frame.
 */
#include "PipelineSupport.h"

#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "Components/Transform.h"
#include "Renderer/Camera.h"
#include "Renderer/ForwardPasses.h"
#include "Renderer/Light.h"
#include "Renderer/Primitives.h"
#include <gfx/Recording.h>
#include "Renderer/Renderable.h"

using GX::Renderer;
using Q = GX::RenderQueue;

namespace
{
    struct Submission
    {
        std::string name;
        int view;
        std::uint64_t state;
    };

    // A renderable that records its submissions.
    class Probe : public GX::Renderable
    {
    public:
        // The log is held by reference and must outlive the probe; the fixture's member does,
        // since the probes are locals of a test body. No test hands a probe to renderObjects, so
        // constructing one is enough for the pass to find it.
        Probe(std::string name, glm::vec3 centre, bool transparent, GX::RenderQueue queue,
              std::vector<Submission>& log)
            : name(std::move(name)), centre(centre), transparent(transparent), log(log)
        {
            // Assigned in the body because the queue is a member of the base class, which this
            // initialiser list cannot name.
            renderQueue = queue;
        }
        GX::AxisAlignedBox getBounds(bool) override
        {
            return GX::AxisAlignedBox(centre - glm::vec3(0.5f), centre + glm::vec3(0.5f));
        }
        bool isTransparent() override { return transparent; }
        // The tests pass identity matrices, under which centres at z -3 to -50 lie outside the
        // clip volume, so the probe answers true here instead of depending on its bounds.
        bool isAlwaysVisible() override { return true; }
        bool isDecal() override { return decal; }
        void onRender(GX::RenderCamera*, int view, std::uint64_t state, gfx::ProgramHandle, GX::RenderPath,
                      std::function<void()>) override
        {
            log.push_back({name, view, state});
        }

        std::string name;
        glm::vec3 centre;
        bool transparent;
        // Not a constructor argument: a test sets it on the finished probe before rendering.
        bool decal = false;
        std::vector<Submission>& log;
    };
}

class ForwardPassTest : public PipelineTest
{
protected:
    gfx::ProgramHandle savedCombine;
    std::vector<Submission> log;

    void SetUp() override
    {
        PipelineTest::SetUp();
        savedCombine = Renderer::programs.combine;
        // Index 0 differs from a default-constructed handle, with which renderObjects submits
        // nothing. Without this line the logs could stay empty; the old handle is static state and
        // goes back in TearDown.
        Renderer::programs.combine = gfx::ProgramHandle{0};
    }
    void TearDown() override
    {
        Renderer::programs.combine = savedCombine;
        PipelineTest::TearDown();
    }

    GX::Camera* makeCamera()
    {
        GX::GameObject* object = nullptr;
        // attach fills in the object pointer through its argument, which is why it can be
        // dereferenced on the next line.
        auto* camera = attach<GX::Camera>(object);
        object->getTransform()->setPosition(glm::vec3(0.0f));
        return camera;
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const Submission& s : log)
            out.push_back(s.name);
        return out;
    }
};

TEST_F(ForwardPassTest, TransparentAfterOpaqueFarthestFirst)
{
    GX::Camera* camera = makeCamera();
    Probe near("near", {0, 0, -5}, true, Q::Ordinary, log);
    Probe solid("solid", {0, 0, -50}, false, Q::Ordinary, log);
    Probe far("far", {0, 0, -20}, true, Q::Ordinary, log);
    Probe decal("decal", {0, 0, -3}, false, Q::Ordinary, log);
    decal.decal = true;
    // The probes were created as near, solid, far, so creation order cannot give the expected
    // result. The opaque one comes first although it is farthest (50), then the transparent ones
    // from 20 to 5. The decal is not submitted at all. The view is the base plus 204: 100 + 204 =
    // 304.
    GX::ForwardPasses::renderObjects(camera, 100, Q::Ordinary, glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f));
    EXPECT_EQ(names(), (std::vector<std::string>{"solid", "far", "near"}));
    for (const Submission& s : log)
    {
        EXPECT_EQ(s.view, 304);
        EXPECT_EQ(s.state, Renderer::stateOpaque);
    }
}

TEST_F(ForwardPassTest, QueuesGoToTheirViews)
{
    GX::Camera* camera = makeCamera();
    Probe water("water", {0, 0, -5}, false, Q::Water, log);
    Probe particles("particles", {0, 0, -5}, false, Q::Particles, log);
    struct Case
    {
        GX::RenderQueue queue;
        const char* name;
        int view;
    };
    // No probe is in the ordinary queue, so that case expects an empty log and its view of 0 is
    // never compared. Water lands in view 348 and particles in 304.
    for (const Case& c : {Case{Q::Ordinary, nullptr, 0}, Case{Q::Water, "water", 100 + 248},
                          Case{Q::Particles, "particles", 100 + 204}})
    {
        // The cases share one log, so entries from the previous case would break the size check
        // below.
        log.clear();
        GX::ForwardPasses::renderObjects(camera, 100, c.queue, glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f));
        if (!c.name)
        {
            EXPECT_TRUE(log.empty());
            continue;
        }
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].name, c.name);
        EXPECT_EQ(log[0].view, c.view);
    }
}

TEST_F(ForwardPassTest, InvertedCullingAndMissingCombineProgram)
{
    GX::Camera* camera = makeCamera();
    camera->invertCulling = true;
    Probe solid("solid", {0, 0, -5}, false, Q::Ordinary, log);
    GX::ForwardPasses::renderObjects(camera, 0, Q::Ordinary, glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f));
    ASSERT_EQ(log.size(), 1u);
    // Inverted culling may change the cull bits and nothing else, so the state is compared in two
    // halves, inside and outside the mask.
    EXPECT_EQ(log[0].state & GFX_STATE_CULL_MASK, GFX_STATE_CULL_CCW);
    EXPECT_EQ(log[0].state & ~GFX_STATE_CULL_MASK, Renderer::stateOpaque & ~GFX_STATE_CULL_MASK);

    log.clear();
    // The same probe and camera were drawn a moment ago, so the empty log can only come from the
    // invalid program handle.
    Renderer::programs.combine = gfx::ProgramHandle{};
    GX::ForwardPasses::renderObjects(camera, 0, Q::Ordinary, glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f));
    EXPECT_TRUE(log.empty());
}

TEST_F(ForwardPassTest, MainLightPrefersDirectional)
{
    GX::GameObject* a = nullptr;
    GX::GameObject* b = nullptr;
    GX::GameObject* c = nullptr;
    auto* point = attach<GX::Light>(a);
    point->type = GX::LightType::Point;
    auto* directional = attach<GX::Light>(b);
    directional->type = GX::LightType::Directional;
    auto* spot = attach<GX::Light>(c);
    spot->type = GX::LightType::Spot;
    // The directional light wins although the point light was attached first. Switching off the
    // winner each time walks through point, spot and finally null. Both ways of disabling count:
    // through the game object (b, c) and on the light itself (point).
    EXPECT_EQ(GX::ForwardPasses::getMainLight(), directional);
    b->setEnabled(false);
    EXPECT_EQ(GX::ForwardPasses::getMainLight(), point);
    point->setEnabled(false);
    EXPECT_EQ(GX::ForwardPasses::getMainLight(), spot);
    c->setEnabled(false);
    EXPECT_EQ(GX::ForwardPasses::getMainLight(), nullptr);
}

namespace
{
    // The uniform values one draw sees after `setUp`.
    std::map<std::string, std::vector<float>> uniformsSeen(const std::function<void()>& setUp)
    {
        // The values must be set before the submit, since the draw records the uniforms in force
        // at that moment. The result is a copy of the first draw's map, so it stays usable after
        // the next frame; it is empty when nothing was drawn.
        setUp();
        EXPECT_TRUE(GX::Primitives::setFullscreenQuad());
        gfx::submit(7, testProgram());
        gfx::frame();
        const auto& draws = gfx::recording::lastFrame().draws;
        return draws.empty() ? std::map<std::string, std::vector<float>>{} : draws[0].uniforms;
    }
}

TEST_F(ForwardPassTest, CameraUniformsWithAndWithoutCamera)
{
    GX::Camera* camera = makeCamera();
    camera->getTransform()->setPosition(glm::vec3(1.0f, 2.0f, 3.0f));
    GX::ProjectSettings& s = GX::ProjectSettings::global();
    s.ssao = true;
    s.aoSamples = 32;
    Renderer::fog.enabled = true;

    auto seen = uniformsSeen([&] { GX::ForwardPasses::setCameraUniforms(camera); });
    // Stops the test if the name is absent: operator[] would insert an empty vector, and reading
    // its element 3 would be out of range.
    ASSERT_TRUE(seen.count("u_ssaoParams"));
    EXPECT_FLOAT_EQ(seen["u_ssaoParams"][3], 32.0f);
    EXPECT_EQ(seen["u_camPos"], (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
    EXPECT_FLOAT_EQ(seen["u_rtOrigin"][0], 1.0f);  // top-left origin
    EXPECT_FLOAT_EQ(seen["u_clearColor"][3], 1.0f);  // no sky material
    EXPECT_FLOAT_EQ(seen["u_fogEnabled"][0], 1.0f);

    // The settings still ask for 32 samples with ssao on, so the zero comes from the null camera.
    seen = uniformsSeen([] { GX::ForwardPasses::setCameraUniforms(nullptr); });
    EXPECT_FLOAT_EQ(seen["u_ssaoParams"][3], 0.0f);

    // Fog is still enabled in the renderer here, which shows that the preview values override it.
    seen = uniformsSeen([] { GX::ForwardPasses::setPreviewUniforms(); });
    EXPECT_EQ(seen["u_fogEnabled"], (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(seen["u_ambientColor"], (std::vector<float>{0.6f, 0.6f, 0.6f, 1.0f}));
    EXPECT_EQ(seen["u_giParams"], (std::vector<float>{0, 0, 0, 0}));
    Renderer::fog.enabled = false;
}

TEST_F(ForwardPassTest, ViewUniformsFromMatrices)
{
    const glm::vec3 eye(0.0f, 5.0f, 10.0f);
    // Eye and target share x and height, so the viewing direction is exactly (0, 0, -1).
    const glm::mat4 view = glm::lookAtRH(eye, glm::vec3(0.0f, 5.0f, 0.0f), glm::vec3(0, 1, 0));
    auto seen = uniformsSeen([&] {
        GX::ForwardPasses::setViewUniforms(view, glm::mat4(1.0f), eye, 512, 256);
    });
    EXPECT_EQ(seen["u_camPos"], (std::vector<float>{0.0f, 5.0f, 10.0f, 0.0f}));
    // Minus the third column of the inverse view: the viewing direction.
    ASSERT_EQ(seen["u_camDir"].size(), 4u);
    EXPECT_NEAR(seen["u_camDir"][2], -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(seen["u_screenParams"][0], 512.0f);
    EXPECT_FLOAT_EQ(seen["u_screenParams"][1], 256.0f);
}
