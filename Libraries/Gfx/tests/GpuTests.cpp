// Headless pixel tests on the OpenGL back end (EGL surfaceless, llvmpipe).

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#define GLM_FORCE_DEPTH_ZERO_TO_ONE
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "CompilerWarmUp.h"
#include "GpuTestUtil.h"

using namespace gfxtest;

namespace
{
    // Width and height differ, so swapped axes or a wrong row length read other pixels and fail.
    // At four bytes a pixel a row takes 256 bytes and the whole picture 8192, the figures that the
    // pitch and pool memory checks come back to.
    constexpr std::uint32_t kW = 64, kH = 32;
    const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255};

    // The test framework builds a new fixture object for each test, so the callback record and the
    // running layer start afresh every time. Handles therefore don't outlive the test that made
    // them, and a test needs no knowledge of what ran before it.
    class Gpu : public ::testing::Test
    {
    protected:
        // The layer gets the address of this object through options(), so it has to live as long
        // as the layer runs. As a member it does: TearDown shuts the layer down before the fixture
        // is destroyed.
        CaptureCallback cb;
        // Belongs to the current run of the layer. start() creates it again after each restart,
        // because a handle from before the shutdown means nothing to the new run.
        gfx::UniformHandle color;

        void SetUp() override { start(options()); }

        // The start-up options of the tests.
        gfx::Init options()
        {
            // Returned by value, so a test can change its own copy, such as the pool limits, and
            // pass that to restart() without touching the defaults of the other tests.
            gfx::Init init;
            init.type = gfx::RendererType::OpenGL;
            init.resolution.width = kW;
            init.resolution.height = kH;
            init.callback = &cb;
            return init;
        }

        void start(const gfx::Init& init)
        {
            // A failed assertion here leaves just this function. When SetUp is the caller, the
            // framework then skips the test body; when a test calls restart(), the body goes on
            // after the failure.
            ASSERT_TRUE(gfx::init(init)) << "headless OpenGL 4.5 context";
            color = gfx::createUniform("u_color", gfx::UniformType::Vec4);
        }

        // Shuts the layer down and starts it again with the options given.
        void restart(const gfx::Init& init)
        {
            // The shutdown has to come first, since init refuses to start while the layer is
            // already running. It also drops the kept texture storage, which the pool tests use to
            // begin each case with an empty pool.
            gfx::shutdown();
            start(init);
        }

        void TearDown() override { gfx::shutdown(); }

        // Sets the value that the draws submitted after this call will see, so it goes before the
        // quad it is meant for. The value stays in force for later draws and later frames until it
        // is set again.
        void setColour(float r, float g, float b, float a = 1.0f)
        {
            const float c[4] = {r, g, b, a};
            gfx::setUniform(color, c);
        }

        // The back buffer as the callback delivers it.
        void shoot()
        {
            // The request must precede frame(), which is the call that carries it out and fills
            // the callback record. Exactly one shot is expected, so a test that shoots more than
            // once has to set cb.shots back to 0 before each further call.
            gfx::requestScreenShot({}, "shot.png");
            gfx::frame();
            ASSERT_EQ(cb.shots, 1);
        }

        // Row 0 is the top of the picture. This reader is given the row length in bytes, 256 here,
        // whereas pixelRgba is given the width in pixels; mixing up the two reads the wrong row
        // for any y above 0.
        Rgba at(std::uint32_t x, std::uint32_t y) const { return pixelBgra(cb.data, cb.pitch, x, y); }

        void pixelView(gfx::ViewId v, std::uint32_t w = kW, std::uint32_t h = kH)
        {
            // The projection spans w by h units from the top left corner, and no view matrix is
            // given, so a quad's coordinates are pixel positions in the view. Sizes must fit in 16
            // bits, as the rectangle is passed in that type.
            float proj[16];
            orthoTopLeft(proj, float(w), float(h));
            gfx::setViewRect(v, 0, 0, std::uint16_t(w), std::uint16_t(h));
            gfx::setViewTransform(v, nullptr, proj);
        }

        // A pixel view cleared black whose draws replay in submission order.
        void blackSequentialView(gfx::ViewId v)
        {
            pixelView(v);
            gfx::setViewMode(v, gfx::ViewMode::Sequential);
            // Clear colours are packed as red, green, blue and alpha from the highest byte down.
            // 0x000000ff is opaque black, 0xff0000ff opaque red and 0x0000ffff opaque blue.
            gfx::setViewClear(v, GFX_CLEAR_COLOR, 0x000000ff);
        }
    };

    // Colour and alpha writes alone: no depth test, no depth write, no culling and no blending.
    // With this state the later of two overlapping draws wins, which several tests use to make the
    // drawing order visible.
    constexpr std::uint64_t kWriteRgba = GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A;
}

TEST_F(Gpu, CapsFollowDirect3DConventions)
{
    const gfx::Caps* caps = gfx::getCaps();
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(caps->rendererType, gfx::RendererType::OpenGL);
    // Depth runs from 0 to 1 and not from -1 to 1, which is why the matrix library is set to that
    // range before its headers are included.
    EXPECT_FALSE(caps->homogeneousDepth);
    EXPECT_FALSE(caps->originBottomLeft);
    EXPECT_GE(caps->limits.maxTextureSize, 2048u);
    EXPECT_GE(caps->limits.maxFBAttachments, 4u);
    // Compared with the whole mask, so both bits have to be set. A plain test for a nonzero result
    // would pass with just one of them.
    EXPECT_EQ(caps->supported & 0x2040000, 0x2040000u) << "texture blit and read-back";
    for (auto f : {gfx::TextureFormat::BGRA8, gfx::TextureFormat::RGBA8, gfx::TextureFormat::RGBA16,
                   gfx::TextureFormat::RGBA16F, gfx::TextureFormat::RG32F, gfx::TextureFormat::RGBA32F,
                   gfx::TextureFormat::D16, gfx::TextureFormat::D24S8, gfx::TextureFormat::BC7})
        EXPECT_TRUE(caps->formats[f] & GFX_CAPS_FORMAT_TEXTURE_2D) << "format " << f;
    // A cube map of half floats must be usable as a render target, while the block-compressed
    // format in the next line must be refused for that use, although it can be sampled.
    EXPECT_TRUE(gfx::isTextureValid(0, true, 1, gfx::TextureFormat::RGBA16F, GFX_TEXTURE_RT));
    EXPECT_FALSE(gfx::isTextureValid(0, false, 1, gfx::TextureFormat::BC7, GFX_TEXTURE_RT));
}

TEST_F(Gpu, TouchedViewIsClearedAndScreenshotIsUprightBgra)
{
    gfx::setViewClear(0, GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH, 0x3f3f3fff, 1.0f, 0);
    gfx::setViewRect(0, 0, 0, kW, kH);
    // The view has no draws, so without this call its clear would not run in the frame. The same
    // holds for view 1 below.
    gfx::touch(0);
    // Top quarter of the rows red, through a second view's rectangle.
    gfx::setViewClear(1, GFX_CLEAR_COLOR, 0xff0000ff);
    // A height of 32 / 4 gives rows 0 to 7. View 1 runs after view 0 and its clear stays within
    // its rectangle, so row 7 must be red and row 8 the grey of view 0; the checks look at both
    // sides of that edge.
    gfx::setViewRect(1, 0, 0, kW, kH / 4);
    gfx::touch(1);
    shoot();
    EXPECT_EQ(cb.format, gfx::TextureFormat::BGRA8);
    EXPECT_EQ(cb.width, kW);
    EXPECT_EQ(cb.height, kH);
    EXPECT_EQ(cb.pitch, kW * 4);
    // No flip means that the first row in the data is the top one. The red band at row 0 confirms
    // it from the pixels themselves.
    EXPECT_FALSE(cb.yflip);
    EXPECT_EQ(cb.data.size(), std::size_t(kW) * kH * 4);
    EXPECT_EQ(cb.path, "shot.png");
    EXPECT_TRUE(near(at(0, 0), kRed)) << str(at(0, 0));
    EXPECT_TRUE(near(at(kW - 1, kH / 4 - 1), kRed));
    EXPECT_TRUE(near(at(5, kH / 4), Rgba{0x3f, 0x3f, 0x3f, 0xff})) << str(at(5, kH / 4));
    EXPECT_TRUE(near(at(kW - 1, kH - 1), Rgba{0x3f, 0x3f, 0x3f, 0xff}));
}

TEST_F(Gpu, UntouchedViewDoesNotClear)
{
    // The first frame leaves the back buffer red. Neither view is touched or drawn into in the
    // second frame, so its screenshot must still show that red, and not the green or blue that was
    // set in the meantime.
    gfx::setViewClear(0, GFX_CLEAR_COLOR, 0xff0000ff);
    gfx::touch(0);
    gfx::frame();
    gfx::setViewClear(0, GFX_CLEAR_COLOR, 0x00ff00ff);  // never touched again
    gfx::setViewClear(5, GFX_CLEAR_COLOR, 0x0000ffff);
    shoot();
    EXPECT_TRUE(near(at(10, 10), kRed)) << str(at(10, 10));
}

TEST_F(Gpu, TwoViewsOnOneFrameBufferClearTheirHalves)
{
    gfx::TextureHandle tex = gfx::createTexture2D(kW, kH, false, 1, gfx::TextureFormat::RGBA8,
                                                  GFX_TEXTURE_RT | GFX_TEXTURE_READ_BACK);
    // The last argument hands the texture to the frame buffer, so destroying the frame buffer at
    // the end releases both. Destroying the texture separately as well would release it twice.
    gfx::FrameBufferHandle fb = gfx::createFrameBuffer(1, &tex, true);
    ASSERT_TRUE(gfx::isValid(fb));
    for (gfx::ViewId v : {3, 4})
        gfx::setViewFrameBuffer(v, fb);
    gfx::setViewRect(3, 0, 0, kW / 2, kH);
    gfx::setViewRect(4, kW / 2, 0, kW / 2, kH);
    gfx::setViewClear(3, GFX_CLEAR_COLOR, 0xff0000ff);
    gfx::setViewClear(4, GFX_CLEAR_COLOR, 0x0000ffff);
    gfx::touch(3);
    gfx::touch(4);
    std::vector<std::uint8_t> pixels(kW * kH * 4);
    // The return value is the number of the frame that delivers the pixels. It has to equal what
    // the following frame() returns, and the vector must stay alive and keep its size until then,
    // because it is filled by that call.
    const std::uint32_t ready = gfx::readTexture(tex, pixels.data());
    EXPECT_EQ(gfx::frame(), ready);
    EXPECT_TRUE(near(pixelRgba(pixels, kW, 0, 0), kRed));
    // Columns 31 and 32 lie on either side of the split. A clear that ignored its view's rectangle
    // would let view 4 paint the left half blue too.
    EXPECT_TRUE(near(pixelRgba(pixels, kW, kW / 2 - 1, kH - 1), kRed));
    EXPECT_TRUE(near(pixelRgba(pixels, kW, kW / 2, 0), kBlue));
    EXPECT_TRUE(near(pixelRgba(pixels, kW, kW - 1, kH - 1), kBlue));
    gfx::destroy(fb);
}

