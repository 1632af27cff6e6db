/*
 * Exercises the camera component: value clamping, culling, render targets, cloning, picking rays
 * and automatic resolution. Tests of plain settings use a camera on the stack. The others attach
 * one to a scene object, which brings in its transform, lists it in Renderer::cameras and creates
 * its render targets. Renderer size, frame rate and the automatic scale are static, so the tests
 * that change them put them back at the end for those that follow.
 */
#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "Assets/Texture.h"
#include "CameraLightSupport.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Time.h"
#include "Renderer/Camera.h"

using GX::Camera;
using GX::Renderer;

namespace
{
    using CameraTests = CameraLightTest;

    // Pairs a setter with the field it writes, both as member pointers, so one loop can run the
    // same check over unrelated settings.
    struct ClampCase
    {
        const char* name;
        void (Camera::*set)(float);
        float Camera::*field;
        float input;
        float stored;
    };
}

TEST_F(CameraTests, SettersClampToTheirRanges)
{
    // The rows step past a limit and expect that limit back: a field of view of 200 is stored as
    // 179. The viewport width stops at 0.001 and not at zero, so it keeps some extent. The last
    // row shows that a value within the range passes unchanged.
    const ClampCase cases[] = {
        {"fov low", &Camera::setFov, &Camera::fov, 0.5f, 1.0f},
        {"fov high", &Camera::setFov, &Camera::fov, 200.0f, 179.0f},
        {"far low", &Camera::setFarClipDistance, &Camera::farClipDistance, 0.0f, 1.0f},
        {"far high", &Camera::setFarClipDistance, &Camera::farClipDistance, 20000.0f, 10000.0f},
        {"near negative", &Camera::setNearClipDistance, &Camera::nearClipDistance, -1.0f, 0.0f},
        {"viewport width", &Camera::setViewportWidth, &Camera::viewportWidth, 0.0f, 0.001f},
        {"viewport height", &Camera::setViewportHeight, &Camera::viewportHeight, 3.0f, 1.0f},
        {"viewport x", &Camera::setViewportX, &Camera::viewportX, 1.5f, 1.0f},
        {"viewport y", &Camera::setViewportY, &Camera::viewportY, -0.5f, 0.0f},
        {"fov in range", &Camera::setFov, &Camera::fov, 60.0f, 60.0f},
    };
    for (const ClampCase& c : cases)
    {
        // A new camera for each row keeps one setter's result out of the next check.
        Camera camera;
        (camera.*c.set)(c.input);
        // The rows share this line, so the name tells which of them failed.
        EXPECT_FLOAT_EQ(camera.*c.field, c.stored) << c.name;
    }
}

TEST_F(CameraTests, LayerNamesStartWithDefault)
{
    // The settings hold the extra layers without "Default", which takes index 0. A stored layer
    // therefore moves up by one: "Water" is entry 0 here and layer 1 below.
    GX::ProjectSettings::global().layers = {"Water", "UI"};
    EXPECT_EQ(GX::getLayerNames(), (std::vector<std::string>{"Default", "Water", "UI"}));
    EXPECT_EQ(GX::getLayerName(0), "Default");
    EXPECT_EQ(GX::getLayerName(1), "Water");
    EXPECT_EQ(GX::getLayerName(2), "UI");
    // With three names the valid indices are 0 to 2. An index on either side falls back to the
    // default layer's name.
    EXPECT_EQ(GX::getLayerName(-1), "Default");
    EXPECT_EQ(GX::getLayerName(3), "Default");
}

TEST_F(CameraTests, FrameBufferRequestsBeyondFiveOrWithInvalidHandlesFail)
{
    std::vector<gfx::TextureHandle> textures;
    // Six textures, one more than a frame buffer accepts.
    for (int i = 0; i < 6; ++i)
        textures.push_back(gfx::createTexture2D(16, 16, false, 1, gfx::TextureFormat::BGRA8, GFX_TEXTURE_RT));
    // A refused request must leave its textures alive, since the first five are used again for the
    // buffer that succeeds.
    EXPECT_FALSE(gfx::isValid(GX::createFrameBuffer(textures)));
    // One invalid handle is enough to refuse the whole request, even next to a good one.
    EXPECT_FALSE(gfx::isValid(GX::createFrameBuffer({textures[0], gfx::TextureHandle{}})));
    EXPECT_FALSE(gfx::isValid(GX::createFrameBuffer({})));

    gfx::FrameBufferHandle five = GX::createFrameBuffer({textures[0], textures[1], textures[2], textures[3], textures[4]});
    ASSERT_TRUE(gfx::isValid(five));
    gfx::destroy(five);  // takes its five textures with it
    // The sixth texture never joined a frame buffer, so it has to be destroyed on its own.
    gfx::destroy(textures[5]);
}

