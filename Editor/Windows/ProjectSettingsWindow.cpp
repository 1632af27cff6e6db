#include "Windows/ProjectSettingsWindow.h"

#include <algorithm>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "Core/Charset.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/ProjectSettings.h"
#include "Inspectors/InspectorWindow.h"
#include "Layout/PanelLayout.h"
#include "Settings/EditorSettings.h"
#include "Windows/AssetsWindow.h"
#include "Windows/ProjectSettingsEditor.h"

namespace GX
{
    ProjectSettingsWindow* ProjectSettingsWindow::singleton = nullptr;

    namespace
    {
        constexpr const char* blanks = " \t\r\n";
        constexpr float minimumInspectorWidth = 200.0f;

        std::string trimmed(const std::string& text)
        {
            const std::size_t first = text.find_first_not_of(blanks);
            if (first == std::string::npos)
                return {};
            return text.substr(first, text.find_last_not_of(blanks) - first + 1);
        }

        std::string toUtf8(const std::string& text)
        {
            return Charset::convert(text.c_str(), Charset::activeCodePage(), Charset::CP_UTF8_);
        }

        std::string fromUtf8(const std::string& text)
        {
            return Charset::convert(text.c_str(), Charset::CP_UTF8_, Charset::activeCodePage());
        }

        std::vector<std::string>& tagList() { return ProjectSettings::global().tags; }
    }

    ProjectSettingsWindow::ProjectSettingsWindow() : editor(std::make_unique<ProjectSettingsEditor>())
    {
        if (!singleton)
            singleton = this;
    }

    ProjectSettingsWindow::~ProjectSettingsWindow()
    {
        if (singleton == this)
            singleton = nullptr;
    }

    EditorSettings* ProjectSettingsWindow::editorSettings() const
    {
        return settingsOverride ? settingsOverride : EditorSettings::singleton;
    }

    bool ProjectSettingsWindow::saveEditorSettings()
    {
        EditorSettings* s = editorSettings();
        if (!s)
            return false;
        const std::string path =
            s->filePath.empty() ? Engine::getSingleton()->settingsPath + "Editor.settings" : s->filePath;
        return s->save(path);
    }

    void ProjectSettingsWindow::update()
    {
        updateTags();
        updatePanel();
    }

    void ProjectSettingsWindow::updatePanel()
    {
        if (!projectSettingsVisible)
            return;
        PanelLayout& layout = PanelLayout::main();
        if (layout.begin("Project Settings", &projectSettingsVisible, ImGuiWindowFlags_NoCollapse))
        {
            if (ImGui::CollapsingHeader("Editor startup", ImGuiTreeNodeFlags_DefaultOpen))
            {
                EditorSettings* s = editorSettings();
                bool openEmpty = s ? s->openEmptyScene : true;
                if (ImGui::Checkbox("Open project with an empty scene", &openEmpty) && s)
                {
                    s->openEmptyScene = openEmpty;
                    saveEditorSettings();
                }
                if (ImGui::IsItemHovered())
                    ImGui::SetTooltip("%s", startupTooltip);
            }
            ImGui::Separator();
            if (editor && ImGui::GetWindowWidth() >= minimumInspectorWidth)
                editor->update();
        }
        layout.end();
    }

    int ProjectSettingsWindow::countInScene(int id)
    {
        int count = 0;
        for (GameObject* object : Engine::getSingleton()->getGameObjects())
            if (object && object->getTag() == id)
                ++count;
        return count;
    }

    void ProjectSettingsWindow::tagsChanged()
    {
        saveProjectSettings();
        if (InspectorWindow::singleton && InspectorWindow::singleton->editor)
            InspectorWindow::singleton->refresh();
    }

    bool ProjectSettingsWindow::saveTag()
    {
        const std::string name = trimmed(fromUtf8(tagNameInput));
        std::vector<std::string>& tags = tagList();
        bool refused = name.empty() || name == "Untagged";
        for (std::size_t i = 0; i < tags.size() && !refused; ++i)
            refused = int(i) != editedTag && !tags[i].empty() && tags[i] == name;
        if (refused)
        {
            tagError = "Enter a non-empty, unique name.";
            return false;
        }
        if (editedTag == -1)
            tags.push_back(name);
        else if (editedTag >= 0 && editedTag < int(tags.size()))
            tags[std::size_t(editedTag)] = name;
        else
            return false;
        tagsChanged();
        return true;
    }

