/*
 * Runs the window in which a project is chosen or created, from behind a startup screen until the
 * user is done. `start` puts up the screen, creates its own window hidden, loads the recent
 * projects and stays in `run`, while `onUI`, registered with the renderer, draws and `afterFrame`
 * counts frames. The second frame swaps the startup screen for the window. A project call that
 * returned 0, an accepted exit or a reached frame limit sets `running` to false; the last two also
 * set `closedByUser`.
 */
#include "Shell/ProjectSelector.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <platform/FileDialog.h>

#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Renderer/Camera.h"
#include "Renderer/Renderer.h"
#include "Shell/EditorPacing.h"
#include "Shell/MainWindow.h"
#include "Shell/StartupScreen.h"
#include "UI/ImGuiWidgets.h"

namespace GX
{
    namespace
    {
        const ImVec4 linkIdle(1.0f, 1.0f, 1.0f, 1.0f);
        const ImVec4 linkHover(0.8f, 0.8f, 0.8f, 1.0f);

        // A text link at `at` with its hover area up to `to`; true when clicked this frame.
        bool link(const char* text, ImVec2 at, ImVec2 to, ImVec4& colour)
        {
            // The same coordinates serve as a window position here and as a screen rectangle in
            // the hover test below; the two agree only because `onUI` pins its window to (0, 0).
            ImGui::SetCursorPos(at);
            ImGui::TextColored(colour, "%s", text);
            const bool hovered = ImGui::IsMouseHoveringRect(at, to, false);
            // Takes effect on the next call, since the text is already drawn; the caller must keep
            // `colour` between frames.
            colour = hovered ? linkHover : linkIdle;
            return hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
        }

        // A null font pushes the current one again, so that the PopFont that follows still has its
        // push.
        void pushFont(ImFont* font)
        {
            ImGui::PushFont(font ? font : ImGui::GetFont());
        }
    }

