/*
 * Runs ffmpeg and ffprobe as shell commands and loads the files they write as test data. encode()
 * puts a stream into the scratch folder, reads it back and lists its access units; the decoding
 * and tracing functions take that stream's path and write their own files beside it. Names are
 * shared within the process, so encoding under a used name replaces the earlier file. The folder
 * stays until the process exits.
 */
#include "VideoTestUtil.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "video/H264.h"

namespace videotest
{
    namespace
    {
        // The folder, removed with everything in it when the process ends.
        struct Scratch
        {
            std::string path;
            // The process id in the name keeps test processes that run at the same time out of
            // each other's files.
            Scratch()
                : path((std::filesystem::temp_directory_path() / ("norva-video-" + std::to_string(getpid()))).string())
            {
                std::filesystem::create_directories(path);
            }
            ~Scratch()
            {
                // With an error code remove_all reports failure instead of throwing; an exception
                // leaving a destructor would end the program.
                std::error_code ec;
                std::filesystem::remove_all(path, ec);
            }
        };
    }

    const std::string& scratchDir()
    {
        // A local static is built on the first call and destroyed at exit, so the returned
        // reference holds for the whole run.
        static const Scratch scratch;
        return scratch.path;
    }

    bool run(const std::string& command)
    {
        // The command goes through the shell, which is why callers quote paths and can redirect
        // output.
        return std::system(command.c_str()) == 0;
    }

    std::vector<std::uint8_t> readFile(const std::string& path)
    {
        // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty
        // vector.
        std::ifstream f(path, std::ios::binary);
        return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }

    std::vector<std::uint8_t> Stream::parameterSets() const
    {
        // Up to the first unit that is neither SPS nor PPS.
        std::size_t end = 0;
        gfx::video::forEachNalUnit(bytes.data(), bytes.size(), [&](const std::uint8_t* nal, std::size_t n) {
            const int type = n ? nal[0] & 0x1f : 0;
            if (type != 7 && type != 8)
                return false;
            // Tracks the end of the last set seen. For SPS, PPS, SEI the scan stops at the SEI and
            // the copy covers both sets with their start codes. If another unit comes first, end
            // stays 0 and the result is empty.
            end = std::size_t(nal - bytes.data()) + n;
            return true;
        });
        return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(end));
    }

    bool encode(const std::string& name, int width, int height, int frames, const std::string& encoderArgs,
                Stream& out)
    {
        // Clears units left from an earlier use, since the loop below only appends.
        out = {};
        out.path = scratchDir() + "/" + name + ".264";
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        if (!run("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=" + size +
                 ":rate=25 -frames:v " + std::to_string(frames) + " -c:v libx264 " + encoderArgs + " -f h264 '" +
                 out.path + "'"))
            return false;
        out.bytes = readFile(out.path);
        const std::string csv = out.path + ".packets";
        if (!run("ffprobe -hide_banner -loglevel error -show_entries packet=pos,size -of csv=p=0 '" + out.path +
                 "' > '" + csv + "'"))
            return false;
        std::ifstream f(csv);
        std::string line;
        while (std::getline(f, line))
        {
            const auto comma = line.find(',');
            if (comma == std::string::npos)
                continue;
            // ffprobe writes the fields in its own order: size, then pos.
            const std::uint32_t a = std::uint32_t(std::stoul(line.substr(0, comma)));
            const std::uint32_t b = std::uint32_t(std::stoul(line.substr(comma + 1)));
            out.units.push_back({b, a});
        }
        return !out.units.empty() && !out.bytes.empty();
    }

    std::vector<std::vector<std::uint8_t>> decodeYuv420(const std::string& path, int width, int height)
    {
        const std::string raw = path + ".yuv";
        std::vector<std::vector<std::uint8_t>> frames;
        if (!run("ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + path + "' -f rawvideo -pix_fmt yuv420p '" +
                 raw + "'"))
            return frames;
        const std::vector<std::uint8_t> all = readFile(raw);
        // One luma plane and two chroma planes rounded up: 64x48 gives 3072 + 2 * 32 * 24 = 4608
        // bytes.
        const std::size_t frameSize =
            std::size_t(width) * height + 2 * std::size_t((width + 1) / 2) * std::size_t((height + 1) / 2);
        // An incomplete picture at the end of the file is left out.
        for (std::size_t at = 0; at + frameSize <= all.size(); at += frameSize)
            frames.emplace_back(all.begin() + std::ptrdiff_t(at), all.begin() + std::ptrdiff_t(at + frameSize));
        return frames;
    }

    std::vector<std::string> traceHeaders(const std::string& path)
    {
        const std::string log = path + ".trace";
        // The result is not checked; without a log there are simply no lines, and the caller has
        // to test for that.
        run("ffmpeg -nostdin -hide_banner -loglevel trace -i '" + path +
            "' -c copy -bsf:v trace_headers -f null - 2> '" + log + "'");
        std::ifstream f(log);
        std::vector<std::string> lines;
        std::string line;
        bool started = false;
        while (std::getline(f, line))
        {
            const auto tag = line.find("[trace_headers @ ");
            if (tag == std::string::npos)
                continue;
            const auto close = line.find("] ", tag);
            if (close == std::string::npos)
                continue;
            std::string text = line.substr(close + 2);
            // Headers traced ahead of the first packet are left out, so that they are not counted
            // in addition to those inside the packets.
            if (text.rfind("Packet:", 0) == 0)
                started = true;
            if (started)
                lines.push_back(text);
        }
        return lines;
    }
}
