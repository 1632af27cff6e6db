/*
 * Runs baking work on oneTBB threads while the calling thread keeps polling. `run` starts a helper
 * thread that executes the body inside a task arena, and the caller polls until it ends. A
 * per-thread mark tells `forEach` whether it is already inside such work, so that it stays in the
 * current arena or opens one of its own. Cancelling is cooperative: a process-wide flag goes up,
 * and the work has to ask `stopping` for it.
 */
#include "Lightmapping/LightmapWorkers.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "Lightmapping/LightmapBaker.h"

namespace GX::LightmapWorkers
{
    namespace
    {
        std::atomic<bool> stopRequested{false};
        // Set while this thread does the work of a `run`.
        thread_local bool onWorker = false;

        void loop(std::size_t count, const std::function<void(std::size_t)>& item)
        {
            // The scope is made inside the range, on whichever thread took it, so an item that
            // calls `forEach` again takes the isolated path.
            tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, 1), [&](const tbb::blocked_range<std::size_t>& r) {
                const WorkerScope scope;
                for (std::size_t i = r.begin(); i != r.end(); ++i)
                    item(i);
            });
        }
    }

    int threadCount()
    {
        return LightmapBaker::workerThreads > 0 ? LightmapBaker::workerThreads : tbb::this_task_arena::max_concurrency();
    }

    void run(const std::function<void()>& body, const std::function<void()>& poll)
    {
        std::mutex mutex;
        std::condition_variable ended;
        bool finished = false;
        std::exception_ptr failure;
        stopRequested = false;
        // Read on the calling thread: with no fixed count the answer depends on the arena this
        // thread is in.
        const int threads = threadCount();
        std::thread runner([&] {
            try
            {
                tbb::task_arena arena(threads);
                arena.execute([&] {
                    const WorkerScope scope;
                    body();
                });
            }
            catch (...)
            {
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
            ended.notify_all();
        });
        try
        {
            for (;;)
            {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    if (ended.wait_for(lock, std::chrono::milliseconds(2), [&] { return finished; }))
                        break;
                }
                // Called without the lock, so a slow poll does not keep the runner from setting
                // `finished`.
                poll();
            }
            runner.join();
            if (!failure)
                poll();
        }
        catch (...)
        {
            // The runner uses this function's locals, so it must be joined before the exception
            // leaves. A failure of the body is then dropped in favour of the poll's.
            stopRequested = true;
            if (runner.joinable())
                runner.join();
            stopRequested = false;
            throw;
        }
        if (failure)
            std::rethrow_exception(failure);
    }

    bool stopping() { return stopRequested.load(std::memory_order_relaxed); }

    WorkerScope::WorkerScope() : previous(onWorker) { onWorker = true; }
    WorkerScope::~WorkerScope() { onWorker = previous; }

    void forEach(std::size_t count, const std::function<void(std::size_t)>& item)
    {
        if (count == 0)
            return;
        if (onWorker)
        {
            // Isolated: while this thread waits it takes only these items, never
            // an outer task that could hold it long.
            tbb::this_task_arena::isolate([&] { loop(count, item); });
            return;
        }
        tbb::task_arena arena(threadCount());
        arena.execute([&] { loop(count, item); });
    }
}