TEST_F(CameraTests, NullBoxIsOutsideAndInfiniteBoxInside)
{
    // attach creates the object and stores its address in this variable.
    GX::GameObject* object = nullptr;
    Camera* camera = attach<Camera>(object);
    // Looking away from the infinite box's "centre" changes nothing.
    object->getTransform()->setPosition(glm::vec3(0.0f, 0.0f, -1000.0f));
    // A default box is the null box. It holds no points, so no camera position can bring it into
    // view.
    EXPECT_FALSE(camera->isInFrustum(GX::AxisAlignedBox()));
    EXPECT_TRUE(camera->isInFrustum(GX::AxisAlignedBox(GX::AxisAlignedBox::Extent::EXTENT_INFINITE)));
}

TEST_F(CameraTests, CameraAtTheIdentityGetsItsPlanes)
{
    GX::GameObject* object = nullptr;
    Camera* camera = attach<Camera>(object);
    // The object has not been moved, so the planes tested below have to be computed without a
    // transform change to prompt it.
    ASSERT_EQ(object->getTransform()->getTransformMatrix(), glm::mat4(1.0f));
    // The camera looks along +Z.
    const GX::AxisAlignedBox ahead(glm::vec3(-0.5f, -0.5f, 9.5f), glm::vec3(0.5f, 0.5f, 10.5f));
    // The mirror image of the box ahead. Accepting one and refusing the other shows which way the
    // camera faces.
    const GX::AxisAlignedBox behind(glm::vec3(-0.5f, -0.5f, -10.5f), glm::vec3(0.5f, 0.5f, -9.5f));
    EXPECT_TRUE(camera->isInFrustum(ahead));
    EXPECT_FALSE(camera->isInFrustum(behind));
    // With unit normals, dot(normal, p) + w is a distance in world units, which sphere tests can
    // compare with a radius directly.
    for (const glm::vec4& plane : camera->getFrustumPlanes())
        EXPECT_NEAR(glm::length(glm::vec3(plane)), 1.0f, 1e-4f);
}

TEST_F(CameraTests, FieldOfViewChangeOfAStillCameraChangesTheFrustum)
{
    GX::GameObject* object = nullptr;
    Camera* camera = attach<Camera>(object);
    // From here until the rotation the transform stays put, so a changed answer can come from the
    // field of view alone.
    object->getTransform()->setPosition(glm::vec3(0.0f, 0.0f, 0.0f));
    // Off to the side: inside a wide frustum only.
    const GX::AxisAlignedBox side(glm::vec3(7.9f, -0.1f, 9.9f), glm::vec3(8.1f, 0.1f, 10.1f));
    // The box centre lies 8 to the side and 10 ahead, atan(8 / 10) = 38.66 degrees off the view
    // axis. A field of 170 degrees has a half angle of 85, one of 20 a half angle of 10.
    camera->setFov(170.0f);
    EXPECT_TRUE(camera->isInFrustum(side));
    camera->setFov(20.0f);
    EXPECT_FALSE(camera->isInFrustum(side));
    // Turning the camera towards the box moves the planes with it.
    object->getTransform()->setRotation(glm::angleAxis(glm::radians(38.66f), glm::vec3(0.0f, 1.0f, 0.0f)));
    // The turn equals the box's own angle, so the box is now on the view axis and fits even the
    // narrow field.
    EXPECT_TRUE(camera->isInFrustum(side));
}

TEST_F(CameraTests, TinyRenderTargetGivesEightByEightCameraTargets)
{
    // Both sides are below the minimum of 8 and are raised to it.
    GX::CameraRenderTarget target(4, 4, gfx::TextureFormat::BGRA8, true);
    EXPECT_EQ(target.width, 8);
    GX::GameObject* object = nullptr;
    Camera* camera = attach<Camera>(object);
    // The camera already made targets when it was attached. They have to be created again to take
    // the size of this one.
    camera->renderTarget = &target;
    camera->createRenderTargets();
    ASSERT_NE(camera->sceneTarget, nullptr);
    EXPECT_EQ(camera->sceneTarget->width, 8);
    EXPECT_EQ(camera->sceneTarget->height, 8);
    EXPECT_EQ(camera->postTarget->width, 8);
    EXPECT_TRUE(camera->areRenderTargetsValid());
    EXPECT_EQ(camera->hdrWidth, 8);
    // The camera outlives this local target, so its pointer is cleared before the target goes out
    // of scope.
    camera->renderTarget = nullptr;
}

