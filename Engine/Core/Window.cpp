#include "Core/Window.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <SDL.h>
#include <imgui.h>
#include <platform/GLDriver.h>
#include <platform/MessageBox.h>
#include <platform/System.h>
#include <platform/X11Setup.h>

#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/EventPacer.h"
#include "Core/FramePacing.h"
#include "Core/IO.h"
#include "Core/InputManager.h"
#include "Core/ProjectSettings.h"
#include "Core/RuntimeServices.h"
#include "Core/Time.h"
#include "Core/UiInput.h"
#include "Core/NativeWindow.h"

namespace GX
{
    namespace
    {
        const char* const separator = "\n---------------------------------\n";
    }

    std::string Window::logFolderOverride;

    static_assert(Window::centredPosition == SDL_WINDOWPOS_CENTERED, "SDL's centred position");

    bool Window::init(std::string title, int width, int height, std::uint32_t flags, int x, int y)
    {
        Engine* engine = Engine::getSingleton();

        const std::string folder = logFolderOverride.empty() ? IO::getExecutableDir() : logFolderOverride;
        Debug::startLogFile(folder + (engine->isRuntime ? "player.log" : "editor.log"));
        Debug::log("Window initialization started", Debug::Info, true);

        // SDL's video start asks for the session bus; where none can be found
        // it fails at once instead of forking a launcher that is not there
        // (set before the threads below start, as the environment is not theirs to share).
        platform::skipFailingSessionBusLaunch();
        // Xlib for every thread, and X errors on the platform's own windows kept to them, before SDL's video starts
        // (the programs do it first in main; this covers other hosts of the window).
        platform::setUpX11();
        RuntimeServices& services = RuntimeServices::get();
        // The asset cache behind the core's and the scene's asset seams.
        services.initAssets();
        ProjectSettings::load();
        // A size SDL cannot make (a parse gave 0, say) falls back to 1280 x 800.
        if (width < 64 || width > 16384)
            width = 1280;
        if (height < 64 || height > 16384)
            height = 800;
        // The built-in shaders compile while SDL and the GL context start.
        services.prepareRenderer(width, height);
        // Physics and audio need neither SDL nor the renderer: they start on a
        // thread meanwhile; their lines are logged at their place below.
        if (!engine->assetsPath.empty())
            earlyStart = std::async(std::launch::async, [&services] {
                EarlyStart start;
                Debug::captureThread(&start.physics);
                services.initPhysics();
                Debug::captureThread(&start.audio);
                services.initAudio();
                Debug::captureThread(nullptr);
                return start;
            });

        // X11's input method parses the locale's compose table once per user, not at every start.
        platform::useComposeCache();
        // Mesa's driver loads faster bound to itself first, before SDL's GL library opens it.
        // It loads on a thread while SDL's video connects to the display; SDL's timer starts
        // first, as a thread started during the load would wait for it (as would SDL's own
        // loading of the game controllers' library, which comes last).
        const bool timerStarted = SDL_InitSubSystem(SDL_INIT_TIMER) == 0;
        std::future<bool> driverLoad;
        if (timerStarted)
            driverLoad = std::async(std::launch::async, [] { return platform::preloadGLDriver(); });
        const bool sdlStarted = timerStarted && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) == 0;
        if (driverLoad.valid())
            driverLoad.wait();
        if (!sdlStarted)
            return reportStartupFailure(std::string("SDL initialization failed: ") + SDL_GetError());

