// Programs that host scripts, from outside: the window's start-up without
// Mono or without the engine assembly (a copy of this program in a folder
// that lacks them), and the Player running a project with scripts.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Application/EngineServices.h"
#include "Audio/AudioClip.h"
#include "Audio/AudioSource.h"
#include "Physics/BoxCollider.h"
#include "Physics/RigidBody.h"
#include "Physics/SphereCollider.h"
#include "Core/PlayerPrefs.h"
#include "Core/RuntimeServices.h"
#include "Core/Window.h"
#include "Serialization/Scene.h"
#include "ScriptingTestSupport.h"
#include "Support/ProgramFolder.h"
#include "TestAudio.h"
#include "UI/Canvas.h"
#include "UI/Text.h"

namespace fs = std::filesystem;
using namespace ScriptingTest;

namespace
{
    // The engine's services without a renderer (the child only starts up).
    class StartupOnlyServices : public GX::EngineServices
    {
    public:
        // Reports success without making a renderer, so a start-up that fails in the child has its
        // cause elsewhere.
        bool initRenderer(SDL_Window*, void*, const std::function<void()>&) override { return true; }
    };

    // An exit code of -1 means that the pipe could not be made or that the program did not exit by
    // itself, for example because a signal ended it.
    struct ChildResult
    {
        int exitCode = -1;
        std::string output;
    };

    // Runs `program` with `arguments` and extra environment entries; stdout and stderr are captured.
    ChildResult run(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::pair<std::string, std::string>>& environment)
    {
        // Element 0 is the end to read from, element 1 the end to write to.
        int pipeEnds[2];
        ChildResult result;
        if (::pipe(pipeEnds) != 0)
            return result;
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            ::dup2(pipeEnds[1], 1);
            ::dup2(pipeEnds[1], 2);
            ::close(pipeEnds[0]);
            // Set after the fork, so the entries reach the program but not the test's own
            // environment. The last argument replaces a value that was inherited.
            for (const auto& [name, value] : environment)
                ::setenv(name.c_str(), value.c_str(), 1);
            // By convention the first entry is the program itself. The pointers refer to strings
            // of the caller, which stay valid until execv replaces the process; if execv returns,
            // it has failed and the child leaves with 127.
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(program.c_str()));
            for (const std::string& a : arguments)
                argv.push_back(const_cast<char*>(a.c_str()));
            // execv finds the end of the list by this null pointer.
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        // The parent has closed its own write end by now; otherwise read would not report the end
        // of the output. Reading comes before waitpid because a child that fills the pipe blocks
        // until someone empties it.
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            result.output.append(buffer, std::size_t(n));
        ::close(pipeEnds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // WEXITSTATUS has a meaning just for a normal exit, so an end by signal is turned into -1.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    // Counts whole lines, so "Update First" is not found inside a longer line.
    int countLines(const std::string& text, const std::string& line)
    {
        int n = 0;
        std::stringstream stream(text);
        // The comparison adds 1 for an equal line and 0 for another.
        for (std::string l; std::getline(stream, l);)
            n += l == line;
        return n;
    }

    // A folder beside the tests (named with the process id) with a hard link
    // of this program; with `withMono`, the Mono folder links into Debian's
    // runtime there too. The case removes it.
    std::string programCopy(const std::string& name, bool withMono)
    {
        const fs::path folder = fs::path(GX::IO::getExecutableDir()) / (name + "-" + std::to_string(::getpid()));
        // Process ids are reused, so a folder left by an earlier run may have this very name.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // On Linux this link names the file of the running program, whatever the working directory
        // is.
        const fs::path self = fs::read_symlink("/proc/self/exe");
        const fs::path copy = folder / self.filename();
        std::error_code ec;
        // A symbolic link would not do: /proc/self/exe gives the resolved file, so the child would
        // see the original folder there and not this one.
        fs::create_hard_link(self, copy, ec);
        // A hard link cannot cross file systems, and some do not support it; a real copy takes its
        // place then.
        if (ec)
            fs::copy_file(self, copy);
        if (withMono)
        {
            // Both must exist as real folders before the links can be put inside them.
            for (const char* part : {"lib", "etc"})
                fs::create_directories(folder / "Mono" / part);
            fs::create_directory_symlink("/usr/lib/mono", folder / "Mono/lib/mono");
            fs::create_directory_symlink("/etc/mono", folder / "Mono/etc/mono");
            fs::create_symlink("/usr/lib/libmono-native.so", folder / "Mono/lib/libmono-native.so");
        }
        // Gives the path of the program, not of its folder; the cases get the folder back with
        // getFilePath.
        return copy.string();
    }

    // An empty project beside the tests (named with the process id) with its scenes and scripts folders.
    fs::path newProject(const std::string& name)
    {
        const fs::path project = fs::path(GX::IO::getExecutableDir()) / (name + "-" + std::to_string(::getpid()));
        // Starts from nothing, so no file of an earlier run gets compiled or loaded.
        fs::remove_all(project);
        fs::create_directories(project / "Assets" / "Scenes");
        fs::create_directories(project / "Assets" / "Scripts");
        return project;
    }

    // Points the engine at the project (Editor mode) and compiles its scripts
    // into the library; the compiler's first message, if any.
    std::string compileProject(const fs::path& project)
    {
        GX::Engine& engine = *GX::Engine::getSingleton();
        // These paths are joined by plain string concatenation, so each needs its slash at the
        // end.
        engine.rootPath = project.string() + "/";
        engine.assetsPath = engine.rootPath + "Assets/";
        // The Player gets the same folder later as "Project/bin/Debug/", relative to the project.
        engine.scriptsPath = engine.rootPath + "Project/bin/Debug/";
        engine.isRuntime = false;
        std::vector<std::string> messages;
        // The callback holds a reference to the local list, so it must be taken off again before
        // this function returns.
        GX::APIManager::onCompileMessage = [&messages](std::string message) { messages.push_back(message); };
        GX::APIManager::rebuildLibrary(GX::APIManager::CompileConfiguration::Debug);
        GX::APIManager::onCompileMessage = nullptr;
        // An empty result means that the compiler sent no message. It does not prove success, so
        // the callers test libraryOpen and use this text to explain a failure.
        return messages.empty() ? std::string() : messages.front();
    }

    // Back on the fixture library in runtime mode once the project's scene is saved.
    void leaveProject()
    {
        // The engine keeps its state across the cases of this program, so the paths and the mode
        // set by compileProject have to be undone here.
        GX::Engine& engine = *GX::Engine::getSingleton();
        GX::APIManager::closeLibrary();
        engine.isRuntime = true;
        engine.rootPath = fixtures() + "/";
        engine.assetsPath = "";
    }

    // The cases that start other programs share this fixture. A skip in SetUp keeps the body of
    // the case from running.
    class ScriptHosts : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Looks just at whether the variable is set, not at whether a display answers.
            if (!std::getenv("DISPLAY"))
                GTEST_SKIP() << "needs a display (run under xvfb-run)";
        }
    };
}

