// The Mono host: runtime start-up, opening and closing the script library,
// twins across reopenings and the internal call list against the assembly.

#include <regex>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <mono/metadata/assembly.h>
#include <mono/metadata/image.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include "Core/Services.h"
#include "ScriptingTestSupport.h"

using namespace ScriptingTest;

namespace
{
    // Reads the whole log file afresh at each call, so a list taken earlier does not show lines
    // written after it.
    std::vector<std::string> logLines()
    {
        std::vector<std::string> lines;
        std::stringstream text(readFile(logPath()));
        // The newlines are dropped, and a newline at the very end of the file adds no empty last
        // line.
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    // Compares whole lines: a message with extra text before or after it does not count.
    bool hasLine(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
}

TEST(MonoHost, InitLogsFromFirstToLastLineAndSetsTheNurserySize)
{
    ASSERT_TRUE(openFixtureLibrary());
    const std::vector<std::string> lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Initializing APIManager...");
    auto complete = std::find(lines.begin(), lines.end(), "APIManager initialization complete");
    // Must stop the case here, because complete + 1 below is undefined for the end iterator.
    ASSERT_NE(complete, lines.end());
    // The last line of init comes before the first line of openLibrary.
    auto domainLine = std::find(lines.begin(), lines.end(), "Mono app domain created: true");
    ASSERT_NE(domainLine, lines.end());
    // Asks for neighbours, not just for order: a line logged between the two messages fails the
    // case.
    EXPECT_EQ(complete + 1, domainLine);
    EXPECT_TRUE(hasLine(lines, "-- Mono lib path: " + GX::IO::getExecutableDir() + "Mono/lib/"));
    EXPECT_TRUE(hasLine(lines, "-- Mono etc path: " + GX::IO::getExecutableDir() + "Mono/etc/"));
    ASSERT_NE(std::getenv("MONO_GC_PARAMS"), nullptr);
    // Mono reads this variable when its runtime starts, so the host has to set it before that.
    EXPECT_STREQ(std::getenv("MONO_GC_PARAMS"), "nursery-size=64m");
    EXPECT_TRUE(GX::APIManager::runtimeReady);
}

TEST(MonoHost, OpenLibraryLoadsBothAssembliesAndListsTheScriptClasses)
{
    ASSERT_TRUE(openFixtureLibrary());
    const std::vector<std::string> lines = logLines();
    EXPECT_TRUE(hasLine(lines, "Base assembly image status: 0 (success)"));
    EXPECT_TRUE(hasLine(lines, "Base assembly image probe: true"));
    EXPECT_TRUE(hasLine(lines, "App assembly image status: 0 (success)"));
    EXPECT_TRUE(hasLine(lines, "App assembly loaded successfully"));
    EXPECT_TRUE(GX::APIManager::libraryOpen);
    EXPECT_NE(GX::APIManager::classes.MonoBehaviour, nullptr);
    EXPECT_NE(GX::APIManager::classes.Collision, nullptr);
    EXPECT_NE(GX::APIManager::classes.String, nullptr);
    EXPECT_NE(GX::APIManager::fields.componentThisPtr, nullptr);
    EXPECT_NE(GX::APIManager::fields.collisionNormal, nullptr);

    std::vector<std::string> names;
    // The names come without their namespace, which is also the form findScriptClass is given
    // below.
    for (MonoClass* c : GX::APIManager::scriptClasses)
        names.push_back(mono_class_get_name(c));
    EXPECT_NE(std::find(names.begin(), names.end(), "PlayerController"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "DerivedScript"), names.end());
    // Abstract scripts are listed; a class named MonoBehaviour is not.
    EXPECT_NE(std::find(names.begin(), names.end(), "AbstractScript"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "MonoBehaviour"), names.end());
    EXPECT_NE(GX::APIManager::findScriptClass("PlayerController"), nullptr);
    // An empty name and an unknown name are ordinary misses: both give null.
    EXPECT_EQ(GX::APIManager::findScriptClass(""), nullptr);
    EXPECT_EQ(GX::APIManager::findScriptClass("NoSuchScript"), nullptr);
    GX::APIManager::closeLibrary();
    EXPECT_FALSE(GX::APIManager::libraryOpen);
    EXPECT_EQ(GX::APIManager::domain, nullptr);

    // A reopen (Play and Stop do one each) probes the engine's image again: still a success, not an invalid image.
    LogCapture capture;
    ASSERT_TRUE(openFixtureLibrary());
    // The capture was made after the close, so the first opening cannot satisfy these checks.
    const std::vector<std::string> again = capture.lines();
    EXPECT_TRUE(hasLine(again, "Base assembly image status: 0 (success)")) << "reopened";
    // Status 3 is Mono's MONO_IMAGE_IMAGE_INVALID. The search covers the lines of both assemblies.
    for (const std::string& line : again)
        EXPECT_EQ(line.find("image status: 3"), std::string::npos) << line;
    GX::APIManager::closeLibrary();
}

TEST(MonoHost, MissingGameAssemblyOpensWithoutScriptsOrTwins)
{
    const std::string missing = fixtures() + "/Missing/MainAssembly.dll";
    // Opening still returns true without a game assembly. It is libraryOpen that tells whether
    // scripts can be used, so callers need to look at both.
    ASSERT_TRUE(openFixtureLibrary(missing));
    EXPECT_FALSE(GX::APIManager::libraryOpen);
    const std::vector<std::string> lines = logLines();
    // Status 1 is Mono's MONO_IMAGE_ERROR_ERRNO, so the text in brackets is the system's message
    // for a missing file.
    EXPECT_TRUE(hasLine(lines, "App assembly image status: 1 (No such file or directory)"));
    EXPECT_TRUE(hasLine(lines, "Assembly open failed: " + missing));
    // Engine objects can still be created while the library is closed; they and their transforms
    // just have no managed twin.
    GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
    EXPECT_EQ(object->getManagedObject(), nullptr);
    EXPECT_EQ(object->getTransform()->getManagedObject(), nullptr);
    GX::Engine::getSingleton()->clear();
}

TEST(MonoHost, GameAssemblyPathKeepsADllAndAppendsTheDefaultOtherwise)
{
    GX::Engine& engine = *GX::Engine::getSingleton();
    struct Case
    {
        std::string scripts;
        std::string expected;
    };
    // A path that ends in .dll in any case is returned unchanged. Other values are taken as a
    // folder prefix, so "/p/Scripts/" gives "/p/Scripts/MainAssembly.dll" and an empty prefix
    // leaves the bare file name.
    for (const Case& c : {Case{"/p/Game.DLL", "/p/Game.DLL"}, Case{"/p/Scripts/", "/p/Scripts/MainAssembly.dll"},
                          Case{"", "MainAssembly.dll"}})
    {
        engine.scriptsPath = c.scripts;
        EXPECT_EQ(GX::APIManager::getGameAssemblyPath(), c.expected) << c.scripts;
    }
}

TEST(MonoHost, ProjectAssembliesOpenExceptTheEngineGameAndCorlibNamesInAnyCase)
{
    namespace fs = std::filesystem;
    // The process id keeps test programs that run at the same time out of each other's folder.
    const fs::path assets = fs::path(GX::IO::getExecutableDir()) / ("scripting-assets-" + std::to_string(::getpid()));
    fs::remove_all(assets);
    fs::create_directories(assets / "Plugins");
    const fs::path extra = fixtures() + "/Extra/Extra.dll";
    // Lies in a subfolder and has an upper-case extension, so the search must descend and must
    // ignore case to find it.
    fs::copy_file(extra, assets / "Plugins" / "Extra.DLL");
    // These are copies of the same valid assembly, so nothing but the file name can be the reason
    // to skip them.
    for (const char* skipped : {"NORVAENGINE.DLL", "MainAssembly.DLL", "MsCorLib.dll"})
        fs::copy_file(extra, assets / skipped);
    std::ofstream(assets / "notes.txt") << "not an assembly";

    // Opened once on the fixtures and closed again, so that the assets path is in place before the
    // opening under test.
    ASSERT_TRUE(openFixtureLibrary());
    GX::APIManager::closeLibrary();
    GX::Engine::getSingleton()->assetsPath = assets.string() + "/";
    ASSERT_TRUE(GX::APIManager::openLibrary());
    ASSERT_EQ(GX::APIManager::extraAssemblies.size(), 1u);
    // The name comes from the assembly's metadata, not from the file. The skipped copies would
    // report "Extra" as well, so it is the count above that shows they stayed closed.
    EXPECT_STREQ(mono_image_get_name(mono_assembly_get_image(GX::APIManager::extraAssemblies[0])), "Extra");
    GX::APIManager::closeLibrary();
    EXPECT_TRUE(GX::APIManager::extraAssemblies.empty());
    // The engine is a singleton shared by the cases, so the path is reset before its folder goes
    // away.
    GX::Engine::getSingleton()->assetsPath.clear();
    fs::remove_all(assets);
}

TEST(MonoHost, TransformTwinFromBeforeTenReopeningsAnswersTheNewestLibrary)
{
    ASSERT_TRUE(openFixtureLibrary());
    OpenScene scene;
    GX::GameObject* old = GX::Engine::getSingleton()->createGameObject();
    // This raw pointer is used again after ten full collections, so the case needs the twin to
    // stay alive and at the same address.
    MonoObject* oldTwin = old->getTransform()->getManagedObject();
    ASSERT_NE(oldTwin, nullptr);
    for (int i = 0; i < 10; ++i)
    {
        GX::APIManager::closeLibrary();
        // Collecting up to the highest generation covers the whole heap: a twin that nothing holds
        // any more would be reclaimed here.
        mono_gc_collect(mono_gc_max_generation());
        ASSERT_TRUE(openFixtureLibrary()) << i;
        // Twins made by each opening live on too.
        GX::Engine::getSingleton()->createGameObject();
        ASSERT_TRUE(GX::APIManager::libraryOpen) << i;
    }
    old->getTransform()->setPosition(glm::vec3(1.0f, 2.0f, 3.0f));
    // The prober is made after the last reopening, so its class belongs to the newest library
    // while the argument is a twin from the first.
    GX::GameObject* prober = makeObject("prober", {"PositionProbe"});
    ASSERT_NE(script(prober)->getManagedObject(), nullptr);
    LogCapture log;
    void* arguments[] = {oldTwin};
    GX::APIManager::execute(script(prober)->getManagedObject(), "Probe", arguments, "Transform");
    EXPECT_EQ(log.count("Probe read (1, 2, 3)"), 1) << (log.lines().empty() ? "" : log.lines().back());
    // The probe wrote back twice what it read: (1, 2, 3) became (2, 4, 6). Reading and writing
    // through the old twin both reach the native transform.
    EXPECT_EQ(old->getTransform()->getPosition(), glm::vec3(2.0f, 4.0f, 6.0f));
}

TEST(MonoHost, DestroyManagedObjectsReleasesScriptTwinsAndTheirClasses)
{
    ASSERT_TRUE(openFixtureLibrary());
    OpenScene scene;
    GX::GameObject* object = makeObject("p", {"PlayerController"});
    MonoObject* twin = script(object)->getManagedObject();
    ASSERT_NE(twin, nullptr);
    GX::APIManager::destroyManagedObjects();
    EXPECT_EQ(script(object)->getManagedObject(), nullptr);
    EXPECT_EQ(script(object)->getManagedClass(), nullptr);
    // The managed object itself may live on, so its pointer to the native component has to be
    // cleared as well.
    EXPECT_EQ(GX::APIManager::getNativePointer(twin, GX::APIManager::fields.componentThisPtr), nullptr);
    // Other components keep their twins.
    EXPECT_NE(object->getTransform()->getManagedObject(), nullptr);
}

TEST(InternalCallList, ReflectedCallsOfTheEngineAssemblyAreExactlyTheRegisteredNames)
{
    ASSERT_TRUE(openFixtureLibrary());
    // The result lists the mismatches as text; an empty list means that declarations and
    // registrations agree.
    const std::vector<std::string> problems = GX::APIManager::checkInternalCalls(GX::APIManager::engineImage);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

TEST(InternalCallList, AnAssemblyWithADeclaredButUnregisteredCallFailsTheCheck)
{
    ASSERT_TRUE(openFixtureLibrary());
    MonoImageOpenStatus status = MONO_IMAGE_OK;
    // Opened as a bare image beside the engine's own, which stays loaded and is not the one
    // checked here.
    MonoImage* image = mono_image_open((fixtures() + "/Unregistered/NorvaEngine.dll").c_str(), &status);
    ASSERT_NE(image, nullptr);
    const std::vector<std::string> problems = GX::APIManager::checkInternalCalls(image);
    // A class whose counts differ gives a summary line first, then one line with the signature of
    // the call that lacks a handler. The comparison below covers the order too.
    const std::vector<std::string> expected = {
        "NorvaEngine.Debug: 2 declared, 1 registered",
        "declared but not registered: NorvaEngine.Debug::INTERNAL_unregistered(int)"};
    EXPECT_EQ(problems, expected);
    // Gives back the reference that mono_image_open returned.
    mono_image_close(image);
}

TEST(InternalCallList, EachOverloadedNameBindsThroughAScriptCall)
{
    ASSERT_TRUE(openFixtureLibrary());
    OpenScene scene;
    GX::Engine::getSingleton()->assetsPath = fixtures() + "/";
    makeObject("caller", {"OverloadCaller"});
    LogCapture log;
    GX::APIManager::callFunction("Update", nullptr, "");
    // Reset before the first ASSERT, which would leave the case early and pass the path on to
    // later cases.
    GX::Engine::getSingleton()->assetsPath = "";
    // The material is registered under a fresh UUID; a null path takes no screenshot.
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    // A UUID in text form has 32 hexadecimal digits and 4 hyphens, which makes the 36 characters.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("material Runtime/[0-9a-f-]{36}/fixture"))) << lines[0];
    EXPECT_EQ(lines[1], "screenshot False");
    EXPECT_EQ(lines[2], "sub-meshes 0");
    // The refusal is the engine's own message, so the call did reach its handler; a name that was
    // not bound would fail in another way.
    EXPECT_EQ(log.errors(), std::vector<std::string>{"Graphics.Blit requires an active OnRenderImage callback"});
}
