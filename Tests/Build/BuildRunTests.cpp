// The build of a scratch project into a folder: its steps and bars, the
// folder's layout with the Linux names, both archives, the shaders, the
// assemblies and settings; a second build; links to outside the project left
// out of all of it; and the failures that end it.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "BuildTestSupport.h"
#include "Build/BuildSystemWin64.h"
#include "Build/DialogProgress.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Core/ProjectSettings.h"
#include "RecordingProgress.h"
#include "ScratchProject.h"

using GX::BuildSystemWin64;
namespace fs = std::filesystem;

namespace
{
    // The folder with the built Player, Mono and NorvaEngine.dll, with a trailing slash so that
    // names can be appended directly.
    std::string binDir() { return std::string(NORVA_TEST_BIN_DIR) + "/"; }

    // A small real assembly (the compiler references every ".dll" of the assets)
    // named `assembly`, written under the file name `output`.
    void compileAssembly(const std::string& source, const std::string& assembly, const std::string& output)
    {
        // The source, the log and the finished library share the path of `output` with different
        // endings, so two calls with different outputs do not touch each other's files.
        const std::string file = output + ".cs";
        BuildTest::writeFile(file, source);
        const std::string mono = binDir() + "Mono/";
        platform::ProcessOptions options;
        options.outputFile = output + ".log";
        // mcs is itself a .NET program and runs under mono. It takes the assembly's name from the
        // file given to -out, which is why the library is first written as `assembly` and renamed
        // afterwards.
        const platform::ProcessResult result = platform::runProcess(
            mono + "bin/mono", {mono + "lib/mono/4.5/mcs.exe", "-target:library", "-out:" + assembly, file}, options);
        // A failed ASSERT returns from this helper only, not from the case that called it, and it
        // needs the void return type. The log is still there at this point, so the compiler's
        // messages appear in the failure.
        ASSERT_EQ(result.exitCode, 0) << BuildTest::readFile(options.outputFile);
        fs::rename(assembly, output);
        // Source and log lie beside the output in the assets folder. If they stayed, the source
        // would be in reach of the project's own script compile and the log in reach of the assets
        // archive.
        fs::remove(file);
        fs::remove(options.outputFile);
    }