// The child's side of the cases below; does nothing unless started by them.
TEST(ChildProcess, Entry)
{
    // The parent picks the scenario through this variable. In a normal run of the test program it
    // is not set and the case is skipped.
    const char* mode = std::getenv("NORVA_SCRIPTING_CHILD");
    if (!mode)
        GTEST_SKIP() << "run by the start-up cases";
    GX::Engine& engine = *GX::Engine::getSingleton();
    if (std::string(mode) == "no-mono")
    {
        // Static, because the services are handed over by address and must outlive this block.
        static StartupOnlyServices services;
        GX::RuntimeServices::set(&services);
        GX::installScriptingHost();
        // The paths point at the folder of the copied program, so whatever is missing there is
        // missing for the engine too.
        engine.rootPath = GX::IO::getExecutableDir();
        engine.assetsPath = engine.rootPath + "Assets/";
        GX::Window window;
        const bool started = window.init("Scripting", 64, 64, SDL_WINDOW_HIDDEN);
        // The result is printed rather than asserted: the child ends with 0 either way, and the
        // parent reads the line.
        std::printf("window started: %s\n", started ? "true" : "false");
        return;
    }
    if (std::string(mode) == "compile-without-mono")
    {
        engine.rootPath = GX::IO::getExecutableDir();
        engine.assetsPath = engine.rootPath + "Assets/";
        GX::IO::createDir(engine.assetsPath, false);
        // The log lies beside the copied program, where the parent reads it before it removes the
        // folder.
        GX::Debug::startLogFile(engine.rootPath + "compile.log");
        // No newline is added because the message brings its own; the text expected by the parent
        // depends on that.
        GX::APIManager::onCompileMessage = [](std::string message) { std::printf("message: %s", message.c_str()); };
        GX::APIManager::onCompileFinished = [] { std::printf("finished\n"); };
        GX::APIManager::compileLibrary(GX::APIManager::CompileConfiguration::Debug);
        return;
    }
    // Any other value of the variable ends up here, such as "no-engine-assembly".
    const bool opened = openFixtureLibrary();
    // The log file goes with the process: its lines are handed on.
    std::printf("library opened: %s\n%s", opened ? "true" : "false", readFile(logPath()).c_str());
}

TEST_F(ScriptHosts, WithoutMonoTheRuntimeFailsAndTheWindowStartUpStopsWithoutExit)
{
    const std::string program = programCopy("scripting-no-mono", false);
    // The filter makes the copy run the single case ChildProcess.Entry; without it the child would
    // run the whole test program.
    const ChildResult result =
        run(program, {"--gtest_filter=ChildProcess.Entry"}, {{"NORVA_SCRIPTING_CHILD", "no-mono"}});
    // Exit code 0 shows that init returned false to its caller instead of ending the process.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("window started: false"), std::string::npos) << result.output;
    const std::string log = readFile(GX::IO::getFilePath(program) + "player.log");
    EXPECT_NE(log.find("Error: Failed to initialize Mono runtime!\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Managed API initialization failed; stopping window initialization\n"), std::string::npos)
        << log;
    // The start-up must stop at the failed runtime and not go on to open the library.
    EXPECT_EQ(log.find("Mono app domain created"), std::string::npos) << log;
    fs::remove_all(GX::IO::getFilePath(program));
}

