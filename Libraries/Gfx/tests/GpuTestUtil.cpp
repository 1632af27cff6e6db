#include "GpuTestUtil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gfx/ShaderBinary.h>

namespace gfxtest
{
    void CaptureCallback::traceVargs(const char*, std::uint16_t, const char* format, va_list args)
    {
        char buf[1024];
        std::vsnprintf(buf, sizeof(buf), format, args);
        traces.emplace_back(buf);
        std::fprintf(stderr, "[gfx] %s\n", buf);
    }

    void CaptureCallback::screenShot(const char* filePath, std::uint32_t w, std::uint32_t h, std::uint32_t p,
                                     gfx::TextureFormat::Enum f, const void* d, std::uint32_t size, bool flip)
    {
        path = filePath ? filePath : "";
        width = w;
        height = h;
        pitch = p;
        format = f;
        yflip = flip;
        const auto* bytes = static_cast<const std::uint8_t*>(d);
        data.assign(bytes, bytes + size);
        ++shots;
    }

    const gfx::VertexLayout& posUvLayout()
    {
        static gfx::VertexLayout layout = [] {
            gfx::VertexLayout l;
            l.begin()
                .add(gfx::Attrib::Position, 3, gfx::AttribType::Float)
                .add(gfx::Attrib::TexCoord0, 2, gfx::AttribType::Float)
                .end();
            return l;
        }();
        return layout;
    }

    gfx::ShaderHandle shader(gfx::ShaderStage stage, const std::string& source,
                             const std::vector<std::pair<std::string, int>>& uniforms)
    {
        gfx::ShaderBinary b;
        b.stage = stage;
        b.source = source;
        for (const auto& [name, kind] : uniforms)
            b.uniforms.push_back({name, gfx::UniformKind(kind), 1, 0});
        auto bytes = gfx::encodeShaderBinary(b);
        return gfx::createShader(gfx::copy(bytes.data(), std::uint32_t(bytes.size())));
    }

    namespace
    {
        const char* kVertex = R"(#version 450 core
in vec3 a_position;
in vec2 a_texcoord0;
uniform mat4 u_modelViewProj;
out vec2 v_texcoord0;
void main()
{
    v_texcoord0 = a_texcoord0;
    gl_Position = u_modelViewProj * vec4(a_position, 1.0);
}
)";
        const char* kColour = R"(#version 450 core
uniform vec4 u_color;
out vec4 fragColor;
void main() { fragColor = u_color; }
)";
        const char* kTexture = R"(#version 450 core
uniform sampler2D s_tex;
in vec2 v_texcoord0;
out vec4 fragColor;
void main() { fragColor = texture(s_tex, v_texcoord0); }
)";
    }

    gfx::ProgramHandle colourProgram()
    {
        return gfx::createProgram(shader(gfx::ShaderStage::Vertex, kVertex, {{"u_modelViewProj", 3}}),
                                  shader(gfx::ShaderStage::Fragment, kColour, {{"u_color", 1}}), true);
    }

    gfx::ProgramHandle textureProgram()
    {
        return gfx::createProgram(shader(gfx::ShaderStage::Vertex, kVertex, {{"u_modelViewProj", 3}}),
                                  shader(gfx::ShaderStage::Fragment, kTexture, {{"s_tex", 0}}), true);
    }

    void quad(gfx::ViewId view, gfx::ProgramHandle program, float x0, float y0, float x1, float y1, float z,
              std::uint64_t state)
    {
        gfx::TransientVertexBuffer tvb;
        gfx::TransientIndexBuffer tib;
        if (!gfx::allocTransientBuffers(&tvb, posUvLayout(), 4, &tib, 6))
            return;
        auto* v = reinterpret_cast<PosUv*>(tvb.data);
        v[0] = {x0, y0, z, 0, 0};
        v[1] = {x1, y0, z, 1, 0};
        v[2] = {x0, y1, z, 0, 1};
        v[3] = {x1, y1, z, 1, 1};
        auto* i = reinterpret_cast<std::uint16_t*>(tib.data);
        const std::uint16_t idx[6] = {0, 1, 2, 1, 3, 2};
        std::memcpy(i, idx, sizeof(idx));
        gfx::setVertexBuffer(0, &tvb);
        gfx::setIndexBuffer(&tib);
        gfx::setState(state);
        gfx::submit(view, program);
    }

    Rgba pixelRgba(const std::vector<std::uint8_t>& data, std::uint32_t width, std::uint32_t x, std::uint32_t y)
    {
        const std::size_t o = (std::size_t(y) * width + x) * 4;
        return {data[o], data[o + 1], data[o + 2], data[o + 3]};
    }

    Rgba pixelBgra(const std::vector<std::uint8_t>& data, std::uint32_t pitch, std::uint32_t x, std::uint32_t y)
    {
        const std::size_t o = std::size_t(y) * pitch + std::size_t(x) * 4;
        return {data[o + 2], data[o + 1], data[o], data[o + 3]};
    }

    bool near(Rgba a, Rgba b, int tolerance)
    {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
    }

    std::string str(Rgba c)
    {
        char buf[64];
        std::snprintf(buf, sizeof(buf), "(%d, %d, %d, %d)", c.r, c.g, c.b, c.a);
        return buf;
    }

    void orthoTopLeft(float* m, float w, float h)
    {
        // x: 0..w -> -1..1, y: 0..h -> 1..-1, z: 0..1 -> 0..1 (column-major).
        std::memset(m, 0, sizeof(float) * 16);
        m[0] = 2.0f / w;
        m[5] = -2.0f / h;
        m[10] = 1.0f;
        m[12] = -1.0f;
        m[13] = 1.0f;
        m[15] = 1.0f;
    }
}
