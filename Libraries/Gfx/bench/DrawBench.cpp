// 10 000 draws per frame through the layer: the CPU cost per draw of recording
// (recording back end) and of recording plus OpenGL replay (headless llvmpipe),
// against the same GL calls made directly.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <type_traits>
#include <vector>

#include <epoxy/gl.h>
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

    // Starts the layer with the scene, or marks the benchmark skipped.
    bool startOrSkip(benchmark::State& state, Scene& s, gfx::RendererType::Enum type)
    {
        if (setUp(s, type))
            return true;
        state.SkipWithError("renderer start-up failed");
        gfx::shutdown();
        return false;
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
            gfx::setState(GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_WRITE_Z | GFX_STATE_DEPTH_TEST_LEQUAL | GFX_STATE_CULL_CW);
            gfx::submit(0, s.program);
        }
    }

    void counters(benchmark::State& state)
    {
        state.counters["draws/s"] = benchmark::Counter(double(state.iterations()) * kDraws, benchmark::Counter::kIsRate);
        state.counters["ns_per_draw"] = benchmark::Counter(double(state.iterations()) * kDraws * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    const char* const kVertexSource =
        "#version 450 core\nin vec3 a_position;\nin vec2 a_texcoord0;\nuniform mat4 u_modelViewProj;\n"
        "out vec2 v_uv;\nvoid main() { v_uv = a_texcoord0; gl_Position = u_modelViewProj * vec4(a_position, 1.0); }\n";
    const char* const kFragmentSource =
        "#version 450 core\nuniform vec4 u_color;\nuniform sampler2D s_tex;\nin vec2 v_uv;\nout vec4 o;\n"
        "void main() { o = u_color * texture(s_tex, v_uv); }\n";

    // The same 10 000 draws made with OpenGL directly in the layer's context
    // (one program, buffers and texture bound once, per draw the matrix, the
    // colour and the draw call), each frame finished: the floor the layer's
    // replay is compared with. The target and state are the layer's: colour
    // with a depth-stencil buffer, depth test and writes, back faces culled,
    // the frame inside a timer query.
    struct DirectScene
    {
        GLuint program = 0, vbo = 0, ibo = 0, vao = 0, texture = 0, target = 0, depth = 0, fbo = 0, query = 0;
        GLint mvp = -1, color = -1, sampler = -1;

        // Creates the objects in the current context.
        void create()
        {
            const auto compile = [](GLenum kind, const char* source) {
                const GLuint shader = glCreateShader(kind);
                glShaderSource(shader, 1, &source, nullptr);
                glCompileShader(shader);
                return shader;
            };
            program = glCreateProgram();
            glAttachShader(program, compile(GL_VERTEX_SHADER, kVertexSource));
            glAttachShader(program, compile(GL_FRAGMENT_SHADER, kFragmentSource));
            glBindAttribLocation(program, 0, "a_position");
            glBindAttribLocation(program, 1, "a_texcoord0");
            glLinkProgram(program);
            mvp = glGetUniformLocation(program, "u_modelViewProj");
            color = glGetUniformLocation(program, "u_color");
            sampler = glGetUniformLocation(program, "s_tex");

            const float quad[] = {0, 0, 0, 0, 0, 0.01f, 0, 0, 1, 0, 0, 0.01f, 0, 0, 1, 0.01f, 0.01f, 0, 1, 1};
            const std::uint32_t indices[] = {0, 1, 2, 1, 3, 2};
            glCreateBuffers(1, &vbo);
            glNamedBufferData(vbo, sizeof(quad), quad, GL_STATIC_DRAW);
            glCreateBuffers(1, &ibo);
            glNamedBufferData(ibo, sizeof(indices), indices, GL_STATIC_DRAW);
            glCreateVertexArrays(1, &vao);
            glVertexArrayVertexBuffer(vao, 0, vbo, 0, 20);
            glVertexArrayElementBuffer(vao, ibo);
            glEnableVertexArrayAttrib(vao, 0);
            glVertexArrayAttribFormat(vao, 0, 3, GL_FLOAT, GL_FALSE, 0);
            glVertexArrayAttribBinding(vao, 0, 0);
            glEnableVertexArrayAttrib(vao, 1);
            glVertexArrayAttribFormat(vao, 1, 2, GL_FLOAT, GL_FALSE, 12);
            glVertexArrayAttribBinding(vao, 1, 0);
            const std::uint32_t white = 0xffffffff;
            glCreateTextures(GL_TEXTURE_2D, 1, &texture);
            glTextureStorage2D(texture, 1, GL_RGBA8, 1, 1);
            glTextureSubImage2D(texture, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &white);
            glCreateTextures(GL_TEXTURE_2D, 1, &target);
            glTextureStorage2D(target, 1, GL_RGBA8, 64, 64);
            glCreateRenderbuffers(1, &depth);
            glNamedRenderbufferStorage(depth, GL_DEPTH24_STENCIL8, 64, 64);
            glCreateFramebuffers(1, &fbo);
            glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, target, 0);
            glNamedFramebufferRenderbuffer(fbo, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
            glGenQueries(1, &query);
        }

        // One frame of the draws, finished.
        void frame() const
        {
            glBeginQuery(GL_TIME_ELAPSED, query);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glViewport(0, 0, 64, 64);
            glClearColor(0, 0, 0, 1);
            glDepthMask(GL_TRUE);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            glFrontFace(GL_CCW);
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            glUseProgram(program);
            glBindVertexArray(vao);
            glBindTextureUnit(0, texture);
            glUniform1i(sampler, 0);
            float mtx[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            for (int i = 0; i < kDraws; ++i)
            {
                mtx[12] = float(i % 100) * 0.02f - 1.0f;
                mtx[13] = float(i / 100) * 0.02f - 1.0f;
                const float c[4] = {float(i & 1), 1, 1, 1};
                glUniformMatrix4fv(mvp, 1, GL_FALSE, mtx);
                glUniform4fv(color, 1, c);
                glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
            }
            glEndQuery(GL_TIME_ELAPSED);
            glFinish();
            GLuint64 ns = 0;
            glGetQueryObjectui64v(query, GL_QUERY_RESULT, &ns);
        }

        void destroy()
        {
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_CULL_FACE);
            glDeleteQueries(1, &query);
            glDeleteRenderbuffers(1, &depth);
            glDeleteFramebuffers(1, &fbo);
            glDeleteTextures(1, &target);
            glDeleteTextures(1, &texture);
            glDeleteVertexArrays(1, &vao);
            glDeleteBuffers(1, &ibo);
            glDeleteBuffers(1, &vbo);
            glDeleteProgram(program);
        }
    };

    void BM_TenThousandDrawsDirectGL(benchmark::State& state)
    {
        Scene s;
        if (!startOrSkip(state, s, gfx::RendererType::OpenGL))
            return;
        DirectScene direct;
        direct.create();
        for (auto _ : state)
            direct.frame();
        counters(state);
        direct.destroy();
        gfx::shutdown();
    }

    // Counts the calls made through libepoxy's entry points, which the layer
    // and the direct path share; stubbed, a call only counts (no driver work).
    template <auto* Entry, typename Fn>
    struct Hook;
    template <auto* Entry, typename R, typename... A>
    struct Hook<Entry, R (*)(A...)>
    {
        static inline R (*real)(A...) = nullptr;
        static inline std::uint64_t calls = 0;
        static inline bool stub = false;

        static R call(A... a)
        {
            ++calls;
            if (stub)
            {
                if constexpr (std::is_void_v<R>)
                    return;
                else
                    return R{};
            }
            R (*const f)(A...) = real;
            if constexpr (std::is_void_v<R>)
            {
                f(a...);
                adopt();
            }
            else
            {
                R r = f(a...);
                adopt();
                return r;
            }
        }
        // libepoxy's first call through an entry point stores the resolved function there.
        static void adopt()
        {
            if (*Entry != &call)
            {
                real = *Entry;
                *Entry = &call;
            }
        }
        static void install(bool stubbed)
        {
            stub = stubbed;
            calls = 0;
            real = *Entry;
            *Entry = &call;
        }
        static void remove() { *Entry = real; }
    };

    struct HookEntry
    {
        const char* name;
        std::uint64_t* calls;
        void (*install)(bool);
        void (*remove)();
    };

#define NORVA_GL_HOOK(fn)                                                                                  \
    HookEntry                                                                                              \
    {                                                                                                      \
        #fn, &Hook<&fn, decltype(fn)>::calls, &Hook<&fn, decltype(fn)>::install, &Hook<&fn, decltype(fn)>::remove \
    }

    // Every entry point either path calls during a frame.
    const HookEntry kFrameCalls[] = {
        NORVA_GL_HOOK(glBeginQuery), NORVA_GL_HOOK(glEndQuery), NORVA_GL_HOOK(glGetQueryObjectui64v),
        NORVA_GL_HOOK(glFinish), NORVA_GL_HOOK(glBindFramebuffer), NORVA_GL_HOOK(glViewport),
        NORVA_GL_HOOK(glClearColor), NORVA_GL_HOOK(glClear), NORVA_GL_HOOK(glClearBufferfv),
        NORVA_GL_HOOK(glClearBufferfi), NORVA_GL_HOOK(glClearBufferiv), NORVA_GL_HOOK(glEnable),
        NORVA_GL_HOOK(glDisable), NORVA_GL_HOOK(glDepthFunc), NORVA_GL_HOOK(glDepthMask),
        NORVA_GL_HOOK(glColorMask), NORVA_GL_HOOK(glFrontFace), NORVA_GL_HOOK(glCullFace),
        NORVA_GL_HOOK(glBlendFuncSeparate), NORVA_GL_HOOK(glBlendEquationSeparate), NORVA_GL_HOOK(glBlendColor),
        NORVA_GL_HOOK(glStencilFuncSeparate), NORVA_GL_HOOK(glStencilOpSeparate),
        NORVA_GL_HOOK(glStencilMaskSeparate), NORVA_GL_HOOK(glStencilMask), NORVA_GL_HOOK(glScissor),
        NORVA_GL_HOOK(glPointSize), NORVA_GL_HOOK(glUseProgram), NORVA_GL_HOOK(glUniform1i),
        NORVA_GL_HOOK(glUniform4fv), NORVA_GL_HOOK(glUniformMatrix3fv), NORVA_GL_HOOK(glUniformMatrix4fv),
        NORVA_GL_HOOK(glBindTextureUnit), NORVA_GL_HOOK(glBindSampler), NORVA_GL_HOOK(glBindVertexArray),
        NORVA_GL_HOOK(glVertexArrayVertexBuffer), NORVA_GL_HOOK(glVertexArrayElementBuffer),
        NORVA_GL_HOOK(glInvalidateBufferData), NORVA_GL_HOOK(glNamedBufferSubData), NORVA_GL_HOOK(glDrawElements),
        NORVA_GL_HOOK(glDrawElementsInstanced), NORVA_GL_HOOK(glDrawArrays), NORVA_GL_HOOK(glDrawArraysInstanced),
    };
#undef NORVA_GL_HOOK

    // Counts (stubbed: also skips) the frame's entry points while alive.
    struct FrameCallCounter
    {
        explicit FrameCallCounter(bool stubbed)
        {
            for (const HookEntry& h : kFrameCalls) h.install(stubbed);
        }
        ~FrameCallCounter()
        {
            for (const HookEntry& h : kFrameCalls) h.remove();
        }
        std::uint64_t total() const
        {
            std::uint64_t n = 0;
            for (const HookEntry& h : kFrameCalls) n += *h.calls;
            return n;
        }
        void clear()
        {
            for (const HookEntry& h : kFrameCalls) *h.calls = 0;
        }
        // The calls by entry point, for NORVA_GL_CALLS=1 runs.
        void print(const char* path) const
        {
            std::fprintf(stderr, "%s:", path);
            for (const HookEntry& h : kFrameCalls)
                if (*h.calls)
                    std::fprintf(stderr, " %s=%llu", h.name, static_cast<unsigned long long>(*h.calls));
            std::fprintf(stderr, "\n");
        }
    };

    std::int64_t threadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    double median(std::vector<double> v)
    {
        if (v.empty())
            return 0.0;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    }

    // The layer's frame (recording, replay, finish) and the direct frame
    // alternated in one run, each timed on this thread's CPU clock: medians of
    // both and of their paired differences per draw, and the GL calls per draw
    // each path makes. With the driver stubbed the difference is the layer's
    // own CPU alone (its GL calls then cost nothing, so compare the counts).
    void layerOverDirect(benchmark::State& state, bool stubDriver)
    {
        Scene s;
        if (!startOrSkip(state, s, gfx::RendererType::OpenGL))
            return;
        DirectScene direct;
        direct.create();
        const auto layerFrame = [&] {
            submitDraws(s);
            gfx::frame();
            glFinish();
        };
        // Warm both (driver shader variants, the layer's caches).
        layerFrame();
        direct.frame();
        std::vector<double> layer, floor, over;
        {
            FrameCallCounter counter(stubDriver);
            for (auto _ : state)
            {
                const std::int64_t t0 = threadCpuNs();
                layerFrame();
                const std::int64_t t1 = threadCpuNs();
                direct.frame();
                const std::int64_t t2 = threadCpuNs();
                layer.push_back(double(t1 - t0) / kDraws);
                floor.push_back(double(t2 - t1) / kDraws);
                over.push_back(double((t1 - t0) - (t2 - t1)) / kDraws);
            }
            const bool print = std::getenv("NORVA_GL_CALLS") != nullptr;
            counter.clear();
            layerFrame();
            const std::uint64_t layerCalls = counter.total();
            if (print)
                counter.print("layer");
            counter.clear();
            direct.frame();
            const std::uint64_t directCalls = counter.total();
            if (print)
                counter.print("direct");
            state.counters["gl_calls_per_draw_layer"] = double(layerCalls) / kDraws;
            state.counters["gl_calls_per_draw_direct"] = double(directCalls) / kDraws;
        }
        state.counters["layer_ns_per_draw"] = median(layer);
        state.counters["direct_ns_per_draw"] = median(floor);
        state.counters["over_ns_per_draw"] = median(over);
        direct.destroy();
        gfx::shutdown();
    }

    // The full OpenGL frame through the layer against the direct calls, interleaved.
    void BM_TenThousandDrawsLayerOverDirect(benchmark::State& state) { layerOverDirect(state, false); }
    // The same with the driver's entry points stubbed: the layer's own CPU per draw.
    void BM_TenThousandDrawsLayerOverDirectNoDriver(benchmark::State& state) { layerOverDirect(state, true); }

    void run(benchmark::State& state, gfx::RendererType::Enum type, bool timeReplay)
    {
        Scene s;
        if (!startOrSkip(state, s, type))
            return;
        for (auto _ : state)
        {
            submitDraws(s);
            if (!timeReplay)
                state.PauseTiming();
            gfx::frame();
            // Finished like the direct calls, so both wait for the same GPU work.
            if (type == gfx::RendererType::OpenGL && timeReplay)
                glFinish();
            if (!timeReplay)
                state.ResumeTiming();
        }
        counters(state);
        gfx::shutdown();
    }

    // The layer's own cost of recording the draws (frame() not timed).
    void BM_TenThousandDrawsSubmit(benchmark::State& state) { run(state, gfx::RendererType::Noop, false); }
    // Recording plus the OpenGL replay, whose time is mostly the driver's (llvmpipe here).
    void BM_TenThousandDrawsOpenGLFrame(benchmark::State& state) { run(state, gfx::RendererType::OpenGL, true); }
    // The OpenGL back end with its replay excluded, for the front-end share alone.
    void BM_TenThousandDrawsOpenGLSubmit(benchmark::State& state) { run(state, gfx::RendererType::OpenGL, false); }
}


namespace
{
    // The engine's call pattern for a frame of 10 000 static objects: each one
    // drawn once into a G-buffer view (material values and textures that do not
    // change between objects, the object's matrices that do) and as a shadow
    // caster into two cascade views (the light's values set once per caster,
    // one setup and two submits): 30 000 draws.
    constexpr int kObjects = 10000;
    constexpr int kEngineDraws = 3 * kObjects;

    const char* const kGBufferVertex =
        "#version 450 core\nin vec3 a_position;\nin vec2 a_texcoord0;\nuniform mat4 u_modelViewProj;\n"
        "uniform mat3 u_normalMatrix;\nuniform mat4 u_invModel;\nuniform vec4 u_skinned;\n"
        "uniform vec4 u_decalBoundaryCount;\nuniform vec4 uvTiling;\nuniform vec4 uvOffset;\n"
        "out vec2 v_uv;\nout vec3 v_n;\nvoid main() { v_uv = a_texcoord0 * uvTiling.xy + uvOffset.xy;\n"
        " v_n = u_normalMatrix * vec3(0, 0, 1) + (u_invModel * vec4(u_skinned.x + u_decalBoundaryCount.x)).xyz;\n"
        " gl_Position = u_modelViewProj * vec4(a_position, 1.0); }\n";
    const char* const kGBufferFragment =
        "#version 450 core\nuniform sampler2D albedoMap;\nuniform sampler2D normalMap;\nuniform sampler2D mraMap;\n"
        "uniform sampler2D emissionMap;\nuniform vec4 u_hasLightMap;\nuniform vec4 vColor;\nuniform vec4 normalStrength;\n"
        "uniform vec4 metallicVal;\nuniform vec4 roughnessVal;\nuniform vec4 specularVal;\nuniform vec4 emissionVal;\n"
        "in vec2 v_uv;\nin vec3 v_n;\nout vec4 o;\nvoid main() { o = vColor * texture(albedoMap, v_uv) + texture(normalMap, v_uv) * normalStrength\n"
        " + texture(mraMap, v_uv) * (metallicVal + roughnessVal + specularVal) + texture(emissionMap, v_uv) * emissionVal\n"
        " + u_hasLightMap + vec4(v_n, 0); }\n";
    const char* const kCasterVertex =
        "#version 450 core\nin vec3 a_position;\nin vec2 a_texcoord0;\nuniform mat4 u_modelViewProj;\n"
        "uniform mat3 u_normalMatrix;\nuniform mat4 u_invModel;\nuniform vec4 u_skinned;\nuniform vec4 u_decalBoundaryCount;\n"
        "uniform vec4 u_lightPosRange;\nuniform vec4 u_lightDirection;\nuniform vec4 u_lightColor;\nuniform vec4 u_shadowBias;\n"
        "uniform vec4 u_lightParams;\nuniform vec4 u_shadowParams;\nout vec2 v_uv;\n"
        "void main() { v_uv = a_texcoord0; vec3 n = u_normalMatrix * vec3(0, 0, 1) + (u_invModel * vec4(u_skinned.x)).xyz;\n"
        " vec4 p = vec4(a_position + n * (u_shadowBias.x + u_decalBoundaryCount.x), 1.0);\n"
        " gl_Position = u_modelViewProj * p + (u_lightPosRange + u_lightDirection + u_lightColor + u_lightParams + u_shadowParams) * 1e-9; }\n";
    const char* const kCasterFragment =
        "#version 450 core\nuniform sampler2D albedoMap;\nin vec2 v_uv;\nout vec4 o;\nvoid main() { o = texture(albedoMap, v_uv); }\n";

    // The per-object uniforms both engine scenes' programs read.
    struct ObjectUniforms
    {
        gfx::UniformHandle normalMatrix, invModel, skinned, decalCount, tiling, offset;

        void create()
        {
            normalMatrix = gfx::createUniform("u_normalMatrix", gfx::UniformType::Mat3);
            invModel = gfx::createUniform("u_invModel", gfx::UniformType::Mat4);
            skinned = gfx::createUniform("u_skinned", gfx::UniformType::Vec4);
            decalCount = gfx::createUniform("u_decalBoundaryCount", gfx::UniformType::Vec4);
            tiling = gfx::createUniform("uvTiling", gfx::UniformType::Vec4);
            offset = gfx::createUniform("uvOffset", gfx::UniformType::Vec4);
        }
    };

    struct EngineScene
    {
        Scene base;
        gfx::ProgramHandle gbuffer, caster;
        ObjectUniforms object;
        gfx::UniformHandle material[7];  // u_hasLightMap, vColor, normalStrength, metallicVal, roughnessVal, specularVal, emissionVal
        gfx::UniformHandle maps[4];      // albedoMap, normalMap, mraMap, emissionMap
        gfx::UniformHandle light[6];
        std::vector<float> models;       // per object: model, inverse (16 + 16) and normal matrix (9)
    };

    // The uniforms a stage source declares, as the shader tool lists them.
    std::vector<gfx::ShaderBinaryUniform> declared(const char* source)
    {
        std::vector<gfx::ShaderBinaryUniform> list;
        for (const char* at = std::strstr(source, "uniform "); at; at = std::strstr(at + 1, "uniform "))
        {
            char type[16] = {}, name[64] = {};
            if (std::sscanf(at, "uniform %15s %63[^;[]", type, name) != 2)
                continue;
            int count = 1;
            if (const char* bracket = std::strchr(at, '['); bracket && bracket < std::strchr(at, ';'))
                count = std::max(1, std::atoi(bracket + 1));
            const gfx::UniformKind kind = std::strcmp(type, "mat4") == 0        ? gfx::UniformKind::Mat4
                                          : std::strcmp(type, "mat3") == 0      ? gfx::UniformKind::Mat3
                                          : std::strcmp(type, "sampler2D") == 0 ? gfx::UniformKind::Sampler
                                                                                : gfx::UniformKind::Vec4;
            list.push_back({name, kind, std::uint16_t(count), 0});
        }
        return list;
    }

    gfx::ProgramHandle engineProgram(const char* vs, const char* fs)
    {
        return gfx::createProgram(shader(gfx::ShaderStage::Vertex, vs, declared(vs)),
                                  shader(gfx::ShaderStage::Fragment, fs, declared(fs)), true);
    }

    // Object i's model, inverse model and normal matrices (16 + 16 + 9 floats at m).
    void objectMatrices(float* m, int i)
    {
        const float t[16] = {0.01f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 0.01f, 0,
                             float(i % 100) * 0.02f - 1.0f, float(i / 100) * 0.02f - 1.0f, 0.5f, 1};
        const float inv[16] = {100, 0, 0, 0, 0, 100, 0, 0, 0, 0, 100, 0, -t[12] * 100, -t[13] * 100, -50, 1};
        const float n[9] = {100, 0, 0, 0, 100, 0, 0, 0, float(100 + i % 7)};
        std::memcpy(m, t, sizeof(t));
        std::memcpy(m + 16, inv, sizeof(inv));
        std::memcpy(m + 32, n, sizeof(n));
    }

    // Views 1..last: the target's size, depth cleared.
    void depthViews(gfx::ViewId last)
    {
        for (gfx::ViewId v = 1; v <= last; ++v)
        {
            gfx::setViewRect(v, 0, 0, 64, 64);
            gfx::setViewClear(v, GFX_CLEAR_DEPTH);
        }
    }

    bool setUpEngine(EngineScene& e, gfx::RendererType::Enum type)
    {
        if (!setUp(e.base, type))
            return false;
        e.gbuffer = engineProgram(kGBufferVertex, kGBufferFragment);
        e.caster = engineProgram(kCasterVertex, kCasterFragment);
        e.object.create();
        const char* material[] = {"u_hasLightMap", "vColor", "normalStrength", "metallicVal", "roughnessVal", "specularVal", "emissionVal"};
        for (int i = 0; i < 7; ++i) e.material[i] = gfx::createUniform(material[i], gfx::UniformType::Vec4);
        const char* maps[] = {"albedoMap", "normalMap", "mraMap", "emissionMap"};
        for (int i = 0; i < 4; ++i) e.maps[i] = gfx::createUniform(maps[i], gfx::UniformType::Sampler);
        const char* light[] = {"u_lightPosRange", "u_lightDirection", "u_lightColor", "u_shadowBias", "u_lightParams", "u_shadowParams"};
        for (int i = 0; i < 6; ++i) e.light[i] = gfx::createUniform(light[i], gfx::UniformType::Vec4);
        e.models.resize(std::size_t(kObjects) * 41);
        for (int i = 0; i < kObjects; ++i) objectMatrices(e.models.data() + std::size_t(i) * 41, i);
        depthViews(3);
        return gfx::isValid(e.gbuffer) && gfx::isValid(e.caster);
    }

    // The per-object values every pass of the engine sets before a submit.
    void objectValues(const EngineScene& e, const float* m)
    {
        static const float zero[4] = {0, 0, 0, 0};
        gfx::setTransform(m);
        gfx::setVertexBuffer(0, e.base.vb);
        gfx::setIndexBuffer(e.base.ib);
        gfx::setUniform(e.object.decalCount, zero);
        gfx::setUniform(e.object.normalMatrix, m + 32);
        gfx::setUniform(e.object.skinned, zero);
        gfx::setUniform(e.object.invModel, m + 16);
    }

    [[gnu::noinline]] void recordEngineFrame(const EngineScene& e)
    {
        static const float values[7][4] = {{0, 0, 0, 0}, {0.85f, 0.1f, 0.1f, 1}, {1, 0, 0, 0}, {0, 0, 0, 0},
                                           {0.3f, 0, 0, 0}, {0.5f, 0, 0, 0}, {0, 0, 0, 0}};
        static const float tiling[4] = {1, 1, 0, 0}, offset[4] = {0, 0, 0, 0};
        static const float light[6][4] = {{0, 10, 0, 100}, {0.3f, -0.9f, 0.3f, 0}, {1, 1, 0.9f, 1},
                                          {0.02f, 0.5f, 0, 0}, {1, 0, 0, 0}, {2048, 4, 0, 0}};
        const std::uint64_t opaque = GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_WRITE_Z |
                                     GFX_STATE_DEPTH_TEST_LEQUAL | GFX_STATE_CULL_CW;
        const std::uint64_t depthOnly = GFX_STATE_WRITE_Z | GFX_STATE_DEPTH_TEST_LEQUAL | GFX_STATE_CULL_CCW;
        for (int i = 0; i < kObjects; ++i)
        {
            const float* m = e.models.data() + std::size_t(i) * 41;
            objectValues(e, m);
            gfx::setState(opaque);
            for (int k = 0; k < 7; ++k) gfx::setUniform(e.material[k], values[k]);
            gfx::setUniform(e.object.tiling, tiling);
            gfx::setUniform(e.object.offset, offset);
            for (std::uint8_t k = 0; k < 4; ++k) gfx::setTexture(k, e.maps[k], e.base.texture);
            gfx::submit(1, e.gbuffer);
        }
        for (int i = 0; i < kObjects; ++i)
        {
            const float* m = e.models.data() + std::size_t(i) * 41;
            for (int k = 0; k < 6; ++k) gfx::setUniform(e.light[k], light[k]);
            objectValues(e, m);
            gfx::setState(depthOnly);
            gfx::setTexture(0, e.maps[0], e.base.texture);
            gfx::submit(2, e.caster, 0, GFX_DISCARD_NONE);
            gfx::submit(3, e.caster);
        }
    }

    // Starts the layer with the engine's scene and records a warm-up frame, or
    // marks the benchmark skipped.
    bool startEngineOrSkip(benchmark::State& state, EngineScene& e, gfx::RendererType::Enum type)
    {
        if (!setUpEngine(e, type))
        {
            state.SkipWithError("renderer start-up failed");
            gfx::shutdown();
            return false;
        }
        recordEngineFrame(e);
        gfx::frame();
        return true;
    }

    // One timed frame's recording (a separate function for instruction counts
    // that leave out the warm-up frame: --toggle-collect=*recordTimedFrame*).
    [[gnu::noinline]] void recordTimedFrame(const EngineScene& e) { recordEngineFrame(e); }

    // The engine's frame of 30 000 draws: the layer's recording alone (thread
    // CPU of the calls, the recording back end's replay untimed), median per draw.
    void BM_EngineFrameRecording(benchmark::State& state)
    {
        EngineScene e;
        if (!startEngineOrSkip(state, e, gfx::RendererType::Noop))
            return;
        std::vector<double> record;
        for (auto _ : state)
        {
            const std::int64_t t0 = threadCpuNs();
            recordTimedFrame(e);
            record.push_back(double(threadCpuNs() - t0) / kEngineDraws);
            state.PauseTiming();
            gfx::frame();
            state.ResumeTiming();
        }
        state.counters["record_ns_per_draw"] = median(record);
        gfx::shutdown();
    }

    // The same frame through the OpenGL back end with the driver's entry points
    // stubbed: recording and replay timed apart (thread CPU, medians per draw),
    // and the GL calls per draw the replay makes.
    void BM_EngineFrameNoDriver(benchmark::State& state)
    {
        EngineScene e;
        if (!startEngineOrSkip(state, e, gfx::RendererType::OpenGL))
            return;
        std::vector<double> record, replay;
        {
            FrameCallCounter counter(true);
            for (auto _ : state)
            {
                const std::int64_t t0 = threadCpuNs();
                recordEngineFrame(e);
                const std::int64_t t1 = threadCpuNs();
                gfx::frame();
                const std::int64_t t2 = threadCpuNs();
                record.push_back(double(t1 - t0) / kEngineDraws);
                replay.push_back(double(t2 - t1) / kEngineDraws);
            }
            counter.clear();
            recordEngineFrame(e);
            gfx::frame();
            if (std::getenv("NORVA_GL_CALLS"))
                counter.print("engine frame");
            state.counters["gl_calls_per_draw"] = double(counter.total()) / kEngineDraws;
        }
        state.counters["record_ns_per_draw"] = median(record);
        state.counters["replay_ns_per_draw"] = median(replay);
        gfx::shutdown();
    }
}

namespace
{
    // The two kinds of draw of a big scene's frame, as the engine records them.
    // A caster: the object's matrix, a few values (two as the previous draw's, one
    // the object's own), the same buffers, state, program and albedo as the
    // previous draw. A G-buffer draw: 27 values of which 25 are the previous
    // draw's (light, material, flags) and 2 the object's (normal and inverse
    // model matrices), 6 textures (material maps and shadow maps), the same
    // buffers, state and program.
    const char* const kKindCasterVertex =
        "#version 450 core\nin vec3 a_position;\nuniform mat4 u_modelViewProj;\nuniform vec4 u_skinned;\n"
        "uniform vec4 u_shadowBias;\nuniform vec4 u_objectParams;\nout vec2 v_uv;\n"
        "void main() { v_uv = u_objectParams.xy + u_skinned.xy; gl_Position = u_modelViewProj * vec4(a_position + u_shadowBias.xyz, 1.0); }\n";
    const char* const kKindCasterFragment =
        "#version 450 core\nuniform sampler2D albedoMap;\nin vec2 v_uv;\nout vec4 o;\nvoid main() { o = texture(albedoMap, v_uv); }\n";
    const char* const kKindGBufferVertex =
        "#version 450 core\nin vec3 a_position;\nin vec2 a_texcoord0;\nuniform mat4 u_modelViewProj;\n"
        "uniform mat3 u_normalMatrix;\nuniform mat4 u_invModel;\nuniform vec4 u_skinned;\nuniform vec4 u_decalBoundaryCount;\n"
        "uniform vec4 uvTiling;\nuniform vec4 uvOffset;\nuniform mat4 u_cascadeMatrices[4];\nout vec2 v_uv;\nout vec3 v_n;\nout vec4 v_s;\n"
        "void main() { v_uv = a_texcoord0 * uvTiling.xy + uvOffset.xy;\n"
        " v_n = u_normalMatrix * vec3(0, 0, 1) + (u_invModel * vec4(u_skinned.x + u_decalBoundaryCount.x)).xyz;\n"
        " v_s = u_cascadeMatrices[0] * vec4(a_position, 1) + u_cascadeMatrices[3] * vec4(a_position, 1);\n"
        " gl_Position = u_modelViewProj * vec4(a_position, 1.0); }\n";
    const char* const kKindGBufferFragment =
        "#version 450 core\nuniform sampler2D albedoMap;\nuniform sampler2D normalMap;\nuniform sampler2D mraMap;\n"
        "uniform sampler2D emissionMap;\nuniform sampler2D shadowMap0;\nuniform sampler2D shadowMap1;\n"
        "uniform vec4 u_hasLightMap;\nuniform vec4 vColor;\nuniform vec4 normalStrength;\n"
        "uniform vec4 metallicVal;\nuniform vec4 roughnessVal;\nuniform vec4 specularVal;\nuniform vec4 emissionVal;\n"
        "uniform vec4 u_lightPosition;\nuniform vec4 u_lightDirection;\nuniform vec4 u_lightType;\nuniform vec4 u_lightRenderMode;\n"
        "uniform vec4 u_lightRadius;\nuniform vec4 u_lightColor;\nuniform vec4 u_lightIntensity;\nuniform vec4 u_lightShadowBias;\n"
        "uniform vec4 u_lightCastShadows;\nuniform vec4 u_shadowTexelSize;\nuniform vec4 u_shadowSampling;\nuniform vec4 u_cascadeSplits;\n"
        "in vec2 v_uv;\nin vec3 v_n;\nin vec4 v_s;\nout vec4 o;\n"
        "void main() { o = vColor * texture(albedoMap, v_uv) + texture(normalMap, v_uv) * normalStrength\n"
        " + texture(mraMap, v_uv) * (metallicVal + roughnessVal + specularVal) + texture(emissionMap, v_uv) * emissionVal\n"
        " + (texture(shadowMap0, v_s.xy) + texture(shadowMap1, v_s.zw)) * (u_lightShadowBias + u_lightCastShadows + u_shadowTexelSize + u_shadowSampling + u_cascadeSplits)\n"
        " + u_lightPosition + u_lightDirection + u_lightType + u_lightRenderMode + u_lightRadius + u_lightColor * u_lightIntensity\n"
        " + u_hasLightMap + vec4(v_n, 0); }\n";

    constexpr int kLightValues = 12;
    constexpr int kMaterialValues = 7;

    struct DrawKindScene
    {
        Scene base;
        gfx::ProgramHandle caster, gbuffer;
        ObjectUniforms object;
        gfx::UniformHandle shadowBias, objectParams, cascades;
        gfx::UniformHandle light[kLightValues];
        gfx::UniformHandle material[kMaterialValues];
        gfx::UniformHandle maps[6];      // four material maps, two shadow maps
        gfx::TextureHandle textures[6];
        std::vector<float> models;       // per object: model, inverse (16 + 16), normal matrix (9), params (4)
        float lightValues[kLightValues][4] = {};
        float materialValues[kMaterialValues][4] = {};
        float cascadeValues[64] = {};
        float tilingValue[4] = {1, 1, 0, 0};
        float biasValue[4] = {0.02f, 0.5f, 0, 0};
        float zero[4] = {};
    };

    constexpr std::size_t kKindFloats = 45;

    bool setUpDrawKinds(DrawKindScene& k, gfx::RendererType::Enum type)
    {
        if (!setUp(k.base, type))
            return false;
        k.caster = engineProgram(kKindCasterVertex, kKindCasterFragment);
        k.gbuffer = engineProgram(kKindGBufferVertex, kKindGBufferFragment);
        k.object.create();
        k.shadowBias = gfx::createUniform("u_shadowBias", gfx::UniformType::Vec4);
        k.objectParams = gfx::createUniform("u_objectParams", gfx::UniformType::Vec4);
        k.cascades = gfx::createUniform("u_cascadeMatrices", gfx::UniformType::Mat4, 4);
        const char* light[kLightValues] = {"u_lightPosition", "u_lightDirection", "u_lightType", "u_lightRenderMode",
                                           "u_lightRadius", "u_lightColor", "u_lightIntensity", "u_lightShadowBias",
                                           "u_lightCastShadows", "u_shadowTexelSize", "u_shadowSampling", "u_cascadeSplits"};
        for (int i = 0; i < kLightValues; ++i) k.light[i] = gfx::createUniform(light[i], gfx::UniformType::Vec4);
        const char* material[kMaterialValues] = {"u_hasLightMap", "vColor", "normalStrength", "metallicVal",
                                                 "roughnessVal", "specularVal", "emissionVal"};
        for (int i = 0; i < kMaterialValues; ++i) k.material[i] = gfx::createUniform(material[i], gfx::UniformType::Vec4);
        const char* maps[6] = {"albedoMap", "normalMap", "mraMap", "emissionMap", "shadowMap0", "shadowMap1"};
        for (int i = 0; i < 6; ++i)
        {
            k.maps[i] = gfx::createUniform(maps[i], gfx::UniformType::Sampler);
            const std::uint32_t texel = 0xff000000u | std::uint32_t(40 * i);
            k.textures[i] = gfx::createTexture2D(1, 1, false, 1, gfx::TextureFormat::RGBA8, 0, gfx::copy(&texel, 4));
        }
        for (int v = 0; v < kLightValues; ++v) k.lightValues[v][0] = 0.1f * float(v + 1);
        for (int v = 0; v < kMaterialValues; ++v) k.materialValues[v][1] = 0.2f * float(v + 1);
        for (int c = 0; c < 64; ++c) k.cascadeValues[c] = float(c % 5);
        k.models.resize(std::size_t(kObjects) * kKindFloats);
        for (int i = 0; i < kObjects; ++i)
        {
            float* m = k.models.data() + std::size_t(i) * kKindFloats;
            objectMatrices(m, i);
            const float params[4] = {float(i % 13) * 0.01f, float(i % 5) * 0.01f, 0, 0};
            std::memcpy(m + 41, params, sizeof(params));
        }
        depthViews(4);
        return gfx::isValid(k.caster) && gfx::isValid(k.gbuffer);
    }

    // A vector value built on the stack from its parts before the call, as the
    // engine's light values are.
    [[gnu::always_inline]] inline void setVec4(gfx::UniformHandle h, const float* parts)
    {
        const float v[4] = {parts[0], parts[1], parts[2], parts[3]};
        gfx::setUniform(h, v);
    }

    // A single float widened on the stack to a vector, as the engine's material floats are.
    [[gnu::always_inline]] inline void setFloat(gfx::UniformHandle h, float x)
    {
        const float v[4] = {x, 0, 0, 0};
        gfx::setUniform(h, v);
    }

    // The G-buffer draws of the frame, one per object.
    [[gnu::noinline]] void recordGBufferDraws(const DrawKindScene& k, int objects)
    {
        const std::uint64_t opaque = GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_WRITE_Z |
                                     GFX_STATE_DEPTH_TEST_LEQUAL | GFX_STATE_CULL_CW;
        for (int i = 0; i < objects; ++i)
        {
            const float* m = k.models.data() + std::size_t(i) * kKindFloats;
            gfx::setTransform(m);
            gfx::setVertexBuffer(0, k.base.vb);
            gfx::setIndexBuffer(k.base.ib);
            gfx::setState(opaque);
            for (int v = 0; v < kLightValues; ++v) setVec4(k.light[v], k.lightValues[v]);
            gfx::setUniform(k.cascades, k.cascadeValues, 4);
            for (int v = 0; v < kMaterialValues; ++v) setFloat(k.material[v], k.materialValues[v][1]);
            setVec4(k.object.tiling, k.tilingValue);
            setVec4(k.object.offset, k.zero);
            for (std::uint8_t t = 0; t < 4; ++t) gfx::setTexture(t, k.maps[t], k.textures[t]);
            gfx::setTexture(12, k.maps[4], k.textures[4]);
            gfx::setTexture(13, k.maps[5], k.textures[5]);
            setVec4(k.object.decalCount, k.zero);
            gfx::setUniform(k.object.normalMatrix, m + 32);
            setVec4(k.object.skinned, k.zero);
            gfx::setUniform(k.object.invModel, m + 16);
            gfx::submit(1, k.gbuffer);
        }
    }

    // What every caster's draw sets alike: buffers, state, albedo, skinning and bias.
    [[gnu::always_inline]] inline void casterCommon(const DrawKindScene& k)
    {
        gfx::setVertexBuffer(0, k.base.vb);
        gfx::setIndexBuffer(k.base.ib);
        gfx::setState(GFX_STATE_WRITE_Z | GFX_STATE_DEPTH_TEST_LEQUAL | GFX_STATE_CULL_CCW);
        gfx::setTexture(0, k.maps[0], k.textures[0]);
        setVec4(k.object.skinned, k.zero);
        setVec4(k.shadowBias, k.biasValue);
    }

    // What a caster's draw sets before its submit: object i's matrix and values.
    [[gnu::always_inline]] inline void casterValues(const DrawKindScene& k, int i)
    {
        const float* m = k.models.data() + std::size_t(i) * kKindFloats;
        gfx::setTransform(m);
        casterCommon(k);
        setVec4(k.objectParams, m + 41);
    }

    // The casters of the frame into the shadow view, one draw each.
    [[gnu::noinline]] void recordCasterDraws(const DrawKindScene& k, int objects)
    {
        for (int i = 0; i < objects; ++i)
        {
            casterValues(k, i);
            gfx::submit(2, k.caster);
        }
    }

    // The casters into three cascade views: one submit per view (discarding nothing
    // until the last), or one submit naming the views.
    [[gnu::noinline]] void recordCascadeDraws(const DrawKindScene& k, int objects, bool together)
    {
        static const gfx::ViewId cascades[3] = {2, 3, 4};
        for (int i = 0; i < objects; ++i)
        {
            casterValues(k, i);
            if (together)
                gfx::submit(cascades, 3, k.caster);
            else
                for (int v = 0; v < 3; ++v)
                    gfx::submit(cascades[v], k.caster, 0, v < 2 ? GFX_DISCARD_NONE : GFX_DISCARD_ALL);
        }
    }

    // Casters that differ only by matrix (one mesh and material, as the big
    // scene's cubes) into three cascade views, the views of each caster its own
    // (all three, or the first two, alternating): a matrix and a submit naming
    // the views per caster, or the engine's runs of 256 casters in one call.
    [[gnu::noinline]] void recordMatrixCascadeDraws(const DrawKindScene& k, int objects, bool asRuns)
    {
        static const gfx::ViewId cascades[3] = {2, 3, 4};
        constexpr int kRun = 256;
        gfx::RunDraw run[kRun];
        casterCommon(k);
        setVec4(k.objectParams, k.zero);
        int pending = 0;
        for (int i = 0; i < objects; ++i)
        {
            const float* m = k.models.data() + std::size_t(i) * kKindFloats;
            const std::uint16_t views = i % 2 ? 2 : 3;
            if (!asRuns)
            {
                gfx::setTransform(m);
                gfx::submit(cascades, views, k.caster, 0, GFX_DISCARD_NONE);
                continue;
            }
            run[pending++] = {m, (1u << views) - 1u};
            if (pending == kRun || i + 1 == objects)
            {
                gfx::submitRun(cascades[0], run, std::uint32_t(pending), k.caster, 0, GFX_DISCARD_NONE);
                pending = 0;
            }
        }
        gfx::discard(GFX_DISCARD_ALL);
    }

    // Starts the layer with the two kinds' scene and records a warm-up frame, or
    // marks the benchmark skipped.
    bool startDrawKindsOrSkip(benchmark::State& state, DrawKindScene& k, gfx::RendererType::Enum type)
    {
        if (!setUpDrawKinds(k, type))
        {
            state.SkipWithError("renderer start-up failed");
            gfx::shutdown();
            return false;
        }
        recordCasterDraws(k, kObjects);
        recordGBufferDraws(k, kObjects);
        gfx::frame();
        return true;
    }

    // The timed frames' recordings (separate functions for instruction counts that
    // leave out the warm-up frame: --toggle-collect=*timedCasterDraws* and likewise).
    [[gnu::noinline]] void timedCasterDraws(const DrawKindScene& k, int objects) { recordCasterDraws(k, objects); }
    [[gnu::noinline]] void timedGBufferDraws(const DrawKindScene& k, int objects) { recordGBufferDraws(k, objects); }

    // Each kind's recording per draw (thread CPU, medians), both in each frame of
    // state.range(0) objects; with the OpenGL back end (driver stubbed) also the
    // frame's replay per draw.
    void drawKinds(benchmark::State& state, gfx::RendererType::Enum type)
    {
        const int objects = int(std::min<std::int64_t>(state.range(0), kObjects));
        DrawKindScene k;
        if (!startDrawKindsOrSkip(state, k, type))
            return;
        std::vector<double> caster, gbuffer, replay, cascadesApart, cascadesTogether, matrixApart, matrixRuns;
        const bool gl = type == gfx::RendererType::OpenGL;
        {
            std::optional<FrameCallCounter> counter;
            if (gl)
                counter.emplace(true);
            for (auto _ : state)
            {
                const std::int64_t t0 = threadCpuNs();
                timedCasterDraws(k, objects);
                const std::int64_t t1 = threadCpuNs();
                timedGBufferDraws(k, objects);
                const std::int64_t t2 = threadCpuNs();
                gfx::frame();
                const std::int64_t t3 = threadCpuNs();
                caster.push_back(double(t1 - t0) / objects);
                gbuffer.push_back(double(t2 - t1) / objects);
                replay.push_back(double(t3 - t2) / (2 * objects));
                // Cascade submits, recorded in a frame of their own (both ways alternated).
                state.PauseTiming();
                for (const bool together : {false, true})
                {
                    const std::int64_t c0 = threadCpuNs();
                    recordCascadeDraws(k, objects, together);
                    (together ? cascadesTogether : cascadesApart).push_back(double(threadCpuNs() - c0) / (3 * objects));
                    gfx::frame();
                }
                // Casters differing only by matrix: one by one, then as runs (2.5 views each).
                for (const bool asRuns : {false, true})
                {
                    const std::int64_t c0 = threadCpuNs();
                    recordMatrixCascadeDraws(k, objects, asRuns);
                    (asRuns ? matrixRuns : matrixApart).push_back(double(threadCpuNs() - c0) / (2.5 * objects));
                    gfx::frame();
                }
                state.ResumeTiming();
            }
            if (gl)
            {
                counter->clear();
                recordCasterDraws(k, objects);
                recordGBufferDraws(k, objects);
                gfx::frame();
                state.counters["gl_calls_per_draw"] = double(counter->total()) / (2 * objects);
            }
        }
        state.counters["caster_record_ns"] = median(caster);
        state.counters["gbuffer_record_ns"] = median(gbuffer);
        // Per view-draw of a caster into three views: a submit per view, one submit for all.
        state.counters["cascade_apart_ns"] = median(cascadesApart);
        state.counters["cascade_together_ns"] = median(cascadesTogether);
        // Per view-draw of casters differing only by matrix: a submit per caster, runs.
        state.counters["matrix_apart_ns"] = median(matrixApart);
        state.counters["matrix_run_ns"] = median(matrixRuns);
        if (gl)
            state.counters["replay_ns_per_draw"] = median(replay);
        gfx::shutdown();
    }

    // Recording of the two kinds with the recording back end (its replay not a GL one).
    void BM_DrawKindsRecording(benchmark::State& state) { drawKinds(state, gfx::RendererType::Noop); }
    // The same through the OpenGL back end with the driver stubbed: recording and the layer's replay.
    void BM_DrawKindsNoDriver(benchmark::State& state) { drawKinds(state, gfx::RendererType::OpenGL); }
}

// Objects per frame: 10 000 as in the big scene; 1 000, whose records stay in the caches.
BENCHMARK(BM_DrawKindsRecording)->Unit(benchmark::kMillisecond)->Iterations(20)->Arg(10000)->Arg(1000);
BENCHMARK(BM_DrawKindsNoDriver)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(1000);
BENCHMARK(BM_EngineFrameRecording)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineFrameNoDriver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenThousandDrawsSubmit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenThousandDrawsOpenGLSubmit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenThousandDrawsOpenGLFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenThousandDrawsDirectGL)->Unit(benchmark::kMillisecond);
// The layer's own cost per draw: over_ns_per_draw (layer frame less direct frame, alternated).
BENCHMARK(BM_TenThousandDrawsLayerOverDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenThousandDrawsLayerOverDirectNoDriver)->Unit(benchmark::kMillisecond);