TEST_F(ScriptHosts, WithoutTheEngineAssemblyTheLibraryDoesNotOpen)
{
    // Mono itself is linked in here, so the runtime starts and just the engine assembly is absent
    // from the folder.
    const std::string program = programCopy("scripting-no-engine-assembly", true);
    const ChildResult result =
        run(program, {"--gtest_filter=ChildProcess.Entry"}, {{"NORVA_SCRIPTING_CHILD", "no-engine-assembly"}});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("library opened: false"), std::string::npos) << result.output;
    const std::string& log = result.output;
    // The runtime's own initialization has to succeed first; otherwise the failure below would
    // have another cause.
    EXPECT_NE(log.find("APIManager initialization complete\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Base assembly open failed: " + GX::IO::getFilePath(program) + "NorvaEngine.dll\n"),
              std::string::npos)
        << log;
    fs::remove_all(GX::IO::getFilePath(program));
}

TEST_F(ScriptHosts, PlayerSendsTheLifecycleEventsToTheScriptsOfItsScene)
{
    const fs::path project =
        fs::path(GX::IO::getExecutableDir()) / ("scripting-player-project-" + std::to_string(::getpid()));
    fs::remove_all(project);
    fs::create_directories(project / "Assets" / "Scenes");
    fs::create_directories(project / "Scripts");
    // Takes the ready-built fixture assembly, so this case does not depend on the compiler.
    fs::copy_file(gameAssembly(), project / "Scripts" / "MainAssembly.dll");
    {
        // The scene is written without a runtime: the scripts keep their class names.
        GX::registerMonoScriptKind();
        GX::GameObject* first = makeObject("First", {"Lifecycle"});
        makeObject("Second", {"Lifecycle"}, first);
        ASSERT_TRUE(GX::Scene::save((project / "Assets").string() + "/", "Scenes/Main.scene"));
        // The scene now lives in its file; the objects and the name of the loaded scene must not
        // reach later cases.
        GX::Engine::getSingleton()->clear();
        GX::Scene::loadedScene.clear();
    }

    // The Player in a program folder of its own: its log stays there.
    const TestSupport::ProgramFolder programFolder(NORVA_TEST_BIN_DIR, "Player");
    const std::string& player = programFolder.program;
    // With 4 the scripts get five updates: four counted frames and the one in which the quit is
    // noticed.
    const int frames = 4;
    const ChildResult result = run(player, {project.string() + "/", "Scripts/", "Scenes/Main.scene", "", "320", "240"},
                                   {{"NORVA_PLAYER_FRAMES", std::to_string(frames)}, {"NORVA_PLAYER_QUIT", "1"}});
    // Stops here on failure, since the checks below would just repeat that the output is
    // incomplete.
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string& out = result.output;
    for (const char* name : {"First", "Second"})
    {
        // These events come once for an object's whole life, so a second line is as wrong as a
        // missing one.
        for (const char* event : {"Awake", "Start", "OnSceneLoaded", "OnApplicationQuit"})
            EXPECT_EQ(countLines(out, std::string(event) + " " + name), 1) << event << " " << name << "\n" << out;
        // The frame that notices the quit request still runs its game logic.
        EXPECT_EQ(countLines(out, std::string("Update ") + name), frames + 1) << name << "\n" << out;
    }
    // Order: the three start-up passes, the frames, the quit.
    const auto at = [&](const std::string& line) { return out.find(line + "\n"); };
    // First comes before Second within a pass. If the last Awake is ahead of the first Start, the
    // two passes do not overlap; the next lines use the same argument.
    EXPECT_LT(at("Awake Second"), at("Start First"));
    EXPECT_LT(at("Start Second"), at("OnSceneLoaded First"));
    EXPECT_LT(at("OnSceneLoaded Second"), at("Update First"));
    // Searches from the end for the last update, where the other checks take the first place a
    // line appears.
    EXPECT_LT(out.rfind("Update Second"), at("OnApplicationQuit First"));
    fs::remove_all(project);
}

TEST_F(ScriptHosts, WithoutTheMonoProgramTheCompilerStartFailureIsReported)
{
    const std::string program = programCopy("scripting-compile-no-mono", false);
    const ChildResult result =
        run(program, {"--gtest_filter=ChildProcess.Entry"}, {{"NORVA_SCRIPTING_CHILD", "compile-without-mono"}});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The finished callback must come after the message even though no compiler ran; a caller
    // waiting for it would otherwise hang.
    const std::string expected = "message: C# compiler could not be started: cannot start " +
                                 GX::IO::getFilePath(program) + "Mono/bin/mono: No such file or directory\nfinished\n";
    EXPECT_NE(result.output.find(expected), std::string::npos) << result.output;
    // The failure must be in the log as well, for a host that sets no message callback.
    EXPECT_NE(readFile(GX::IO::getFilePath(program) + "compile.log").find("C# compiler could not be started"),
              std::string::npos);
    fs::remove_all(GX::IO::getFilePath(program));
}

