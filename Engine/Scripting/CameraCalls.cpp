// Handlers of Camera, Light, RenderSettings and QualitySettings.

#include "InternalCallTable.g.h"

#include <SDL.h>

#include "Assets/Texture.h"
#include "Components/Transform.h"
#include "Core/ProjectSettings.h"
#include "Renderer/Camera.h"
#include "Renderer/Light.h"
#include "Renderer/Renderable.h"
#include "Renderer/Renderer.h"
#include "Renderer/RenderTexture.h"
#include "Scripting/CallSupport.h"

namespace GX::InternalCalls
{
    namespace
    {
        // The handlers test the result of these lookups before use. With a null result, scalar
        // getters return 0, false or null, setters do nothing, and getters that fill a float array
        // leave it as the caller passed it.
        Camera* cameraOf(MonoObject* self) { return componentAs<Camera>(self); }
        Light* lightOf(MonoObject* self) { return componentAs<Light>(self); }
        ProjectSettings& settings() { return ProjectSettings::global(); }

        // The size of the camera's first internal target, as its screen points use.
        glm::vec2 screenSize(Camera& camera)
        {
            // Without a scene target the camera reports its size itself, so callers get a size in
            // both cases.
            const glm::ivec2 size = camera.sceneTarget
                                        ? glm::ivec2(camera.sceneTarget->width, camera.sceneTarget->height)
                                        : camera.getTargetSize();
            return glm::vec2(size);
        }

        // The world bounds of the object's renderable of that type: absent, null, infinite or finite.
        enum class Bounds
        {
            Absent,
            Null,
            Infinite,
            Finite
        };
        // Looks up one component type and sorts its world box into a case for
        // cameraIsObjectVisible. The box is written only when a renderable is found, and a later
        // call overwrites it, so a caller that wants to keep a finite box must stop there.
        Bounds boundsOf(GameObject* object, const char* type, AxisAlignedBox& box)
        {
            // The cast gives null both for a missing component and for one that is not a
            // Renderable, so both count as Absent.
            auto* renderable = dynamic_cast<Renderable*>(object->getComponent(type));
            if (!renderable)
                return Bounds::Absent;
            box = renderable->getBounds(true);
            // Null is tested before finite, so an empty box is reported as Null whatever isFinite
            // says of it.
            return box.isNull() ? Bounds::Null : box.isFinite() ? Bounds::Finite : Bounds::Infinite;
        }

        // Shadow map size of a level, the level clamped to 0..5 (128 to 4096 texels).
        std::int32_t shadowSize(std::int32_t level) { return 128 << std::clamp(level, 0, 5); }

        // The level of the largest power of two from 128 to 4096 not above the size.
        std::int32_t shadowLevel(std::int32_t size)
        {
            // Starts at the top level and halves the limit until the size reaches it. For 1500:
            // below 4096 gives 4, below 2048 gives 3, and 1024 is not above 1500, so the result is
            // 3. A size under 128 ends at 0 because the loop stops there, which keeps the result
            // in the range shadowSize accepts without clamping.
            std::int32_t level = 5;
            for (std::int32_t top = 4096; size < top && level > 0; top /= 2)
                --level;
            return level;
        }

        // Makes the lights in the renderer's list pick up a changed shadow setting. Callers must
        // store the setting first, as the update takes no arguments. It runs over the whole list
        // whatever the type of each light, even when only one type's size has changed.
        void updateAllShadowMaps()
        {
            for (Light* light : Renderer::lights)
                light->updateShadowMaps();
        }
    }

    void cameraGetViewMatrix(MonoObject* self, float* value)
    {
        if (Camera* camera = cameraOf(self))
            writeMatrix<4>(value, camera->getViewMatrix());
    }

    // The override projection when set, else the camera's own.
    void cameraGetProjectionMatrix(MonoObject* self, float* value)
    {
        // The choice is made on each call, so a script sees the override as soon as the flag is
        // set, and the camera's own matrix for its current projection type once it is cleared.
        if (Camera* camera = cameraOf(self))
            writeMatrix<4>(value, camera->useFixedProjectionMatrix ? camera->fixedProjectionMatrix
                                                                   : camera->getProjectionMatrix(camera->projectionType));
    }

    // Pixels of the camera's target, y down; z as the camera reports it.
    void cameraWorldToScreenPoint(MonoObject* self, float* point, float* value)
    {
        if (Camera* camera = cameraOf(self))
            writeVec3(value, camera->worldToScreenPoint(readVec3(point)));
    }

