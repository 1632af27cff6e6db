/*
 * Compresses images to BC7 on several threads. The batch function takes over each job's pixels,
 * pads them to whole 4x4 blocks and numbers the block rows of all images in one sequence. The
 * calling thread and its helpers draw row numbers from a shared atomic counter and write each row
 * to its own place in that job's output. The single-image function wraps its arguments in one job.
 * The caller supplies the output buffers, which need one byte per pixel of the padded size.
 */
#include "Assets/BC7Compressor.h"

#include "Core/Debug.h"

#include <bc7/BC7.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <system_error>
#include <thread>

namespace GX
{
    void BC7Image::init(std::uint32_t width, std::uint32_t height)
    {
        m_width = width;
        m_height = height;
        m_pixels.assign(static_cast<size_t>(width) * height, 0xFF000000u);
    }

    void BC7Image::resize(std::uint32_t width, std::uint32_t height)
    {
        if (width == m_width && height == m_height)
            return;
        // Added pixels get this constant instead of a repeat of the edge. Growing 5x5 to 8x8 keeps
        // 25 pixels and fills 39.
        std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height, 0xFF000000u);
        const std::uint32_t w = std::min(width, m_width);
        const std::uint32_t h = std::min(height, m_height);
        for (std::uint32_t y = 0; y < h; ++y)
            std::copy_n(m_pixels.begin() + static_cast<std::ptrdiff_t>(y) * m_width, w,
                        pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
        m_pixels.swap(pixels);
        m_width = width;
        m_height = height;
    }

    void BC7Image::getBlock(std::uint32_t blockX, std::uint32_t blockY, std::uint32_t block[16]) const
    {
        // Coordinates count blocks, not pixels: block (1, 2) covers x 4 to 7 and y 8 to 11. The
        // image must already be padded to multiples of 4.
        assert((blockX * 4 + 4) <= m_width && "(bx * width + width) <= m_width");
        assert((blockY * 4 + 4) <= m_height && "(by * height + height) <= m_height");
        for (std::uint32_t y = 0; y < 4; ++y)
            for (std::uint32_t x = 0; x < 4; ++x)
                block[y * 4 + x] = (*this)(blockX * 4 + x, blockY * 4 + y);
    }

    std::uint32_t& BC7Image::operator()(std::uint32_t x, std::uint32_t y)
    {
        assert(x < m_width && y < m_height && "x < m_width&& y < m_height");
        return m_pixels[x + static_cast<size_t>(y) * m_width];
    }

    std::uint32_t BC7Image::operator()(std::uint32_t x, std::uint32_t y) const
    {
        assert(x < m_width && y < m_height && "x < m_width&& y < m_height");
        return m_pixels[x + static_cast<size_t>(y) * m_width];
    }

    void compressBC7(std::vector<std::uint32_t>& rgba, std::int32_t width, std::int32_t height,
                     std::uint8_t** output, std::int32_t* outputSize, std::int32_t quality, std::int32_t threads)
    {
        if (outputSize)
            *outputSize = 0;
        BC7Job job;
        // The caller's vector ends up empty, even when the job is then rejected.
        job.rgba.swap(rgba);
        job.width = width;
        job.height = height;
        // *output is the caller's own buffer; nothing is allocated here. A null buffer makes a job
        // that is logged and reports size 0.
        job.output = output ? *output : nullptr;
        compressBC7(&job, 1, quality, threads);
        if (outputSize)
            *outputSize = job.outputSize;
    }