// A project as a new user writes it: a script with public fields, set and
// saved by the engine, compiled, then run by the Player.
TEST_F(ScriptHosts, PlayerStartsACompiledScriptWithTheValuesSavedInItsScene)
{
    const fs::path project = newProject("scripting-spinner-project");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the compiler reads it. Start prints the four fields in one line, which is what the
    // case looks for at the end.
    std::ofstream(project / "Assets/Scripts/Spinner.cs")
        << "using System;\nusing NorvaEngine;\n\npublic class Spinner : MonoBehaviour\n{\n"
           "    public float speed;\n    public string label;\n    public Vector3 axis;\n    public GameObject target;\n\n"
           "    void Start()\n    {\n"
           "        Console.WriteLine(\"Spinner speed \" + speed + \" label \" + label + \" axis \" + axis +\n"
           "                          \" target \" + (target == null ? \"none\" : target.transform.position.ToString()));\n"
           "    }\n}\n";

    GX::Engine& engine = *GX::Engine::getSingleton();
    // Opens the fixture library first; compileProject then moves the engine to the project and
    // replaces that library.
    ASSERT_TRUE(openFixtureLibrary());
    const std::string failure = compileProject(project);
    ASSERT_TRUE(GX::APIManager::libraryOpen) << failure;
    {
        using Field = GX::MonoScript::MonoFieldInfo;
        using Value = GX::MonoScript::ValueVariant;
        // The position lets the script prove that its reference leads to this object: it prints
        // (1, 2, 3) and not just that the target is set.
        GX::GameObject* target = makeObject("Hub", {});
        target->getTransform()->setPosition(glm::vec3(1, 2, 3));
        GX::GameObject* wheel = makeObject("Wheel", {"Spinner"});
        GX::MonoScript* spinner = script(wheel);
        // The second argument is the full managed name of the field's type, such as System.Single
        // for a C# float.
        spinner->setField(Field("speed", "System.Single", Value(45.0f)));
        spinner->setField(Field("label", "System.String", Value(std::string("wheel"))));
        spinner->setField(Field("axis", "NorvaEngine.Vector3", Value(glm::vec3(0, 1, 0))));
        Value hub;
        // The reference is stored as a unique name, not as a pointer, because another process has
        // to find the object after loading the scene.
        hub.objectReference = target->getUniqueName();
        spinner->setField(Field("target", "NorvaEngine.GameObject", hub));
        ASSERT_TRUE(GX::Scene::save(engine.assetsPath, "Scenes/Main.scene"));
        // Emptied after saving, so that what the Player shows can come just from the files.
        engine.clear();
        GX::Scene::loadedScene.clear();
    }
    leaveProject();

    // The Player in a program folder of its own: its log stays there.
    const TestSupport::ProgramFolder programFolder(NORVA_TEST_BIN_DIR, "Player");
    const std::string& player = programFolder.program;
    const ChildResult result =
        run(player, {project.string() + "/", "Project/bin/Debug/", "Scenes/Main.scene", "", "320", "240"},
            {{"NORVA_PLAYER_FRAMES", "2"}, {"NORVA_PLAYER_QUIT", "1"}});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // One line covers the whole way of the values: set here, written to the scene, read by the
    // Player and placed in the fields before Start runs.
    EXPECT_EQ(countLines(result.output, "Spinner speed 45 label wheel axis (0, 1, 0) target (1, 2, 3)"), 1)
        << result.output;
    fs::remove_all(project);
}

