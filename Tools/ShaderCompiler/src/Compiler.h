#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace shaderc
{
    enum class Stage { Vertex, Fragment, Compute };

    struct Options
    {
        Stage stage = Stage::Vertex;
        std::string inputPath;
        std::string varyingPath;  // empty: "varying.def.sc" beside the input, when it exists
        std::vector<std::string> includeDirs;
        std::string defines;  // "A=1;B;C=2"
    };

    struct Result
    {
        bool ok = false;
        std::vector<std::uint8_t> bytes;     // the compiled stage file
        std::string glsl;                    // the GLSL inside it
        std::vector<std::string> messages;   // "file:line: error: text", warnings too
    };

    Result compile(const Options& options);
}
