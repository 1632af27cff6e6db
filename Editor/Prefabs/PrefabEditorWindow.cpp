/*
 * Keeps at most one prefab open as a draft and carries it through loading, the per-frame window,
 * saving and closing. The draft sits in a shared pointer that open fills and closeDraft empties;
 * the frame update and the hooks work on a copy, so the draft outlives whatever they trigger. A
 * save compares the file with the bytes last read or written, verifies the new bytes, backs up the
 * old file and renames a temporary over it. Unsaved changes are asked about before open or the
 * window's close button drops a draft, and leftovers of unfinished saves are removed before a
 * prefab is read.
 */
#include "Prefabs/PrefabEditorWindow.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "Assets/Prefab.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Prefabs/PrefabDraft.h"
#include "Serialization/BinarySerializer.h"
#include "Inspectors/InspectorWindow.h"
#include "Inspectors/Model3DEditor.h"
#include "Layout/PanelLayout.h"
#include "Shell/MainWindow.h"
#include "Widgets/PropertyEditor.h"
#include "Widgets/UiReport.h"

#include <imgui.h>
#include <gizmo/Gizmo.h>

namespace GX
{
    // Empty by default, and replaceFile skips it then. An exception thrown from it takes the same
    // path as a failed write: the temporary is removed and the save reports the error.
    std::function<void()> PrefabEditorWindow::beforeReplace;

    namespace
    {
        // Null means that no prefab is open. Others may hold the same draft through currentDraft,
        // so whoever drops it here first sets its `open` flag to false to tell them that it is no
        // longer the current one.
        std::shared_ptr<Draft> current;

        // isSaveTemporary recognises leftovers by this marker and extension, and saveDraft builds
        // names from them. Changing either one means that temporaries written under the old name
        // are no longer found.
        constexpr const char* temporaryMarker = ".editing-";
        constexpr const char* temporaryExtension = ".tmp";

        constexpr const char* unsavedCaption = "Unsaved prefab";
        constexpr const char* unsavedText = "Save changes to the prefab?\nYes: save. No: discard. Cancel: keep editing.";

        std::filesystem::path assetFile(const std::string& path)
        {
            // The two strings are joined as they are, so the assets path has to end with its
            // separator. Both are taken as UTF-8.
            return std::filesystem::u8path(Engine::getSingleton()->assetsPath + path);
        }

        // 100-nanosecond units since 1970 (17 digits today).
        std::string backupStamp()
        {
            using Ticks = std::chrono::duration<long long, std::ratio<1, 10000000>>;
            // One second is 10,000,000 ticks, so two saves within the same second still get
            // different backup names. The digit count stays the same for a long time, which makes
            // the names of one prefab's backups sort by age.
            const auto since = std::chrono::system_clock::now().time_since_epoch();
            return std::to_string(std::chrono::duration_cast<Ticks>(since).count());
        }

        // Objects of prefab bytes, each checked to read whole (checked in place, not decoded).
        std::size_t writtenObjectCount(const std::string& bytes)
        {
            // The reader takes a shared byte vector, hence the copy of the string. saveDraft
            // compares the returned count with the draft's own objects before it creates a backup
            // or touches the prefab.
            auto shared = std::make_shared<const std::vector<unsigned char>>(bytes.begin(), bytes.end());
            SScene scene;
            BinarySerializer::fromBytes(shared, scene, "Prefab");
            return scene.objectCount();
        }