    // Runs whole builds of a project named "Spiel" into the folder out. A build reads the engine
    // singleton, the global settings and a static editor folder, so SetUp points all three at the
    // scratch project and TearDown puts them back for the next case.
    class BuildRun : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            root = BuildTest::scratchFolder("run");
            builtin = (root / "builtin").string() + "/";
            // Of these four built-in files the shader and the font belong in the built-in archive,
            // while the two ".sh" files are expected as plain files in the game folder.
            BuildTest::writeFile(builtin + "Shaders/StandardDeferred.shader", "shader");
            BuildTest::writeFile(builtin + "Shaders/bgfx_shader.sh", "// header");
            BuildTest::writeFile(builtin + "Shaders/deep/inc/common.sh", "// two levels down");
            BuildTest::writeFile(builtin + "Fonts/Default.ttf", "font");
            project = std::make_unique<TestSupport::ScratchProject>(root / "Spiel", builtin);
            GX::Engine& engine = *GX::Engine::getSingleton();
            // The order is root path, settings path, project name; TearDown reads the values back
            // by index.
            saved = {engine.rootPath, engine.settingsPath, engine.projectName};
            engine.rootPath = (root / "Spiel").string() + "/";
            engine.settingsPath = engine.rootPath + "Settings/";
            engine.projectName = "Spiel";
            fs::create_directories(engine.settingsPath);
            // A full copy of the settings, because the cases change the scene list and the startup
            // scene in the global object.
            savedSettings = GX::ProjectSettings::global();
            // The build takes the Player, its shader compiler, Mono and NorvaEngine.dll from this
            // folder.
            BuildSystemWin64::editorFolder = binDir();
            A = project->assetsFolder;
            L = project->libraryFolder;
            out = (root / "out").string() + "/";
            // The output folder has to exist beforehand: a build into a missing one ends with an
            // error.
            fs::create_directories(out);
        }
        void TearDown() override
        {
            GX::Engine& engine = *GX::Engine::getSingleton();
            engine.rootPath = saved[0];
            engine.settingsPath = saved[1];
            engine.projectName = saved[2];
            GX::ProjectSettings::global() = savedSettings;
            BuildSystemWin64::editorFolder.clear();
            project.reset();
            fs::remove_all(root);
        }

        // The sample project of these cases: scenes in and out of the list, a
        // script, a shader, a file without extension, two libraries of one name.
        void fillProject()
        {
            BuildTest::writeFile(A + "Scenes/Main.scene", "main");
            BuildTest::writeFile(A + "Scenes/Other.scene", "not in the list");
            BuildTest::writeFile(A + "Szenen/Übersicht.scene", "overview");
            // The script derives from an engine class, so it compiles only when the engine's own
            // assembly is referenced.
            BuildTest::writeFile(A + "Scripts/Mover.cs",
                                 "using NorvaEngine;\npublic class Mover : MonoBehaviour { public float speed = 2; }\n");
            BuildTest::writeFile(A + "Shaders/Water/ripple.sh", "// ripple");
            BuildTest::writeFile(A + "Data/LICENSE", "no extension");
            // The three model files are sources in different formats; none of them may turn up in
            // the assets archive.
            BuildTest::writeFile(A + "Models/box.fbx", "a model");
            BuildTest::writeFile(A + "Models/crate.glb", "a binary glTF model");
            BuildTest::writeFile(A + "Models/human.zae", "a zipped Collada model");
            fs::create_directories(A + "Plugins/a");
            fs::create_directories(A + "Plugins/b");
            // Both files are called Helper.dll but hold assemblies of different names and classes,
            // so the script compiler can reference them together. The game folder has room for
            // only one file of that name.
            compileAssembly("public class HelperOne {}\n", (root / "HelperOne.dll").string(), A + "Plugins/a/Helper.dll");
            compileAssembly("public class HelperTwo {}\n", (root / "HelperTwo.dll").string(), A + "Plugins/b/Helper.dll");
            BuildTest::writeFile(L + "Textures/0a1b.texture", "texture cache");
            GX::ProjectSettings& settings = GX::ProjectSettings::global();
            // Gone.scene is listed but has no file. The build has to leave it out and still
            // succeed.
            settings.scenesInBuild = {"Scenes/Main.scene", "Szenen/Übersicht.scene", "Scenes/Gone.scene"};
            settings.startupScene = "Scenes/Main.scene";
            // The settings must be on disk, because the game folder gets a copy of the project's
            // Engine.settings.
            GX::ProjectSettings::save();
        }

        // The helper met last in the assets walk: the one a build keeps.
        std::string lastHelper()
        {
            std::string last;
            // Each match overwrites the one before, so the last remains. Which of the two that is
            // depends on the order of the walk, so the case works it out instead of naming a
            // folder.
            GX::IO::listFiles(A, true, nullptr, [&](std::string folder, std::string name) {
                if (name == "Helper.dll")
                    last = folder + name;
                return true;
            });
            return BuildTest::readFile(last);
        }

        fs::path root;
        std::string builtin, A, L, out;
        std::unique_ptr<TestSupport::ScratchProject> project;
        // The engine's three strings, in the order in which SetUp stored them.
        std::vector<std::string> saved;
        GX::ProjectSettings savedSettings;
    };

    bool isSymlinkTo(const fs::path& link, const fs::path& target)
    {
        // symlink_status looks at the link itself, while status would follow it. With an error
        // code a missing path gives false instead of an exception. The target is compared as
        // written in the link, so a relative and an absolute path to the same place do not match.
        std::error_code ec;
        return fs::is_symlink(fs::symlink_status(link, ec)) && fs::read_symlink(link, ec) == target;
    }
}

