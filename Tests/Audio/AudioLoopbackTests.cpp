/*
 * Plays generated clips through the engine's audio sources and measures the stereo samples that
 * the loopback renders, so decoding, channel mixing, panning and looping are judged by what is
 * heard. The fixture hands out sources whose channels bypass panning, which lets the output be
 * compared with the clip itself. A test first writes its clip, then loads it, plays it and renders
 * a stretch of sound. Where playback has to advance, it alternates short renders with
 * SoundManager::update, as a running game would. The last test needs no device: it passes single
 * surround frames straight to the mixing function.
 */
#include <cmath>
#include <memory>
#include <zip.h>

#include "AudioTestSupport.h"
#include "Components/Transform.h"
#include "Core/GameObject.h"
#include "GpuTestSetup.h"

namespace
{
    using namespace AudioTest;

    // Root mean square of one channel of interleaved stereo. The offset counts frames, not
    // samples: from = 1000 with channel 1 starts at index 2001 and then takes every second sample.
    // A range that holds no sample gives 0 instead of a division by zero.
    double rms(const std::vector<std::int16_t>& stereo, int channel, std::size_t from = 0)
    {
        double sum = 0;
        std::size_t n = 0;
        for (std::size_t i = from * 2 + std::size_t(channel); i < stereo.size(); i += 2, ++n)
            sum += double(stereo[i]) * stereo[i];
        return n ? std::sqrt(sum / double(n)) : 0;
    }

