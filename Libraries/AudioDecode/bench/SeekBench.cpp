// Seeking into a 60 s stereo Ogg Vorbis clip and reading 4096 frames there:
// the decoder (which decodes forward to the frame, from the start when the
// frame lies behind it) against libvorbisfile's own bisecting seek on the
// same bytes. The argument is the second sought; each iteration seeks back to
// it from the clip's end, the decoder's worst case.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "../tests/LibraryVorbis.h"

namespace
{
    namespace fs = std::filesystem;
    constexpr int rate = 44100;
    constexpr std::uint64_t readFrames = 4096;

    const std::string& clip()
    {
        static const std::string bytes = [] {
            const fs::path folder = fs::temp_directory_path() / ("norva-seek-bench-" + std::to_string(getpid()));
            fs::create_directories(folder);
            TestAudio::writePcm16(folder / "clip.wav", TestAudio::sine(rate, 2, 60.0), rate, 2);
            TestAudio::ffmpeg(folder / "clip.wav", folder / "clip.ogg", {"-c:a", "libvorbis"});
            std::string read = TestAudio::readFile(folder / "clip.ogg");
            fs::remove_all(folder);
            return read;
        }();
        return bytes;
    }

    void DecoderSeek(benchmark::State& state)
    {
        TestAudio::MemoryInput memory;
        memory.bytes = clip();
        auto decoder = audiodecode::open(audiodecode::Codec::OggVorbis, memory.input());
        if (!decoder)
            return state.SkipWithError("the clip did not open");
        const std::uint64_t frame = std::uint64_t(state.range(0)) * rate;
        const std::uint64_t end = decoder->totalFrames() - readFrames;
        std::vector<std::int16_t> out(readFrames * 2);
        for (auto _ : state)
        {
            state.PauseTiming();
            decoder->seekToFrame(end);
            state.ResumeTiming();
            if (!decoder->seekToFrame(frame) || decoder->read(out.data(), readFrames) != readFrames)
                return state.SkipWithError("the seek failed");
            benchmark::DoNotOptimize(out.data());
        }
    }

    void LibrarySeek(benchmark::State& state)
    {
        TestAudio::MemoryInput memory;
        memory.bytes = clip();
        audiodecode::Input input;
        OggVorbis_File file;
        if (!TestAudio::openLibraryVorbis(memory, input, file))
            return state.SkipWithError("the clip did not open");
        const ogg_int64_t frame = ogg_int64_t(state.range(0)) * rate;
        const ogg_int64_t end = ov_pcm_total(&file, -1) - ogg_int64_t(readFrames);
        std::vector<std::int16_t> out;
        for (auto _ : state)
        {
            state.PauseTiming();
            ov_pcm_seek(&file, end);
            state.ResumeTiming();
            if (ov_pcm_seek(&file, frame) != 0)
                return state.SkipWithError("the seek failed");
            out = TestAudio::libraryRead(file, readFrames, 2);
            benchmark::DoNotOptimize(out.data());
        }
        ov_clear(&file);
    }
}

BENCHMARK(DecoderSeek)->Arg(1)->Arg(10)->Arg(30)->Arg(59)->Unit(benchmark::kMillisecond);
BENCHMARK(LibrarySeek)->Arg(1)->Arg(10)->Arg(30)->Arg(59)->Unit(benchmark::kMillisecond);