// The cube of the engine's primitives: 24 vertices, faces +Z, -Z, +Y, -Y, +X, -X.
namespace
{
    // Fills transient buffers, which serve the current frame alone, so the cube is built again for
    // each call. The caller sets the view, the projection and the colour beforehand, because
    // submit() takes the draw as it stands at that moment.
    void drawEngineCube(gfx::ViewId view, gfx::ProgramHandle program, std::uint64_t state)
    {
        // The corner order decides the winding. With the index pattern below, the +Z and -Z faces
        // both wind counter-clockwise when seen from +Z, so a camera outside on that side looking
        // along the axis meets the same winding on both; culling it leaves the centre pixel empty.
        const float faces[6][4][3] = {
            {{-1, 1, 1}, {1, 1, 1}, {-1, -1, 1}, {1, -1, 1}},
            {{-1, 1, -1}, {1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
            {{-1, 1, 1}, {1, 1, 1}, {-1, 1, -1}, {1, 1, -1}},
            {{-1, -1, 1}, {1, -1, 1}, {-1, -1, -1}, {1, -1, -1}},
            {{1, -1, 1}, {1, 1, 1}, {1, -1, -1}, {1, 1, -1}},
            {{-1, -1, 1}, {-1, 1, 1}, {-1, -1, -1}, {-1, 1, -1}},
        };
        gfx::TransientVertexBuffer tvb;
        gfx::TransientIndexBuffer tib;
        ASSERT_TRUE(gfx::allocTransientBuffers(&tvb, posUvLayout(), 24, &tib, 36));
        auto* v = reinterpret_cast<PosUv*>(tvb.data);
        auto* idx = reinterpret_cast<std::uint16_t*>(tib.data);
        for (int f = 0; f < 6; ++f)
        {
            for (int k = 0; k < 4; ++k) v[f * 4 + k] = {faces[f][k][0], faces[f][k][1], faces[f][k][2], 0, 0};
            // Each face has four vertices of its own, so its indices start at four times its
            // number. For face 2 the base is 8, and its triangles are 8, 10, 9 and 9, 10, 11.
            const std::uint16_t b = std::uint16_t(4 * f);
            const std::uint16_t tri[6] = {b, std::uint16_t(b + 2), std::uint16_t(b + 1), std::uint16_t(b + 1),
                                          std::uint16_t(b + 2), std::uint16_t(b + 3)};
            std::memcpy(idx + 6 * f, tri, sizeof(tri));
        }
        gfx::setVertexBuffer(0, &tvb);
        gfx::setIndexBuffer(&tib);
        gfx::setState(state);
        gfx::submit(view, program);
    }
}

TEST_F(Gpu, CubeCullingShowsOutsideWithClockwiseCull)
{
    // The states differ just in the winding they cull, and the two cameras see the +Z face from
    // outside or from inside. Together they cover all four combinations; testing one winding alone
    // could not tell correct culling from no culling or from culling everything.
    struct Case
    {
        const char* name;
        std::uint64_t state;
        glm::vec3 eye, target;
        bool coloured;
    } cases[] = {
        {"cw from outside", 0x500000002f, {0, 0, 4}, {0, 0, 0}, true},
        {"cw from inside", 0x500000002f, {0, 0, 0}, {0, 0, 1}, false},
        {"ccw from outside", 0x600000002f, {0, 0, 4}, {0, 0, 0}, false},
        {"ccw from inside", 0x600000002f, {0, 0, 0}, {0, 0, 1}, true},
    };
    gfx::ProgramHandle prog = colourProgram();
    ASSERT_TRUE(gfx::isValid(prog));
    for (const Case& c : cases)
    {
        // Each case takes a screenshot of its own, and shoot() accepts a count of exactly one.
        cb.shots = 0;
        const glm::mat4 view = glm::lookAtRH(c.eye, c.target, glm::vec3(0, 1, 0));
        // The right-handed form with depth from 0 to 1 matches what the capabilities report. From
        // the outside eye the front face is 3 units away, where half the visible height is 3 *
        // tan(30) = 1.73, so the cube safely covers the centre pixel.
        const glm::mat4 proj = glm::perspectiveRH_ZO(glm::radians(60.0f), float(kW) / kH, 0.1f, 100.0f);
        gfx::setViewTransform(0, glm::value_ptr(view), glm::value_ptr(proj));
        gfx::setViewRect(0, 0, 0, kW, kH);
        gfx::setViewClear(0, GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH, 0x000000ff, 1.0f);
        setColour(0, 1, 0);
        drawEngineCube(0, prog, c.state);
        shoot();
        dumpIfAsked(cb, std::string("cube ") + c.name);
        const Rgba centre = at(kW / 2, kH / 2);
        // Comparing the two truth values checks both directions: a culled cube must leave the
        // centre black just as a visible one must turn it green.
        EXPECT_EQ(near(centre, kGreen), c.coloured) << c.name << ": " << str(centre);
    }
    gfx::destroy(prog);
}

TEST_F(Gpu, DepthTestAndAlphaBlendMixPixels)
{
    gfx::ProgramHandle prog = colourProgram();
    pixelView(0);
    gfx::setViewClear(0, GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH, 0x0000ffff, 1.0f);
    gfx::setViewMode(0, gfx::ViewMode::Sequential);
    // Depth writes and the depth test go together here. Starting from the clear value of 1.0, red
    // passes at 0.5 and is stored, green at 0.7 is not less than 0.5 and drops out, and white at
    // 0.3 passes.
    const std::uint64_t opaque = kWriteRgba | GFX_STATE_WRITE_Z | GFX_STATE_DEPTH_TEST_LESS;
    // Left half: red at 0.5, then green behind it (rejected), then white in front (kept).
    setColour(1, 0, 0);
    quad(0, prog, 0, 0, kW / 2, kH, 0.5f, opaque);
    setColour(0, 1, 0);
    quad(0, prog, 0, 0, kW / 2, kH / 2, 0.7f, opaque);
    setColour(1, 1, 1);
    quad(0, prog, 0, kH / 2, kW / 2, kH, 0.3f, opaque);
    // Right half: half-transparent red over the blue clear.
    setColour(1, 0, 0, 0.5f);
    // The source alpha weighs the two colours: red becomes 1 * 0.5 + 0 * 0.5, or about 128, and
    // blue 0 * 0.5 + 1 * 0.5, or about 127.
    quad(0, prog, kW / 2, 0, kW, kH, 0.5f, kWriteRgba | GFX_STATE_BLEND_ALPHA);
    shoot();
    EXPECT_TRUE(near(at(4, 4), kRed)) << str(at(4, 4));
    EXPECT_TRUE(near(at(4, kH - 4), Rgba{255, 255, 255, 255})) << str(at(4, kH - 4));
    const Rgba mixed = at(kW - 4, 4);
    // The expected value borrows its alpha from the pixel itself, so this check covers colour
    // only. The tolerance of 3 leaves room for rounding in the blend.
    EXPECT_TRUE(near(mixed, Rgba{128, 0, 127, mixed.a}, 3)) << str(mixed);
    gfx::destroy(prog);
}

TEST_F(Gpu, AccumulatingAlphaBlendAddsToTheTargetAlpha)
{
    gfx::ProgramHandle prog = colourProgram();
    pixelView(0);
    // Blue at half alpha; half-transparent red over it, alpha blended left, accumulated right.
    gfx::setViewClear(0, GFX_CLEAR_COLOR, 0x0000ff80);
    setColour(1, 0, 0, 0.5f);
    // The two quads do not overlap, so the result does not hang on the order in which the view
    // replays them. Both meet the same cleared pixels and differ just in the blend state.
    quad(0, prog, 0, 0, kW / 2, kH, 0.5f, kWriteRgba | GFX_STATE_BLEND_ALPHA);
    quad(0, prog, kW / 2, 0, kW, kH, 0.5f, kWriteRgba | GFX_STATE_BLEND_ALPHA_ACCUMULATE);
    shoot();
    // Colour alike; alpha 0.5 * 0.5 + 0.5 * 0.5 on the left, 0.5 * 0.5 + 0.5 on the right.
    EXPECT_TRUE(near(at(4, 4), Rgba{128, 0, 127, 128}, 3)) << str(at(4, 4));
    // An alpha of 0.75 times 255 gives 191. The plain blend on the left gives 0.5, or 128, so
    // mixing up the two states shows in alpha although the colours are equal.
    EXPECT_TRUE(near(at(kW - 4, 4), Rgba{128, 0, 127, 191}, 3)) << str(at(kW - 4, 4));
    gfx::destroy(prog);
}

TEST_F(Gpu, HigherViewDrawsOnTopWhateverTheSubmissionOrder)
{
    gfx::ProgramHandle prog = colourProgram();
    pixelView(0);
    pixelView(1);
    gfx::setViewClear(0, GFX_CLEAR_COLOR, 0x000000ff);
    setColour(0, 1, 0);
    // Submitted first but to the higher view. Neither quad tests or writes depth, so whichever is
    // drawn last stays visible; green can win only if views replay by their number and not by the
    // order of submission.
    quad(1, prog, 0, 0, kW, kH, 0.5f, kWriteRgba);
    setColour(1, 0, 0);
    quad(0, prog, 0, 0, kW, kH, 0.5f, kWriteRgba);
    shoot();
    EXPECT_TRUE(near(at(kW / 2, kH / 2), kGreen)) << str(at(kW / 2, kH / 2));
    gfx::destroy(prog);
}

TEST_F(Gpu, UniformValuesPersistAndEachDrawKeepsItsOwn)
{
    gfx::ProgramHandle prog = colourProgram();
    pixelView(0);
    gfx::setViewMode(0, gfx::ViewMode::Sequential);
    gfx::setViewClear(0, GFX_CLEAR_COLOR, 0x000000ff);
    setColour(0, 0, 1);
    quad(0, prog, 0, 0, 16, kH, 0.5f, kWriteRgba);   // blue
    quad(0, prog, 16, 0, 32, kH, 0.5f, kWriteRgba);  // still blue: set once, seen by later draws
    // Changing the value must not reach back to the two quads already submitted. They are replayed
    // later, inside frame(), so each draw needs the value that was current at its own submit;
    // otherwise the first two strips would turn red.
    setColour(1, 0, 0);
    quad(0, prog, 32, 0, 48, kH, 0.5f, kWriteRgba);  // red
    shoot();
    EXPECT_TRUE(near(at(8, 8), kBlue)) << str(at(8, 8));
    EXPECT_TRUE(near(at(24, 8), kBlue)) << str(at(24, 8));
    EXPECT_TRUE(near(at(40, 8), kRed)) << str(at(40, 8));
    EXPECT_TRUE(near(at(56, 8), kBlack));
    // Next frame, without setting it again: the value is still red.
    cb.shots = 0;
    // The view's clear colour, mode and projection are not set again either. They carry over from
    // the frame before, like the uniform.
    quad(0, prog, 0, 0, kW, kH, 0.5f, kWriteRgba);
    shoot();
    EXPECT_TRUE(near(at(8, 8), kRed)) << str(at(8, 8));
    gfx::destroy(prog);
}

TEST_F(Gpu, UniformGrownPastOneMatrixKeepsItsValueAndTakesNewOnes)
{
    gfx::ProgramHandle prog = colourProgram();
    pixelView(0);
    gfx::setViewClear(0, GFX_CLEAR_COLOR, 0x000000ff);
    setColour(1, 0, 0);
    // The same name with 8 elements (32 floats) grows the one record past its inline storage.
    gfx::UniformHandle grown = gfx::createUniform("u_color", gfx::UniformType::Vec4, 8);
    // Creating a uniform under a known name gives back the same handle, so setColour keeps working
    // through the old one after the growth.
    ASSERT_EQ(grown.idx, color.idx);
    quad(0, prog, 0, 0, kW / 2, kH, 0.5f, kWriteRgba);  // red, kept through the growth
    setColour(0, 1, 0);
    // This sets one element of the eight that the uniform now holds. The shader reads a single
    // vector, so the first element is enough to turn the right half green.
    quad(0, prog, kW / 2, 0, kW, kH, 0.5f, kWriteRgba);  // green
    shoot();
    EXPECT_TRUE(near(at(8, 8), kRed)) << str(at(8, 8));
    EXPECT_TRUE(near(at(kW - 8, 8), kGreen)) << str(at(kW - 8, 8));
    gfx::destroy(grown);
    gfx::destroy(prog);
}

TEST_F(Gpu, InvalidProgramDiscardsAndDestroyedProgramStillDrawsItsFrame)
{
    gfx::ProgramHandle prog = colourProgram();
    pixelView(0);
    gfx::setViewClear(0, GFX_CLEAR_COLOR, 0x000000ff);
    setColour(1, 0, 0);
    // Submitted without a program. This quad would cover the full width in red, so the right half
    // staying black shows that it was dropped, and the red left half shows that the drop did not
    // upset the next draw.
    quad(0, gfx::ProgramHandle{}, 0, 0, kW, kH, 0.5f, kWriteRgba);
    quad(0, prog, 0, 0, kW / 2, kH, 0.5f, kWriteRgba);
    gfx::destroy(prog);  // freed after this frame's replay
    shoot();
    EXPECT_TRUE(near(at(4, 4), kRed)) << str(at(4, 4));
    EXPECT_TRUE(near(at(kW - 4, 4), kBlack)) << str(at(kW - 4, 4));
}

// The replay skips bindings that are the same as the last draw's: textures that
// change between draws of one program, and one bound again after a view drew
// into another target, each reach their draw, in every frame.
TEST_F(Gpu, TexturesChangeBetweenDrawsAndStayBoundAcrossTargetSwitches)
{
    gfx::ProgramHandle prog = textureProgram();
    ASSERT_TRUE(gfx::isValid(prog));
    gfx::UniformHandle sampler = gfx::createUniform("s_tex", gfx::UniformType::Sampler);
    // Point sampling and clamped edges return the texel's exact colour, with no mixing between
    // neighbours or across the border, so the strips can be compared with pure red and green.
    const std::uint64_t point = GFX_SAMPLER_POINT | GFX_SAMPLER_U_CLAMP | GFX_SAMPLER_V_CLAMP;
    const std::uint8_t red[] = {255, 0, 0, 255}, green[] = {0, 255, 0, 255};
    gfx::TextureHandle tRed = gfx::createTexture2D(1, 1, false, 1, gfx::TextureFormat::RGBA8, point, gfx::copy(red, 4));
    gfx::TextureHandle tGreen =
        gfx::createTexture2D(1, 1, false, 1, gfx::TextureFormat::RGBA8, point, gfx::copy(green, 4));
    gfx::TextureHandle target = gfx::createTexture2D(kW, kH, false, 1, gfx::TextureFormat::RGBA8, GFX_TEXTURE_RT | point);
    // Here the frame buffer does not take ownership, so the target is destroyed on its own at the
    // end. It is both drawn into and sampled within one frame, through different views.
    gfx::FrameBufferHandle fb = gfx::createFrameBuffer(1, &target, false);
    ASSERT_TRUE(gfx::isValid(tRed) && gfx::isValid(tGreen) && gfx::isValid(fb));
    // The lower number makes this view run before view 2, so the target is already green when the
    // third strip samples it. With the order reversed, the first frame would sample it before it
    // had been filled.
    pixelView(1);
    gfx::setViewFrameBuffer(1, fb);
    gfx::setViewClear(1, GFX_CLEAR_COLOR, 0x0000ffff);
    blackSequentialView(2);
    // Two rounds, because the first one ends with the red texture bound. A binding remembered
    // wrongly from one frame to the next would give view 1 a red target in the second round.
    for (int frame = 0; frame < 2; ++frame)
    {
        // View 1 fills the target with the green texture; view 2 starts with the same binding.
        gfx::setTexture(0, sampler, tGreen);
        quad(1, prog, 0, 0, kW, kH, 0.5f, kWriteRgba);
        // Neighbouring strips use different textures, and the first one repeats the binding that
        // view 1 used before the switch of target. Each strip is 16 pixels wide, and the checks
        // below read its middle column.
        const struct { float x0, x1; gfx::TextureHandle tex; } draws[] = {
            {0, 16, tGreen}, {16, 32, tRed}, {32, 48, target}, {48, 64, tRed}};
        for (const auto& d : draws)
        {
            gfx::setTexture(0, sampler, d.tex);
            quad(2, prog, d.x0, 0, d.x1, kH, 0.5f, kWriteRgba);
        }
        cb.shots = 0;
        shoot();
        for (const auto& [x, want] : {std::pair{8u, kGreen}, {24u, kRed}, {40u, kGreen}, {56u, kRed}})
            EXPECT_TRUE(near(at(x, 8), want)) << "frame " << frame << " x " << x << ": " << str(at(x, 8));
    }
    gfx::destroy(fb);
    gfx::destroy(target);
    gfx::destroy(tGreen);
    gfx::destroy(tRed);
    gfx::destroy(sampler);
    gfx::destroy(prog);
}

// Draws of one program from one vertex buffer: a new first vertex moves the
// stream, a new uniform value reaches a draw whose streams did not change.
TEST_F(Gpu, VertexStreamsAndUniformsChangeBetweenDrawsOfOneBuffer)
{
    gfx::ProgramHandle prog = colourProgram();
    blackSequentialView(0);
    std::vector<PosUv> vertices;
    // Builds three squares of 16 pixels that start at columns 0, 24 and 48, four vertices each.
    // The gaps of 8 pixels between them stay black, which is what the check at column 20 looks
    // for.
    for (float x0 : {0.0f, 24.0f, 48.0f})
        for (const auto& [dx, y] : {std::pair{0.0f, 0.0f}, {16.0f, 0.0f}, {0.0f, 16.0f}, {16.0f, 16.0f}})
            vertices.push_back({x0 + dx, y, 0.5f, 0, 0});
    // Indices count from the first vertex of the bound range. With a first vertex of 4, index 0
    // reads vertex 4, the top left corner of the second square at column 24.
    const std::uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    gfx::VertexBufferHandle vb =
        gfx::createVertexBuffer(gfx::copy(vertices.data(), std::uint32_t(vertices.size() * sizeof(PosUv))), posUvLayout());
    gfx::IndexBufferHandle ib = gfx::createIndexBuffer(gfx::copy(indices, sizeof(indices)));
    ASSERT_TRUE(gfx::isValid(vb) && gfx::isValid(ib));
    // The second and third draws use the same vertices and differ just in colour. The view is
    // sequential, so the middle square has to end up blue; if unchanged streams made the layer
    // skip the new uniform value, it would stay green.
    const struct { std::uint32_t first; float r, g, b; } draws[] = {
        {0, 1, 0, 0}, {4, 0, 1, 0}, {4, 0, 0, 1}, {8, 1, 0, 0}};
    for (const auto& d : draws)
    {
        setColour(d.r, d.g, d.b);
        gfx::setVertexBuffer(0, vb, d.first, 4);
        gfx::setIndexBuffer(ib);
        gfx::setState(kWriteRgba);
        gfx::submit(0, prog);
    }
    shoot();
    EXPECT_TRUE(near(at(8, 8), kRed)) << str(at(8, 8));
    EXPECT_TRUE(near(at(32, 8), kBlue)) << str(at(32, 8));
    EXPECT_TRUE(near(at(56, 8), kRed)) << str(at(56, 8));
    EXPECT_TRUE(near(at(20, 8), kBlack)) << str(at(20, 8));
    gfx::destroy(vb);
    gfx::destroy(ib);
    gfx::destroy(prog);
}

// A draw's scissor and blend end with it: the next draw, unscissored and
// opaque, covers its whole quad with its own colour.
TEST_F(Gpu, ScissorAndBlendOfOneDrawDoNotReachTheNext)
{
    gfx::ProgramHandle prog = colourProgram();
    blackSequentialView(0);
    setColour(0, 1, 0, 1);
    // The scissor applies to the next draw only. If it were still active afterwards, the red and
    // blue quads, which lie wholly outside its 8 by 8 pixels, would not appear at all.
    gfx::setScissor(0, 0, 8, 8);
    quad(0, prog, 0, 0, kW, kH, 0.5f, kWriteRgba | GFX_STATE_BLEND_ADD);
    setColour(1, 0, 0, 1);
    quad(0, prog, 32, 0, kW, kH, 0.5f, kWriteRgba);
    setColour(0, 0, 1, 1);
    // Drawn over red and not over black, which makes a leftover blend visible: adding blue to red
    // would give magenta, while an opaque draw gives pure blue. Over the black clear, both would
    // look the same.
    quad(0, prog, 32, 16, kW, kH, 0.5f, kWriteRgba);
    shoot();
    EXPECT_TRUE(near(at(4, 4), kGreen)) << str(at(4, 4));
    EXPECT_TRUE(near(at(20, 20), kBlack)) << str(at(20, 20));
    EXPECT_TRUE(near(at(48, 8), kRed)) << str(at(48, 8));
    EXPECT_TRUE(near(at(48, 24), kBlue)) << str(at(48, 24));
    gfx::destroy(prog);
}

TEST_F(Gpu, TextureRowZeroIsTheTopAndPointSamplingKeepsTexels)
{
    gfx::ProgramHandle prog = textureProgram();
    ASSERT_TRUE(gfx::isValid(prog));
    gfx::UniformHandle sampler = gfx::createUniform("s_tex", gfx::UniformType::Sampler);
    // The upper row is red and green, the lower row blue and white. Stretched over the view, each
    // texel covers 32 by 16 pixels, so a picture turned upside down would show blue in the top
    // left corner instead of red.
    const std::uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    gfx::TextureHandle tex = gfx::createTexture2D(2, 2, false, 1, gfx::TextureFormat::RGBA8,
                                                  GFX_SAMPLER_POINT | GFX_SAMPLER_U_CLAMP | GFX_SAMPLER_V_CLAMP,
                                                  gfx::copy(texels, sizeof(texels)));
    ASSERT_TRUE(gfx::isValid(tex));
    pixelView(0);
    gfx::setTexture(0, sampler, tex);
    quad(0, prog, 0, 0, kW, kH, 0.5f, kWriteRgba);
    shoot();
    EXPECT_TRUE(near(at(2, 2), kRed)) << str(at(2, 2));
    EXPECT_TRUE(near(at(kW - 2, 2), kGreen)) << str(at(kW - 2, 2));
    EXPECT_TRUE(near(at(2, kH - 2), kBlue)) << str(at(2, kH - 2));
    gfx::destroy(tex);
    gfx::destroy(sampler);
    gfx::destroy(prog);
}

TEST_F(Gpu, StencilReplaceThenEqual)
{
    gfx::ProgramHandle prog = colourProgram();
    gfx::setViewClear(0, GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL, 0x000000ff, 1.0f, 0);
    pixelView(0);
    // The marking quad has to run before the one that tests the mark. A view free to reorder its
    // draws could test while the stencil is still 0 everywhere.
    gfx::setViewMode(0, gfx::ViewMode::Sequential);
    // Mark the left half with 3 (colour writes off), then draw green where the stencil equals 3.
    setColour(1, 0, 0);
    gfx::setStencil(0x21100000 | GFX_STENCIL_TEST_ALWAYS | GFX_STENCIL_FUNC_REF(3));
    // A state of 0 writes neither colour nor depth, so this draw leaves its trace in the stencil
    // alone. The left half then holds 3 and the right half the cleared 0, so the green quad,
    // though it covers the full width, passes on the left only.
    quad(0, prog, 0, 0, kW / 2, kH, 0.5f, 0);
    setColour(0, 1, 0);
    gfx::setStencil(0x30003);
    quad(0, prog, 0, 0, kW, kH, 0.5f, kWriteRgba);
    shoot();
    EXPECT_TRUE(near(at(4, 4), kGreen)) << str(at(4, 4));
    EXPECT_TRUE(near(at(kW - 4, 4), kBlack)) << str(at(kW - 4, 4));
    gfx::destroy(prog);
}

TEST_F(Gpu, CubeFaceAndMipAttachmentRendersIntoThatFace)
{
    gfx::TextureHandle hdrCube = gfx::createTextureCube(16, true, 1, gfx::TextureFormat::RGBA16F,
                                                        GFX_TEXTURE_RT | 0x2a);
    ASSERT_TRUE(gfx::isValid(hdrCube));
    gfx::TextureHandle cube = gfx::createTextureCube(16, true, 1, gfx::TextureFormat::RGBA8, GFX_TEXTURE_RT);
    ASSERT_TRUE(gfx::isValid(cube));
    std::vector<gfx::FrameBufferHandle> fbs;
    for (std::uint16_t face = 0; face < 6; ++face)
    {
        gfx::Attachment a;
        // Selects one face as the layer and level 1 as the mip. The cube is 16 pixels wide at
        // level 0, so this level is 8 by 8, which is the size that the view rectangle and the
        // read-back buffer use.
        a.init(cube, gfx::Access::Write, face, 1, 1, GFX_RESOLVE_NONE);
        fbs.push_back(gfx::createFrameBuffer(1, &a));
        ASSERT_TRUE(gfx::isValid(fbs.back()));
        gfx::setViewFrameBuffer(gfx::ViewId(10 + face), fbs.back());
        gfx::setViewRect(gfx::ViewId(10 + face), 0, 0, 8, 8);
        // One face is red and the others are black, so an attachment that ignored its face number
        // would put the red in the wrong place or let a later view clear it away.
        gfx::setViewClear(gfx::ViewId(10 + face), GFX_CLEAR_COLOR, face == 2 ? 0xff0000ff : 0x000000ff);
        gfx::touch(gfx::ViewId(10 + face));
    }
    gfx::Attachment h;
    // For the half-float cube the test checks merely that a frame buffer can be made on one face;
    // no view is given it and nothing is read from it.
    h.init(hdrCube, gfx::Access::Write, 4, 1, 0);
    gfx::FrameBufferHandle hdrFb = gfx::createFrameBuffer(1, &h);
    EXPECT_TRUE(gfx::isValid(hdrFb));
    // The faces of the level arrive one after another, 8 * 8 * 4 = 256 bytes each and 1536 in all.
    // Face 2 begins at byte 512, and the loop below cuts the buffer up that way.
    std::vector<std::uint8_t> pixels(8 * 8 * 4 * 6);
    const std::uint32_t ready = gfx::readTexture(cube, pixels.data(), 1);
    EXPECT_EQ(gfx::frame(), ready);
    const std::size_t faceBytes = 8 * 8 * 4;
    for (int face = 0; face < 6; ++face)
    {
        std::vector<std::uint8_t> one(pixels.begin() + face * faceBytes, pixels.begin() + (face + 1) * faceBytes);
        EXPECT_TRUE(near(pixelRgba(one, 8, 3, 3), face == 2 ? kRed : kBlack)) << "face " << face;
    }
    for (auto fb : fbs) gfx::destroy(fb);
    gfx::destroy(hdrFb);
    gfx::destroy(cube);
    gfx::destroy(hdrCube);
}

TEST_F(Gpu, BlitCopiesARegionBeforeTheViewsDraws)
{
    std::vector<std::uint32_t> src(16 * 16, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) src[y * 16 + x] = 0xff0000ff;  // bytes ff 00 00 ff: opaque red
    gfx::TextureHandle a = gfx::createTexture2D(16, 16, false, 1, gfx::TextureFormat::RGBA8, 0,
                                                gfx::copy(src.data(), std::uint32_t(src.size() * 4)));
    gfx::TextureHandle b = gfx::createTexture2D(16, 16, false, 1, gfx::TextureFormat::RGBA8,
                                                GFX_TEXTURE_BLIT_DST | GFX_TEXTURE_READ_BACK,
                                                gfx::copy(std::vector<std::uint8_t>(16 * 16 * 4, 0).data(), 16 * 16 * 4));
    // Copies the red 8 by 8 corner of the source to position (8, 8) of the destination. Pixel (12,
    // 12) comes from source pixel (4, 4) and is red, while (2, 2) lies outside the region and
    // keeps its zero bytes.
    gfx::blit(0, b, 8, 8, a, 0, 0, 8, 8);
    std::vector<std::uint8_t> out(16 * 16 * 4);
    // The blit and the read are both recorded and run within the same frame(). The copy has to be
    // done by the time the read happens, or the buffer would hold just zeros. View 0 is neither
    // touched nor drawn into, and the blit runs all the same.
    gfx::readTexture(b, out.data());
    gfx::frame();
    EXPECT_TRUE(near(pixelRgba(out, 16, 12, 12), Rgba{255, 0, 0, 255}, 0)) << str(pixelRgba(out, 16, 12, 12));
    EXPECT_TRUE(near(pixelRgba(out, 16, 2, 2), Rgba{0, 0, 0, 0}, 0));
    gfx::destroy(a);
    gfx::destroy(b);
}

TEST_F(Gpu, StatsCountDrawsPrimitivesAndMemory)
{
    gfx::ProgramHandle prog = colourProgram();
    pixelView(0);
    gfx::TextureHandle rt = gfx::createTexture2D(32, 32, false, 1, gfx::TextureFormat::RGBA8, GFX_TEXTURE_RT);
    // Each quad is two triangles, so three draws give six primitives.
    for (int i = 0; i < 3; ++i) quad(0, prog, 0, 0, 8, 8, 0.5f, kWriteRgba);
    gfx::frame();
    const gfx::Stats* s = gfx::getStats();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->numDraw, 3u);
    EXPECT_EQ(s->numPrims[0], 6u);
    // Counts the 32 by 32 target by its creation, 4096 bytes, although nothing draws into it. The
    // exact comparison also means that the back buffer is not part of this figure.
    EXPECT_EQ(s->rtMemoryUsed, 32 * 32 * 4);
    EXPECT_GE(s->cpuTimeEnd, s->cpuTimeBegin);
    // GPU time arrives from a timer query a few frames later.
    for (int i = 0; i < 6; ++i)
    {
        quad(0, prog, 0, 0, 8, 8, 0.5f, kWriteRgba);
        gfx::frame();
    }
    s = gfx::getStats();
    EXPECT_GT(s->gpuTimeEnd - s->gpuTimeBegin, 0);
    // The counters describe the last frame alone. A running total would give 9 after the three
    // draws at the start and the six in the loop.
    EXPECT_EQ(s->numDraw, 1u);
    gfx::destroy(rt);
    gfx::destroy(prog);
}

TEST_F(Gpu, InstanceDataMovesEachInstance)
{
    // Written the way the shader compiler declares inputs: at their attribute ids.
    const char* vs = R"(#version 450 core
layout(location = 0) in vec3 a_position;
layout(location = 18) in vec4 i_data0;
uniform mat4 u_viewProj;
void main() { gl_Position = u_viewProj * vec4(a_position + i_data0.xyz, 1.0); }
)";
    const char* fs = R"(#version 450 core
uniform vec4 u_color;
out vec4 fragColor;
void main() { fragColor = u_color; }
)";
    gfx::ShaderBinary v;
    v.stage = gfx::ShaderStage::Vertex;
    v.source = vs;
    // The attribute numbers have to agree with the layout locations in the source above. A
    // mismatch would feed the instance offset from the wrong input.
    v.attributes = {{"a_position", 0}, {"i_data0", 18}};
    auto bytes = gfx::encodeShaderBinary(v);
    gfx::ShaderHandle vsh = gfx::createShader(gfx::copy(bytes.data(), std::uint32_t(bytes.size())));
    ASSERT_TRUE(gfx::isValid(vsh));
    // The last argument gives both shaders to the program, so destroying the program is enough to
    // release them.
    gfx::ProgramHandle prog = gfx::createProgram(vsh, shader(gfx::ShaderStage::Fragment, fs, {{"u_color", 1}}), true);
    ASSERT_TRUE(gfx::isValid(prog));
    pixelView(0);
    gfx::setViewClear(0, GFX_CLEAR_COLOR, 0x000000ff);
    gfx::InstanceDataBuffer idb;
    // Asks for two instances of 16 bytes, one vector of four floats each, and checks that both fit
    // before the space is taken, as an allocation cut short would leave the copy below writing
    // past its end.
    ASSERT_EQ(gfx::getAvailInstanceDataBuffer(2, 16), 2u);
    gfx::allocInstanceDataBuffer(&idb, 2, 16);
    ASSERT_NE(idb.data, nullptr);
    // The first instance stays at the origin and the second moves by (40, 16). The 8 by 8 square
    // thus covers pixels 0 to 7 and again columns 40 to 47 in rows 16 to 23, where (44, 20) lies
    // inside. The fourth float of each vector is not used by the shader.
    const float offsets[8] = {0, 0, 0, 0, 40, 16, 0, 0};
    std::memcpy(idb.data, offsets, sizeof(offsets));
    gfx::TransientVertexBuffer tvb;
    gfx::TransientIndexBuffer tib;
    ASSERT_TRUE(gfx::allocTransientBuffers(&tvb, posUvLayout(), 4, &tib, 6));
    auto* q = reinterpret_cast<PosUv*>(tvb.data);
    q[0] = {0, 0, 0.5f, 0, 0};
    q[1] = {8, 0, 0.5f, 0, 0};
    q[2] = {0, 8, 0.5f, 0, 0};
    q[3] = {8, 8, 0.5f, 0, 0};
    const std::uint16_t idx[6] = {0, 1, 2, 1, 3, 2};
    std::memcpy(tib.data, idx, sizeof(idx));
    setColour(1, 0, 0);
    gfx::setVertexBuffer(0, &tvb);
    gfx::setIndexBuffer(&tib);
    gfx::setInstanceDataBuffer(&idb);
    gfx::setState(kWriteRgba);
    gfx::submit(0, prog);
    shoot();
    EXPECT_TRUE(near(at(4, 4), kRed)) << str(at(4, 4));
    EXPECT_TRUE(near(at(44, 20), kRed)) << str(at(44, 20));
    EXPECT_TRUE(near(at(20, 4), kBlack)) << str(at(20, 4));
    gfx::destroy(prog);
}

