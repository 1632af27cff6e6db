// Drags of the handles through real frames: callbacks, snapping, the two
// numberings, rotation about the pivot, brush bounds and the view cube.
#include "GizmoEditorSupport.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "CSG/CSGBrush.h"

using namespace gizmoeditor;
using GX::Transform;

namespace
{
    // Sends mouse and key input through whole frames and counts the callbacks. googletest builds a
    // new fixture for every test, so the counters start at zero each time.
    class GizmoDrag : public GizmoTest
    {
    protected:
        // Never reset within a test. Tests that drag several times therefore compare starts with
        // ends, or expect the sum to stay at zero.
        int starts = 0, moves = 0, ends = 0;

        void SetUp() override
        {
            // Has to run first, because the gizmo it prepares is used on the next line.
            GizmoTest::SetUp();
            gizmo->addManipulateStartCallback([this](std::vector<Transform*>&) { ++starts; });
            gizmo->addManipulateEndCallback([this](std::vector<Transform*>&) { ++ends; });
            // Move callbacks are stored as pairs of a name and a function, so this one goes
            // straight into the list. The lambdas keep a pointer to the fixture.
            gizmo->manipulateCallbacks.emplace_back("moves", [this](std::vector<Transform*>&) { ++moves; });
        }

        // A selected cube at `position` and a point on its X arrow with the arrow's screen direction.
        struct Arrow
        {
            Transform* cube = nullptr;
            glm::vec2 along = glm::vec2(0.0f);
            // A negative x means that no pixel of the handle was found. Callers must check it
            // before dragging.
            glm::vec2 at = glm::vec2(-1.0f);
        };
        // The order counts: the frame after the selection puts the gizmo at the cube, and only
        // then can the arrow be searched for on screen. The result is not asserted here, because
        // googletest's ASSERT macros need a function that returns void. Each caller does it.
        Arrow selectedCubeArrow(glm::vec3 position)
        {
            Arrow arrow;
            arrow.cube = cube(position);
            gizmo->selectObjects({arrow.cube}, nullptr, false);
            frames.frame(sceneView());
            arrow.along = screenAxis(arrow.cube->getPosition(), {1, 0, 0});
            arrow.at = handlePixel(gizmo::Handle::AxisX, gizmo::TRANSLATE, arrow.along * 60.0f);
            return arrow;
        }
    };
}

