// The window's start-up, loop and shutdown on a real SDL window with the
// renderer over OpenGL (run under Xvfb).

#include "GpuTestSetup.h"
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <SDL.h>
#include <FreeImage.h>
#include <platform/MessageBox.h>

#include "Components/Component.h"
#include "Core/Debug.h"
#include "Core/GameObject.h"
#include "Core/Engine.h"
#include "Core/FramePacing.h"
#include "Core/InputManager.h"
#include "Core/IO.h"
#include "Core/Window.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererAssets.h"
#include "Assets/Shader.h"
#include "Assets/ShaderCompiler.h"
#include "WindowDoubles.h"

using WindowDoubles::RecordingServices;
using WindowDoubles::RendererSeamServices;

namespace
{
    // The rule that stands in the log around its sections. It starts and ends with its own
    // newline, and the log adds one more after the entry, which is why expected texts below
    // continue it with another "\n".
    const std::string separator = "\n---------------------------------\n";

    // Binary mode keeps line ends as they were written, so the tests can compare with "\n"
    // directly. A file that cannot be opened gives an empty string, which makes the searches in it
    // fail instead of throwing.
    std::string readFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    struct Pixel
    {
        int r, g, b;
    };

    // Reads pixel (x, y) from the top of a PNG.
    bool pngPixel(const std::string& path, int x, int y, Pixel& out)
    {
        FreeImage_Initialise(FALSE);
        FIBITMAP* bitmap = FreeImage_Load(FIF_PNG, path.c_str(), PNG_DEFAULT);
        bool ok = false;
        if (bitmap)
        {
            // Filled only when FreeImage_GetPixelColor succeeds. It refuses coordinates outside
            // the bitmap, and then out keeps its old value and the function returns false.
            RGBQUAD colour;
            const int h = int(FreeImage_GetHeight(bitmap));
            // FreeImage counts rows from the bottom, so the row is flipped: in an image 240 high,
            // y = 2 from the top is row 237.
            if (FreeImage_GetPixelColor(bitmap, unsigned(x), unsigned(h - 1 - y), &colour))
            {
                out = Pixel{colour.rgbRed, colour.rgbGreen, colour.rgbBlue};
                ok = true;
            }
            // The bitmap has to be freed before the library is shut down below, and only when the
            // load gave one.
            FreeImage_Unload(bitmap);
        }
        FreeImage_DeInitialise();
        return ok;
    }

    // Points the engine's global hooks at this object before each test and takes them away
    // afterwards. The engine, the renderer's settings and the hooks are process-wide, so a value
    // left by one test would be seen by the next in the same run.
    class WindowTest : public ::testing::Test
    {
    protected:
        // The default services of a test. Tests that need other behaviour install a local object
        // over it.
        RecordingServices services;
        // Message boxes as "title|text", so one comparison covers both; the handler records them
        // instead of opening a box that would wait for a click.
        std::vector<std::string> boxes;
        // Lines given to the info listener, to be compared with what the log file holds.
        std::vector<std::string> heard;
        std::string logFolder;

        void SetUp() override
        {
            // Skipping here leaves SetUp at once and the test body is not run, but TearDown still
            // is; it therefore only resets things and relies on nothing set below.
            if (!std::getenv("DISPLAY"))
                GTEST_SKIP() << "needs a display (run under xvfb-run)";
            GX::RuntimeServices::set(&services);
            // Each test its own log folder: ctest may run them side by side.
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            // The test's name makes the folder unique: QuitRequestedInUpdateLetsOneMoreFrameRun
            // writes to "window-QuitRequestedInUpdateLetsOneMoreFrameRun/" beside the executable.
            logFolder = GX::IO::getExecutableDir() + "window-" + info->name() + "/";
            GX::IO::createDir(logFolder, true);
            GX::Window::logFolderOverride = logFolder;
            // The handler holds this fixture's address, as does the listener below, so both must
            // be removed in TearDown before the fixture is destroyed.
            platform::setMessageBoxHandler(
                [this](platform::MessageBoxKind, const std::string& title, const std::string& text) {
                    boxes.push_back(title + "|" + text);
                });
            GX::Debug::infoListener = [this](std::string line) { heard.push_back(line); };
            GX::Engine* engine = GX::Engine::getSingleton();
            engine->isRuntime = true;
            // The engine is a singleton: a quit request left standing by an earlier test would end
            // this test's loop early.
            engine->quitRequested = false;
            // An empty assets path means starting without a project; a test that wants physics,
            // audio and scripts sets a path itself.
            engine->assetsPath.clear();
            GX::Renderer::clearColor = glm::vec4(1.0f);
            GX::Time::timeScale = 1.0f;
        }

