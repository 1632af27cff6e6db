/*
 * Tests starting and stopping the sound manager, its failure without a device, and how audio
 * listeners register with it and reach OpenAL. The fixture's tests go through SoundManager::init,
 * while the listener tests that need a context use a loopback device instead. Device, context and
 * active listener are static members of the manager, and the assets path lives in the engine
 * singleton, so each test has to leave them as the next one expects. Results are checked both on
 * those members and by querying OpenAL itself.
 */
#include <cstdlib>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "AudioTestSupport.h"
#include "Components/Transform.h"
#include "Core/GameObject.h"

namespace
{
    using namespace AudioTest;

    class SoundManagerTest : public ::testing::Test
    {
    protected:
        // The case folder is a member and so already exists here. The engine singleton outlives
        // the test, hence the saved path.
        void SetUp() override
        {
            savedAssets = GX::Engine::getSingleton()->assetsPath;
            GX::Engine::getSingleton()->assetsPath = folder.folder;
        }
        void TearDown() override
        {
            // Also runs after a test that has already shut the manager down, so shutdown has to
            // tolerate a second call.
            GX::SoundManager::shutdown();
            GX::Engine::getSingleton()->assetsPath = savedAssets;
        }

        CaseFolder folder;
        std::string savedAssets;
    };

    TEST_F(SoundManagerTest, InitLogsEveryStepInOrderOnTheNullBackend)
    {
        // Created before init so that the very first message is caught. The listener too comes
        // first: its volume is set while no context exists, and init is expected to apply it.
        LogCapture log(folder.root / "log.txt");
        GX::AudioListener listener;
        listener.setVolume(0.5f);
        ASSERT_TRUE(GX::SoundManager::init());
        EXPECT_NE(GX::SoundManager::device, nullptr);
        EXPECT_NE(GX::SoundManager::context, nullptr);

        // Compared line by line, device name included, so the test depends on the backend offering
        // exactly this one device. The volume appears with six decimals. There are 19 lines in the
        // file and 18 messages heard by the listeners.
        const std::vector<std::string> expected = {
            "Initializing SoundManager...", "Checking for ALC enumeration extension...",
            "ALC_ENUMERATION_EXT is supported", "Retrieving sound devices...", "Available sound devices:",
            "-- OpenAL Soft", "Using default sound device: OpenAL Soft", "Opening sound device...",
            "Sound device opened successfully", "Creating sound context...", "Sound context created successfully",
            "Making context current...", "Context made current", "Setting listener properties...",
            "Setting listener volume...", "Listener volume set to: 0.500000", "Setting distance model...",
            "Distance model set to AL_LINEAR_DISTANCE", "SoundManager initialized successfully"};
        EXPECT_EQ(log.fileLines(), expected);
        EXPECT_EQ(log.count(GX::Debug::Warning, "Initializing SoundManager..."), 1);
        EXPECT_EQ(log.count(GX::Debug::Info, "Context made current"), 1);
        // The success line is of its own type, which no listener hears.
        EXPECT_EQ(log.messages.size(), expected.size() - 1);

        ALfloat gain = 0;
        alGetListenerf(AL_GAIN, &gain);
        EXPECT_FLOAT_EQ(gain, 0.5f);
        EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_LINEAR_DISTANCE);
        // Three floats for the facing direction, then three for up: index 2 is the z of facing and
        // index 4 the y of up. The values match OpenAL's defaults, as no update has posed the
        // listener yet.
        ALfloat orientation[6] = {};
        alGetListenerfv(AL_ORIENTATION, orientation);
        EXPECT_FLOAT_EQ(orientation[2], -1.0f);
        EXPECT_FLOAT_EQ(orientation[4], 1.0f);

