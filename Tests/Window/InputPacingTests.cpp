// The events of a poll handed out a frame's worth at a time, and Dear ImGui's
// input from them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>
#include <imgui.h>

#include "Core/EventPacer.h"
#include "Core/FramePacing.h"
#include "Core/UiInput.h"

namespace
{
    SDL_Event key(bool down, SDL_Scancode code, bool repeat = false, Uint16 mods = KMOD_NONE)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mods;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }

    SDL_Event button(bool down, Uint8 which, int x = 10, int y = 10)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = which;
        e.button.x = x;
        e.button.y = y;
        return e;
    }

    SDL_Event motion(int x, int y)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }

    SDL_Event text(const char* typed)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, typed, sizeof e.text.text - 1);
        return e;
    }

    // A short name of the event, for comparing frames.
    std::string name(const SDL_Event& e)
    {
        switch (e.type)
        {
        case SDL_KEYDOWN: return std::string(SDL_GetScancodeName(e.key.keysym.scancode)) + (e.key.repeat ? "+" : "v");
        case SDL_KEYUP: return std::string(SDL_GetScancodeName(e.key.keysym.scancode)) + "^";
        case SDL_MOUSEBUTTONDOWN: return "b" + std::to_string(e.button.button) + "v";
        case SDL_MOUSEBUTTONUP: return "b" + std::to_string(e.button.button) + "^";
        case SDL_MOUSEMOTION: return "move";
        case SDL_TEXTINPUT: return std::string("'") + e.text.text + "'";
        default: return "?";
        }
    }

    // The frames the pacer hands out, each as its events' names joined by spaces.
    std::vector<std::string> frames(const std::vector<SDL_Event>& polled, bool keepTapsApart)
    {
        GX::EventPacer pacer;
        for (const SDL_Event& e : polled)
            pacer.push(e);
        std::vector<std::string> out;
        std::vector<SDL_Event> frame;
        while (pacer.pending())
        {
            pacer.takeFrame(frame, keepTapsApart);
            std::string joined;
            for (const SDL_Event& e : frame)
                joined += (joined.empty() ? "" : " ") + name(e);
            out.push_back(joined);
        }
        return out;
    }
}