        void TearDown() override
        {
            // Also drops a services object that was local to the test body, which no longer exists
            // by now.
            GX::RuntimeServices::set(nullptr);
            GX::Window::logFolderOverride.clear();
            platform::setMessageBoxHandler(nullptr);
            GX::Debug::clearListeners();
            // A tick source may refer to a local of the test body that is already gone, so it must
            // not be read again.
            GX::Time::tickSource = nullptr;
            GX::Engine* engine = GX::Engine::getSingleton();
            engine->quitRequested = false;
            engine->assetsPath.clear();
            engine->builtinResourcesPath.clear();
            GX::ShaderCompiler::executableFolderOverride.clear();
        }

        // Runs `frames` frames (fewer when the loop ends by itself); returns the count.
        static int runFrames(GX::Window& window, int frames, std::function<void(int)> each = nullptr)
        {
            // Counted before the callback runs, so each sees 1 for the first frame. Clearing
            // window.running inside the callback lets the current frame finish and ends the loop.
            // run also does the shutdown, so when this returns the window and the renderer are
            // closed.
            int done = 0;
            window.run([&]() {
                ++done;
                if (each)
                    each(done);
                if (done >= frames)
                    window.running = false;
            });
            return done;
        }
    };
}

TEST_F(WindowTest, StartsRendersClearedFramesAndShutsDownInOrder)
{
    GX::Window window;
    ASSERT_TRUE(window.init("Window test", 320, 240, 0));
    EXPECT_TRUE(GX::Renderer::initialized);
    // SDL_WasInit returns those of the asked subsystems that are running, so equality demands all
    // three and not just one of them.
    const Uint32 subsystems = SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER;
    EXPECT_EQ(SDL_WasInit(subsystems), subsystems);
    EXPECT_NE(window.sdlWindow, nullptr);
    EXPECT_EQ(window.getWidth(), 320);
    EXPECT_EQ(window.getHeight(), 240);
    EXPECT_NE(window.getHwnd(), nullptr);
    // An assertion rather than an expectation, because the next line reads through the pointer.
    ASSERT_NE(GX::Renderer::nullTexture, nullptr);
    EXPECT_EQ(GX::Renderer::nullTexture->location + GX::Renderer::nullTexture->name, "system/NullTexture");
    // Without a project: no programs, uniforms or default materials.
    EXPECT_FALSE(gfx::isValid(GX::Renderer::programs.simple));
    EXPECT_EQ(GX::Renderer::defaultMaterial, nullptr);
    EXPECT_EQ(GX::Renderer::projectSettings, nullptr);
    EXPECT_TRUE(services.calls.empty()) << "no physics, audio or scripts without a project";

    const std::string shot = logFolder + "window-clear.png";
    // A picture left by an earlier run would otherwise pass the pixel checks even if no screenshot
    // were taken now.
    std::remove(shot.c_str());
    // The picture is asked for in the first of three frames, so more frames follow it before the
    // shutdown; the file is read only after the loop has ended.
    const int frames = runFrames(window, 3, [&](int frame) {
        if (frame == 1)
            gfx::requestScreenShot(gfx::FrameBufferHandle{}, shot.c_str());
    });
    EXPECT_EQ(frames, 3);
    EXPECT_FALSE(window.closedByUser);
    EXPECT_EQ(window.sdlWindow, nullptr);
    EXPECT_FALSE(GX::Renderer::initialized);

    // The frame's calls, then the shutdown in order.
    EXPECT_EQ(services.count("updateAudio"), 3);
    EXPECT_EQ(services.count("Update"), 3);
    EXPECT_EQ(services.count("OnGUI"), 3) << "the Player's game window calls the scripts' OnGUI";
    const std::vector<std::string> shutdown = {"OnApplicationQuit", "releaseAudio", "shutdownPhysics",
                                               "clearNavigation",   "unloadAssets", "destroyManagedObjects",
                                               "closeLibrary"};
    // The recorded calls, narrowed to these names, must equal the list itself, so both order and
    // number count: a second releaseAudio fails as surely as a swapped pair.
    EXPECT_EQ(services.only(shutdown), shutdown);

    const std::string log = readFile(GX::Debug::logFilePath);
    EXPECT_EQ(GX::Debug::logFilePath, logFolder + "player.log");
    // rfind with start 0 can match only at the very beginning, so the result is 0 when the log
    // starts with these lines and npos otherwise.
    EXPECT_EQ(log.rfind("Window initialization started\nSDL window created successfully\n", 0), 0u) << log;
    const std::string ending = separator + "\nEngine shutdown\n";
    // Without this the subtraction below would wrap around for a log shorter than the expected
    // ending.
    ASSERT_GE(log.size(), ending.size());
    EXPECT_EQ(log.substr(log.size() - ending.size()), ending);
    EXPECT_NE(log.find("[Screenshot] Saved 320x240: " + shot), std::string::npos);

    EXPECT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "Window initialization started");
    // The closing entries go to the file, as checked above, but must not reach the listener.
    for (const std::string& line : heard)
    {
        EXPECT_NE(line, "Engine shutdown");
        EXPECT_NE(line, separator);
    }

    // White: the renderer's clear colour until the program sets another.
    Pixel p{};
    // Two points near opposite corners stand for the whole picture. A channel is at most 255, so
    // the sum 765 is reached only when red, green and blue are all full.
    ASSERT_TRUE(pngPixel(shot, 2, 2, p));
    EXPECT_EQ(p.r + p.g + p.b, 3 * 255);
    ASSERT_TRUE(pngPixel(shot, 300, 230, p));
    EXPECT_EQ(p.r + p.g + p.b, 3 * 255);
}

