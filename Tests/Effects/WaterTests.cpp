// The water's grid, reflection target, reflection views and surface uniforms
// on the recording back end.

#include <cmath>
#include <limits>
#include <set>


#include "EffectTestSupport.h"

#include "Assets/Texture.h"
#include "Components/Transform.h"
#include "Core/GameObject.h"
#include "Effects/CloudSystem.h"
#include "Effects/EffectKinds.h"
#include "Effects/Water.h"
#include "Serialization/ComponentKinds.h"
#include "Renderer/Camera.h"
#include "Renderer/RenderTexture.h"

using effecttest::EffectTest;

namespace
{
    // Forty views lie directly below this one, 240 to 279, and the reflections draw there in
    // blocks of five: the first water takes 240 to 244 and the eighth 275 to 279.
    constexpr int waterView = 280;  // B + 248 of the first camera block

    // A renderable counting the views it is drawn into.
    class Probe : public GX::Renderable
    {
    public:
        explicit Probe(GX::AxisAlignedBox bounds) : bounds(bounds) {}
        GX::AxisAlignedBox getBounds(bool) override { return bounds; }
        bool isTransparent() override { return false; }
        void onRender(GX::RenderCamera*, int view, std::uint64_t state, gfx::ProgramHandle, GX::RenderPath path,
                      std::function<void()>) override
        {
            // The three lists grow together, so one index describes one call: states[0] and
            // paths[0] belong to views[0].
            views.push_back(view);
            states.push_back(state);
            paths.push_back(path);
        }
        GX::AxisAlignedBox bounds;
        std::vector<int> views;
        std::vector<std::uint64_t> states;
        std::vector<GX::RenderPath> paths;
    };

    class WaterTest : public EffectTest
    {
    protected:
        GX::Camera* camera = nullptr;

        // The camera stands 5 units up and 10 back and looks along +Z, so boxes around the origin
        // lie in front of it.
        void SetUp() override
        {
            EffectTest::SetUp();
            camera = addCamera(glm::vec3(0.0f, 5.0f, -10.0f));
        }

        GX::Water* water()
        {
            GX::GameObject* object = nullptr;
            return attach<GX::Water>(object);
        }

        // The surface draws of a water at the water view.
        std::vector<const gfx::recording::RecordedDraw*> drawSurface(GX::Water* w, const gfx::recording::RecordedFrame*& f)
        {
            // The water is drawn directly, so no other pass of the renderer has to run first. The
            // returned pointers point into the frame behind f and are not copies.
            w->onRender(camera, waterView, GX::Renderer::stateOpaque, {}, GX::RenderPath::Forward, {});
            f = &frame();
            return drawsAt(*f, waterView);
        }

        static bool viewUsed(const gfx::recording::RecordedFrame& f, int id)
        {
            for (const auto& v : f.views)
                if (v.id == id)
                    return true;
            return !drawsAt(f, id).empty();
        }
    };
}

TEST_F(WaterTest, GridOfSizePointsOverTwentyFiveUnits)
{
    struct Case
    {
        int size;
        std::uint32_t vertices, indices;
    };
    // An N x N grid has N * N vertices and two triangles per cell: for 10 that is 9 x 9 cells
    // times 6 = 486 indices. 10 and 500 are the ends of the accepted range and 120 is the default.
    // 250000 vertices are more than 16-bit indices can address.
    for (const Case& c : {Case{10, 100, 486}, Case{500, 250000, 1494006}, Case{120, 14400, 84966}})
    {
        GX::Water* w = water();
        w->setSize(c.size);
        ASSERT_EQ(w->getSize(), c.size);
        EXPECT_EQ(w->getVertexCount(), c.vertices) << c.size;
        EXPECT_EQ(w->getIndexCount(), c.indices) << c.size;
        const auto& v = w->getVertices();
        const float d = 25.0f / float(c.size);
        float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
        for (const GX::WaterVertex& p : v)
        {
            minX = std::min(minX, p.position.x);
            maxX = std::max(maxX, p.position.x);
            minZ = std::min(minZ, p.position.z);
            maxZ = std::max(maxZ, p.position.z);
        }
        // N points d apart span one spacing less than the 25-unit square.
        EXPECT_NEAR(maxX - minX + d, 25.0f, 1e-3f) << c.size;
        EXPECT_NEAR(maxZ - minZ + d, 25.0f, 1e-3f) << c.size;
        // Half a turn about Z: the column index runs towards -X.
        EXPECT_GT(v[0].position.x, v[1].position.x);
        // The texture coordinate advances by 1 / N per point, not 1 / (N - 1), in step with the
        // spacing; for 10 points that is 0.1.
        EXPECT_NEAR(v[1].texCoord.x - v[0].texCoord.x, 1.0f / float(c.size), 1e-6f);
        EXPECT_NEAR(v[0].normal.y, 1.0f, 1e-5f);
        EXPECT_NEAR(glm::length(v[0].tangent), 1.0f, 1e-5f);
        const GX::AxisAlignedBox local = w->getBounds(false);
        EXPECT_FLOAT_EQ(local.getMinimum().y, -0.5f);
        EXPECT_FLOAT_EQ(local.getMaximum().y, 0.5f);
    }
}

