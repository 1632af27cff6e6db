// Front end: shaders, programs and uniforms.

#include <algorithm>
#include <cstring>

#include "FrontEnd.h"
#include "gfx/Predefined.h"

namespace gfx
{
    using namespace detail;

    // ---- Shaders and programs

    ShaderHandle createShader(const Memory* mem)
    {
        // mem is consumed on every path, so the caller must not touch it after the call. This
        // branch is also reached with a null mem, which releaseMemory has to accept.
        if (!ready() || !mem)
        {
            releaseMemory(mem);
            return {};
        }
        auto binary = decodeShaderBinary(mem->data, mem->size);
        // The memory goes before the result is used, so the decoded binary must not point into
        // mem->data.
        releaseMemory(mem);
        if (!binary)
        {
            trace("createShader: not a compiled shader stage");
            return {};
        }
        Context& c = *s_ctx;
        std::uint16_t h = c.shaderAlloc.alloc();
        if (h == kInvalidHandle)
            return {};
        if (!c.renderer->createShader(h, *binary))
        {
            // The handle goes back before the error is reported, so a failed compile does not use
            // up a slot.
            c.shaderAlloc.free(h);
            if (CallbackI* cb = callback())
                cb->fatal(__FILE__, __LINE__, Fatal::DebugCheck, "shader stage failed to compile");
            return {};
        }
        ShaderRec& s = c.shaders[h];
        // Slots are reused, so the record is cleared first; otherwise the uniforms of an earlier
        // shader would stay in the list.
        s = {};
        s.stage = binary->stage;
        // This reference belongs to the returned handle. linkProgram adds one more for each
        // program that uses the stage.
        s.refs = 1;
        std::size_t n = 0;
        for (const auto& u : binary->uniforms)
        {
            // Counts every reflected entry, predefined ones included, since n grows before the
            // filter. The first 64 are looked at and the rest are ignored.
            if (n++ >= 64)
                break;
            // Predefined names get no uniform handle, so neither getShaderUniforms nor the
            // reflection fallback in linkProgram lists them.
            bool predefined = false;
            for (const auto& p : kPredefinedUniforms)
                predefined = predefined || u.name == p.name;
            if (predefined)
                continue;
            // Kinds other than sampler and the two matrices are treated as Vec4.
            UniformType::Enum type = u.kind == UniformKind::Sampler ? UniformType::Sampler
                                     : u.kind == UniformKind::Mat3  ? UniformType::Mat3
                                     : u.kind == UniformKind::Mat4  ? UniformType::Mat4
                                                                    : UniformType::Vec4;
            std::uint16_t uh = acquireUniform(u.name, type, u.count);
            if (uh != kInvalidHandle)
                s.uniforms.push_back(uh);
        }
        return {h};
    }

    std::uint16_t getShaderUniforms(ShaderHandle handle, UniformHandle* uniforms, std::uint16_t max)
    {
        if (!ready() || !s_ctx->shaderAlloc.alive(handle.idx))
            return 0;
        const auto& list = s_ctx->shaders[handle.idx].uniforms;
        // With a null array the call only returns the count, so a caller can size its array first.
        // With 5 uniforms and max 3, it writes 3 and returns 3.
        if (uniforms)
        {
            const std::uint16_t n = std::min<std::uint16_t>(max, std::uint16_t(list.size()));
            for (std::uint16_t i = 0; i < n; ++i) uniforms[i].idx = list[i];
            return n;
        }
        return std::uint16_t(list.size());
    }

    void setName(ShaderHandle, const char*, std::int32_t) {}

    void destroy(ShaderHandle handle)
    {
        if (ready())
            releaseShader(handle.idx);
    }

