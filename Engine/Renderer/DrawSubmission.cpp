/*
 * Picks the shader variants a mesh is drawn with, then records those draws into one or more views
 * through gfx. A draw usually takes its shader and defines from the material, expands them to pass
 * variants, merges the render state, and submits once per variant. With an overriding program the
 * variant lists hold a single entry, possibly null, so the mesh is still drawn once. CasterRun is
 * the batching path: it keeps bindings between consecutive draws and collects their matrices until
 * something shared changes. Its runs must be closed with end() so that the kept bindings do not
 * reach later draws.
 */
#include "Renderer/DrawSubmission.h"

#include <glm/glm.hpp>

#include "Assets/Material.h"
#include "Assets/Texture.h"
#include "Renderer/Light.h"
#include "Renderer/Renderer.h"

namespace GX::DrawSubmission
{
    namespace
    {
        // An invalid handle is skipped, so callers can set uniforms without checking that they
        // exist.
        void setVec4(BuiltinUniform id, const glm::vec4& value)
        {
            const gfx::UniformHandle handle = Renderer::uniform(id);
            if (gfx::isValid(handle))
                gfx::setUniform(handle, &value[0]);
        }
    }

    // Shader and defines are replaced as a pair: a material that is null, not loaded or without a
    // shader gets the default shader with the default material's defines, never its own.
    Shader* shaderFor(Material* material, std::string& defines)
    {
        if (material && material->loaded && material->getShader())
        {
            defines = material->definesString;
            return material->getShader();
        }
        defines = Renderer::defaultMaterial ? Renderer::defaultMaterial->definesString : std::string();
        return Renderer::defaultShader;
    }

    // Returns false, leaving the list untouched, when the shader is missing, not loaded or belongs
    // to another render path. An overriding draw skips that test because its program does not come
    // from the material, and it gets exactly one entry even without a shader.
    bool variantsFor(Material* material, bool overriding, RenderPath renderPath,
                     std::vector<Shader::PassProgram*>& variants)
    {
        std::string defines;
        Shader* shader = shaderFor(material, defines);
        if (!overriding && (!shader || !shader->isLoaded() || shader->renderMode != renderPath))
            return false;
        variants = passVariants(shader, defines, overriding);
        return true;
    }

    // Each buffer is created only if its handle is invalid and its data is not empty, so repeated
    // calls keep existing buffers. Sizes are in bytes: 36 indices give 36 * 4 = 144. The byte size
    // is cast to 32 bits and must fit.
    void createStaticBuffers(const std::vector<MeshVertex>& vertices, const std::vector<std::uint32_t>& indices,
                             gfx::VertexBufferHandle& vertexBuffer, gfx::IndexBufferHandle& indexBuffer)
    {
        if (!gfx::isValid(vertexBuffer) && !vertices.empty())
            vertexBuffer = gfx::createVertexBuffer(
                gfx::copy(vertices.data(), std::uint32_t(vertices.size() * sizeof(MeshVertex))), meshVertexLayout());
        if (!gfx::isValid(indexBuffer) && !indices.empty())
            indexBuffer = gfx::createIndexBuffer(
                gfx::copy(indices.data(), std::uint32_t(indices.size() * sizeof(std::uint32_t))), GFX_BUFFER_INDEX32);
    }

    void destroyStaticBuffers(gfx::VertexBufferHandle& vertexBuffer, gfx::IndexBufferHandle& indexBuffer)
    {
        if (gfx::isValid(vertexBuffer))
            gfx::destroy(vertexBuffer);
        if (gfx::isValid(indexBuffer))
            gfx::destroy(indexBuffer);
        // Both handles are reset so that the caller's variables no longer name destroyed buffers.
        vertexBuffer = gfx::VertexBufferHandle{};
        indexBuffer = gfx::IndexBufferHandle{};
    }

    // The defines must match as an exact string; the same defines in another order are not found.
    // The result points into the pass's own list, so it lasts only as long as that element stays
    // in place.
    Shader::PassProgram* findVariant(Shader::Pass* pass, const std::string& defines)
    {
        if (!pass)
            return nullptr;
        for (Shader::PassProgram& program : pass->programs)
            if (program.defines == defines)
                return &program;
        return nullptr;
    }

    std::vector<Shader::PassProgram*> passVariants(Shader* shader, const std::string& defines, bool overriding)
    {
        std::vector<Shader::PassProgram*> variants;
        passVariants(shader, defines, overriding, variants);
        return variants;
    }

