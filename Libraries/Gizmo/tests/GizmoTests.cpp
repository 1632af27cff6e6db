/*
 * Checks the gizmo library at two levels: hit tests and matrix conversions are called directly
 * with plain values, while drags, ids and the view cube run through simulated Dear ImGui frames.
 * The frame-based tests project a world point to a pixel, put the pointer there, and pass a lambda
 * that issues the gizmo calls inside each frame. Matrices are captured by reference, so an edit
 * made in one frame is the input of the next. The order of frames matters: pointer at rest with
 * the button up, then press, move and release. Assertions then read the edited matrix or the state
 * recorded by the lambda.
 */
#include "GizmoTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

using namespace gizmotest;

namespace
{
    // Compares element by element, indexing column first as glm does. EXPECT rather than ASSERT
    // lets a single run report all the mismatched elements, which helps tell a wrong translation
    // (column 3) from a wrong rotation.
    void expectNear(const glm::mat4& a, const glm::mat4& b, float tolerance)
    {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                EXPECT_NEAR(a[c][r], b[c][r], tolerance) << "column " << c << " row " << r;
    }

    // Adapts the library's raw float pointers to glm types. Passing the address of x works because
    // the three components lie next to each other in memory. The angles in r are degrees.
    glm::mat4 recompose(glm::vec3 t, glm::vec3 r, glm::vec3 s)
    {
        glm::mat4 m;
        gizmo::RecomposeMatrixFromComponents(&t.x, &r.x, &s.x, glm::value_ptr(m));
        return m;
    }

    // Drags with the left button from `from` to `to` over `steps` frames while
    // Manipulate edits `matrix`; the button is released in a last frame.
    void drag(ImGuiFrames& frames, const gizmo::View& v, gizmo::Operation op, gizmo::Mode mode, glm::mat4& matrix,
              glm::vec2 from, glm::vec2 to, const float* snap = nullptr, const float* bounds = nullptr, int id = 1,
              int steps = 8)
    {
        auto manipulate = [&] {
            gizmo::SetID(id);
            gizmo::SetRect(v.rect.x, v.rect.y, v.rect.z, v.rect.w);
            gizmo::SetOrthographic(v.orthographic);
            gizmo::Manipulate(glm::value_ptr(v.view), glm::value_ptr(v.projection), op, mode, glm::value_ptr(matrix),
                              nullptr, snap, bounds, snap);
        };
        // ImGui sees a click as a change from up to down between frames, so the pointer first
        // rests on the handle with the button up. Without this frame there would be no such change
        // when the button was already down.
        frames.frame(from, false, manipulate);
        frames.frame(from, true, manipulate);
        // Starting at 1 skips a repeat of the press position and makes the last step land exactly
        // on the target: with 8 steps the fractions run 0.125, 0.25, up to 1.0.
        for (int i = 1; i <= steps; ++i)
            frames.frame(from + (to - from) * (float(i) / float(steps)), true, manipulate);
        // Releasing at the target ends the drag without further motion and leaves the button up,
        // so the same frames object can serve another drag.
        frames.frame(to, false, manipulate);
    }
}

TEST(GizmoMatrices, RecomposeIsTranslateRotateScaleAndDecomposeInvertsIt)
{
    glm::mat4 expected = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3))
                         * glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 1, 0))
                         * glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
    expectNear(recompose({1, 2, 3}, {0, 90, 0}, {2, 2, 2}), expected, 1e-5f);

    // Rotations of every kind, the gimbal cases (y = +-90) among them, come back whole.
    std::mt19937 random(5);
    // The fixed seed makes a failure repeatable.
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    for (int i = 0; i < 4096; ++i)
    {
        // Every 16th sample forces y to +90 (i = 0, 32, ...) or -90 (i = 16, 48, ...), which gives
        // 256 gimbal cases out of 4096. The others halve the random angle to keep y within
        // -90..90.
        glm::vec3 r(angle(random), i % 16 == 0 ? (i % 32 == 0 ? 90.0f : -90.0f) : angle(random) * 0.5f,
                    angle(random));
        glm::mat4 m = recompose({0.5f, -1, 2}, r, {1.5f, 0.5f, 2.0f});
        glm::vec3 t, back, s;
        gizmo::DecomposeMatrixToComponents(glm::value_ptr(m), &t.x, &back.x, &s.x);
        // The matrices are compared, not the angles, because at y = +-90 different x and z pairs
        // describe the same rotation. ASSERT stops at the first bad sample instead of flooding the
        // log.
        glm::mat4 again = recompose(t, back, s);
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row)
                ASSERT_NEAR(again[c][row], m[c][row], 2e-5f) << "rotation " << r.x << " " << r.y << " " << r.z;
    }
    // The composition order is Rz Ry Rx, the engine's Euler convention.
    glm::quat q = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1))
                  * glm::angleAxis(glm::radians(20.0f), glm::vec3(0, 1, 0))
                  * glm::angleAxis(glm::radians(10.0f), glm::vec3(1, 0, 0));
    // Three different non-zero angles make the order visible. The rightmost factor applies first:
    // 10 degrees about X, then 20 about Y, then 30 about Z.
    expectNear(recompose({0, 0, 0}, {10, 20, 30}, {1, 1, 1}), glm::mat4_cast(q), 1e-5f);
}

