/*
 * Draws two windows each frame: a tags window that edits the project's tag names and the user's
 * favourite sets, and a settings panel with a start-up option above the project settings
 * inspector. A tag's id is its position in the list plus one, so names are blanked rather than
 * erased and new ones go at the end. Row buttons and popups share editedTag and the input strings:
 * a button fills them and opens the popup, whose Save button later reads them. Changes are stored
 * at once, tags through the project settings and the rest through the editor settings.
 */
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
#include "Widgets/UiReport.h"
#include "Windows/AssetsWindow.h"
#include "Windows/ProjectSettingsEditor.h"

namespace GX
{
    ProjectSettingsWindow* ProjectSettingsWindow::singleton = nullptr;

    namespace
    {
        constexpr const char* blanks = " \t\r\n";
        constexpr float minimumInspectorWidth = 200.0f;

        // Cuts blanks from both ends and keeps those inside. For " a b " the first kept index is 1
        // and the last is 3, so three characters from index 1 remain: "a b". Text of blanks alone
        // gives an empty string, which saveTag then refuses.
        std::string trimmed(const std::string& text)
        {
            const std::size_t first = text.find_first_not_of(blanks);
            if (first == std::string::npos)
                return {};
            return text.substr(first, text.find_last_not_of(blanks) - first + 1);
        }

        // Tag names are held in the active code page while ImGui draws and edits UTF-8. A name
        // therefore passes through here on its way to a row or an input box and through fromUtf8
        // on its way back into the list.
        std::string toUtf8(const std::string& text)
        {
            return Charset::convert(text.c_str(), Charset::activeCodePage(), Charset::CP_UTF8_);
        }

        std::string fromUtf8(const std::string& text)
        {
            return Charset::convert(text.c_str(), Charset::CP_UTF8_, Charset::activeCodePage());
        }

        // The live list in the global project settings, not a copy: edits through this reference
        // take effect at once and need tagsChanged to reach the file.
        std::vector<std::string>& tagList() { return ProjectSettings::global().tags; }
    }

    ProjectSettingsWindow::ProjectSettingsWindow() : editor(std::make_unique<ProjectSettingsEditor>())
    {
        // The first window made keeps the role; a later one, made while it lives, leaves the
        // pointer alone, and the destructor clears it only for its holder.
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
        // Settings that carry no path yet go to "Editor.settings" in the engine's settings folder.
        // The path is joined without a separator, so settingsPath has to end with one.
        const std::string path =
            s->filePath.empty() ? Engine::getSingleton()->settingsPath + "Editor.settings" : s->filePath;
        return s->save(path);
    }

    void ProjectSettingsWindow::note(const std::string& name)
    {
        // ImGui reports the rectangle of the last submitted item, so this must be called straight
        // after the control it names, before another item is drawn. A name used twice in one frame
        // keeps the later rectangle.
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        drawnItems[name] = {min.x, min.y, max.x, max.y};
        if (UiReport::enabled())
            UiReport::markItem(name);
    }

    void ProjectSettingsWindow::update()
    {
        // Both records are emptied before either window is drawn, because the tags window and the
        // panel add to the same map. A hidden window thus leaves no stale entries behind.
        drawnItems.clear();
        drawnRows.clear();
        updateTags();
        updatePanel();
    }

