/*
 * Helpers for tests that render and then inspect pixels: a callback that records traces and the
 * latest screenshot, small GLSL programs, a quad drawn through transient buffers, pixel comparison
 * and a self-contained PNG writer. A test typically draws with quad, lets the callback capture the
 * image, and reads it with the pixel function that matches its channel order. The PNG writer needs
 * no compression library because it stores the data uncompressed.
 */
#include "GpuTestUtil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include <gfx/ShaderBinary.h>

namespace gfxtest
{
    void CaptureCallback::traceVargs(const char*, std::uint16_t, const char* format, va_list args)
    {
        // Longer messages are cut to 1023 characters, both in the record and on stderr.
        char buf[1024];
        std::vsnprintf(buf, sizeof(buf), format, args);
        traces.emplace_back(buf);
        std::fprintf(stderr, "[gfx] %s\n", buf);
    }

    void CaptureCallback::screenShot(const char* filePath, std::uint32_t w, std::uint32_t h, std::uint32_t p,
                                     gfx::TextureFormat::Enum f, const void* d, std::uint32_t size, bool flip)
    {
        // Each screenshot replaces the one before, and shots tells how many came. The pixels are
        // copied, so they stay readable after the callback returns.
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
        // Built once on first use. The order and float counts must match PosUv, whose bytes quad
        // writes directly.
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
        // The int in each pair is the numeric value of a UniformKind, cast without a check.
        for (const auto& [name, kind] : uniforms)
            b.uniforms.push_back({name, gfx::UniformKind(kind), 1, 0});
        auto bytes = gfx::encodeShaderBinary(b);
        return gfx::createShader(gfx::copy(bytes.data(), std::uint32_t(bytes.size())));
    }

    namespace
    {
        // Shared by both programs; its input names have to agree with the attributes in
        // posUvLayout.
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
        // Without room for both buffers nothing is submitted, so the quad is simply absent from
        // the image.
        if (!gfx::allocTransientBuffers(&tvb, posUvLayout(), 4, &tib, 6))
            return;
        auto* v = reinterpret_cast<PosUv*>(tvb.data);
        v[0] = {x0, y0, z, 0, 0};
        v[1] = {x1, y0, z, 1, 0};
        v[2] = {x0, y1, z, 0, 1};
        v[3] = {x1, y1, z, 1, 1};
        auto* i = reinterpret_cast<std::uint16_t*>(tib.data);
        // Two triangles over the diagonal from corner 1 to corner 2, both wound the same way so
        // that culling treats them alike. Uniforms and textures are left to the caller.
        const std::uint16_t idx[6] = {0, 1, 2, 1, 3, 2};
        std::memcpy(i, idx, sizeof(idx));
        gfx::setVertexBuffer(0, &tvb);
        gfx::setIndexBuffer(&tib);
        gfx::setState(state);
        gfx::submit(view, program);
    }

    Rgba pixelRgba(const std::vector<std::uint8_t>& data, std::uint32_t width, std::uint32_t x, std::uint32_t y)
    {
        // The width is in pixels, with no padding between rows: in an image 10 wide, pixel (3, 2)
        // starts at byte (20 + 3) * 4 = 92. The caller keeps x and y inside the image.
        const std::size_t o = (std::size_t(y) * width + x) * 4;
        return {data[o], data[o + 1], data[o + 2], data[o + 3]};
    }

    Rgba pixelBgra(const std::vector<std::uint8_t>& data, std::uint32_t pitch, std::uint32_t x, std::uint32_t y)
    {
        // Here the pitch is in bytes and may include padding: with a pitch of 64, pixel (3, 2)
        // starts at 128 + 12 = 140. Red and blue are swapped back on return.
        const std::size_t o = std::size_t(y) * pitch + std::size_t(x) * 4;
        return {data[o + 2], data[o + 1], data[o], data[o + 3]};
    }

    bool near(Rgba a, Rgba b, int tolerance)
    {
        // The bytes are promoted to int before subtracting, so 3 - 5 is -2 and does not wrap.
        // Alpha counts as well.
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
    }

    std::string str(Rgba c)
    {
        char buf[64];
        std::snprintf(buf, sizeof(buf), "(%d, %d, %d, %d)", c.r, c.g, c.b, c.a);
        return buf;
    }