// Game scripts as a new user writes them, compiled by the engine and run by
// the Player: a mover with a saved speed, a key-driven mover, a spawner of a
// prefab field and a quitter that ends the game after a number of frames.
TEST_F(ScriptHosts, PlayerRunsAMoverASpawnerAndAQuitter)
{
    const fs::path project = newProject("scripting-game-project");
    // Four scripts in one file, each reporting through the log. Spawner prints name, unique name
    // and position in a fixed order, which the parsing below relies on.
    std::ofstream(project / "Assets/Scripts/Game.cs")
        << "using NorvaEngine;\n\n"
           "public class Mover : MonoBehaviour\n{\n    public float speed;\n\n"
           "    void Update()\n    {\n"
           "        transform.position = transform.position + new Vector3(speed * Time.deltaTime, 0, 0);\n"
           "        Debug.Log(\"Mover at \" + (transform.position.x > 0 ? \"ahead\" : \"start\"));\n"
           "    }\n}\n\n"
           "public class KeyMover : MonoBehaviour\n{\n    public int key;\n\n"
           "    void Update()\n    {\n"
           "        if (Input.GetKey(key))\n        {\n"
           "            transform.position = transform.position + new Vector3(1, 0, 0);\n"
           "            Debug.Log(\"KeyMover moved to \" + transform.position.x);\n        }\n"
           "    }\n}\n\n"
           "public class Spawner : MonoBehaviour\n{\n    public Prefab prefab;\n\n"
           "    void Start()\n    {\n"
           "        for (int i = 0; i < 4; ++i)\n        {\n"
           "            GameObject spawned = prefab.Instantiate(new Vector3(i, 0, 0), Quaternion.identity);\n"
           "            Debug.Log(\"Spawned \" + spawned.name + \" \" + spawned.uniqueName + \" at \" + spawned.transform.position);\n"
           "        }\n    }\n}\n\n"
           "public class Quitter : MonoBehaviour\n{\n    public int frames;\n    int seen;\n\n"
           "    void Update()\n    {\n"
           "        if (++seen == frames)\n        {\n"
           "            Debug.Log(\"Quitter quits after \" + seen);\n            Application.Quit();\n        }\n"
           "    }\n}\n";

    GX::Engine& engine = *GX::Engine::getSingleton();
    ASSERT_TRUE(openFixtureLibrary());
    const std::string failure = compileProject(project);
    ASSERT_TRUE(GX::APIManager::libraryOpen) << failure;
    {
        using Field = GX::MonoScript::MonoFieldInfo;
        using Value = GX::MonoScript::ValueVariant;
        GX::GameObject* crate = makeObject("Crate", {});
        ASSERT_TRUE(GX::Scene::savePrefab(engine.assetsPath, "Crate.prefab", crate));
        // The crate is removed once its prefab is saved, so the scene holds no crate and those in
        // the output must come from Instantiate.
        engine.clear();
        GX::GameObject* runner = makeObject("Runner", {"Mover"});
        script(runner)->setField(Field("speed", "System.Single", Value(5.0f)));
        GX::GameObject* driver = makeObject("Driver", {"KeyMover"});
        // The cast makes the value a 32-bit integer, to agree with System.Int32.
        script(driver)->setField(Field("key", "System.Int32", Value(std::int32_t(SDL_SCANCODE_D))));
        GX::GameObject* spawner = makeObject("Factory", {"Spawner"});
        Value crateValue;
        // A prefab is referenced by its path below the assets folder, whereas a scene object is
        // referenced by its unique name.
        crateValue.objectReference = "Crate.prefab";
        script(spawner)->setField(Field("prefab", "NorvaEngine.Prefab", crateValue));
        GX::GameObject* quitter = makeObject("Ender", {"Quitter"});
        // Frames are counted by the script itself, so the game ends through Application.Quit and
        // the Player gets no frame limit from this case.
        script(quitter)->setField(Field("frames", "System.Int32", Value(std::int32_t(8))));
        ASSERT_TRUE(GX::Scene::save(engine.assetsPath, "Scenes/Main.scene"));
        engine.clear();
        GX::Scene::loadedScene.clear();
    }
    leaveProject();

    // The key is held from the scene's frame 2 to frame 4; the log is mirrored to the output.
    // The Player in a program folder of its own: its log stays there.
    const TestSupport::ProgramFolder programFolder(NORVA_TEST_BIN_DIR, "Player");
    const std::string& player = programFolder.program;
    // The key entry holds the scancode, then the two frame numbers 2 and 4.
    const ChildResult result =
        run(player, {project.string() + "/", "Project/bin/Debug/", "Scenes/Main.scene", "", "320", "240", "false", "/d"},
            {{"NORVA_PLAYER_KEY", std::to_string(int(SDL_SCANCODE_D)) + ",2,4"}});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string& out = result.output;
    // Eight updates run before the quit, and six must show movement; that leaves room for early
    // frames whose time step is still zero.
    EXPECT_GE(countLines(out, "Mover at ahead"), 6) << out;
    EXPECT_EQ(countLines(out, "Quitter quits after 8"), 1) << out;
    // Four instances with distinct unique names, each placed where asked.
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i)
    {
        // The end of the line expected for the instance made in round i of the script's loop.
        const std::string at = " at (" + std::to_string(i) + ", 0, 0)";
        std::stringstream stream(out);
        // "Spawned Crate " has 14 characters and the position, as in " at (0, 0, 0)", has 13. For
        // "Spawned Crate X1 at (0, 0, 0)" the length is 29, so 29 - 14 - 13 = 2 characters from
        // index 14 remain: the unique name "X1". The length test keeps the subtraction from
        // wrapping around on short lines.
        for (std::string line; std::getline(stream, line);)
            if (line.rfind("Spawned Crate ", 0) == 0 && line.size() > at.size() &&
                line.compare(line.size() - at.size(), at.size(), at) == 0)
                names.push_back(line.substr(14, line.size() - 14 - at.size()));
    }
    ASSERT_EQ(names.size(), 4u) << out;
    // std::unique removes just neighbours that are equal, so the names must be sorted first. It
    // returns the end when there was no duplicate.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    // Pressed before frame 3 and released before frame 5: it moves in frames 3 and 4 only.
    EXPECT_EQ(countLines(out, "KeyMover moved to 1"), 1) << out;
    // The position grows by 1 in a frame with the key down, so two such frames end at x = 2.
    EXPECT_EQ(countLines(out, "KeyMover moved to 2"), 1) << out;
    EXPECT_EQ(out.find("KeyMover moved to 3"), std::string::npos) << out;
    fs::remove_all(project);
}