TEST_F(WindowTest, HundredMillisecondFrameRunsElevenFixedUpdatesBeforeUpdate)
{
    // Every read of the clock moves it on by 100 ms: 0, 100, 200 and so on. The result then
    // depends on the number of reads and not on the speed of the machine. The counter is captured
    // by reference and must outlive the loop.
    std::uint32_t reads = 0;
    GX::Time::tickSource = [&]() { return 100 * reads++; };
    GX::Window window;
    ASSERT_TRUE(window.init("Window test", 160, 120, SDL_WINDOW_HIDDEN));
    EXPECT_EQ(runFrames(window, 1), 1);

    // Other recorded calls are left out, so only the order of the fixed and the normal update is
    // tested: eleven of the first, then a single Update.
    std::vector<std::string> logic;
    for (const std::string& call : services.calls)
        if (call == "FixedUpdate" || call == "Update")
            logic.push_back(call);
    std::vector<std::string> expected(11, "FixedUpdate");
    expected.push_back("Update");
    EXPECT_EQ(logic, expected);
}

TEST_F(WindowTest, QuitRequestedInUpdateLetsOneMoreFrameRun)
{
    // Set during the Update of frame 1. The limit of 10 given to runFrames is only a ceiling; a
    // result of 2 shows that the request ended the loop, and that it did so after one further full
    // frame.
    services.onUpdate = []() { GX::Engine::getSingleton()->quitRequested = true; };
    GX::Window window;
    ASSERT_TRUE(window.init("Window test", 160, 120, SDL_WINDOW_HIDDEN));
    EXPECT_EQ(runFrames(window, 10), 2);
    EXPECT_EQ(services.count("Update"), 2);
}

