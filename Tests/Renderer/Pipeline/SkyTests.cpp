/*
 * Draws the sky through the recording back end and checks which draws and views come out. The
 * fixture assembles a one-pass shader and a material in memory and installs the material as
 * Environment::skyMaterial. skyDraws submits the sky, ends the frame and returns what was
 * recorded; the tests vary the camera's clear flags, the sky model or the material around it. The
 * last test runs the whole cubemap capture with its frame end hooked. Because sky settings are
 * static, TearDown puts them back.
 */
#include "PipelineSupport.h"

#include <algorithm>
#include <cstring>

#include <gfx/Recording.h>

#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Renderer/Camera.h"
#include "Renderer/Environment.h"
#include "Renderer/ForwardPasses.h"

using GX::Renderer;

// A sky material whose shader has one pass with a program for its define set.
class SkyTest : public PipelineTest
{
protected:
    GX::Shader* shader = nullptr;
    GX::Material* sky = nullptr;
    // The sky model is static renderer state, so the value found at the start is kept here and
    // restored after the case.
    GX::SkyModel savedSkyModel = GX::SkyModel::Box;

    void SetUp() override
    {
        PipelineTest::SetUp();
        savedSkyModel = Renderer::sky.model;
        shader = GX::Shader::create("memory/", "Sky.shader");
        shader->load();
        auto* pass = new GX::Shader::Pass();
        GX::Shader::PassProgram program;
        // Only the handle is borrowed from the fixture's test program; TearDown takes it out again
        // before the shader is deleted.
        program.program = testProgram().idx;
        pass->programs.push_back(program);
        shader->passes.push_back(pass);
        sky = GX::Material::create("memory/", "Sky.material");
        sky->shader = shader;
        sky->definesHash = 0;
        // Set by hand because nothing is read from disk, and an unloaded material draws nothing.
        sky->loaded = true;
        GX::Environment::skyMaterial = sky;
        // Ends the frame that setup ran in, so the first recorded frame a test reads holds only
        // its own draws.
        gfx::frame();
    }

    void TearDown() override
    {
        // The global pointer is cleared before the material it points to is deleted.
        GX::Environment::skyMaterial = nullptr;
        Renderer::sky.model = savedSkyModel;
        for (GX::Shader::Pass* pass : shader->passes)
            for (GX::Shader::PassProgram& program : pass->programs)
                program.program = 0xFFFF;  // the test program outlives the case
        delete sky;
        delete shader;
        PipelineTest::TearDown();
    }

    std::vector<gfx::recording::RecordedDraw> skyDraws(GX::Camera* camera)
    {
        // View 40 is the number the first test expects back. The frame has to end before lastFrame
        // can show the draw, and returning the list by value lets a test hold two results side by
        // side.
        GX::ForwardPasses::renderSkybox(40, camera, glm::mat4(1.0f), {});
        gfx::frame();
        return gfx::recording::lastFrame().draws;
    }
};

TEST_F(SkyTest, DrawnOnlyForCamerasThatClearToTheSky)
{
    GX::GameObject* object = nullptr;
    auto* camera = attach<GX::Camera>(object);
    struct Case
    {
        GX::ClearFlags clearFlags;
        std::size_t draws;
    };
    for (const Case& c : {Case{GX::ClearFlags::Skybox, 1}, Case{GX::ClearFlags::SolidColor, 0},
                          Case{GX::ClearFlags::DepthOnly, 0}, Case{GX::ClearFlags::DontClear, 0}})
    {
        camera->clearFlags = c.clearFlags;
        EXPECT_EQ(skyDraws(camera).size(), c.draws) << "clear flags " << GX::toInt(c.clearFlags);
    }
    // The GI capture draws without a camera.
    const auto draws = skyDraws(nullptr);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].view, 40);
    // The expected state is computed from the sky shader's own pass, so the draw has to use that
    // pass's settings.
    EXPECT_EQ(draws[0].state, GX::Shader::Pass::getRenderState(&shader->passes[0]->programs[0], 0xf));
}

