#include "Renderer/PassUniforms.h"

#include "Renderer/Renderer.h"

namespace GX::PassUniforms
{
    gfx::UniformHandle get(const char* name, gfx::UniformType::Enum type)
    {
        const gfx::UniformHandle handle = Renderer::getUniform(name);
        return gfx::isValid(handle) ? handle : gfx::createUniform(name, type);
    }

    void setVec4(const char* name, const glm::vec4& value)
    {
        const gfx::UniformHandle handle = get(name, gfx::UniformType::Vec4);
        if (gfx::isValid(handle))
            gfx::setUniform(handle, &value[0]);
    }

    void setMat4(const char* name, const glm::mat4& value)
    {
        const gfx::UniformHandle handle = get(name, gfx::UniformType::Mat4);
        if (gfx::isValid(handle))
            gfx::setUniform(handle, &value[0][0]);
    }

    void bindTexture(std::uint8_t stage, const char* sampler, gfx::TextureHandle texture, std::uint32_t flags)
    {
        const gfx::UniformHandle handle = get(sampler, gfx::UniformType::Sampler);
        if (gfx::isValid(handle) && gfx::isValid(texture))
            gfx::setTexture(stage, handle, texture, flags);
    }
}
