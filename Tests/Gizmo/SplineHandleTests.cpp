// The spline inspector's scene side in camera passes on the recording back
// end: the curve and point icons it draws, icons picked and dragged through
// the scene view's gizmo as one step, handles following the object, and the
// handles and callbacks gone with the inspector.
#include "GizmoEditorSupport.h"

#include <algorithm>

#include <gfx/Recording.h>

#include "Components/Spline.h"
#include "EmptyProgram.h"
#include "Inspectors/SplineEditor.h"
#include "Renderer/CameraPipeline.h"
#include "Renderer/Primitives.h"
#include "Renderer/Renderer.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"
#include "Windows/SceneWindow.h"

using namespace gizmoeditor;
using GX::Transform;

namespace
{
    // Fixture for the tests below. It joins the base fixture's gizmo to a scene view, gives the
    // spline drawing a program of its own so its draws can be told from the rest of the pass, and
    // keeps one inspector at a time in `editor`.
    class SplineHandles : public GizmoPassTest
    {
    protected:
        std::unique_ptr<GX::SceneWindow> view;
        gfx::ProgramHandle billboard;
        gfx::ProgramHandle savedBillboard;
        // Counts calls of the showObjectInspector service, so a test can tell that picking a
        // handle did not ask for another inspector.
        int inspectorSwitches = 0;

        void SetUp() override
        {
            GizmoPassTest::SetUp();
            GX::Undo::clearUndo();
            // The test's gizmo is the scene view's, which is the current one.
            view = std::make_unique<GX::SceneWindow>("Scene", -1, false);
            // The view's own gizmo is deleted before its pointer is overwritten. From here view
            // and fixture share one gizmo, which is why TearDown nulls the pointer before it
            // destroys the view.
            delete view->gizmo;
            view->gizmo = gizmo;
            GX::mainSceneView = GX::currentSceneView = view.get();
            // The gizmo put into the view is wired by hand: selection changes and the start and
            // end of a drag are forwarded to the view's handlers.
            gizmo->onSelectionChanged = [this](std::vector<Transform*>& selection, std::vector<Transform*>& previous,
                                               void* sender) { view->onSelectionChanged(selection, previous, sender); };
            gizmo->addManipulateStartCallback([this](std::vector<Transform*>& t) { view->onGizmoStartManipulate(t); });
            gizmo->addManipulateEndCallback([this](std::vector<Transform*>& t) { view->onGizmoEndManipulate(t); });
            GX::SceneWindowServices::showObjectInspector = [this](const std::vector<GX::GameObject*>&) {
                ++inspectorSwitches;
            };
            // The uniforms are global, so they are created only while the Color handle is not
            // valid yet; later tests reuse them.
            if (!gfx::isValid(GX::Renderer::uniform(GX::BuiltinUniform::Color)))
                GX::Renderer::createUniforms();
            // The global billboard program is saved for TearDown and replaced by an empty one. It
            // declares u_color so that recorded draws carry their color, and render() filters on
            // its index.
            savedBillboard = GX::Renderer::programs.billboard;
            billboard = testsupport::createEmptyProgram({{"u_color", gfx::UniformKind::Vec4, 1, 0}});
            GX::Renderer::programs.billboard = billboard;
        }

        void TearDown() override
        {
            // The inspector goes first, while the view, the gizmo and the renderer entries it
            // registered with still exist. The saved program is put back before the test's one is
            // destroyed, so the global does not name a destroyed program.
            editor.reset();
            GX::Renderer::programs.billboard = savedBillboard;
            gfx::destroy(billboard);
            view->gizmo = nullptr;  // the fixture's own
            view.reset();
            GX::mainSceneView = GX::currentSceneView = nullptr;
            GX::SceneWindowServices::reset();
            GX::Undo::clearUndo();
            GX::MainWindow::clearDeferredActions();
            GizmoPassTest::TearDown();
        }

