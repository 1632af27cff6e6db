/*
 * Checks that cameras, lights and mesh renderers survive being saved into a scene record and
 * loaded again, and what becomes of stored values that are out of range or unknown. ComponentKinds
 * looks up a kind by its type name; its save adds an entry to the matching list of the
 * SGameObject, and its load turns such entries into new components with their index. The caller
 * owns the loaded components, so the tests wrap them in unique_ptr. The kinds have to be
 * registered before a lookup, which the fixture does. Several tests edit the record between saving
 * and loading to reach values the setters would not let through.
 */
#include <memory>

#include "CameraLightSupport.h"
#include "Renderer/Camera.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/RendererKinds.h"
#include "Serialization/ComponentKinds.h"
#include "Serialization/SGameObject.h"

using GX::ComponentKinds;

namespace
{
    // Adds the registered kinds and a save-and-load helper to the shared renderer case.
    class KindsTests : public CameraLightTest
    {
    protected:
        void SetUp() override
        {
            // The renderer case is set up first. Without the registration after it, the lookups by
            // type name would have nothing to find.
            CameraLightTest::SetUp();
            GX::registerRendererKinds();
        }

        // Saves the component as the scene does and loads the record back.
        template <typename C>
        std::unique_ptr<C> roundTrip(C& component, GX::SGameObject& record)
        {
            // The lookup goes by the component's own type name; the template argument serves just
            // for the casts.
            const GX::ComponentKind* kind = ComponentKinds::find(component.getComponentType());
            EXPECT_NE(kind, nullptr);
            // ASSERT_NE cannot be used in a function that returns a value, so the check is
            // followed by a plain return and callers test for null.
            if (!kind)
                return nullptr;
            // 3 is an arbitrary component index. It has to come back unchanged from the load.
            kind->save(&component, 3, record);
            std::vector<GX::LoadedComponent> loaded;
            kind->load(record, nullptr, GX::ComponentLoadContext{}, loaded);
            EXPECT_EQ(loaded.size(), 1u);
            // Leaves before element 0 is read if nothing was loaded.
            if (loaded.size() != 1)
                return nullptr;
            EXPECT_EQ(loaded[0].index, 3);
            // Ownership of the loaded component passes to the caller here.
            return std::unique_ptr<C>(static_cast<C*>(loaded[0].component));
        }
    };
}

TEST_F(KindsTests, CameraKeepsItsSettingsAndAllThirtyTwoLayers)
{
    GX::Camera camera;
    camera.setFov(40.0f);
    camera.setNearClipDistance(0.3f);
    camera.setFarClipDistance(500.0f);
    camera.setViewportX(0.25f);
    camera.setViewportHeight(0.5f);
    // The setter takes the stored int; 1 is the orthographic projection.
    camera.setProjectionType(1);
    camera.setOrthographicSize(9.0f);
    camera.depth = -2;
    camera.occlusionCulling = true;
    camera.clearFlags = GX::ClearFlags::SolidColor;
    camera.clearColor = glm::vec4(0.2f, 0.3f, 0.4f, 1.0f);
    // Layers 0 and 31 are the two ends of the mask, so a mask cut short or shifted by one would
    // show.
    camera.cullingMask.reset(0);
    camera.cullingMask.reset(31);
    camera.setEnabled(false);

    GX::SGameObject record;
    std::unique_ptr<GX::Camera> copy = roundTrip(camera, record);
    ASSERT_EQ(record.cameras.size(), 1u);
    // The record keeps one number per layer, 0 or 1, and not a packed word.
    EXPECT_EQ(record.cameras[0].cullingMask.size(), 32u);
    EXPECT_EQ(record.cameras[0].cullingMask[0], 0);
    EXPECT_EQ(record.cameras[0].cullingMask[1], 1);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->getEnabled());
    EXPECT_FLOAT_EQ(copy->fov, 40.0f);
    EXPECT_FLOAT_EQ(copy->nearClipDistance, 0.3f);
    EXPECT_FLOAT_EQ(copy->farClipDistance, 500.0f);
    EXPECT_FLOAT_EQ(copy->viewportX, 0.25f);
    EXPECT_FLOAT_EQ(copy->viewportHeight, 0.5f);
    EXPECT_EQ(copy->projectionType, GX::ProjectionType::Orthographic);
    EXPECT_FLOAT_EQ(copy->orthographicSize, 9.0f);
    EXPECT_EQ(copy->depth, -2);
    EXPECT_TRUE(copy->occlusionCulling);
    EXPECT_EQ(copy->clearFlags, GX::ClearFlags::SolidColor);
    EXPECT_EQ(copy->clearColor, camera.clearColor);
    EXPECT_EQ(copy->cullingMask, camera.cullingMask);
}