TEST_F(WindowTest, EventsReachTheVirtualOperations)
{
    // Writes each virtual call as a line of text into one list, so that the order between
    // different callbacks can be compared as well.
    struct Probe : GX::Window
    {
        std::vector<std::string> seen;
        // The first request gives 1 > 1, which is false and refuses; the second gives 2 > 1 and
        // lets the window close.
        int closeRequests = 0;
        void onResize(int w, int h) override { seen.push_back("resize " + std::to_string(w) + "x" + std::to_string(h)); }
        void onRestore() override { seen.push_back("restore"); }
        void onDropFile(const std::string& path, int, int) override { seen.push_back("drop " + path); }
        // The first quit is refused.
        bool onClose() override { return ++closeRequests > 1; }
    } window;
    ASSERT_TRUE(window.init("Window test", 200, 100, SDL_WINDOW_HIDDEN));
    // Shares the window's list, which shows that components hear of a new size before the window's
    // own onResize.
    struct ScreenProbe : GX::Component
    {
        std::vector<std::string>* seen = nullptr;
        std::string getComponentType() const override { return "ScreenProbe"; }
        void onScreenResized(int w, int h) override
        {
            seen->push_back("component " + std::to_string(w) + "x" + std::to_string(h));
        }
    };
    // The test never deletes the probe: it is handed to the object, and the shutdown inside run
    // destroys the engine's objects. Neither pointer may be used after run.
    auto* probe = new ScreenProbe;
    probe->seen = &window.seen;
    GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
    object->addComponent(probe);
    object->setEnabled(false);  // inactive objects hear of the new size too
    // Pumping first moves what the system has pending into SDL's queue, and the flush then empties
    // it. Otherwise events from creating the window could come ahead of the four pushed below.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    auto push = [](SDL_Event event) { SDL_PushEvent(&event); };
    // The event's size fields stay 0, yet 200x100 is expected below: the size reported has to come
    // from the window and not from the event.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window.sdlWindow);
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    // SDL copies the event into its queue, so e can be changed and pushed again.
    push(e);
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    push(e);
    SDL_Event drop{};
    drop.type = SDL_DROPFILE;
    // The receiver of a drop event owns the file name and frees it with SDL_free, so it must come
    // from SDL's allocator and cannot be a literal.
    drop.drop.file = SDL_strdup("/tmp/dropped.scene");
    push(drop);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);

    int frames = 0;
    // Frame 1 handles all four queued events, refuses the quit and still runs. The second quit,
    // pushed from its callback, is accepted in frame 2, whose callback runs too, hence 2 frames.
    window.run([&]() {
        ++frames;
        if (frames == 1)
        {
            EXPECT_TRUE(window.running) << "a refused quit keeps the window";
            SDL_Event again{};
            again.type = SDL_QUIT;
            SDL_PushEvent(&again);
        }
        // Only a brake, so that a quit that is never accepted fails the count below instead of
        // hanging the test.
        if (frames > 5)
            window.running = false;
    });
    EXPECT_EQ(frames, 2);
    EXPECT_TRUE(window.closedByUser);
    const std::vector<std::string> expected = {"component 200x100", "resize 200x100", "restore",
                                               "drop /tmp/dropped.scene"};
    // The real window may add events after the pushed ones, so at least four entries are needed
    // and only the first four are compared.
    ASSERT_GE(window.seen.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(window.seen.begin(), window.seen.begin() + 4), expected);
    EXPECT_TRUE(GX::Engine::getSingleton()->getGameObjects().empty()) << "the shutdown destroys every object";
    EXPECT_EQ(services.count("OnWindowResized(int,int) 200 100"), 1);
}

TEST_F(WindowTest, FailingSdlStartShowsTheStartupBox)
{
    // SDL looks up its video driver by this name, so an unknown one makes the start fail on a
    // machine with a working display.
    setenv("SDL_VIDEODRIVER", "norva-missing-driver", 1);
    GX::Window window;
    const bool started = window.init("Window test", 160, 120, 0);
    // Removed before the first check, so that no failing assertion can leave the variable set for
    // later tests in the process.
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_FALSE(started);
    EXPECT_FALSE(window.running);
    EXPECT_EQ(window.sdlWindow, nullptr);
    // With 0, SDL_WasInit returns a mask of all running subsystems; 0 back means that none was
    // left on.
    EXPECT_EQ(SDL_WasInit(0), 0u) << "the timer started before the video is stopped again";
    // Exactly one box is required before boxes[0] is read.
    ASSERT_EQ(boxes.size(), 1u);
    const std::string prefix = "Norva Engine - startup failed|SDL initialization failed: ";
    EXPECT_EQ(boxes[0].rfind(prefix, 0), 0u) << boxes[0];
    const std::string suffix = "\n\nLog: " + GX::Debug::logFilePath;
    EXPECT_EQ(boxes[0].substr(boxes[0].size() - suffix.size()), suffix);
    EXPECT_NE(readFile(GX::Debug::logFilePath).find("SDL initialization failed: "), std::string::npos);
}