TEST_F(Gpu, DrawScissorClipsInTopLeftCoordinates)
{
    gfx::ProgramHandle prog = colourProgram();
    pixelView(0);
    gfx::setViewClear(0, GFX_CLEAR_COLOR, 0x000000ff);
    setColour(0, 1, 0);
    // Covers columns 10 to 17 and rows 4 to 9, counted from the top. Counted from the bottom, as
    // OpenGL does by itself, the same numbers would land on rows 22 to 27, and the pixel at (12,
    // 6) would stay black.
    gfx::setScissor(10, 4, 8, 6);
    quad(0, prog, 0, 0, kW, kH, 0.5f, kWriteRgba);
    shoot();
    EXPECT_TRUE(near(at(12, 6), kGreen)) << str(at(12, 6));
    EXPECT_TRUE(near(at(12, 2), kBlack));
    EXPECT_TRUE(near(at(12, 12), kBlack));
    EXPECT_TRUE(near(at(20, 6), kBlack));
    gfx::destroy(prog);
}

TEST_F(Gpu, NoDepthTestAlsoMeansNoDepthWrites)
{
    gfx::ProgramHandle prog = colourProgram();
    pixelView(0);
    gfx::setViewMode(0, gfx::ViewMode::Sequential);
    gfx::setViewClear(0, GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH, 0x000000ff, 1.0f);
    setColour(1, 0, 0);
    // Asks for depth writes without a depth test. The stored depth must stay at the clear value of
    // 1.0, so green at 0.5 passes its test; had 0.2 been written, green would fail and the view
    // would stay red.
    quad(0, prog, 0, 0, kW, kH, 0.2f, kWriteRgba | GFX_STATE_WRITE_Z);
    setColour(0, 1, 0);
    quad(0, prog, 0, 0, kW, kH, 0.5f, kWriteRgba | GFX_STATE_WRITE_Z | GFX_STATE_DEPTH_TEST_LESS);
    shoot();
    EXPECT_TRUE(near(at(8, 8), kGreen)) << str(at(8, 8));
    gfx::destroy(prog);
}

