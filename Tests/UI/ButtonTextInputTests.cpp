/*
 * Drives buttons and text inputs with simulated mouse and key input, runs frames, and reads back
 * focus, text, caret, look and drawn vertices. The table test at the top needs no canvas: it only
 * checks which texture and colour a state picks. The other tests share a fixture that starts SDL's
 * video for its keymap and puts elements in the middle of a 1920 x 1080 window, where a click at
 * (960, 540) hits them. A press or key change is followed by a frame before its result is checked,
 * and the caret counts characters, not bytes.
 */
#include <cstdlib>

#include <SDL.h>

#include "Core/Time.h"
#include "UI/Button.h"
#include "UI/TextInput.h"
#include "UI/Utf8.h"
#include "UITestSupport.h"

namespace
{
    using namespace UITest;
    using GX::UIElement;
    using State = GX::UIElement::State;

    // One row of the state table. `slot` indexes the four textures and `colour` the test's own
    // array of four colours, so both must stay within 0 to 3.
    struct LookCase
    {
        bool interactable;
        State state;
        int slot;
        int colour; // 0 normal, 1 hover, 2 active, 3 disabled
    };

    class ButtonLookTest : public ::testing::TestWithParam<LookCase>
    {
    };

    // The textures are four distinct made-up addresses with nothing behind them. They are only
    // compared, so the test holds as long as lookFor hands the pointer on without reading the
    // texture.
    TEST_P(ButtonLookTest, TextureAndColourFollowTheStateTable)
    {
        const LookCase c = GetParam();
        GX::StateLooks looks;
        GX::Texture* fake[4];
        for (int i = 0; i < 4; ++i)
            looks.textures[std::size_t(i)] = fake[i] = reinterpret_cast<GX::Texture*>(std::uintptr_t(0x100 + i));
        const glm::vec4 normal(0.1f, 0.2f, 0.3f, 1.0f);
        // The normal colour is the element's own and is passed to lookFor separately; the other
        // three are the defaults that StateLooks brings.
        const glm::vec4 colours[4] = {normal, looks.hoverColor, looks.activeColor, looks.disabledColor};
        const auto [texture, colour] = GX::Button::lookFor(looks, normal, c.interactable, c.state);
        EXPECT_EQ(texture, fake[c.slot]);
        EXPECT_EQ(colour, colours[c.colour]);
    }

    // The last row is the one with a conflict: a disabled button that is also Pressed still gets
    // slot 3, so being disabled wins over the state.
    INSTANTIATE_TEST_SUITE_P(States, ButtonLookTest,
                             ::testing::Values(LookCase{true, State::Normal, 0, 0}, LookCase{true, State::Hovered, 1, 1},
                                               LookCase{true, State::Pressed, 2, 2},
                                               LookCase{false, State::Normal, 3, 3},
                                               LookCase{false, State::Pressed, 3, 3}));

    class InteractiveTest : public UIFixture
    {
    protected:
        GX::GameObject* root = nullptr;
        float savedDelta = 0.0f;

        // The order matters: SDL reads SDL_VIDEODRIVER when video is initialised, so the variable
        // has to be set before that. If the initialisation fails, the assertion ends SetUp and the
        // test body does not run.
        void SetUp() override
        {
            UIFixture::SetUp();
            // Key codes come from SDL's keymap: the dummy video driver gives the default one.
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
            // The modifier state belongs to SDL, not to the fixture. The caps lock test turns
            // KMOD_CAPS on and does not turn it off, so it is cleared before each test.
            SDL_SetModState(KMOD_NONE);
            savedDelta = GX::Time::deltaTime;
            root = object();
            add<GX::Canvas>(root);
        }
        // deltaTime is global and the key repeat test changes it, so the value saved in SetUp goes
        // back here for the tests that follow.
        void TearDown() override
        {
            GX::Time::deltaTime = savedDelta;
            UIFixture::TearDown();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }

        // Puts the element's centre at (960, 540). With the default size it covers x 760 to 1160
        // and y 490 to 590 at scale 1, so (10, 10) is well outside.
        template <typename C>
        C* element(glm::vec2 size = glm::vec2(400.0f, 100.0f))
        {
            auto* made = add<C>(object(root, glm::vec3(960.0f, 540.0f, 0.0f)));
            made->setSize(size);
            return made;
        }

        // Only the event type and the scancode are filled in; the key code and modifiers in the
        // event stay zero. A test that wants shift or caps lock has to set that state itself.
        void key(int scancode, bool down)
        {
            SDL_Event event{};
            event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.keysym.scancode = SDL_Scancode(scancode);
            GX::InputManager::processEvent(event);
        }

