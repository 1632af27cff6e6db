// The rows every UI element inspector shares, hosted by the object inspector:
// anchor and size changes against the element's rectangle and children, the
// fit to the nearest UI ancestor with its undo and redo, the mask's rows, the
// object inspector's Size and Anchor rows following, and saved scenes.
#include <gtest/gtest.h>

#include <functional>

#include "Inspectors/UIElementEditor.h"
#include "UI/Canvas.h"
#include "UI/Image.h"
#include "UiInspectorSupport.h"

namespace
{
    // Checks how edits to the shared UI rows act on rectangles, world positions and children, with
    // masks as the sample element. A test builds masks with known size, anchor and position, shows
    // their objects, then calls a row's callback, types into it or clicks the fit button. Results
    // are read from the element and its transform, then again after undo and redo. The expected
    // rectangles follow from one rule: an edge lies at the position less anchor times size, and
    // the opposite edge one size further on.
    class UIElementInspector : public TestSupport::UiInspectorTest
    {
    protected:
        // A new object with a mask of that size and anchor at that world position.
        GX::Mask* mask(const std::string& name, glm::vec2 size, glm::vec2 anchor, glm::vec3 position,
                       GX::GameObject* parent = nullptr)
        {
            GX::GameObject* object = make(name, parent);
            object->getTransform()->setPosition(position, true);
            auto* m = add<GX::Mask>(object);
            m->setSize(size);
            m->setAnchor(anchor);
            // Set a second time so that the given world position holds at the end, whatever
            // setting the size and the anchor did to it.
            object->getTransform()->setPosition(position, true);
            return m;
        }
        GX::UIElementEditor* shown() const
        {
            // Needs a shown object with a UI element: the object editor is dereferenced and the
            // cast is unchecked.
            return static_cast<GX::UIElementEditor*>(objectEditor()->uiElementEditor);
        }
        template <class R = GX::Property>
        R* maskRow(const std::string& label) const { return hosted<R>("Mask", label); }

        // The hosted "Fit parent" button (its row has no label).
        GX::PropButton* fitButton() const
        {
            // The button has no label to search for, so it is recognised by its type and its text;
            // nullptr when the element has no such button.
            for (GX::Property* row : shown()->properties)
                if (auto* button = dynamic_cast<GX::PropButton*>(row); button && button->text == "Fit parent")
                    return button;
            return nullptr;
        }
        // Returns void because ASSERT_NE needs that. A failed assert leaves only this helper, and
        // the calling test goes on.
        void clickFit()
        {
            GX::PropButton* button = fitButton();
            ASSERT_NE(button, nullptr);
            ui->advanceTime(1.0f, draw());
            ui->click(valueColumn(button), draw());
            frame();
        }
        static glm::vec3 at(const GX::UIElement* e) { return e->getTransform()->getPosition(); }
        static void expectRect(const GX::UIRect& r, float left, float top, float right, float bottom)
        {
            EXPECT_FLOAT_EQ(r.left, left);
            EXPECT_FLOAT_EQ(r.top, top);
            EXPECT_FLOAT_EQ(r.right, right);
            EXPECT_FLOAT_EQ(r.bottom, bottom);
        }
    };
}

