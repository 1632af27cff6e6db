// The tool windows with the real script compiler and runtime: the console's
// colours of mcs's lines for a script with an undeclared name, and the game
// panel's "OnWindowResized" reaching a script only in runtime mode.

#include <gtest/gtest.h>

#include <string>

#include "CapturedLog.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Editor/CompiledScripts.h"
#include "Renderer/RenderTexture.h"
#include "Scripting/APIManager.h"
#include "Scripting/MonoScript.h"
#include "Serialization/Scene.h"
#include "Shell/MainWindow.h"
#include "Windows/ConsoleWindow.h"
#include "Windows/GameWindow.h"

// Runs compiled C# scripts against the console and the game panel. The first test builds a script
// that cannot compile and looks up the resulting lines in the console's list; the second resizes
// the panel outside and then inside runtime mode and searches the captured log for the script's
// answer. The second test changes the engine singleton and the loaded scene path, and puts them
// back at its end.
TEST(ConsoleCompilerOutput, AnUndeclaredNameIsARedCountedErrorAndTheSummaryWhite)
{
    GX::ConsoleWindow console;
    // Must come before the compilation: nothing here hands the compiler's lines to the console
    // directly.
    console.init();
    {
        TestSupport::CompiledScripts broken(
            "norva_console_mcs_",
            "using NorvaEngine;\npublic class Broken : MonoBehaviour\n{\n    void Start() { int x = undeclaredName; }\n}\n");
        EXPECT_FALSE(broken.built());
    }
    // The checks in the loop run only on matching lines, so these flags make the test fail when a
    // line never arrived.
    bool error = false, summary = false;
    for (const GX::ConsoleWindow::LogEntry& e : console.snapshot())
    {
        if (e.message.find("error CS0103") != std::string::npos)
        {
            error = true;
            EXPECT_EQ(e.type, GX::ConsoleWindow::LogType::Error) << e.message;
            // Index 1 is the green channel: 0 fits red, while 1 is needed for the summary's white.
            EXPECT_EQ(e.color[1], 0.0f) << e.message;
        }
        // The summary contains the word "error" too, yet it must be classed as plain output and
        // not as an error.
        if (e.message.find("Compilation failed: 1 error(s), 0 warnings") != std::string::npos)
        {
            summary = true;
            EXPECT_EQ(e.type, GX::ConsoleWindow::LogType::Output) << e.message;
            EXPECT_EQ(e.color[1], 1.0f) << e.message;
        }
    }
    EXPECT_TRUE(error) << GX::APIManager::compilerOutput;
    EXPECT_TRUE(summary) << GX::APIManager::compilerOutput;
    EXPECT_GE(console.countOf(GX::ConsoleWindow::LogType::Error), 1);
}

namespace
{
    // Compiles the script once for the whole suite. GoogleTest builds a new fixture object per
    // test, so the result is kept in a static pointer, created and deleted by the suite hooks.
    class GameWindowScripts : public ::testing::Test, protected testsupport::CapturedLog
    {
    protected:
        static void SetUpTestSuite()
        {
            compiled = new TestSupport::CompiledScripts(
                "norva_game_resized_", "using NorvaEngine;\npublic class Resized : MonoBehaviour\n{\n"
                                       "    void OnWindowResized(int w, int h) { Debug.Log(\"resized \" + w + \"x\" + h); }\n}\n");
        }
        static void TearDownTestSuite()
        {
            delete compiled;
            compiled = nullptr;
        }
        static inline TestSupport::CompiledScripts* compiled = nullptr;
    };
}

TEST_F(GameWindowScripts, OnWindowResizedReachesScriptsOnlyInRuntimeMode)
{
    ASSERT_TRUE(compiled->built()) << GX::APIManager::compilerOutput;
    ASSERT_TRUE(compiled->open());
    // Capturing starts before the first resize, so a message sent outside runtime mode would be
    // caught as well.
    captureLog();
    GX::Engine& engine = *GX::Engine::getSingleton();
    const bool savedRuntime = engine.isRuntime;
    GX::GameObject* object = engine.createGameObject();
    auto* script = new GX::MonoScript();
    object->addComponent(script);
    script->setClassName("Resized");

    // Scripts are called while a scene is open.
    GX::Scene::loadedScene = "Scenes/Level.scene";
    GX::GameWindow game;
    engine.isRuntime = false;
    game.areaSize = glm::vec2(300, 200);
    game.onResize();
    // The checks come after the deferred actions have run, so work that onResize() put off is
    // included.
    GX::MainWindow::runDeferredActions();
    // This has to be checked before the second resize, whose message also contains "resized".
    EXPECT_FALSE(loggedContaining("resized"));
    ASSERT_TRUE(game.renderTexture);
    // The render texture follows the area's size outside runtime mode too; only the script call is
    // held back.
    EXPECT_EQ(game.renderTexture->width, 300);

    engine.isRuntime = true;
    // A size different from 300x200 makes this a real change and ties the logged "320x210" to this
    // call.
    game.areaSize = glm::vec2(320, 210);
    game.onResize();
    GX::MainWindow::runDeferredActions();
    EXPECT_TRUE(loggedContaining("resized 320x210"));
    engine.isRuntime = savedRuntime;
    GX::Scene::loadedScene.clear();
    // The engine's objects, the script component among them, are cleared before the script library
    // is closed.
    engine.clear();
    GX::APIManager::closeLibrary();
}
