// The front end through the recording back end: no GPU needed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gfx/Recording.h>
#include <gfx/ShaderBinary.h>
#include <gfx/gfx.h>

namespace
{
    // Every test gets its own init and shutdown of the Noop renderer, so handle indices, counts in
    // getStats() and transient space start afresh. A test makes its calls, ends them with
    // gfx::frame(), and only then reads recording::lastFrame(), which holds the views and draws of
    // the frame just ended.
    class Recording : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            gfx::Init init;
            init.type = gfx::RendererType::Noop;
            init.resolution.width = 320;
            init.resolution.height = 200;
            // These small limits are what the transient buffer test counts on: 1024 bytes hold 51
            // vertices of the 20 byte layout below with 4 bytes left over, and 64 bytes hold 32
            // indices of two bytes. Changing either limit changes the numbers expected there.
            init.limits.transientVbSize = 1024;
            init.limits.transientIbSize = 64;
            ASSERT_TRUE(gfx::init(init));
            // Three floats and two floats make a stride of 20 bytes. The tests that build vertex
            // data count five floats to a vertex because of this line.
            layout.begin().add(gfx::Attrib::Position, 3, gfx::AttribType::Float).add(gfx::Attrib::TexCoord0, 2, gfx::AttribType::Float).end();
        }
        void TearDown() override { gfx::shutdown(); }

        // Builds a shader without a compiler: the uniform list is encoded into the binary form
        // createShader() reads. The source is an empty main, so the list alone decides which
        // uniforms a draw of the program records.
        gfx::ShaderHandle shader(gfx::ShaderStage stage, std::vector<gfx::ShaderBinaryUniform> uniforms)
        {
            gfx::ShaderBinary b;
            b.stage = stage;
            b.uniforms = std::move(uniforms);
            b.source = "#version 450 core\nvoid main() {}\n";
            auto bytes = gfx::encodeShaderBinary(b);
            return gfx::createShader(gfx::copy(bytes.data(), std::uint32_t(bytes.size())));
        }

        // The shader handles go straight into createProgram() and are not kept, so a test can
        // destroy only the program. Tests that need a draw to record a value must set a uniform
        // named here, such as u_color or s_tex.
        gfx::ProgramHandle program()
        {
            return gfx::createProgram(shader(gfx::ShaderStage::Vertex, {{"u_modelViewProj", gfx::UniformKind::Mat4, 1, 0}}),
                                      shader(gfx::ShaderStage::Fragment, {{"u_color", gfx::UniformKind::Vec4, 1, 0},
                                                                          {"s_tex", gfx::UniformKind::Sampler, 1, 0}}),
                                      true);
        }

        gfx::VertexLayout layout;
    };
}

// Compares words composed from the macros with literal values, so moving a single bit fails here
// even if the macros still agree among themselves. The literals are the contract: code may hold
// such words as plain numbers, as other tests here do with 0x500000002f.
TEST_F(Recording, StateAndStencilWordsKeepTheirEncoding)
{
    // Rows can be checked against one another. The first is 0xf for the colour and alpha writes,
    // 0x20 for LEQUAL, 0x4000000000 for the depth write and 0x1000000000 for CULL_CW, together
    // 0x500000002f. Adding BLEND_ADD, 0x2222000, gives the third row, 0x500222202f.
    struct Case { std::uint64_t composed; std::uint64_t value; } cases[] = {
        {GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_WRITE_Z | GFX_STATE_DEPTH_TEST_LEQUAL | GFX_STATE_CULL_CW, 0x500000002f},
        {GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_WRITE_Z | GFX_STATE_DEPTH_TEST_LEQUAL | GFX_STATE_CULL_CCW, 0x600000002f},
        {0x500000002f | GFX_STATE_BLEND_ADD, 0x500222202f},
        {GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_DEPTH_TEST_ALWAYS |
             GFX_STATE_BLEND_FUNC_SEPARATE(GFX_STATE_BLEND_SRC_ALPHA, GFX_STATE_BLEND_INV_SRC_ALPHA, GFX_STATE_BLEND_SRC_ALPHA, GFX_STATE_BLEND_ONE),
         0x256508f},
        {GFX_STATE_BLEND_ALPHA, 0x6565000},
        {GFX_STATE_BLEND_MULTIPLY, 0x1919000},
        // The engine's render-state words and the blend, depth and cull bits its shader tags set.
        {GFX_STATE_WRITE_Z | GFX_STATE_DEPTH_TEST_LEQUAL | GFX_STATE_CULL_CW, 0x5000000020},
        {GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_BLEND_ADD, 0x222200f},
        {GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_WRITE_Z | GFX_STATE_DEPTH_TEST_ALWAYS, 0x400000008f},
        {GFX_STATE_BLEND_ADD, 0x2222000},
        {GFX_STATE_BLEND_ALPHA_ACCUMULATE, 0x2565000},
        {GFX_STATE_CULL_MASK, 0x3000000000},
        {GFX_STATE_CULL_CCW, 0x2000000000},
        {GFX_STATE_WRITE_Z, 0x4000000000},
        {GFX_STATE_DEPTH_TEST_LESS, 0x10},
        {GFX_STATE_DEPTH_TEST_NEVER, 0x70},
        {GFX_STENCIL_TEST_EQUAL | GFX_STENCIL_FUNC_REF(3), 0x30003},
        {GFX_STENCIL_OP_FAIL_S_KEEP | GFX_STENCIL_OP_FAIL_Z_KEEP | GFX_STENCIL_OP_PASS_Z_REPLACE, 0x21100000},
        {GFX_TEXTURE_RT | GFX_SAMPLER_U_CLAMP | GFX_SAMPLER_V_CLAMP | GFX_SAMPLER_MIN_ANISOTROPIC | GFX_SAMPLER_MAG_ANISOTROPIC, 0x100000028a},
        {GFX_TEXTURE_RT | GFX_SAMPLER_U_CLAMP | GFX_SAMPLER_V_CLAMP | GFX_SAMPLER_POINT, 0x100000054a},
        {GFX_RESET_VSYNC | GFX_RESET_MAXANISOTROPY, 0x180},
    };
    // Google Test prints the two numbers in decimal; the streamed value is in hex so that a
    // failure can be found in the table.
    for (const auto& c : cases) EXPECT_EQ(c.composed, c.value) << std::hex << c.value;
    // The numbers of the texture formats are fixed in the same way, so adding or moving an
    // enumerator ahead of one of these shows up here.
    EXPECT_EQ(int(gfx::TextureFormat::BGRA8), 70);
    EXPECT_EQ(int(gfx::TextureFormat::RGBA8), 71);
    EXPECT_EQ(int(gfx::TextureFormat::RGBA16F), 78);
    EXPECT_EQ(int(gfx::TextureFormat::D24S8), 94);
}

