#pragma once

// Shaders built into the layer, by name, with one variant per renderer type, and the
// programs the layer makes from them while a context lives.

#include <cstdint>
#include <vector>

#include "gfx/gfx.h"

namespace gfx::detail
{
    // The compiled stage of a built-in shader for the renderer type; empty when it has none.
    std::vector<std::uint8_t> builtinShader(const char* name, RendererType::Enum type);

    // The NV12-to-RGB compute program and its two sampler uniforms.
    struct VideoConversionProgram
    {
        ProgramHandle program;
        UniformHandle texY;
        UniformHandle texCbCr;
    };
    // Made at the end of start-up; the reference stays set until shutdown.
    void initVideoConversionProgram(VideoConversionProgram& record);
    void shutdownVideoConversionProgram(VideoConversionProgram& record);
    // The live context's record, null outside init and shutdown.
    const VideoConversionProgram* videoConversionProgram();
}