TEST_F(BuildRun, TwoBuildsWriteTheGameFolderWithItsStepsAndBars)
{
    fillProject();
    // The recorder has to be in place before the build makes its progress window.
    TestSupport::RecordingProgressScope recording;
    BuildTest::ConsoleCapture console;
    // The second path does not exist. A build leaves such a collected file out without an error,
    // whereas packFiles called directly fails on a missing path.
    const std::vector<std::string> resources = {L + "Textures/0a1b.texture", L + "Missing/file.mesh"};
    ASSERT_TRUE(BuildSystemWin64::build(BuildSystemWin64::Platform::LinuxX64, "Spiel", out, resources))
        << console.all();
    // A reference into the recorder, so the same name also shows what the second build did.
    const TestSupport::ProgressWindowState& w = *recording.state;
    EXPECT_EQ(w.caption, "Building project");
    EXPECT_FALSE(w.open);
    const std::vector<int> bars = {25, 45, 50, 70, 80, 95, 100};
    // The comparison skips the first recorded value. Without at least one value, begin() + 1 would
    // lie beyond the end.
    ASSERT_GE(w.firstBarTrail.size(), 1u);
    EXPECT_EQ(std::vector<int>(w.firstBarTrail.begin() + 1, w.firstBarTrail.end()), bars);
    std::vector<std::string> texts;
    // "label 0 " has eight characters, so "label 0 Copying mono..." gives "Copying mono...". A
    // call of just those eight characters sets an empty label and is passed over.
    for (const std::string& call : w.calls)
        if (call.rfind("label 0 ", 0) == 0 && call.size() > 8)
            texts.push_back(call.substr(8));
    EXPECT_EQ(texts, (std::vector<std::string>{"Compiling scripts...", "Copying player...", "Copying mono...",
                                               "Packing assets...", "Copying C# assemblies...",
                                               "Copying settings..."}));
    // back() on an empty vector is undefined, so the case stops here if nothing was logged.
    ASSERT_FALSE(console.lines.empty());
    EXPECT_EQ(console.lines.back().text, "Building done!");
    EXPECT_EQ(console.lines.back().type, 0);
    EXPECT_EQ(console.count(2), 0) << console.all();

    // The Player under the game's name with its mode bits, and its shader compiler.
    struct stat game{}, player{};
    ASSERT_EQ(::stat((out + "Spiel").c_str(), &game), 0);
    ASSERT_EQ(::stat((binDir() + "Player").c_str(), &player), 0);
    // The mask keeps the nine permission bits and drops the file type.
    EXPECT_EQ(game.st_mode & 0777, player.st_mode & 0777);
    // Equal modes alone would also hold for two files that cannot be run, so the owner's execute
    // bit is checked by itself.
    EXPECT_NE(game.st_mode & S_IXUSR, 0u);
    EXPECT_EQ(fs::file_size(out + "Spiel"), fs::file_size(binDir() + "Player"));
    EXPECT_TRUE(fs::is_regular_file(out + "shadercRelease"));
    EXPECT_FALSE(fs::exists(out + "Player"));
    // Mono's folders, their links kept as links.
    EXPECT_TRUE(isSymlinkTo(out + "Mono/etc/mono", fs::read_symlink(binDir() + "Mono/etc/mono")));
    // The target is read from the source folder during the test. If the source were not a link,
    // read_symlink would throw and the case would fail.
    EXPECT_TRUE(isSymlinkTo(out + "Mono/lib/mono", fs::read_symlink(binDir() + "Mono/lib/mono")));
    // Mono's bin folder holds the program that runs the compiler; the game folder does without it.
    EXPECT_FALSE(fs::exists(out + "Mono/bin"));

    // The built-in archive: what is not excluded; the ".sh" files went to "Shaders/".
    EXPECT_EQ(BuildTest::entryNames(out + "BuiltinResources.resources").size(), 2u);
    EXPECT_TRUE(BuildTest::hasEntry(out + "BuiltinResources.resources", "Shaders/StandardDeferred.shader"));
    EXPECT_TRUE(BuildTest::hasEntry(out + "BuiltinResources.resources", "Fonts/Default.ttf"));
    // The assets archive: the listed scenes that exist, the collected files that exist, the file without extension.
    const std::string assets = out + "Assets.resources";
    std::vector<std::string> names = BuildTest::entryNames(assets);
    // Only the set of names matters here; the order of entries is covered by the archive tests.
    std::sort(names.begin(), names.end());
    // Left out are the unlisted scene, the script, the ".sh" file, the three models, both
    // libraries and the two paths without a file.
    EXPECT_EQ(names, (std::vector<std::string>{"Data/LICENSE", "Scenes/Main.scene", "Szenen/Übersicht.scene",
                                               "Textures/0a1b.texture"}));
    for (const BuildTest::ZipEntry& entry : BuildTest::zipEntries(assets))
        EXPECT_EQ(entry.utf8(), entry.name == "Szenen/Übersicht.scene") << entry.name;
    std::string report;
    EXPECT_TRUE(BuildTest::unzipTest(assets, &report)) << report;
    EXPECT_TRUE(BuildTest::unzipTest(out + "BuiltinResources.resources", &report)) << report;
    // Shaders as plain files, their folders made as a chain.
    EXPECT_EQ(BuildTest::readFile(out + "Shaders/bgfx_shader.sh"), "// header");
    EXPECT_EQ(BuildTest::readFile(out + "Shaders/deep/inc/common.sh"), "// two levels down");
    // An asset keeps its whole path below the assets folder, so "Shaders/Water/ripple.sh" lands in
    // "Shaders/Shaders/Water/". A built-in shader loses its own "Shaders/" first and lands
    // directly in the folder.
    EXPECT_EQ(BuildTest::readFile(out + "Shaders/Shaders/Water/ripple.sh"), "// ripple");
    // Assemblies and settings.
    EXPECT_EQ(BuildTest::readFile(out + "MainAssembly.dll"),
              BuildTest::readFile(root / "Spiel" / "Project/bin/Release/MainAssembly.dll"));
    // readFile gives an empty string for a missing file, so two missing assemblies would compare
    // as equal. The size check rules that out.
    EXPECT_GT(fs::file_size(out + "MainAssembly.dll"), 1000u);
    EXPECT_EQ(BuildTest::readFile(out + "NorvaEngine.dll"), BuildTest::readFile(binDir() + "NorvaEngine.dll"));
    // Both helpers were candidates; the copy in the game folder must match the one met last in the
    // walk.
    EXPECT_EQ(BuildTest::readFile(out + "Helper.dll"), lastHelper());
    EXPECT_EQ(BuildTest::readFile(out + "Settings/Engine.settings"),
              BuildTest::readFile(root / "Spiel" / "Settings/Engine.settings"));

    // A second build into the same folder: both archives replaced, older files kept.
    BuildTest::writeFile(out + "notes.txt", "kept");
    // One asset goes and another comes. packFiles adds to an archive that exists, so an old one
    // left in place would still contain "Data/LICENSE".
    fs::remove(A + "Data/LICENSE");
    BuildTest::writeFile(A + "Data/NEW", "new");
    // Without this the last line of the first build could stand in for that of the second.
    console.lines.clear();
    ASSERT_TRUE(BuildSystemWin64::build(BuildSystemWin64::Platform::LinuxX64, "Spiel", out, resources))
        << console.all();
    EXPECT_EQ(w.caption, "Building project");
    // Each build makes a window of its own, so the count is two by now.
    EXPECT_EQ(w.windowsMade, 2);
    EXPECT_TRUE(BuildTest::hasEntry(assets, "Data/NEW"));
    EXPECT_FALSE(BuildTest::hasEntry(assets, "Data/LICENSE"));
    EXPECT_EQ(BuildTest::readFile(out + "notes.txt"), "kept");
    EXPECT_EQ(console.lines.back().text, "Building done!");
}

