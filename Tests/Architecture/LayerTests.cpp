// The layer table of ARCHITECTURE.md holds for every include of the engine.

#include "LayerCheck.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
    // The environment variable goes before the path built into the test. An empty value counts as
    // unset.
    std::string sourceDir()
    {
        const char* value = std::getenv("NORVA_SOURCE_DIR");
        return value && *value ? value : NORVA_TEST_SOURCE_DIR;
    }

    std::string joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }

    int lineCount(const fs::path& path)
    {
        std::ifstream file(path);
        int lines = 0;
        for (std::string line; std::getline(file, line);)
            ++lines;
        return lines;
    }

    // A copy of the table and the engine sources in a folder of its own.
    class PlantedTree : public ::testing::Test
    {
    protected:
        // Belongs to one test: SetUp creates the folder and TearDown deletes it with everything in
        // it.
        fs::path root;

        void SetUp() override
        {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            // Per process: other checkouts may run the same tests at the same time.
            root = fs::temp_directory_path() /
                   ("norva-layers-" + std::to_string(::getpid()) + "-" + std::string(info->name()));
            // Clears what an aborted run may have left under the same name; copy_file fails when
            // its target already exists.
            fs::remove_all(root);
            fs::create_directories(root);
            fs::copy_file(fs::path(sourceDir()) / "ARCHITECTURE.md", root / "ARCHITECTURE.md");
            // Only Engine is copied. The other scanned folders are missing unless a test plants a
            // file there, and the check passes over missing ones.
            fs::copy(fs::path(sourceDir()) / "Engine", root / "Engine", fs::copy_options::recursive);
        }

        void TearDown() override { fs::remove_all(root); }

        // Appends an include to a file of the copy; returns its line number.
        int plant(const std::string& file, const std::string& include)
        {
            const fs::path path = root / file;
            // Lets a test plant into a folder that isn't in the copy, such as Libraries/Fake.
            fs::create_directories(path.parent_path());
            // The include becomes the line after the last one: 41 in a file of 40 lines, 1 in a
            // new file.
            const int line = (fs::exists(path) ? lineCount(path) : 0) + 1;
            // The stream is a temporary that closes at the end of this statement, so the text is
            // on disk before the check reads it.
            std::ofstream(path, std::ios::app) << "#include " << include << "\n";
            return line;
        }
    };
}

TEST(Layers, TheTableListsTheLayersLowestFirst)
{
    std::ifstream file(fs::path(sourceDir()) / "ARCHITECTURE.md");
    std::stringstream text;
    text << file.rdbuf();
    const std::vector<LayerCheck::Layer> layers = LayerCheck::readTable(text.str());
    std::vector<std::string> names;
    for (const auto& layer : layers)
        names.push_back(layer.name);
    // The order matters as much as the names, because check compares positions in this list: Core
    // at 3 may include Base at 2, but not Renderer at 5.
    const std::vector<std::string> expected = {"Libraries", "Math",       "Base",        "Core",    "Assets",
                                               "Renderer",  "Import",     "Subsystems",  "Application", "Programs"};
    EXPECT_EQ(names, expected);

    struct Case
    {
        const char* path;
        const char* layer;
    };
    // Some folders are split between layers: Engine/Core/Debug.h belongs to Base and
    // Engine/Core/Window.cpp to Core. These rows hold only if the more specific entry of the table
    // wins.
    const Case cases[] = {
        {"Libraries/Gfx/include/gfx/gfx.h", "Libraries"},
        {"Engine/Math/Angles.h", "Math"},
        {"Engine/Serialization/Archive.h", "Base"},
        {"Engine/Serialization/BinarySerializer.cpp", "Base"},
        {"Engine/Core/Debug.h", "Base"},
        {"Engine/Core/Window.cpp", "Core"},
        {"Engine/Serialization/Scene.h", "Core"},
        {"Engine/Components/Transform.h", "Core"},
        {"Engine/Assets/Shader.h", "Assets"},
        {"Engine/Renderer/Renderer.h", "Renderer"},
        {"Engine/Import/ModelImporter.cpp", "Import"},
        {"Engine/Physics/RigidBody.h", "Subsystems"},
        {"Engine/Navigation/NavMeshAgent.cpp", "Subsystems"},
        {"Engine/Components/Spline.h", "Core"},
        {"Engine/Physics/PhysicsWorld.h", "Subsystems"},
        {"Engine/Terrain/Terrain.h", "Subsystems"},
        {"Engine/Application/EngineServices.cpp", "Application"},
        {"Player/main.cpp", "Programs"},
    };
    for (const Case& c : cases)
    {
        const int index = LayerCheck::layerOf(layers, c.path);
        // Has to stop the test on failure, since -1 turned into a size_t would index far outside
        // the vector.
        ASSERT_GE(index, 0) << c.path;
        EXPECT_EQ(layers[std::size_t(index)].name, c.layer) << c.path;
    }
    EXPECT_EQ(LayerCheck::layerOf(layers, "Engine/Unlisted/Thing.h"), -1);
}

