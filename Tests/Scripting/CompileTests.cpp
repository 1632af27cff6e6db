// Compiling the project's scripts with mcs and rebuilding the script library
// with the scripts' class names and field values.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "ScriptingTestSupport.h"
#include "Support/ScratchProject.h"

namespace fs = std::filesystem;
using namespace ScriptingTest;
using Config = GX::APIManager::CompileConfiguration;
using Field = GX::MonoScript::MonoFieldInfo;
using Value = GX::MonoScript::ValueVariant;

namespace
{
    // An ofstream does not create folders, so they are made first. Binary mode keeps "\n" as
    // written, and an existing file is replaced, which the tests use to edit a script.
    void writeFile(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // A project beside the tests whose assets and root the engine uses while it lives.
    class CompileProject : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Opened and closed again, so a test begins with the library closed and opens one of
            // its own through rebuildLibrary.
            ASSERT_TRUE(openFixtureLibrary());
            GX::APIManager::closeLibrary();
            scratch.emplace(fs::path(GX::IO::getExecutableDir()) / ("compile-project-" + std::to_string(::getpid())),
                            "");
            root = scratch->root;
            GX::Engine& engine = *GX::Engine::getSingleton();
            engine.rootPath = root.string() + "/";
            engine.scriptsPath = project() + "bin/Debug/";
            // The callbacks capture this fixture, so TearDown has to reset them; a later
            // compilation would otherwise call into a destroyed object.
            GX::APIManager::onCompileMessage = [this](std::string message) { messages.push_back(message); };
            GX::APIManager::onCompileStarted = [this] { ++started; };
            GX::APIManager::onCompileFinished = [this] { ++finished; };
        }

        // The engine is cleared and the library closed while the project folder still exists. The
        // scratch project goes last, after the engine's root path has been set back to the
        // fixtures.
        void TearDown() override
        {
            GX::Engine::getSingleton()->clear();
            GX::APIManager::closeLibrary();
            GX::APIManager::onCompileMessage = nullptr;
            GX::APIManager::onCompileStarted = nullptr;
            GX::APIManager::onCompileFinished = nullptr;
            GX::Engine::getSingleton()->rootPath = fixtures() + "/";
            scratch.reset();
        }

        std::string assets() const { return root.string() + "/Assets/"; }
        std::string project() const { return root.string() + "/Project/"; }

        // A script "Counter" whose Update logs `tag` and the value field.
        void writeCounter(const std::string& tag, const std::string& extraField = "")
        {
            writeFile(root / "Assets/Scripts/Counter.cs",
                      "using NorvaEngine;\npublic class Counter : MonoBehaviour\n{\n    public int value;\n"
                      "    public string note;\n" +
                          extraField + "    void Update() { Debug.Log(\"" + tag + " \" + value); }\n}\n");
        }

        // Optional, so that the project can be created in SetUp and removed at a chosen point in
        // TearDown rather than with the fixture.
        std::optional<TestSupport::ScratchProject> scratch;
        fs::path root;
        std::vector<std::string> messages;
        int started = 0;
        int finished = 0;
    };

    Field intField(const std::string& name, int value)
    {
        return Field(name, "System.Int32", Value(std::int32_t(value)));
    }

    // getField hands over ownership of its result, hence the unique_ptr. A missing field gives -1,
    // so the tests store other values.
    int intOf(GX::MonoScript* script, const std::string& name)
    {
        std::unique_ptr<Field> field(script->getField(name));
        return field ? field->value.intValue : -1;
    }
}

TEST_F(CompileProject, TheEntryPointIsWrittenOnceAndTheAssemblyBuilt)
{
    GX::APIManager::compileLibrary(Config::Debug);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(readFile(project() + "EntryPoint.cs"),
              "using System;\n\npublic static class EntryPoint\n{\n\tstatic void main()\n\t{\n\t}\n}");
    EXPECT_TRUE(fs::exists(project() + "bin/Debug/MainAssembly.dll"));
    // A Debug build creates the Release folder as well.
    EXPECT_TRUE(fs::is_directory(project() + "bin/Release"));
    // front() is evaluated only when the expectation fails, and then the list has at least one
    // message.
    EXPECT_TRUE(messages.empty()) << messages.front();

    // The file now exists with other contents, and the second compilation must leave it alone.
    const std::string own = "// kept\npublic static class EntryPoint {}\n";
    writeFile(project() + "EntryPoint.cs", own);
    GX::APIManager::compileLibrary(Config::Release);
    EXPECT_EQ(readFile(project() + "EntryPoint.cs"), own);
    EXPECT_TRUE(fs::exists(project() + "bin/Release/MainAssembly.dll"));
}