    void ProjectSettingsWindow::updatePanel()
    {
        if (!projectSettingsVisible)
            return;
        PanelLayout& layout = PanelLayout::main();
        ImGui::SetNextWindowPos(ImVec2(80.0f, 80.0f), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(520.0f, 640.0f), ImGuiCond_FirstUseEver);
        if (layout.begin("Project Settings", &projectSettingsVisible, ImGuiWindowFlags_NoCollapse))
        {
            if (ImGui::CollapsingHeader("Editor startup", ImGuiTreeNodeFlags_DefaultOpen))
            {
                EditorSettings* s = editorSettings();
                bool openEmpty = s ? s->openEmptyScene : false;
                // Without editor settings the box is drawn unchecked and a click is dropped,
                // because there is nowhere to store it.
                if (ImGui::Checkbox("Open project with an empty scene", &openEmpty) && s)
                {
                    s->openEmptyScene = openEmpty;
                    saveEditorSettings();
                }
                note("Startup");
                if (ImGui::IsItemHovered())
                    ImGui::SetTooltip("%s", startupTooltip);
            }
            ImGui::Separator();
            // The inspector is left out while the window is narrower than 200 pixels; the start-up
            // option above it is still drawn.
            if (editor && ImGui::GetWindowWidth() >= minimumInspectorWidth)
                editor->update();
        }
        // The end call pairs with begin whether or not begin reported the window as visible.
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
        // Saving comes first, then an inspector that has an editor is refreshed, since it may be
        // showing the old tag names.
        saveProjectSettings();
        if (InspectorWindow::singleton && InspectorWindow::singleton->editor)
            InspectorWindow::singleton->refresh();
    }

    bool ProjectSettingsWindow::saveTag()
    {
        const std::string name = trimmed(fromUtf8(tagNameInput));
        std::vector<std::string>& tags = tagList();
        bool refused = name.empty() || name == "Untagged";
        // The edited entry is not compared with itself, so saving a name unchanged works, and
        // retired empty names do not count as duplicates. With tags "Enemy" and "Player" and
        // editedTag 0, "Enemy" is accepted and "Player" refused. The loop stops at the first
        // clash.
        for (std::size_t i = 0; i < tags.size() && !refused; ++i)
            refused = int(i) != editedTag && !tags[i].empty() && tags[i] == name;
        if (refused)
        {
            tagError = "Enter a non-empty, unique name.";
            return false;
        }
        // Appending gives the new tag the next id: with three entries, the new one lands at index
        // 3 and gets id 4. An index outside the list stores nothing, and the false result keeps
        // the popup open.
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
        // The entry is blanked, not erased. Erasing index 1 of three would turn id 3 into id 2,
        // and objects that carry id 3 would then point at the wrong name.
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
        // The blank test only decides whether the name is accepted; the text is stored as typed,
        // with outer blanks, and compared exactly with the other set names.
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
        // The tags are copied before push_back, which may move the sets to new memory. The new set
        // is then selected by its index, the last one.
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
        // The id is removed first in both cases, so checking a box twice cannot store it twice.
        // With ids 2, 5, 7, checking 2 gives 5, 7, 2.
        ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
        if (checked)
            ids.push_back(id);
        saveEditorSettings();
    }

    void ProjectSettingsWindow::updateTags()
    {
        if (!tagsVisible)
            return;
        // A saved placement of the old window, when one is adopted, wins over the first-use size.
        ImGui::SetNextWindowPos(ImVec2(640.0f, 100.0f), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(480.0f, 520.0f), ImGuiCond_FirstUseEver);
        adoptLegacyWindowSettings(tagsWindowName, "Tags");
        PanelLayout& layout = PanelLayout::main();
        if (layout.begin(tagsWindowName, &tagsVisible))
        {
            EditorSettings* s = editorSettings();
            // The set list can be shorter than when the index was chosen, for example after other
            // settings were put in place. The index is dropped here, before the preview below uses
            // it without an upper bound check.
            if (s && favoriteSet >= int(s->tagFavoriteSets.size()))
                favoriteSet = -1;

            ImGui::TextWrapped("Project tags are shared by scenes, prefabs and scripts.");
            ImGui::Checkbox("Used in current scene", &usedInSceneOnly);
            ImGui::SameLine();
            ImGui::Checkbox("Show deleted", &showDeleted);

            if (ImGui::Button("Add tag"))
            {
                // The value -1 tells saveTag to append. The name and the error are cleared so that
                // nothing from an earlier edit shows in the popup.
                editedTag = -1;
                tagNameInput.clear();
                tagError.clear();
                ImGui::OpenPopup("Edit tag");
            }
            note("Add tag");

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
                        // The index as id scope keeps the entries apart even if two labels are
                        // equal, since ImGui derives an item's identity from its label.
                        ImGui::PushID(int(i));
                        if (ImGui::Selectable(s->tagFavoriteSets[i].name.c_str(), favoriteSet == int(i)))
                            favoriteSet = int(i);
                        ImGui::PopID();
                    }
                ImGui::EndCombo();
            }
            note("Favorite set");