TEST(Layers, NoEngineFileIncludesAHigherLayer)
{
    const LayerCheck::Result result = LayerCheck::check(sourceDir());
    // The lower bounds keep the test from passing on a tree where hardly any files or includes
    // were found, as that would give no violations either.
    EXPECT_GT(result.files, 200);
    EXPECT_GT(result.includes, 1000);
    EXPECT_TRUE(result.violations.empty()) << joined(result.violations);
}

TEST_F(PlantedTree, AnIncludeOfAHigherLayerIsNamedWithItsFileAndLine)
{
    struct Case
    {
        const char* file;
        const char* include;
        const char* expected;  // after "file:line: "
    };
    // The rows cover both include forms, a name relative to the including file, files that exist
    // and files that plant creates. A null expected text means that the include must not be
    // reported.
    const Case cases[] = {
        {"Engine/Core/Window.h", "\"Renderer/Renderer.h\"",
         "includes Engine/Renderer/Renderer.h of layer Renderer from layer Core"},
        {"Engine/Core/Planted.cpp", "<Renderer/Renderer.h>",
         "includes Engine/Renderer/Renderer.h of layer Renderer from layer Core"},
        {"Engine/Math/Mathf.cpp", "\"Core/Engine.h\"", "includes Engine/Core/Engine.h of layer Core from layer Math"},
        {"Engine/Serialization/Archive.h", "\"Serialization/Scene.h\"",
         "includes Engine/Serialization/Scene.h of layer Core from layer Base"},
        {"Engine/Assets/Material.h", "\"Import/ModelImporter.h\"",
         "includes Engine/Import/ModelImporter.h of layer Import from layer Assets"},
        {"Engine/Renderer/Renderer.h", "\"ModelImporter.h\"", nullptr},  // not beside it: not an engine file
        {"Engine/Renderer/Camera.cpp", "\"../Application/EngineServices.h\"",
         "includes Engine/Application/EngineServices.h of layer Application from layer Renderer"},
        {"Libraries/Fake/Fake.h", "\"Core/Debug.h\"", "includes Engine/Core/Debug.h of layer Base from layer Libraries"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " " + c.include);
        // Gives each row a fresh copy. Otherwise the includes planted by earlier rows would still
        // be there, and the count of exactly one violation would fail from the second reported row
        // on.
        TearDown();
        SetUp();
        const int line = plant(c.file, c.include);
        const LayerCheck::Result result = LayerCheck::check(root.string());
        if (!c.expected)
        {
            // "ModelImporter.h" is looked for as Engine/Renderer/ModelImporter.h and
            // Engine/ModelImporter.h. Neither is a file, so the include is skipped, although a
            // file of that name exists in Engine/Import.
            EXPECT_TRUE(result.violations.empty()) << joined(result.violations);
            continue;
        }
        // Exactly one also means that the copied sources bring no violation of their own. The
        // assertion has to end the test on failure, as the next line reads the first element.
        ASSERT_EQ(result.violations.size(), 1u) << joined(result.violations);
        EXPECT_EQ(result.violations[0], std::string(c.file) + ":" + std::to_string(line) + ": " + c.expected);
    }
}

TEST_F(PlantedTree, AnEngineFileWithoutALayerFails)
{
    // The file gets a single violation for itself: check moves on to the next file without looking
    // at its includes.
    plant("Engine/Unlisted/Thing.h", "<vector>");
    const LayerCheck::Result result = LayerCheck::check(root.string());
    ASSERT_EQ(result.violations.size(), 1u) << joined(result.violations);
    EXPECT_EQ(result.violations[0], "Engine/Unlisted/Thing.h: has no layer in the table of ARCHITECTURE.md");
}

TEST_F(PlantedTree, ATreeWithoutATableFails)
{
    // Truncating replaces the copied table with a lone heading. The engine sources are still in
    // place, so a single violation shows that the check ends before it looks at them.
    std::ofstream(root / "ARCHITECTURE.md", std::ios::trunc) << "# Architecture\n";
    const LayerCheck::Result result = LayerCheck::check(root.string());
    ASSERT_EQ(result.violations.size(), 1u);
    EXPECT_EQ(result.violations[0], "ARCHITECTURE.md: no layer table (a ```layers block)");
}
