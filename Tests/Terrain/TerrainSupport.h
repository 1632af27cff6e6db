/*
 * Runs terrain code without a GPU: draws go to the recording back end, and tests inspect the
 * recorded frame instead of pixels. A derived fixture calls SetUp first, then makes a terrain and
 * gives its layers a small box mesh. drawFrame calls a renderable directly, ends the frame and
 * returns what was recorded. The null texture, random source and log listeners are process-wide,
 * so TearDown takes them back after each test.
 */
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gfx/Recording.h>
#include <gfx/gfx.h>
#include <gtest/gtest.h>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Shader.h"
#include "Assets/Texture.h"
#include "CapturedLog.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Random.h"
#include "Renderer/Renderer.h"
#include "EmptyProgram.h"
#include "RendererTest.h"
#include "ScratchProject.h"
#include "Terrain/Terrain.h"

namespace terraintest
{
    // A terrain case on the recording back end: a scratch project, the
    // renderer's layouts and null texture, a fixed random sequence and an
    // override program that the recording back end accepts.
    class TerrainTest : public testsupport::RendererTest, public testsupport::CapturedLog
    {
    protected:
        std::unique_ptr<TestSupport::ScratchProject> project;
        gfx::ProgramHandle overrideProgram;
        // Left null here; a derived fixture passes it to makeTerrain, which fills it in.
        GX::GameObject* object = nullptr;

        void SetUp() override
        {
            RendererTest::SetUp();
            captureLog();
            project = std::make_unique<TestSupport::ScratchProject>(
                std::filesystem::temp_directory_path() / ("norva-terrain-" + std::to_string(getpid())), "");
            GX::Renderer::createVertexLayouts();
            GX::Renderer::nullTexture = GX::Texture::createNullTexture();
            overrideProgram = testProgram();
            int counter = 0;
            // The counter restarts at 0 for every test, so each sees the same values: 7919, 15838,
            // 23757, 31676, then 39595 % 32768 = 6827. Results stay within 0 to 32767.
            GX::Random::setSource([counter]() mutable { return (counter += 7919) % 32768; });
        }

        void TearDown() override
        {
            GX::Random::setSource({});
            GX::Debug::clearListeners();
            RendererTest::TearDown();
            // The pointer is static, so it is cleared to keep later code from reaching this test's
            // texture.
            GX::Renderer::nullTexture = nullptr;
            project.reset();
            gfx::frame();
        }

        // An empty program the recording back end accepts, reading the
        // terrain's two table uniforms (made once).
        static gfx::ProgramHandle testProgram()
        {
            static gfx::ProgramHandle program;
            if (!gfx::isValid(program))
                program = testsupport::createEmptyProgram({{"u_textureCount", gfx::UniformKind::Vec4, 1, 0},
                                                           {"u_textureSizes", gfx::UniformKind::Vec4, 5, 0}});
            return program;
        }

        // Returns the terrain and puts its game object in owner, so a test can move the object.
        GX::Terrain* makeTerrain(GX::GameObject*& owner)
        {
            owner = GX::Engine::getSingleton()->createGameObject();
            auto* terrain = new GX::Terrain();
            owner->addComponent(terrain);
            return terrain;
        }

        // Draws once with the override program and replays the frame.
        const gfx::recording::RecordedFrame& drawFrame(GX::Renderable* r, GX::RenderCamera* camera = nullptr)
        {
            // The frame must end before lastFrame can show these draws. The result refers to the
            // recorder's latest frame, so read it before drawing again.
            r->onRender(camera, 0, GX::Renderer::stateOpaque, overrideProgram, GX::RenderPath::Deferred, [] {});
            gfx::frame();
            return gfx::recording::lastFrame();
        }

        // A one-sub-mesh box mesh from `lo` to `hi` (quad faces, 8 vertices).
        static GX::Mesh* boxMesh(const std::string& name, glm::vec3 lo, glm::vec3 hi)
        {
            GX::Mesh* mesh = GX::Mesh::create("memory/", name);
            auto* sub = new GX::SubMesh();
            for (int i = 0; i < 8; ++i)
            {
                GX::MeshVertex v;
                // Bits 0, 1 and 2 of i choose hi over lo for x, y and z: 5 is (hi.x, lo.y, hi.z).
                v.position = glm::vec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
                v.normal = glm::vec3(1, 0, 0);
                sub->vertices.push_back(v);
            }
            // Only the two z faces get triangles. The batch tests count on exactly 8 vertices and
            // 12 indices per box.
            sub->indices = {0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7};
            mesh->addSubMesh(sub);
            mesh->load();
            return mesh;
        }
    };
}
