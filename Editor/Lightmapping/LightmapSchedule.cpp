/*
 * Runs a lightmap bake as small items on TBB tasks: surfaces are set up, their chunks shaded, the
 * light applied to bands in batches, and maps finished. A worker takes an item under one mutex,
 * runs it without the mutex, then records the result, which may make further items ready and start
 * more workers. Shading may end in any order, but batches reach a band in surface and chunk order,
 * whatever the thread timing. LightmapStageReport polls the same state and turns it into a linear
 * series of progress stages.
 */
#include "Lightmapping/LightmapSchedule.h"

#include <tbb/task_group.h>

#include <algorithm>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "Lightmapping/BakeProgress.h"
#include "Lightmapping/LightmapWorkers.h"

namespace GX
{
    namespace
    {
        // Chunks of a surface whose light is applied together.
        constexpr std::size_t batchChunks = 32;
    }

    // Methods ending in Locked expect `mutex` to be held. They call one another and the lock is
    // not recursive, so none of them may take it.
    struct LightmapSchedule::State
    {
        enum class Kind
        {
            None,
            SetUp,
            Shade,
            Apply,
            Finish,
        };
        // A batch as an apply reads it, copied: the list grows meanwhile.
        struct Chunks
        {
            std::size_t batch = 0, surface = 0, first = 0, count = 0;
        };
        // What `a` and `b` mean depends on the kind: surface for SetUp, surface and chunk for
        // Shade, band for Apply, map for Finish. None tells the worker to leave.
        struct Item
        {
            Kind kind = Kind::None;
            std::size_t a = 0, b = 0;
            std::vector<Chunks> batches;
        };
        struct Surface
        {
            // `taken` is set when the set-up is handed out, `setUp` when it has completed. Chunks
            // are counted in `nextChunk` when handed out and in `chunksDone` when shaded, so
            // chunksDone <= nextChunk <= chunks.
            bool taken = false, setUp = false;
            std::size_t chunks = 0, nextChunk = 0, chunksDone = 0;
            std::vector<bool> shaded;
            // Per chunk, the bands its light reaches (until applied).
            std::vector<std::vector<std::uint32_t>> bands;
            // Its first batch, once its batches are in the sequence.
            std::size_t firstBatch = 0;
        };
        struct Batch
        {
            std::size_t surface = 0, first = 0, count = 0;
            // Chunks still to shade; at 0 the batch can be queued once all earlier batches have
            // been.
            std::size_t unshaded = 0;
            // Bands that have yet to apply the batch; set when it is queued, and its light is
            // released at 0.
            std::size_t appliesLeft = 0;
        };
        struct Band
        {
            // Complete batches that reach it, in sequence order, not yet applied.
            std::deque<std::size_t> queue;
            // `busy` means a worker is applying to the band, `listed` that it waits in readyBands.
            // Never both, so only one worker at a time writes to a band.
            bool busy = false, listed = false;
        };

        Work work;
        std::size_t threads = 1;
        tbb::task_group* tasks = nullptr;

        std::mutex mutex;
        std::vector<Surface> surfaces;
        std::vector<Band> bands;
        std::unique_ptr<MapSteps[]> maps;
        // Per map, its surfaces not yet lit.
        std::vector<std::size_t> unlit;
        std::size_t nextSetUp = 0, shadeCursor = 0, chunksAvailable = 0, surfacesLeft = 0;
        // Surfaces whose batches are in the sequence (all set up, in order).
        std::size_t sequenced = 0;
        std::vector<Batch> batchList;
        // The batches before this one are all shaded and queued on their bands.
        std::size_t complete = 0;
        std::deque<std::uint32_t> readyBands;
        std::deque<std::size_t> readyFinish;
        std::size_t finishesDone = 0;
        bool allFinishesQueued = false;
        // Tasks started that have not left loop; spawnLocked keeps the count at or below
        // `threads`.
        std::size_t active = 0;
        bool failed = false;
        std::exception_ptr failure;

        bool stoppedLocked() const { return failed || LightmapWorkers::stopping(); }

        std::size_t takeableLocked() const
        {
            return readyBands.size() + readyFinish.size() + chunksAvailable + (surfaces.size() - nextSetUp);
        }