TEST_F(WaterTest, SizesOutsideTheRangeAreIgnored)
{
    GX::Water* w = water();
    EXPECT_EQ(w->getSize(), 120);
    // 9 and 501 are the nearest values outside 10 to 500. A refused size is dropped, not clamped:
    // clamping would turn 9 into 10 and 501 into 500.
    for (int bad : {9, 501, -4})
    {
        w->setSize(bad);
        EXPECT_EQ(w->getSize(), 120);
        EXPECT_EQ(w->getVertexCount(), 14400u);
    }
}

TEST_F(WaterTest, ReflectionTargetFollowsQualityAndScreen)
{
    // Quality 0 divides the screen by 4, quality 1 by 2, and a value as high as 7 keeps the full
    // size. Neither side drops below 8: 20 / 4 would be 5, so the second case gives 8.
    EXPECT_EQ(GX::Water::reflectionTargetSize(800, 600, 0), glm::ivec2(200, 150));
    EXPECT_EQ(GX::Water::reflectionTargetSize(20, 20, 0), glm::ivec2(8, 8));
    EXPECT_EQ(GX::Water::reflectionTargetSize(800, 600, 1), glm::ivec2(400, 300));
    EXPECT_EQ(GX::Water::reflectionTargetSize(800, 600, 7), glm::ivec2(800, 600));

    GX::Water* w = water();
    ASSERT_NE(w->getReflectionTexture(), nullptr);
    // 400 is half of the 800 wide screen, which shows that a new water starts at quality 1.
    EXPECT_EQ(w->getReflectionTexture()->width, 400);
    // A new water samples the reflection it draws.
    EXPECT_TRUE(w->getMaterial()->getUniformBool("USE_REFLECTIONS"));
    w->setReflectionsQuality(0);
    ASSERT_NE(w->getReflectionTexture(), nullptr);
    EXPECT_EQ(w->getReflectionTexture()->width, 200);
    EXPECT_EQ(w->getReflectionTexture()->height, 150);
    // A resize rebuilds the target at the new screen size.
    GX::Renderer::width = 400;
    GX::Renderer::height = 200;
    // The renderer's size and the arguments agree, so the result does not depend on which of them
    // the water reads. Quality 0 still holds: 400 / 4 = 100 and 200 / 4 = 50.
    w->onScreenResized(400, 200);
    ASSERT_NE(w->getReflectionTexture(), nullptr);
    EXPECT_EQ(w->getReflectionTexture()->width, 100);
    EXPECT_EQ(w->getReflectionTexture()->height, 50);
    w->setReflections(false);
    EXPECT_EQ(w->getReflectionTexture(), nullptr);
    EXPECT_TRUE(w->getMaterial()->isDefineUniform("USE_REFLECTIONS"));
    EXPECT_FALSE(w->getMaterial()->getUniformBool("USE_REFLECTIONS"));
}