TEST(EventPacer, TapsReachConsecutiveFramesInOrder)
{
    const SDL_Scancode ctrl = SDL_SCANCODE_LCTRL, s = SDL_SCANCODE_S, ret = SDL_SCANCODE_RETURN;
    struct Case
    {
        const char* what;
        std::vector<SDL_Event> polled;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a quick Return", {key(true, ret), key(false, ret)}, {"Returnv", "Return^"}},
        {"Ctrl+S let go in the order pressed",
         {key(true, ctrl), key(true, s), key(false, ctrl), key(false, s)},
         {"Left Ctrlv Sv", "Left Ctrl^ S^"}},
        {"Ctrl+S let go the other way round",
         {key(true, ctrl), key(true, s), key(false, s), key(false, ctrl)},
         {"Left Ctrlv Sv", "S^ Left Ctrl^"}},
        {"two letters typed", {key(true, SDL_SCANCODE_A), text("a"), key(false, SDL_SCANCODE_A),
                               key(true, SDL_SCANCODE_B), text("b"), key(false, SDL_SCANCODE_B)},
         {"Av 'a'", "A^ Bv 'b'", "B^"}},
        {"a key held while another is pressed",
         {key(true, SDL_SCANCODE_BACKSPACE), key(true, SDL_SCANCODE_A), text("a")},
         {"Backspacev", "Av 'a'"}},
        {"repeats of a held key", {key(true, SDL_SCANCODE_A), key(true, SDL_SCANCODE_A, true),
                                   key(true, SDL_SCANCODE_A, true)},
         {"Av A+ A+"}},
        {"a click and a move away", {motion(5, 5), button(true, 1), button(false, 1), motion(90, 90)},
         {"move b1v", "b1^", "move"}},
        {"a drag released where it went", {button(true, 1), motion(30, 30), motion(60, 60), button(false, 1)},
         {"b1v", "move move", "b1^"}},
        {"a double click", {button(true, 1), button(false, 1), button(true, 1), button(false, 1)},
         {"b1v", "b1^", "b1v", "b1^"}},
        {"two buttons pressed together", {button(true, 1), button(true, 3)}, {"b1v b3v"}},
        {"Ctrl held around a click", {key(true, ctrl), button(true, 1), button(false, 1), key(false, ctrl)},
         {"Left Ctrlv b1v", "b1^ Left Ctrl^"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frames(c.polled, true), c.expected) << c.what;
    // Not kept apart (the Player): one frame takes everything polled.
    EXPECT_EQ(frames({key(true, ret), key(false, ret), button(true, 1), button(false, 1)}, false),
              std::vector<std::string>{"Returnv Return^ b1v b1^"});
}

// A loop's frame of events: the wakes among them are taken out (and counted in the total only), and the
// next wake posts again once the loop took one.
TEST(EventPacer, AFrameHandsOutItsEventsWithoutTheWakes)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    GX::EventPacer pacer;
    pacer.push(key(true, SDL_SCANCODE_RETURN));
    GX::FramePacing::wake();
    GX::FramePacing::wake();
    pacer.pollAll();
    pacer.push(key(false, SDL_SCANCODE_RETURN));
    ASSERT_EQ(pacer.size(), 3u) << "two wakes before the loop took one post one";
    std::vector<SDL_Event> frame;
    const GX::FrameEvents first = pacer.handOut(frame, true);
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(name(frame[0]), "Returnv");
    EXPECT_EQ(first.total, 2);
    EXPECT_EQ(first.input, 1);
    EXPECT_TRUE(first.waiting) << "the release waits for the next frame";
    GX::FramePacing::wake();
    pacer.pollAll();
    const GX::FrameEvents second = pacer.handOut(frame, true);
    ASSERT_EQ(frame.size(), 1u) << "the wake taken, the next one posted";
    EXPECT_EQ(name(frame[0]), "Return^");
    EXPECT_EQ(second.total, 2);
    EXPECT_EQ(second.input, 1);
    EXPECT_FALSE(second.waiting);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

namespace
{
    struct Seen
    {
        float x, y;
        bool left;
    };

    // What the interface sees over the next frames of the events polled: each frame's share of them, kept apart
    // as the Editor keeps them, given to a pointer the platform layer left at (-1, -1) with no button held.
    std::vector<Seen> interfaceFrames(const std::vector<SDL_Event>& polled, int frames)
    {
        ImGuiContext* context = ImGui::CreateContext();
        GX::EventPacer pacer;
        GX::UiInput input;
        for (const SDL_Event& e : polled)
            pacer.push(e);
        std::vector<Seen> seen;
        std::vector<SDL_Event> frame;
        for (int i = 0; i < frames; ++i)
        {
            ImGuiIO& io = ImGui::GetIO();
            pacer.takeFrame(frame, true);
            for (const SDL_Event& e : frame)
                input.processEvent(io, e);
            input.eventsWaiting = pacer.pending();
            input.beginFrame(io, [&io] {
                io.MousePos = ImVec2(-1.0f, -1.0f);
                io.MouseDown[0] = false;
            });
            seen.push_back({io.MousePos.x, io.MousePos.y, io.MouseDown[0]});
        }
        ImGui::DestroyContext(context);
        return seen;
    }
}

// At a few frames a second one frame's events hold a press and the moves after it, or the moves onto a drop
// target and the release: the interface gets each press and release in a frame of its own, where it happened,
// and a release the pointer moved to first is held there for a frame.
TEST(InterfacePointer, EachPressAndReleaseReachesTheInterfaceInAFrameOfItsOwnWhereItHappened)
{
    // Pressed at (10, 20) and dragged on to (300, 200) before the frame: the press lands at (10, 20), the drag
    // follows held.
    std::vector<Seen> seen = interfaceFrames(
        {motion(10, 20), button(true, SDL_BUTTON_LEFT, 10, 20), motion(120, 80), motion(300, 200)}, 3);
    EXPECT_EQ(seen[0].x, 10.0f);
    EXPECT_EQ(seen[0].y, 20.0f);
    EXPECT_TRUE(seen[0].left);
    EXPECT_EQ(seen[1].x, 300.0f);
    EXPECT_TRUE(seen[1].left);
    EXPECT_EQ(seen[2].x, -1.0f) << "nothing moved it since: the platform's own state";

    // Moved onto the target and released there in one frame: held there a frame, then released there.
    seen = interfaceFrames({button(true, SDL_BUTTON_LEFT, 5, 5), motion(400, 300), motion(420, 310),
                            button(false, SDL_BUTTON_LEFT, 420, 310)},
                           4);
    EXPECT_TRUE(seen[0].left);
    EXPECT_EQ(seen[1].x, 420.0f);
    EXPECT_TRUE(seen[1].left);
    EXPECT_EQ(seen[2].x, 420.0f);
    EXPECT_EQ(seen[2].y, 310.0f);
    EXPECT_FALSE(seen[2].left);
    EXPECT_EQ(seen[3].x, -1.0f);

    // A click without a move between: down in one frame, up in the next, at its place.
    seen = interfaceFrames({button(true, SDL_BUTTON_LEFT, 50, 60), button(false, SDL_BUTTON_LEFT, 50, 60)}, 3);
    EXPECT_TRUE(seen[0].left);
    EXPECT_EQ(seen[0].x, 50.0f);
    EXPECT_FALSE(seen[1].left);
    EXPECT_EQ(seen[1].x, 50.0f);
    EXPECT_EQ(seen[2].x, -1.0f);

    // However many wait, none is dropped: forty clicks of the left button are forty presses and releases.
    std::vector<SDL_Event> clicks;
    for (int i = 0; i < 40; ++i)
        clicks.push_back(button(i % 2 == 0, SDL_BUTTON_LEFT, i, i));
    seen = interfaceFrames(clicks, 41);
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_EQ(seen[std::size_t(i)].left, i % 2 == 0) << "frame " << i;
        EXPECT_EQ(seen[std::size_t(i)].x, float(i)) << "frame " << i;
    }
    EXPECT_EQ(seen.back().x, -1.0f) << "all handed out";
}

namespace
{
    class UiInputTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            context = ImGui::CreateContext();
            ImGuiIO& io = ImGui::GetIO();
            io.DisplaySize = ImVec2(200, 100);
            io.DeltaTime = 1.0f / 60.0f;
            unsigned char* pixels = nullptr;
            int w = 0, h = 0;
            io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        }
        void TearDown() override { ImGui::DestroyContext(context); }

        // One Dear ImGui frame after the events, the platform back end's frame start standing in for SDL's
        // (its device state says every button is up and the pointer is at the origin).
        void frame(const std::vector<SDL_Event>& events)
        {
            ImGuiIO& io = ImGui::GetIO();
            for (const SDL_Event& e : events)
                input.processEvent(io, e);
            input.beginFrame(io, [&io] {
                for (bool& down : io.MouseDown)
                    down = false;
                io.MousePos = ImVec2(0, 0);
            });
            ImGui::NewFrame();
            clicked.push_back(ImGui::IsMouseClicked(ImGuiMouseButton_Left));
            released.push_back(ImGui::IsMouseReleased(ImGuiMouseButton_Left));
            returned.push_back(ImGui::IsKeyPressed(SDL_SCANCODE_RETURN, false));
            ImGui::EndFrame();
        }

        ImGuiContext* context = nullptr;
        GX::UiInput input;
        std::vector<bool> clicked, released, returned;
    };
}

