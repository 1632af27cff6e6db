// The spline inspector inside the object inspector: "+" and "Remove" over
// several splines with one step each, the closed flag and point rows, points
// past a shorter spline's end left alone, and saved scenes.
#include <gtest/gtest.h>

#include "Components/Spline.h"
#include "Inspectors/SplineEditor.h"
#include "PanelTestSupport.h"
#include "Windows/Gizmo.h"
#include "Windows/SceneWindow.h"

namespace
{
    using TestSupport::PanelTest;

    // Drives the spline inspector through the callbacks its rows carry, then compares the
    // components, the rows and the undo records. Every helper looks its row up by label on each
    // call, because adding, removing or undoing a point rebuilds the inspector and row pointers
    // kept from before no longer count. settle() lets that rebuild happen, so it belongs between
    // such an edit and the next lookup. Splines are filled before showObjects, and the rows then
    // show the first object's values.
    class SplineInspector : public PanelTest
    {
    protected:
        // Points are written straight into the component, which records no undo step, so steps()
        // later counts only the edits under test.
        GX::Spline* spline(const std::string& name, std::vector<glm::vec3> points)
        {
            GX::GameObject* object = make(name);
            auto* s = add<GX::Spline>(object);
            s->points = std::move(points);
            return s;
        }
        // Null when no inspector is current or the Spline row is absent. The cast is not checked
        // at run time, so it relies on that row hosting a spline editor.
        GX::SplineEditor* editor() const
        {
            auto* host = current() ? row<GX::PropEditorHost>("Spline") : nullptr;
            return host ? static_cast<GX::SplineEditor*>(host->hostedEditor) : nullptr;
        }
        GX::Property* points() const { return hosted("Spline", "Points"); }
        // n counts from zero. A null result means there is no such row, which the tests use to
        // show that a point is gone.
        GX::PropVector3* point(int n) const
        {
            return hosted<GX::PropVector3>("Spline", "Points/Point " + std::to_string(n));
        }
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // with the failure recorded. After settle() the group pointer is stale, so callers fetch
        // rows anew.
        void clickPlus()
        {
            GX::Property* group = points();
            ASSERT_NE(group, nullptr);
            ASSERT_TRUE(group->showButton);
            EXPECT_EQ(group->buttonText, "+");
            group->onButtonClick(group);
            settle();
        }
        // Index 0 passed to the popup handler is "Remove", which the check on popupItems confirms
        // first.
        void removePoint(int n)
        {
            GX::PropVector3* r = point(n);
            ASSERT_NE(r, nullptr);
            ASSERT_EQ(r->popupItems, std::vector<std::string>{"Remove"});
            r->onPopupItem(r, 0);
            settle();
        }
        std::vector<GX::Transform*> selected() const { return GX::currentSceneView->gizmo->selection; }
    };
}

// Splines of two, one and no points cover the three cases in a single click: copy the last of
// several, copy the only one, and have nothing to copy.
TEST_F(SplineInspector, PlusCopiesEachSplinesLastPointAndOneUndoTakesItFromBoth)
{
    GX::Spline* a = spline("A", {{1, 0, 0}, {4, 0, 0}});
    GX::Spline* b = spline("B", {{7, 7, 7}});
    GX::Spline* empty = spline("Empty", {});
    showObjects({a->getGameObject(), b->getGameObject(), empty->getGameObject()});
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->name, "SplineEditor");
    ASSERT_NE(point(1), nullptr);
    EXPECT_EQ(point(1)->value, glm::vec3(4, 0, 0));
    EXPECT_EQ(point(2), nullptr);

    clickPlus();
    EXPECT_EQ(undoName(), "Add spline point");
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(a->points, (std::vector<glm::vec3>{{1, 0, 0}, {4, 0, 0}, {4, 0, 0}}));
    EXPECT_EQ(b->points, (std::vector<glm::vec3>{{7, 7, 7}, {7, 7, 7}}));
    // With no last point to repeat, the new point is the origin.
    EXPECT_EQ(empty->points, (std::vector<glm::vec3>{{0, 0, 0}}));
    ASSERT_NE(point(2), nullptr) << "a new inspector shows the new row";
    EXPECT_EQ(point(2)->value, glm::vec3(4, 0, 0));
    // The selection holds the objects themselves in the order shown, not the handle of the new
    // point.
    EXPECT_EQ(selected(), (std::vector<GX::Transform*>{a->getGameObject()->getTransform(),
                                                        b->getGameObject()->getTransform(),
                                                        empty->getGameObject()->getTransform()}));

    // One undo brings the sizes back to 2, 1 and 0.
    undo();
    settle();
    EXPECT_EQ(a->points.size(), 2u);
    EXPECT_EQ(b->points.size(), 1u);
    EXPECT_TRUE(empty->points.empty());
    EXPECT_EQ(point(2), nullptr);
    redo();
    settle();
    EXPECT_EQ(a->points.back(), glm::vec3(4, 0, 0));
    EXPECT_EQ(empty->points, (std::vector<glm::vec3>{{0, 0, 0}}));
}

