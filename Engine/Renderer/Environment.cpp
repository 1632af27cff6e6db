/*
 * Captures the sky into a cubemap, filters it into an irradiance and a prefiltered map, and binds
 * both for shading together with a BRDF lookup table. updateRealtimeGI drives the main path: it
 * releases the old maps, renders six faces, then either takes both maps from a file keyed by the
 * captured texels or filters them on the GPU and writes that file. The table has a file of its own
 * and is computed on the CPU when that file cannot be used. The handles live in Renderer::gi, and
 * bindEnvironment puts null textures in place of invalid ones. The prepare methods start
 * background work that createBrdfLut and readConvolutions pick up later, so they help only when
 * called first.
 */
#include "Renderer/Environment.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include <glm/gtc/matrix_transform.hpp>

#include "Assets/Cubemap.h"
#include "Assets/Material.h"
#include "Assets/ShaderCompiler.h"
#include "Assets/Texture.h"
#include "Core/Debug.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Math/Mathf.h"
#include "Renderer/Camera.h"
#include "Renderer/ForwardPasses.h"
#include "Renderer/PassUniforms.h"
#include "Renderer/Primitives.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererAssets.h"

namespace GX
{
    // Set by updateRealtimeGI and cleared by releaseEnvironment; while it is null, or its handle
    // is invalid, giTexture falls back to the null cube.
    Cubemap* Environment::giCubemap = nullptr;
    // While null, the capture draws no sky and its faces hold just the ambient clear colour.
    Material* Environment::skyMaterial = nullptr;
    // Run after the capture and after each convolution has been submitted. The captured texels are
    // hashed and the filtered ones written to disk right after it returns, so a replacement must
    // have delivered the requested read-backs by then.
    std::function<void()> Environment::frameEnd = [] { Renderer::endFrame(); };
    // A path set here wins over the shader cache folder; left empty, brdfTablePath builds one from
    // that folder. convolutionFile works the same way for convolutionPath.
    std::string Environment::brdfTableFile;
    std::string Environment::convolutionFile;
    // Zero means the filter program is not identified: updateRealtimeGI then neither reads nor
    // writes kept convolutions, since it could not tell whether another program made them.
    // programKey never returns zero for this reason.
    std::uint64_t Environment::filterProgramKey = 0;

    namespace
    {
        using PassUniforms::setVec4;

        void bindSampler(std::uint8_t stage, const char* sampler, gfx::TextureHandle texture)
        {
            PassUniforms::bindTexture(stage, sampler, texture);
        }

        gfx::TextureHandle nullCubeTexture()
        {
            return Renderer::nullCubemap ? Renderer::nullCubemap->handle : gfx::TextureHandle{};
        }

        gfx::TextureHandle nullTexture2D()
        {
            return Renderer::nullTexture ? Renderer::nullTexture->handle : gfx::TextureHandle{};
        }

        // The source the convolutions sample: the captured cube when there is a valid one, else
        // the null cube, so the sampler still gets a cube texture.
        gfx::TextureHandle giTexture()
        {
            return Environment::giCubemap && gfx::isValid(Environment::giCubemap->handle)
                       ? Environment::giCubemap->handle
                       : nullCubeTexture();
        }

        // The warning travels with the table because the work may run on a background thread;
        // createBrdfLut logs it on the thread that collects the result.
        struct BrdfTableResult
        {
            std::vector<float> table;
            std::string warning;
        };
        // The BRDF table read or computed in the background since start-up, if started.
        std::future<BrdfTableResult> brdfTableAhead;

        BrdfTableResult brdfTableFromCache(const std::string& path)
        {
            BrdfTableResult result;
            result.table = Environment::loadBrdfTable(path, result.warning);
            return result;
        }

        // The kept table's file: magic, version, size, samples, value count,
        // the values, then an FNV-1a hash of everything before it.
        constexpr char brdfMagic[8] = {'N', 'V', 'B', 'R', 'D', 'F', 'T', 'B'};
        // Raised whenever computeBrdfTable gives other values.
        constexpr std::uint32_t brdfFormulaVersion = 1;
        // 8 bytes of magic and four 32-bit fields make 24 bytes; the float values start there.
        constexpr std::size_t brdfHeaderSize = sizeof(brdfMagic) + 4 * sizeof(std::uint32_t);

        // The kept convolutions' file: magic, version, irradiance size and
        // mips, prefiltered size and mips, the key, the irradiance then the
        // prefiltered texels (each mip's six faces in turn), then an FNV-1a
        // hash of everything before it.
        constexpr char convolutionMagic[8] = {'N', 'V', 'E', 'N', 'V', 'C', 'N', 'V'};
        // Raised whenever the kept texels' layout changes.
        constexpr std::uint32_t convolutionVersion = 1;
        // 8 bytes of magic, five 32-bit fields and the 64-bit key make 36 bytes. The key therefore
        // starts at byte 28 and the irradiance texels at byte 36.
        constexpr std::size_t convolutionHeaderSize =
            sizeof(convolutionMagic) + 5 * sizeof(std::uint32_t) + sizeof(std::uint64_t);

        // The kept files' check hash: FNV-1a from the basis these files were first
        // written with (not Hash::fnv1aBasis: kept files stay valid).
        std::uint64_t fnv1a(const unsigned char* data, std::size_t size)
        {
            return Hash::fnv1a(std::string_view(reinterpret_cast<const char*>(data), size), 1469598103934665603ull);
        }

