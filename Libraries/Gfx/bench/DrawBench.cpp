// 10 000 draws per frame through the layer: the CPU cost per draw of recording
// (recording back end) and of recording plus OpenGL replay (headless llvmpipe).

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <gfx/ShaderBinary.h>
#include <gfx/gfx.h>

namespace
{
    constexpr int kDraws = 10000;

    struct Scene
    {
        gfx::VertexLayout layout;
        gfx::VertexBufferHandle vb;
        gfx::IndexBufferHandle ib;
        gfx::ProgramHandle program;
        gfx::UniformHandle color;
        gfx::UniformHandle sampler;
        gfx::TextureHandle texture;
    };

    gfx::ShaderHandle shader(gfx::ShaderStage stage, const char* source,
                             std::vector<gfx::ShaderBinaryUniform> uniforms)
    {
        gfx::ShaderBinary b;
        b.stage = stage;
        b.source = source;
        b.uniforms = std::move(uniforms);
        const auto bytes = gfx::encodeShaderBinary(b);
        return gfx::createShader(gfx::copy(bytes.data(), std::uint32_t(bytes.size())));
    }

    bool setUp(Scene& s, gfx::RendererType::Enum type)
    {
        gfx::Init init;
        init.type = type;
        init.resolution.width = 64;
        init.resolution.height = 64;
        if (!gfx::init(init))
            return false;
        s.layout.begin().add(gfx::Attrib::Position, 3, gfx::AttribType::Float).add(gfx::Attrib::TexCoord0, 2, gfx::AttribType::Float).end();
        const float quad[] = {0, 0, 0, 0, 0, 0.01f, 0, 0, 1, 0, 0, 0.01f, 0, 0, 1, 0.01f, 0.01f, 0, 1, 1};
        const std::uint32_t indices[] = {0, 1, 2, 1, 3, 2};
        s.vb = gfx::createVertexBuffer(gfx::copy(quad, sizeof(quad)), s.layout);
        s.ib = gfx::createIndexBuffer(gfx::copy(indices, sizeof(indices)), GFX_BUFFER_INDEX32);
        const char* vs = "#version 450 core\nin vec3 a_position;\nin vec2 a_texcoord0;\nuniform mat4 u_modelViewProj;\n"
                         "out vec2 v_uv;\nvoid main() { v_uv = a_texcoord0; gl_Position = u_modelViewProj * vec4(a_position, 1.0); }\n";
        const char* fs = "#version 450 core\nuniform vec4 u_color;\nuniform sampler2D s_tex;\nin vec2 v_uv;\nout vec4 o;\n"
                         "void main() { o = u_color * texture(s_tex, v_uv); }\n";
        s.program = gfx::createProgram(shader(gfx::ShaderStage::Vertex, vs, {{"u_modelViewProj", gfx::UniformKind::Mat4, 1, 0}}),
                                       shader(gfx::ShaderStage::Fragment, fs, {{"u_color", gfx::UniformKind::Vec4, 1, 0},
                                                                               {"s_tex", gfx::UniformKind::Sampler, 1, 0}}),
                                       true);
        s.color = gfx::createUniform("u_color", gfx::UniformType::Vec4);
        s.sampler = gfx::createUniform("s_tex", gfx::UniformType::Sampler);
        const std::uint32_t white = 0xffffffff;
        s.texture = gfx::createTexture2D(1, 1, false, 1, gfx::TextureFormat::RGBA8, 0, gfx::copy(&white, 4));
        gfx::setViewRect(0, 0, 0, 64, 64);
        gfx::setViewClear(0, GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH, 0x000000ff);
        return gfx::isValid(s.program);
    }

    void submitDraws(const Scene& s)
    {
        float mtx[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (int i = 0; i < kDraws; ++i)
        {
            mtx[12] = float(i % 100) * 0.02f - 1.0f;
            mtx[13] = float(i / 100) * 0.02f - 1.0f;
            const float c[4] = {float(i & 1), 1, 1, 1};
            gfx::setTransform(mtx);
            gfx::setUniform(s.color, c);
            gfx::setVertexBuffer(0, s.vb);
            gfx::setIndexBuffer(s.ib);
            gfx::setTexture(0, s.sampler, s.texture);
            gfx::setState(0x500000002f);
            gfx::submit(0, s.program);
        }
    }

    void run(benchmark::State& state, gfx::RendererType::Enum type, bool timeReplay)
    {
        Scene s;
        if (!setUp(s, type))
        {
            state.SkipWithError("renderer start-up failed");
            gfx::shutdown();
            return;
        }
        for (auto _ : state)
        {
            submitDraws(s);
            if (!timeReplay)
                state.PauseTiming();
            gfx::frame();
            if (!timeReplay)
                state.ResumeTiming();
        }
        state.counters["draws/s"] = benchmark::Counter(double(state.iterations()) * kDraws, benchmark::Counter::kIsRate);
        state.counters["ns_per_draw"] = benchmark::Counter(double(state.iterations()) * kDraws * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        gfx::shutdown();
    }

    // The layer's own cost of recording the draws (frame() not timed).
    void BM_TenThousandDrawsSubmit(benchmark::State& state) { run(state, gfx::RendererType::Noop, false); }
    // Recording plus the OpenGL replay, whose time is mostly the driver's (llvmpipe here).
    void BM_TenThousandDrawsOpenGLFrame(benchmark::State& state) { run(state, gfx::RendererType::OpenGL, true); }
    // The OpenGL back end with its replay excluded, for the front-end share alone.
    void BM_TenThousandDrawsOpenGLSubmit(benchmark::State& state) { run(state, gfx::RendererType::OpenGL, false); }
}

BENCHMARK(BM_TenThousandDrawsSubmit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenThousandDrawsOpenGLSubmit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenThousandDrawsOpenGLFrame)->Unit(benchmark::kMillisecond);