    bool writePng(const std::string& path, const std::vector<std::uint8_t>& bgra, std::uint32_t width,
                  std::uint32_t height, std::uint32_t pitch)
    {
        std::vector<std::uint8_t> raw;
        for (std::uint32_t y = 0; y < height; ++y)
        {
            // Each PNG row starts with a filter byte; 0 means the row is unfiltered.
            raw.push_back(0);
            for (std::uint32_t x = 0; x < width; ++x)
            {
                const std::uint8_t* p = bgra.data() + std::size_t(y) * pitch + x * 4;
                // PNG wants RGBA, so blue and red trade places; row padding beyond the width is
                // left out.
                raw.insert(raw.end(), {p[2], p[1], p[0], p[3]});
            }
        }
        // A zlib header, followed by deflate blocks of the stored kind, which hold at most 65535
        // bytes each.
        std::vector<std::uint8_t> z = {0x78, 0x01};
        // The test for position 0 lets an empty image still produce one final block.
        for (std::size_t pos = 0; pos < raw.size() || pos == 0;)
        {
            const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
            const bool last = pos + n == raw.size();
            // Block header: the final flag, then the length and its complement, low byte first. A
            // length of 300 gives 2c 01 d3 fe.
            z.insert(z.end(), {std::uint8_t(last ? 1 : 0), std::uint8_t(n & 0xff), std::uint8_t(n >> 8),
                               std::uint8_t(~n & 0xff), std::uint8_t((~n >> 8) & 0xff)});
            z.insert(z.end(), raw.begin() + std::ptrdiff_t(pos), raw.begin() + std::ptrdiff_t(pos + n));
            pos += n;
            if (last)
                break;
        }
        // Adler-32 of the uncompressed bytes, which zlib puts after the blocks, high byte first.
        std::uint32_t a = 1, b = 0;
        for (std::uint8_t c : raw) { a = (a + c) % 65521; b = (b + a) % 65521; }
        const std::uint32_t adler = (b << 16) | a;
        z.insert(z.end(), {std::uint8_t(adler >> 24), std::uint8_t(adler >> 16), std::uint8_t(adler >> 8), std::uint8_t(adler)});
        // The CRC-32 PNG uses, one bit at a time; the subtraction makes an all-ones mask when the
        // low bit is set, so the polynomial is applied only then.
        auto crc = [](const std::vector<std::uint8_t>& d) {
            std::uint32_t c = 0xffffffffu;
            for (std::uint8_t v : d)
            {
                c ^= v;
                for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
            }
            return ~c;
        };
        std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
        auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
            // The length counts the data alone, while the CRC covers the type and the data.
            const std::uint32_t n = std::uint32_t(data.size());
            out.insert(out.end(), {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)});
            std::vector<std::uint8_t> body(type, type + 4);
            body.insert(body.end(), data.begin(), data.end());
            out.insert(out.end(), body.begin(), body.end());
            const std::uint32_t c = crc(body);
            out.insert(out.end(), {std::uint8_t(c >> 24), std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
        };
        // After the size come 8 bits per channel and colour type 6, RGBA, which fixes the four
        // bytes per pixel written above.
        chunk("IHDR", {std::uint8_t(width >> 24), std::uint8_t(width >> 16), std::uint8_t(width >> 8), std::uint8_t(width),
                       std::uint8_t(height >> 24), std::uint8_t(height >> 16), std::uint8_t(height >> 8), std::uint8_t(height),
                       8, 6, 0, 0, 0});
        chunk("IDAT", z);
        chunk("IEND", {});
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return false;
        const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
        std::fclose(f);
        return ok;
    }

    void dumpIfAsked(const CaptureCallback& cb, const std::string& name)
    {
        // Does nothing unless the variable is set, and a failed write does not affect the test.
        if (const char* dir = std::getenv("NORVA_GFX_DUMP_DIR"))
            writePng(std::string(dir) + "/" + name + ".png", cb.data, cb.width, cb.height, cb.pitch);
    }

    void orthoTopLeft(float* m, float w, float h)
    {
        // x: 0..w -> -1..1, y: 0..h -> 1..-1, z: 0..1 -> 0..1 (column-major).
        std::memset(m, 0, sizeof(float) * 16);
        // For w = 200 the scale is 0.01, so x = 200 gives 2 - 1 = 1. The negative y scale puts row
        // 0 at the top.
        m[0] = 2.0f / w;
        m[5] = -2.0f / h;
        m[10] = 1.0f;
        m[12] = -1.0f;
        m[13] = 1.0f;
        m[15] = 1.0f;
    }
}