TEST_F(UIElementInspector, AnAnchorChangeMovesTheElementNotItsRectangleOrChildrenAndUndoMovesBack)
{
    // With the anchor at (0, 0) the position is the top left corner, so the rectangle runs from
    // (10, 20) to (110, 70).
    GX::Mask* panel = mask("Panel", {100.0f, 50.0f}, {0.0f, 0.0f}, {10.0f, 20.0f, 3.0f});
    GX::GameObject* child = make("Child", panel->getGameObject());
    child->getTransform()->setPosition(glm::vec3(30.0f, 40.0f, 5.0f), true);
    showObjects({panel->getGameObject()});
    GX::PropVector2* anchor = maskRow<GX::PropVector2>("Anchor");
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor, shown()->anchorProperty);

    // The position moves by size times the anchor change: (100, 50) * 0.5 = (50, 25), from (10,
    // 20) to (60, 45). The rectangle stays, since 60 - 0.5 * 100 is still 10. The child has to be
    // held at its world position while its parent moves.
    anchor->onChange(anchor, glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(undoName(), "Change UI element anchor");
    EXPECT_EQ(panel->getAnchor(), glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(at(panel), glm::vec3(60.0f, 45.0f, 0.0f)) << "moved by (50, 25), z 0";
    EXPECT_EQ(child->getTransform()->getPosition(), glm::vec3(30.0f, 40.0f, 0.0f)) << "the child stays, z 0";
    expectRect(panel->getRect(), 10.0f, 20.0f, 110.0f, 70.0f);

    undo();
    EXPECT_EQ(panel->getAnchor(), glm::vec2(0.0f, 0.0f));
    // Undo brings x and y back, but z stays at 0 and does not return to the 3 the panel was made
    // with.
    EXPECT_EQ(at(panel), glm::vec3(10.0f, 20.0f, 0.0f));
    EXPECT_EQ(child->getTransform()->getPosition(), glm::vec3(30.0f, 40.0f, 0.0f));
    EXPECT_EQ(maskRow<GX::PropVector2>("Anchor")->value, glm::vec2(0.0f, 0.0f)) << "undo refreshes the rows";
    redo();
    EXPECT_EQ(at(panel), glm::vec3(60.0f, 45.0f, 0.0f));

    // Fetched again, because the undo and redo above refresh the rows and the earlier pointer is
    // not relied on.
    anchor = maskRow<GX::PropVector2>("Anchor");
    anchor->onChange(anchor, glm::vec2(NAN, 0.0f));
    EXPECT_EQ(panel->getAnchor(), glm::vec2(0.5f, 0.5f)) << "a non-finite anchor is ignored";
    EXPECT_EQ(at(panel), glm::vec3(60.0f, 45.0f, 0.0f));
}

TEST_F(UIElementInspector, ASizeGrowsAroundTheAnchorOfEveryElementInOneStepAndUndoGivesEachItsOwn)
{
    // The two masks differ in anchor and in width, so the test can tell growth around the centre
    // from growth out of a corner, and one old size from the other.
    GX::Mask* centred = mask("Centred", {20.0f, 10.0f}, {0.5f, 0.5f}, {100.0f, 100.0f, 0.0f});
    GX::Mask* corner = mask("Corner", {60.0f, 10.0f}, {0.0f, 0.0f}, {200.0f, 50.0f, 0.0f});
    showObjects({centred->getGameObject(), corner->getGameObject()});
    GX::PropVector2* size = maskRow<GX::PropVector2>("Size");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->value, glm::vec2(20.0f, 10.0f)) << "the first element's size";

    // Typing changes x alone, but the whole vector (40, 10) is applied to both masks. This is the
    // first of the two steps; the callback below makes the second.
    typeInto(size, "40", 30.0f);
    ASSERT_EQ(centred->getSize().x, 40.0f) << "typed into the X field";
    size = maskRow<GX::PropVector2>("Size");
    size->onChange(size, glm::vec2(40.0f, 30.0f));
    EXPECT_EQ(steps(), 2u);
    EXPECT_EQ(undoName(), "Change UI element size");
    // The centred mask grows both ways from (100, 100): 100 - 20 = 80 to 120 across and 100 - 15 =
    // 85 to 115 down. The corner mask keeps its left and top and grows to the right and down.
    expectRect(centred->getRect(), 80.0f, 85.0f, 120.0f, 115.0f);
    expectRect(corner->getRect(), 200.0f, 50.0f, 240.0f, 80.0f);
    EXPECT_EQ(at(centred), glm::vec3(100.0f, 100.0f, 0.0f)) << "the position stays";

    undo();
    undo();
    EXPECT_EQ(centred->getSize(), glm::vec2(20.0f, 10.0f));
    EXPECT_EQ(corner->getSize(), glm::vec2(60.0f, 10.0f)) << "each element its own old size";
    redo();
    redo();
    EXPECT_EQ(corner->getSize(), glm::vec2(40.0f, 30.0f));

    size = maskRow<GX::PropVector2>("Size");
    size->onChange(size, glm::vec2(-5.0f, 30.0f));
    EXPECT_EQ(corner->getSize(), glm::vec2(40.0f, 30.0f)) << "a negative size is ignored";
    // The element refuses the size, yet a step is recorded: index 1 holds the new values. The
    // map's key is the base class pointer, hence the cast.
    EXPECT_EQ(GX::Undo::records.back()->vec2Data[1].at(static_cast<GX::Component*>(corner)), glm::vec2(-5.0f, 30.0f))
        << "the record keeps what was entered";
}