// A second createUniform() with the same name and type returns the first handle. This is what lets
// separate pieces of code ask for a uniform by name and set the same value.
TEST_F(Recording, UniformsByNameShareOneHandle)
{
    gfx::UniformHandle a = gfx::createUniform("u_color", gfx::UniformType::Vec4);
    gfx::UniformHandle b = gfx::createUniform("u_color", gfx::UniformType::Vec4);
    gfx::UniformHandle c = gfx::createUniform("u_other", gfx::UniformType::Mat4, 4);
    EXPECT_TRUE(gfx::isValid(a));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == c);
    gfx::UniformInfo info;
    gfx::getUniformInfo(c, info);
    EXPECT_STREQ(info.name, "u_other");
    EXPECT_EQ(info.type, gfx::UniformType::Mat4);
    EXPECT_EQ(info.num, 4);
    EXPECT_FALSE(gfx::isValid(gfx::createUniform("", gfx::UniformType::Vec4)));
}

// The submits go to views 2047, 3 and 3, and view 7 is only touched. The frame must come back
// sorted by view id as 3, 7, 2047, so the draw submitted first ends up as draws[2], while still
// holding the red that was set when it was submitted.
TEST_F(Recording, DrawsSeeTheUniformValueOfTheirSubmitAndViewsReplayInOrder)
{
    gfx::ProgramHandle prog = program();
    ASSERT_TRUE(gfx::isValid(prog));
    gfx::UniformHandle color = gfx::createUniform("u_color", gfx::UniformType::Vec4);
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    gfx::setViewClear(7, GFX_CLEAR_COLOR, 0x3f3f3fff);
    gfx::setViewClear(9, GFX_CLEAR_COLOR, 0x00ff00ff);  // never touched: not replayed
    gfx::setUniform(color, red);
    // Applies to the next submit only, because submit() with its default flags discards the state.
    // The two draws into view 3 therefore fall back to GFX_STATE_DEFAULT.
    gfx::setState(0x500000002f);
    gfx::setVertexCount(3);
    gfx::submit(2047, prog);
    gfx::setVertexCount(3);
    gfx::submit(3, prog);
    // Set between the two draws into view 3: draws[0] must keep red, seen in component 0, and
    // draws[1] must have blue, seen in component 2. A single value looked up at frame() would give
    // blue to both.
    gfx::setUniform(color, blue);
    gfx::setVertexCount(3);
    gfx::submit(3, prog);
    // A view without draws is replayed only if it is touched. This gives view 7 its place in the
    // frame and its clear colour, while view 9 has a clear set but is left out.
    gfx::touch(7);
    gfx::frame();
    const auto& f = gfx::recording::lastFrame();
    ASSERT_EQ(f.views.size(), 3u);
    EXPECT_EQ(f.views[0].id, 3);
    EXPECT_EQ(f.views[1].id, 7);
    EXPECT_EQ(f.views[1].clearRgba, 0x3f3f3fffu);
    EXPECT_EQ(f.views[2].id, 2047);
    ASSERT_EQ(f.draws.size(), 3u);
    EXPECT_EQ(f.draws[0].uniforms.at("u_color")[0], 1.0f);
    EXPECT_EQ(f.draws[1].uniforms.at("u_color")[2], 1.0f);
    EXPECT_EQ(f.draws[2].view, 2047);
    EXPECT_EQ(f.draws[2].uniforms.at("u_color")[0], 1.0f);
    EXPECT_EQ(f.draws[2].state, 0x500000002fu);
    EXPECT_EQ(f.draws[0].state, GFX_STATE_DEFAULT);  // discarded after the first submit
    // The value persists into the next frame; discarded state does not.
    gfx::setVertexCount(3);
    // No setUniform() comes before this draw, so the blue it expects can only have been carried
    // over from the previous frame.
    gfx::submit(3, prog);
    gfx::frame();
    ASSERT_EQ(gfx::recording::lastFrame().draws.size(), 1u);
    EXPECT_EQ(gfx::recording::lastFrame().draws[0].uniforms.at("u_color")[2], 1.0f);
    EXPECT_EQ(gfx::recording::lastFrame().draws[0].state, GFX_STATE_DEFAULT);
    gfx::destroy(prog);
}

// A submit with an invalid program leaves no trace: it records no draw, and it does not count as
// touching the view either, so the view list stays empty too.
TEST_F(Recording, InvalidProgramDiscardsTheDraw)
{
    gfx::setVertexCount(3);
    gfx::submit(0, gfx::ProgramHandle{});
    gfx::frame();
    EXPECT_TRUE(gfx::recording::lastFrame().draws.empty());
    EXPECT_TRUE(gfx::recording::lastFrame().views.empty());
}

// A request is met in full or refused in full, and a refused one takes no space. The order of the
// calls matters, since the later successes prove that the failures before them used nothing up.
TEST_F(Recording, TransientRequestsBeyondCapacityAreRefused)
{
    // The answer is the smaller of what is asked for and what fits: 1000 vertices are wanted, 1024
    // / 20 = 51 fit.
    EXPECT_EQ(gfx::getAvailTransientVertexBuffer(1000, layout), 1024u / 20u);
    gfx::TransientVertexBuffer tvb;
    // 52 vertices need 1040 bytes, 16 more than there are. The call gives null data and size 0,
    // not a shorter buffer, so callers have to test the result before they write.
    gfx::allocTransientVertexBuffer(&tvb, 52, layout);
    EXPECT_EQ(tvb.data, nullptr);
    EXPECT_EQ(tvb.size, 0u);
    gfx::allocTransientVertexBuffer(&tvb, 51, layout);
    ASSERT_NE(tvb.data, nullptr);
    EXPECT_EQ(tvb.size, 51u * 20u);
    // 51 vertices used 1020 bytes, and the 4 left cannot hold even one more.
    EXPECT_EQ(gfx::getAvailTransientVertexBuffer(1, layout), 0u);
    gfx::TransientIndexBuffer tib;
    // The six indices would fit, but the one vertex does not, so the pair is refused and the index
    // buffer is left null as well. The 32 indices allocated below show that no index space was
    // lost here.
    EXPECT_FALSE(gfx::allocTransientBuffers(&tvb, layout, 1, &tib, 6));
    EXPECT_EQ(tib.data, nullptr);
    // 33 indices of two bytes need 66 bytes and are refused; 32 need exactly 64 and use the space
    // to the last byte.
    gfx::allocTransientIndexBuffer(&tib, 33);
    EXPECT_EQ(tib.data, nullptr);
    gfx::allocTransientIndexBuffer(&tib, 32);
    EXPECT_NE(tib.data, nullptr);
    // The space is the frame's: it is free again after frame().
    gfx::frame();
    EXPECT_EQ(gfx::getAvailTransientVertexBuffer(51, layout), 51u);
}

