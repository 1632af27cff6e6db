#pragma once

#include <cstdint>

#include <gfx/ShaderBinary.h>
#include <gfx/gfx.h>

namespace testsupport
{
    // A stage with an empty GLSL main.
    inline gfx::ShaderHandle emptyStage(gfx::ShaderStage kind)
    {
        gfx::ShaderBinary binary;
        binary.stage = kind;
        binary.source = "#version 450 core\nvoid main() {}\n";
        const auto bytes = gfx::encodeShaderBinary(binary);
        return gfx::createShader(gfx::copy(bytes.data(), std::uint32_t(bytes.size())));
    }

    // A program of two empty stages (destroying them with it): enough to submit
    // draws to the recording back end.
    inline gfx::ProgramHandle createEmptyProgram()
    {
        return gfx::createProgram(emptyStage(gfx::ShaderStage::Vertex), emptyStage(gfx::ShaderStage::Fragment), true);
    }
}