TEST_F(Gpu, StaticAndDynamicBuffersDrawAndUpdate)
{
    gfx::ProgramHandle prog = colourProgram();
    pixelView(0);
    gfx::setViewMode(0, gfx::ViewMode::Sequential);
    gfx::setViewClear(0, GFX_CLEAR_COLOR, 0x000000ff);
    const PosUv left[4] = {{0, 0, 0.5f, 0, 0}, {16, 0, 0.5f, 0, 0}, {0, 16, 0.5f, 0, 0}, {16, 16, 0.5f, 0, 0}};
    // Indices of 32 bits need the matching flag when the buffer is created. Without it the same
    // bytes would be read as 16-bit indices, and every second one would be 0.
    const std::uint32_t idx32[6] = {0, 1, 2, 1, 3, 2};
    gfx::VertexBufferHandle vb = gfx::createVertexBuffer(gfx::copy(left, sizeof(left)), posUvLayout());
    gfx::IndexBufferHandle ib = gfx::createIndexBuffer(gfx::copy(idx32, sizeof(idx32)), GFX_BUFFER_INDEX32);
    // Made for two vertices while the update brings four, so the flag that allows resizing is
    // needed for the whole square to be stored.
    gfx::DynamicVertexBufferHandle dvb = gfx::createDynamicVertexBuffer(2, posUvLayout(), GFX_BUFFER_ALLOW_RESIZE);
    ASSERT_TRUE(gfx::isValid(vb) && gfx::isValid(ib) && gfx::isValid(dvb));
    // Grows from 2 to 4 vertices on update.
    const PosUv right[4] = {{40, 0, 0.5f, 0, 0}, {56, 0, 0.5f, 0, 0}, {40, 16, 0.5f, 0, 0}, {56, 16, 0.5f, 0, 0}};
    gfx::update(dvb, 0, gfx::copy(right, sizeof(right)));
    setColour(1, 0, 0);
    gfx::setVertexBuffer(0, vb);
    gfx::setIndexBuffer(ib);
    gfx::setState(kWriteRgba);
    gfx::submit(0, prog);
    setColour(0, 1, 0);
    gfx::setVertexBuffer(0, dvb);
    // One index buffer serves both vertex buffers, since each holds a square with the same corner
    // order. It is set again because each draw names all of its own inputs.
    gfx::setIndexBuffer(ib);
    gfx::setState(kWriteRgba);
    gfx::submit(0, prog);
    shoot();
    EXPECT_TRUE(near(at(8, 8), kRed)) << str(at(8, 8));
    EXPECT_TRUE(near(at(48, 8), kGreen)) << str(at(48, 8));
    EXPECT_TRUE(near(at(28, 8), kBlack)) << str(at(28, 8));
    gfx::destroy(vb);
    gfx::destroy(ib);
    gfx::destroy(dvb);
    gfx::destroy(prog);
}

