#pragma once

#include <cstdint>
#include <vector>

#include <gfx/ShaderBinary.h>
#include <gfx/gfx.h>

namespace testsupport
{
    // An empty program that the recording back end accepts; the draws record
    // the values of the fragment uniforms named here.
    inline gfx::ProgramHandle recordingProgram(const std::vector<gfx::ShaderBinaryUniform>& fragmentUniforms = {})
    {
        auto stage = [&](gfx::ShaderStage kind) {
            gfx::ShaderBinary binary;
            binary.stage = kind;
            binary.source = "#version 450 core\nvoid main() {}\n";
            if (kind == gfx::ShaderStage::Fragment)
                binary.uniforms = fragmentUniforms;
            const auto bytes = gfx::encodeShaderBinary(binary);
            return gfx::createShader(gfx::copy(bytes.data(), std::uint32_t(bytes.size())));
        };
        return gfx::createProgram(stage(gfx::ShaderStage::Vertex), stage(gfx::ShaderStage::Fragment), true);
    }
}
