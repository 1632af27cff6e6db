// The per-frame drawing of one camera: directional cascades, G-buffer,
// deferred lights, composition, forward objects, presentation and output.

#include <algorithm>

#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/GameObject.h"
#include "Core/ProjectSettings.h"
#include "Core/Time.h"
#include "Math/Mathf.h"
#include "Renderer/Camera.h"
#include "Renderer/Light.h"
#include "Renderer/Primitives.h"
#include "Renderer/Renderable.h"
#include "Renderer/Renderer.h"

namespace GX
{
    namespace
    {
        // Shared by every camera and never reset, so the view budget warning is logged once per
        // run even if several cameras are skipped.
        bool budgetWarned = false;

        void setVec4(const char* name, const glm::vec4& value)
        {
            // A name without a valid uniform handle is skipped silently, so callers can send
            // values without checking that the uniform exists.
            const gfx::UniformHandle handle = Renderer::getUniform(name);
            if (gfx::isValid(handle))
                gfx::setUniform(handle, &value[0]);
        }

        void setMat4(const char* name, const glm::mat4& value)
        {
            // glm stores matrices by column in contiguous memory, so the address of the first
            // element passes all sixteen floats.
            const gfx::UniformHandle handle = Renderer::getUniform(name);
            if (gfx::isValid(handle))
                gfx::setUniform(handle, &value[0][0]);
        }

        void bindTexture(std::uint8_t stage, const char* sampler, gfx::TextureHandle texture,
                         std::uint32_t flags = UINT32_MAX)
        {
            const gfx::UniformHandle handle = Renderer::getUniform(sampler);
            // With either handle invalid the stage is left untouched, which lets renderFrame bind
            // optional targets such as outlineColor without testing them first.
            if (gfx::isValid(handle) && gfx::isValid(texture))
                gfx::setTexture(stage, handle, texture, flags);
        }

        const glm::mat4& fullscreenProjection()
        {
            // Bottom is 1 and top is 0, so (0, 0) is the top left corner and y grows downwards.
            // The matrix is built on the first call and kept, so that call must come after the
            // device's depth range is known.
            static const glm::mat4 projection = orthographicMatrix(0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 100.0f);
            return projection;
        }

        void setFullscreenView(gfx::ViewId view)
        {
            const glm::mat4 identity(1.0f);
            gfx::setViewTransform(view, &identity[0][0], &fullscreenProjection()[0][0]);
        }

        bool submitFullscreen(gfx::ViewId view, gfx::ProgramHandle program, std::uint64_t state)
        {
            gfx::setState(state);
            if (!Primitives::setFullscreenQuad())
            {
                // Without the quad nothing is submitted, so the state and textures set for this
                // draw are dropped here; otherwise they would leak into the next submitted draw.
                gfx::discard();
                return false;
            }
            gfx::submit(view, program);
            return true;
        }

        // The filter shared by the G-buffer and forward loops of renderFrame. The flag and layer
        // tests come first, so bounds are fetched only for objects that pass them.
        bool takesCameraPass(Renderable* renderable, Camera* camera)
        {
            if (renderable->skipsCameraRender() || renderable->isDecal() ||
                !renderable->checkLayerMask(camera->cullingMask))
                return false;
            // Always-visible objects skip the frustum test altogether. The others are tested with
            // a margin of 1.5 instead of the default 1.0.
            return renderable->isAlwaysVisible() || camera->isInFrustum(renderable->getBounds(true), 1.5f);
        }
    }