// destroy() ends the use of a handle, but its index stays taken until frame(), so draws already
// recorded in this frame cannot end up pointing at a newer buffer with the same index.
TEST_F(Recording, HandlesAreFreedOnlyAfterTheFrame)
{
    // 15 floats are 60 bytes, three vertices of the layout. The temporary vector lives until the
    // end of the full expression, so its data is still valid while the call reads it.
    gfx::VertexBufferHandle vb = gfx::createVertexBuffer(gfx::copy(std::vector<float>(15).data(), 60), layout);
    ASSERT_TRUE(gfx::isValid(vb));
    gfx::destroy(vb);
    gfx::VertexBufferHandle other = gfx::createVertexBuffer(gfx::copy(std::vector<float>(15).data(), 60), layout);
    EXPECT_NE(other.idx, vb.idx);
    gfx::frame();
    // Expects the index released by frame() to be the next one handed out, so a handle kept after
    // destroy() can come to name another buffer.
    gfx::VertexBufferHandle reused = gfx::createVertexBuffer(gfx::copy(std::vector<float>(15).data(), 60), layout);
    EXPECT_EQ(reused.idx, vb.idx);
    EXPECT_EQ(gfx::kInvalidHandle, gfx::TextureHandle{}.idx);
    gfx::FrameBufferHandle none = GFX_INVALID_HANDLE;
    EXPECT_FALSE(gfx::isValid(none));
}

TEST_F(Recording, FrameBufferOwningItsTexturesReleasesThem)
{
    gfx::TextureHandle t[2] = {
        gfx::createTexture2D(16, 16, false, 1, gfx::TextureFormat::RGBA16F, GFX_TEXTURE_RT),
        gfx::createTexture2D(16, 16, false, 1, gfx::TextureFormat::D24S8, GFX_TEXTURE_RT)};
    // The last argument hands both textures to the frame buffer. They are never destroyed by name
    // below, yet the texture count falls from 2 to 0 after destroy(fb) and frame().
    gfx::FrameBufferHandle fb = gfx::createFrameBuffer(2, t, true);
    ASSERT_TRUE(gfx::isValid(fb));
    EXPECT_EQ(gfx::getTexture(fb, 1), t[1]);
    EXPECT_EQ(gfx::getStats()->numTextures, 2);
    gfx::destroy(fb);
    gfx::frame();
    EXPECT_EQ(gfx::getStats()->numTextures, 0);
    EXPECT_EQ(gfx::getStats()->numFrameBuffers, 0);
    // Two depth attachments or an invalid texture make no frame buffer.
    gfx::TextureHandle d = gfx::createTexture2D(16, 16, false, 1, gfx::TextureFormat::D16, GFX_TEXTURE_RT);
    // One D16 texture listed twice is enough to make two depth attachments.
    gfx::TextureHandle two[2] = {d, d};
    EXPECT_FALSE(gfx::isValid(gfx::createFrameBuffer(2, two)));
    gfx::TextureHandle bad[1] = {{}};
    EXPECT_FALSE(gfx::isValid(gfx::createFrameBuffer(1, bad)));
}

// Shader data that cannot be decoded gives an invalid handle, not a failed process. The inputs are
// a six byte buffer, plain text and null memory.
TEST_F(Recording, CorruptShaderDataGivesAnInvalidHandle)
{
    const std::uint8_t junk[] = {'N', 'S', 'B', '1', 0, 5};
    EXPECT_FALSE(gfx::isValid(gfx::createShader(gfx::copy(junk, sizeof(junk)))));
    EXPECT_FALSE(gfx::isValid(gfx::createShader(gfx::copy("hello", 5))));
    EXPECT_FALSE(gfx::isValid(gfx::createShader(nullptr)));
}

// One draw with something set in every slot it uses, to show that the record keeps what was
// passed: the matrix, the stage, sampler, texture and flags of the binding, and the vertex count
// of a transient buffer.
TEST_F(Recording, TexturesAndTransformsAreRecordedPerDraw)
{
    gfx::ProgramHandle prog = program();
    gfx::UniformHandle s = gfx::createUniform("s_tex", gfx::UniformType::Sampler);
    gfx::TextureHandle tex = gfx::createTexture2D(4, 4, false, 1, gfx::TextureFormat::BGRA8);
    // The translation sits in the last four elements, so 5 is at index 12. Other tests also use
    // that element to tell matrices apart.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    gfx::setTransform(m);
    gfx::setTexture(2, s, tex, GFX_SAMPLER_POINT);
    gfx::TransientVertexBuffer tvb;
    gfx::allocTransientVertexBuffer(&tvb, 3, layout);
    // There is no setVertexCount() here; the 3 recorded for the draw comes from the size of the
    // allocation.
    gfx::setVertexBuffer(0, &tvb);
    gfx::submit(1, prog, 0, GFX_DISCARD_ALL);
    gfx::frame();
    const auto& d = gfx::recording::lastFrame().draws.at(0);
    EXPECT_EQ(d.model[12], 5.0f);
    EXPECT_EQ(d.numVertices, 3u);
    EXPECT_TRUE(d.transientVertices);
    // The list holds only the stages in use, so a texture on stage 2 is entry 0 and its stage has
    // to be read from the entry, not from the position.
    ASSERT_EQ(d.textures.size(), 1u);
    EXPECT_EQ(d.textures[0].stage, 2);
    EXPECT_EQ(d.textures[0].sampler, s);
    EXPECT_EQ(d.textures[0].texture, tex);
    EXPECT_EQ(d.textures[0].flags, GFX_SAMPLER_POINT);
}

// The frame buffer is made while the back buffer is 320 x 200 and must grow with reset(). At 640 x
// 480 its half size is 320 x 240, which at four bytes a pixel gives the 307200 bytes expected from
// getStats(), and a quarter size view is 160 x 120.
TEST_F(Recording, BackBufferSizedTexturesFollowReset)
{
    gfx::FrameBufferHandle fb = gfx::createFrameBuffer(gfx::BackbufferRatio::Half, gfx::TextureFormat::RGBA8);
    ASSERT_TRUE(gfx::isValid(fb));
    gfx::reset(640, 480, GFX_RESET_VSYNC);
    gfx::setViewRect(1, 0, 0, gfx::BackbufferRatio::Quarter);
    gfx::touch(1);
    gfx::frame();
    const auto& views = gfx::recording::lastFrame().views;
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].width, 160);
    EXPECT_EQ(views[0].height, 120);
    EXPECT_EQ(gfx::getStats()->rtMemoryUsed, 320 * 240 * 4);
}

namespace
{
    // Makes a DDS file in memory: 148 bytes of headers, with the DX10 extension that carries the
    // format number, then dataSize zero bytes. Nothing ties dataSize to the dimensions, so the
    // caller must work it out and can also choose one that does not match.
    std::vector<std::uint8_t> dds(std::uint32_t width, std::uint32_t height, std::uint32_t dxgi, std::uint32_t dataSize)
    {
        std::vector<std::uint8_t> f(148 + dataSize, 0);
        // Copies the four bytes with memcpy because the target is a byte vector, not an array of
        // 32 bit integers. Fields that are not put stay zero from the constructor.
        auto put = [&](std::size_t at, std::uint32_t v) { std::memcpy(f.data() + at, &v, 4); };
        std::memcpy(f.data(), "DDS ", 4);
        put(4, 124);
        put(12, height);
        put(16, width);
        put(28, 1);
        put(76, 32);
        put(80, 0x4);
        std::memcpy(f.data() + 84, "DX10", 4);
        put(128, dxgi);
        put(132, 3);
        put(140, 1);
        return f;
    }
}