        // Adds an object at a world position with a spline on it. The points are local to the
        // object: point {2, 1, 0} on an object at {0, 0, 30} has its handle at (2, 1, 30).
        GX::Spline* spline(glm::vec3 position, std::vector<glm::vec3> points)
        {
            GX::GameObject* object = engine.createGameObject();
            object->getTransform()->setPosition(position);
            auto* s = new GX::Spline();
            object->addComponent(s);
            s->points = std::move(points);
            return s;
        }
        // Replaces the inspector. The assignment destroys the previous one before init() runs on
        // the new one, so handles fetched earlier must be fetched again through handle().
        GX::SplineEditor* inspect(const std::vector<GX::Spline*>& list)
        {
            editor = std::make_unique<GX::SplineEditor>();
            editor->init(std::vector<GX::Component*>(list.begin(), list.end()));
            return editor.get();
        }
        // Both lookups use at(), so an unknown spline or a point without a handle throws instead
        // of reading out of range.
        Transform* handle(GX::Spline* s, std::size_t n) { return editor->handles.at(s).at(n); }

        // The scene view's frame with the inspector drawn beside the gizmo (its per-frame update).
        std::function<void()> withInspector()
        {
            // The lambda reads `editor` when it runs, not when it is made, so one callback follows
            // a replaced inspector and also works after it was reset.
            return [this] {
                sceneView()();
                if (editor)
                    editor->update();
            };
        }
        // One camera pass and its frame on the recording back end; the draws of the spline program.
        std::vector<gfx::recording::RecordedDraw> render()
        {
            // gfx::frame() has to follow the pass: it completes the frame that lastFrame() then
            // returns. Curve segments and icons share the program and are kept in draw order.
            GX::CameraPipeline::renderFrame(camera, 0);
            gfx::frame();
            std::vector<gfx::recording::RecordedDraw> ours;
            for (const auto& draw : gfx::recording::lastFrame().draws)
                if (draw.program.idx == billboard.idx)
                    ours.push_back(draw);
            return ours;
        }
        static glm::vec4 color(const gfx::recording::RecordedDraw& draw)
        {
            // A draw without a full u_color gives -1 in all four components, which equals none of
            // the expected colors, so the comparison fails rather than reading missing data.
            const auto it = draw.uniforms.find("u_color");
            return it == draw.uniforms.end() || it->second.size() < 4
                       ? glm::vec4(-1.0f)
                       : glm::vec4(it->second[0], it->second[1], it->second[2], it->second[3]);
        }
        // Tells the two kinds of draw apart by vertex count: 2 for a curve segment, 6 for an
        // icon's two triangles. The order is kept, so element n is the nth such draw.
        static std::vector<gfx::recording::RecordedDraw> withVertices(
            const std::vector<gfx::recording::RecordedDraw>& draws, std::uint32_t count)
        {
            std::vector<gfx::recording::RecordedDraw> list;
            std::copy_if(draws.begin(), draws.end(), std::back_inserter(list),
                         [count](const auto& d) { return d.numVertices == count; });
            return list;
        }
        // The billboard kept for picking for that transform (null when none).
        static const GX::BillboardRecord* icon(const Transform* t)
        {
            // The result points into the renderer's own list, so use it before the next pass or
            // inspector change.
            for (const GX::BillboardRecord& record : GX::Renderer::billboards)
                if (record.transform == t)
                    return &record;
            return nullptr;
        }
        std::size_t moveSteps() const
        {
            // Counts by step name, so "Transform object" steps in the same list are left out.
            return std::size_t(std::count_if(GX::Undo::records.begin(), GX::Undo::records.end(),
                                             [](const GX::UndoData* u) { return u->name == "Move spline point"; }));
        }
        // Selects the transforms, draws a frame and drags the X arrow 100 pixels along X.
        void dragX(const std::vector<Transform*>& selection)
        {
            // The selection is set directly, without a click. The frame after it must come before
            // gizmo->matrix is read, because the arrow's pixel is worked out from the gizmo's
            // place for this selection.
            gizmo->selectObjects(selection, nullptr, false);
            frames.frame(withInspector());
            const glm::vec2 along = screenAxis(glm::vec3(gizmo->matrix[3]), {1, 0, 0});
            const glm::vec2 arrow = handlePixel(gizmo::Handle::AxisX, gizmo::TRANSLATE, along * 60.0f);
            // Stops before dragging from a pixel that was not found. A fatal assertion leaves only
            // this helper; the calling test goes on to its own checks.
            ASSERT_GE(arrow.x, 0.0f);
            frames.drag(arrow, arrow + along * 100.0f, 8, withInspector());
        }

