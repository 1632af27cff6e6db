#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <imgui.h>

#include <gfx/gfx.h>
#include <gfx/imgui_impl_gfx.h>
#include <platform/FileDialog.h>
#include <platform/System.h>
#include <platform/X11Setup.h>

#include "Application/EngineServices.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Shell/EditorPacing.h"
#include "Shell/EditorStart.h"
#include "Shell/FileDialog.h"
#include "Shell/MainWindow.h"
#include "Build/SolutionWorker.h"
#include "Shell/ProjectSelector.h"
#include "Shell/StartupScreen.h"
#include "Renderer/RenderTexture.h"
#include "Widgets/UiReport.h"
#include "Windows/SceneWindow.h"

// The Editor's entry: the project selector, then (once a project is chosen)
// the main window. With "/d" as argument 1 the log goes to the terminal's
// standard error as well; otherwise the standard streams go to /dev/null.
// Returns 1 when the selector's window could not start, else 0.
// Unattended runs: NORVA_EDITOR_QUIT_FRAMES=n closes the selector after n
// frames; NORVA_EDITOR_OPEN_PROJECT=<folder> opens that project from the
// selector's list on its second frame (listed first when missing);
// NORVA_EDITOR_SCREENSHOT=<file.png> saves the main window's back buffer after
// NORVA_EDITOR_FRAMES (default 60) frames past the first scene (and
// NORVA_EDITOR_SCENE_SCREENSHOT=<file.png> the scene view's picture), and
// NORVA_EDITOR_QUIT=1 closes the main window two frames after that;
// NORVA_EDITOR_UI_REPORT=<file> describes the main window's interface after
// each frame (GX::UiReport), for tests that drive the Editor through X;
// NORVA_EDITOR_FRAME_DELAY_MS=<ms> pauses after each frame (slow frames on purpose).
int main(int argc, char** argv)
{
    // Before any X client: SDL's, the start-up screen's and the bake's progress window run on threads of their own.
    platform::setUpX11();
    // Scene loads free and allocate the same large render targets again.
    platform::keepFreedMemory();
    if (GX::EditorStart::wantsConsole(argc, argv))
        GX::Debug::mirrorToStandardError = true;
    else
        GX::EditorStart::hideConsole();

    GX::Application::installServices();
    // Taps kept a frame apart; an Editor with nothing to show rests until input.
    GX::EditorPacing::install();
    GX::UiReport::startFromEnvironment();
    // File and folder dialogs are the Editor's own, drawn over its window.
    GX::FileDialog::presentFrame = [](ImDrawData* drawData) {
        if (drawData && drawData->Valid)
            ImGui_ImplGfx_RenderDrawData(drawData);
        gfx::frame(false);
    };
    platform::setFileDialogHandler(&GX::FileDialog::runModal);
    // Neither window is destroyed before the process ends: each run's shutdown
    // has already released the engine.
    // The C# solution and project files for an external IDE; the Editor compiles the scripts when the project loads.
    GX::ProjectSelector::createSolution = [](const std::string& path, const std::string& name) {
        const std::string folder = path.empty() || path.back() == '/' ? path : path + "/";
        GX::SolutionWorker().CreateSolution(folder, name,
                                            GX::SolutionWorker::scriptEntries(GX::Engine::getSingleton()->assetsPath));
    };
    auto* selector = new GX::ProjectSelector();
    if (const char* frames = std::getenv("NORVA_EDITOR_QUIT_FRAMES"))
        selector->quitAfterFrames = std::atoi(frames);
    if (const char* project = std::getenv("NORVA_EDITOR_OPEN_PROJECT"))
        selector->openOnStart = project;
    const bool noProject = selector->start();
    if (noProject)
        return GX::EditorStart::exitCode(selector->windowStarted);

    // The main window, with the start-up screen shown while it loads.
    GX::Debug::log("Project opened: " + GX::Engine::getSingleton()->rootPath, GX::Debug::Info, true);
    auto* startup = new GX::StartupScreen();
    auto* window = new GX::MainWindow();
    window->hooks.showStartupScreen = [startup](const std::string& status) {
        startup->show(status);
        startup->maximiseWhenShown = true;
    };
    window->hooks.startupScreenHasWindow = [startup] { return startup->windowCreated; };
    window->hooks.maximiseWhenShown = [startup] { return startup->maximiseWhenShown; };
    window->hooks.closeStartupScreen = [startup] { startup->close(); };
    const char* screenshotText = std::getenv("NORVA_EDITOR_SCREENSHOT");
    const std::string screenshot = screenshotText ? screenshotText : "";
    const char* framesText = std::getenv("NORVA_EDITOR_FRAMES");
    const int shotFrame = std::max(3, framesText && *framesText ? std::atoi(framesText) : 60);
    const char* quitText = std::getenv("NORVA_EDITOR_QUIT");
    const bool quitWhenDone = quitText && *quitText && std::string(quitText) != "0";
    const char* sceneShotText = std::getenv("NORVA_EDITOR_SCENE_SCREENSHOT");
    const std::string sceneShot = sceneShotText ? sceneShotText : "";
    // Slow frames on purpose (tests of input that arrives while a frame is drawn): a pause after each frame.
    const char* delayText = std::getenv("NORVA_EDITOR_FRAME_DELAY_MS");
    const int frameDelay = delayText ? std::clamp(std::atoi(delayText), 0, 5000) : 0;
    if (frameDelay > 0)
        window->hooks.afterFrame = [frameDelay](int) {
            std::this_thread::sleep_for(std::chrono::milliseconds(frameDelay));
        };
    if (!screenshot.empty() || !sceneShot.empty() || quitWhenDone)
    {
        // The frames counted are drawn whether or not anything changes.
        auto drawn = std::make_shared<int>(0);
        window->hooks.keepDrawing = [drawn, shotFrame] { return *drawn < shotFrame + 2; };
        window->hooks.afterFrame = [window, screenshot, sceneShot, shotFrame, quitWhenDone, drawn,
                                    delayed = window->hooks.afterFrame](int frame) {
            if (delayed)
                delayed(frame);
            *drawn = frame;
            if (!screenshot.empty() && frame == shotFrame)
                gfx::requestScreenShot(gfx::FrameBufferHandle{}, screenshot.c_str());
            GX::SceneWindow* view = window->sceneView.get();
            if (!sceneShot.empty() && frame == shotFrame && view && view->renderTexture &&
                view->renderTexture->isValid())
                gfx::requestScreenShot(view->renderTexture->frameBuffer, sceneShot.c_str());
            if (quitWhenDone && frame == shotFrame + 2)
            {
                GX::Debug::log("Editor: closing after " + std::to_string(frame) + " frames", GX::Debug::Info, true);
                window->running = false;
            }
        };
    }
    return window->start() ? 0 : 1;
}
