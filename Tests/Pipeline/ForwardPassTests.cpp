/*
 * Checks which renderables a forward pass submits, in what order, to which view and with which
 * state, and which light counts as the main one. Probes stand in for real renderables:
 * renderObjects() finds them without being handed a list, and each appends its submission to the
 * fixture's log, which the tests then read. Nothing is drawn, so a placeholder program handle is
 * enough. The log grows across calls, so a test that renders twice clears it in between.
 */
#include "PipelineSupport.h"

#include <glm/gtc/matrix_transform.hpp>

#include "Components/Transform.h"
#include "Renderer/Camera.h"
#include "Renderer/ForwardPasses.h"
#include "Renderer/Light.h"
#include "Renderer/Renderable.h"

using GX::Renderer;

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
        // Constructing a probe is enough for renderObjects() to find it. The log is held by
        // reference and has to outlive the probe, as the fixture's log does for probes local to a
        // test.
        Probe(std::string name, glm::vec3 centre, bool transparent, int queue, std::vector<Submission>& log)
            : name(std::move(name)), centre(centre), transparent(transparent), log(log)
        {
            renderQueue = queue;
        }
        GX::AxisAlignedBox getBounds(bool) override
        {
            return GX::AxisAlignedBox(centre - glm::vec3(0.5f), centre + glm::vec3(0.5f));
        }
        bool isTransparent() override { return transparent; }
        // Keeps visibility tests out of the result: probes sit up to 50 units away while the tests
        // pass identity matrices.
        bool isAlwaysVisible() override { return true; }
        bool isDecal() override { return decal; }
        void onRender(GX::RenderCamera*, int view, std::uint64_t state, gfx::ProgramHandle, int,
                      std::function<void()>) override
        {
            log.push_back({name, view, state});
        }

        std::string name;
        glm::vec3 centre;
        bool transparent;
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
        savedCombine = Renderer::combineProgram;
        // Index 0 counts as a valid handle though no program was loaded. With an invalid one,
        // renderObjects() submits nothing and the logs would stay empty.
        Renderer::combineProgram = gfx::ProgramHandle{0};
    }
    void TearDown() override
    {
        Renderer::combineProgram = savedCombine;
        PipelineTest::TearDown();
    }

    // The camera sits at the origin, so a probe's distance is simply the length of its centre.
    GX::Camera* makeCamera()
    {
        GX::GameObject* object = nullptr;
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
    // Created nearest first, so plain creation order would give the wrong result. By distance, far
    // (20) has to come before near (5), while solid precedes both although it is the farthest at
    // 50. The decal must not appear at all.
    Probe near("near", {0, 0, -5}, true, 0, log);
    Probe solid("solid", {0, 0, -50}, false, 0, log);
    Probe far("far", {0, 0, -20}, true, 0, log);
    Probe decal("decal", {0, 0, -3}, false, 0, log);
    decal.decal = true;
    GX::ForwardPasses::renderObjects(camera, 100, 0, glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f));
    EXPECT_EQ(names(), (std::vector<std::string>{"solid", "far", "near"}));
    for (const Submission& s : log)
    {
        // The base view 100 plus an offset of 204.
        EXPECT_EQ(s.view, 304);
        EXPECT_EQ(s.state, Renderer::stateOpaque);
    }
}

TEST_F(ForwardPassTest, QueuesGoToTheirViews)
{
    GX::Camera* camera = makeCamera();
    Probe water("water", {0, 0, -5}, false, 1, log);
    Probe particles("particles", {0, 0, -5}, false, 2, log);
    struct Case
    {
        int queue;
        const char* name;
        int view;
    };
    // Queue 0 has no probe, so it must submit nothing; that shows the other queues don't leak into
    // it. Queue 1 goes to view 348 and queue 2 to view 304.
    for (const Case& c : {Case{0, nullptr, 0}, Case{1, "water", 100 + 248}, Case{2, "particles", 100 + 204}})
    {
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
    Probe solid("solid", {0, 0, -5}, false, 0, log);
    GX::ForwardPasses::renderObjects(camera, 0, 0, glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].state & GFX_STATE_CULL_MASK, GFX_STATE_CULL_CCW);
    // Only the cull bits may differ from the opaque state, so they are masked out on both sides.
    EXPECT_EQ(log[0].state & ~GFX_STATE_CULL_MASK, Renderer::stateOpaque & ~GFX_STATE_CULL_MASK);

    log.clear();
    // A default constructed handle is invalid. The probe still exists, so the empty log comes from
    // the missing program alone.
    Renderer::combineProgram = gfx::ProgramHandle{};
    GX::ForwardPasses::renderObjects(camera, 0, 0, glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f));
    EXPECT_TRUE(log.empty());
}

TEST_F(ForwardPassTest, MainLightPrefersDirectional)
{
    GX::GameObject* a = nullptr;
    GX::GameObject* b = nullptr;
    GX::GameObject* c = nullptr;
    auto* point = attach<GX::Light>(a);
    point->type = 0;
    auto* directional = attach<GX::Light>(b);
    directional->type = 2;
    auto* spot = attach<GX::Light>(c);
    spot->type = 1;
    EXPECT_EQ(GX::ForwardPasses::getMainLight(), directional);
    // Here the light's object is disabled, further down the light component itself; either must
    // take a light out of the choice. The directional light won although it was attached second.
    b->setEnabled(false);
    EXPECT_EQ(GX::ForwardPasses::getMainLight(), point);
    point->setEnabled(false);
    EXPECT_EQ(GX::ForwardPasses::getMainLight(), spot);
    c->setEnabled(false);
    EXPECT_EQ(GX::ForwardPasses::getMainLight(), nullptr);
}
