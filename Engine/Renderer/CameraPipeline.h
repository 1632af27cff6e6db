#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gfx/gfx.h>

#include "Renderer/Camera.h"

namespace GX
{
    class RenderTexture;

    // The passes of one camera frame inside the camera's block of 304 views:
    // B = viewBase + 32 is its first pass view.
    namespace CameraPipeline
    {
        enum Pass : int
        {
            Sky = 0,
            GBuffer = 1,
            FirstDecalLayer = 2,
            DeferredLights = 202,
            Composition = 203,
            Forward = 204,
            SceneCopy = 205,
            Reflections = 206,
            SceneCopyAgain = 207,
            Water = 248,
            EditorOverlay = 249,
            Outline = 250,
            FirstBlit = 251,
            FirstBloom = 267,
            Presentation = 270,
            Output = 271,
        };
        // The block's first views hold the shadow maps; the passes follow.
        constexpr int firstPassView = 32;
        constexpr int maxDecalLayers = 200;
        constexpr int maxBlits = 16;

        // Screen rectangle in pixels, top-left origin: [left, right) x [top, bottom).
        struct Rect
        {
            int left = 0, top = 0, right = 0, bottom = 0;
            bool empty() const { return left >= right || top >= bottom; }
            bool overlaps(const Rect& other) const
            {
                return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
            }
        };

        // The rectangle the world box covers on a W x H target (two pixels of
        // margin); the whole target when a corner is behind the eye, a value is
        // not finite or the library's origin is bottom-left.
        Rect decalRect(const AxisAlignedBox& bounds, const glm::mat4& viewProjection, int width, int height,
                       bool originBottomLeft);
        // Assigns each rectangle a layer: one above the highest layer holding an
        // overlapping rectangle. Empty rectangles and those past the layer
        // budget get -1 (the latter logged once per process).
        std::vector<int> assignDecalLayers(const std::vector<Rect>& rects);

        // Views lent to the scripts' image effects of the camera being drawn.
        class BlitViews
        {
        public:
            // Publishes the camera and its range B+251..B+266.
            static void publish(Camera* camera, int passBase);
            static void withdraw();
            static Camera* current();
            // The next free view, or -1 with the error logged after 16.
            static int acquire();
            // Where the last blit drew (null when none).
            static RenderTexture* destination;

        private:
            static Camera* camera;
            static int base;
            static int used;
        };

        // Runs the scripts' "OnRenderImage" of a game camera while its blit
        // views are published (installed by the script host; empty: no effects).
        extern std::function<void(Camera* camera)> imageEffects;

        // Bloom and presentation of `sourceColor` into the camera's post target.
        // Returns whether the presentation was submitted; `bloomRan` tells
        // whether bloom drew.
        bool postProcess(Camera* camera, int passBase, gfx::TextureHandle sourceColor, bool* bloomRan = nullptr);
        // Copies the scene target into the scene-copy target at `view`.
        bool copyScene(Camera* camera, gfx::ViewId view);
        // When the project's SSR is on: the copy at B+205, the reflections at
        // B+206 and the second copy at B+207 (without SSR nothing reads the
        // copy, so none is made). Returns whether the reflections were submitted.
        bool renderReflections(Camera* camera, int passBase, gfx::TextureHandle albedo, gfx::TextureHandle normal,
                               gfx::TextureHandle mra);
        // The bloom targets kept for a camera (created on demand).
        std::array<RenderTexture*, 3>& bloomTargets(Camera* camera);
        void releaseBloomTargets(Camera* camera);
        // Every camera's bloom targets (the renderer's resources are going).
        void releaseAllBloomTargets();

        // Draws the camera's frame in its block of views from viewBase; a block
        // past the fixed views is skipped with a warning logged once per process.
        void renderFrame(Camera* camera, int viewBase);
        // The renderer's frame begins: no camera frame recorded in it yet.
        void beginRendererFrame();
        // The camera frames recorded since the renderer's frame began.
        int framesRecorded();
        // Test seam: the one-time warnings may show again.
        void resetWarnings();
    }
}