        // A 64-bit hash of many bytes, eight at a time.
        std::uint64_t hashBytes(const unsigned char* data, std::size_t size, std::uint64_t hash)
        {
            // Multiplying by an odd constant loses no information modulo 2^64, and the shift folds
            // the well-mixed high bits back into the low ones before the next word comes in.
            const auto mix = [&hash](std::uint64_t word) {
                hash = (hash ^ word) * 0x9e3779b97f4a7c15ull;
                hash ^= hash >> 29;
            };
            std::size_t i = 0;
            for (; i + 8 <= size; i += 8)
            {
                // Copied rather than read through a cast pointer, because the data need not be
                // aligned to eight bytes.
                std::uint64_t word = 0;
                std::memcpy(&word, data + i, 8);
                mix(word);
            }
            // The last one to seven bytes, padded with zeros; it stays zero when the size is a
            // multiple of eight.
            std::uint64_t tail = 0;
            if (i < size)
                std::memcpy(&tail, data + i, size - i);
            // The size is mixed in too, so that inputs differing only in trailing zero bytes, such
            // as 3 and 4 zeros, do not feed in the same word.
            mix(tail ^ (std::uint64_t(size) << 3));
            return hash;
        }

        // The bytes of the kept file at `path` when it has `size` bytes, starts
        // with `magic` and ends with the FNV-1a hash of the rest; else nothing,
        // with `problem` saying why ("" when the file is missing).
        std::optional<std::vector<unsigned char>> readKeptFile(const std::string& path, const char (&magic)[8],
                                                               std::size_t size, std::string& problem)
        {
            // Cleared first, so a missing file or an empty path returns nothing with no problem
            // set; callers take that as a normal first run and log no warning.
            problem.clear();
            if (path.empty() || !IO::fileExists(path))
                return std::nullopt;
            std::optional<std::vector<unsigned char>> bytes = IO::readFile(path);
            if (!bytes)
            {
                problem = "it cannot be read";
                return std::nullopt;
            }
            // The exact size is checked before any offset is used: the reads here and in the
            // callers then stay inside the buffer, and size minus the eight hash bytes cannot
            // wrap, as the callers' sizes include a header and that hash.
            if (bytes->size() != size)
            {
                problem = bytes->size() < size ? "it is short" : "it is too long";
                return std::nullopt;
            }
            std::uint64_t stored = 0;
            std::memcpy(&stored, bytes->data() + size - sizeof(stored), sizeof(stored));
            if (std::memcmp(bytes->data(), magic, sizeof(magic)) != 0 ||
                stored != fnv1a(bytes->data(), size - sizeof(stored)))
            {
                problem = "it is damaged";
                return std::nullopt;
            }
            return bytes;
        }

        // Ends `bytes` with the FNV-1a hash of the rest (its last eight bytes)
        // and keeps them in `path`, made whole beside it and renamed into place.
        bool writeKeptFile(const std::string& path, std::vector<unsigned char>& bytes)
        {
            // The caller has to leave the last eight bytes free for the hash; they are left out of
            // the hashed range, just as readKeptFile leaves them out when it checks.
            const std::uint64_t hash = fnv1a(bytes.data(), bytes.size() - sizeof(hash));
            std::memcpy(bytes.data() + bytes.size() - sizeof(hash), &hash, sizeof(hash));
            // The overload taking an error code keeps a folder that cannot be made from throwing;
            // the write is tried either way and its result is what the caller gets.
            std::error_code error;
            const std::filesystem::path folder = std::filesystem::path(path).parent_path();
            if (!folder.empty())
                std::filesystem::create_directories(folder, error);
            // Rebuilt from its inputs when lost: no sync needed.
            return IO::writeFileAtomic(path, bytes.data(), bytes.size(), nullptr, IO::Durability::Cache);
        }

        // Bytes of a cube's texels over `mips` levels (each level's six faces).
        std::size_t cubeBytes(std::uint16_t size, int mips)
        {
            // An RGBA16F texel has four 16-bit channels, so 8 bytes. A size of 4 with 3 mips has
            // 16 + 4 + 1 = 21 texels a face, which gives 21 * 8 * 6 = 1008 bytes.
            std::size_t bytes = 0;
            for (int mip = 0; mip < mips; ++mip)
            {
                // Never below one texel, however many levels are asked for; the other loops over
                // mips use the same rule, and the sizes must agree with them.
                const std::size_t side = std::size_t(std::max(1, size >> mip));
                bytes += side * side * 8 * 6;
            }
            return bytes;
        }

        // An RGBA16F cube of `size` and `mips` levels holding `texels` (laid out
        // mip by mip, six faces each, as they are read back).
        gfx::TextureHandle cubeFromTexels(std::uint16_t size, int mips, std::uint64_t flags,
                                          const std::vector<std::uint8_t>& texels)
        {
            // texels must hold cubeBytes(size, mips) bytes, as the copies below do not check it;
            // readConvolutions cuts its lists to exactly that.
            const gfx::Memory* memory = gfx::alloc(std::uint32_t(texels.size()));
            // The library takes the texels face by face, each face's mips in turn.
            std::size_t out = 0;
            for (int face = 0; face < 6; ++face)
            {
                // Start of the current mip in texels, where all six faces of a mip lie together.
                // With size 2 and 2 mips, face 1 is gathered from bytes 32 to 63 of mip 0 and
                // bytes 200 to 207 of mip 1 (192 + 8), and lands at bytes 40 to 79.
                std::size_t in = 0;
                for (int mip = 0; mip < mips; ++mip)
                {
                    const std::size_t side = std::size_t(std::max(1, size >> mip));
                    const std::size_t faceBytes = side * side * 8;
                    std::memcpy(memory->data + out, texels.data() + in + face * faceBytes, faceBytes);
                    out += faceBytes;
                    in += faceBytes * 6;
                }
            }
            return gfx::createTextureCube(size, mips > 1, 1, gfx::TextureFormat::RGBA16F, flags, memory);
        }

        // Two floats for each texel, the channels of the RG32F texture made by createBrdfLut.
        std::uint32_t brdfValueCount()
        {
            return std::uint32_t(Environment::brdfSize) * Environment::brdfSize * 2;
        }

