/*
 * Draws the main toolbar and carries out its buttons. Each call of updateMainToolbar() builds a
 * new button list from the undo history, play state and gizmo, draws it, and hands the position of
 * a clicked button to pressToolbarButton(). Gizmo choices are read from the current scene view
 * when there is one and from EditorSettings otherwise, and a change goes to both and is saved at
 * once. Two arrow buttons open popups for snap steps and for player options.
 */
#include "Shell/MenuTables.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include <gfx/imgui_impl_gfx.h>

#include "Assets/Texture.h"
#include "Settings/EditorSettings.h"
#include "Widgets/Undo.h"
#include "Windows/Gizmo.h"
#include "Windows/SceneWindow.h"

namespace GX
{
    // The order matters: toolbarButtons() refers to these icons by index, for example 12 for play,
    // 16 for stop and 15 for the arrow that both popup buttons share.
    const char* const MainWindow::toolbarIconPaths[17] = {
        "Toolbar/new.png",    "Toolbar/open.png",   "Toolbar/save.png",   "Toolbar/undo.png",
        "Toolbar/redo.png",   "Toolbar/select.png", "Toolbar/move.png",   "Toolbar/rotate.png",
        "Toolbar/scale.png",  "Toolbar/local.png",  "Toolbar/world.png",  "Toolbar/magnet.png",
        "Toolbar/play.png",   "Toolbar/center.png", "Toolbar/pivot.png",  "Toolbar/arrow_down.png",
        "Toolbar/stop.png",
    };

    namespace
    {
        // Each name is used once to open a popup and once to draw it. ImGui matches the two by ID,
        // so both calls have to use the same string at the same ID stack level.
        const char* const magnetPopup = "magnet_values_popup";
        const char* const screenPopup = "screen_resolutions_popup";

        // The current scene view's gizmo, or null.
        Gizmo* currentGizmo()
        {
            return currentSceneView ? currentSceneView->gizmo : nullptr;
        }

        // Writes the settings to their own file (nothing before they have one).
        void saveSettings(EditorSettings& settings)
        {
            if (!settings.filePath.empty())
                settings.save(settings.filePath);
        }

        // Toolbar button values: the current gizmo's, else the stored ones.
        int gizmoOperation(const EditorSettings& s)
        {
            const Gizmo* g = currentGizmo();
            return g ? g->operation : s.gizmoOperation;
        }
        int gizmoCenterMode(const EditorSettings& s)
        {
            const Gizmo* g = currentGizmo();
            return g ? g->centerMode : s.gizmoCenterMode;
        }
        int gizmoSpace(const EditorSettings& s)
        {
            const Gizmo* g = currentGizmo();
            return g ? g->space : s.gizmoSpace;
        }
        bool gizmoSnapping(const EditorSettings& s)
        {
            const Gizmo* g = currentGizmo();
            return g ? g->snapEnabled : s.snapToGrid;
        }

        // A vertical line between two button groups on the same line.
        void verticalSeparator()
        {
            // SameLine() on both sides keeps the separator and the next button in the toolbar's
            // row.
            ImGui::SameLine();
            ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
            ImGui::SameLine();
        }
    }

    void MainWindow::loadToolbarIcons()
    {
        // Cleared first so that a second call does not append another set. One entry is pushed per
        // path, which keeps the icon numbers in step with toolbarIconPaths.
        toolbarIcons.clear();
        for (const char* path : toolbarIconPaths)
            toolbarIcons.push_back(loadEditorIcon(path));
    }

