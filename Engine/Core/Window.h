#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <string>

#include "Core/Debug.h"

struct SDL_Window;
union SDL_Event;

namespace GX
{
    class RuntimeServices;

    // The program's one native window: starts SDL and, through the run-time
    // services, the asset cache, the renderer and the later subsystems; runs
    // the frame loop and shuts everything down in reverse order. Started and
    // run once.
    class Window
    {
    public:
        Window() = default;
        virtual ~Window() = default;
        Window(const Window&) = delete;
        Window& operator=(const Window&) = delete;

        // The client size changed.
        virtual void onResize(int width, int height) {}
        // Restored or focused.
        virtual void onRestore() {}
        // A file was dropped; x and y are the global mouse position.
        virtual void onDropFile(const std::string& path, int x, int y) {}
        // The user asked to quit; true lets the window close.
        virtual bool onClose() { return true; }

        bool running = true;
        bool closedByUser = false;
        SDL_Window* sdlWindow = nullptr;
        // The renderer layer makes its own OpenGL context on the window; this
        // one stays null unless a program sets one.
        void* glContext = nullptr;
        std::function<void()> updateCallback;

        // SDL's value for a window position centred on its axis.
        static constexpr int centredPosition = 0x2FFF0000;

        // Creates the window (an OpenGL window at the position, centred by
        // default, with the given client size and SDL flags) and starts the
        // engine; false after any failure.
        bool init(std::string title, int width, int height, std::uint32_t flags, int x = centredPosition,
                  int y = centredPosition);
        // Runs frames until the window stops, shuts the engine down and returns closedByUser.
        bool run(std::function<void()> afterRender);

        // The native window handle (logged only); null without a window.
        void* getHwnd();
        int getWidth();
        int getHeight();

        // Logs the message, shows the start-up failure box, tears SDL down; returns false.
        bool reportStartupFailure(const std::string& message);

        // The per-frame game logic while the game runs: fixed updates for the
        // accumulated scaled time, "Update", deferred destruction, decals and
        // a requested scene load.
        static void updateGameLogic(RuntimeServices& services, float deltaTime, float timeScale);

        // The folder of the log file (ending in "/"): the executable's folder
        // unless set (tests running side by side give each its own).
        static std::string logFolderOverride;

    private:
        void handleEvent(SDL_Event& event);
        void shutdown();

        // The log lines of physics and audio, started on a thread during init.
        struct EarlyStart
        {
            Debug::Capture physics;
            Debug::Capture audio;
        };
        std::future<EarlyStart> earlyStart;
    };
}
