// Package export and import against Info-ZIP on the same files: Debian's
// assimp test models (75 MB) as an assets folder. Export deflates side by
// side (level 6); `zip -r -q` deflates at 6 on one thread. Import inflates
// entry by entry through libzip, as `unzip -q` does with its own inflater.
// Bytes are the files' sizes.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <platform/Process.h>

#include "Build/BuildSystemWin64.h"
#include "Build/DialogAssetExporter.h"
#include "Core/Engine.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"

namespace fs = std::filesystem;

namespace
{
    // Each of the four benchmarks reports its throughput over the same byte count, the
    // uncompressed total from modelBytes, so the rates can be compared directly. A run starts with
    // ready, which skips it when there is no input. listModels fills the export dialog both for
    // ExportPackage and for packageFile, whose single archive is then the input of ImportPackage
    // and UnzipQuiet. The dialogs work on the assetsPath of the Engine singleton, which keeps its
    // value from one benchmark to the next, so it is set before a dialog is used.
    const std::string models = "/usr/share/assimp/models";

    std::int64_t modelBytes()
    {
        // The folder is walked once and the sum kept. A missing folder gives 0, which ready takes
        // as "no input".
        static const std::int64_t bytes = [] {
            std::int64_t total = 0;
            if (fs::is_directory(models))
                for (const auto& item : fs::recursive_directory_iterator(models))
                    if (item.is_regular_file())
                        total += std::int64_t(item.file_size());
            return total;
        }();
        return bytes;
    }

    fs::path scratch()
    {
        // The process id keeps two runs at the same time apart; create_directories accepts a
        // folder that is already there, so repeated calls are fine.
        const fs::path folder = fs::temp_directory_path() / ("norva-package-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        return folder;
    }

    // The export dialog listing every file and folder of the models, all checked.
    void listModels(GX::DialogAssetExporter& dialog)
    {
        GX::TreeView source;
        // A std::function because the lambda calls itself for subfolders, which a lambda held by
        // auto cannot do by name.
        std::function<void(const fs::path&, GX::TreeNode*)> add = [&](const fs::path& folder, GX::TreeNode* parent) {
            for (const auto& item : fs::directory_iterator(folder))
            {
                auto* node = new GX::TreeNode(&source);
                node->name = node->alias = item.path().filename().string();
                parent->addChild(node);
                if (item.is_directory())
                    add(item.path(), node);
            }
        };
        add(models, source.root);
        dialog.mode = GX::DialogAssetExporter::Mode::Export;
        dialog.copyTree(source.root, dialog.tree->root);
    }

    const fs::path& packageFile()
    {
        // Built on the first call and then reused. The call also points assetsPath at the models,
        // so a caller that needs another path sets it afterwards.
        static const fs::path file = [] {
            GX::Engine::getSingleton()->assetsPath = models + "/";
            GX::DialogAssetExporter dialog;
            listModels(dialog);
            const fs::path path = scratch() / "models.package";
            dialog.exportPackage(path.string());
            return path;
        }();
        return file;
    }

    bool ready(benchmark::State& state)
    {
        if (modelBytes() == 0)
        {
            // Marks the run as failed; the caller has to return without entering its timing loop.
            state.SkipWithError("assimp-testmodels is not installed");
            return false;
        }
        GX::BuildSystemWin64::consoleLog = [](const std::string&, int) {};
        return true;
    }

    void ExportPackage(benchmark::State& state)
    {
        if (!ready(state))
            return;
        GX::Engine::getSingleton()->assetsPath = models + "/";
        GX::DialogAssetExporter dialog;
        listModels(dialog);
        const fs::path output = scratch() / "export.package";
        for (auto _ : state)
        {
            // The removal is inside the timed loop here and in ZipRecursive, so both pay for it.
            fs::remove(output);
            dialog.exportPackage(output.string());
        }
        state.SetBytesProcessed(state.iterations() * modelBytes());
        // Reads the archive of the last iteration, so it has to come before the removal below;
        // file_size throws when the file is missing.
        state.counters["package_MB"] = double(fs::file_size(output)) / 1e6;
        fs::remove(output);
    }

    void ZipRecursive(benchmark::State& state)
    {
        if (!ready(state))
            return;
        const std::string output = (scratch() / "models.zip").string();
        platform::ProcessOptions options;
        // With "." as the input, the working folder makes the entry names relative to the models.
        options.workingDir = models;
        for (auto _ : state)
        {
            // zip updates an archive that already exists, so without this later iterations would
            // measure an update.
            fs::remove(output);
            if (platform::runProcess("/usr/bin/zip", {"-r", "-q", output, "."}, options).exitCode != 0)
                state.SkipWithError("zip failed");
        }
        state.SetBytesProcessed(state.iterations() * modelBytes());
        fs::remove(output);
    }

    void ImportPackage(benchmark::State& state)
    {
        if (!ready(state))
            return;
        // Fetched before the loop, so that building the package is not timed and its change of
        // assetsPath comes before the one below.
        const fs::path package = packageFile();
        const fs::path target = scratch() / "ImportedAssets";
        int imported = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            fs::remove_all(target);
            fs::create_directories(target);
            GX::Engine::getSingleton()->assetsPath = target.string() + "/";
            GX::DialogAssetExporter dialog;
            // Counts finished imports: if one of 5 iterations stops early, the count is 4 and the
            // check after the loop reports the error.
            dialog.rescanAssets = [&] { ++imported; };
            state.ResumeTiming();
            dialog.mode = GX::DialogAssetExporter::Mode::Import;
            dialog.listPackage(package.string());
            dialog.importPackage();
        }
        if (imported != int(state.iterations()))
            state.SkipWithError("import failed");
        state.SetBytesProcessed(state.iterations() * modelBytes());
        fs::remove_all(target);
    }

    void UnzipQuiet(benchmark::State& state)
    {
        if (!ready(state))
            return;
        const fs::path package = packageFile();
        const fs::path target = scratch() / "Unzipped";
        for (auto _ : state)
        {
            state.PauseTiming();
            // With the old files in place unzip would ask whether to overwrite them. It creates
            // the target folder itself.
            fs::remove_all(target);
            state.ResumeTiming();
            if (platform::runProcess("/usr/bin/unzip", {"-q", package.string(), "-d", target.string()}).exitCode != 0)
                state.SkipWithError("unzip failed");
        }
        state.SetBytesProcessed(state.iterations() * modelBytes());
        fs::remove_all(target);
    }
}

// Wall-clock time, because zip and unzip work in child processes and export on several threads,
// which the calling thread's CPU time would leave out.
BENCHMARK(ExportPackage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(ZipRecursive)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(ImportPackage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(UnzipQuiet)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