        // An empty frameEnd is allowed and ends no frame, where calling an empty std::function
        // would throw.
        void endFrame()
        {
            if (Environment::frameEnd)
                Environment::frameEnd();
        }
    }

    // Packs the channels with red in the highest byte and alpha in the lowest, the order
    // setViewClear takes. Values are clamped, then truncated rather than rounded: linear (1, 0.5,
    // 0, 1) becomes 0xff7f00ff, as 127.5 drops to 127.
    std::uint32_t Environment::packLinear(const glm::vec4& gammaColor)
    {
        const glm::vec4 linear = gammaToLinear(gammaColor);
        std::uint32_t packed = 0;
        for (int i = 0; i < 4; ++i)
        {
            const float channel = std::clamp(linear[i], 0.0f, 1.0f);
            packed = (packed << 8) | std::uint32_t(channel * 255.0f);
        }
        return packed;
    }

    // Faces go in the cube texture's order: +X, -X, +Y, -Y, +Z, -Z. The two Y faces take their up
    // vector along Z, because an up vector parallel to the view direction would leave lookAt
    // without a usable basis. An index out of range is clamped, so 7 gives the view of face 5.
    glm::mat4 Environment::faceView(int face)
    {
        static const glm::vec3 directions[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        static const glm::vec3 ups[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
        face = std::clamp(face, 0, 5);
        return glm::lookAtRH(glm::vec3(0.0f), directions[face], ups[face]);
    }

    // A 90 degree field of view with aspect 1 lets the six faces meet at their edges without gap
    // or overlap. The scale stands on the left, so it flips y after projection, and does so when
    // the render target's origin is not at the bottom left.
    glm::mat4 Environment::captureProjection()
    {
        const gfx::Caps* caps = gfx::getCaps();
        const float flip = caps && caps->originBottomLeft ? 1.0f : -1.0f;
        return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, flip, 1.0f)) * perspectiveMatrix(90.0f, 1.0f, 0.1f, 1000.0f);
    }

    // Without caps the answer is false and the format is not asked about; updateRealtimeGI then
    // stops before it creates anything.
    bool Environment::cubeTargetsSupported()
    {
        return gfx::getCaps() && gfx::isTextureValid(0, true, 1, gfx::TextureFormat::RGBA16F, cubeFlags);
    }

    // Integrates the specular BRDF over GGX-distributed half vectors, with roughness along y and
    // the cosine between normal and view along x. Each texel gets two numbers, a and b, so that a
    // shader can rebuild the integral as F0 * a + b for any reflectance F0. No random source is
    // used, so the same constants give the same table.
    std::vector<float> Environment::computeBrdfTable()
    {
        std::vector<float> table(std::size_t(brdfSize) * brdfSize * 2);
        const auto computeRow = [&table](int y) {
            // Sampled at texel centres, so neither roughness nor nv is ever 0 or 1; with 4 rows
            // they would be 0.125, 0.375, 0.625 and 0.875.
            const double roughness = (y + 0.5) / brdfSize;
            // 0.0016 is 0.04 squared: rows with a roughness below 0.04 all use the same alpha,
            // which keeps the highlight from becoming too narrow for the samples.
            const double alpha = std::max(0.0016, roughness * roughness);
            const double a2 = alpha * alpha;
            for (int x = 0; x < brdfSize; ++x)
            {
                const double nv = (x + 0.5) / brdfSize;
                const double sinV = std::sqrt(1.0 - nv * nv);
                // Smith's masking term for the view direction; it depends on nv and roughness
                // alone, so it is worked out once outside the sample loop.
                const double gV = 2.0 * nv / (nv + std::sqrt((1.0 - a2) * nv * nv + a2));
                double a = 0.0, b = 0.0;
                for (int j = 0; j < brdfSamples; ++j)
                {
                    // The midpoint of each of the equal strata; u never reaches 0 or 1, so the
                    // division in the next line has a denominator above zero.
                    const double u = (j + 0.5) / brdfSamples;
                    // Inverts the GGX distribution, so samples fall where the lobe is strong: with
                    // a2 = 1 and u = 0.5 this is sqrt(0.5) = 0.707, while a small a2 pushes nh
                    // towards 1.
                    const double nh = std::sqrt((1.0 - u) / (u * a2 + (1.0 - u)));
                    const double sinH = std::sqrt(std::max(0.0, 1.0 - nh * nh));
                    const double phi = 2.39996323 * j;
                    // The dot product of the view vector (sinV, 0, nv) and the half vector (sinH
                    // cos phi, sinH sin phi, nh); the zero removes the sin phi term.
                    const double vh = std::clamp(sinH * std::cos(phi) * sinV + nh * nv, 0.0, 1.0);
                    // The normal component of the view vector reflected about the half vector, 2
                    // (v.h) h - v.
                    const double nl = std::max(0.0, 2.0 * vh * nh - nv);
                    // A light direction below the surface adds nothing, but still counts in the
                    // division by brdfSamples below, as a sample whose value is zero.
                    if (nl <= 0.0 || vh <= 0.0)
                        continue;
                    const double gL = 2.0 * nl / (nl + std::sqrt((1.0 - a2) * nl * nl + a2));
                    // What remains of the BRDF times nl after dividing by the sampling density: G
                    // * vh / (nh * nv). The lower bound keeps the divisor away from zero at
                    // grazing angles.
                    const double g = gL * gV * vh / std::max(1e-5, nh * nv);
                    // Schlick's Fresnel F0 + (1 - F0) * fc, regrouped as F0 * (1 - fc) + fc: the
                    // first part goes to a, the second to b.
                    const double fc = std::pow(1.0 - vh, 5.0);
                    a += (1.0 - fc) * g;
                    b += fc * g;
                }
                const std::size_t texel = (std::size_t(y) * brdfSize + x) * 2;
                table[texel] = float(a / brdfSamples);
                table[texel + 1] = float(b / brdfSamples);
            }
        };
        // Rows are independent: they are shared out over the cores (the same values).
        const int workers = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
        // Hands out the rows: each fetch and increment gives a row to exactly one thread. Rows
        // write separate parts of the table, so no lock is needed.
        std::atomic<int> nextRow{0};
        const auto work = [&] {
            for (int y = nextRow++; y < brdfSize; y = nextRow++)
                computeRow(y);
        };
        std::vector<std::thread> threads;
        // Starts at 1 because the calling thread does a share itself through work().
        for (int w = 1; w < workers; ++w)
            threads.emplace_back(work);
        work();
        // All threads must be joined before the return: they refer to the table and the row
        // counter on this stack frame.
        for (std::thread& thread : threads)
            thread.join();
        return table;
    }

