/*
 * Drives Dear ImGui and the engine's input layer without a real user, so that interface code can
 * be clicked, typed at and photographed. The input helpers only build SDL events and queue them;
 * frame() hands the queue to both the engine and Dear ImGui, runs the drawing and advances the
 * clocks. The gestures are fixed sequences of those two steps, so their drawing callback runs
 * several times per call. With startGpu() done, the same frames also go through gfx, and a
 * callback keeps the requested picture in memory. The input manager, the deferred actions and the
 * time are static engine state, so two harnesses alive together would disturb each other.
 */
#include "EditorUiHarness.h"

#include <algorithm>
#include <cstring>

#include <FreeImage.h>
#include <SDL.h>
#include <imgui_internal.h>

#include <gfx/gfx.h>
#include <gfx/imgui_impl_gfx.h>

#include "Core/InputManager.h"
#include "Core/Time.h"
#include "Renderer/Renderer.h"
#include "Shell/FileDialog.h"
#include "Shell/MainWindow.h"
#include "Widgets/TreeView.h"

namespace NorvaEditorTest
{
    namespace
    {
        // The backend's start, the clear settings and the per-frame calls must all name the same
        // view.
        constexpr gfx::ViewId kUiView = 0;

        // The renderer's diagnostics (trace and fatal lines to the log), keeping the screenshot in memory.
        struct ScreenshotCallback : GX::NorvaGfxDiagnosticCallback
        {
            Image image;
            int shots = 0;

            // Runs when gfx delivers a requested picture. The file name is ignored, and the pixels
            // are copied because `data` belongs to the caller.
            void screenShot(const char*, std::uint32_t w, std::uint32_t h, std::uint32_t pitch, gfx::TextureFormat::Enum,
                            const void* data, std::uint32_t, bool yflip) override
            {
                image.width = w;
                image.height = h;
                image.rgba.assign(std::size_t(w) * h * 4, 0);
                const auto* bytes = static_cast<const std::uint8_t*>(data);
                for (std::uint32_t y = 0; y < h; ++y)
                {
                    // Rows are `pitch` bytes apart, which may be more than w * 4. With yflip the
                    // data starts at the bottom: for h = 600, output row 0 reads source row 599.
                    const std::uint8_t* row = bytes + std::size_t(yflip ? h - 1 - y : y) * pitch;
                    for (std::uint32_t x = 0; x < w; ++x)
                    {
                        std::uint8_t* out = &image.rgba[(std::size_t(y) * w + x) * 4];
                        // The source pixels are in BGRA order, so red and blue change places.
                        out[0] = row[x * 4 + 2];
                        out[1] = row[x * 4 + 1];
                        out[2] = row[x * 4 + 0];
                        out[3] = row[x * 4 + 3];
                    }
                }
                // Counted after the copy; screenshot() compares this number to learn that a new
                // picture has arrived.
                ++shots;
            }
        };

        // Keeps one test's held keys or queued actions from showing up in the next.
        // GX::Time::timeSinceGameStart is not put back, so it runs on across harnesses.
        void resetEngineState()
        {
            GX::InputManager::reset();
            GX::MainWindow::clearDeferredActions();
            GX::Time::deltaTime = 0.0f;
        }
    }

    // Lives on the heap because gfx keeps a pointer to `callback`, so its address must hold until
    // gfx::shutdown. `started` is separate from `window`: a headless start has no window, and a
    // window can exist although the start failed.
    struct UiHarness::Gpu
    {
        ScreenshotCallback callback;
        SDL_Window* window = nullptr;
        bool started = false;
    };