        void spawnLocked()
        {
            if (stoppedLocked())
                return;
            // Starts no more tasks than there are free workers or items: with 8 threads, 6 active
            // and 5 items, 2 start.
            for (std::size_t wanted = std::min(threads - std::min(threads, active), takeableLocked()); wanted > 0;
                 --wanted)
            {
                ++active;
                tasks->run([this] { loop(); });
            }
        }

        // Picks the next item. Applies come first, which lets light that has landed be released
        // early.
        Item takeLocked()
        {
            Item item;
            if (stoppedLocked())
                return item;
            if (!readyBands.empty())
            {
                item.kind = Kind::Apply;
                item.a = readyBands.front();
                readyBands.pop_front();
                Band& band = bands[item.a];
                band.listed = false;
                band.busy = true;
                // Takes the whole queue, in sequence order; batches that arrive while the band is
                // busy wait for the next take.
                for (std::size_t b : band.queue)
                    item.batches.push_back({b, batchList[b].surface, batchList[b].first, batchList[b].count});
                band.queue.clear();
                return item;
            }
            if (!readyFinish.empty())
            {
                item.kind = Kind::Finish;
                item.a = readyFinish.front();
                readyFinish.pop_front();
                return item;
            }
            // Surfaces are set up ahead while their chunks would not keep every worker busy.
            if (nextSetUp < surfaces.size() && chunksAvailable < threads)
                return takeSetUpLocked();
            if (chunksAvailable > 0)
            {
                // Skips for good the leading surfaces whose chunks are all handed out. One not yet
                // set up stops the cursor, as its chunks are still to come.
                while (shadeCursor < surfaces.size() && surfaces[shadeCursor].setUp &&
                       surfaces[shadeCursor].nextChunk == surfaces[shadeCursor].chunks)
                    ++shadeCursor;
                for (std::size_t s = shadeCursor; s < surfaces.size(); ++s)
                {
                    Surface& surface = surfaces[s];
                    if (surface.setUp && surface.nextChunk < surface.chunks)
                    {
                        item.kind = Kind::Shade;
                        item.a = s;
                        item.b = surface.nextChunk++;
                        --chunksAvailable;
                        return item;
                    }
                }
            }
            if (nextSetUp < surfaces.size())
                return takeSetUpLocked();
            return item;
        }

        Item takeSetUpLocked()
        {
            Item item;
            item.kind = Kind::SetUp;
            item.a = nextSetUp++;
            surfaces[item.a].taken = true;
            return item;
        }

        // Takes items until none is left or the run is stopped. The mutex is held only to take an
        // item and to record its result, so the items themselves run side by side.
        void loop()
        {
            const LightmapWorkers::WorkerScope scope;
            std::vector<std::uint32_t> reached;
            for (;;)
            {
                Item item;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    item = takeLocked();
                    if (item.kind == Kind::None)
                    {
                        // Counted down under the same lock as the take that found nothing, so
                        // whoever adds work next sees a free worker and starts a task. Otherwise
                        // that work could be left with nobody to run it.
                        --active;
                        return;
                    }
                }
                std::size_t chunks = 0;
                reached.clear();
                bool ok = true;
                try
                {
                    // Runs outside the mutex and inside the try, so an exception from it fails the
                    // bake like one from the item itself.
                    if (work.beforeItem)
                        work.beforeItem();
                    switch (item.kind)
                    {
                    case Kind::SetUp:
                        chunks = work.setUp(item.a);
                        break;
                    case Kind::Shade:
                        work.shade(item.a, item.b, reached);
                        break;
                    case Kind::Apply:
                        for (const Chunks& c : item.batches)
                            work.apply(std::uint32_t(item.a), c.surface, c.first, c.count);
                        break;
                    case Kind::Finish:
                        work.finish(item.a);
                        break;
                    case Kind::None:
                        break;
                    }
                }
                catch (...)
                {
                    ok = false;
                    std::lock_guard<std::mutex> lock(mutex);
                    // Only the first exception is kept; `failed` makes the other workers leave at
                    // their next take.
                    if (!failure)
                        failure = std::current_exception();
                    failed = true;
                }
                std::lock_guard<std::mutex> lock(mutex);
                // The result of a failed or interrupted item is not recorded, so nothing that
                // depends on it becomes ready.
                if (ok && !LightmapWorkers::stopping())
                    completeLocked(item, chunks, reached);
                spawnLocked();
            }
        }

