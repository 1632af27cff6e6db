// Decoding a 1080p x264 stream of 600 frames through a video texture's decoder, beside
// ffmpeg's own decoder at the same thread count, and the same with the GPU conversion of
// every picture into a 1920 x 1080 texture (headless llvmpipe).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/Video.h"
#include "video/H264.h"
#include "video/VideoDecoderAv.h"

namespace
{
    // Doubles as the completeness check: both benchmarks skip unless the stream splits into
    // exactly this many access units.
    constexpr int kFrames = 600;
    // One frame at the rate=25 of the encoder command lasts 40 ms, or 40000 in microseconds.
    // Entries and show requests both use multiples of it, so index 599 falls at 23960000.
    constexpr std::int64_t kPeriod = 40000;

    struct Stream
    {
        std::string path;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint8_t> parameterSets;
        std::vector<gfx::VideoPacketEntry> entries;  // one per access unit, in decode order
    };

    // Encodes the stream once per process; access units split where each picture's first slice starts.
    const Stream& stream()
    {
        // The function-local static also keeps a failed encode: the result then has no entries,
        // and every later call returns that same empty stream without a retry.
        static const Stream s = [] {
            Stream r;
            // The process id keeps benchmark processes running at the same time out of each
            // other's directory.
            const auto dir = std::filesystem::temp_directory_path() / ("norva-videobench-" + std::to_string(getpid()));
            std::filesystem::create_directories(dir);
            r.path = (dir / "s.264").string();
            // The file goes when the process ends.
            static const struct Remove
            {
                std::filesystem::path dir;
                ~Remove()
                {
                    // The error_code overload reports failure without a filesystem exception,
                    // which must not escape a destructor at exit.
                    std::error_code ec;
                    std::filesystem::remove_all(dir, ec);
                }
            } remove{dir};
            const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 "
                                    "-frames:v " + std::to_string(kFrames) +
                                    " -c:v libx264 -preset veryfast -pix_fmt yuv420p -f h264 '" + r.path + "'";
            if (std::system(cmd.c_str()) != 0)
                return r;
            std::ifstream f(r.path, std::ios::binary);
            r.bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
            std::vector<std::size_t> starts;
            // Ends up as the offset just past the last parameter set seen before any slice, and
            // stays 0 if there is none.
            std::size_t firstSlice = 0;
            bool seenSlice = false;
            gfx::video::forEachNalUnit(r.bytes.data(), r.bytes.size(), [&](const std::uint8_t* nal, std::size_t n) {
                // The low five bits of the first byte are the H.264 NAL unit type. An empty unit
                // gets 0, which matches neither branch below, so its missing header byte is not
                // read.
                const int type = n ? nal[0] & 0x1f : 0;
                // Steps back over the three-byte start code in front of the unit, so that a split
                // leaves the start code with the unit it introduces.
                const std::size_t at = std::size_t(nal - r.bytes.data()) - 3;
                // Types 7 and 8 are sequence and picture parameter sets. For a unit at offset 4
                // with 25 bytes, at is 1 and the end becomes 1 + 3 + 25 = 29.
                if (!seenSlice && (type == 7 || type == 8))
                    firstSlice = at + 3 + n;
                // A slice with first_mb_in_slice 0 (its first bit set) begins a picture.
                if ((type == 1 || type == 5) && n > 1 && (nal[1] & 0x80))
                {
                    // The first access unit starts at 0 rather than at its slice, so the parameter
                    // sets ahead of it stay in the unit and no byte of the buffer is left out.
                    if (!seenSlice)
                        starts.push_back(0);
                    else
                        starts.push_back(at);
                    seenSlice = true;
                }
                return true;
            });
            r.parameterSets.assign(r.bytes.begin(), r.bytes.begin() + std::ptrdiff_t(firstSlice));
            for (std::size_t i = 0; i < starts.size(); ++i)
            {
                // Each unit runs up to the next start and the last one to the end of the buffer.
                // Starts of 0 and 50000 in 70000 bytes give sizes 50000 and 20000. The sizes must
                // add up to the whole buffer, since entries carry no offsets.
                const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : r.bytes.size();
                r.entries.push_back({std::uint32_t(end - starts[i]), 0, std::int64_t(i) * kPeriod});
            }
            return r;
        }();
        return s;
    }

    // The stream's parameter sets, every unit retained.
    gfx::VideoTextureHeader header(const Stream& s)
    {
        gfx::VideoTextureHeader h;
        // Borrowed pointer: the header is valid only as long as the Stream, which here is the
        // static one from stream().
        h.parameterSets = s.parameterSets.data();
        h.parameterSetsSize = std::uint32_t(s.parameterSets.size());
        h.flags = gfx::kVideoRetainAccessUnits;
        return h;
    }

