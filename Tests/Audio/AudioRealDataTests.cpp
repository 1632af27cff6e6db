/*
 * Runs sound files installed on the system through the engine's decoders and compares their length
 * with what ffprobe counts. Each file is copied into the case folder under an extension the engine
 * knows, loaded, played briefly and stopped. Its frames are then counted by draining the decoder
 * through the source's own fill function, which checks both the length the source announces and
 * the amount it delivers.
 */
#include <memory>

#include "AudioTestSupport.h"

namespace
{
    using namespace AudioTest;

    // The samples the source decodes from its clip, counted through its own fills.
    std::uint64_t samplesPlayed(GX::AudioSource& source)
    {
        std::uint64_t bytes = 0;
        // One buffer is filled again and again, since only the byte counts matter. The source has
        // to have a buffer and must be stopped, because OpenAL refuses new data for a buffer that
        // is still attached to a source.
        const std::uint32_t buffer = source.getBuffers().front().name;
        for (;;)
        {
            const long long filled = source.fillBuffer(buffer, GX::AudioSource::streamBufferBytes);
            // Zero or a negative result ends the count, so a decoder that fails part way shows up
            // as too few samples.
            if (filled <= 0)
                break;
            bytes += std::uint64_t(filled);
        }
        // Samples are 16 bits wide and the channels are counted together; the caller divides by
        // the channel count to get frames.
        return bytes / 2;
    }

    TEST(AudioRealDataTest, DebianSoundsPlayWithTheFrameCountsFfprobeReports)
    {
        Loopback loopback;
        ASSERT_TRUE(loopback.ready());
        CaseFolder folder;
        std::vector<fs::path> files;
        for (const char* dir : {"/usr/share/sounds/alsa", "/usr/share/sounds/freedesktop/stereo"})
            if (fs::is_directory(dir))
                for (const auto& entry : fs::directory_iterator(dir))
                    files.push_back(entry.path());
        if (files.empty())
            GTEST_SKIP() << "alsa-utils and sound-theme-freedesktop are not installed";
        // Directory order is unspecified; sorting makes the files run in the same order each time.
        std::sort(files.begin(), files.end());
        int checked = 0;
        for (const fs::path& file : files)
        {
            // The theme's ".oga" files are Ogg Vorbis; the engine knows them as ".ogg".
            std::string name = file.filename().string();
            if (file.extension() == ".oga")
                name = file.stem().string() + ".ogg";
            else if (file.extension() != ".wav")
                continue;
            SCOPED_TRACE(name);
            fs::copy_file(file, folder.root / name, fs::copy_options::overwrite_existing);
            const long long expected = TestAudio::ffprobeFrames(file);
            ASSERT_GT(expected, 0);

            GX::AudioSource source;
            source.setIs2D(true);
            source.setAudioClip(GX::AudioClip::load(folder.folder, name));
            ASSERT_TRUE(source.isOpened());
            ASSERT_FALSE(source.getBuffers().empty());
            EXPECT_EQ(source.getTotalFrames(), std::uint64_t(expected));
            source.play();
            EXPECT_TRUE(source.isPlaying());
            // Play has already taken data from the decoder. Stopping first lets the count below
            // begin at the first frame and frees the buffer for refilling.
            source.stop();
            // A stereo file of 48000 frames yields 192000 bytes, so 96000 samples, which halved
            // are the 48000 frames expected.
            const std::uint64_t channels = source.getBuffers().front().format == AL_FORMAT_MONO16 ? 1 : 2;
            EXPECT_EQ(samplesPlayed(source) / channels, std::uint64_t(expected));
            ++checked;
        }
        // Keeps the test from passing when nearly all files were skipped for their extension.
        EXPECT_GE(checked, 40);
        GX::AudioClip::unloadAll();
    }
}
