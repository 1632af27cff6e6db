#pragma once

// H.264 streams made at test time with ffmpeg's x264 encoder, their access units (at
// ffprobe's packet positions), ffmpeg's own decode and its header trace.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace videotest
{
    // A folder for this process's streams, made on first use.
    const std::string& scratchDir();
    // Runs a shell command of the test's own making; true on exit status 0.
    bool run(const std::string& command);

    struct Stream
    {
        std::string path;
        std::vector<std::uint8_t> bytes;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> units;  // offset, size per access unit
        // The stream's parameter sets (its leading SPS and PPS units) as Annex-B bytes.
        std::vector<std::uint8_t> parameterSets() const;
    };

    // Encodes frames of a moving test pattern; encoderArgs go after "-c:v libx264".
    bool encode(const std::string& name, int width, int height, int frames, const std::string& encoderArgs,
                Stream& out);
    // The pictures ffmpeg decodes from the file, in presentation order, as 8-bit 4:2:0 planes.
    std::vector<std::vector<std::uint8_t>> decodeYuv420(const std::string& path, int width, int height);
    // ffmpeg's trace_headers lines of the file, after its first packet.
    std::vector<std::string> traceHeaders(const std::string& path);
    std::vector<std::uint8_t> readFile(const std::string& path);
}
