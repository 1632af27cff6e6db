/*
 * Builds small canvases of images and masks, runs frames at a given window size with a placed
 * mouse, and checks the rectangles, canvas membership, layout and mouse states that come out. The
 * mouse or button is set first and the next frame acts on it. Script events are read from a
 * recorder, filtered by element where a test has several. Some checks call onUpdate themselves,
 * which tests hits outside the renderer's drawing.
 */
#include <cmath>
#include <limits>

#include "Core/Random.h"
#include "UI/Image.h"
#include "UITestSupport.h"

namespace
{
    using namespace UITest;
    using GX::UIElement;

    class UIElementTest : public UIFixture
    {
    protected:
        // A canvas at the origin, 960 x 540 pixels of a 1920 x 1080 reference (scale 0.5).
        GX::GameObject* canvasObject = nullptr;
        // Null until makeCanvas runs; tests that need a canvas call it first.
        GX::Canvas* canvas = nullptr;

        void makeCanvas()
        {
            canvasObject = object();
            canvas = add<GX::Canvas>(canvasObject);
        }

        // An image of `size` with its top-left at (x, y) in reference units (anchor 0, 0).
        GX::Image* image(GX::GameObject* parent, float x, float y, glm::vec2 size, float z = 0.0f)
        {
            GX::GameObject* owner = object(parent, glm::vec3(x, y, z));
            auto* element = add<GX::Image>(owner);
            // setAnchor moves the owner so that the rectangle stays put, which is why the position
            // is written again after it. Without the second write, x and y would not be the
            // top-left corner.
            element->setAnchor(glm::vec2(0.0f));
            owner->getTransform()->setPosition(glm::vec3(x, y, z));
            element->setSize(size);
            return element;
        }
    };

    TEST_F(UIElementTest, RectFollowsPositionAnchorScaleAndOffsetAndNaNCountsAsZero)
    {
        makeCanvas();
        canvas->scale = 2.0f;
        canvas->screenOffset = glm::vec2(10.0f, 20.0f);
        GX::GameObject* owner = object(canvasObject, glm::vec3(100.0f, 50.0f, 0.0f));
        auto* element = add<GX::Image>(owner);
        element->setSize(glm::vec2(64.0f, 64.0f));
        ASSERT_EQ(element->getCanvas(), canvas);
        const GX::UIRect r = element->getRect();
        // The default anchor is the middle, so left is (100 - 32) * 2 + 10 = 146 and top (50 - 32)
        // * 2 + 20 = 56; the 64 unit sides become 128 pixels.
        EXPECT_FLOAT_EQ(r.left, 146.0f);
        EXPECT_FLOAT_EQ(r.top, 56.0f);
        EXPECT_FLOAT_EQ(r.right, 274.0f);
        EXPECT_FLOAT_EQ(r.bottom, 184.0f);

        owner->getTransform()->setPosition(glm::vec3(std::numeric_limits<float>::quiet_NaN(), 50.0f, 0.0f));
        const GX::UIRect n = element->getRect();
        EXPECT_FLOAT_EQ(n.left, (0.0f - 32.0f) * 2.0f + 10.0f);
        EXPECT_FLOAT_EQ(n.top, 56.0f);
    }

    TEST_F(UIElementTest, ElementJoinsTheNearestCanvasAboveAndLeavesOnDetachAndReparenting)
    {
        makeCanvas();
        GX::GameObject* middle = object(canvasObject);
        auto* inner = add<GX::Canvas>(middle);
        GX::GameObject* owner = object(middle);
        auto* element = add<GX::Image>(owner);
        EXPECT_EQ(element->getCanvas(), inner);
        // A canvas on the element's own object does not count.
        auto* own = add<GX::Canvas>(owner);
        (void)own;
        EXPECT_EQ(element->getCanvas(), inner);
        owner->getTransform()->setParent(canvasObject->getTransform());
        EXPECT_EQ(element->getCanvas(), canvas);
        EXPECT_EQ(inner->elements.size(), 0u);
        ASSERT_EQ(canvas->elements.size(), 1u);
        owner->removeComponent(element);
        EXPECT_TRUE(canvas->elements.empty());
        EXPECT_TRUE(GX::Renderer::uiElements.empty());
        // Removing a canvas leaves no element pointing at it.
        auto* left = add<GX::Image>(object(middle));
        // The image had joined the inner canvas. It ends with no canvas at all and does not fall
        // back to the outer one, though that is still above it.
        middle->removeComponent(inner);
        EXPECT_EQ(left->getCanvas(), nullptr);
    }

