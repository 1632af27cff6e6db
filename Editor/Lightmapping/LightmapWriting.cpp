#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <pngwrite/PNGWrite.h>

#include "Lightmapping/BakeProgress.h"
#include "Lightmapping/LightmapBaker.h"
#include "Lightmapping/LightmapWorkers.h"
#include "Math/Mathf.h"

namespace GX
{
    namespace
    {
        // acc[i] += weight x source[i]: one tap for a whole row, sixteen lanes
        // a step (a loop of one four-lane vector a step ran up to half as fast
        // again depending only on where the linker placed it).
        void addScaled(float* __restrict acc, const float* __restrict source, float weight, std::size_t count)
        {
            std::size_t i = 0;
            for (; i + 16 <= count; i += 16)
#pragma GCC unroll 16
                for (std::size_t k = 0; k < 16; ++k)
                    acc[i + k] += weight * source[i + k];
            for (; i < count; ++i)
                acc[i] += weight * source[i];
        }

        // The blur, reporting its rows (the copy's, then the sums') to `rows`.
        void blur(glm::vec4* texels, int size, float sigma, const std::function<void(std::uint64_t)>& rows)
        {
            const std::size_t N = std::size_t(std::max(0, size));
            if (N == 0 || !texels || !(sigma > 0.0f) || !std::isfinite(sigma))
                return;
            const int r = int(std::ceil(2.57f * sigma));
            const float pi = 4.0f * std::atan(1.0f);
            const int side = 2 * r + 1;
            std::vector<float> weights(std::size_t(side * side));
            float wsum = 0.0f;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                {
                    const float w =
                        std::exp(-float(dx * dx + dy * dy) / (2.0f * sigma * sigma)) / (2.0f * pi * sigma * sigma);
                    weights[std::size_t((dy + r) * side + (dx + r))] = w;
                    wsum += w;
                }

            // The copy: three channels a texel, times 255, each row padded with
            // r repeats of its edge texels on both sides.
            const std::size_t stride = (N + 2 * std::size_t(r)) * 3;
            std::vector<float> temp(N * stride);
            LightmapWorkers::forEach(N, [&](std::size_t row) {
                float* out = &temp[row * stride];
                for (std::size_t p = 0; p < N + 2 * std::size_t(r); ++p)
                {
                    const std::size_t x = std::size_t(std::clamp(int(p) - r, 0, int(N) - 1));
                    for (std::size_t k = 0; k < 3; ++k)
                        out[p * 3 + k] = texels[row * N + x][int(k)] * 255.0f;
                }
            });
            rows(N);

            const int last = int(N) - 1;
            LightmapWorkers::forEach(N, [&](std::size_t rowIndex) {
                const int y = int(rowIndex);
                // Every texel of the row at once, the taps in row-major order
                // (dy, then dx) as the sum of each texel takes them.
                std::vector<float> sum(N * 3, 0.0f);
                for (int dy = -r; dy <= r; ++dy)
                {
                    const float* source = &temp[std::size_t(std::clamp(y + dy, 0, last)) * stride];
                    for (int dx = -r; dx <= r; ++dx)
                    {
                        const float weight = weights[std::size_t((dy + r) * side + (dx + r))];
                        addScaled(sum.data(), source + std::size_t(dx + r) * 3, weight, N * 3);
                    }
                }
                for (std::size_t x = 0; x < N; ++x)
                {
                    glm::vec4& out = texels[std::size_t(y) * N + x];
                    for (int k = 0; k < 3; ++k)
                        out[k] = std::round(sum[x * 3 + std::size_t(k)] / wsum) / 255.0f;
                    out.w = 1.0f;
                }
            });
            rows(N);
        }

        // The light a texel's file pixel shows: clamp01(direct + indirect) per channel, NaN as 0.
        glm::vec3 texelLight(const LightmapJob& job, std::size_t i)
        {
            const glm::vec4 sum = job.indirect[i] + job.direct[i];
            glm::vec3 c;
            for (int k = 0; k < 3; ++k)
            {
                const float v = GX::clamp01(sum[k]);
                c[k] = std::isnan(v) ? 0.0f : v;
            }
            return c;
        }

        // Fills the uncovered texels around the charts, ring by ring: a texel
        // next to filled ones takes the mean of its filled eight neighbours.
        // `filled` holds the covered texels on entry.
        void dilate(std::vector<glm::vec3>& light, std::vector<std::uint8_t>& filled, int size, int rings)
        {
            const std::size_t N = std::size_t(size);
            std::vector<std::uint8_t> next;
            for (int ring = 0; ring < rings; ++ring)
            {
                next = filled;
                std::atomic<bool> grew{false};
                // A ring reads only texels filled before it: rows run side by side.
                LightmapWorkers::forEach(N, [&](std::size_t rowIndex) {
                    const int row = int(rowIndex);
                    for (int column = 0; column < size; ++column)
                    {
                        const std::size_t i = rowIndex * N + std::size_t(column);
                        if (filled[i])
                            continue;
                        glm::vec3 sum(0.0f);
                        int count = 0;
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                            {
                                const int y = row + dy, x = column + dx;
                                if ((dx == 0 && dy == 0) || y < 0 || x < 0 || y >= size || x >= size)
                                    continue;
                                const std::size_t j = std::size_t(y) * N + std::size_t(x);
                                if (!filled[j])
                                    continue;
                                sum += light[j];
                                ++count;
                            }
                        if (count == 0)
                            continue;
                        light[i] = sum / float(count);
                        next[i] = 1;
                        grew.store(true, std::memory_order_relaxed);
                    }
                });
                filled.swap(next);
                if (!grew.load())
                    return;
            }
        }