// Covers one complete drag: movement along one axis, the callbacks, and the state left behind
// after the release.
TEST_F(GizmoDrag, TheXArrowMovesOnlyXAndCallsEachCallbackOnce)
{
    const Arrow x = selectedCubeArrow({0, 0, 12});
    Transform* a = x.cube;
    const glm::vec2 along = x.along, arrow = x.at;
    ASSERT_GE(arrow.x, 0.0f);

    frames.drag(arrow, arrow + along * 120.0f, 8, sceneView());
    // How far the cube gets depends on the projection, so only a lower limit is given. The two
    // other axes must keep their start values.
    EXPECT_GT(a->getPosition().x, 0.5f);
    EXPECT_FLOAT_EQ(a->getPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(a->getPosition().z, 12.0f);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
    // The drag has 8 steps, and the limit allows one of them to pass without a move callback.
    EXPECT_GE(moves, 7);
    EXPECT_FALSE(gizmo->manipulating);
    // The matrices belong to a running drag, so none may be left over for the next one.
    EXPECT_TRUE(gizmo->relativeMatrices.empty());
    // The pivot follows the object; the release picked nothing.
    EXPECT_NEAR(gizmo->matrix[3].x, a->getPosition().x, 1e-4f);
    // A release without a drag would pick whatever lies under the mouse. The unchanged selection
    // shows that this one was not taken for a click.
    EXPECT_EQ(gizmo->selection, std::vector<Transform*>{a});
}

// Snapping is in force when exactly one of the setting and the key is on.
TEST_F(GizmoDrag, LeftCtrlInvertsSnapping)
{
    struct Case
    {
        bool snapEnabled;
        bool ctrl;
        bool snapped;
    };
    const Case cases[] = {{false, true, true}, {true, false, true}, {true, true, false}};
    for (const Case& c : cases)
    {
            gizmo->translateSnap = 0.5f;
        gizmo->snapEnabled = c.snapEnabled;
        // The start at 0.1 tells relative from absolute snapping. One step leads to 0.6, a move of
        // 0.5. Snapping to a world grid would end at 0.5, a move of 0.4 or 0.8 steps, and fail.
        const Arrow x = selectedCubeArrow({0.1f, 0, 12});
        Transform* a = x.cube;
        const glm::vec2 along = x.along, arrow = x.at;
        ASSERT_GE(arrow.x, 0.0f);
        // The key is held for the whole drag. The release gets a frame of its own, so that the
        // next case does not begin with it still down.
        frames.key(leftCtrl, c.ctrl);
        frames.drag(arrow, arrow + along * 97.0f, 6, sceneView());
        frames.key(leftCtrl, false);
        frames.frame();
        // The gizmo's pivot is the cube's box centre, 0.1: snapped moves are multiples of 0.5.
        const float moved = a->getPosition().x - 0.1f;
        const float steps = moved / 0.5f;
        // A cube that never moved would count as a whole number of steps, namely zero, so a real
        // move is required first.
        EXPECT_GT(moved, 0.4f);
        if (c.snapped)
            EXPECT_NEAR(steps, std::round(steps), 1e-3f) << c.snapEnabled << c.ctrl;
        else
            EXPECT_GT(std::abs(steps - std::round(steps)), 1e-3f) << c.snapEnabled << c.ctrl;
        EXPECT_FLOAT_EQ(a->getPosition().y, 0.0f);
        // The selection holds plain pointers to transforms, so it is emptied before the object is
        // deleted.
        gizmo->clearSelection();
        delete a->getGameObject();
    }
}

// Each plane handle, dragged with snapping on, moves the object along its two
// axes only, each by whole snap steps from where it started.
TEST_F(GizmoDrag, EachPlaneHandleMovesItsTwoAxesInSnapSteps)
{
    struct Case
    {
        gizmo::Handle handle;
        int fixedAxis;
    };
    // Each plane is paired with the index of the axis it lacks: YZ leaves x, which is index 0.
    const Case cases[] = {{gizmo::Handle::PlaneYZ, 0}, {gizmo::Handle::PlaneZX, 1}, {gizmo::Handle::PlaneXY, 2}};
    gizmo->snapEnabled = true;
    gizmo->translateSnap = 0.5f;
    // Off the camera's axis, so that no plane lies edge-on.
    const glm::vec3 start(3.1f, -3.7f, 6.3f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.handle));
        Transform* object = cube(start);
        gizmo->selectObjects({object}, nullptr, false);
        frames.frame(sceneView());
        const glm::vec2 at = handlePixel(c.handle, gizmo::TRANSLATE);
        ASSERT_GE(at.x, 0.0f) << "the plane handle is drawn";
        // The path is diagonal on the screen so that it is not tied to the direction of one axis.
        frames.drag(at, at + glm::vec2(63.0f, -41.0f), 8, sceneView());
        frames.frame();
        const glm::vec3 moved = object->getPosition() - start;
        // Compared without tolerance: the fixed coordinate must not even pick up a rounding error.
        EXPECT_EQ(object->getPosition()[c.fixedAxis], start[c.fixedAxis]) << "the plane's normal axis stays";
        float total = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
        {
            if (axis == c.fixedAxis)
                continue;
            // Steps are counted from the start, not from the world's origin. A move from 3.1 to
            // 4.1 is 2 steps, although 4.1 is no multiple of 0.5.
            const float steps = moved[axis] / 0.5f;
            EXPECT_NEAR(steps, std::round(steps), 1e-3f) << "axis " << axis << " moved " << moved[axis];
            total += std::abs(moved[axis]);
        }
        // Zero steps would pass the check above on both axes, so the sum has to reach at least one
        // whole step.
        EXPECT_GE(total, 0.5f) << "the drag moved the object";
        // The counters run on through all three cases, so they are compared with each other and
        // not with 1.
        EXPECT_EQ(starts, ends);
        gizmo->clearSelection();
        delete object->getGameObject();
    }
}