    TEST_F(UIElementTest, DefaultCanvasScalesStoresItsSizeAndLaysChildrenOutWhenWidened)
    {
        makeCanvas();
        GX::GameObject* rightObject = object(canvasObject, glm::vec3(1800.0f, 500.0f, 0.0f));
        auto* right = add<GX::Image>(rightObject);
        right->setHorizontalAlignment(UIElement::HorizontalAlignment::Right);
        GX::GameObject* stretchObject = object(canvasObject, glm::vec3(960.0f, 540.0f, 0.0f));
        auto* stretch = add<GX::Image>(stretchObject);
        stretch->setHorizontalAlignment(UIElement::HorizontalAlignment::Stretch);
        stretch->setSize(glm::vec2(1920.0f, 100.0f));

        // 960 / 1920 and 540 / 1080 both give 0.5, so the canvas measures exactly its reference
        // size and nothing has to move.
        frame(960.0f, 540.0f);
        EXPECT_FLOAT_EQ(canvas->scale, 0.5f);
        EXPECT_EQ(canvas->getCurrentSize(), glm::vec2(1920.0f, 1080.0f));
        EXPECT_FLOAT_EQ(rightObject->getTransform()->getPosition().x, 1800.0f);

        // 1200 / 1920 would be 0.625, but the height decides here: 540 / 1080 keeps 0.5, and the
        // width becomes 1200 / 0.5 = 2400, 480 more than before.
        frame(1200.0f, 540.0f);
        EXPECT_FLOAT_EQ(canvas->scale, 0.5f);
        EXPECT_EQ(canvas->getCurrentSize(), glm::vec2(2400.0f, 1080.0f));
        // The positions are read after two frames of this size and show a single shift of 480, so
        // an unchanged size moves nothing further.
        frame(1200.0f, 540.0f);
        EXPECT_FLOAT_EQ(rightObject->getTransform()->getPosition().x, 1800.0f + 480.0f);
        EXPECT_FLOAT_EQ(stretch->getSize().x, 1920.0f + 480.0f);
        // Anchor 0.5 against the parent anchor 0: half the change.
        EXPECT_FLOAT_EQ(stretchObject->getTransform()->getPosition().x, 960.0f + 240.0f);
        EXPECT_FLOAT_EQ(rightObject->getTransform()->getPosition().y, 500.0f);
    }

    TEST_F(UIElementTest, SetRefScreenSizeOverwritesEveryViewAndBadValuesAreIgnored)
    {
        makeCanvas();
        frame(960.0f, 540.0f);
        canvas->setRefScreenSize(glm::vec2(800.0f, 600.0f));
        EXPECT_EQ(canvas->getCurrentSize(), glm::vec2(800.0f, 600.0f));
        canvas->setRefScreenSize(glm::vec2(0.0f, 600.0f));
        canvas->setRefScreenSize(glm::vec2(std::nanf(""), 600.0f));
        EXPECT_EQ(canvas->getRefScreenSize(), glm::vec2(800.0f, 600.0f));
    }

    TEST_F(UIElementTest, SetAnchorMovesTheElementButNotItsChildren)
    {
        makeCanvas();
        GX::GameObject* owner = object(canvasObject, glm::vec3(200.0f, 100.0f, 0.0f));
        auto* element = add<GX::Image>(owner);
        element->setSize(glm::vec2(100.0f, 50.0f));
        GX::GameObject* child = object(owner, glm::vec3(220.0f, 130.0f, 0.0f));
        const GX::UIRect before = element->getRect();
        element->setAnchor(glm::vec2(0.0f, 0.0f));
        // Going from anchor 0.5 to 0 moves the origin by half the size, (50, 25): 200 - 50 = 150
        // and 100 - 25 = 75. The child keeps its place, and the rectangle does not change on
        // screen.
        EXPECT_EQ(owner->getTransform()->getPosition(), glm::vec3(150.0f, 75.0f, 0.0f));
        EXPECT_EQ(child->getTransform()->getPosition(), glm::vec3(220.0f, 130.0f, 0.0f));
        const GX::UIRect after = element->getRect();
        EXPECT_FLOAT_EQ(after.left, before.left);
        EXPECT_FLOAT_EQ(after.top, before.top);
    }