        // No write permission bit at all: the counterpart of a read-only file, refused even as root.
        bool readOnly(const std::filesystem::path& file)
        {
            struct stat st;
            // Mode 0444 counts as read-only and 0644 does not; one write bit for owner, group or
            // others is enough. A file that cannot be examined returns false here, and the rename
            // that follows decides.
            return ::stat(file.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
        }

        // Writes `bytes` over `file` through `temp`: synced, checked against the disk once more, renamed.
        void replaceFile(const std::filesystem::path& file, const std::filesystem::path& temp, const std::string& bytes,
                         const std::string& diskBytes)
        {
            try
            {
                if (!IO::writeFileSynced(temp.string(), bytes.data(), bytes.size()))
                    throw std::runtime_error("Prefab write failed");
                // Runs after the temporary is complete but before the disk comparison, so a change
                // made to the prefab by this callback is noticed by the next check.
                if (PrefabEditorWindow::beforeReplace)
                    PrefabEditorWindow::beforeReplace();
                // saveDraft made the same comparison at its start, but verification, the backup
                // and the synced write have taken time since. Repeating it right before the rename
                // keeps another program's newer version from being overwritten.
                if (readPrefabBytes(file.string()) != diskBytes)
                    throw std::runtime_error("Prefab changed on disk while saving");
                // A rename needs write permission on the folder, not on the file it replaces, so
                // without the explicit test a read-only prefab would be replaced.
                if (readOnly(file) || ::rename(temp.c_str(), file.c_str()) != 0)
                    throw std::runtime_error("Cannot replace prefab file");
                // The rename changes an entry of the folder, not the contents of a file, so the
                // folder has to be synced as well for the replacement to last through a crash.
                IO::syncParentFolder(file.string());
            }
            catch (...)
            {
                // The error code form of remove does not throw, so the original exception is the
                // one passed on, even when the temporary was never created or has already been
                // renamed.
                std::error_code ignored;
                std::filesystem::remove(temp, ignored);
                throw;
            }
        }
    }

    std::shared_ptr<Draft> PrefabEditorWindow::currentDraft() { return current; }

    bool PrefabEditorWindow::isSaveTemporary(const std::string& fileName)
    {
        const std::size_t marker = std::strlen(temporaryMarker), extension = std::strlen(temporaryExtension);
        constexpr std::size_t uuid = 36;
        // The comparison is `<=`, so at least one character must stand before the marker. For
        // "a.prefab" the full name has 8 + 9 + 36 + 4 = 57 characters; the UUID then starts at 57
        // - 4 - 36 = 17 and the marker at 8.
        if (fileName.size() <= marker + uuid + extension ||
            fileName.compare(fileName.size() - extension, extension, temporaryExtension) != 0)
            return false;
        const std::size_t id = fileName.size() - extension - uuid;
        return fileName.compare(id - marker, marker, temporaryMarker) == 0 &&
               isUUIDText(std::string_view(fileName).substr(id, uuid));
    }

    bool PrefabEditorWindow::removeStaleTemporary(const std::string& file)
    {
        struct stat info{};
        // The tests run from left to right and unlink comes last, so nothing is deleted unless the
        // name matches and the entry is a regular file. lstat looks at a symbolic link itself and
        // not at its target, so links are left alone.
        if (!isSaveTemporary(IO::getFileName(file)) || ::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            ::unlink(file.c_str()) != 0)
            return false;
        const std::string& assets = Engine::getSingleton()->assetsPath;
        // The log shows the path relative to the assets folder when the file lies in it, and the
        // full path otherwise.
        const std::string shown = file.compare(0, assets.size(), assets) == 0 ? file.substr(assets.size()) : file;
        Debug::log("Removed " + shown + ", left by a prefab save that did not finish", Debug::Info, true);
        return true;
    }

    void PrefabEditorWindow::removeStaleTemporaries(const std::string& path)
    {
        const std::string file = assetFile(path).string();
        const std::string folder = IO::getFilePath(file);
        const std::string prefix = IO::getFileName(file) + temporaryMarker;
        DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
        if (!dir)
            return;
        // Names are collected first and deleted after closedir, because readdir does not promise
        // how it treats entries that change during the walk. The prefix limits the search to this
        // prefab, so temporaries of its neighbours stay. The folder string is joined directly to
        // the name and must keep its trailing separator.
        std::vector<std::string> stale;
        while (dirent* entry = ::readdir(dir))
            if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0 && isSaveTemporary(entry->d_name))
                stale.push_back(folder + entry->d_name);
        ::closedir(dir);
        for (const std::string& temporary : stale)
            removeStaleTemporary(temporary);
    }