    // An empty result means there is nowhere to keep the table: reading then finds nothing,
    // writing is refused, and the table is computed on each load.
    std::string Environment::brdfTablePath()
    {
        if (!brdfTableFile.empty())
            return brdfTableFile;
        const std::string folder = ShaderCache::cacheFolder();
        return folder.empty() ? std::string() : folder + "BrdfTable.bin";
    }

    // An empty list means there is no usable table. The hash in readKeptFile shows that the file
    // is intact; the fields checked here show that it was computed with the current formula
    // version, size and sample count.
    std::vector<float> Environment::readBrdfTable(const std::string& path, std::string& problem)
    {
        const std::uint32_t count = brdfValueCount();
        const std::size_t expected = brdfHeaderSize + count * sizeof(float) + sizeof(std::uint64_t);
        const std::optional<std::vector<unsigned char>> bytes = readKeptFile(path, brdfMagic, expected, problem);
        if (!bytes)
            return {};
        std::uint32_t fields[4];
        std::memcpy(fields, bytes->data() + sizeof(brdfMagic), sizeof(fields));
        if (fields[0] != brdfFormulaVersion || fields[1] != std::uint32_t(brdfSize) ||
            fields[2] != std::uint32_t(brdfSamples) || fields[3] != count)
        {
            problem = "it was made for another table";
            return {};
        }
        std::vector<float> table(count);
        std::memcpy(table.data(), bytes->data() + brdfHeaderSize, count * sizeof(float));
        return table;
    }

    // Refuses an empty path or a table of the wrong length, since readBrdfTable would reject a
    // file of any other size.
    bool Environment::writeBrdfTable(const std::string& path, const std::vector<float>& table)
    {
        const std::uint32_t count = brdfValueCount();
        if (path.empty() || table.size() != count)
            return false;
        // Zero-filled, with the last eight bytes left for the hash that writeKeptFile puts there.
        std::vector<unsigned char> bytes(brdfHeaderSize + count * sizeof(float) + sizeof(std::uint64_t));
        const std::uint32_t fields[4] = {brdfFormulaVersion, std::uint32_t(brdfSize), std::uint32_t(brdfSamples),
                                         count};
        std::memcpy(bytes.data(), brdfMagic, sizeof(brdfMagic));
        std::memcpy(bytes.data() + sizeof(brdfMagic), fields, sizeof(fields));
        std::memcpy(bytes.data() + brdfHeaderSize, table.data(), count * sizeof(float));
        return writeKeptFile(path, bytes);
    }

    // Reads the table or computes it, so the caller gets a table either way. The warning is filled
    // only when a file was there and could not be used; a missing file is rebuilt silently. A
    // failed write is ignored, because the table is good for this run and the next load tries
    // again.
    std::vector<float> Environment::loadBrdfTable(const std::string& path, std::string& warning)
    {
        warning.clear();
        std::string problem;
        std::vector<float> table = readBrdfTable(path, problem);
        if (!table.empty())
            return table;
        table = computeBrdfTable();
        if (!problem.empty())
            warning = "BRDF table cache " + path + " was rebuilt: " + problem;
        writeBrdfTable(path, table);
        return table;
    }

    std::string Environment::convolutionPath()
    {
        if (!convolutionFile.empty())
            return convolutionFile;
        const std::string folder = ShaderCache::cacheFolder();
        return folder.empty() ? std::string() : folder + "Environment.bin";
    }

    // The vertex hash seeds the fragment hash, so the order matters and swapping the two programs
    // gives another key. A hash of 0 becomes 1, since 0 in filterProgramKey means no key.
    std::uint64_t Environment::programKey(const std::vector<std::uint8_t>& vertex,
                                          const std::vector<std::uint8_t>& fragment)
    {
        const std::uint64_t key = hashBytes(fragment.data(), fragment.size(), hashBytes(vertex.data(), vertex.size(), 0));
        return key != 0 ? key : 1;
    }

    // Covers what the filtered texels depend on: the program, texture flags, device, driver,
    // matrices, cache parameters and the captured texels. An input newly added to the convolution
    // has to be added here too, or an old file would still match.
    std::uint64_t Environment::convolutionKey(const std::vector<std::uint8_t>& captured,
                                              const ConvolutionContext& context)
    {
        const gfx::Caps* caps = context.caps;
        // Missing caps count as zeros. Vendor and device share a word: vendor 1 with device 2
        // gives 0x10002.
        const std::uint64_t inputs[] = {filterProgramKey,
                                        context.flags,
                                        caps ? std::uint64_t(caps->rendererType) : 0u,
                                        caps ? (std::uint64_t(caps->vendorId) << 16 | caps->deviceId) : 0u,
                                        caps && caps->originBottomLeft ? 1u : 0u,
                                        captured.size()};
        std::uint64_t key = hashBytes(reinterpret_cast<const unsigned char*>(inputs), sizeof(inputs), 0);
        key = hashBytes(reinterpret_cast<const unsigned char*>(&context.projection[0][0]), sizeof(glm::mat4), key);
        key = hashBytes(reinterpret_cast<const unsigned char*>(&context.model[0][0]), sizeof(glm::mat4), key);
        key = hashBytes(reinterpret_cast<const unsigned char*>(&context.environmentCache[0]), sizeof(glm::vec4), key);
        // Another driver may round the same convolution differently.
        if (caps)
            key = hashBytes(reinterpret_cast<const unsigned char*>(caps->driver), std::strlen(caps->driver), key);
        return hashBytes(captured.data(), captured.size(), key);
    }