        // Focuses the input with a click in its middle (window 1920 x 1080, scale 1).
        void focus()
        {
            // Hover, press and release get a frame each. The click also places the caret, so a
            // test that needs a certain caret index sets it after this call, not before.
            mouse(960.0f, 540.0f);
            frame(1920.0f, 1080.0f);
            press(0);
            frame(1920.0f, 1080.0f);
            release(0);
            frame(1920.0f, 1080.0f);
        }

        // One key typed on a focused input: pressed for one frame, then released.
        void type(int scancode)
        {
            // The second frame sees the key up again. Without it, two calls with the same key,
            // such as the two backspaces further down, would have no frame between them in which
            // the key is released.
            key(scancode, true);
            frame(1920.0f, 1080.0f);
            key(scancode, false);
            frame(1920.0f, 1080.0f);
        }
    };

    TEST_F(InteractiveTest, ANonInteractableButtonNeverHoversOrPresses)
    {
        auto* button = element<GX::Button>();
        button->setInteractable(false);
        mouse(960.0f, 540.0f);
        frame(1920.0f, 1080.0f);
        press(0);
        frame(1920.0f, 1080.0f);
        EXPECT_EQ(button->getInteraction().state, State::Normal);
        EXPECT_FALSE(button->getInteraction().hovered);
        EXPECT_TRUE(scripting.calls.empty());
        // It draws its disabled colour.
        ASSERT_EQ(vertices.size(), 4u);
        EXPECT_EQ(vertices[0].col, ImGui::ColorConvertFloat4ToU32(ImVec4(0.5f, 0.5f, 0.5f, 1.0f)));

        // The mouse button is still down from the first half. It is released for one frame so that
        // the next press counts as a new one.
        button->setInteractable(true);
        release(0);
        frame(1920.0f, 1080.0f);
        press(0);
        frame(1920.0f, 1080.0f);
        EXPECT_EQ(button->getInteraction().state, State::Pressed);
        EXPECT_EQ(vertices[0].col, ImGui::ColorConvertFloat4ToU32(ImVec4(0.7f, 0.7f, 0.7f, 1.0f)));
    }

    // With frames of 0.01 s the quarter second is about 25 frames and the twentieth about 5, so
    // letters are expected near frames 0, 26, 32, 38 and so on. One frame of slack is allowed on
    // each gap. typedAt holds the frames in which the text grew.
    TEST_F(InteractiveTest, AHeldLetterTypesAtOnceAfterAQuarterSecondThenEveryTwentiethSecond)
    {
        auto* input = element<GX::TextInput>();
        focus();
        ASSERT_TRUE(input->isFocused());
        GX::Time::deltaTime = 0.01f;
        key(SDL_SCANCODE_A, true);
        std::vector<int> typedAt;
        std::size_t length = 0;
        for (int f = 0; f < 60; ++f)
        {
            frame(1920.0f, 1080.0f);
            if (input->getText().size() != length)
            {
                length = input->getText().size();
                typedAt.push_back(f);
            }
        }
        ASSERT_GE(typedAt.size(), 4u);
        EXPECT_EQ(typedAt[0], 0);
        EXPECT_NEAR(typedAt[1], 26, 1);
        for (std::size_t i = 2; i < typedAt.size(); ++i)
            EXPECT_NEAR(typedAt[i] - typedAt[i - 1], 6, 1);
        // The text being as long as the list of frames also shows that no frame typed two letters
        // at once.
        EXPECT_EQ(input->getText(), std::string(typedAt.size(), 'a'));
        key(SDL_SCANCODE_A, false);
        frame(1920.0f, 1080.0f);
        EXPECT_EQ(input->getText().size(), typedAt.size());
    }

    // Traced key by key: A gives "a"; with shift, B gives "B" but 1 stays "1"; shift and caps lock
    // cancel out, so C gives "c"; caps lock alone makes D "D"; the comma types nothing; space and
    // 2 go in as they are. That makes seven characters, and the caret ends behind the last.
    TEST_F(InteractiveTest, ShiftAndCapsLockDigitsAndPunctuation)
    {
        auto* input = element<GX::TextInput>();
        focus();
        type(SDL_SCANCODE_A);
        GX::InputManager::keys[SDL_SCANCODE_LSHIFT] = true;
        type(SDL_SCANCODE_B);
        type(SDL_SCANCODE_1);
        SDL_SetModState(KMOD_CAPS);
        type(SDL_SCANCODE_C);
        GX::InputManager::keys[SDL_SCANCODE_LSHIFT] = false;
        type(SDL_SCANCODE_D);
        type(SDL_SCANCODE_COMMA);
        // Key codes above a byte (keypad, function keys) type nothing either.
        type(SDL_SCANCODE_KP_1);
        type(SDL_SCANCODE_F1);
        type(SDL_SCANCODE_SPACE);
        type(SDL_SCANCODE_2);
        EXPECT_EQ(input->getText(), "aB1cD 2");
        EXPECT_EQ(input->getCaretIndex(), 7);
    }