// A small game as a new user writes it, compiled by the engine and run twice
// by the Player: a ball pushed by forces rolls on the ground, a raycast finds
// the ground's body, each hit plays a sound and raises the score shown in a
// UI text, and the best score is kept in "PlayerPrefs.bin" across the runs.
TEST_F(ScriptHosts, PlayerRunsABallGameThatKeepsItsBestScore)
{
    const fs::path project = newProject("scripting-ball-project");
    fs::create_directories(project / "Assets/Sounds");
    TestAudio::writePcm16(project / "Assets/Sounds/Hit.wav", TestAudio::sine(22050, 1, 0.3), 22050, 1);
    // sinceHit is -1 until the first hit and then counts updates. At 20 the score is added to the
    // stored best, saved, and the game quits; without a hit the limit of 3000 updates does that.
    // The ray starts 0.6 below the ball's centre, outside its radius of 0.5, so it cannot find the
    // ball itself.
    std::ofstream(project / "Assets/Scripts/Ball.cs")
        << "using NorvaEngine;\n\n"
           "public class Ball : MonoBehaviour\n{\n"
           "    public Text scoreText;\n    int score;\n    int frames;\n    int sinceHit = -1;\n    bool groundSeen;\n\n"
           "    void Start()\n    {\n"
           "        rigidbody.bounciness = 0;\n"
           "        Debug.Log(\"best before \" + PlayerPrefs.GetInt(\"best\", 0));\n    }\n\n"
           "    void FixedUpdate()\n    {\n        rigidbody.AddForce(new Vector3(20, 0, 0));\n    }\n\n"
           "    void Update()\n    {\n        ++frames;\n"
           "        RaycastHit hit;\n        Vector3 below = rigidbody.position - new Vector3(0, 0.6f, 0);\n"
           "        if (!groundSeen && Physics.Raycast(below, below - new Vector3(0, 10, 0), out hit) && hit.rigidbody != null)\n"
           "        {\n            groundSeen = true;\n"
           "            Debug.Log(\"ray found \" + hit.rigidbody.gameObject.name + \" at \" + (System.Math.Round(hit.point.y, 3) + 0.0));\n        }\n"
           "        if (sinceHit >= 0)\n            ++sinceHit;\n"
           "        if (sinceHit >= 20 || frames >= 3000)\n        {\n"
           "            int best = PlayerPrefs.GetInt(\"best\", 0) + score;\n"
           "            PlayerPrefs.TrySetInt(\"best\", best);\n            PlayerPrefs.Save();\n"
           "            Debug.Log(\"best saved \" + best + \" moved \" + (transform.position.x > 0.01f));\n"
           "            Application.Quit();\n            sinceHit = -1000000;\n        }\n    }\n\n"
           "    void OnCollisionEnter(Collision collision)\n    {\n"
           "        ++score;\n        scoreText.text = \"Score \" + score;\n        audioSource.Play();\n"
           "        Debug.Log(\"hit \" + collision.other.gameObject.name + \" score text \" + scoreText.text + \" sound \" + audioSource.isPlaying);\n"
           "        if (sinceHit < 0)\n            sinceHit = 0;\n    }\n}\n";

    GX::Application::installServices();
    GX::Engine& engine = *GX::Engine::getSingleton();
    ASSERT_TRUE(openFixtureLibrary());
    const std::string failure = compileProject(project);
    ASSERT_TRUE(GX::APIManager::libraryOpen) << failure;
    {
        using Field = GX::MonoScript::MonoFieldInfo;
        using Value = GX::MonoScript::ValueVariant;
        GX::GameObject* ground = makeObject("Ground", {});
        // With the centre at -0.5 and a vertical size of 0.5 the top face lies at 0, the height at
        // which the ray must find the ground. The size is thus measured from the centre to the
        // face.
        ground->getTransform()->setPosition(glm::vec3(0, -0.5f, 0));
        auto* floor = new GX::BoxCollider();
        ground->addComponent(floor);
        floor->setSize(glm::vec3(50, 0.5f, 50));
        auto* floorBody = new GX::RigidBody();
        ground->addComponent(floorBody);
        // The ground stays in place, yet it still has a body: the script accepts a ray hit just
        // when hit.rigidbody is not null.
        floorBody->setIsStatic(true);

        GX::GameObject* canvas = makeObject("Canvas", {});
        canvas->addComponent(new GX::Canvas());
        GX::GameObject* label = makeObject("Score", {}, canvas);
        auto* text = new GX::Text();
        label->addComponent(text);
        // The script replaces this text at the first hit, so "Score 1" in the output shows that
        // its reference reached the label.
        text->setText("Score 0");

        GX::GameObject* ball = makeObject("Ball", {});
        // The ball's lowest point starts at 1.0 - 0.5 = 0.5 above the ground. It has to fall
        // first, which makes the contact begin during the run and leaves the ray time to start
        // above the ground.
        ball->getTransform()->setPosition(glm::vec3(0, 1.0f, 0));
        auto* sphere = new GX::SphereCollider();
        ball->addComponent(sphere);
        sphere->setRadius(0.5f);
        ball->addComponent(new GX::RigidBody());
        auto* sound = new GX::AudioSource();
        ball->addComponent(sound);
        // The path is relative to the assets folder, so the clip can be found again from the saved
        // scene.
        sound->setAudioClip(GX::AudioClip::load(engine.assetsPath, "Sounds/Hit.wav", true));
        auto* game = new GX::MonoScript();
        ball->addComponent(game);
        game->setClassName("Ball");
        Value textValue;
        textValue.objectReference = label->getUniqueName();
        game->setField(Field("scoreText", "NorvaEngine.Text", textValue));
        // Checked before saving, so a lost reference shows up here and not as a missing line in
        // the Player's output.
        ASSERT_EQ(game->getField("scoreText")->value.objectReference, label->getUniqueName());
        ASSERT_TRUE(GX::Scene::save(engine.assetsPath, "Scenes/Main.scene"));
        engine.clear();
        GX::Scene::loadedScene.clear();
    }
    leaveProject();

    // The Player in a program folder of its own: its log stays there.
    const TestSupport::ProgramFolder programFolder(NORVA_TEST_BIN_DIR, "Player");
    const std::string& player = programFolder.program;
    // Gets one value per run; the second run is compared with the first.
    std::vector<int> saved;
    std::string library;
    // Both runs use the same project. The second must find what the first one stored.
    for (int runIndex = 0; runIndex < 2; ++runIndex)
    {
        SCOPED_TRACE(runIndex);
        // 4000 frames lie above the script's own limit of 3000 updates, so the script normally
        // quits first. ALSOFT_DRIVERS selects OpenAL Soft's null output, which needs no sound
        // device.
        const ChildResult result =
            run(player, {project.string() + "/", "Project/bin/Debug/", "Scenes/Main.scene", "", "320", "240", "false", "/d"},
                {{"NORVA_PLAYER_FRAMES", "4000"}, {"NORVA_PLAYER_QUIT", "1"}, {"ALSOFT_DRIVERS", "null"}});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const std::string& out = result.output;
        // The first run must start from the default 0, the second from the value that the first
        // one saved.
        EXPECT_EQ(countLines(out, "best before " + std::to_string(saved.empty() ? 0 : saved.back())), 1) << out;
        EXPECT_EQ(countLines(out, "ray found Ground at 0"), 1) << out;
        EXPECT_GE(countLines(out, "hit Ground score text Score 1 sound True"), 1) << out;
        std::stringstream stream(out);
        // "; library " has 10 characters and what follows is the folder. "best saved " has 11:
        // from "best saved 3 moved True" the rest is "3 moved True", and std::stoi stops at the
        // space and gives 3.
        for (std::string line; std::getline(stream, line);)
            if (line.find("; library ") != std::string::npos)
                library = line.substr(line.find("; library ") + 10);
            else if (line.rfind("best saved ", 0) == 0)
            {
                EXPECT_NE(line.find(" moved True"), std::string::npos) << line;
                saved.push_back(std::stoi(line.substr(11)));
            }
        // Exactly one more value than before: a run that saved nothing or saved twice fails here,
        // before the values are compared.
        ASSERT_EQ(saved.size(), std::size_t(runIndex + 1)) << out;
    }
    EXPECT_GE(saved[0], 1);
    // The script adds its score to the stored value. With at least one hit in the second run the
    // sum must grow; an equal value would mean that the first result was not read.
    EXPECT_GT(saved[1], saved[0]);
    // The store lies in the Player's library folder, under its data type.
    ASSERT_FALSE(library.empty());
    // The folder was logged with its slash at the end, so the name can follow directly.
    const fs::path file = library + "PlayerPrefs.bin";
    ASSERT_TRUE(fs::exists(file)) << file;
    // Reads the file with the engine's own class, without the Player, to show that the value is on
    // disk and not just printed.
    GX::PlayerPrefs kept;
    kept.load(file.string());
    EXPECT_EQ(kept.getInt("best", 0), saved[1]);
    fs::remove_all(project);
}