// The first file is complete; the others each break one thing: a byte missing at the end, a format
// number that is not known, and a signature with no header after it.
TEST_F(Recording, DdsFilesBecomeTexturesAndTruncatedOnesAreRefused)
{
    // BC7 stores blocks of 4 x 4 pixels in 16 bytes, so 8 x 8 pixels are four blocks, the 64 bytes
    // expected as storageSize.
    auto bc7 = dds(8, 8, 98, 4 * 16);
    gfx::TextureInfo info;
    gfx::TextureHandle t = gfx::createTexture(gfx::copy(bc7.data(), std::uint32_t(bc7.size())), 0, 0, &info);
    EXPECT_TRUE(gfx::isValid(t));
    EXPECT_EQ(info.format, gfx::TextureFormat::BC7);
    EXPECT_EQ(info.width, 8);
    EXPECT_EQ(info.storageSize, 64u);
    bc7.resize(bc7.size() - 1);
    EXPECT_FALSE(gfx::isValid(gfx::createTexture(gfx::copy(bc7.data(), std::uint32_t(bc7.size())))));
    // 256 bytes would be enough for 8 x 8 pixels at four bytes each, so a lack of data is not the
    // likely cause of the refusal.
    auto unknown = dds(8, 8, 999, 256);
    EXPECT_FALSE(gfx::isValid(gfx::createTexture(gfx::copy(unknown.data(), std::uint32_t(unknown.size())))));
    EXPECT_FALSE(gfx::isValid(gfx::createTexture(gfx::copy("DDS ", 4))));
}

// The depth given to submit() is the sort key within the view: depths submitted as 5, 9, 1 must be
// replayed as 9, 5, 1.
TEST_F(Recording, DepthModesOrderTheViewsDraws)
{
    gfx::ProgramHandle prog = program();
    gfx::setViewMode(4, gfx::ViewMode::DepthDescending);
    for (std::uint32_t depth : {5u, 9u, 1u})
    {
        gfx::setVertexCount(3);
        gfx::submit(4, prog, depth);
    }
    gfx::frame();
    const auto& draws = gfx::recording::lastFrame().draws;
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].depth, 9u);
    EXPECT_EQ(draws[1].depth, 5u);
    EXPECT_EQ(draws[2].depth, 1u);
}

TEST_F(Recording, DrawsSeeTheirValuesWhenProgramsShareUniformsAndValuesRepeat)
{
    // A reads u_a and u_shared, B u_shared and u_b: each draw must see the values
    // set before its own submit, whichever program drew in between.
    gfx::ProgramHandle a = gfx::createProgram(
        shader(gfx::ShaderStage::Vertex, {{"u_shared", gfx::UniformKind::Mat4, 1, 0}}),
        shader(gfx::ShaderStage::Fragment, {{"u_a", gfx::UniformKind::Vec4, 1, 0}}), true);
    gfx::ProgramHandle b = gfx::createProgram(
        shader(gfx::ShaderStage::Vertex, {{"u_shared", gfx::UniformKind::Mat4, 1, 0}}),
        shader(gfx::ShaderStage::Fragment, {{"u_b", gfx::UniformKind::Mat3, 1, 0}}), true);
    ASSERT_TRUE(gfx::isValid(a) && gfx::isValid(b));
    const gfx::UniformHandle ua = gfx::createUniform("u_a", gfx::UniformType::Vec4);
    const gfx::UniformHandle ub = gfx::createUniform("u_b", gfx::UniformType::Mat3);
    const gfx::UniformHandle shared = gfx::createUniform("u_shared", gfx::UniformType::Mat4);
    // Only the first float of a value is chosen, which is enough to tell the values apart; the
    // loop below fills the others with zero.
    struct Set { gfx::UniformHandle u; float first; };
    struct Step
    {
        // Applied in this order before the draw. If a uniform is listed twice the last value
        // counts, even when it equals the one the previous draw used, as with 7 and then 2.
        std::vector<Set> sets;
        bool useA;
        std::uint8_t flags;
        float a, b, shared;  // the draw's values (first float), -1: the program has none
    };
    // The uniform values run on through both frames and are untouched by the discard flags. For
    // example, B first draws with u_shared 1, then A's step sets it to 2, and the fifth step draws
    // B again with nothing set: it must see 2. The first step of the second frame expects the 9
    // and 9 set at the end of the first.
    const Step frames[2][9] = {
        {
            {{{shared, 1}, {ua, 1}}, true, GFX_DISCARD_ALL, 1, -1, 1},
            {{{ub, 5}}, false, GFX_DISCARD_ALL, -1, 5, 1},
            {{{shared, 2}}, true, GFX_DISCARD_NONE, 1, -1, 2},
            {{}, true, GFX_DISCARD_ALL, 1, -1, 2},                    // nothing changed
            {{}, false, GFX_DISCARD_ALL, -1, 5, 2},                   // changed since B's last draw
            {{{ua, 3}, {ua, 4}}, true, GFX_DISCARD_ALL, 4, -1, 2},    // changed twice
            {{{shared, 2}, {ub, 6}}, false, GFX_DISCARD_ALL, -1, 6, 2},  // the same value again
            {{{shared, 7}, {shared, 2}}, true, GFX_DISCARD_ALL, 4, -1, 2},
            {{{ua, 9}, {shared, 9}}, true, GFX_DISCARD_ALL, 9, -1, 9},   // all of A's changed
        },
        {
            {{}, true, GFX_DISCARD_ALL, 9, -1, 9},  // values persist into the next frame
            {{}, false, GFX_DISCARD_ALL, -1, 6, 9},
            {{{ub, 8}}, false, GFX_DISCARD_ALL, -1, 8, 9},
            {{{shared, 10}}, true, GFX_DISCARD_ALL, 9, -1, 10},
            {{}, false, GFX_DISCARD_NONE, -1, 8, 10},
            {{}, false, GFX_DISCARD_ALL, -1, 8, 10},
            {{{ua, 11}}, false, GFX_DISCARD_ALL, -1, 8, 10},  // B does not read u_a
            {{}, true, GFX_DISCARD_ALL, 11, -1, 10},
            {{{ub, 12}, {shared, 13}}, false, GFX_DISCARD_ALL, -1, 12, 13},
        }};
    // Keeps the draws in submit order whatever program they use, so that draws[i] can be compared
    // with steps[i].
    gfx::setViewMode(1, gfx::ViewMode::Sequential);
    for (const auto& steps : frames)
    {
        for (const Step& s : steps)
        {
            for (const Set& set : s.sets)
            {
                // Sixteen floats suffice for the largest type used here, a Mat4; the Vec4 and Mat3
                // uniforms need only the leading 4 or 9.
                float value[16] = {set.first};
                gfx::setUniform(set.u, value);
            }
            gfx::setVertexCount(3);
            gfx::submit(1, s.useA ? a : b, 0, s.flags);
        }
        gfx::frame();
        const auto& f = gfx::recording::lastFrame();
        ASSERT_EQ(f.draws.size(), 9u);
        for (std::size_t i = 0; i < 9; ++i)
        {
            const auto& u = f.draws[i].uniforms;
            const Step& s = steps[i];
            // Gives -1 for a name the draw did not record, matching the mark used in the table.
            // This works because no step sets a negative value.
            const auto first = [&](const char* name) { return u.count(name) ? u.at(name).at(0) : -1.0f; };
            EXPECT_EQ(first("u_a"), s.a) << "draw " << i;
            EXPECT_EQ(first("u_b"), s.b) << "draw " << i;
            EXPECT_EQ(first("u_shared"), s.shared) << "draw " << i;
            // Exactly the two uniforms of the draw's own program: a value set for the other
            // program must not appear in the record.
            EXPECT_EQ(u.size(), 2u) << "draw " << i;
        }
    }
}