    void PrefabEditorWindow::open(const std::string& path)
    {
        if (MainWindow::playMode)
            return;
        if (current)
        {
            // Opening the prefab that is already being edited does not reload it, which would lose
            // its edits. It only asks the next update to bring the window forward and to attach
            // the inspector again.
            if (current->path == path)
            {
                current->focusRequest = true;
                current->attachRequest = true;
                return;
            }
            if (!confirmCloseDraft(*current))
                return;
        }
        removeStaleTemporaries(path);
        try
        {
            // The new draft is built completely in a local pointer. If reading, decoding or one of
            // the checks throws, `current` has not been touched and the earlier draft stays open.
            auto draft = std::make_shared<Draft>();
            draft->path = path;
            draft->diskBytes = readPrefabBytes(assetFile(path).string());
            draft->scene = deserializePrefab(draft->diskBytes);
            if (draft->scene.gameObjects.empty())
                throw std::runtime_error("Prefab has no objects");
            if (!draft->isHierarchyValid())
                throw std::runtime_error("Prefab hierarchy is invalid");
            // diskBytes holds the file exactly as read and serves to detect outside changes, while
            // savedBytes is what the serializer makes of the same scene. The two may differ for an
            // unedited prefab. savedBytes also becomes history entry 0, the state that undo can go
            // back to.
            draft->savedBytes = serializePrefab(draft->scene);
            draft->history.assign(1, draft->savedBytes);
            draft->historyIndex = 0;
            if (current)
                current->open = false;
            current = std::move(draft);
        }
        catch (const std::exception& e)
        {
            Debug::logError(std::string("Cannot edit prefab: ") + e.what(), true);
        }
    }

    bool PrefabEditorWindow::saveDraft(Draft& draft)
    {
        try
        {
            // Takes in edits that are not in the history yet, such as a value still being typed
            // when the button is pressed.
            draft.takeSnapshot();
            const std::filesystem::path file = assetFile(draft.path);
            if (readPrefabBytes(file.string()) != draft.diskBytes)
            {
                draft.status = "Prefab changed on disk. Close this draft and reopen it before saving.";
                return false;
            }
            if (!draft.isHierarchyValid())
            {
                draft.status = "Prefab must have one root, unique objects and no hierarchy cycles.";
                return false;
            }
            std::string bytes = serializePrefab(draft.scene);
            if (writtenObjectCount(bytes) != draft.scene.gameObjects.size())
                throw std::runtime_error("Prefab verification failed");

            const std::filesystem::path backups =
                std::filesystem::u8path(Engine::getSingleton()->libraryPath) / backupFolder;
            std::filesystem::create_directories(backups);
            const std::filesystem::path backup =
                backups / (file.filename().string() + "." + backupStamp() + ".bak");
            // copy_file without options fails when the target exists, so an earlier backup is
            // never overwritten. Any failure up to this point throws before the prefab itself is
            // touched.
            std::filesystem::copy_file(file, backup);

            // The temporary lies beside the prefab, and so on the same file system, which rename
            // needs to replace a file in one step. The UUID keeps its name unique.
            std::filesystem::path temp = file;
            temp += temporaryMarker + generateUUID() + temporaryExtension;
            replaceFile(file, temp, bytes, draft.diskBytes);

            // From here the new bytes are both the known disk state and the saved state. Without
            // this update the next save would take its own earlier result for a change made by
            // someone else.
            draft.diskBytes = bytes;
            draft.savedBytes = std::move(bytes);
            draft.status.clear();
            // Refreshes the loaded prefab asset from the file just written.
            if (Prefab* prefab = Prefab::load(Engine::getSingleton()->assetsPath, draft.path, true))
                prefab->reload();
            Debug::log("Prefab saved: " + draft.path + "; previous version backed up in Library/PrefabBackups",
                       Debug::Info, true);
            return true;
        }
        catch (const std::exception& e)
        {
            draft.status = e.what();
            return false;
        }
    }

    bool PrefabEditorWindow::confirmCloseDraft(Draft& draft)
    {
        // The snapshot comes first so that edits still pending count when the draft is tested for
        // changes.
        draft.takeSnapshot();
        if (!draft.isDirty())
            return true;
        // Without a main window nobody can be asked, so the answer is Cancel and the draft is
        // kept. After "Yes" a failed save also returns false, which leaves the draft open with the
        // reason in its status.
        const DialogAnswer answer =
            MainWindow::singleton ? MainWindow::singleton->askQuestion(unsavedText, unsavedCaption) : DialogAnswer::Cancel;
        if (answer == DialogAnswer::Cancel)
            return false;
        if (answer == DialogAnswer::Yes)
            return saveDraft(draft);
        return true;
    }