        void completeLocked(const Item& item, std::size_t chunks, std::vector<std::uint32_t>& reached)
        {
            switch (item.kind)
            {
            case Kind::SetUp:
            {
                Surface& s = surfaces[item.a];
                s.setUp = true;
                s.chunks = chunks;
                s.shaded.assign(chunks, false);
                s.bands.resize(chunks);
                chunksAvailable += chunks;
                // No Shade will ever complete for this surface, so it counts as lit now.
                if (chunks == 0)
                    surfaceLitLocked(item.a);
                sequenceLocked();
                break;
            }
            case Kind::Shade:
            {
                Surface& s = surfaces[item.a];
                s.shaded[item.b] = true;
                s.bands[item.b].swap(reached);
                // Before the surface is sequenced there is no batch to count down; sequenceLocked
                // reads the `shaded` flags instead. Chunk 70 belongs to batch firstBatch + 2, as
                // 70 / 32 = 2.
                if (item.a < sequenced)
                    --batchList[s.firstBatch + item.b / batchChunks].unshaded;
                if (++s.chunksDone == s.chunks)
                    surfaceLitLocked(item.a);
                advanceLocked();
                break;
            }
            case Kind::Apply:
            {
                Band& band = bands[item.a];
                band.busy = false;
                for (const Chunks& c : item.batches)
                    if (--batchList[c.batch].appliesLeft == 0)
                        releaseLocked(c.batch);
                // advanceLocked does not list a busy band, so batches queued during this apply
                // have to be listed here or they could stay with no worker coming.
                if (!band.queue.empty() && !band.listed)
                {
                    band.listed = true;
                    readyBands.push_back(std::uint32_t(item.a));
                }
                checkFinishedLocked();
                break;
            }
            case Kind::Finish:
                ++finishesDone;
                break;
            case Kind::None:
                break;
            }
        }

        // Appends the batches of the surfaces set up in order so far.
        void sequenceLocked()
        {
            // Set-ups can complete out of order: if surface 2 is ready before surface 1, it waits,
            // and both are added once 1 is done.
            for (; sequenced < surfaces.size() && surfaces[sequenced].setUp; ++sequenced)
            {
                Surface& s = surfaces[sequenced];
                s.firstBatch = batchList.size();
                // A surface of 70 chunks makes batches of 32, 32 and 6.
                for (std::size_t first = 0; first < s.chunks; first += batchChunks)
                {
                    Batch batch;
                    batch.surface = sequenced;
                    batch.first = first;
                    batch.count = std::min(batchChunks, s.chunks - first);
                    for (std::size_t c = first; c < first + batch.count; ++c)
                        batch.unshaded += s.shaded[c] ? 0 : 1;
                    batchList.push_back(batch);
                }
            }
            advanceLocked();
        }

        // Queues complete batches on the bands they reach, in sequence order.
        void advanceLocked()
        {
            std::vector<std::uint32_t> reached;
            // Stops at the first batch with a chunk missing, even if later ones are ready, which
            // keeps each band's queue in sequence order.
            for (; complete < batchList.size() && batchList[complete].unshaded == 0; ++complete)
            {
                Batch& batch = batchList[complete];
                const Surface& s = surfaces[batch.surface];
                reached.clear();
                for (std::size_t c = batch.first; c < batch.first + batch.count; ++c)
                    reached.insert(reached.end(), s.bands[c].begin(), s.bands[c].end());
                // A band is queued once per batch: chunks reaching {1, 3} and {3, 4} give 1, 3, 4
                // and appliesLeft = 3. A repeated band would get the same light twice.
                std::sort(reached.begin(), reached.end());
                reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
                batch.appliesLeft = reached.size();
                for (std::uint32_t b : reached)
                {
                    Band& band = bands[b];
                    band.queue.push_back(complete);
                    if (!band.busy && !band.listed)
                    {
                        band.listed = true;
                        readyBands.push_back(b);
                    }
                }
                // No apply will count this batch down to 0, so it is released here.
                if (batch.appliesLeft == 0)
                    releaseLocked(complete);
            }
            checkFinishedLocked();
        }

