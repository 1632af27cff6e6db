/*
 * Checks that the audio and video components keep their settings when they are saved in a scene
 * file and loaded again, and when they are cloned. The fixture registers the component kinds, sets
 * up a scratch project and restores the engine's running flag afterwards. The first test builds a
 * scene with the game stopped, saves it, clears everything and loads it with the game running, so
 * that play on start takes effect. The second compares a clone with its source, first through the
 * getters and then through the OpenAL source that belongs to the clone.
 */
#include <memory>
#include <optional>

#include "Application/SceneAssetServiceImpl.h"
#include "Audio/AudioKinds.h"
#include "Audio/VideoClip.h"
#include "Audio/VideoPlayer.h"
#include "AudioTestSupport.h"
#include "Core/GameObject.h"
#include "Serialization/Scene.h"
#include "Support/ScratchProject.h"

namespace
{
    using namespace AudioTest;

    // The engine is shared between tests, so each one has to leave it without objects, clips or a
    // loaded scene.
    class AudioSceneTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(loopback.ready());
            GX::registerAudioKinds();
            GX::SceneAssetCacheService::install();
            const char* sourceDir = std::getenv("NORVA_SOURCE_DIR");
            // Built here and not as a plain member, because its arguments need the case folder and
            // the environment. Without the variable, the built-in resources are looked for under
            // the working directory.
            scratch.emplace(folder.root / "project", std::string(sourceDir ? sourceDir : ".") + "/BuiltinResources/");
            savedRuntime = engine.isRuntime;
        }
        void TearDown() override
        {
            // Scene and objects are cleared first, because their components still point to the
            // clips unloaded after them.
            GX::Scene::clear();
            engine.clear();
            engine.isRuntime = savedRuntime;
            GX::AudioClip::unloadAll();
            GX::VideoClip::unloadAll();
            GX::Scene::loadedScene.clear();
        }

        // Returns the first match in the engine's object order, or null when no object has the
        // component. The name given as type has to belong to T.
        template <typename T>
        T* find(const std::string& type)
        {
            for (GX::GameObject* object : engine.getGameObjects())
                if (T* component = object->getComponent<T>(type))
                    return component;
            return nullptr;
        }

        GX::Engine& engine = *GX::Engine::getSingleton();
        Loopback loopback;
        CaseFolder folder;
        // Lies inside the case folder and is declared after it, so it is destroyed before the
        // folder.
        std::optional<TestSupport::ScratchProject> scratch;
        // The initial value counts when SetUp stops at its first assertion: TearDown still runs
        // and writes it back to the engine.
        bool savedRuntime = true;
    };

    TEST_F(AudioSceneTest, TheThreeKindsRoundTripThroughASceneFile)
    {
        const std::string assets = scratch->assetsFolder;
        TestAudio::writePcm16(fs::path(assets) / "Sounds" / "tone.wav", TestAudio::sine(rate, 1, 1.0), rate, 1);
        // Plain text will do for a video, since the test only follows the clip's name and the
        // player is expected not to play.
        TestAudio::writeFile(fs::path(assets) / "intro.mp4", "video bytes");
        // Otherwise the source would already start on its own settings while the scene is being
        // put together.
        engine.isRuntime = false;

        GX::GameObject* ear = engine.createGameObject();
        auto* listener = new GX::AudioListener();
        ear->addComponent(listener);
        listener->setVolume(0.5f);
        GX::GameObject* speaker = engine.createGameObject();
        auto* source = new GX::AudioSource();
        speaker->addComponent(source);
        source->setAudioClip(GX::AudioClip::load(assets, "Sounds/tone.wav"));
        source->setPlayOnStart(true);
        source->setLoop(true);
        source->setVolume(0.7f);
        source->setMinDistance(2.5f);
        source->setMaxDistance(50.0f);
        source->setIs2D(true);
        source->setPitch(1.5f);
        // A second source on the same object, disabled and without a clip, covers saving an empty
        // clip reference and two components of one kind side by side.
        auto* unnamed = new GX::AudioSource();
        speaker->addComponent(unnamed);
        unnamed->setEnabled(false);
        GX::GameObject* screen = engine.createGameObject();
        auto* player = new GX::VideoPlayer();
        screen->addComponent(player);
        player->setVideoClip(GX::VideoClip::load(assets, "intro.mp4"));
        player->setPlayOnStart(true);
        player->setLoop(true);

        // Saves the objects into a record in memory to count them; the file is written separately
        // by the call below.
        GX::SScene record;
        for (GX::GameObject* object : engine.getGameObjects())
            GX::Scene::saveGameObject(object, record);
        ASSERT_EQ(record.gameObjects.size(), 3u);
        ASSERT_TRUE(GX::Scene::save(assets, "Scenes/Audio.scene"));

        engine.clear();
        GX::AudioClip::unloadAll();
        // Set back to full so that the 0.5 read after loading must come from the loaded listener
        // and not from the one used for saving.
        alListenerf(AL_GAIN, 1.0f);
        // Has to be set before the load, since play on start acts while the scene is loaded.
        engine.isRuntime = true;
        LogCapture log(folder.root / "log.txt");
        // The warning is given once in a process. If an earlier test has already caused it,
        // loading must add none, and the last check expects 0 instead of 1.
        const bool warnedBefore = GX::VideoPlayer::hasWarned();
        GX::Scene::load(assets, "Scenes/Audio.scene");

        auto* loadedListener = find<GX::AudioListener>("AudioListener");
        ASSERT_NE(loadedListener, nullptr);
        EXPECT_EQ(GX::SoundManager::listener, loadedListener);
        EXPECT_EQ(loadedListener->getVolume(), 0.5f);
        ALfloat gain = 0;
        alGetListenerf(AL_GAIN, &gain);
        EXPECT_FLOAT_EQ(gain, 0.5f);

        std::vector<GX::AudioSource*> sources;
        for (GX::GameObject* object : engine.getGameObjects())
            for (GX::Component* component : object->getComponents())
                if (auto* s = dynamic_cast<GX::AudioSource*>(component))
                    sources.push_back(s);
        ASSERT_EQ(sources.size(), 2u);
        // Tells the two sources apart by the clip, so the order in which components are loaded
        // doesn't matter. If neither had a clip, the next assertion would stop the test.
        GX::AudioSource* loaded = sources[0]->getAudioClip() ? sources[0] : sources[1];
        GX::AudioSource* other = loaded == sources[0] ? sources[1] : sources[0];
        ASSERT_NE(loaded->getAudioClip(), nullptr);
        EXPECT_EQ(loaded->getAudioClip()->getName(), "Sounds/tone.wav");
        EXPECT_TRUE(loaded->getPlayOnStart());
        EXPECT_TRUE(loaded->getLoop());
        // Compared exactly, so the file has to hold enough digits to give back the same float.
        EXPECT_EQ(loaded->getVolume(), 0.7f);
        EXPECT_EQ(loaded->getMinDistance(), 2.5f);
        EXPECT_EQ(loaded->getMaxDistance(), 50.0f);
        EXPECT_TRUE(loaded->getIs2D());
        EXPECT_EQ(loaded->getPitch(), 1.5f);
        // Play on start in a running game.
        EXPECT_TRUE(loaded->isPlaying());
        EXPECT_EQ(sourceState(*loaded), AL_PLAYING);
        EXPECT_EQ(other->getAudioClip(), nullptr);
        EXPECT_FALSE(other->getEnabled());

        auto* loadedPlayer = find<GX::VideoPlayer>("VideoPlayer");
        ASSERT_NE(loadedPlayer, nullptr);
        ASSERT_NE(loadedPlayer->getVideoClip(), nullptr);
        EXPECT_EQ(loadedPlayer->getVideoClip()->getName(), "intro.mp4");
        EXPECT_TRUE(loadedPlayer->getPlayOnStart());
        EXPECT_TRUE(loadedPlayer->getLoop());
        EXPECT_FALSE(loadedPlayer->isPlaying());
        EXPECT_EQ(log.count(GX::Debug::Warning, GX::VideoPlayer::disabledWarning), warnedBefore ? 0 : 1);
    }

    // A clone takes over settings and the clip pointer but no open decoder; that comes with its
    // own refresh.
    TEST_F(AudioSceneTest, ClonesCopyTheSettingsAndOpenNothing)
    {
        TestAudio::writePcm16(fs::path(scratch->assetsFolder) / "tone.wav", TestAudio::sine(rate, 1, 1.0), rate, 1);
        GX::AudioSource source;
        source.setAudioClip(GX::AudioClip::load(scratch->assetsFolder, "tone.wav"));
        ASSERT_TRUE(source.isOpened());
        // Every setting away from its default, each to a value of its own.
        source.setVolume(0.3f);
        source.setMinDistance(3.75f);
        source.setMaxDistance(77.5f);
        source.setPitch(1.75f);
        source.setLoop(true);
        source.setIs2D(true);
        source.setPlayOnStart(true);
        // The clone is returned as a raw pointer that the caller has to delete, hence the
        // unique_ptr around it.
        std::unique_ptr<GX::Component> copy(GX::ComponentKinds::clone(&source));
        auto* clone = dynamic_cast<GX::AudioSource*>(copy.get());
        ASSERT_NE(clone, nullptr);
        // The same clip object, shared by both and not loaded a second time.
        EXPECT_EQ(clone->getAudioClip(), source.getAudioClip());
        EXPECT_EQ(clone->getVolume(), 0.3f);
        EXPECT_EQ(clone->getMinDistance(), 3.75f);
        EXPECT_EQ(clone->getMaxDistance(), 77.5f);
        EXPECT_EQ(clone->getPitch(), 1.75f);
        EXPECT_TRUE(clone->getLoop());
        EXPECT_TRUE(clone->getIs2D());
        EXPECT_TRUE(clone->getPlayOnStart());
        EXPECT_FALSE(clone->isOpened());
        clone->onRefresh();
        EXPECT_TRUE(clone->isOpened());
        // Where they act: the clone's own OpenAL source (distances through the integer setter).
        const ALuint name = clone->getSourceName();
        // Were the two names equal, the values read below could be those set on the original.
        ASSERT_NE(name, source.getSourceName());
        ALint reference = 0, farthest = 0, relative = 0;
        ALfloat gain = 0.0f, pitch = 0.0f;
        // Play and one update come before the reading, so the values are those in force during
        // playback.
        clone->play();
        clone->updateSource();
        alGetSourcei(name, AL_REFERENCE_DISTANCE, &reference);
        alGetSourcei(name, AL_MAX_DISTANCE, &farthest);
        alGetSourcei(name, AL_SOURCE_RELATIVE, &relative);
        alGetSourcef(name, AL_GAIN, &gain);
        alGetSourcef(name, AL_PITCH, &pitch);
        // The distances reach OpenAL as whole numbers: 3.75 becomes 3 and 77.5 becomes 77, while
        // the getters above still return the fractions.
        EXPECT_EQ(reference, 3);
        EXPECT_EQ(farthest, 77);
        EXPECT_EQ(relative, AL_TRUE);
        EXPECT_FLOAT_EQ(gain, 0.3f);
        // The pitch heard is the clone's own factor times the global time scale.
        EXPECT_FLOAT_EQ(pitch, 1.75f * GX::Time::timeScale);
        clone->stop();
    }
}