TEST_F(UIElementInspector, FitParentUsesTheNearestUiAncestorOfEachElementAndRedoFitsItsSizeThen)
{
    // Centred on (400, 300), so it spans 250 to 550 and 200 to 400. The local name hides the
    // fixture's frame() within this test.
    GX::Mask* frame = mask("Frame", {300.0f, 200.0f}, {0.5f, 0.5f}, {400.0f, 300.0f, 0.0f});
    // Has no UI element of its own, so the search for A's ancestor must pass over it to reach the
    // frame.
    GX::GameObject* group = make("Group", frame->getGameObject());
    GX::Mask* a = mask("A", {10.0f, 10.0f}, {0.0f, 0.0f}, {1.0f, 2.0f, 4.0f}, group);
    GX::Mask* other = mask("Other", {50.0f, 60.0f}, {0.0f, 0.0f}, {5.0f, 6.0f, 0.0f});
    GX::Mask* b = mask("B", {10.0f, 10.0f}, {1.0f, 1.0f}, {7.0f, 8.0f, 0.0f}, other->getGameObject());
    GX::GameObject* leaf = make("Leaf", a->getGameObject());
    leaf->getTransform()->setPosition(glm::vec3(3.0f, 3.0f, 0.0f), true);
    showObjects({a->getGameObject(), b->getGameObject()});

    clickFit();
    EXPECT_EQ(undoName(), "Fit UI element size");
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(a->getSize(), glm::vec2(300.0f, 200.0f)) << "the UI ancestor two levels up";
    // A's anchor is (0, 0), so filling the frame puts A at the frame's top left corner, (250,
    // 200).
    expectRect(a->getRect(), 250.0f, 200.0f, 550.0f, 400.0f);
    EXPECT_EQ(at(a).z, 0.0f);
    // The leaf keeps its offset from A, (3, 3, 0) - (1, 2, 4) = (2, 1, -4). A moves to (250, 200,
    // 0), so the leaf ends at (252, 201, -4).
    EXPECT_EQ(leaf->getTransform()->getPosition(), glm::vec3(252.0f, 201.0f, -4.0f)) << "children follow";
    EXPECT_EQ(b->getSize(), glm::vec2(50.0f, 60.0f)) << "its own parent";
    // The parent's corner is at (5, 6) and its size is 50 x 60, so the edges are 55 and 66. With
    // its anchor at (1, 1), B sits at that far corner.
    expectRect(b->getRect(), 5.0f, 6.0f, 55.0f, 66.0f);

    undo();
    EXPECT_EQ(a->getSize(), glm::vec2(10.0f, 10.0f));
    EXPECT_EQ(at(a), glm::vec3(1.0f, 2.0f, 4.0f)) << "the recorded world position, z too";
    EXPECT_EQ(b->getSize(), glm::vec2(10.0f, 10.0f));
    EXPECT_EQ(at(b), glm::vec3(7.0f, 8.0f, 0.0f));

    // The frame shrinks around its centre (400, 300) to 350 to 450 and 260 to 340. Redo must work
    // out the fit again from this, since a size stored by the first click would still be 300 x
    // 200.
    frame->setSize(glm::vec2(100.0f, 80.0f));
    redo();
    EXPECT_EQ(a->getSize(), glm::vec2(100.0f, 80.0f)) << "the parent's size at the redo";
    expectRect(a->getRect(), 350.0f, 260.0f, 450.0f, 340.0f);
}

