#pragma once

#include <cstddef>
#include <functional>

namespace GX
{
    // The bake's worker threads (oneTBB, LightmapBaker::workerThreads of them,
    // 0: one per core). Work runs on them while the bake thread keeps the
    // progress: workers never touch the progress object.
    namespace LightmapWorkers
    {
        // The number of workers a bake uses now.
        int threadCount();

        // Runs `body` on the workers (it may run the loops below and spawn
        // tasks) while this thread calls `poll` every few milliseconds and
        // once at the end. An exception from `poll` (a cancel) marks the work
        // as stopping, waits for `body` to return and passes on; one from
        // `body` passes on after it returned.
        void run(const std::function<void()>& body, const std::function<void()>& poll);

        // Whether the running `run` was asked to stop (workers look between items).
        bool stopping();

        // Marks this thread as a worker of the running `run` while it lives:
        // tasks that a body spawns itself run under one.
        struct WorkerScope
        {
            WorkerScope();
            ~WorkerScope();
            WorkerScope(const WorkerScope&) = delete;
            WorkerScope& operator=(const WorkerScope&) = delete;

        private:
            bool previous;
        };

        // Runs `item`(i) for every i below `count` on the workers and waits:
        // inside `run` on its workers (this thread taking part, and only in
        // these items while it waits), elsewhere on workers of its own.
        void forEach(std::size_t count, const std::function<void(std::size_t)>& item);
    }
}
