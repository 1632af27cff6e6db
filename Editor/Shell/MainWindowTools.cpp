#include "Shell/MainWindow.h"

#include "Inspectors/InspectorWindow.h"
#include "Settings/EditorSettings.h"
#include "Windows/AssetsWindow.h"
#include "Windows/ConsoleWindow.h"
#include "Windows/GameWindow.h"
#include "Windows/LightingWindow.h"
#include "Windows/NavigationWindow.h"
#include "Windows/SceneWindow.h"

namespace GX
{
    void MainWindow::connectToolWindows()
    {
        consoleWindow = std::make_unique<ConsoleWindow>();
        consoleWindow->settings = settings.get();
        consoleWindow->afterCompile = [this] {
            if (inspectorWindow)
                inspectorWindow->refresh();
        };
        consoleLog = [this](const std::string& text, int type) { consoleWindow->log(text, type); };
        hooks.consoleClear = [this] { consoleWindow->clear(); };

        // The bake and the navigation build reload the assets at once: the restore's one-shot skip must not apply.
        auto reloadAssets = [this] {
            if (hooks.reloadAssetFiles)
                hooks.reloadAssetFiles();
        };
        lightingWindow = std::make_unique<LightingWindow>();
        lightingWindow->reloadAssets = reloadAssets;
        lightingWindow->focusOnFile = [this](const std::string& path) {
            if (assetsPanel)
                assetsPanel->focusOnFile(path);
        };
        gameWindow = std::make_unique<GameWindow>();
        gameWindow->togglePlay = [this] { onPlay(); };
        navigationWindow = std::make_unique<NavigationWindow>();
        navigationWindow->reloadAssets = reloadAssets;
        navigationWindow->navMeshShown = [this] { return sceneView && sceneView->showNavMesh; };
    }

    void MainWindow::initToolWindows()
    {
        consoleWindow->init();
        LightingWindow::readBakeSettings(*settings);
        lightingWindow->materialIcon = loadEditorIcon("Assets/material.png");
        navigationWindow->init();
    }

    void MainWindow::writeToolWindowsIntoSettings(EditorSettings& s)
    {
        LightingWindow::writeBakeSettings(s);
    }

    void MainWindow::drawToolWindows()
    {
        // The menu changed the flag since the last frame: that wins over the console's own.
        if (panels.console != consoleFlagSeen)
            consoleWindow->setVisible(panels.console);
        consoleWindow->update();
        panels.console = consoleFlagSeen = consoleWindow->isVisible();

        if (!lightingBuffersLoaded)
        {
            lightingWindow->loadEditBuffers();
            lightingBuffersLoaded = true;
        }
        lightingWindow->open = panels.lighting;
        lightingWindow->update();
        panels.lighting = lightingWindow->open;

        navigationWindow->open = panels.navigation;
        navigationWindow->update();
        panels.navigation = navigationWindow->open;
    }
}
