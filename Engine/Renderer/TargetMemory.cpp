#include "Renderer/TargetMemory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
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

        struct Held
        {
            std::vector<void*> blocks;
            std::thread writer;
            std::atomic<bool> stop{false};
            bool prepared = false;

            // A process that never released (a start that failed) stops the writer at exit.
            ~Held()
            {
                stop = true;
                if (writer.joinable())
                    writer.join();
            }
        };

        Held& heldState()
        {
            static Held state;
            return state;
        }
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
        for (std::size_t made = 0; made < bytes; made += blockBytes)
            if (void* block = std::malloc(blockBytes))
                state.blocks.push_back(block);
        state.stop = false;
        state.writer = std::thread([&state] {
            for (void* block : state.blocks)
                for (std::size_t at = 0; at < blockBytes; at += pageBytes)
                {
                    if ((at & ((std::size_t(1) << 20) - 1)) == 0 && state.stop.load(std::memory_order_relaxed))
                        return;
                    static_cast<volatile unsigned char*>(block)[at] = 0;
                }
        });
#else
        (void)bytes;
#endif
    }

    void TargetMemory::release()
    {
        Held& state = heldState();
        state.stop = true;
        if (state.writer.joinable())
            state.writer.join();
        for (void* block : state.blocks)
            std::free(block);
        state.blocks.clear();
    }

    void TargetMemory::waitUntilWritten()
    {
        Held& state = heldState();
        if (state.writer.joinable())
            state.writer.join();
    }

    std::size_t TargetMemory::held()
    {
        return heldState().blocks.size() * blockBytes;
    }

    std::size_t TargetMemory::firstSceneBytes(int width, int height)
    {
        const std::size_t pixels = std::size_t(std::clamp(width, 320, 3840)) * std::size_t(std::clamp(height, 240, 2160));
        // About 48 bytes a pixel over the camera targets and the back buffer,
        // and room for the heap's bookkeeping and the driver's alignment.
        return pixels * 48 + std::size_t(4) * 2048 * 2048 * 4 + (std::size_t(16) << 20);
    }
}
