// The committed Showcase sample is what the generator writes today, byte for byte.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include <platform/Process.h>

namespace fs = std::filesystem;

namespace
{
    // Runs the SampleGenerator program into a temporary folder and compares what it wrote with the
    // sample kept in the source tree. Both trees are read into maps from relative path to file
    // content, so the test compares the lists of names first and then the bytes of the names found
    // on both sides. The source and program folders come from environment variables, with paths
    // fixed at build time as the fallback.
    std::string envOr(const char* name, const std::string& fallback)
    {
        const char* value = std::getenv(name);
        return value && *value ? value : fallback;
    }

    std::string readBytes(const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    // The project's data files (the library cache and ignore files left out), by relative path.
    std::map<std::string, std::string> projectFiles(const fs::path& root)
    {
        // The map sorts by path, so the order in which the folders are walked does not affect the
        // comparison.
        std::map<std::string, std::string> files;
        for (const char* folder : {"Assets", "Settings"})
        {
            if (!fs::is_directory(root / folder))
                continue;
            for (const auto& entry : fs::recursive_directory_iterator(root / folder))
                if (entry.is_regular_file())
                    files[entry.path().lexically_relative(root).generic_string()] = readBytes(entry.path());
        }
        return files;
    }
}

TEST(SampleGenerator, RegeneratesTheCommittedSampleByteForByte)
{
    const fs::path source = envOr("NORVA_SOURCE_DIR", NORVA_TEST_SOURCE_DIR);
    const fs::path generator = fs::path(envOr("NORVA_BIN_DIR", NORVA_TEST_BIN_DIR)) / "SampleGenerator";
    // The process id keeps runs at the same time apart.
    const fs::path out = fs::temp_directory_path() / ("norva-showcase-" + std::to_string(::getpid()));
    fs::remove_all(out);

    const platform::ProcessResult run = platform::runProcess(
        generator.string(), {out.string() + "/", (source / "BuiltinResources").string() + "/"},
        platform::ProcessOptions{out.parent_path().string(), std::string(), std::chrono::minutes(2), {}});
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_EQ(run.exitCode, 0);

    const auto committed = projectFiles(source / "Samples/Showcase");
    const auto regenerated = projectFiles(out);
    // Without this check, two empty trees would count as equal.
    ASSERT_FALSE(committed.empty());
    std::vector<std::string> committedNames, regeneratedNames;
    for (const auto& [name, bytes] : committed)
        committedNames.push_back(name);
    for (const auto& [name, bytes] : regenerated)
        regeneratedNames.push_back(name);
    EXPECT_EQ(committedNames, regeneratedNames);
    for (const auto& [name, bytes] : committed)
    {
        const auto found = regenerated.find(name);
        // The comparison of the name lists has already reported a missing file.
        if (found == regenerated.end())
            continue;
        // Comparing inside EXPECT_TRUE keeps whole file contents out of the failure message.
        EXPECT_TRUE(found->second == bytes)
            << name << " differs from the generator's output; after a file-format change rewrite the "
            << "sample with `ninja -C build ShowcaseSample` and commit it";
    }
    fs::remove_all(out);
}