        std::unique_ptr<GX::SplineEditor> editor;
    };
}

TEST_F(SplineHandles, EachSplineDrawsTwoHundredYellowSegmentsAndAnIconPerPointSizedByDistance)
{
    // The first two points lie at depths 10 and 100 so that the icon sizes below can be compared
    // over a factor of ten.
    GX::Spline* near = spline({0, 0, 0}, {{0, 0, 10}, {0, 0, 100}, {5, 0, 20}});
    GX::Spline* other = spline({0, 0, 30}, {{1, 0, 0}, {2, 1, 0}});
    inspect({near, other});
    ASSERT_EQ(editor->handles.at(near).size(), 3u);
    EXPECT_EQ(handle(near, 1)->getGameObject(), nullptr) << "a free transform";
    // Handles are placed in world space: (0, 0, 30) + (2, 1, 0) = (2, 1, 30).
    EXPECT_EQ(handle(other, 1)->getPosition(), glm::vec3(2, 1, 30));

    const auto draws = render();
    const auto segments = withVertices(draws, 2);
    const auto icons = withVertices(draws, 6);
    ASSERT_EQ(segments.size(), 400u) << "200 per spline in one view";
    // Three points on the first spline and two on the second.
    ASSERT_EQ(icons.size(), 5u);
    for (const auto& s : segments)
    {
        EXPECT_EQ(color(s), glm::vec4(1, 1, 0, 1));
        EXPECT_EQ(s.state, GX::Primitives::gridState);
        EXPECT_TRUE(s.transientVertices);
    }
    for (const auto& i : icons)
        EXPECT_EQ(color(i), glm::vec4(0, 0, 1, 1));
    // The curve's segments come before its icons, spline by spline.
    EXPECT_EQ(draws[200].numVertices, 6u);
    // The first spline takes draws 0 to 199 for its segments and 200 to 202 for its three icons,
    // so draw 203 is the second spline's first segment.
    EXPECT_EQ(draws[203].numVertices, 2u);

    // Size grows in proportion to distance: 0.2 at 10 units, hence 2.0 at 100.
    const struct { Transform* t; float size; } sizes[] = {{handle(near, 0), 0.2f}, {handle(near, 1), 2.0f}};
    for (const auto& c : sizes)
    {
        const GX::BillboardRecord* record = icon(c.t);
        ASSERT_NE(record, nullptr);
        // The length of the model matrix's first column is the icon's width in the world.
        EXPECT_NEAR(glm::length(glm::vec3(record->model[0])), c.size, 1e-5f);
    }
    EXPECT_FLOAT_EQ(GX::SplineEditor::iconSize(10.0f), 0.2f);

    gizmo->selectObjects({handle(near, 2)}, nullptr, false);
    const auto selected = withVertices(render(), 6);
    // Icons come in point order, so index 2 is the selected handle, now green, while its neighbor
    // at index 1 stays blue.
    EXPECT_EQ(color(selected[2]), glm::vec4(0, 0.7f, 0, 1));
    EXPECT_EQ(color(selected[1]), glm::vec4(0, 0, 1, 1));
}

