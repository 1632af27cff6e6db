#pragma once

// The recording back end (RendererType::Noop): no GPU, every frame() is kept as
// plain data so that code drawing through the layer can be checked in unit tests.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gfx/gfx.h"

namespace gfx::recording
{
    struct RecordedView
    {
        ViewId id = 0;
        std::string name;
        std::uint16_t clearFlags = 0;
        std::uint32_t clearRgba = 0;
        float clearDepth = 1.0f;
        std::uint8_t clearStencil = 0;
        std::uint16_t x = 0, y = 0, width = 0, height = 0;
        FrameBufferHandle frameBuffer;
        ViewMode::Enum mode = ViewMode::Default;
        float view[16] = {};
        float proj[16] = {};
    };

    struct RecordedTexture
    {
        std::uint8_t stage = 0;
        UniformHandle sampler;
        TextureHandle texture;
        std::uint32_t flags = UINT32_MAX;
    };

    struct RecordedDraw
    {
        ViewId view = 0;
        ProgramHandle program;
        std::uint64_t state = 0;
        std::uint32_t stencil = 0;
        std::uint32_t stencilBack = 0;
        std::uint32_t depth = 0;
        float model[16] = {};
        std::uint16_t numMatrices = 1;
        std::uint32_t numVertices = 0;
        std::uint32_t numIndices = 0;
        std::uint32_t numInstances = 1;
        bool transientVertices = false;
        bool transientIndices = false;
        std::uint16_t scissor[4] = {};
        std::vector<RecordedTexture> textures;
        std::map<std::string, std::vector<float>> uniforms;  // values the draw saw, by name
    };

    struct RecordedBlit
    {
        ViewId view = 0;
        TextureHandle dst, src;
        std::uint16_t width = 0, height = 0;
    };

    struct RecordedFrame
    {
        std::uint32_t number = 0;
        std::vector<RecordedView> views;  // the views replayed (touched or drawn), in order
        std::vector<RecordedDraw> draws;  // in replay order
        std::vector<RecordedBlit> blits;
        std::vector<std::string> screenShots;
    };

    // The last frame the recording back end replayed (empty with another back end).
    const RecordedFrame& lastFrame();
}
