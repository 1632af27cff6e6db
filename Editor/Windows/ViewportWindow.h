#pragma once

#include <chrono>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace GX
{
    class Camera;
    class GameObject;
    class RenderTexture;
    struct CameraRenderTarget;

    // The "Camera Viewport" panel: what a chosen scene camera sees, drawn by
    // a camera of its own that copies the chosen camera's pose and lens; a
    // right-button flight of the chosen camera is one undo step.
    class ViewportWindow
    {
    public:
        using Clock = std::chrono::steady_clock;

        bool isOpen = false;
        bool hovered = false;
        bool focused = false;
        glm::vec2 windowPos = glm::vec2(0.0f);
        glm::vec2 availableSize = glm::vec2(0.0f);
        glm::vec2 lastSize = glm::vec2(0.0f);
        glm::vec2 pendingSize = glm::vec2(0.0f);
        Clock::time_point lastResizeTime = Clock::now();
        bool resizeSettling = false;
        bool resizePending = false;
        bool recoveryPending = false;
        Camera* targetCamera = nullptr;
        Camera* navigatedCamera = nullptr;
        glm::vec3 startPosition = glm::vec3(0.0f);
        glm::quat startRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        bool navigating = false;
        GameObject* cameraObject = nullptr;
        Camera* camera = nullptr;
        RenderTexture* renderTexture = nullptr;
        // The camera's view of renderTexture (its handles are borrowed).
        CameraRenderTarget* cameraTarget = nullptr;

        ViewportWindow() = default;
        ~ViewportWindow();
        ViewportWindow(const ViewportWindow&) = delete;
        ViewportWindow& operator=(const ViewportWindow&) = delete;

        // The target at half the main window's client size (fitted), the viewport camera at depth 10000.
        void init();
        // The panel's frame; nothing while closed.
        void update();

        static constexpr int viewBlock = 608;

    private:
        void updateToolbar();
        void updateCameraSettings(Camera* target, bool playing);
        void syncCamera();
        void updateNavigation();
        void finishNavigation();
        void bindCameraTarget();
        bool cameraTargetsSized(glm::ivec2 size) const;
    };
}
