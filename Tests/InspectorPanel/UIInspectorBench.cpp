// The object inspector's frame over 1 000 selected text inputs drawn through
// the harness in a 1000 x 1400 window; and one texture setting changed on ten
// 1024 x 1024 images (each imported again with its cache file) against ten
// plain imports of them by Texture::load.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Assets/Texture.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "EditorUiHarness.h"
#include "Inspectors/ComponentEditor.h"
#include "Inspectors/InspectorWindow.h"
#include "Inspectors/ObjectEditor.h"
#include "Inspectors/TextureEditor.h"
#include "ScratchProject.h"
#include "Settings/EditorSettings.h"
#include "Shell/MainWindow.h"
#include "TextureFiles.h"
#include "UI/TextInput.h"
#include "Widgets/PropertyEditor.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"

namespace
{
    namespace fs = std::filesystem;

    // Measures inspector frames and texture imports, each in a scratch project under the temporary
    // directory. The process id in the folder name keeps runs at the same time apart, and `what`
    // separates the folders within one run. Each benchmark does its setup outside the timed loop
    // and reports the amount of work as counters. Editors and assets point into the project and
    // the engine, so they are released before those go away.
    fs::path scratchFolder(const std::string& what)
    {
        return fs::temp_directory_path() / ("norva_ui_inspector_bench_" + what + "_" + std::to_string(getpid()));
    }

    void inspectorFrameThousandTextInputs(benchmark::State& state)
    {
        TestSupport::ScratchProject project(scratchFolder("inputs"), scratchFolder("inputs_builtin").string() + "/");
        GX::Engine::getSingleton()->isRuntime = false;
        GX::MainWindow::editorIconRoot = std::string(NORVA_TEST_BIN_DIR) + "/";
        {
            // The inner block makes the window go before the project it works in and before the
            // icon root is cleared.
            GX::MainWindow window;
            // Points the settings at the scratch project, so the benchmark works with a file of
            // its own.
            window.settings->filePath = (project.root / "Editor.settings").string();
            std::vector<GX::GameObject*> selection;
            for (int i = 0; i < 1000; ++i)
            {
                GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
                object->setName("Field " + std::to_string(i));
                object->addComponent(new GX::TextInput());
                selection.push_back(object);
            }
            NorvaEditorTest::UiHarness ui(1000, 1400);
            window.inspectorWindow->showObjects(selection);
            // Stays valid through the loop because nothing replaces the window's editor until the
            // reset below.
            GX::PropertyEditor* shown = window.inspectorWindow->editor.get();
            auto draw = [&] { ui.window([&] { shown->update(); }); };
            // A few frames are drawn untimed, so work done only when the rows first appear is not
            // counted.
            ui.frames(3, draw);
            for (auto _ : state)
                ui.frame(draw);
            state.counters["inputs"] = double(selection.size());
            // The text input's rows drawn each frame (its host row open).
            auto* objects = static_cast<GX::ObjectEditor*>(shown);
            state.counters["inputRows"] =
                objects->uiElementEditor ? double(objects->uiElementEditor->treeView->visibleRows.size()) : 0.0;
            // The editor refers to the selected objects, so it goes first. Undo records and
            // deferred actions are dropped next, and the engine deletes the objects last.
            window.inspectorWindow->editor.reset();
            GX::Undo::clearUndo();
            GX::MainWindow::clearDeferredActions();
            GX::Engine::getSingleton()->clear();
        }
        GX::MainWindow::editorIconRoot.clear();
    }

    // Ten 1024 x 1024 images in a scratch project, each of its own colours.
    struct TenImages
    {
        TenImages() : project(scratchFolder("textures"), scratchFolder("textures_builtin").string() + "/")
        {
            GX::Engine::getSingleton()->isRuntime = false;
            for (int i = 0; i < 10; ++i)
            {
                // Runs from 0 to 180 in steps of 20, which fits a byte and makes each image
                // different.
                const std::uint8_t c = std::uint8_t(20 * i);
                names.push_back("Images/image" + std::to_string(i) + ".tga");
                TestSupport::writeHalvesTga(project.assetsFolder + names.back(), 1024, 1024, {c, 255, 0},
                                            {0, c, 255});
            }
        }
        // The body runs before the members are destroyed, so the textures are unloaded while their
        // project still exists.
        ~TenImages() { GX::Asset::unloadAll(); }

        GX::Texture* load(const std::string& name) { return GX::Texture::load(project.assetsFolder, name); }
        // Every texture out of the asset cache and every cache file gone: the next load imports.
        void forget()
        {
            // Both stores have to go: a texture left in memory would be returned as it is, and a
            // cache file could be read in place of an import. The folder is then made again,
            // because the next import writes there.
            GX::Asset::unloadAll();
            std::error_code error;
            fs::remove_all(project.libraryFolder, error);
            fs::create_directories(project.libraryFolder);
        }

        TestSupport::ScratchProject project;
        std::vector<std::string> names;
    };

    void tenPlainImports(benchmark::State& state)
    {
        TenImages images;
        for (auto _ : state)
        {
            // Clearing the stores is kept out of the measured time.
            state.PauseTiming();
            images.forget();
            state.ResumeTiming();
            for (const std::string& name : images.names)
                benchmark::DoNotOptimize(images.load(name));
        }
        state.counters["images"] = 10.0;
    }

    void settingChangeOnTenImages(benchmark::State& state)
    {
        // Declared before the editor and so destroyed after it, since the editor points to these
        // textures.
        TenImages images;
        std::vector<GX::Texture*> textures;
        for (const std::string& name : images.names)
            textures.push_back(images.load(name));
        GX::TextureEditor editor;
        editor.init(textures);
        int mode = 0;
        for (auto _ : state)
        {
            // Alternates 1, 0, 1, 0, so each iteration sets a mode that differs from the one
            // before.
            mode = 1 - mode;
            editor.onChangeWrapMode(nullptr, mode);
        }
        state.counters["images"] = 10.0;
    }
}

BENCHMARK(inspectorFrameThousandTextInputs)->Unit(benchmark::kMicrosecond);
// Both texture benchmarks run four iterations, so their results rest on the same amount of work.
// One iteration handles all ten images, so the time shown is for ten and not for one.
BENCHMARK(tenPlainImports)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(settingChangeOnTenImages)->Unit(benchmark::kMillisecond)->Iterations(4);