TEST_F(BuildRun, LinksToOutsideTheProjectReachNeitherTheArchivesNorTheGameFolder)
{
    fillProject();
    BuildTest::writeFile(root / "hostname", "the machine's name");
    BuildTest::writeFile(root / "elsewhere" / "notes.txt", "outside");
    BuildTest::writeFile(root / "elsewhere" / "outside.sh", "// outside shader");
    // A real assembly, so that it is kept out for lying outside the project and not for being
    // unreadable as a library.
    fs::copy_file(A + "Plugins/a/Helper.dll", root / "elsewhere" / "Outside.dll");
    fs::create_symlink(root / "hostname", A + "leak.txt");
    fs::create_symlink(root / "elsewhere", A + "Shared");
    // This link stays inside the project, so its target's bytes are packed under the link's own
    // name, in addition to the target itself.
    fs::create_symlink("Data/LICENSE", A + "license.txt");
    // A scene of the build list that is a link to outside.
    fs::create_symlink(root / "hostname", A + "Scenes/Linked.scene");
    // This link is reached in two ways, through the scene list and through the assets folder, and
    // must still be reported once.
    GX::ProjectSettings::global().scenesInBuild.push_back("Scenes/Linked.scene");
    GX::ProjectSettings::save();
    TestSupport::RecordingProgressScope recording;
    BuildTest::ConsoleCapture console;
    ASSERT_TRUE(BuildSystemWin64::build(BuildSystemWin64::Platform::LinuxX64, "Spiel", out, {})) << console.all();

    std::vector<std::string> names = BuildTest::entryNames(out + "Assets.resources");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Data/LICENSE", "Scenes/Main.scene", "Szenen/Übersicht.scene",
                                               "license.txt"}));
    EXPECT_EQ(BuildTest::unzipEntry(out + "Assets.resources", "license.txt"), "no extension") << "the target's bytes";
    // The shader and the library behind the folder link reach the game folder by other steps than
    // the archive, so each of them is checked separately.
    EXPECT_FALSE(fs::exists(out + "Shaders/Shared/outside.sh"));
    EXPECT_FALSE(fs::exists(out + "Outside.dll"));
    // The project's own library still arrives, which shows that the assemblies were copied and
    // only the outside one was left out.
    EXPECT_TRUE(fs::exists(out + "Helper.dll"));
    for (const std::string link : {"leak.txt", "Shared", "Scenes/Linked.scene"})
        EXPECT_TRUE(console.has("Not packed, a link to outside the project: " + A + link + " (to ", 1))
            << link << "\n" << console.all();
    // Shared holds a text file, a shader and a library, which concern different steps of the
    // build, and still counts for one warning.
    EXPECT_EQ(console.count(1), 3) << "one warning per link\n" << console.all();
    EXPECT_EQ(console.lines.back().text, "Building done!");
}

