/*
 * Shows the progress of a lighting bake in a window on its own thread, writes it to a log file and
 * carries cancel requests back to the bake. The bake thread counts in work without locking, and
 * checkpoint copies work to shared under a mutex at most every 100 ms unless forced. The window
 * thread turns shared into text four times a second and keeps the last result for getView. A
 * cancel press merely sets a flag, and the bake thread's next check throws BakeCancelled. begin
 * must come first, stage opens each phase, beginPublishing ends the time for cancelling, and
 * finish writes the totals. Destroying or overwriting the object closes the window.
 */
#include "Lightmapping/BakeProgress.h"

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <time.h>

#include <platform/ProgressWindow.h>
#include <platform/System.h>

#include "Core/Debug.h"

namespace GX
{
    namespace
    {
        using Clock = std::chrono::steady_clock;

        // Limits how often unforced checkpoints take the mutex and pump events, as the counting
        // methods may run once per ray.
        constexpr auto snapshotInterval = std::chrono::milliseconds(100);
        constexpr auto reportInterval = std::chrono::seconds(1);
        constexpr int refreshMs = 250;
        constexpr int marqueeStepMs = 70;
        // Past this time without counted work the window adds a note; the bake itself is not
        // affected.
        constexpr double stallSeconds = 5.0;

        // The steady clock read at tick resolution (a few ms): a few ns a
        // read, for the checks made per ray and per texel. Same epoch as Clock.
        Clock::time_point coarseNow()
        {
            timespec ts;
            clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
            return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
                std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)));
        }

        double secondsSince(Clock::time_point from, Clock::time_point to)
        {
            return double(std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count()) / 1e9;
        }

        std::string oneDecimal(double value)
        {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.1f", value);
            return buffer;
        }

        // Owners disabled by a running bake (SDL windows have no enabled state of their own).
        std::mutex disabledMutex;
        // Several bakes may name the same owner. The set holds it once, and the bake whose insert
        // succeeded is the one that takes it out again.
        std::set<SDL_Window*> disabledOwners;

        // RssAnon (private memory) and VmHWM (peak working set) in bytes.
        struct MemoryCounters
        {
            bool ok = false;
            std::uint64_t privateBytes = 0;
            std::uint64_t peakBytes = 0;
        };
        // Scans the process status text for two lines. ok needs both, so a missing file or line
        // makes the callers leave the memory figures out.
        MemoryCounters queryMemory()
        {
            MemoryCounters m;
            std::ifstream in("/proc/self/status");
            std::string line;
            bool privateFound = false, peakFound = false;
            while (std::getline(in, line))
            {
                unsigned long long kb = 0;
                if (std::sscanf(line.c_str(), "RssAnon: %llu kB", &kb) == 1)
                {
                    // The kernel prints these values in kB of 1024 bytes: 2048 becomes 2,097,152.
                    m.privateBytes = kb * 1024;
                    privateFound = true;
                }
                else if (std::sscanf(line.c_str(), "VmHWM: %llu kB", &kb) == 1)
                {
                    m.peakBytes = kb * 1024;
                    peakFound = true;
                }
            }
            m.ok = privateFound && peakFound;
            return m;
        }

        // What the window thread drives: the native window or the headless stand-in.
        class View
        {
        public:
            enum class Event { Timeout, Wake, Cancel, Close, Closed };
            virtual ~View() = default;
            // Runs on the window thread. When it returns false, begin throws.
            virtual bool open() = 0;
            virtual Event wait(int timeoutMs, int wakeFd) = 0;
            virtual void show(const BakeProgressView& view) = 0;
            virtual int marqueeSteps() const = 0;
            // Why the window ended on its own (an X error), empty when it did not.
            virtual std::string failure() const { return std::string(); }
        };

        platform::ProgressWindow::Layout windowLayout()
        {
            platform::ProgressWindow::Layout l;
            l.width = BakeProgress::windowWidth;
            l.height = BakeProgress::windowHeight;
            l.text = {16, 16, 640, 215};
            l.bar = {16, 238, 525, 22};
            l.button = {555, 236, 100, 28};
            l.buttonLabel = "Cancel";
            return l;
        }

        class NativeView : public View
        {
        public:
            bool open() override
            {
                if (!window.create(BakeProgress::windowTitle, windowLayout()))
                    return false;
                window.setText("Preparing...");
                window.setMarquee(true, marqueeStepMs);
                return true;
            }
            // Translates the platform's events one for one; anything without a case of its own
            // counts as a timeout and leads back to the refresh check.
            Event wait(int timeoutMs, int wakeFd) override
            {
                switch (window.wait(timeoutMs, wakeFd))
                {
                case platform::ProgressWindow::Event::Wake:
                    return Event::Wake;
                case platform::ProgressWindow::Event::ButtonPressed:
                    return Event::Cancel;
                case platform::ProgressWindow::Event::CloseRequested:
                    return Event::Close;
                case platform::ProgressWindow::Event::Closed:
                    return Event::Closed;
                default:
                    return Event::Timeout;
                }
            }
            void show(const BakeProgressView& view) override
            {
                window.setText(view.text);
                window.setMarquee(view.marquee, marqueeStepMs);
                // The position is out of 1000, the same scale refresh uses, and it is left alone
                // while the marquee runs.
                if (!view.marquee)
                    window.setPosition(view.position, 1000);
                window.setButtonEnabled(view.cancelEnabled);
            }
            int marqueeSteps() const override { return window.marqueeSteps(); }
            std::string failure() const override { return window.failure(); }

        private:
            platform::ProgressWindow window;
        };

        // Counts the marquee's steps by the clock, and takes presses from the bake's object.
        class HeadlessView : public View
        {
        public:
            bool open() override
            {
                marqueeStart = Clock::now();
                return true;
            }
            Event wait(int timeoutMs, int wakeFd) override
            {
                const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
                for (;;)
                {
                    // exchange takes a press exactly once. Presses are looked at before the
                    // deadline, so one is noticed even with a timeout of 0. If both are pending,
                    // the close waits for the next call.
                    if (pendingCancel.exchange(false))
                        return Event::Cancel;
                    if (pendingClose.exchange(false))
                        return Event::Close;
                    const Clock::time_point now = Clock::now();
                    if (now >= deadline)
                        return Event::Timeout;
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
                    pollfd fd{wakeFd, POLLIN, 0};
                    // Waits at most 5 ms at a time, because a press sets a flag without waking the
                    // poll. left is cut to whole milliseconds, so with 0.4 ms to go it is 0, and
                    // the + 1 avoids polling with no wait at all. A negative descriptor is ignored
                    // by poll, so presses and the deadline still work without one.
                    if (::poll(&fd, 1, int(std::min<long long>(left + 1, 5))) > 0)
                        return Event::Wake;
                }
            }
            void show(const BakeProgressView& view) override
            {
                // The step count restarts only when the marquee comes back on; repeated refreshes
                // with it on let the count run.
                if (view.marquee && !marquee)
                    marqueeStart = Clock::now();
                marquee = view.marquee;
            }
            int marqueeSteps() const override
            {
                if (!marquee)
                    return 0;
                // Whole steps only: 350 ms after the start gives 5, and so does 419 ms.
                return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - marqueeStart).count() /
                           marqueeStepMs);
            }

            std::atomic<bool> pendingCancel{false};
            std::atomic<bool> pendingClose{false};

        private:
            bool marquee = true;
            Clock::time_point marqueeStart;
        };
    }

    // Lives on the heap because the window thread keeps a reference to it, so moving the
    // BakeProgress does not move it. shutdownWindow must run before it is destroyed: destroying a
    // std::thread that is still joinable terminates the process.
    struct BakeProgress::State
    {
        // Belongs to the bake thread and is read and written there without a lock.
        BakeWorkStatus work;
        // The copy the window thread may read, guarded by mutex.
        BakeWorkStatus shared;
        Clock::time_point startTime, phaseStartTime, lastSnapshotTime, lastReportTime;
        mutable std::mutex mutex;
        std::atomic<bool> cancelRequested{false};
        std::atomic<bool> publishing{false};
        std::atomic<bool> closing{false};
        // Seconds by stage name. A stage entered twice adds up under one entry.
        std::map<std::string, double> phaseSeconds;
        std::vector<std::string> warnings;
        // A refresh asked for before the next tick (the wake alone means closing).
        std::atomic<bool> refreshSoon{false};
        std::ofstream report;
        std::string reportPath;
        bool finished = false;
        SDL_Window* ownerWindow = nullptr;
        bool ownerWasEnabled = false;
        std::unique_ptr<View> view;
        // Points into view without owning it; null when the native window is used.
        HeadlessView* headless = nullptr;
        int wakeFd = -1;
        std::atomic<bool> windowOpen{false};
        // Set by the window thread when an X error ended the window (the reason in windowFailure, under
        // viewMutex); the bake thread logs it once and goes on.
        std::atomic<bool> windowFailed{false};
        std::string windowFailure;
        bool windowFailureLogged = false;
        std::thread windowThread;
        // The last refresh, for getView (guarded by viewMutex).
        mutable std::mutex viewMutex;
        BakeProgressView shown;

        void runWindow(std::promise<bool>& ready);
        void refresh();
        void shutdownWindow();
        // Adds the time since the last phase change to the current stage, so it must run before
        // work.stage is replaced.
        void closePhase(Clock::time_point now)
        {
            phaseSeconds[work.stage] += secondsSince(phaseStartTime, now);
            phaseStartTime = now;
        }
        void record(const std::string& text)
        {
            // After a failed write the stream stays failed, so later records are dropped and the
            // bake continues without its log.
            if (!report.is_open() || report.fail())
                return;
            std::string out;
            out.reserve(text.size() + 8);
            for (char c : text)
            {
                // Line feeds inside the text get a carriage return too: "a\nb" is written as
                // "a\r\nb\r\n".
                if (c == '\n')
                    out += '\r';
                out += c;
            }
            out += "\r\n";
            report.write(out.data(), std::streamsize(out.size()));
            // Flushing each record keeps the log current up to the last line if the process dies
            // during the bake.
            report.flush();
        }
    };

    // The window thread's whole life: it opens the view, refreshes it on a fixed beat, turns
    // presses into the cancel flag and ends on closing or when the window goes. ready lives on the
    // stack of begin, so it is not touched again after set_value.
    void BakeProgress::State::runWindow(std::promise<bool>& ready)
    {
        if (!view->open())
        {
            ready.set_value(false);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(viewMutex);
            shown.text = "Preparing...";
            shown.marquee = true;
        }
        windowOpen = true;
        ready.set_value(true);
        Clock::time_point nextRefresh = Clock::now() + std::chrono::milliseconds(refreshMs);
        for (;;)
        {
            // A refresh that is already overdue gives a negative remainder, which becomes a wait
            // of 0.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextRefresh - Clock::now()).count();
            const View::Event event = view->wait(int(std::max<long long>(0, left)), wakeFd);
            if (event == View::Event::Closed)
                break;
            if (event == View::Event::Wake)
            {
                if (closing.load() || !refreshSoon.exchange(false))
                    break;
                // Reading resets the eventfd counter to zero; otherwise the descriptor would stay
                // readable and the next wait would return at once.
                std::uint64_t count = 0;
                [[maybe_unused]] const ssize_t read = ::read(wakeFd, &count, sizeof count);
                refresh();
                continue;
            }
            // Closing the window means the same as pressing Cancel. The window stays open until
            // the bake thread has reacted, and during publishing both are ignored.
            if (event == View::Event::Cancel || event == View::Event::Close)
            {
                if (!publishing.load())
                    cancelRequested.exchange(true);
                continue;
            }
            if (Clock::now() >= nextRefresh)
            {
                refresh();
                // Stepping from the planned time keeps an even beat, unless more than a period was
                // lost. With a tick due at 1000 ms, finishing at 1100 plans 1250; finishing at
                // 1600 finds 1250 already past and plans 1850 instead of catching up.
                nextRefresh += std::chrono::milliseconds(refreshMs);
                if (nextRefresh < Clock::now())
                    nextRefresh = Clock::now() + std::chrono::milliseconds(refreshMs);
                // Ends the loop within one refresh period even if no wake could be delivered, for
                // instance when the eventfd was not created.
                if (closing.load())
                    break;
            }
        }
        // The reason is asked for before the view is released below, and not at all during an
        // ordinary shutdown.
        if (const std::string why = closing.load() ? std::string() : view->failure(); !why.empty())
        {
            std::lock_guard<std::mutex> lock(viewMutex);
            windowFailure = why;
            windowFailed = true;
        }
        // The headless stand-in stays for presses until the state goes.
        if (!headless)
            view.reset();
        windowOpen = false;
    }

    // Runs on the window thread. It holds mutex just for the copy and viewMutex just for storing
    // the result, so building the text and drawing never hold up the bake thread.
    void BakeProgress::State::refresh()
    {
        BakeWorkStatus s;
        {
            std::lock_guard<std::mutex> lock(mutex);
            s = shared;
        }
        const MemoryCounters memory = queryMemory();
        const Clock::time_point now = Clock::now();
        std::ostringstream text;
        text << s.stage << "\r\n" << s.detail << "\r\n\r\n";
        if (s.total > 0)
            text << s.done << " / " << s.total << " " << s.unit << " (current operation)\r\n";
        else
            text << "Work total unknown for this operation\r\n";
        // Shifting by 20 turns bytes into whole MiB: one 1024 x 1024 allocation counted by
        // noteAllocation is 33,554,432 bytes and shows as 32.
        text << "Shaded texels: " << s.shadedTexels << "    Ray queries: " << s.rayQueries
             << "\r\nLightmaps: " << s.lightmaps << "    Map buffers: " << (s.mapBufferBytes >> 20) << " MiB";
        if (memory.ok)
            text << "\r\nProcess private memory: " << (memory.privateBytes >> 20) << " MiB";
        // Measured from the last snapshot, so the figure keeps growing while the bake thread
        // reaches no checkpoint.
        const double sinceWork = secondsSince(s.lastWorkTime, now);
        text << "\r\nElapsed: " << oneDecimal(secondsSince(startTime, now)) << " s    Last work checkpoint: "
             << oneDecimal(sinceWork) << " s ago";
        if (sinceWork > stallSeconds)
            text << "\r\nNo new work checkpoint: operation may be busy or stalled.";
        // Both flags are read once, so the text and the button of one refresh agree even if a flag
        // changes meanwhile.
        const bool cancel = cancelRequested.load();
        const bool publish = publishing.load();
        if (cancel && !publish)
            text << "\r\nCancellation requested; waiting for a safe checkpoint...";
        if (publish)
            text << "\r\nPublishing results; cancellation is disabled.";
        if (!s.warning.empty())
            text << "\r\n" << s.warning;

        BakeProgressView next;
        next.text = text.str();
        next.marquee = s.total == 0;
        // done is capped at total, so extra work cannot push the bar past its end: 3 of 8 gives
        // 375, and 10 of 8 gives 1000. A total of 0 means unknown and must not reach the division.
        next.position = s.total == 0 ? 0 : int(double(std::min(s.done, s.total)) * 1000.0 / double(s.total));
        next.cancelEnabled = !cancel && !publish;
        view->show(next);
        // Asked after show, which may just have restarted the marquee.
        next.marqueeSteps = view->marqueeSteps();
        std::lock_guard<std::mutex> lock(viewMutex);
        next.refreshes = shown.refreshes + 1;
        shown = next;
    }

    // Stops the window thread and gives the owner back. A second call finds nothing left to do,
    // which matters when begin fails: it calls this itself, and the destructor then calls it
    // again.
    void BakeProgress::State::shutdownWindow()
    {
        closing.exchange(true);
        if (wakeFd >= 0)
        {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
        }
        // The descriptor is closed after the join, because the thread may still be waiting on it
        // and the system could hand the same number to another file.
        if (windowThread.joinable())
            windowThread.join();
        if (wakeFd >= 0)
        {
            ::close(wakeFd);
            wakeFd = -1;
        }
        // False when there is no owner or when another bake had already disabled it; in that case
        // the owner stays in the set.
        if (ownerWindow && ownerWasEnabled)
        {
            {
                std::lock_guard<std::mutex> lock(disabledMutex);
                disabledOwners.erase(ownerWindow);
            }
            // Input that reached the disabled window is dropped, never replayed.
            if (SDL_WasInit(SDL_INIT_VIDEO))
                SDL_PumpEvents();
            // Flushing affects just SDL's own queue, which is why the pump above first moves
            // pending system events into it.
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            ownerWasEnabled = false;
        }
    }

    // An object made this way has no state. The getters that test state return empty values for
    // it, while check, stage and the counting methods need an object returned by begin.
    BakeProgress::BakeProgress() = default;
    BakeProgress::BakeProgress(BakeProgress&& other) noexcept = default;

    BakeProgress& BakeProgress::operator=(BakeProgress&& other) noexcept
    {
        if (this != &other)
        {
            // The bake held so far is shut down before its state is replaced, as its window thread
            // still uses that state.
            if (state)
                state->shutdownWindow();
            state = std::move(other.state);
        }
        return *this;
    }

    BakeProgress::~BakeProgress()
    {
        if (state)
            state->shutdownWindow();
    }

    BakeProgress BakeProgress::begin(SDL_Window* owner, const BakeProgressOptions& options)
    {
        BakeProgress progress;
        progress.state = std::make_unique<State>();
        State& s = *progress.state;
        const Clock::time_point now = Clock::now();
        s.work.lastWorkTime = now;
        // Copied once lastWorkTime is set, so a refresh before the first checkpoint measures from
        // the start of the bake.
        s.shared = s.work;
        s.startTime = s.phaseStartTime = s.lastSnapshotTime = s.lastReportTime = now;

        namespace fs = std::filesystem;
        fs::path root = options.reportRoot;
        if (root.empty())
            root = fs::path(platform::executablePath()).parent_path();
        // Error codes are used instead of exceptions, so a folder that cannot be made costs the
        // log and not the bake.
        std::error_code error;
        const fs::path folder = root / "BakeReports";
        fs::create_directories(folder, error);
        if (!error && fs::is_directory(folder, error))
        {
            // Counts steps of 100 ns, so reports begun one second apart differ by 10,000,000 in
            // their names.
            const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count() /
                               100;
            const fs::path path = folder / ("bake-" + std::to_string(ticks) + ".log");
            s.report.open(path, std::ios::binary | std::ios::trunc);
            // The path is kept only for a file that opened, so getReportPath names no report that
            // could not be created.
            if (s.report.is_open() && !s.report.fail())
                s.reportPath = path.string();
        }

        s.ownerWindow = owner;
        if (options.display == BakeProgressDisplay::Headless)
        {
            auto headless = std::make_unique<HeadlessView>();
            s.headless = headless.get();
            s.view = std::move(headless);
        }
        else
            s.view = std::make_unique<NativeView>();
        // Made before the thread starts, which reads wakeFd without a lock. Non-blocking mode
        // keeps a read of a zero counter from hanging the window thread.
        s.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        std::promise<bool> ready;
        std::future<bool> opened = ready.get_future();
        s.windowThread = std::thread([&s, &ready] { s.runWindow(ready); });
        // Blocks until the window thread has opened its view or failed. On failure the thread is
        // joined before the throw.
        if (!opened.get())
        {
            s.shutdownWindow();
            throw std::runtime_error("Cannot create lighting progress window");
        }

        if (owner)
        {
            std::lock_guard<std::mutex> lock(disabledMutex);
            // The owner is disabled after the window has opened, so a failed begin leaves it
            // usable. The insert reports false when another bake already holds the owner, and this
            // one will then not release it.
            s.ownerWasEnabled = disabledOwners.insert(owner).second;
        }
        return progress;
    }

    std::string BakeProgress::getReportPath() const { return state ? state->reportPath : std::string(); }

    void BakeProgress::check()
    {
        // Relaxed loads are enough, as the flags guard no other data and this may run for every
        // ray. publishing is tested here as well because a cancel may have been set just before
        // publishing began.
        if (state->cancelRequested.load(std::memory_order_relaxed) && !state->publishing.load(std::memory_order_relaxed))
            throw BakeCancelled();
    }

    void BakeProgress::stage(const std::string& name, const std::string& detail, std::uint64_t total,
                             const std::string& unit)
    {
        State& s = *state;
        const Clock::time_point now = Clock::now();
        // The time since the last change is booked under the old name, so this must precede the
        // assignment below.
        s.closePhase(now);
        s.work.stage = name;
        s.work.detail = detail;
        s.work.done = 0;
        s.work.total = total;
        s.work.unit = unit;
        s.work.lastWorkTime = now;
        s.record("stage\t" + name + "\t" + detail);
        check();
        checkpoint(true);
    }

    void BakeProgress::advance()
    {
        // Counts one unit of the total given to stage.
        state->work.done += 1;
        state->work.lastWorkTime = coarseNow();
        check();
        checkpoint(false);
    }

    void BakeProgress::noteAllocation(int size)
    {
        State& s = *state;
        s.work.lightmaps += 1;
        // Counts 32 bytes per texel and adds up over the allocations. The casts come before the
        // multiplication because a size of 65536 squared already exceeds 32 bits.
        s.work.mapBufferBytes += std::uint64_t(size) * std::uint64_t(size) * 32;
        s.work.lastWorkTime = Clock::now();
        s.record("allocated\t" + std::to_string(size) + "x" + std::to_string(size) +
                 "\tbuffers_bytes=" + std::to_string(s.work.mapBufferBytes));
        check();
        checkpoint(true);
    }

    void BakeProgress::poll(bool force)
    {
        // lastWorkTime is left alone on purpose of the count: polling proves the thread is alive,
        // not that work was done, so the stall note can still appear.
        check();
        checkpoint(force);
    }

    void BakeProgress::countRayQuery()
    {
        state->work.rayQueries += 1;
        state->work.lastWorkTime = coarseNow();
        check();
        checkpoint(false);
    }

    void BakeProgress::countShadedTexel()
    {
        // The count stays exact, but the clock, the cancel test and the checkpoint are reached
        // only at 64, 128 and so on, to keep the cost per texel low.
        if (++state->work.shadedTexels % 64 != 0)
            return;
        state->work.lastWorkTime = coarseNow();
        check();
        checkpoint(false);
    }

    void BakeProgress::addWork(std::uint64_t shadedTexels, std::uint64_t rayQueries, std::uint64_t done)
    {
        BakeWorkStatus& w = state->work;
        w.shadedTexels += shadedTexels;
        w.rayQueries += rayQueries;
        w.done += done;
        // A call with three zeros still checks for a cancel, but does not pass for progress.
        if (shadedTexels || rayQueries || done)
            w.lastWorkTime = coarseNow();
        check();
        checkpoint(false);
    }

    void BakeProgress::writeLine(const std::string& text) { state->record(text); }

    void BakeProgress::warn(const std::string& text)
    {
        State& s = *state;
        s.warnings.push_back(text);
        // The window shows the latest warning only; the full list is in warnings and in the log.
        // check is not called here, so a warning never throws BakeCancelled.
        s.work.warning = text;
        s.record("warning\t" + text);
        checkpoint(true);
        s.refreshSoon = true;
        if (s.wakeFd >= 0)
        {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(s.wakeFd, &one, sizeof one);
        }
    }

    const std::vector<std::string>& BakeProgress::getWarnings() const
    {
        // Gives the returned reference something lasting to refer to when there is no state.
        static const std::vector<std::string> none;
        return state ? state->warnings : none;
    }

    void BakeProgress::checkpoint(bool force)
    {
        State& s = *state;
        // The coarse clock can lag behind the precise time stored below. Durations are signed, so
        // a reading 2 ms earlier gives -2 ms, which counts as not yet due.
        if (!force && coarseNow() - s.lastSnapshotTime < snapshotInterval)
            return;
        const Clock::time_point now = Clock::now();
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.shared = s.work;
        }
        s.lastSnapshotTime = now;
        if (s.windowFailed.load(std::memory_order_relaxed) && !s.windowFailureLogged)
        {
            s.windowFailureLogged = true;
            std::string why;
            {
                // The window thread sets the text and the flag under this same lock, so once the
                // flag is seen the text is complete.
                std::lock_guard<std::mutex> lock(s.viewMutex);
                why = s.windowFailure;
            }
            Debug::logWarning("Lighting progress window closed after an X error (" + why + "); the bake goes on");
        }
        // The bake keeps this thread from its normal event loop, so events are pumped here. SDL
        // requires that on the thread that initialised video, hence checkpoint must run there.
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_PumpEvents();
        if (!s.report.is_open() || s.report.fail())
            return;
        // The log has its own slower limit of one line a second; a forced checkpoint passes this
        // limit too.
        if (!force && now - s.lastReportTime < reportInterval)
            return;
        s.lastReportTime = now;
        std::ostringstream line;
        line << "checkpoint\t" << secondsSince(s.startTime, now) << "\t" << s.work.stage << "\t" << s.work.done << "/"
             << s.work.total << "\t" << s.work.unit << "\tsamples=" << s.work.shadedTexels
             << "\trays=" << s.work.rayQueries;
        s.record(line.str());
    }

    void BakeProgress::finish(const std::string& outcome)
    {
        State& s = *state;
        // The first outcome stands; later calls write nothing. The window is not closed here.
        if (s.finished)
            return;
        s.finished = true;
        const Clock::time_point now = Clock::now();
        s.closePhase(now);
        s.record("result\t" + outcome);
        s.record("elapsed_seconds\t" + std::to_string(secondsSince(s.startTime, now)));
        for (const auto& [name, seconds] : s.phaseSeconds)
            s.record("phase_seconds\t" + name + "\t" + std::to_string(seconds));
        // record expands the inner line feed, so this one call writes two lines.
        s.record("shaded_texels\t" + std::to_string(s.work.shadedTexels) + "\nray_queries\t" +
                 std::to_string(s.work.rayQueries));
        const MemoryCounters memory = queryMemory();
        if (memory.ok)
            s.record("process_peak_working_set_bytes\t" + std::to_string(memory.peakBytes));
    }

    // Nothing resets the flag. From here on check ignores a cancel, even one that was requested
    // earlier but not yet noticed.
    void BakeProgress::beginPublishing() { state->publishing.exchange(true); }

    bool BakeProgress::isCancelRequested() const { return state && state->cancelRequested.load(); }
    bool BakeProgress::isPublishing() const { return state && state->publishing.load(); }
    // Refers to the live counters without a lock, so it is meant for the bake thread; other
    // threads have getView.
    const BakeWorkStatus& BakeProgress::getWork() const { return state->work; }

    BakeProgressView BakeProgress::getView() const
    {
        if (!state)
            return {};
        // Returns a copy made under the lock, so the caller's text cannot change during a refresh.
        std::lock_guard<std::mutex> lock(state->viewMutex);
        return state->shown;
    }

    void BakeProgress::pressCancel()
    {
        // Has an effect with the headless view only, whose wait picks the press up on its next
        // pass.
        if (state && state->headless)
            state->headless->pendingCancel = true;
    }

    void BakeProgress::pressClose()
    {
        if (state && state->headless)
            state->headless->pendingClose = true;
    }
}
