// Change tracking and the reuse of view groups, through the recording back end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gfx/Recording.h>
#include <gfx/ShaderBinary.h>
#include <gfx/gfx.h>

namespace
{
    // A scene of two grouped views drawing into a target (views 10 and 11) and
    // an interface view (20) drawing the target's texture on the back buffer.
    class Tracking : public ::testing::Test
    {
    protected:
        // The group is given as a first view and a count, so first and second have to be
        // consecutive ids, and ui has to stay outside that range.
        static constexpr gfx::ViewId first = 10, second = 11, ui = 20;

        // Runs before each case, so each starts with a freshly initialised library, tracking on
        // and nothing recorded. The handles can only be created once init has succeeded; a failed
        // ASSERT here makes gtest skip the case's body.
        void SetUp() override
        {
            gfx::Init init;
            init.type = gfx::RendererType::Noop;
            init.resolution.width = 320;
            init.resolution.height = 200;
            init.limits.transientVbSize = 4096;
            init.limits.transientIbSize = 256;
            ASSERT_TRUE(gfx::init(init));
            layout.begin().add(gfx::Attrib::Position, 3, gfx::AttribType::Float).end();
            gfx::setChangeTracking(true);
            // The program declares u_color and s_tex but leaves out u_unused, which is created
            // below all the same. That difference lets one case change a value that no draw reads.
            prog = program({{"u_color", gfx::UniformKind::Vec4, 1, 0}, {"s_tex", gfx::UniformKind::Sampler, 1, 0}});
            color = gfx::createUniform("u_color", gfx::UniformType::Vec4);
            unused = gfx::createUniform("u_unused", gfx::UniformType::Vec4);
            sampler = gfx::createUniform("s_tex", gfx::UniformType::Sampler);
            target = gfx::createTexture2D(64, 64, false, 1, gfx::TextureFormat::RGBA8, GFX_TEXTURE_RT);
            gfx::TextureHandle attachments[] = {target};
            frameBuffer = gfx::createFrameBuffer(1, attachments, false);
            const std::uint32_t white = 0xffffffff;
            material = gfx::createTexture2D(1, 1, false, 1, gfx::TextureFormat::RGBA8, 0, gfx::copy(&white, 4));
            gfx::setViewGroup(first, 2);
        }
        void TearDown() override { gfx::shutdown(); }

        // Builds a program from in-memory shader binaries instead of compiled files. Both stages
        // share an empty main, so what the program reads is stated by the uniform list alone,
        // which goes to the fragment stage; the vertex stage declares none.
        gfx::ProgramHandle program(std::vector<gfx::ShaderBinaryUniform> uniforms)
        {
            const auto make = [](gfx::ShaderStage stage, std::vector<gfx::ShaderBinaryUniform> list) {
                gfx::ShaderBinary b;
                b.stage = stage;
                b.uniforms = std::move(list);
                b.source = "#version 450 core\nvoid main() {}\n";
                const auto bytes = gfx::encodeShaderBinary(b);
                return gfx::createShader(gfx::copy(bytes.data(), std::uint32_t(bytes.size())));
            };
            return gfx::createProgram(make(gfx::ShaderStage::Vertex, {}),
                                      make(gfx::ShaderStage::Fragment, std::move(uniforms)), true);
        }

        // What one frame of the scene records; each field is one thing a case changes.
        struct Scene
        {
            float colour[4] = {1, 0, 0, 1};
            float unusedValue[4] = {0, 0, 0, 0};
            float x = 0.0f;       // the transform's translation
            float corner = 1.0f;  // a transient vertex
            // Blending is left off so that a case can add it with an OR and keep the write bits.
            std::uint64_t state = GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A;
            std::uint16_t width = 64;  // the first view's rectangle
            std::uint32_t clear = 0x000000ff;
            int draws = 1;  // in the second view
            float interfaceColour[4] = {1, 1, 1, 1};
        };

        // Submits one triangle with the uniform, texture and other state set before the call, so
        // the caller sets those first. A corner of 0.75 gives (0,0,0), (0.75,0,0) and (0,0.75,0).
        void triangle(gfx::ViewId view, float corner)
        {
            gfx::TransientVertexBuffer tvb;
            gfx::allocTransientVertexBuffer(&tvb, 3, layout);
            // Nine floats are 36 bytes: three vertices of the 12-byte layout from SetUp. A change
            // to the layout has to be matched here, as the memcpy goes by the size of this array.
            const float vertices[9] = {0, 0, 0, corner, 0, 0, 0, corner, 0};
            std::memcpy(tvb.data, vertices, sizeof vertices);
            gfx::setVertexBuffer(0, &tvb);
            gfx::submit(view, prog);
        }

