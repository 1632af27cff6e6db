#include "Shell/MainWindow.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "Components/Transform.h"
#include "Core/IO.h"
#include "Dialogs/DialogProgress.h"
#include "Layout/PanelLayout.h"
#include "Shell/HookCalls.h"
#include "Shell/Toast.h"
#include "Widgets/PropertyEditor.h"
#include "Windows/HierarchyWindow.h"

namespace GX
{
    const char* const MainWindow::assetBrowserWindowName = "\xEE\x80\x80 Asset Browser###Assets";

    namespace
    {
        constexpr float hostTop = 58.0f;

        // A docked panel that its subsystem has not filled yet: an empty titled window.
        void emptyPanel(const char* name, bool* visible)
        {
            if (visible && !*visible)
                return;
            PanelLayout& layout = PanelLayout::main();
            layout.begin(name, visible);
            layout.end();
        }
    }

    void MainWindow::buildDefaultLayout(PanelLayout& layout, ImVec2 size)
    {
        using Side = PanelLayout::Side;
        layout.reset();
        auto [right, left] = layout.split(layout.getRoot(), Side::Right, 0.35f);
        auto [bottom, centre] = layout.split(left, Side::Down, 0.15f);
        auto [outer, inner] = layout.split(right, Side::Right, 0.55f);
        auto [outerLower, outerTop] = layout.split(outer, Side::Down, 0.40f);
        auto [outerBottom, outerMiddle] = layout.split(outerLower, Side::Down, 0.30f);
        auto [innerTop, innerBottom] = layout.split(inner, Side::Up, 0.50f);
        for (const char* name : {"Scene", "UI Editor", "Game"})
            layout.dock(name, centre);
        for (const char* name : {"Inspector", "Lighting", "Navigation"})
            layout.dock(name, outerTop);
        layout.dock("Terrain", outerMiddle);
        layout.dock("Preview", outerBottom);
        layout.dock("Hierarchy", innerTop);
        layout.dock(assetBrowserWindowName, innerBottom);
        layout.dock("Console", bottom);
        layout.layout(ImVec2(0.0f, hostTop), size);
    }

    ImVec2 MainWindow::displaySize() const
    {
        if (sdlWindow)
        {
            int width = 0, height = 0;
            SDL_GetWindowSize(sdlWindow, &width, &height);
            return ImVec2(float(width), float(height));
        }
        return ImGui::GetIO().DisplaySize;
    }

    bool MainWindow::draftInspectorToHandBack() const
    {
        return HookCalls::says(hooks.sceneViewFocused) && !HookCalls::says(hooks.prefabEditorFocused) && inspector &&
               inspector->name == "PrefabDraftInspector" && hooks.restoreObjectInspector;
    }

