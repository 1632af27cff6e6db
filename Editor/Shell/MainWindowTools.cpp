#include "Shell/MainWindow.h"

#include "Inspectors/InspectorWindow.h"
#include "Settings/EditorSettings.h"
#include "Windows/ConsoleWindow.h"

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
    }

    void MainWindow::initToolWindows()
    {
        consoleWindow->init();
    }

    void MainWindow::drawToolWindows()
    {
        // The menu changed the flag since the last frame: that wins over the console's own.
        if (panels.console != consoleFlagSeen)
            consoleWindow->setVisible(panels.console);
        consoleWindow->update();
        panels.console = consoleFlagSeen = consoleWindow->isVisible();
    }
}