    void compressBC7(BC7Job* jobs, std::size_t count, std::int32_t quality, std::int32_t threads)
    {
        // Padded images of the jobs that can be compressed; their block rows
        // are numbered one after another.
        struct Level
        {
            BC7Job* job;
            BC7Image image;
            std::uint32_t blocksX;
            std::uint64_t firstRow;
        };
        std::vector<Level> levels;
        levels.reserve(count);
        std::uint64_t rows = 0, blocks = 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            BC7Job& job = jobs[i];
            job.outputSize = 0;
            // Negative sizes are ruled out before the casts to size_t, which would turn them into
            // huge values. A zero width or height is accepted and produces 0 bytes.
            if (job.width < 0 || job.height < 0 || !job.output ||
                job.rgba.size() < static_cast<size_t>(job.width) * static_cast<size_t>(job.height))
            {
                Debug::logError("BC7 compression: bad image size or output");
                // Swapping with a temporary frees the memory, which clear() would not guarantee.
                std::vector<std::uint32_t>().swap(job.rgba);
                continue;
            }
            Level& level = levels.emplace_back();
            level.job = &job;
            // The image takes the job's words (which end up empty anyway).
            job.rgba.resize(static_cast<size_t>(job.width) * static_cast<size_t>(job.height));
            level.image.m_pixels.swap(job.rgba);
            level.image.m_width = static_cast<std::uint32_t>(job.width);
            level.image.m_height = static_cast<std::uint32_t>(job.height);
            // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
            const std::uint32_t paddedW = (static_cast<std::uint32_t>(job.width) + 3) & ~3u;
            const std::uint32_t paddedH = (static_cast<std::uint32_t>(job.height) + 3) & ~3u;
            level.image.resize(paddedW, paddedH);
            level.blocksX = paddedW / 4;
            // Images 8 and 4 pixels high take rows 0 to 1 and row 2, so their firstRow values are
            // 0 and 2.
            level.firstRow = rows;
            rows += paddedH / 4;
            blocks += static_cast<std::uint64_t>(level.blocksX) * (paddedH / 4);
        }

        bc7::Params params = bc7::makeParams(static_cast<std::uint32_t>(std::clamp(quality, 0, 3)));
        params.maxPartitions = 64;
        params.weights[0] = params.weights[1] = params.weights[2] = params.weights[3] = 1;
        params.perceptual = false;
        params.leastSquares = true;
        params.partitionEstimate = true;
        // Done before this call starts its workers, so none of them encodes while it runs.
        bc7::init();

        // Rows of blocks are handed out one at a time; every block depends on
        // its own pixels only, so the output does not depend on the split.
        std::atomic<std::uint64_t> nextRow{0};
        auto encodeRows = [&]
        {
            // Each thread keeps its own level index. The row numbers one thread draws only rise,
            // so the index never has to move back; a level without rows shares its firstRow with
            // the next and is skipped.
            std::size_t li = 0;
            for (std::uint64_t row = nextRow++; row < rows; row = nextRow++)
            {
                while (li + 1 < levels.size() && levels[li + 1].firstRow <= row)
                    ++li;
                const Level& level = levels[li];
                const auto by = static_cast<std::uint32_t>(row - level.firstRow);
                // With two blocks per row, row 1 starts at byte 32. Rows cover separate byte
                // ranges, so the threads need no lock.
                std::uint8_t* out = level.job->output + static_cast<size_t>(by) * level.blocksX * bc7::kBlockBytes;
                for (std::uint32_t bx = 0; bx < level.blocksX; ++bx, out += bc7::kBlockBytes)
                {
                    std::uint32_t block[16];
                    level.image.getBlock(bx, by, block);
                    bc7::encodeBlock(block, out, params);
                }
            }
        };
        // hardware_concurrency() may return 0, which the limit below raises to 1.
        std::uint32_t workers = threads > 0 ? static_cast<std::uint32_t>(threads) : std::thread::hardware_concurrency();
        // Small images are not worth a thread per row.
        constexpr std::uint64_t blocksPerThread = 256;
        // The smallest limit wins. With 8 threads, a 256x256 image has 64 rows and 4096 / 256 = 16
        // shares, so 8 workers run; a 64x64 image has one share and stays on the calling thread.
        workers = static_cast<std::uint32_t>(std::min<std::uint64_t>(
            {std::max(workers, 1u), std::max<std::uint64_t>(rows, 1), std::max<std::uint64_t>(blocks / blocksPerThread, 1)}));
        std::vector<std::thread> pool;
        if (workers > 1)
        {
            pool.reserve(workers - 1);
            try
            {
                for (std::uint32_t i = 1; i < workers; ++i)
                    pool.emplace_back(encodeRows);
            }
            catch (const std::system_error&)
            {
                // No more threads: the ones running and this one share the rows.
            }
        }
        // The calling thread encodes too, so all rows are finished even if no helper could be
        // started.
        encodeRows();
        // The helpers use this function's locals by reference, so they must be joined before it
        // returns.
        for (auto& thread : pool)
            thread.join();
        // A BC7 block takes 16 bytes for 16 pixels, so the size equals the padded pixel count: 5x5
        // pads to 8x8 and gives 64 bytes. Rejected jobs have no level and keep 0.
        for (Level& level : levels)
            level.job->outputSize = static_cast<std::int32_t>(static_cast<std::int64_t>(level.image.m_width) *
                                                              level.image.m_height);
    }
}