        // Called here rather than left to TearDown so that the cleared pointers and the missing
        // current context can be checked.
        GX::SoundManager::shutdown();
        EXPECT_EQ(GX::SoundManager::device, nullptr);
        EXPECT_EQ(GX::SoundManager::context, nullptr);
        EXPECT_EQ(alcGetCurrentContext(), nullptr);
    }

    TEST_F(SoundManagerTest, AnEmptyAssetsPathEndsWithAWarning)
    {
        // Undoes what SetUp assigned. Init still succeeds with an empty path; the warning is
        // merely its last line. The log goes to the case folder, which does not depend on the
        // assets path.
        GX::Engine::getSingleton()->assetsPath.clear();
        LogCapture log(folder.root / "log.txt");
        EXPECT_TRUE(GX::SoundManager::init());
        EXPECT_EQ(log.fileLines().back(), "Warning: Engine assets path is empty");
        EXPECT_EQ(log.count(GX::Debug::Warning, "Warning: Engine assets path is empty"), 1);
    }

    TEST_F(SoundManagerTest, WithoutADeviceTheFailingStepIsLoggedAndSourcesStaySilent)
    {
        // The threadsafe style starts the test program again for the child instead of only
        // forking, so no OpenAL state from earlier tests carries over. The child runs SetUp as
        // well, and its different process id gives it a folder of its own. Failures inside the
        // child are passed back through its exit code: 0 means that init failed with the expected
        // message, the device stayed null and the source calls returned.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // A fresh process, so that OpenAL reads the driver list anew.
        EXPECT_EXIT(
            {
                setenv("ALSOFT_DRIVERS", "none", 1);
                LogCapture log(folder.root / "none.txt");
                const bool opened = GX::SoundManager::init();
                const std::vector<std::string> lines = log.fileLines();
                const bool failed = !opened && !lines.empty() &&
                                    lines.back() == "Error: Failed to open default sound device" &&
                                    log.count(GX::Debug::Error, "Error: Failed to open default sound device") == 1;
                // Sources work on without a context.
                GX::AudioSource source;
                source.setVolume(0.5f);
                source.play();
                source.updateSource();
                const int code = failed && GX::SoundManager::device == nullptr ? 0 : 1;
                // The exit skips the fixture's end: the child's own folder goes here.
                std::error_code ec;
                std::filesystem::remove_all(folder.root, ec);
                std::exit(code);
            },
            ::testing::ExitedWithCode(0), "");
    }

    // Construction makes a listener active, and cloning counts as construction. Destroying an
    // inactive one changes nothing, as with the first here. Destroying the active one leaves null
    // and does not fall back to an older listener: when the clone goes, the second is still alive
    // but does not become active again.
    TEST(AudioListenerTest, TheLastConstructedIsActiveAndOnlyItsDestructionLeavesNone)
    {
        auto first = std::make_unique<GX::AudioListener>();
        EXPECT_EQ(GX::SoundManager::listener, first.get());
        auto second = std::make_unique<GX::AudioListener>();
        EXPECT_EQ(GX::SoundManager::listener, second.get());
        first.reset();
        EXPECT_EQ(GX::SoundManager::listener, second.get());
        std::unique_ptr<GX::Component> clone(second->onClone());
        EXPECT_EQ(GX::SoundManager::listener, clone.get());
        clone.reset();
        EXPECT_EQ(GX::SoundManager::listener, nullptr);
        second.reset();
        EXPECT_EQ(GX::SoundManager::listener, nullptr);
    }

    TEST(AudioListenerTest, VolumeGuardsBadValuesAndClonesKeepIt)
    {
        Loopback loopback;
        ASSERT_TRUE(loopback.ready());
        GX::AudioListener listener;
        // A negative volume is stored as 0.
        listener.setVolume(-3.0f);
        EXPECT_EQ(listener.getVolume(), 0.0f);
        listener.setVolume(0.25f);
        // Disabled before cloning so that the copy can be seen to take over the flag as well as
        // the volume. The gain in OpenAL is still 0.25 afterwards.
        listener.setEnabled(false);
        std::unique_ptr<GX::AudioListener> copy(static_cast<GX::AudioListener*>(listener.onClone()));
        EXPECT_EQ(copy->getVolume(), 0.25f);
        EXPECT_FALSE(copy->getEnabled());
        ALfloat gain = 0;
        alGetListenerf(AL_GAIN, &gain);
        EXPECT_FLOAT_EQ(gain, 0.25f);
    }

    TEST(AudioStepTest, TheListenerFollowsItsObjectFacingPlusZ)
    {
        Loopback loopback;
        ASSERT_TRUE(loopback.ready());
        GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
        // Not deleted here: the object takes it over, and clearing the engine below destroys it,
        // as the null active listener then shows.
        auto* listener = new GX::AudioListener();
        object->addComponent(listener);
        // Three different coordinates, so that swapped axes would show.
        object->getTransform()->setPosition(glm::vec3(1.0f, 2.0f, 3.0f));
        object->getTransform()->setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f)));

        // Moving the transform alone does not reach OpenAL; update copies the pose of the active
        // listener.
        GX::SoundManager::update();
        ALfloat position[3] = {};
        ALfloat orientation[6] = {};
        alGetListenerfv(AL_POSITION, position);
        alGetListenerfv(AL_ORIENTATION, orientation);
        EXPECT_FLOAT_EQ(position[0], 1.0f);
        EXPECT_FLOAT_EQ(position[1], 2.0f);
        EXPECT_FLOAT_EQ(position[2], 3.0f);
        // at = R (0, 0, 1) = (1, 0, 0); up = R (0, 1, 0) = (0, 1, 0).
        EXPECT_NEAR(orientation[0], 1.0f, 1e-6);
        // A tolerance is used because a quarter turn in floating point does not give exact zeros
        // and ones.
        EXPECT_NEAR(orientation[2], 0.0f, 1e-6);
        EXPECT_NEAR(orientation[4], 1.0f, 1e-6);

        GX::Engine::getSingleton()->clear();
        EXPECT_EQ(GX::SoundManager::listener, nullptr);
        // Without a listener the pose stays.
        GX::SoundManager::update();
        alGetListenerfv(AL_POSITION, position);
        EXPECT_FLOAT_EQ(position[0], 1.0f);
    }
}