TEST_F(WaterTest, ReflectionDrawsFiveViewsBelowTheWaterView)
{
    GX::Water* w = water();
    ASSERT_TRUE(w->hasReflectionTarget());
    Probe near(GX::AxisAlignedBox(glm::vec3(-1.0f, 1.0f, -1.0f), glm::vec3(1.0f, 2.0f, 1.0f)));
    // The near box stands just above the water, the far one 500 units out along each axis. The
    // infinite one has no extent to cull, so it must appear wherever the near one does.
    Probe far(GX::AxisAlignedBox(glm::vec3(500.0f), glm::vec3(501.0f)));
    Probe infinite{GX::AxisAlignedBox(GX::AxisAlignedBox::Extent::EXTENT_INFINITE)};
    const gfx::recording::RecordedFrame* f = nullptr;
    const auto surface = drawSurface(w, f);
    ASSERT_EQ(surface.size(), 1u);
    EXPECT_EQ(uniform(*surface[0], "u_waterReflectionInfo"), (std::vector<float>{1, 1, 0, 0}));
    // The reflection texture is bound at the material's stage.
    bool bound = false;
    for (const auto& t : surface[0]->textures)
        bound = bound || (t.stage == 6 && t.texture == w->getReflectionTexture()->colorHandle);
    EXPECT_TRUE(bound);

    // The G-buffer view and the forward view, mirrored winding culled.
    const std::vector<int> expected{waterView - 39, waterView - 36};
    EXPECT_EQ(near.views, expected);
    EXPECT_EQ(infinite.views, expected);
    EXPECT_TRUE(far.views.empty());
    EXPECT_EQ(near.paths, (std::vector<GX::RenderPath>{GX::RenderPath::Deferred, GX::RenderPath::Forward}));
    // Mirroring flips the winding of each triangle, so the cull mode has to flip too; with the
    // usual mode the front faces would vanish and the back faces show.
    EXPECT_EQ(near.states[0] & GFX_STATE_CULL_MASK, GFX_STATE_CULL_CCW);
    for (int v = waterView - 40; v < waterView - 35; ++v)
        EXPECT_TRUE(viewUsed(*f, v)) << v;
    // The view has the size of the reflection target, 400 x 300 at quality 1, not that of the 800
    // x 600 screen.
    for (const auto& view : f->views)
        if (view.id == waterView - 39)
        {
            EXPECT_EQ(view.width, 400);
            EXPECT_EQ(view.height, 300);
        }
}

TEST_F(WaterTest, NinthWaterDrawsWithoutReflection)
{
    // Eight blocks of five views fill the 40 below the water view, so a ninth water has no place
    // left. It must still draw its surface, with the reflection marked as absent.
    std::vector<GX::Water*> waters;
    for (int i = 0; i < 9; ++i)
        waters.push_back(water());
    const gfx::recording::RecordedFrame* f = nullptr;
    auto surface = drawSurface(waters[8], f);
    ASSERT_EQ(surface.size(), 1u);
    // A missing uniform gives an empty vector; at() then throws and fails the test, where an index
    // would read past the end.
    EXPECT_EQ(uniform(*surface[0], "u_waterReflectionInfo").at(0), 0.0f);
    for (int v = waterView - 40; v < waterView; ++v)
        EXPECT_FALSE(viewUsed(*f, v)) << v;
    // The eighth reflects into the last five views of the range.
    surface = drawSurface(waters[7], f);
    EXPECT_EQ(uniform(*surface.at(0), "u_waterReflectionInfo").at(0), 1.0f);
    EXPECT_TRUE(viewUsed(*f, waterView - 5));
    EXPECT_TRUE(viewUsed(*f, waterView - 1));
}

