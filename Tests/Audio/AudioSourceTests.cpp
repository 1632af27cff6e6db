/*
 * Tests the audio source and the sound manager mainly through the state they leave in OpenAL. Most
 * tests write a short clip, open it on a source without an object, which needs no running game,
 * and then query the source or its buffers after play, pause, seek or stop. They cover the choice
 * between whole loading and streaming, decoders and damaged files, the global pause, and the
 * values handed to OpenAL. One test attaches a source to an object to check its tie to the running
 * game, and the last one checks the mono mix without a device.
 */
#include <memory>

#include "AudioTestSupport.h"
#include "Core/GameObject.h"

namespace
{
    using namespace AudioTest;
    using Kind = GX::AudioSource::DecoderKind;

    // The global pause is a static flag, so TearDown resets it; a test that ended while paused
    // would otherwise silence the sources of the next one.
    class AudioSourceTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ASSERT_TRUE(loopback.ready()); }
        void TearDown() override
        {
            GX::SoundManager::paused = false;
            GX::AudioClip::unloadAll();
        }

        // A source without an object (as a preview) on the clip `name` of the case folder.
        std::unique_ptr<GX::AudioSource> sourceFor(const std::string& name, bool is2D = true)
        {
            auto source = std::make_unique<GX::AudioSource>();
            source->setIs2D(is2D);
            // The last argument asks for a log message when the file is missing, so a mistyped
            // name in a test shows up in the log.
            source->setAudioClip(GX::AudioClip::load(folder.folder, name, true));
            return source;
        }

        Loopback loopback;
        CaseFolder folder;
    };

    // Covers both sides of the streaming limit: five seconds still fit one buffer, six go through
    // a queue of four.
    TEST_F(AudioSourceTest, FiveSecondsLoadWholeAndSixSecondsStreamThroughFourBuffers)
    {
        folder.sineClip("five.wav", 5.0);
        folder.sineClip("six.wav", 6.0);
        auto five = sourceFor("five.wav");
        ASSERT_TRUE(five->isOpened());
        EXPECT_FALSE(five->isStreaming());
        ASSERT_EQ(five->getBuffers().size(), 1u);
        five->play();
        EXPECT_TRUE(five->isPlaying());
        // Five seconds of mono at 2 bytes a sample make 441000 bytes.
        EXPECT_EQ(bufferValue(five->getBuffers()[0].name, AL_SIZE), 5 * rate * 2);
        EXPECT_EQ(sourceState(*five), AL_PLAYING);
        EXPECT_EQ(five->getTotalLength(), 5);

        auto six = sourceFor("six.wav");
        ASSERT_TRUE(six->isStreaming());
        ASSERT_EQ(six->getBuffers().size(), 4u);
        six->play();
        // Looping starts at 1, so the AL_FALSE expected below must have been written by the query.
        ALint queued = 0, looping = 1;
        alGetSourcei(six->getSourceName(), AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(six->getSourceName(), AL_LOOPING, &looping);
        EXPECT_EQ(queued, 4);
        EXPECT_EQ(looping, AL_FALSE);
        for (const auto& buffer : six->getBuffers())
        {
            // Four full buffers hold about 2.97 s, less than the clip's six, so none of the first
            // fills is a partial one.
            EXPECT_EQ(bufferValue(buffer.name, AL_SIZE), 65536);
            EXPECT_EQ(buffer.sampleRate, std::uint32_t(rate));
            EXPECT_EQ(buffer.format, std::uint32_t(AL_FORMAT_MONO16));
        }
        six->stop();
        alGetSourcei(six->getSourceName(), AL_BUFFERS_QUEUED, &queued);
        // Stopping has to take the buffers off the queue as well, or a later play would queue them
        // on top of the old ones.
        EXPECT_EQ(queued, 0);
        EXPECT_FALSE(six->isPlaying());
    }

    TEST_F(AudioSourceTest, ExtensionsChooseTheDecoderWhateverTheirCase)
    {
        // The container is named explicitly here, so it doesn't hang on the unusual spelling of
        // the extension.
        folder.sineClip("upper.OGG", 1.0, 1, {"-c:a", "libvorbis", "-f", "ogg"});
        folder.sineClip("tone.mp3", 1.0, 1, {"-c:a", "libmp3lame"});
        folder.sineClip("tone.wav", 1.0);
        const std::vector<std::pair<std::string, Kind>> cases = {
            {"upper.OGG", Kind::OggVorbis}, {"tone.mp3", Kind::Mp3}, {"tone.wav", Kind::Wav}};
        for (const auto& [name, kind] : cases)
        {
            SCOPED_TRACE(name);
            auto source = sourceFor(name);
            EXPECT_TRUE(source->isOpened());
            EXPECT_EQ(source->getDecoderKind(), kind);
            source->play();
            EXPECT_TRUE(source->isPlaying());
            EXPECT_EQ(sourceState(*source), AL_PLAYING);
        }
    }

    TEST_F(AudioSourceTest, OtherExtensionsDamagedAndEmptyFilesPlayNothing)
    {
        // Both files hold intact sound; they are turned down for their extension alone.
        folder.sineClip("tone.oga", 1.0, 1, {"-c:a", "libvorbis"});
        folder.sineClip("tone.flac", 1.0, 1, {"-c:a", "flac"});
        TestAudio::writeFile(folder.root / "empty.wav", "");
        TestAudio::writeFile(folder.root / "empty.ogg", "");
        TestAudio::writeFile(folder.root / "empty.mp3", "");
        for (const std::string name : {"tone.oga", "tone.flac", "empty.wav", "empty.ogg", "empty.mp3"})
        {
            SCOPED_TRACE(name);
            auto source = sourceFor(name);
            // The file was found, so the source counts as opened; nothing can play from it.
            EXPECT_TRUE(source->isOpened());
            EXPECT_TRUE(source->getBuffers().empty());
            // Each of these calls has to cope with a source that has no buffers.
            source->play();
            source->updateSource();
            source->setPlaybackPosition(0);
            EXPECT_FALSE(source->isPlaying());
            // Not compared with one fixed state, since a source that never started and one that
            // was stopped are both fine.
            EXPECT_NE(sourceState(*source), AL_PLAYING);
        }
    }

    TEST_F(AudioSourceTest, DamagedFilesPlayWhatIsReadable)
    {
        FrameTime time(1.0f / 60.0f);
        // A WAV whose data chunk claims 4 GiB and holds one second.
        const std::vector<std::int16_t> second = TestAudio::sine(rate, 1, 1.0);
        // The header announces 4294967280 bytes while 88200 follow, so a reader that trusted it
        // would reserve or wait for far too much.
        std::string huge = TestAudio::wavHeader(1, rate, 1, 16, 0xFFFFFFF0u);
        huge.append(reinterpret_cast<const char*>(second.data()), second.size() * 2);
        TestAudio::writeFile(folder.root / "huge.wav", huge);
        // An Ogg Vorbis file cut in half, and noise named MP3.
        folder.sineClip("cut.ogg", 4.0, 2, {"-c:a", "libvorbis"});
        std::string cut = TestAudio::readFile(folder.root / "cut.ogg");
        // Ends the stream in the middle, with the headers at its start intact, so playback can
        // begin.
        TestAudio::writeFile(folder.root / "cut.ogg", cut.substr(0, cut.size() / 2));
        std::string noise;
        for (int i = 0; i < 100000; ++i)
            noise.push_back(char((i * 7919 + (i >> 3) * 104729) & 0xFF));
        TestAudio::writeFile(folder.root / "noise.mp3", noise);

        // Whatever the header claims, the buffers hold the one second there is.
        auto wav = sourceFor("huge.wav");
        wav->play();
        EXPECT_TRUE(wav->isPlaying());
        ALint bytes = 0;
        // Summed over all buffers, so the check holds whether the clip was loaded whole or split
        // for streaming.
        for (const auto& buffer : wav->getBuffers())
            bytes += bufferValue(buffer.name, AL_SIZE);
        EXPECT_EQ(bytes, rate * 2);

        auto ogg = sourceFor("cut.ogg");
        ogg->play();
        EXPECT_TRUE(ogg->isPlaying());
        EXPECT_EQ(sourceState(*ogg), AL_PLAYING);

        auto mp3 = sourceFor("noise.mp3");
        // Nothing is expected of the noise itself, which may or may not contain something that
        // decodes. It only has to get through half a second of updates.
        mp3->play();
        for (int frame = 0; frame < 30; ++frame)
        {
            loopback.render(rate / 60);
            GX::SoundManager::update();
        }
        wav->stop();
        ogg->stop();
        mp3->stop();
    }

    // A damaged Ogg Vorbis file of the team's fixtures: libogg copied a negative length when it was
    // read after the rewind of the first play.
    TEST_F(AudioSourceTest, TheDamagedOggThatCrashedOnItsFirstPlayLogsItsErrorOnce)
    {
        const fs::path fixture = TestAudio::sharedFixture("damaged-audio/seek-then-read-crash.ogg");
        // The fixture is optional: an empty path means it wasn't found, and the test is skipped
        // instead of failed.
        if (fixture.empty())
            GTEST_SKIP() << "the shared fixture damaged-audio/seek-then-read-crash.ogg is not here";
        fs::copy_file(fixture, folder.root / "damaged.ogg");
        FrameTime time(1.0f / 60.0f);
        LogCapture log(folder.root / "log.txt");
        auto source = sourceFor("damaged.ogg");
        ASSERT_TRUE(source->isOpened());
        // Looping makes the source go back to the start of the file when nothing more comes, which
        // is the rewind and read that matters here.
        source->setLoop(true);
        // Three plays with five updates each offer many chances to fail again, yet the error may
        // be logged only once.
        for (int play = 0; play < 3; ++play)
        {
            source->play();
            for (int frame = 0; frame < 5; ++frame)
            {
                loopback.render(rate / 60);
                GX::SoundManager::update();
            }
        }
        source->stop();
        const std::string error =
            "[" + folder.folder + "damaged.ogg] Error loading audio clip: no sound could be decoded";
        EXPECT_EQ(log.count(GX::Debug::Error, error), 1);
    }

    TEST_F(AudioSourceTest, AMissingClipIsReportedOnlyWhenAsked)
    {
        LogCapture log(folder.root / "log.txt");
        // A missing file gives null in both modes; the last argument decides only whether a
        // warning is logged.
        EXPECT_EQ(GX::AudioClip::load(folder.folder, "gone.wav", false), nullptr);
        EXPECT_TRUE(log.messages.empty());
        EXPECT_EQ(GX::AudioClip::load(folder.folder, "gone.wav", true), nullptr);
        // Has to match the engine's message letter for letter, its grammar included.
        const std::string missing = "[" + folder.folder + "gone.wav] Error loading audio clip: file does not exists";
        EXPECT_EQ(log.count(GX::Debug::Warning, missing), 1);
        EXPECT_EQ(log.fileLines().size(), 1u);
        // A loaded clip is the same object the next time.
        folder.sineClip("here.wav", 0.5);
        GX::AudioClip* clip = GX::AudioClip::load(folder.folder, "here.wav");
        ASSERT_NE(clip, nullptr);
        // Loaded clips are kept and handed out again under the same folder and name, so the
        // pointer is shared and holds until the clips are unloaded.
        EXPECT_EQ(GX::AudioClip::load(folder.folder, "here.wav"), clip);
        EXPECT_EQ(clip->getAssetType(), "AudioClip");
    }

    // Two kinds of pause are kept apart: a source's own, and the global one set by the sound
    // manager. A source sounds only when neither applies.
    TEST_F(AudioSourceTest, PausingTwicePausesOnceAndResumesOnlySourcesNotPausedOnTheirOwn)
    {
        folder.sineClip("a.wav", 2.0);
        auto playing = sourceFor("a.wav");
        auto ownPause = sourceFor("a.wav");
        auto idle = sourceFor("a.wav");
        playing->play();
        ownPause->play();
        ownPause->pause();
        EXPECT_EQ(sourceState(*ownPause), AL_PAUSED);

        GX::SoundManager::setPaused(true);
        EXPECT_TRUE(GX::SoundManager::getPaused());
        EXPECT_EQ(sourceState(*playing), AL_PAUSED);
        // A source that isn't playing is marked by the global pause too, which is why its play
        // call below stays without effect.
        EXPECT_TRUE(idle->isPausedByListener());
        playing->resume();  // not paused on its own: nothing
        // Pauses are not counted: after two calls, the single setPaused(false) further down is
        // enough.
        GX::SoundManager::setPaused(true);
        EXPECT_EQ(sourceState(*playing), AL_PAUSED);

        // Started while paused: stays silent, also when made during the pause.
        idle->play();
        EXPECT_FALSE(idle->isPlaying());
        // Made after the pause began, so it has to learn of the pause when it is created or
        // played.
        auto late = sourceFor("a.wav");
        late->play();
        EXPECT_FALSE(late->isPlaying());
        EXPECT_NE(sourceState(*late), AL_PLAYING);

        GX::SoundManager::setPaused(false);
        EXPECT_EQ(sourceState(*playing), AL_PLAYING);
        EXPECT_EQ(sourceState(*ownPause), AL_PAUSED);
        // A play call made during the pause is dropped, not postponed, so the source stays silent
        // once the pause ends.
        EXPECT_NE(sourceState(*idle), AL_PLAYING);
        EXPECT_FALSE(idle->isPausedByListener());
        ownPause->resume();
        EXPECT_EQ(sourceState(*ownPause), AL_PLAYING);
    }

    TEST_F(AudioSourceTest, SettersGuardAndTruncateDistances)
    {
        GX::AudioSource source;
        // OpenAL receives the distances cut to whole numbers, 0.5 as 0 and 20.9 as 20, while the
        // getter still returns 0.5. The negative volume arrives as 0.
        source.setMinDistance(0.5f);
        source.setMaxDistance(20.9f);
        source.setVolume(-1.0f);
        // Starts at -1, which none of the checks expects, so a query that wrote nothing would be
        // noticed.
        ALfloat reference = -1, maxDistance = -1, gain = -1;
        alGetSourcef(source.getSourceName(), AL_REFERENCE_DISTANCE, &reference);
        alGetSourcef(source.getSourceName(), AL_MAX_DISTANCE, &maxDistance);
        alGetSourcef(source.getSourceName(), AL_GAIN, &gain);
        EXPECT_EQ(reference, 0.0f);
        EXPECT_EQ(maxDistance, 20.0f);
        EXPECT_EQ(source.getMinDistance(), 0.5f);
        EXPECT_EQ(gain, 0.0f);
        // NaN becomes 0. It is unequal even to itself, so a stored NaN could not pass the check
        // below.
        source.setMinDistance(std::nanf(""));
        EXPECT_EQ(source.getMinDistance(), 0.0f);

        // An untouched source shows the defaults, 10 and 1000, as they stand in OpenAL.
        GX::AudioSource fresh;
        alGetSourcef(fresh.getSourceName(), AL_REFERENCE_DISTANCE, &reference);
        alGetSourcef(fresh.getSourceName(), AL_MAX_DISTANCE, &maxDistance);
        EXPECT_EQ(reference, 10.0f);
        EXPECT_EQ(maxDistance, 1000.0f);
    }

    // An ordinary source multiplies its pitch by the global time scale, here 1 x 0.5. One with its
    // own factor uses that instead, so it gives 1 x 1 and later 2 x 1.
    TEST_F(AudioSourceTest, TimeScaleSetsThePitchExceptWithAnOwnFactor)
    {
        FrameTime time(1.0f / 60.0f, 0.5f);
        folder.sineClip("a.wav", 1.0);
        auto scaled = sourceFor("a.wav");
        auto own = sourceFor("a.wav");
        own->setOwnTimeFactor(true, 1.0f);
        scaled->setPitch(1.0f);
        // Pitch is read only after an update, as that is where a changed time scale reaches the
        // sources.
        GX::SoundManager::update();
        ALfloat pitch = 0;
        alGetSourcef(scaled->getSourceName(), AL_PITCH, &pitch);
        EXPECT_FLOAT_EQ(pitch, 0.5f);
        alGetSourcef(own->getSourceName(), AL_PITCH, &pitch);
        EXPECT_FLOAT_EQ(pitch, 1.0f);
        own->setPitch(2.0f);
        GX::SoundManager::update();
        alGetSourcef(own->getSourceName(), AL_PITCH, &pitch);
        EXPECT_FLOAT_EQ(pitch, 2.0f);
    }

    TEST_F(AudioSourceTest, SeekingStaysInsideTheClip)
    {
        folder.sineClip("long.wav", 8.0);
        auto source = sourceFor("long.wav");
        ASSERT_TRUE(source->isStreaming());
        source->play();
        // Seeking while playing has to refill the whole queue from the new place and go on
        // playing, hence the checks for four buffers and the playing state.
        source->setPlaybackPosition(3);
        EXPECT_EQ(source->getPlaybackPosition(), 3.0f);
        ALint queued = 0;
        alGetSourcei(source->getSourceName(), AL_BUFFERS_QUEUED, &queued);
        EXPECT_EQ(queued, 4);
        EXPECT_EQ(sourceState(*source), AL_PLAYING);
        // The end of the clip at 8 and a negative second are both out of range; they are ignored
        // and the position stays at 3.
        source->seekDecoder(8);
        source->seekDecoder(-1);
        EXPECT_EQ(source->getPlaybackPosition(), 3.0f);
        source->stop();
        // Stopping resets the position to 0, and a seek on a stopped source doesn't move it.
        source->setPlaybackPosition(2);
        EXPECT_EQ(source->getPlaybackPosition(), 0.0f);
    }

    // A source on an object keeps its clip closed until the game runs, unlike the sources without
    // an object in the other tests.
    TEST_F(AudioSourceTest, SourcesOnObjectsOpenOnlyWhileTheGameRuns)
    {
        folder.sineClip("a.wav", 1.0);
        GX::Engine& engine = *GX::Engine::getSingleton();
        const bool savedRuntime = engine.isRuntime;
        GX::GameObject* object = engine.createGameObject();
        auto* source = new GX::AudioSource();
        object->addComponent(source);
        // Set before the clip is assigned, because that assignment is the moment a source decides
        // whether to open it.
        engine.isRuntime = false;
        source->setAudioClip(GX::AudioClip::load(folder.folder, "a.wav"));
        EXPECT_FALSE(source->isOpened());
        engine.isRuntime = true;
        source->setPlayOnStart(true);
        // Opens the clip assigned earlier and, with play on start set, begins to play it.
        source->onSceneLoaded();
        EXPECT_TRUE(source->isOpened());
        EXPECT_TRUE(source->isPlaying());
        // Disabling stops the sound, and a later play call on the disabled source is ignored.
        source->setEnabled(false);
        EXPECT_FALSE(source->isPlaying());
        source->play();
        EXPECT_FALSE(source->isPlaying());
        engine.clear();
        engine.isRuntime = savedRuntime;
        // Destroyed sources must leave the manager's list, or the next update would work on
        // dangling pointers.
        EXPECT_TRUE(GX::SoundManager::sources.empty());
    }

    TEST(AudioMixTest, StereoPairsBecomeTheirTruncatedMean)
    {
        // The pair 3 and 0 has the mean 1.5 and becomes 1, and -3 and 0 become -1: both are cut
        // toward zero, where a right shift would give -2. Two samples of 32767 add up to 65534, so
        // the sum needs more than 16 bits.
        const std::vector<std::int16_t> stereo = {32767, 32767, -32768, -32768, 3, 0, -3, 0, 1, -2, 32767, -32768};
        std::vector<std::int16_t> mono(stereo.size() / 2);
        // The count is in frames, which is the size of the mono output and half that of the input.
        GX::AudioSource::mixToMono(stereo.data(), mono.size(), mono.data());
        EXPECT_EQ(mono, (std::vector<std::int16_t> {32767, -32768, 1, -1, 0, 0}));
    }
}