        // Records the whole scene but does not end the frame, so a case can add work of its own
        // before calling gfx::frame. Two calls with equal scenes make the same calls with the same
        // values, which is what reuse depends on.
        void record(const Scene& s)
        {
            gfx::setViewFrameBuffer(first, frameBuffer);
            gfx::setViewFrameBuffer(second, frameBuffer);
            gfx::setViewRect(first, 0, 0, s.width, 64);
            gfx::setViewRect(second, 0, 0, 64, 64);
            gfx::setViewClear(first, GFX_CLEAR_COLOR, s.clear);
            gfx::setUniform(color, s.colour);
            gfx::setUniform(unused, s.unusedValue);
            // The translation sits in element 12, the first of the last four, so x = 2 moves the
            // triangle two units along x.
            const float model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, s.x, 0, 0, 1};
            gfx::setTransform(model);
            gfx::setState(s.state);
            gfx::setTexture(0, sampler, material);
            triangle(first, s.corner);
            // With draws at 0 the second view gets its rectangle and frame buffer but no submit,
            // and so has no work.
            for (int i = 0; i < s.draws; ++i)
            {
                gfx::setUniform(color, s.colour);
                gfx::setTexture(0, sampler, material);
                triangle(second, 0.5f);
            }
            // The same uniform that the group's draws use takes another value here, after they
            // were submitted. The group's own values are therefore those set before its submits,
            // not the last one of the frame.
            gfx::setUniform(color, s.interfaceColour);
            gfx::setTexture(0, sampler, target);
            triangle(ui, 1.0f);
        }

        // Whether the last frame replayed the view.
        static bool replayed(gfx::ViewId view)
        {
            const auto& views = gfx::recording::lastFrame().views;
            return std::any_of(views.begin(), views.end(), [&](const auto& v) { return v.id == view; });
        }

        // Frames of the scene until the group is reused (false after ten without).
        bool settle(const Scene& s)
        {
            // Records before it checks, so at least one frame is drawn. On success the last frame
            // is the one that left the group out, and callers can query its statistics and draws
            // directly.
            for (int i = 0; i < 10; ++i)
            {
                record(s);
                gfx::frame();
                if (!replayed(first) && !replayed(second))
                    return true;
            }
            return false;
        }

        gfx::VertexLayout layout;
        gfx::ProgramHandle prog;
        gfx::UniformHandle color, unused, sampler;
        gfx::TextureHandle target, material;
        gfx::FrameBufferHandle frameBuffer;
    };
}

TEST_F(Tracking, AGroupRecordingWhatItDrewLastIsLeftOutAndTheFrameShowsNothingNew)
{
    const Scene scene;
    record(scene);
    gfx::frame();
    EXPECT_TRUE(replayed(first) && replayed(second) && replayed(ui));
    EXPECT_TRUE(gfx::getStats()->frameChanged);
    ASSERT_TRUE(settle(scene));
    EXPECT_TRUE(replayed(ui)) << "views outside a group always replay";
    // Both views of the group count, 10 and 11.
    EXPECT_EQ(gfx::getStats()->numReusedViews, 2);
    EXPECT_TRUE(gfx::isViewReused(first));
    EXPECT_FALSE(gfx::isViewReused(ui));
    const auto& draws = gfx::recording::lastFrame().draws;
    // The scene submits three triangles, one per view; the two of the group are missing from what
    // was replayed.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].view, ui);
    // The same work again: nothing on the screen would change.
    record(scene);
    gfx::frame();
    // The interface view is still replayed in this frame, so the flag tells whether the content
    // differs, not whether any work was done.
    EXPECT_FALSE(gfx::getStats()->frameChanged);
    EXPECT_FALSE(replayed(first));
}

