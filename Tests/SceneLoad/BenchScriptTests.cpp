// scripts/bench-scene-load.sh from a checkout laid out in a scratch folder:
// the team's shared folder is found beside the checkout (or where
// NORVA_SHARED_BENCH says), with stand-ins for the benchmark program and for
// godot3-server that report what they were given.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
    namespace fs = std::filesystem;

    void writeFile(const fs::path& path, const std::string& text, bool executable = false)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        if (executable)
            fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
    }

    // The script's standard output and error, run with the environment settings given (a shell word list).
    // Without a preloaded sanitizer runtime: the shells and stand-ins are not the engine's code.
    std::string run(const std::string& environment, const std::string& command)
    {
        const std::string line = "env -u LD_PRELOAD " + environment + " " + command + " 2>&1";
        std::string out;
        if (FILE* pipe = ::popen(line.c_str(), "r"))
        {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                out.append(buffer, n);
            ::pclose(pipe);
        }
        return out;
    }

    class BenchScript : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            const char* source = std::getenv("NORVA_SOURCE_DIR");
            ASSERT_NE(source, nullptr);
            root = fs::temp_directory_path() / ("norva_bench_script_" + std::to_string(getpid()));
            fs::remove_all(root);
            // A checkout two levels below the shared folder's parent: <root>/team/checkout.
            checkout = root / "team" / "checkout";
            fs::create_directories(checkout / "scripts");
            fs::copy_file(fs::path(source) / "scripts" / "bench-scene-load.sh",
                          checkout / "scripts" / "bench-scene-load.sh");
            writeFile(checkout / "build" / "benchmarks" / "SceneLoadBench",
                      "#!/bin/sh\n"
                      "echo 'RecordRead 1 ms read_ms=2.5 memcpy_ms=0.5 read/memcpy=5'\n"
                      "echo 'LoadAndClear/10000/ 1 ms clear_ms=3 load_ms=30'\n"
                      "echo 'LoadGrowth 1 ms load100k_ms=310 load10k_ms=31 100k/10k=10'\n",
                      true);
            // Godot's stand-in: the scene maker leaves a mark, the load reports the time its anchor folder holds.
            writeFile(root / "bin" / "godot3-server",
                      "#!/bin/sh\n"
                      "case \"$*\" in\n"
                      "  *make_scene.gd*) touch made ;;\n"
                      "  *load_scene.gd*) [ -f made ] && echo \"load+instance res://big.scn $(cat anchor-time)\" ;;\n"
                      "esac\n",
                      true);
        }
        void TearDown() override { fs::remove_all(root); }

        // An anchor folder whose scene "loads" in `milliseconds`.
        void anchorAt(const fs::path& bench, const std::string& milliseconds)
        {
            writeFile(bench / "godot-anchor" / "make_scene.gd", "# stand-in\n");
            writeFile(bench / "godot-anchor" / "load_scene.gd", "# stand-in\n");
            writeFile(bench / "godot-anchor" / "anchor-time", milliseconds + "\n");
        }

        std::string runScript(const std::string& environment = "")
        {
            // A display named, so that the OpenGL round runs the stand-in directly.
            return run("-u NORVA_SHARED_BENCH PATH=" + (root / "bin").string() + ":/usr/bin:/bin DISPLAY=:0 " +
                           environment,
                       "bash " + (checkout / "scripts" / "bench-scene-load.sh").string() + " " +
                           (checkout / "build").string() + " 1");
        }

        fs::path root, checkout;
    };
}

TEST_F(BenchScript, TheSharedFolderIsFoundBesideTheCheckoutOrWhereTheEnvironmentSays)
{
    // ../../shared beside the checkout.
    anchorAt(root / "shared" / "bench", "41.5");
    std::string out = runScript();
    EXPECT_NE(out.find("Godot 3.2 10k:       41.5 ms"), std::string::npos) << out;
    EXPECT_NE(out.find("load+instance 10k:   30 ms"), std::string::npos) << out;

    // ../shared beside the checkout comes first.
    anchorAt(root / "team" / "shared" / "bench", "52");
    out = runScript();
    EXPECT_NE(out.find("Godot 3.2 10k:       52 ms"), std::string::npos) << out;

    // The environment's folder wins; one without the anchor leaves the engine's figures only.
    anchorAt(root / "elsewhere", "63");
    out = runScript("NORVA_SHARED_BENCH=" + (root / "elsewhere").string());
    EXPECT_NE(out.find("Godot 3.2 10k:       63 ms"), std::string::npos) << out;
    out = runScript("NORVA_SHARED_BENCH=" + (root / "nowhere").string());
    EXPECT_NE(out.find("engine figures only"), std::string::npos) << out;
    EXPECT_EQ(out.find("Godot 3.2 10k:"), std::string::npos) << out;
    EXPECT_NE(out.find("load+instance 10k:   30 ms"), std::string::npos) << out;
}