    namespace
    {
        // The kept convolutions' file as read and checked, with why it was not usable.
        struct KeptFileRead
        {
            // Kept so that readConvolutions can tell whether the read made ahead was for the file
            // it is asked for.
            std::string path;
            std::optional<std::vector<unsigned char>> bytes;
            std::string problem;
        };
        // The kept convolutions' file read in the background since start-up, if started.
        std::future<KeptFileRead> convolutionsAhead;

        KeptFileRead readConvolutionFile(const std::string& path)
        {
            const std::size_t expected = convolutionHeaderSize + cubeBytes(Environment::irradianceSize, 1) +
                                         cubeBytes(Environment::prefilteredSize, Environment::prefilteredMips) +
                                         sizeof(std::uint64_t);
            KeptFileRead read;
            read.path = path;
            read.bytes = readKeptFile(path, convolutionMagic, expected, read.problem);
            return read;
        }
    }

    // Starts one read and does nothing while an earlier one waits to be collected or when there is
    // no path. The path is settled now; if convolutionFile changes afterwards, the result is
    // dropped and the new file is read directly.
    void Environment::prepareKeptConvolutions()
    {
        const std::string path = convolutionPath();
        if (!convolutionsAhead.valid() && !path.empty())
            convolutionsAhead = std::async(std::launch::async, &readConvolutionFile, path);
    }

    // Returns nothing in three cases: no file (problem empty), an unusable file (problem says why)
    // and an intact file for another key (problem empty, so no warning is logged).
    std::optional<Environment::KeptConvolutions> Environment::readConvolutions(const std::string& path,
                                                                               std::uint64_t key, std::string& problem)
    {
        const std::size_t irradianceBytes = cubeBytes(irradianceSize, 1);
        const std::size_t prefilteredBytes = cubeBytes(prefilteredSize, prefilteredMips);
        // The read started ahead serves the first read of its file.
        KeptFileRead read;
        // get() waits for the read to finish and leaves the future invalid, so its result is used
        // once at most; later calls read the disk and see what writeConvolutions has put there
        // since.
        if (convolutionsAhead.valid())
            read = convolutionsAhead.get();
        // With no read ahead, read.path is empty and differs from a real path. If path is empty as
        // well, nothing is read and the empty result below counts as a missing file.
        if (read.path != path)
            read = readConvolutionFile(path);
        problem = read.problem;
        const std::optional<std::vector<unsigned char>>& bytes = read.bytes;
        if (!bytes)
            return std::nullopt;
        const unsigned char* data = bytes->data();
        std::uint32_t fields[5];
        std::memcpy(fields, data + sizeof(convolutionMagic), sizeof(fields));
        // The plain 1 is the irradiance map's mip count, in step with the 1 that writeConvolutions
        // stores.
        if (fields[0] != convolutionVersion || fields[1] != irradianceSize || fields[2] != 1 ||
            fields[3] != prefilteredSize || fields[4] != prefilteredMips)
        {
            problem = "it was made for other convolutions";
            return std::nullopt;
        }
        KeptConvolutions kept;
        std::memcpy(&kept.key, data + sizeof(convolutionMagic) + sizeof(fields), sizeof(kept.key));
        // Another environment's: not damaged, just not this one.
        if (kept.key != key)
            return std::nullopt;
        data += convolutionHeaderSize;
        kept.irradiance.assign(data, data + irradianceBytes);
        kept.prefiltered.assign(data + irradianceBytes, data + irradianceBytes + prefilteredBytes);
        return kept;
    }

    // The size check also stops half results: convolveEnvironment leaves a list empty when it
    // fails or cannot read back, so this returns false and the file on disk stays as it was.
    bool Environment::writeConvolutions(const std::string& path, const KeptConvolutions& kept)
    {
        const std::size_t irradianceBytes = cubeBytes(irradianceSize, 1);
        const std::size_t prefilteredBytes = cubeBytes(prefilteredSize, prefilteredMips);
        if (path.empty() || kept.irradiance.size() != irradianceBytes || kept.prefiltered.size() != prefilteredBytes)
            return false;
        std::vector<unsigned char> bytes(convolutionHeaderSize + irradianceBytes + prefilteredBytes +
                                         sizeof(std::uint64_t));
        const std::uint32_t fields[5] = {convolutionVersion, irradianceSize, 1, prefilteredSize, prefilteredMips};
        unsigned char* out = bytes.data();
        std::memcpy(out, convolutionMagic, sizeof(convolutionMagic));
        std::memcpy(out + sizeof(convolutionMagic), fields, sizeof(fields));
        std::memcpy(out + sizeof(convolutionMagic) + sizeof(fields), &kept.key, sizeof(kept.key));
        std::memcpy(out + convolutionHeaderSize, kept.irradiance.data(), irradianceBytes);
        std::memcpy(out + convolutionHeaderSize + irradianceBytes, kept.prefiltered.data(), prefilteredBytes);
        return writeKeptFile(path, bytes);
    }

