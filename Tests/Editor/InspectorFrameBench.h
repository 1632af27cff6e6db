#pragma once

// The timed frame the inspector benchmarks share: the Inspector panel's object
// inspector over a selection, drawn as the panel draws it.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Core/GameObject.h"
#include "EditorUiHarness.h"
#include "Inspectors/InspectorWindow.h"
#include "Settings/EditorSettings.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"
#include "Widgets/PropertyEditor.h"
#include "Widgets/TreeView.h"

namespace NorvaBench
{
    namespace fs = std::filesystem;

    // Times one frame of the Inspector panel's object inspector over the objects made by `select` (inside the
    // main window, which must exist first), drawn as the panel draws it; skipped unless it hosts `minHosted`
    // inspectors. `select` returns the objects, or an empty list when it cannot make them.
    template <class Select>
    inline void objectInspectorFrame(benchmark::State& state, int minHosted, Select select)
    {
        // The settings file the panel writes at every switch, in a folder removed afterwards.
        struct Folder
        {
            Folder() { fs::create_directories(path); }
            ~Folder()
            {
                std::error_code error;
                fs::remove_all(path, error);
            }
            fs::path path = fs::temp_directory_path() / ("norva_inspector_frame_" + std::to_string(getpid()));
        } folder;
        GX::MainWindow window;
        window.settings->filePath = (folder.path / "Editor.settings").string();
        NorvaEditorTest::UiHarness ui(1000, 800);
        select([&](const std::vector<GX::GameObject*>& objects) {
            if (objects.empty())
                return state.SkipWithError("objects not made");
            window.inspectorWindow->showObjects(objects);
            GX::PropertyEditor* shown = window.inspectorWindow->editor.get();
            int hosted = 0;
            for (GX::TreeNode* row : shown ? shown->treeView->root->children : std::vector<GX::TreeNode*>())
                hosted += row->typeName == "PropEditorHost" &&
                          static_cast<GX::PropEditorHost*>(row)->hostedEditor != nullptr;
            if (hosted < minHosted)
                return state.SkipWithError("the object inspector hosts fewer inspectors than expected");
            state.counters["hosted"] = hosted;
            auto draw = [&] { ui.window([&] { shown->update(); }); };
            ui.frames(3, draw);
            for (auto _ : state)
                ui.frame(draw);
            window.inspectorWindow->editor.reset();
            GX::MainWindow::clearDeferredActions();
        });
    }
}