    void ProjectSettingsWindow::deleteTag()
    {
        std::vector<std::string>& tags = tagList();
        if (editedTag >= 0 && editedTag < int(tags.size()))
            tags[std::size_t(editedTag)].clear();
        tagsChanged();
    }

    bool ProjectSettingsWindow::saveFavoriteSet()
    {
        EditorSettings* s = editorSettings();
        if (!s)
            return false;
        std::vector<TagFavoriteSet>& sets = s->tagFavoriteSets;
        const bool named = setNameInput.find_first_not_of(blanks) != std::string::npos;
        const bool unique = std::none_of(sets.begin(), sets.end(),
                                         [this](const TagFavoriteSet& set) { return set.name == setNameInput; });
        if (!named || !unique)
        {
            setError = "Enter a unique, non-empty set name.";
            return false;
        }
        TagFavoriteSet set;
        set.name = setNameInput;
        if (favoriteSet >= 0 && favoriteSet < int(sets.size()))
            set.tags = sets[std::size_t(favoriteSet)].tags;
        sets.push_back(std::move(set));
        favoriteSet = int(sets.size()) - 1;
        saveEditorSettings();
        return true;
    }

    void ProjectSettingsWindow::setFavorite(int id, bool checked)
    {
        EditorSettings* s = editorSettings();
        if (!s || favoriteSet < 0 || favoriteSet >= int(s->tagFavoriteSets.size()))
            return;
        std::vector<int32_t>& ids = s->tagFavoriteSets[std::size_t(favoriteSet)].tags;
        ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
        if (checked)
            ids.push_back(id);
        saveEditorSettings();
    }

