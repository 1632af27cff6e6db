#pragma once

// Shader variants made without the compiler tool, for the recording back end:
// an empty program per pass, its tags applied and a uniform per declared
// parameter, whose draws record the values the effect cases look at.

#include <string>
#include <vector>

#include <gfx/ShaderBinary.h>
#include <gfx/gfx.h>

#include "Assets/Shader.h"
#include "Core/Hash.h"
#include "Support/EmptyProgram.h"

namespace effecttest
{
    inline gfx::UniformType::Enum uniformType(const std::string& word)
    {
        if (word == "sampler2D" || word == "samplerCube")
            return gfx::UniformType::Sampler;
        return gfx::UniformType::Vec4;
    }

    // A program whose draws record the values of the shader's parameters and
    // of the renderer's uniforms these cases look at.
    inline gfx::ProgramHandle recordingProgram(const std::vector<GX::Shader::Parameter>& parameters = {})
    {
        std::vector<gfx::ShaderBinaryUniform> uniforms;
        for (const GX::Shader::Parameter& p : parameters)
            if (!p.isDefine)
                uniforms.push_back({p.uniformName, uniformType(p.type) == gfx::UniformType::Sampler
                                                       ? gfx::UniformKind::Sampler
                                                       : gfx::UniformKind::Vec4, 1, 0});
        for (const char* name : {"u_cloudLayer", "u_cloudShadowParams", "u_cloudShadowWind", "u_waterReflectionInfo"})
            uniforms.push_back({name, gfx::UniformKind::Vec4, 1, 0});
        for (const char* name : {"u_waterReflectionVP", "u_VP", "u_invVP", "u_invModel"})
            uniforms.push_back({name, gfx::UniformKind::Mat4, 1, 0});
        return testsupport::createEmptyProgram(uniforms);
    }

    // Each pass of the shader gets the define string's variant once.
    inline void fakeCompile(GX::Shader* shader, const std::string& defines)
    {
        if (!shader)
            return;
        for (GX::Shader::Pass* pass : shader->passes)
        {
            bool present = false;
            for (const auto& program : pass->programs)
                present = present || program.defines == defines;
            if (present)
                continue;
            GX::Shader::PassProgram record;
            record.defines = defines;
            record.definesHash = GX::Hash::fnv1a(defines);
            record.program = recordingProgram(shader->parameters).idx;
            for (const GX::Shader::Tag& tag : pass->tags)
                if (tag.condition.empty())
                    GX::Shader::Pass::applyTag(&record, tag.key, tag.values);
            for (const GX::Shader::Parameter& p : shader->parameters)
            {
                GX::ShaderParameter u;
                u.uniformName = p.uniformName;
                u.label = p.label;
                u.minimum = p.minimum;
                u.maximum = p.maximum;
                u.hidden = p.hidden;
                u.type = p.type;
                u.isDefine = p.isDefine;
                u.nameHash = GX::Hash::fnv1a(p.uniformName);
                if (!p.isDefine)
                    u.uniform = gfx::createUniform(p.uniformName.c_str(), uniformType(p.type)).idx;
                record.uniforms.push_back(u);
            }
            pass->programs.push_back(std::move(record));
        }
    }

}
