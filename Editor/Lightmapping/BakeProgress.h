#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct SDL_Window;

namespace GX
{
    // The live work status of a lighting bake (copied as a whole).
    struct BakeWorkStatus
    {
        std::string stage = "Preparing";
        std::string detail;
        // What done and total count ("triangles", "rows", "maps" or empty).
        std::string unit;
        std::uint64_t done = 0;
        // 0: the stage has no known total.
        std::uint64_t total = 0;
        std::uint64_t shadedTexels = 0;
        std::uint64_t rayQueries = 0;
        std::uint64_t lightmaps = 0;
        std::uint64_t mapBufferBytes = 0;
        std::chrono::steady_clock::time_point lastWorkTime;
        // Why the bake makes nothing (the status's last line); empty when it does.
        std::string warning;
    };

    // Thrown at the first checkpoint after the user cancelled a bake.
    struct BakeCancelled : std::runtime_error
    {
        BakeCancelled() : std::runtime_error("Lighting bake cancelled") {}
    };

    // Where the live status is shown: the native progress window, or a
    // headless stand-in (tests, machines without a display) that runs the same
    // window thread and state and can be pressed through the progress object.
    enum class BakeProgressDisplay
    {
        Window,
        Headless,
    };

    struct BakeProgressOptions
    {
        BakeProgressDisplay display = BakeProgressDisplay::Window;
        // The folder that holds "BakeReports"; empty: the running executable's folder.
        std::filesystem::path reportRoot;
    };

    // What the progress window shows at its last refresh.
    struct BakeProgressView
    {
        std::string text;
        bool marquee = false;
        // Moves of the marquee since it started.
        int marqueeSteps = 0;
        // 0..1000.
        int position = 0;
        bool cancelEnabled = true;
        // Refreshes made so far (one every 250 ms).
        std::uint64_t refreshes = 0;
    };

    // The progress, report and cancellation of one lighting bake. Every
    // operation but the view's is called on the bake thread; the window runs
    // its own thread. A cancelled bake throws BakeCancelled from the next
    // check (stage, advance, noteAllocation, poll, countRayQuery, every 64th
    // countShadedTexel), never once publishing has begun.
    class BakeProgress
    {
    public:
        // The window's title and layout.
        static constexpr const char* windowTitle = "Norva Engine - Baking lighting";
        static constexpr int windowWidth = 680;
        static constexpr int windowHeight = 340;

        BakeProgress();
        BakeProgress(BakeProgress&& other) noexcept;
        BakeProgress& operator=(BakeProgress&& other) noexcept;
        // Stops the window thread, enables the owner (its input gathered
        // meanwhile dropped) and closes the report.
        ~BakeProgress();

        // Opens the report and the window and disables the owner (may be null).
        // Throws std::runtime_error "Cannot create lighting progress window".
        static BakeProgress begin(SDL_Window* owner, const BakeProgressOptions& options = {});

        // The report file's UTF-8 path; empty when none could be made.
        std::string getReportPath() const;

        // Closes the phase, starts the next one, writes its record; check; forced checkpoint.
        void stage(const std::string& name, const std::string& detail, std::uint64_t total, const std::string& unit);
        // One unit done; check; unforced checkpoint.
        void advance();
        // A lightmap of size x size with its 32 bytes a texel; record; check; forced checkpoint.
        void noteAllocation(int size);
        // Check, then a checkpoint.
        void poll(bool force);
        void countRayQuery();
        void countShadedTexel();
        // Counts added at once (the bake thread for its workers); check; unforced checkpoint.
        void addWork(std::uint64_t shadedTexels, std::uint64_t rayQueries, std::uint64_t done);
        // One report record ("\n" written as CR LF); nothing once the stream failed.
        void writeLine(const std::string& text);
        // A warning of the bake: its "warning" record, the status's last line
        // from the next refresh (made at once), kept for the bake command to log.
        void warn(const std::string& text);
        const std::vector<std::string>& getWarnings() const;
        // Status to the window at most every 100 ms, to the report every 1 s (always when forced).
        void checkpoint(bool force);
        // The closing records, once.
        void finish(const std::string& outcome);
        // From now on nothing cancels the bake.
        void beginPublishing();

        bool isCancelRequested() const;
        bool isPublishing() const;
        const BakeWorkStatus& getWork() const;

        // The headless display: what it shows, and its Cancel button and close box.
        BakeProgressView getView() const;
        void pressCancel();
        void pressClose();

        struct State;

    private:
        std::unique_ptr<State> state;
        void check();
    };
}