TEST_F(KindsTests, ShortStoredMaskAndOutOfRangeValuesLoadSafely)
{
    GX::SGameObject record;
    GX::SCamera stored;
    // Written straight into the record, these values bypass the setters, so the limits have to be
    // applied on loading: 500 becomes 179 and a width of 0 becomes 0.001.
    stored.fov = 500.0f;
    stored.viewportWidth = 0.0f;
    // Three entries where a full mask has 32. They settle layers 0 to 2 and say nothing about the
    // rest.
    stored.cullingMask = {0, 1, 0};
    record.cameras.push_back(stored);
    std::vector<GX::LoadedComponent> loaded;
    ComponentKinds::find("Camera")->load(record, nullptr, GX::ComponentLoadContext{}, loaded);
    ASSERT_EQ(loaded.size(), 1u);
    std::unique_ptr<GX::Camera> camera(static_cast<GX::Camera*>(loaded[0].component));
    EXPECT_FLOAT_EQ(camera->fov, 179.0f);
    EXPECT_FLOAT_EQ(camera->viewportWidth, 0.001f);
    EXPECT_FALSE(camera->cullingMask.test(0));
    EXPECT_TRUE(camera->cullingMask.test(1));
    EXPECT_FALSE(camera->cullingMask.test(2));
    EXPECT_TRUE(camera->cullingMask.test(3));  // missing layers stay as constructed
    EXPECT_TRUE(camera->cullingMask.test(31));
}

TEST_F(KindsTests, LightKeepsItsStoredBiasOverTheTypeDefault)
{
    GX::Light light;
    light.setType(1);
    // Assigned after setType, which writes the type's default bias. Loading needs the same order,
    // or the stored 0.0123 would be replaced by the default.
    light.bias = 0.0123f;
    light.color = glm::vec4(1.0f, 0.5f, 0.25f, 1.0f);
    light.intensity = 2.5f;
    light.radius = 12.0f;
    // Either cone setter can move the other angle to keep inner at or below outer. Outer first and
    // then a smaller inner leaves both as given.
    light.setOuterRadius(80.0f);
    light.setInnerRadius(20.0f);
    light.setLightStyle("mmnm");
    light.setLightStyleSpeed(3.0f);
    light.renderMode = GX::LightRenderMode::Mixed;
    light.castShadows = false;

    GX::SGameObject record;
    std::unique_ptr<GX::Light> copy = roundTrip(light, record);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->type, GX::LightType::Spot);
    EXPECT_FLOAT_EQ(copy->bias, 0.0123f);
    EXPECT_EQ(copy->color, light.color);
    EXPECT_FLOAT_EQ(copy->intensity, 2.5f);
    EXPECT_FLOAT_EQ(copy->radius, 12.0f);
    EXPECT_FLOAT_EQ(copy->getOuterRadius(), 80.0f);
    EXPECT_FLOAT_EQ(copy->getInnerRadius(), 20.0f);
    EXPECT_EQ(copy->getLightStyle(), "mmnm");
    EXPECT_FLOAT_EQ(copy->getLightStyleSpeed(), 3.0f);
    EXPECT_EQ(copy->renderMode, GX::LightRenderMode::Mixed);
    EXPECT_FALSE(copy->castShadows);

    // The same record is changed by hand and loaded a second time: a negative radius becomes 0 and
    // an outer angle of 400 becomes 179.
    record.lights[0].radius = -4.0f;
    record.lights[0].outerRadius = 400.0f;
    std::vector<GX::LoadedComponent> loaded;
    ComponentKinds::find("Light")->load(record, nullptr, GX::ComponentLoadContext{}, loaded);
    // at(0) throws when nothing was loaded, which fails the test instead of reading past the end.
    std::unique_ptr<GX::Light> clamped(static_cast<GX::Light*>(loaded.at(0).component));
    EXPECT_FLOAT_EQ(clamped->radius, 0.0f);
    EXPECT_FLOAT_EQ(clamped->getOuterRadius(), 179.0f);
}