    // The position in this list is what pressToolbarButton() switches on, and it differs from the
    // icon number: the bounding box button is at position 9 but uses icon 13. Inserting or moving
    // an entry means renumbering the cases there. The third value only picks a white or grey tint,
    // showing availability for actions and the active choice for modes.
    std::vector<MainWindow::ToolbarButton> MainWindow::toolbarButtons() const
    {
        const EditorSettings& s = *settings;
        const bool idle = !isPlaying;
        const int operation = gizmoOperation(s);
        const int centre = gizmoCenterMode(s);
        const int space = gizmoSpace(s);
        // Undo::position is the index of the latest applied record, or below zero when there is
        // none. With 3 records and position 2, undo is white and redo grey, since 3 < 3 is false;
        // at position 1 redo turns white, since 2 < 3. Adding 1 before the cast turns position -1
        // into 0 and not into a huge unsigned number.
        std::vector<ToolbarButton> buttons = {
            {0, "New scene", idle},
            {1, "Open scene", idle},
            {2, "Save scene", idle},
            {3, undoLabel(), Undo::position >= 0, nullptr, true},
            {4, redoLabel(), std::size_t(Undo::position + 1) < Undo::records.size()},
            {5, "Operation: Select (Q)", operation == 0, nullptr, true},
            {6, "Operation: Move (W)", operation == 1},
            {7, "Operation: Rotate (E)", operation == 2},
            {8, "Operation: Scale (R)", operation == 3},
            {13, "Pivot: Bounding box center", centre == 0, nullptr, true},
            {14, "Pivot: Local pivot", centre != 0},
            {9, "Transform space: Local", space == 0, nullptr, true},
            {10, "Transform space: World", space != 0},
            {11, "Snap to grid", gizmoSnapping(s), nullptr, true},
            {15, "", true, "magnetValues"},
            {isPlaying ? 16 : 12, isPlaying ? "Stop" : "Play", true, nullptr, true},
            {15, "", true, "screenSizes"},
        };
        return buttons;
    }

    // Takes a position in the list from toolbarButtons(), not an icon number; other values do
    // nothing. It must be called inside the toolbar window with no button ID pushed, because two
    // cases open popups.
    void MainWindow::pressToolbarButton(std::size_t index)
    {
        EditorSettings& s = *settings;
        Gizmo* gizmo = currentGizmo();
        // This and the next two helpers update the live gizmo if there is one, then the stored
        // value, then the file. Writing both means the highlighted button is right on the next
        // frame whichever of the two is read.
        auto setOperation = [&](int value) {
            if (gizmo)
                gizmo->operation = value;
            s.gizmoOperation = value;
            saveSettings(s);
        };
        auto setCentre = [&](int value) {
            if (gizmo)
                gizmo->setCenterMode(value);
            s.gizmoCenterMode = value;
            saveSettings(s);
        };
        auto setSpace = [&](int value) {
            if (gizmo)
                gizmo->space = value;
            s.gizmoSpace = value;
            saveSettings(s);
        };
        switch (index)
        {
        // Scene and history actions are queued, so they do not change the scene halfway through
        // drawing the toolbar.
        case 0: addDeferredAction([this] { onSceneNew(); }); break;
        case 1: addDeferredAction([this] { onSceneOpen(); }); break;
        case 2: addDeferredAction([this] { saveCurrent(); }); break;
        case 3: addDeferredAction([this] { onUndo(); }); break;
        case 4: addDeferredAction([this] { onRedo(); }); break;
        case 5:
        case 6:
        case 7:
        // The four operation buttons sit next to each other in operation order, so position 5
        // gives 0 (select) and position 8 gives 3 (scale).
        case 8: setOperation(int(index) - 5); break;
        case 9: setCentre(0); break;
        case 10: setCentre(1); break;
        case 11: setSpace(0); break;
        case 12: setSpace(1); break;
        case 13:
        {
            // Flips the value the button shows, which is the gizmo's when there is one, and gives
            // both places the same result.
            const bool snapping = !gizmoSnapping(s);
            if (gizmo)
                gizmo->snapEnabled = snapping;
            s.snapToGrid = snapping;
            saveSettings(s);
            break;
        }
        // Only marks the popup as open; updateMainToolbar() draws it after the button loop.
        case 14: ImGui::OpenPopup(magnetPopup); break;
        case 15: onPlay(); break;
        case 16: ImGui::OpenPopup(screenPopup); break;
        default: break;
        }
    }