TEST_F(WindowTest, ProjectStartsServicesAndBuiltinResources)
{
    const std::string source = NorvaGpuTest::envOr("NORVA_SOURCE_DIR", NORVA_TEST_SOURCE_DIR);
    GX::ShaderCompiler::executableFolderOverride = NorvaGpuTest::envOr("NORVA_BIN_DIR", NORVA_TEST_BIN_DIR) + "/";
    GX::Engine* engine = GX::Engine::getSingleton();
    engine->builtinResourcesPath = source + "/BuiltinResources/";
    // A path that is not empty is what makes the window start physics, audio, navigation and the
    // managed runtime; the contents of the folder play no part here.
    engine->assetsPath = GX::IO::getExecutableDir();  // any folder that exists

    {
        // A failed assembly load stops the start-up without the box.
        RecordingServices refusing;
        // openLibrary is the last of the four start calls, so its refusal lets the other three
        // happen first and stops the start-up right behind them.
        refusing.libraryOpens = false;
        GX::RuntimeServices::set(&refusing);
        GX::Window window;
        EXPECT_FALSE(window.init("Window test", 160, 120, SDL_WINDOW_HIDDEN));
        EXPECT_FALSE(window.running);
        EXPECT_TRUE(boxes.empty());
        // The whole record is compared, unfiltered: nothing else may be called on the services
        // before the refusal.
        const std::vector<std::string> start = {"initPhysics", "initAudio", "initManagedApi", "openLibrary"};
        EXPECT_EQ(refusing.calls, start);
        const std::string log = readFile(GX::Debug::logFilePath);
        // One search for the joined text demands that these lines follow one another with nothing
        // in between.
        EXPECT_NE(log.find("Initializing physics...\nInitializing audio...\nInitializing navigation...\n"
                           "Initializing managed API...\n" +
                           separator + "\nManaged API initialization failed; stopping window initialization\n"),
                  std::string::npos);
        // No frame runs; the shutdown follows at once.
        window.run(nullptr);
        // After a failed init the loop body is skipped, but run still releases what had been
        // started.
        EXPECT_EQ(refusing.count("Update"), 0);
        EXPECT_EQ(refusing.count("closeLibrary"), 1);
        // The refusing services end with this block, so the fixture's must be back in place before
        // it closes.
        GX::RuntimeServices::set(&services);
    }

    GX::Window window;
    ASSERT_TRUE(window.init("Window test", 160, 120, SDL_WINDOW_HIDDEN));
    EXPECT_NE(GX::Renderer::projectSettings, nullptr);
    using R = GX::Renderer;
    int program = 0;
    for (gfx::ProgramHandle handle :
         {R::programs.shadowCaster, R::programs.renderable, R::programs.simple, R::programs.simpleTexture,
          R::programs.treeBillboard, R::programs.treeCapture, R::programs.treeBillboardLight, R::programs.billboard,
          R::programs.combine, R::programs.final, R::programs.backBuffer, R::programs.fxaa, R::programs.presentation,
          R::programs.bloom, R::programs.reflection, R::programs.environmentFilter, R::programs.skybox,
          R::programs.deferredLight})
        EXPECT_TRUE(gfx::isValid(handle)) << "program " << program++;
    for (const auto& uniform : R::builtinUniforms())
        EXPECT_TRUE(gfx::isValid(R::getUniform(uniform.name))) << uniform.name;
    EXPECT_TRUE(gfx::isValid(GX::Renderer::backBuffer.frameBuffer)) << "a running game draws through its back buffer";
    ASSERT_NE(GX::Renderer::defaultShader, nullptr);
    EXPECT_EQ(GX::Renderer::defaultShader->getLocation() + GX::Renderer::defaultShader->getName(),
              "system/shaders/DefaultShader");
    ASSERT_NE(GX::Renderer::defaultMaterial, nullptr);
    EXPECT_EQ(GX::Renderer::defaultMaterial->shader, GX::Renderer::defaultShader);
    ASSERT_NE(GX::Renderer::defaultDeferredMaterial, nullptr);
    EXPECT_EQ(GX::Renderer::defaultDeferredMaterial->location, "system/materials/2/");
    // 20 bytes are five 4-byte floats: three for the position (12) and two for the texture
    // coordinates (8).
    EXPECT_EQ(GX::Renderer::layouts.positionTexCoord.getStride(), 20);
    EXPECT_EQ(GX::Renderer::layouts.mesh.getStride(), 100);
    EXPECT_EQ(runFrames(window, 2), 2);
    // These were set before the frames ran, so finding them empty now shows that the shutdown
    // inside run gave them up.
    EXPECT_EQ(GX::Renderer::defaultMaterial, nullptr);
    EXPECT_FALSE(gfx::isValid(GX::Renderer::backBuffer.frameBuffer));
    const std::string log = readFile(GX::Debug::logFilePath);
    EXPECT_NE(log.find("Renderer::createResources - Completed"), std::string::npos);
    EXPECT_NE(log.find("Occlusion culling near clip plane set to 0.1"), std::string::npos);
}

