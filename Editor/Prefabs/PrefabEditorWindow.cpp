#include "Prefabs/PrefabEditorWindow.h"

#include <sys/stat.h>

#include <chrono>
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
#include "Shell/MainWindow.h"

namespace GX
{
    std::function<void()> PrefabEditorWindow::beforeReplace;

    namespace
    {
        std::shared_ptr<Draft> current;

        constexpr const char* unsavedCaption = "Unsaved prefab";
        constexpr const char* unsavedText = "Save changes to the prefab?\nYes: save. No: discard. Cancel: keep editing.";

        std::filesystem::path assetFile(const std::string& path)
        {
            return std::filesystem::u8path(Engine::getSingleton()->assetsPath + path);
        }

        // 100-nanosecond units since 1970 (17 digits today).
        std::string backupStamp()
        {
            using Ticks = std::chrono::duration<long long, std::ratio<1, 10000000>>;
            const auto since = std::chrono::system_clock::now().time_since_epoch();
            return std::to_string(std::chrono::duration_cast<Ticks>(since).count());
        }

        // Objects of prefab bytes, each checked to read whole (checked in place, not decoded).
        std::size_t writtenObjectCount(const std::string& bytes)
        {
            auto shared = std::make_shared<const std::vector<unsigned char>>(bytes.begin(), bytes.end());
            SScene scene;
            BinarySerializer::fromBytes(shared, scene, "Prefab");
            return scene.objectCount();
        }

        // No write permission bit at all: the counterpart of a read-only file, refused even as root.
        bool readOnly(const std::filesystem::path& file)
        {
            struct stat st;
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
                if (PrefabEditorWindow::beforeReplace)
                    PrefabEditorWindow::beforeReplace();
                if (readPrefabBytes(file.string()) != diskBytes)
                    throw std::runtime_error("Prefab changed on disk while saving");
                if (readOnly(file) || ::rename(temp.c_str(), file.c_str()) != 0)
                    throw std::runtime_error("Cannot replace prefab file");
                IO::syncParentFolder(file.string());
            }
            catch (...)
            {
                std::error_code ignored;
                std::filesystem::remove(temp, ignored);
                throw;
            }
        }
    }

    std::shared_ptr<Draft> PrefabEditorWindow::currentDraft() { return current; }

    void PrefabEditorWindow::open(const std::string& path)
    {
        if (MainWindow::playMode)
            return;
        if (current)
        {
            if (current->path == path)
            {
                current->focusRequest = true;
                current->attachRequest = true;
                return;
            }
            if (!confirmCloseDraft(*current))
                return;
        }
        try
        {
            auto draft = std::make_shared<Draft>();
            draft->path = path;
            draft->diskBytes = readPrefabBytes(assetFile(path).string());
            draft->scene = deserializePrefab(draft->diskBytes);
            if (draft->scene.gameObjects.empty())
                throw std::runtime_error("Prefab has no objects");
            if (!draft->isHierarchyValid())
                throw std::runtime_error("Prefab hierarchy is invalid");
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
            std::filesystem::copy_file(file, backup);

            std::filesystem::path temp = file;
            temp += ".editing-" + generateUUID() + ".tmp";
            replaceFile(file, temp, bytes, draft.diskBytes);

            draft.diskBytes = bytes;
            draft.savedBytes = std::move(bytes);
            draft.status.clear();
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
        draft.takeSnapshot();
        if (!draft.isDirty())
            return true;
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
        current.reset();
    }

    void PrefabEditorWindow::installHooks(EditorPanelHooks& hooks)
    {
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
    }
}
