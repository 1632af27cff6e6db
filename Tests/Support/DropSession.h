#pragma once

// The real Editor under X with another program that drags files in as a file
// manager does (norva_xdnd_drag_source, XdndDragSource.cpp), and drags of the
// pointer made of relative steps, as a person's hand moves it:
//
//   testsupport::DropSession editor;
//   editor.open(NORVA_EDITOR_PROGRAM, project);
//   editor.startDragSource(NORVA_XDND_DRAG_SOURCE, {"/path/a.gltf", "/path/a.bin"}, ImVec2(20, 600));
//   editor.dropFromSource(editor.ui().item("Assets/root").centre());   // true once the Editor took them
//   editor.dragInSteps(from, to, 12, true);                            // a slow drag inside the Editor

#include <atomic>
#include <chrono>
#include <memory>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <platform/Process.h>

#include "XSession.h"

namespace testsupport
{
    class DropSession : public EditorSession
    {
    public:
        using EditorSession::EditorSession;

        ~DropSession() override { stopSource(); }

        // Starts the drag source on the session's display with its window's top-left corner at `at` (screen
        // pixels), listing the files; false (with error()) when it did not show.
        bool startDragSource(const std::string& program, const std::vector<std::string>& files, ImVec2 at)
        {
            stopSource();
            platform::ProcessOptions options;
            options.environment = {"DISPLAY=" + display()};
            std::vector<std::string> args = {"--at", std::to_string(int(at.x)) + "," + std::to_string(int(at.y))};
            args.insert(args.end(), files.begin(), files.end());
            source = std::make_unique<platform::Process>();  // one process object per run
            if (!source->start(program, args, options))
            {
                failure = "the drag source did not start: " + source->startError();
                return false;
            }
            reader = std::thread([this] {
                char buffer[512];
                while (const std::size_t n = source->readBlock(buffer, sizeof buffer))
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    said.append(buffer, n);
                }
                ended = true;
            });
            if (!waitForSource("ready ", std::chrono::seconds(20)))
            {
                failure = "the drag source did not show: " + sourceOutput();
                return false;
            }
            int x = 0, y = 0, w = 0, h = 0;
            const std::string text = sourceOutput();
            if (std::sscanf(text.c_str() + text.find("ready "), "ready %d %d %d %d", &x, &y, &w, &h) != 4)
                return false;
            sourceRect = ScreenRect{x, y, w, h};
            return true;
        }

        // Presses on the drag source's window, carries the files to `target` in `steps` relative moves (each
        // followed by two of the Editor's frames when `slow`, else 30 ms) and releases them there. The keyboard
        // focus goes to the drag source at the press, as a window manager gives it to the window clicked (also
        // without one), and back to the Editor once the drop is over, as when the user returns to it. True when
        // the Editor took the files ("dropped 1").
        bool dropFromSource(ImVec2 target, int steps = 10, bool slow = true)
        {
            const ImVec2 from = sourceRect.centre();
            moveTo(from);
            xdotool({"search", "--name", "^Drag source$", "windowfocus", "--sync", "%1"});
            press(1);
            moveInSteps(from, target, steps, slow);
            release(1);
            const bool ended = waitForSource("dropped", std::chrono::seconds(20));
            focusEditor();
            waitFrames(2);
            if (!ended)
            {
                failure = "the drop did not end: " + sourceOutput();
                return false;
            }
            return sourceOutput().find("dropped 1") != std::string::npos;
        }

        // A drag inside the Editor: press at `from`, `steps` relative moves to `to`, release there. A quick one
        // moves 30 ms a step and lets go as soon as the Editor drew one frame more, so that the move onto the
        // target and the release may reach it in one frame (Dear ImGui 1.86 reads the button once a frame: a
        // press and release within one frame would be no drag at all).
        void dragInSteps(ImVec2 from, ImVec2 to, int steps, bool slow)
        {
            moveTo(from);
            press(1);
            moveInSteps(from, to, steps, slow);
            if (!slow)
                waitFrames(1);
            release(1);
        }

        // What the drag source printed so far.
        std::string sourceOutput() const
        {
            std::lock_guard<std::mutex> lock(mutex);
            return said;
        }

        ScreenRect sourceRect;

    private:
        // Relative moves (the window sees motion, never a warp) from one point to another.
        void moveInSteps(ImVec2 from, ImVec2 to, int steps, bool slow)
        {
            int x = int(from.x), y = int(from.y);
            for (int i = 1; i <= steps; ++i)
            {
                const int nx = int(from.x + (to.x - from.x) * float(i) / float(steps));
                const int ny = int(from.y + (to.y - from.y) * float(i) / float(steps));
                xdotool({"mousemove_relative", "--", std::to_string(nx - x), std::to_string(ny - y)});
                x = nx;
                y = ny;
                if (slow)
                    waitFrames(2);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
        }

        bool waitForSource(const std::string& text, std::chrono::seconds timeout) const
        {
            const auto end = std::chrono::steady_clock::now() + timeout;
            while (std::chrono::steady_clock::now() < end)
            {
                if (sourceOutput().find(text) != std::string::npos)
                    return true;
                if (ended)
                    return sourceOutput().find(text) != std::string::npos;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return false;
        }

        void stopSource()
        {
            if (source && source->running())
                source->kill();
            if (reader.joinable())
            {
                source->wait();
                reader.join();
            }
            source.reset();
            ended = false;
            std::lock_guard<std::mutex> lock(mutex);
            said.clear();
        }

        std::unique_ptr<platform::Process> source;
        std::thread reader;
        mutable std::mutex mutex;
        std::string said;
        std::atomic<bool> ended{false};
    };
}