TEST_F(WindowTest, TheWindowReachesTheRendererAndAssetsOnlyThroughItsServices)
{
    // Stands in for the renderer and the assets, recording the calls instead of doing the work. A
    // renderer started around the services would show in Renderer::initialized.
    RendererSeamServices seams;
    GX::RuntimeServices::set(&seams);
    GX::Window window;
    ASSERT_TRUE(window.init("Window test", 160, 120, SDL_WINDOW_HIDDEN));
    EXPECT_FALSE(GX::Renderer::initialized) << "the window starts no renderer of its own";
    EXPECT_EQ(seams.calls, (std::vector<std::string>{"initAssets", "initRenderer"}));

    // Drops the two start-up calls, so that the record below holds just the frames and the
    // shutdown.
    seams.calls.clear();
    int frames = 0;
    window.run([&]() {
        // The callback enters itself in the same record, which fixes its place in the frame: after
        // renderFrame.
        seams.calls.push_back("afterRender");
        if (++frames == 2)
            window.running = false;
    });
    const std::vector<std::string> frame = {"updateAudio", "navigation runtime", "Update", "renderFrame",
                                            "afterRender"};
    const std::vector<std::string> shutdown = {"OnApplicationQuit", "releaseAudio",   "shutdownPhysics",
                                               "clearNavigation",   "unloadAssets",   "shutdownRenderer",
                                               "destroyManagedObjects", "closeLibrary"};
    // wanted holds the names to keep, 13 in all; expected is the sequence itself: the frame's five
    // calls twice and then the shutdown's eight, 18 entries.
    std::vector<std::string> wanted = frame;
    wanted.insert(wanted.end(), shutdown.begin(), shutdown.end());
    std::vector<std::string> expected = frame;
    expected.insert(expected.end(), frame.begin(), frame.end());
    expected.insert(expected.end(), shutdown.begin(), shutdown.end());
    EXPECT_EQ(seams.only(wanted), expected);
    EXPECT_FALSE(GX::Renderer::initialized);
}

namespace
{
    // Physics and audio that log while they start, as the real ones do, from
    // whichever thread starts them; every recorded call is guarded.
    class LoggingStartServices : public RendererSeamServices
    {
    public:
        std::mutex mutex;
        std::vector<std::string> errors;
        bool runsBeforePrograms = false;  // whether initRenderer runs the work offered to it

        // Physics and audio may start on another thread while the renderer's calls are being
        // recorded here, so the list must not be appended to without the lock.
        void record(const std::string& call)
        {
            std::lock_guard<std::mutex> lock(mutex);
            calls.push_back(call);
        }
        void initAssets() override { record("initAssets"); }
        bool initRenderer(SDL_Window* window, SDL_GLContext, const std::function<void()>& beforePrograms) override
        {
            // A missing window is recorded under a different name, so the comparison of the calls
            // fails and says why.
            record(window ? "initRenderer" : "initRenderer without a window");
            GX::Debug::log("Renderer step", GX::Debug::Info, true);
            // The work offered may be empty, and calling an empty std::function throws, hence the
            // second condition. The call is recorded before the work runs, so initRenderer
            // precedes initManagedApi in both modes.
            if (runsBeforePrograms && beforePrograms)
                beforePrograms();
            return rendererStarts;
        }
        void initPhysics() override
        {
            record("initPhysics");
            // Two lines of different types from one step: the test can then see that they stay
            // together under the physics heading.
            GX::Debug::log("Physics step", GX::Debug::Warning, true);
            GX::Debug::log("Physics done", GX::Debug::Success, true);
        }
        void initAudio() override
        {
            record("initAudio");
            // Logged as an error so that it must reach the error listener too; a line that lost
            // its type on the way would be absent there.
            GX::Debug::log("Error: no sound device", GX::Debug::Error, true);
        }
        void initManagedApi() override
        {
            record("initManagedApi");
            GX::Debug::log("Managed step", GX::Debug::Info, true);
        }
        bool openLibrary() override
        {
            record("openLibrary");
            return libraryOpens;
        }
        void releaseAudio() override
        {
            record("releaseAudio");
            // This line and the one in shutdownPhysics let a test tell whether stopping the
            // services left a trace in the log.
            GX::Debug::log("Audio released", GX::Debug::Info, true);
        }
        void shutdownPhysics() override
        {
            record("shutdownPhysics");
            GX::Debug::log("Physics shut down", GX::Debug::Info, true);
        }
    };
}