    // Hits are tested in a canvas at scale 1: a window of the reference size.
    TEST_F(UIElementTest, TheLaterObjectOfTwoOverlappingTargetsGetsTheEnter)
    {
        makeCanvas();
        auto* a = image(canvasObject, 100.0f, 100.0f, glm::vec2(100.0f));
        auto* b = image(canvasObject, 150.0f, 150.0f, glm::vec2(100.0f));
        mouse(175.0f, 175.0f);
        frame(1920.0f, 1080.0f);
        EXPECT_FALSE(a->getInteraction().hovered);
        EXPECT_TRUE(b->getInteraction().hovered);
        EXPECT_EQ(b->getInteraction().state, UIElement::State::Hovered);
        // The first frame over an element sends the enter and then the move; the covered element
        // hears nothing.
        EXPECT_EQ(scripting.callsFor(b->getManagedObject()),
                  std::vector<std::string>({UIElement::enterEvent, UIElement::moveEvent}));
        EXPECT_TRUE(scripting.callsFor(a->getManagedObject()).empty());

        // A world z of 2 lifts the earlier one above.
        a->getTransform()->setPosition(glm::vec3(100.0f, 100.0f, 2.0f));
        // Keys are object index plus z: the earlier image goes from 1 to 1 + 2 = 3 and passes the
        // other's 2.
        frame(1920.0f, 1080.0f);
        EXPECT_TRUE(a->getInteraction().hovered);
        EXPECT_FALSE(b->getInteraction().hovered);
        EXPECT_EQ(scripting.callsFor(b->getManagedObject()).back(), UIElement::exitEvent);
    }

    TEST_F(UIElementTest, EqualKeysGoToTheEarlierInTheCanvasList)
    {
        makeCanvas();
        auto* a = image(canvasObject, 100.0f, 100.0f, glm::vec2(100.0f));
        auto* b = image(canvasObject, 150.0f, 150.0f, glm::vec2(100.0f), -1.0f);
        // Object indices 1 and 2; b's z of -1 makes both keys 1.
        mouse(175.0f, 175.0f);
        frame(1920.0f, 1080.0f);
        EXPECT_TRUE(a->getInteraction().hovered);
        EXPECT_FALSE(b->getInteraction().hovered);
        // The same outcome outside the renderer's drawing (the full test).
        b->onUpdate(0.0f);
        // The later element updates first here, so the earlier one wins by its place in the list
        // and not by being asked first.
        a->onUpdate(0.0f);
        EXPECT_TRUE(a->getInteraction().hovered);
        EXPECT_FALSE(b->getInteraction().hovered);
    }

    TEST_F(UIElementTest, ANonTargetHoversItselfButHidesNothing)
    {
        makeCanvas();
        auto* below = image(canvasObject, 100.0f, 100.0f, glm::vec2(100.0f));
        auto* above = image(canvasObject, 100.0f, 100.0f, glm::vec2(100.0f));
        // The later image lies on top, but as it is no target the search for the top element
        // passes over it. It still hovers when the mouse is inside it, and so does the one below.
        above->setRaycastTarget(false);
        mouse(150.0f, 150.0f);
        frame(1920.0f, 1080.0f);
        EXPECT_TRUE(above->getInteraction().hovered);
        EXPECT_TRUE(below->getInteraction().hovered);
    }