TEST_F(UiInputTest, APressAndItsReleaseInTwoFramesReadAsAClickWhateverTheDeviceSays)
{
    frame({motion(40, 20), button(true, SDL_BUTTON_LEFT, 40, 20)});
    EXPECT_TRUE(ImGui::GetIO().MouseDown[0]) << "the back end's polling does not undo the press";
    EXPECT_EQ(ImGui::GetIO().MousePos.x, 40.0f) << "the pointer is where the events put it";
    frame({button(false, SDL_BUTTON_LEFT, 40, 20)});
    frame({});
    EXPECT_EQ(clicked, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(released, (std::vector<bool>{false, true, false}));
}

TEST_F(UiInputTest, APressReleasedBeforeItsFrameStillReadsAsDownForIt)
{
    frame({button(true, SDL_BUTTON_LEFT), button(false, SDL_BUTTON_LEFT)});
    frame({});
    EXPECT_EQ(clicked, (std::vector<bool>{true, false}));
    EXPECT_EQ(released, (std::vector<bool>{false, true}));
}

TEST_F(UiInputTest, KeysAndModifiersAreThoseOfEachEvent)
{
    frame({key(true, SDL_SCANCODE_LCTRL, false, KMOD_LCTRL), key(true, SDL_SCANCODE_RETURN, false, KMOD_LCTRL)});
    EXPECT_TRUE(ImGui::GetIO().KeyCtrl);
    frame({key(false, SDL_SCANCODE_RETURN, false, KMOD_LCTRL), key(false, SDL_SCANCODE_LCTRL)});
    EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
    EXPECT_EQ(returned, (std::vector<bool>{true, false}));
    // A pointer no event moved is the back end's.
    frame({});
    EXPECT_EQ(ImGui::GetIO().MousePos.x, 0.0f);
}
