// The unit cases draw through the renderer layer's recording back end.
#include <gfx/ShaderBinary.h>
#include <gfx/gfx.h>
#include <gtest/gtest.h>

#include "PipelineSupport.h"
#include "Renderer/Renderer.h"

namespace
{
    // Valid only between the environment's SetUp and TearDown, so testProgram must not be called
    // from static initialisers.
    gfx::ProgramHandle program;

    gfx::ShaderHandle stage(gfx::ShaderStage kind)
    {
        gfx::ShaderBinary binary;
        binary.stage = kind;
        binary.source = "#version 450 core\nvoid main() {}\n";
        // Only the fragment stage declares uniforms. A test that reads a further uniform back from
        // a recorded draw should have its name listed here.
        if (kind == gfx::ShaderStage::Fragment)
            for (const char* name : {"u_bloomParams", "u_bloomPass", "u_presentation", "u_environmentCache",
                                     "u_cubeFace", "u_brdfCache", "u_ssrParams", "u_ssaoParams", "u_fogEnabled",
                                     "u_ambientColor", "u_camPos", "u_camDir", "u_screenParams", "u_giParams",
                                     "u_rtOrigin", "u_clearColor", "u_fogParams"})
                binary.uniforms.push_back({name, gfx::UniformKind::Vec4, 1, 0});
        // The encoded bytes live only until this function returns, so createShader is handed a
        // gfx::copy of them.
        const auto bytes = gfx::encodeShaderBinary(binary);
        return gfx::createShader(gfx::copy(bytes.data(), std::uint32_t(bytes.size())));
    }

    class RecordingBackend : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            gfx::Init init;
            // The no-op renderer needs no window or GPU; the resolution is just a nominal size.
            init.type = gfx::RendererType::Noop;
            init.resolution.width = 320;
            init.resolution.height = 240;
            ASSERT_TRUE(gfx::init(init));
            program = gfx::createProgram(stage(gfx::ShaderStage::Vertex), stage(gfx::ShaderStage::Fragment), true);
            ASSERT_TRUE(gfx::isValid(program));
            GX::Renderer::createVertexLayouts();
        }
        void TearDown() override
        {
            // The program has to go while the library is still running, hence before shutdown.
            gfx::destroy(program);
            gfx::shutdown();
        }
    };

    // Registered during static initialisation, so SetUp runs before the first test. GoogleTest
    // takes ownership of the object and deletes it.
    [[maybe_unused]] ::testing::Environment* const environment =
        ::testing::AddGlobalTestEnvironment(new RecordingBackend());
}

gfx::ProgramHandle testProgram()
{
    return program;
}