TEST_F(CompileProject, TheArgumentsNameEachInputOnceInWalkOrder)
{
    writeFile(root / "Assets/Plugins/First.dll", "");
    writeFile(root / "Assets/Second.DLL", "");
    writeFile(root / "Assets/Scripts/Player.CS", "");
    writeFile(root / "Assets/Scripts/notes.cs.txt", "");
    // A quote, a space and something that looks like an option, all in one file name: it must
    // arrive as a single source argument and not be split.
    writeFile(root / "Assets/Scripts/odd \" -r:x.cs", "");
    std::vector<std::string> dlls, sources;
    // The expected order is taken from the same walk over the folders, so the test does not depend
    // on the order in which the file system lists them.
    GX::IO::listFiles(assets(), true, nullptr, [&](std::string folder, std::string name) {
        const std::string extension = GX::IO::getFileExtension(name);
        if (extension == "dll" || extension == "DLL")
            dlls.push_back(folder + name);
        if (extension == "CS" || extension == "cs")
            sources.push_back(folder + name);
        return true;
    });
    ASSERT_EQ(dlls.size(), 2u);
    // Player.CS and the odd name count as sources; notes.cs.txt does not, as its extension is txt.
    ASSERT_EQ(sources.size(), 2u);

    const std::string exe = GX::IO::getExecutableDir();
    // The engine's own assembly comes before the project's in both groups, the -lib entries
    // precede the -r entries, and the generated entry point is the last source.
    std::vector<std::string> expected = {exe + "Mono/lib/mono/4.5/mcs.exe", "-codepage:65001", "--stacktrace",
                                         "-debug+", "-lib:" + exe + "NorvaEngine.dll", "-lib:" + dlls[0],
                                         "-lib:" + dlls[1], "-r:" + exe + "NorvaEngine.dll", "-r:" + dlls[0],
                                         "-r:" + dlls[1], "-target:library",
                                         "-out:" + project() + "bin/Debug/MainAssembly.dll", sources[0], sources[1],
                                         project() + "EntryPoint.cs"};
    EXPECT_EQ(GX::APIManager::getCompilerArguments(Config::Debug), expected);
    EXPECT_EQ(GX::APIManager::getCompilerProgram(), exe + "Mono/bin/mono");

    // Index 3 is the debug switch and index 11 the output path. Both depend on there being two
    // project assemblies, so another argument placed before them shifts these numbers.
    expected[3] = "-debug-";
    expected[11] = "-out:" + project() + "bin/Release/MainAssembly.dll";
    EXPECT_EQ(GX::APIManager::getCompilerArguments(Config::Release), expected);
    // Any other value builds Debug.
    expected[3] = "-debug+";
    expected[11] = "-out:" + project() + "bin/Debug/MainAssembly.dll";
    EXPECT_EQ(GX::APIManager::getCompilerArguments(static_cast<Config>(7)), expected);
}

