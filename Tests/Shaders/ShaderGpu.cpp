// On the OpenGL back end (headless, llvmpipe): every built-in program links,
// and the fallback shader draws opaque magenta.
#include "TestSupport.h"

#include "Assets/Shader.h"
#include "Assets/ShaderCompiler.h"
#include "Renderer/BuiltinShaders.h"

#include <gfx/gfx.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>

using GX::BuiltinShaders;
using GX::ShaderCompiler;
using namespace RendererTest;

namespace
{
    // The size is small to keep software rendering quick. Width and height differ, so mixing them
    // up would show in the pixel reads.
    constexpr std::uint32_t kW = 32, kH = 16;

    // Records fatal errors and the last screenshot for the tests to look at; the profiler, trace
    // and capture hooks do nothing.
    struct Callback : gfx::CallbackI
    {
        std::vector<std::uint8_t> pixels;
        std::uint32_t pitch = 0;
        int shots = 0;
        int fatals = 0;
        std::string lastFatal;

        // Returns and does not abort, so the test goes on and can print the message in its own
        // failure text. The text may be null, which a std::string must not be assigned from.
        void fatal(const char*, std::uint16_t, gfx::Fatal::Enum, const char* text) override
        {
            ++fatals;
            lastFatal = text ? text : "";
        }
        void traceVargs(const char*, std::uint16_t, const char*, va_list) override {}
        void profilerBegin(const char*, std::uint32_t, const char*, std::uint16_t) override {}
        void profilerBeginLiteral(const char*, std::uint32_t, const char*, std::uint16_t) override {}
        void profilerEnd() override {}
        // Size 0 and false say that nothing is cached, so no program binary from an earlier run
        // can take the place of the one under test.
        std::uint32_t cacheReadSize(std::uint64_t) override { return 0; }
        bool cacheRead(std::uint64_t, void*, std::uint32_t) override { return false; }
        void cacheWrite(std::uint64_t, const void*, std::uint32_t) override {}
        // The bytes are copied because the data belongs to the caller only for the length of the
        // call. The flag for a flipped image is ignored: the one test that takes a shot expects
        // the same colour at every point it reads.
        void screenShot(const char*, std::uint32_t, std::uint32_t, std::uint32_t p, gfx::TextureFormat::Enum,
                        const void* data, std::uint32_t size, bool) override
        {
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            pixels.assign(bytes, bytes + size);
            // Rows may be padded, so the distance between them is kept and not worked out from the
            // width.
            pitch = p;
            ++shots;
        }
        void captureBegin(std::uint32_t, std::uint32_t, std::uint32_t, gfx::TextureFormat::Enum, bool) override {}
        void captureEnd() override {}
        void captureFrame(const void*, std::uint32_t) override {}
    };

    class ShaderGpu : public ::testing::Test
    {
    protected:
        // The library holds a pointer to this object from init to shutdown. As a member of the
        // fixture it outlives TearDown, where shutdown is called.
        Callback cb;
        RealToolFolder folder;

        void SetUp() override
        {
            // A failed ASSERT in SetUp keeps the test body from running, so the tests can count on
            // a working tool and device.
            ASSERT_TRUE(folder.ready) << "the shader compiler tool is not built";
            gfx::Init init;
            init.type = gfx::RendererType::OpenGL;
            init.resolution.width = kW;
            init.resolution.height = kH;
            init.callback = &cb;
            ASSERT_TRUE(gfx::init(init)) << "headless OpenGL 4.5 context";
        }

        void TearDown() override { gfx::shutdown(); }

        // The text of the failure log, added to assertion messages so that a failed compile shows
        // what the tool said.
        std::string failures() const { return readText(folder.bin / "shaderc-errors.log"); }
    };
}

