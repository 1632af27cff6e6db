/*
 * Gives a scene object a view of the world and the GPU targets to draw it into. Attaching lists
 * the camera with the renderer and may create its targets; detaching takes both back. Target sizes
 * start from renderTarget or the renderer's size, and the HDR group is scaled by the dynamic
 * resolution, whose automatic value is static and thus shared by the cameras. Matrices are
 * computed on request, while frustum planes are cached against the transform and projection.
 * Drawing a frame is handed to CameraPipeline.
 */
#include "Renderer/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "Assets/Texture.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/ProjectSettings.h"
#include "Core/Time.h"
#include "Renderer/CameraPipeline.h"
#include "Renderer/ForwardPasses.h"
#include "Renderer/RenderTexture.h"

namespace GX
{
    // Fraction of the full resolution in automatic mode; updateDynamicResolution moves it between
    // 0.5 and 1.
    float Camera::automaticScale = 1.0f;
    RenderTexture* Camera::playTarget = nullptr;
    // Counts frames that were too slow or too fast, in either direction. Starting at 1, it allows
    // the first change on the 59th such frame; later ones need 60, since it restarts at 0.
    int Camera::dynamicResolutionCounter = 1;

    namespace
    {
        template <typename Handle>
        void destroyHandle(Handle& handle)
        {
            if (gfx::isValid(handle))
                gfx::destroy(handle);
            // Overwritten in either case, so the caller does not keep the id of a destroyed
            // resource.
            handle = Handle{};
        }

        bool homogeneousDepth()
        {
            // True where clip depth runs from -1 to 1, as in OpenGL, and false for 0 to 1. Without
            // caps, 0 to 1 is assumed.
            const gfx::Caps* caps = gfx::getCaps();
            return caps && caps->homogeneousDepth;
        }

        ProjectSettings& settings()
        {
            return Renderer::projectSettings ? *Renderer::projectSettings : ProjectSettings::global();
        }

        constexpr std::uint64_t colorTargetFlags = GFX_TEXTURE_RT | GFX_SAMPLER_U_CLAMP | GFX_SAMPLER_V_CLAMP |
                                                   GFX_SAMPLER_MIN_ANISOTROPIC | GFX_SAMPLER_MAG_ANISOTROPIC;
        // Depth is point sampled because a blend of two depths would describe a surface that is
        // not there.
        constexpr std::uint64_t depthTargetFlags =
            GFX_TEXTURE_RT | GFX_SAMPLER_U_CLAMP | GFX_SAMPLER_V_CLAMP | GFX_SAMPLER_POINT;

        std::uint16_t targetExtent(int value)
        {
            // The clamp comes before the cast, so the value cannot wrap: 0 becomes 8 and 70000
            // becomes 16384.
            return std::uint16_t(std::clamp(value, 8, 16384));
        }
    }

    // ---- Render target

    CameraRenderTarget::CameraRenderTarget(std::uint16_t w, std::uint16_t h, gfx::TextureFormat::Enum f, bool d)
        : width(targetExtent(w)), height(targetExtent(h)), format(f), hasDepth(d)
    {
        create();
    }

    CameraRenderTarget::~CameraRenderTarget()
    {
        destroy();
    }

    void CameraRenderTarget::create()
    {
        std::vector<gfx::TextureHandle> textures;
        color = gfx::createTexture2D(width, height, false, 1, format, colorTargetFlags);
        textures.push_back(color);
        if (hasDepth)
        {
            depth = gfx::createTexture2D(width, height, false, 1, gfx::TextureFormat::D24S8, depthTargetFlags);
            textures.push_back(depth);
        }
        frameBuffer = createFrameBuffer(textures);
        // The frame buffer would have taken over the textures. As it was not created, they are
        // still loose and must be destroyed here.
        if (!gfx::isValid(frameBuffer))
        {
            destroyHandle(color);
            destroyHandle(depth);
        }
    }

    // Wraps handles that belong to someone else. The caller owns the returned object, but deleting
    // it leaves the handles alone, because destroy skips borrowed targets.
    CameraRenderTarget* CameraRenderTarget::borrow(gfx::FrameBufferHandle frameBuffer, gfx::TextureHandle color,
                                                   gfx::TextureHandle depth, std::uint16_t width, std::uint16_t height,
                                                   gfx::TextureFormat::Enum format)
    {
        auto* target = new CameraRenderTarget();
        target->borrowed = true;
        target->rebind(frameBuffer, color, depth, width, height, format);
        return target;
    }

