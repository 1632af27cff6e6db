/*
 * Checks the video player while playback is disabled: clips load, but opening fails, playing has
 * no effect, and a single warning is logged per process. That warning flag outlives a test, so the
 * first test reads it beforehand and holds in whatever order the tests run. The log capture starts
 * empty each time and counts just the messages of its own test.
 */
#include <memory>

#include "Audio/VideoClip.h"
#include "Audio/VideoPlayer.h"
#include "AudioTestSupport.h"

namespace
{
    using namespace AudioTest;

    TEST(VideoPlayerTest, TheWarningComesOncePerProcessHoweverManyPlayersClipsAndCalls)
    {
        CaseFolder folder;
        // Plain text is enough, since loading is expected to succeed without valid video data.
        TestAudio::writeFile(folder.root / "a.mp4", "not really a video");
        TestAudio::writeFile(folder.root / "b.mp4", "nor this");
        LogCapture log(folder.root / "log.txt");
        // Must be read before any player is used. If an earlier test already set off the warning,
        // none is expected here, otherwise exactly one.
        const bool warnedBefore = GX::VideoPlayer::hasWarned();

        GX::VideoClip* a = GX::VideoClip::load(folder.folder, "a.mp4");
        GX::VideoClip* b = GX::VideoClip::load(folder.folder, "b.mp4");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->getAssetType(), "VideoClip");
        std::vector<std::unique_ptr<GX::Component>> players;
        for (int i = 0; i < 3; ++i)
        {
            auto* player = new GX::VideoPlayer();
            // Owned from here on, while the raw pointer stays valid as the vector grows, because
            // only the owning pointers move.
            players.emplace_back(player);
            // Rounds 0 and 2 use b and round 1 uses a, so the warning is shown not to repeat for
            // another clip.
            player->setVideoClip(i % 2 ? a : b);
            EXPECT_FALSE(player->open());
            player->play();
            player->play();
            players.emplace_back(player->onClone());
            EXPECT_FALSE(player->isPlaying());
        }
        EXPECT_TRUE(GX::VideoPlayer::hasWarned());
        EXPECT_EQ(log.count(GX::Debug::Warning, GX::VideoPlayer::disabledWarning), warnedBefore ? 0 : 1);
        GX::VideoClip::unloadAll();
    }

    TEST(VideoPlayerTest, AMissingClipIsReportedAndStopChangesNothingVisible)
    {
        CaseFolder folder;
        LogCapture log(folder.root / "log.txt");
        // Both loads fail, but the count of 1 below shows that passing false keeps the first one
        // quiet.
        EXPECT_EQ(GX::VideoClip::load(folder.folder, "none.mp4", false), nullptr);
        EXPECT_EQ(GX::VideoClip::load(folder.folder, "none.mp4"), nullptr);
        const std::string missing = "[" + folder.folder + "none.mp4] Error loading video clip: file does not exists";
        EXPECT_EQ(log.count(GX::Debug::Warning, missing), 1);

        GX::VideoPlayer player;
        player.setLoop(true);
        player.setPlayOnStart(true);
        // Stopping a player that was never started must leave it idle, with its loop setting kept.
        player.stop();
        EXPECT_FALSE(player.isPlaying());
        EXPECT_FALSE(player.isRunning());
        EXPECT_EQ(player.getPlaybackPosition(), 0);
        EXPECT_TRUE(player.getLoop());
        EXPECT_EQ(player.getOutputTexture(), nullptr);
        // No clip set: no warning.
        player.setVideoClip(nullptr);
        EXPECT_EQ(log.count(GX::Debug::Warning, GX::VideoPlayer::disabledWarning), 0);
    }
}