TEST_F(CompileProject, ASyntaxErrorIsOneMessageWithItsStackAndTheFailureIsReported)
{
    writeFile(root / "Assets/Scripts/Bad.cs", "public class Bad\n{\n    void F() { int x = ; }\n}\n");
    GX::APIManager::compileLibrary(Config::Debug);
    EXPECT_EQ(finished, 1);
    // The error with its stack, the compiler's summary and the engine's line with the exit code.
    // ASSERT is needed because the messages are indexed below.
    ASSERT_EQ(messages.size(), 3u) << GX::APIManager::compilerOutput;
    const std::string& error = messages[0];
    // rfind with position 0 can match only at the start, so the message must begin with the path
    // relative to the assets folder. The raw compilerOutput checked below keeps the full path.
    EXPECT_EQ(error.rfind("Scripts/Bad.cs(3,23): error CS1525:", 0), 0u) << error;
    EXPECT_NE(error.find("\n\tin "), std::string::npos) << error;
    EXPECT_EQ(error.back(), '\n');
    EXPECT_EQ(messages[1], "Compilation failed: 1 error(s), 0 warnings\n");
    EXPECT_EQ(messages[2], "C# compilation failed (exit code 1)\n");
    EXPECT_NE(GX::APIManager::compilerOutput.find(assets() + "Scripts/Bad.cs"), std::string::npos);
    EXPECT_FALSE(fs::exists(project() + "bin/Debug/MainAssembly.dll"));
}

TEST_F(CompileProject, NonAsciiNamesReachTheMessagesIntact)
{
    // The non-ASCII letter is in the file name as well as in the source, and the name has to
    // survive the way to the compiler and back.
    writeFile(root / "Assets/Scripts/Räder.cs", "public class Räder\n{\n    void F() { int x = ; }\n}\n");
    GX::APIManager::compileLibrary(Config::Debug);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].rfind("Scripts/Räder.cs(3,23)", 0), 0u) << messages[0];
}

TEST_F(CompileProject, AProjectAssemblyUnderTheAssetsIsReferencedAndOpened)
{
    fs::create_directories(root / "Assets/Plugins");
    // The script below compiles only if this assembly is referenced, and logs its answer only if
    // it is also found at run time, so the single log line checks both.
    fs::copy_file(fixtures() + "/Extra/Extra.dll", root / "Assets/Plugins/Extra.dll");
    writeFile(root / "Assets/Scripts/Asker.cs",
              "using NorvaEngine;\npublic class Asker : MonoBehaviour\n{\n"
              "    void Update() { Debug.Log(\"answer \" + ExtraHelper.Answer()); }\n}\n");
    GX::APIManager::rebuildLibrary(Config::Debug);
    ASSERT_TRUE(GX::APIManager::libraryOpen) << (messages.empty() ? "" : messages.front());
    EXPECT_TRUE(messages.empty()) << messages.front();
    makeObject("asker", {"Asker"});
    OpenScene scene;
    LogCapture log;
    GX::APIManager::callFunction("Update", nullptr, "");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"answer 42"});
}

TEST_F(CompileProject, RebuildingKeepsClassesAndFieldValues)
{
    writeCounter("v0");
    GX::APIManager::rebuildLibrary(Config::Debug);
    ASSERT_TRUE(GX::APIManager::libraryOpen);
    GX::GameObject* object = makeObject("counter", {"Counter"});
    GX::MonoScript* s = script(object);
    s->setField(intField("value", 5));
    s->setField(Field("note", "System.String", Value(std::string("kept"))));
    // Kept only to compare addresses: the rebuild must give the native script a new twin, while
    // the native object itself stays the same.
    MonoObject* oldTwin = s->getManagedObject();

    GX::APIManager::rebuildLibrary(Config::Debug);
    ASSERT_TRUE(GX::APIManager::libraryOpen);
    ASSERT_NE(s->getManagedObject(), nullptr);
    EXPECT_NE(s->getManagedObject(), oldTwin);
    EXPECT_EQ(s->getClassName(), "Counter");
    EXPECT_EQ(intOf(s, "value"), 5);
    std::unique_ptr<Field> note(s->getField("note"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->value.stringValue, "kept");
}

TEST_F(CompileProject, AfterAFailedCompilationAndAFixTheEarlierValuesReturn)
{
    writeCounter("v0");
    GX::APIManager::rebuildLibrary(Config::Debug);
    // Two scripts of one class with the values 6 and 9, so that a value restored to the wrong
    // script can be told apart.
    GX::GameObject* object = makeObject("counter", {"Counter", "Counter"});
    GX::MonoScript* kept = script(object, 0);
    kept->setField(intField("value", 6));
    script(object, 1)->setField(intField("value", 9));

    // A broken script and no assembly left: the library stays closed.
    writeFile(root / "Assets/Scripts/Counter.cs", "public class Counter : NorvaEngine.MonoBehaviour { int x = ; }\n");
    // With the old assembly gone, the failed compilation leaves nothing to open.
    fs::remove(project() + "bin/Debug/MainAssembly.dll");
    GX::APIManager::rebuildLibrary(Config::Debug);
    EXPECT_FALSE(GX::APIManager::libraryOpen);
    // The native script outlives its twin and has none while the library is closed.
    EXPECT_EQ(kept->getManagedObject(), nullptr);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "C# compilation failed (exit code 1)\n");

    // Deleted meanwhile; a new script may take its address.
    object->removeComponent(script(object, 1));
    auto* newcomer = new GX::MonoScript();
    object->addComponent(newcomer);
    newcomer->setClassName("Counter");

    writeCounter("v1");
    GX::APIManager::rebuildLibrary(Config::Debug);
    ASSERT_TRUE(GX::APIManager::libraryOpen);
    EXPECT_EQ(intOf(kept, "value"), 6);
    EXPECT_NE(intOf(newcomer, "value"), 9);
}