TEST_F(SkyTest, CubeOrSphereBySkyModel)
{
    Renderer::sky.model = GX::SkyModel::Box;
    const auto cube = skyDraws(nullptr);
    Renderer::sky.model = GX::SkyModel::Sphere;
    const auto sphere = skyDraws(nullptr);
    ASSERT_EQ(cube.size(), 1u);
    ASSERT_EQ(sphere.size(), 1u);
    // Six faces of two triangles make 6 x 2 x 3 = 36 indices. The sphere is only required to have
    // more, which leaves its tessellation free to change.
    EXPECT_EQ(cube[0].numIndices, 36u);
    EXPECT_GT(sphere[0].numIndices, cube[0].numIndices);
}

TEST_F(SkyTest, MissingOrUnloadedMaterialDrawsNothing)
{
    sky->loaded = false;
    EXPECT_TRUE(skyDraws(nullptr).empty());
    // Restored before the pointer is cleared, so the second check depends on the missing material
    // alone.
    sky->loaded = true;
    GX::Environment::skyMaterial = nullptr;
    EXPECT_TRUE(skyDraws(nullptr).empty());
}

TEST_F(SkyTest, TheCaptureDrawsTheSkyIntoEachFaceInOneFrame)
{
    const gfx::ProgramHandle savedFilter = Renderer::programs.environmentFilter;
    // An invalid filter program keeps filter draws out of the recording, which leaves the six sky
    // draws to be counted.
    Renderer::programs.environmentFilter = gfx::ProgramHandle{};
    std::vector<gfx::recording::RecordedFrame> frames;
    // Stands in for the renderer's frame end and stores each finished frame, so frames.size()
    // counts how many the capture used.
    GX::Environment::frameEnd = [&frames] {
        gfx::frame();
        frames.push_back(gfx::recording::lastFrame());
    };
    GX::Environment::updateRealtimeGI();
    // The hook above refers to the local vector, so it must be replaced before this test returns.
    GX::Environment::frameEnd = [] { Renderer::endFrame(); };
    Renderer::programs.environmentFilter = savedFilter;

    ASSERT_EQ(frames.size(), 1u);
    const auto& frame = frames[0];
    ASSERT_EQ(frame.draws.size(), 6u);
    for (int face = 0; face < 6; ++face)
    {
        // Faces take consecutive view ids from captureView, and draw number n must belong to face
        // n.
        const gfx::ViewId id = gfx::ViewId(GX::Environment::captureView + face);
        EXPECT_EQ(frame.draws[std::size_t(face)].view, id);
        const auto view = std::find_if(frame.views.begin(), frame.views.end(),
                                       [id](const gfx::recording::RecordedView& v) { return v.id == id; });
        ASSERT_NE(view, frame.views.end()) << "face " << face;
        const glm::mat4 expected = GX::Environment::faceView(face);
        // Compared bit for bit, without tolerance: the recorded matrix must be exactly what
        // faceView returns.
        EXPECT_EQ(std::memcmp(view->view, &expected[0][0], sizeof(view->view)), 0) << "face " << face;
        // Each face renders into a frame buffer of its own.
        for (int other = 0; other < face; ++other)
        {
            // Compares each face with those before it, 15 pairs in all. All six are drawn in one
            // frame, so a shared buffer would let a later face replace an earlier one.
            const gfx::ViewId otherId = gfx::ViewId(GX::Environment::captureView + other);
            const auto before = std::find_if(frame.views.begin(), frame.views.end(),
                                             [otherId](const gfx::recording::RecordedView& v) { return v.id == otherId; });
            ASSERT_NE(before, frame.views.end());
            EXPECT_NE(before->frameBuffer.idx, view->frameBuffer.idx);
        }
    }
    // Releases what the capture created while the graphics layer is still running, ahead of
    // TearDown.
    GX::Environment::releaseEnvironment();
}