    // A point outside the image gives transparent black instead of reading past the buffer, so
    // check the image size first where that colour could also be a real result.
    ImVec4 Image::at(int x, int y) const
    {
        if (x < 0 || y < 0 || std::uint32_t(x) >= width || std::uint32_t(y) >= height)
            return ImVec4(0, 0, 0, 0);
        const std::uint8_t* p = &rgba[(std::size_t(y) * width + std::size_t(x)) * 4];
        return ImVec4(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
    }

    bool Image::savePng(const std::string& path) const
    {
        if (width == 0 || height == 0)
            return false;
        FIBITMAP* bitmap = FreeImage_Allocate(int(width), int(height), 32);
        if (!bitmap)
            return false;
        for (std::uint32_t y = 0; y < height; ++y)
        {
            // FreeImage counts scan lines from the bottom, so the top row goes to line height - 1.
            BYTE* line = FreeImage_GetScanLine(bitmap, int(height - 1 - y));
            for (std::uint32_t x = 0; x < width; ++x)
            {
                const std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
                // The FI_RGBA constants give the channel positions FreeImage uses on this
                // platform, so the bytes can't simply be copied across.
                line[x * 4 + FI_RGBA_RED] = p[0];
                line[x * 4 + FI_RGBA_GREEN] = p[1];
                line[x * 4 + FI_RGBA_BLUE] = p[2];
                line[x * 4 + FI_RGBA_ALPHA] = p[3];
            }
        }
        const bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0);
        FreeImage_Unload(bitmap);
        return saved;
    }

    UiHarness::UiHarness(int w, int h) : width(w), height(h)
    {
        resetEngineState();
        ctx = ImGui::CreateContext();
        ImGui::SetCurrentContext(ctx);
        ImGuiIO& io = ImGui::GetIO();
        // Without these file names Dear ImGui neither loads nor saves window settings, so a layout
        // can't carry over from an earlier run.
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = ImVec2(float(w), float(h));
        ImFontConfig font;
        font.SizePixels = 14.0f;
        io.Fonts->AddFontDefault(&font);
        unsigned char* pixels = nullptr;
        int atlasWidth = 0, atlasHeight = 0;
        // Called for its side effect: it builds the atlas, which NewFrame requires even when
        // nothing is rendered. The returned pixels are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &atlasWidth, &atlasHeight);

        GX::FileDialog::mapKeys(io);
    }

    UiHarness::~UiHarness()
    {
        // Another context may have been made current since, and the backend's shutdown works on
        // the current one.
        ImGui::SetCurrentContext(ctx);
        if (gpuState && gpuState->started)
        {
            // The order matters: the backend releases its gfx resources while gfx still runs, and
            // the window goes only after gfx has stopped drawing into it.
            ImGui_ImplGfx_Shutdown();
            gfx::shutdown();
        }
        ImGui::DestroyContext(ctx);
        if (gpuState && gpuState->window)
        {
            SDL_DestroyWindow(gpuState->window);
            SDL_Quit();
        }
        resetEngineState();
    }

    void UiHarness::queue(const SDL_Event& event)
    {
        // Stored by pointer because the header only forward-declares SDL_Event, whose size is
        // unknown there.
        pending.push_back(std::make_unique<SDL_Event>(event));
    }

