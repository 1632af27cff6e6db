#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "Core/FramePacing.h"

namespace GX
{
    // The Editor's frame pacing: taps reach the interface a frame apart, and
    // the loop rests while nothing would change on the screen. After input it
    // draws the frames the interface needs to settle (hover, popups, window
    // sizes); while a key or button is held, something asks for frames (play
    // mode, a deferred action, a compile, start-up, an unattended run) or the
    // last frame showed something new (an animation, a preview, a progress
    // bar, a console line) it goes on drawing; otherwise it waits for the next
    // event or the earliest timer (a tooltip's delay, a toast's fade, a text
    // caret's blink). The modal file dialog paces its own loop with one too.
    class EditorPacing : public FramePacing
    {
    public:
        using Clock = std::chrono::steady_clock;

        // The one pacing of the Editor, installed by install().
        static EditorPacing& instance();
        // Installs it as the main loop's pacing and turns the renderer layer's change tracking on.
        static void install();

        // A frame of the Editor's main loop is wanted again within `seconds` of now (a timer of the interface).
        static void drawAgainWithin(double seconds);
        // The same for the loop this pacing paces.
        void wakeWithin(double seconds);

        // Whether the window's owner needs every frame drawn (set by the selector and the main window).
        std::function<bool()> busy;

        bool keepsTapsApart() override { return true; }
        void beginFrame() override;
        std::uint32_t restAfterFrame(const FrameEvents& events) override;

        // Appends a line per frame to the file (empty: none): the frame's time and the process's processor time
        // in it (milliseconds), the views whose picture was kept and the draws replayed. From
        // NORVA_EDITOR_FRAME_LOG at install().
        void logFramesTo(const std::string& path);

        // Frames drawn after the last input before the loop may rest.
        static constexpr int settleFrames = 4;
        // The longest rest without a timer: a frame then shows whatever changed unannounced.
        static constexpr std::chrono::milliseconds longestRest{10000};

        // Whether the loop rested after the last frame (for the interface report).
        bool resting() const { return lastRest > 0; }

    private:
        // Whether Dear ImGui holds a key or button, or a text field is being edited (its caret then blinks).
        bool interfaceHeld() const;
        // The next edge of the active text field's caret blink, in seconds (negative: no field).
        static double caretEdge();

        // Appends this frame's line to the frame log.
        void logFrame();

        std::FILE* frameLog = nullptr;
        Clock::time_point frameStart;
        double cpuAtStart = 0.0;
        int framesSinceInput = 0;
        Clock::time_point wakeBy = Clock::time_point::max();
        std::uint32_t lastRest = 0;
    };
}
