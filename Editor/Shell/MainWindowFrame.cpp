/*
 * Runs the main window's frame: it lays out the dock host, updates the panels, tool windows and
 * dialogs in a fixed order, and ends with toasts and the script-compiling overlay. Panel
 * visibility lives in the window's own flags, which are copied into a panel before its update and
 * read back afterwards so that closing a panel is remembered. It also creates the extra scene
 * views, tracks which view is current, and copies view settings between the saved editor settings
 * and the block the views share. The connecting code fills service callbacks and hooks with
 * lambdas that look up the window's state when called.
 */
#include "Shell/MainWindow.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "Components/Transform.h"
#include "Core/IO.h"
#include "Build/DialogProjectBuild.h"
#include "Inspectors/InspectorWindow.h"
#include "Layout/PanelLayout.h"
#include "Shell/HookCalls.h"
#include "Shell/Toast.h"
#include "Widgets/PropertyEditor.h"
#include "Build/DialogAbout.h"
#include "Build/DialogAssetExporter.h"
#include "Build/DialogCSGStairBuilder.h"
#include "Build/DialogRagdollBuilder.h"
#include "Build/DialogCropAnimationClip.h"
#include "Windows/LightingWindow.h"
#include "Windows/AssetsWindow.h"
#include "Windows/ProjectSettingsWindow.h"
#include "Core/EngineTables.h"
#include "Renderer/Camera.h"
#include "Renderer/Renderer.h"
#include "Settings/EditorSettings.h"
#include "Windows/Gizmo.h"
#include "Windows/HierarchyWindow.h"
#include "Windows/SceneEditingLinks.h"
#include "Windows/SceneWindow.h"
#include "Windows/UIEditorWindow.h"
#include "Windows/ViewportWindow.h"

namespace GX
{
    // ImGui derives the window ID from the part starting at "###", so the text before it can
    // change without making a different window. The default layout and the placeholder panel both
    // use this one constant.
    const char* const MainWindow::assetBrowserWindowName = "\xEE\x80\x80 Asset Browser###Assets";

    namespace
    {
        // Height kept free above the dock host; the host's position, its height and the default
        // layout all depend on it.
        constexpr float hostTop = 58.0f;
        // The first size of a panel that is not docked.
        const ImVec2 floatingPanelSize(640.0f, 400.0f);

        // The extra view takes the current view's lens, display switches and gizmo settings, then its selection.
        void copyViewSettings(const SceneWindow* from, SceneWindow& to)
        {
            // If either view lacks a camera, nothing is copied and the new view keeps the settings
            // it already has.
            if (!from || !from->camera || !to.camera)
                return;
            const Camera& source = *from->camera;
            Camera& camera = *to.camera;
            // Limits the angle to a range a perspective projection can use: 0 becomes 1 and 200
            // becomes 179.
            camera.setFov(std::clamp(source.getFov(), 1.0f, 179.0f));
            camera.setNearClipDistance(std::max(source.getNearClipDistance(), 0.0f));
            camera.setFarClipDistance(source.getFarClipDistance());
            camera.setProjectionType(source.getProjectionType());
            camera.setOrthographicSize(source.getOrthographicSize());
            camera.occlusionCulling = source.occlusionCulling;
            camera.cullingMask = source.cullingMask;
            to.showGrid = from->showGrid;
            to.showNavMesh = from->showNavMesh;
            to.showStats = from->showStats;
            to.iconSize = from->iconSize;
            Gizmo& gizmo = *to.gizmo;
            const Gizmo& current = *from->gizmo;
            gizmo.operation = current.operation;
            gizmo.space = current.space;
            gizmo.setCenterMode(current.centerMode);
            gizmo.snapEnabled = current.snapEnabled;
            gizmo.translateSnap = current.translateSnap;
            gizmo.rotateSnap = current.rotateSnap;
            gizmo.scaleSnap = current.scaleSnap;
            gizmo.copySelection(from->gizmo);
        }

        // A docked panel that its subsystem has not filled yet: an empty titled window.
        void emptyPanel(const char* name, bool* visible)
        {
            // A null flag means the panel can't be hidden. Returning before begin() keeps begin()
            // and end() paired.
            if (visible && !*visible)
                return;
            PanelLayout& layout = PanelLayout::main();
            layout.begin(name, visible);
            layout.end();
        }
    }

