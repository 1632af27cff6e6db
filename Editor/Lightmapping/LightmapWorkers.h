#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace GX
{
    class BakeShadowBvh;
    struct BakeWorkerCounters;

    // The bake's worker threads (oneTBB, LightmapBaker::workerThreads of them,
    // 0: one per core). Workers see the shadow structure and their own
    // counters as their thread's bake context, never the progress object.
    namespace LightmapWorkers
    {
        // Runs `item`(i, counters) for every i below `count` on the workers,
        // while this thread calls `fold`(items done in a row from 0, texels
        // and rays counted since the last call) every few milliseconds and once
        // at the end. An exception from `fold` (a cancel) stops the workers at
        // their next item and passes on; one from an item passes on once all stopped.
        void run(std::size_t count, BakeShadowBvh* shadows,
                 const std::function<void(std::size_t, BakeWorkerCounters&)>& item,
                 const std::function<void(std::size_t, std::uint64_t, std::uint64_t)>& fold);

        // Runs `row`(i) for every i below `count` on the workers and waits.
        void forEach(std::size_t count, const std::function<void(std::size_t)>& row);
    }
}