// Repeats, replaces, keeps and drops texture bindings and vertex buffers between draws. Each step
// lists what it sets and, separately, what its draw must show, because bindings kept by
// GFX_DISCARD_NONE appear without being set again.
TEST_F(Recording, DrawsSeeTheirTexturesAndStreamsWhenTheyRepeatOrChange)
{
    gfx::ProgramHandle prog = program();
    const gfx::UniformHandle s = gfx::createUniform("s_tex", gfx::UniformType::Sampler);
    const gfx::TextureHandle t1 = gfx::createTexture2D(4, 4, false, 1, gfx::TextureFormat::BGRA8);
    const gfx::TextureHandle t2 = gfx::createTexture2D(4, 4, false, 1, gfx::TextureFormat::BGRA8);
    std::vector<float> vertices(5 * 4, 0.0f);
    // Two buffers that differ in length, 3 and 4 vertices, so the recorded vertex count tells
    // which one a draw used.
    const gfx::VertexBufferHandle three = gfx::createVertexBuffer(gfx::copy(vertices.data(), 5 * 3 * sizeof(float)), layout);
    const gfx::VertexBufferHandle four = gfx::createVertexBuffer(gfx::copy(vertices.data(), 5 * 4 * sizeof(float)), layout);
    struct Bind { std::uint8_t stage; gfx::TextureHandle t; std::uint32_t flags; };
    struct Step
    {
        std::vector<Bind> binds;
        gfx::VertexBufferHandle vb;  // invalid: none set
        std::uint8_t flags;
        // The bindings the draw must record, in stage order. A stage bound to an invalid texture
        // is absent, as in the last step, where only stage 2 remains.
        std::vector<Bind> seen;
        std::uint32_t vertices;
    };
    // The fifth step binds stage 1 alone after a submit that discarded everything, so stage 0 from
    // the step before must be gone. The sixth keeps its bindings, and the seventh sets nothing and
    // still shows them.
    const std::vector<Step> steps = {
        {{{0, t1, UINT32_MAX}}, three, GFX_DISCARD_ALL, {{0, t1, UINT32_MAX}}, 3},
        {{{0, t1, UINT32_MAX}}, three, GFX_DISCARD_ALL, {{0, t1, UINT32_MAX}}, 3},
        {{{0, t2, UINT32_MAX}}, three, GFX_DISCARD_ALL, {{0, t2, UINT32_MAX}}, 3},
        {{{0, t2, UINT32_MAX}, {1, t1, UINT32_MAX}}, four, GFX_DISCARD_ALL, {{0, t2, UINT32_MAX}, {1, t1, UINT32_MAX}}, 4},
        {{{1, t1, UINT32_MAX}}, four, GFX_DISCARD_ALL, {{1, t1, UINT32_MAX}}, 4},
        {{{1, t1, GFX_SAMPLER_POINT}}, three, GFX_DISCARD_NONE, {{1, t1, GFX_SAMPLER_POINT}}, 3},
        {{}, {}, GFX_DISCARD_ALL, {{1, t1, GFX_SAMPLER_POINT}}, 3},  // kept by the last submit
        {{}, four, GFX_DISCARD_ALL, {}, 4},
        {{{0, {}, UINT32_MAX}, {2, t2, UINT32_MAX}}, three, GFX_DISCARD_ALL, {{2, t2, UINT32_MAX}}, 3},
    };
    gfx::setViewMode(1, gfx::ViewMode::Sequential);
    // The second pass makes the same calls in a new frame, so a binding equal to one from the
    // frame before must be recorded again and not taken as already there.
    for (int frame = 0; frame < 2; ++frame)
    {
        for (const Step& step : steps)
        {
            for (const Bind& b : step.binds) gfx::setTexture(b.stage, s, b.t, b.flags);
            // A step without a buffer makes no call at all. Setting an invalid handle would be a
            // different test from leaving the earlier buffer in place.
            if (gfx::isValid(step.vb))
                gfx::setVertexBuffer(0, step.vb);
            gfx::submit(1, prog, 0, step.flags);
        }
        gfx::frame();
        const auto& f = gfx::recording::lastFrame();
        ASSERT_EQ(f.draws.size(), steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i)
        {
            const auto& d = f.draws[i];
            EXPECT_EQ(d.numVertices, steps[i].vertices) << "draw " << i;
            ASSERT_EQ(d.textures.size(), steps[i].seen.size()) << "draw " << i;
            for (std::size_t k = 0; k < d.textures.size(); ++k)
            {
                EXPECT_EQ(d.textures[k].stage, steps[i].seen[k].stage) << "draw " << i;
                EXPECT_EQ(d.textures[k].texture, steps[i].seen[k].t) << "draw " << i;
                EXPECT_EQ(d.textures[k].flags, steps[i].seen[k].flags) << "draw " << i;
            }
        }
    }
}