TEST_F(ShaderGpu, EveryBuiltinProgramLinks)
{
    // Holds references for the same reason as a plain view would: the texts stay in
    // BuiltinShaders. The name is there only for the trace.
    struct Program
    {
        const char* name;
        const std::string& varying;
        const std::string& vertex;
        const std::string& fragment;
    };
    const Program programs[] = {
        {"shadow caster", BuiltinShaders::shadowCasterVarying, BuiltinShaders::shadowCasterVertex, BuiltinShaders::shadowCasterFragment},
        {"renderable", BuiltinShaders::renderableVarying, BuiltinShaders::renderableVertex, BuiltinShaders::renderableFragment},
        {"simple", BuiltinShaders::simpleVarying, BuiltinShaders::simpleVertex, BuiltinShaders::simpleFragment},
        {"simple texture", BuiltinShaders::simpleTextureVarying, BuiltinShaders::simpleTextureVertex, BuiltinShaders::simpleTextureFragment},
        {"tree billboard", BuiltinShaders::treeBillboardVarying, BuiltinShaders::treeBillboardVertex, BuiltinShaders::treeBillboardFragment},
        {"tree capture", BuiltinShaders::treeBillboardVarying, BuiltinShaders::treeBillboardVertex, BuiltinShaders::treeCaptureFragment},
        {"tree billboard light", BuiltinShaders::treeBillboardVarying, BuiltinShaders::treeBillboardVertex, BuiltinShaders::treeBillboardLightFragment},
        {"billboard", BuiltinShaders::billboardVarying, BuiltinShaders::billboardVertex, BuiltinShaders::billboardFragment},
        {"combine", BuiltinShaders::fullscreenVarying, BuiltinShaders::fullscreenVertex, BuiltinShaders::combineFragment},
        {"presentation", BuiltinShaders::fullscreenVarying, BuiltinShaders::fullscreenVertex, BuiltinShaders::presentationFragment},
        {"bloom", BuiltinShaders::fullscreenVarying, BuiltinShaders::fullscreenVertex, BuiltinShaders::bloomFragment},
        {"reflection", BuiltinShaders::fullscreenVarying, BuiltinShaders::fullscreenVertex, BuiltinShaders::reflectionFragment},
        {"environment filter", BuiltinShaders::fullscreenVarying, BuiltinShaders::fullscreenVertex, BuiltinShaders::environmentFilterFragment},
        {"final", BuiltinShaders::finalVarying, BuiltinShaders::finalVertex, BuiltinShaders::finalFragment},
        {"camera back buffer", BuiltinShaders::backBufferVarying, BuiltinShaders::backBufferVertex, BuiltinShaders::backBufferFragment},
        {"fxaa", BuiltinShaders::fxaaVarying, BuiltinShaders::fxaaVertex, BuiltinShaders::fxaaFragment},
        {"skybox", BuiltinShaders::skyboxVarying, BuiltinShaders::skyboxVertex, BuiltinShaders::skyboxFragment},
    };
    for (const auto& p : programs)
    {
        // Adds the program's name to every failure message in this round of the loop; the
        // assertions alone would not tell which row broke.
        SCOPED_TRACE(p.name);
        auto vs = ShaderCompiler::compileStage('v', "/", p.vertex, "", p.varying);
        auto fs = ShaderCompiler::compileStage('f', "/", p.fragment, "", p.varying);
        // An ASSERT, since linking needs both binaries. It ends the whole test at the first stage
        // that does not compile, while a program that does not link lets the loop go on.
        ASSERT_FALSE(vs.empty()) << failures();
        ASSERT_FALSE(fs.empty()) << failures();
        // The lists are new for each program, so uniforms of one cannot mix with those of the
        // next. The test only needs them to make the call.
        std::vector<GX::ShaderProgramBackend::StageUniform> vsu, fsu;
        std::uint16_t program = GX::Shader::backend.createProgram(vs, fs, vsu, fsu);
        EXPECT_NE(program, gfx::kInvalidHandle) << cb.lastFatal;
        GX::Shader::backend.destroyProgram(program);
    }
    // Checked apart from the handles, because a fatal error can be reported even though a handle
    // was returned.
    EXPECT_EQ(cb.fatals, 0) << cb.lastFatal;
}

