// The canvas inspector: the mode decides the match-side row in the frame of
// the change, a new reference size reaches every stored size and one undo
// gives each canvas and each stored size its own former value.

#include <gtest/gtest.h>

#include "Inspectors/CanvasEditor.h"
#include "InspectorTestSupport.h"
#include "UI/Canvas.h"

namespace
{
    // Edits canvases through their inspector and checks the rows, the canvases' own values and the
    // sizes they store per view. The first canvas listed decides which rows appear, and a change
    // of mode alters them at once, also when undo makes the change. A new reference size is
    // written to each inspected canvas and over each of its stored sizes, so undo has to bring
    // back many separate values from one step.
    class CanvasInspector : public TestSupport::InspectorTest
    {
    protected:
        GX::CanvasEditor* showCanvases(const std::vector<GX::Canvas*>& list) { return inspect<GX::CanvasEditor>(list); }
    };
}

TEST_F(CanvasInspector, TheModeDecidesTheMatchSideRowAndTheValueWaitsWhileHidden)
{
    GX::Canvas* canvas = withComponent<GX::Canvas>("Canvas");
    // The value differs from what a rebuilt row might show by default, so finding 0.25 later
    // proves that it stayed in the canvas while the row was hidden.
    canvas->setScreenMatchSide(0.25f);
    showCanvases({canvas});
    EXPECT_EQ(current()->name, "CanvasEditor");
    EXPECT_EQ(labels(), (std::vector<std::string>{"Mode", "Reference screen size", "Screen match side"}));

    // Item 1 is MatchScreenSize, which has no use for a match side; item 0 is the mode that shows
    // the row.
    pick(row<GX::PropComboBox>("Mode"), 1);
    EXPECT_EQ(canvas->getMode(), GX::Canvas::Mode::MatchScreenSize);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Mode", "Reference screen size"}));
    pick(row<GX::PropComboBox>("Mode"), 0);
    ASSERT_NE(row<GX::PropFloat>("Screen match side"), nullptr);
    EXPECT_FLOAT_EQ(row<GX::PropFloat>("Screen match side")->value, 0.25f);

    // This takes back only the second pick, so the canvas returns to MatchScreenSize and the row
    // goes away again.
    undo();
    EXPECT_EQ(row("Screen match side"), nullptr) << "the restored mode's rows";
}

TEST_F(CanvasInspector, TheFirstCanvasInMatchModeHidesTheMatchSide)
{
    GX::Canvas* match = withComponent<GX::Canvas>("Match");
    GX::Canvas* scale = withComponent<GX::Canvas>("Scale");
    // The second canvas keeps its default mode, which would show the row, so its absence comes
    // from the first canvas alone.
    match->setMode(GX::Canvas::Mode::MatchScreenSize);
    showCanvases({match, scale});
    EXPECT_EQ(row("Screen match side"), nullptr);
}

TEST_F(CanvasInspector, UndoingANewReferenceSizeRestoresEachCanvasAndEachStoredSize)
{
    GX::Canvas* first = withComponent<GX::Canvas>("First");
    GX::Canvas* second = withComponent<GX::Canvas>("Second");
    // The two integers only lend their addresses as keys for the map of sizes; their values are
    // not used.
    int viewA = 0, viewB = 0;
    first->setRefScreenSize({800.0f, 600.0f});
    // viewB's size differs from the canvas's reference size on purpose. Without such an entry, an
    // undo that merely copied the old reference size into every view would pass unnoticed.
    first->sizePerView = {{&viewA, {800.0f, 600.0f}}, {&viewB, {640.0f, 480.0f}}};
    second->setRefScreenSize({1280.0f, 720.0f});
    second->sizePerView = {{&viewA, {1000.0f, 500.0f}}};
    showCanvases({first, second});

    auto* size = row<GX::PropVector2>("Reference screen size");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->value, glm::vec2(800.0f, 600.0f));
    size->onChange(size, glm::vec2(1920.0f, 1080.0f));
    EXPECT_EQ(undoName(), "Change canvas ref screen size");
    for (GX::Canvas* canvas : {first, second})
    {
        EXPECT_EQ(canvas->getRefScreenSize(), glm::vec2(1920.0f, 1080.0f));
        for (const auto& [view, stored] : canvas->sizePerView)
            EXPECT_EQ(stored, glm::vec2(1920.0f, 1080.0f));
    }

    // One step holds a former value for each canvas and for each view: viewA returns to 800 x 600
    // in the first canvas but to 1000 x 500 in the second, although both use the same key.
    undo();
    EXPECT_EQ(first->getRefScreenSize(), glm::vec2(800.0f, 600.0f));
    EXPECT_EQ(second->getRefScreenSize(), glm::vec2(1280.0f, 720.0f));
    EXPECT_EQ(first->sizePerView.at(&viewA), glm::vec2(800.0f, 600.0f));
    EXPECT_EQ(first->sizePerView.at(&viewB), glm::vec2(640.0f, 480.0f)) << "a size that differed keeps its own";
    EXPECT_EQ(second->sizePerView.at(&viewA), glm::vec2(1000.0f, 500.0f));

    // Redo must reach the stored sizes too, not just the reference size.
    redo();
    EXPECT_EQ(first->sizePerView.at(&viewB), glm::vec2(1920.0f, 1080.0f));
    EXPECT_EQ(second->getRefScreenSize(), glm::vec2(1920.0f, 1080.0f));
}

TEST_F(CanvasInspector, AReferenceSizeEditSurvivesSavingAndReopening)
{
    GX::Canvas* canvas = withComponent<GX::Canvas>("HUD");
    showCanvases({canvas});
    auto* size = row<GX::PropVector2>("Reference screen size");
    size->onChange(size, glm::vec2(1024.0f, 768.0f));
    GX::Canvas* reopened = saveAndReopen<GX::Canvas>("HUD", "Canvas");
    // The assertion ends the test here if the canvas is not found, before the pointer is used.
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->getRefScreenSize(), glm::vec2(1024.0f, 768.0f));
}