    // Starts nothing when a table is already on its way or the texture exists. The background work
    // may compute the table and write its file, not just read it.
    void Environment::prepareBrdfTable()
    {
        if (!brdfTableAhead.valid() && !gfx::isValid(Renderer::gi.brdfLut))
            brdfTableAhead = std::async(std::launch::async, &brdfTableFromCache, brdfTablePath());
    }

    // Does nothing once the texture exists, so repeated calls from updateRealtimeGI are cheap. A
    // table prepared ahead is waited for; without one it is read or computed here, on the calling
    // thread.
    void Environment::createBrdfLut()
    {
        if (gfx::isValid(Renderer::gi.brdfLut) || !gfx::getCaps() ||
            !gfx::isTextureValid(0, false, 1, gfx::TextureFormat::RG32F, brdfFlags))
            return;
        const BrdfTableResult result =
            brdfTableAhead.valid() ? brdfTableAhead.get() : brdfTableFromCache(brdfTablePath());
        if (!result.warning.empty())
            Debug::log(result.warning, Debug::Warning, true);
        const std::vector<float>& table = result.table;
        // A copy is handed over because the table goes away with result when this method returns.
        const gfx::Memory* memory = gfx::copy(table.data(), std::uint32_t(table.size() * sizeof(float)));
        Renderer::gi.brdfLut =
            gfx::createTexture2D(brdfSize, brdfSize, false, 1, gfx::TextureFormat::RG32F, brdfFlags, memory);
    }

    // x and z tell the shader whether the irradiance and prefiltered maps are real or just the
    // bound null cube; y and w are fixed. With only the irradiance map present the result is (1,
    // 32, 0, 6).
    glm::vec4 Environment::environmentCache()
    {
        return glm::vec4(gfx::isValid(Renderer::gi.irradianceMap) ? 1.0f : 0.0f, 32.0f,
                         gfx::isValid(Renderer::gi.prefilteredMap) ? 1.0f : 0.0f, 6.0f);
    }

    glm::vec4 Environment::brdfCache()
    {
        return glm::vec4(gfx::isValid(Renderer::gi.brdfLut) ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f);
    }

    // Each sampler gets a texture of its own kind even when a map is missing, and the cache
    // uniforms tell the shader which ones to believe. Terrain uses stages 12 to 15 and binds the
    // captured cube as well; other draws use 6, 10 and 11.
    void Environment::bindEnvironment(bool terrainVariant)
    {
        const gfx::TextureHandle nullCube = nullCubeTexture();
        const gfx::TextureHandle brdf = gfx::isValid(Renderer::gi.brdfLut) ? Renderer::gi.brdfLut : nullTexture2D();
        const gfx::TextureHandle irradiance =
            gfx::isValid(Renderer::gi.irradianceMap) ? Renderer::gi.irradianceMap : nullCube;
        const gfx::TextureHandle prefiltered =
            gfx::isValid(Renderer::gi.prefilteredMap) ? Renderer::gi.prefilteredMap : nullCube;
        if (terrainVariant)
        {
            PassUniforms::bindTexture(15, BuiltinUniform::EnvMap, giTexture());
            PassUniforms::bindTexture(12, BuiltinUniform::BrdfMap, brdf);
            PassUniforms::bindTexture(13, BuiltinUniform::IrradianceMap, irradiance);
            PassUniforms::bindTexture(14, BuiltinUniform::PrefilteredMap, prefiltered);
            PassUniforms::set(BuiltinUniform::TerrainEnvironmentCache, environmentCache());
        }
        else
        {
            PassUniforms::bindTexture(6, BuiltinUniform::BrdfMap, brdf);
            PassUniforms::bindTexture(10, BuiltinUniform::IrradianceMap, irradiance);
            PassUniforms::bindTexture(11, BuiltinUniform::PrefilteredMap, prefiltered);
            PassUniforms::set(BuiltinUniform::EnvironmentCache, environmentCache());
        }
        PassUniforms::set(BuiltinUniform::BrdfCache, brdfCache());
    }

    // Can be called repeatedly: the handles are reset after they are destroyed, so a second call
    // finds nothing valid. The BRDF texture stays, as it does not depend on the environment.
    void Environment::releaseEnvironment()
    {
        if (gfx::isValid(Renderer::gi.irradianceMap))
            gfx::destroy(Renderer::gi.irradianceMap);
        if (gfx::isValid(Renderer::gi.prefilteredMap))
            gfx::destroy(Renderer::gi.prefilteredMap);
        Renderer::gi.irradianceMap = gfx::TextureHandle{};
        Renderer::gi.prefilteredMap = gfx::TextureHandle{};
        // Deleted only while the asset cache still holds it (a full unload may
        // have deleted it already); its destructor takes it out of the cache.
        if (giCubemap && Asset::getLoadedAsset("system/GI/", "environmentMap") == giCubemap && giCubemap->loaded)
            delete giCubemap;
        giCubemap = nullptr;
    }

    namespace
    {
        // Takes the convolutions kept under this capture's key, when there are: true
        // when both maps now hold them. A kept file that cannot be used is
        // reported and left to be replaced.
        bool useKeptConvolutions(const Environment::ConvolutionContext& context, std::uint64_t key,
                                 const std::string& path)
        {
            std::string problem;
            const std::optional<Environment::KeptConvolutions> kept = Environment::readConvolutions(path, key, problem);
            if (!problem.empty())
                Debug::log("Environment cache " + path + " was rebuilt: " + problem, Debug::Warning, true);
            if (!kept)
                return false;
            // Both cubes are made before either is published, so Renderer::gi never holds one map
            // from the file without the other; if one fails, the other is destroyed and the caller
            // convolves instead.
            const gfx::TextureHandle irradiance =
                cubeFromTexels(Environment::irradianceSize, 1, context.flags, kept->irradiance);
            const gfx::TextureHandle prefiltered =
                cubeFromTexels(Environment::prefilteredSize, Environment::prefilteredMips, context.flags, kept->prefiltered);
            if (!gfx::isValid(irradiance) || !gfx::isValid(prefiltered))
            {
                if (gfx::isValid(irradiance))
                    gfx::destroy(irradiance);
                if (gfx::isValid(prefiltered))
                    gfx::destroy(prefiltered);
                return false;
            }
            Renderer::gi.irradianceMap = irradiance;
            Renderer::gi.prefilteredMap = prefiltered;
            return true;
        }
    }