    // Also handed to renderables and lights as a callback, so the values, including both matrix
    // inverses, are worked out again on each call. It overwrites shared uniforms such as
    // u_screenParams, so a pass that needs its own value must set it after this call.
    void Camera::setCameraUniforms()
    {
        const glm::mat4 view = getViewMatrix();
        const glm::mat4 projection = getRenderProjection();
        const glm::vec3 position = transform ? transform->getPosition() : glm::vec3(0.0f);
        // Forward is the rotated +Z axis. Without a transform the camera counts as sitting at the
        // origin and looking along +Z.
        glm::vec3 direction = transform ? transform->getRotation() * glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0, 0, 1);
        // Normalising a zero vector would give NaN, so a zero direction is sent as it is.
        if (glm::length(direction) > 0.0f)
            direction = glm::normalize(direction);
        setVec4("u_camPos", glm::vec4(position, 0.0f));
        setVec4("u_camDir", glm::vec4(direction, 0.0f));
        // The reciprocal travels with the angle: a fov of 75 sends 75 and about 0.0133.
        setVec4("u_camFov", glm::vec4(fov, 1.0f / fov, 0.0f, 0.0f));
        setMat4("u_camView", view);
        setMat4("u_camProj", projection);
        setMat4("u_camInvView", glm::inverse(view));
        setMat4("u_camInvProj", glm::inverse(projection));
        glm::vec4 clear = clearColor;
        clear.a = 1.0f;  // no sky material yet
        setVec4("u_clearColor", gammaToLinear(clear));
        setVec4("u_clipPlane", glm::vec4(nearClipDistance, farClipDistance, 0.0f, 0.0f));
        // The size of the final destination wins over the scene target, and the screen is the last
        // resort. The screen size also goes into z and w of u_screenParams.
        const glm::ivec2 size = renderTarget  ? glm::ivec2(renderTarget->width, renderTarget->height)
                                : sceneTarget ? glm::ivec2(sceneTarget->width, sceneTarget->height)
                                              : glm::ivec2(Renderer::width, Renderer::height);
        setVec4("u_screenParams",
                glm::vec4(float(size.x), float(size.y), float(Renderer::width), float(Renderer::height)));
        const gfx::Caps* caps = gfx::getCaps();
        // x is 1 when the render target origin is at the top, y is 1 when clip depth runs from -1
        // to 1. Both are 0 when no caps are available.
        setVec4("u_rtOrigin", caps ? glm::vec4(caps->originBottomLeft ? 0.0f : 1.0f,
                                               caps->homogeneousDepth ? 1.0f : 0.0f, 0.0f, 0.0f)
                                   : glm::vec4(0.0f));

