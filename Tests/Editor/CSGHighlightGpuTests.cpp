// The CSG brush inspector's face highlight on the OpenGL back end (llvmpipe
// under Xvfb), read back from an editor camera's frame: the hovered face of
// every edited brush turns yellowish over whatever lies in front of it, and
// nothing else changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <FreeImage.h>
#include <SDL.h>
#include <gfx/gfx.h>
#include <glm/gtc/quaternion.hpp>

#include "Assets/Material.h"
#include "CSG/CSGBrush.h"
#include "CSG/CSGManager.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Core/ProjectSettings.h"
#include "GpuTestSetup.h"
#include "Inspectors/CSGBrushEditor.h"
#include "Renderer/Camera.h"
#include "Renderer/RenderTexture.h"
#include "Renderer/Renderer.h"
#include "Widgets/Property.h"

using GX::Renderer;

namespace
{
    constexpr int kWidth = 200, kHeight = 160;

    class CSGHighlightGpu : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            savedSettings = GX::ProjectSettings::global();
            savedRuntime = GX::Engine::getSingleton()->isRuntime;
            std::string error;
            window = NorvaGpuTest::openPlainRenderer("CSG face highlight", kWidth, kHeight, error);
            if (!window)
                GTEST_SKIP() << error;
            GX::GameObject* root = GX::Engine::getSingleton()->createGameObject();
            model = new GX::CSGModel();
            root->addComponent(model);
        }

        void TearDown() override
        {
            editor.reset();
            if (camera)
                GX::RenderTexture::setTarget(camera, nullptr);
            target.reset();
            GX::CSGManager::getSingleton().clear();
            GX::Engine::getSingleton()->clear();
            GX::Material::unloadAll();
            NorvaGpuTest::closeRenderer(window);
            GX::ProjectSettings::global() = savedSettings;
            GX::Engine::getSingleton()->isRuntime = savedRuntime;
        }

        GX::CSGBrush* brush(GX::CSGBrush::Type type, glm::vec3 position, glm::vec3 scale)
        {
            GX::GameObject* o = GX::Engine::getSingleton()->createGameObject();
            o->getTransform()->setParent(model->getGameObject()->getTransform());
            o->getTransform()->setPosition(position);
            o->getTransform()->setScale(scale);
            auto* b = new GX::CSGBrush();
            o->addComponent(b);
            b->setBrushType(int(type));
            return b;
        }

        // An editor camera at `eye` looking along `forward`, clearing to dark blue.
        void look(glm::vec3 eye, glm::vec3 forward, glm::vec3 up, bool editorCamera = true)
        {
            GX::CSGManager::getSingleton().rebuild(model, false);
            if (!camera)
            {
                GX::GameObject* o = GX::Engine::getSingleton()->createGameObject();
                camera = new GX::Camera();
                o->addComponent(camera);
                camera->clearFlags = GX::ClearFlags::SolidColor;
                camera->clearColor = glm::vec4(0.0f, 0.0f, 0.4f, 1.0f);
                target = std::make_unique<GX::RenderTexture>(kWidth, kHeight);
                GX::RenderTexture::setTarget(camera, target.get());
            }
            camera->editorCamera = editorCamera;
            // Outside play the renderer draws the editor camera alone; a running game, its game cameras.
            GX::Engine::getSingleton()->isRuntime = !editorCamera;
            camera->getGameObject()->getTransform()->setPosition(eye);
            camera->getGameObject()->getTransform()->setRotation(glm::quatLookAtLH(glm::normalize(forward), up));
            Renderer::ambient.color = glm::vec4(0.6f, 0.6f, 0.6f, 1.0f);
        }

        void inspect(const std::vector<GX::CSGBrush*>& brushes)
        {
            editor = std::make_unique<GX::CSGBrushEditor>();
            editor->init(std::vector<GX::Component*>(brushes.begin(), brushes.end()));
        }
        // The face group row of a cube as the tree view marks it while the mouse is over it.
        void hover(int face)
        {
            for (std::size_t i = 0; i < editor->faceProps.size(); ++i)
                editor->faceProps[i]->hovered = int(i) == face;
        }

        // Frames of the scene until the camera's render texture (as a scene view's) is read back; saved as a PNG.
        std::vector<std::uint8_t> capture(const std::string& name)
        {
            std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 4, 0);
            for (int frame = 0; frame < 3; ++frame)
                Renderer::renderFrame();
            const std::uint32_t ready = gfx::readTexture(target->colorHandle, pixels.data());
            EXPECT_NE(ready, 0u);
            for (int frame = 0; frame < 3 && Renderer::stats.frameNumber < ready; ++frame)
                Renderer::renderFrame();
            EXPECT_GE(Renderer::stats.frameNumber, ready) << "the read-back arrived";
            const std::string png = GX::IO::getExecutableDir() + "CSGHighlight-" + name + ".png";
            FIBITMAP* image = FreeImage_ConvertFromRawBits(pixels.data(), kWidth, kHeight, kWidth * 4, 32,
                                                           FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK,
                                                           true);
            FreeImage_Save(FIF_PNG, image, png.c_str(), PNG_DEFAULT);
            FreeImage_Unload(image);
            return pixels;
        }
        // Mean red, green, blue of the 3 x 3 pixels where the camera sees the point (the target's rows top first).
        glm::vec3 at(const std::vector<std::uint8_t>& bgra, glm::vec3 world) const
        {
            const glm::vec3 screen = camera->worldToScreenPoint(world);
            glm::vec3 total(0.0f);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const int x = std::clamp(int(screen.x) + dx, 0, kWidth - 1);
                    const int y = std::clamp(int(screen.y) + dy, 0, kHeight - 1);
                    const std::uint8_t* p = &bgra[(std::size_t(y) * kWidth + std::size_t(x)) * 4];
                    total += glm::vec3(p[2], p[1], p[0]);
                }
            return total / 9.0f;
        }
        // The highlight's mark: redder and greener by a clear margin, and not bluer.
        void expectYellower(const std::vector<std::uint8_t>& lit, const std::vector<std::uint8_t>& plain,
                            glm::vec3 world) const
        {
            const glm::vec3 a = at(lit, world), b = at(plain, world);
            SCOPED_TRACE("at (" + std::to_string(world.x) + ", " + std::to_string(world.y) + ", " +
                         std::to_string(world.z) + ")");
            EXPECT_GT(a.r, b.r + 30.0f);
            EXPECT_GT(a.g, b.g + 30.0f);
            EXPECT_LE(a.b, b.b + 2.0f);
        }
        void expectSame(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, glm::vec3 world) const
        {
            const glm::vec3 d = glm::abs(at(a, world) - at(b, world));
            EXPECT_LT(d.r + d.g + d.b, 6.0f) << "at (" << world.x << ", " << world.y << ", " << world.z << ")";
        }
        static int changedPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
        {
            int changed = 0;
            for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
                changed += std::abs(int(a[i]) - int(b[i])) + std::abs(int(a[i + 1]) - int(b[i + 1])) +
                               std::abs(int(a[i + 2]) - int(b[i + 2])) > 6;
            return changed;
        }

        SDL_Window* window = nullptr;
        GX::ProjectSettings savedSettings;
        bool savedRuntime = true;
        GX::CSGModel* model = nullptr;
        GX::Camera* camera = nullptr;
        std::unique_ptr<GX::CSGBrushEditor> editor;
        std::unique_ptr<GX::RenderTexture> target;
    };
}

