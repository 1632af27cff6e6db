#pragma once

#include <functional>
#include <memory>

#include <glm/glm.hpp>

namespace GX
{
    class RenderTexture;

    // The "Game" panel: during in-editor play the image the game's cameras
    // render into its texture, the game's canvases and "OnGUI" over it, the
    // texture kept at the image's size (one deferred resize at a time) and
    // the play keys (F5 frees the cursor, Shift+F5 leaves play).
    class GameWindow
    {
    public:
        // The height of the panel's title bar: the image is this much shorter than the panel.
        static constexpr float titleBarHeight = 22.0f;

        GameWindow();
        ~GameWindow();

        // Draws the panel and handles the play keys (UI thread, once per frame).
        void update();
        // Queues applyResize for the image's size (at most one queued; later calls only update the size).
        void onResize();
        // The queued resize: the texture at pendingSize (at least 8 each), the cameras that draw into it
        // rebuild their targets (neither when already at that size), and "OnWindowResized" (int, int) in
        // runtime mode.
        void applyResize();

        // The game view's render target (made at the image's size when play first starts).
        std::unique_ptr<RenderTexture> renderTexture;
        bool visible = true;
        // The panel's screen position and size this frame, title bar included.
        glm::vec2 position = glm::vec2(0.0f);
        glm::vec2 size = glm::vec2(0.0f);
        // The image's area (the panel less its title bar) and its size at the last check.
        glm::vec2 areaSize = glm::vec2(640.0f, 360.0f);
        glm::vec2 lastSize = glm::vec2(0.0f);
        bool resizePending = false;
        glm::vec2 pendingSize = glm::vec2(0.0f);
        // Whether the panel (or a child) has the focus.
        bool focused = false;

        // ---- Services
        // In-editor play is on (default: MainWindow::isPlaying).
        std::function<bool()> playing;
        // Toggles play (default: the main window's onPlay).
        std::function<void()> togglePlay;
        // Draws the canvases and calls "OnGUI" (default: the renderer and the scripts).
        std::function<void()> drawGameUI;
        // Resizes done so far (each one re-creates the texture unless it already has the size).
        int resizesApplied = 0;
    };
}