    // The point at distance z along the ray through the screen point.
    void cameraScreenToWorldPoint(MonoObject* self, float* point, float* value)
    {
        Camera* camera = cameraOf(self);
        if (!camera)
            return;
        const glm::vec3 p = readVec3(point);
        const glm::vec2 size = screenSize(*camera);
        // Dividing by the target size turns pixels into fractions of the view. With an 800 by 600
        // target, the point (400, 300, 10) becomes (0.5, 0.5), and the result lies at 10 times the
        // direction from the ray's origin. Here z is a distance along the ray, not a depth buffer
        // value.
        const auto [origin, direction] = camera->viewportPointToRay(p.x / size.x, p.y / size.y);
        writeVec3(value, origin + direction * p.z);
    }

    float cameraGetNear(MonoObject* self)
    {
        Camera* camera = cameraOf(self);
        return camera ? camera->getNearClipDistance() : 0.0f;
    }
    void cameraSetNear(MonoObject* self, float value)
    {
        if (Camera* camera = cameraOf(self))
            camera->setNearClipDistance(value);
    }
    float cameraGetFar(MonoObject* self)
    {
        Camera* camera = cameraOf(self);
        return camera ? camera->getFarClipDistance() : 0.0f;
    }
    void cameraSetFar(MonoObject* self, float value)
    {
        if (Camera* camera = cameraOf(self))
            camera->setFarClipDistance(value);
    }

    // The first finite bounds of the object's renderables in the frustum,
    // else its position in front of the camera (clip w > 0) and on the screen.
    MonoBoolean cameraIsObjectVisible(MonoObject* self, MonoObject* target)
    {
        Camera* camera = cameraOf(self);
        GameObject* object = gameObjectOf(target);
        // The transform is required up front because the fallback at the end needs a position.
        if (!camera || !object || !object->getTransform())
            return false;
        AxisAlignedBox box;
        bool pointTest = false;
        bool found = false;
        // The types are tried in this order and the first finite or null box ends the search. An
        // infinite box on one of the first three types only moves on to the next type, so an
        // object with an infinite mesh box and a finite water box is tested with the water box.
        for (const char* type : {"MeshRenderer", "Water", "Terrain", "DecalRenderer"})
        {
            const Bounds bounds = boundsOf(object, type, box);
            // Wrapping the name in a string compares characters; comparing the two pointers would
            // not be reliable.
            const bool decal = std::string(type) == "DecalRenderer";
            if (bounds == Bounds::Finite)
            {
                found = true;
                break;
            }
            // A null box has no extent to test, and an infinite decal box would say nothing about
            // where the decal is, so both fall back to the object's position.
            if (bounds == Bounds::Null || (decal && bounds == Bounds::Infinite))
            {
                pointTest = true;
                break;
            }
        }
        // When no type matched, or the ones that did were infinite, found is still false and the
        // position test below decides.
        if (found && !pointTest)
            return camera->isInFrustum(box, 1.5f);
        const glm::vec3 position = object->getTransform()->getPosition();
        // The matrices apply from right to left: world to view, then view to clip. The clip w is
        // needed because a point behind a perspective camera can still divide to coordinates that
        // lie on the screen.
        const glm::vec4 clip = camera->getRenderProjection() * camera->getViewMatrix() * glm::vec4(position, 1.0f);
        const glm::vec3 screen = camera->worldToScreenPoint(position);
        // The limits are inclusive, so a position exactly on an edge counts as visible.
        return clip.w > 0.0f && screen.x >= 0.0f && screen.x <= float(Renderer::width) && screen.y >= 0.0f &&
               screen.y <= float(Renderer::height);
    }

    // The script render texture the camera draws into, or null for the screen.
    MonoObject* cameraGetRenderTarget(MonoObject* self)
    {
        Camera* camera = cameraOf(self);
        return camera ? twinOf(RenderTexture::targetOf(camera)) : nullptr;
    }

    // Goes through RenderTexture, which also answers cameraGetRenderTarget, so the two handlers
    // share one source for the camera's target.
    void cameraSetRenderTarget(MonoObject* self, MonoObject* target)
    {
        if (Camera* camera = cameraOf(self))
            RenderTexture::setTarget(camera, objectAs<RenderTexture>(target));
    }

    // The twin of G-buffer attachment 0..4, null otherwise.
    MonoObject* cameraGetGBufferTexture(MonoObject* self, std::int32_t attachment)
    {
        Camera* camera = cameraOf(self);
        // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295, which is
        // past the end of the array.
        if (!camera || std::uint32_t(attachment) >= camera->gBufferTextures.size())
            return nullptr;
        return twinOf(camera->gBufferTextures[std::size_t(attachment)]);
    }

    float cameraGetFov(MonoObject* self)
    {
        Camera* camera = cameraOf(self);
        return camera ? camera->getFov() : 0.0f;
    }
    // Clamped to 1..179.
    void cameraSetFov(MonoObject* self, float value)
    {
        if (Camera* camera = cameraOf(self))
            camera->setFov(value);
    }

    std::int32_t lightGetType(MonoObject* self)
    {
        Light* light = lightOf(self);
        return light ? std::int32_t(light->getType()) : 0;
    }