TEST_F(UIElementInspector, FitParentUnderACanvasChangesNothingButIsAStep)
{
    GX::GameObject* root = make("Root");
    add<GX::Canvas>(root);
    // The parent carries a canvas and no UI element, so there is nothing to fit to. Even z stays
    // at 2, where a fit that takes effect sets it to 0.
    GX::Mask* direct = mask("Direct", {10.0f, 20.0f}, {0.5f, 0.5f}, {30.0f, 40.0f, 2.0f}, root);
    showObjects({direct->getGameObject()});
    clickFit();
    EXPECT_EQ(undoName(), "Fit UI element size");
    EXPECT_EQ(direct->getSize(), glm::vec2(10.0f, 20.0f));
    EXPECT_EQ(at(direct), glm::vec3(30.0f, 40.0f, 2.0f));
    // The recorded step must also run both ways without moving the element.
    undo();
    redo();
    EXPECT_EQ(at(direct), glm::vec3(30.0f, 40.0f, 2.0f));
}

TEST_F(UIElementInspector, TheMaskHasEveryCommonRowButColor)
{
    GX::Mask* m = mask("Mask", {10.0f, 10.0f}, {0.5f, 0.5f}, {});
    showObjects({m->getGameObject()});
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->name, "MaskEditor");
    std::vector<std::string> visible;
    for (GX::Property* row : shown()->properties)
        if (row->visible)
            visible.push_back(row->name);
    // The empty name is the fit button's row. The comparison covers the order of the rows as well
    // as their presence.
    EXPECT_EQ(visible, (std::vector<std::string>{"Size", "", "Anchor", "Horizontal alignment", "Vertical alignment",
                                                 "Raycast target"}));
    ASSERT_NE(shown()->colorProperty, nullptr);
    // The colour row exists but is hidden, so code that reaches it through colorProperty still
    // finds a row.
    EXPECT_FALSE(shown()->colorProperty->visible);

    // The plain editor on the same mask shows the colour row, so hiding it is the work of the
    // mask's own editor. Seven rows are the six visible above plus Color.
    auto* base = new GX::UIElementEditor();
    base->init({m});
    EXPECT_EQ(base->name, "UIElementEditor");
    ASSERT_NE(base->colorProperty, nullptr);
    EXPECT_TRUE(base->colorProperty->visible);
    EXPECT_EQ(base->properties.size(), 7u);
    // This editor was never handed to the window, so the test deletes it itself.
    delete base;
}