    void ProjectSettingsWindow::updateTags()
    {
        if (!tagsVisible)
            return;
        adoptLegacyWindowSettings(tagsWindowName, "Tags");
        ImGui::SetNextWindowSize(ImVec2(420.0f, 480.0f), ImGuiCond_FirstUseEver);
        PanelLayout& layout = PanelLayout::main();
        if (layout.begin(tagsWindowName, &tagsVisible))
        {
            EditorSettings* s = editorSettings();
            if (s && favoriteSet >= int(s->tagFavoriteSets.size()))
                favoriteSet = -1;

            ImGui::TextWrapped("Project tags are shared by scenes, prefabs and scripts.");
            ImGui::Checkbox("Used in current scene", &usedInSceneOnly);
            ImGui::SameLine();
            ImGui::Checkbox("Show deleted", &showDeleted);

            if (ImGui::Button("Add tag"))
            {
                editedTag = -1;
                tagNameInput.clear();
                tagError.clear();
                ImGui::OpenPopup("Edit tag");
            }

            const char* preview = "None";
            if (s && favoriteSet >= 0)
                preview = s->tagFavoriteSets[std::size_t(favoriteSet)].name.c_str();
            if (ImGui::BeginCombo("Favorite set", preview))
            {
                if (ImGui::Selectable("None", favoriteSet == -1))
                    favoriteSet = -1;
                if (s)
                    for (std::size_t i = 0; i < s->tagFavoriteSets.size(); ++i)
                    {
                        ImGui::PushID(int(i));
                        if (ImGui::Selectable(s->tagFavoriteSets[i].name.c_str(), favoriteSet == int(i)))
                            favoriteSet = int(i);
                        ImGui::PopID();
                    }
                ImGui::EndCombo();
            }

            if (ImGui::Button("New / copy set"))
            {
                setNameInput.clear();
                setError.clear();
                ImGui::OpenPopup("Save favorite set");
            }
            ImGui::SameLine();
            ImGui::Checkbox("Favorites only", &favoritesOnly);

            if (ImGui::BeginPopupModal("Save favorite set", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
            {
                ImGui::InputText("Set name", &setNameInput);
                ImGui::TextUnformatted("Copies the selected set, or creates an empty set. Tag definitions stay shared.");
                if (ImGui::Button("Save") && saveFavoriteSet())
                    ImGui::CloseCurrentPopup();
                ImGui::SameLine();
                if (ImGui::Button("Cancel"))
                    ImGui::CloseCurrentPopup();
                ImGui::TextUnformatted(setError.c_str());
                ImGui::EndPopup();
            }

            ImGui::Separator();
            ImGui::TextDisabled("0: Untagged (built in)");
            drawTagRows();
            drawPopups();
        }
        layout.end();
    }

    void ProjectSettingsWindow::drawTagRows()
    {
        EditorSettings* s = editorSettings();
        const std::vector<int32_t>* favorites = nullptr;
        if (s && favoriteSet >= 0 && favoriteSet < int(s->tagFavoriteSets.size()))
            favorites = &s->tagFavoriteSets[std::size_t(favoriteSet)].tags;

        // Counts of the open scene by id, one pass over the objects.
        const std::vector<std::string>& tags = tagList();
        std::vector<int> counts(tags.size() + 1, 0);
        for (GameObject* object : Engine::getSingleton()->getGameObjects())
            if (object && object->getTag() > 0 && object->getTag() <= int(tags.size()))
                ++counts[std::size_t(object->getTag())];

        bool openEdit = false, openDelete = false;
        for (std::size_t i = 0; i < tags.size(); ++i)
        {
            const int id = int(i) + 1;
            const bool deleted = tags[i].empty();
            const bool favorite = favorites && std::find(favorites->begin(), favorites->end(), id) != favorites->end();
            if (favoritesOnly && !favorite)
                continue;
            if (usedInSceneOnly && counts[std::size_t(id)] == 0)
                continue;
            if (!showDeleted && deleted)
                continue;
            ImGui::PushID(int(i));
            if (favorites)
            {
                bool checked = favorite;
                if (ImGui::Checkbox("##favorite", &checked))
                    setFavorite(id, checked);
                ImGui::SameLine();
            }
            const std::string shown = deleted ? std::string("<deleted>") : toUtf8(tags[i]);
            ImGui::Text("%d: %s (%d in scene)", id, shown.c_str(), counts[std::size_t(id)]);
            ImGui::SameLine();
            if (ImGui::SmallButton(deleted ? "Restore" : "Rename"))
            {
                editedTag = int(i);
                tagNameInput = toUtf8(tags[i]);
                tagError.clear();
                openEdit = true;
            }
            if (!deleted)
            {
                ImGui::SameLine();
                if (ImGui::SmallButton("Delete"))
                {
                    editedTag = int(i);
                    openDelete = true;
                }
            }
            ImGui::PopID();
        }
        // Outside the rows' id scopes, so the popups are found under their own names.
        if (openEdit)
            ImGui::OpenPopup("Edit tag");
        if (openDelete)
            ImGui::OpenPopup("Delete tag");
    }

    void ProjectSettingsWindow::drawPopups()
    {
        if (ImGui::BeginPopupModal("Edit tag", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        {
            ImGui::InputText("Name", &tagNameInput);
            ImGui::TextUnformatted("Renaming keeps scene/prefab IDs. Update tag names in scripts yourself.");
            if (ImGui::Button("Save") && saveTag())
                ImGui::CloseCurrentPopup();
            ImGui::SameLine();
            if (ImGui::Button("Cancel"))
                ImGui::CloseCurrentPopup();
            ImGui::TextUnformatted(tagError.c_str());
            ImGui::EndPopup();
        }
        if (ImGui::BeginPopupModal("Delete tag", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        {
            ImGui::TextUnformatted("Retire this name? Scene/prefab IDs remain reserved and can be restored.");
            ImGui::TextUnformatted("Scripts using the old name must be updated. Other tag IDs will not move.");
            if (ImGui::Button("Delete"))
            {
                deleteTag();
                ImGui::CloseCurrentPopup();
            }
            ImGui::SameLine();
            if (ImGui::Button("Cancel"))
                ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
    }
}