    TEST_F(UIElementTest, PressInsideReleaseOutsideEndsNormalWithoutUpEvent)
    {
        makeCanvas();
        auto* button = image(canvasObject, 100.0f, 100.0f, glm::vec2(100.0f));
        mouse(150.0f, 150.0f);
        frame(1920.0f, 1080.0f);
        press(0);
        frame(1920.0f, 1080.0f);
        EXPECT_EQ(button->getInteraction().state, UIElement::State::Pressed);
        EXPECT_TRUE(button->getInteraction().pressedInside);
        mouse(500.0f, 500.0f);
        frame(1920.0f, 1080.0f);
        // Held: leaving keeps the pressed state.
        EXPECT_EQ(button->getInteraction().state, UIElement::State::Pressed);
        // Released at (500, 500), away from the element: it goes from Pressed straight to Normal,
        // and a script that got the down event gets no up event.
        release(0);
        frame(1920.0f, 1080.0f);
        EXPECT_EQ(button->getInteraction().state, UIElement::State::Normal);
        const auto calls = scripting.callsFor(button->getManagedObject());
        EXPECT_EQ(std::count(calls.begin(), calls.end(), UIElement::downEvent), 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), UIElement::upEvent), 0);
        const auto down = std::find_if(scripting.calls.begin(), scripting.calls.end(),
                                       [](const StaticCall& c) { return c.description == UIElement::downEvent; });
        ASSERT_NE(down, scripting.calls.end());
        EXPECT_TRUE(down->withInt);
        EXPECT_EQ(down->intArgument, 0);
        EXPECT_FLOAT_EQ(down->x, 150.0f);
        EXPECT_FLOAT_EQ(down->y, 150.0f);
    }

    TEST_F(UIElementTest, PressAndReleaseInsideGoBackToHoveredWithBothEvents)
    {
        makeCanvas();
        auto* button = image(canvasObject, 100.0f, 100.0f, glm::vec2(100.0f));
        mouse(150.0f, 150.0f);
        frame(1920.0f, 1080.0f);
        press(1);
        frame(1920.0f, 1080.0f);
        // Only the left button presses; the others still send their events.
        EXPECT_EQ(button->getInteraction().state, UIElement::State::Hovered);
        release(1);
        frame(1920.0f, 1080.0f);
        const auto calls = scripting.callsFor(button->getManagedObject());
        EXPECT_EQ(std::count(calls.begin(), calls.end(), UIElement::downEvent), 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), UIElement::upEvent), 1);
    }

    TEST_F(UIElementTest, AMaskAncestorCutsTheHoverableArea)
    {
        makeCanvas();
        GX::GameObject* maskObject = object(canvasObject, glm::vec3(100.0f, 100.0f, 0.0f));
        auto* mask = add<GX::Mask>(maskObject);
        mask->setAnchor(glm::vec2(0.0f));
        maskObject->getTransform()->setPosition(glm::vec3(100.0f, 100.0f, 0.0f));
        mask->setSize(glm::vec2(100.0f));
        mask->setRaycastTarget(false);
        auto* child = image(maskObject, 150.0f, 150.0f, glm::vec2(100.0f));
        // (225, 225) is inside the child, 150 to 250, but past the mask's edge at 100 + 100 = 200;
        // (175, 175) is inside both.
        mouse(225.0f, 225.0f);
        frame(1920.0f, 1080.0f);
        frame(1920.0f, 1080.0f);
        EXPECT_FALSE(child->getInteraction().hovered);
        ASSERT_FALSE(child->getInteraction().clipRects.empty());
        EXPECT_FLOAT_EQ(child->getInteraction().clipRects.back().right, 200.0f);
        mouse(175.0f, 175.0f);
        frame(1920.0f, 1080.0f);
        EXPECT_TRUE(child->getInteraction().hovered);
    }

    TEST_F(UIElementTest, NoEventsOutsideTheGameOrInPreviewButHoverStillFollows)
    {
        makeCanvas();
        auto* element = image(canvasObject, 100.0f, 100.0f, glm::vec2(100.0f));
        engine.isRuntime = false;
        mouse(150.0f, 150.0f);
        frame(1920.0f, 1080.0f);
        EXPECT_TRUE(element->getInteraction().hovered);
        EXPECT_TRUE(scripting.calls.empty());

        engine.isRuntime = true;
        // The frame before left the element hovered, so the fields are put back by hand; otherwise
        // the hover check would pass without onUpdate doing anything. In preview the hover is
        // found again, but the state stays Normal and no script is called.
        element->getInteraction().preview = true;
        element->getInteraction().hovered = false;
        element->getInteraction().state = UIElement::State::Normal;
        element->onUpdate(0.0f);
        EXPECT_TRUE(element->getInteraction().hovered);
        EXPECT_EQ(element->getInteraction().state, UIElement::State::Normal);
        EXPECT_TRUE(scripting.calls.empty());
    }

    TEST_F(UIElementTest, EventDescriptionsAreTheFiveStaticMethods)
    {
        // The other tests compare calls with these constants, so a changed spelling would show
        // just here. Down and up take the button as an int before the position.
        EXPECT_STREQ(UIElement::enterEvent, "UIElement:CallOnMouseEnter(UIElement,Vector2)");
        EXPECT_STREQ(UIElement::exitEvent, "UIElement:CallOnMouseExit(UIElement,Vector2)");
        EXPECT_STREQ(UIElement::moveEvent, "UIElement:CallOnMouseMove(UIElement,Vector2)");
        EXPECT_STREQ(UIElement::downEvent, "UIElement:CallOnMouseDown(UIElement,int,Vector2)");
        EXPECT_STREQ(UIElement::upEvent, "UIElement:CallOnMouseUp(UIElement,int,Vector2)");
    }

    TEST_F(UIElementTest, OrderKeyTruncatesZAndOutOfRangeCountsAsSmallest)
    {
        // 2.9 becomes 2, so 3 + 2 = 5; -1.5 becomes -1, towards zero, so 3 - 1 = 2, where rounding
        // down would give 1.
        EXPECT_EQ(UIElement::orderKey(3, 2.9f), 5);
        EXPECT_EQ(UIElement::orderKey(3, -1.5f), 2);
        // 1e20 does not fit an int, and converting such a float is undefined in C++, so it and NaN
        // count as the smallest int. A huge z therefore sorts to the bottom. The index is still
        // added: the smallest int plus 4.
        EXPECT_EQ(UIElement::orderKey(0, 1e20f), std::numeric_limits<int>::min());
        EXPECT_EQ(UIElement::orderKey(4, std::nanf("")), std::numeric_limits<int>::min() + 4);
    }

    TEST_F(UIElementTest, RendererSortsElementsByKeyAndSkipsDisabledOnes)
    {
        makeCanvas();
        auto* a = image(canvasObject, 0.0f, 0.0f, glm::vec2(10.0f), 5.0f);
        auto* b = image(canvasObject, 0.0f, 0.0f, glm::vec2(10.0f));
        b->setEnabled(false);
        frame(1920.0f, 1080.0f);
        ASSERT_EQ(canvas->elements.size(), 2u);
        // Keys 2 + 0 = 2 and 1 + 5 = 6 put the second image first. The disabled one keeps its
        // place in the sorted list.
        EXPECT_EQ(canvas->elements[0], b);
        EXPECT_EQ(canvas->elements[1], a);
        canvasObject->setEnabled(false);
        const GX::UIRect clip{1, 2, 3, 4};
        // The hand-made clip list is a marker: it has to come through a frame in which the canvas
        // object is disabled.
        a->getInteraction().clipRects = {clip};
        frame(1920.0f, 1080.0f);
        EXPECT_EQ(a->getInteraction().clipRects.size(), 1u);
    }

    TEST_F(UIElementTest, SizeCorrectionEntersTheScaleButNotTheStoredSize)
    {
        makeCanvas();
        canvas->setScreenMatchSide(0.0f);
        // Match side 0 goes by the width: (961 - 1) / 1920 = 0.5. The stored height uses the
        // uncorrected window, 560 / 0.5 = 1120; with the correction it would be 1080.
        frame(961.0f, 560.0f, true, glm::vec2(-1.0f, -20.0f));
        EXPECT_FLOAT_EQ(canvas->scale, 0.5f);
        // Matching the width: the reference width, and the window height over the scale.
        EXPECT_FLOAT_EQ(canvas->getCurrentSize().x, 1920.0f);
        EXPECT_FLOAT_EQ(canvas->getCurrentSize().y, 1120.0f);
        canvas->setMode(GX::Canvas::Mode::MatchScreenSize);
        frame(800.0f, 600.0f);
        EXPECT_FLOAT_EQ(canvas->scale, 0.5f);
        EXPECT_EQ(canvas->getCurrentSize(), glm::vec2(800.0f, 600.0f));
    }

    // The renderer finds the top element once per frame; the outcome is the
    // one of each element testing every candidate itself.
    TEST_F(UIElementTest, TheSharedHitTestAgreesWithTheFullOneOnRandomLayouts)
    {
        // A fixed seed gives the same layouts on each run, so the probe and element named by a
        // failure can be found again.
        GX::Random::seed(31);
        makeCanvas();
        std::vector<GX::Image*> images;
        for (int i = 0; i < 40; ++i)
        {
            // A z of -(i % 4) gives runs of four equal keys.
            const float x = GX::Random::range(0.0f, 300.0f), y = GX::Random::range(0.0f, 300.0f);
            // Images 0 to 3 have object indices 1 to 4 and keys 1 - 0, 2 - 1, 3 - 2 and 4 - 3, all
            // 1; image 4 starts the next run at 5. Ties are where two ways of searching could
            // easily differ.
            auto* e = image(canvasObject, x, y, glm::vec2(GX::Random::range(60.0f, 200.0f)), -float(i % 4));
            e->setRaycastTarget(GX::Random::next() % 3 != 0);
            images.push_back(e);
        }
        for (int probe = 0; probe < 60; ++probe)
        {
            mouse(GX::Random::range(0.0f, 400.0f), GX::Random::range(0.0f, 400.0f));
            // The false leaves the end-of-frame input step to the call at the bottom of the loop,
            // so the second pass sees the same mouse state as the first.
            frame(1920.0f, 1080.0f, false);
            std::vector<bool> shared;
            for (GX::Image* e : images)
                shared.push_back(e->getInteraction().hovered);
            for (GX::UIElement* e : canvas->elements)
            {
                // The shared result is already copied; clearing it makes sure that what is
                // compared below comes from this update.
                e->getInteraction().hovered = false;
                e->onUpdate(0.0f);
            }
            for (std::size_t i = 0; i < images.size(); ++i)
                ASSERT_EQ(images[i]->getInteraction().hovered, shared[i]) << "probe " << probe << " element " << i;
            GX::InputManager::updateEndFrame();
        }
    }
}