    void passVariants(Shader* shader, const std::string& defines, bool overriding,
                      std::vector<Shader::PassProgram*>& variants)
    {
        variants.clear();
        if (shader)
        {
            const std::vector<Shader::PassProgram*>& programs = shader->variantsFor(defines).programs;
            if (overriding && !programs.empty())
                variants.push_back(programs.front());
            else if (!overriding)
                variants.assign(programs.begin(), programs.end());
        }
        // The null entry keeps an overriding draw alive when the shader offers no variant. Without
        // overriding, an empty list means nothing is drawn.
        if (variants.empty() && overriding)
            variants.push_back(nullptr);
    }

    // Gives the same choice as passVariants, but up to fewCount programs go into the inline array
    // and only longer lists use the vector. The result tells whether the variants are alpha
    // blended, and is false without a shader.
    bool VariantList::fill(Shader* shader, const std::string& defines, bool overriding)
    {
        count = 0;
        more.clear();
        bool alphaBlended = false;
        if (shader)
        {
            const Shader::Variants& variants = shader->variantsFor(defines);
            alphaBlended = variants.alphaBlended;
            const std::vector<Shader::PassProgram*>& programs = variants.programs;
            if (overriding && !programs.empty())
                few[count++] = programs.front();
            else if (!overriding && programs.size() <= fewCount)
                for (Shader::PassProgram* program : programs)
                    few[count++] = program;
            else if (!overriding)
            {
                more.assign(programs.begin(), programs.end());
                count = more.size();
            }
        }
        if (count == 0 && overriding)
            few[count++] = nullptr;
        return alphaBlended;
    }

    // Always leaves one entry, null if the other list is empty, as an overriding draw expects.
    void VariantList::fillFirst(const VariantList& all)
    {
        more.clear();
        few[0] = all.empty() ? nullptr : *all.begin();
        count = 1;
    }

    std::uint64_t passState(Shader::PassProgram* variant, std::uint64_t state, gfx::ProgramHandle program)
    {
        if (!variant)
            return state;
        std::uint64_t drawState = Shader::Pass::getRenderState(variant, state);
        // For the shadow caster program, an incoming state without cull bits wins over the
        // variant's culling, so casters meant to show both faces keep both in the shadow map. A
        // null variant has already returned the state unchanged.
        if (program == Renderer::programs.shadowCaster && (state & GFX_STATE_CULL_MASK) == 0)
            drawState &= ~GFX_STATE_CULL_MASK;
        return drawState;
    }

    void submit(int view, gfx::TextureHandle lightmap, const std::function<void()>& callback, bool overriding,
                gfx::ProgramHandle program, const Shader::PassProgram* variant)
    {
        submit(&view, 1, lightmap, callback, overriding, program, variant);
    }