    // Sets state rather than recording a history: if a press and its release arrive in one frame,
    // only the release is left for NewFrame to see.
    void UiHarness::applyToImGui(const SDL_Event& event)
    {
        ImGuiIO& io = ImGui::GetIO();
        switch (event.type)
        {
        case SDL_MOUSEMOTION:
            io.MousePos = ImVec2(float(event.motion.x), float(event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            // Dear ImGui numbers the buttons left 0, right 1, middle 2; other SDL buttons give -1
            // and are ignored here.
            const int index = event.button.button == SDL_BUTTON_LEFT    ? 0
                              : event.button.button == SDL_BUTTON_RIGHT ? 1
                              : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                          : -1;
            if (index >= 0)
                io.MouseDown[index] = event.type == SDL_MOUSEBUTTONDOWN;
            break;
        }
        case SDL_MOUSEWHEEL:
            // Added up, since several wheel events may come in one frame; Dear ImGui clears the
            // sums when the frame ends.
            io.MouseWheelH += float(event.wheel.x);
            io.MouseWheel += float(event.wheel.y);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        {
            const int code = event.key.keysym.scancode;
            if (code >= 0 && code < int(IM_ARRAYSIZE(io.KeysDown)))
                io.KeysDown[code] = event.type == SDL_KEYDOWN;
            // Worked out from both keys of each pair, so letting go of left Ctrl while right Ctrl
            // is down keeps the modifier on.
            io.KeyCtrl = io.KeysDown[SDL_SCANCODE_LCTRL] || io.KeysDown[SDL_SCANCODE_RCTRL];
            io.KeyShift = io.KeysDown[SDL_SCANCODE_LSHIFT] || io.KeysDown[SDL_SCANCODE_RSHIFT];
            io.KeyAlt = io.KeysDown[SDL_SCANCODE_LALT] || io.KeysDown[SDL_SCANCODE_RALT];
            break;
        }
        case SDL_TEXTINPUT:
            io.AddInputCharactersUTF8(event.text.text);
            break;
        default:
            break;
        }
    }

    void UiHarness::frame(const Draw& draw)
    {
        ImGui::SetCurrentContext(ctx);
        std::vector<std::unique_ptr<SDL_Event>> events;
        // Taken out before the loop, so an event queued by a handler or by the drawing waits for
        // the next frame and can't disturb this iteration.
        events.swap(pending);
        for (const std::unique_ptr<SDL_Event>& event : events)
        {
            GX::InputManager::processEvent(*event);
            applyToImGui(*event);
        }
        // Set after the events, so the drawing reads the last position given to moveMouse()
        // whatever the handlers left there.
        GX::InputManager::cursorPosition = {int(mouse.x), int(mouse.y)};

        // A delta from advanceTime() counts for one frame only; -1 marks that none is waiting, and
        // zero or less falls back to the regular delta.
        const float seconds = nextDelta > 0.0f ? nextDelta : delta;
        nextDelta = -1.0f;
        GX::Time::deltaTime = seconds;
        GX::Time::timeSinceGameStart += seconds;
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = seconds;
        io.DisplaySize = ImVec2(float(width), float(height));

        if (gpuState && gpuState->started)
            ImGui_ImplGfx_NewFrame();
        ImGui::NewFrame();
        if (draw)
            draw();
        ImGui::Render();
        if (gpuState && gpuState->started)
        {
            gfx::setViewRect(kUiView, 0, 0, std::uint16_t(width), std::uint16_t(height));
            // Makes gfx process the view, and so clear it, even when the drawing produced nothing.
            gfx::touch(kUiView);
            ImGui_ImplGfx_RenderDrawData(ImGui::GetDrawData());
        }
        // Runs once the interface is fully drawn, so an action may change what the drawing was
        // still using.
        GX::MainWindow::runDeferredActions();
        GX::InputManager::updateEndFrame();
        if (gpuState && gpuState->started)
            gfx::frame();
        ++frameNumber;
    }

    void UiHarness::frames(int count, const Draw& draw)
    {
        for (int i = 0; i < count; ++i)
            frame(draw);
    }

    void UiHarness::window(const Draw& draw, const char* name)
    {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(float(width), float(height)));
        const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus;
        if (ImGui::Begin(name, nullptr, flags) && draw)
            draw();
        // Dear ImGui needs End() after every Begin(), also when Begin() returned false and the
        // drawing was skipped.
        ImGui::End();
    }