// Physics and audio start while SDL and the renderer do, the managed runtime
// while the renderer's compiler sets itself up (when the renderer offers the
// moment); their lines (types kept) are logged after the renderer's, each
// after its own heading, the same either way.
TEST_F(WindowTest, PhysicsAudioAndManagedLinesKeepTheirPlaceInTheStartupLog)
{
    for (bool ahead : {false, true})
    {
        SCOPED_TRACE(ahead ? "managed runtime started within the renderer's start" : "started after it");
        LoggingStartServices seams;
        // Refusing the library ends init right after the managed runtime's lines, so no renderer
        // frame or project is needed.
        seams.libraryOpens = false;
        seams.runsBeforePrograms = ahead;
        GX::RuntimeServices::set(&seams);
        // Refers to this round's services, so it is taken away again at the end of the round.
        GX::Debug::errorListener = [&seams](std::string line) { seams.errors.push_back(line); };
        GX::Engine::getSingleton()->assetsPath = GX::IO::getExecutableDir();
        GX::Window window;
        EXPECT_FALSE(window.init("Window test", 160, 120, SDL_WINDOW_HIDDEN));
        const std::string log = readFile(GX::Debug::logFilePath);
        EXPECT_NE(log.find("SDL window created successfully\nRenderer step\nInitializing physics...\nPhysics step\n"
                           "Physics done\nInitializing audio...\nError: no sound device\nInitializing navigation...\n"
                           "Initializing managed API...\nManaged step\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(seams.errors, (std::vector<std::string>{"Error: no sound device",
                                                          "Managed API initialization failed; stopping window "
                                                          "initialization"}));
        // Physics and audio may run beside the renderer, so their place among the calls is not
        // fixed; only the number is checked. The order is tested below for the three calls that
        // have one.
        EXPECT_EQ(seams.only({"initPhysics", "initAudio", "initManagedApi", "openLibrary"}).size(), 4u);
        EXPECT_EQ(seams.count("initManagedApi"), 1);
        const std::vector<std::string> started = seams.only({"initRenderer", "initManagedApi", "openLibrary"});
        EXPECT_EQ(started, (std::vector<std::string>{"initRenderer", "initManagedApi", "openLibrary"}));
        window.run(nullptr);
        EXPECT_EQ(seams.count("releaseAudio"), 1);
        EXPECT_EQ(seams.count("shutdownPhysics"), 1);
        GX::Debug::errorListener = nullptr;
    }
}

// A start-up that fails after physics and audio were started ahead stops them
// again and logs none of their lines: the log reads as if they never started.
TEST_F(WindowTest, AFailedStartStopsPhysicsAndAudioStartedAheadUnlogged)
{
    LoggingStartServices seams;
    // initRenderer still records itself and logs "Renderer step" before it returns false, so the
    // failure comes when physics and audio are already under way.
    seams.rendererStarts = false;
    GX::RuntimeServices::set(&seams);
    GX::Engine::getSingleton()->assetsPath = GX::IO::getExecutableDir();
    GX::Window window;
    EXPECT_FALSE(window.init("Window test", 160, 120, SDL_WINDOW_HIDDEN));
    ASSERT_EQ(boxes.size(), 1u);
    const std::string log = readFile(GX::Debug::logFilePath);
    EXPECT_NE(log.find("Renderer step\nRenderer initialization failed."), std::string::npos) << log;
    // Covers the lines of starting and those of stopping: the services log both, and neither may
    // reach the file.
    for (const char* line : {"Initializing physics...", "Physics step", "Error: no sound device", "Audio released",
                             "Physics shut down"})
        EXPECT_EQ(log.find(line), std::string::npos) << line;
    // run is not called in this test, so the two stops have to come from init itself.
    EXPECT_EQ(seams.only({"initPhysics", "initAudio", "releaseAudio", "shutdownPhysics"}),
              (std::vector<std::string>{"initPhysics", "initAudio", "releaseAudio", "shutdownPhysics"}));
}

TEST_F(WindowTest, ARendererThatDoesNotStartShowsTheStartupBox)
{
    RendererSeamServices seams;
    seams.rendererStarts = false;
    GX::RuntimeServices::set(&seams);
    GX::Window window;
    EXPECT_FALSE(window.init("Window test", 160, 120, SDL_WINDOW_HIDDEN));
    EXPECT_FALSE(window.running);
    EXPECT_EQ(window.sdlWindow, nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Norva Engine - startup failed|Renderer initialization failed. See the startup log for "
                        "details.\n\nLog: " +
                            GX::Debug::logFilePath);
    // The full record: without a project nothing else was started, and a renderer that did not
    // start is not shut down either.
    EXPECT_EQ(seams.calls, (std::vector<std::string>{"initAssets", "initRenderer"}));
}

