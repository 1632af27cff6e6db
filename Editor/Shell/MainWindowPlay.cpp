#include "Shell/MainWindow.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>

#include <gfx/gfx.h>
#include <gfx/imgui_impl_gfx.h>
#include <platform/Process.h>

#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Core/InputManager.h"
#include "Core/Time.h"
#include "Layout/PanelLayout.h"
#include "Renderer/Camera.h"
#include "Renderer/RenderTexture.h"
#include "Renderer/Renderer.h"
#include "Scripting/APIManager.h"
#include "Settings/EditorSettings.h"
#include "Shell/HookCalls.h"
#include "UI/Utf8.h"
#include "Widgets/Undo.h"
#include "Windows/SceneWindow.h"
#include "Windows/GameWindow.h"
#include "Windows/ViewportWindow.h"

namespace GX
{
    bool MainWindow::isPlaying = false;
    bool& MainWindow::playMode = MainWindow::isPlaying;
    std::string MainWindow::playerFolder;

    namespace
    {
        // The console type of tool output.
        constexpr int toolOutput = 3;

        // The line as UTF-8 with every invalid byte sequence replaced by U+FFFD.
        std::string validUtf8(const std::string& line)
        {
            std::string text;
            text.reserve(line.size());
            for (char32_t c : Utf8::toUtf32(line))
            {
                if (c < 0x80)
                    text += char(c);
                else if (c < 0x800)
                {
                    text += char(0xC0 | (c >> 6));
                    text += char(0x80 | (c & 0x3F));
                }
                else if (c < 0x10000)
                {
                    text += char(0xE0 | (c >> 12));
                    text += char(0x80 | ((c >> 6) & 0x3F));
                    text += char(0x80 | (c & 0x3F));
                }
                else
                {
                    text += char(0xF0 | (c >> 18));
                    text += char(0x80 | ((c >> 12) & 0x3F));
                    text += char(0x80 | ((c >> 6) & 0x3F));
                    text += char(0x80 | (c & 0x3F));
                }
            }
            return text;
        }
    }

    void MainWindow::onPlay()
    {
        if (HookCalls::says(hooks.prefabDraftOpen))
            HookCalls::call(hooks.releasePrefabPreview);
        if (scenePath.empty())
        {
            onSceneSaveAs();
            // A saved prefab draft gives the scene no file: play still needs one.
            if (scenePath.empty())
            {
                showError("Save scene first!", "Error");
                return;
            }
        }
        addDeferredAction([this] { runPlayMode(); });
    }

    void MainWindow::saveIfModified()
    {
        if (!isSceneModified())
            return;
        if (HookCalls::says(hooks.prefabEditorFocused))
        {
            if (HookCalls::says(hooks.prefabDraftOpen) && hooks.saveDraft)
                hooks.saveDraft();
            return;
        }
        if (isPlaying)
            return;
        if (scenePath.empty())
            onSceneSaveAs();
        else
            saveScene(scenePath);
    }

    std::vector<std::string> MainWindow::playerArguments() const
    {
        const EditorSettings& s = *settings;
        return {Engine::getSingleton()->rootPath,
                "Project/bin/Debug/",
                scenePath,
                "useLibrary",
                std::to_string(s.playerWidth),
                std::to_string(s.playerHeight),
                s.playerFullScreen ? "true" : "false"};
    }

    std::string MainWindow::findPlayer(std::string& tried) const
    {
        const std::string folder = playerFolder.empty() ? IO::getExecutableDir() : playerFolder;
        const std::string beside = folder + "Player";
        if (IO::fileExists(beside))
            return beside;
        tried = folder + "../Player/Player";
        return IO::fileExists(tried) ? tried : std::string();
    }

    void MainWindow::runPlayMode()
    {
        if (settings->standalonePlayer)
            runStandalonePlayer();
        else if (!isPlaying)
            enterEditorPlay();
        else
            leaveEditorPlay();
    }