// Removing index 1 from three points leaves {0,0,0} and {2,2,2}, so the row once labelled "Point
// 2" becomes "Point 1".
TEST_F(SplineInspector, RemoveShiftsTheLaterRowsDownAndUndoPutsThePointBackInPlace)
{
    GX::Spline* a = spline("A", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}});
    GX::Spline* shorter = spline("Short", {{5, 5, 5}});
    showObjects({a->getGameObject(), shorter->getGameObject()});
    removePoint(1);
    EXPECT_EQ(undoName(), "Remove spline point");
    EXPECT_EQ(a->points, (std::vector<glm::vec3>{{0, 0, 0}, {2, 2, 2}}));
    EXPECT_EQ(shorter->points, (std::vector<glm::vec3>{{5, 5, 5}})) << "no point 1 there";
    const GX::UndoData* u = GX::Undo::records.back();
    EXPECT_EQ(u->vec3Data[0].size(), 1u) << "only the spline that had the point";
    // The removed index is the same for the whole step, so it is stored once under a null key
    // instead of per spline.
    EXPECT_EQ(u->intData[0].at(nullptr), 1);
    ASSERT_NE(point(1), nullptr);
    EXPECT_EQ(point(1)->value, glm::vec3(2, 2, 2)) << "the former point 2";
    EXPECT_EQ(point(2), nullptr);

    undo();
    settle();
    EXPECT_EQ(a->points, (std::vector<glm::vec3>{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}));
    EXPECT_EQ(point(1)->value, glm::vec3(1, 1, 1));
    redo();
    settle();
    EXPECT_EQ(a->points.size(), 2u);

    // Point 1 of the first spline only; with none having the point no step is made.
    showObjects({shorter->getGameObject()});
    const std::size_t before = steps();
    // There is no row for point 3, so removePoint() would stop at its null check; the handler is
    // called directly. The only spline shown has one point, so the index is past its end.
    editor()->onPointPopup(3, 0);
    settle();
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(shorter->points.size(), 1u);
}