    // Wraps the whole stream as one packet without copying; the view points into the Stream's own
    // vectors.
    gfx::video::VideoPacketView unitsPacket(const Stream& s)
    {
        gfx::video::VideoPacketView p;
        p.entries = s.entries.data();
        p.count = std::uint32_t(s.entries.size());
        p.accessUnits = s.bytes.data();
        return p;
    }

    // The wall time of ffmpeg decoding the file to nothing with the thread count, as frames per second.
    double ffmpegFps(const Stream& s, int threads)
    {
        // The measured time covers the whole command, process start and file reading included. A
        // run of 2 seconds gives 600 / 2 = 300 frames per second, and a failed command gives 0.
        const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -threads " + std::to_string(threads) +
                                " -i '" + s.path + "' -f null -";
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0)
            return 0;
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return double(kFrames) / secs;
    }

    void BM_DecodeVideo(benchmark::State& state)
    {
        // Called ahead of the timing loop, so the encode on first use is not measured.
        const Stream& s = stream();
        const int threads = int(state.range(0));
        if (s.entries.size() != std::size_t(kFrames))
        {
            state.SkipWithError("no test stream (ffmpeg with libx264 needed)");
            // SkipWithError only marks the run as failed and does not leave the function, so the
            // return is needed.
            return;
        }
        const gfx::VideoTextureHeader h = header(s);
        std::uint64_t frames = 0;
        for (auto _ : state)
        {
            // A new decoder for each iteration makes every pass start from the first access unit;
            // its setup and teardown are part of the measured time.
            gfx::video::VideoDecoderAv d;
            if (!d.init(h, 1920, 1080, true, nullptr, threads))
            {
                state.SkipWithError("decoder refused the stream");
                return;
            }
            // All 600 access units go in at once. The updates that follow carry only a
            // presentation time, moving forward one period per step.
            d.update(unitsPacket(s));
            for (int i = 0; i < kFrames; ++i)
            {
                gfx::video::VideoPacketView show;
                show.presentationTime = std::int64_t(i) * kPeriod;
                d.update(show);
            }
            frames += d.framesDecoded();
        }
        // kIsRate divides the total by the elapsed time, which UseRealTime makes wall time, the
        // same basis as ffmpeg_fps.
        state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
        // Runs after the loop, so ffmpeg's time does not count towards the benchmark.
        state.counters["ffmpeg_fps"] = ffmpegFps(s, threads);
    }
    BENCHMARK(BM_DecodeVideo)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

    void BM_DecodeAndConvertVideo(benchmark::State& state)
    {
        const Stream& s = stream();
        // Checked before gfx::init, so this early return has nothing to shut down.
        if (s.entries.size() != std::size_t(kFrames))
        {
            state.SkipWithError("no test stream (ffmpeg with libx264 needed)");
            return;
        }
        gfx::Init init;
        init.type = gfx::RendererType::OpenGL;
        init.resolution.width = 64;
        init.resolution.height = 64;
        init.videoDecode = true;
        if (!gfx::init(init))
        {
            state.SkipWithError("no OpenGL 4.5 context");
            return;
        }
        const gfx::VideoTextureHeader h = header(s);
        std::uint64_t frames = 0;
        for (auto _ : state)
        {
            gfx::TextureHandle t = gfx::createVideoTexture(1920, 1080, gfx::TextureFormat::RGBA8, 0, h);
            gfx::VideoPacket units;
            units.accessUnits = s.bytes.data();
            units.entries = s.entries.data();
            units.count = std::uint32_t(s.entries.size());
            // The byte size passed here covers all access units; the show packets below carry no
            // data and pass 0.
            gfx::updateVideoTexture(t, units, std::uint32_t(s.bytes.size()));
            for (int i = 0; i < kFrames; ++i)
            {
                gfx::VideoPacket show;
                show.presentationTime = std::int64_t(i) * kPeriod;
                gfx::updateVideoTexture(t, show, 0);
                // One frame per requested time, so each of the 600 steps is submitted separately.
                gfx::frame();
            }
            // Counts the pictures requested, not a figure reported by the decoder as in
            // BM_DecodeVideo.
            frames += kFrames;
            gfx::destroy(t);
            // Submits the destroy within the same iteration, before another texture is created or
            // the layer shuts down.
            gfx::frame();
        }
        state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
        gfx::shutdown();
    }
    BENCHMARK(BM_DecodeAndConvertVideo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}
