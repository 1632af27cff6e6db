#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gfx/ShaderBinary.h>
#include <gfx/gfx.h>

namespace gfxtest
{
    struct CaptureCallback : gfx::CallbackI
    {
        std::vector<std::uint8_t> data;
        std::uint32_t width = 0, height = 0, pitch = 0;
        gfx::TextureFormat::Enum format = gfx::TextureFormat::Unknown;
        bool yflip = true;
        std::string path;
        int shots = 0;
        std::vector<std::string> traces;
        int fatals = 0;

        void fatal(const char*, std::uint16_t, gfx::Fatal::Enum, const char*) override { ++fatals; }
        void traceVargs(const char*, std::uint16_t, const char* format, va_list args) override;
        void profilerBegin(const char*, std::uint32_t, const char*, std::uint16_t) override {}
        void profilerBeginLiteral(const char*, std::uint32_t, const char*, std::uint16_t) override {}
        void profilerEnd() override {}
        std::uint32_t cacheReadSize(std::uint64_t) override { return 0; }
        bool cacheRead(std::uint64_t, void*, std::uint32_t) override { return false; }
        void cacheWrite(std::uint64_t, const void*, std::uint32_t) override {}
        void screenShot(const char* filePath, std::uint32_t w, std::uint32_t h, std::uint32_t p,
                        gfx::TextureFormat::Enum f, const void* d, std::uint32_t size, bool flip) override;
        void captureBegin(std::uint32_t, std::uint32_t, std::uint32_t, gfx::TextureFormat::Enum, bool) override {}
        void captureEnd() override {}
        void captureFrame(const void*, std::uint32_t) override {}
    };

    // Vertex: position then texcoord0.
    struct PosUv
    {
        float x, y, z, u, v;
    };
    const gfx::VertexLayout& posUvLayout();

    // Programs written straight in GLSL 4.50: position/uv through u_modelViewProj,
    // colour from u_color or texture from s_tex.
    gfx::ProgramHandle colourProgram();
    gfx::ProgramHandle textureProgram();
    gfx::ShaderHandle shader(gfx::ShaderStage stage, const std::string& source,
                             const std::vector<std::pair<std::string, int>>& uniforms);

    // Submits a quad from (x0, y0) to (x1, y1) at depth z through transient buffers.
    void quad(gfx::ViewId view, gfx::ProgramHandle program, float x0, float y0, float x1, float y1, float z,
              std::uint64_t state);

    // Pixel (x, y) from the top-left of a tightly packed 4-byte-per-pixel image.
    struct Rgba
    {
        std::uint8_t r, g, b, a;
    };
    Rgba pixelRgba(const std::vector<std::uint8_t>& data, std::uint32_t width, std::uint32_t x, std::uint32_t y);
    Rgba pixelBgra(const std::vector<std::uint8_t>& data, std::uint32_t pitch, std::uint32_t x, std::uint32_t y);
    bool near(Rgba a, Rgba b, int tolerance = 2);
    std::string str(Rgba c);

    // Writes BGRA rows (row 0 the top) as an uncompressed PNG; for looking at test output
    // when NORVA_GFX_DUMP_DIR is set.
    bool writePng(const std::string& path, const std::vector<std::uint8_t>& bgra, std::uint32_t width,
                  std::uint32_t height, std::uint32_t pitch);
    void dumpIfAsked(const CaptureCallback& cb, const std::string& name);

    // Top-left-origin orthographic projection mapping x 0..w, y 0..h (y down), depth 0..1.
    void orthoTopLeft(float* out, float w, float h);
}