TEST_F(SplineHandles, AClickedIconIsDraggedAsOneStepThatUndoRestoresAndSelectsTheObject)
{
    GX::Spline* s = spline({0, 0, 12}, {{-2, 0, 0}, {2, 0, 0}});
    inspect({s});
    view->focused = true;
    // The pass must come before the click: it fills the billboard list that picking searches.
    render();
    frames.frame(withInspector());

    frames.click(windowPixel(handle(s, 1)->getPosition()), withInspector());
    ASSERT_EQ(gizmo->selection, std::vector<Transform*>{handle(s, 1)});
    EXPECT_EQ(inspectorSwitches, 0) << "the inspector stays";
    EXPECT_EQ(color(withVertices(render(), 6)[1]), glm::vec4(0, 0.7f, 0, 1));

    dragX({handle(s, 1)});
    // The point starts at x = 2, so the drag has to carry it more than half a unit.
    EXPECT_GT(s->points[1].x, 2.5f);
    EXPECT_NEAR(s->points[1].y, 0.0f, 1e-4f);
    EXPECT_EQ(s->points[0], glm::vec3(-2, 0, 0));
    ASSERT_EQ(GX::Undo::records.size(), 1u) << "no Transform object step for a handle";
    const GX::UndoData* u = GX::Undo::records.back();
    EXPECT_EQ(u->name, "Move spline point");
    // The step's data is keyed by the component's address. The cast to Component comes first
    // because a base class pointer may differ from the Spline pointer once both are void*.
    void* key = static_cast<GX::Component*>(s);
    // Set 0 holds the values before the drag and set 1 those after it, each by component and then
    // by point.
    EXPECT_NEAR(u->indexedVec3Data[0].at(key).at(1).x, 2.0f, 1e-5f);
    EXPECT_NEAR(u->indexedVec3Data[1].at(key).at(1).x, s->points[1].x, 1e-5f);
    EXPECT_EQ(editor->pendingDrag, nullptr);
    // A missing row stays null through the static_cast, so the check below still catches it.
    auto* row = static_cast<GX::PropVector3*>(GX::TreeView::findNodeByPath("Points/Point 1", editor->treeView->root));
    ASSERT_NE(row, nullptr);
    EXPECT_NEAR(row->value.x, s->points[1].x, 1e-5f) << "the row follows after the release";

    // Copied now because undo overwrites the point that redo is compared with.
    const glm::vec3 moved = s->points[1];
    GX::Undo::undo();
    EXPECT_NEAR(s->points[1].x, 2.0f, 1e-5f);
    // Undo leaves the spline's object selected, not the handle that was dragged.
    EXPECT_EQ(gizmo->selection, std::vector<Transform*>{s->getGameObject()->getTransform()});
    GX::Undo::redo();
    EXPECT_NEAR(s->points[1].x, moved.x, 1e-5f);
}

TEST_F(SplineHandles, HandlesOfTwoSplinesMoveAsOneStepAndObjectsAloneRecordNoPointStep)
{
    GX::Spline* a = spline({0, 0, 12}, {{-3, 0, 0}, {-1, 0, 0}});
    GX::Spline* b = spline({0, 2, 12}, {{1, 0, 0}});
    inspect({a, b});
    frames.frame(withInspector());
    dragX({handle(a, 0), handle(b, 0)});
    ASSERT_EQ(moveSteps(), 1u);
    const GX::UndoData* u = GX::Undo::records.back();
    // One record holds both splines, one entry per component, so a single undo brings both back.
    EXPECT_EQ(u->indexedVec3Data[1].size(), 2u);
    EXPECT_GT(a->points[0].x, -2.5f);
    EXPECT_GT(b->points[0].x, 1.5f);
    EXPECT_EQ(a->points[1], glm::vec3(-1, 0, 0));
    GX::Undo::undo();
    EXPECT_NEAR(a->points[0].x, -3.0f, 1e-5f);
    EXPECT_NEAR(b->points[0].x, 1.0f, 1e-5f);
    EXPECT_EQ(gizmo->selection.size(), 2u) << "both spline objects";
    GX::Undo::redo();
    // The baseline for the object drag below, taken after redo has put the moved value back.
    const float redone = a->points[0].x;

    // Only the objects: their own step, none for points; the points keep their local place.
    dragX({a->getGameObject()->getTransform()});
    EXPECT_EQ(moveSteps(), 1u);
    EXPECT_EQ(GX::Undo::records.back()->name, "Transform object");
    EXPECT_NEAR(a->points[0].x, redone, 1e-5f);
}