// An empty build list stops the build before anything is written, with what to do; a project whose one
// listed scene needs no asset writes no assets archive.
TEST_F(BuildRun, AnEmptyProjectWritesNoAssetsArchive)
{
    GX::ProjectSettings::global().scenesInBuild.clear();
    // A startup scene alone does not make up for an empty list.
    GX::ProjectSettings::global().startupScene = "Scenes/Empty.scene";
    GX::ProjectSettings::save();
    TestSupport::RecordingProgressScope recording;
    {
        // The inner block ends this capture before the second one is made. Both use the same
        // static callbacks, and a capture clears them when it goes.
        BuildTest::ConsoleCapture console;
        EXPECT_FALSE(BuildSystemWin64::build(BuildSystemWin64::Platform::LinuxX64, "Spiel", out, {}));
        EXPECT_TRUE(console.has("Build failed (Starting): No scenes in the build: drop a scene from the Asset "
                                "Browser onto \"Scenes in build\" in File > Build Project",
                                2))
            << console.all();
        EXPECT_FALSE(console.has("Building done!", 0));
        EXPECT_TRUE(fs::is_empty(out)) << "nothing written";
        // The progress window must be closed after a failed build as well.
        EXPECT_FALSE(recording.state->open);
    }

    // One listed name is enough to get past the check for an empty list, although this case writes
    // no file for it. With nothing to pack, no assets archive appears, while the remaining output
    // is still written.
    GX::ProjectSettings::global().scenesInBuild = {"Scenes/Empty.scene"};
    GX::ProjectSettings::save();
    BuildTest::ConsoleCapture console;
    ASSERT_TRUE(BuildSystemWin64::build(BuildSystemWin64::Platform::LinuxX64, "Spiel", out, {})) << console.all();
    EXPECT_FALSE(fs::exists(out + "Assets.resources"));
    EXPECT_TRUE(fs::exists(out + "BuiltinResources.resources"));
    EXPECT_TRUE(fs::exists(out + "MainAssembly.dll"));
}

