/*
 * Looks up a built-in shader by name, encodes it as a shader binary for the requested renderer
 * type, and keeps the program that converts video pictures to RGB. The lookup walks a table of
 * entries that pair GLSL text with the uniforms it declares. Start-up feeds the encoded bytes
 * through the public createShader and createProgram calls, then publishes the caller's record
 * through a file-level pointer. Shutdown withdraws that pointer before it destroys the handles, so
 * the getter answers null from then on.
 */
#include "BuiltinShaders.h"

#include <cstring>

#include "gfx/ShaderBinary.h"

namespace gfx::detail
{
    namespace
    {
        // Limited-range BT.709 over an NV12 picture; 8 x 8 invocations per group, one per texel.
        // The planes are filtered bilinearly here, in full precision, with clamped edges.
        const char* const kYuvToRgbGlsl = R"(#version 430
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
layout(binding = 0) writeonly uniform image2D bgfx_imgRgba;
layout(binding = 1) uniform sampler2D bgfx_texY;
layout(binding = 2) uniform sampler2D bgfx_texCbCr;
vec4 bilinear(sampler2D s, vec2 uv)
{
    ivec2 size = textureSize(s, 0);
    vec2 p = uv * vec2(size) - 0.5;
    vec2 f = p - floor(p);
    ivec2 i0 = ivec2(floor(p));
    ivec2 lo = ivec2(0), hi = size - 1;
    vec4 a = texelFetch(s, clamp(i0, lo, hi), 0);
    vec4 b = texelFetch(s, clamp(i0 + ivec2(1, 0), lo, hi), 0);
    vec4 c = texelFetch(s, clamp(i0 + ivec2(0, 1), lo, hi), 0);
    vec4 d = texelFetch(s, clamp(i0 + ivec2(1, 1), lo, hi), 0);
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}
void main()
{
    ivec2 size = imageSize(bgfx_imgRgba);
    ivec2 xy = ivec2(gl_GlobalInvocationID.xy);
    if (xy.x >= size.x || xy.y >= size.y)
        return;
    vec2 uv = (vec2(xy) + 0.5) / vec2(size);
    float y = bilinear(bgfx_texY, uv).r;
    vec2 cbcr = bilinear(bgfx_texCbCr, uv).rg;
    y = (y - 16.0 / 255.0) * (255.0 / 219.0);
    float cb = (cbcr.x - 128.0 / 255.0) * (255.0 / 224.0);
    float cr = (cbcr.y - 128.0 / 255.0) * (255.0 / 224.0);
    vec3 rgb = vec3(y + 1.5748 * cr, y - 0.1873 * cb - 0.4681 * cr, y + 1.8556 * cb);
    imageStore(bgfx_imgRgba, xy, vec4(clamp(rgb, 0.0, 1.0), 1.0));
}
)";

        struct BuiltinEntry
        {
            const char* name;
            ShaderStage stage;
            const char* glsl;  // the OpenGL variant; the no-op renderer has none
            std::vector<ShaderBinaryUniform> uniforms;
        };

        const BuiltinEntry& yuvToRgb()
        {
            // Built on the first call and kept for the life of the process, so the table can hold
            // its address. The last number of each uniform repeats its layout(binding) in the
            // GLSL: 0 for the image, 1 for the luma plane, 2 for the chroma plane. Change both
            // together.
            static const BuiltinEntry e{"cs_yuv_to_rgb",
                                        ShaderStage::Compute,
                                        kYuvToRgbGlsl,
                                        {{"bgfx_imgRgba", UniformKind::Sampler, 1, 0},
                                         {"bgfx_texY", UniformKind::Sampler, 1, 1},
                                         {"bgfx_texCbCr", UniformKind::Sampler, 1, 2}}};
            return e;
        }

        // Points at the caller's own record rather than a copy, so that record must stay in place
        // from init to shutdown.
        VideoConversionProgram* s_video = nullptr;
    }

    std::vector<std::uint8_t> builtinShader(const char* name, RendererType::Enum type)
    {
        const BuiltinEntry* table[] = {&yuvToRgb()};
        for (const BuiltinEntry* e : table)
        {
            if (std::strcmp(e->name, name) != 0)
                continue;
            // A known name with another renderer type ends the search with an empty result, which
            // the initialiser below takes as having no program to make.
            if (type != RendererType::OpenGL && type != RendererType::Direct3D11)
                return {};
            ShaderBinary b;
            b.stage = e->stage;
            b.uniforms = e->uniforms;
            b.source = e->glsl;
            return encodeShaderBinary(b);
        }
        return {};
    }

    void initVideoConversionProgram(VideoConversionProgram& v)
    {
        // Cleared first, so that when no shader is built the program field keeps its default
        // handle while the uniforms are still created.
        v = {};
        const std::vector<std::uint8_t> data = builtinShader("cs_yuv_to_rgb", getRendererType());
        if (data.size() > 1)
        {
            ShaderHandle sh = createShader(copy(data.data(), std::uint32_t(data.size())));
            if (isValid(sh))
            {
                setName(sh, "cs_yuv_to_rgb");
                v.program = createProgram(sh, true);
            }
        }
        v.texY = createUniform("bgfx_texY", UniformType::Sampler);
        v.texCbCr = createUniform("bgfx_texCbCr", UniformType::Sampler);
        // Published even when no program was made: a non-null record does not prove that its
        // program handle is valid.
        s_video = &v;
    }

    void shutdownVideoConversionProgram(VideoConversionProgram& v)
    {
        s_video = nullptr;
        if (isValid(v.program))
            destroy(v.program);
        if (isValid(v.texY))
            destroy(v.texY);
        if (isValid(v.texCbCr))
            destroy(v.texCbCr);
        // Drops the handles just destroyed, so the record cannot pass them on.
        v = {};
    }

    const VideoConversionProgram* videoConversionProgram()
    {
        return s_video;
    }
}