    void PrefabEditorWindow::closeDraft()
    {
        if (!current)
            return;
        current->open = false;
        InspectorWindow* inspector = InspectorWindow::singleton;
        if (inspector && inspector->editor && inspector->editor->name == inspectorName)
        {
            // The inspector's state is saved while the draft editor is still in place and loaded
            // again once it is gone. An inspector that shows something else is not touched.
            inspector->saveState();
            inspector->editor.reset();
            inspector->loadState();
        }
        current.reset();
    }

    bool PrefabEditorWindow::isFocused()
    {
        if (!current)
            return false;
        if (current->windowFocused)
            return true;
        const InspectorWindow* inspector = InspectorWindow::singleton;
        return inspector && inspector->hovered && inspector->editor && inspector->editor->name == inspectorName;
    }

    void PrefabEditorWindow::update()
    {
        // A copy keeps the draft alive for the whole frame, whatever its buttons do.
        std::shared_ptr<Draft> draft = current;
        if (!draft)
            return;
        // Without docking in the widget library the window goes into the Editor's own layout: on first use a tab
        // of the leaf that holds the scene view.
        PanelLayout& layout = PanelLayout::main();
        // Docks only while the layout has no leaf for this window, so a place the user has chosen
        // later is kept. If there is no scene leaf either, nothing is docked.
        if (layout.hasLayout() && !layout.findLeaf(windowId))
            if (PanelLayout::Node* sceneLeaf = layout.findLeaf("Scene"))
                layout.dock(windowId, sceneLeaf);
        ImGui::SetNextWindowSize(ImVec2(850.0f, 550.0f), ImGuiCond_FirstUseEver);
        if (draft->focusRequest)
        {
            // The focus call applies to the next window begun, so it has to come before
            // layout.begin. Clearing the request makes it a single jump and not a focus grab on
            // every frame.
            layout.selectTab(windowId);
            ImGui::SetNextWindowFocus();
            draft->focusRequest = false;
        }
        // Dear ImGui takes a window's identity from the part after "###" alone, so the path and
        // the " *" mark can change without creating a new window.
        const std::string title = "Prefab: " + draft->path + (draft->isDirty() ? " *" : "") + windowId;
        bool keepOpen = true;
        const bool shown = layout.begin(title.c_str(), &keepOpen, ImGuiWindowFlags_NoCollapse);
        // Dear ImGui keeps a window's first name; the report carries the title as it is now.
        UiReport::setValue("prefabEditorTitle", title);
        const bool wasFocused = draft->windowFocused;
        draft->windowFocused = shown && ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
        const InspectorWindow* inspector = InspectorWindow::singleton;
        const bool inspectorShowsDraft =
            inspector && inspector->editor && inspector->editor->name == inspectorName;
        // Only the frame in which the window gains focus asks for the inspector. Asking on every
        // focused frame would pull it back each time the user selects something else there.
        if (draft->windowFocused && !wasFocused && !inspectorShowsDraft)
            draft->attachRequest = true;
        if (shown)
        {
            if (ImGui::Button("Save prefab"))
                saveDraft(*draft);
            ImGui::SameLine(0, -1);
            if (ImGui::Button("Discard changes"))
                draft->discard();
            ImGui::SameLine(0, -1);
            if (ImGui::Button("Undo"))
                draft->stepHistory(-1);
            ImGui::SameLine(0, -1);
            if (ImGui::Button("Redo"))
                draft->stepHistory(1);
            ImGui::SameLine(0, -1);
            if (ImGui::Button("Frame prefab"))
                draft->previewDirty = draft->frameRequest = true;
            static const char* const modes[] = {"Move", "Rotate", "Scale"};
            for (uint32_t mode = 0; mode < 3; ++mode)
            {
                // The index is the stored mode: 0 moves, 1 rotates and 2 scales.
                ImGui::SameLine(0, -1);
                if (ImGui::RadioButton(modes[mode], draft->gizmoMode == mode))
                    draft->gizmoMode = mode;
            }
            if (!draft->status.empty())
                ImGui::TextWrapped("%s", draft->status.c_str());
            ImGui::TextDisabled("Right drag: orbit | Middle drag: pan | Wheel: zoom");

            ImGui::BeginChild("PrefabHierarchy", ImVec2(220.0f, 0.0f), true);
            draft->drawTree();
            ImGui::EndChild();
            ImGui::SameLine(0, -1);
            ImGui::BeginChild("PrefabPreview", ImVec2(0.0f, 0.0f), true);
            if (MainWindow::playMode)
                ImGui::TextDisabled("Prefab preview is paused during Play.");
            else
            {
                // The preview is built on first use, after a change that marks it dirty, and after
                // releasePrefabPreview has dropped it. During Play this branch is not reached, so
                // the mark simply waits.
                if (draft->previewDirty || !draft->preview)
                    draft->buildPreview();
                ImGui::TextDisabled("Mesh/decal preview; scripts, physics and particle simulation are stopped.");
                std::shared_ptr<Model3DEditor> pane = draft->preview;
                pane->embeddedHeight = std::max(8.0f, ImGui::GetContentRegionAvail().y);
                // The callback captures the draft, and the draft owns the pane that stores the
                // callback. Clearing it after the pane is drawn breaks that circle, which would
                // otherwise keep both alive after closing.
                pane->overlayCallback = [draft](const glm::mat4& view, const glm::mat4& projection,
                                                const glm::mat4& model, float x, float y, float w, float h) {
                    draft->drawViewportOverlay(view, projection, model, x, y, w, h);
                };
                pane->onUpdatePreview();
                pane->overlayCallback = nullptr;
            }
            ImGui::EndChild();

            if (draft->attachRequest)
            {
                draft->attachRequest = false;
                // The action runs later, when the draft may already be closed. The weak pointer
                // lets it notice that without keeping the draft alive. A request made while the
                // window is hidden stays set until it is shown.
                MainWindow::addDeferredAction([weak = std::weak_ptr<Draft>(draft)] { attachInspector(weak); });
            }
        }
        layout.end();

        // The gizmo state is tracked by ID, so the draft's own ID is selected before asking
        // whether it is in use. Waiting until no widget is active and no drag is running makes one
        // whole drag a single history entry.
        gizmo::SetID(Draft::gizmoId);
        if (draft->changed && !ImGui::IsAnyItemActive() && !gizmo::IsUsing())
            draft->takeSnapshot();
        // Handled last, after layout.end, so the window is complete before the draft is released.
        // If the user cancels, the draft stays and the window appears again in the next frame.
        if (!keepOpen && confirmCloseDraft(*draft))
            closeDraft();
    }