namespace
{
    // A pacing for the loop tests: taps kept apart or not, a rest after the first frame.
    struct TestPacing : GX::FramePacing
    {
        bool apart = false;
        // Milliseconds to rest after the first frame; 0 goes straight on to the next.
        std::uint32_t rest = 0;
        // What each frame was told about its events, in frame order, for the checks after the
        // loop.
        std::vector<GX::FrameEvents> seen;
        bool keepsTapsApart() override { return apart; }
        std::uint32_t restAfterFrame(const GX::FrameEvents& events) override
        {
            // Recorded before the size is tested, so a size of 1 means the first frame; every
            // later frame rests 0.
            seen.push_back(events);
            return seen.size() == 1 ? rest : 0;
        }
    };

    // Only the type and the scancode are set; the other fields stay zero.
    SDL_Event keyEvent(Uint32 type, SDL_Scancode code)
    {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = code;
        return e;
    }
}

// A Return pressed and released between two frames: the Player's loop (the
// default pacing) hands both to one frame, whose input keeps the tap; a pacing
// that keeps taps apart hands the release to the next frame.
TEST_F(WindowTest, APacingThatKeepsTapsApartHandsAPressAndItsReleaseToTwoFrames)
{
    for (const bool apart : {false, true})
    {
        GX::Window window;
        ASSERT_TRUE(window.init("Window test", 200, 100, SDL_WINDOW_HIDDEN));
        TestPacing pacing;
        pacing.apart = apart;
        // The loop keeps using this local object until the pacing is reset, so the reset has to
        // come before the end of the round.
        GX::FramePacing::set(&pacing);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // Both events are in the queue before the first frame starts, which makes the tap shorter
        // than a frame.
        for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)})
        {
            SDL_Event e = keyEvent(type, SDL_SCANCODE_RETURN);
            SDL_PushEvent(&e);
        }
        std::vector<std::string> frames;
        // Kept together, frame 1 reads "down up" and the others "-". Kept apart, frame 1 reads
        // "down" and frame 2 "- up". The third frame shows that neither state lasts longer than
        // one frame.
        runFrames(window, 3, [&](int) {
            frames.push_back(std::string(GX::InputManager::getKeyDown(SDL_SCANCODE_RETURN) ? "down" : "-") +
                             (GX::InputManager::getKeyUp(SDL_SCANCODE_RETURN) ? " up" : ""));
        });
        GX::FramePacing::set(nullptr);
        if (apart)
            EXPECT_EQ(frames, (std::vector<std::string>{"down", "- up", "-"}));
        else
            EXPECT_EQ(frames, (std::vector<std::string>{"down up", "-", "-"}));
        ASSERT_GE(pacing.seen.size(), 2u);
        EXPECT_EQ(pacing.seen[0].input, apart ? 1 : 2);
        // Tells the pacing that an event was held back: true only when the release is still to
        // come in the next frame.
        EXPECT_EQ(pacing.seen[0].waiting, apart);
    }
}

// A resting loop waits for the next event: a wake posted from another thread
// ends the wait long before its time-out, and the frame after it runs.
TEST_F(WindowTest, ARestingLoopWaitsUntilAWakeFromAnotherThread)
{
    GX::Window window;
    ASSERT_TRUE(window.init("Window test", 200, 100, SDL_WINDOW_HIDDEN));
    TestPacing pacing;
    // One minute, far above the 30 seconds allowed below, so waking by the time-out cannot pass
    // for waking by the event.
    pacing.rest = 60000;
    GX::FramePacing::set(&pacing);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    std::thread waker;
    // Taken before the loop, and so before the thread's 200 ms begin; the measured time cannot be
    // shorter than 0.2 s if the wake ended the rest.
    const auto start = std::chrono::steady_clock::now();
    auto woken = start;
    runFrames(window, 3, [&](int frame) {
        // Started from within frame 1, before the loop goes to rest, so the wake comes from
        // outside while the loop's own thread is waiting.
        if (frame == 1)
            waker = std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                GX::FramePacing::wake();
            });
        else if (frame == 2)
            woken = std::chrono::steady_clock::now();
    });
    // A std::thread that is still joinable when destroyed ends the program, so it is joined before
    // the checks, which may return early.
    waker.join();
    GX::FramePacing::set(nullptr);
    const double waited = std::chrono::duration<double>(woken - start).count();
    EXPECT_GE(waited, 0.2) << "the second frame waited for the wake";
    EXPECT_LT(waited, 30.0) << "and not for the rest's time-out";
    ASSERT_GE(pacing.seen.size(), 2u);
    EXPECT_EQ(pacing.seen[1].total, 1) << "the wake is the second frame's only event";
    // The wake counts as an event but not as input, so a pacing can tell it from a key or the
    // mouse.
    EXPECT_EQ(pacing.seen[1].input, 0);
}
