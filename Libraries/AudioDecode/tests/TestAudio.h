/*
 * Makes, stores and compares the audio the tests work on. A sine is generated as samples, wrapped
 * in a hand-built WAV header and written to disk, from where ffmpeg, run as a child process, turns
 * it into other codings. The encoded bytes are read back into a MemoryInput, whose callbacks feed
 * a decoder, and decodeAll and difference measure the outcome against the limits in codings(). A
 * MemoryInput carries its own read position, so it serves one reader at a time and must outlive
 * the decoder that uses it.
 */
#pragma once

// Test clips for the audio decoders and the engine's audio: a 16-bit sine
// written here, and the same signal re-encoded by Debian's ffmpeg.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "audiodecode/AudioDecode.h"

namespace TestAudio
{
    // The interleaved samples of a sine of `frequency` Hz (the same tone in every channel,
    // channel c scaled by 1 / (c + 1)).
    inline std::vector<std::int16_t> sine(int rate, int channels, double seconds, double amplitude = 16000.0,
                                          double frequency = 440.0)
    {
        // Rounds to the nearest frame, so a product that lands just below a whole number does not
        // lose one.
        const std::size_t frames = std::size_t(std::llround(rate * seconds));
        std::vector<std::int16_t> samples(frames * std::size_t(channels));
        // The second channel has half the amplitude of the first, 8000 against the default 16000,
        // so a decoder that swapped the channels would not match.
        for (std::size_t i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                samples[i * std::size_t(channels) + std::size_t(c)] = std::int16_t(
                    std::lrint(amplitude / (c + 1) * std::sin(2.0 * M_PI * frequency * double(i) / rate)));
        return samples;
    }

    // Writes the lowest byte first whatever the host's byte order, as RIFF requires: 0x01020304
    // becomes 04 03 02 01.
    inline void put32(std::string& s, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s.push_back(char((v >> (8 * i)) & 0xFF));
    }
    inline void put16(std::string& s, std::uint16_t v)
    {
        s.push_back(char(v & 0xFF));
        s.push_back(char(v >> 8));
    }

    // A RIFF WAV header for `dataBytes` of samples (format 1 PCM or 3 float).
    inline std::string wavHeader(int format, int rate, int channels, int bits, std::uint32_t dataBytes)
    {
        std::string h = "RIFF";
        // The RIFF size counts what follows this field: 4 bytes for WAVE, 24 for the fmt chunk
        // with its head and 8 for the data chunk's head, 36 in all, plus the samples. The sum is
        // 32 bits wide and wraps for sizes close to 4 GiB.
        put32(h, 36 + dataBytes);
        h += "WAVEfmt ";
        // The length of the fmt chunk's body, made up of the six fields written next.
        put32(h, 16);
        put16(h, std::uint16_t(format));
        put16(h, std::uint16_t(channels));
        put32(h, std::uint32_t(rate));
        // Bytes per second, then bytes per frame: 44100 Hz, 2 channels and 16 bits give 176400 and
        // 4.
        put32(h, std::uint32_t(rate * channels * bits / 8));
        put16(h, std::uint16_t(channels * bits / 8));
        put16(h, std::uint16_t(bits));
        h += "data";
        // Written as given and not checked against any data, which lets a test claim more than it
        // supplies.
        put32(h, dataBytes);
        return h;
    }

    inline void writeFile(const std::filesystem::path& path, const std::string& bytes)
    {
        // Makes missing parent folders first, since an ofstream does not create them.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    // A file of the team's shared fixtures (NORVA_SHARED_FIXTURES in the environment, else the
    // folder the build found); empty when it is not there, so that the case can skip.
    inline std::filesystem::path sharedFixture(const std::string& relative)
    {
        // A non-empty environment variable wins over the path compiled in. One that is set but
        // empty counts as not set.
        std::string folder;
        if (const char* set = std::getenv("NORVA_SHARED_FIXTURES"))
            folder = set;
#ifdef NORVA_SHARED_FIXTURES
        if (folder.empty())
            folder = NORVA_SHARED_FIXTURES;
#endif
        if (folder.empty())
            return {};
        const std::filesystem::path file = std::filesystem::path(folder) / relative;
        // The overload with an error code reports an unreadable path as false instead of throwing.
        std::error_code ec;
        return std::filesystem::is_regular_file(file, ec) ? file : std::filesystem::path();
    }

    // A file that cannot be opened yields an empty string, the same as an empty file.
    inline std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    inline void writePcm16(const std::filesystem::path& path, const std::vector<std::int16_t>& samples, int rate,
                           int channels)
    {
        // The size is in bytes, two for each sample over all channels. The samples are then copied
        // as they lie in memory, which matches the file's little-endian order on a little-endian
        // host.
        std::string bytes = wavHeader(1, rate, channels, 16, std::uint32_t(samples.size() * 2));
        bytes.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
        writeFile(path, bytes);
    }

    inline void writeFloat32(const std::filesystem::path& path, const std::vector<float>& samples, int rate,
                             int channels)
    {
        // Values are stored without a range check, so a test can write samples far beyond 1.0.
        std::string bytes = wavHeader(3, rate, channels, 32, std::uint32_t(samples.size() * 4));
        bytes.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 4);
        writeFile(path, bytes);
    }

    // Runs a program (no shell) and returns its exit code; its standard output goes to `output`.
    inline int run(const std::vector<std::string>& argv, std::string* output = nullptr)
    {
        // The child writes into pipeFds[1] and the parent reads from pipeFds[0].
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return -1;
        const pid_t pid = fork();
        if (pid < 0)
            return -1;
        if (pid == 0)
        {
            // The child's standard output becomes the pipe. Both original descriptors are then
            // closed, as the copy on descriptor 1 is enough.
            dup2(pipeFds[1], 1);
            close(pipeFds[0]);
            close(pipeFds[1]);
            // Standard error goes to /dev/null, so a failing program shows only through its exit
            // code.
            std::FILE* devNull = std::fopen("/dev/null", "w");
            if (devNull)
                dup2(fileno(devNull), 2);
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            // execvp finds the end of the argument list by this null pointer.
            args.push_back(nullptr);
            execvp(args[0], args.data());
            // Reached only when execvp failed. _exit skips the exit handlers and stream buffers
            // copied from the test process, which a plain exit would run and flush a second time.
            // 127 is the shell's code for a command not found.
            _exit(127);
        }
        // The parent has to close its write end: while any write end is open, the read loop below
        // would never see the end of the output.
        close(pipeFds[1]);
        std::string text;
        char buffer[4096];
        ssize_t n;
        // The output is drained before waitpid. The other way round, a child with more output than
        // the pipe holds would block on its write while the parent waited for it.
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, std::size_t(n));
        close(pipeFds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (output)
            *output = text;
        // A child ended by a signal has no exit code and is reported as -1, like a failed start.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Re-encodes `source` to `target` with ffmpeg's audio codec `codec` (extra arguments before
    // the target); true on success.
    inline bool ffmpeg(const std::filesystem::path& source, const std::filesystem::path& target,
                       const std::vector<std::string>& codecArguments)
    {
        // -nostdin keeps ffmpeg from reading the test's own input, and -y makes it overwrite an
        // existing target instead of asking.
        std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", source.string()};
        argv.insert(argv.end(), codecArguments.begin(), codecArguments.end());
        argv.push_back(target.string());
        return run(argv) == 0 && std::filesystem::exists(target);
    }

    // The stream's frame count as ffprobe reports it (decoded packets' samples), or -1.
    inline long long ffprobeFrames(const std::filesystem::path& file)
    {
        std::string out;
        if (run({"ffprobe", "-v", "error", "-select_streams", "a:0", "-count_packets", "-show_entries",
                 "stream=duration_ts,sample_rate", "-of", "default=nw=1", file.string()},
                &out) != 0)
            return -1;
        const auto at = out.find("duration_ts=");
        if (at == std::string::npos)
            return -1;
        // Skips the 12 characters of "duration_ts=" and reads the digits up to the end of that
        // line.
        return std::atoll(out.c_str() + at + 12);
    }

    // An audiodecode input over bytes in memory.
    struct MemoryInput
    {
        std::string bytes;
        // The next byte to read. It belongs to this object, so two inputs made from it would move
        // each other.
        std::int64_t position = 0;

        // The callbacks capture nothing and find their state through user, which points at this
        // object. It must not be moved or destroyed while the input is in use.
        audiodecode::Input input()
        {
            audiodecode::Input in;
            in.user = this;
            in.read = [](void* user, void* out, std::size_t n) -> std::size_t {
                auto* self = static_cast<MemoryInput*>(user);
                // Comes to 0 at the end of the bytes, and the read then gives 0 without touching
                // out. With 10 bytes left, a request for 4096 gives 10.
                const std::int64_t left = std::int64_t(self->bytes.size()) - self->position;
                const std::size_t count = left <= 0 ? 0 : std::min<std::size_t>(n, std::size_t(left));
                if (count)
                    std::memcpy(out, self->bytes.data() + self->position, count);
                self->position += std::int64_t(count);
                return count;
            };
            in.seek = [](void* user, std::int64_t offset, int whence) -> bool {
                auto* self = static_cast<MemoryInput*>(user);
                const std::int64_t base =
                    whence == 0 ? 0 : whence == 1 ? self->position : std::int64_t(self->bytes.size());
                const std::int64_t target = base + offset;
                // Seeking exactly to the end is allowed, since that is how a reader finds the
                // length. A target before the start or past the end is refused and the position
                // stays as it was.
                if (target < 0 || target > std::int64_t(self->bytes.size()))
                    return false;
                self->position = target;
                return true;
            };
            in.tell = [](void* user) -> std::int64_t { return static_cast<MemoryInput*>(user)->position; };
            return in;
        }
    };

    // Every frame of a decoder, read in blocks of `block` frames.
    inline std::vector<std::int16_t> decodeAll(audiodecode::Decoder& decoder, std::uint64_t block = 4096)
    {
        std::vector<std::int16_t> all;
        std::vector<std::int16_t> chunk(std::size_t(block * decoder.channels()));
        for (;;)
        {
            // Only a read of 0 frames ends the loop; a short block is kept and reading goes on.
            const std::uint64_t got = decoder.read(chunk.data(), block);
            if (got == 0)
                break;
            // Takes just the part of the chunk that this read filled. The rest still holds samples
            // from the block before.
            all.insert(all.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(got * decoder.channels()));
        }
        return all;
    }

    // Root-mean-square difference over the shorter of the two, and the largest difference.
    struct Difference
    {
        double rms = 0;
        int maxAbs = 0;
    };
    inline Difference difference(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b)
    {
        Difference d;
        // Samples beyond the shorter input are ignored, so callers that care about the length
        // check it themselves.
        const std::size_t n = std::min(a.size(), b.size());
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i)
        {
            // Widened to int because two 16-bit samples can differ by up to 65535. The square of
            // that no longer fits an int, so the product is formed in double.
            const int diff = int(a[i]) - int(b[i]);
            sum += double(diff) * diff;
            d.maxAbs = std::max(d.maxAbs, std::abs(diff));
        }
        // With nothing to compare, the result is 0 and looks like a perfect match.
        d.rms = n ? std::sqrt(sum / double(n)) : 0;
        return d;
    }

    // One coding of the test sine: ffmpeg's arguments and the closeness the codec keeps.
    struct Coding
    {
        // Used by the tests as the file name and as the label in failure messages, so it has to be
        // unique in the table.
        const char* name;
        const char* extension;
        std::vector<std::string> arguments;
        double maxRms;
        int maxAbs;
    };

    inline std::vector<Coding> codings()
    {
        // Each row ends with the rms limit and the largest single difference allowed. pcm_s16le
        // has to come back bit for bit; the 257 for pcm_u8 is just over one 8-bit step, which is
        // 256 on the 16-bit scale.
        return {
            {"pcm_u8", "wav", {"-c:a", "pcm_u8"}, 160, 257},
            {"pcm_s16le", "wav", {"-c:a", "pcm_s16le"}, 0, 0},
            {"pcm_s24le", "wav", {"-c:a", "pcm_s24le"}, 1, 1},
            {"pcm_f32le", "wav", {"-c:a", "pcm_f32le"}, 1, 1},
            {"pcm_alaw", "wav", {"-c:a", "pcm_alaw"}, 120, 520},
            {"pcm_mulaw", "wav", {"-c:a", "pcm_mulaw"}, 120, 520},
            {"adpcm_ms", "wav", {"-c:a", "adpcm_ms"}, 400, 3000},
            {"adpcm_ima_wav", "wav", {"-c:a", "adpcm_ima_wav"}, 400, 6000},
            {"mp3", "mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, 600, 6000},
            {"vorbis", "ogg", {"-c:a", "libvorbis", "-q:a", "6"}, 600, 6000},
        };
    }

    inline audiodecode::Codec codecOf(const std::string& extension)
    {
        if (extension == "ogg")
            return audiodecode::Codec::OggVorbis;
        if (extension == "mp3")
            return audiodecode::Codec::Mp3;
        // Any other extension counts as WAV, so a new codec in codings() needs its own case here.
        return audiodecode::Codec::Wav;
    }
}
