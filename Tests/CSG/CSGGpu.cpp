// On the OpenGL back end (llvmpipe under Xvfb): a room carved out of a block
// by a subtractive brush, seen from inside through the real frame, shows the
// default CSG material's brick wall on its inner walls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <SDL.h>
#include <glm/gtc/quaternion.hpp>

#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Assets/Texture.h"
#include "CSG/CSGBrush.h"
#include "CSG/CSGManager.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Core/ProjectSettings.h"
#include "GpuTestSetup.h"
#include "Renderer/Camera.h"
#include "Renderer/Light.h"
#include "Renderer/Renderer.h"

using GX::Renderer;

namespace
{
    constexpr int kWidth = 160, kHeight = 120;

    // Opens a real window and renderer for each test and puts the global state back afterwards.
    class CSGGpu : public ::testing::Test
    {
    protected:
        SDL_Window* window = nullptr;
        GX::ProjectSettings savedSettings;
        std::vector<std::uint8_t> pixels;
        GX::Camera* camera = nullptr;

        void SetUp() override
        {
            // The project settings are global, so a copy is kept and restored in TearDown for the
            // tests that follow.
            savedSettings = GX::ProjectSettings::global();
            std::string error;
            window = NorvaGpuTest::openPlainRenderer("CSG room", kWidth, kHeight, error);
            // Without a window the test is skipped with the reason. GoogleTest still calls
            // TearDown after a skip, so the window passed to closeRenderer can be null.
            if (!window)
                GTEST_SKIP() << error;
            ASSERT_TRUE(Renderer::initialized);
        }

        void TearDown() override
        {
            // Released from the users down: geometries, then objects, then materials, and the
            // renderer last, so that graphics resources go while their context still exists.
            GX::CSGManager::getSingleton().clear();
            GX::Engine::getSingleton()->clear();
            GX::Material::unloadAll();
            NorvaGpuTest::closeRenderer(window);
            GX::ProjectSettings::global() = savedSettings;
        }

        // The brush keeps the type it is created with, the cube from -1 to 1, so `scale` gives the
        // half extents around the parent's origin.
        GX::CSGBrush* brush(GX::GameObject* parent, glm::vec3 scale, bool subtract)
        {
            GX::GameObject* o = GX::Engine::getSingleton()->createGameObject();
            o->getTransform()->setParent(parent->getTransform());
            o->getTransform()->setScale(scale);
            auto* b = new GX::CSGBrush();
            o->addComponent(b);
            b->operation = subtract ? 1 : 0;
            return b;
        }

        // Returns nothing because ASSERT_TRUE can only be used in a void function. It ends just
        // this helper, so the caller wraps the call to stop the test as well.
        void captureFrame()
        {
            std::string error;
            const std::string png = GX::IO::getExecutableDir() + "CSGRoom.png";
            ASSERT_TRUE(NorvaGpuTest::captureBackBuffer(kWidth, kHeight, pixels, png, error)) << error;
        }

        // Red, green, blue of one pixel (the back buffer is upside down).
        glm::vec3 pixel(int x, int y) const
        {
            // Four bytes per pixel, with rows counted from the bottom: y = 0 reads row 119 and y =
            // 119 reads row 0. The bytes are stored blue first, which is why the next line picks
            // 2, 1, 0.
            const std::uint8_t* p = &pixels[(std::size_t(kHeight - 1 - y) * kWidth + std::size_t(x)) * 4];
            return glm::vec3(p[2], p[1], p[0]);
        }
    };
}

TEST_F(CSGGpu, CarvedRoomShowsTheWallTexture)
{
    GX::Engine* engine = GX::Engine::getSingleton();
    GX::GameObject* root = engine->createGameObject();
    auto* model = new GX::CSGModel();
    root->addComponent(model);
    brush(root, glm::vec3(5.0f, 3.0f, 5.0f), false);
    // Half a unit smaller than the block on each side, so a closed room with walls 0.5 thick
    // remains. The order matters: the block must exist before it can be carved.
    brush(root, glm::vec3(4.5f, 2.5f, 4.5f), true);
    GX::CSGManager::getSingleton().rebuild(model, false);
    GX::CSGGeometry* geometry = GX::CSGManager::getSingleton().findGeometry(model);
    ASSERT_NE(geometry, nullptr);
    ASSERT_FALSE(geometry->subMeshes.empty());
    GX::Material* material = geometry->subMeshes[0]->material;
    // No brush face was given a material, so the rebuild has to fall back to the manager's default
    // one.
    ASSERT_EQ(material, GX::CSGManager::getSingleton().getDefaultMaterial());
    ASSERT_NE(material->getShader(), nullptr);
    ASSERT_NE(material->getUniformSampler2D("albedoMap").texture, nullptr) << "Textures/CSG/Wall.png";

    GX::GameObject* sun = engine->createGameObject();
    auto* light = new GX::Light();
    sun->addComponent(light);
    light->setType(2);
    light->intensity = 1.5f;
    sun->getTransform()->setRotation(
        glm::quatLookAtLH(glm::normalize(glm::vec3(0.3f, -1.0f, 0.8f)), glm::vec3(0.0f, 1.0f, 0.0f)));

    // From the middle of the room towards its far wall (z = +4.5).
    GX::GameObject* eye = engine->createGameObject();
    camera = new GX::Camera();
    eye->addComponent(camera);
    eye->getTransform()->setPosition(glm::vec3(0.0f, 0.0f, -2.0f));
    eye->getTransform()->setRotation(glm::quatLookAtLH(glm::vec3(0, 0, 1), glm::vec3(0.0f, 1.0f, 0.0f)));
    // Pure blue is far from the warm bricks, so a hole in the wall or a wall culled from the
    // inside shows up as a colour the loop below rejects.
    camera->clearColor = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
    camera->clearFlags = GX::ClearFlags::SolidColor;
    Renderer::ambient.color = glm::vec4(0.8f, 0.8f, 0.8f, 1.0f);
    ASSERT_NO_FATAL_FAILURE(captureFrame());

    // The wall fills the view: no clear colour, warm grey bricks (red above
    // blue), and the mortar joints make the brightness change down a column.
    float lowest = 1e9f, highest = 0.0f;
    int warm = 0;
    // Walks down the middle column, x = 80, over rows 10 to 109, which leaves a margin at the top
    // and bottom edges.
    for (int y = 10; y < kHeight - 10; ++y)
    {
        const glm::vec3 c = pixel(kWidth / 2, y);
        EXPECT_FALSE(c.b > 200.0f && c.r < 50.0f) << "clear colour at row " << y;
        // The usual luminance weights, which add up to 1, so brightness stays on the 0 to 255
        // scale of the channels.
        const float l = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
        lowest = std::min(lowest, l);
        highest = std::max(highest, l);
        // Counts a row as warm when red leads blue by more than 2 steps, so that rounding in a
        // neutral grey does not count.
        warm += c.r > c.b + 2.0f;
    }
    SCOPED_TRACE("brightness " + std::to_string(lowest) + " .. " + std::to_string(highest));
    EXPECT_GT(lowest, 20.0f);
    EXPECT_GT(highest - lowest, 8.0f);
    // More than half of the 100 rows must be warm, which leaves room for greyer mortar joints.
    EXPECT_GT(warm, (kHeight - 20) / 2);
}