    // Replaces the current tree with the standard arrangement. Each split cuts a node returned by
    // an earlier one, starting from the root, so the order of the splits shapes the tree and can't
    // be changed freely. Names must match the ones the panels pass to begin(), or a panel won't
    // find its place.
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
        // These names share one node, as do the three docked to outerTop below.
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

    // Asks SDL directly when there is a window, which gives the size in screen coordinates at this
    // moment instead of the one ImGui was given for the frame. Without a window it needs a live
    // ImGui context.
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

    // True when focus is on a scene view and not on the prefab editor while the inspector still
    // shows the prefab draft's editor. The hook is part of the test, so a caller that gets true
    // may call restoreObjectInspector without checking it again.
    bool MainWindow::draftInspectorToHandBack() const
    {
        // Null when the inspector shows no editor, so it is tested before its name is read.
        const PropertyEditor* shown = inspectorWindow->editor.get();
        return HookCalls::says(hooks.sceneViewFocused) && !HookCalls::says(hooks.prefabEditorFocused) && shown &&
               shown->name == "PrefabDraftInspector" && hooks.restoreObjectInspector;
    }

    void MainWindow::drawDockHost()
    {
        PanelLayout& layout = PanelLayout::main();
        const ImVec2 display = displaySize();
        // A window shorter than the top strip gives a height of 0: 40 - 58 would otherwise be -18.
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
        // Begin has already used the three values, so popping here keeps them from reaching the
        // panels drawn later.
        ImGui::PopStyleVar(3);
        // Panels begun with NoBringToFrontOnFocus are put behind every window when made; the host stays at the back
        // so that the pointer over a panel hovers the panel, not the host.
        ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());
        // ImGui passes ini sections to registered handlers, so this must come before the file is
        // loaded below.
        layout.registerSettingsHandler();
        // The default tree is built first and the ini file is read over it, so a missing file
        // still leaves a usable arrangement.
        if (!layout.hasLayout())
        {
            buildDefaultLayout(layout, size);
            const std::string path = layoutFilePath.empty() ? IO::getExecutableDir() + "imgui.ini" : layoutFilePath;
            if (IO::fileExists(path))
                ImGui::LoadIniSettingsFromDisk(path.c_str());
        }
        // Repeated each frame with the current size so that the panels follow a resized window and
        // a layout just loaded is placed before it is drawn.
        layout.layout(ImVec2(0.0f, hostTop), size);
        layout.drawHost();
        ImGui::End();
    }

    void MainWindow::drawAnimationEditor()
    {
        if (!animationEditorVisible)
        {
            // Cleared here and when begin() returns false, so a hidden or collapsed editor doesn't
            // go on counting as focused.
            animationEditorFocused = false;
            return;
        }
        const ImVec2 display = displaySize();
        ImGui::SetNextWindowSize(ImVec2(640.0f, 480.0f), ImGuiCond_FirstUseEver);
        // Caps the window at nine tenths of the display, rounded down: a width of 1366 allows
        // 1229.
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
        // Called whatever begin() returned, as in emptyPanel, to keep the pair balanced.
        layout.end();
    }

    // Draws two windows: one that dims the whole display and a small box with the message. Both
    // ask for focus every frame, the box second, so the box ends up above the dimming. The flags
    // leave mouse input on, so the covering window receives clicks meant for the panels beneath
    // it.
    void MainWindow::drawCompileOverlay()
    {
        const ImVec2 size = ImGui::GetIO().DisplaySize;
        const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                       ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNavInputs |
                                       ImGuiWindowFlags_NoNavFocus | ImGuiWindowFlags_NoSavedSettings;
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(size);
        // Replaces the alpha of the background colour, so the 1.0 pushed below is drawn as 0.5.
        ImGui::SetNextWindowBgAlpha(0.5f);
        ImGui::SetNextWindowFocus();
        // Black at half strength dims everything below.
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.0f, 0.0f, 0.0f, 1.0f));
        ImGui::Begin("Compiling scripts bg", &scriptsCompiling, flags);
        ImGui::End();
        ImGui::PopStyleColor();

        // Pushed before the text is measured, so that the width used for centring belongs to the
        // font that draws it.
        if (largeFont)
            ImGui::PushFont(largeFont);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 10.0f);
        // Half the box size is taken off the display's centre: on 1280x720 the box starts at (510,
        // 320).
        ImGui::SetNextWindowPos(ImVec2(size.x * 0.5f - 130.0f, size.y * 0.5f - 40.0f));
        ImGui::SetNextWindowSize(ImVec2(260.0f, 80.0f));
        ImGui::SetNextWindowFocus();
        ImGui::Begin("Compiling scripts", &scriptsCompiling, flags);
        const char* text = "COMPILING SCRIPTS...";
        const float width = std::ceil(ImGui::CalcTextSize(text).x);
        // Shifts the cursor by half the unused width: with 244 available and text 180 wide, it
        // moves 32 to the right.
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (ImGui::GetContentRegionAvail().x - width) * 0.5f);
        ImGui::SetCursorPosY(27.0f);
        ImGui::TextUnformatted(text);
        ImGui::End();
        ImGui::PopStyleVar();
        if (largeFont)
            ImGui::PopFont();
    }

    // Builds one frame of the editor's interface and must run between ImGui's NewFrame and Render.
    // The dock host comes first because it creates and sizes the layout that the panels then begin
    // in. Optional panels fall back to an empty window, while the inspector and the build dialog
    // are used unconditionally and must exist.
    void MainWindow::onUI()
    {
        if (regularFont)
            ImGui::PushFont(regularFont);
        drawDockHost();
        if (hooks.mainMenu)
            hooks.mainMenu();
        else
            updateMainMenu();
        if (hooks.toolbar)
            hooks.toolbar();
        else
            updateMainToolbar();
        if (hierarchyPanel)
        {
            hierarchyPanel->visible = panels.hierarchy;
            hierarchyPanel->update();
            panels.hierarchy = hierarchyPanel->visible;
        }
        else
            emptyPanel("Hierarchy", &panels.hierarchy);
        if (assetsPanel)
        {
            assetsPanel->visible = panels.assets;
            // Cleared first so that a true value left from the last frame can't survive unless
            // update() sets it again.
            assetsPanel->focused = false;
            assetsPanel->update();
            assetsPanel->importDroppedFiles();
            panels.assets = assetsPanel->visible;
        }
        else
            emptyPanel(assetBrowserWindowName, &panels.assets);
        inspectorWindow->draw();
        if (projectSettingsPanel)
        {
            projectSettingsPanel->projectSettingsVisible = panels.projectSettings;
            projectSettingsPanel->tagsVisible = tagsWindowVisible;
            projectSettingsPanel->update();
            panels.projectSettings = projectSettingsPanel->projectSettingsVisible;
            tagsWindowVisible = projectSettingsPanel->tagsVisible;
        }
        else if (panels.projectSettings)
            emptyPanel("Project Settings", &panels.projectSettings);
        // Without a camera the view isn't updated; the empty panel keeps its place in the layout.
        if (sceneView && sceneView->camera)
        {
            sceneView->isOpen = panels.scene;
            sceneView->update();
            panels.scene = sceneView->isOpen;
        }
        else
            emptyPanel("Scene", &panels.scene);
        for (SceneViewSlot& slot : extraViews)
        {
            // Slots stay empty until openExtraSceneView fills them.
            if (!slot.view)
                continue;
            slot.view->isOpen = slot.open;
            // The size applies to the next window begun, so it is set only for a view that is open
            // and not docked. Setting it for a closed view could hand it to some later window.
            if (slot.open && !PanelLayout::main().findLeaf(slot.title))
                ImGui::SetNextWindowSize(floatingPanelSize, ImGuiCond_FirstUseEver);
            slot.view->update();
            slot.open = slot.view->isOpen;
        }
        if (viewportPanel && viewportPanel->camera)
        {
            viewportPanel->isOpen = panels.cameraViewport;
            if (panels.cameraViewport && !PanelLayout::main().findLeaf("Camera Viewport"))
                ImGui::SetNextWindowSize(floatingPanelSize, ImGuiCond_FirstUseEver);
            viewportPanel->update();
            panels.cameraViewport = viewportPanel->isOpen;
        }
        else if (panels.cameraViewport)
            emptyPanel("Camera Viewport", &panels.cameraViewport);
        drawToolWindows();
        drawGamePanel();
        if (uiEditorPanel)
        {
            uiEditorPanel->visible = panels.uiEditor;
            uiEditorPanel->update();
            panels.uiEditor = uiEditorPanel->visible;
        }
        else
            emptyPanel("UI Editor", &panels.uiEditor);
        drawAnimationEditor();
        if (hooks.prefabEditor)
            hooks.prefabEditor();
        // The switch waits until the deferred actions run, and the condition is tested again
        // there, because focus or the shown editor may have changed in between.
        if (draftInspectorToHandBack())
            addDeferredAction([this] {
                if (draftInspectorToHandBack())
                    hooks.restoreObjectInspector();
            });
        if (cropDialog)
            cropDialog->update();
        if (aboutDialog)
            aboutDialog->update();
        if (ragdollBuilder)
        {
            ragdollBuilder->update();
            // Copied back after the update so that closing the builder also clears the window's
            // own flag.
            builders.ragdollVisible = ragdollBuilder->visible;
        }
        if (hooks.dialogs)
            hooks.dialogs();
        buildDialog->update();
        if (assetExporter)
            assetExporter->update();
        if (stairBuilder)
            stairBuilder->update();
        // Counts down one per frame, so a value of 2 brings both tabs forward in this frame and
        // the next. It runs after the panels' updates, overriding tab choices they made earlier in
        // the frame.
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
        // Matches the push at the top under the same condition; the overlay that follows chooses
        // its own font.
        if (regularFont)
            ImGui::PopFont();
        // Drawn last so that it covers the panels, dialogs and toasts of this frame.
        if (scriptsCompiling)
            drawCompileOverlay();
        // Code that blocks the mouse must set the flag again each frame, as it is dropped here.
        ImGui::GetIO().ConfigFlags &= ~ImGuiConfigFlags_NoMouse;
    }

    // Opens extra view 0 or 1 and makes it current; other indices are ignored. The view is created
    // on the first call and kept, so reopening it preserves its camera and settings.
    void MainWindow::openExtraSceneView(int index)
    {
        if (index < 0 || index > 1)
            return;
        SceneViewSlot& slot = extraViews[std::size_t(index)];
        if (!slot.view)
        {
            // Index 0 gives "Scene 2###SceneWindow2" and base 912; index 1 gives "Scene
            // 3###SceneWindow3" and base 1216.
            slot.title = "Scene " + std::to_string(index + 2) + "###SceneWindow" + std::to_string(index + 2);
            slot.viewBase = 912 + 304 * index;
            slot.view = std::make_unique<SceneWindow>(slot.title, slot.viewBase, false);
            SceneWindow& view = *slot.view;
            view.init();
            extraSceneViews[std::size_t(index)] = &view;
            // currentSceneView still points at the previous view here, so that one is the source.
            // Moving the assignment below ahead of this would make the view copy itself.
            copyViewSettings(currentView(), view);
            slot.camera = view.camera->getTransform();
            // Both cameras start 10 units from the origin and look at it: index 0 from +X towards
            // -X, index 1 from +Z towards -Z.
            const glm::vec3 position = index == 0 ? glm::vec3(10.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 0.0f, 10.0f);
            const glm::vec3 forward = index == 0 ? glm::vec3(-1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 0.0f, -1.0f);
            slot.camera->setPosition(position);
            slot.camera->setRotation(glm::quatLookAtLH(forward, glm::vec3(0.0f, 1.0f, 0.0f)));
            slot.camera->updateChildrenTransform();
        }
        // Both flags are needed: onUI copies slot.open into the view before updating it, so the
        // view's own flag alone would be overwritten.
        slot.open = true;
        slot.view->isOpen = true;
        currentExtraView = index;
        currentSceneView = slot.view.get();
        if (hooks.extraViewOpened)
            hooks.extraViewOpened(index);
    }

    void MainWindow::clearSceneSelections()
    {
        // The hook is installed by connectSceneEditing; before that the call does nothing.
        if (hooks.clearSceneSelections)
            hooks.clearSceneSelections();
    }

    // Accepts currentSceneView only if it equals a view this window owns, comparing addresses
    // without following the pointer. Otherwise it falls back to the main view, which may be null,
    // so callers must check the result.
    SceneWindow* MainWindow::currentView() const
    {
        if (currentSceneView && (currentSceneView == sceneView.get() || currentSceneView == extraViews[0].view.get() ||
                                 currentSceneView == extraViews[1].view.get()))
            return currentSceneView;
        return sceneView.get();
    }

    void MainWindow::onSceneOpened()
    {
        // Only raises a flag on each existing view; the check itself is left to the view.
        if (sceneView)
            sceneView->checkAfterSceneLoad = true;
        for (SceneViewSlot& slot : extraViews)
            if (slot.view)
                slot.view->checkAfterSceneLoad = true;
        if (uiEditorPanel)
            uiEditorPanel->selection.clear();
        if (lightingWindow)
            lightingWindow->loadEditBuffers();
    }

    namespace
    {
        // Calls `pair` with each editor setting and the views' field of the same meaning.
        template <typename S, typename V, typename F>
        void pairSceneViewSettings(S& s, V& v, F&& pair)
        {
            // Both directions use this one list, so a setting added here is loaded and saved
            // alike. S and V deduce as const or not, depending on which side is the source.
            pair(s.showGrid, v.showGrid);
            pair(s.showNavMesh, v.showNavMesh);
            pair(s.showShadows, v.showShadows);
            pair(s.gizmoOperation, v.gizmoOperation);
            pair(s.gizmoSpace, v.gizmoSpace);
            pair(s.cameraSpeedPreset1, v.cameraSpeedPreset1);
            pair(s.cameraSpeedPreset2, v.cameraSpeedPreset2);
            pair(s.cameraSpeedPreset3, v.cameraSpeedPreset3);
            pair(s.cameraSpeedPreset, v.cameraSpeedPreset);
            pair(s.cameraFieldOfView, v.cameraFieldOfView);
            pair(s.cameraFarClipPlane, v.cameraFarClipPlane);
            pair(s.showStats, v.showStats);
            pair(s.iconsSize, v.iconsSize);
            pair(s.occlusionCulling, v.occlusionCulling);
            pair(s.showBounds, v.showBounds);
            pair(s.showGrassBounds, v.showGrassBounds);
            pair(s.showTreesBounds, v.showTreesBounds);
            pair(s.showDetailMeshesBounds, v.showDetailMeshesBounds);
            pair(s.selectionOutlineColor, v.selectionOutlineColor);
            pair(s.selectionOutlineThickness, v.selectionOutlineThickness);
            pair(s.snapToGrid, v.snapToGrid);
            pair(s.snapUIPositionStep, v.snapUIPositionStep);
        }

        struct IntoView
        {
            template <typename T>
            void operator()(const T& setting, T& field) const { field = setting; }
            // The two colour types differ, so the template above can't deduce a single T and this
            // overload is chosen.
            void operator()(const SVector4& setting, glm::vec4& field) const { field = setting.getValue(); }
        };

        struct IntoSettings
        {
            template <typename T>
            void operator()(T& setting, const T& field) const { setting = field; }
            // Handles the colour in the other direction, relying on SVector4's assignment from a
            // glm vector.
            void operator()(SVector4& setting, const glm::vec4& field) const { setting = field; }
        };
    }

    void MainWindow::readSceneViewSettings(const EditorSettings& from, SceneViewSettings& to)
    {
        pairSceneViewSettings(from, to, IntoView{});
    }

    void MainWindow::writeSceneViewSettings(const SceneViewSettings& from, EditorSettings& to)
    {
        // The setting is passed first in both directions, so the destination leads here, as
        // IntoSettings expects.
        pairSceneViewSettings(to, from, IntoSettings{});
    }

    // Wires the views, hierarchy and inspector to this window. The lambdas capture this and raw
    // pointers, so the window and its inspector must outlive their use. The panels should exist
    // before the call, since hooks are set on the hierarchy only if it is present.
    void MainWindow::connectSceneEditing()
    {
        // Must precede the assignments below, which build the new set of services.
        SceneWindowServices::reset();
        SceneWindowServices::settings = sceneViewSettings.get();
        // The views work on the shared block, so it is copied back into the editor settings before
        // saving; otherwise their changes wouldn't reach the file. The result of the save goes to
        // the caller.
        SceneWindowServices::saveSettings = [this] {
            writeSceneViewSettings(*sceneViewSettings, *settings);
            return settings->save(settings->filePath);
        };
        SceneWindowServices::clientSize = [this] {
            // displaySize() needs an ImGui context or an SDL window, so it is skipped when neither
            // exists. A zero width or height then leads to the renderer's size below.
            const ImVec2 size = ImGui::GetCurrentContext() || sdlWindow ? displaySize() : ImVec2(0.0f, 0.0f);
            if (size.x > 0.0f && size.y > 0.0f)
                return glm::ivec2(int(size.x), int(size.y));
            return glm::ivec2(Renderer::width, Renderer::height);
        };
        // Duplicating and deleting are deferred so that objects don't change while the caller is
        // still working with them.
        SceneWindowServices::duplicateSelection = [this] { addDeferredAction([this] { onDuplicate(); }); };
        SceneWindowServices::deleteSelection = [this] { addDeferredAction([this] { onDelete(); }); };
        SceneWindowServices::cancelCameraFocus = [this] { cameraFlightActive = false; };
        SceneWindowServices::showToast = [this](const std::string& text, int icon) {
            if (hooks.toast)
                hooks.toast(text, icon);
            else
                Toast::showMessage(text, icon);
        };
        SceneWindowServices::addGameObjectUndo = [this](const std::vector<GameObject*>& objects) {
            addGameObjectUndo(objects, "Add object");
        };
        SceneWindowServices::playing = [this] { return playMode; };
        InspectorWindow* panel = inspectorWindow.get();
        SceneWindowServices::showObjectInspector = [panel](const std::vector<GameObject*>& objects) {
            panel->showObjects(objects);
        };
        SceneWindowServices::updateTransformValues = [panel] { panel->updateTransformValues(); };
        // A hook supplied earlier is kept, unlike the scene hooks further down, which are
        // overwritten.
        if (!hooks.restoreObjectInspector)
            hooks.restoreObjectInspector = [this, panel] {
                std::vector<GameObject*> objects;
                // Null transforms and those without an object are skipped; an empty selection
                // passes an empty list to the inspector.
                for (Transform* transform : selectedTransforms())
                    if (transform && transform->getGameObject())
                        objects.push_back(transform->getGameObject());
                panel->showObjects(objects);
            };
        if (hierarchyPanel)
        {
            hierarchyPanel->hooks.refreshInspector = [panel] { panel->refresh(); };
            hierarchyPanel->hooks.dropInspectorEditor = [panel] { panel->clear(); };
            hierarchyPanel->hooks.terrainToolActive = [] { return SceneWindowServices::terrainToolActive(); };
        }
        linkSceneEditing(hierarchyPanel.get(), uiEditorPanel.get());

        // Looks up the view at call time, so it follows changes of the current view;
        // mainSceneCamera stays with the main view. Both return null when there is no camera.
        hooks.sceneCamera = [this]() -> Transform* {
            SceneWindow* view = currentView();
            return view && view->camera ? view->camera->getTransform() : nullptr;
        };
        hooks.mainSceneCamera = [this]() -> Transform* {
            return sceneView && sceneView->camera ? sceneView->camera->getTransform() : nullptr;
        };
        hooks.sceneViewFocused = [this] { return currentView() && currentView()->focused; };
        hooks.sceneViewHovered = [this] { return currentView() && currentView()->hovered; };
        // Returns a copy, so changing the list doesn't alter the gizmo's selection; without a view
        // it is empty.
        hooks.selection = [this] {
            SceneWindow* view = currentView();
            return view ? view->gizmo->selection : std::vector<Transform*>();
        };
        hooks.objectBounds = [this](Transform* transform) {
            // Starts as a null box, which is what the caller gets when there is no view.
            AxisAlignedBox box(AxisAlignedBox::Extent::EXTENT_NULL);
            if (SceneWindow* view = currentView())
                view->gizmo->getObjectBounds(transform, box);
            return box;
        };
        // Clears the main and both extra views, not just the current one, skipping those not
        // created.
        hooks.clearSceneSelections = [this] {
            std::vector<SceneWindow*> views = {sceneView.get(), extraViews[0].view.get(), extraViews[1].view.get()};
            for (SceneWindow* view : views)
                if (view)
                    view->gizmo->clearSelection();
        };
    }

    void MainWindow::initSceneEditing()
    {
        // Fills the shared block before the views are initialised, so that saved values are in
        // place if they read it.
        readSceneViewSettings(*settings, *sceneViewSettings);
        if (sceneView)
            sceneView->init();
        if (viewportPanel)
            viewportPanel->init();
        mainSceneView = sceneView.get();
        // Makes the main view current at the start; opening an extra view changes this later.
        currentSceneView = sceneView.get();
    }
}
