// The asset browser over a folder of 10 000 files: one interface frame of the
// panel (icon grid and list, scrolled to the middle), the tree's reconciliation
// with the disk when nothing changed, and thumbnails of 200 images against
// FreeImage's own load, rescale and save of the same images.
#include <benchmark/benchmark.h>

#include <FreeImage.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Assets/Asset.h"
#include "BenchBackend.h"
#include "BenchTiming.h"
#include "Core/Engine.h"
#include "EditorUiHarness.h"
#include "Shell/MainWindow.h"
#include "Widgets/TreeView.h"
#include "Windows/AssetsWindow.h"

namespace fs = std::filesystem;

namespace
{
    // A project folder whose Assets hold `files` empty text files in one folder "Many".
    struct BenchProject
    {
        fs::path root;
        // Holds assetsPath, rootPath and builtinResourcesPath in that order; the destructor
        // restores by the same indexes.
        std::string saved[3];

        // Points the one global engine at a temporary project. A second project made while this
        // one lives would save these temporary paths as its originals, so two of them must be
        // destroyed in reverse order.
        explicit BenchProject(const std::string& tag)
        {
            root = fs::temp_directory_path() / ("norva-browser-bench-" + tag + std::to_string(::getpid()));
            fs::remove_all(root);
            fs::create_directories(root / "Assets");
            GX::Engine& engine = *GX::Engine::getSingleton();
            saved[0] = engine.assetsPath;
            saved[1] = engine.rootPath;
            saved[2] = engine.builtinResourcesPath;
            engine.assetsPath = (root / "Assets").string() + "/";
            engine.rootPath = root.string() + "/";
            engine.builtinResourcesPath = (root / "Builtin").string() + "/";
        }

        // The numbers are padded to five digits, so name order equals number order up to 99999.
        // With 10000 files, asset05000.txt is therefore the middle of the sorted listing.
        void fill(int files)
        {
            fs::create_directories(root / "Assets" / "Many");
            for (int i = 0; i < files; ++i)
            {
                char name[32];
                std::snprintf(name, sizeof name, "asset%05d.txt", i);
                std::ofstream(root / "Assets" / "Many" / name);
            }
        }

        ~BenchProject()
        {
            // Queued actions and loaded assets are dropped while the engine still points at this
            // project, and the paths are put back afterwards. The benchmarks declare their panel
            // after the project, so it is already gone here.
            GX::MainWindow::clearDeferredActions();
            GX::Asset::unloadAll();
            GX::Engine& engine = *GX::Engine::getSingleton();
            engine.assetsPath = saved[0];
            engine.rootPath = saved[1];
            engine.builtinResourcesPath = saved[2];
            // With an error code, remove_all reports a failed deletion there instead of throwing a
            // filesystem error out of a destructor.
            std::error_code ec;
            fs::remove_all(root, ec);
        }
    };