// A press on a handle becomes a drag only after enough movement. Below that the release is an
// ordinary click, and the object behind the handle is picked.
TEST_F(GizmoDrag, AHandlePressThatDoesNotMoveFourPixelsPicksInstead)
{
    Transform* a = cube({0, 0, 12}, 0.5f);
    Transform* b = cube({-1.5f, 0, 12}, 0.5f);
    gizmo->selectObjects({b}, nullptr, false);
    int notified = 0;
    // Set after the first selection, so the single call counted later comes from the pick.
    gizmo->onSelectionChanged = [&](std::vector<Transform*>&, std::vector<Transform*>&, void*) { ++notified; };
    // b's X arrow passes over a.
    frames.frame(sceneView());
    // The search is pointed from b towards a, because the pixel found must lie on b's arrow and
    // over a at once.
    const glm::vec2 arrow = handlePixel(gizmo::Handle::AxisX, gizmo::TRANSLATE, windowPixel({0, 0, 12}) -
                                                                                   windowPixel({-1.5f, 0, 12}));
    ASSERT_GE(arrow.x, 0.0f);
    const glm::vec3 before = b->getPosition();
    // Three steps of one pixel each stay under the limit of four.
    frames.drag(arrow, arrow + glm::vec2(3, 0), 3, sceneView());
    // The counters only ever go up, so a sum of zero means that each of them is zero.
    EXPECT_EQ(starts + moves + ends, 0);
    EXPECT_EQ(b->getPosition(), before);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(gizmo->selection, std::vector<Transform*>{a});
}

// Whether a press may start a drag is settled when the button goes down. Both halves hold the
// blocking input before that moment and then move far enough for a normal drag.
TEST_F(GizmoDrag, ADragBegunWithLeftAltOrWithTheRightButtonDownMovesNothing)
{
    const Arrow x = selectedCubeArrow({0, 0, 12});
    Transform* a = x.cube;
    const glm::vec2 along = x.along, arrow = x.at;
    ASSERT_GE(arrow.x, 0.0f);
    // Alt goes up right after the press: the press still counts as an orbit.
    frames.move(arrow);
    // The key gets a frame before the button, so the press is already seen with Alt down. The
    // steps are written out because drag() leaves no room to release the key between the press and
    // the movement.
    frames.key(leftAlt, true);
    frames.frame(sceneView());
    frames.button(0, true);
    frames.frame(sceneView());
    frames.key(leftAlt, false);
    for (int i = 1; i <= 6; ++i)
    {
        // The mouse ends 120 along the arrow, the same distance that moves the cube in the first
        // test.
        frames.move(arrow + along * (20.0f * float(i)));
        frames.frame(sceneView());
    }
    frames.button(0, false);
    frames.frame(sceneView());
    EXPECT_EQ(a->getPosition(), glm::vec3(0, 0, 12));
    EXPECT_EQ(starts + moves + ends, 0);

    // Here the right button is held through the whole drag and is released only after it.
    frames.button(1, true);
    frames.frame(sceneView());
    frames.drag(arrow, arrow + along * 120.0f, 6, sceneView());
    frames.button(1, false);
    frames.frame(sceneView());
    EXPECT_EQ(a->getPosition(), glm::vec3(0, 0, 12));
    EXPECT_EQ(starts + moves + ends, 0);
    EXPECT_EQ(gizmo->selection, std::vector<Transform*>{a});
}

// The arrow must be found on screen, which shows that it is there. Dragging it must then leave the
// object and the callbacks untouched.
TEST_F(GizmoDrag, TheSelectOperationDrawsHandlesThatDoNotReact)
{
    Transform* a = cube({0, 0, 12});
    gizmo->selectObjects({a}, nullptr, false);
    gizmo->operation = 0;
    frames.frame(sceneView());
    const glm::vec2 along = screenAxis(a->getPosition(), {1, 0, 0});
    const glm::vec2 arrow = handlePixel(gizmo::Handle::AxisX, gizmo::TRANSLATE, along * 60.0f);
    ASSERT_GE(arrow.x, 0.0f);
    frames.drag(arrow, arrow + along * 120.0f, 8, sceneView());
    EXPECT_EQ(a->getPosition(), glm::vec3(0, 0, 12));
    EXPECT_EQ(starts + moves + ends, 0);
}