TEST_F(Gpu, UpdateTextureWritesARegionWithItsPitch)
{
    gfx::TextureHandle tex = gfx::createTexture2D(8, 8, false, 1, gfx::TextureFormat::BGRA8, GFX_TEXTURE_READ_BACK,
                                                  gfx::copy(std::vector<std::uint8_t>(8 * 8 * 4, 0).data(), 8 * 8 * 4));
    // A 2 x 2 block of blue-green-red-alpha bytes (pure red) in rows 12 bytes apart.
    std::vector<std::uint8_t> rows(12 * 2, 0xEE);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
        {
            std::uint8_t* p = rows.data() + r * 12 + c * 4;
            p[0] = 0; p[1] = 0; p[2] = 255; p[3] = 255;
        }
    gfx::updateTexture2D(tex, 0, 0, 3, 5, 2, 2, gfx::copy(rows.data(), std::uint32_t(rows.size())), 12);
    // Out of range: ignored.
    gfx::updateTexture2D(tex, 0, 0, 7, 7, 2, 2, gfx::copy(rows.data(), std::uint32_t(rows.size())), 12);
    std::vector<std::uint8_t> out(8 * 8 * 4);
    gfx::readTexture(tex, out.data());
    gfx::frame();
    // Read back as stored: BGRA bytes.
    EXPECT_TRUE(near(pixelBgra(out, 32, 3, 5), kRed, 0)) << str(pixelBgra(out, 32, 3, 5));
    EXPECT_TRUE(near(pixelBgra(out, 32, 4, 6), kRed, 0));
    // Column 5 is the first one to the right of the block, which covers columns 3 and 4. It must
    // stay zero, so the copy did not write the filler bytes as a third pixel.
    EXPECT_TRUE(near(pixelBgra(out, 32, 5, 5), Rgba{0, 0, 0, 0}, 0));
    EXPECT_TRUE(near(pixelBgra(out, 32, 7, 7), Rgba{0, 0, 0, 0}, 0));
    gfx::destroy(tex);
}

TEST_F(Gpu, FourColourTargetsArraysMat3AndModelMatrices)
{
    const char* vs = R"(#version 450 core
in vec3 a_position;
uniform mat4 u_viewProj;
void main() { gl_Position = u_viewProj * vec4(a_position, 1.0); }
)";
    // Each output depends on a different kind of uniform: the two elements of an array, a 3 by 3
    // matrix and the second model matrix. A wrong colour in one target therefore points to the one
    // path that failed.
    const char* fs = R"(#version 450 core
