#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <gfx/gfx.h>

#include "Renderer/BuiltinUniform.h"

namespace GX::PassUniforms
{
    // The renderer's built-in uniform of that name, else the library's one
    // (the library hands out the same handle for the same name).
    gfx::UniformHandle get(const char* name, gfx::UniformType::Enum type);
    // Setting by name also ends the values kept for the pass (see passEpoch).
    void setVec4(const char* name, const glm::vec4& value);
    void setMat4(const char* name, const glm::mat4& value);
    // Binds a valid texture to a sampler for the next draw.
    void bindTexture(std::uint8_t stage, const char* sampler, gfx::TextureHandle texture,
                     std::uint32_t flags = UINT32_MAX);

    // The per-draw forms: a built-in uniform by index, no name lookup.
    void set(BuiltinUniform id, const glm::vec4& value);
    void set(BuiltinUniform id, const glm::mat4& value);
    void set(BuiltinUniform id, const glm::mat3& value);
    void bindTexture(std::uint8_t stage, BuiltinUniform sampler, gfx::TextureHandle texture,
                     std::uint32_t flags = UINT32_MAX);

    // Camera and light values are set once and kept while the epoch stays: a
    // new view or pass, and any uniform set by name, begin a new epoch, after
    // which the next draw sets them again. Uniforms keep their values between
    // draws, so a draw that finds its epoch current sets nothing. A new epoch
    // also starts a new material upload run (Material::beginUploadRun).
    std::uint64_t passEpoch();
    void beginPassEpoch();
}