// The pivot is the centre of the selection's box. Several objects circle around it, while a single
// one turns about its own origin even where the pivot lies elsewhere.
TEST_F(GizmoDrag, TwoObjectsTurnAboutThePivotAndOneAboutItsOwnOrigin)
{
    Transform* a = cube({-2, 0, 12}, 0.5f);
    Transform* b = cube({2, 0, 12}, 0.5f);
    gizmo->operation = 2;
    gizmo->selectObjects({a, b}, nullptr, false);
    frames.frame(sceneView());
    const glm::vec3 pivot(gizmo->matrix[3]);
    // Halfway between x = -2 and x = 2, so both cubes start at distance 2 from it.
    EXPECT_EQ(pivot, glm::vec3(0, 0, 12));
    const glm::vec2 ring = handlePixel(gizmo::Handle::RingZ, gizmo::ROTATE, {0, -100});
    ASSERT_GE(ring.x, 0.0f);
    frames.drag(ring, ring + glm::vec2(80, 0), 8, sceneView());
    EXPECT_EQ(starts, 1);
    EXPECT_NEAR(glm::distance(a->getPosition(), pivot), 2.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(b->getPosition(), pivot), 2.0f, 1e-4f);
    // The distances would also hold if nothing had moved, so the cube has to leave the line y = 0.
    // At radius 2 a height of 0.1 takes a turn of about 0.05.
    EXPECT_GT(std::abs(a->getPosition().y), 0.1f);
    // Each object takes on the same turn that carries it around the pivot.
    EXPECT_NEAR(glm::angle(a->getRotation()), glm::angle(b->getRotation()), 1e-4f);
    EXPECT_GT(glm::angle(a->getRotation()), 0.05f);

    // A parent with a child far to one side: the box centre is off the parent's
    // origin, yet the parent turns in place.
    gizmo->clearSelection();
    Transform* parent = cube({0, 0, 12}, 0.5f);
    Transform* child = cube({4, 0, 12}, 0.5f);
    child->setParent(parent);
    gizmo->selectObjects({parent}, nullptr, false);
    frames.frame(sceneView());
    // The selected parent's box includes its child, so the centre is (0 + 4) / 2 = 2. The ring is
    // drawn there, away from the parent's origin.
    EXPECT_NEAR(gizmo->matrix[3].x, 2.0f, 1e-4f);
    const glm::vec2 parentRing = handlePixel(gizmo::Handle::RingZ, gizmo::ROTATE, {0, -100});
    ASSERT_GE(parentRing.x, 0.0f);
    frames.drag(parentRing, parentRing + glm::vec2(80, 0), 8, sceneView());
    EXPECT_EQ(parent->getPosition(), glm::vec3(0, 0, 12));
    EXPECT_GT(glm::angle(parent->getRotation()), 0.05f);
    // The child is carried along by its parent and keeps its distance of 4.
    EXPECT_NEAR(glm::distance(child->getPosition(), parent->getPosition()), 4.0f, 1e-3f);
}