    // Sources made in a test body are destroyed when the body ends, so they are gone before
    // TearDown unloads the clips they point to. The loopback is a member and outlives both.
    class AudioLoopbackTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ASSERT_TRUE(loopback.ready()); }
        void TearDown() override { GX::AudioClip::unloadAll(); }

        // A 2D source playing the clip with its channels sent straight to the output.
        std::unique_ptr<GX::AudioSource> direct(const std::string& location, const std::string& name)
        {
            auto source = std::make_unique<GX::AudioSource>();
            source->setIs2D(true);
            source->setAudioClip(GX::AudioClip::load(location, name));
            // Without this flag OpenAL Soft may pan or filter a stereo buffer on its way out, and
            // comparing samples with the clip would no longer mean anything.
            alSourcei(source->getSourceName(), AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
            return source;
        }

        Loopback loopback;
        CaseFolder folder;
    };

    TEST_F(AudioLoopbackTest, EveryCodingPlaysTheSineFromDiskAndFromTheArchive)
    {
        // One second in stereo, kept in memory as the reference that each decoded coding is
        // compared with.
        const std::vector<std::int16_t> sine = TestAudio::sine(rate, 2, 1.0);
        const fs::path project = folder.root / "project";
        fs::create_directories(project / "Assets");
        TestAudio::writePcm16(folder.root / "sine.wav", sine, rate, 2);
        const std::vector<TestAudio::Coding> codings = TestAudio::codings();
        std::vector<std::string> names;
        for (const TestAudio::Coding& coding : codings)
        {
            const std::string name = std::string(coding.name) + "." + coding.extension;
            ASSERT_TRUE(TestAudio::ffmpeg(folder.root / "sine.wav", project / "Assets" / name, coding.arguments));
            names.push_back(name);
        }
        // Packed before the first pass, while the Assets folder still has its name; the second
        // pass renames it.
        ASSERT_TRUE(NorvaGpuTest::packFolder((project / "Assets").string(), (project / "Assets.resources").string()));

        const std::string diskFolder = (project / "Assets").string() + "/";
        GX::Engine& engine = *GX::Engine::getSingleton();
        // The engine is a singleton shared by the tests of this program, so the path changed in
        // the second pass has to be put back.
        const std::string savedAssets = engine.assetsPath;
        std::string packedFolder;
        for (const bool packed : {false, true})
        {
            if (packed)
            {
                // With the folder renamed away, the disk path no longer exists and setAssetsPath
                // has to settle on the archive beside it. The assertion below confirms that, so
                // the second pass can't read the loose files by mistake.
                fs::rename(project / "Assets", project / "Unpacked");
                engine.setAssetsPath(diskFolder);
                packedFolder = engine.assetsPath;
                ASSERT_EQ(packedFolder, (project / "Assets.resources").string() + "/");
            }
            for (std::size_t i = 0; i < names.size(); ++i)
            {
                const TestAudio::Coding& coding = codings[i];
                SCOPED_TRACE(names[i] + (packed ? " from the archive" : " from disk"));
                // Both passes use the same file names and differ only in the location given to the
                // clip loader.
                auto source = direct(packed ? packedFolder : diskFolder, names[i]);
                ASSERT_TRUE(source->isOpened());
                source->play();
                ASSERT_TRUE(source->isPlaying());
                // Renders as many frames as the reference holds, starting with the first frame of
                // the clip, so both can be compared sample by sample without alignment.
                const std::vector<std::int16_t> heard = loopback.render(rate);
                // The mix dithers its 16-bit output by one step.
                const TestAudio::Difference difference = TestAudio::difference(heard, sine);
                // Each coding brings its own tolerance, and the added 1.5 and 2 leave room for the
                // dither on top of it.
                EXPECT_LE(difference.rms, coding.maxRms + 1.5);
                EXPECT_LE(difference.maxAbs, coding.maxAbs + 2);
                source->stop();
            }
        }
        // Assigned directly, so the old path returns exactly as it was, without another search for
        // an archive.
        engine.assetsPath = savedAssets;
        // The archive handle sits in the engine's map under the packed path. zip_discard closes it
        // without writing anything back, and the entry is erased afterwards so that no closed
        // handle stays in the map.
        if (zip_t* opened = engine.archives[packedFolder])
            zip_discard(opened);
        engine.archives.erase(packedFolder);
    }

    TEST_F(AudioLoopbackTest, AFloatWavPeakingAtFourPlaysClippedAtFullScale)
    {
        // Stereo, so that the direct channels reach the output unpanned.
        std::vector<float> loud(2 * 4410);
        // Integer division of i by 2 gives both samples of a frame the same moment in time, so
        // left and right are equal.
        for (std::size_t i = 0; i < loud.size(); ++i)
            loud[i] = 4.0f * float(std::sin(2.0 * M_PI * 441.0 * double(i / 2) / rate));
        TestAudio::writeFloat32(folder.root / "loud.wav", loud, rate, 2);
        auto source = direct(folder.folder, "loud.wav");
        source->play();
        const std::vector<std::int16_t> heard = loopback.render(4410);
        // Starting from 0 is enough because the sine swings to both sides of it.
        int top = 0, bottom = 0;
        for (std::int16_t s : heard)
        {
            top = std::max<int>(top, s);
            bottom = std::min<int>(bottom, s);
        }
        // One step below 32767 is accepted, since dither can move a clipped sample.
        EXPECT_GE(top, 32766);
        EXPECT_LE(bottom, -32766);
        // Clipped, not scaled down to the file's peak: most samples sit at full scale.
        int full = 0;
        // A sine of peak 4 is beyond full scale wherever its absolute value exceeds 0.25 of the
        // peak, about 84% of the time. Scaled down to its peak it would touch full scale only
        // around the crests, far below the half asked for here.
        for (std::int16_t s : heard)
            full += std::abs(int(s)) >= 32766;
        EXPECT_GT(full, int(heard.size()) / 2);
    }

    TEST_F(AudioLoopbackTest, AStereoClipOnA3DSourceIsMonoAtItsPlace)
    {
        folder.sineClip("stereo.wav", 1.0, 2);
        GX::Engine& engine = *GX::Engine::getSingleton();
        // The listener's object is never moved, so the source's 5 units along X are also its
        // offset from the ear.
        GX::GameObject* ear = engine.createGameObject();
        ear->addComponent(new GX::AudioListener());
        GX::GameObject* object = engine.createGameObject();
        auto* source = new GX::AudioSource();
        object->addComponent(source);
        object->getTransform()->setPosition(glm::vec3(5.0f, 0.0f, 0.0f));
        source->setMinDistance(1.0f);
        source->setAudioClip(GX::AudioClip::load(folder.folder, "stereo.wav"));
        ASSERT_TRUE(source->isOpened());
        // The engine's record keeps the format of the decoded clip. The OpenAL buffer checked
        // below holds a single channel, so the two differ on purpose for a source in space.
        EXPECT_EQ(source->getBuffers()[0].format, std::uint32_t(AL_FORMAT_STEREO16));
        source->play();
        GX::SoundManager::update();
        const std::uint32_t buffer = source->getBuffers()[0].name;
        EXPECT_EQ(bufferValue(buffer, AL_CHANNELS), 1);
        // One second in mono takes 2 bytes for each frame, half of what the stereo clip would
        // need.
        EXPECT_EQ(bufferValue(buffer, AL_SIZE), rate * 2);
        ALfloat position[3] = {};
        alGetSourcefv(source->getSourceName(), AL_POSITION, position);
        EXPECT_FLOAT_EQ(position[0], 5.0f);
        // Facing +Z with up +Y, +X is on the listener's left.
        const std::vector<std::int16_t> heard = loopback.render(rate / 2);
        // The first 1000 frames are left out, so the start of playback doesn't weigh in the
        // comparison.
        EXPECT_GT(rms(heard, 0, 1000), 2.0 * rms(heard, 1, 1000));
        // Takes the objects and their components away before TearDown unloads the clip.
        engine.clear();
    }

    TEST_F(AudioLoopbackTest, AStereoClipOnA2DSourceStaysStereoAndStaysPut)
    {
        folder.sineClip("stereo.wav", 1.0, 2);
        GX::Engine& engine = *GX::Engine::getSingleton();
        GX::GameObject* object = engine.createGameObject();
        auto* source = new GX::AudioSource();
        object->addComponent(source);
        object->getTransform()->setPosition(glm::vec3(5.0f, 0.0f, 0.0f));
        source->setIs2D(true);
        source->setAudioClip(GX::AudioClip::load(folder.folder, "stereo.wav"));
        source->play();
        // Moved after play, so a source that followed its object would show here as well as one
        // that took its position at the start.
        object->getTransform()->setPosition(glm::vec3(-7.0f, 0.0f, 0.0f));
        GX::SoundManager::update();
        const std::uint32_t buffer = source->getBuffers()[0].name;
        EXPECT_EQ(bufferValue(buffer, AL_CHANNELS), 2);
        // Two channels of 2 bytes each make 4 bytes for each frame, so nothing was mixed down.
        EXPECT_EQ(bufferValue(buffer, AL_SIZE), rate * 4);
        // Filled with ones, so the zero expected below must have come from OpenAL.
        ALfloat position[3] = {1, 1, 1};
        ALint relative = 0;
        alGetSourcefv(source->getSourceName(), AL_POSITION, position);
        alGetSourcei(source->getSourceName(), AL_SOURCE_RELATIVE, &relative);
        EXPECT_EQ(position[0], 0.0f);
        EXPECT_EQ(relative, AL_TRUE);
        // The left channel is the louder one in the clip, and stays so.
        const std::vector<std::int16_t> heard = loopback.render(rate / 2);
        EXPECT_GT(rms(heard, 0, 1000), 1.5 * rms(heard, 1, 1000));
        engine.clear();
    }

    // Checks the moment of the restart as well as the fact: the position jumps back when the
    // decoder is rewound, ahead of the sound that is still queued.
    TEST_F(AudioLoopbackTest, ALoopingStreamedClipRestartsWhenTheDecoderRunsOut)
    {
        FrameTime time(1.0f / 60.0f);
        folder.sineClip("six.wav", 6.0);
        auto source = direct(folder.folder, "six.wav");
        ASSERT_TRUE(source->isStreaming());
        source->setLoop(true);
        source->play();
        float restartedAt = -1.0f;
        float clock = 0.0f;
        // At most 480 frames, or 8 seconds of sound, so a clip that never restarts ends the loop
        // with restartedAt still negative and fails the assertion.
        for (int frame = 0; frame < 60 * 8 && restartedAt < 0.0f; ++frame)
        {
            loopback.render(rate / 60);
            clock += 1.0f / 60.0f;
            // Read right before the update, after the render, so a drop in the position can only
            // come from the update itself.
            const float before = source->getPlaybackPosition();
            GX::SoundManager::update();
            if (source->getPlaybackPosition() < before)
                restartedAt = clock;
        }
        // Buffers of 0.74 s: the tenth fill, after six have played (4.46 s), finds the decoder
        // dry, while more than a second of the clip is still queued.
        ASSERT_GT(restartedAt, 0.0f);
        // A buffer holds 65536 / 2 = 32768 mono samples, or 0.743 s at 44100 Hz, and six of them
        // last 4.46 s. Four buffers are filled at play and one after each that finishes, so the
        // sixth finish asks for the tenth fill. The clip's 264600 samples only reach into the
        // ninth.
        EXPECT_NEAR(restartedAt, 6.0f * 65536.0f / 2.0f / rate, 0.1f);
        EXPECT_TRUE(source->isPlaying());
        EXPECT_EQ(sourceState(*source), AL_PLAYING);
        ALint queued = 0;
        alGetSourcei(source->getSourceName(), AL_BUFFERS_QUEUED, &queued);
        // The restart has to refill the freed buffer too, or the queue would shrink with each pass
        // through the clip.
        EXPECT_EQ(queued, 4);
    }

    TEST_F(AudioLoopbackTest, AShortClipEndsAndStopsWithoutLoop)
    {
        FrameTime time(1.0f / 60.0f);
        folder.sineClip("short.wav", 0.1);
        auto source = direct(folder.folder, "short.wav");
        source->play();
        // The clip lasts six of these frames; the remaining fourteen give the update time to
        // notice the end.
        for (int frame = 0; frame < 20; ++frame)
        {
            loopback.render(rate / 60);
            GX::SoundManager::update();
        }
        EXPECT_FALSE(source->isPlaying());
        EXPECT_EQ(source->getPlaybackPosition(), 0.0f);
    }
    TEST_F(AudioLoopbackTest, ASixChannelClipOfOneSecondPlaysOneSecondOnTwo)
    {
        // 5.1 (FL FR FC LFE BL BR): a tone in front right alone, a louder low one in the LFE.
        std::vector<std::int16_t> six(std::size_t(rate) * 6);
        for (std::size_t i = 0; i < std::size_t(rate); ++i)
        {
            // Index 1 is front right and index 3 the LFE; the other four channels stay at zero.
            six[i * 6 + 1] = std::int16_t(std::lrint(12000.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / rate)));
            six[i * 6 + 3] = std::int16_t(std::lrint(20000.0 * std::sin(2.0 * M_PI * 97.0 * double(i) / rate)));
        }
        TestAudio::writePcm16(folder.root / "six.wav", six, rate, 6);
        ASSERT_TRUE(TestAudio::ffmpeg(folder.root / "six.wav", folder.root / "surround.wav",
                                      {"-c:a", "pcm_s16le", "-channel_layout", "5.1"}));
        // Vorbis stores the channels of 5.1 in another order than WAV does, with the centre
        // second. The same expected result for both files therefore also covers the reordering.
        ASSERT_TRUE(TestAudio::ffmpeg(folder.root / "six.wav", folder.root / "surround.ogg",
                                      {"-c:a", "libvorbis", "-channel_layout", "5.1", "-q:a", "6"}));
        for (const std::string name : {"surround.wav", "surround.ogg"})
        {
            SCOPED_TRACE(name);
            auto source = direct(folder.folder, name);
            ASSERT_TRUE(source->isOpened());
            source->play();
            ASSERT_TRUE(source->isPlaying());
            const std::uint32_t buffer = source->getBuffers()[0].name;
            EXPECT_EQ(bufferValue(buffer, AL_CHANNELS), 2);
            // One second of stereo frames (the Vorbis coder may round up to its block).
            EXPECT_GE(bufferValue(buffer, AL_SIZE), rate * 4);
            EXPECT_LE(bufferValue(buffer, AL_SIZE), (rate + 2048) * 4);
            // Half a second more than the clip lasts, so that there is something to measure after
            // its end.
            const std::vector<std::int16_t> heard = loopback.render(rate * 3 / 2);
            const std::vector<std::int16_t> second(heard.begin(), heard.begin() + rate * 2);
            // The front right tone on the right at 1 / (1 + 2 x 0.707) of its level, nothing on the left.
            const double expected = 12000.0 / std::sqrt(2.0) / (1.0 + 2.0 * 0.70710678);
            EXPECT_NEAR(rms(second, 1), expected, expected * 0.1);
            // The LFE tone is the louder one in the file, so even a small share of it in the mix
            // would lift the left channel over this limit.
            EXPECT_LT(rms(second, 0), 150.0);
            // Silence after the second (no channel read as a frame of its own).
            const std::vector<std::int16_t> after(heard.begin() + (rate + 2048) * 2, heard.end());
            EXPECT_LT(rms(after, 0) + rms(after, 1), 4.0);
            source->stop();
        }
    }

    TEST(AudioMixTest, SurroundFramesMixToStereoByPosition)
    {
        struct Case
        {
            std::uint32_t channels;
            std::vector<std::int16_t> frame;
            std::int16_t left, right;
        };
        const float h = 0.70710678f;
        // Divides by the sum of the weights that reach one side, which keeps a frame with all
        // channels at full scale within 16 bits.
        const auto level = [](float value, float sum) { return std::int16_t(std::lrint(value / sum)); };
        const float five = 1.0f + 2.0f * h;
        // Worked for the first case: left is (1000 + 0.707 x 3000) / 1.707 = 1828, and right is
        // (-2000 + 2121) / 1.707 = 71. In the 6.1 case the back centre is at index 4, and 2000 /
        // 2.914 gives 686 on both sides.
        const std::vector<Case> cases = {
            // Three: FL FR FC.
            {3, {1000, -2000, 3000}, level(1000 + h * 3000, 1 + h), level(-2000 + h * 3000, 1 + h)},
            // Four: FL FR BL BR.
            {4, {0, 0, 1000, 0}, level(h * 1000, 1 + h), 0},
            // 5.1: FL FR FC LFE BL BR; the LFE is dropped.
            {6, {0, 0, 0, 30000, 0, 0}, 0, 0},
            {6, {1000, 0, 0, 0, 0, -3000}, level(1000, five), level(-3000 * h, five)},
            {6, {32767, 32767, 32767, 32767, 32767, 32767}, 32767, 32767},
            // 6.1: the back centre on both sides at half.
            {7, {0, 0, 0, 0, 4000, 0, 0}, level(2000, 1 + 2 * h + 0.5f), level(2000, 1 + 2 * h + 0.5f)},
            // 7.1: FL FR FC LFE BL BR SL SR.
            {8, {0, 0, 0, 0, 0, 0, 0, 1000}, 0, level(h * 1000, 1 + 3 * h)},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.channels);
            std::int16_t out[2] = {1, 1};
            GX::AudioSource::mixToStereo(c.frame.data(), 1, c.channels, out);
            // One step of tolerance allows the mixer to round differently from lrint.
            EXPECT_NEAR(out[0], c.left, 1);
            EXPECT_NEAR(out[1], c.right, 1);
        }
    }
}