    // Measures one panel frame over a folder of 10000 files. Building the tree, opening the folder
    // and scrolling happen before the loop, so the samples hold drawing work alone.
    void frameOfFolder(benchmark::State& state, bool icons)
    {
        NorvaEditorTest::UiHarness ui(1280, 800);
        BenchProject project("frame");
        project.fill(10000);
        GX::AssetsWindow panel;
        panel.reloadFiles();
        // Runs what the reload queued, so that none of it falls into the timed frames.
        GX::MainWindow::runDeferredActions();
        panel.iconView = icons;
        panel.openFolder("Many");
        auto draw = [&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(1000.0f, 600.0f));
            panel.update();
        };
        ui.frames(2, draw);
        // The scroll request names a node by its alias, not by its path, hence the lookup in the
        // tree. The two frames before it lay the panel out, and the three after it let the scroll
        // take effect.
        panel.scrollToAlias = GX::TreeView::findNodeByPath("Many/asset05000.txt", panel.treeView->root)->alias;
        ui.frames(3, draw);
        std::vector<double> samples;
        for (auto _ : state)
        {
            // CPU time of this thread is sampled per frame beside the benchmark's own timing, so
            // the median can be reported; a few slow frames hardly move a median, while they do
            // move a mean.
            const double start = NorvaBench::threadCpuSeconds();
            ui.frame(draw);
            samples.push_back(NorvaBench::threadCpuSeconds() - start);
        }
        state.counters["items drawn"] = double(panel.drawnItems.size());
        state.counters["columns"] = double(panel.lastColumnCount);
        state.counters["median CPU ms"] = NorvaBench::median(samples) * 1000.0;
        // Guards the measurement: if the scroll did not work, the first drawn item would be near
        // asset00000.txt and the counter would show 0. Comparing names as text is enough because
        // of the padding, for example asset04990.txt sorts after asset04000.txt.
        const bool middle = !panel.drawnItems.empty() && panel.drawnItems.front().node->name > "asset04000.txt";
        state.counters["scrolled to the middle"] = middle ? 1.0 : 0.0;
    }

    void BM_AssetBrowserFrame_10000InOneFolder_Icons(benchmark::State& state)
    {
        frameOfFolder(state, true);
    }
    BENCHMARK(BM_AssetBrowserFrame_10000InOneFolder_Icons)->Unit(benchmark::kMicrosecond);

    void BM_AssetBrowserFrame_10000InOneFolder_List(benchmark::State& state)
    {
        frameOfFolder(state, false);
    }
    BENCHMARK(BM_AssetBrowserFrame_10000InOneFolder_List)->Unit(benchmark::kMicrosecond);

    void BM_AssetBrowserReloadFiles_10000Unchanged(benchmark::State& state)
    {
        BenchProject project("reload");
        project.fill(10000);
        GX::AssetsWindow panel;
        // The first reload builds all the nodes outside the loop; the timed ones find the disk
        // unchanged.
        panel.reloadFiles();
        GX::MainWindow::runDeferredActions();
        for (auto _ : state)
        {
            panel.reloadFiles();
            // The queue is emptied in every pass, so whatever a reload defers is part of its cost
            // and cannot pile up over the iterations.
            GX::MainWindow::runDeferredActions();
        }
        // Many is the one folder in Assets, so the front child is that folder and the counter
        // should read 10000.
        state.counters["nodes"] = double(panel.treeView->root->children.front()->children.size());
    }
    BENCHMARK(BM_AssetBrowserReloadFiles_10000Unchanged)->Unit(benchmark::kMillisecond);

    // 200 RGB images of 256 x 256 with some detail, in Assets/Images.
    void writeImages(BenchProject& project)
    {
        fs::create_directories(project.root / "Assets" / "Images");
        for (int i = 0; i < 200; ++i)
        {
            FIBITMAP* image = FreeImage_Allocate(256, 256, 24);
            for (unsigned y = 0; y < 256; ++y)
            {
                BYTE* line = FreeImage_GetScanLine(image, int(y));
                for (unsigned x = 0; x < 256; ++x)
                {
                    // The sums wrap at 256 when cast to a byte: x = 255 in image 3 gives 258,
                    // stored as 2. The image number enters two of the three channels, so the 200
                    // pictures differ from each other.
                    line[x * 3 + 0] = BYTE(x + unsigned(i));
                    line[x * 3 + 1] = BYTE(y * 3);
                    line[x * 3 + 2] = BYTE((x ^ y) + unsigned(i) * 7);
                }
            }
            const std::string path = (project.root / "Assets" / "Images" / ("image" + std::to_string(i) + ".png")).string();
            FreeImage_Save(FIF_PNG, image, path.c_str(), 0);
            FreeImage_Unload(image);
        }
    }

    void BM_Thumbnails_200Images(benchmark::State& state)
    {
        // Thumbnails end in a texture, which needs a running back end. SkipWithError does not
        // leave the function by itself, so the return has to follow it.
        if (!testsupport::startBenchBackend())
        {
            state.SkipWithError("the recording back end did not start");
            return;
        }
        BenchProject project("thumbs");
        writeImages(project);
        GX::AssetsWindow panel;
        for (auto _ : state)
            for (int i = 0; i < 200; ++i)
                benchmark::DoNotOptimize(panel.getThumbnail("Images/image" + std::to_string(i) + ".png", true));
        // A rate counter is divided by the measured time: 5 iterations of 200 images in 2 seconds
        // show as 500 images/s.
        state.counters["images/s"] = benchmark::Counter(200.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    }
    BENCHMARK(BM_Thumbnails_200Images)->Unit(benchmark::kMillisecond);

    // The thumbnail files alone (what a rebuild makes before the texture is loaded).
    void BM_ThumbnailFiles_200Images(benchmark::State& state)
    {
        BenchProject project("files");
        writeImages(project);
        // The results go beside Assets, not into it, and the folder is made before the loop so
        // that its creation is not timed.
        fs::create_directories(project.root / "Out");
        for (auto _ : state)
            for (int i = 0; i < 200; ++i)
                benchmark::DoNotOptimize(GX::makeThumbnailFile(
                    (project.root / "Assets" / "Images" / ("image" + std::to_string(i) + ".png")).string(),
                    (project.root / "Out" / ("image" + std::to_string(i) + ".png")).string()));
        state.counters["images/s"] = benchmark::Counter(200.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    }
    BENCHMARK(BM_ThumbnailFiles_200Images)->Unit(benchmark::kMillisecond);

    // The same work done by FreeImage alone: load by content type, 32 bpp, box rescale, PNG save.
    void BM_Thumbnails_200Images_FreeImageAlone(benchmark::State& state)
    {
        BenchProject project("freeimage");
        writeImages(project);
        fs::create_directories(project.root / "Out");
        for (auto _ : state)
            for (int i = 0; i < 200; ++i)
            {
                const std::string source =
                    (project.root / "Assets" / "Images" / ("image" + std::to_string(i) + ".png")).string();
                const std::string target = (project.root / "Out" / ("image" + std::to_string(i) + ".png")).string();
                // The type is read from the file's first bytes, not from its extension.
                FIBITMAP* image = FreeImage_Load(FreeImage_GetFileType(source.c_str(), 0), source.c_str(), 0);
                FIBITMAP* wide = FreeImage_ConvertTo32Bits(image);
                // The result is 16 x 16 whatever the shape of the source, the same size the
                // panel's thumbnail files have, so the two benchmarks do comparable work.
                FIBITMAP* small = FreeImage_Rescale(wide, 16, 16, FILTER_BOX);
                FreeImage_Save(FIF_PNG, small, target.c_str(), 0);
                // Conversion and rescaling each return a new bitmap, so three have to be released
                // per image; missing one would leak 200 bitmaps per iteration.
                FreeImage_Unload(small);
                FreeImage_Unload(wide);
                FreeImage_Unload(image);
            }
        state.counters["images/s"] = benchmark::Counter(200.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    }
    BENCHMARK(BM_Thumbnails_200Images_FreeImageAlone)->Unit(benchmark::kMillisecond);
}
