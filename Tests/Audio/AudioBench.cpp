// The engine's audio step against a hand-written loop that makes the same
// OpenAL calls and decoder reads: 64 sources (32 streamed Ogg Vorbis, 32
// short WAVs, all looping) for 10 s of 60 Hz frames on a loopback device.
// OpenAL's own mixing of the span is reported beside each as "mix_ms". Times
// are the main thread's CPU time. At the span's end every source must still be
// playing on OpenAL and the mix must not be silent: a run that played less is
// an error.

#include <benchmark/benchmark.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "Audio/AudioClip.h"
#include "Audio/AudioSource.h"
#include "Audio/SoundManager.h"
#include "Core/Time.h"
#include "../Support/BenchTiming.h"
#include "TestAudio.h"

namespace
{
    namespace fs = std::filesystem;

    // The clips are written and the device is opened at this one rate. It divides evenly by 60: a
    // frame is 735 sample frames, and 600 of them make 441000, exactly 10 s. A rate that is no
    // multiple of 60 would make the span drift from the step's 1/60 s.
    constexpr int rate = 44100;
    constexpr int frames = 600;
    constexpr int sourcesPerKind = 32;

    // Built once and shared by both benchmarks, so they play the same clips through the same
    // device and are driven by the same span loop.
    struct Setup
    {
        Setup()
        {
            // Must come before the first OpenAL call, since the library reads its driver list when
            // it initialises. The final 0 keeps a value that is already in the environment.
            setenv("ALSOFT_DRIVERS", "null", 0);
            // The process id keeps two runs at the same time from writing and deleting each
            // other's clips.
            folder = fs::temp_directory_path() / ("norva-audio-bench-" + std::to_string(getpid()));
            fs::create_directories(folder);
            // At 8 s this clip is shorter than the 10 s span, so the streamed sources reach its
            // end and have to wrap while being timed.
            TestAudio::writePcm16(folder / "long.wav", TestAudio::sine(rate, 2, 8.0), rate, 2);
            TestAudio::ffmpeg(folder / "long.wav", folder / "long.ogg", {"-c:a", "libvorbis"});
            TestAudio::writePcm16(folder / "short.wav", TestAudio::sine(rate, 1, 1.0), rate, 1);
            // Loopback functions belong to an extension, so they are looked up by name instead of
            // being linked.
            auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
                alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
            device = open(nullptr);
            // Key and value pairs, ended by the 0. The channel layout and sample type must agree
            // with mix, which holds interleaved 16-bit stereo. The 128 sources asked for leave
            // room above the 64 a benchmark creates.
            const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                         ALC_SHORT_SOFT,
                                         ALC_FREQUENCY, rate, ALC_MONO_SOURCES, 128, 0};
            context = alcCreateContext(device, attributes);
            alcMakeContextCurrent(context);
            GX::SoundManager::useDevice(device, context);
            // One frame in stereo: 735 * 2 = 1470 samples. mixFrame() renders exactly this many,
            // so the two sizes must change together.
            mix.resize(std::size_t(rate / 60) * 2);
        }
        // Runs at process exit, because the only instance is a function-local static. The engine
        // lets go of its audio before the clip folder is removed.
        ~Setup()
        {
            GX::SoundManager::shutdown();
            fs::remove_all(folder);
        }

        // One frame of the mix; returns its seconds.
        double mixFrame()
        {
            const double start = NorvaBench::threadCpuSeconds();
            // A loopback device advances only when it is rendered, so playback moves exactly 735
            // sample frames per call however long the step took in real time.
            render(device, mix.data(), rate / 60);
            return NorvaBench::threadCpuSeconds() - start;
        }

        std::string location() const { return folder.string() + "/"; }

        // Whether every OpenAL source named is playing and the last frame's mix is
        // not silent; reports the run as an error otherwise.
        bool allPlaying(benchmark::State& state, const std::vector<ALuint>& sources) const
        {
            int playing = 0;
            for (ALuint source : sources)
            {
                // Stays 0 for a name that is no longer a source, which then counts as not playing.
                ALint value = 0;
                if (alIsSource(source))
                    alGetSourcei(source, AL_SOURCE_STATE, &value);
                playing += value == AL_PLAYING;
            }
            int loudest = 0;
            for (std::int16_t sample : mix)
                loudest = std::max(loudest, std::abs(int(sample)));
            if (playing == 2 * sourcesPerKind && loudest > 0)
                return true;
            state.SkipWithError(("sources playing " + std::to_string(playing) + " of " +
                                 std::to_string(2 * sourcesPerKind) + ", loudest sample " + std::to_string(loudest))
                                    .c_str());
            return false;
        }

