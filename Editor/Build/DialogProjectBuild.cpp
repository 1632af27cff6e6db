/*
 * Draws the "Build project" window and carries a build request from the button to the deferred
 * action that runs it. Edits go straight into the global project settings and are saved at once,
 * which also clears the last refusal. The build button first checks the scene list, then asks for
 * a folder and makes sure it exists, and finally queues the work. Resource collection and the
 * build itself run later from that queue, outside the window's drawing code.
 */
#include "Build/DialogProjectBuild.h"

#include "Build/BuildLog.h"
#include "Build/BuildSystemWin64.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Core/ProjectSettings.h"
#include "Shell/MainWindow.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"
#include "Widgets/UiReport.h"

#include <platform/FileDialog.h>

#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace GX
{
    void DialogProjectBuild::saveSettings()
    {
        // The refusal described the old list, so any change makes it stale. A failed save is only
        // logged; the changed settings stay in memory.
        refusal.clear();
        try
        {
            ProjectSettings::save();
        }
        catch (const std::exception& e)
        {
            buildLog(std::string("Project settings cannot be saved: ") + e.what(), BuildLogType::Error);
        }
    }

    void DialogProjectBuild::update()
    {
        if (!visible)
            return;
        // A refusal's lines below the buttons make the window taller while it shows.
        const float refusalHeight =
            refusal.empty() ? 0.0f
                            : ImGui::CalcTextSize(refusal.c_str(), nullptr, false, 304.0f).y +
                                  3.0f * ImGui::GetStyle().ItemSpacing.y;
        // The wrap width of 304 used for measuring must match the one used when the text is drawn.
        // Two lines of 13 pixels with a spacing of 4 add 26 + 12 = 38, giving a height of 413.
        ImGui::SetNextWindowSize(ImVec2(320.0f, 375.0f + refusalHeight));
        if (!ImGui::Begin("Build project", &visible, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse))
        {
            ImGui::End();
            return;
        }
        ProjectSettings& settings = ProjectSettings::global();
        std::vector<std::string>& scenes = settings.scenesInBuild;

        ImGui::TextUnformatted("Target platform");
        const std::vector<std::string>& platforms = BuildSystemWin64::platformNames();
        // The index is public and used unchecked below, so an invalid one falls back to the first
        // platform. This relies on the platform list not being empty.
        if (targetPlatform < 0 || targetPlatform >= int(platforms.size()))
            targetPlatform = 0;
        ImGui::SetNextItemWidth(-1.0f);
        if (ImGui::BeginCombo("##target_platform", platforms[std::size_t(targetPlatform)].c_str()))
        {
            for (std::size_t i = 0; i < platforms.size(); ++i)
                if (ImGui::Selectable(platforms[i].c_str(), int(i) == targetPlatform))
                    targetPlatform = int(i);
            ImGui::EndCombo();
        }

        ImGui::Dummy(ImVec2(0.0f, 10.0f));
        ImGui::TextUnformatted("Scenes in build");
        ImGui::BeginChild("##scenes_in_build", ImVec2(304.0f, 200.0f), true);
        // The row to remove is only noted here and erased after the loop, as erasing inside it
        // would shift the rows still being drawn.
        int removed = -1;
        for (std::size_t i = 0; i < scenes.size(); ++i)
        {
            // Dropping a scene does not check for duplicates, so two rows can show the same path.
            // The row index keeps their ImGui ids apart.
            ImGui::PushID(int(i));
            if (ImGui::Selectable(scenes[i].c_str(), int(i) == selectedScene))
                selectedScene = int(i);
            if (UiReport::enabled())
                UiReport::markItem("Build project/scene/" + std::to_string(i));
            const std::string popup = "scene_popup_" + std::to_string(i);
            if (ImGui::BeginPopupContextItem(popup.c_str()))
            {
                if (ImGui::MenuItem("Remove"))
                    removed = int(i);
                ImGui::EndPopup();
            }
            ImGui::PopID();
        }
        if (removed >= 0)
        {
            // Compared before the erase, while the index still refers to the removed scene;
            // otherwise the startup scene could name one that has left the list.
            if (scenes[std::size_t(removed)] == settings.startupScene)
                settings.startupScene.clear();
            scenes.erase(scenes.begin() + removed);
            saveSettings();
        }
        ImGui::EndChild();
        UiReport::markItem("Build project/Scenes in build");
        // Applies to the last submitted item, which is the whole child window, so it has to follow
        // EndChild. A scene can thus be dropped on the empty part of the list too.
        if (ImGui::BeginDragDropTarget())
        {
            const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(TreeView::payloadType);
            // The payload holds a pointer to the dragged node, not the node, so the size is
            // checked before the bytes are read as one. By default ImGui hands it over only on
            // release, which adds the scene once per drop.
            if (payload && payload->Data && payload->DataSize == int(sizeof(TreeNode*)))
            {
                TreeNode* node = *static_cast<TreeNode* const*>(payload->Data);
                // Other trees can use the same payload type, so only nodes of the assets tree are
                // taken.
                if (node && node->tree && node->tree->name == "Assets")
                {
                    const std::string path = TreeView::getNodePath(node);
                    if (IO::getFileExtension(path) == "scene")
                    {
                        scenes.push_back(path);
                        saveSettings();
                    }
                }
            }
            ImGui::EndDragDropTarget();
        }

        ImGui::TextUnformatted("Startup scene");
        ImGui::SetNextItemWidth(-1.0f);
        // The result is kept so that the combo box itself is reported whether open or closed,
        // before its rows become the last item.
        const bool startupOpen = ImGui::BeginCombo("##start_scene", settings.startupScene.c_str());
        UiReport::markItem("Build project/Startup scene");
        if (startupOpen)
        {
            for (std::size_t i = 0; i < scenes.size(); ++i)
            {
                ImGui::PushID(int(i));
                if (ImGui::Selectable(scenes[i].c_str(), scenes[i] == settings.startupScene))
                {
                    settings.startupScene = scenes[i];
                    saveSettings();
                }
                UiReport::markItem("Build project/startup/" + std::to_string(i));
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }

        ImGui::Dummy(ImVec2(0.0f, 10.0f));
        // The buttons start at 176 pixels, further left when the font would push "Build" out of the window.
        const ImGuiStyle& style = ImGui::GetStyle();
        // Four paddings cover both sides of two buttons, and one spacing the gap between them.
        // With a right content edge of 312 and buttons 171 wide, the row starts at 141 instead of
        // 176, but never left of the window padding.
        const float buttons = ImGui::CalcTextSize("Project settings").x + ImGui::CalcTextSize("Build").x +
                              4.0f * style.FramePadding.x + style.ItemSpacing.x;
        ImGui::SetCursorPosX(std::max(style.WindowPadding.x, std::min(176.0f, ImGui::GetWindowContentRegionMax().x - buttons)));
        if (ImGui::Button("Project settings") && openProjectSettings)
            openProjectSettings();
        UiReport::markItem("Build project/Project settings");
        ImGui::SameLine();
        // Only remembered here and acted on after the refusal text, so a new refusal first appears
        // in the next frame, when the window height has been measured for it.
        const bool build = ImGui::Button("Build");
        UiReport::markItem("Build project/Build");
        if (!refusal.empty())
        {
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.35f, 0.3f, 1.0f));
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 304.0f);
            ImGui::TextUnformatted(refusal.c_str());
            ImGui::PopTextWrapPos();
            ImGui::PopStyleColor();
            UiReport::markItem("Build project/refusal");
        }
        if (build)
            chooseFolderAndBuild();
        ImGui::End();
    }

    std::string DialogProjectBuild::outputFolderOf(std::string chosen)
    {
        // "D:\out\\" becomes "D:/out/". The loop stops at one character, so a lone "/" stays as it
        // is.
        chosen = IO::replaceSlashes(chosen);
        while (chosen.size() > 1 && chosen.back() == '/')
            chosen.pop_back();
        if (chosen.empty() || chosen.back() != '/')
            chosen += "/";
        return chosen;
    }

    void DialogProjectBuild::chooseFolderAndBuild()
    {
        // An empty string means the list can be built, so this assignment also clears an earlier
        // refusal. Cancelling the folder dialog afterwards leaves it cleared.
        refusal = BuildSystemWin64::sceneListProblem();
        if (!refusal.empty())
        {
            buildLog("Build not started: " + refusal, BuildLogType::Error);
            return;
        }
        platform::FileDialogRequest request;
        request.kind = platform::FileDialogKind::Folder;
        request.title = "Select Folder";
        const platform::FileDialogResult result = platform::showFileDialog(request);
        if (!result.chosen || result.path.empty())
            return;
        const std::string folder = outputFolderOf(result.path);
        std::error_code ec;
        if (!IO::dirExists(folder))
            std::filesystem::create_directories(folder, ec);
        // Success is judged by looking for the folder again; the error code only adds a reason to
        // the message. The overload taking it reports file system errors there instead of
        // throwing.
        if (!IO::dirExists(folder))
        {
            buildLog("Build not started: the folder \"" + folder + "\" cannot be created" +
                         (ec ? ": " + ec.message() : std::string()),
                     BuildLogType::Error);
            return;
        }
        queueBuild(folder);
    }

    void DialogProjectBuild::queueBuild(const std::string& folder)
    {
        // Platform and folder are captured by value, so later changes in the window don't affect a
        // queued build. The build system is captured as a plain pointer and must still exist when
        // the action runs; null makes the action do nothing.
        MainWindow::addDeferredAction([system = buildSystem, platform = targetPlatform, folder] {
            if (!system)
                return;
            std::vector<std::string> resources = system->prepareResources();
            // Read after the collection, whose outcome it reports; the build is not started with
            // an incomplete resource list.
            if (system->failed)
            {
                buildLog("Build stopped: the scenes' resources could not be collected", BuildLogType::Error);
                return;
            }
            // The combo index is cast directly, so the order of the platform names must match the
            // enum. The project name is read when the action runs, not when it is queued.
            BuildSystemWin64::build(BuildSystemWin64::Platform(platform), Engine::getSingleton()->projectName, folder,
                                    std::move(resources));
        });
    }
}