TEST_F(CameraTests, UnsupportedHdrSizeIsRefusedWithAWarning)
{
    std::vector<std::string> warnings;
    // There is one listener for the whole program, so the present one is kept to be put back.
    const auto saved = GX::Debug::warningListener;
    GX::Debug::warningListener = [&](std::string message) { warnings.push_back(message); };
    // 7 is one below the smallest accepted side. The refusal should warn and the accepted size
    // should not, which makes one message in all.
    EXPECT_FALSE(Camera::isHdrTargetSupported(7, 100));
    EXPECT_TRUE(Camera::isHdrTargetSupported(8, 100));
    // Restored before the ASSERT, which may leave the test early: the lambda refers to the local
    // vector and must not stay installed after it.
    GX::Debug::warningListener = saved;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "HDR scene targets: unsupported dimensions, formats or attachment count");
}

TEST_F(CameraTests, AttachListsTheCameraAndDetachRemovesItWithItsTargets)
{
    GX::GameObject* object = nullptr;
    Camera* camera = attach<Camera>(object);
    EXPECT_NE(std::find(Renderer::cameras.begin(), Renderer::cameras.end(), camera), Renderer::cameras.end());
    EXPECT_NE(camera->sceneTarget, nullptr);  // game logic runs
    object->removeComponent(camera);
    // Just the address is compared here; the camera is not read after its removal.
    EXPECT_EQ(std::find(Renderer::cameras.begin(), Renderer::cameras.end(), static_cast<GX::RenderCamera*>(camera)),
              Renderer::cameras.end());
}

TEST_F(CameraTests, CloneCopiesTheSettingsAndNotTheTargets)
{
    Camera camera;
    camera.setFov(33.0f);
    camera.setNearClipDistance(0.5f);
    camera.setViewportWidth(0.5f);
    camera.depth = 7;
    camera.cullingMask.reset(3);
    camera.clearFlags = GX::ClearFlags::DepthOnly;
    camera.clearColor = glm::vec4(0.1f, 0.2f, 0.3f, 1.0f);
    // Set to true so that the false expected in the copy shows this setting is left out of
    // cloning.
    camera.useFixedViewMatrix = true;
    // The caller owns what onClone returns.
    std::unique_ptr<Camera> copy(static_cast<Camera*>(camera.onClone()));
    EXPECT_FLOAT_EQ(copy->fov, 33.0f);
    EXPECT_FLOAT_EQ(copy->nearClipDistance, 0.5f);
    EXPECT_FLOAT_EQ(copy->viewportWidth, 0.5f);
    EXPECT_EQ(copy->depth, 7);
    EXPECT_FALSE(copy->cullingMask.test(3));
    EXPECT_EQ(copy->clearFlags, GX::ClearFlags::DepthOnly);
    EXPECT_EQ(copy->clearColor, camera.clearColor);
    EXPECT_FALSE(copy->useFixedViewMatrix);
    EXPECT_EQ(copy->sceneTarget, nullptr);
}

TEST_F(CameraTests, RayThroughTheViewportCentreRunsAlongTheViewDirection)
{
    GX::GameObject* object = nullptr;
    Camera* camera = attach<Camera>(object);
    Renderer::width = 200;
    Renderer::height = 100;
    // The targets made on attaching predate the size set above. Without them the camera works from
    // 200 by 100, whose centre is pixel (100, 50).
    camera->destroyRenderTargets();
    object->getTransform()->setPosition(glm::vec3(1.0f, 2.0f, 3.0f));
    const auto [origin, direction] = camera->viewportPointToRay(100.0f, 50.0f);
    EXPECT_NEAR(direction.z, 1.0f, 1e-4f);
    EXPECT_NEAR(origin.x, 1.0f, 1e-3f);
    EXPECT_NEAR(origin.y, 2.0f, 1e-3f);
    // This point is 10 units straight ahead of the camera, so projecting it must lead back to the
    // pixel the ray started from.
    const glm::vec3 screen = camera->worldToScreenPoint(glm::vec3(1.0f, 2.0f, 13.0f));
    EXPECT_NEAR(screen.x, 100.0f, 1e-2f);
    EXPECT_NEAR(screen.y, 50.0f, 1e-2f);
    // The z returned is a marker for visibility and not a depth: -1 here, 1 for the point that
    // misses the screen.
    EXPECT_FLOAT_EQ(screen.z, -1.0f);  // in view
    EXPECT_FLOAT_EQ(camera->worldToScreenPoint(glm::vec3(100.0f, 2.0f, 4.0f)).z, 1.0f);  // ahead, off screen
    Renderer::width = Renderer::height = 0;
}