    void PrefabEditorWindow::installHooks(EditorPanelHooks& hooks)
    {
        // Each hook looks up the current draft when it is called, so one installation serves every
        // draft opened later. With none open, saving reports false, the close question reports
        // true because nothing can be lost, and history steps do nothing.
        hooks.prefabDraftOpen = [] { return current != nullptr; };
        hooks.saveDraft = [] {
            std::shared_ptr<Draft> draft = current;
            return draft && saveDraft(*draft);
        };
        hooks.stepDraftHistory = [](int step) {
            if (std::shared_ptr<Draft> draft = current)
                draft->stepHistory(step);
        };
        hooks.confirmCloseDraft = [] {
            std::shared_ptr<Draft> draft = current;
            return !draft || confirmCloseDraft(*draft);
        };
        hooks.closeDraft = [] { closeDraft(); };
        hooks.prefabEditor = [] { update(); };
        hooks.prefabEditorFocused = [] { return isFocused(); };
        hooks.releasePrefabPreview = [] {
            if (std::shared_ptr<Draft> draft = current)
            {
                // Only what the preview holds is dropped; the scene and its history stay. The
                // dirty mark makes the next update outside Play build it again.
                draft->preview.reset();
                draft->decalTextures.clear();
                draft->previewDirty = true;
            }
        };
    }
}
