#pragma once

#include <functional>
#include <memory>
#include <string>

namespace GX
{
    class Draft;
    struct EditorPanelHooks;

    // The prefab editor's entry points: opening a prefab as the current draft,
    // saving it through a temporary file and a backup, and the question about
    // unsaved changes. All static, on the UI thread, over the one current draft.
    class PrefabEditorWindow
    {
    public:
        // The current draft (empty when no prefab is open).
        static std::shared_ptr<Draft> currentDraft();
        // Makes the prefab at `path` (relative to the assets folder) the current draft; failures are logged
        // ("Cannot edit prefab: ...") and keep the current draft. Nothing in play mode.
        static void open(const std::string& path);
        // Writes the draft back (backup, temporary file, replace); true when the file was replaced,
        // else the draft's status says why.
        static bool saveDraft(Draft& draft);
        // True when the caller may close or replace the draft: nothing unsaved, "No", or "Yes" and a good save.
        static bool confirmCloseDraft(Draft& draft);
        // Releases the current draft without asking; the draft inspector leaves the inspector window.
        static void closeDraft();
        // The prefab window of the current draft: toolbar, hierarchy pane, preview pane; once per frame.
        static void update();
        // A draft is current and its window had the focus last frame, or the pointer is over the inspector
        // while it shows the draft inspector.
        static bool isFocused();
        // Puts the draft's inspector in the inspector window (a deferred action of the window).
        static void attachInspector(const std::weak_ptr<Draft>& draft);
        // The window's identity (its title changes with the path and the unsaved mark).
        static constexpr const char* windowId = "###PrefabEditor";
        // The name the draft inspector goes by in the inspector window.
        static constexpr const char* inspectorName = "PrefabDraftInspector";
        // Points the main window's prefab entries (open draft, save, history, close question, closing) here.
        static void installHooks(EditorPanelHooks& hooks);

        // Called between writing the temporary file and replacing the prefab (tests change the file there).
        static std::function<void()> beforeReplace;
        // True for the name of a save's temporary file: the prefab's file name, ".editing-", a UUID and ".tmp".
        static bool isSaveTemporary(const std::string& fileName);
        // Removes the file at `file` (a full path) when it is a save's temporary file left by a save that was
        // killed (a plain file, not a link or folder), logging it; true when it was removed. Saves run on the UI
        // thread, so none of this Editor's is running while another of its operations calls this.
        static bool removeStaleTemporary(const std::string& file);
        // Removes the temporary files killed saves of the prefab at `path` (relative to the assets folder) left
        // beside it; `open` calls it before it reads the prefab.
        static void removeStaleTemporaries(const std::string& path);
        // The backup folder below the library folder.
        static constexpr const char* backupFolder = "PrefabBackups";
    };
}
