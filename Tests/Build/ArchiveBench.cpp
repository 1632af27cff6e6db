// Packing a resource archive against the command-line archivers on the same
// files: Debian's assimp test models (595 files, 75 MB) as an assets folder.
// packFiles deflates at zip's level (6) on several threads; `zip -r -q` deflates
// at 6 on one; `tar -cf` only copies, for scale. Bytes are the files' sizes.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <platform/Process.h>

#include "Build/BuildSystemWin64.h"
#include "Core/Engine.h"
#include "Core/IO.h"

namespace fs = std::filesystem;

namespace
{
    // The trailing slash matters where the path is used as a prefix, as for the engine's assets
    // path.
    const std::string models = "/usr/share/assimp/models/";

    struct Files
    {
        std::vector<std::string> paths;
        // Sum of the uncompressed input sizes, the basis for the throughput of all three
        // benchmarks.
        std::int64_t bytes = 0;
    };

    // The folder is walked once, on the first call, and the list is kept, so the benchmarks share
    // the same input. Without the folder the list is empty, which the benchmarks take as the sign
    // to skip.
    const Files& files()
    {
        static const Files all = [] {
            Files f;
            if (!fs::is_directory(models))
                return f;
            GX::IO::listFiles(models, true, nullptr, [&](std::string folder, std::string name) {
                f.paths.push_back(folder + name);
                f.bytes += std::int64_t(fs::file_size(folder + name));
                return true;
            });
            return f;
        }();
        return all;
    }

    // Gives the same folder on each call within a process. Creating one that exists is no error,
    // so a benchmark can call this again after another has removed the folder.
    fs::path scratch()
    {
        const fs::path folder = fs::temp_directory_path() / ("norva-archive-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        return folder;
    }

    void PackFiles(benchmark::State& state)
    {
        if (files().paths.empty())
        {
            state.SkipWithError("assimp-testmodels is not installed");
            return;
        }
        GX::Engine& engine = *GX::Engine::getSingleton();
        engine.assetsPath = models;
        // Replaced by an empty function so that printing log lines does not count towards the
        // measured time.
        GX::BuildSystemWin64::consoleLog = [](const std::string&, int) {};
        const fs::path archive = scratch() / "Assets.resources";
        for (auto _ : state)
        {
            // Inside the timed loop, so each run's time includes removing the previous archive;
            // the first run may find none.
            fs::remove(archive);
            if (!GX::BuildSystemWin64::packFiles(files().paths, archive.string()))
                state.SkipWithError("packing failed");
        }
        // Counts input bytes rather than archive bytes, so the rates compare however well each
        // tool compresses: 10 runs over 75 MB count as 750 MB.
        state.SetBytesProcessed(state.iterations() * files().bytes);
        // Read before the folder is removed on the next line. One MB here is 1,000,000 bytes.
        state.counters["archive_MB"] = double(fs::file_size(archive)) / 1e6;
        fs::remove_all(archive.parent_path());
    }

    // A command run in the models' folder, its archive removed before each run.
    void Command(benchmark::State& state, const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& output)
    {
        if (files().paths.empty())
        {
            state.SkipWithError("assimp-testmodels is not installed");
            return;
        }
        platform::ProcessOptions options;
        // Lets the commands archive "." and so store relative paths. The output path has to be
        // absolute for the same reason.
        options.workingDir = models;
        for (auto _ : state)
        {
            // Needed for a fair run: zip updates an archive that already exists instead of
            // starting afresh.
            fs::remove(output);
            // The measured time includes starting the process, unlike packFiles, which runs inside
            // the benchmark.
            const platform::ProcessResult result = platform::runProcess(program, arguments, options);
            if (result.exitCode != 0)
                state.SkipWithError((program + " failed").c_str());
        }
        state.SetBytesProcessed(state.iterations() * files().bytes);
        state.counters["archive_MB"] = double(fs::file_size(output)) / 1e6;
        fs::remove(output);
    }

    void ZipRecursive(benchmark::State& state)
    {
        const std::string output = (scratch() / "models.zip").string();
        Command(state, "/usr/bin/zip", {"-r", "-q", output, "."}, output);
    }

    void TarCreate(benchmark::State& state)
    {
        const std::string output = (scratch() / "models.tar").string();
        Command(state, "/bin/tar", {"-cf", output, "."}, output);
    }
}

// Real time is needed because the work happens on other threads or in child processes, whose CPU
// time the benchmark's main thread does not show. Each benchmark repeats for at least two seconds.
BENCHMARK(PackFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(ZipRecursive)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(TarCreate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
