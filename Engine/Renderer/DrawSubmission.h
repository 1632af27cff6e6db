#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gfx/gfx.h>

#include "Assets/Mesh.h"
#include "Assets/Shader.h"
#include "Renderer/Renderable.h"
#include "Renderer/RendererEnums.h"

namespace GX
{
    class Light;
    class Material;
}

// The parts of a mesh draw that single meshes and static batches share.
namespace GX::DrawSubmission
{
    // The material's shader and define string when it is loaded and has one,
    // else the renderer's default shader with the default material's defines.
    Shader* shaderFor(Material* material, std::string& defines);

    // The variants a material's geometry draws with (passVariants of shaderFor);
    // false when nothing is drawn: no override program and a shader that is
    // missing, not loaded or of another render path.
    bool variantsFor(Material* material, bool overriding, RenderPath renderPath,
                     std::vector<Shader::PassProgram*>& variants);

    // Static renderer buffers from copies of the lists, each only when not made
    // yet and its list is not empty; the handles are destroyed and reset by
    // destroyStaticBuffers.
    void createStaticBuffers(const std::vector<MeshVertex>& vertices, const std::vector<std::uint32_t>& indices,
                             gfx::VertexBufferHandle& vertexBuffer, gfx::IndexBufferHandle& indexBuffer);
    void destroyStaticBuffers(gfx::VertexBufferHandle& vertexBuffer, gfx::IndexBufferHandle& indexBuffer);

    // The compiled variant of a shader pass for a define string, or null.
    Shader::PassProgram* findVariant(Shader::Pass* pass, const std::string& defines);

    // The variants to draw, one per pass of the shader (null for a pass without
    // the define string's variant). Overriding draws once with the override
    // program: only the first pass's variant, or a single null without a shader.
    std::vector<Shader::PassProgram*> passVariants(Shader* shader, const std::string& defines, bool overriding);
    // The same into a list the caller keeps (no allocation once it has grown).
    void passVariants(Shader* shader, const std::string& defines, bool overriding,
                      std::vector<Shader::PassProgram*>& variants);

    // The variants of passVariants kept on the stack up to eight passes (the
    // per-draw path reads no list of its own on the heap).
    class VariantList
    {
    public:
        // Fills the list; true when one of the shader's variants for the
        // defines blends with alpha.
        bool fill(Shader* shader, const std::string& defines, bool overriding);
        // This list as an override draw takes it: its first variant, or a single null.
        void fillFirst(const VariantList& all);
        Shader::PassProgram* const* begin() const { return more.empty() ? few : more.data(); }
        Shader::PassProgram* const* end() const { return begin() + count; }
        bool empty() const { return count == 0; }

    private:
        static constexpr std::size_t fewCount = 8;
        Shader::PassProgram* few[fewCount] = {};
        std::size_t count = 0;
        std::vector<Shader::PassProgram*> more;
    };

    // The state of one draw: the variant's pass state derived from `state`
    // (`state` itself without a variant); the shadow caster keeps no culling
    // that `state` does not ask for.
    std::uint64_t passState(Shader::PassProgram* variant, std::uint64_t state, gfx::ProgramHandle program);

    // Binds a valid lightmap to stage 8 (u_hasLightMap says whether there is one), runs the
    // callback, then submits to the view with program when overriding, else with the variant's.
    void submit(int view, gfx::TextureHandle lightmap, const std::function<void()>& callback, bool overriding,
                gfx::ProgramHandle program, const Shader::PassProgram* variant);
    // The same draw submitted to each of `views` in order, the callback run once.
    // `flags` discard after the last view.
    void submit(const int* views, int viewCount, gfx::TextureHandle lightmap, const std::function<void()>& callback,
                bool overriding, gfx::ProgramHandle program, const Shader::PassProgram* variant,
                std::uint8_t flags = GFX_DISCARD_ALL);

    // The recorded draw submitted to each of `views` in order with `program`,
    // `flags` discarding after the last.
    void submitToViews(const int* views, int viewCount, gfx::ProgramHandle program,
                       std::uint8_t flags = GFX_DISCARD_ALL);

    // The texture bindOverrideAlbedo binds (invalid: none).
    gfx::TextureHandle overrideAlbedo(Material* material, Shader::PassProgram* variant);

    // Shadow caster draws in a row keep the bindings and state they share:
    // each sets only what differs from the last one, and draws that differ only
    // by matrix and views are recorded together; end() (or the destructor)
    // records what is pending and drops what was kept, before any other draw is
    // set up.
    class CasterRun
    {
    public:
        ~CasterRun() { end(); }
        // The caster's draw with `state` (one of its two states) into the views
        // of viewMask, bit b for view firstView + b.
        void submit(const CasterDraw& draw, const glm::mat4& model, std::uint64_t state, int firstView,
                    std::uint32_t viewMask, gfx::ProgramHandle program);
        void end();

    private:
        // Records the pending draws.
        void flush();

        static constexpr std::uint32_t chunk = 256;
        bool kept = false;
        CasterDraw last;
        std::uint64_t lastState = 0;
        gfx::ProgramHandle lastProgram;
        int lastView = 0;
        std::uint32_t pendingCount = 0;
        gfx::RunDraw pending[chunk];
    };

    // For an override draw: binds "u_albedoMap" (stage 0) to the texture of the material's first
    // 2D sampler that the variant uses and that has one, else to the renderer's null texture.
    void bindOverrideAlbedo(Material* material, Shader::PassProgram* variant);

    // The frame's lights, copied for one per-light pass.
    std::vector<Light*> passLights();

    // Sets a light's uniforms for one per-light draw; false when it has none to give.
    bool setLightUniforms(Light* light);

    // Runs `draw` for each variant (null ones only when overriding): a per-light pass once
    // per light whose uniforms apply, any other pass once after `sharedLights` set its light
    // state. Override draws keep per-light passes only with perLightWhileOverriding.
    template <typename Variants, typename SharedLights, typename Draw>
    void forEachPassDraw(const Variants& variants, bool overriding,
                         bool perLightWhileOverriding, SharedLights&& sharedLights, Draw&& draw)
    {
        for (Shader::PassProgram* variant : variants)
        {
            if (!overriding && !variant)
                continue;
            const bool perLight = variant && variant->iteration == Shader::IterationMode::PerLight &&
                                  (perLightWhileOverriding || !overriding);
            if (!perLight)
            {
                sharedLights();
                draw(variant);
                continue;
            }
            for (Light* light : passLights())
                if (setLightUniforms(light))
                    draw(variant);
        }
    }
}
