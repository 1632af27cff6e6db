#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace GX
{
    class BakeProgress;

    // The order in which one lighting run's work goes to the bake's workers.
    // Surfaces are set up (the number of chunks they light in is then known)
    // and their chunks shaded side by side; the bounce light a chunk shades is
    // applied to bands of target rows, each band taking the batches of chunks
    // in the order one surface after the other would (so the light is the
    // same for any count and timing of workers), one worker at a time; a map
    // is finished (filtered, encoded, written) once no more light can reach it.
    // Items go to loops on the workers, started as items become available.
    class LightmapSchedule
    {
    public:
        // The run's parts and what the items do (each called on a worker).
        struct Work
        {
            std::size_t surfaces = 0;
            std::size_t bands = 0;
            std::size_t maps = 0;
            // Per surface, the map it lights (-1: none).
            std::vector<int> surfaceMap;
            // True: maps are finished once every surface is lit and all light
            // applied (light lands anywhere); false: once their own surfaces are lit.
            bool finishAtEnd = false;
            // Sets a surface up; returns its number of chunks.
            std::function<std::size_t(std::size_t surface)> setUp;
            // Shades a chunk; fills the bands its light reaches (ascending, once each).
            std::function<void(std::size_t surface, std::size_t chunk, std::vector<std::uint32_t>& bands)> shade;
            // Applies the light of chunks first .. first + count - 1 of a surface to a band.
            std::function<void(std::uint32_t band, std::size_t surface, std::size_t first, std::size_t count)> apply;
            // Those chunks' light is applied everywhere: it may go.
            std::function<void(std::size_t surface, std::size_t first, std::size_t count)> release;
            // Every chunk of the surface is shaded.
            std::function<void(std::size_t surface)> lit;
            // Filters, encodes and writes a map; empty: maps are not finished here.
            std::function<void(std::size_t map)> finish;
            // Runs before every item (throws to stop the run, a cancel).
            std::function<void()> beforeItem;
        };

        // A surface's lighting as the bake thread sees it.
        struct SurfaceProgress
        {
            bool started = false;
            bool setUp = false;
            std::size_t chunks = 0;
            std::size_t chunksDone = 0;
        };

        // A map's filtering, encoding and writing as the bake thread sees them.
        struct MapSteps
        {
            // 0 not begun, 1 filtering, 2 encoding, 3 writing, 4 written.
            std::atomic<int> step{0};
            // Rows filtered and encoded.
            std::atomic<std::uint64_t> rows[2] = {0, 0};
        };

        LightmapSchedule(Work work, int threads);
        ~LightmapSchedule();
        LightmapSchedule(const LightmapSchedule&) = delete;
        LightmapSchedule& operator=(const LightmapSchedule&) = delete;

        // Runs every item on the workers of the running LightmapWorkers::run
        // and returns when none is left; throws what an item threw.
        void runAll();

        SurfaceProgress progressOf(std::size_t surface);
        MapSteps& map(std::size_t index);
        // Every item ran (false after a failure or a stop).
        bool done();

        struct State;

    private:
        std::unique_ptr<State> state;
    };

    // The bake thread's view of a lighting run: the stages in order, "Lighting"
    // per surface then "Filtering", "Encoding lightmap" and "Writing lightmap"
    // per map, each reported once the one before has finished and its own
    // work has begun, with its count as it grows.
    class LightmapStageReport
    {
    public:
        struct Surface
        {
            std::string label;
            std::uint64_t triangles = 0;
        };
        struct Map
        {
            std::string label;
            // Its rows (the encoding's total) and the filtering's total.
            std::uint64_t rows = 0;
            std::uint64_t filterRows = 0;
        };

        // `surfaces` empty: no "Lighting" stages; `maps` empty: no map stages.
        LightmapStageReport(BakeProgress* progress, LightmapSchedule& schedule, std::vector<Surface> surfaces,
                            std::vector<Map> maps);

        // Reports the texels and rays counted so far and the stages reached (may throw BakeCancelled).
        void poll(std::uint64_t texels, std::uint64_t rays);

    private:
        struct Stage
        {
            // 0 lighting, 1 filtering, 2 encoding, 3 writing.
            int kind = 0;
            std::size_t index = 0;
        };
        static constexpr std::size_t none = std::size_t(-1);

        bool started(const Stage& s);
        bool finished(const Stage& s);
        std::uint64_t doneOf(const Stage& s);
        void begin(const Stage& s);

        BakeProgress* progress;
        LightmapSchedule& schedule;
        std::vector<Surface> surfaces;
        std::vector<Map> maps;
        std::vector<Stage> sequence;
        std::size_t current = none;
        std::uint64_t reported = 0, texels = 0, rays = 0;
    };
}