        const ProjectSettings& s = Renderer::projectSettings ? *Renderer::projectSettings : ProjectSettings::global();
        setVec4("u_cloudShadowParams", glm::vec4(0.0f));
        setVec4("u_cloudShadowWind", glm::vec4(0.0f));
        setVec4("u_cloudLayer", glm::vec4(600.0f, 350.0f, 0.003f, 6.0f));
        // Switching SSAO off is expressed as a sample count of 0 in w; the radius, intensity and
        // bias are sent either way.
        setVec4("u_ssaoParams", s.ssao ? glm::vec4(s.aoRadius, s.aoIntensity, s.aoBias, float(s.aoSamples))
                                       : glm::vec4(s.aoRadius, s.aoIntensity, s.aoBias, 0.0f));
        setVec4("u_ambientColor", gammaToLinear(Renderer::ambientColor));
        setVec4("u_time", glm::vec4(Time::timeSinceLevelStart, 0.0f, 0.0f, 0.0f));
        setVec4("u_timeScaled", glm::vec4(Time::timeSinceLevelStartScaled, 0.0f, 0.0f, 0.0f));
        setVec4("u_useFXAA", glm::vec4(s.fxaa ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f));
        setVec4("u_fogEnabled",
                glm::vec4(Renderer::fogEnabled ? 1.0f : 0.0f, Renderer::fogIncludeSkybox ? 1.0f : 0.0f, 0.0f, 0.0f));
        setVec4("u_fogParams", glm::vec4(Renderer::fogStartDistance, Renderer::fogEndDistance, Renderer::fogDensity,
                                         float(Renderer::fogType)));
        setVec4("u_fogColor", gammaToLinear(Renderer::fogColor));
        setVec4("u_giParams", glm::vec4(Renderer::realtimeGIEnabled ? 1.0f : 0.0f, Renderer::realtimeGIIntensity, 0.0f,
                                        0.0f));
    }

    void Camera::renderFrame(int viewBase)
    {
        if (!isActiveCamera())
            return;
        // The whole id range of the camera must fit, so the last accepted base is cameraViewsEnd -
        // viewsPerCamera. Going past it would spill into view ids outside the camera range.
        if (viewBase < 0 || viewBase + Renderer::viewsPerCamera > Renderer::cameraViewsEnd)
        {
            if (!budgetWarned)
            {
                budgetWarned = true;
                Debug::log("Camera view budget exceeded; camera skipped.", Debug::Warning, true);
            }
            return;
        }
        // Targets are made on demand. The second test catches a failed creation, in which case the
        // camera draws nothing this frame.
        if (!sceneTarget || !sceneTarget->isValid())
            createRenderTargets();
        if (!sceneTarget || !sceneTarget->isValid())
            return;

        // The offsets below count from B. With viewBase 0, the G-buffer is view 33, lights 234,
        // composition 235, forward 236, presentation 302 and output 303. The ids rise in the order
        // the passes feed each other, and offset 271 means viewsPerCamera must be at least 304.
        const int B = viewBase + 32;
        const auto view = [B](int offset) { return gfx::ViewId(B + offset); };
        const glm::ivec2 target = renderTarget ? glm::ivec2(renderTarget->width, renderTarget->height)
                                               : glm::ivec2(Renderer::width, Renderer::height);
        // Clamped to 1 so that a target of size zero still gives a usable size.
        const auto W = std::uint16_t(std::max(1, target.x));
        const auto H = std::uint16_t(std::max(1, target.y));
        const auto sw = sceneTarget->width, sh = sceneTarget->height;
        const glm::mat4 V = getViewMatrix();
        const glm::mat4 P = getRenderProjection();
        // Type 0 is perspective whatever the camera's own type, and it bypasses the fixed
        // projection. Only view 0 uses it.
        const glm::mat4 P0 = getProjectionMatrix(0);
        const glm::mat4 inverseView = glm::inverse(V);
        const glm::mat4 inverseViewProjection = glm::inverse(P * V);

        // A touched view runs its clear even when nothing is drawn into it, for example when no
        // renderable passes culling.
        for (int offset : {0, 203, 271, 1, 204})
            gfx::touch(view(offset));
        if (editorCamera)
            gfx::touch(view(249));
        // Keeps the draws in the order they are submitted. Without it the renderer may reorder
        // them by state, which would undo the far to near sorting of transparent objects below.
        gfx::setViewMode(view(204), gfx::ViewMode::Sequential);

        // The scene views are cleared with the linear colour, while the output view of an editor
        // camera gets the unconverted clearColor.
        const std::uint32_t linearClear = Renderer::packColor(gammaToLinear(clearColor));
        if (editorCamera)
        {
            gfx::setViewClear(view(0), GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL, linearClear, 1.0f, 0);
            // No colour bit here: this view shares the frame buffer of view 0 and keeps the colour
            // already there.
            gfx::setViewClear(view(203), GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL, 0, 1.0f, 0);
            gfx::setViewClear(view(271), GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL,
                              Renderer::packColor(clearColor), 1.0f, 0);
        }
        else
        {
            gfx::setViewClear(view(0), GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL,
                              clearFlags == 2 ? 0u : linearClear, 1.0f, 0);
            // linearClear matters only for value 1, since the other cases have no colour bit.
            const std::uint16_t flags = clearFlags == 3   ? GFX_CLEAR_NONE
                                        : clearFlags == 1 ? std::uint16_t(GFX_CLEAR_COLOR | GFX_CLEAR_STENCIL)
                                                          : std::uint16_t(GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL);
            gfx::setViewClear(view(203), flags, linearClear, 1.0f, 0);
            // A game camera leaves the output as it is, so cameras with different viewport
            // rectangles can share one target and the blended final pass has something to blend
            // over.
            gfx::setViewClear(view(271), GFX_CLEAR_NONE);
        }
        // Forward objects draw on top of the composed image in the same frame buffer, so a clear
        // here would erase it.
        gfx::setViewClear(view(204), GFX_CLEAR_NONE);
        for (int offset : {0, 203, 204})
        {
            gfx::setViewRect(view(offset), 0, 0, sw, sh);
            gfx::setViewFrameBuffer(view(offset), sceneTarget->frameBuffer);
            gfx::setViewTransform(view(offset), &V[0][0], offset == 0 ? &P0[0][0] : &P[0][0]);
        }
        // Viewport fractions become pixels by truncation. At a width of 801, x and width of 0.5
        // give 400 and 400, so the last column stays uncovered.
        gfx::setViewRect(view(271), std::uint16_t(float(W) * viewportX), std::uint16_t(float(H) * viewportY),
                         std::uint16_t(float(W) * viewportWidth), std::uint16_t(float(H) * viewportHeight));
        setFullscreenView(view(271));
        // The camera's own target comes first, then the renderer's back buffer; the invalid handle
        // selects the default one.
        if (renderTarget)
            gfx::setViewFrameBuffer(view(271), renderTarget->frameBuffer);
        else if (gfx::isValid(Renderer::backBuffer))
            gfx::setViewFrameBuffer(view(271), Renderer::backBuffer);
        else
            gfx::setViewFrameBuffer(view(271), gfx::FrameBufferHandle{});

        // Takes the raw viewBase rather than B, so its views are counted from the start of the
        // camera's range.
        Renderer::renderDirectionalLightShadows(this, inverseView, viewBase);

        const gfx::Caps* caps = gfx::getCaps();
        // All of these are needed to fill and combine the G-buffer. When one is missing, the frame
        // falls back to the forward loop alone and the render callbacks are not run.
        const bool deferred = caps && caps->limits.maxFBAttachments > 1 && gfx::isValid(Renderer::combineProgram) &&
                              gfx::isValid(gBuffer) && gfx::isValid(lightBuffer);
        std::uint64_t opaque = Renderer::stateOpaque;
        // Only clockwise culling is flipped; a state with no culling or the opposite one stays as
        // it is. The mask bits are cleared first because the cull mode is a field, not a flag to
        // be added.
        if (invertCulling && (opaque & GFX_STATE_CULL_MASK) == GFX_STATE_CULL_CW)
            opaque = (opaque & ~GFX_STATE_CULL_MASK) | GFX_STATE_CULL_CCW;

        if (deferred)
        {
            gfx::setViewClear(view(1), GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL, 0, 1.0f, 0);
            // The HDR group has its own size, which can differ from the scene target through the
            // resolution scale; composition then stretches it to sw x sh.
            gfx::setViewRect(view(1), 0, 0, hdrWidth, hdrHeight);
            gfx::setViewFrameBuffer(view(1), gBuffer);
            gfx::setViewTransform(view(1), &V[0][0], &P[0][0]);
            // Unlike the forward loop, this one does not filter by renderQueue, and it passes 1
            // where that loop passes 0.
            for (Renderable* renderable : Renderer::renderables)
                if (takesCameraPass(renderable, this))
                    renderable->onRender(this, B + 1, opaque, gfx::ProgramHandle{}, 1, [this] { setCameraUniforms(); });

            // Run again for each light draw, since a submit uses up the bound textures. The stages
            // differ from those of the composition below: depth is on 4 here and on 1 there.
            auto bindGBuffer = [this] {
                bindTexture(0, "u_albedoMap", gBufferTexturesHandles[0]);
                bindTexture(1, "u_normalMap", gBufferTexturesHandles[1]);
                bindTexture(2, "u_mraMap", gBufferTexturesHandles[2]);
                bindTexture(3, "u_lightMap", gBufferTexturesHandles[3]);
                bindTexture(4, "u_depthMap", gBufferDepth);
            };
            // Lights are added together, so the buffer must start from zero.
            gfx::setViewClear(view(202), GFX_CLEAR_COLOR, 0, 1.0f, 0);
            gfx::setViewRect(view(202), 0, 0, hdrWidth, hdrHeight);
            gfx::setViewFrameBuffer(view(202), lightBuffer);
            setFullscreenView(view(202));
            // Without this, a frame with no lights would skip the clear and the composition would
            // read the light of an earlier frame.
            gfx::touch(view(202));
            // Replaces the camera matrices set for this view above, because in the deferred path
            // it draws only the fullscreen quad.
            setFullscreenView(view(203));
            for (Light* light : Renderer::lights)
                light->renderDeferred(this, B + 202, Renderer::stateAdditive, Renderer::deferredLightProgram,
                                      [&] {
                                          setCameraUniforms();
                                          bindGBuffer();
                                          setMat4("u_invVP", inverseViewProjection);
                                      });

            setCameraUniforms();
            bindTexture(0, "u_albedoMap", gBufferTexturesHandles[0]);
            bindTexture(1, "u_depthMap", gBufferDepth);
            bindTexture(2, "u_lightBuffer", lightBufferTexture);
            bindTexture(3, "u_lightMap", gBufferTexturesHandles[3]);
            bindTexture(4, "u_normalMap", gBufferTexturesHandles[1]);
            bindTexture(5, "u_mraMap", gBufferTexturesHandles[2]);
            setMat4("u_invVP", inverseViewProjection);
            submitFullscreen(view(203), Renderer::combineProgram, Renderer::stateFullscreenDepth);
        }

        // Forward objects: opaque first, then the transparent ones far to near.
        std::vector<std::pair<float, Renderable*>> transparent;
        // Taken from the inverse view rather than the transform, so sorting agrees with the matrix
        // the draws really use.
        const glm::vec3 eye = glm::vec3(inverseView[3]);
        for (Renderable* renderable : Renderer::renderables)
        {
            if (renderable->renderQueue != 0 || !takesCameraPass(renderable, this))
                continue;
            if (renderable->isTransparent())
            {
                const AxisAlignedBox bounds = renderable->getBounds(true);
                // Objects without finite bounds count as distance 0 and are drawn last. Distances
                // 3, 12 and 0 are drawn as 12, 3, 0.
                const float distance = bounds.isFinite() ? glm::length(bounds.getCenter() - eye) : 0.0f;
                transparent.emplace_back(distance, renderable);
                continue;
            }
            renderable->onRender(this, B + 204, opaque, gfx::ProgramHandle{}, 0, [this] { setCameraUniforms(); });
        }
        // A stable sort keeps objects at equal distance in their list order, so they do not swap
        // from frame to frame.
        std::stable_sort(transparent.begin(), transparent.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& entry : transparent)
            entry.second->onRender(this, B + 204, opaque, gfx::ProgramHandle{}, 0, [this] { setCameraUniforms(); });

        // Editor cameras give the callbacks a view of their own, touched above, while game cameras
        // let them draw into the forward view.
        for (const RenderCallback& callback : Renderer::renderCallbacks)
            if (callback.function && deferred)
                callback.function(editorCamera ? B + 249 : B + 204, viewBase + 32, B, this);

        // Presentation (tone mapping) into the post target.
        bool presented = false;
        // When this is skipped, or the quad is unavailable, presented stays false and nothing is
        // drawn to the output view.
        if (gfx::isValid(Renderer::presentationProgram) && postTarget && postTarget->isValid())
        {
            const ProjectSettings& s = Renderer::projectSettings ? *Renderer::projectSettings : ProjectSettings::global();
            gfx::setViewClear(view(270), GFX_CLEAR_COLOR, 0, 1.0f, 0);
            gfx::setViewRect(view(270), 0, 0, postTarget->width, postTarget->height);
            gfx::setViewFrameBuffer(view(270), postTarget->frameBuffer);
            setFullscreenView(view(270));
            setCameraUniforms();
            setVec4("u_presentation", glm::vec4(s.exposure, float(s.tonemap), s.brightness, s.contrast));
            setVec4("u_colorGrade", glm::vec4(s.saturation, 0.0f, 0.0f, 0.0f));
            setVec4("u_bloomParams", glm::vec4(0.0f));
            // The scene colour also fills the bloom sampler, with all bloom parameters at zero.
            bindTexture(2, "u_bloomMap", sceneTarget->color);
            bindTexture(0, "u_albedoMap", sceneTarget->color);
            bindTexture(1, "u_depthMap", sceneTarget->depth);
            presented = submitFullscreen(view(270), Renderer::presentationProgram, GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A);
        }

        if (presented)
        {
            const std::uint32_t clamp = GFX_SAMPLER_U_CLAMP | GFX_SAMPLER_V_CLAMP;
            setCameraUniforms();
            // Must follow setCameraUniforms, which writes the destination size here; the last pass
            // samples the post target and needs that size instead.
            setVec4("u_screenParams", glm::vec4(float(postTarget->width), float(postTarget->height), 0.0f, 0.0f));
            bindTexture(0, "u_albedoMap", postTarget->color, clamp);
            bindTexture(1, "u_depthMap", sceneTarget->depth);
            if (editorCamera && gfx::isValid(Renderer::finalProgram))
            {
                // Keeps the texel size finite: a width of 0 or 1 counts as 1, while 1920 gives a
                // step of about 0.00052.
                const float ow = sw < 2 ? 1.0f : float(sw), oh = sh < 2 ? 1.0f : float(sh);
                setVec4("u_outlineParams", glm::vec4(1.0f / ow, 1.0f / oh, Renderer::outlineThickness, float(debugView)));
                setVec4("u_outlineColor", Renderer::outlineColor);
                bindTexture(2, "u_forwardColor", outlineColor);
                bindTexture(3, "u_forwardDepth", outlineDepth);
                submitFullscreen(view(271), Renderer::finalProgram, Renderer::stateFullscreenDepth);
            }
            else if (!editorCamera && gfx::isValid(Renderer::fxaaProgram))
            {
                const ProjectSettings& s = Renderer::projectSettings ? *Renderer::projectSettings : ProjectSettings::global();
                // The pass runs even with FXAA off, because it is also what brings the post target
                // to the output; the uniform carries the choice to the shader.
                setVec4("u_useFXAA", glm::vec4(s.fxaa ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f));
                // Alpha blending combines the image with what the output already holds, which is
                // why view 271 is not cleared for game cameras.
                submitFullscreen(view(271), Renderer::fxaaProgram,
                                 GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_BLEND_ALPHA);
            }
        }
    }
}