TEST_F(SplineHandles, MovingTheObjectMovesIconsAndCurveNextFrameAndANewPointShowsAtTheOriginFirst)
{
    GX::Spline* s = spline({0, 0, 12}, {{-2, 0, 0}, {2, 1, 0}});
    inspect({s});
    frames.frame(withInspector());
    render();

    s->getGameObject()->getTransform()->setPosition({3, -1, 20});
    frames.frame(withInspector());
    render();
    // Object at (3, -1, 20) plus local point (2, 1, 0) gives (5, 0, 20). The curve's start below
    // works the same way: adding (-2, 0, 0) gives (1, -1, 20).
    EXPECT_NEAR(glm::distance(glm::vec3(icon(handle(s, 1))->model[3]), glm::vec3(5, 0, 20)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(s->getSplinePoint(0.0f), glm::vec3(1, -1, 20)), 0.0f, 1e-4f);
    // Following the object must not write into the points: the local values stay as they were
    // created.
    for (std::size_t n = 0; n < 2; ++n)
        EXPECT_NEAR(glm::distance(s->points[n], n == 0 ? glm::vec3(-2, 0, 0) : glm::vec3(2, 1, 0)), 0.0f, 1e-5f);

    // "+": this frame the new point's icon is at the object's origin, the rebuilt inspector places it.
    editor->onAddPoint();
    ASSERT_EQ(s->points.size(), 3u);
    EXPECT_EQ(withVertices(render(), 6).size(), 3u);
    ASSERT_EQ(editor->handles.at(s).size(), 3u);
    EXPECT_EQ(handle(s, 2)->getPosition(), glm::vec3(3, -1, 20));
    inspect({s});
    render();
    // The new point's stored value is (2, 1, 0), the same as the point before it, so the rebuilt
    // handle lands at (3, -1, 20) + (2, 1, 0).
    EXPECT_NEAR(glm::distance(handle(s, 2)->getPosition(), glm::vec3(5, 0, 20)), 0.0f, 1e-4f);
}

TEST_F(SplineHandles, HandlesThatDidNotMoveWriteNothingBackUnderATurnedScaledObject)
{
    // Through a turned and scaled object's matrices a point comes back with float noise.
    const std::vector<glm::vec3> points = {{0, 0, 0}, {0, 0, 0}, {1.3f, 0.7f, -2.1f}};
    // The first two points coincide, so their handles share one place and are later selected
    // together without being dragged.
    GX::Spline* s = spline({3, -1, 12}, points);
    Transform* object = s->getGameObject()->getTransform();
    // Rotation and uneven scale make the trip from local to world and back inexact, so a needless
    // write would show as a changed point.
    object->setRotation(glm::angleAxis(glm::radians(37.0f), glm::normalize(glm::vec3(0.3f, 1.0f, -0.4f))));
    object->setScale({1.7f, 0.6f, 2.3f});
    inspect({s});
    view->focused = true;
    render();
    frames.frame(withInspector());
    // Shown, clicked (selected without a drag), the object moved under them: the points stay exact.
    frames.click(windowPixel(handle(s, 2)->getPosition()), withInspector());
    ASSERT_EQ(gizmo->selection, std::vector<Transform*>{handle(s, 2)});
    render();
    gizmo->selectObjects({handle(s, 0), handle(s, 1)}, nullptr, false);
    frames.frame(withInspector());
    render();
    object->setPosition({-4, 2, 15});
    frames.frame(withInspector());
    render();
    // Compared exactly on purpose: a tolerance would hide the small float error that a write-back
    // leaves.
    EXPECT_EQ(s->points, points);
    EXPECT_EQ(moveSteps(), 0u);

    // A dragged handle still writes its point.
    dragX({handle(s, 2)});
    EXPECT_NE(s->points[2], points[2]);
    EXPECT_EQ(s->points[0], points[0]);
}

TEST_F(SplineHandles, ADeletedInspectorLeavesNoHandleSelectedNoIconAndNoCallback)
{
    GX::Spline* s = spline({0, 0, 12}, {{-2, 0, 0}, {2, 0, 0}});
    // Counts are taken before the inspector exists, since the fixture has already added gizmo
    // callbacks of its own; the checks below are relative to them.
    const std::size_t renderCallbacks = GX::Renderer::renderCallbacks.size();
    const std::size_t starts = gizmo->manipulateStartCallbacks.size();
    const std::size_t ends = gizmo->manipulateEndCallbacks.size();
    inspect({s});
    EXPECT_EQ(GX::Renderer::renderCallbacks.size(), renderCallbacks + 1);
    EXPECT_EQ(gizmo->manipulateStartCallbacks.size(), starts + 1);
    render();
    // The pixel is kept because the handle is gone by the time it is clicked at the end.
    const glm::vec2 at = windowPixel(handle(s, 1)->getPosition());
    // The object and a handle are selected together to show that a rebuild removes just the
    // handle.
    gizmo->selectObjects({s->getGameObject()->getTransform(), handle(s, 1)}, nullptr, false);

    // A rebuild of the same inspector makes new handles, the old ones leave the selection first.
    Transform* old = handle(s, 1);
    editor->init({s});
    EXPECT_EQ(GX::Renderer::renderCallbacks.size(), renderCallbacks + 1);
    EXPECT_EQ(gizmo->selection, std::vector<Transform*>{s->getGameObject()->getTransform()});
    // The old pointer is only compared as an address, never dereferenced, since its transform went
    // with the rebuild.
    EXPECT_EQ(icon(old), nullptr);

    gizmo->selectObjects({handle(s, 1)}, nullptr, false);
    editor.reset();
    EXPECT_TRUE(gizmo->selection.empty());
    // Checked without a new pass: the records hold Transform pointers, so the inspector's icons
    // must leave the list together with their handles.
    EXPECT_TRUE(GX::Renderer::billboards.empty());
    EXPECT_EQ(GX::Renderer::renderCallbacks.size(), renderCallbacks);
    EXPECT_EQ(gizmo->manipulateStartCallbacks.size(), starts);
    EXPECT_EQ(gizmo->manipulateEndCallbacks.size(), ends);
    frames.click(at, sceneView());
    // The spline's object may still be picked at that pixel, so both an empty selection and the
    // object alone are accepted.
    EXPECT_TRUE(gizmo->selection.empty() ||
                gizmo->selection == std::vector<Transform*>{s->getGameObject()->getTransform()});

    // An inspector registered with a second view's gizmo, that view closed first.
    auto second = std::make_unique<GX::SceneWindow>("Scene 2", 0, false);
    GX::extraSceneViews[0] = second.get();
    GX::currentSceneView = second.get();
    // The inspector registers with the gizmo of the view that is current at this moment, so the
    // second view is made current first.
    inspect({s});
    EXPECT_EQ(second->gizmo->manipulateStartCallbacks.size(), 1u);
    // Both globals stop pointing at the second view before it is destroyed.
    GX::currentSceneView = view.get();
    GX::extraSceneViews[0] = nullptr;
    second.reset();
    editor.reset();  // must not reach the closed view's gizmo
    EXPECT_EQ(gizmo->manipulateStartCallbacks.size(), starts);
}