    // Rebuilds the environment from the current sky and ambient colour. Everything old is released
    // first, so after an early return the maps are invalid and bindEnvironment uses the null cube.
    // It ends one frame for the capture and up to two more for the convolutions, none of those
    // when the kept file matches.
    void Environment::updateRealtimeGI()
    {
        releaseEnvironment();
        if (!cubeTargetsSupported())
        {
            Debug::log("HDR RGBA16F environment cubemap render target is not supported", Debug::Error, true);
            return;
        }
        gfx::TextureHandle cube = gfx::createTextureCube(giSize, false, 1, gfx::TextureFormat::RGBA16F, cubeFlags);
        if (!gfx::isValid(cube))
        {
            Debug::log("Failed to create Realtime GI cubemap", Debug::Error, true);
            return;
        }
        gfx::FrameBufferHandle faces[6];
        for (int face = 0; face < 6; ++face)
        {
            gfx::Attachment attachment;
            // One frame buffer per face, all drawing into layers of the same cube. They do not own
            // it: they are destroyed after the capture while the cube lives on.
            attachment.init(cube, gfx::Access::Write, std::uint16_t(face), 1, 0, GFX_RESOLVE_NONE);
            faces[face] = gfx::createFrameBuffer(1, &attachment, false);
            if (!gfx::isValid(faces[face]))
            {
                // Undoes just the faces made before the failing one: a failure at face 2 destroys
                // buffers 0 and 1, then the cube.
                for (int made = 0; made < face; ++made)
                    gfx::destroy(faces[made]);
                gfx::destroy(cube);
                Debug::log("Failed to create Realtime GI cubemap face buffers", Debug::Error, true);
                return;
            }
        }

        const glm::mat4 projection = captureProjection();
        const glm::mat4 skyMatrix = glm::scale(glm::mat4(1.0f), glm::vec3(100.0f));
        const std::uint32_t clear = packLinear(Renderer::ambient.color);
        // The captured texels key the convolutions kept between runs.
        const bool readBack = (gfx::getCaps()->supported & GFX_CAPS_TEXTURE_READ_BACK) != 0;
        // Keeping results needs an identified filter program, a device that can read textures
        // back, and a path. When one is missing the path is empty.
        const std::string keptPath = filterProgramKey != 0 && readBack ? convolutionPath() : std::string();
        // From here on an empty list stands for not keeping anything: no key, no file read, no
        // read-back of the convolutions and no write.
        std::vector<std::uint8_t> captured(keptPath.empty() ? 0 : cubeBytes(giSize, 1));
        // The six faces in one frame, a view each; the read-back sees them all.
        for (int face = 0; face < 6; ++face)
        {
            const glm::mat4 view = faceView(face);
            const auto viewId = gfx::ViewId(captureView + face);
            gfx::setViewClear(viewId, GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH, clear, 1.0f, 0);
            gfx::setViewRect(viewId, 0, 0, giSize, giSize);
            gfx::setViewFrameBuffer(viewId, faces[face]);
            gfx::setViewTransform(viewId, &view[0][0], &projection[0][0]);
            // Without a sky draw the view would have no work, and touch makes its clear happen all
            // the same.
            if (skyMaterial)
                ForwardPasses::renderSkybox(viewId, nullptr, skyMatrix, {});
            else
                gfx::touch(viewId);
        }
        // Texels that would not come back key nothing.
        if (!captured.empty() && gfx::readTexture(cube, captured.data()) == 0)
            captured.clear();
        // Submits the faces and the read-back request together; the frame buffers and the texels
        // are in use until it returns.
        endFrame();
        for (gfx::FrameBufferHandle& face : faces)
            gfx::destroy(face);

        giCubemap = Cubemap::create("system/GI/", "environmentMap");
        if (giCubemap)
        {
            // A texture the cubemap already holds is destroyed before the captured cube takes its
            // place, or its handle would be lost. The cubemap owns the cube from then on; if there
            // is no cubemap, the cube is destroyed below.
            if (gfx::isValid(giCubemap->handle))
                gfx::destroy(giCubemap->handle);
            giCubemap->handle = cube;
            if (!giCubemap->loaded)
                giCubemap->load();
        }
        else
        {
            gfx::destroy(cube);
        }

        // Without the filter program the captured cube is still there, but both maps stay invalid
        // and environmentCache reports them as missing.
        if (gfx::getCaps() && gfx::isValid(Renderer::programs.environmentFilter) && giCubemap &&
            gfx::isValid(giCubemap->handle) && cubeTargetsSupported())
        {
            ConvolutionContext context;
            context.projection = orthographicMatrix(0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 100.0f);
            context.caps = gfx::getCaps();
            // Done before the kept file is tried, because a match returns early and the table is
            // needed in that case too.
            createBrdfLut();
            const std::uint64_t key = captured.empty() ? 0 : convolutionKey(captured, context);
            if (!captured.empty() && useKeptConvolutions(context, key, keptPath))
                return;
            KeptConvolutions made;
            // A null pointer tells convolveEnvironment to skip the read-back.
            std::vector<std::uint8_t>* irradianceTexels = captured.empty() ? nullptr : &made.irradiance;
            std::vector<std::uint8_t>* prefilteredTexels = captured.empty() ? nullptr : &made.prefiltered;
            convolveEnvironment(context, irradianceSize, 1, false, Renderer::gi.irradianceMap, irradianceTexels);
            convolveEnvironment(context, prefilteredSize, prefilteredMips, true, Renderer::gi.prefilteredMap,
                                prefilteredTexels);
            if (!captured.empty())
            {
                made.key = key;
                writeConvolutions(keptPath, made);
            }
        }
    }

