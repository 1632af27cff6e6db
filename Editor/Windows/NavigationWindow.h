#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace GX
{
    class DialogProgress;

    // The "Navigation" panel: the ten build settings of the navigation mesh
    // (each change one undo step), "Clear NavMesh", "Build NavMesh" with its
    // progress window, and the built mesh drawn over the scene view while its
    // "Toggle NavMesh" button is on.
    class NavigationWindow
    {
    public:
        NavigationWindow();
        ~NavigationWindow();
        NavigationWindow(const NavigationWindow&) = delete;
        NavigationWindow& operator=(const NavigationWindow&) = delete;

        // Registers the overlay drawing with the renderer (order 1), for the program's life.
        void init();
        // Draws the panel (UI thread, once per frame).
        void update();
        // The build (a deferred action): progress shown, mesh built and written, asset tree rebuilt.
        void buildNavMesh();
        // The build's progress: "Baking NavMesh... <percent>% (<done>/<total> tiles)" and the bar.
        void reportBuildProgress(int percent, int total, int done);
        // Deletes the scene's ".navmesh" file and frees the mesh, its tile cache and its query; no undo step.
        void clearNavMesh();
        // Draws the overlay into the view when the scene view's "Toggle NavMesh" is on.
        void renderNavMesh(int view);

        bool open = true;
        std::unique_ptr<DialogProgress> progressDialog;
        int overlayVertexCount = 0;
        std::uint16_t overlayVertexBuffer = 0xFFFF;
        // Overlay uploads made (each one copies the whole triangle list).
        int overlayUploads = 0;

        // The main scene view's "Toggle NavMesh" (default: off).
        std::function<bool()> navMeshShown;
        // The mesh's triangles, three vertices each (default: NavigationManager::getDebugTriangles).
        std::function<const std::vector<glm::vec3>&()> triangleSource;
        // Rebuilds the asset tree (default: nothing).
        std::function<void()> reloadAssets;

    private:
        void destroyOverlay();
        std::string callbackId;
    };
}
