#pragma once

#include <cstdint>
#include <vector>

#include <gfx/ShaderBinary.h>
#include <gfx/gfx.h>

namespace testsupport
{
    // A stage with an empty GLSL main, declaring the uniforms given.
    inline gfx::ShaderHandle emptyStage(gfx::ShaderStage kind, const std::vector<gfx::ShaderBinaryUniform>& uniforms = {})
    {
        gfx::ShaderBinary binary;
        binary.stage = kind;
        binary.source = "#version 450 core\nvoid main() {}\n";
        binary.uniforms = uniforms;
        const auto bytes = gfx::encodeShaderBinary(binary);
        return gfx::createShader(gfx::copy(bytes.data(), std::uint32_t(bytes.size())));
    }

    // A program of two empty stages (destroying them with it): enough to submit
    // draws to the recording back end, whose draws record the values of the
    // fragment uniforms named here.
    inline gfx::ProgramHandle createEmptyProgram(const std::vector<gfx::ShaderBinaryUniform>& fragmentUniforms = {})
    {
        return gfx::createProgram(emptyStage(gfx::ShaderStage::Vertex),
                                  emptyStage(gfx::ShaderStage::Fragment, fragmentUniforms), true);
    }
}