TEST_F(BuildRun, FailedStepsEndTheBuildWithAnErrorAndNoDoneLine)
{
    fillProject();
    TestSupport::RecordingProgressScope recording;
    // One way to make a build fail: prepare sets it up, the build runs, and undo takes it back
    // before the next case starts.
    struct Case
    {
        const char* name;
        std::function<std::string()> prepare;  // returns the output folder
        std::string expected;                  // in the error line
        std::function<void()> undo;
    };
    const std::string sandbox = (root / "sandbox").string() + "/";
    // The functions capture by reference and run only inside this test, while sandbox and the
    // fixture still exist.
    const std::vector<Case> cases = {
        {"compile error",
         [&] {
             BuildTest::writeFile(A + "Scripts/Broken.cs", "public class Broken { int x = ; }\n");
             return out;
         },
         "Compiling scripts", [&] { fs::remove(A + "Scripts/Broken.cs"); }},
        {"missing Player",
         [&] {
             // The folder exists but is empty, so the build gets as far as looking for the Player
             // and names the full path it expected.
             fs::create_directories(sandbox);
             BuildSystemWin64::editorFolder = sandbox;
             return out;
         },
         "\"" + sandbox + "Player\" is missing", [&] { BuildSystemWin64::editorFolder = binDir(); }},
        {"unwritable output folder",
         [&] {
             const std::string folder = (root / "locked").string() + "/";
             fs::create_directories(folder);
             // Mode bits do not stop root, so removing write permission works only for other
             // users.
             if (::geteuid() != 0)
             {
                 ::chmod(folder.c_str(), 0555);
                 // Mode 0555 lets the build enter and list the folder but not create files in it.
                 // Compiling writes into the project, so the first step to fail is the copying of
                 // the Player.
                 return folder;
             }
             // Root writes anywhere a mode allows nothing: a folder of the process file system refuses files.
             return std::string("/proc/self/");
         },
         "Copying player", [&] { ::chmod((root / "locked").c_str(), 0755); }},
        {"output folder missing", [&] { return (root / "nowhere").string() + "/"; }, "does not exist", [] {}},
    };
    for (const Case& c : cases)
    {
        // Adds the case's name to each failure reported inside the loop.
        SCOPED_TRACE(c.name);
        BuildTest::ConsoleCapture console;
        const std::string folder = c.prepare();
        EXPECT_FALSE(BuildSystemWin64::build(BuildSystemWin64::Platform::LinuxX64, "Spiel", folder, {}));
        c.undo();
        EXPECT_TRUE(console.has(c.expected, 2)) << console.all();
        EXPECT_FALSE(console.has("Building done!", 0)) << console.all();
        EXPECT_FALSE(recording.state->open);
        // Asks the build's own progress object as well, besides the window state kept by the
        // recorder.
        EXPECT_FALSE(GX::BuildSystemWin64::buildProgress()->isVisible());
    }
}