uniform vec4 u_colors[2];
uniform mat3 u_basis;
uniform mat4 u_model[32];
layout(location = 0) out vec4 out0;
layout(location = 1) out vec4 out1;
layout(location = 2) out vec4 out2;
layout(location = 3) out vec4 out3;
void main()
{
    out0 = u_colors[0];
    out1 = u_colors[1];
    out2 = vec4(u_basis * vec3(1.0, 0.0, 0.0), 1.0);
    out3 = vec4((u_model[1] * vec4(0.0, 0.0, 0.0, 1.0)).xyz, 1.0);
}
)";
    gfx::ProgramHandle prog = gfx::createProgram(
        shader(gfx::ShaderStage::Vertex, vs, {}),
        shader(gfx::ShaderStage::Fragment, fs, {}), true);
    ASSERT_TRUE(gfx::isValid(prog));
    gfx::TextureHandle tex[5];
    for (int i = 0; i < 4; ++i)
        tex[i] = gfx::createTexture2D(16, 16, false, 1, gfx::TextureFormat::RGBA8, GFX_TEXTURE_RT);
    tex[4] = gfx::createTexture2D(16, 16, false, 1, gfx::TextureFormat::D24S8, GFX_TEXTURE_RT);
    // Four colour textures followed by a depth texture, all owned by the frame buffer. Destroying
    // it at the end releases the five together, so the test does not destroy them itself.
    gfx::FrameBufferHandle fb = gfx::createFrameBuffer(5, tex, true);
    ASSERT_TRUE(gfx::isValid(fb));
    pixelView(0, 16, 16);
    gfx::setViewFrameBuffer(0, fb);
    gfx::setViewClear(0, GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH, 0x000000ff);
    // Uniforms by the names the program found when linking.
    gfx::UniformHandle colors = gfx::createUniform("u_colors", gfx::UniformType::Vec4, 2);
    gfx::UniformHandle basis = gfx::createUniform("u_basis", gfx::UniformType::Mat3);
    const float c[8] = {1, 0, 0, 1, 0, 1, 0, 1};
    gfx::setUniform(colors, c, 2);
    // Matrices are stored column by column. Multiplying by (1, 0, 0) picks out the first column,
    // (0, 0, 1), so the third target turns blue. A padding error in going from nine floats to the
    // shader's layout would disturb this.
    const float m3[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};  // first column: blue
    gfx::setUniform(basis, m3);
    const float models[32] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                              1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1};  // second: translate (1, 1, 0)
    // Sends two matrices for one draw. The shader applies the second to the origin and gets (1, 1,
    // 0), which is yellow; if just the first one arrived, the result could not be the translation.
    gfx::setTransform(models, 2);
    gfx::TransientVertexBuffer tvb;
    gfx::allocTransientVertexBuffer(&tvb, 3, posUvLayout());
    auto* v = reinterpret_cast<PosUv*>(tvb.data);
    v[0] = {0, 0, 0.5f, 0, 0};
    // One large triangle with legs of 64 covers the whole 16 by 16 target, because the far corner
    // has x + y = 32, well below 64. It is drawn without an index buffer.
    v[1] = {64, 0, 0.5f, 0, 0};
    v[2] = {0, 64, 0.5f, 0, 0};
    gfx::setVertexBuffer(0, &tvb);
    gfx::setState(kWriteRgba);
    gfx::submit(0, prog);
    std::vector<std::vector<std::uint8_t>> out(4, std::vector<std::uint8_t>(16 * 16 * 4));
    for (int i = 0; i < 4; ++i) gfx::readTexture(tex[i], out[i].data());
    gfx::frame();
    EXPECT_TRUE(near(pixelRgba(out[0], 16, 4, 4), kRed)) << str(pixelRgba(out[0], 16, 4, 4));
    EXPECT_TRUE(near(pixelRgba(out[1], 16, 4, 4), kGreen)) << str(pixelRgba(out[1], 16, 4, 4));
    EXPECT_TRUE(near(pixelRgba(out[2], 16, 4, 4), kBlue)) << str(pixelRgba(out[2], 16, 4, 4));
    EXPECT_TRUE(near(pixelRgba(out[3], 16, 4, 4), Rgba{255, 255, 0, 255})) << str(pixelRgba(out[3], 16, 4, 4));
    gfx::destroy(fb);
    gfx::destroy(prog);
}

TEST_F(Gpu, Bc7BlocksUploadAndSample)
{
    // One mode-6 block with both end points (127, 0, 0, 127) and p-bits 1: (255, 1, 1, 255) everywhere.
    std::uint8_t block[16] = {};
    // Writes a number into the block with its lowest bit first, crossing bytes where needed.
    // setBits(7, 7, 127) fills bit 7 of byte 0 and bits 0 to 5 of byte 1. It can set bits but not
    // clear them, so the block has to start as zeros.
    auto setBits = [&](int at, int count, std::uint32_t value) {
        for (int i = 0; i < count; ++i)
            if (value & (1u << i))
                block[(at + i) / 8] = std::uint8_t(block[(at + i) / 8] | (1u << ((at + i) % 8)));
    };
    // The mode is given by the position of the first set bit: six zeros and then a one stand for
    // mode 6.
    setBits(0, 7, 0x40);
    // Both red end points, 7 bits each, follow the mode. Green and blue take bits 21 to 48 and
    // stay zero, so the next values written are the two alphas at 49 and 56.
    setBits(7, 7, 127);
    setBits(14, 7, 127);
    setBits(49, 7, 127);
    setBits(56, 7, 127);
    // Each end point has one extra bit that becomes the lowest bit of all its channels. 127 * 2 +
    // 1 gives 255 for red and alpha, and 0 * 2 + 1 gives 1 for green and blue. The end points are
    // equal, so the zero weights that fill the rest of the block change nothing.
    setBits(63, 1, 1);
    setBits(64, 1, 1);
    gfx::TextureHandle tex = gfx::createTexture2D(4, 4, false, 1, gfx::TextureFormat::BC7, GFX_SAMPLER_POINT,
                                                  gfx::copy(block, sizeof(block)));
    ASSERT_TRUE(gfx::isValid(tex));
    gfx::ProgramHandle prog = textureProgram();
    gfx::UniformHandle sampler = gfx::createUniform("s_tex", gfx::UniformType::Sampler);
    pixelView(0);
    gfx::setTexture(0, sampler, tex);
    quad(0, prog, 0, 0, kW, kH, 0.5f, kWriteRgba);
    shoot();
    // The decoded green and blue are 1 and not 0, which the tolerance of 2 takes in.
    EXPECT_TRUE(near(at(10, 10), kRed, 2)) << str(at(10, 10));
    gfx::destroy(tex);
    gfx::destroy(prog);
}

// Does without the fixture, because the first start has to fail and the fixture would already have
// the layer running.
TEST(GpuStartUp, BadWindowHandleFailsAndTheLayerStartsAgainAfterShutdown)
{
    CaptureCallback cb;
    gfx::Init init;
    init.callback = &cb;
    init.platformData.nwh = reinterpret_cast<void*>(std::uintptr_t(0x1234));
    EXPECT_FALSE(gfx::init(init));
    // A failed start is reported by the return value and a trace line and not through the fatal
    // callback, so a program can react and try again.
    EXPECT_EQ(cb.fatals, 0);
    ASSERT_FALSE(cb.traces.empty());
    EXPECT_EQ(cb.traces.back(), "renderer start-up failed");
    // No capabilities are given while the layer is not running, so a failed start leaves nothing
    // behind that looks usable.
    EXPECT_EQ(gfx::getCaps(), nullptr);
    init.platformData.nwh = nullptr;
    // The second round shows that a shutdown leaves the layer ready to start again. The frame
    // counter begins anew too: frame() returns 1 in both rounds.
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(gfx::init(init)) << "round " << round;
        // A second start is refused, and the running layer goes on undisturbed, as the calls after
        // this one show.
        EXPECT_FALSE(gfx::init(init)) << "already running";
        EXPECT_STREQ(gfx::getRendererName(gfx::getRendererType()), "OpenGL 4.5");
        gfx::setViewClear(0, GFX_CLEAR_COLOR, 0x3f3f3fff);
        gfx::touch(0);
        EXPECT_EQ(gfx::frame(), 1u);
        gfx::shutdown();
    }
    EXPECT_EQ(gfx::renderFrame(), gfx::RenderFrame::NoContext);
}

TEST_F(Gpu, BrokenStageGivesInvalidShaderAndProgram)
{
    gfx::ShaderHandle bad = shader(gfx::ShaderStage::Fragment, "#version 450 core\nvoid main() { nonsense; }\n", {});
    EXPECT_FALSE(gfx::isValid(bad));
    EXPECT_EQ(cb.fatals, 1);  // reported with the debug-check code, which ends nothing
    gfx::ShaderHandle vs = shader(gfx::ShaderStage::Vertex, "#version 450 core\nvoid main() { gl_Position = vec4(0.0); }\n", {});
    ASSERT_TRUE(gfx::isValid(vs));
    // The call takes ownership of both shaders even though it gives no program, so the valid
    // vertex shader is gone afterwards and the next attempt needs a new one.
    EXPECT_FALSE(gfx::isValid(gfx::createProgram(vs, bad, true)));
    // Stages that do not link together (an input with no output) give no program either.
    gfx::ShaderHandle vs2 = shader(gfx::ShaderStage::Vertex, "#version 450 core\nvoid main() { gl_Position = vec4(0.0); }\n", {});
    gfx::ShaderHandle fs = shader(gfx::ShaderStage::Fragment,
                                  "#version 450 core\nin vec4 v_missing;\nout vec4 o;\nvoid main() { o = v_missing; }\n", {});
    ASSERT_TRUE(gfx::isValid(vs2) && gfx::isValid(fs));
    EXPECT_FALSE(gfx::isValid(gfx::createProgram(vs2, fs, true)));
    // The shaders given up by the failed programs are released with the frame. After it the count
    // has to be 0, which would not hold if a failed link leaked the shaders it was given.
    gfx::frame();
    EXPECT_EQ(gfx::getStats()->numShaders, 0);
}

// Storage of render targets destroyed is handed back, cleared, to the next creation alike.
namespace
{
    // These flags are part of the description by which kept storage is matched, so the tests that
    // expect reuse must create both textures with exactly this value.
    constexpr std::uint64_t kTargetFlags = GFX_TEXTURE_RT | GFX_TEXTURE_READ_BACK;

    // A target of kW x kH with an owning frame buffer, cleared red on view 1 in this frame.
    gfx::FrameBufferHandle redTarget(gfx::TextureHandle& tex)
    {
        // The texture goes back to the caller through the parameter, so it can be read or compared
        // later, but the frame buffer owns it: destroying the returned handle ends both. The clear
        // is merely recorded here and runs in the next frame().
        tex = gfx::createTexture2D(kW, kH, false, 1, gfx::TextureFormat::RGBA8, kTargetFlags);
        gfx::FrameBufferHandle fb = gfx::createFrameBuffer(1, &tex, true);
        gfx::setViewFrameBuffer(1, fb);
        gfx::setViewRect(1, 0, 0, kW, kH);
        gfx::setViewClear(1, GFX_CLEAR_COLOR, 0xff0000ffu);
        gfx::touch(1);
        return fb;
    }

    bool allZero(const std::vector<std::uint8_t>& bytes)
    {
        for (std::uint8_t b : bytes)
            if (b != 0)
                return false;
        return true;
    }
}