// Keeps its own model of the uniform values, updates it next to each setUniform(), and saves a
// copy for each draw. All the draws are in one frame, so a later set that changed an earlier
// draw's values would show as a difference from the saved copy.
TEST_F(Recording, ValuesOfEverySizeRepeatedChangedOrSetInPartReachTheirDraws)
{
    // One uniform of each size the layer compares inline or in a loop: each draw
    // must see the values set before it, a repeat must not lose a change made
    // between, and a partial set of an array keeps the rest.
    const gfx::ProgramHandle prog = gfx::createProgram(
        shader(gfx::ShaderStage::Vertex, {{"u_v", gfx::UniformKind::Vec4, 1, 0},
                                          {"u_m3", gfx::UniformKind::Mat3, 1, 0},
                                          {"u_m4", gfx::UniformKind::Mat4, 1, 0}}),
        shader(gfx::ShaderStage::Fragment, {{"u_arr", gfx::UniformKind::Vec4, 8, 0},
                                            {"s_tex", gfx::UniformKind::Sampler, 1, 0}}), true);
    ASSERT_TRUE(gfx::isValid(prog));
    const gfx::UniformHandle v = gfx::createUniform("u_v", gfx::UniformType::Vec4);
    const gfx::UniformHandle m3 = gfx::createUniform("u_m3", gfx::UniformType::Mat3);
    const gfx::UniformHandle m4 = gfx::createUniform("u_m4", gfx::UniformType::Mat4);
    const gfx::UniformHandle arr = gfx::createUniform("u_arr", gfx::UniformType::Vec4, 8);
    const gfx::UniformHandle sampler = gfx::createUniform("s_tex", gfx::UniformType::Sampler);
    struct Step
    {
        gfx::UniformHandle u;
        std::uint16_t num;
        float first;  // the floats set, but for the last one set
        float last;
    };
    // Each step sets one value then draws; changes only in the last float set
    // must reach the draw as well as those in the first.
    const Step steps[] = {
        {v, 1, 1, 1},   {v, 1, 1, 1},   {v, 1, 1, 2},   {v, 1, 3, 2},   {v, 0, 9, 9},  // num 0 sets nothing
        {m3, 1, 3, 3},  {m3, 1, 3, 3},  {m3, 1, 3, 4},  {m3, 1, 4, 4},
        {m4, 1, 5, 5},  {m4, 1, 5, 5},  {m4, 1, 5, 6},  {m4, 1, 6, 6},
        {arr, 8, 7, 7}, {arr, 8, 7, 7}, {arr, 8, 7, 8}, {arr, 2, 9, 9}, {arr, 2, 9, 9},
        {arr, 8, 7, 7}, {arr, 20, 6, 5},  // more elements than it has: clamped
        {sampler, 1, 5, 5},               // samplers take no value
    };
    // Values that were never set must read as zero. The lengths are the whole uniforms: 4, 9 and
    // 16 floats, and 8 x 4 = 32 for the array.
    std::map<std::string, std::vector<float>> expected = {
        {"u_v", std::vector<float>(4, 0.0f)}, {"u_m3", std::vector<float>(9, 0.0f)},
        {"u_m4", std::vector<float>(16, 0.0f)}, {"u_arr", std::vector<float>(32, 0.0f)}};
    std::vector<std::map<std::string, std::vector<float>>> seen;
    gfx::setViewMode(1, gfx::ViewMode::Sequential);
    for (const Step& s : steps)
    {
        gfx::UniformInfo info;
        gfx::getUniformInfo(s.u, info);
        const std::size_t per = info.type == gfx::UniformType::Mat3 ? 9 : info.type == gfx::UniformType::Mat4 ? 16 : 4;
        const std::size_t count = per * s.num;
        // At least one float is allocated even for num 0, so the pointer is valid and the write to
        // the last element below stays in range. The 9 it then holds must not reach the draw.
        std::vector<float> value(std::max<std::size_t>(count, 1), s.first);
        value[std::max<std::size_t>(count, 1) - 1] = s.last;
        gfx::setUniform(s.u, value.data(), s.num);
        // Sets beyond the end are cut off. For 20 elements of u_arr, 80 floats are passed and 32
        // stored; the closing 5 is at index 79, so the array ends up holding only sixes.
        const std::size_t stored = std::min<std::size_t>(count, per * info.num);
        // Besides taking no value, a sampler would add an s_tex entry to the map here, and the
        // final loop would then look for it among the draw's values.
        if (info.type != gfx::UniformType::Sampler)
            for (std::size_t i = 0; i < stored; ++i) expected[info.name][i] = value[i];
        seen.push_back(expected);
        gfx::setVertexCount(3);
        gfx::submit(1, prog);
    }
    gfx::frame();
    const auto& f = gfx::recording::lastFrame();
    ASSERT_EQ(f.draws.size(), seen.size());
    // Checks all four uniforms for each draw, not just the one its step set, so a set that spills
    // into another uniform is caught as well.
    for (std::size_t i = 0; i < seen.size(); ++i)
        for (const auto& [name, values] : seen[i])
            EXPECT_EQ(f.draws[i].uniforms.at(name), values) << "draw " << i << " " << name;
}

namespace
{
    // Every recorded field of draw `i` of one frame against the same draw of another.
    void expectSameDraw(const gfx::recording::RecordedDraw& got, const gfx::recording::RecordedDraw& want,
                        std::size_t i)
    {
        EXPECT_EQ(got.view, want.view) << "draw " << i;
        EXPECT_EQ(got.program, want.program) << "draw " << i;
        EXPECT_EQ(got.state, want.state) << "draw " << i;
        EXPECT_EQ(got.stencil, want.stencil) << "draw " << i;
        EXPECT_EQ(got.depth, want.depth) << "draw " << i;
        // Compares the matrices byte for byte, which is stricter than comparing floats: 0 and -0
        // would differ.
        EXPECT_EQ(std::memcmp(got.model, want.model, sizeof(got.model)), 0) << "draw " << i;
        EXPECT_EQ(got.numMatrices, want.numMatrices) << "draw " << i;
        EXPECT_EQ(got.numVertices, want.numVertices) << "draw " << i;
        EXPECT_EQ(got.numIndices, want.numIndices) << "draw " << i;
        EXPECT_EQ(got.uniforms, want.uniforms) << "draw " << i;
        // A failed ASSERT leaves only this function, and the caller goes on to the next draw. It
        // guards the loop below, which indexes both lists by the length of one.
        ASSERT_EQ(got.textures.size(), want.textures.size()) << "draw " << i;
        for (std::size_t t = 0; t < want.textures.size(); ++t)
        {
            EXPECT_EQ(got.textures[t].stage, want.textures[t].stage) << "draw " << i;
            EXPECT_EQ(got.textures[t].texture, want.textures[t].texture) << "draw " << i;
        }
    }
}

TEST_F(Recording, OneSubmitIntoSeveralViewsRecordsWhatASubmitPerViewDoes)
{
    // The same draws made with a submit per view (discarding nothing until the
    // last) and with one submit naming the views: both frames must match.
    gfx::ProgramHandle prog = program();
    const gfx::UniformHandle color = gfx::createUniform("u_color", gfx::UniformType::Vec4);
    const gfx::UniformHandle s = gfx::createUniform("s_tex", gfx::UniformType::Sampler);
    const gfx::TextureHandle tex = gfx::createTexture2D(4, 4, false, 1, gfx::TextureFormat::BGRA8);
    std::vector<float> vertices(5 * 4, 0.0f);
    const gfx::VertexBufferHandle vb = gfx::createVertexBuffer(gfx::copy(vertices.data(), 5 * 4 * sizeof(float)), layout);
    // The ids are not in ascending order, and one is not a view. The frame must still list 3, 4
    // and 5, and the invalid id must not stop the submit from reaching view 4 after it.
    const gfx::ViewId views[] = {3, 5, gfx::kMaxViews, 4};  // one past the last view: skipped
    // Returns the recorded frame by value, so the first result survives when the second call
    // records its own frame.
    const auto record = [&](bool together) {
        for (int object = 0; object < 3; ++object)
        {
            float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(object), 0, 0, 1};
            const float c[4] = {float(object), 0.5f, 0, 1};
            gfx::setTransform(m);
            gfx::setUniform(color, c);
            gfx::setVertexBuffer(0, vb);
            gfx::setState(GFX_STATE_WRITE_Z | GFX_STATE_DEPTH_TEST_LEQUAL);
            // Object 1 has no texture, while the objects before and after it do. Its draws stay
            // without one only if the submit for object 0 discarded the binding after its last
            // view.
            if (object != 1)
                gfx::setTexture(0, s, tex);
            if (together)
                gfx::submit(views, 4, prog, std::uint32_t(object));
            else
                for (int v = 0; v < 4; ++v)
                    gfx::submit(views[v], prog, std::uint32_t(object), v < 3 ? GFX_DISCARD_NONE : GFX_DISCARD_ALL);
        }
        // What the last submit discarded is gone for the next draw.
        gfx::setVertexCount(3);
        gfx::submit(3, prog);
        gfx::frame();
        return gfx::recording::lastFrame();
    };
    const gfx::recording::RecordedFrame apart = record(false);
    const gfx::recording::RecordedFrame together = record(true);
    // Three objects in three valid views are 9 draws, and the plain draw into view 3 makes 10.
    ASSERT_EQ(apart.draws.size(), 10u);
    ASSERT_EQ(together.draws.size(), apart.draws.size());
    ASSERT_EQ(together.views.size(), 3u);
    for (std::size_t i = 0; i < apart.draws.size(); ++i)
        expectSameDraw(together.draws[i], apart.draws[i], i);
    // The views' draws in order: view 3 has objects 0..2 then the last draw.
    EXPECT_EQ(together.draws[0].view, 3);
    EXPECT_EQ(together.draws[3].state, GFX_STATE_DEFAULT);
    EXPECT_EQ(together.draws[3].numVertices, 3u);
    // View 3 holds draws 0 to 3 and view 4 holds 4 to 6, so draw 5 is object 1 in view 4 and draw
    // 6 is object 2, which has its texture again.
    EXPECT_EQ(together.draws[5].uniforms.at("u_color")[0], 1.0f);
    EXPECT_TRUE(together.draws[5].textures.empty());
    EXPECT_EQ(together.draws[6].textures.size(), 1u);
    // No program: nothing recorded, the flags still discard.
    gfx::setVertexCount(3);
    gfx::submit(views, 4, gfx::ProgramHandle{}, 0, GFX_DISCARD_ALL);
    // A valid program with a count of zero views must record nothing either.
    gfx::submit(views, 0, prog);
    gfx::frame();
    EXPECT_TRUE(gfx::recording::lastFrame().draws.empty());
}