TEST_F(WaterTest, BothReflectFlagsOffRunNoReflection)
{
    GX::Water* w = water();
    w->reflectSkybox = false;
    w->reflectObjects = false;
    Probe near(GX::AxisAlignedBox(glm::vec3(-1.0f), glm::vec3(1.0f)));
    const gfx::recording::RecordedFrame* f = nullptr;
    const auto surface = drawSurface(w, f);
    ASSERT_EQ(surface.size(), 1u);
    EXPECT_EQ(uniform(*surface[0], "u_waterReflectionInfo"), (std::vector<float>{0, 0, 0, 0}));
    // All 16 values are asked for because uniform() returns four by default. i % 5 == 0 picks 0,
    // 5, 10 and 15, the diagonal, so the matrix must be the identity.
    const auto vp = uniform(*surface[0], "u_waterReflectionVP", 16);
    ASSERT_EQ(vp.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(vp[std::size_t(i)], i % 5 == 0 ? 1.0f : 0.0f);
    EXPECT_TRUE(near.views.empty());
    for (int v = waterView - 40; v < waterView; ++v)
        EXPECT_FALSE(viewUsed(*f, v)) << v;
}

TEST_F(WaterTest, FailedFrameBuffersAreLoggedAndTheWaterDrawsWithTheNullTexture)
{
    GX::Water* w = water();
    // The new water already has a target. It is given up first, so that setReflections(true)
    // further down has to allocate again while the handles are nearly used up.
    w->setReflections(false);
    // Leave room for one frame buffer only: the reflection's colour target.
    std::vector<gfx::FrameBufferHandle> filler;
    for (;;)
    {
        const gfx::FrameBufferHandle fb = gfx::createFrameBuffer(8, 8, gfx::TextureFormat::BGRA8);
        if (!gfx::isValid(fb))
            break;
        filler.push_back(fb);
    }
    ASSERT_GE(filler.size(), 2u);
    gfx::destroy(filler.back());
    filler.pop_back();
    w->setReflections(true);
    // The handles are free again before the checks, and the water still has no target: it does not
    // try again by itself.
    for (gfx::FrameBufferHandle fb : filler)
        gfx::destroy(fb);
    gfx::frame();
    EXPECT_TRUE(logged("Water HDR reflection target allocation failed", GX::Debug::Error));
    EXPECT_FALSE(w->hasReflectionTarget());
    EXPECT_EQ(w->getReflectionTexture(), nullptr);

    // The surface samples the renderer's null texture in place of the reflection.
    GX::Texture nullTexture;
    nullTexture.handle = gfx::createTexture2D(1, 1, false, 1, gfx::TextureFormat::BGRA8, 0);
    // The pointer is static and will aim at a local object, so it is put back straight after the
    // draw. A failing ASSERT returns from the test and would otherwise leave it dangling.
    GX::Texture* savedNull = GX::Renderer::nullTexture;
    GX::Renderer::nullTexture = &nullTexture;
    const gfx::recording::RecordedFrame* f = nullptr;
    const auto surface = drawSurface(w, f);
    GX::Renderer::nullTexture = savedNull;
    ASSERT_EQ(surface.size(), 1u);
    EXPECT_EQ(uniform(*surface[0], "u_waterReflectionInfo").at(0), 0.0f);
    bool bound = false;
    for (const auto& t : surface[0]->textures)
        bound = bound || (t.stage == 6 && t.texture == nullTexture.handle);
    EXPECT_TRUE(bound);
    gfx::destroy(nullTexture.handle);
    // The texture is already destroyed, so the local object must not keep its handle when it goes
    // out of scope.
    nullTexture.handle = {};
}

TEST_F(WaterTest, ObliqueProjectionClipsAtTheWaterPlane)
{
    const glm::mat4 p0 = GX::perspectiveMatrix(60.0f, 1.0f, 0.1f, 100.0f);
    // A plane 5 units in front of the eye, facing it (view space looks along -Z).
    const glm::vec4 clip(0.0f, 0.0f, -1.0f, -5.0f);
    // For a point (0, 0, z) the plane gives -z - 5: 0 at -5, -1 at -4 and 15 at -20. The positive
    // side is the one to keep.
    const glm::mat4 p = GX::Water::obliqueProjection(p0, clip, false);
    const auto depth = [&](float z) {
        const glm::vec4 c = p * glm::vec4(0.0f, 0.0f, z, 1.0f);
        return c.z / c.w;
    };
    // The water plane takes the place of the near plane: depth 0 on it, below 0 and so clipped in
    // front of it, above 0 behind it.
    EXPECT_NEAR(depth(-5.0f), 0.0f, 1e-4f);
    EXPECT_LT(depth(-4.0f), 0.0f);
    EXPECT_GT(depth(-20.0f), 0.0f);
    EXPECT_LE(depth(-100.0f), 1.0f + 1e-4f);
    // A plane that cannot serve leaves the projection alone.
    EXPECT_EQ(GX::Water::obliqueProjection(p0, glm::vec4(0.0f), false), p0);

    // This plane lies at y = 2. The point at y = 5 is 3 above it, so its image is 3 below, at 2 -
    // 3 = -1, while x and z stay.
    const glm::mat4 r = GX::Water::mirrorMatrix(glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 2.0f, 0.0f));
    const glm::vec3 mirrored = glm::vec3(r * glm::vec4(1.0f, 5.0f, -3.0f, 1.0f));
    EXPECT_NEAR(mirrored.x, 1.0f, 1e-6f);
    EXPECT_NEAR(mirrored.y, -1.0f, 1e-6f);
    EXPECT_NEAR(mirrored.z, -3.0f, 1e-6f);
}

