#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <gfx/gfx.h>

#include "Components/Component.h"
#include "Math/AxisAlignedBox.h"
#include "Renderer/Renderer.h"

namespace GX
{
    class RenderTexture;
    class Texture;
    class Transform;

    // A colour target with an optional depth attachment, owned by its frame buffer.
    struct CameraRenderTarget
    {
        gfx::FrameBufferHandle frameBuffer;
        gfx::TextureHandle color;
        gfx::TextureHandle depth;
        std::uint16_t width = 0;
        std::uint16_t height = 0;
        gfx::TextureFormat::Enum format = gfx::TextureFormat::BGRA8;
        bool hasDepth = false;

        CameraRenderTarget(std::uint16_t width, std::uint16_t height, gfx::TextureFormat::Enum format, bool hasDepth);
        ~CameraRenderTarget();
        CameraRenderTarget(const CameraRenderTarget&) = delete;
        CameraRenderTarget& operator=(const CameraRenderTarget&) = delete;

        // Re-creates the textures at the new size (at least 8 x 8).
        void resize(std::uint16_t width, std::uint16_t height);
        bool isValid() const;

        // A view of a frame buffer owned elsewhere (a script's render
        // texture): never resized or destroyed through this object.
        static CameraRenderTarget* borrow(gfx::FrameBufferHandle frameBuffer, gfx::TextureHandle color,
                                          gfx::TextureHandle depth, std::uint16_t width, std::uint16_t height,
                                          gfx::TextureFormat::Enum format);
        // Points a borrowed view at the owner's current handles.
        void rebind(gfx::FrameBufferHandle frameBuffer, gfx::TextureHandle color, gfx::TextureHandle depth,
                    std::uint16_t width, std::uint16_t height, gfx::TextureFormat::Enum format);
        bool borrowed = false;

    private:
        CameraRenderTarget() = default;
        void create();
        void destroy();
    };

    // Six planes (a, b, c, d): a point p is inside when a*p.x + b*p.y + c*p.z + d >= 0.
    using FrustumPlanes = std::array<glm::vec4, 6>;

    // "Default" followed by the project's layer names.
    std::vector<std::string> getLayerNames();
    // The name at that index of getLayerNames(), "Default" when out of range.
    std::string getLayerName(int index);
    // A frame buffer owning at most five textures (written, layer 0, mip 0);
    // more handles or an invalid one gives the invalid handle and leaves the
    // textures with the caller.
    gfx::FrameBufferHandle createFrameBuffer(const std::vector<gfx::TextureHandle>& textures);
    // Right-handed projections honouring the device's depth range.
    glm::mat4 perspectiveMatrix(float fovDegrees, float aspect, float nearClip, float farClip);
    glm::mat4 orthographicMatrix(float left, float right, float bottom, float top, float nearClip, float farClip);
    // Planes right, left, bottom, top, far, near of projection x view, normalised.
    void computeFrustumPlanes(FrustumPlanes& planes, const glm::mat4& view, const glm::mat4& projection);

    // The component that looks at the scene: projection, viewport, culling
    // mask, clear settings, the per-camera targets and a cached frustum.
    class Camera : public Component, public RenderCamera
    {
    public:
        Camera();
        ~Camera() override;

        std::string getComponentType() const override { return "Camera"; }
        void onAttach() override;
        void onDetach() override;
        Component* onClone() override;

        // ---- RenderCamera
        int getDepth() const override { return depth; }
        bool isAutoRender() const override { return autoRender; }
        bool isEditorCamera() const override { return editorCamera; }
        bool isActiveCamera() const override;
        void renderFrame(int viewBase) override;
        void createHdrTargets() override;
        Camera* asCamera() override { return this; }

        // ---- Settings
        float getFov() const { return fov; }
        float getNearClipDistance() const { return nearClipDistance; }
        float getFarClipDistance() const { return farClipDistance; }
        float getViewportX() const { return viewportX; }
        float getViewportY() const { return viewportY; }
        float getViewportWidth() const { return viewportWidth; }
        float getViewportHeight() const { return viewportHeight; }
        float getOrthographicSize() const { return orthographicSize; }
        ProjectionType getProjectionType() const { return projectionType; }
        void setFov(float value);
        void setNearClipDistance(float value);
        void setFarClipDistance(float value);
        void setViewportX(float value);
        void setViewportY(float value);
        void setViewportWidth(float value);
        void setViewportHeight(float value);
        void setProjectionType(ProjectionType value);
        // The stored int of a file or script: zero perspective, else orthographic.
        void setProjectionType(int value) { setProjectionType(projectionTypeFromInt(value)); }
        void setOrthographicSize(float value);
        void setDepth(int value) { depth = value; }
        void setEditorCamera(bool value) { editorCamera = value; }
        void setAutoRender(bool value) { autoRender = value; }

