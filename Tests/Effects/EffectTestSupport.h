#pragma once

// Shared set-up of the water, cloud and decal cases on the recording back
// end: the source tree's built-in resources, shader variants made without the
// compiler tool (an empty program per pass, its tags applied and a uniform per
// declared parameter), an 800 x 600 screen and a clean engine per case.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <gfx/Recording.h>

#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Core/Engine.h"
#include "Core/Hash.h"
#include "Renderer/Renderer.h"
#include "Support/CapturedLog.h"
#include "Support/EmptyProgram.h"
#include "Support/RendererTest.h"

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

    class EffectTest : public testsupport::RendererTest, public testsupport::CapturedLog
    {
    protected:
        void SetUp() override
        {
            RendererTest::SetUp();
            GX::Renderer::createVertexLayouts();
            savedCompile = GX::Material::compileShader;
            GX::Material::compileShader = fakeCompile;
            GX::Engine* engine = GX::Engine::getSingleton();
            savedBuiltin = engine->builtinResourcesPath;
            savedAssets = engine->assetsPath;
            engine->builtinResourcesPath = std::string(NORVA_TEST_SOURCE_DIR) + "/BuiltinResources/";
            engine->assetsPath = "memory/";
            savedWidth = GX::Renderer::width;
            savedHeight = GX::Renderer::height;
            GX::Renderer::width = 800;
            GX::Renderer::height = 600;
            captureLog();
        }

        void TearDown() override
        {
            GX::Debug::errorListener = nullptr;
            GX::Debug::warningListener = nullptr;
            GX::Debug::infoListener = nullptr;
            RendererTest::TearDown();
            GX::Engine* engine = GX::Engine::getSingleton();
            engine->builtinResourcesPath = savedBuiltin;
            engine->assetsPath = savedAssets;
            GX::Renderer::width = savedWidth;
            GX::Renderer::height = savedHeight;
            GX::Material::compileShader = savedCompile;
            gfx::frame();
        }

        // Replays the frame and returns what the back end recorded.
        static const gfx::recording::RecordedFrame& frame()
        {
            gfx::frame();
            return gfx::recording::lastFrame();
        }

        static std::vector<const gfx::recording::RecordedDraw*> drawsAt(const gfx::recording::RecordedFrame& f,
                                                                          int view)
        {
            std::vector<const gfx::recording::RecordedDraw*> draws;
            for (const auto& draw : f.draws)
                if (draw.view == view)
                    draws.push_back(&draw);
            return draws;
        }

        // The first four values a draw saw for a uniform (empty when it saw none).
        static std::vector<float> uniform(const gfx::recording::RecordedDraw& draw, const std::string& name,
                                          std::size_t count = 4)
        {
            auto it = draw.uniforms.find(name);
            if (it == draw.uniforms.end())
                return {};
            std::vector<float> values = it->second;
            values.resize(std::min(values.size(), count));
            return values;
        }

    private:
        std::function<void(GX::Shader*, const std::string&)> savedCompile;
        std::string savedBuiltin, savedAssets;
        std::int32_t savedWidth = 0, savedHeight = 0;
    };
}
