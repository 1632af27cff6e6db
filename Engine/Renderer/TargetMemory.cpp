#include "Renderer/TargetMemory.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace GX
{
    namespace
    {
        // Below the largest threshold glibc accepts (32 MB), so each block and
        // each target up to it comes from the heap.
        constexpr std::size_t blockBytes = std::size_t(8) << 20;
        constexpr int mmapThreshold = 32 << 20;
        constexpr std::size_t pageBytes = 4096;

        // Two writers: one alone had not written a fifth of the sample's
        // blocks when the layer started in some starts measured.
        constexpr int writerCount = 2;

        struct Held
        {
            std::vector<void*> blocks;
            std::unique_ptr<std::atomic<bool>[]> written;  // per block: every page written
            std::vector<bool> freed;  // per block: back in the heap (the calling thread's only)
            std::atomic<std::size_t> next{0};  // the next block a writer takes
            std::vector<std::thread> writers;
            std::atomic<bool> stop{false};
            bool prepared = false;

            // A process that never released (a start that failed) stops the writers at exit.
            ~Held() { stopWriters(); }

            void stopWriters()
            {
                stop = true;
                for (std::thread& writer : writers)
                    writer.join();
                writers.clear();
            }

            // Frees the blocks not yet freed, only the written ones unless `all`.
            void freeBlocks(bool all)
            {
                for (std::size_t i = 0; i < blocks.size(); ++i)
                    if (!freed[i] && (all || written[i].load(std::memory_order_acquire)))
                    {
                        std::free(blocks[i]);
                        freed[i] = true;
                    }
            }

            // Takes the blocks in the order they were made and writes one byte of each page.
            void write()
            {
                for (std::size_t i = next++; i < blocks.size(); i = next++)
                {
                    for (std::size_t at = 0; at < blockBytes; at += pageBytes)
                    {
                        if ((at & ((std::size_t(1) << 20) - 1)) == 0 && stop.load(std::memory_order_relaxed))
                            return;
                        static_cast<volatile unsigned char*>(blocks[i])[at] = 0;
                    }
                    written[i].store(true, std::memory_order_release);
                }
            }
        };

        Held& heldState()
        {
            static Held state;
            return state;
        }

#if defined(__GLIBC__)
        // Asks for 2 MB pages over the whole 2 MB spans inside the blocks: one
        // fault then makes 2 MB present instead of 4 KB. Only a hint; the
        // kernel gives small pages where it has no large ones.
        void adviseHugePages(const std::vector<void*>& blocks)
        {
            constexpr std::uintptr_t hugeBytes = std::uintptr_t(2) << 20;
            for (void* block : blocks)
            {
                const std::uintptr_t begin = (std::uintptr_t(block) + hugeBytes - 1) & ~(hugeBytes - 1);
                const std::uintptr_t end = (std::uintptr_t(block) + blockBytes) & ~(hugeBytes - 1);
                if (end > begin)
                    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
            }
        }
#endif
    }

    void TargetMemory::prepare(std::size_t bytes)
    {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
        Held& state = heldState();
        if (state.prepared || bytes == 0)
            return;
        state.prepared = true;
        // Freed blocks stay in the heap rather than going back to the system.
        mallopt(M_MMAP_THRESHOLD, mmapThreshold);
        mallopt(M_TRIM_THRESHOLD, int(std::min<std::size_t>(bytes * 2 + (std::size_t(64) << 20), 1u << 30)));
        // The bookkeeping first: nothing allocated between the blocks keeps
        // them from joining into one free range when they are released.
        const std::size_t count = (bytes + blockBytes - 1) / blockBytes;
        state.blocks.reserve(count);
        state.written.reset(new std::atomic<bool>[count]);
        for (std::size_t i = 0; i < count; ++i)
            state.written[i] = false;
        state.freed.assign(count, false);
        for (std::size_t i = 0; i < count; ++i)
            if (void* block = std::malloc(blockBytes))
                state.blocks.push_back(block);
        state.freed.resize(state.blocks.size());
        adviseHugePages(state.blocks);
        state.next = 0;
        state.stop = false;
        for (int i = 0; i < writerCount; ++i)
            state.writers.emplace_back([&state] { state.write(); });
#else
        (void)bytes;
#endif
    }

    void TargetMemory::releaseWritten()
    {
        heldState().freeBlocks(false);
    }

    void TargetMemory::release()
    {
        Held& state = heldState();
        state.stopWriters();
        state.freeBlocks(true);
        state.blocks.clear();
        state.freed.clear();
    }

    void TargetMemory::waitUntilWritten()
    {
        Held& state = heldState();
        for (std::thread& writer : state.writers)
            writer.join();
        state.writers.clear();
    }

    std::size_t TargetMemory::held()
    {
        const Held& state = heldState();
        return std::size_t(std::count(state.freed.begin(), state.freed.end(), false)) * blockBytes;
    }

    std::size_t TargetMemory::startBytes(int width, int height)
    {
        const std::size_t pixels = std::size_t(std::clamp(width, 320, 3840)) * std::size_t(std::clamp(height, 240, 2160));
        // Measured on the sample: the driver's and the layer's start about
        // 64 MB and 20 bytes a pixel (back buffers), the scene's cascades
        // 64 MB and its camera targets 56 bytes a pixel; with room for the
        // heap's bookkeeping and the driver's alignment.
        constexpr std::size_t MB = std::size_t(1) << 20;
        return pixels * (20 + 56) + 64 * MB + std::size_t(4) * 2048 * 2048 * 4 + 16 * MB;
    }
}
