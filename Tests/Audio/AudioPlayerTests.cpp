// The Player without a sound device: it logs the failing step and still runs
// its scene, silent.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "Application/SceneAssetServiceImpl.h"
#include "Audio/AudioClip.h"
#include "Audio/AudioKinds.h"
#include "Audio/AudioListener.h"
#include "Audio/AudioSource.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "GpuTestSetup.h"
#include "Serialization/Scene.h"
#include "Support/ProgramFolder.h"
#include "Support/ScratchProject.h"
#include "TestAudio.h"

namespace
{
    namespace fs = std::filesystem;

    TEST(AudioPlayerTest, WithoutASoundDeviceThePlayerRunsItsSceneSilently)
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        // The environment can name another folder of built programs; otherwise the one fixed at
        // build time is used.
        const std::string binDir = NorvaGpuTest::envOr("NORVA_BIN_DIR", NORVA_TEST_BIN_DIR);
        // The Player in a program folder of its own: its log stays there.
        const TestSupport::ProgramFolder programFolder(binDir, "Player");
        const std::string player = programFolder.program;
        ASSERT_TRUE(fs::exists(player)) << player;

        // The process id keeps runs that happen at the same time out of each other's project
        // folder.
        const fs::path root = fs::temp_directory_path() / ("norva-audio-player-" + std::to_string(getpid()));
        TestSupport::ScratchProject scratch(root, binDir + "/BuiltinResources/");
        const std::string assets = scratch.assetsFolder;
        TestAudio::writePcm16(root / "Assets" / "tone.wav", TestAudio::sine(44100, 1, 1.0), 44100, 1);

        // A scene with a listener and a source that plays on start.
        GX::registerAudioKinds();
        GX::SceneAssetCacheService::install();
        GX::Engine& engine = *GX::Engine::getSingleton();
        // With the game not running, the source below only stores its settings; neither setting
        // the clip nor play on start makes it sound while the scene is built.
        engine.isRuntime = false;
        GX::GameObject* object = engine.createGameObject();
        object->addComponent(new GX::AudioListener());
        auto* source = new GX::AudioSource();
        object->addComponent(source);
        source->setAudioClip(GX::AudioClip::load(assets, "tone.wav"));
        source->setPlayOnStart(true);
        source->setLoop(true);
        ASSERT_TRUE(GX::Scene::save(assets, "Scenes/Audio.scene"));
        // Objects go before the clips they refer to. From here on the scene exists only as the
        // saved file, which the Player reads in a process of its own.
        engine.clear();
        GX::AudioClip::unloadAll();

        // The driver setting leaves OpenAL Soft no backend to open, so the device fails even on a
        // machine that has one. The frame limit together with the quit flag makes the Player end
        // without input.
        const int status = NorvaGpuTest::runAndWait(
            player, {root.string() + "/", "", "Scenes/Audio.scene", "", "320", "200"},
            {{"NORVA_PLAYER_SCREENSHOT", ""}, {"NORVA_PLAYER_FRAMES", "20"}, {"NORVA_PLAYER_QUIT", "1"},
             {"ALSOFT_DRIVERS", "none"}},
            60);
        // Checked before the wait macros, because -1 is no status they could take apart.
        ASSERT_NE(status, -1) << "the Player did not quit by itself";
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string log = TestAudio::readFile((programFolder.bin / "player.log").string());
        const auto audio = log.find("Initializing audio...\nInitializing SoundManager...\n");
        // The navigation line right after the error shows that start-up went on past the failed
        // step.
        const auto failed = log.find("\nError: Failed to open default sound device\nInitializing navigation...\n");
        // Both searches must be checked on their own: npos is the largest value, so the order test
        // below would also hold if the error line were absent.
        EXPECT_NE(audio, std::string::npos) << log;
        EXPECT_NE(failed, std::string::npos) << log;
        EXPECT_LT(audio, failed);
        EXPECT_NE(log.find("Scene opened: Scenes/Audio.scene (1"), std::string::npos) << log;
        EXPECT_NE(log.find("Quitting after 20 frames\n"), std::string::npos) << log;
        // A Player without a device must not reach OpenAL calls that fail and get logged frame
        // after frame.
        EXPECT_EQ(log.find("OpenAL error"), std::string::npos) << log;
    }
}