TEST_F(CSGHighlightGpu, TheTopFaceOfAScaledCubeIsCoveredByAFourBySixQuadOverWhatLiesAbove)
{
    GX::CSGBrush* cube = brush(GX::CSGBrush::Type::Cube, glm::vec3(0.0f, 0.0f, 0.0f), glm::vec3(2.0f, 1.0f, 3.0f));
    // A small block above the face, between it and the camera.
    brush(GX::CSGBrush::Type::Cube, glm::vec3(0.0f, 2.5f, 0.0f), glm::vec3(0.4f));
    look(glm::vec3(0.0f, 12.0f, 0.0f), glm::vec3(0.0f, -1.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    inspect({cube});
    ASSERT_EQ(editor->faceProps.size(), 6u);
    const std::vector<std::uint8_t> plain = capture("plain");

    hover(2);
    const std::vector<std::uint8_t> lit = capture("top");
    // Inside the 4 x 6 quad one unit up: the corners' insides and the block above the middle.
    for (const glm::vec3 p : {glm::vec3(1.8f, 1.0f, 2.8f), glm::vec3(-1.8f, 1.0f, -2.8f), glm::vec3(1.8f, 1.0f, -2.8f),
                              glm::vec3(0.0f, 2.9f, 0.0f)})
        expectYellower(lit, plain, p);
    // Beyond its edges nothing changes.
    for (const glm::vec3 p : {glm::vec3(2.3f, 1.0f, 0.0f), glm::vec3(0.0f, 1.0f, 3.3f), glm::vec3(-2.3f, 1.0f, -3.3f)})
        expectSame(lit, plain, p);

    // Off the rows: nothing from the next frame on.
    hover(-1);
    EXPECT_EQ(editor->hoveredFace(), -1);
    EXPECT_LT(changedPixels(capture("off"), plain), 3);
}

TEST_F(CSGHighlightGpu, EveryEditedBrushShowsItsFaceAndASphereFirstShowsNone)
{
    GX::CSGBrush* left = brush(GX::CSGBrush::Type::Cube, glm::vec3(-3.0f, 0.0f, 0.0f), glm::vec3(1.0f));
    GX::CSGBrush* right = brush(GX::CSGBrush::Type::Cube, glm::vec3(3.0f, 0.0f, 0.0f), glm::vec3(1.0f));
    GX::CSGBrush* ball = brush(GX::CSGBrush::Type::Sphere, glm::vec3(0.0f, 3.0f, 0.0f), glm::vec3(1.0f));
    // From +z looking back at the cubes' +z faces.
    look(glm::vec3(0.0f, 1.5f, 12.0f), glm::vec3(0.0f, -0.1f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    const std::vector<std::uint8_t> plain = capture("pair-plain");

    inspect({left, right});
    hover(0);
    const std::vector<std::uint8_t> both = capture("pair");
    expectYellower(both, plain, glm::vec3(-3.0f, 0.0f, 1.0f));
    expectYellower(both, plain, glm::vec3(3.0f, 0.0f, 1.0f));
    expectSame(both, plain, glm::vec3(0.0f, 0.0f, 1.0f));

    // A cube first: the sphere after it gets the quad of a cube of its transform.
    inspect({left, ball});
    hover(0);
    const std::vector<std::uint8_t> withBall = capture("cube-sphere");
    expectYellower(withBall, plain, glm::vec3(-3.0f, 0.0f, 1.0f));
    expectYellower(withBall, plain, glm::vec3(0.0f, 3.0f, 1.0f));
    expectSame(withBall, plain, glm::vec3(3.0f, 0.0f, 1.0f));

    // A sphere first: no face rows, nothing drawn.
    inspect({ball, left});
    EXPECT_TRUE(editor->faceProps.empty());
    EXPECT_EQ(editor->hoveredFace(), -1);
    EXPECT_LT(changedPixels(capture("sphere-first"), plain), 3);

    // A game camera gets no highlight.
    inspect({left, right});
    hover(0);
    look(glm::vec3(0.0f, 1.5f, 12.0f), glm::vec3(0.0f, -0.1f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f), false);
    const std::vector<std::uint8_t> gamePlain = [&] {
        hover(-1);
        return capture("game-plain");
    }();
    hover(0);
    EXPECT_LT(changedPixels(capture("game"), gamePlain), 3);
}

TEST(CSGHighlightQuad, TheQuadMatrixCoversEachFaceOfATurnedScaledBox)
{
    const glm::vec3 p(1.0f, -2.0f, 0.5f), s(2.0f, 1.0f, 3.0f);
    const glm::quat q = glm::angleAxis(0.7f, glm::normalize(glm::vec3(0.3f, 1.0f, -0.2f)));
    const glm::vec3 normals[6] = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        const glm::mat4 m = GX::CSGBrushEditor::faceQuadMatrix(face, GX::Transform::makeTransformMatrix(p, q, s));
        // The quad's corners, taken back into the box's unit space, lie at the face's corners.
        for (const glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(-1, 1), glm::vec2(1, 1)})
        {
            const glm::vec3 world = glm::vec3(m * glm::vec4(corner, 0.0f, 1.0f));
            const glm::vec3 local = (glm::inverse(q) * (world - p)) / s;
            const glm::vec3 n = normals[face];
            EXPECT_NEAR(glm::dot(local, n), 1.0f, 1e-4f) << "on the face's plane";
            for (int axis = 0; axis < 3; ++axis)
                if (n[axis] == 0.0f)
                    EXPECT_NEAR(std::abs(local[axis]), 1.0f, 1e-4f) << "at a corner of the face";
        }
    }
}