            if (ImGui::Button("New / copy set"))
            {
                setNameInput.clear();
                setError.clear();
                ImGui::OpenPopup("Save favorite set");
            }
            note("New / copy set");
            ImGui::SameLine();
            ImGui::Checkbox("Favorites only", &favoritesOnly);

            if (ImGui::BeginPopupModal("Save favorite set", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
            {
                ImGui::InputText("Set name", &setNameInput);
                note("Save favorite set/Set name");
                ImGui::TextUnformatted(
                    "Copies the selected set, or creates an empty set. Tag definitions stay shared.");
                // The set is saved only on a click, and the popup closes only when the save
                // succeeds; a refused name leaves it open with the error text below the buttons.
                if (ImGui::Button("Save") && saveFavoriteSet())
                    ImGui::CloseCurrentPopup();
                note("Save favorite set/Save");
                ImGui::SameLine();
                if (ImGui::Button("Cancel"))
                    ImGui::CloseCurrentPopup();
                note("Save favorite set/Cancel");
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
        // Slot 0 stays unused so that an id indexes its own count: three tags need four slots, 0
        // to 3. Objects whose tag lies outside 1 to 3 are not counted.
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
            // The three filters combine, and a row must pass each one that is on. With no set
            // selected no row is a favourite, so "Favorites only" then hides them all.
            if (favoritesOnly && !favorite)
                continue;
            if (usedInSceneOnly && counts[std::size_t(id)] == 0)
                continue;
            if (!showDeleted && deleted)
                continue;
            TagRowView view;
            view.id = id;
            view.favoriteBox = favorites != nullptr;
            view.favorite = favorite;
            const std::string number = std::to_string(id);
            ImGui::PushID(int(i));
            if (favorites)
            {
                bool checked = favorite;
                // The change edits the id list that favorites points to, but the pointer stays
                // good because the list object itself does not move. The row's favorite flag was
                // read earlier and follows in the next frame.
                if (ImGui::Checkbox("##favorite", &checked))
                    setFavorite(id, checked);
                note("Favorite " + number);
                ImGui::SameLine();
            }
            const std::string shown = deleted ? std::string("<deleted>") : toUtf8(tags[i]);
            view.text =
                std::to_string(id) + ": " + shown + " (" + std::to_string(counts[std::size_t(id)]) + " in scene)";
            ImGui::TextUnformatted(view.text.c_str());
            ImGui::SameLine();
            // One button serves both cases: restoring is renaming an entry whose name is empty, so
            // the same popup opens with an empty input.
            view.editButton = deleted ? "Restore" : "Rename";
            if (ImGui::SmallButton(view.editButton.c_str()))
            {
                editedTag = int(i);
                tagNameInput = toUtf8(tags[i]);
                tagError.clear();
                openEdit = true;
            }
            note("Rename " + number);
            if (!deleted)
            {
                view.deleteButton = true;
                ImGui::SameLine();
                if (ImGui::SmallButton("Delete"))
                {
                    // The click only remembers the row; the popup is opened after the loop, and
                    // editedTag tells deleteTag later which entry to blank.
                    editedTag = int(i);
                    openDelete = true;
                }
                note("Delete " + number);
            }
            ImGui::PopID();
            drawnRows.push_back(std::move(view));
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
            note("Edit tag/Name");
            ImGui::TextUnformatted("Renaming keeps scene/prefab IDs. Update tag names in scripts yourself.");
            // saveTag runs only on the click, and its false result keeps the popup open for
            // another try, with tagError shown underneath.
            if (ImGui::Button("Save") && saveTag())
                ImGui::CloseCurrentPopup();
            note("Edit tag/Save");
            ImGui::SameLine();
            if (ImGui::Button("Cancel"))
                ImGui::CloseCurrentPopup();
            note("Edit tag/Cancel");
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
            note("Delete tag/Delete");
            ImGui::SameLine();
            if (ImGui::Button("Cancel"))
                ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
    }
}