    // Uniforms and textures are set before the submit because they apply to the draw being
    // recorded. The callback runs after the lightmap setup, so it can add to or replace those
    // bindings.
    void submit(const int* views, int viewCount, gfx::TextureHandle lightmap, const std::function<void()>& callback,
                bool overriding, gfx::ProgramHandle program, const Shader::PassProgram* variant, std::uint8_t flags)
    {
        if (gfx::isValid(lightmap))
        {
            setVec4(BuiltinUniform::HasLightMap, glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
            const gfx::UniformHandle sampler = Renderer::uniform(BuiltinUniform::LightMap);
            if (gfx::isValid(sampler))
                gfx::setTexture(8, sampler, lightmap);
        }
        else
            setVec4(BuiltinUniform::HasLightMap, glm::vec4(0.0f));

        if (callback)
            callback();
        gfx::ProgramHandle submitProgram = program;
        // Without an override the variant supplies the program, and a null variant yields the
        // invalid handle rather than the passed program.
        if (!overriding)
            submitProgram.idx = variant ? variant->program : gfx::kInvalidHandle;
        submitToViews(views, viewCount, submitProgram, flags);
    }

    void submitToViews(const int* views, int viewCount, gfx::ProgramHandle program, std::uint8_t flags)
    {
        // The shadow views of a light (up to four) in one recorded submit.
        constexpr int few = 8;
        if (viewCount <= 0)
            return;
        if (viewCount > few)
        {
            // Every submit but the last keeps the bindings, since the next view needs them; the
            // last applies the caller's flags. With 10 views, the first 9 discard nothing and the
            // tenth uses flags.
            for (int i = 0; i < viewCount; ++i)
                gfx::submit(gfx::ViewId(views[i]), program, 0, i + 1 < viewCount ? GFX_DISCARD_NONE : flags);
            return;
        }
        gfx::ViewId ids[few];
        for (int i = 0; i < viewCount; ++i)
            ids[i] = gfx::ViewId(views[i]);
        gfx::submit(ids, std::uint16_t(viewCount), program, 0, flags);
    }

    // Falls back to the null texture when the material has no declared texture or its handle is
    // invalid. The result can still be invalid if there is no null texture, which is why
    // bindOverrideAlbedo checks it again.
    gfx::TextureHandle overrideAlbedo(Material* material, Shader::PassProgram* variant)
    {
        Texture* albedo = material ? material->firstDeclaredTexture(variant) : nullptr;
        gfx::TextureHandle texture = albedo ? albedo->handle : gfx::TextureHandle{};
        if (!gfx::isValid(texture) && Renderer::nullTexture)
            texture = Renderer::nullTexture->handle;
        return texture;
    }

    void bindOverrideAlbedo(Material* material, Shader::PassProgram* variant)
    {
        const gfx::UniformHandle sampler = Renderer::uniform(BuiltinUniform::AlbedoMap);
        const gfx::TextureHandle texture = overrideAlbedo(material, variant);
        if (gfx::isValid(sampler) && gfx::isValid(texture))
            gfx::setTexture(0, sampler, texture);
    }

    void CasterRun::submit(const CasterDraw& draw, const glm::mat4& model, std::uint64_t state, int firstView,
                           std::uint32_t viewMask, gfx::ProgramHandle program)
    {
        if (viewMask == 0 || firstView < 0)
            return;
        // These are the values one run shares. The matrix and view mask are left out because they
        // are stored per entry, so draws differing only there join the same run.
        const bool same = kept && last.vertexBuffer.idx == draw.vertexBuffer.idx &&
                          last.indexBuffer.idx == draw.indexBuffer.idx && lastState == state &&
                          last.stencil == draw.stencil && last.albedo.idx == draw.albedo.idx &&
                          lastProgram.idx == program.idx && lastView == firstView;
        if (!same)
        {
            // Pending draws go out first, while their bindings, program and view are still the
            // current ones; flush reads lastProgram and lastView, which are overwritten below.
            flush();
            // An albedo dropped by this draw needs the bindings cleared.
            if (kept && gfx::isValid(last.albedo) && !gfx::isValid(draw.albedo))
                end();
            // Only what differs from the previous draw is bound again. If end() just ran, kept is
            // false and everything is set anew. A change of program or first view alone rebinds
            // nothing, it just starts a new run.
            if (!kept || last.vertexBuffer.idx != draw.vertexBuffer.idx)
                gfx::setVertexBuffer(0, draw.vertexBuffer);
            if (!kept || last.indexBuffer.idx != draw.indexBuffer.idx)
                gfx::setIndexBuffer(draw.indexBuffer);
            if (!kept || lastState != state || last.stencil != draw.stencil)
            {
                gfx::setState(state);
                gfx::setStencil(draw.stencil);
            }
            if (!kept || last.albedo.idx != draw.albedo.idx)
            {
                const gfx::UniformHandle sampler = Renderer::uniform(BuiltinUniform::AlbedoMap);
                if (gfx::isValid(sampler) && gfx::isValid(draw.albedo))
                    gfx::setTexture(0, sampler, draw.albedo);
            }
            if (!kept)
                setVec4(BuiltinUniform::Skinned, glm::vec4(0.0f));
            kept = true;
            last = draw;
            lastState = state;
            lastProgram = program;
            lastView = firstView;
        }
        else if (pendingCount == chunk)
            flush();
        // There is always room here, as a full array was flushed above. The entry stores the
        // address of the matrix, not a copy, so the model must stay alive and unchanged until the
        // next flush.
        pending[pendingCount++] = {&model[0][0], viewMask};
    }

    void CasterRun::flush()
    {
        if (pendingCount == 0)
            return;
        // Nothing is discarded, so the following run can build on the bindings that submit()
        // believes are still set.
        gfx::submitRun(gfx::ViewId(lastView), pending, pendingCount, lastProgram, 0, GFX_DISCARD_NONE);
        pendingCount = 0;
    }

    // Bindings are cleared even if nothing was pending, because an earlier flush left them in
    // place. Clearing kept makes the next draw set everything again; calling end() twice does no
    // harm.
    void CasterRun::end()
    {
        flush();
        if (!kept)
            return;
        gfx::discard(GFX_DISCARD_ALL);
        kept = false;
    }

    // The list is returned by value, so later changes to the renderer's list do not affect a
    // caller iterating over it.
    std::vector<Light*> passLights() { return Renderer::lights; }

    // The light must not be null.
    bool setLightUniforms(Light* light) { return light->setUniforms(); }
}
