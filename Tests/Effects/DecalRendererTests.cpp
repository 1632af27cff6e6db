// Decal bounds, projector and draws, scene records and the temporary-decal
// step, on the recording back end.

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "EffectTestSupport.h"

#include "Components/Transform.h"
#include "Core/GameObject.h"
#include "Effects/DecalRenderer.h"
#include "Effects/EffectKinds.h"
#include "Renderer/Camera.h"
#include "Serialization/ComponentKinds.h"

using effecttest::EffectTest;

namespace
{
    class DecalTest : public EffectTest
    {
    protected:
        std::vector<GX::GameObject*> queued;
        // Stands in for the removal: it notes the objects and destroys nothing. Decals therefore
        // stay alive after being queued, and tests can compare pointers and run further steps on
        // them.
        std::function<void(GX::GameObject*)> queue = [this](GX::GameObject* o) { queued.push_back(o); };

        void SetUp() override
        {
            EffectTest::SetUp();
            // ComponentKinds::find("DecalRenderer") depends on this registration.
            GX::registerEffectKinds();
        }

        // A temporary decal at `position` with `material`.
        GX::DecalRenderer* decal(GX::Material* material, glm::vec3 position = glm::vec3(0.0f, 0.0f, 10.0f))
        {
            GX::GameObject* object = nullptr;
            auto* d = attach<GX::DecalRenderer>(object);
            object->getTransform()->setPosition(position);
            d->material = material;
            d->temporary = true;
            return d;
        }

        // A loaded material with the temporary-decal values (a negative count leaves it out).
        static GX::Material* temporaryMaterial(const std::string& name, bool temporary, float lifetime, int maxCount)
        {
            GX::Material* m = GX::Material::create("memory/", name);
            m->setUniformBool(GX::DecalRenderer::temporaryDefine, temporary, true);
            m->setUniformFloat(GX::DecalRenderer::lifetimeUniform, lifetime);
            if (maxCount >= 0)
                m->setUniformInt(GX::DecalRenderer::maxCountUniform, maxCount);
            m->load();
            return m;
        }

    };
}