// A script that sets the time scale to infinity, then NaN: each is refused
// with an error, the game goes on with its fixed updates, and the Player
// quits cleanly on SIGTERM.
TEST_F(ScriptHosts, PlayerRefusesATimeScaleThatIsNoNumberAndQuitsOnSigterm)
{
    const fs::path project = fs::temp_directory_path() / ("norva-timescale-project-" + std::to_string(::getpid()));
    fs::remove_all(project);
    fs::create_directories(project / "Assets" / "Scenes");
    fs::create_directories(project / "Assets" / "Scripts");
    // Update sets infinity in frame 2 and NaN in frame 4, then reports in frame 6. The report also
    // tells whether fixed updates ran at all by then.
    std::ofstream(project / "Assets/Scripts/Scaler.cs")
        << "using NorvaEngine;\n\n"
           "public class Scaler : MonoBehaviour\n{\n    int frames;\n    int fixedUpdates;\n\n"
           "    void FixedUpdate()\n    {\n        ++fixedUpdates;\n    }\n\n"
           "    void Update()\n    {\n        ++frames;\n"
           "        if (frames == 2)\n            Time.timeScale = float.PositiveInfinity;\n"
           "        if (frames == 4)\n            Time.timeScale = float.NaN;\n"
           "        if (frames == 6)\n            Debug.Log(\"Scaler running at scale \" + Time.timeScale + \" after \" +\n"
           "                      (fixedUpdates > 0 ? \"fixed updates\" : \"none\"));\n"
           "    }\n}\n";
    ASSERT_TRUE(openFixtureLibrary());
    const std::string failure = compileProject(project);
    ASSERT_TRUE(GX::APIManager::libraryOpen) << failure;
    {
        makeObject("Clock", {"Scaler"});
        ASSERT_TRUE(GX::Scene::save(GX::Engine::getSingleton()->assetsPath, "Scenes/Main.scene"));
        GX::Engine::getSingleton()->clear();
        GX::Scene::loadedScene.clear();
    }
    leaveProject();

    // run() waits for the program to end, but here a signal must be sent while it still runs, so
    // pipe, fork and reading are done by hand.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The Player in a program folder of its own: its log stays there.
    const TestSupport::ProgramFolder programFolder(NORVA_TEST_BIN_DIR, "Player");
    const std::string& player = programFolder.program;
    // The program's path is already the first entry, so the loop in the child copies the list as
    // it is.
    const std::vector<std::string> arguments = {player, project.string() + "/", "Project/bin/Debug/",
                                                "Scenes/Main.scene", "", "320", "240", "false", "/d"};
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::dup2(pipeEnds[1], 1);
        ::dup2(pipeEnds[1], 2);
        ::close(pipeEnds[0]);
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(player.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // Read until the script reports it still runs (or the Player ends), 60 s at most.
    std::string out;
    // Scale 1 in this line shows that both refused values left the old one in place.
    const std::string running = "Scaler running at scale 1 after fixed updates";
    // The steady clock is not moved by changes of the system time, so the limit holds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Ends when the report has arrived, when the time is up or, through the break below, when the
    // output is closed. The checks at the end tell these apart.
    while (out.find(running) == std::string::npos && std::chrono::steady_clock::now() < until)
    {
        pollfd ready = {pipeEnds[0], POLLIN, 0};
        // Waits at most 200 ms, so the time limit is looked at even when the Player prints
        // nothing. A timeout (0) and an interrupted wait (-1) both try again.
        if (::poll(&ready, 1, 200) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        // 0 is the end of the output: the Player has closed it, usually by ending.
        if (n <= 0)
            break;
        // A line may arrive in two pieces, so the loop searches the text collected so far and not
        // just the last piece.
        out.append(buffer, std::size_t(n));
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    bool ended = false;
    // 200 rounds of 100000 microseconds give the Player about 20 seconds to shut down.
    for (int i = 0; i < 200 && !ended; ++i)
    {
        // With WNOHANG waitpid returns 0 while the child still runs and its id once it has ended,
        // which also collects it.
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!ended)
            ::usleep(100000);
    }
    // SIGKILL cannot be ignored, so the wait after it comes to an end and no process is left
    // behind.
    if (!ended)
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    // The lines printed during the shutdown are still in the pipe; the checks below need them.
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, std::size_t(n));
    ::close(pipeEnds[0]);
    EXPECT_TRUE(ended) << "the Player ignored SIGTERM\n" << out;
    // A process ended by the signal's default action has no exit status, so this holds just when
    // the Player left by itself with 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << out;
    EXPECT_NE(out.find(running), std::string::npos) << out;
    // The message names the refused value and the scale that stays in force.
    EXPECT_NE(out.find("Time scale Infinity is not a finite number; it stays 1.000000"), std::string::npos) << out;
    EXPECT_NE(out.find("Time scale NaN is not a finite number; it stays 1.000000"), std::string::npos) << out;
    // Shows that the engine's regular shutdown ran after the signal.
    EXPECT_NE(out.find("Engine shutdown"), std::string::npos) << out;
    fs::remove_all(project);
}
