/*
 * Decides after each frame how many milliseconds the main loop may sleep, and can log what each
 * frame cost. beginFrame takes the start times that the log line needs, so it must run before
 * restAfterFrame. Timers share one deadline, wakeBy: wakeWithin can only bring it forward, and
 * restAfterFrame clears it once it has passed. A result of 0 means draw again at once.
 */
#include "Shell/EditorPacing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <sys/resource.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <gfx/gfx.h>

#include "Widgets/UiReport.h"

namespace GX
{
    EditorPacing& EditorPacing::instance()
    {
        static EditorPacing pacing;
        return pacing;
    }

    namespace
    {
        // The processor time of the whole process (every thread, the renderer's too), in milliseconds.
        double processCpuMs()
        {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
            return ms(usage.ru_utime) + ms(usage.ru_stime);
        }
    }

    void EditorPacing::install()
    {
        FramePacing::set(&instance());
        if (const char* log = std::getenv("NORVA_EDITOR_FRAME_LOG"))
            instance().logFramesTo(log);
    }

    void EditorPacing::logFramesTo(const std::string& path)
    {
        // An empty path or a failed open leaves frameLog null, which turns logging off.
        if (frameLog)
            std::fclose(frameLog);
        frameLog = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
    }

    void EditorPacing::beginFrame()
    {
        if (!frameLog)
            return;
        frameStart = Clock::now();
        cpuAtStart = processCpuMs();
    }

    void EditorPacing::logFrame()
    {
        const gfx::Stats* stats = gfx::getStats();
        const double wall = std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count();
        std::fprintf(frameLog, "%.3f %.3f %u %u\n", wall, processCpuMs() - cpuAtStart,
                     stats ? unsigned(stats->numReusedViews) : 0u, stats ? unsigned(stats->numDraw) : 0u);
        std::fflush(frameLog);
    }

    void EditorPacing::drawAgainWithin(double seconds) { instance().wakeWithin(seconds); }

    void EditorPacing::wakeWithin(double seconds)
    {
        const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(std::max(0.0, seconds)));
        // The earliest request wins: asking for 2 s and then 0.5 s leaves 0.5 s, and a later,
        // longer one changes nothing.
        wakeBy = std::min(wakeBy, due);
    }

    bool EditorPacing::interfaceHeld() const
    {
        if (!ImGui::GetCurrentContext())
            return false;
        const ImGuiIO& io = ImGui::GetIO();
        for (bool down : io.MouseDown)
            if (down)
                return true;
        for (bool down : io.KeysDown)
            if (down)
                return true;
        return false;
    }

    double EditorPacing::caretEdge()
    {
        ImGuiContext* context = ImGui::GetCurrentContext();
        if (!context || !context->IO.ConfigInputTextCursorBlink || context->ActiveId == 0 ||
            context->InputTextState.ID != context->ActiveId)
            return -1.0;
        // The caret shows up to 0.8 s into each 1.2 s, and while the timer is below zero (just after typing).
        const double t = context->InputTextState.CursorAnim;
        // A negative timer also lands here: -0.3 gives 1.1 s until the caret hides.
        if (t < 0.8)
            return 0.8 - t;
        const double phase = std::fmod(t, 1.2);
        // At t = 2.1 the phase is 0.9, so the caret is hidden and returns in 0.3 s.
        return phase <= 0.8 ? 0.8 - phase : 1.2 - phase;
    }

    std::uint32_t EditorPacing::restAfterFrame(const FrameEvents& events)
    {
        // Kept on: a new renderer context (the main window after the selector) starts without it.
        gfx::setChangeTracking(true);
        if (frameLog)
            logFrame();
        lastRest = 0;
        // Capped at 5 so a long idle stretch cannot overflow it. The frame with input and the four
        // after it return 0.
        framesSinceInput = events.input > 0 ? 0 : std::min(framesSinceInput + 1, settleFrames + 1);
        const Clock::time_point now = Clock::now();
        const double caret = caretEdge();
        // The extra millisecond puts the wake just past the edge, so that frame shows the new
        // caret state.
        if (caret >= 0.0)
            wakeWithin(caret + 0.001);
        const gfx::Stats* stats = gfx::getStats();
        const bool shown = stats && stats->frameChanged;
        if (framesSinceInput <= settleFrames || shown || interfaceHeld() || (busy && busy()) || now >= wakeBy)
        {
            // Only a timer that has come due is cleared; one still ahead survives frames drawn for
            // other reasons.
            if (now >= wakeBy)
                wakeBy = Clock::time_point::max();
            return 0;
        }
        // Rounded up so the rest does not end before the timer: 0.4 ms becomes 1 ms.
        const auto until = wakeBy == Clock::time_point::max() ? longestRest
                                                              : std::chrono::ceil<std::chrono::milliseconds>(wakeBy - now);
        lastRest = std::uint32_t(std::clamp<std::chrono::milliseconds::rep>(until.count(), 1, longestRest.count()));
        UiReport::noteResting();
        return lastRest;
    }
}