TEST_F(DecalTest, BoundsAndProjectorFollowTheWorldScale)
{
    GX::DecalRenderer* d = decal(nullptr, glm::vec3(5.0f, 1.0f, -2.0f));
    d->getGameObject()->getTransform()->setScale(glm::vec3(2.0f, 1.0f, 3.0f));
    // The scale acts as half extents: position (5, 1, -2) with scale (2, 1, 3) spans x 3..7, y
    // 0..2 and z -5..1. The local box drops the position but keeps the scale.
    const GX::AxisAlignedBox world = d->getBounds(true);
    EXPECT_EQ(world.getMinimum(), glm::vec3(3.0f, 0.0f, -5.0f));
    EXPECT_EQ(world.getMaximum(), glm::vec3(7.0f, 2.0f, 1.0f));
    const GX::AxisAlignedBox local = d->getBounds(false);
    EXPECT_EQ(local.getMinimum(), glm::vec3(-2.0f, -1.0f, -3.0f));
    EXPECT_EQ(local.getMaximum(), glm::vec3(2.0f, 1.0f, 3.0f));

    // The projector's box: x -2..2, y -1..1, 0.1..3 along the decal's -Z.
    const glm::mat4 vp = d->projector();
    const glm::vec3 centre(5.0f, 1.0f, -2.0f);
    for (float x : {-2.0f, 2.0f})
        for (float y : {-1.0f, 1.0f})
            for (float depth : {0.1f, 3.0f})
            {
                // The decal is not rotated, so its -Z is the world's -Z and depth is subtracted.
                // Corners at both depths reach x and y of -1 or 1, so the box does not widen with
                // distance; depth runs from 0 at 0.1 to 1 at 3.
                const glm::vec4 clip = vp * glm::vec4(centre + glm::vec3(x, y, -depth), 1.0f);
                const glm::vec3 ndc = glm::vec3(clip) / clip.w;
                EXPECT_NEAR(std::abs(ndc.x), 1.0f, 1e-5f);
                EXPECT_NEAR(std::abs(ndc.y), 1.0f, 1e-5f);
                EXPECT_NEAR(ndc.z, depth < 1.0f ? 0.0f : 1.0f, 1e-5f);
            }
    // One unit on the other side of the decal gives a depth of (-1 - 0.1) / 2.9, about -0.38, so
    // it falls outside the projected range.
    const glm::vec4 behind = vp * glm::vec4(centre + glm::vec3(0.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_LT(behind.z / behind.w, 0.0f);
}

TEST_F(DecalTest, NaNRotationBecomesIdentityAndNaNTranslationZero)
{
    GX::DecalRenderer* d = decal(nullptr, glm::vec3(1.0f, 2.0f, 3.0f));
    GX::Transform* t = d->getGameObject()->getTransform();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // glm's constructor takes w first, so the NaN sits in w and the expected identity is (1, 0, 0,
    // 0).
    t->setRotation(glm::quat(nan, 0.0f, 0.0f, 0.0f));
    const GX::AxisAlignedBox bounds = d->getBounds(true);
    // Read after getBounds, when the transform itself must hold the identity. Position (1, 2, 3)
    // with unit scale then gives the minimum (0, 1, 2).
    EXPECT_EQ(t->getRotation(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(bounds.getMinimum(), glm::vec3(0.0f, 1.0f, 2.0f));

    t->setPosition(glm::vec3(nan, 0.0f, 0.0f));
    const GX::AxisAlignedBox moved = d->getBounds(true);
    // A single NaN in x must not reach the box. With the translation at zero and unit scale it
    // spans -1..1 on each axis.
    ASSERT_TRUE(moved.isFinite());
    EXPECT_EQ(moved.getMinimum(), glm::vec3(-1.0f, -1.0f, -1.0f));
}

TEST_F(DecalTest, OnlyRuntimeCopiesAndPrefabsSpawnedWhilePlayingAreTemporary)
{
    const GX::ComponentKind* kind = GX::ComponentKinds::find("DecalRenderer");
    ASSERT_NE(kind, nullptr);
    GX::SGameObject record;
    record.decalRenderers.resize(1);
    GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
    std::vector<GX::LoadedComponent> loaded;
    GX::ComponentLoadContext context;
    context.assetsFolder = "memory/";
    // Loading only fills `loaded`; the component is added to the object by the test afterwards, as
    // a separate step.
    kind->load(record, object, context, loaded);
    ASSERT_EQ(loaded.size(), 1u);
    auto* fromScene = static_cast<GX::DecalRenderer*>(loaded[0].component);
    object->addComponent(fromScene);
    EXPECT_FALSE(fromScene->temporary);

    GX::Engine::getSingleton()->isRuntime = true;
    auto* runtimeCopy = static_cast<GX::DecalRenderer*>(kind->clone(fromScene));
    EXPECT_TRUE(runtimeCopy->temporary);
    GX::Engine::getSingleton()->isRuntime = false;
    // The source is temporary here, yet the copy is not: the flag follows the engine's runtime
    // mode at the time of cloning, not the decal being copied.
    auto* editorCopy = static_cast<GX::DecalRenderer*>(kind->clone(runtimeCopy));
    EXPECT_FALSE(editorCopy->temporary);
    // The clones were not added to an object, so the test still owns them.
    delete runtimeCopy;
    delete editorCopy;

    // An age left from earlier must not count against the new life, so the call both sets the flag
    // and puts 4.0 back to 0.
    fromScene->age = 4.0;
    kind->spawnedWhilePlaying(fromScene);
    EXPECT_TRUE(fromScene->temporary);
    EXPECT_EQ(fromScene->age, 0.0);
}

TEST_F(DecalTest, ExpiredDecalSurvivesWhileACountingCameraSeesIt)
{
    GX::Material* m = temporaryMaterial("life.material", true, 5.0f, 10);
    GX::Camera* camera = addCamera();
    GX::DecalRenderer* d = decal(m);
    // The age of 6 is past the lifetime of 5, but the camera looks along +Z at the decal, so it is
    // held back.
    GX::DecalRenderer::updateTemporaryDecals(6.0f, queue);
    EXPECT_DOUBLE_EQ(d->age, 6.0);
    EXPECT_TRUE(queued.empty());
    // Turned away from the decal: no counting camera sees it any more.
    camera->getGameObject()->getTransform()->setRotation(glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
    // A step of zero leaves the age at 6, so what changes the outcome is the camera's turn and
    // nothing else.
    GX::DecalRenderer::updateTemporaryDecals(0.0f, queue);
    EXPECT_EQ(queued, (std::vector<GX::GameObject*>{d->getGameObject()}));
}

TEST_F(DecalTest, WithoutCountingCamerasExpiredDecalsStay)
{
    GX::Material* m = temporaryMaterial("nocam.material", true, 1.0f, 10);
    GX::Camera* editor = addCamera();
    editor->setEditorCamera(true);
    // Both cameras look away from the decal. If either of them counted, the decal would be expired
    // and unseen and would be queued.
    editor->getGameObject()->getTransform()->setRotation(glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
    GX::Camera* disabled = addCamera();
    disabled->setEnabled(false);
    disabled->getGameObject()->getTransform()->setRotation(glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
    decal(m);
    GX::DecalRenderer::updateTemporaryDecals(2.0f, queue);
    EXPECT_TRUE(queued.empty());
}

TEST_F(DecalTest, MaximumCountRemovesTheEarliest)
{
    // The limit is kept within 1..200 and the surplus goes: 5 - 3 = 2, 5 - 1 = 4 for a missing
    // count, 3 - 1 = 2 for zero, and 203 - 200 = 3 for 500.
    struct Case
    {
        const char* what;
        int maxCount;  // negative: no "decalMaxCount" uniform
        int decals;
        std::size_t removed;
    };
    const Case cases[] = {
        {"three of five", 3, 5, 2},
        {"missing count keeps one", -1, 5, 4},
        {"zero keeps one", 0, 3, 2},
        {"500 acts as 200", 500, 203, 3},
    };
    for (const Case& c : cases)
    {
        queued.clear();
        GX::Material* m = temporaryMaterial(std::string(c.what) + ".material", true, 1000.0f, c.maxCount);
        std::vector<GX::DecalRenderer*> decals;
        for (int i = 0; i < c.decals; ++i)
            decals.push_back(decal(m));
        // The age of 0.1 is far below the lifetime of 1000 and there is no camera, so whatever is
        // queued comes from the count alone.
        GX::DecalRenderer::updateTemporaryDecals(0.1f, queue);
        ASSERT_EQ(queued.size(), c.removed) << c.what;
        // Decals are queued in the order they were created, oldest first.
        for (std::size_t i = 0; i < c.removed; ++i)
            EXPECT_EQ(queued[i], decals[i]->getGameObject()) << c.what;
        // Decals of finished cases stay in the scene. Unless their flag is cleared, the next step
        // would queue their surplus again and spoil the following case's number.
        for (GX::DecalRenderer* d : decals)
            d->temporary = false;
    }
}

TEST_F(DecalTest, NonTemporaryMaterialNeverAgesOut)
{
    // With a count of 1, three of the four decals would be queued if the material's own temporary
    // value were ignored.
    GX::Material* m = temporaryMaterial("keep.material", false, 0.0f, 1);
    for (int i = 0; i < 4; ++i)
        decal(m);
    GX::DecalRenderer::updateTemporaryDecals(100.0f, queue);
    EXPECT_TRUE(queued.empty());
}

TEST_F(DecalTest, LifetimeAndTimeStepRepairs)
{
    GX::Material* m = temporaryMaterial("nan.material", true, std::numeric_limits<float>::quiet_NaN(), 10);
    GX::Camera* camera = addCamera();
    // A camera that looks away is needed: with none the expired decal would stay, and with one
    // facing it the decal would be held.
    camera->getGameObject()->getTransform()->setRotation(glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
    GX::DecalRenderer* d = decal(m);
    // Negative, infinite and NaN steps all count as zero, so none of them can age a decal, make it
    // younger or turn its age into NaN.
    for (float bad : {-1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        GX::DecalRenderer::updateTemporaryDecals(bad, queue);
    EXPECT_EQ(d->age, 0.0);
    // The NaN lifetime acts as 60: nothing happens at 59, and the decal is queued on reaching
    // exactly 60.
    GX::DecalRenderer::updateTemporaryDecals(59.0f, queue);
    EXPECT_TRUE(queued.empty());
    GX::DecalRenderer::updateTemporaryDecals(1.0f, queue);
    EXPECT_EQ(queued.size(), 1u);
    // Outside runtime mode nothing ages.
    GX::Engine::getSingleton()->isRuntime = false;
    // The decal is still alive, since the queue only notes it, so its age can be read: it stays at
    // 60 and does not become 61.
    GX::DecalRenderer::updateTemporaryDecals(1.0f, queue);
    EXPECT_EQ(d->age, 60.0);
}

TEST_F(DecalTest, MarkedParentAndChildQueueOnlyTheParent)
{
    GX::Material* m = temporaryMaterial("tree.material", true, 1000.0f, 1);
    GX::DecalRenderer* parent = decal(m);
    GX::DecalRenderer* child = decal(m);
    GX::DecalRenderer* last = decal(m);
    // Parenting happens after all three exist, so the order of creation, which decides who is
    // surplus, is unchanged. The child's mark adds no entry of its own because its parent is
    // already queued.
    child->getGameObject()->getTransform()->setParent(parent->getGameObject()->getTransform());
    GX::DecalRenderer::updateTemporaryDecals(0.1f, queue);
    // Count 1 marks the parent and the child; the last one stays.
    EXPECT_EQ(queued, (std::vector<GX::GameObject*>{parent->getGameObject()}));
    (void)last;
}

TEST_F(DecalTest, DrawsEveryPassFullScreenOnlyInTheDeferredPath)
{
    GX::Shader* shader = GX::Shader::load(GX::Engine::getSingleton()->builtinResourcesPath, "Shaders/StandardDecal.shader");
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->isLoaded());
    GX::Material* m = GX::Material::create("memory/", "drawn.material");
    m->setShader(shader);
    m->load();
    GX::DecalRenderer* d = decal(m, glm::vec3(0.0f, 0.0f, 4.0f));
    EXPECT_FALSE(d->skipsCameraRender());
    int callbacks = 0;
    // The callback runs once for each pass drawn; this shader gives one draw and so one call.
    d->onRender(nullptr, 9, 0, {}, GX::RenderPath::Deferred, [&] { ++callbacks; });
    const auto draws = drawsAt(frame(), 9);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(draws[0]->numVertices, 6u);
    // An exact match, not a mask: colour and alpha writes only, hence no depth test, no depth
    // write and no blending in the state.
    EXPECT_EQ(draws[0]->state, std::uint64_t(GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A));
    const glm::mat4 vp = d->projector();
    const auto uploaded = uniform(*draws[0], "u_VP", 16);
    ASSERT_EQ(uploaded.size(), 16u);
    EXPECT_FLOAT_EQ(uploaded[0], vp[0][0]);
    // glm stores matrices by column, so flat index 14 is column 3, row 2.
    EXPECT_FLOAT_EQ(uploaded[14], vp[3][2]);

    const gfx::ProgramHandle program = testsupport::createEmptyProgram();
    // Both calls go into the same frame, so one empty result covers the override program and the
    // forward path together.
    d->onRender(nullptr, 9, 0, program, GX::RenderPath::Deferred, {});
    d->onRender(nullptr, 9, 0, {}, GX::RenderPath::Forward, {});
    EXPECT_TRUE(drawsAt(frame(), 9).empty());
    gfx::destroy(program);

    // Without a drawable material it takes no decal layer.
    d->material = nullptr;
    EXPECT_TRUE(d->skipsCameraRender());
}
