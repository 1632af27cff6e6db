#pragma once

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Assets/Asset.h"
#include "CapturedLog.h"
#include "Core/Engine.h"
#include "ScratchProject.h"
#include "Serialization/Scene.h"
#include "Settings/EditorSettings.h"
#include "Shell/MainWindow.h"
#include "Widgets/Undo.h"

namespace TestSupport
{
    // A main window in Editor mode over a scratch project, its settings and
    // layout files inside it, questions and errors recorded instead of shown.
    // Fixtures call openWindow() in SetUp and closeWindow() in TearDown.
    class MainWindowScratch : public testsupport::CapturedLog
    {
    protected:
        // Makes the project folder (temp/<prefix><pid>) and the window; with
        // rootInProject the engine's root folder is the project's until closeWindow.
        void openWindow(const std::string& prefix, bool rootInProject = false)
        {
            captureLog();
            root = std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()));
            project.emplace(root, (root / "Builtin").string() + "/");
            assets = project->assetsFolder;
            if (rootInProject)
            {
                savedRoot = GX::Engine::getSingleton()->rootPath;
                GX::Engine::getSingleton()->rootPath = root.string() + "/";
            }
            GX::Engine::getSingleton()->isRuntime = false;
            GX::Undo::clearUndo();
            window.emplace();
            GX::MainWindow& w = *window;
            w.settings->filePath = (root / "Editor.settings").string();
            GX::MainWindow::layoutFilePath = (root / "imgui.ini").string();
            w.hooks.ask = [this](const std::string& text, const std::string& caption) {
                questions.push_back(caption + "|" + text);
                return answer;
            };
            w.hooks.showError = [this](const std::string& text, const std::string& caption) {
                errors.push_back(caption + "|" + text);
            };
            // The asset browser's rescan after a save (and its deferred sort) has tests of its own.
            w.hooks.reloadAssetFiles = [] {};
        }

        // Closes the window, clears the scene and undo steps and removes the project.
        void closeWindow()
        {
            window.reset();
            GX::Undo::clearUndo();
            GX::Engine::getSingleton()->clear();
            afterSceneCleared();
            // The assets the case loaded or made go with its scene.
            GX::Asset::unloadAll();
            GX::Engine::getSingleton()->isRuntime = true;
            if (savedRoot)
                GX::Engine::getSingleton()->rootPath = *savedRoot;
            savedRoot.reset();
            GX::Scene::loadedScene.clear();
            GX::MainWindow::layoutFilePath.clear();
            GX::Debug::clearListeners();
            project.reset();
        }

        // Runs after the scene is cleared, while the project folders still stand.
        virtual void afterSceneCleared() {}

        std::filesystem::path root;
        std::optional<ScratchProject> project;
        std::string assets;
        std::optional<std::string> savedRoot;
        std::optional<GX::MainWindow> window;
        GX::DialogAnswer answer = GX::DialogAnswer::Cancel;
        std::vector<std::string> questions, errors;
    };
}
