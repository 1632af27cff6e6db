/*
 * Provides the audio tests with guards that change process-wide state on construction and put it
 * back or clear it on destruction, plus helpers that ask OpenAL directly about a source or buffer.
 * A test's sine clips are written into its own folder, the mix is pulled from a loopback device on
 * demand rather than played, and messages are collected while a log capture lives. The sound
 * manager, the debug listeners and the frame time are static, so two loopbacks or two log captures
 * alive at once would disturb each other.
 */
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Audio/AudioClip.h"
#include "Audio/AudioListener.h"
#include "Audio/AudioSource.h"
#include "Audio/SoundManager.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/Time.h"
#include "TestAudio.h"

namespace AudioTest
{
    namespace fs = std::filesystem;

    // Shared by the loopback device and the generated clips, so one second of a clip at normal
    // pitch spans 44100 frames of the mix.
    constexpr int rate = 44100;

    // A loopback device at 44.1 kHz, stereo 16-bit, handed to the sound
    // manager; what the sources play is read back with render.
    class Loopback
    {
    public:
        Loopback()
        {
            // Both entry points belong to an extension and are looked up at run time. The null
            // device is deliberate: the open function is needed before any device exists.
            auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
                alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            renderSamples =
                reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
            if (!open || !renderSamples)
                return;
            device = open(nullptr);
            if (!device)
                return;
            // A loopback device has no hardware to take a format from, so channels, sample type
            // and rate are spelled out, and they must match the buffer that render passes. HRTF
            // and the limiter are turned off because either would alter the sample values a test
            // reads back. The final 0 ends the list.
            const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                         ALC_SHORT_SOFT, ALC_FREQUENCY, rate, ALC_HRTF_SOFT, ALC_FALSE,
                                         ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
            context = alcCreateContext(device, attributes);
            if (!context || !alcMakeContextCurrent(context))
                return;
            // The distance model belongs to the current context, so this must come after the
            // context is made current. It is set here because this route bypasses
            // SoundManager::init, which sets the same model.
            alDistanceModel(AL_LINEAR_DISTANCE);
            // From here on the sound manager holds device and context, which is why the destructor
            // goes through its shutdown.
            GX::SoundManager::useDevice(device, context);
        }
        ~Loopback() { GX::SoundManager::shutdown(); }

        // Assert this before calling render, which uses renderSamples unchecked. The context is
        // created after both entry points are found, so a non-null context implies a non-null
        // renderSamples.
        bool ready() const { return context != nullptr; }

        // The next `frames` stereo frames of the mix.
        std::vector<std::int16_t> render(int frames)
        {
            // Left and right samples alternate, so 100 frames give 200 values, with frame i at 2 *
            // i and 2 * i + 1. The mix advances by the rendered frames, so successive calls return
            // successive stretches of sound.
            std::vector<std::int16_t> out(std::size_t(frames) * 2);
            renderSamples(device, out.data(), frames);
            return out;
        }

        ALCdevice* device = nullptr;
        ALCcontext* context = nullptr;
        LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    };

    // Every logged message with its type, and the log file's lines.
    class LogCapture
    {
    public:
        explicit LogCapture(const fs::path& file) : path(file)
        {
            GX::Debug::startLogFile(path.string());
            // The listeners capture this object by address, so it must stay in place until its
            // destructor clears them. Assigning here replaces whatever listeners were set before.
            GX::Debug::errorListener = [this](std::string m) { messages.push_back({GX::Debug::Error, m}); };
            GX::Debug::warningListener = [this](std::string m) { messages.push_back({GX::Debug::Warning, m}); };
            GX::Debug::infoListener = [this](std::string m) { messages.push_back({GX::Debug::Info, m}); };
        }
        ~LogCapture()
        {
            GX::Debug::clearListeners();
            GX::Debug::logFilePath.clear();
        }

        // Splits at each newline and drops the newline itself. "a\n\nb\n" gives "a", "" and "b";
        // text after the last newline is not returned, and an empty file gives no lines.
        std::vector<std::string> fileLines() const
        {
            std::vector<std::string> lines;
            std::string text = TestAudio::readFile(path), line;
            for (char c : text)
            {
                if (c == '\n')
                {
                    lines.push_back(line);
                    line.clear();
                }
                else
                    line.push_back(c);
            }
            return lines;
        }

        // Counts exact matches of both type and full text, so the same text logged under another
        // type does not count.
        int count(int type, const std::string& message) const
        {
            int n = 0;
            for (const auto& m : messages)
                n += m.first == type && m.second == message;
            return n;
        }

        fs::path path;
        std::vector<std::pair<int, std::string>> messages;
    };

    // A folder of its own per test case, removed afterwards.
    class CaseFolder
    {
    public:
        CaseFolder()
        {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            // Suite, test and process id form the name, so parallel test processes do not collide,
            // but two of these in one test would share a folder. It must be built while a test is
            // running, since there is no current test info otherwise.
            root = fs::temp_directory_path() /
                   ("norva-audio-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                    std::to_string(getpid()));
            fs::remove_all(root);
            fs::create_directories(root);
            // The trailing slash lets callers append a file name directly.
            folder = root.string() + "/";
        }
        ~CaseFolder()
        {
            // The error_code overload reports failure without throwing, which matters in a
            // destructor.
            std::error_code ec;
            fs::remove_all(root, ec);
        }

        // A sine clip of `seconds` written as 16-bit WAV and converted to `name` by ffmpeg (by its
        // extension) unless it is a ".wav" with no arguments.
        std::string sineClip(const std::string& name, double seconds, int channels = 1,
                             const std::vector<std::string>& codec = {})
        {
            // The prefix keeps the source apart from the target even for WAV: "a.wav" is first
            // written as "source-a.wav.wav" and then renamed.
            const fs::path source = root / ("source-" + name + ".wav");
            TestAudio::writePcm16(source, TestAudio::sine(rate, channels, seconds), rate, channels);
            const fs::path target = root / name;
            if (codec.empty() && target.extension() == ".wav")
                fs::rename(source, target);
            else
            {
                // A failed conversion marks the test as failed but does not stop it; the name is
                // returned all the same.
                EXPECT_TRUE(TestAudio::ffmpeg(source, target, codec));
                fs::remove(source);
            }
            return name;
        }

        fs::path root;
        std::string folder;
    };

    // Unscaled frame time and time scale of a test, restored afterwards.
    struct FrameTime
    {
        // The old values are saved in the initialiser list, before the body overwrites them.
        // Nested guards therefore unwind correctly, the inner one restoring what the outer one had
        // set.
        FrameTime(float delta, float scale = 1.0f) : savedDelta(GX::Time::deltaTime), savedScale(GX::Time::timeScale)
        {
            GX::Time::deltaTime = delta;
            GX::Time::timeScale = scale;
        }
        ~FrameTime()
        {
            GX::Time::deltaTime = savedDelta;
            GX::Time::timeScale = savedScale;
        }
        float savedDelta, savedScale;
    };

    inline ALint sourceState(const GX::AudioSource& source)
    {
        // OpenAL leaves the variable untouched when the source name is invalid, so 0, which is no
        // playback state, then comes back.
        ALint state = 0;
        alGetSourcei(source.getSourceName(), AL_SOURCE_STATE, &state);
        return state;
    }

    // Reads one integer property, such as AL_FREQUENCY or AL_SIZE; an invalid buffer name leaves
    // the result at 0.
    inline ALint bufferValue(std::uint32_t buffer, ALenum what)
    {
        ALint value = 0;
        alGetBufferi(buffer, what, &value);
        return value;
    }
}