    // Renders one filtered cube, a view per face and mip, and replaces destination only when every
    // face was submitted; otherwise destination keeps what it had. When texels is given, it ends
    // up holding the whole cube mip by mip, or empty if anything failed.
    void Environment::convolveEnvironment(const ConvolutionContext& context, std::uint16_t size, int mipCount,
                                          bool prefilter, gfx::TextureHandle& destination,
                                          std::vector<std::uint8_t>* texels)
    {
        if (texels)
            texels->clear();
        // Each mip takes six views and 42 are allowed, so seven mips fit and eight (48) are
        // refused. The list is cleared before this, so the caller sees it empty.
        if (mipCount < 1 || 6 * mipCount > 42)
            return;
        gfx::TextureHandle cube =
            gfx::createTextureCube(size, mipCount > 1, 1, gfx::TextureFormat::RGBA16F, context.flags);
        if (!gfx::isValid(cube))
            return;

        std::vector<gfx::FrameBufferHandle> buffers;
        bool buffersMade = true;
        // Buffers are added mip by mip, six faces each, since the draw loop finds them at mip * 6
        // + face. The break leaves only the face loop; buffersMade ends the outer one.
        for (int mip = 0; mip < mipCount && buffersMade; ++mip)
            for (int face = 0; face < 6; ++face)
            {
                gfx::Attachment attachment;
                attachment.init(cube, gfx::Access::Write, std::uint16_t(face), 1, std::uint16_t(mip),
                                GFX_RESOLVE_NONE);
                const gfx::FrameBufferHandle buffer = gfx::createFrameBuffer(1, &attachment, false);
                if (!gfx::isValid(buffer))
                {
                    buffersMade = false;
                    break;
                }
                buffers.push_back(buffer);
            }

        const bool originBottomLeft = context.caps && context.caps->originBottomLeft;
        const gfx::TextureHandle environment = giTexture();
        int submitted = 0;
        // When a buffer could not be made, this skips the drawing and goes straight to the
        // clean-up.
        bool allSubmitted = buffersMade;
        for (int mip = 0; mip < mipCount && allSubmitted; ++mip)
        {
            const auto side = std::uint16_t(std::max(1, size >> mip));
            for (int face = 0; face < 6 && allSubmitted; ++face)
            {
                // Every face and mip gets a view of its own within the frame: mip 2, face 3 uses
                // the base plus 15.
                const auto view = gfx::ViewId(convolutionViewBase + 6 * mip + face);
                gfx::setViewClear(view, GFX_CLEAR_COLOR, 0x000000ff, 1.0f, 0);
                gfx::setViewRect(view, 0, 0, side, side);
                gfx::setViewFrameBuffer(view, buffers[std::size_t(mip * 6 + face)]);
                gfx::setViewTransform(view, nullptr, &context.projection[0][0]);
                gfx::setTransform(&context.model[0][0]);
                bindSampler(6, "u_brdfMap", nullTexture2D());
                setVec4("u_brdfCache", glm::vec4(0.0f));
                bindSampler(9, "u_envMap", environment);
                // The captured cube fills all three cube samplers, so none of them reads the cube
                // being rendered.
                bindSampler(10, "u_irradianceMap", environment);
                bindSampler(11, "u_prefilteredMap", environment);
                setVec4("u_environmentCache", context.environmentCache);
                // x is the face, y is 1 when the origin is not at the bottom left, z runs from 0
                // at the first mip to 1 at the last (5 mips give 0, 0.25, 0.5, 0.75, 1), and w
                // selects prefiltering. A single mip takes 0, which avoids dividing by zero.
                setVec4("u_cubeFace", glm::vec4(float(face), originBottomLeft ? 0.0f : 1.0f,
                                                mipCount > 1 ? float(mip) / float(mipCount - 1) : 0.0f,
                                                prefilter ? 1.0f : 0.0f));
                gfx::setState(GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A);
                if (!Primitives::setFullscreenQuad())
                {
                    // Drops the uniforms, textures and state already set, so they do not leak into
                    // the next draw.
                    gfx::discard();
                    allSubmitted = false;
                    break;
                }
                gfx::submit(view, Renderer::programs.environmentFilter, 0, GFX_DISCARD_ALL);
                ++submitted;
            }
        }
        if (texels && allSubmitted)
        {
            // Read back with the frame that renders them, mip by mip.
            texels->resize(cubeBytes(size, mipCount));
            std::size_t offset = 0;
            for (int mip = 0; mip < mipCount && !texels->empty(); ++mip)
            {
                // A result of 0 means no read-back was queued; the emptied list ends the loop, so
                // no partial set of mips is kept.
                if (gfx::readTexture(cube, texels->data() + offset, std::uint8_t(mip)) == 0)
                    texels->clear();
                offset += cubeBytes(std::uint16_t(std::max(1, size >> mip)), 1);
            }
        }
        // Also run when only some faces were submitted, because those draws use the frame buffers
        // destroyed next.
        if (submitted > 0)
            endFrame();
        for (gfx::FrameBufferHandle buffer : buffers)
            gfx::destroy(buffer);

        if (allSubmitted)
        {
            if (gfx::isValid(destination))
                gfx::destroy(destination);
            destination = cube;
        }
        else
        {
            gfx::destroy(cube);
            if (texels)
                texels->clear();
            Debug::log("Environment convolution cache unavailable; using integration fallback", Debug::Error, true);
        }
    }
}