    // Draws a strip across the full window width, 20 pixels from the top and 38 high. The position
    // and size are set on each call, so the strip follows a resized window and cannot be dragged
    // away.
    void MainWindow::updateMainToolbar()
    {
        EditorSettings& s = *settings;
        ImGui::SetNextWindowPos(ImVec2(0.0f, 20.0f), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(displaySize().x, 38.0f), ImGuiCond_Always);
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 4.0f));
        // Never docked: the panel layout docks only the panels it names.
        ImGui::Begin("Tools", nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);

        // The loop works on this copy. A click that changes the state, such as starting play, does
        // not alter the remaining buttons until the next call.
        const std::vector<ToolbarButton> buttons = toolbarButtons();
        const ImVec4 grey(0.5f, 0.5f, 0.5f, 1.0f);
        for (std::size_t i = 0; i < buttons.size(); ++i)
        {
            const ToolbarButton& button = buttons[i];
            if (i > 0)
            {
                if (button.separatorBefore)
                    verticalSeparator();
                else
                    ImGui::SameLine();
            }
            const ImVec2 size(button.arrowId ? 8.0f : 16.0f, 16.0f);
            // Pulls the arrow towards the button it belongs to: the item spacing pushed above
            // leaves 8 pixels, so moving back 7 leaves a gap of 1.
            if (button.arrowId)
                ImGui::SetCursorPosX(ImGui::GetCursorPosX() - 7.0f);
            // Gives each button its own ID. The fallback buttons share one label and the arrows
            // share one texture, so without this ImGui could not tell them apart.
            if (button.arrowId)
                ImGui::PushID(button.arrowId);
            else
                ImGui::PushID(int(i));
            // An index outside the loaded icons, as when none are loaded yet, gives null and leads
            // to the plain button below.
            Texture* icon = std::size_t(button.icon) < toolbarIcons.size() ? toolbarIcons[std::size_t(button.icon)]
                                                                          : nullptr;
            const ImVec4 tint = button.white ? ImVec4(1.0f, 1.0f, 1.0f, 1.0f) : grey;
            bool clicked = false;
            // The texture coordinates run from (0, 1) to (1, 0), which flips the image vertically.
            // The -1 makes ImGui use the style's own frame padding.
            if (icon && gfx::isValid(icon->handle))
                clicked = ImGui::ImageButton(ImGui_ImplGfx_TextureId(icon->handle), size, ImVec2(0.0f, 1.0f),
                                             ImVec2(1.0f, 0.0f), -1, ImVec4(0.0f, 0.0f, 0.0f, 0.0f), tint);
            else
                clicked = ImGui::Button("##icon", ImVec2(size.x + 6.0f, size.y + 6.0f));
            ImGui::PopID();
            // Arrow buttons have an empty tooltip, so they are noted under their ID instead.
            noteMenuItem(button.arrowId ? button.arrowId : button.tooltip.c_str());
            if (!button.tooltip.empty())
                showItemTooltip(button.tooltip);
            // Handled after PopID(), so a popup opened here gets the same ID that BeginPopup()
            // looks up below.
            if (clicked)
                pressToolbarButton(i);
        }

        if (ImGui::BeginPopup(magnetPopup))
        {
            Gizmo* gizmo = currentGizmo();
            // Ties a label to the matching members of the settings and the gizmo, so one loop can
            // edit all three steps.
            struct FloatField
            {
                const char* label;
                const char* id;
                float step, fast;
                float EditorSettings::*stored;
                float Gizmo::*live;
            };
            const FloatField fields[] = {
                {"Position step", "##position_step", 0.125f, 0.25f, &EditorSettings::snapPositionStep,
                 &Gizmo::translateSnap},
                {"Rotation step", "##rotation_step", 5.0f, 15.0f, &EditorSettings::snapRotationStep,
                 &Gizmo::rotateSnap},
                {"Scale step", "##scale_step", 0.1f, 0.2f, &EditorSettings::snapScaleStep, &Gizmo::scaleSnap},
            };
            for (const FloatField& field : fields)
            {
                ImGui::TextUnformatted(field.label);
                // Shows the live value when there is a gizmo, by the same rule as the buttons.
                float value = gizmo ? gizmo->*field.live : s.*field.stored;
                // The plus and minus buttons change the value by step, or by fast while Ctrl is
                // held: a position step of 0.5 goes to 0.625 or 0.75.
                const bool changed = ImGui::InputFloat(field.id, &value, field.step, field.fast, "%.3f");
                noteMenuItem(field.id);
                if (changed)
                {
                    s.*field.stored = value;
                    if (gizmo)
                        gizmo->*field.live = value;
                    saveSettings(s);
                }
            }
            ImGui::Separator();
            // These steps have no gizmo counterpart, so they are read from and written to the
            // settings only.
            struct IntField
            {
                const char* label;
                const char* id;
                float EditorSettings::*stored;
            };
            const IntField steps[] = {
                {"UI position/size step", "##ui_position_step", &EditorSettings::snapUIPositionStep},
                {"UI rotation step", "##ui_rotation_step", &EditorSettings::snapUIRotationStep},
            };
            for (const IntField& field : steps)
            {
                ImGui::TextUnformatted(field.label);
                // Stored as float but edited as a whole number. A stored 2.5 is shown as 2 and
                // stays 2.5 until the field is edited.
                int value = int(s.*field.stored);
                const int step = 1, fast = 2;
                const bool changed = ImGui::InputScalar(field.id, ImGuiDataType_S32, &value, &step, &fast, "%d");
                noteMenuItem(field.id);
                if (changed)
                {
                    s.*field.stored = float(value);
                    saveSettings(s);
                }
            }
            ImGui::EndPopup();
        }

        if (ImGui::BeginPopup(screenPopup))
        {
            const bool idle = !isPlaying;
            // The flag is passed by value, so MenuItem() only reports the click and the flag is
            // flipped by hand. The item is disabled while playing.
            const bool standalone = ImGui::MenuItem("Standalone", nullptr, s.standalonePlayer, idle);
            noteMenuItem("Standalone", s.standalonePlayer);
            if (standalone)
            {
                s.standalonePlayer = !s.standalonePlayer;
                saveSettings(s);
            }
            const bool saveOnPlay = ImGui::MenuItem("Save on play", nullptr, s.saveOnPlay, idle);
            noteMenuItem("Save on play", s.saveOnPlay);
            if (saveOnPlay)
            {
                s.saveOnPlay = !s.saveOnPlay;
                saveSettings(s);
            }
            // A screen size can be chosen only for the standalone player and only while nothing is
            // playing.
            const bool sizes = s.standalonePlayer && idle;
            const bool sizeMenu = ImGui::BeginMenu("Screen size", sizes);
            noteMenuItem("Screen size");
            if (sizeMenu)
            {
                const bool fullScreen = ImGui::MenuItem("Fullscreen", nullptr, s.playerFullScreen, sizes);
                noteMenuItem("Fullscreen", s.playerFullScreen);
                if (fullScreen)
                {
                    s.playerFullScreen = !s.playerFullScreen;
                    saveSettings(s);
                }
                ImGui::Separator();
                // The sizes were collected by start(), sorted by width. An entry is ticked only
                // when both width and height match the stored player size.
                for (const auto& [width, height] : displayModes)
                {
                    const std::string label = std::to_string(width) + "x" + std::to_string(height);
                    const bool chosen = ImGui::MenuItem(label.c_str(), nullptr,
                                                        width == s.playerWidth && height == s.playerHeight, sizes);
                    noteMenuItem(label.c_str(), width == s.playerWidth && height == s.playerHeight);
                    if (chosen)
                    {
                        s.playerWidth = width;
                        s.playerHeight = height;
                        saveSettings(s);
                    }
                }
                ImGui::EndMenu();
            }
            ImGui::EndPopup();
        }

        // End() is needed whatever Begin() returned, and PopStyleVar() balances the push at the
        // top. Popping last means the popups use the same spacing.
        ImGui::End();
        ImGui::PopStyleVar();
    }
}