    void CameraRenderTarget::rebind(gfx::FrameBufferHandle frameBuffer_, gfx::TextureHandle color_,
                                    gfx::TextureHandle depth_, std::uint16_t width_, std::uint16_t height_,
                                    gfx::TextureFormat::Enum format_)
    {
        // A target that made its own textures refuses new handles, as overwriting them would leak
        // the old ones.
        if (!borrowed)
            return;
        frameBuffer = frameBuffer_;
        color = color_;
        depth = depth_;
        width = width_;
        height = height_;
        format = format_;
        hasDepth = gfx::isValid(depth_);
    }

    void CameraRenderTarget::destroy()
    {
        if (borrowed)
            return;
        if (gfx::isValid(frameBuffer))
        {
            destroyHandle(frameBuffer);
            // Destroying the frame buffer destroyed its textures too, so these handles are just
            // forgotten; destroying them again would free them twice. The calls after this block
            // are for textures that never got a frame buffer.
            color = {};
            depth = {};
        }
        destroyHandle(color);
        destroyHandle(depth);
    }

    void CameraRenderTarget::resize(std::uint16_t w, std::uint16_t h)
    {
        if (borrowed)
            return;
        w = targetExtent(w);
        h = targetExtent(h);
        // Sizes are compared after clamping, so asking an 8 x 8 target for 4 x 4 changes nothing.
        // The validity test lets a target whose creation failed try again at the same size.
        if (w == width && h == height && isValid())
            return;
        destroy();
        width = w;
        height = h;
        create();
    }

    bool CameraRenderTarget::isValid() const
    {
        return gfx::isValid(frameBuffer) && gfx::isValid(color) && (!hasDepth || gfx::isValid(depth));
    }

    // ---- Free functions

    std::vector<std::string> getLayerNames()
    {
        std::vector<std::string> names{"Default"};
        const auto& layers = settings().layers;
        // "Default" holds index 0, so a project layer's index is one more than its place in the
        // settings: the first is layer 1.
        names.insert(names.end(), layers.begin(), layers.end());
        return names;
    }

    std::string getLayerName(int index)
    {
        const std::vector<std::string> names = getLayerNames();
        if (index < 0 || std::size_t(index) >= names.size())
            return "Default";
        return names[std::size_t(index)];
    }

    gfx::FrameBufferHandle createFrameBuffer(const std::vector<gfx::TextureHandle>& textures)
    {
        // Five slots are enough for the largest group used here, four colour textures and a depth
        // texture. Too many, none or an invalid texture gives an empty handle, which callers must
        // test.
        if (textures.empty() || textures.size() > 5)
            return {};
        gfx::Attachment attachments[5];
        for (std::size_t i = 0; i < textures.size(); ++i)
        {
            if (!gfx::isValid(textures[i]))
                return {};
            attachments[i].init(textures[i], gfx::Access::Write, 0, 1, 0);
        }
        // The last argument hands the textures to the frame buffer, so after success they must not
        // be destroyed separately. After a failure they still belong to the caller.
        return gfx::createFrameBuffer(std::uint8_t(textures.size()), attachments, true);
    }

    glm::mat4 perspectiveMatrix(float fovDegrees, float aspect, float nearClip, float farClip)
    {
        const float fovy = glm::radians(fovDegrees);
        // Written as a negated comparison so that NaN is caught along with zero and negative
        // values; infinity needs the second test.
        if (!(aspect > 0.0f) || !std::isfinite(aspect))
            aspect = 1.0f;
        return homogeneousDepth() ? glm::perspectiveRH_NO(fovy, aspect, nearClip, farClip)
                                  : glm::perspectiveRH_ZO(fovy, aspect, nearClip, farClip);
    }

    glm::mat4 orthographicMatrix(float left, float right, float bottom, float top, float nearClip, float farClip)
    {
        return homogeneousDepth() ? glm::orthoRH_NO(left, right, bottom, top, nearClip, farClip)
                                  : glm::orthoRH_ZO(left, right, bottom, top, nearClip, farClip);
    }

