// The Editor's start up to its selector's first shown frame (closed right
// there) against the Player's start up to the first frame of an empty project
// (quit right there). Both run as programs, warm shader cache; run under X:
//   xvfb-run -a benchmarks/EditorStartBench

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include <platform/Process.h>

#include "ProgramFolder.h"

namespace fs = std::filesystem;

namespace
{
    fs::path scratch()
    {
        const fs::path folder = fs::temp_directory_path() / ("norva-start-bench-" + std::to_string(getpid()));
        fs::create_directories(folder / "Empty" / "Assets");
        fs::create_directories(folder / "Empty" / "Settings");
        return folder;
    }

    void run(benchmark::State& state, const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::string>& environment)
    {
        platform::ProcessOptions options;
        options.environment = environment;
        options.timeout = std::chrono::seconds(120);
        for (auto _ : state)
        {
            const platform::ProcessResult result = platform::runProcess(program, args, options);
            if (result.exitCode != 0)
            {
                state.SkipWithError(("exit code " + std::to_string(result.exitCode)).c_str());
                break;
            }
        }
    }

    void EditorToShownSelector(benchmark::State& state)
    {
        const fs::path folder = scratch();
        // A program folder of its own: the Editor's log stays there.
        const TestSupport::ProgramFolder editor(fs::path(NORVA_EDITOR_PROGRAM).parent_path().string(), "NorvaEditor");
        run(state, editor.program, {}, {"APPDATA=" + folder.string(), "NORVA_EDITOR_QUIT_FRAMES=2"});
        fs::remove_all(folder);
    }

    void PlayerToFirstFrame(benchmark::State& state)
    {
        const fs::path folder = scratch();
        const TestSupport::ProgramFolder player(fs::path(NORVA_PLAYER_PROGRAM).parent_path().string(), "Player");
        run(state, player.program, {(folder / "Empty").string() + "/"},
            {"NORVA_PLAYER_QUIT=1", "NORVA_PLAYER_FRAMES=1"});
        fs::remove_all(folder);
    }
}

BENCHMARK(EditorToShownSelector)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PlayerToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);