    // Return on a single line drops the focus and leaves the text alone, so the input is clicked
    // again before the multiline half. There the break goes in at caret 1, between "a" and "b".
    TEST_F(InteractiveTest, ReturnUnfocusesASingleLineAndBreaksAMultiline)
    {
        auto* input = element<GX::TextInput>();
        input->setText("ab");
        focus();
        type(SDL_SCANCODE_RETURN);
        EXPECT_FALSE(input->isFocused());
        EXPECT_EQ(input->getText(), "ab");
        input->setMultiline(true);
        focus();
        input->setCaretIndex(1);
        type(SDL_SCANCODE_RETURN);
        EXPECT_TRUE(input->isFocused());
        EXPECT_EQ(input->getText(), "a\nb");
    }

    TEST_F(InteractiveTest, BackspaceDeleteAndArrowsMoveByWholeCharacters)
    {
        // The literal is split before the "e" because a hex escape takes in all the hex digits
        // after it, and "e" is one. The text has five characters in seven bytes, so caret 5 is its
        // end.
        auto* input = element<GX::TextInput>();
        input->setText("Gr\xC3\xBC\xC3\x9F" "e");
        focus();
        input->setCaretIndex(5);
        type(SDL_SCANCODE_BACKSPACE);
        type(SDL_SCANCODE_BACKSPACE);
        EXPECT_EQ(input->getText(), "Gr\xC3\xBC");
        EXPECT_EQ(GX::Utf8::toUtf32(input->getText()), std::u32string(U"Gr\u00FC"));
        EXPECT_EQ(input->getCaretIndex(), 3);
        // From caret 3, left goes to 2 and delete takes the two-byte character after it, leaving
        // the caret in place. Right at the end and left or backspace at 0 change nothing.
        type(SDL_SCANCODE_LEFT);
        type(SDL_SCANCODE_DELETE);
        EXPECT_EQ(input->getText(), "Gr");
        EXPECT_EQ(input->getCaretIndex(), 2);
        type(SDL_SCANCODE_RIGHT);
        EXPECT_EQ(input->getCaretIndex(), 2);
        type(SDL_SCANCODE_LEFT);
        type(SDL_SCANCODE_LEFT);
        type(SDL_SCANCODE_LEFT);
        EXPECT_EQ(input->getCaretIndex(), 0);
        type(SDL_SCANCODE_BACKSPACE);
        EXPECT_EQ(input->getText(), "Gr");
    }