// Lengths of 3, 2 and 1 make point 0 common to all splines and point 2 private to the first.
TEST_F(SplineInspector, ClosedAndPointEditsGoToEverySplineThatHasThePoint)
{
    GX::Spline* a = spline("A", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    GX::Spline* b = spline("B", {{9, 9, 9}, {8, 8, 8}});
    GX::Spline* c = spline("C", {{3, 3, 3}});
    // One flag differs beforehand, so undo has to restore false, true, false; a single shared old
    // value would fail.
    b->closed = true;
    showObjects({a->getGameObject(), b->getGameObject(), c->getGameObject()});

    auto* closed = hosted<GX::PropBool>("Spline", "Closed");
    ASSERT_NE(closed, nullptr);
    EXPECT_FALSE(closed->value);
    closed->onChange(closed, true);
    EXPECT_EQ(undoName(), "Change spline closed");
    EXPECT_TRUE(a->closed && b->closed && c->closed);
    undo();
    settle();
    EXPECT_FALSE(a->closed);
    EXPECT_TRUE(b->closed) << "its own flag back";
    EXPECT_FALSE(c->closed);
    EXPECT_EQ(selected().size(), 3u) << "undo selects the spline objects";
    redo();
    settle();
    EXPECT_TRUE(c->closed);

    // Point 0 goes to all three.
    point(0)->onChange(point(0), glm::vec3(-1, 2, -3));
    EXPECT_EQ(undoName(), "Change spline point");
    for (GX::Spline* s : {a, b, c})
        EXPECT_EQ(s->points[0], glm::vec3(-1, 2, -3));
    // Point 2 exists only in the first: the shorter ones are untouched and out of the record.
    settle();
    point(2)->onChange(point(2), glm::vec3(6, 6, 6));
    EXPECT_EQ(a->points[2], glm::vec3(6, 6, 6));
    EXPECT_EQ(b->points.size(), 2u);
    EXPECT_EQ(c->points.size(), 1u);
    // One entry means that only the first spline was recorded, so undo cannot write a point 2 into
    // the shorter ones.
    EXPECT_EQ(GX::Undo::records.back()->vec3Data[1].size(), 1u);
    // The steps come back in reverse: this undo restores point 2 of the first spline, the next one
    // restores point 0 of all three.
    undo();
    settle();
    EXPECT_EQ(a->points[2], glm::vec3(2, 0, 0));
    undo();
    settle();
    EXPECT_EQ(b->points[0], glm::vec3(9, 9, 9));
    EXPECT_EQ(c->points[0], glm::vec3(3, 3, 3));
    EXPECT_EQ(point(0)->value, glm::vec3(0, 0, 0)) << "rows refreshed";
    // Both point edits are applied again before saving. The closed edit was not undone since its
    // redo, so the saved spline is closed too.
    redo();
    redo();
    settle();

    // Saved and opened again.
    window->inspectorWindow->editor.reset();
    ASSERT_TRUE(window->saveScene("Scenes/Splines.scene"));
    window->openScene("Scenes/Splines.scene");
    GX::Spline* reopened = nullptr;
    // The object is found by name in the opened scene, since the earlier pointers belong to the
    // scene from before.
    for (GX::GameObject* object : GX::Engine::getSingleton()->getGameObjects())
        if (object->getName() == "A")
            reopened = dynamic_cast<GX::Spline*>(object->getComponent("Spline"));
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(reopened->closed);
    EXPECT_EQ(reopened->points, (std::vector<glm::vec3>{{-1, 2, -3}, {1, 0, 0}, {6, 6, 6}}));
}

TEST_F(SplineInspector, UndoOfPlusWithAHandleSelectedLeavesNoDeletedHandleInAnySelection)
{
    GX::Spline* a = spline("A", {{1, 0, 0}, {4, 0, 0}});
    GX::GameObject* other = make("Other");
    showObjects({a->getGameObject()});
    clickPlus();
    ASSERT_NE(editor(), nullptr);
    // handles is keyed by spline, then by point index. The spline had two points, so index 2 is
    // the one "+" just added.
    GX::Transform* handle = editor()->handles.at(a).at(2);
    GX::Gizmo* gizmo = GX::currentSceneView->gizmo;
    // The handle is selected together with a lasting object, so the test can tell dropping the
    // handle from clearing the whole selection.
    gizmo->selectObjects({handle, other->getTransform()}, nullptr, false);

    undo();  // the inspector is rebuilt after the frame: its handles go with it
    settle();
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(a->points.size(), 2u);
    // The handle went away with its inspector, so it is only compared by address and must not be
    // dereferenced.
    EXPECT_EQ(std::count(gizmo->selection.begin(), gizmo->selection.end(), handle), 0);
    EXPECT_EQ(gizmo->selection, std::vector<GX::Transform*>{other->getTransform()});

    // A mixed selection while the panel switches: the handle is gone from it too.
    GX::Transform* next = editor()->handles.at(a).at(0);
    gizmo->selectObjects({next}, nullptr, false);
    window->inspectorWindow->showObjects({other});
    settle();
    EXPECT_TRUE(gizmo->selection.empty());
    // The pivot is worked out once more with nothing selected, which must not reach the deleted
    // handle.
    gizmo->updatePivot();
}