    // Types 0..2 reset the bias (0.002 point and spot, 0.00001 directional); others keep it.
    void lightSetType(MonoObject* self, std::int32_t value)
    {
        Light* light = lightOf(self);
        if (!light)
            return;
        // The unsigned cast sends negative values to the branch below, together with those above
        // 2.
        if (std::uint32_t(value) <= 2u)
            return light->setType(value);
        // The type is written to the field directly to leave the bias alone. It must be stored
        // before the update, so that the shadow maps are handled for the new type.
        light->type = lightTypeFromInt(value);
        light->updateShadowMaps();
    }

    void lightGetColor(MonoObject* self, float* value)
    {
        if (Light* light = lightOf(self))
            writeVec4(value, light->color);
    }
    void lightSetColor(MonoObject* self, float* value)
    {
        // A null colour array leaves the light's colour unchanged instead of being read.
        if (Light* light = lightOf(self); light && value)
            light->color = readVec4(value);
    }
    float lightGetIntensity(MonoObject* self)
    {
        Light* light = lightOf(self);
        return light ? light->intensity : 0.0f;
    }
    void lightSetIntensity(MonoObject* self, float value)
    {
        if (Light* light = lightOf(self))
            light->intensity = value;
    }
    float lightGetRadius(MonoObject* self)
    {
        Light* light = lightOf(self);
        return light ? light->radius : 0.0f;
    }
    // Above 0, else 0 (NaN too).
    void lightSetRadius(MonoObject* self, float value)
    {
        // The test is written as "above 0" on purpose of NaN, for which it is false. Turning it
        // round to "value <= 0 gives 0" would let NaN through into the radius.
        if (Light* light = lightOf(self))
            light->radius = value > 0.0f ? value : 0.0f;
    }
    float lightGetInnerRadius(MonoObject* self)
    {
        Light* light = lightOf(self);
        return light ? light->getInnerRadius() : 0.0f;
    }
    void lightSetInnerRadius(MonoObject* self, float value)
    {
        if (Light* light = lightOf(self))
            light->setInnerRadius(value);
    }
    float lightGetOuterRadius(MonoObject* self)
    {
        Light* light = lightOf(self);
        return light ? light->getOuterRadius() : 0.0f;
    }
    void lightSetOuterRadius(MonoObject* self, float value)
    {
        if (Light* light = lightOf(self))
            light->setOuterRadius(value);
    }
    float lightGetBias(MonoObject* self)
    {
        Light* light = lightOf(self);
        return light ? light->bias : 0.0f;
    }
    // Stored without a range check. A script that sets both should set the type first, since
    // lightSetType replaces the bias for types 0 to 2.
    void lightSetBias(MonoObject* self, float value)
    {
        if (Light* light = lightOf(self))
            light->bias = value;
    }
    MonoBoolean lightGetCastShadows(MonoObject* self)
    {
        Light* light = lightOf(self);
        return light && light->castShadows;
    }
    void lightSetCastShadows(MonoObject* self, MonoBoolean value)
    {
        if (Light* light = lightOf(self))
        {
            // The flag is stored before the update so that the update sees the new value.
            light->castShadows = value != 0;
            light->updateShadowMaps();
        }
    }

    // The ambient light belongs to the renderer as a whole, so these two handlers take no twin.
    void ambientGetColor(float* value) { writeVec4(value, Renderer::ambient.color); }
    void ambientSetColor(float* value)
    {
        if (value)
            Renderer::ambient.color = readVec4(value);
    }

    // Only sizes above zero; the window follows.
    void qualitySetWindowSize(std::int32_t width, std::int32_t height)
    {
        if (width <= 0 || height <= 0)
            return;
        // The settings are stored even while there is no window, and the two getters below answer
        // from them rather than asking SDL.
        settings().screenWidth = width;
        settings().screenHeight = height;
        if (Renderer::window)
            SDL_SetWindowSize(Renderer::window, width, height);
    }
    std::int32_t qualityGetWindowWidth() { return settings().screenWidth; }
    std::int32_t qualityGetWindowHeight() { return settings().screenHeight; }

