/*
 * Runs each decoder through audiodecode::open on clips held in memory and compares the samples
 * with the signal they were made from. The suite writes one second of sine as a WAV; the tests
 * have ffmpeg re-encode it or build damaged bytes by hand, load the result into a MemoryInput and
 * decode it. Beyond plain decoding they check seeking, rewinding, clamping, refused input and
 * truncated data. For Ogg Vorbis, libvorbisfile used directly serves as the reference after a
 * seek. Tests that encode need the ffmpeg program on the path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unistd.h>

#include "LibraryVorbis.h"
#include "TestAudio.h"

namespace
{
    namespace fs = std::filesystem;
    using audiodecode::Codec;

    constexpr int rate = 44100;

    // The folder and the source clip are static: they are made once and shared by the tests, which
    // should therefore write under file names of their own and leave source.wav as it is.
    class AudioDecodeTest : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            // The process id keeps test processes running at the same time out of each other's
            // folder. A folder left by an earlier process with the same id is removed before use.
            folder = fs::temp_directory_path() / ("norva-audiodecode-" + std::to_string(getpid()));
            fs::remove_all(folder);
            // One second of stereo: 44100 frames, 88200 samples.
            source = TestAudio::sine(rate, 2, 1.0);
            TestAudio::writePcm16(folder / "source.wav", source, rate, 2);
        }
        static void TearDownTestSuite() { fs::remove_all(folder); }

        // Gives back the MemoryInput rather than an Input, because an Input points at the
        // MemoryInput it came from. Callers keep the result in a named variable that lives as long
        // as the decoder.
        static TestAudio::MemoryInput fromFile(const fs::path& path)
        {
            TestAudio::MemoryInput memory;
            memory.bytes = TestAudio::readFile(path);
            return memory;
        }

        static fs::path folder;
        static std::vector<std::int16_t> source;
    };
    fs::path AudioDecodeTest::folder;
    std::vector<std::int16_t> AudioDecodeTest::source;

    // Takes each coding through one encode, a full decode and one seek. The tolerances come from
    // the table in TestAudio::codings().
    TEST_F(AudioDecodeTest, EveryCodingDecodesTheSineWithinItsTolerance)
    {
        for (const TestAudio::Coding& coding : TestAudio::codings())
        {
            SCOPED_TRACE(coding.name);
            // The extension does double duty: ffmpeg picks the container from it, and codecOf
            // picks the decoder to open.
            const fs::path file = folder / (std::string(coding.name) + "." + coding.extension);
            ASSERT_TRUE(TestAudio::ffmpeg(folder / "source.wav", file, coding.arguments));
            TestAudio::MemoryInput memory = fromFile(file);
            auto decoder = audiodecode::open(TestAudio::codecOf(coding.extension), memory.input());
            ASSERT_NE(decoder, nullptr);
            EXPECT_EQ(decoder->sampleRate(), std::uint32_t(rate));
            EXPECT_EQ(decoder->channels(), 2u);
            // Block codings round up to whole blocks; the others are exact.
            EXPECT_GE(decoder->totalFrames(), std::uint64_t(rate));
            // The slack of 2048 frames leaves room for the padding in a last block, so up to 46148
            // frames are accepted for the 44100 encoded.
            EXPECT_LE(decoder->totalFrames(), std::uint64_t(rate + 2048));

            const std::vector<std::int16_t> decoded = TestAudio::decodeAll(*decoder, 1000);
            EXPECT_EQ(decoded.size() / 2, decoder->totalFrames());
            // difference() looks only at the shorter of its two inputs, so without this check a
            // decoder that stopped early could still pass.
            ASSERT_GE(decoded.size(), source.size());
            const TestAudio::Difference whole = TestAudio::difference(decoded, source);
            EXPECT_LE(whole.rms, coding.maxRms);
            EXPECT_LE(whole.maxAbs, coding.maxAbs);

            // Seeking lands on the same samples as reading through.
            ASSERT_TRUE(decoder->seekToFrame(22050));
            // 4410 stereo frames, a tenth of a second, read from the middle of the clip.
            std::vector<std::int16_t> after(2 * 4410);
            ASSERT_EQ(decoder->read(after.data(), 4410), 4410u);
            // Frames become sample indices by doubling: frame 22050 starts at sample 44100, and
            // the range ends before sample 52920.
            const std::vector<std::int16_t> expected(source.begin() + 2 * 22050, source.begin() + 2 * (22050 + 4410));
            // The extra 1 loosens even the exact codings slightly here: pcm_s16le, with a limit of
            // 0 above, may differ by an rms of 1.
            EXPECT_LE(TestAudio::difference(after, expected).rms, coding.maxRms + 1);
        }
    }

    TEST_F(AudioDecodeTest, FloatDataIsClampedToFullScale)
    {
        std::vector<float> loud(2000);
        // The values run 4, 4, -4, -4 and repeat, so index 5 (5 % 4 = 1) is positive and index 6
        // (6 % 4 = 2) is negative. Both signs lie well beyond full scale.
        for (std::size_t i = 0; i < loud.size(); ++i)
            loud[i] = (i % 4 < 2) ? 4.0f : -4.0f;
        // One value inside the range shows that ordinary samples are scaled and rounded, not just
        // clamped: 0.5 * 32767 = 16383.5, which rounds to 16384.
        loud[0] = 0.5f;
        TestAudio::writeFloat32(folder / "loud.wav", loud, rate, 1);
        TestAudio::MemoryInput memory = fromFile(folder / "loud.wav");
        auto decoder = audiodecode::open(Codec::Wav, memory.input());
        ASSERT_NE(decoder, nullptr);
        const std::vector<std::int16_t> decoded = TestAudio::decodeAll(*decoder);
        ASSERT_EQ(decoded.size(), loud.size());
        EXPECT_EQ(decoded[0], 16384);
        // The negative limit is -32767, not -32768, because both signs are scaled by 32767.
        EXPECT_EQ(decoded[2], -32767);
        EXPECT_EQ(decoded[5], 32767);
        EXPECT_EQ(decoded[6], -32767);
    }

    TEST_F(AudioDecodeTest, EmptyAndForeignInputOpenNothing)
    {
        // With no bytes at all, each codec has to answer with a null decoder instead of one that
        // reads nothing.
        for (Codec codec : {Codec::OggVorbis, Codec::Wav, Codec::Mp3})
        {
            TestAudio::MemoryInput empty;
            EXPECT_EQ(audiodecode::open(codec, empty.input()), nullptr);
        }
        // FLAC data is no WAV, even though libsndfile reads it.
        ASSERT_TRUE(TestAudio::ffmpeg(folder / "source.wav", folder / "source.flac", {"-c:a", "flac"}));
        TestAudio::MemoryInput flac = fromFile(folder / "source.flac");
        EXPECT_EQ(audiodecode::open(Codec::Wav, flac.input()), nullptr);
        TestAudio::MemoryInput flacAsOgg = fromFile(folder / "source.flac");
        EXPECT_EQ(audiodecode::open(Codec::OggVorbis, flacAsOgg.input()), nullptr);
    }

    TEST_F(AudioDecodeTest, AWavCodingOutsideTheListYieldsNothing)
    {
        // G.721 ADPCM in a RIFF WAV: libsndfile reads it, this decoder does not take it.
        TestAudio::MemoryInput g721;
        // 4000 bytes at 4 bits a sample make 8000 mono samples, which is the size of the read
        // below.
        std::string bytes = TestAudio::wavHeader(0x40, 8000, 1, 4, 4000);
        bytes.append(4000, char(0x11));
        g721.bytes = bytes;
        auto decoder = audiodecode::open(Codec::Wav, g721.input());
        // Either outcome is accepted: no decoder, or one that reads 0 frames. Whether this opens
        // at all depends on libsndfile.
        if (decoder)
        {
            std::vector<std::int16_t> out(8000);
            EXPECT_EQ(decoder->read(out.data(), 8000), 0u);
        }
    }

    TEST_F(AudioDecodeTest, DamagedFilesDecodeWhatIsReadable)
    {
        // A truncated Ogg Vorbis stream (its headers whole): its first half plays.
        const std::vector<std::int16_t> longer = TestAudio::sine(rate, 2, 4.0);
        TestAudio::writePcm16(folder / "longer.wav", longer, rate, 2);
        ASSERT_TRUE(TestAudio::ffmpeg(folder / "longer.wav", folder / "cut.ogg", {"-c:a", "libvorbis"}));
        TestAudio::MemoryInput ogg = fromFile(folder / "cut.ogg");
        // Cuts the compressed bytes in half. The headers stand at the front of the stream and so
        // survive the cut.
        ogg.bytes.resize(ogg.bytes.size() / 2);
        auto vorbis = audiodecode::open(Codec::OggVorbis, ogg.input());
        ASSERT_NE(vorbis, nullptr);
        const std::vector<std::int16_t> oggSamples = TestAudio::decodeAll(*vorbis);
        // Half the bytes need not be exactly half the audio, so the bounds are wide: of 352800
        // samples, more than 88200 and fewer than all must come out.
        EXPECT_GT(oggSamples.size(), longer.size() / 4);
        EXPECT_LT(oggSamples.size(), longer.size());
        // What does play must be as close to the signal as an intact Vorbis file, whose rms limit
        // in codings() is also 600.
        EXPECT_LE(TestAudio::difference(oggSamples, longer).rms, 600);

        // Noise named MP3: whatever it gives, nothing breaks.
        TestAudio::MemoryInput noise;
        // The fixed seed gives the same noise in each run, so a failure can be repeated.
        std::mt19937 random(7);
        for (int i = 0; i < 200000; ++i)
            noise.bytes.push_back(char(random() & 0xFF));
        if (auto mp3 = audiodecode::open(Codec::Mp3, noise.input()))
        {
            const std::vector<std::int16_t> noiseSamples = TestAudio::decodeAll(*mp3);
            // An MP3 frame holds at most 1152 samples per channel. Allowing one such frame for
            // each input byte gives a generous ceiling that still catches a decoder producing
            // output without end.
            EXPECT_LE(noiseSamples.size() / mp3->channels(), std::uint64_t(200000) * 1152);
        }

        // A WAV whose data chunk claims 4 GiB holds one second: that second plays.
        TestAudio::MemoryInput huge;
        // The RIFF size in this header is 36 more than the claimed data size and wraps in 32 bits
        // to 20, so neither size field matches the bytes that follow.
        huge.bytes = TestAudio::wavHeader(1, rate, 2, 16, 0xFFFFFFF0u);
        // Adds 176400 bytes of real samples, and the decoder must return exactly those.
        huge.bytes.append(reinterpret_cast<const char*>(source.data()), source.size() * 2);
        auto wav = audiodecode::open(Codec::Wav, huge.input());
        ASSERT_NE(wav, nullptr);
        const std::vector<std::int16_t> wavSamples = TestAudio::decodeAll(*wav);
        EXPECT_EQ(wavSamples, source);
    }
    // Compares the decoder with itself rather than with the source, so equality is exact even for
    // lossy codings.
    TEST_F(AudioDecodeTest, RewindingEveryCodingDecodesTheSameSamplesAgain)
    {
        for (const TestAudio::Coding& coding : TestAudio::codings())
        {
            SCOPED_TRACE(coding.name);
            const fs::path file = folder / (std::string("again-") + coding.name + "." + coding.extension);
            ASSERT_TRUE(TestAudio::ffmpeg(folder / "source.wav", file, coding.arguments));
            TestAudio::MemoryInput memory = fromFile(file);
            auto decoder = audiodecode::open(TestAudio::codecOf(coding.extension), memory.input());
            ASSERT_NE(decoder, nullptr);
            // A rewind before anything was read, then part of the stream, a rewind, all of it.
            EXPECT_TRUE(decoder->seekToFrame(0));
            // The part is read in one call of 3000 frames and the whole later in blocks of 1000,
            // so the comparison also shows that the block size does not change the samples.
            std::vector<std::int16_t> part(std::size_t(3000 * decoder->channels()));
            ASSERT_EQ(decoder->read(part.data(), 3000), 3000u);
            ASSERT_TRUE(decoder->seekToFrame(0));
            const std::vector<std::int16_t> whole = TestAudio::decodeAll(*decoder, 1000);
            ASSERT_GE(whole.size(), part.size());
            EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin()));
            EXPECT_EQ(whole.size() / decoder->channels(), decoder->totalFrames());
            // Once more after the end.
            ASSERT_TRUE(decoder->seekToFrame(0));
            // Reading to the end leaves the decoder in its end state; a rewind has to clear that
            // for the second pass to give anything.
            EXPECT_EQ(TestAudio::decodeAll(*decoder, 1000), whole);
        }
    }

    // A damaged Ogg Vorbis file of the team's fixtures that crashed libogg (a negative
    // copy length) when read after a seek: read in full, then sought to its start, the
    // middle and its end, each followed by a read (the sanitizer build tells a bad copy).
    TEST_F(AudioDecodeTest, ADamagedOggSoughtAnywhereThenReadDoesNotCrash)
    {
        const fs::path file = TestAudio::sharedFixture("damaged-audio/seek-then-read-crash.ogg");
        if (file.empty())
            GTEST_SKIP() << "the shared fixture damaged-audio/seek-then-read-crash.ogg is not here";
        TestAudio::MemoryInput memory = fromFile(file);
        auto decoder = audiodecode::open(Codec::OggVorbis, memory.input());
        ASSERT_NE(decoder, nullptr);
        // The total the decoder reports and the frames that really come out can differ in a
        // damaged file, so the two are kept apart.
        const std::uint64_t total = decoder->totalFrames();
        const std::vector<std::int16_t> whole = TestAudio::decodeAll(*decoder, 512);
        const std::uint64_t wholeFrames = whole.size() / decoder->channels();
        // The order makes seeks go forward and backward, and the middle is reached once from the
        // start and once from the end.
        for (const std::uint64_t frame : {std::uint64_t(0), total / 2, total, total / 2, std::uint64_t(0)})
        {
            SCOPED_TRACE(frame);
            const bool reached = decoder->seekToFrame(frame);
            // A seek may fail only for a frame beyond what can be decoded.
            EXPECT_TRUE(reached || frame > wholeFrames);
            const std::vector<std::int16_t> after = TestAudio::decodeAll(*decoder, 512);
            // With 1000 decodable frames, a seek to 600 must leave 400, equal to the last 400 of
            // the full decode. A target beyond 1000 is cut to 1000 by the min and must leave none.
            const std::uint64_t afterFrames = after.size() / decoder->channels();
            // What plays after a seek is what plays from the start past that frame.
            ASSERT_EQ(afterFrames, wholeFrames - std::min(frame, wholeFrames));
            EXPECT_TRUE(std::equal(after.begin(), after.end(), whole.end() - std::ptrdiff_t(after.size())));
        }
    }

    // libvorbisfile's own decode of `frames` frames at `frame` of an Ogg Vorbis file in memory.
    std::vector<std::int16_t> libraryDecodeAt(TestAudio::MemoryInput& memory, std::uint64_t frame,
                                              std::uint64_t frames, int channels)
    {
        // Declared here because the library reads through this object until ov_clear, which runs
        // before the function returns.
        audiodecode::Input input;
        OggVorbis_File file;
        std::vector<std::int16_t> samples;
        if (!TestAudio::openLibraryVorbis(memory, input, file))
            return samples;
        // ov_pcm_seek returns 0 on success. A failed open or seek gives an empty vector, which the
        // caller has to check for.
        if (ov_pcm_seek(&file, ogg_int64_t(frame)) == 0)
            samples = TestAudio::libraryRead(file, frames, channels);
        ov_clear(&file);
        return samples;
    }

    TEST_F(AudioDecodeTest, AnOggSeekLandsOnTheSamplesOfTheLibrarysOwnSeek)
    {
        // Six seconds are 264600 frames, so the fixed targets up to 200003 leave room for a full
        // read of 3000.
        const std::vector<std::int16_t> longer = TestAudio::sine(rate, 2, 6.0, 12000.0, 331.0);
        TestAudio::writePcm16(folder / "six.wav", longer, rate, 2);
        ASSERT_TRUE(TestAudio::ffmpeg(folder / "six.wav", folder / "six.ogg", {"-c:a", "libvorbis", "-q:a", "4"}));
        TestAudio::MemoryInput memory = fromFile(folder / "six.ogg");
        // A second input over the same bytes: the read position lives in the MemoryInput, and
        // sharing one would let the library move the decoder's position.
        TestAudio::MemoryInput reference = fromFile(folder / "six.ogg");
        auto decoder = audiodecode::open(Codec::OggVorbis, memory.input());
        ASSERT_NE(decoder, nullptr);
        // The last target lies 1000 frames before the end, so of the 3000 asked for there only
        // 1000 can come.
        constexpr std::uint64_t count = 3000;
        // Forward from the start, further forward, back, to the same place, past a
        // read, and to the last frames (whose read comes up short).
        const std::uint64_t last = decoder->totalFrames() - 1000;
        for (const std::uint64_t frame : {std::uint64_t(70001), std::uint64_t(200003), std::uint64_t(1237),
                                          std::uint64_t(1237), std::uint64_t(150000), last})
        {
            SCOPED_TRACE(frame);
            ASSERT_TRUE(decoder->seekToFrame(frame));
            std::vector<std::int16_t> ours(std::size_t(count * 2));
            // Trims to what was really read, so the comparison below checks the length along with
            // the samples.
            ours.resize(std::size_t(decoder->read(ours.data(), count)) * 2);
            // The library opens the stream afresh for each target, while our decoder carries its
            // state from one seek to the next. A leftover from an earlier position would show as a
            // difference.
            const std::vector<std::int16_t> library = libraryDecodeAt(reference, frame, count, 2);
            ASSERT_FALSE(library.empty());
            EXPECT_EQ(ours, library);
        }
    }
}
