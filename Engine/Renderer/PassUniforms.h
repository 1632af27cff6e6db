#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <gfx/gfx.h>

namespace GX::PassUniforms
{
    // The renderer's built-in uniform of that name, else the library's one
    // (the library hands out the same handle for the same name).
    gfx::UniformHandle get(const char* name, gfx::UniformType::Enum type);
    void setVec4(const char* name, const glm::vec4& value);
    void setMat4(const char* name, const glm::mat4& value);
    // Binds a valid texture to a sampler for the next draw.
    void bindTexture(std::uint8_t stage, const char* sampler, gfx::TextureHandle texture,
                     std::uint32_t flags = UINT32_MAX);
}
