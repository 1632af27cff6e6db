/*
 * Carries the scene file through new, open, save, reload and close, and keeps the window title in
 * step. User commands that would lose edits ask checkUnsavedChanges first, whose true result means
 * the caller may go on. isSceneModified compares the undo history with a baseline, so starting,
 * opening and saving a scene all reset undoPositionAtLastSave and undoSerialAtLastSave. Hooks,
 * where set, stand in for the dialogs, the hierarchy panel and the progress window.
 */
#include "Shell/MainWindow.h"

#include <SDL.h>
#include <imgui.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <filesystem>

#include <gfx/gfx.h>
#include <platform/FileDialog.h>
#include <platform/MessageBox.h>

#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Build/DialogProgress.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Serialization/Scene.h"
#include "Settings/EditorSettings.h"
#include "Shell/HookCalls.h"
#include "Shell/Toast.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"
#include "Windows/HierarchyWindow.h"

namespace GX
{
    // When empty, onClose writes the layout to imgui.ini in the executable's folder.
    std::string MainWindow::layoutFilePath;

    using HookCalls::call;

    namespace
    {
        const char* const unsavedText = "Current scene has unsaved changes.\nDo you want to save current scene?";
        const char* const unsavedCaption = "Unsaved changes";
        const char* const outsideAssets = "Select location inside project assets folder!";

        std::string rendererName()
        {
            gfx::RendererType::Enum type = gfx::getRendererType();
            // Neither of these values names a real backend, so the title shows OpenGL for them.
            if (type == gfx::RendererType::Noop || type == gfx::RendererType::Count)
                type = gfx::RendererType::OpenGL;
            return gfx::getRendererName(type);
        }
    }

    DialogAnswer MainWindow::askQuestion(const std::string& text, const std::string& caption)
    {
        if (hooks.ask)
            return hooks.ask(text, caption);
        platform::MessageBoxRequest request;
        request.title = caption;
        request.text = text;
        request.buttons = platform::MessageBoxButtons::YesNoCancel;
        request.icon = platform::MessageBoxIcon::Question;
        switch (platform::askMessageBox(request))
        {
        case platform::MessageBoxResult::Yes: return DialogAnswer::Yes;
        case platform::MessageBoxResult::No: return DialogAnswer::No;
        // Whatever is neither Yes nor No, such as a closed dialog, counts as Cancel, which makes
        // checkUnsavedChanges stop the action.
        default: return DialogAnswer::Cancel;
        }
    }

    // An empty result means that nothing was chosen, and the callers then stop without a message.
    std::string MainWindow::chooseSceneFile(bool save, const std::string& startFolder)
    {
        if (hooks.sceneFileDialog)
            return hooks.sceneFileDialog(save, startFolder);
        platform::FileDialogRequest request;
        request.kind = save ? platform::FileDialogKind::Save : platform::FileDialogKind::Open;
        request.fileTypes = {{"Scene files", "*.scene"}};
        request.startFolder = startFolder;
        const platform::FileDialogResult result = platform::showFileDialog(request);
        return result.chosen ? IO::replaceSlashes(result.path) : std::string();
    }

    void MainWindow::clearHierarchy()
    {
        if (hooks.clearHierarchy)
            hooks.clearHierarchy();
        else if (hierarchyPanel && hierarchyPanel->treeView)
            hierarchyPanel->treeView->clear();
    }

    void MainWindow::refreshHierarchy()
    {
        if (hooks.refreshHierarchy)
            hooks.refreshHierarchy();
        else if (hierarchyPanel)
            hierarchyPanel->refreshHierarchy();
    }