TEST_F(UIElementInspector, SizeAnchorAndAlignmentsRefreshTheSizeAndAnchorRowsColorAndRaycastTargetDoNot)
{
    struct Case
    {
        const char* what;
        std::function<void(GX::UIElementEditor*)> edit;
        bool refreshes;
        // The row the edit does not write itself, where the refresh shows.
        bool checkAnchor;
    };
    const std::vector<Case> cases = {
        {"size", [](GX::UIElementEditor* e) { e->onChangeSize(nullptr, {12.0f, 13.0f}); }, true, true},
        {"anchor", [](GX::UIElementEditor* e) { e->onChangeAnchor(nullptr, {1.0f, 0.0f}); }, true, false},
        {"horizontal", [](GX::UIElementEditor* e) { e->onChangeHAlign(nullptr, 3); }, true, false},
        {"vertical", [](GX::UIElementEditor* e) { e->onChangeVAlign(nullptr, 0); }, true, false},
        {"color", [](GX::UIElementEditor* e) { e->onChangeColor(nullptr, GX::Color(1, 0, 0, 1)); }, false, false},
        {"raycast", [](GX::UIElementEditor* e) { e->onChangeRaycastTarget(nullptr, false); }, false, false},
    };
    for (const Case& c : cases)
    {
        // A new mask for each case, so the rows start from 10 x 10 and (0.5, 0.5) and no refresh
        // from an earlier case carries over.
        GX::Mask* m = mask(std::string("M_") + c.what, {10.0f, 10.0f}, {0.5f, 0.5f}, {});
        showObjects({m->getGameObject()});
        m->setSize({77.0f, 88.0f});  // moved by other means: the rows are stale
        m->setAnchor({0.25f, 0.75f});
        // The handlers get nullptr in place of a row, so a new value in a row can come only from
        // the refresh.
        c.edit(shown());
        // A size edit overwrites the 77 x 88, so its refresh is looked for in the anchor row. In
        // the other cases the size row shows 77 x 88 exactly when a refresh is due; for color and
        // raycast it must still hold the old size.
        if (c.checkAnchor)
            EXPECT_EQ(shown()->anchorProperty->value, glm::vec2(0.25f, 0.75f)) << c.what;
        else
            EXPECT_EQ(shown()->sizeProperty->value == glm::vec2(77.0f, 88.0f), c.refreshes) << c.what;
    }
}

TEST_F(UIElementInspector, EveryCommonEditSurvivesUndoRedoAndASavedScene)
{
    struct Case
    {
        const char* label;
        std::function<void(GX::Property*)> edit;
        std::function<bool(const GX::Mask&)> isNew;
    };
    // Each value differs from the mask's starting one, so an edit that did nothing would fail. The
    // casts are unchecked, so a label and its row type must match. Color is edited although its
    // row is hidden for a mask. Its components are exact binary fractions, which lets == hold
    // after saving and loading.
    const std::vector<Case> cases = {
        {"Size", [](GX::Property* r) { static_cast<GX::PropVector2*>(r)->onChange(r, {31.0f, 17.0f}); },
         [](const GX::Mask& m) { return m.getSize() == glm::vec2(31.0f, 17.0f); }},
        {"Anchor", [](GX::Property* r) { static_cast<GX::PropVector2*>(r)->onChange(r, {0.0f, 1.0f}); },
         [](const GX::Mask& m) { return m.getAnchor() == glm::vec2(0.0f, 1.0f); }},
        {"Horizontal alignment", [](GX::Property* r) { static_cast<GX::PropComboBox*>(r)->onChange(r, 2); },
         [](const GX::Mask& m) { return m.getHorizontalAlignment() == GX::UIElement::HorizontalAlignment::Right; }},
        {"Vertical alignment", [](GX::Property* r) { static_cast<GX::PropComboBox*>(r)->onChange(r, 3); },
         [](const GX::Mask& m) { return m.getVerticalAlignment() == GX::UIElement::VerticalAlignment::Stretch; }},
        {"Raycast target", [](GX::Property* r) { static_cast<GX::PropBool*>(r)->onChange(r, false); },
         [](const GX::Mask& m) { return !m.getRaycastTarget(); }},
        {"Color", [](GX::Property* r) { static_cast<GX::PropColorPicker*>(r)->onChange(r, GX::Color(0.25f, 0.5f, 0.75f, 0.125f)); },
         [](const GX::Mask& m) { return m.getColor() == glm::vec4(0.25f, 0.5f, 0.75f, 0.125f); }},
    };
    // The row is looked up inside the lambda, when the helper runs the edit and not while its
    // arguments are put together. isNew takes the mask as a parameter, so it can also judge an
    // object loaded from the scene.
    for (const Case& c : cases)
        expectEditSurvives<GX::Mask>(c.label, mask(std::string("Saved ") + c.label, {10.0f, 10.0f}, {0.5f, 0.5f},
                                                    {5.0f, 5.0f, 0.0f}),
                                     "Mask", [&] { c.edit(maskRow(c.label)); }, c.isNew);
}