TEST_F(Gpu, DestroyedTargetComesBackClearedToZeroForTheSameDescription)
{
    // Covers the two ways storage can come back: taken from the pool in a later frame, or
    // recreated while the destroyed texture is still waiting for its frame to end.
    for (const bool sameFrame : {false, true})
    {
        SCOPED_TRACE(sameFrame ? "recreated in the frame it was destroyed in" : "recreated in a later frame");
        gfx::TextureHandle old;
        gfx::FrameBufferHandle fb = redTarget(old);
        std::vector<std::uint8_t> pixels(kW * kH * 4);
        gfx::readTexture(old, pixels.data());
        gfx::frame();
        ASSERT_TRUE(near(pixelRgba(pixels, kW, 5, 5), kRed));
        // Takes the frame buffer off the view before it is destroyed, so that later frames do not
        // refer to a dead handle.
        gfx::setViewFrameBuffer(1, {});
        gfx::destroy(fb);
        if (!sameFrame)
        {
            // Storage moves to the pool when the frame ends, so the count is checked after this
            // call and not straight after the destroy.
            gfx::frame();
            EXPECT_EQ(gfx::getStats()->numPooledTextures, 1u);
            EXPECT_EQ(gfx::getStats()->texturePoolMemory, std::int64_t(kW * kH * 4));
            EXPECT_EQ(gfx::readTexture(old, pixels.data()), 0u) << "the old handle is dead";
        }
        gfx::TextureHandle reused = gfx::createTexture2D(kW, kH, false, 1, gfx::TextureFormat::RGBA8, kTargetFlags);
        ASSERT_TRUE(gfx::isValid(reused));
        if (sameFrame)
        {
            EXPECT_NE(reused.idx, old.idx) << "the old handle lives until the frame ends";
        }
        gfx::setName(reused, "reused");
        // Filled with a value other than zero, so that a read that never wrote to the buffer could
        // not pass for a cleared texture.
        std::vector<std::uint8_t> back(kW * kH * 4, 0xab);
        gfx::readTexture(reused, back.data());
        gfx::frame();
        EXPECT_TRUE(allZero(back));
        EXPECT_EQ(gfx::getStats()->numPooledTextures, 0u) << "the storage was taken back, not kept";
        if (sameFrame)
        {
            EXPECT_EQ(gfx::readTexture(old, pixels.data()), 0u) << "the old handle is dead";
        }
        gfx::destroy(reused);
        gfx::frame();
        EXPECT_EQ(gfx::getStats()->numPooledTextures, 1u);
        // Kept storage that is not needed stays kept.
        gfx::TextureHandle other = gfx::createTexture2D(kW, kH, true, 1, gfx::TextureFormat::RGBA8, kTargetFlags);
        gfx::frame();
        gfx::destroy(other);
        gfx::frame();
        EXPECT_EQ(gfx::getStats()->numPooledTextures, 2u);
        // Empties the pool, so the second round starts from the same counts as the first.
        restart(options());
        EXPECT_EQ(gfx::getStats()->numPooledTextures, 0u);
    }
}

TEST_F(Gpu, OnlyAnEqualDescriptionTakesKeptStorage)
{
    struct Case
    {
        const char* what;
        std::uint16_t width, height, layers;
        bool mips;
        gfx::TextureFormat::Enum format;
        std::uint64_t flags;
    };
    // Each entry differs from the base texture in a single property. A comparison that left out
    // that property would hand over the kept storage, and the entry would name the one that was
    // missed.
    const Case cases[] = {
        {"other width", kW * 2, kH, 1, false, gfx::TextureFormat::RGBA8, kTargetFlags},
        {"other height", kW, kH / 2, 1, false, gfx::TextureFormat::RGBA8, kTargetFlags},
        {"layers", kW, kH, 2, false, gfx::TextureFormat::RGBA8, kTargetFlags},
        {"mips", kW, kH, 1, true, gfx::TextureFormat::RGBA8, kTargetFlags},
        {"other format", kW, kH, 1, false, gfx::TextureFormat::BGRA8, kTargetFlags},
        {"other flags", kW, kH, 1, false, gfx::TextureFormat::RGBA8, kTargetFlags | GFX_TEXTURE_SRGB},
    };
    for (const Case& c : cases)
    {
        gfx::TextureHandle kept = gfx::createTexture2D(kW, kH, false, 1, gfx::TextureFormat::RGBA8, kTargetFlags);
        gfx::frame();
        gfx::destroy(kept);
        gfx::frame();
        ASSERT_EQ(gfx::getStats()->numPooledTextures, 1u) << c.what;
        gfx::TextureHandle t = gfx::createTexture2D(c.width, c.height, c.mips, c.layers, c.format, c.flags);
        ASSERT_TRUE(gfx::isValid(t)) << c.what;
        // Taking storage from the pool lowers the count at creation, without waiting for a frame.
        // A count still at 1 therefore shows that the new texture got storage of its own.
        EXPECT_EQ(gfx::getStats()->numPooledTextures, 1u) << c.what;
        gfx::destroy(t);
        gfx::frame();
        EXPECT_EQ(gfx::getStats()->numPooledTextures, 2u) << c.what;
        // Both descriptions take their own storage back.
        kept = gfx::createTexture2D(kW, kH, false, 1, gfx::TextureFormat::RGBA8, kTargetFlags);
        t = gfx::createTexture2D(c.width, c.height, c.mips, c.layers, c.format, c.flags);
        // Both are created at once and the count drops from 2 to 0, so the pool can hold different
        // descriptions side by side and finds each by its own.
        EXPECT_EQ(gfx::getStats()->numPooledTextures, 0u) << c.what;
        gfx::destroy(kept);
        gfx::destroy(t);
        gfx::frame();
        // Free them for the next case.
        restart(options());
    }
    // Textures made with data never go to the pool.
    std::vector<std::uint8_t> texels(kW * kH * 4, 7);
    gfx::TextureHandle withData = gfx::createTexture2D(kW, kH, false, 1, gfx::TextureFormat::RGBA8, 0,
                                                       gfx::copy(texels.data(), std::uint32_t(texels.size())));
    gfx::frame();
    gfx::destroy(withData);
    gfx::frame();
    EXPECT_EQ(gfx::getStats()->numPooledTextures, 0u);
}

TEST_F(Gpu, KeptStorageIsBoundedInBytesAndIdleFrames)
{
    gfx::Init init = options();
    // A target takes 8192 bytes and the bound is 12288. One fits, but two would need 16384, so one
    // of the pair destroyed below has to go.
    init.texturePool.maxBytes = kW * kH * 4 * 3 / 2;  // one and a half targets
    init.texturePool.maxIdleFrames = 3;
    restart(init);
    gfx::TextureHandle a = gfx::createTexture2D(kW, kH, false, 1, gfx::TextureFormat::RGBA8, kTargetFlags);
    gfx::TextureHandle b = gfx::createTexture2D(kW, kH, false, 1, gfx::TextureFormat::RGBA8, kTargetFlags);
    gfx::frame();
    gfx::destroy(a);
    gfx::destroy(b);
    gfx::frame();
    EXPECT_EQ(gfx::getStats()->numPooledTextures, 1u) << "the oldest goes past the bound";
    EXPECT_EQ(gfx::getStats()->texturePoolMemory, std::int64_t(kW * kH * 4));
    // The storage entered the pool with the frame before this loop. Three more frames reach the
    // idle limit without passing it; the fourth, after the check, passes it and frees the storage.
    for (int i = 0; i < 3; ++i) gfx::frame();
    EXPECT_EQ(gfx::getStats()->numPooledTextures, 1u) << "kept for its idle frames";
    gfx::frame();
    EXPECT_EQ(gfx::getStats()->numPooledTextures, 0u) << "freed after them";
    EXPECT_EQ(gfx::getStats()->texturePoolMemory, 0);
}

// A frame buffer made again draws into the textures it names: of storage taken back from the
// pool, of storage that went before its frame buffer, of storage the pool freed meanwhile.
TEST_F(Gpu, AFrameBufferMadeAgainDrawsIntoTheTexturesItNames)
{
    // The three values steer the test below: whether the first target is owned by its frame
    // buffer, when it is destroyed, and how many frames pass before its replacement is made.
    enum class Gone { Kept, BeforeItsFrameBuffer, FreedByThePool };
    struct Case
    {
        const char* what;
        Gone gone;
    };
    const Case cases[] = {
        {"storage back from the pool", Gone::Kept},
        {"storage destroyed before its frame buffer", Gone::BeforeItsFrameBuffer},
        {"storage freed by the pool's idle bound", Gone::FreedByThePool},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        gfx::Init init = options();
        // A limit of one idle frame keeps storage long enough to be taken back in the next step,
        // yet the three extra frames in the last case are enough to lose it.
        init.texturePool.maxIdleFrames = 1;
        restart(init);
        // Two targets, the first red, the second green, each with a frame buffer of its own.
        gfx::TextureHandle first = gfx::createTexture2D(kW, kH, false, 1, gfx::TextureFormat::RGBA8, kTargetFlags);
        gfx::TextureHandle second = gfx::createTexture2D(kW, kH, false, 1, gfx::TextureFormat::RGBA8, kTargetFlags);
        // In the middle case the frame buffer does not own its texture, because the test destroys
        // the texture first and the frame buffer a frame later. In the other cases the texture
        // goes with its frame buffer.
        gfx::FrameBufferHandle firstFb = gfx::createFrameBuffer(1, &first, c.gone != Gone::BeforeItsFrameBuffer);
        gfx::FrameBufferHandle secondFb = gfx::createFrameBuffer(1, &second, true);
        for (const auto& [view, fb, rgba] : {std::tuple{gfx::ViewId(1), firstFb, 0xff0000ffu},
                                             std::tuple{gfx::ViewId(2), secondFb, 0x00ff00ffu}})
        {
            gfx::setViewFrameBuffer(view, fb);
            gfx::setViewRect(view, 0, 0, kW, kH);
            gfx::setViewClear(view, GFX_CLEAR_COLOR, rgba);
            gfx::touch(view);
        }
        gfx::frame();
        gfx::setViewFrameBuffer(1, {});
        gfx::setViewFrameBuffer(2, {});
        // A new target of the first's description (made before the first's frame buffer goes
        // when its storage went first), cleared blue on its left half only.
        gfx::TextureHandle again;
        // The new target takes over the storage while the old frame buffer still exists.
        // Destroying that frame buffer afterwards must not disturb the storage, which by then
        // belongs to the new texture.
        if (c.gone == Gone::BeforeItsFrameBuffer)
        {
            gfx::destroy(first);
            gfx::frame();
            again = gfx::createTexture2D(kW, kH, false, 1, gfx::TextureFormat::RGBA8, kTargetFlags);
        }
        gfx::destroy(firstFb);
        gfx::frame();
        if (c.gone == Gone::FreedByThePool)
            for (int i = 0; i < 3; ++i) gfx::frame();
        // A handle starts out invalid, so this creates the target in the two cases where it has
        // not been made yet.
        if (!gfx::isValid(again))
            again = gfx::createTexture2D(kW, kH, false, 1, gfx::TextureFormat::RGBA8, kTargetFlags);
        gfx::FrameBufferHandle againFb = gfx::createFrameBuffer(1, &again, true);
        gfx::setViewFrameBuffer(3, againFb);
        // Clearing half is enough to tell two errors apart: a missing blue on the left means that
        // the clear went elsewhere, and anything but zero on the right means that old contents
        // came through.
        gfx::setViewRect(3, 0, 0, kW / 2, kH);
        gfx::setViewClear(3, GFX_CLEAR_COLOR, 0x0000ffffu);
        gfx::touch(3);
        std::vector<std::uint8_t> pixels(kW * kH * 4, 0xab), other(kW * kH * 4, 0xab);
        gfx::readTexture(again, pixels.data());
        // The second target is read as well. If the new frame buffer drew into the wrong texture,
        // its green would be the likeliest to be overwritten.
        gfx::readTexture(second, other.data());
        gfx::frame();
        EXPECT_TRUE(near(pixelRgba(pixels, kW, 0, 0), kBlue)) << str(pixelRgba(pixels, kW, 0, 0));
        EXPECT_TRUE(near(pixelRgba(pixels, kW, kW - 1, kH - 1), Rgba{0, 0, 0, 0}))
            << str(pixelRgba(pixels, kW, kW - 1, kH - 1));
        EXPECT_TRUE(near(pixelRgba(other, kW, 0, 0), kGreen)) << "the other target is untouched";
        gfx::setViewFrameBuffer(3, {});
        gfx::destroy(againFb);
        gfx::destroy(secondFb);
        gfx::frame();
    }
}