    // Zero returns the window to windowed mode. SDL's plain full-screen flag changes the display
    // mode, while the desktop flag keeps the desktop's resolution and covers it. The exclusive
    // argument has no effect when fullScreen is false.
    std::uint32_t fullScreenFlags(bool fullScreen, bool exclusive)
    {
        return !fullScreen ? 0u : exclusive ? std::uint32_t(SDL_WINDOW_FULLSCREEN) : std::uint32_t(SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    void qualitySetFullScreen(MonoBoolean value)
    {
        settings().fullScreen = value != 0;
        if (Renderer::window)
            SDL_SetWindowFullscreen(Renderer::window, fullScreenFlags(value != 0, settings().exclusiveMode));
    }
    MonoBoolean qualityGetFullScreen() { return settings().fullScreen; }
    // Only stores the flag. The window's mode is chosen in qualitySetFullScreen, so set this
    // before calling that one.
    void qualitySetExclusiveMode(MonoBoolean value) { settings().exclusiveMode = value != 0; }
    MonoBoolean qualityGetExclusiveMode() { return settings().exclusiveMode; }

    // Resets the renderer with the new flag.
    void qualitySetVSync(MonoBoolean value)
    {
        settings().vSync = value != 0;
        // The size passed is the current one. The call is made for the reset, and the flag has to
        // be stored before it.
        if (Renderer::window)
            Renderer::resize(std::uint32_t(Renderer::width), std::uint32_t(Renderer::height));
    }
    MonoBoolean qualityGetVSync() { return settings().vSync; }
    void qualitySetFXAA(MonoBoolean value) { settings().fxaa = value != 0; }
    MonoBoolean qualityGetFXAA() { return settings().fxaa; }
    // The dynamic resolution switches and value go through methods of the settings, unlike the
    // plain field stores around them. Keep the calls when changing these handlers; assigning the
    // fields would bypass what the methods do.
    void qualitySetDynamicResolution(MonoBoolean value) { settings().setDynamicResolution(value != 0); }
    MonoBoolean qualityGetDynamicResolution() { return settings().dynamicResolution; }
    void qualitySetDynamicResolutionValue(float value) { settings().setDynamicResolutionValue(value); }
    float qualityGetDynamicResolutionValue() { return settings().dynamicResolutionValue; }
    void qualitySetAutoDynamicResolution(MonoBoolean value) { settings().setAutoDynamicResolution(value != 0); }
    MonoBoolean qualityGetAutoDynamicResolution() { return settings().autoDynamicResolution; }
    void qualitySetTargetFPS(std::int32_t value) { settings().autoDynamicResolutionTargetFPS = value; }
    std::int32_t qualityGetTargetFPS() { return settings().autoDynamicResolutionTargetFPS; }

    // Scripts speak in levels 0 to 5 while the settings hold texels. Level 3 is stored as 128 << 3
    // = 1024, and shadowLevel turns 1024 back into 3. Levels outside the range come back clamped:
    // 9 is stored as 4096 and read as 5. The point and spot pairs work the same way.
    void qualitySetDirectionalShadows(std::int32_t level)
    {
        settings().directionalShadowsQuality = shadowSize(level);
        updateAllShadowMaps();
    }
    std::int32_t qualityGetDirectionalShadows() { return shadowLevel(settings().directionalShadowsQuality); }
    void qualitySetPointShadows(std::int32_t level)
    {
        settings().pointShadowsQuality = shadowSize(level);
        updateAllShadowMaps();
    }
    std::int32_t qualityGetPointShadows() { return shadowLevel(settings().pointShadowsQuality); }
    void qualitySetSpotShadows(std::int32_t level)
    {
        settings().spotShadowsQuality = shadowSize(level);
        updateAllShadowMaps();
    }
    std::int32_t qualityGetSpotShadows() { return shadowLevel(settings().spotShadowsQuality); }

    // Stored as value + 2.
    void qualitySetCascades(std::int32_t value)
    {
        // A script value of 0 therefore means 2 cascades and 2 means 4; the getter subtracts the
        // same 2. The value is not clamped here.
        settings().shadowsCascadesCount = value + 2;
        updateAllShadowMaps();
    }
    std::int32_t qualityGetCascades() { return settings().shadowsCascadesCount - 2; }

    // 0..3 store the softness 1, 2, 4 or 6; other values change nothing.
    void qualitySetSoftness(std::int32_t value)
    {
        // This table and the switch in qualityGetSoftness are inverses and must be changed
        // together.
        static const std::int32_t softness[] = {1, 2, 4, 6};
        if (std::uint32_t(value) > 3u)
            return;
        settings().shadowsSofteness = softness[value];
        updateAllShadowMaps();
    }
    std::int32_t qualityGetSoftness()
    {
        switch (settings().shadowsSofteness)
        {
        case 1: return 0;
        case 2: return 1;
        case 4: return 2;
        case 6: return 3;
        // A stored softness outside the table is reported as index 1, the same answer as for a
        // stored 2.
        default: return 1;
        }
    }

    void qualitySetShadowsDistance(std::int32_t value) { settings().shadowsDistance = float(value); }
    // The setting is a float, so a fraction is cut off on reading: 150.7 is returned as 150.
    std::int32_t qualityGetShadowsDistance() { return std::int32_t(settings().shadowsDistance); }
    void qualitySetShadowsEnabled(MonoBoolean value) { settings().shadowsEnabled = value != 0; }
    MonoBoolean qualityGetShadowsEnabled() { return settings().shadowsEnabled; }
}