TEST_F(Tracking, AnyChangeToWhatTheGroupRecordsOrReadsReplaysIt)
{
    struct Case
    {
        const char* what;
        // Edits the scene that has just settled, so each case differs from the kept work in one
        // respect only.
        std::function<void(Scene&)> change;
    };
    const Case cases[] = {
        {"a uniform value", [](Scene& s) { s.colour[1] = 0.5f; }},
        {"a transform", [](Scene& s) { s.x = 2.0f; }},
        {"transient vertices", [](Scene& s) { s.corner = 0.75f; }},
        {"the render state", [](Scene& s) { s.state |= GFX_STATE_BLEND_ALPHA; }},
        {"a view rectangle", [](Scene& s) { s.width = 32; }},
        {"a view's clear colour", [](Scene& s) { s.clear = 0x102030ff; }},
        {"a draw more", [](Scene& s) { s.draws = 2; }},
        {"a draw less", [](Scene& s) { s.draws = 0; }},
    };
    for (const Case& c : cases)
    {
        // Starting from the defaults and settling again undoes the previous case's change, so the
        // cases do not depend on their order.
        Scene scene;
        ASSERT_TRUE(settle(scene)) << c.what;
        c.change(scene);
        record(scene);
        // For the case without draws the check below expects the first view to be replayed and the
        // second to be absent; for the others it expects both.
        gfx::frame();
        // (A view left without work is not replayed at all.)
        EXPECT_TRUE(replayed(first) && replayed(second) == (scene.draws > 0)) << c.what;
        EXPECT_TRUE(gfx::getStats()->frameChanged) << c.what;
        // Once drawn with the change, the new work is kept in its turn.
        EXPECT_TRUE(settle(scene)) << c.what;
    }
}

TEST_F(Tracking, NewContentOfATextureTheGroupReadsReplaysIt)
{
    const Scene scene;
    ASSERT_TRUE(settle(scene));
    const std::uint32_t black = 0xff000000;
    // The handle and all recorded calls stay the same; only the texel behind the handle differs,
    // so comparing the calls alone would not notice it.
    gfx::updateTexture2D(material, 0, 0, 0, 0, 1, 1, gfx::copy(&black, 4));
    record(scene);
    gfx::frame();
    EXPECT_TRUE(replayed(first));
    EXPECT_TRUE(settle(scene));
}

TEST_F(Tracking, ATargetWrittenByOtherWorkIsDrawnAgainByItsGroup)
{
    const Scene scene;
    ASSERT_TRUE(settle(scene));
    // Another view clears the group's target: the group's picture is gone from it.
    gfx::setViewFrameBuffer(30, frameBuffer);
    gfx::setViewRect(30, 0, 0, 64, 64);
    gfx::setViewClear(30, GFX_CLEAR_COLOR, 0x00ff00ff);
    // No draw is submitted to view 30, so the touch is what gives it work and makes its clear
    // happen.
    gfx::touch(30);
    record(scene);
    gfx::frame();
    EXPECT_TRUE(replayed(30));
    // With no clear and no further touch, view 30 adds nothing to the next frame. The scene equals
    // the settled one, so only the overwritten target can cause the replay checked below.
    gfx::setViewClear(30, GFX_CLEAR_NONE);
    record(scene);
    gfx::frame();
    EXPECT_TRUE(replayed(first)) << "the group draws its picture into the target again";
    EXPECT_TRUE(settle(scene));
}

TEST_F(Tracking, WhatTheGroupsProgramsDoNotReadLeavesItKept)
{
    Scene scene;
    ASSERT_TRUE(settle(scene));
    scene.unusedValue[0] = 3.0f;
    record(scene);
    gfx::frame();
    EXPECT_FALSE(replayed(first)) << "a value no draw of the group reads";
    // A change outside the group shows, and leaves the group kept.
    scene.interfaceColour[0] = 0.25f;
    // The unused value stays at 3 from the frame before, so the interface colour is the only
    // difference between the two frames.
    record(scene);
    gfx::frame();
    EXPECT_FALSE(replayed(first));
    EXPECT_TRUE(gfx::getStats()->frameChanged);
}

TEST_F(Tracking, WithoutTrackingOrWithoutTheGroupEveryFrameReplaysAll)
{
    const Scene scene;
    ASSERT_TRUE(settle(scene));
    // A count of 0 dissolves the group that starts at this view.
    gfx::setViewGroup(first, 0);
    // Three equal frames in a row, because a single replay could also come from a group that has
    // not settled yet.
    for (int i = 0; i < 3; ++i)
    {
        record(scene);
        gfx::frame();
        EXPECT_TRUE(replayed(first) && replayed(second));
    }
    gfx::setViewGroup(first, 2);
    // The group has to be in reuse at this point, or the replay after tracking is switched off
    // would prove nothing.
    ASSERT_TRUE(settle(scene));
    gfx::setChangeTracking(false);
    record(scene);
    gfx::frame();
    EXPECT_TRUE(replayed(first) && replayed(second));
    // The frame equals the one before it, yet without tracking it is reported as changed.
    EXPECT_TRUE(gfx::getStats()->frameChanged);
    EXPECT_EQ(gfx::getStats()->numReusedViews, 0);
}
