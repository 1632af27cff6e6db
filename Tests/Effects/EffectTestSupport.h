#pragma once

// Shared set-up of the water, cloud and decal cases on the recording back
// end: the source tree's built-in resources, shader variants made without the
// compiler tool, an 800 x 600 screen and a clean engine per case.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <gfx/Recording.h>

#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Components/Transform.h"
#include "Core/GameObject.h"
#include "Core/Engine.h"
#include "Core/Hash.h"
#include "Renderer/Camera.h"
#include "Renderer/Renderer.h"
#include "Support/CapturedLog.h"
#include "FakeShaderCompile.h"
#include "Support/EmptyProgram.h"
#include "Support/RendererTest.h"

namespace effecttest
{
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

        // A camera on a new object at `position`, looking along +Z.
        GX::Camera* addCamera(const glm::vec3& position = glm::vec3(0.0f))
        {
            GX::GameObject* object = nullptr;
            GX::Camera* camera = attach<GX::Camera>(object);
            object->getTransform()->setPosition(position);
            return camera;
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