// The vertex count belongs to the moment a draw is made. Draw 0 keeps the 2 vertices the buffer
// had at that time, although the buffer has grown to 6 before the frame ends.
TEST_F(Recording, StreamsOfAResizedDynamicBufferCountItsNewVertices)
{
    gfx::ProgramHandle prog = program();
    const gfx::DynamicVertexBufferHandle dvb = gfx::createDynamicVertexBuffer(2, layout, GFX_BUFFER_ALLOW_RESIZE);
    ASSERT_TRUE(gfx::isValid(dvb));
    std::vector<float> vertices(5 * 6, 0.0f);
    gfx::setViewMode(1, gfx::ViewMode::Sequential);
    gfx::setVertexBuffer(0, dvb);
    gfx::submit(1, prog);
    gfx::update(dvb, 0, gfx::copy(vertices.data(), std::uint32_t(vertices.size() * sizeof(float))));
    gfx::setVertexBuffer(0, dvb);
    gfx::submit(1, prog);
    // Ten vertices are asked for from vertex 4 of 6, so the count is cut to the 2 that remain.
    gfx::setVertexBuffer(0, dvb, 4, 10);
    gfx::submit(1, prog);
    gfx::frame();
    const auto& draws = gfx::recording::lastFrame().draws;
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].numVertices, 2u);
    EXPECT_EQ(draws[1].numVertices, 6u);
    EXPECT_EQ(draws[2].numVertices, 2u);
}