    bool ProjectSelector::start()
    {
        startupScreen = new StartupScreen();
        startupScreen->show("Starting project selector...");
        Engine* engine = Engine::getSingleton();
        engine->isRuntime = false;
        startupScreen->maximiseWhenShown = false;
        // With a startup screen up, the window starts hidden and `afterFrame` reveals it; without
        // one it must be visible from the start, as `afterFrame` then returns before showing
        // anything.
        const bool screenShown = startupScreen->windowCreated;

        // Stays true when `init` fails; `windowStarted` tells that case apart.
        bool result = true;
        frameCount = 0;
        windowStarted = init("Norva Engine - Select Project", 800, 465,
                             screenShown ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
        if (windowStarted)
        {
            versionText = "version " + IO::getExecutableVersion();
            regularFont = MainWindow::loadEditorFont(15.0f);
            largeFont = MainWindow::loadEditorFont(25.0f);
            loadProjectList();
            Debug::log("Project selector: loaded " + std::to_string(recentProjects.projects.size()) +
                           " recent projects",
                       Debug::Info, true);
            // Row i of the display list stands for entry i of `recentProjects.projects`; `onUI`
            // uses the clicked row as an index into the latter.
            displayList.clear();
            for (const SProject& project : recentProjects.projects)
                displayList.emplace_back(project.name, project.path);

            GameObject* cameraObject = engine->createGameObject();
            cameraObject->addComponent(new Camera());
            Renderer::setUICallback([this]() { onUI(); });
            // Every frame until the window shows (and in a run closing after a count of frames); then it rests.
            EditorPacing::instance().busy = [this] {
                const bool hidden = sdlWindow && (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_HIDDEN);
                return frameCount < 3 || hidden || quitAfterFrames > 0;
            };
            result = run([this]() { afterFrame(); });
            // The function holds `this`, so it must not stay registered once the loop has ended.
            EditorPacing::instance().busy = nullptr;
        }
        displayList.clear();
        // Still set when the loop ended before the second frame, or when the screen's window was
        // not created, as `afterFrame` then leaves the object alone.
        if (startupScreen)
        {
            startupScreen->close();
            delete startupScreen;
            startupScreen = nullptr;
        }
        return result;
    }

    void ProjectSelector::afterFrame()
    {
        // Counted before the tests, so the first call sees 1; with `quitAfterFrames` at 5 the
        // fifth call ends the loop, and 0 turns the limit off.
        ++frameCount;
        if (quitAfterFrames > 0 && frameCount >= quitAfterFrames)
        {
            Debug::log("Project selector: closing after " + std::to_string(frameCount) + " frames", Debug::Info, true);
            closedByUser = true;
            running = false;
        }
        if (frameCount == 2 && !openOnStart.empty() && openListedProject(openOnStart) == 0)
            running = false;
        // The window is revealed on the second frame, once frames have gone by while it was
        // hidden; `frameCount < 3` in the busy function keeps them coming until then.
        if (frameCount != 2 || !startupScreen || !startupScreen->windowCreated)
            return;
        if (startupScreen->maximiseWhenShown)
            SDL_MaximizeWindow(sdlWindow);
        // The window appears before the startup screen goes, so there is no moment with neither on
        // the desktop; `close` waits for the screen's thread.
        SDL_ShowWindow(sdlWindow);
        SDL_RaiseWindow(sdlWindow);
        startupScreen->close();
        delete startupScreen;
        startupScreen = nullptr;
        Debug::log("Project selector: shown", Debug::Info, true);
    }

    void ProjectSelector::onUI()
    {
        static ImVec4 newColour(0.1f, 0.1f, 0.1f, 1.0f);
        static ImVec4 openColour(0.1f, 0.1f, 0.1f, 1.0f);

        ImGuiStyle& style = ImGui::GetStyle();
        // The whole style is put back on the last line, so a return in between would leak these
        // settings into whatever is drawn afterwards.
        const ImGuiStyle saved = style;
        style.WindowPadding = ImVec2(0.0f, 0.0f);
        style.WindowRounding = 0.0f;
        style.WindowBorderSize = 0.0f;
        style.FramePadding = ImVec2(0.0f, 0.0f);
        style.FrameRounding = 0.0f;
        style.GrabRounding = 0.0f;
        style.Colors[ImGuiCol_Text] = ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
        style.Colors[ImGuiCol_WindowBg] = ImVec4(0.17f, 0.17f, 0.17f, 1.0f);
        style.Colors[ImGuiCol_FrameBg] = ImVec4(0.13f, 0.13f, 0.13f, 1.0f);
        style.Colors[ImGuiCol_Button] = style.Colors[ImGuiCol_Header] = ImVec4(0.3f, 0.3f, 0.3f, 1.0f);
        style.Colors[ImGuiCol_ButtonHovered] = style.Colors[ImGuiCol_HeaderHovered] = ImVec4(0.4f, 0.4f, 0.4f, 1.0f);
        style.Colors[ImGuiCol_ButtonActive] = style.Colors[ImGuiCol_HeaderActive] = ImVec4(0.35f, 0.35f, 0.35f, 1.0f);

        if (sdlWindow)
            SDL_GetWindowSize(sdlWindow, &width, &height);
        else
        {
            width = int(ImGui::GetIO().DisplaySize.x);
            height = int(ImGui::GetIO().DisplaySize.y);
        }
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(float(width), float(height)), ImGuiCond_Always);
        ImGui::Begin("project_selector", nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_NoBringToFrontOnFocus);
        const float w = float(width);
        const float h = float(height);

        // Both branches must leave exactly one font pushed, the regular one, for the code after
        // them to swap or pop.
        if (page == 0)
        {
            pushFont(largeFont);
            ImGui::SetCursorPos(ImVec2(10.0f, 23.0f));
            ImGui::TextColored(ImVec4(1.0f, 1.0f, 1.0f, 1.0f), "PROJECTS");
            ImGui::PopFont();
            pushFont(regularFont);
            if (link("NEW", ImVec2(w - 120.0f, 28.0f), ImVec2(w - 90.0f, 43.0f), newColour))
                page = 1;
        }
        else
            pushFont(regularFont);

        // Tested again because NEW may just have changed `page`; the create page is then drawn in
        // this same frame.
        if (page == 0)
        {
            if (link("OPEN", ImVec2(w - 60.0f, 28.0f), ImVec2(w - 25.0f, 43.0f), openColour) && onOpenProject() == 0)
                running = false;

            ImGui::SetCursorPos(ImVec2(0.0f, 70.0f));
            ImGui::PushItemWidth(w);
            // The callback only notes the row; the widget is still using the list here, so the
            // removal waits until the window has ended.
            const bool clicked =
                ImGui::TwoLineSelectableList(displayList, [this](int index) { entryToRemove = index; });
            ImGui::PopItemWidth();
            const int selected = ImGui::twoLineListSelection;
            // The selection is kept outside this class, so it is checked against the project list
            // before it serves as an index.
            if (clicked && selected >= 0 && selected < int(recentProjects.projects.size()) &&
                openProject(recentProjects.projects[std::size_t(selected)]) == 0)
                running = false;

            ImGui::SetCursorPos(ImVec2(w - 80.0f, h - 26.0f));
            ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(25.0f, 2.0f));
            if (ImGui::Button("Exit") && onClose())
            {
                closedByUser = true;
                running = false;
            }
            ImGui::PopStyleVar();
            ImGui::SetCursorPos(ImVec2(10.0f, h - 25.0f));
            ImGui::TextUnformatted(versionText.c_str());
        }
        else
        {
            // The form is centred on this: at 800 wide, half is 400, the fields start at 300, the
            // 170-wide path field ends at 470 where the "..." button begins, and that button ends
            // at 500, level with the name field.
            const float half = float(width / 2);
            ImGui::PopFont();
            pushFont(largeFont);
            ImGui::SetCursorPos(ImVec2(half - 115.0f, 70.0f));
            ImGui::TextColored(ImVec4(1.0f, 1.0f, 1.0f, 1.0f), "CREATE NEW PROJECT");
            ImGui::PopFont();
            pushFont(regularFont);

            ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(3.0f, 3.0f));
            ImGui::SetCursorPos(ImVec2(half - 100.0f, 120.0f));
            ImGui::TextUnformatted("Project name");
            ImGui::SetCursorPos(ImVec2(half - 100.0f, 140.0f));
            ImGui::PushItemWidth(200.0f);
            ImGui::InputText("##project_name", &projectName);
            ImGui::PopItemWidth();
            ImGui::SetCursorPos(ImVec2(half - 100.0f, 170.0f));
            ImGui::TextUnformatted("Project location");
            ImGui::SetCursorPos(ImVec2(half - 100.0f, 190.0f));
            ImGui::PushItemWidth(170.0f);
            ImGui::InputText("##project_path", &projectLocation);
            ImGui::PopItemWidth();
            ImGui::PopStyleVar();

