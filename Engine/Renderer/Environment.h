#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gfx/gfx.h>

namespace GX
{
    class Cubemap;
    class Material;

    // Image-based lighting made by the renderer itself: the realtime GI cube
    // (the sky captured into a 256-pixel cube), its irradiance (32) and
    // prefiltered (64, seven mips) convolutions, and the 64 x 64 BRDF table.
    // The three texture handles live in Renderer (irradianceMap,
    // prefilteredMap, brdfLut).
    class Environment
    {
    public:
        static constexpr std::uint16_t giSize = 256;
        static constexpr std::uint16_t irradianceSize = 32;
        static constexpr std::uint16_t prefilteredSize = 64;
        static constexpr std::uint8_t prefilteredMips = 7;
        static constexpr int brdfSize = 64;
        static constexpr int brdfSamples = 256;
        static constexpr std::uint64_t cubeFlags = GFX_TEXTURE_RT | GFX_SAMPLER_UVW_CLAMP;
        static constexpr std::uint64_t brdfFlags = GFX_SAMPLER_U_CLAMP | GFX_SAMPLER_V_CLAMP;
        static_assert(cubeFlags == 0x100000002aull, "environment cube flags");
        static_assert(brdfFlags == 0xaull, "BRDF lookup flags");
        // The capture's six faces take views from captureView in a frame of
        // their own; each convolution frame takes its views from convolutionViewBase.
        static constexpr gfx::ViewId captureView = 2003;
        static constexpr gfx::ViewId convolutionViewBase = 2003;

        // The captured sky, "system/GI/" + "environmentMap"; null until captured.
        static Cubemap* giCubemap;
        // The scene's sky; null draws no sky (the GI faces keep the ambient colour).
        static Material* skyMaterial;
        // Ends a renderer frame so that a capture is rendered at once
        // (Renderer::endFrame by default).
        static std::function<void()> frameEnd;

        struct ConvolutionContext
        {
            std::uint64_t flags = cubeFlags;
            glm::mat4 projection = glm::mat4(1.0f);
            glm::mat4 model = glm::mat4(1.0f);
            glm::vec4 environmentCache = glm::vec4(0.0f, 128.0f, 0.0f, 0.0f);
            const gfx::Caps* caps = nullptr;
        };

        // Captures the sky into the GI cube, then computes the BRDF table and
        // both convolutions (taken from convolutionPath when it holds those of
        // this very capture, else rendered and kept there).
        static void updateRealtimeGI();
        // Renders one convolution cube of `size` with `mipCount` levels into
        // `destination` (kept unchanged on failure); with `texels` its texels
        // are read back there too (each mip's six faces in turn), left empty
        // when it failed.
        static void convolveEnvironment(const ConvolutionContext& context, std::uint16_t size, int mipCount,
                                        bool prefilter, gfx::TextureHandle& destination,
                                        std::vector<std::uint8_t>* texels = nullptr);
        // Computes Renderer::gi.brdfLut once (from the table prepareBrdfTable
        // started, when it did).
        static void createBrdfLut();
        // Starts reading (or computing) the BRDF table in the background, once.
        static void prepareBrdfTable();
        // Binds the environment maps (or their substitutes) and the cache uniforms for the next draw.
        static void bindEnvironment(bool terrainVariant);
        // Frees the convolutions and the GI cube asset.
        static void releaseEnvironment();

        // The value bindEnvironment gives u_environmentCache / u_terrainEnvironmentCache.
        static glm::vec4 environmentCache();
        // The value bindEnvironment gives u_brdfCache.
        static glm::vec4 brdfCache();
        // The BRDF table: row = roughness, column = cosine between normal and
        // view; two values (scale, bias) per texel, row-major.
        static std::vector<float> computeBrdfTable();
        // The file the BRDF table is kept in between runs: brdfTableFile when
        // set, else "BrdfTable.bin" in the shader cache folder; "" keeps none.
        static std::string brdfTablePath();
        static std::string brdfTableFile;
        // The table kept in `path` when the file holds one made with this
        // table's size, sample count and formula version, whole and unchanged;
        // else nothing, with `problem` saying why when the file exists but is
        // short, damaged or of another version ("" when it is missing).
        static std::vector<float> readBrdfTable(const std::string& path, std::string& problem);
        // Keeps the table in `path` (made whole beside it and renamed into
        // place); false when it cannot be written.
        static bool writeBrdfTable(const std::string& path, const std::vector<float>& table);
        // The kept table, else the computed one, then kept; `warning` is set
        // when a kept file was unusable (it is rebuilt).
        static std::vector<float> loadBrdfTable(const std::string& path, std::string& warning);
        // Both convolutions as kept between runs, with the key of what made them.
        struct KeptConvolutions
        {
            std::uint64_t key = 0;
            std::vector<std::uint8_t> irradiance;   // irradianceSize, one mip
            std::vector<std::uint8_t> prefiltered;  // prefilteredSize, prefilteredMips
        };
        // The file the convolutions are kept in between runs: convolutionFile
        // when set, else "Environment.bin" in the shader cache folder; "" keeps none.
        static std::string convolutionPath();
        static std::string convolutionFile;
        // Identity of the environment filter program's compiled stages, set
        // where it is made; 0 (unknown) keeps no convolutions.
        static std::uint64_t filterProgramKey;
        // The identity of a program made of these compiled stages (never 0).
        static std::uint64_t programKey(const std::vector<std::uint8_t>& vertex, const std::vector<std::uint8_t>& fragment);
        // The key of the convolutions of a captured GI cube (its texels as read
        // back) made by the filter program with `context`.
        static std::uint64_t convolutionKey(const std::vector<std::uint8_t>& captured, const ConvolutionContext& context);
        // The convolutions kept in `path` when the file holds whole, unchanged
        // ones of this layout made for `key`; else nothing, with `problem`
        // saying why when the file is short, damaged or of another layout (""
        // when it is missing or was made for another key).
        static std::optional<KeptConvolutions> readConvolutions(const std::string& path, std::uint64_t key,
                                                                std::string& problem);
        // Starts reading convolutionPath's file in the background, once; the
        // next readConvolutions of that path takes what it read.
        static void prepareKeptConvolutions();
        // Keeps the convolutions in `path` (made whole beside it and renamed
        // into place); false when they are incomplete or cannot be written.
        static bool writeConvolutions(const std::string& path, const KeptConvolutions& kept);
        // Gamma colour converted to linear and packed as RGBA8, red highest.
        static std::uint32_t packLinear(const glm::vec4& gammaColor);
        // The look-at matrix of cube face 0..5 (+X, -X, +Y, -Y, +Z, -Z).
        static glm::mat4 faceView(int face);
        // The capture projection: 90 degrees, aspect 1, near 0.1, far 1000.
        static glm::mat4 captureProjection();
        // Whether the library can make the RGBA16F cube render targets.
        static bool cubeTargetsSupported();
    };
}