    bool MainWindow::startDetached(const std::string& program)
    {
        // A grandchild in its own session: no shell, and it outlives this process.
        const pid_t child = fork();
        if (child < 0)
            return false;
        if (child == 0)
        {
            // A new session separates the program from this process's terminal and process group,
            // so signals sent to that group do not reach it.
            setsid();
            const pid_t grandchild = fork();
            if (grandchild == 0)
            {
                execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
                // Reached only if execl fails. The child processes leave through _exit so that
                // exit handlers and buffered output copied from the editor by fork do not run or
                // get written a second time.
                _exit(127);
            }
            // The child ends at once and is reaped below, so the grandchild is adopted by the
            // system and leaves no zombie here. Its exit code reports just the second fork: a true
            // result does not prove that the program itself could be executed.
            _exit(grandchild < 0 ? 1 : 0);
        }
        int status = 0;
        // A signal can interrupt the wait before the child is reaped, so that one error is
        // retried.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string MainWindow::sceneTitle() const
    {
        // With unsaved edits, a scene named Main.scene gives "Main.scene *" followed by the
        // renderer's name in brackets.
        std::string text = "Norva Engine - " + (sceneName.empty() ? std::string("New Scene.scene") : sceneName);
        if (isSceneModified())
            text += " *";
        return text + " [" + rendererName() + "]";
    }

    void MainWindow::updateWindowTitle()
    {
        title = sceneTitle();
        if (sdlWindow)
            SDL_SetWindowTitle(sdlWindow, title.c_str());
    }

    bool MainWindow::isSceneModified() const
    {
        // The position alone is not enough: save at position 5, undo to 4, then make a different
        // edit, and the position is 5 again though the content differs. The serial tells the two
        // apart. Undoing back to the saved step clears the mark.
        return Undo::position != undoPositionAtLastSave || Undo::currentSerial() != undoSerialAtLastSave;
    }

    void MainWindow::showError(const std::string& text, const std::string& caption)
    {
        if (hooks.showError)
            hooks.showError(text, caption);
        else
            platform::showMessageBox(platform::MessageBoxKind::Error, caption, text);
    }

    // Gives the chosen path relative to the assets folder, or false if it lies outside; relative
    // is written only on success. With the folder /p/Assets/, the path /p/Assets/Scenes/a.scene
    // becomes Scenes/a.scene. The file need not exist, which saving under a new name requires.
    // Normalising is purely textual: ".." parts are resolved, symbolic links are not followed.
    bool MainWindow::relativeToAssets(const std::string& chosen, const std::string& assetsFolder, std::string& relative)
    {
        namespace fs = std::filesystem;
        if (chosen.empty() || assetsFolder.empty())
            return false;
        std::error_code ec;
        const fs::path file = fs::absolute(fs::path(IO::replaceSlashes(chosen)), ec).lexically_normal();
        if (ec)
            return false;
        fs::path root = fs::absolute(fs::path(IO::replaceSlashes(assetsFolder)), ec).lexically_normal();
        if (ec)
            return false;
        // A trailing slash leaves an empty last element in the normalised path, which would match
        // no element of the file path and make the comparison below fail.
        if (!root.has_filename())
            root = root.parent_path();
        auto f = file.begin();
        // Compares whole path elements, so /p/AssetsOld/a.scene is not taken to be inside
        // /p/Assets, as a plain text prefix would suggest.
        for (auto r = root.begin(); r != root.end(); ++r, ++f)
            if (f == file.end() || *f != *r)
                return false;
        fs::path rest;
        for (; f != file.end(); ++f)
            rest /= *f;
        // Turns down the assets folder itself and paths ending in a slash, which name a folder and
        // not a file.
        if (rest.empty() || !rest.has_filename())
            return false;
        relative = rest.generic_string();
        return true;
    }

    void MainWindow::onSceneNew()
    {
        call(hooks.releasePrefabPreview);
        if (playMode || !checkUnsavedChanges())
            return;
        // Order matters: detached objects are found through the undo records, so they are freed
        // before the history is cleared, and both happen while the scene still stands.
        releaseDetachedObjects();
        Undo::clearUndo();
        // Read after the history was cleared, so the empty scene counts as unmodified and the
        // title below carries no asterisk.
        undoPositionAtLastSave = Undo::position;
        undoSerialAtLastSave = Undo::currentSerial();
        sceneName.clear();
        scenePath.clear();
        updateWindowTitle();
        clearInspector();
        clearSceneSelections();
        clearHierarchy();
        Scene::clear();
        if (hooks.sceneCamera)
            if (Transform* camera = hooks.sceneCamera())
            {
                camera->setPosition(glm::vec3(0.0f, 2.0f, 0.0f));
                // glm::quat takes w first, so this is the identity: no rotation.
                camera->setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
            }
    }

    void MainWindow::onSceneOpen()
    {
        if (playMode || !checkUnsavedChanges())
            return;
        const std::string assets = Engine::getSingleton()->assetsPath;
        // Plain concatenation, so assetsPath has to end with a separator.
        std::string start = IO::replaceSlashes(assets + "Scenes");
        if (!IO::dirExists(start))
            start = assets;
        const std::string chosen = chooseSceneFile(false, start);
        if (chosen.empty())
            return;
        std::string relative;
        if (!relativeToAssets(chosen, assets, relative))
        {
            showError(outsideAssets, "Error");
            return;
        }
        // The load is deferred, so the path is captured by value; the local would be gone by then.
        addDeferredAction([this, relative] { openScene(relative); });
    }

    void MainWindow::openScene(const std::string& path) { openSceneFile(path, SceneFileRead::Read); }

    // Replaces the current scene without asking about unsaved changes; that is up to the callers.
    // reloadScene passes scenePath itself, so path may be the very string assigned below: clearing
    // scenePath before the last use of path would empty both.
    void MainWindow::openSceneFile(const std::string& path, SceneFileRead read)
    {
        call(hooks.releasePrefabPreview);
        releaseDetachedObjects();
        Undo::clearUndo();
        undoPositionAtLastSave = Undo::position;
        undoSerialAtLastSave = Undo::currentSerial();
        clearInspector();
        clearSceneSelections();
        clearHierarchy();
        sceneName = IO::getFileName(path);
        scenePath = path;
        updateWindowTitle();
        if (hooks.showProgress)
            hooks.showProgress("Loading scene - " + path);
        else
        {
            sceneProgress->setTitle("Loading scene - " + path);
            sceneProgress->setText("");
            sceneProgress->setProgress(0.0f);
            sceneProgress->show();
        }
        const auto started = std::chrono::steady_clock::now();
        Debug::log("Opening scene: " + path, Debug::Info, true);
        const Scene::Progress progress = [this](float fraction, std::string text) {
            if (hooks.setProgress)
                hooks.setProgress(text, fraction * 100.0f);
            else
            {
                sceneProgress->setText(text);
                sceneProgress->setProgress(fraction);
            }
        };
        if (read == SceneFileRead::LastRead)
            Scene::loadLastRead(Engine::getSingleton()->assetsPath, path, progress);
        else
            Scene::load(Engine::getSingleton()->assetsPath, path, progress);
        if (hooks.closeProgress)
            hooks.closeProgress();
        else
            sceneProgress->hide();
        // The tree was emptied before the load, so it is filled again only now that the objects
        // exist.
        refreshHierarchy();
        onSceneOpened();
        saveLastScene();
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        Debug::log("Scene loading finished: " + path + " (" + std::to_string(ms) + " ms)", Debug::Info, true);
    }

    bool MainWindow::saveScene(const std::string& path)
    {
        if (playMode)
            return false;
        if (!Scene::save(Engine::getSingleton()->assetsPath, path))
        {
            // The old file, name and modified mark stay as they were.
            updateWindowTitle();
            return false;
        }
        // The baseline moves only after the file was written; moving it earlier would make a
        // failed save look like a saved scene.
        undoPositionAtLastSave = Undo::position;
        undoSerialAtLastSave = Undo::currentSerial();
        sceneName = IO::getFileName(path);
        scenePath = path;
        updateWindowTitle();
        saveLastScene();
        if (hooks.toast)
            hooks.toast("\"" + path + "\" saved", Toast::iconSave);
        else
            Toast::showMessage("\"" + path + "\" saved", Toast::iconSave);
        call(hooks.reloadAssetFiles);
        return true;
    }

    bool MainWindow::askSaveAs()
    {
        const std::string assets = Engine::getSingleton()->assetsPath;
        std::string start = IO::replaceSlashes(assets + "Scenes");
        if (!IO::dirExists(start))
            start = assets;
        std::string chosen = chooseSceneFile(true, start);
        if (chosen.empty())
            return false;
        // The extension is added before the path is checked and saved: "level" becomes
        // "level.scene".
        if (chosen.size() < 6 || chosen.find(".scene") == std::string::npos)
            chosen += ".scene";
        std::string relative;
        if (!relativeToAssets(chosen, assets, relative))
        {
            showError(outsideAssets, "Error");
            return false;
        }
        return saveScene(relative);
    }

    // With the prefab editor focused this saves the draft and leaves scenePath alone, so a true
    // result does not mean that the scene has a file; onPlay tests scenePath again for that
    // reason.
    bool MainWindow::onSceneSaveAs()
    {
        if (HookCalls::says(hooks.prefabEditorFocused))
            return HookCalls::says(hooks.prefabDraftOpen) && HookCalls::says(hooks.saveDraft);
        if (playMode)
            return false;
        return askSaveAs();
    }

    // No gives true and drops the edits, Cancel gives false, and Yes gives the result of the save,
    // so a failed or cancelled save also stops the caller.
    bool MainWindow::checkUnsavedChanges()
    {
        if (!isSceneModified())
            return true;
        const DialogAnswer answer = askQuestion(unsavedText, unsavedCaption);
        if (answer == DialogAnswer::No)
            return true;
        if (answer != DialogAnswer::Yes)
            return false;
        if (Engine::getSingleton()->isRuntime)
        {
            showError("Can not save during play mode!", unsavedCaption);
            return false;
        }
        if (playMode)
            return false;
        // Calls askSaveAs directly, because onSceneSaveAs would save the prefab draft instead of
        // the scene while the prefab editor has the focus.
        if (scenePath.empty())
            return askSaveAs();
        return saveScene(scenePath);
    }

    // Takes the cheapest source that fits: the bytes already read if the file still matches them,
    // else the file, else an empty scene when there is no path or no file. The last branch does
    // not touch the undo history; entering and leaving play clear it beforehand.
    void MainWindow::reloadScene()
    {
        const std::string& assets = Engine::getSingleton()->assetsPath;
        // A file that holds the bytes of the last read is there: that comparison is the only check.
        if (!scenePath.empty() && Scene::holdsLastRead(assets, scenePath))
            openSceneFile(scenePath, SceneFileRead::LastRead);
        else if (!scenePath.empty() && IO::fileExists(assets + scenePath))
            openSceneFile(scenePath, SceneFileRead::Read);
        else
            Scene::clear();
    }

    void MainWindow::saveLastScene()
    {
        settings->lastScene = scenePath;
        // Without a settings file path the choice is kept in memory only.
        if (!settings->filePath.empty())
            settings->save(settings->filePath);
    }

    // Closes this editor and starts a second copy of the same executable. If onClose is refused
    // nothing changes; if the executable's path cannot be read, the editor still closes and no
    // copy is started.
    void MainWindow::onProjectOpen()
    {
        if (playMode || !onClose())
            return;
        running = false;
        closedByUser = true;
        std::error_code ec;
        const std::string program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
        if (!ec && !program.empty())
            startDetached(program);
    }

    bool MainWindow::onClose()
    {
        // The draft is asked about first, and a refusal ends the close before the layout is
        // written or the scene is asked about.
        if (HookCalls::says(hooks.prefabDraftOpen) && hooks.confirmCloseDraft && !hooks.confirmCloseDraft())
            return false;
        if (ImGui::GetCurrentContext())
        {
            const std::string path = layoutFilePath.empty() ? IO::getExecutableDir() + "imgui.ini" : layoutFilePath;
            std::size_t size = 0;
            // The text belongs to ImGui and lasts until its next save or the end of the context,
            // so it is written out straight away and not freed.
            const char* text = ImGui::SaveIniSettingsToMemory(&size);
            std::string error;
            // A layout that cannot be written is logged and does not keep the editor open.
            if (!IO::writeFileAtomic(path, text, size, &error))
                Debug::logWarning("Window layout not saved: " + error);
        }
        return checkUnsavedChanges();
    }

    void MainWindow::onUndo()
    {
        if (HookCalls::says(hooks.prefabEditorFocused))
        {
            // While the prefab editor has the focus, the scene's history is left alone even if no
            // draft is open. The hook gets -1 for a step back, and 1 from onRedo.
            if (HookCalls::says(hooks.prefabDraftOpen))
                call(hooks.stepDraftHistory, -1);
            return;
        }
        Undo::undo();
        // The step moves the undo position, which decides whether the title shows the asterisk.
        updateWindowTitle();
    }

    void MainWindow::onRedo()
    {
        if (HookCalls::says(hooks.prefabEditorFocused))
        {
            if (HookCalls::says(hooks.prefabDraftOpen))
                call(hooks.stepDraftHistory, 1);
            return;
        }
        Undo::redo();
        updateWindowTitle();
    }
}