// Stored ints reach the components as named cases: every known value
// round-trips unchanged, an unknown one becomes the safe case.
TEST_F(KindsTests, StoredCasesLoadAsNamedCasesAndUnknownValuesAsTheSafeOne)
{
    // One stored int and what it must become in each of the four enums.
    struct Case
    {
        std::int32_t stored;
        GX::LightType type;
        GX::LightRenderMode renderMode;
        GX::ClearFlags clearFlags;
        GX::ProjectionType projection;
    };
    using LT = GX::LightType;
    using RM = GX::LightRenderMode;
    using CF = GX::ClearFlags;
    using PT = GX::ProjectionType;
    // The same int can be known to one enum and unknown to another: 3 is DontClear for the clear
    // flags but falls back to Point and Realtime for a light. For the projection, 0 alone gives
    // Perspective and the other values give Orthographic, even -1.
    const Case cases[] = {
        {0, LT::Point, RM::Realtime, CF::Skybox, PT::Perspective},
        {1, LT::Spot, RM::Mixed, CF::SolidColor, PT::Orthographic},
        {2, LT::Directional, RM::Baked, CF::DepthOnly, PT::Orthographic},
        {3, LT::Point, RM::Realtime, CF::DontClear, PT::Orthographic},
        {-1, LT::Point, RM::Realtime, CF::Skybox, PT::Orthographic},
        {1000, LT::Point, RM::Realtime, CF::Skybox, PT::Orthographic},
    };
    for (const Case& c : cases)
    {
        GX::Light light;
        GX::SGameObject lightRecord;
        // Saving a fresh light first gives a complete record, so the ints overwritten next are the
        // sole difference.
        ASSERT_TRUE(roundTrip(light, lightRecord));
        lightRecord.lights.at(0).type = c.stored;
        lightRecord.lights.at(0).renderMode = c.stored;
        std::vector<GX::LoadedComponent> loaded;
        ComponentKinds::find("Light")->load(lightRecord, nullptr, GX::ComponentLoadContext{}, loaded);
        std::unique_ptr<GX::Light> loadedLight(static_cast<GX::Light*>(loaded.at(0).component));
        EXPECT_EQ(loadedLight->type, c.type) << c.stored;
        EXPECT_EQ(loadedLight->renderMode, c.renderMode) << c.stored;

        GX::Camera camera;
        GX::SGameObject cameraRecord;
        ASSERT_TRUE(roundTrip(camera, cameraRecord));
        cameraRecord.cameras.at(0).clearFlags = c.stored;
        cameraRecord.cameras.at(0).projectionType = c.stored;
        // The light is already owned by loadedLight, so clearing drops just the entry and makes
        // the camera element 0.
        loaded.clear();
        ComponentKinds::find("Camera")->load(cameraRecord, nullptr, GX::ComponentLoadContext{}, loaded);
        std::unique_ptr<GX::Camera> loadedCamera(static_cast<GX::Camera*>(loaded.at(0).component));
        EXPECT_EQ(loadedCamera->clearFlags, c.clearFlags) << c.stored;
        EXPECT_EQ(loadedCamera->projectionType, c.projection) << c.stored;

        // Saved again, a known case keeps its int.
        GX::SGameObject again;
        ASSERT_TRUE(roundTrip(*loadedLight, again));
        // Compared with the named case and not with c.stored: a light loaded from 1000 became
        // Point and is saved as Point's int, so the unknown number does not survive.
        EXPECT_EQ(again.lights.at(0).type, GX::toInt(c.type));
        EXPECT_EQ(again.lights.at(0).renderMode, GX::toInt(c.renderMode));
    }
}

TEST_F(KindsTests, MeshRendererWithoutAMeshStoresItsSettingsOnly)
{
    GX::MeshRenderer renderer;
    renderer.setCastShadows(false);
    renderer.lodMaxDistance = 20.0f;
    renderer.cullOverMaxDistance = true;
    renderer.lightmapSize = 4;
    GX::SGameObject record;
    std::unique_ptr<GX::MeshRenderer> copy = roundTrip(renderer, record);
    ASSERT_EQ(record.meshRenderers.size(), 1u);
    // Without a mesh there are no names to write, yet the entry itself is still stored and carries
    // the settings.
    EXPECT_TRUE(record.meshRenderers[0].meshName.empty());
    EXPECT_TRUE(record.meshRenderers[0].materialNames.empty());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getMesh(), nullptr);
    EXPECT_FALSE(copy->getCastShadows());
    EXPECT_FLOAT_EQ(copy->lodMaxDistance, 20.0f);
    EXPECT_TRUE(copy->cullOverMaxDistance);
    EXPECT_EQ(copy->lightmapSize, 4);
}

TEST_F(KindsTests, ClonesGoThroughTheComponents)
{
    GX::Camera camera;
    camera.setFov(12.0f);
    // clone takes and returns base pointers, and the caller owns the result.
    std::unique_ptr<GX::Component> cameraCopy(ComponentKinds::clone(&camera));
    // The ASSERT proves the concrete type before the static_cast below depends on it.
    ASSERT_NE(dynamic_cast<GX::Camera*>(cameraCopy.get()), nullptr);
    EXPECT_FLOAT_EQ(static_cast<GX::Camera*>(cameraCopy.get())->fov, 12.0f);

    GX::Light light;
    light.setLightStyle("abc");
    std::unique_ptr<GX::Component> lightCopy(ComponentKinds::clone(&light));
    ASSERT_NE(dynamic_cast<GX::Light*>(lightCopy.get()), nullptr);
    EXPECT_EQ(static_cast<GX::Light*>(lightCopy.get())->getLightStyle(), "abc");

    GX::MeshRenderer renderer;
    renderer.lodMaxDistance = 7.0f;
    std::unique_ptr<GX::Component> rendererCopy(ComponentKinds::clone(&renderer));
    ASSERT_NE(dynamic_cast<GX::MeshRenderer*>(rendererCopy.get()), nullptr);
    EXPECT_FLOAT_EQ(static_cast<GX::MeshRenderer*>(rendererCopy.get())->lodMaxDistance, 7.0f);
}