        // The renderer draws into targets of its own and only copies the
        // picture to the window: its surface needs no depth or stencil buffer.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        sdlWindow = SDL_CreateWindow(title.c_str(), x, y, width, height,
                                     flags | SDL_WINDOW_OPENGL);
        // A window asked for through EGL that cannot have it is made through GLX.
        if (!sdlWindow && SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE))
        {
            SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
            SDL_GL_UnloadLibrary();
            sdlWindow = SDL_CreateWindow(title.c_str(), x, y, width, height, flags | SDL_WINDOW_OPENGL);
        }
        glContext = nullptr;
        if (!sdlWindow)
            return reportStartupFailure(std::string("Window creation failed: ") + SDL_GetError());

        Debug::log("SDL window created successfully", Debug::Info, true);

        // With a project the managed runtime starts while the renderer's GL
        // compiler sets itself up; its lines are logged at their place below.
        Debug::Capture managed;
        bool managedStarted = false;
        const auto startManaged = [&] {
            if (engine->assetsPath.empty() || managedStarted)
                return;
            managedStarted = true;
            Debug::captureThread(&managed);
            services.initManagedApi();
            Debug::captureThread(nullptr);
        };
        if (!services.initRenderer(sdlWindow, glContext, startManaged))
            return reportStartupFailure("Renderer initialization failed. See the startup log for details.");

        if (engine->assetsPath.empty())
            return true;

        const EarlyStart started = earlyStart.valid() ? earlyStart.get() : EarlyStart();
        Debug::log("Initializing physics...", Debug::Info, true);
        Debug::replay(started.physics);
        Debug::log("Initializing audio...", Debug::Info, true);
        Debug::replay(started.audio);
        Debug::log("Initializing navigation...", Debug::Info, true);
        Debug::log("Initializing managed API...", Debug::Info, true);
        if (managedStarted)
            Debug::replay(managed);
        else
            services.initManagedApi();
        Debug::log(separator, Debug::Info, true);
        if (!services.openLibrary())
        {
            Debug::log("Managed API initialization failed; stopping window initialization", Debug::Error, true);
            running = false;
            return false;
        }
        return true;
    }

    bool Window::reportStartupFailure(const std::string& message)
    {
        // The built-in shaders compiling ahead are finished and dropped.
        RuntimeServices::get().dropPreparedRenderer();
        // Physics and audio started ahead are stopped again, unlogged, as if never
        // started (a managed runtime started ahead stays: it starts once per process).
        if (earlyStart.valid())
        {
            earlyStart.get();
            Debug::Capture unlogged;
            Debug::captureThread(&unlogged);
            RuntimeServices::get().releaseAudio();
            RuntimeServices::get().shutdownPhysics();
            Debug::captureThread(nullptr);
        }
        Debug::log(message, Debug::Error, true);
        running = false;
        platform::showMessageBox(platform::MessageBoxKind::Error, "Norva Engine - startup failed",
                                 message + "\n\nLog: " + Debug::logFilePath);
        if (glContext)
        {
            SDL_GL_DeleteContext(glContext);
            glContext = nullptr;
        }
        if (sdlWindow)
        {
            SDL_DestroyWindow(sdlWindow);
            sdlWindow = nullptr;
        }
        SDL_Quit();
        return false;
    }

    void Window::updateGameLogic(RuntimeServices& services, float deltaTime, float timeScale)
    {
        // A scale that is not a number (refused by its setter) gathers nothing.
        const double scaled = double(timeScale) * double(deltaTime);
        if (std::isfinite(scaled))
            services.accumulatedTime += scaled;
        // Counted first, so the loop ends even where a step no longer changes the sum.
        if (services.fixedUpdateTime < services.accumulatedTime)
        {
            const double step = RuntimeServices::fixedTimeStep;
            const double behind = (services.accumulatedTime - services.fixedUpdateTime) / step;
            const std::uint64_t updates = behind < 1.8e19 ? std::uint64_t(std::ceil(behind)) : UINT64_MAX;
            for (std::uint64_t i = 0; i < updates; ++i)
                services.callFunction("FixedUpdate", "");
            const double reached = services.fixedUpdateTime + double(updates) * step;
            // Never left behind by rounding: the next frame starts past this one.
            services.fixedUpdateTime = reached < services.accumulatedTime ? services.accumulatedTime : reached;
        }
        services.callFunction("Update", "");
        services.destroyQueuedObjects();
        services.updateTemporaryDecals(timeScale * deltaTime);
        services.destroyQueuedObjects();
        const std::string scene = services.takeRequestedScene();
        if (!scene.empty())
            services.loadScene(Engine::getSingleton()->assetsPath, scene);
    }

    void Window::handleEvent(SDL_Event& event)
    {
        switch (event.type)
        {
        case SDL_QUIT:
            if (onClose())
            {
                running = false;
                closedByUser = true;
            }
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_RESIZED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            {
                const int width = getWidth();
                const int height = getHeight();
                RuntimeServices::get().resizeRenderer(std::uint32_t(width), std::uint32_t(height));
                onResize(width, height);
                if (Engine::getSingleton()->isRuntime)
                    RuntimeServices::get().callFunction("OnWindowResized", "int,int", {width, height});
            }
            else if (event.window.event == SDL_WINDOWEVENT_RESTORED ||
                     event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                onRestore();
            break;
        case SDL_DROPFILE:
        {
            int x = 0, y = 0;
            SDL_GetGlobalMouseState(&x, &y);
            if (event.drop.file)
            {
                onDropFile(event.drop.file, x, y);
                SDL_free(event.drop.file);
                event.drop.file = nullptr;
            }
            break;
        }
        case SDL_DROPTEXT:
            SDL_free(event.drop.file);
            event.drop.file = nullptr;
            break;
        default:
            break;
        }
    }

    namespace
    {
        // The main loop's events, polled and waiting to be handed out; one loop runs at a time.
        EventPacer& loopEvents()
        {
            static EventPacer pacer;
            return pacer;
        }
    }

    bool Window::run(std::function<void()> afterRender)
    {
        Engine* engine = Engine::getSingleton();
        RuntimeServices& services = RuntimeServices::get();
        EventPacer& pacer = loopEvents();
        pacer.clear();
        std::vector<SDL_Event> frameEvents;

        Time::reset();
        bool quit = engine->quitRequested;
        if (running)
        {
            while (!quit)
            {
                FramePacing& pacing = FramePacing::get();
                pacing.beginFrame();
                const bool imguiBackend = ImGui::GetCurrentContext() && ImGui::GetIO().BackendPlatformUserData;
                pacer.pollAll();
                const FrameEvents handed = pacer.handOut(frameEvents, pacing.keepsTapsApart());
                for (SDL_Event& event : frameEvents)
                {
                    if (imguiBackend)
                        UiInput::main().processEvent(ImGui::GetIO(), event);
                    handleEvent(event);
                    InputManager::processEvent(event);
                }
                UiInput::main().eventsWaiting = handed.waiting;
                quit = engine->quitRequested;

                InputManager::updateCursor(sdlWindow);
                Time::update();
                if (updateCallback)
                    Debug::runFrameStep("The frame's update", updateCallback);

                services.updateAudio();
                if (engine->isRuntime && services.isSceneLoaded())
                    services.updatePhysics(Time::timeScale * Time::deltaTime);
                services.updateNavigation(engine->isRuntime);
                if (engine->isRuntime)
                    updateGameLogic(services, Time::deltaTime, Time::timeScale);

                services.renderFrame();
                if (afterRender)
                    Debug::runFrameStep("The frame's last step", afterRender);
                InputManager::updateEndFrame();

                const std::uint32_t windowFlags = sdlWindow ? SDL_GetWindowFlags(sdlWindow) : 0;
                if (!(windowFlags & (SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_HIDDEN)))
                    SDL_Delay(200);

                if (!running)
                    break;

                // Nothing to show until an event or a due timer: wait for either.
                const std::uint32_t rest = pacing.restAfterFrame(handed);
                if (rest > 0 && !handed.waiting && !quit)
                    pacer.waitForEvent(rest);
            }
        }

        pacer.clear();
        shutdown();
        return closedByUser;
    }

    void Window::shutdown()
    {
        RuntimeServices& services = RuntimeServices::get();

        services.callFunction("OnApplicationQuit", "");
        Engine::getSingleton()->clear();
        services.releaseAudio();
        services.shutdownPhysics();
        services.clearNavigation();
        services.unloadAssets();
        services.shutdownRenderer();
        services.destroyManagedObjects();
        services.closeLibrary();
        if (sdlWindow)
        {
            SDL_DestroyWindow(sdlWindow);
            sdlWindow = nullptr;
        }
        SDL_Quit();

        Debug::clearListeners();
        Debug::log(separator, Debug::Info, true);
        Debug::log("Engine shutdown", Debug::Info, true);
    }

    void* Window::getHwnd()
    {
        void* handle = nullptr;
        getNativeWindowHandle(sdlWindow, handle);
        return handle;
    }

    int Window::getWidth()
    {
        int width = 0, height = 0;
        if (sdlWindow)
            SDL_GetWindowSize(sdlWindow, &width, &height);
        return width;
    }

    int Window::getHeight()
    {
        int width = 0, height = 0;
        if (sdlWindow)
            SDL_GetWindowSize(sdlWindow, &width, &height);
        return height;
    }
}