TEST(GizmoHitTests, EachHandleIsFoundWhereItIsDrawnAndNeverBehindTheCamera)
{
    gizmo::View v = camera(glm::vec3(6, 5, 9));
    glm::mat4 m(1.0f);
    // The handles span 0.12 * 600 = 72 pixels here, and l is that span in world units at the
    // origin. Positions given as fractions of l stay on the handles if the camera moves closer or
    // further away.
    float l = handleLength(v, glm::vec3(0.0f));
    struct Case
    {
        gizmo::Operation op;
        glm::vec3 at;
        gizmo::Handle want;
    };
    const Case cases[] = {
        {gizmo::TRANSLATE, {0.7f * l, 0, 0}, gizmo::Handle::AxisX},
        {gizmo::TRANSLATE, {0, 0.7f * l, 0}, gizmo::Handle::AxisY},
        {gizmo::TRANSLATE, {0, 0, 0.7f * l}, gizmo::Handle::AxisZ},
        {gizmo::TRANSLATE, {0.33f * l, 0.33f * l, 0}, gizmo::Handle::PlaneXY},
        {gizmo::TRANSLATE, {0, 0.33f * l, 0.33f * l}, gizmo::Handle::PlaneYZ},
        {gizmo::SCALE, {0.9f * l, 0, 0}, gizmo::Handle::ScaleX},
        {gizmo::SCALE, {0, 0, 0}, gizmo::Handle::ScaleUniform},
        {gizmo::ROTATE, {0, l * 0.7071f, l * 0.7071f}, gizmo::Handle::RingX},
        {gizmo::TRANSLATE, {3 * l, 3 * l, 0}, gizmo::Handle::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gizmo::HitTest(v, m, c.op, gizmo::WORLD, screenOf(v, c.at)), c.want)
            << "at " << c.at.x << " " << c.at.y << " " << c.at.z;

    // Orthographic views hit the same way.
    gizmo::View o = camera(glm::vec3(0, 0, 10), glm::vec3(0.0f), true);
    // The view is 12 units high over 600 pixels, so 50 pixels per unit and lo = 72 / 50 = 1.44.
    float lo = handleLength(o, glm::vec3(0.0f));
    EXPECT_EQ(gizmo::HitTest(o, m, gizmo::TRANSLATE, gizmo::WORLD, screenOf(o, {0.7f * lo, 0, 0})),
              gizmo::Handle::AxisX);

    // Handles behind the camera and degenerate matrices give nothing.
    glm::mat4 behind = glm::translate(glm::mat4(1.0f), glm::vec3(12, 10, 18));
    // The matrix above sits at twice the eye position, on the view axis but behind the camera.
    // Dividing by its negative w would still project it to the screen centre, the same pixel as
    // the origin, so this pointer would hit if the sign of w were ignored.
    glm::vec2 mirrored = screenOf(v, glm::vec3(0, 0, 0));
    EXPECT_EQ(gizmo::HitTest(v, behind, gizmo::TRANSLATE, gizmo::WORLD, mirrored), gizmo::Handle::None);
    // The sum has NaN on the diagonal and zeros elsewhere, so the axes are invalid while the
    // translation's x, y and z remain zero.
    EXPECT_EQ(gizmo::HitTest(v, glm::mat4(0.0f) * 0.0f + glm::mat4(std::nanf("")), gizmo::TRANSLATE, gizmo::WORLD,
                             mirrored),
              gizmo::Handle::None);
    gizmo::View flat = v;
    // An all-zero projection gives w = 0 and has no inverse. The pointer was computed from the
    // valid view earlier, so it is still finite.
    flat.projection = glm::mat4(0.0f);
    EXPECT_EQ(gizmo::HitTest(flat, m, gizmo::TRANSLATE, gizmo::WORLD, mirrored), gizmo::Handle::None);
}

TEST(GizmoDrags, TranslateRotateAndBoundsFollowThePointerWithSnapping)
{
    ImGuiFrames frames;
    gizmo::View v = camera(glm::vec3(0, 3, 10));
    float l = handleLength(v, glm::vec3(0.0f));

    // The X arrow moves only x, in steps of 0.5.
    glm::mat4 m(1.0f);
    const float half[3] = {0.5f, 0.5f, 0.5f};
    drag(frames, v, gizmo::TRANSLATE, gizmo::WORLD, m, screenOf(v, {0.7f * l, 0, 0}), screenOf(v, {0.7f * l + 1.3f, 0, 0}),
         half);
    // Both ends share the 0.7 * l offset, so the pointer travels 1.3 units. That is 2.6 steps of
    // 0.5, which rounds to 3 steps, or 1.5.
    EXPECT_NEAR(m[3].x, 1.5f, 1e-4f);
    EXPECT_EQ(m[3].y, 0.0f);
    EXPECT_EQ(m[3].z, 0.0f);
    expectNear(glm::mat4(glm::mat3(m)), glm::mat4(1.0f), 1e-6f);

    // Rotation about Y in steps of 15 degrees.
    gizmo::View top = camera(glm::vec3(0.5f, 10, 0.5f));
    // Measured again because the handles keep their size in pixels, so their world length changes
    // with the camera.
    float lt = handleLength(top, glm::vec3(0.0f));
    glm::mat4 r(1.0f);
    const float fifteen[3] = {15.0f, 15.0f, 15.0f};
    // Both points lie on the Y ring, 50 degrees apart. 50 / 15 = 3.33 rounds to 3 steps, hence the
    // 45 expected below.
    glm::vec3 from(0, 0, lt), to(lt * std::sin(glm::radians(50.0f)), 0, lt * std::cos(glm::radians(50.0f)));
    drag(frames, top, gizmo::ROTATE, gizmo::WORLD, r, screenOf(top, from), screenOf(top, to), fifteen);
    // A turn of +45 about Y stores -sin(45) in r[0].z, so this reads -45; the checks use the
    // absolute value.
    float turned = glm::degrees(std::atan2(r[0].z, r[0].x));
    // The small offset keeps a result just under a multiple from wrapping: 44.9999 alone would
    // leave 14.9999, but with 1e-3 added it leaves about 0.0009.
    EXPECT_NEAR(std::fmod(std::abs(turned) + 1e-3f, 15.0f), 0.0f, 2e-3f) << turned;
    EXPECT_NEAR(std::abs(turned), 45.0f, 1e-3f);
    EXPECT_NEAR(r[1].y, 1.0f, 1e-5f);

    // The +X face of a -1..1 box dragged 1 unit: scale 1.5, translation 0.5.
    gizmo::View front = camera(glm::vec3(0, 0, 10));
    glm::mat4 b(1.0f);
    const float box[6] = {-1, -1, -1, 1, 1, 1};
    drag(frames, front, gizmo::BOUNDS, gizmo::LOCAL, b, screenOf(front, {1, 0, 0}), screenOf(front, {2, 0, 0}),
         nullptr, box);
    // The opposite face stays at -1 while the dragged one reaches 2. The width grows from 2 to 3
    // and the centre moves to 0.5: -1 * 1.5 + 0.5 = -1 and 1 * 1.5 + 0.5 = 2.
    EXPECT_NEAR(b[0].x, 1.5f, 1e-3f);
    EXPECT_NEAR(b[3].x, 0.5f, 1e-3f);
    EXPECT_NEAR(b[1].y, 1.0f, 1e-6f);
}

TEST(GizmoState, UsesBelongToOneIdAndDisabledGizmosIgnorePresses)
{
    ImGuiFrames frames;
    gizmo::View v = camera(glm::vec3(0, 3, 10));
    float l = handleLength(v, glm::vec3(0.0f));
    glm::vec2 onAxis = screenOf(v, {0.7f * l, 0, 0});
    glm::mat4 m(1.0f);
    // The flags start opposite to the values expected during the drag, so the checks pass only if
    // the lambda really wrote them.
    bool usingOne = false, usingTwo = true;
    auto both = [&] {
        for (int id : {1, 2})
        {
            gizmo::SetID(id);
            gizmo::Enable(true);
            gizmo::SetRect(0, 0, 800, 600);
            // Gizmo 2 sits at x = 50, well outside the view, and is rebuilt each frame, so the
            // pointer on gizmo 1 is nowhere near it.
            glm::mat4 other = glm::translate(glm::mat4(1.0f), glm::vec3(50, 0, 0));
            gizmo::Manipulate(glm::value_ptr(v.view), glm::value_ptr(v.projection), gizmo::TRANSLATE, gizmo::WORLD,
                              glm::value_ptr(id == 1 ? m : other));
            (id == 1 ? usingOne : usingTwo) = gizmo::IsUsing();
        }
    };
    frames.frame(onAxis, false, both);
    frames.frame(onAxis, true, both);
    frames.frame(onAxis + glm::vec2(20, 0), true, both);
    EXPECT_TRUE(usingOne);
    EXPECT_FALSE(usingTwo);
    frames.frame(onAxis, false, both);
    EXPECT_FALSE(usingOne);

    // Disabled: a press on the handle starts nothing.
    glm::mat4 before = m;
    auto disabled = [&] {
        gizmo::SetID(1);
        gizmo::Enable(false);
        gizmo::SetRect(0, 0, 800, 600);
        gizmo::Manipulate(glm::value_ptr(v.view), glm::value_ptr(v.projection), gizmo::TRANSLATE, gizmo::WORLD,
                          glm::value_ptr(m));
        usingOne = gizmo::IsUsing();
    };
    // The earlier drag may have moved m, so the arrow's pixel is worked out again from its current
    // translation.
    glm::vec2 now = screenOf(v, glm::vec3(m[3]) + glm::vec3(0.7f * l, 0, 0));
    frames.frame(now, false, disabled);
    frames.frame(now, true, disabled);
    frames.frame(now + glm::vec2(30, 0), true, disabled);
    EXPECT_FALSE(usingOne);
    // An exact comparison, since even a tiny edit would mean the press had been taken.
    EXPECT_EQ(m, before);
    gizmo::SetID(1);
    gizmo::Enable(true);

    // A degenerate matrix gives no hit and stays free of NaN.
    glm::mat4 zero(0.0f);
    auto degenerate = [&] {
        gizmo::SetID(3);
        gizmo::SetRect(0, 0, 800, 600);
        gizmo::Manipulate(glm::value_ptr(v.view), glm::value_ptr(v.projection), gizmo::SCALE, gizmo::LOCAL,
                          glm::value_ptr(zero));
    };
    frames.frame(screenOf(v, {0, 0, 0}), true, degenerate);
    frames.frame(screenOf(v, {0, 0, 0}) + glm::vec2(40, 0), true, degenerate);
    // Exact equality also rejects NaN, which compares unequal to zero.
    EXPECT_EQ(zero, glm::mat4(0.0f));
}

TEST(GizmoViewCube, AClickOnTheTopFaceLooksStraightDown)
{
    ImGuiFrames frames;
    glm::mat4 view = glm::lookAt(glm::vec3(4, 3, 6), glm::vec3(0.0f), glm::vec3(0, 1, 0));
    const glm::vec2 position(600, 20), size(100, 100);
    // The top face is visible from above: find a pointer on it.
    glm::vec2 onTop(-1.0f);
    // Scans the cube's rectangle pixel by pixel. The break leaves just the inner loop; the outer
    // one ends because onTop.x is no longer negative.
    for (float y = position.y; y < position.y + size.y && onTop.x < 0; y += 1.0f)
        for (float x = position.x; x < position.x + size.x; x += 1.0f)
            if (gizmo::HitViewCube(view, position, size, {x, y}) == 3)
            {
                onTop = {x, y};
                break;
            }
    // ASSERT, because without a hit the frames below would run with the pointer at (-1, -1), off
    // the cube.
    ASSERT_GE(onTop.x, 0.0f);
    bool hovered = false;
    auto cube = [&] {
        gizmo::SetID(7);
        gizmo::SetViewCubeInputAllowed(true);
        // The view is edited in place. 7.81 is the starting eye distance, sqrt(16 + 9 + 36),
        // rounded.
        gizmo::ViewManipulate(glm::value_ptr(view), 7.81f, position, size, 0);
        hovered = gizmo::IsViewCubeHovered(7);
    };
    frames.frame(onTop, false, cube);
    EXPECT_TRUE(hovered);
    EXPECT_FALSE(gizmo::IsViewCubeHovered(8));
    frames.frame(onTop, true, cube);
    frames.frame(onTop, false, cube);
    // Read straight after the release frame, so the turn must already be complete by then. Column
    // 2 of the inverse view points backwards from the camera, hence the negation.
    glm::mat4 camera = glm::inverse(view);
    glm::vec3 forward = -glm::vec3(camera[2]);
    EXPECT_NEAR(forward.y, -1.0f, 1e-5f);
    // It still looks at the same pivot from the same distance.
    glm::vec3 eye = glm::vec3(camera[3]);
    EXPECT_NEAR(glm::length(eye), 7.81f, 1e-3f);
}
