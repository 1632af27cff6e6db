/*
 * Sets uniforms and textures for draws, either by name or by the index of a built-in uniform, and
 * counts the epochs that tell draws whether kept camera and light values still hold. Both forms
 * prefer the renderer's own handle and fall back to one created through the library. Values set by
 * name move the epoch on; values set by index leave it, so per-draw values don't force the pass
 * values to be set again.
 */
#include "Renderer/PassUniforms.h"

#include "Assets/Material.h"
#include "Renderer/Renderer.h"

namespace GX::PassUniforms
{
    namespace
    {
        // Starts at 1, so a holder whose stored epoch is still 0, such as a new
        // MeshRenderer::CameraRun, does not match it.
        std::uint64_t epoch = 1;

        // The built-in uniform by index; before the renderer made its uniforms
        // (bare test set-ups) the library's uniform of that name.
        gfx::UniformHandle handle(BuiltinUniform id)
        {
            const gfx::UniformHandle made = Renderer::uniform(id);
            if (gfx::isValid(made))
                return made;
            // Guards the table lookup below against an index past its end.
            const auto& list = Renderer::builtinUniforms();
            if (std::size_t(id) >= list.size())
                return {};
            return get(list[std::size_t(id)].name, list[std::size_t(id)].type);
        }
    }

    gfx::UniformHandle get(const char* name, gfx::UniformType::Enum type)
    {
        const gfx::UniformHandle handle = Renderer::getUniform(name);
        return gfx::isValid(handle) ? handle : gfx::createUniform(name, type);
    }

    void setVec4(const char* name, const glm::vec4& value)
    {
        // A name may stand for a value that draws regard as already set, so the epoch ends first,
        // even if no valid handle is found.
        beginPassEpoch();
        const gfx::UniformHandle handle = get(name, gfx::UniformType::Vec4);
        if (gfx::isValid(handle))
            gfx::setUniform(handle, &value[0]);
    }

    void setMat4(const char* name, const glm::mat4& value)
    {
        beginPassEpoch();
        const gfx::UniformHandle handle = get(name, gfx::UniformType::Mat4);
        if (gfx::isValid(handle))
            gfx::setUniform(handle, &value[0][0]);
    }

    void bindTexture(std::uint8_t stage, const char* sampler, gfx::TextureHandle texture, std::uint32_t flags)
    {
        // Binding a texture by name leaves the epoch as it is, unlike setVec4 and setMat4.
        const gfx::UniformHandle handle = get(sampler, gfx::UniformType::Sampler);
        if (gfx::isValid(handle) && gfx::isValid(texture))
            gfx::setTexture(stage, handle, texture, flags);
    }

    void set(BuiltinUniform id, const glm::vec4& value)
    {
        const gfx::UniformHandle uniform = handle(id);
        if (gfx::isValid(uniform))
            gfx::setUniform(uniform, &value[0]);
    }

    void set(BuiltinUniform id, const glm::mat4& value)
    {
        const gfx::UniformHandle uniform = handle(id);
        if (gfx::isValid(uniform))
            gfx::setUniform(uniform, &value[0][0]);
    }

    void set(BuiltinUniform id, const glm::mat3& value)
    {
        const gfx::UniformHandle uniform = handle(id);
        if (gfx::isValid(uniform))
            gfx::setUniform(uniform, &value[0][0]);
    }

    void bindTexture(std::uint8_t stage, BuiltinUniform sampler, gfx::TextureHandle texture, std::uint32_t flags)
    {
        const gfx::UniformHandle uniform = handle(sampler);
        if (gfx::isValid(uniform) && gfx::isValid(texture))
            gfx::setTexture(stage, uniform, texture, flags);
    }

    std::uint64_t passEpoch() { return epoch; }

    void beginPassEpoch()
    {
        // The count grows and is not reset, so an epoch stored earlier cannot match again.
        ++epoch;
        Material::beginUploadRun();
    }
}
