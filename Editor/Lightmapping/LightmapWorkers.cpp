#include "Lightmapping/LightmapWorkers.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Lightmapping/LightmapBaker.h"

namespace GX::LightmapWorkers
{
    namespace
    {
        int threadCount()
        {
            return LightmapBaker::workerThreads > 0 ? LightmapBaker::workerThreads : tbb::this_task_arena::max_concurrency();
        }
    }

    void run(std::size_t count, BakeShadowBvh* shadows,
             const std::function<void(std::size_t, BakeWorkerCounters&)>& item,
             const std::function<void(std::size_t, std::uint64_t, std::uint64_t)>& fold)
    {
        std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[count]);
        for (std::size_t i = 0; i < count; ++i)
            done[i] = false;
        std::atomic<bool> stop{false};
        std::atomic<bool> finished{false};
        std::atomic<std::uint64_t> texels{0}, rays{0};
        std::exception_ptr failure;
        std::mutex failureMutex;

        const int threads = threadCount();
        std::thread runner([&] {
            tbb::task_arena arena(threads);
            arena.execute([&] {
                tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, 1), [&](const tbb::blocked_range<std::size_t>& r) {
                    for (std::size_t i = r.begin(); i != r.end(); ++i)
                    {
                        if (stop.load(std::memory_order_relaxed))
                            return;
                        BakeWorkerCounters counters;
                        LightmapBaker::currentShadowBvh = shadows;
                        LightmapBaker::currentCounters = &counters;
                        LightmapBaker::currentProgress = nullptr;
                        try
                        {
                            item(i, counters);
                        }
                        catch (...)
                        {
                            std::lock_guard<std::mutex> lock(failureMutex);
                            if (!failure)
                                failure = std::current_exception();
                            stop = true;
                        }
                        LightmapBaker::currentShadowBvh = nullptr;
                        LightmapBaker::currentCounters = nullptr;
                        texels += counters.shadedTexels;
                        rays += counters.rayQueries;
                        done[i].store(true, std::memory_order_release);
                    }
                });
            });
            finished = true;
        });

        std::size_t ready = 0;
        std::uint64_t texelsSeen = 0, raysSeen = 0;
        auto step = [&] {
            while (ready < count && done[ready].load(std::memory_order_acquire))
                ++ready;
            const std::uint64_t t = texels.load(), r = rays.load();
            fold(ready, t - texelsSeen, r - raysSeen);
            texelsSeen = t;
            raysSeen = r;
        };
        try
        {
            while (!finished.load())
            {
                step();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            runner.join();
            if (!failure)
                step();
        }
        catch (...)
        {
            stop = true;
            if (runner.joinable())
                runner.join();
            throw;
        }
        if (failure)
            std::rethrow_exception(failure);
    }

    void forEach(std::size_t count, const std::function<void(std::size_t)>& row)
    {
        tbb::task_arena arena(threadCount());
        arena.execute([&] {
            tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, 1), [&](const tbb::blocked_range<std::size_t>& r) {
                for (std::size_t i = r.begin(); i != r.end(); ++i)
                    row(i);
            });
        });
    }
}
