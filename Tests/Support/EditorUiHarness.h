#pragma once

// The harness of the Editor's interface tests: a Dear ImGui context with a
// built font atlas (the built-in font at 14 px) and one `frame` call in the
// main loop's order:
//   1. the injected SDL events, each through GX::InputManager::processEvent
//      (its handlers run) and into Dear ImGui's io (mouse position, buttons,
//      wheel, keys by scan code through the key map, modifiers, text);
//   2. GX::Time::deltaTime and io.DeltaTime = the frame's delta;
//   3. ImGui::NewFrame; the test's drawing; ImGui::Render, always;
//   4. the deferred actions (GX::MainWindow::runDeferredActions);
//   5. GX::InputManager::updateEndFrame.
// Input helpers queue events for the next frame; the gesture helpers
// (click, doubleClick, drag, pressKey, type) run the frames they need with
// the drawing they are given: Dear ImGui 1.86 has no input queue, so a press
// and its release need frames of their own, and a drag moves past ImGui's
// drag threshold from its first step when the steps are 4 pixels or more.
// Rectangles: `capture` records the last item drawn under its ImGui id (or a
// name); tree rows come from the tree view's visibleRows (rowRect, rowLabel).
// The GPU mode draws the frames through the gfx renderer backend (EGL on
// llvmpipe, or the X server of xvfb-run) and returns a screenshot. The
// engine's input state, time delta and deferred queue are reset when a
// harness is made and when it goes.
//
//   NorvaEditorTest::UiHarness ui;               // 800 x 600
//   ui.frame([&] { ui.window([&] { tree.update(); }); });
//   ui.click(center, [&] { ui.window([&] { tree.update(); }); });

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>

union SDL_Event;

namespace GX
{
    class TreeNode;
    class TreeView;
}

namespace NorvaEditorTest
{
    using Draw = std::function<void()>;

    struct Rect
    {
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
        ImVec2 min() const { return ImVec2(minX, minY); }
        ImVec2 max() const { return ImVec2(maxX, maxY); }
        ImVec2 center() const { return ImVec2((minX + maxX) * 0.5f, (minY + maxY) * 0.5f); }
        float width() const { return maxX - minX; }
        float height() const { return maxY - minY; }
        bool valid() const { return maxX > minX || maxY > minY; }
    };

    // A screenshot: 8-bit RGBA, row 0 at the top.
    struct Image
    {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::vector<std::uint8_t> rgba;
        // Pixel (x, y) as four floats 0..1.
        ImVec4 at(int x, int y) const;
        // Writes the image as a PNG file; false when it could not be written.
        bool savePng(const std::string& path) const;
    };

    class UiHarness
    {
    public:
        // A new context (made current) with the display size; the engine's input, time and deferred queue are reset.
        explicit UiHarness(int width = 800, int height = 600);
        // Destroys the context (and the GPU mode); the input, time and deferred queue are reset again.
        ~UiHarness();
        UiHarness(const UiHarness&) = delete;
        UiHarness& operator=(const UiHarness&) = delete;

        // One frame in the main loop's order with the test's drawing.
        void frame(const Draw& draw = {});
        void frames(int count, const Draw& draw = {});
        // Draws inside a window filling the display (no title, no padding change, no saved settings).
        void window(const Draw& draw, const char* name = "Test");

        // ---- Input for the next frame
        void moveMouse(ImVec2 at);
        void pressButton(int button = 0);
        void releaseButton(int button = 0);
        void wheel(int x, int y);
        void keyDown(int scanCode);
        void keyUp(int scanCode);
        void text(const std::string& utf8);
        // Left Ctrl / Shift / Alt held (true) or released (false) from the next frame on.
        void holdCtrl(bool held);
        void holdShift(bool held);
        void holdAlt(bool held);
        // Seconds of every following frame (default 1/60).
        void setFrameDelta(float seconds);
        // One frame whose delta is `seconds` (the clock moves on without input).
        void advanceTime(float seconds, const Draw& draw = {});

        // ---- Gestures (each runs its own frames)
        // Move there (one frame), press (one frame), release (one frame).
        void click(ImVec2 at, const Draw& draw, int button = 0);
        // Two clicks within the double-click time.
        void doubleClick(ImVec2 at, const Draw& draw);
        // Press at `from`, move to `to` over `steps` frames, release there (one more frame).
        void drag(ImVec2 from, ImVec2 to, int steps, const Draw& draw, bool release = true);
        // A key down for one frame, then up for one frame.
        void pressKey(int scanCode, const Draw& draw);
        // Text typed in one frame.
        void type(const std::string& utf8, const Draw& draw);

        // ---- Rectangles
        // Records the last drawn item's rectangle under its ImGui id and, when given, a name (call inside the drawing).
        void capture(const char* name = nullptr);
        Rect itemRect(ImGuiID id) const;
        Rect itemRect(const std::string& name) const;
        // The id of the last item drawn (call inside the drawing).
        static ImGuiID lastItemId();
        // The row's rectangle in the tree's last frame (invalid when it was not drawn).
        static Rect rowRect(const GX::TreeView& tree, const GX::TreeNode* node);
        // A point on the row's label, right of the open arrow.
        static ImVec2 rowLabel(const GX::TreeView& tree, const GX::TreeNode* node);

        // ---- GPU mode
        // Starts the renderer layer headless (or on a hidden window under X) with the Dear ImGui renderer backend; false with the reason.
        bool startGpu(std::string& error);
        bool gpu() const;
        // Runs one frame and returns its screenshot (empty when the GPU mode is off or no image came).
        Image screenshot(const Draw& draw);

        ImGuiContext* context() const { return ctx; }
        int frameCount() const { return frameNumber; }

    private:
        void queue(const SDL_Event& event);
        void queueButton(int button, bool down);
        void queueKey(int scanCode, bool down);
        void applyToImGui(const SDL_Event& event);

        struct Gpu;
        ImGuiContext* ctx = nullptr;
        int width = 0;
        int height = 0;
        float delta = 1.0f / 60.0f;
        float nextDelta = -1.0f;
        int frameNumber = 0;
        ImVec2 mouse = ImVec2(-1.0f, -1.0f);
        std::vector<std::unique_ptr<SDL_Event>> pending;
        std::map<ImGuiID, Rect> rectsById;
        std::map<std::string, Rect> rectsByName;
        std::unique_ptr<Gpu> gpuState;
    };
}