        // ---- Matrices and queries
        glm::mat4 getViewMatrix();
        // The projection of that type, mirrored by flipX and flipY.
        glm::mat4 getProjectionMatrix(ProjectionType type);
        // The int form of scripts: zero perspective, else orthographic.
        glm::mat4 getProjectionMatrix(int type) { return getProjectionMatrix(projectionTypeFromInt(type)); }
        // The projection the passes use: the fixed one when set.
        glm::mat4 getRenderProjection();
        float getAspectRatio();
        // Origin and unit direction through a pixel of the viewport.
        std::pair<glm::vec3, glm::vec3> viewportPointToRay(float x, float y);
        glm::vec3 worldToScreenPoint(const glm::vec3& point);
        const FrustumPlanes& getFrustumPlanes();
        bool isInFrustum(const AxisAlignedBox& box, float margin = 1.0f);
        // The same test against planes taken once for a whole pass.
        static bool isInPlanes(const FrustumPlanes& planes, const AxisAlignedBox& box, float margin);
        // Uploads the camera uniforms for the next draw.
        void setCameraUniforms();
        // Forgets the cached planes.
        void invalidateFrustum() { frustumValid = false; }
        // The size of renderTarget, else sceneTarget, else the screen.
        glm::ivec2 getTargetSize() const;
        Transform* getTransform() const { return transform; }

        // ---- Targets
        void createRenderTargets();
        void destroyHdrTargets();
        void destroyRenderTargets();
        bool areRenderTargetsValid() const;
        // Whether every target is valid and already at the size createHdrTargets would give it now.
        bool renderTargetsFit() const;
        // The two decal ping-pong groups of the HDR group, made when the first
        // decal layer needs them; false when they cannot be made.
        bool ensureDecalTargets();
        // The scene copy target at sceneTarget's size, made when the first
        // scene copy needs it; false when it cannot be made.
        bool ensureSceneCopyTarget();
        static bool isHdrTargetSupported(int width, int height);
        // The scale of the HDR targets (1, the automatic or the fixed value).
        static float getResolutionScale();

        float fov = 75.0f;
        float nearClipDistance = 0.1f;
        float farClipDistance = 1000.0f;
        float viewportX = 0.0f;
        float viewportY = 0.0f;
        float viewportWidth = 1.0f;
        float viewportHeight = 1.0f;
        float orthographicSize = 5.0f;
        std::int32_t depth = 0;
        bool editorCamera = false;
        DebugView debugView = DebugView::Shaded;
        bool autoRender = true;
        ProjectionType projectionType = ProjectionType::Perspective;
        std::bitset<32> cullingMask = std::bitset<32>().set();
        ClearFlags clearFlags = ClearFlags::Skybox;
        glm::vec4 clearColor = glm::vec4(0.5f, 0.5f, 0.5f, 1.0f);
        // Where the final image goes (borrowed); null means the back buffer.
        CameraRenderTarget* renderTarget = nullptr;
        // The script's render texture behind renderTarget, when it is one.
        RenderTexture* scriptTarget = nullptr;
        // Set while a scene loads for in-editor play: a game camera attached
        // meanwhile draws into it, its targets made at its size from the start.
        static RenderTexture* playTarget;
        bool flipX = false;
        bool flipY = false;
        glm::mat4 fixedViewMatrix = glm::mat4(1.0f);
        bool useFixedViewMatrix = false;
        glm::mat4 fixedProjectionMatrix = glm::mat4(1.0f);
        bool useFixedProjectionMatrix = false;
        bool invertCulling = false;
        bool occlusionCulling = false;

        // Owned targets; sceneCopyTarget is made by ensureSceneCopyTarget.
        CameraRenderTarget* sceneCopyTarget = nullptr;
        CameraRenderTarget* sceneTarget = nullptr;
        CameraRenderTarget* postTarget = nullptr;

        // HDR target group.
        gfx::FrameBufferHandle gBuffer;
        gfx::TextureHandle gBufferTexturesHandles[4];
        gfx::TextureHandle gBufferDepth;
        gfx::FrameBufferHandle decalBuffers[2];
        gfx::TextureHandle decalTextures[2][4];
        gfx::FrameBufferHandle lightBuffer;
        gfx::TextureHandle lightBufferTexture;
        gfx::FrameBufferHandle outlineBuffer;
        gfx::TextureHandle outlineColor;
        gfx::TextureHandle outlineDepth;
        std::uint16_t hdrWidth = 0;
        std::uint16_t hdrHeight = 0;
        // Texture views of the four G-buffer colour textures and its depth
        // (borrowed handles, for scripts); made with the render targets.
        std::array<Texture*, 5> gBufferTextures{};

        // Automatic dynamic-resolution scale shared by the cameras.
        static float automaticScale;
        // Frames counted towards the next automatic step, in either direction.
        static int dynamicResolutionCounter;
        // Steps the automatic scale by 0.05 after 60 frames below the target
        // frame rate (down to 0.5) or above it plus 30 (up to 1) and re-creates
        // the targets of the drawing cameras; run by the frame before the cameras.
        static void updateDynamicResolution();

    private:
        // The size of the HDR group for the current target and resolution scale (8 at least).
        glm::ivec2 hdrTargetSize() const;

        Transform* transform = nullptr;
        FrustumPlanes frustumPlanes{};
        glm::mat4 frustumKey = glm::mat4(1.0f);
        glm::mat4 frustumProjection = glm::mat4(1.0f);
        // The cache starts empty: an identity world matrix still gets planes.
        bool frustumValid = false;
    };
}