TEST_F(WaterTest, CloneKeepsTheSettingsWithAMaterialOfItsOwn)
{
    GX::Water* w = water();
    w->setSize(40);
    w->reflectSkybox = false;
    w->reflectionsDistance = 12.0f;
    w->setReflectionsQuality(2);
    // The copy is not attached to an object, so the test owns it and deletes it at the end.
    auto* copy = static_cast<GX::Water*>(w->onClone());
    EXPECT_EQ(copy->getSize(), 40);
    EXPECT_EQ(copy->getVertexCount(), 1600u);
    EXPECT_FALSE(copy->reflectSkybox);
    EXPECT_EQ(copy->reflectionsDistance, 12.0f);
    EXPECT_EQ(copy->getReflectionsQuality(), 2);
    ASSERT_NE(copy->getMaterial(), nullptr);
    EXPECT_NE(copy->getMaterial(), w->getMaterial());
    EXPECT_EQ(copy->getMaterial()->getShader(), w->getMaterial()->getShader());
    delete copy;
}

TEST_F(WaterTest, SceneRecordsKeepSettingsAndMaterialValues)
{
    GX::registerEffectKinds();
    const GX::ComponentKind* kind = GX::ComponentKinds::find("Water");
    ASSERT_NE(kind, nullptr);
    GX::Water* w = water();
    // Size 30, quality 0 and objects off differ from a new water's 120, 1 and on, so a value lost
    // in the record would show up as the default.
    w->setSize(30);
    w->reflectObjects = false;
    w->reflectionsDistance = 42.0f;
    w->setReflectionsQuality(0);
    w->getMaterial()->setUniformFloat("waveScale", 0.5f);
    GX::SGameObject record;
    kind->save(w, 0, record);
    ASSERT_EQ(record.waters.size(), 1u);
    EXPECT_EQ(record.waters[0].size, 30);

    GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
    std::vector<GX::LoadedComponent> loaded;
    GX::ComponentLoadContext context;
    context.assetsFolder = "memory/";
    // The component joins its object first and only then runs afterAttach, which may be empty.
    context.attach = [object](GX::LoadedComponent& c) {
        object->addComponent(c.component);
        if (c.afterAttach)
            c.afterAttach();
    };
    kind->load(record, object, context, loaded);
    ASSERT_EQ(loaded.size(), 1u);
    auto* copy = static_cast<GX::Water*>(loaded[0].component);
    EXPECT_EQ(copy->getSize(), 30);
    EXPECT_FALSE(copy->reflectObjects);
    EXPECT_EQ(copy->reflectionsDistance, 42.0f);
    EXPECT_EQ(copy->getReflectionsQuality(), 0);
    ASSERT_NE(copy->getReflectionTexture(), nullptr);
    EXPECT_EQ(copy->getReflectionTexture()->width, 200);
    EXPECT_FLOAT_EQ(copy->getMaterial()->getUniformFloat("waveScale"), 0.5f);
    // The built-in textures stay although the assets folder does not hold them.
    EXPECT_NE(copy->getMaterial()->getUniformSampler2D("_NormalTexture").texture, nullptr);
    EXPECT_EQ(copy->getMaterial()->getUniformSampler2D("_NormalTexture").stage, 1);
}

TEST_F(WaterTest, MaterialsUnloadedFirstAreNotDeletedAgain)
{
    GX::Water* w = water();
    auto* clouds = new GX::CloudSystem();
    w->getGameObject()->addComponent(clouds);
    ASSERT_NE(clouds->getMaterial(), nullptr);
    // Both components still hold pointers to the materials deleted here. No expectation follows,
    // because a second delete would show as a crash or a sanitizer report.
    GX::Material::unloadAll();
    // Destroying the components after the cache deleted their materials is safe.
    GX::Engine::getSingleton()->clear();
}