    void MainWindow::runStandalonePlayer()
    {
        if (settings->consoleClearOnPlay)
            HookCalls::call(hooks.consoleClear);
        if (settings->saveOnPlay)
            saveIfModified();
        const std::vector<std::string> arguments = playerArguments();
        std::string tried;
        const std::string player = findPlayer(tried);
        if (player.empty())
        {
            Debug::logError("Standalone Player executable not found: " + tried);
            return;
        }
        // An argument vector, no shell: paths arrive as they are, quotes and blanks included.
        platform::Process process;
        platform::ProcessOptions options;
        options.pipeStandardError = false;
        if (!process.start(player, arguments, options))
        {
            Debug::logError("Standalone Player launch failed: " + process.startSystemError());
            return;
        }
        std::string line;
        while (process.readLine(line))
        {
            if (line.empty())
                continue;
            const std::string text = validUtf8(line);
            if (consoleLog)
                consoleLog(text, toolOutput);
            else
                Debug::log(text, toolOutput, true);
        }
        if (process.wait() < 0)
            Debug::logError("Standalone Player wait error");
    }

    void MainWindow::enterEditorPlay()
    {
        if (settings->saveOnPlay)
        {
            saveIfModified();
            // Play rebuilds the scene from its file: edits that were not saved would be lost.
            if (isSceneModified() && !checkUnsavedChanges())
                return;
        }
        else if (!checkUnsavedChanges())
            return;
        if (settings->consoleClearOnPlay)
            HookCalls::call(hooks.consoleClear);
        isPlaying = true;
        Engine* engine = Engine::getSingleton();
        // The scene is rebuilt from its file and the history goes with it: what only the history keeps is freed
        // first, while the scene it refers to still stands.
        releaseDetachedObjects();
        Undo::clearUndo();
        engine->clear();
        engine->isRuntime = true;
        APIManager::destroyManagedObjects();
        APIManager::closeLibrary();
        APIManager::openLibrary();
        GameWindow& game = *gameWindow;
        // A fresh texture at the panel's size (the last play's picture goes): the resize queued below
        // then finds it, and the cameras' targets, already made.
        const glm::ivec2 size = glm::max(glm::ivec2(game.areaSize), glm::ivec2(RenderTexture::minimumSize));
        if (!game.renderTexture)
            game.renderTexture = std::make_unique<RenderTexture>(size.x, size.y);
        else
            game.renderTexture->reset(size.x, size.y);
        // The scene's cameras make their targets once, at the Game panel's size.
        Camera::playTarget = game.renderTexture.get();
        reloadScene();
        Camera::playTarget = nullptr;

        const Camera* viewport = viewportPanel ? viewportPanel->camera : nullptr;
        for (RenderCamera* candidate : Renderer::cameras)
        {
            auto* camera = dynamic_cast<Camera*>(candidate);
            if (camera && !camera->isEditorCamera() && camera != viewport)
                RenderTexture::setTarget(camera, game.renderTexture.get());
        }
        panels.game = true;
        // The Game tab comes to the front; the one it covers comes back when play ends.
        PanelLayout& layout = PanelLayout::main();
        tabBeforePlay = layout.selectedTab("Game");
        layout.selectTab("Game");
        game.onResize();
    }

    void MainWindow::leaveEditorPlay()
    {
        isPlaying = false;
        Engine* engine = Engine::getSingleton();
        // The scene is rebuilt from its file and the history goes with it: what only the history keeps is freed
        // first, while the scene it refers to still stands.
        releaseDetachedObjects();
        Undo::clearUndo();
        engine->clear();
        engine->isRuntime = false;
        Time::timeScale = 1.0f;
        APIManager::destroyManagedObjects();
        APIManager::closeLibrary();
        APIManager::openLibrary();
        reloadScene();
        if (InputManager::cursorLocked)
            InputManager::setCursorLocked(false);
        InputManager::setCursorVisible(true);
        panels.game = false;
        PanelLayout::main().selectTab(tabBeforePlay.empty() || tabBeforePlay == "Game" ? "Scene" : tabBeforePlay);
        tabBeforePlay.clear();
    }

    void MainWindow::drawGamePanel()
    {
        GameWindow& game = *gameWindow;
        game.visible = panels.game;
        game.update();
        panels.game = game.visible;
    }
}
