#include <cstdlib>

#include <imgui.h>

#include <gfx/gfx.h>
#include <gfx/imgui_impl_gfx.h>
#include <platform/FileDialog.h>

#include "Application/EngineServices.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Shell/EditorStart.h"
#include "Shell/FileDialog.h"
#include "Shell/MainWindow.h"
#include "Shell/ProjectSelector.h"
#include "Shell/StartupScreen.h"

// The Editor's entry: the project selector, then (once a project is chosen)
// the main window. With "/d" as argument 1 the log goes to the terminal's
// standard error as well; otherwise the standard streams go to /dev/null.
// Returns 1 when the selector's window could not start, else 0.
// NORVA_EDITOR_QUIT_FRAMES=n closes the selector after n frames (unattended runs).
int main(int argc, char** argv)
{
    if (GX::EditorStart::wantsConsole(argc, argv))
        GX::Debug::mirrorToStandardError = true;
    else
        GX::EditorStart::hideConsole();

    GX::Application::installServices();
    // File and folder dialogs are the Editor's own, drawn over its window.
    GX::FileDialog::presentFrame = [](ImDrawData* drawData) {
        if (drawData && drawData->Valid)
            ImGui_ImplGfx_RenderDrawData(drawData);
        gfx::frame(false);
    };
    platform::setFileDialogHandler(&GX::FileDialog::runModal);
    // Neither window is destroyed before the process ends: each run's shutdown
    // has already released the engine.
    auto* selector = new GX::ProjectSelector();
    if (const char* frames = std::getenv("NORVA_EDITOR_QUIT_FRAMES"))
        selector->quitAfterFrames = std::atoi(frames);
    const bool noProject = selector->start();
    if (noProject)
        return GX::EditorStart::exitCode(selector->windowStarted);

    // The main window, with the start-up screen shown while it loads.
    GX::Debug::log("Project opened: " + GX::Engine::getSingleton()->rootPath, GX::Debug::Info, true);
    auto* startup = new GX::StartupScreen();
    auto* window = new GX::MainWindow();
    window->hooks.showStartupScreen = [startup](const std::string& status) { startup->show(status); };
    window->hooks.startupScreenHasWindow = [startup] { return startup->windowCreated; };
    window->hooks.maximiseWhenShown = [startup] { return startup->maximiseWhenShown; };
    window->hooks.closeStartupScreen = [startup] { startup->close(); };
    return window->start() ? 0 : 1;
}
