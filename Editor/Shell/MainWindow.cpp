#include "Shell/MainWindow.h"

#include <utility>

#include "Assets/Texture.h"
#include "Core/IO.h"
#include "Components/Transform.h"
#include "Dialogs/DialogProgress.h"
#include "Settings/EditorSettings.h"
#include "Widgets/PropertyEditor.h"
#include "Windows/HierarchyWindow.h"
#include "Widgets/Undo.h"

namespace GX
{
    std::vector<std::function<void()>> MainWindow::deferredActions;
    std::string MainWindow::editorIconRoot;
    MainWindow* MainWindow::singleton = nullptr;

    MainWindow::MainWindow()
        : settings(std::make_unique<EditorSettings>()), sceneProgress(std::make_unique<DialogProgress>(1))
    {
        singleton = this;
        EditorSettings::singleton = settings.get();
        hierarchyPanel = std::make_unique<HierarchyWindow>();
        Undo::onChanged = [this] { updateWindowTitle(); };
    }

    MainWindow::~MainWindow()
    {
        if (singleton == this)
        {
            singleton = nullptr;
            Undo::onChanged = nullptr;
        }
        if (EditorSettings::singleton == settings.get())
            EditorSettings::singleton = nullptr;
    }

    void MainWindow::addDeferredAction(std::function<void()> action)
    {
        deferredActions.push_back(std::move(action));
    }

    void MainWindow::runDeferredActions()
    {
        if (deferredActions.empty())
            return;
        std::vector<std::function<void()>> running;
        running.swap(deferredActions);
        for (std::function<void()>& action : running)
            if (action)
                action();
    }

    void MainWindow::clearDeferredActions()
    {
        deferredActions.clear();
    }

    std::size_t MainWindow::deferredActionCount()
    {
        return deferredActions.size();
    }

    Texture* MainWindow::loadEditorIcon(const std::string& relativePath)
    {
        if (relativePath.empty())
            return nullptr;
        const std::string root = editorIconRoot.empty() ? IO::getExecutableDir() : editorIconRoot;
        const std::string folder = root + "Editor/Icons/";
        if (!IO::fileExists(folder + relativePath))
            return nullptr;
        return Texture::load(folder, relativePath, false, Texture::CompressionNone, true, false);
    }

    void MainWindow::clearInspector()
    {
        if (hooks.clearInspector)
            hooks.clearInspector();
        inspector.reset();
    }

    void MainWindow::onRestore()
    {
        if (!skipNextRestore && hooks.reloadAssetFiles)
            hooks.reloadAssetFiles();
        skipNextRestore = false;
    }
}