// For a brush, operation 3 brings up handles on the faces of its box. Pulling one face changes
// both scale and position, so that the opposite face stays put.
TEST_F(GizmoDrag, ScaleOnABrushStretchesItsBoxAndMovesIt)
{
    GX::GameObject* object = engine.createGameObject();
    object->addComponent(new GX::CSGBrush());  // a cube of half size 1
    Transform* brush = object->getTransform();
    brush->setPosition({0, 0, 12});
    gizmo->operation = 3;
    gizmo->selectObjects({brush}, nullptr, false);
    frames.frame(sceneView());
    // The bounds exist after a frame with the brush selected. Index 0 is the lower x and index 3
    // the upper one, so the pointer is checked before it is read.
    ASSERT_NE(gizmo->localBounds, nullptr);
    EXPECT_EQ(gizmo->localBounds[0], -1.0f);
    EXPECT_EQ(gizmo->localBounds[3], 1.0f);
    // The +X face, pulled right.
    const glm::vec2 face = handlePixel(gizmo::Handle::BoundsFace1, gizmo::BOUNDS, windowPixel({1, 0, 12}) -
                                                                                     windowPixel({0, 0, 12}));
    ASSERT_GE(face.x, 0.0f);
    frames.drag(face, face + screenAxis({0, 0, 12}, {1, 0, 0}) * 60.0f, 6, sceneView());
    EXPECT_GT(brush->getScale().x, 1.05f);
    EXPECT_FLOAT_EQ(brush->getScale().y, 1.0f);
    // The -X face stays: the brush moves by half the growth.
    EXPECT_NEAR(brush->getPosition().x, brush->getScale().x - 1.0f, 1e-3f);
    EXPECT_EQ(brush->getRotation(), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(gizmo->localBounds, nullptr);  // freed with the drag's end
}

// Calls applyTransform directly, without frames or mouse. The operation decides which parts of the
// matrix reach the object, and the last argument says whether several objects are being handled.
TEST_F(GizmoDrag, AppliedMatricesInBothNumberings)
{
    Transform* t = cube({1, 2, 3});
    // Scale: a zero component is kept at 0.0001; rotation is never applied.
    gizmo->applyTransform(t, glm::translate(glm::mat4(1.0f), glm::vec3(5, 5, 5)) *
                                 glm::rotate(glm::mat4(1.0f), 1.0f, glm::vec3(0, 1, 0)) *
                                 glm::scale(glm::mat4(1.0f), glm::vec3(0, 2, 3)),
                          gizmo::SCALE, false);
    EXPECT_EQ(t->getScale().x, 0.0001f);
    EXPECT_NEAR(t->getScale().y, 2.0f, 1e-5f);
    EXPECT_NEAR(t->getScale().z, 3.0f, 1e-5f);
    // The matrix also holds a move to (5, 5, 5), which a single object ignores when it is scaled.
    EXPECT_EQ(t->getPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(t->getRotation(), glm::quat(1, 0, 0, 0));
    // With several objects the position follows too.
    gizmo->applyTransform(t, glm::translate(glm::mat4(1.0f), glm::vec3(5, 5, 5)), gizmo::SCALE, true);
    EXPECT_EQ(t->getPosition(), glm::vec3(5, 5, 5));
    // The scale is set, not multiplied: a matrix without scaling brings (0.0001, 2, 3) back to 1.
    EXPECT_EQ(t->getScale(), glm::vec3(1.0f));
    // Rotate: the scale stays.
    t->setScale(glm::vec3(2.0f));
    gizmo->applyTransform(t, glm::rotate(glm::mat4(1.0f), 0.5f, glm::vec3(0, 0, 1)), gizmo::ROTATE, false);
    EXPECT_NEAR(glm::angle(t->getRotation()), 0.5f, 1e-5f);
    EXPECT_EQ(t->getScale(), glm::vec3(2.0f));
    // This matrix has no translation, so taking its position over would have sent the object to
    // the origin.
    EXPECT_EQ(t->getPosition(), glm::vec3(5, 5, 5));
    // Translate takes the translation alone.
    gizmo->applyTransform(t, glm::translate(glm::mat4(1.0f), glm::vec3(-1, 0, 0)) *
                                 glm::scale(glm::mat4(1.0f), glm::vec3(7.0f)),
                          gizmo::TRANSLATE, false);
    EXPECT_EQ(t->getPosition(), glm::vec3(-1, 0, 0));
    // The factor 7 in the matrix must not reach the object.
    EXPECT_EQ(t->getScale(), glm::vec3(2.0f));
}

// The expected place of the cube is computed, a pixel of its top face is searched for, and that
// pixel is clicked like any other.
TEST_F(GizmoDrag, AClickOnTheViewCubesTopFaceLooksStraightDown)
{
    // Looking 30 degrees down, so that the cube's top face shows.
    camera->getTransform()->setRotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0)));
    // x + y serves as the right edge of the view, so the cube, 100 pixels wide, ends 5 pixels
    // short of it. This has to agree with where the gizmo puts the cube, or the click misses.
    const glm::vec2 cubePosition(gizmo->viewRect.x + gizmo->viewRect.y - 105.0f, gizmo->viewRect.z + 32.0f);
    // Must follow the rotation, because the hit test below reads gizmo->viewMatrix.
    copyCamera();
    glm::vec2 top(-1.0f);
    // The break leaves only the inner loop. The condition on top.x is what ends the outer one
    // after a hit.
    for (int y = 0; y < 100 && top.x < 0; ++y)
        for (int x = 0; x < 100; ++x)
        {
            const glm::vec2 p = cubePosition + glm::vec2(float(x), float(y));
            // Face number 3 is the one towards +Y.
            if (gizmo::HitViewCube(gizmo->viewMatrix, cubePosition, {100, 100}, p) == 3)
            {
                top = p;
                break;
            }
        }
    ASSERT_GE(top.x, 0.0f) << "no +Y face in view";
    frames.click(top, sceneView());
    const glm::vec3 forward = camera->getTransform()->getRotation() * glm::vec3(0, 0, 1);
    // Before the click the 30 degree tilt gives forward.y = -sin(30°) = -0.5, so -1 can only come
    // from the camera having turned.
    EXPECT_NEAR(forward.y, -1.0f, 1e-4f);
    // The click on the cube picked nothing.
    EXPECT_TRUE(gizmo->selection.empty());
}
