// Rebuilding the script library of a project of 50 scripts (save the scripts'
// state, close, compile, reopen, restore) beside the same mcs run alone.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <platform/Process.h>

#include "ScriptingTestSupport.h"

namespace fs = std::filesystem;
using namespace ScriptingTest;
using Config = GX::APIManager::CompileConfiguration;

namespace
{
    // Used for the script files and again for the objects, so that each class Script0 to Script49
    // has exactly one object.
    constexpr int scriptCount = 50;

    // The project, written and compiled once, with one object per script class.
    bool project()
    {
        // Set only after all steps have succeeded, so a failed attempt is repeated by the next
        // benchmark instead of being taken for a finished project. Both benchmarks call this
        // before their timed loop, and the first one does the work.
        static bool ready = false;
        if (ready)
            return true;
        if (!openFixtureLibrary())
            return false;
        // The process id keeps runs at the same time apart; the removal below clears a folder left
        // under the same id.
        const fs::path root = fs::path(GX::IO::getExecutableDir()) / ("compile-bench-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Assets/Scripts");
        // atexit takes a plain function pointer, so the lambda cannot capture root and builds the
        // path again. Both expressions must stay the same, or the folder is left behind.
        std::atexit([] {
            fs::remove_all(fs::path(GX::IO::getExecutableDir()) / ("compile-bench-" + std::to_string(::getpid())));
        });
        for (int i = 0; i < scriptCount; ++i)
        {
            const std::string name = "Script" + std::to_string(i);
            std::ofstream(root / "Assets/Scripts" / (name + ".cs"))
                << "using NorvaEngine;\npublic class " << name << " : MonoBehaviour\n{\n"
                << "    public int count = " << i << ";\n    public float speed;\n    public string label;\n"
                << "    public Vector3 axis;\n    public GameObject target;\n"
                << "    void Update() { speed += count; }\n}\n";
        }
        GX::Engine& engine = *GX::Engine::getSingleton();
        // These paths end in a slash because file names are appended to them directly, and they
        // have to be set before the first rebuild.
        engine.rootPath = root.string() + "/";
        engine.assetsPath = engine.rootPath + "Assets/";
        engine.scriptsPath = engine.rootPath + "Project/bin/Debug/";
        engine.isRuntime = false;
        GX::APIManager::rebuildLibrary(Config::Debug);
        if (!GX::APIManager::libraryOpen)
            return false;
        for (int i = 0; i < scriptCount; ++i)
        {
            GX::MonoScript* s = script(makeObject("o", {"Script" + std::to_string(i)}));
            // Gives each script a value different from its default, so a rebuild has state to save
            // and restore.
            s->setField(GX::MonoScript::MonoFieldInfo("speed", "System.Single", GX::MonoScript::ValueVariant(2.0f)));
        }
        ready = true;
        return true;
    }

    void RebuildLibrary(benchmark::State& state)
    {
        if (!project())
            return state.SkipWithError("no project library");
        for (auto _ : state)
            GX::APIManager::rebuildLibrary(Config::Debug);
        if (!GX::APIManager::libraryOpen)
            state.SkipWithError("the library did not reopen");
    }

    void CompilerAlone(benchmark::State& state)
    {
        if (!project())
            return state.SkipWithError("no project library");
        // Program and arguments are worked out before the loop, so only running the process is
        // timed.
        const std::string program = GX::APIManager::getCompilerProgram();
        const std::vector<std::string> arguments = GX::APIManager::getCompilerArguments(Config::Debug);
        platform::ProcessOptions options;
        options.environment.push_back("LC_ALL=C.UTF-8");
        for (auto _ : state)
        {
            const platform::ProcessResult result = platform::runProcess(program, arguments, options);
            if (result.exitCode != 0)
                return state.SkipWithError("mcs failed");
        }
    }
}

// The fixed count gives both benchmarks ten runs; otherwise the library would choose a count for
// each by its running time.
BENCHMARK(RebuildLibrary)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(CompilerAlone)->Unit(benchmark::kMillisecond)->Iterations(10);