    // `mouse` changes at once, while the event waits for the next frame; a button queued right
    // afterwards therefore carries the new position. The relative motion is measured from the
    // previous point: from the initial (-1, -1), a move to (100, 50) gives (101, 51).
    void UiHarness::moveMouse(ImVec2 at)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = int(at.x);
        event.motion.y = int(at.y);
        event.motion.xrel = int(at.x - mouse.x);
        event.motion.yrel = int(at.y - mouse.y);
        mouse = at;
        queue(event);
    }

    namespace
    {
        // The reverse of the mapping in applyToImGui(); any number other than 1 or 2 means the
        // left button.
        Uint8 sdlButton(int button)
        {
            return button == 1 ? SDL_BUTTON_RIGHT : button == 2 ? SDL_BUTTON_MIDDLE : SDL_BUTTON_LEFT;
        }
    }

    void UiHarness::queueButton(int button, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = sdlButton(button);
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        // Stays 1 for double clicks too: Dear ImGui recognises those from the time and distance
        // between presses.
        event.button.clicks = 1;
        event.button.x = int(mouse.x);
        event.button.y = int(mouse.y);
        queue(event);
    }

    void UiHarness::pressButton(int button) { queueButton(button, true); }
    void UiHarness::releaseButton(int button) { queueButton(button, false); }

    void UiHarness::wheel(int x, int y)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.x = x;
        event.wheel.y = y;
        queue(event);
    }

    void UiHarness::queueKey(int scanCode, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = SDL_Scancode(scanCode);
        queue(event);
    }

    void UiHarness::keyDown(int scanCode) { queueKey(scanCode, true); }
    void UiHarness::keyUp(int scanCode) { queueKey(scanCode, false); }

    void UiHarness::text(const std::string& utf8)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        // The event's buffer is fixed at 32 bytes in SDL 2, so one call carries at most 31 bytes
        // of UTF-8. The zeroed event supplies the terminator that strncpy leaves out when it cuts.
        std::strncpy(event.text.text, utf8.c_str(), sizeof(event.text.text) - 1);
        queue(event);
    }

    void UiHarness::holdCtrl(bool held) { held ? keyDown(SDL_SCANCODE_LCTRL) : keyUp(SDL_SCANCODE_LCTRL); }
    void UiHarness::holdShift(bool held) { held ? keyDown(SDL_SCANCODE_LSHIFT) : keyUp(SDL_SCANCODE_LSHIFT); }
    void UiHarness::holdAlt(bool held) { held ? keyDown(SDL_SCANCODE_LALT) : keyUp(SDL_SCANCODE_LALT); }

    // Keep this above 0, as Dear ImGui asserts on a zero delta after its first frame.
    void UiHarness::setFrameDelta(float seconds)
    {
        delta = seconds;
    }

    void UiHarness::advanceTime(float seconds, const Draw& draw)
    {
        nextDelta = seconds;
        frame(draw);
    }

    // The move has a frame of its own so that the item is already hovered when the press arrives.
    void UiHarness::click(ImVec2 at, const Draw& draw, int button)
    {
        moveMouse(at);
        frame(draw);
        pressButton(button);
        frame(draw);
        releaseButton(button);
        frame(draw);
    }

    // The two presses are two frames apart, about 0.033 s at the default delta, against Dear
    // ImGui's default limit of 0.30 s. A frame delta of 0.15 s or more would make them two single
    // clicks.
    void UiHarness::doubleClick(ImVec2 at, const Draw& draw)
    {
        moveMouse(at);
        frame(draw);
        for (int i = 0; i < 2; ++i)
        {
            pressButton(0);
            frame(draw);
            releaseButton(0);
            frame(draw);
        }
    }

    void UiHarness::drag(ImVec2 from, ImVec2 to, int steps, const Draw& draw, bool release)
    {
        moveMouse(from);
        frame(draw);
        pressButton(0);
        frame(draw);
        // At least one step, which also avoids dividing by zero below.
        steps = std::max(1, steps);
        for (int i = 1; i <= steps; ++i)
        {
            // Reaches exactly 1 at the last step, so the drag ends on `to`: from x = 10 to 50 in 4
            // steps the pointer visits 20, 30, 40 and 50.
            const float t = float(i) / float(steps);
            moveMouse(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
            frame(draw);
        }
        // Without the release the button stays down over later frames, which lets a test look at
        // the drag in progress; it must then call releaseButton() itself.
        if (release)
        {
            releaseButton(0);
            frame(draw);
        }
    }

    void UiHarness::pressKey(int scanCode, const Draw& draw)
    {
        keyDown(scanCode);
        frame(draw);
        keyUp(scanCode);
        frame(draw);
    }

    void UiHarness::type(const std::string& utf8, const Draw& draw)
    {
        text(utf8);
        frame(draw);
    }

    ImGuiID UiHarness::lastItemId()
    {
        return GImGui->LastItemData.ID;
    }

    // A later capture under the same id or name replaces the rectangle, and one that is not
    // renewed keeps its old value. Items without an id, such as plain text, all share id 0, so
    // give those a name.
    void UiHarness::capture(const char* name)
    {
        Rect rect;
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        rect.minX = min.x;
        rect.minY = min.y;
        rect.maxX = max.x;
        rect.maxY = max.y;
        rectsById[lastItemId()] = rect;
        if (name)
            rectsByName[name] = rect;
    }

    Rect UiHarness::rowRect(const GX::TreeView& tree, const GX::TreeNode* node)
    {
        for (const GX::TreeView::VisibleRow& row : tree.visibleRows)
            if (row.node == node)
                return Rect{row.rect[0], row.rect[1], row.rect[2], row.rect[3]};
        return {};
    }

    // With the 14 px font and a row starting at x = 0 this is x = 14 + 10 + 16 = 40. A node
    // without a visible row still gives a point, near the top-left corner, so check rowRect() when
    // that can happen.
    ImVec2 UiHarness::rowLabel(const GX::TreeView& tree, const GX::TreeNode* node)
    {
        const Rect rect = rowRect(tree, node);
        // The arrow takes the font size plus the row's frame padding (5) on both sides.
        return ImVec2(rect.minX + ImGui::GetFontSize() + 10.0f + 16.0f, rect.center().y);
    }

    // An unknown id gives a zero rectangle, whose valid() is false.
    Rect UiHarness::itemRect(ImGuiID id) const
    {
        const auto it = rectsById.find(id);
        return it == rectsById.end() ? Rect{} : it->second;
    }

    Rect UiHarness::itemRect(const std::string& name) const
    {
        const auto it = rectsByName.find(name);
        return it == rectsByName.end() ? Rect{} : it->second;
    }

    bool UiHarness::gpu() const
    {
        return gpuState && gpuState->started;
    }

    bool UiHarness::startGpu(std::string& error)
    {
        if (gpu())
            return true;
        gpuState = std::make_unique<Gpu>();
        gfx::Init init;
        init.type = gfx::RendererType::OpenGL;
        init.resolution.width = std::uint32_t(width);
        init.resolution.height = std::uint32_t(height);
        init.callback = &gpuState->callback;
        // Tried first without a window handle; only when that fails, and a display is named, is a
        // hidden window made for a second try.
        bool ok = gfx::init(init);
        if (!ok && std::getenv("DISPLAY") && SDL_Init(SDL_INIT_VIDEO) == 0)
        {
            gpuState->window = SDL_CreateWindow("Editor UI test", 0, 0, width, height,
                                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            init.platformData.nwh = gpuState->window;
            ok = gpuState->window && gfx::init(init);
        }
        if (!ok)
        {
            error = "the renderer layer did not start (headless EGL or X)";
            return false;
        }
        ImGui::SetCurrentContext(ctx);
        if (!ImGui_ImplGfx_Init(kUiView))
        {
            // `started` is still false here, so the destructor won't shut gfx down a second time.
            gfx::shutdown();
            error = "the Dear ImGui renderer backend did not start";
            return false;
        }
        gfx::setViewClear(kUiView, GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH, 0x000000ff, 1.0f, 0);
        // Set last, because frame() uses the backend as soon as this is true.
        gpuState->started = true;
        return true;
    }

    Image UiHarness::screenshot(const Draw& draw)
    {
        if (!gpu())
            return {};
        // The picture comes through the callback, possibly some frames after the request, so its
        // arrival is told by the count. `draw` runs once and then up to three times more while
        // waiting; a drawing with side effects repeats them.
        const int before = gpuState->callback.shots;
        gfx::requestScreenShot({}, "editor-ui.png");
        frame(draw);
        for (int i = 0; i < 3 && gpuState->callback.shots == before; ++i)
            frame(draw);
        return gpuState->callback.shots == before ? Image{} : gpuState->callback.image;
    }
}