TEST_F(Recording, ARunOfDrawsRecordsWhatItsDrawsMadeOneByOneRecord)
{
    // Each case records a frame twice, the run's draws made one by one (matrix,
    // then a submit naming the draw's views) and as one run, between an ordinary
    // draw before and one after that takes what the run left set.
    gfx::ProgramHandle prog = program();
    const gfx::UniformHandle color = gfx::createUniform("u_color", gfx::UniformType::Vec4);
    const gfx::UniformHandle s = gfx::createUniform("s_tex", gfx::UniformType::Sampler);
    const gfx::TextureHandle tex = gfx::createTexture2D(4, 4, false, 1, gfx::TextureFormat::BGRA8);
    const gfx::TextureHandle other = gfx::createTexture2D(2, 2, false, 1, gfx::TextureFormat::BGRA8);
    std::vector<float> vertices(5 * 6, 0.0f);
    const gfx::VertexBufferHandle vb = gfx::createVertexBuffer(gfx::copy(vertices.data(), 5 * 6 * sizeof(float)), layout);
    const gfx::VertexBufferHandle small = gfx::createVertexBuffer(gfx::copy(vertices.data(), 5 * 3 * sizeof(float)), layout);
    const std::uint32_t indices[9] = {};
    const gfx::IndexBufferHandle ib = gfx::createIndexBuffer(gfx::copy(indices, sizeof(indices)), GFX_BUFFER_INDEX32);
    struct Case
    {
        const char* name;
        gfx::ViewId firstView;
        // One entry for each draw of the run: bit b sends the draw to view firstView + b. With
        // firstView 4, the mask 0x5 means views 4 and 6.
        std::vector<std::uint32_t> masks;
        // Indices of the draws that are passed a null matrix and so use the one set before them.
        std::vector<std::uint32_t> nullModels;
        std::uint8_t flags;
        bool validProgram;
    };
    // The masks cover what can go wrong in turning bits into views. For firstView two below
    // kMaxViews, 0x7 keeps its lower two views and drops the third, 0x4 and 0xfffffffc reach no
    // view at all, and 0x1 reaches one.
    const Case cases[] = {
        {"one view each", 2, {1, 1, 1}, {}, GFX_DISCARD_ALL, true},
        {"cascades", 4, {0xf, 0x3, 0xc, 0x5, 0x8}, {}, GFX_DISCARD_ALL, true},
        {"draws without views", 4, {0, 0x2, 0, 0, 0x1, 0}, {}, GFX_DISCARD_ALL, true},
        {"views past the last", gfx::ViewId(gfx::kMaxViews - 2), {0x7, 0x4, 0x1, 0xfffffffc}, {}, GFX_DISCARD_ALL, true},
        {"first view past the last", gfx::kMaxViews, {0x1, 0x3}, {}, GFX_DISCARD_ALL, true},
        {"matrices kept", 3, {0x1, 0x3, 0x1, 0x2}, {1, 2}, GFX_DISCARD_ALL, true},
        {"all views of a mask", 0, {0xffffffff, 0x80000001}, {}, GFX_DISCARD_ALL, true},
        {"state kept for the next draw", 5, {0x1, 0x2}, {}, GFX_DISCARD_NONE, true},
        {"transform discarded", 5, {0x3, 0x1}, {}, GFX_DISCARD_TRANSFORM, true},
        {"empty run", 2, {}, {}, GFX_DISCARD_ALL, true},
        {"invalid program", 2, {0x1, 0x3}, {}, GFX_DISCARD_ALL, false},
        {"invalid program, state kept", 2, {0x1, 0x3, 0}, {}, GFX_DISCARD_NONE, false},
    };
    // Puts the case number and the draw number into the translation, so that a matrix taken from
    // another draw or from the frame of another case cannot pass as the right one.
    const auto matrix = [](int c, std::size_t i, float* m) {
        const float values[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(c), float(i), float(i * i) + 0.5f, 1};
        std::memcpy(m, values, sizeof(values));
    };
    for (int c = 0; c < int(std::size(cases)); ++c)
    {
        const Case& k = cases[c];
        const gfx::ProgramHandle runProgram = k.validProgram ? prog : gfx::ProgramHandle{};
        const auto isNull = [&](std::size_t i) {
            return std::find(k.nullModels.begin(), k.nullModels.end(), std::uint32_t(i)) != k.nullModels.end();
        };
        const auto record = [&](bool asRun) {
            std::vector<float> models(16 * k.masks.size());
            for (std::size_t i = 0; i < k.masks.size(); ++i) matrix(c, i, models.data() + 16 * i);
            // An ordinary draw first: the run's records follow its references and ranges.
            float before[16];
            // The added 100 keeps this draw's element 12 away from the case numbers, so it is not
            // counted among the run's matrices below.
            matrix(c + 100, 0, before);
            gfx::setTransform(before);
            const float first[4] = {0.25f, 0, 0, 1};
            gfx::setUniform(color, first);
            gfx::setTexture(0, s, other);
            gfx::setVertexBuffer(0, small);
            gfx::submit(1, prog);
            const float value[4] = {float(c), 0.5f, 0, 1};
            // From here to the stencil everything is set once and must serve the whole run. Each
            // value differs from the one used by the draw before, so a run that took over that
            // draw's bindings would be noticed.
            gfx::setUniform(color, value);
            gfx::setVertexBuffer(0, vb);
            gfx::setIndexBuffer(ib);
            gfx::setTexture(0, s, tex);
            gfx::setState(GFX_STATE_WRITE_Z | GFX_STATE_DEPTH_TEST_LEQUAL | GFX_STATE_CULL_CCW);
            gfx::setStencil(GFX_STENCIL_TEST_EQUAL | GFX_STENCIL_FUNC_REF(3));
            if (asRun)
            {
                std::vector<gfx::RunDraw> run(k.masks.size());
                for (std::size_t i = 0; i < k.masks.size(); ++i)
                    run[i] = {isNull(i) ? nullptr : models.data() + 16 * i, k.masks[i]};
                gfx::submitRun(k.firstView, run.data(), std::uint32_t(run.size()), runProgram, std::uint32_t(c), k.flags);
            }
            else
            {
                for (std::size_t i = 0; i < k.masks.size(); ++i)
                {
                    std::vector<gfx::ViewId> views;
                    // Spells out the rule submitRun() has to follow: bits are taken from the
                    // lowest up, and those that land at or past kMaxViews are dropped.
                    for (std::uint32_t b = 0; b < 32; ++b)
                        if ((k.masks[i] >> b & 1u) && k.firstView + b < gfx::kMaxViews)
                            views.push_back(gfx::ViewId(k.firstView + b));
                    // Leaves before setTransform(), so a draw that reaches no view does not leave
                    // its matrix behind for a later null matrix or for the draw after the run.
                    if (views.empty())
                        continue;
                    if (!isNull(i))
                        gfx::setTransform(models.data() + 16 * i);
                    // Discards nothing, so the bindings last until the next draw of the run; the
                    // case's flags are applied once, after the loop, as the run applies them at
                    // its end.
                    gfx::submit(views.data(), std::uint16_t(views.size()), runProgram, std::uint32_t(c), GFX_DISCARD_NONE);
                }
                gfx::discard(k.flags);
            }
            // What the run left set (or its flags discarded) serves the next draw.
            gfx::submit(6, prog);
            gfx::frame();
            return gfx::recording::lastFrame();
        };
        const gfx::recording::RecordedFrame apart = record(false);
        const gfx::recording::RecordedFrame run = record(true);
        // Adds the name of the case to failures reported from here on, including those inside
        // expectSameDraw().
        SCOPED_TRACE(k.name);
        ASSERT_EQ(run.draws.size(), apart.draws.size());
        ASSERT_EQ(run.views.size(), apart.views.size());
        for (std::size_t v = 0; v < apart.views.size(); ++v)
            EXPECT_EQ(run.views[v].id, apart.views[v].id) << "view " << v;
        std::size_t sawModels = 0;
        for (std::size_t i = 0; i < apart.draws.size(); ++i)
        {
            const auto& a = apart.draws[i];
            expectSameDraw(run.draws[i], a, i);
            sawModels += a.model[12] == float(c) ? 1 : 0;
        }
        // The case drew what it meant to: its views' draws plus the two ordinary ones.
        std::size_t expected = 2;
        if (k.validProgram)
            for (std::uint32_t mask : k.masks)
                for (std::uint32_t b = 0; b < 32; ++b)
                    expected += (mask >> b & 1u) && k.firstView + b < gfx::kMaxViews ? 1 : 0;
        EXPECT_EQ(apart.draws.size(), expected);
        // Asks for at least one draw with this case's matrix, unless the run was meant to draw
        // nothing and only the two ordinary draws are there; then the added 1 satisfies the check.
        EXPECT_GT(sawModels + (expected == 2 ? 1 : 0), 0u);
    }
}

TEST_F(Recording, EveryDrawOfAFrameOfManyThousandsKeepsItsOwnMatrix)
{
    // A big scene's frame: more matrices than the first storage holds, set one
    // at a time and by runs; each draw sees its own.
    gfx::ProgramHandle prog = program();
    // Together 100000 draws. The single ones alone are more than a 16 bit index can number.
    constexpr int kDraws = 70000, kRun = 30000;
    std::vector<float> models(16 * std::size_t(kRun));
    std::vector<gfx::RunDraw> run(kRun);
    for (int i = 0; i < kRun; ++i)
    {
        float* m = models.data() + 16 * std::size_t(i);
        // The run's numbers continue at 70000 where the single draws stop, so across both views
        // draw i must hold the value i. Floats hold whole numbers of this size exactly, which is
        // why the check below can compare without a tolerance.
        const float values[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(kDraws + i), 0, 0, 1};
        std::memcpy(m, values, sizeof(values));
        run[std::size_t(i)] = {m, 0x1};
    }
    for (int i = 0; i < kDraws; ++i)
    {
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(i), 0, 0, 1};
        gfx::setTransform(m);
        gfx::setVertexCount(3);
        gfx::submit(1, prog);
    }
    // One vertex count serves all 30000 draws of the run, while the loop above has to set it again
    // after every submit.
    gfx::setVertexCount(3);
    // View 2 is replayed after view 1, which places the run's draws after the single ones.
    gfx::submitRun(2, run.data(), kRun, prog);
    gfx::frame();
    const auto& draws = gfx::recording::lastFrame().draws;
    ASSERT_EQ(draws.size(), std::size_t(kDraws + kRun));
    for (std::size_t i = 0; i < draws.size(); ++i)
        if (draws[i].model[12] != float(i))
        {
            ADD_FAILURE() << "draw " << i << " has the matrix of draw " << draws[i].model[12];
            // Stops at the first wrong matrix, since one slip can shift all the draws after it and
            // would fill the log.
            break;
        }
}