    void computeFrustumPlanes(FrustumPlanes& planes, const glm::mat4& view, const glm::mat4& projection)
    {
        // Each plane is a sum or difference of matrix rows whose normal points into the frustum. A
        // point is within the right side when clip x does not exceed clip w: with x = 3 and w = 2,
        // the right plane gives 2 - 3 = -1, so the point is outside.
        const glm::mat4 m = projection * view;
        // Rows of m (glm is column-major).
        glm::vec4 r[4];
        for (int i = 0; i < 4; ++i)
            r[i] = glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]);
        planes[0] = r[3] - r[0];  // right
        planes[1] = r[3] + r[0];  // left
        planes[2] = r[3] + r[1];  // bottom
        planes[3] = r[3] - r[1];  // top
        planes[4] = r[3] - r[2];  // far
        planes[5] = r[2];         // near (0..1 depth)
        for (glm::vec4& plane : planes)
        {
            // Dividing the whole plane by the normal's length turns its result into a distance in
            // world units, which isInPlanes compares with a radius. A plane without a direction is
            // left as it is to avoid a division by zero.
            const float length = glm::length(glm::vec3(plane));
            if (length > 0.0f)
                plane /= length;
        }
    }

    // ---- Camera

    Camera::Camera() { initManagedObject("Camera"); }

    Camera::~Camera()
    {
        // The qualified call makes plain that no override in a derived class runs at this point of
        // destruction.
        if (attached)
            Camera::onDetach();
        // Needed even after onDetach, which frees the targets only if it found the camera in the
        // renderer's list. A second pass finds null pointers and does no harm.
        destroyRenderTargets();
        Renderer::forgetCameraBillboards(this);
    }

    bool Camera::isActiveCamera() const
    {
        return enabled && gameObject && gameObject->getActive();
    }

    void Camera::onAttach()
    {
        attached = true;
        transform = gameObject ? gameObject->getTransform() : nullptr;
        if (std::find(Renderer::cameras.begin(), Renderer::cameras.end(), this) == Renderer::cameras.end())
            Renderer::cameras.push_back(this);
        const bool runtime = Engine::getSingleton()->isRuntime;
        // Comes before the targets are created, since createRenderTargets takes its size from
        // renderTarget. Editor cameras and cameras with a script target of their own are left out.
        if (runtime && playTarget && !editorCamera && !scriptTarget)
            RenderTexture::setTarget(this, playTarget);
        // Outside play only a camera that is alone in the list gets targets here, which spares
        // memory for the others.
        if (runtime || Renderer::cameras.size() == 1)
            createRenderTargets();
    }

    void Camera::onDetach()
    {
        attached = false;
        auto it = std::find(Renderer::cameras.begin(), Renderer::cameras.end(), static_cast<RenderCamera*>(this));
        if (it != Renderer::cameras.end())
        {
            Renderer::cameras.erase(it);
            destroyRenderTargets();
        }
        transform = nullptr;
    }

    Component* Camera::onClone()
    {
        auto* copy = new Camera();
        // Values are copied straight to the fields, without the setters. The copy shares the
        // renderTarget pointer with its source, but gets no scene, post or HDR targets, which it
        // has to create for itself.
        copy->fov = fov;
        copy->nearClipDistance = nearClipDistance;
        copy->farClipDistance = farClipDistance;
        copy->viewportX = viewportX;
        copy->viewportY = viewportY;
        copy->viewportWidth = viewportWidth;
        copy->viewportHeight = viewportHeight;
        copy->orthographicSize = orthographicSize;
        copy->depth = depth;
        copy->projectionType = projectionType;
        copy->cullingMask = cullingMask;
        copy->clearFlags = clearFlags;
        copy->clearColor = clearColor;
        copy->renderTarget = renderTarget;
        copy->scriptTarget = scriptTarget;
        return copy;
    }

    void Camera::renderFrame(int viewBase)
    {
        CameraPipeline::renderFrame(this, viewBase);
    }

    void Camera::setCameraUniforms()
    {
        ForwardPasses::setCameraUniforms(this);
    }

    // ---- Setters

    void Camera::setFov(float value)
    {
        // NaN needs its own test because std::clamp returns it unchanged. The range stays short of
        // 0 and 180 degrees, where the perspective's tangent breaks down.
        fov = std::isnan(value) ? 75.0f : std::clamp(value, 1.0f, 179.0f);
        invalidateFrustum();
    }

    void Camera::setNearClipDistance(float value)
    {
        nearClipDistance = std::isnan(value) || value < 0.0f ? 0.0f : value;
        invalidateFrustum();
    }

    void Camera::setFarClipDistance(float value)
    {
        farClipDistance = std::isnan(value) ? 1000.0f : std::clamp(value, 1.0f, 10000.0f);
        invalidateFrustum();
    }

    void Camera::setViewportX(float value)
    {
        // Moving the viewport leaves its proportions alone, so the frustum is not marked stale
        // here, unlike in the width and height setters.
        viewportX = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    }

    void Camera::setViewportY(float value)
    {
        viewportY = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    }

    void Camera::setViewportWidth(float value)
    {
        // The lower limit keeps the viewport from having zero width, which would leave no usable
        // aspect ratio.
        viewportWidth = std::isnan(value) ? 1.0f : std::clamp(value, 0.001f, 1.0f);
        invalidateFrustum();
    }

    void Camera::setViewportHeight(float value)
    {
        viewportHeight = std::isnan(value) ? 1.0f : std::clamp(value, 0.001f, 1.0f);
        invalidateFrustum();
    }

    void Camera::setProjectionType(ProjectionType value)
    {
        projectionType = value;
        invalidateFrustum();
    }

    void Camera::setOrthographicSize(float value)
    {
        orthographicSize = value;
        invalidateFrustum();
    }

    // ---- Matrices

    glm::mat4 Camera::getViewMatrix()
    {
        // A fixed matrix wins over the transform and works without one.
        if (useFixedViewMatrix)
            return fixedViewMatrix;
        if (!transform)
            return glm::mat4(1.0f);
        const glm::vec3 p = transform->getPosition();
        const glm::quat q = transform->getRotation();
        const glm::vec3 f = glm::normalize(q * glm::vec3(0.0f, 0.0f, 1.0f));
        const glm::vec3 r = glm::normalize(q * glm::vec3(1.0f, 0.0f, 0.0f));
        // The camera looks along its local +Z, and forward cross right gives up: +Z cross +X is
        // +Y. The matrix is built from position and rotation alone, so the object's scale does not
        // distort the view. With no rotation, the right side of the view is world -X.
        const glm::vec3 up = glm::cross(f, r);
        return glm::lookAtRH(p, p + f, up);
    }

    glm::ivec2 Camera::getTargetSize() const
    {
        // The order matters: an assigned target decides the size, then the camera's own scene
        // target, and the renderer's size serves a camera with neither.
        if (renderTarget)
            return {renderTarget->width, renderTarget->height};
        if (sceneTarget)
            return {sceneTarget->width, sceneTarget->height};
        return {Renderer::width, Renderer::height};
    }

    float Camera::getAspectRatio()
    {
        const glm::ivec2 size = getTargetSize();
        const float w = float(size.x) * viewportWidth;
        const float h = float(size.y) * viewportHeight;
        if (!(w > 0.0f) || !(h > 0.0f))
            return 1.0f;
        // On a 1280 x 720 target with a viewport width of 0.5 and full height, this is 640 / 720,
        // about 0.89.
        return w / h;
    }

    glm::mat4 Camera::getProjectionMatrix(ProjectionType type)
    {
        const float aspect = getAspectRatio();
        glm::mat4 projection;
        if (type == ProjectionType::Orthographic)
        {
            // The orthographic size is half the visible height: size 5 at aspect 2 shows 10 units
            // vertically and 20 horizontally.
            const float halfHeight = orthographicSize;
            const float halfWidth = orthographicSize * aspect;
            projection = orthographicMatrix(-halfWidth, halfWidth, -halfHeight, halfHeight, nearClipDistance,
                                            farClipDistance);
        }
        else
            projection = perspectiveMatrix(fov, aspect, nearClipDistance, farClipDistance);
        // The mirror is multiplied on the left, so it acts on clip space after projection and
        // leaves depth alone. Flipping just one axis also reverses the winding of triangles on
        // screen.
        if (flipX || flipY)
            projection = glm::scale(glm::mat4(1.0f), glm::vec3(flipX ? -1.0f : 1.0f, flipY ? -1.0f : 1.0f, 1.0f)) *
                         projection;
        return projection;
    }

    glm::mat4 Camera::getRenderProjection()
    {
        return useFixedProjectionMatrix ? fixedProjectionMatrix : getProjectionMatrix(projectionType);
    }

    std::pair<glm::vec3, glm::vec3> Camera::viewportPointToRay(float x, float y)
    {
        const glm::ivec2 size = getTargetSize();
        // At least one pixel, so the divisions below cannot be by zero.
        const float w = std::max(1.0f, float(size.x) * viewportWidth);
        const float h = std::max(1.0f, float(size.y) * viewportHeight);
        const float nx = (x - float(size.x) * viewportX) / w * 2.0f - 1.0f;
        // Input y counts down from the top while clip y points up, hence the flip. In a full 800 x
        // 600 viewport, the pixel (400, 150) gives nx = 0 and ny = (1 - 0.25) * 2 - 1 = 0.5.
        const float ny = (1.0f - (y - float(size.y) * viewportY) / h) * 2.0f - 1.0f;
        const glm::mat4 inverse = glm::inverse(getRenderProjection() * getViewMatrix());
        glm::vec4 nearPoint = inverse * glm::vec4(nx, ny, 0.0f, 1.0f);
        glm::vec4 farPoint = inverse * glm::vec4(nx, ny, 0.9999999f, 1.0f);
        // The inverse projection yields homogeneous points; only after division by w are they
        // world positions that can be subtracted.
        nearPoint /= nearPoint.w;
        farPoint /= farPoint.w;
        const glm::vec3 direction = glm::vec3(farPoint) - glm::vec3(nearPoint);
        const float length = glm::length(direction);
        // If both points coincide or the length is NaN, the ray falls back to +Z, so the direction
        // is not the result of a division by zero.
        return {glm::vec3(nearPoint), length > 0.0f ? direction / length : glm::vec3(0.0f, 0.0f, 1.0f)};
    }

    glm::vec3 Camera::worldToScreenPoint(const glm::vec3& point)
    {
        // Without its own targets the camera measures its target like the aspect ratio does.
        const glm::ivec2 size = sceneTarget ? glm::ivec2(sceneTarget->width, sceneTarget->height) : getTargetSize();
        const float w = float(size.x);
        const float h = float(size.y);
        const glm::vec4 clip = getRenderProjection() * getViewMatrix() * glm::vec4(point, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        const float sx = (ndc.x * 0.5f + 0.5f) * w;
        // Screen y counts down from the top: at a height of 600, ndc y = 0.5 gives 600 - 0.75 *
        // 600 = 150.
        const float sy = h - (ndc.y * 0.5f + 0.5f) * h;
        float side = -1.0f;
        if (transform)
        {
            const glm::vec3 forward = transform->getRotation() * glm::vec3(0.0f, 0.0f, 1.0f);
            const bool inFront = glm::dot(point - transform->getPosition(), forward) >= 0.0f;
            const bool outside = ndc.x < -1.0f || ndc.x > 1.0f || ndc.y < -1.0f || ndc.y > 1.0f;
            // The third component returned is a marker and not a depth: 1 for a point in front of
            // the camera but off the screen, -1 otherwise, and also -1 without a transform.
            side = inFront && outside ? 1.0f : -1.0f;
        }
        return {sx, sy, side};
    }

    const FrustumPlanes& Camera::getFrustumPlanes()
    {
        // The world matrix serves as the cache key, so a moved object is noticed without any call
        // from the transform. The reference returned below points at the cache, and a later call
        // may overwrite what it shows.
        const glm::mat4 world = transform ? transform->getTransformMatrix() : glm::mat4(1.0f);
        const glm::mat4 projection = getRenderProjection();
        // The projection is part of the key too: a new target size changes the aspect ratio.
        if (!frustumValid || world != frustumKey || projection != frustumProjection)
        {
            computeFrustumPlanes(frustumPlanes, getViewMatrix(), projection);
            frustumKey = world;
            frustumProjection = projection;
            frustumValid = true;
        }
        return frustumPlanes;
    }

    bool Camera::isInFrustum(const AxisAlignedBox& box, float margin)
    {
        if (box.isNull())
            return false;
        if (box.isInfinite())
            return true;
        return isInPlanes(getFrustumPlanes(), box, margin);
    }

    bool Camera::isInPlanes(const FrustumPlanes& planes, const AxisAlignedBox& box, float margin)
    {
        if (box.isNull())
            return false;
        if (box.isInfinite())
            return true;
        const glm::vec3 centre = box.getCenter();
        // The box is tested as a sphere around its centre. With a half extent of 2 and a margin of
        // 1.5 the radius is 3, and a centre 3 or more units behind one plane rejects the box. Near
        // the frustum's corners a box outside may still pass, which costs some drawing but hides
        // nothing.
        const float radius = box.getMaxHalfExtent() * margin;
        for (const glm::vec4& plane : planes)
            if (glm::dot(glm::vec3(plane), centre) + plane.w <= -radius)
                return false;
        return true;
    }

    // ---- Targets

    float Camera::getResolutionScale()
    {
        const ProjectSettings& s = settings();
        if (!s.dynamicResolution)
            return 1.0f;
        if (s.autoDynamicResolution)
            return automaticScale;
        return s.dynamicResolutionValue;
    }

    void Camera::updateDynamicResolution()
    {
        const ProjectSettings& s = settings();
        if (!s.dynamicResolution || !s.autoDynamicResolution)
        {
            // Leaving automatic mode resets the scale, so switching it on again starts from full
            // resolution.
            automaticScale = 1.0f;
            return;
        }
        // The first second of a level is left out, as the frame rate right after a start says
        // little about the steady load.
        if (!(Time::timeSinceLevelStart > 1.0f))
            return;
        const int target = s.autoDynamicResolutionTargetFPS;
        float next = automaticScale;
        // Between the target and 30 above it nothing changes; at a target of 60 that band is 60 to
        // 90. Without it, the frame rate gained by a lower scale could raise the scale again at
        // once, and the resolution would swing.
        if (Time::frameRate < target && automaticScale >= 0.5f)
        {
            if (++dynamicResolutionCounter < 60)
                return;
            next = std::max(0.5f, automaticScale - 0.05f);
        }
        else if (Time::frameRate > target + 30 && automaticScale <= 0.95f)
        {
            if (++dynamicResolutionCounter < 60)
                return;
            next = std::min(1.0f, automaticScale + 0.05f);
        }
        else
            return;
        // The count restarts after each change, giving the new resolution time to show in the
        // frame rate.
        dynamicResolutionCounter = 0;
        automaticScale = next;
        // The scale is read when targets are made, so existing ones have to be recreated to take
        // it on.
        Renderer::recreateCameraTargets();
    }

    bool Camera::isHdrTargetSupported(int w, int h)
    {
        const gfx::Caps* caps = gfx::getCaps();
        // The limit of 65535 guards the later casts to 16 bits, and more than four attachments are
        // needed for four colour textures plus depth. Missing caps count as unsupported.
        bool ok = caps && w >= 8 && h >= 8 && w <= 65535 && h <= 65535 &&
                  std::uint32_t(w) <= caps->limits.maxTextureSize && std::uint32_t(h) <= caps->limits.maxTextureSize &&
                  caps->limits.maxFBAttachments > 4;
        if (ok)
        {
            for (gfx::TextureFormat::Enum format :
                 {gfx::TextureFormat::RGBA16F, gfx::TextureFormat::BGRA8, gfx::TextureFormat::D24S8})
                ok = ok && gfx::isTextureValid(1, false, 1, format, GFX_TEXTURE_RT);
        }
        if (!ok)
            Debug::log("HDR scene targets: unsupported dimensions, formats or attachment count", Debug::Warning, true);
        return ok;
    }

    void Camera::createRenderTargets()
    {
        destroyRenderTargets();
        const glm::ivec2 base = renderTarget ? glm::ivec2(renderTarget->width, renderTarget->height)
                                             : glm::ivec2(Renderer::width, Renderer::height);
        // These sizes are provisional: if the HDR group is supported, createHdrTargets resizes
        // both targets to its own size, which ignores the viewport fractions. For a base width of
        // 1280 and a viewport width of 0.5, the target starts at 640 and ends at 1280 at full
        // scale.
        const auto w = targetExtent(int(float(base.x) * viewportWidth));
        const auto h = targetExtent(int(float(base.y) * viewportHeight));
        // The scene copy (read by reflections only) waits for the first copy.
        sceneTarget = new CameraRenderTarget(w, h, gfx::TextureFormat::RGBA16F, true);
        postTarget = new CameraRenderTarget(w, h, gfx::TextureFormat::BGRA8, false);
        // The wrappers must exist before createHdrTargets, which fills in their handles, formats
        // and sizes.
        for (Texture*& wrapper : gBufferTextures)
            wrapper = new Texture();
        createHdrTargets();
    }

    void Camera::destroyHdrTargets()
    {
        auto destroyGroup = [](gfx::FrameBufferHandle& frameBuffer, std::initializer_list<gfx::TextureHandle*> textures) {
            if (gfx::isValid(frameBuffer))
            {
                destroyHandle(frameBuffer);
                // The frame buffer owned these textures, so their handles are just cleared. A
                // group whose frame buffer failed goes through the loop below instead.
                for (gfx::TextureHandle* texture : textures)
                    *texture = {};
            }
            for (gfx::TextureHandle* texture : textures)
                destroyHandle(*texture);
        };
        destroyGroup(gBuffer, {&gBufferTexturesHandles[0], &gBufferTexturesHandles[1], &gBufferTexturesHandles[2],
                               &gBufferTexturesHandles[3], &gBufferDepth});
        for (int g = 0; g < 2; ++g)
            destroyGroup(decalBuffers[g],
                         {&decalTextures[g][0], &decalTextures[g][1], &decalTextures[g][2], &decalTextures[g][3]});
        destroyGroup(lightBuffer, {&lightBufferTexture});
        destroyGroup(outlineBuffer, {&outlineColor, &outlineDepth});
        // Zero marks the group as absent; ensureDecalTargets and renderTargetsFit test against
        // these sizes.
        hdrWidth = hdrHeight = 0;
        // The wrapper objects stay, with only their handles cleared, so pointers to them survive a
        // resize. destroyRenderTargets is what deletes them.
        for (Texture* wrapper : gBufferTextures)
            if (wrapper)
                wrapper->handle = {};
    }

    glm::ivec2 Camera::hdrTargetSize() const
    {
        const glm::ivec2 base = renderTarget ? glm::ivec2(renderTarget->width, renderTarget->height)
                                             : glm::ivec2(Renderer::width, Renderer::height);
        // Fractions are cut off after scaling: 1920 x 1080 at 0.75 gives 1440 x 810. The minimum
        // of 8 agrees with isHdrTargetSupported and targetExtent.
        const float scale = getResolutionScale();
        return {std::max(8, int(float(base.x) * scale)), std::max(8, int(float(base.y) * scale))};
    }

    bool Camera::renderTargetsFit() const
    {
        if (!areRenderTargetsValid())
            return false;
        const glm::ivec2 size = hdrTargetSize();
        if (size.x != hdrWidth || size.y != hdrHeight)
            return false;
        // The wanted size goes through targetExtent because the targets were clamped the same way;
        // compared raw, a size above 16384 would never fit. The scene copy may not exist yet and
        // is then skipped.
        for (const CameraRenderTarget* target : {sceneCopyTarget, sceneTarget, postTarget})
            if (target && (target->width != targetExtent(size.x) || target->height != targetExtent(size.y)))
                return false;
        return true;
    }

    void Camera::createHdrTargets()
    {
        destroyHdrTargets();
        const glm::ivec2 size = hdrTargetSize();
        const int w = size.x;
        const int h = size.y;
        // The old group is already gone at this point, so an unsupported size leaves the camera
        // without HDR targets.
        if (!isHdrTargetSupported(w, h))
            return;
        const auto tw = std::uint16_t(w), th = std::uint16_t(h);
        auto color = [&](gfx::TextureFormat::Enum format) {
            return gfx::createTexture2D(tw, th, false, 1, format, colorTargetFlags);
        };
        auto depthTexture = [&] {
            return gfx::createTexture2D(tw, th, false, 1, gfx::TextureFormat::D24S8, depthTargetFlags);
        };

        if (editorCamera)
        {
            outlineColor = color(gfx::TextureFormat::BGRA8);
            outlineDepth = depthTexture();
            outlineBuffer = createFrameBuffer({outlineColor, outlineDepth});
        }
        // Kept at the size of the HDR group, which renderTargetsFit checks for. A scene copy that
        // has not been made yet stays unmade.
        for (CameraRenderTarget* target : {sceneCopyTarget, sceneTarget, postTarget})
            if (target)
                target->resize(tw, th);

        gBufferTexturesHandles[0] = color(gfx::TextureFormat::RGBA16F);
        for (int i = 1; i < 4; ++i)
            gBufferTexturesHandles[i] = color(gfx::TextureFormat::BGRA8);
        gBufferDepth = depthTexture();
        gBuffer = createFrameBuffer({gBufferTexturesHandles[0], gBufferTexturesHandles[1], gBufferTexturesHandles[2],
                                     gBufferTexturesHandles[3], gBufferDepth});
        // The decal ping-pong groups (40 MB at 1280 x 800) wait for the first decal.
        lightBufferTexture = color(gfx::TextureFormat::RGBA16F);
        lightBuffer = createFrameBuffer({lightBufferTexture});

        // The group is all or nothing: if one frame buffer is missing, the others are released
        // too, so no later pass meets half a group.
        if (!gfx::isValid(gBuffer) || !gfx::isValid(lightBuffer) || (editorCamera && !gfx::isValid(outlineBuffer)))
        {
            Debug::log("Camera HDR target group allocation failed", Debug::Error, true);
            destroyHdrTargets();
            return;
        }
        // Recorded only after success, so a nonzero size means that the group is there.
        hdrWidth = tw;
        hdrHeight = th;
        // Must follow the order in which the textures were created above, with depth last at index
        // 4, since the wrappers report these formats.
        const std::int32_t formats[5] = {gfx::TextureFormat::RGBA16F, gfx::TextureFormat::BGRA8,
                                         gfx::TextureFormat::BGRA8, gfx::TextureFormat::BGRA8,
                                         gfx::TextureFormat::D24S8};
        for (std::size_t i = 0; i < gBufferTextures.size(); ++i)
        {
            Texture* wrapper = gBufferTextures[i];
            if (!wrapper)
                continue;
            wrapper->handle = i < 4 ? gBufferTexturesHandles[i] : gBufferDepth;
            wrapper->format = formats[i];
            wrapper->width = wrapper->sourceWidth = tw;
            wrapper->height = wrapper->sourceHeight = th;
        }
    }

    bool Camera::ensureDecalTargets()
    {
        // Both groups are needed, so one alone does not count as ready. The loop below then makes
        // just the missing one.
        if (gfx::isValid(decalBuffers[0]) && gfx::isValid(decalBuffers[1]))
            return true;
        if (!gfx::isValid(gBuffer) || hdrWidth == 0 || hdrHeight == 0)
            return false;
        for (int g = 0; g < 2; ++g)
        {
            if (gfx::isValid(decalBuffers[g]))
                continue;
            // Per pixel a group takes 8 bytes for this texture and 4 for each of the other three,
            // 20 in all: about 20 MB at 1280 x 800, and twice that for both groups.
            decalTextures[g][0] = gfx::createTexture2D(hdrWidth, hdrHeight, false, 1, gfx::TextureFormat::RGBA16F,
                                                       colorTargetFlags);
            for (int i = 1; i < 4; ++i)
                decalTextures[g][i] = gfx::createTexture2D(hdrWidth, hdrHeight, false, 1, gfx::TextureFormat::BGRA8,
                                                           colorTargetFlags);
            decalBuffers[g] =
                createFrameBuffer({decalTextures[g][0], decalTextures[g][1], decalTextures[g][2], decalTextures[g][3]});
            if (!gfx::isValid(decalBuffers[g]))
            {
                Debug::log("Camera HDR target group allocation failed", Debug::Error, true);
                // Without a frame buffer nobody owns these textures, so they are released here. A
                // first group that succeeded is kept for the next attempt.
                for (gfx::TextureHandle& texture : decalTextures[g])
                    destroyHandle(texture);
                return false;
            }
        }
        return true;
    }

    void Camera::destroyRenderTargets()
    {
        CameraPipeline::releaseBloomTargets(this);
        delete sceneCopyTarget;
        sceneCopyTarget = nullptr;
        delete sceneTarget;
        sceneTarget = nullptr;
        delete postTarget;
        postTarget = nullptr;
        // Has to run before the wrappers are deleted, because it clears the texture handles they
        // carry.
        destroyHdrTargets();
        for (Texture*& wrapper : gBufferTextures)
        {
            delete wrapper;  // its handle was cleared above: the group owns the texture
            wrapper = nullptr;
        }
    }

    bool Camera::ensureSceneCopyTarget()
    {
        if (!sceneTarget)
            return false;
        // Made on first use and then matched to the scene target; resize returns early when the
        // size already fits. After a failed creation the object remains, and the next call tries
        // again through resize.
        if (!sceneCopyTarget)
            sceneCopyTarget =
                new CameraRenderTarget(sceneTarget->width, sceneTarget->height, gfx::TextureFormat::RGBA16F, true);
        else
            sceneCopyTarget->resize(sceneTarget->width, sceneTarget->height);
        return sceneCopyTarget->isValid();
    }

    bool Camera::areRenderTargetsValid() const
    {
        for (const CameraRenderTarget* target : {sceneTarget, postTarget})
            if (!target || !target->isValid())
                return false;
        // The copy is optional, but one that exists and is broken makes the whole set invalid.
        if (sceneCopyTarget && !sceneCopyTarget->isValid())
            return false;
        bool ok = gfx::isValid(gBuffer) && gfx::isValid(gBufferDepth) && gfx::isValid(lightBuffer) &&
                  gfx::isValid(lightBufferTexture);
        for (int i = 0; i < 4; ++i)
            ok = ok && gfx::isValid(gBufferTexturesHandles[i]);
        // The decal groups are complete once made (before the first decal they are not yet).
        for (int g = 0; g < 2; ++g)
            if (gfx::isValid(decalBuffers[g]))
                for (int i = 0; i < 4; ++i)
                    ok = ok && gfx::isValid(decalTextures[g][i]);
        // Other cameras have no outline group, so its absence counts against an editor camera
        // alone.
        if (editorCamera)
            ok = ok && gfx::isValid(outlineBuffer) && gfx::isValid(outlineColor) && gfx::isValid(outlineDepth);
        return ok;
    }
}
