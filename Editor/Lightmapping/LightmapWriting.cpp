#include <FreeImage.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "Lightmapping/BakeProgress.h"
#include "Lightmapping/LightmapBaker.h"
#include "Lightmapping/LightmapWorkers.h"
#include "Math/Mathf.h"

namespace GX
{
    namespace
    {
        // Rows of work done on the workers, reported to this thread's progress afterwards.
        void reportRows(std::size_t rows)
        {
            if (LightmapBaker::currentProgress)
                LightmapBaker::currentProgress->addWork(0, 0, rows);
        }

        std::uint8_t channelByte(float value)
        {
            // NaN encodes as 0 (clamp01 lets it through).
            const float c = GX::clamp01(value);
            return std::isnan(c) ? 0 : std::uint8_t(std::floor(c * 255.0f));
        }
    }

    void LightmapBaker::gaussianBlur(std::vector<glm::vec4>& texels, int size, float sigma)
    {
        const std::size_t N = std::size_t(std::max(0, size));
        if (N == 0 || texels.size() < N * N)
            return;
        std::vector<glm::vec4> temp(N * N);
        LightmapWorkers::forEach(N, [&](std::size_t row) {
            for (std::size_t x = 0; x < N; ++x)
                temp[row * N + x] = texels[row * N + x] * 255.0f;
        });
        reportRows(N);

        const int r = int(std::ceil(2.57f * sigma));
        const float pi = 4.0f * std::atan(1.0f);
        const int side = 2 * r + 1;
        std::vector<float> weights(std::size_t(side * side));
        float wsum = 0.0f;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
            {
                const float w = std::exp(-float(dx * dx + dy * dy) / (2.0f * sigma * sigma)) / (2.0f * pi * sigma * sigma);
                weights[std::size_t((dy + r) * side + (dx + r))] = w;
                wsum += w;
            }
        const int last = int(N) - 1;
        LightmapWorkers::forEach(N, [&](std::size_t rowIndex) {
            const int y = int(rowIndex);
            for (int x = 0; x <= last; ++x)
            {
                glm::vec3 sum(0.0f);
                for (int dy = -r; dy <= r; ++dy)
                {
                    const int sy = std::clamp(y + dy, 0, last);
                    for (int dx = -r; dx <= r; ++dx)
                    {
                        const int sx = std::clamp(x + dx, 0, last);
                        sum += weights[std::size_t((dy + r) * side + (dx + r))] *
                               glm::vec3(temp[std::size_t(sy) * N + std::size_t(sx)]);
                    }
                }
                glm::vec4& out = texels[std::size_t(y) * N + std::size_t(x)];
                for (int k = 0; k < 3; ++k)
                    out[k] = std::round(sum[k] / wsum) / 255.0f;
                out.w = 1.0f;
            }
        });
        reportRows(N);
    }

    std::vector<std::uint8_t> LightmapBaker::encode(const LightmapJob& job)
    {
        const std::size_t N = std::size_t(job.size);
        std::vector<std::uint8_t> bytes(N * N * 3, 0);
        LightmapWorkers::forEach(N, [&](std::size_t row) {
            for (std::size_t i = row * N; i < (row + 1) * N; ++i)
            {
                const glm::vec4 sum = job.indirect[i] + job.direct[i];
                bytes[3 * i + 0] = channelByte(sum.z);
                bytes[3 * i + 1] = channelByte(sum.y);
                bytes[3 * i + 2] = channelByte(sum.x);
            }
        });
        return bytes;
    }

    void LightmapBaker::writeLightmap(LightmapJob& job, const std::string& folder, const std::string& stem, int number,
                                      int count)
    {
        BakeProgress* progress = currentProgress;
        const int N = job.size;
        const std::string label = "Map " + std::to_string(number) + "/" + std::to_string(count) + " [" +
                                  std::to_string(N) + "]";
        const int passes = giEnabled ? N / 64 : 0;
        if (progress)
            progress->stage("Filtering", label, std::uint64_t(N) * std::uint64_t(passes) * 3, "rows");
        for (int pass = 0; pass < passes; ++pass)
        {
            gaussianBlur(job.indirect, N, 2.0f);
            // Texels no triangle covered lose what was splatted onto them.
            LightmapWorkers::forEach(std::size_t(N), [&](std::size_t row) {
                for (std::size_t i = row * std::size_t(N); i < (row + 1) * std::size_t(N); ++i)
                    job.indirect[i] *= job.direct[i].w;
            });
            reportRows(std::size_t(N));
        }

        if (progress)
            progress->stage("Encoding lightmap", label, std::uint64_t(N), "rows");
        std::vector<std::uint8_t> bytes = encode(job);
        reportRows(std::size_t(N));

        if (progress)
            progress->stage("Writing lightmap", label, 0, "");
        FIBITMAP* image = FreeImage_ConvertFromRawBits(bytes.data(), N, N, 3 * N, 24, 0xFF0000, 0x00FF00, 0x0000FF, FALSE);
        if (!image)
            throw std::runtime_error("Cannot create lightmap image");
        // A name with "/" (unique names may hold them) is a sub-folder, as the
        // renderers look it up; none may leave the folder.
        const std::filesystem::path relative = std::filesystem::path(stem + ".lightmap.png").lexically_normal();
        if (relative.is_absolute() || relative.begin() == relative.end() || *relative.begin() == "..")
        {
            FreeImage_Unload(image);
            throw std::runtime_error("Invalid lightmap file name: " + stem);
        }
        const std::filesystem::path file = std::filesystem::path(folder) / relative;
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        const std::string path = file.string();
        const bool saved = FreeImage_Save(FIF_PNG, image, path.c_str(), 0);
        if (!saved)
        {
            FreeImage_Unload(image);
            throw std::runtime_error("Cannot save lightmap image");
        }
        try
        {
            if (progress)
                progress->poll(true);
        }
        catch (...)
        {
            FreeImage_Unload(image);
            throw;
        }
        FreeImage_Unload(image);
    }
}