    void MainWindow::drawDockHost()
    {
        PanelLayout& layout = PanelLayout::main();
        const ImVec2 display = displaySize();
        const ImVec2 size(display.x, std::max(0.0f, display.y - hostTop));
        ImGui::SetNextWindowPos(ImVec2(0.0f, hostTop));
        ImGui::SetNextWindowSize(size);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
        bool open = true;
        ImGui::Begin("Main", &open,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
                         ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavFocus |
                         ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        ImGui::PopStyleVar(3);
        layout.registerSettingsHandler();
        if (!layout.hasLayout())
        {
            buildDefaultLayout(layout, size);
            const std::string path = layoutFilePath.empty() ? IO::getExecutableDir() + "imgui.ini" : layoutFilePath;
            if (IO::fileExists(path))
                ImGui::LoadIniSettingsFromDisk(path.c_str());
        }
        layout.layout(ImVec2(0.0f, hostTop), size);
        layout.drawHost();
        ImGui::End();
    }

    void MainWindow::drawInspector()
    {
        if (!inspectorVisible)
        {
            inspectorHovered = false;
            return;
        }
        PanelLayout& layout = PanelLayout::main();
        if (layout.begin("Inspector", &inspectorVisible, ImGuiWindowFlags_NoCollapse))
        {
            inspectorHovered = ImGui::IsMouseHoveringRect(ImGui::GetWindowPos(),
                                                          ImVec2(ImGui::GetWindowPos().x + ImGui::GetWindowWidth(),
                                                                 ImGui::GetWindowPos().y + ImGui::GetWindowHeight()));
            if (inspectorScrollRestore > -1.0f)
            {
                ImGui::SetScrollY(inspectorScrollRestore);
                inspectorScrollRestore = -1.0f;
            }
            if (inspector && ImGui::GetWindowWidth() >= 200.0f)
                inspector->update();
            inspectorScroll = ImGui::GetScrollY();
        }
        else
            inspectorHovered = false;
        layout.end();
    }

    void MainWindow::drawAnimationEditor()
    {
        if (!animationEditorVisible)
        {
            animationEditorFocused = false;
            return;
        }
        const ImVec2 display = displaySize();
        ImGui::SetNextWindowSize(ImVec2(640.0f, 480.0f), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSizeConstraints(ImVec2(220.0f, 120.0f),
                                            ImVec2(std::floor(display.x * 0.9f), std::floor(display.y * 0.9f)));
        PanelLayout& layout = PanelLayout::main();
        if (layout.begin("Animation Editor", &animationEditorVisible, ImGuiWindowFlags_NoCollapse))
        {
            animationEditorFocused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
            if (hooks.animationEditor)
                hooks.animationEditor();
        }
        else
            animationEditorFocused = false;
        layout.end();
    }

    void MainWindow::drawCompileOverlay()
    {
        const ImVec2 size = ImGui::GetIO().DisplaySize;
        const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                       ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNavInputs |
                                       ImGuiWindowFlags_NoNavFocus | ImGuiWindowFlags_NoSavedSettings;
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(size);
        ImGui::SetNextWindowBgAlpha(0.5f);
        ImGui::SetNextWindowFocus();
        // Black at half strength dims everything below.
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.0f, 0.0f, 0.0f, 1.0f));
        ImGui::Begin("Compiling scripts bg", &scriptsCompiling, flags);
        ImGui::End();
        ImGui::PopStyleColor();

        if (largeFont)
            ImGui::PushFont(largeFont);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 10.0f);
        ImGui::SetNextWindowPos(ImVec2(size.x * 0.5f - 130.0f, size.y * 0.5f - 40.0f));
        ImGui::SetNextWindowSize(ImVec2(260.0f, 80.0f));
        ImGui::SetNextWindowFocus();
        ImGui::Begin("Compiling scripts", &scriptsCompiling, flags);
        const char* text = "COMPILING SCRIPTS...";
        const float width = std::ceil(ImGui::CalcTextSize(text).x);
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (ImGui::GetContentRegionAvail().x - width) * 0.5f);
        ImGui::SetCursorPosY(27.0f);
        ImGui::TextUnformatted(text);
        ImGui::End();
        ImGui::PopStyleVar();
        if (largeFont)
            ImGui::PopFont();
    }

    void MainWindow::onUI()
    {
        if (regularFont)
            ImGui::PushFont(regularFont);
        drawDockHost();
        if (hooks.mainMenu)
            hooks.mainMenu();
        if (hooks.toolbar)
            hooks.toolbar();
        if (hierarchyPanel)
        {
            hierarchyPanel->visible = panels.hierarchy;
            hierarchyPanel->update();
            panels.hierarchy = hierarchyPanel->visible;
        }
        else
            emptyPanel("Hierarchy", &panels.hierarchy);
        emptyPanel(assetBrowserWindowName, &panels.assets);
        drawInspector();
        emptyPanel("Lighting", &panels.lighting);
        if (panels.projectSettings)
            emptyPanel("Project Settings", &panels.projectSettings);
        emptyPanel("Navigation", &panels.navigation);
        emptyPanel("Scene", &panels.scene);
        for (SceneViewSlot& view : extraViews)
            if (view.camera && view.open)
                emptyPanel(view.title.c_str(), &view.open);
        if (panels.cameraViewport)
            emptyPanel("Camera Viewport", &panels.cameraViewport);
        emptyPanel("Console", &panels.console);
        emptyPanel("Game", &panels.game);
        emptyPanel("UI Editor", &panels.uiEditor);
        drawAnimationEditor();
        if (hooks.prefabEditor)
            hooks.prefabEditor();
        if (draftInspectorToHandBack())
            addDeferredAction([this] {
                if (draftInspectorToHandBack())
                    hooks.restoreObjectInspector();
            });
        if (hooks.dialogs)
            hooks.dialogs();
        sceneProgress->update();
        if (tabSelectionCounter > 0)
        {
            --tabSelectionCounter;
            PanelLayout::main().selectTab("Inspector");
            PanelLayout::main().selectTab("Scene");
        }
        if (hooks.toasts)
            hooks.toasts();
        else
            Toast::update();
        if (regularFont)
            ImGui::PopFont();
        if (scriptsCompiling)
            drawCompileOverlay();
        ImGui::GetIO().ConfigFlags &= ~ImGuiConfigFlags_NoMouse;
    }

    void MainWindow::openExtraSceneView(int index)
    {
        if (index < 0 || index > 1)
            return;
        SceneViewSlot& view = extraViews[std::size_t(index)];
        if (!view.camera)
        {
            view.title = "Scene " + std::to_string(index + 2) + "###SceneWindow" + std::to_string(index + 2);
            view.viewBase = 912 + 304 * index;
            view.camera = std::make_unique<Transform>();
            const glm::vec3 position = index == 0 ? glm::vec3(10.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 0.0f, 10.0f);
            const glm::vec3 forward = index == 0 ? glm::vec3(-1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 0.0f, -1.0f);
            view.camera->setPosition(position);
            view.camera->setRotation(glm::quatLookAtLH(forward, glm::vec3(0.0f, 1.0f, 0.0f)));
        }
        view.open = true;
        currentExtraView = index;
        if (hooks.extraViewOpened)
            hooks.extraViewOpened(index);
    }

    void MainWindow::clearSceneSelections()
    {
        if (hooks.clearSceneSelections)
            hooks.clearSceneSelections();
    }
}