        // A batch's light, once every band it reaches has it.
        void releaseLocked(std::size_t b)
        {
            const Batch& batch = batchList[b];
            Surface& s = surfaces[batch.surface];
            // Swapping with an empty vector gives the memory back, which clear() need not do.
            for (std::size_t c = batch.first; c < batch.first + batch.count; ++c)
                std::vector<std::uint32_t>().swap(s.bands[c]);
            // Called with the mutex held, as is `lit`: a callback that called progressOf or done
            // would deadlock.
            if (work.release)
                work.release(batch.surface, batch.first, batch.count);
        }

        void surfaceLitLocked(std::size_t s)
        {
            --surfacesLeft;
            if (work.lit)
                work.lit(s);
            // Without light landing elsewhere nothing else reaches a map once its surfaces are lit.
            const int map = work.surfaceMap[s];
            if (work.finish && !work.finishAtEnd && map >= 0 && --unlit[std::size_t(map)] == 0)
                readyFinish.push_back(std::size_t(map));
            checkFinishedLocked();
        }

        // With light landing anywhere every map is complete once all is lit and applied.
        void checkFinishedLocked()
        {
            // Called after each step that could be the last one; allFinishesQueued makes sure the
            // maps are queued only once.
            if (!work.finish || !work.finishAtEnd || allFinishesQueued || surfacesLeft > 0 ||
                sequenced < surfaces.size() || complete < batchList.size() || !readyBands.empty())
                return;
            // An empty readyBands is not enough: a band taken by a worker is no longer listed, but
            // its light is still landing.
            for (const Band& band : bands)
                if (band.busy || !band.queue.empty())
                    return;
            allFinishesQueued = true;
            for (std::size_t m = 0; m < work.maps; ++m)
                readyFinish.push_back(m);
        }
    };

    LightmapSchedule::LightmapSchedule(Work work, int threads) : state(std::make_unique<State>())
    {
        State& s = *state;
        s.work = std::move(work);
        s.work.surfaceMap.resize(s.work.surfaces, -1);
        s.threads = std::size_t(std::max(1, threads));
        s.surfaces.resize(s.work.surfaces);
        s.bands.resize(s.work.bands);
        s.maps = std::make_unique<MapSteps[]>(s.work.maps);
        s.unlit.assign(s.work.maps, 0);
        for (int map : s.work.surfaceMap)
            if (map >= 0 && std::size_t(map) < s.work.maps)
                ++s.unlit[std::size_t(map)];
        s.surfacesLeft = s.work.surfaces;
        // A map without surfaces never has its count brought down to 0 in surfaceLitLocked, so it
        // is queued for finishing at the start.
        if (s.work.finish && !s.work.finishAtEnd)
            for (std::size_t m = 0; m < s.work.maps; ++m)
                if (s.unlit[m] == 0)
                    s.readyFinish.push_back(m);
        // With no surfaces at all, the finishes that wait for the end are due at once.
        s.checkFinishedLocked();
    }

    LightmapSchedule::~LightmapSchedule() = default;

    void LightmapSchedule::runAll()
    {
        State& s = *state;
        tbb::task_group group;
        {
            // Needed although no worker runs yet: the first task may start before spawnLocked
            // returns.
            std::lock_guard<std::mutex> lock(s.mutex);
            s.tasks = &group;
            s.spawnLocked();
        }
        // Also waits for the tasks that workers add to the group while running.
        group.wait();
        std::lock_guard<std::mutex> lock(s.mutex);
        // The group is local, so the pointer must not outlive it.
        s.tasks = nullptr;
        if (s.failure)
            std::rethrow_exception(s.failure);
    }

    LightmapSchedule::SurfaceProgress LightmapSchedule::progressOf(std::size_t surface)
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        const State::Surface& s = state->surfaces[surface];
        return {s.taken, s.setUp, s.chunks, s.chunksDone};
    }

    LightmapSchedule::MapSteps& LightmapSchedule::map(std::size_t index) { return state->maps[index]; }

    bool LightmapSchedule::done()
    {
        State& s = *state;
        std::lock_guard<std::mutex> lock(s.mutex);
        return !s.failed && s.surfacesLeft == 0 && s.complete == s.batchList.size() &&
               (!s.work.finish || s.finishesDone == s.work.maps);
    }

    LightmapStageReport::LightmapStageReport(BakeProgress* progress, LightmapSchedule& schedule,
                                             std::vector<Surface> surfaces, std::vector<Map> maps)
        : progress(progress), schedule(schedule), surfaces(std::move(surfaces)), maps(std::move(maps))
    {
        for (std::size_t s = 0; s < this->surfaces.size(); ++s)
            sequence.push_back({0, s});
        // After all surfaces come three stages per map: 2 surfaces and 1 map give (0,0), (0,1),
        // (1,0), (2,0), (3,0).
        for (std::size_t m = 0; m < this->maps.size(); ++m)
            for (int kind = 1; kind <= 3; ++kind)
                sequence.push_back({kind, m});
    }

    void LightmapStageReport::poll(std::uint64_t nowTexels, std::uint64_t nowRays)
    {
        if (!progress)
            return;
        // The arguments are running totals and unsigned, so they must not go down: 500 and then
        // 800 texels reports 300.
        progress->addWork(nowTexels - texels, nowRays - rays, 0);
        texels = nowTexels;
        rays = nowRays;
        // The stage shown is the first one not finished: the next is reported
        // once this one is finished and the next has begun.
        for (;;)
        {
            if (current < sequence.size())
            {
                const std::uint64_t now = doneOf(sequence[current]);
                if (now > reported)
                    progress->addWork(0, 0, now - reported);
                reported = std::max(reported, now);
                if (!finished(sequence[current]))
                    return;
            }
            const std::size_t next = current == none ? 0 : current + 1;
            if (next >= sequence.size() || !started(sequence[next]))
                return;
            // A stage is shown even if it began and ended between two polls: a map found at step 3
            // still goes through kinds 1 and 2 with their rows first.
            current = next;
            reported = 0;
            begin(sequence[current]);
        }
    }

    bool LightmapStageReport::started(const Stage& s)
    {
        if (s.kind == 0)
            return schedule.progressOf(s.index).started;
        return schedule.map(s.index).step.load() >= s.kind;
    }

    bool LightmapStageReport::finished(const Stage& s)
    {
        if (s.kind == 0)
        {
            const LightmapSchedule::SurfaceProgress p = schedule.progressOf(s.index);
            // Before set-up both counts are 0 and would look equal, hence the setUp test.
            return p.setUp && p.chunksDone == p.chunks;
        }
        // A stage ends when the step moves past it, so kind 3 needs a step of 4.
        return schedule.map(s.index).step.load() > s.kind;
    }

    std::uint64_t LightmapStageReport::doneOf(const Stage& s)
    {
        if (s.kind == 0)
        {
            const LightmapSchedule::SurfaceProgress p = schedule.progressOf(s.index);
            const std::uint64_t triangles = surfaces[s.index].triangles;
            if (!p.setUp)
                return 0;
            // 1000 triangles with 3 of 8 chunks done give 375. Multiplying first keeps the
            // precision, and the last chunk gives exactly 1000. A surface without chunks counts in
            // full.
            return p.chunks ? triangles * p.chunksDone / p.chunks : triangles;
        }
        // Writing has no amount to count, which matches the total of 0 given in begin.
        if (s.kind == 3)
            return 0;
        return schedule.map(s.index).rows[s.kind - 1].load();
    }

    void LightmapStageReport::begin(const Stage& s)
    {
        if (s.kind == 0)
        {
            progress->stage("Lighting", surfaces[s.index].label, surfaces[s.index].triangles, "triangles");
            return;
        }
        const Map& m = maps[s.index];
        if (s.kind == 1)
            progress->stage("Filtering", m.label, m.filterRows, "rows");
        else if (s.kind == 2)
            progress->stage("Encoding lightmap", m.label, m.rows, "rows");
        else
            progress->stage("Writing lightmap", m.label, 0, "");
    }
}