        std::uint8_t channelByte(float value) { return std::uint8_t(std::floor(value * 255.0f)); }

        // The PNG file of 24-bit BGR bytes (row 0 the bottom line): rows
        // Paeth filtered, deflated at libdeflate's level 6 (files about the
        // size a general encoder writes, in less than half its time).
        std::vector<std::uint8_t> pngBytes(const std::vector<std::uint8_t>& bytes, int N)
        {
            const std::uint32_t side = std::uint32_t(std::max(0, N));
            pngwrite::Options options;
            options.level = 6;
            options.filter = pngwrite::RowFilter::Paeth;
            std::vector<std::uint8_t> file;
            const bool made = pngwrite::encodeRGB8(
                side, side,
                [&](std::uint32_t row, std::uint8_t* rgb) {
                    const std::uint8_t* bgr = bytes.data() + std::size_t(side - 1 - row) * side * 3;
                    for (std::uint32_t x = 0; x < side; ++x, bgr += 3, rgb += 3)
                    {
                        rgb[0] = bgr[2];
                        rgb[1] = bgr[1];
                        rgb[2] = bgr[0];
                    }
                },
                file, options);
            if (!made)
                throw std::runtime_error("Cannot create lightmap image");
            return file;
        }
    }

    void LightmapBaker::gaussianBlur(glm::vec4* texels, int size, float sigma)
    {
        blur(texels, size, sigma, [](std::uint64_t rows) {
            if (currentProgress)
                currentProgress->addWork(0, 0, rows);
        });
    }

    std::vector<std::uint8_t> LightmapBaker::encode(const LightmapJob& job)
    {
        const std::size_t N = std::size_t(std::max(0, job.size));
        std::vector<glm::vec3> light(N * N);
        std::vector<std::uint8_t> covered(N * N);
        LightmapWorkers::forEach(N, [&](std::size_t row) {
            for (std::size_t i = row * N; i < (row + 1) * N; ++i)
            {
                light[i] = texelLight(job, i);
                covered[i] = job.direct[i].w == 1.0f ? 1 : 0;
            }
        });
        // The padding around the charts: bilinear sampling near a chart's edge reads it.
        dilate(light, covered, int(N), dilationRings);
        std::vector<std::uint8_t> bytes(N * N * 3, 0);
        LightmapWorkers::forEach(N, [&](std::size_t row) {
            for (std::size_t i = row * N; i < (row + 1) * N; ++i)
            {
                bytes[3 * i + 0] = channelByte(light[i].z);
                bytes[3 * i + 1] = channelByte(light[i].y);
                bytes[3 * i + 2] = channelByte(light[i].x);
            }
        });
        return bytes;
    }

    int LightmapBaker::filterPasses(int size) { return giEnabled ? size / 64 : 0; }

    std::string LightmapBaker::shortMapLabel(int number, int count, int size)
    {
        return "Map " + std::to_string(number) + "/" + std::to_string(count) + " [" + std::to_string(size) + "]";
    }

    void LightmapBaker::finishLightmap(LightmapJob& job, const std::string& folder, const std::string& stem,
                                       const LightmapFinishReport& report)
    {
        const int N = job.size;
        const int passes = filterPasses(N);
        report.begin(0, std::uint64_t(N) * std::uint64_t(passes) * 3);
        for (int pass = 0; pass < passes; ++pass)
        {
            report.check();
            blur(job.indirect.data(), N, 2.0f, report.rows);
            // Texels no triangle covered lose what was splatted onto them.
            LightmapWorkers::forEach(std::size_t(N), [&](std::size_t row) {
                for (std::size_t i = row * std::size_t(N); i < (row + 1) * std::size_t(N); ++i)
                    job.indirect[i] *= job.direct[i].w;
            });
            report.rows(std::uint64_t(N));
        }

        report.check();
        report.begin(1, std::uint64_t(N));
        std::vector<std::uint8_t> bytes = encode(job);
        report.rows(std::uint64_t(N));

        report.check();
        report.begin(2, 0);
        // A name with "/" (unique names may hold them) is a sub-folder, as the
        // renderers look it up; none may leave the folder.
        const std::filesystem::path relative = std::filesystem::path(stem + ".lightmap.png").lexically_normal();
        if (relative.is_absolute() || relative.begin() == relative.end() || *relative.begin() == "..")
            throw std::runtime_error("Invalid lightmap file name: " + stem);
        job.file = pngBytes(bytes, N);
        const std::filesystem::path file = std::filesystem::path(folder) / relative;
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        // Written once, whole, into the staging folder.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(job.file.data()), std::streamsize(job.file.size()));
        out.close();
        if (!out)
            throw std::runtime_error("Cannot save lightmap image");
        report.check();
    }

    void LightmapBaker::writeLightmap(LightmapJob& job, const std::string& folder, const std::string& stem, int number,
                                      int count)
    {
        BakeProgress* progress = currentProgress;
        const std::string label = shortMapLabel(number, count, job.size);
        LightmapFinishReport report;
        report.begin = [&](int step, std::uint64_t total) {
            static const char* const names[] = {"Filtering", "Encoding lightmap", "Writing lightmap"};
            if (progress)
                progress->stage(names[step], label, total, step == 2 ? "" : "rows");
        };
        report.rows = [&](std::uint64_t rows) {
            if (progress)
                progress->addWork(0, 0, rows);
        };
        report.check = [&] {
            if (progress)
                progress->poll(false);
        };
        finishLightmap(job, folder, stem, report);
        if (progress)
            progress->poll(true);
    }
}