        // Each iteration: the 10 s span, the mix of each frame before its step; only the steps are timed.
        template <typename Step>
        void runSpan(benchmark::State& state, Step step)
        {
            // Summed over all iterations and divided by their number at the end, so mix_ms is per
            // 10 s span, like the reported time.
            double mixSeconds = 0;
            for (auto _ : state)
            {
                double stepSeconds = 0;
                for (int frame = 0; frame < frames; ++frame)
                {
                    // Mixing first lets the step meet the buffers this frame has used up. It is
                    // timed apart and stays out of stepSeconds.
                    mixSeconds += mixFrame();
                    const double start = NorvaBench::threadCpuSeconds();
                    step();
                    stepSeconds += NorvaBench::threadCpuSeconds() - start;
                }
                state.SetIterationTime(stepSeconds);
            }
            state.counters["mix_ms"] = benchmark::Counter(mixSeconds * 1000.0 / double(state.iterations()));
        }

        fs::path folder;
        ALCdevice* device = nullptr;
        ALCcontext* context = nullptr;
        LPALCRENDERSAMPLESSOFT render = nullptr;
        std::vector<std::int16_t> mix;
    };

    Setup& setup()
    {
        // Created on the first call, so the files and the device exist only if a benchmark runs.
        static Setup instance;
        return instance;
    }

    void EngineAudioStep(benchmark::State& state)
    {
        Setup& s = setup();
        // Set by hand to match the 735 sample frames mixed per frame, as no main loop runs here to
        // advance it.
        GX::Time::deltaTime = 1.0f / 60.0f;
        std::vector<std::unique_ptr<GX::AudioSource>> sources;
        for (int i = 0; i < 2 * sourcesPerKind; ++i)
        {
            auto source = std::make_unique<GX::AudioSource>();
            source->setIs2D(true);
            source->setLoop(true);
            // Even indices stream the Ogg and odd ones play the WAV, 32 of each. HandWrittenLoop
            // uses the same split.
            source->setAudioClip(GX::AudioClip::load(s.location(), i % 2 ? "short.wav" : "long.ogg"));
            source->play();
            sources.push_back(std::move(source));
        }
        // Sources are started once, outside the timed loop, and play on from one iteration into
        // the next.
        s.runSpan(state, [] { GX::SoundManager::update(); });
        std::vector<ALuint> names;
        for (const auto& source : sources)
            names.push_back(source->getSourceName());
        s.allPlaying(state, names);
        // The sources are destroyed before the clips they were given are unloaded.
        sources.clear();
        GX::AudioClip::unloadAll();
    }

    // The same work written against OpenAL and the decoders directly.
    struct HandSource
    {
        // Declared before decoder, so it is destroyed after the decoder that was opened on its
        // input.
        std::unique_ptr<TestAudio::MemoryInput> bytes;
        std::unique_ptr<audiodecode::Decoder> decoder;
        ALuint source = 0;
        std::vector<ALuint> buffers;
        bool streaming = false;
        float clock = 0;
        std::vector<std::int16_t> samples;

        // Decodes up to byteCount bytes into buffer and returns the bytes uploaded, or -20 at the
        // end of the stream, leaving the buffer untouched. In stereo 65536 bytes are 16384 frames;
        // an Ogg decoding to 352800 frames fills 21 buffers, then one with 8736 frames (34944
        // bytes), and the next call gives -20.
        long fill(ALuint buffer, std::size_t byteCount)
        {
            const std::uint64_t want = byteCount / (decoder->channels() * 2);
            samples.resize(std::size_t(want * decoder->channels()));
            const std::uint64_t got = decoder->read(samples.data(), want);
            if (got == 0)
                return -20;
            // OpenAL copies the data, so samples can be reused for the next buffer at once.
            alBufferData(buffer, decoder->channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                         ALsizei(got * decoder->channels() * 2), ALsizei(decoder->sampleRate()));
            return long(got * decoder->channels() * 2);
        }

        void stop()
        {
            // Stopping marks every queued buffer as processed; only processed buffers can be
            // unqueued, so the loop below relies on this coming first.
            alSourceStop(source);
            if (streaming)
            {
                ALint queued = 0;
                alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
                for (ALint i = 0; i < queued; ++i)
                {
                    ALuint b = 0;
                    alSourceUnqueueBuffers(source, 1, &b);
                }
            }
            else
                alSourcei(source, AL_BUFFER, 0);
            decoder->seekToFrame(0);
            clock = 0;
        }

        void play()
        {
            // Empties the queue or detaches the buffer, since OpenAL refuses new data for a buffer
            // still in use by a source.
            stop();
            decoder->seekToFrame(0);
            if (streaming)
                for (ALuint b : buffers)
                {
                    // Primes all four buffers, about 1.5 s of 44100 Hz stereo, before playback
                    // starts. A clip that ends sooner queues fewer.
                    if (fill(b, 65536) > 0)
                        alSourceQueueBuffers(source, 1, &b);
                }
            else if (fill(buffers[0], std::size_t(decoder->totalFrames() * decoder->channels() * 2)) > 0)
                alSourcei(source, AL_BUFFER, ALint(buffers[0]));
            alSourcePlay(source);
        }

        void update()
        {
            if (!alIsSource(source))
                return;
            alSourcef(source, AL_PITCH, 1.0f);
            ALint state = 0;
            // Read before the refill, so it tells how the mix left the source: one that ran dry
            // shows AL_STOPPED and is restarted below even if buffers get queued now.
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            bool ended = false;
            if (streaming)
            {
                ALint processed = 0;
                alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
                for (ALint i = 0; i < processed; ++i)
                {
                    ALuint b = 0;
                    alSourceUnqueueBuffers(source, 1, &b);
                    const long result = fill(b, 65536);
                    // A buffer that got no data is not queued again. It stays in buffers, and
                    // play() refills it on the restart.
                    if (result == -20)
                        ended = true;
                    if (result > 0)
                        alSourceQueueBuffers(source, 1, &b);
                }
            }
            clock += 1.0f / 60.0f;
            // Looping is done here by restarting from frame 0, for both kinds; AL_LOOPING is never
            // set. The WAV gets here through AL_STOPPED, the stream usually through ended.
            if (state == AL_STOPPED || ended)
            {
                stop();
                play();
            }
        }
    };

    void HandWrittenLoop(benchmark::State& state)
    {
        Setup& s = setup();
        std::vector<HandSource> sources(2 * sourcesPerKind);
        for (std::size_t i = 0; i < sources.size(); ++i)
        {
            HandSource& h = sources[i];
            h.bytes = std::make_unique<TestAudio::MemoryInput>();
            h.bytes->bytes = TestAudio::readFile(s.folder / (i % 2 ? "short.wav" : "long.ogg"));
            h.decoder = audiodecode::open(i % 2 ? audiodecode::Codec::Wav : audiodecode::Codec::OggVorbis,
                                          h.bytes->input());
            // The 8 s Ogg streams through four buffers; the 1 s WAV is loaded whole into one. Both
            // this flag and the buffer names must be set before play().
            h.streaming = h.decoder->totalFrames() / h.decoder->sampleRate() > 5;
            alGenSources(1, &h.source);
            // Relative to the listener, at the default position of zero, so distance does not
            // change the volume.
            alSourcei(h.source, AL_SOURCE_RELATIVE, AL_TRUE);
            h.buffers.resize(h.streaming ? 4 : 1);
            alGenBuffers(ALsizei(h.buffers.size()), h.buffers.data());
            h.play();
        }
        s.runSpan(state, [&] {
            for (HandSource& h : sources)
                h.update();
        });
        std::vector<ALuint> names;
        for (const HandSource& h : sources)
            names.push_back(h.source);
        s.allPlaying(state, names);
        for (HandSource& h : sources)
        {
            // Stopping first frees the buffers from the source, as OpenAL will not delete a buffer
            // still attached to one. HandSource has no destructor, so its names are released here.
            h.stop();
            alDeleteSources(1, &h.source);
            alDeleteBuffers(ALsizei(h.buffers.size()), h.buffers.data());
        }
    }
}

// Manual time makes the report use what runSpan() measured, without the mixing. The figure covers
// a whole span: 6 ms means 10 microseconds for each of the 600 steps.
BENCHMARK(EngineAudioStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(HandWrittenLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