TEST_F(Gpu, CompilerWarmUpLinksInAContextOfItsOwnWhileTheLayerKeepsDrawing)
{
    // Kept for comparison at the end: the warm-up works in a context of its own, and this thread
    // must still have the layer's context current once it is over.
    const EGLContext layerContext = eglGetCurrentContext();
    ASSERT_NE(layerContext, EGL_NO_CONTEXT);
    gfx::detail::CompilerWarmUp warmUp;
    warmUp.start();
    EXPECT_TRUE(warmUp.started());
    // The layer draws meanwhile in its own context.
    gfx::TextureHandle tex = gfx::createTexture2D(kW, kH, false, 1, gfx::TextureFormat::RGBA8, kTargetFlags);
    gfx::FrameBufferHandle fb = gfx::createFrameBuffer(1, &tex, true);
    gfx::setViewFrameBuffer(2, fb);
    gfx::setViewRect(2, 0, 0, kW, kH);
    gfx::setViewClear(2, GFX_CLEAR_COLOR, 0x0000ffffu);
    gfx::touch(2);
    std::vector<std::uint8_t> pixels(kW * kH * 4, 0xab);
    gfx::readTexture(tex, pixels.data());
    gfx::frame();
    EXPECT_TRUE(near(pixelRgba(pixels, kW, kW / 2, kH / 2), kBlue));
    // Ends the warm-up and tells whether its program linked. After this the object counts as not
    // started, so another call returns false and does no harm.
    EXPECT_TRUE(warmUp.finish()) << "its program linked";
    EXPECT_FALSE(warmUp.started());
    EXPECT_FALSE(warmUp.finish()) << "a second finish has nothing to end";
    EXPECT_EQ(eglGetCurrentContext(), layerContext);
    gfx::setViewFrameBuffer(2, {});
    gfx::destroy(fb);
    gfx::frame();

    // A thread without a current context starts nothing.
    std::thread([] {
        // A context is current for one thread at a time, so the new thread has none, although the
        // layer's is current in the test's own thread. The join below makes sure that the checks
        // are done before the test ends.
        gfx::detail::CompilerWarmUp none;
        none.start();
        EXPECT_FALSE(none.started());
        EXPECT_FALSE(none.finish());
    }).join();
}

TEST_F(Gpu, TargetMadeWithoutDataReadsAsZeroBeforeAnythingDrawsIt)
{
    // With an empty pool the texture below gets new storage. The zeros it reads must come from the
    // creation itself and not from the clearing of reused storage.
    ASSERT_EQ(gfx::getStats()->numPooledTextures, 0u);
    gfx::TextureHandle tex = gfx::createTexture2D(kW, kH, false, 1, gfx::TextureFormat::BGRA8, kTargetFlags);
    ASSERT_TRUE(gfx::isValid(tex));
    std::vector<std::uint8_t> pixels(kW * kH * 4, 0xab);
    gfx::readTexture(tex, pixels.data());
    gfx::frame();
    // Counts the bytes that are not zero, so a failure shows how much of the texture was affected.
    std::size_t nonZero = 0;
    for (std::uint8_t byte : pixels)
        nonZero += byte != 0;
    EXPECT_EQ(nonZero, 0u);
    gfx::destroy(tex);
    gfx::frame();
}

TEST_F(Gpu, ReusedTargetShowsZeroWhereItsFirstClearDoesNotReach)
{
    struct Case
    {
        const char* what;
        std::uint16_t clearWidth;
    };
    // The widths are 64 and 32. The first clear reaches every pixel, so nothing old could show;
    // the second leaves columns 32 to 63 to the layer, which has to supply zeros there and not the
    // former red.
    for (const Case& c : {Case{"whole target cleared", kW}, Case{"left half cleared", kW / 2}})
    {
        SCOPED_TRACE(c.what);
        gfx::TextureHandle old;
        // Destroys the target in the same frame that clears it. The recorded clear still runs, so
        // the storage enters the pool with red in it, which is what the later reads would show if
        // it were not cleared.
        gfx::destroy(redTarget(old));
        gfx::frame();
        ASSERT_EQ(gfx::getStats()->numPooledTextures, 1u);
        gfx::TextureHandle tex = gfx::createTexture2D(kW, kH, false, 1, gfx::TextureFormat::RGBA8, kTargetFlags);
        gfx::FrameBufferHandle fb = gfx::createFrameBuffer(1, &tex, true);
        ASSERT_EQ(gfx::getStats()->numPooledTextures, 0u);
        gfx::setViewFrameBuffer(2, fb);
        gfx::setViewRect(2, 0, 0, c.clearWidth, kH);
        gfx::setViewClear(2, GFX_CLEAR_COLOR, 0x0000ffffu);
        gfx::touch(2);
        std::vector<std::uint8_t> pixels(kW * kH * 4, 0xab);
        gfx::readTexture(tex, pixels.data());
        gfx::frame();
        EXPECT_TRUE(near(pixelRgba(pixels, kW, 0, 0), kBlue));
        // The bottom right pixel lies beyond the half clear, so it is the one that tells the two
        // cases apart.
        const Rgba right = pixelRgba(pixels, kW, kW - 1, kH - 1);
        if (c.clearWidth == kW)
            EXPECT_TRUE(near(right, kBlue)) << str(right);
        else
            EXPECT_TRUE(near(right, Rgba{0, 0, 0, 0})) << str(right);
        gfx::setViewFrameBuffer(2, {});
        gfx::destroy(fb);
        gfx::frame();
        gfx::TextureHandle again = gfx::createTexture2D(kW, kH, false, 1, gfx::TextureFormat::RGBA8, kTargetFlags);
        gfx::frame();
        gfx::destroy(again);
        gfx::frame();
        restart(options());
    }
}

// A group of views whose work repeats keeps its picture in its target without
// drawing it: the screen is the same, pixel for pixel, as when it drew; its
// next change draws again.
TEST_F(Gpu, AReusedGroupKeepsItsPictureAndItsNextChangeDrawsAgain)
{
    gfx::setChangeTracking(true);
    gfx::ProgramHandle fill = colourProgram();
    gfx::ProgramHandle show = textureProgram();
    ASSERT_TRUE(gfx::isValid(fill) && gfx::isValid(show));
    gfx::UniformHandle sampler = gfx::createUniform("s_tex", gfx::UniformType::Sampler);
    const std::uint64_t point = GFX_SAMPLER_POINT | GFX_SAMPLER_U_CLAMP | GFX_SAMPLER_V_CLAMP;
    gfx::TextureHandle target = gfx::createTexture2D(kW, kH, false, 1, gfx::TextureFormat::RGBA8, GFX_TEXTURE_RT | point);
    gfx::FrameBufferHandle fb = gfx::createFrameBuffer(1, &target, false);
    ASSERT_TRUE(gfx::isValid(fb));
    // Views 1 and 2 together make the picture in the target, one by its clear and the other by its
    // quad, so they are reused or redrawn as a group. Keeping one without the other would leave
    // half a picture.
    gfx::setViewGroup(1, 2);
    // View 1 clears the target blue, view 2 draws a quad over its left half; view 3 shows the target.
    for (gfx::ViewId v : {gfx::ViewId(1), gfx::ViewId(2)})
    {
        pixelView(v);
        gfx::setViewFrameBuffer(v, fb);
    }
    gfx::setViewClear(1, GFX_CLEAR_COLOR, 0x0000ffff);
    blackSequentialView(3);
    // Submits the same work each time apart from the colour, so two calls with equal arguments
    // give frames without a change. The touch is needed because view 1 has no draws, and view 3
    // copies the target to the screen, where the screenshot can see it.
    const auto frame = [&](float r, float g) {
        gfx::touch(1);
        setColour(r, g, 0.0f);
        quad(2, fill, 0, 0, kW / 2, kH, 0.5f, kWriteRgba);
        gfx::setTexture(0, sampler, target);
        quad(3, show, 0, 0, kW, kH, 0.5f, kWriteRgba);
        cb.shots = 0;
        shoot();
    };
    frame(1.0f, 0.0f);
    ASSERT_FALSE(gfx::isViewReused(2));
    // A copy, since the next screenshot replaces the data in the callback record.
    const std::vector<std::uint8_t> drawn = cb.data;
    EXPECT_TRUE(near(at(8, 8), kRed)) << str(at(8, 8));
    EXPECT_TRUE(near(at(56, 8), kBlue)) << str(at(56, 8));
    int reused = 0;
    for (int i = 0; i < 4; ++i)
    {
        frame(1.0f, 0.0f);
        // Adds one for a frame in which both views of the group were reused. At least two of the
        // four repeats have to qualify, which leaves the layer a few frames to notice that the
        // work repeats.
        reused += gfx::isViewReused(1) && gfx::isViewReused(2);
        EXPECT_EQ(cb.data, drawn) << "frame " << i << ": the kept picture is the one drawn";
    }
    EXPECT_GE(reused, 2);
    frame(0.0f, 1.0f);
    // Only the colour value changed, not the draw or its geometry, and that has to be enough to
    // draw the group again. The right half must still be blue, so the picture is complete after
    // the redraw.
    EXPECT_FALSE(gfx::isViewReused(2));
    EXPECT_TRUE(near(at(8, 8), kGreen)) << str(at(8, 8));
    EXPECT_TRUE(near(at(56, 8), kBlue)) << str(at(56, 8));
    gfx::destroy(fb);
    gfx::destroy(target);
    gfx::destroy(sampler);
    gfx::destroy(show);
    gfx::destroy(fill);
}