TEST_F(CameraTests, RayPixelsCountFromTheViewportsOrigin)
{
    GX::GameObject* object = nullptr;
    Camera* camera = attach<Camera>(object);
    Renderer::width = 200;
    Renderer::height = 100;
    camera->destroyRenderTargets();
    // In pixels the viewport runs from 100 to 200 across and from 25 to 75 down, so its centre is
    // (150, 50).
    camera->setViewportX(0.5f);
    camera->setViewportY(0.25f);
    camera->setViewportWidth(0.5f);
    camera->setViewportHeight(0.5f);
    // The centre of the right half, a quarter down: the viewport's centre.
    const auto [origin, direction] = camera->viewportPointToRay(150.0f, 50.0f);
    // If the viewport's offset were not subtracted, pixel 150 would lie beyond a viewport 100
    // pixels wide and the ray would lean to the side.
    EXPECT_NEAR(direction.x, 0.0f, 1e-4f);
    EXPECT_NEAR(direction.y, 0.0f, 1e-4f);
    EXPECT_NEAR(direction.z, 1.0f, 1e-4f);
    Renderer::width = Renderer::height = 0;
}

TEST_F(CameraTests, AutomaticResolutionStepsAfterSixtySlowOrFastFrames)
{
    GX::ProjectSettings& settings = GX::ProjectSettings::global();
    settings.dynamicResolution = true;
    settings.autoDynamicResolution = true;
    settings.autoDynamicResolutionTargetFPS = 60;
    Renderer::width = 200;
    Renderer::height = 100;
    GX::GameObject* object = nullptr;
    Camera* camera = attach<Camera>(object);
    // The scale and its frame counter are static and shared by all cameras, so they are given
    // known starting values.
    Camera::automaticScale = 1.0f;
    Camera::dynamicResolutionCounter = 1;
    GX::Time::timeSinceLevelStart = 2.0f;

    GX::Time::frameRate = 30;
    int frames = 0;
    // The limit of 100 makes a scale that never moves fail the test instead of hanging it.
    while (Camera::automaticScale == 1.0f && frames < 100)
    {
        Camera::updateDynamicResolution();
        ++frames;
    }
    EXPECT_EQ(frames, 59);  // the counter starts at one
    EXPECT_FLOAT_EQ(Camera::automaticScale, 0.95f);
    // The camera's targets follow the new scale: 200 * 0.95 = 190.
    EXPECT_EQ(camera->hdrWidth, 190);

    // Enough calls for twenty steps. Nine steps of 0.05 lead from 0.95 down to 0.5, so the
    // remaining ones test the lower limit.
    for (int i = 0; i < 60 * 20; ++i)
        Camera::updateDynamicResolution();
    EXPECT_FLOAT_EQ(Camera::automaticScale, 0.5f);

    // Well above the target rate of 60, so sixty frames raise the scale by one step.
    GX::Time::frameRate = 91;
    for (int i = 0; i < 60; ++i)
        Camera::updateDynamicResolution();
    EXPECT_NEAR(Camera::automaticScale, 0.55f, 1e-5f);
    GX::Time::frameRate = 75;  // within the band: nothing changes
    for (int i = 0; i < 200; ++i)
        Camera::updateDynamicResolution();
    EXPECT_NEAR(Camera::automaticScale, 0.55f, 1e-5f);

    // Turning the automatic mode off brings back full scale at the next update.
    settings.autoDynamicResolution = false;
    Camera::updateDynamicResolution();
    EXPECT_FLOAT_EQ(Camera::automaticScale, 1.0f);
    Renderer::width = Renderer::height = 0;
    GX::Time::timeSinceLevelStart = 0.0f;
    GX::Time::frameRate = 0;
}

TEST_F(CameraTests, GBufferWrappersFollowTheHdrGroup)
{
    GX::GameObject* object = nullptr;
    Camera* camera = attach<Camera>(object);
    ASSERT_NE(camera->gBufferTextures[0], nullptr);
    EXPECT_EQ(camera->gBufferTextures[0]->handle, camera->gBufferTexturesHandles[0]);
    EXPECT_EQ(camera->gBufferTextures[4]->handle, camera->gBufferDepth);
    EXPECT_EQ(camera->gBufferTextures[1]->width, camera->hdrWidth);
    // The wrapper objects outlive the textures they point to; their handles merely become invalid.
    camera->destroyHdrTargets();
    for (GX::Texture* wrapper : camera->gBufferTextures)
        EXPECT_FALSE(gfx::isValid(wrapper->handle));
    // The same wrappers pick up the handles of the newly created group.
    camera->createHdrTargets();
    EXPECT_TRUE(gfx::isValid(camera->gBufferTextures[2]->handle));
    object->removeComponent(camera);  // the wrappers go without touching the group's textures
}