    namespace
    {
        // Links the program from its stages (fsh invalid for compute) and registers the
        // uniforms it uses; an invalid handle when a stage is missing or linking fails.
        ProgramHandle linkProgram(ShaderHandle vsh, ShaderHandle fsh, bool compute, bool destroyShaders)
        {
            // Uses the context unchecked: both createProgram overloads test ready() before they
            // come here.
            Context& c = *s_ctx;
            // For compute, fsh is ignored and vsh must hold a compute stage. The stage is read
            // only after the handle has proved alive.
            const bool stagesAlive = c.shaderAlloc.alive(vsh.idx) && (compute || c.shaderAlloc.alive(fsh.idx)) &&
                                     (!compute || c.shaders[vsh.idx].stage == ShaderStage::Compute);
            // The caller handed the shaders over with destroyShaders, so they are given up on
            // failure too; otherwise they would leak, as the caller gets no program to destroy.
            auto dropShaders = [&]() {
                if (!destroyShaders)
                    return;
                destroy(vsh);
                if (!compute)
                    destroy(fsh);
            };
            if (!stagesAlive)
            {
                dropShaders();
                return {};
            }
            std::uint16_t h = c.programAlloc.alloc();
            std::vector<ProgramUniform> found;
            // A failed alloc skips the back end and counts as not linked, so running out of
            // program handles is reported through the same fatal callback.
            const bool linked = h != kInvalidHandle &&
                                (compute ? c.renderer->createComputeProgram(h, vsh.idx, found)
                                         : c.renderer->createProgram(h, vsh.idx, fsh.idx, found));
            if (!linked)
            {
                if (h != kInvalidHandle)
                    c.programAlloc.free(h);
                dropShaders();
                if (CallbackI* cb = callback())
                    cb->fatal(__FILE__, __LINE__, Fatal::DebugCheck, "program failed to link");
                return {};
            }
            ProgramRec& p = c.programs[h];
            p = {};
            // Handles are reused but serials move on. Walk hashes both, so a new program in an old
            // slot does not look like unchanged work.
            p.serial = ++c.programSerial;
            p.vsh = vsh.idx;
            p.fsh = compute ? kInvalidHandle : fsh.idx;
            p.destroyShaders = destroyShaders;
            std::vector<std::uint16_t> stages = {vsh.idx};
            if (!compute)
                stages.push_back(fsh.idx);
            // The program takes its references before the caller's are dropped. A shader with one
            // reference goes 1, 2, 1; in the other order it would reach 0 and could be freed while
            // the program needs it.
            for (std::uint16_t s : stages)
                ++c.shaders[s].refs;
            if (destroyShaders)
                for (std::uint16_t s : stages)
                    releaseShader(s);
            // The program's uniforms: what the back end found when linking, else the stages' reflection.
            if (found.empty())
            {
                // A uniform used by both stages is listed twice here; the loop below sorts that
                // out.
                for (std::uint16_t s : stages)
                    for (std::uint16_t u : c.shaders[s].uniforms)
                        found.push_back({c.uniformInfo[u].desc.name, c.uniformInfo[u].desc.type, c.uniformInfo[u].desc.num});
            }
            std::vector<std::uint16_t> handles;
            for (const auto& u : found)
            {
                std::uint16_t uh = acquireUniform(u.name, u.type, u.num);
                // One entry for each found uniform, in the same order, with duplicates and invalid
                // handles included. The push must stay ahead of the continues, or later positions
                // would no longer match those the back end reported.
                handles.push_back(uh);
                if (uh == kInvalidHandle)
                    continue;
                // acquireUniform has just taken another reference to a uniform already held. It is
                // returned, so that the program holds exactly one for each uniform however many
                // stages use it.
                if (std::find(p.held.begin(), p.held.end(), uh) != p.held.end())
                {
                    releaseUniform(uh);
                    continue;
                }
                p.held.push_back(uh);
                // Samplers are held like the others but kept out of values.
                if (c.uniformInfo[uh].desc.type != UniformType::Sampler)
                    p.values.push_back(uh);
            }
            p.refCount = std::uint32_t(p.values.size());
            c.renderer->setProgramUniforms(h, handles);
            return {h};
        }
    }

    ProgramHandle createProgram(ShaderHandle vsh, ShaderHandle fsh, bool destroyShaders)
    {
        if (!ready())
            return {};
        return linkProgram(vsh, fsh, false, destroyShaders);
    }

    ProgramHandle createProgram(ShaderHandle csh, bool destroyShader)
    {
        if (!ready())
            return {};
        return linkProgram(csh, ShaderHandle{}, true, destroyShader);
    }

    void destroy(ProgramHandle handle)
    {
        if (!ready() || !s_ctx->programAlloc.alive(handle.idx))
            return;
        // Destruction is only queued, so the handle is still alive and a second destroy can get
        // this far. The search keeps the program from being queued twice.
        for (const auto& p : s_ctx->pending)
            if (p.kind == Context::Pending::Program && p.idx == handle.idx)
                return;
        s_ctx->pending.push_back({Context::Pending::Program, handle.idx});
    }

    // ---- Uniforms

    UniformHandle createUniform(const char* name, UniformType::Enum type, std::uint16_t num)
    {
        if (!ready() || !name || !*name || type == UniformType::End || type >= UniformType::Count)
            return {};
        return {acquireUniform(name, type, num)};
    }

    void getUniformInfo(UniformHandle handle, UniformInfo& info)
    {
        info = {};
        const UniformDesc& d = uniformDesc(handle.idx);
        // Names longer than the fixed array are cut, and the result is still terminated.
        std::snprintf(info.name, sizeof(info.name), "%s", d.name.c_str());
        info.type = d.type;
        info.num = d.num;
    }

    void destroy(UniformHandle handle)
    {
        if (ready())
            releaseUniform(handle.idx);
    }
}