TEST_F(ShaderGpu, DefaultShaderDrawsOpaqueMagenta)
{
    GX::Shader* shader = GX::Shader::create("system/shaders/", "DefaultShader");
    shader->loadFromSource(BuiltinShaders::defaultShaderText);
    shader->compile("");
    // These checks are ASSERTs because the lines after them index passes[0] and programs[0].
    ASSERT_EQ(shader->passes.size(), 1u);
    ASSERT_EQ(shader->passes[0]->programs.size(), 1u) << failures();
    const auto& record = shader->passes[0]->programs[0];
    ASSERT_NE(record.program, gfx::kInvalidHandle) << cb.lastFatal;

    gfx::VertexLayout layout;
    // Three floats make 12 bytes a vertex, so the four vertices below fill 48 bytes, the size of
    // corners.
    layout.begin().add(gfx::Attrib::Position, 3, gfx::AttribType::Float).end();
    // With identity for both view and projection, the corner positions are already clip
    // coordinates and -1 to 1 covers the whole target.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The clear colour is a dark grey, 0x20 in red, green and blue, so a pixel the quad misses
    // fails the magenta check.
    gfx::setViewClear(0, GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH, 0x202020ff, 1.0f, 0);
    gfx::setViewRect(0, 0, 0, kW, kH);
    gfx::setViewTransform(0, identity, identity);
    gfx::TransientVertexBuffer tvb;
    gfx::TransientIndexBuffer tib;
    // Transient buffers last for one frame only, so they are filled and submitted before the call
    // to frame().
    ASSERT_TRUE(gfx::allocTransientBuffers(&tvb, layout, 4, &tib, 6));
    // The depth 0.5 lies inside the clip range whether that runs from 0 to 1 or from -1 to 1.
    const float corners[12] = {-1, -1, 0.5f, 1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f};
    std::memcpy(tvb.data, corners, sizeof(corners));
    // Two triangles share the diagonal from corner 1 to corner 2 and wind the same way, so
    // together they cover the quad without a gap.
    const std::uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    std::memcpy(tib.data, indices, sizeof(indices));
    gfx::setVertexBuffer(0, &tvb);
    gfx::setIndexBuffer(&tib);
    // The opaque state without culling, built through the pass's tags.
    gfx::setState(GX::Shader::Pass::getRenderState(&record, GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A));
    // The record keeps the bare index of the program, which has to be wrapped in the handle type
    // for submit.
    gfx::ProgramHandle program;
    program.idx = record.program;
    gfx::submit(0, program);
    // The request has to come before frame(), which carries out the queued work and leads to the
    // screenShot callback. The empty handle is value-initialised, so its index is 0.
    gfx::requestScreenShot({}, "default.png");
    gfx::frame();
    // Without a shot, pixels would be empty and the reads below would go out of bounds.
    ASSERT_EQ(cb.shots, 1);
    // First pixel, centre and last pixel: (0, 0), (16, 8) and (31, 15). Opposite corners lie in
    // different triangles, so a missing half of the quad is noticed.
    for (auto [x, y] : {std::pair{0u, 0u}, std::pair{kW / 2, kH / 2}, std::pair{kW - 1, kH - 1}})
    {
        // A pixel takes 4 bytes. With a pitch of 128, the centre starts at 8 * 128 + 16 * 4 =
        // 1088.
        const std::uint8_t* p = cb.pixels.data() + std::size_t(y) * cb.pitch + std::size_t(x) * 4;  // BGRA
        EXPECT_EQ(p[2], 255) << x << "," << y;
        EXPECT_EQ(p[1], 0) << x << "," << y;
        EXPECT_EQ(p[0], 255) << x << "," << y;
        EXPECT_EQ(p[3], 255) << x << "," << y;
    }
    // The shader is deleted inside the test, while the device is still up; TearDown shuts it down
    // afterwards.
    delete shader;
    EXPECT_EQ(cb.fatals, 0) << cb.lastFatal;
}
