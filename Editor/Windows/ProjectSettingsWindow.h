#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace GX
{
    class EditorSettings;
    class ProjectSettingsEditor;

    // The "Project Settings" panel (the Editor start-up option and the project
    // settings inspector) and the tags window (the project's tags by stable id,
    // their names, deletion and restoring, and the user's favourite tag sets).
    // Tag changes save the project settings, start-up option and favourite sets
    // the editor settings, each at once. Main thread only.
    class ProjectSettingsWindow
    {
    public:
        // The tags window's title: the tag icon glyph, " Tags" and the id "###Tags".
        static constexpr const char* tagsWindowName = "\xee\x80\x81 Tags###Tags";
        // The tooltip of the start-up option.
        static constexpr const char* startupTooltip =
            "Applies next time this project opens. Disable to restore the last scene.";

        // The inspector made (not yet built: init it once the assets are loaded); published as the singleton.
        ProjectSettingsWindow();
        // Clears the singleton when it is this window.
        ~ProjectSettingsWindow();
        ProjectSettingsWindow(const ProjectSettingsWindow&) = delete;
        ProjectSettingsWindow& operator=(const ProjectSettingsWindow&) = delete;

        // The tags window, then the "Project Settings" panel; once per frame.
        void update();
        // The tags window and its three popups (nothing while hidden).
        void updateTags();

        // The editor settings edited here (the singleton unless set).
        EditorSettings* editorSettings() const;
        // Writes the editor settings to their own file (the settings folder's "Editor.settings" before the first).
        bool saveEditorSettings();

        // The tag list's name check and store: trimmed, refused when empty, "Untagged" or another tag's name.
        // True when stored (appended for editedTag -1, else replaced), then the project settings saved.
        bool saveTag();
        // The tag at editedTag gets an empty name (its id stays reserved); the project settings saved.
        void deleteTag();
        // A new favourite set named setNameInput (a copy of the selected one, else empty) is appended and selected.
        bool saveFavoriteSet();
        // The row's id leaves the selected set; a checked box appends it again at the end.
        void setFavorite(int id, bool checked);
        // Objects of the open scene with the tag id.
        static int countInScene(int id);

        bool projectSettingsVisible = false;
        bool tagsVisible = false;
        bool usedInSceneOnly = false;
        bool showDeleted = false;
        std::int32_t editedTag = -1;
        std::int32_t favoriteSet = -1;
        bool favoritesOnly = false;
        std::string setNameInput;
        std::string setError;
        std::string tagNameInput;
        std::string tagError;
        std::unique_ptr<ProjectSettingsEditor> editor;
        // Set to use other editor settings than the singleton (tests).
        EditorSettings* settingsOverride = nullptr;

        // A tag row as drawn in the last frame.
        struct TagRowView
        {
            int id = 0;
            std::string text;
            bool favoriteBox = false;
            bool favorite = false;
            // "Rename" or "Restore".
            std::string editButton;
            bool deleteButton = false;
        };
        std::vector<TagRowView> drawnRows;
        // Screen rectangles (min x, min y, max x, max y) of the last frame's controls by name: "Add tag",
        // "New / copy set", "Favorite set", "Startup", "<popup>/<button>", "Rename <id>", "Delete <id>",
        // "Favorite <id>"; also marked in the interface report.
        std::map<std::string, std::array<float, 4>> drawnItems;

        // The window of the running Editor (null before the main window made it).
        static ProjectSettingsWindow* singleton;

    private:
        // Records the last item under the name.
        void note(const std::string& name);
        void updatePanel();
        void drawTagRows();
        void drawPopups();
        void tagsChanged();
    };
}