    TEST_F(InteractiveTest, BackspaceInsideTheTextDeletesTheCharacterBeforeTheCaret)
    {
        // `caret` and `caretAfter` are character indices, while the texts are UTF-8 bytes. In the
        // last row caret 2 stands behind the first two-byte character, and deleting it leaves
        // caret 1.
        struct Case
        {
            const char* text;
            int caret;
            const char* after;
            int caretAfter;
        };
        const Case cases[] = {
            {"abc", 2, "ac", 1},
            {"abc", 1, "bc", 0},
            {"abc", 0, "abc", 0},
            // A two-byte character before the caret goes whole, the one after it stays.
            {"a\xC3\xBC\xC3\x9F" "c", 2, "a\xC3\x9F" "c", 1},
        };
        auto* input = element<GX::TextInput>();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.text);
            input->setText(c.text);
            focus();
            input->setCaretIndex(c.caret);
            type(SDL_SCANCODE_BACKSPACE);
            EXPECT_EQ(input->getText(), c.after);
            EXPECT_EQ(input->getCaretIndex(), c.caretAfter);
            // Typing goes in at the caret that is left.
            type(SDL_SCANCODE_X);
            // The expected text is built in UTF-32 because caretAfter counts characters. For the
            // last row the "x" goes in behind the "a".
            std::u32string expected = GX::Utf8::toUtf32(c.after);
            expected.insert(std::size_t(c.caretAfter), 1, U'x');
            EXPECT_EQ(GX::Utf8::toUtf32(input->getText()), expected);
        }
    }

    // Focus and interaction state are separate: with the mouse away the state is Normal, yet the
    // background keeps the active colour until focus is lost. The press alone ends the focus; no
    // release is needed.
    TEST_F(InteractiveTest, AFocusedInputKeepsItsActiveLookAndAPressElsewhereUnfocuses)
    {
        auto* input = element<GX::TextInput>();
        focus();
        mouse(10.0f, 10.0f);
        frame(1920.0f, 1080.0f);
        EXPECT_EQ(input->getInteraction().state, State::Normal);
        EXPECT_EQ(input->backgroundLook().second, input->getLooks().activeColor);
        press(0);
        frame(1920.0f, 1080.0f);
        EXPECT_FALSE(input->isFocused());
        EXPECT_EQ(input->backgroundLook().second, input->getColor());
    }

    // The x and z paddings apply across, y and w down. Across, 5 + 5 fits into 100 and is kept;
    // down, 15 + 15 exceeds 20, so that axis uses the full rectangle. At scale 20 the sides take
    // 100 each, so the horizontal padding is dropped too.
    TEST_F(InteractiveTest, OversizedPaddingFallsBackPerAxis)
    {
        auto* input = element<GX::TextInput>(glm::vec2(100.0f, 20.0f));
        input->setPadding(glm::vec4(5.0f, 15.0f, 5.0f, 15.0f));
        const GX::UIRect rect{0, 0, 100, 20};
        const GX::UIRect inner = input->innerRect(rect, 1.0f);
        EXPECT_FLOAT_EQ(inner.left, 5.0f);
        EXPECT_FLOAT_EQ(inner.right, 95.0f);
        EXPECT_FLOAT_EQ(inner.top, 0.0f);
        EXPECT_FLOAT_EQ(inner.bottom, 20.0f);
        const GX::UIRect scaled = input->innerRect(rect, 20.0f);
        EXPECT_FLOAT_EQ(scaled.left, 0.0f);
        EXPECT_FLOAT_EQ(scaled.right, 100.0f);
    }

    TEST_F(InteractiveTest, AnEmptyInputShowsItsPlaceholderAndTheCaretAtTheStart)
    {
        auto* input = element<GX::TextInput>();
        input->setPlaceholder("Name");
        focus();
        GX::Time::timeSinceGameStartScaled = 0.75f;
        frame(1920.0f, 1080.0f);
        const ImU32 placeholder = ImGui::ColorConvertFloat4ToU32(ImVec4(0.4f, 0.4f, 0.4f, 0.7f));
        int placeholderQuads = 0;
        // Each glyph is a quad of four vertices in one colour, so looking at every fourth vertex
        // counts the letters of "Name". Writing the bound as i + 3 also keeps the unsigned
        // arithmetic from wrapping when nothing was drawn.
        for (std::size_t i = 0; i + 3 < vertices.size(); i += 4)
            if (vertices[i].col == placeholder)
                ++placeholderQuads;
        EXPECT_EQ(placeholderQuads, 4);
        ASSERT_EQ(input->getCaretPositions().size(), 2u);
        const GX::UIRect inner = input->innerRect(input->getRect(), 1.0f);
        EXPECT_FLOAT_EQ(input->getCaretPositions()[0].x, inner.left);
        // The caret line is the last thing drawn, white while the blink is on.
        EXPECT_EQ(vertices.back().col, IM_COL32(255, 255, 255, 255));
    }

    // Six characters have seven caret points, the last behind the "f". The click lands halfway
    // between points 3 and 4, on the "d", and the caret goes to index 3 in front of it.
    TEST_F(InteractiveTest, AClickPutsTheCaretBeforeTheCharacterUnderTheMouse)
    {
        auto* input = element<GX::TextInput>();
        input->setText("abcdef");
        focus();
        frame(1920.0f, 1080.0f);
        const auto points = input->getCaretPositions();
        ASSERT_EQ(points.size(), 7u);
        release(0);
        mouse((points[3].x + points[4].x) / 2.0f, points[3].y + 5.0f);
        frame(1920.0f, 1080.0f);
        press(0);
        frame(1920.0f, 1080.0f);
        EXPECT_EQ(input->getCaretIndex(), 3);
    }

    // onClone returns a base pointer that the caller owns, hence the cast and the unique_ptr. The
    // padding has four different numbers so that swapped components would show.
    TEST_F(InteractiveTest, ClonesCopyTheirLooksAndTexts)
    {
        auto* input = element<GX::TextInput>();
        input->setText("x");
        input->setPlaceholder("p");
        input->setMultiline(true);
        input->setPadding(glm::vec4(1, 2, 3, 4));
        input->getLooks().hoverColor = glm::vec4(0.1f);
        std::unique_ptr<GX::TextInput> copy(static_cast<GX::TextInput*>(input->onClone()));
        EXPECT_EQ(copy->getText(), "x");
        EXPECT_EQ(copy->getPlaceholder(), "p");
        EXPECT_TRUE(copy->getMultiline());
        EXPECT_EQ(copy->getPadding(), glm::vec4(1, 2, 3, 4));
        EXPECT_EQ(copy->getLooks().hoverColor, glm::vec4(0.1f));
        auto* button = element<GX::Button>();
        button->setInteractable(false);
        std::unique_ptr<GX::Button> buttonCopy(static_cast<GX::Button*>(button->onClone()));
        EXPECT_FALSE(buttonCopy->getInteractable());
    }
}