            ImGui::SetCursorPos(ImVec2(half + 70.0f, 190.0f));
            if (ImGui::Button("...", ImVec2(30.0f, 21.0f)))
            {
                platform::FileDialogRequest request;
                request.kind = platform::FileDialogKind::Folder;
                request.title = "Project location";
                request.owner = sdlWindow;
                const platform::FileDialogResult choice = platform::showFileDialog(request);
                if (choice.chosen)
                {
                    std::string folder = normalisePath(choice.path);
                    // A picked folder is stored with a closing slash, so "/home/work" becomes
                    // "/home/work/"; emptiness is tested first because `back` on an empty string
                    // is undefined.
                    if (folder.empty() || folder.back() != '/')
                        folder += '/';
                    projectLocation = folder;
                }
            }
            ImGui::SetCursorPos(ImVec2(half - 100.0f, 225.0f));
            if (ImGui::Button("Back", ImVec2(80.0f, 20.0f)))
                page = 0;
            ImGui::SetCursorPos(ImVec2(half + 20.0f, 225.0f));
            // A result other than 0 keeps the page up for another try.
            if (ImGui::Button("Create", ImVec2(80.0f, 20.0f)) && createProject(projectName, projectLocation) == 0)
                running = false;
        }
        ImGui::PopFont();
        ImGui::End();

        if (entryToRemove >= 0)
        {
            removeEntry(entryToRemove);
            entryToRemove = -1;
        }
        style = saved;
    }
}