TEST_F(CompileProject, AnEditedScriptRunsItsNewCodeAfterEachRebuild)
{
    writeCounter("v0");
    GX::APIManager::rebuildLibrary(Config::Debug);
    GX::GameObject* object = makeObject("counter", {"Counter"});
    script(object)->setField(intField("value", 3));
    OpenScene scene;
    for (int i = 1; i <= 10; ++i)
    {
        // Each round adds a field and drops that of the round before. In round 4 the log reads "v4
        // 3": new code with the saved value. extra4 is 4 from its initializer, since no value was
        // saved for it.
        const std::string extra = "extra" + std::to_string(i);
        writeCounter("v" + std::to_string(i), "    public int " + extra + " = " + std::to_string(i) + ";\n");
        GX::APIManager::rebuildLibrary(Config::Debug);
        ASSERT_TRUE(GX::APIManager::libraryOpen) << i;
        LogCapture log;
        GX::APIManager::callFunction("Update", nullptr, "");
        EXPECT_EQ(log.lines(), std::vector<std::string>{"v" + std::to_string(i) + " 3"}) << i;
        EXPECT_EQ(intOf(script(object), extra), i);
    }
}

// Feeds lines to the parser without running a compiler. It does not use the fixture, so it sets
// the assets path and the callback itself and restores both at the end.
TEST(CompilerOutput, LinesWithATabStayWithTheMessageBeforeThem)
{
    GX::Engine& engine = *GX::Engine::getSingleton();
    const std::string savedAssets = engine.assetsPath;
    engine.assetsPath = "/p/Assets/";
    std::vector<std::string> messages;
    GX::APIManager::onCompileMessage = [&messages](std::string message) { messages.push_back(message); };
    struct Case
    {
        std::vector<std::string> lines;
        std::vector<std::string> messages;
    };
    // A tab anywhere joins a line to the message before it, so "x\ty" belongs to the first error.
    // With no message before it, "\tfirst" stands alone, and "second" starts a new one. The last
    // case shows that each occurrence of the assets path is removed, not just the first.
    const Case cases[] = {
        {{"/p/Assets/A.cs(1,1): error\n", "\tin X\n", "x\ty\n", "next\n"},
         {"A.cs(1,1): error\n\tin X\nx\ty\n", "next\n"}},
        {{"\tfirst\n", "second\n", "third\n"}, {"\tfirst\n", "second\n", "third\n"}},
        {{"twice /p/Assets/B.cs /p/Assets/C.cs\n"}, {"twice B.cs C.cs\n"}},
    };
    for (const Case& c : cases)
    {
        messages.clear();
        for (const std::string& line : c.lines)
            GX::APIManager::parseOutputLine(line);
        // A message ends only when a line without a tab follows, so the last one, such as "next",
        // is still pending and needs the flush.
        GX::APIManager::flushCompileMessage();
        EXPECT_EQ(messages, c.messages) << c.lines.front();
    }
    GX::APIManager::onCompileMessage = nullptr;
    engine.assetsPath = savedAssets;
}
