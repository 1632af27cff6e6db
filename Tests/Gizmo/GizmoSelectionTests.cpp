// Selection through clicks, the selection operations, the pivot and the pick
// of billboard icons.
#include "GizmoEditorSupport.h"

#include <chrono>
#include <regex>
#include <thread>

#include <glm/gtc/matrix_transform.hpp>

#include "Core/Debug.h"
#include "Renderer/Light.h"
#include "Renderer/Primitives.h"

using namespace gizmoeditor;
using GX::Transform;

namespace
{
    // Keeps what the latest selection notification carried, plus a running count. The lists are
    // copies, so they still show the state at the call after the gizmo's own selection has
    // changed.
    struct Notified
    {
        int calls = 0;
        std::vector<Transform*> selection, previous;
        void* sender = nullptr;
    };

    // Replaces the gizmo's callback with one that writes into `n`. The lambda holds `n` by
    // reference, so `n` has to outlive every notification the gizmo sends.
    void record(GX::Gizmo* gizmo, Notified& n)
    {
        gizmo->onSelectionChanged = [&n](std::vector<Transform*>& s, std::vector<Transform*>& p, void* sender) {
            ++n.calls;
            n.selection = s;
            n.previous = p;
            n.sender = sender;
        };
    }

    // Compares exactly, without a tolerance: it suits a matrix that was reset to the identity, not
    // one computed to come close to it.
    bool isIdentity(const glm::mat4& m)
    {
        return m == glm::mat4(1.0f);
    }
}

TEST_F(GizmoTest, IdentifiersCountUpFromOneAcrossGizmos)
{
    GX::Gizmo second, third;
    // Gizmos made earlier in the same process may have taken numbers already, so the first
    // identifier only has a lower bound; the steps between the next ones are exact.
    EXPECT_GE(gizmo->id, 1);
    EXPECT_EQ(second.id, gizmo->id + 1);
    EXPECT_EQ(third.id, gizmo->id + 2);
}

TEST_F(GizmoTest, ClicksSelectToggleAndEmpty)
{
    Transform* a = cube({-3, 0, 12});
    Transform* b = cube({3, 0, 12});
    Notified n;
    record(gizmo, n);
    const auto view = sceneView();

    // A click takes separate frames for the move, the press and the release, and each frame runs
    // `view`, so the gizmo has fresh camera matrices when the pick happens.
    frames.click(windowPixel(a->getPosition()), view);
    ASSERT_EQ(gizmo->selection, std::vector<Transform*>{a});
    EXPECT_TRUE(gizmo->hasSelection);
    EXPECT_EQ(n.calls, 1);
    EXPECT_EQ(n.sender, nullptr);

    // Ctrl+click adds, a second Ctrl+click on the same object removes it.
    frames.key(leftCtrl, true);
    frames.click(windowPixel(b->getPosition()), view);
    // The order is that of selection: `b` is appended after `a`. The next click takes `a` out from
    // the front and leaves `b`.
    EXPECT_EQ(gizmo->selection, (std::vector<Transform*>{a, b}));
    frames.click(windowPixel(a->getPosition()), view);
    EXPECT_EQ(gizmo->selection, std::vector<Transform*>{b});

    // Ctrl+click on empty space keeps the selection and notifies nobody.
    const int before = n.calls;
    // Window point (960, 100) is target pixel (640, 66.7): the middle column near the top edge,
    // while both cubes lie at height 0 to the left and right of the centre.
    frames.click({960, 100}, view);
    EXPECT_EQ(gizmo->selection, std::vector<Transform*>{b});
    EXPECT_EQ(n.calls, before);
    frames.key(leftCtrl, false);

    // A plain click on empty space empties it, with the old selection as previous.
    frames.click({960, 100}, view);
    EXPECT_TRUE(gizmo->selection.empty());
    EXPECT_FALSE(gizmo->hasSelection);
    EXPECT_EQ(n.calls, before + 1);
    EXPECT_EQ(n.previous, std::vector<Transform*>{b});
    // Emptying the selection also resets the pivot: the matrix returns to the identity and the
    // camera distance to 10, whatever the last object's distance was.
    EXPECT_TRUE(isIdentity(gizmo->matrix));
    EXPECT_FLOAT_EQ(gizmo->cameraDistance, 10.0f);
}

TEST_F(GizmoTest, ClicksNearTheImageCornersPickWhatIsDrawnThere)
{
    // Cubes along the rays through pixels near the four corners of the 1280 x 720 target.
    const glm::vec2 corners[4] = {{30, 30}, {1250, 30}, {30, 690}, {1250, 690}};
    std::vector<Transform*> cubes;
    for (const glm::vec2& c : corners)
    {
        // viewportPointToRay takes pixels of the 1280 x 720 target, not of the window, so the
        // corners are stored in target pixels and scaled only for the click.
        const auto [origin, direction] = camera->viewportPointToRay(c.x, c.y);
        cubes.push_back(cube(origin + direction * 30.0f, 0.5f));
    }
    // All four cubes stand before the first click, so a mapping mirrored in x or y would pick
    // another corner's cube and show up as a wrong selection.
    for (int i = 0; i < 4; ++i)
    {
        const glm::vec2 window = corners[i] * 1.5f;  // 1920 / 1280 and 1080 / 720
        // Checks the projection against the ray before clicking: target pixel (1250, 690) must
        // come back as window pixel (1875, 1035) within half a pixel. A failure here points at the
        // camera's mapping rather than at the pick.
        EXPECT_NEAR(glm::distance(windowPixel(cubes[i]->getPosition()), window), 0.0f, 0.5f) << i;
        frames.click(window, sceneView());
        EXPECT_EQ(gizmo->selection, std::vector<Transform*>{cubes[i]}) << "corner " << i;
    }
}

TEST_F(GizmoTest, PressesThatMustNotPick)
{
    Transform* a = cube({0, 0, 12});
    int picks = 0;
    // Counts the rays and passes them on to the real cast, so picks still select. The hook is
    // static and this lambda refers to the local `picks`; the fixture's TearDown puts the saved
    // function back.
    GX::Gizmo::raycast = [&](const GX::SceneRaycastOptions& o, const glm::vec3& origin, const glm::vec3& d,
                             std::uint32_t mask) {
        ++picks;
        return GX::Raycast::cast(o, origin, d, mask);
    };
    const auto view = sceneView();
    const glm::vec2 at = windowPixel(a->getPosition());

    // A press begun with Left Alt neither selects nor drags, even when Alt goes up first.
    frames.move(at);
    frames.key(leftAlt, true);
    frames.frame(view);
    // Alt is already down in an earlier frame, so this press sets altOrbit. The flag then belongs
    // to the press: it outlasts the Alt key and falls when the left button goes up.
    frames.button(0, true);
    frames.frame(view);
    EXPECT_TRUE(gizmo->altOrbit);
    frames.key(leftAlt, false);
    frames.frame(view);
    frames.button(0, false);
    frames.frame(view);
    EXPECT_EQ(picks, 0);
    EXPECT_TRUE(gizmo->selection.empty());
    EXPECT_FALSE(gizmo->altOrbit);

    // With the right button down, a left release does not pick.
    frames.button(1, true);
    frames.frame(view);
    frames.button(0, true);
    frames.frame(view);
    frames.button(0, false);
    frames.frame(view);
    EXPECT_EQ(picks, 0);
    frames.button(1, false);
    frames.frame(view);
    // Once both buttons are up, no gizmo holds the mouse. A holder left over here would keep the
    // clicks below from picking.
    EXPECT_EQ(GX::Gizmo::activeGizmo, nullptr);

    // Not hovered: presses are ignored and nothing picks.
    gizmo->hovered = false;
    frames.click(at, view);
    EXPECT_EQ(picks, 0);
    gizmo->hovered = true;
    frames.click(at, view);
    // The same click at the same point now casts one ray, which shows that the hover flag alone
    // held the previous one back.
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(gizmo->selection, std::vector<Transform*>{a});
}

TEST_F(GizmoTest, AnotherGizmoHoldingTheMouseKeepsThisOneOut)
{
    Transform* a = cube({0, 0, 12});
    // Subscribes to the input manager after the fixture's gizmo, which init in SetUp has already
    // connected, so it comes second for each event.
    GX::Gizmo other;
    other.init(camera);
    other.enabled = other.hovered = true;
    other.viewRect = gizmo->viewRect;
    // Both views are hovered: the first subscriber takes the press and keeps it.
    frames.click(windowPixel(a->getPosition()), sceneView());
    EXPECT_EQ(gizmo->selection, std::vector<Transform*>{a});
    EXPECT_TRUE(other.selection.empty());
    // The hold ends with the release, leaving the mouse free for whichever gizmo is pressed next.
    EXPECT_EQ(GX::Gizmo::activeGizmo, nullptr);
}

TEST_F(GizmoTest, SelectionOperations)
{
    Transform* a = cube({0, 0, 10});
    Transform* b = cube({4, 0, 10});
    Notified n;
    record(gizmo, n);
    // Only the address matters: it gives the notification a sender that can be told from null.
    int sender = 0;

    gizmo->unselectable = {b};
    gizmo->selectObject(b, false, true, &sender);
    EXPECT_TRUE(gizmo->selection.empty());
    EXPECT_EQ(n.calls, 0);

    gizmo->selectObject(a, false, true, &sender);
    EXPECT_EQ(n.calls, 1);
    EXPECT_EQ(n.sender, &sender);
    EXPECT_TRUE(n.previous.empty());

    // Without notification neither the flag nor the pivot follows.
    gizmo->selectObject(a, true, false, nullptr);
    // The second argument toggles, so the already selected `a` was removed. The list is empty
    // while hasSelection still reads true, so after a silent selectObject the two can disagree.
    EXPECT_TRUE(gizmo->selection.empty());
    EXPECT_TRUE(gizmo->hasSelection);
    EXPECT_EQ(n.calls, 1);

    // selectObjects takes an unselectable transform.
    gizmo->selectObjects({b, a}, &sender, true);
    EXPECT_EQ(gizmo->selection, (std::vector<Transform*>{b, a}));
    EXPECT_EQ(n.calls, 2);
    gizmo->selectObjects({a}, nullptr, false);
    EXPECT_EQ(n.calls, 2);

    GX::Gizmo other;
    other.init(camera);
    other.copySelection(gizmo);
    EXPECT_EQ(other.selection, std::vector<Transform*>{a});
    EXPECT_TRUE(other.hasSelection);
    EXPECT_EQ(other.matrix, gizmo->matrix);
    // `a` stands at (0, 0, 10) and the camera at the origin, so the copied distance is 10.
    EXPECT_NEAR(other.cameraDistance, 10.0f, 1e-4f);

    gizmo->clearSelection();
    EXPECT_TRUE(gizmo->selection.empty());
    EXPECT_FALSE(gizmo->hasSelection);
    EXPECT_TRUE(isIdentity(gizmo->matrix));
    // clearSelection notifies nobody, unlike a plain click on empty space, so the count stays at
    // 2.
    EXPECT_EQ(n.calls, 2);
}

TEST_F(GizmoTest, PivotFollowsTheCentreModeAndASingleObjectsRotationAndScale)
{
    // A cube of half size 2 at (0, 0, 10) and a point object at (10, 0, 10).
    Transform* big = cube({0, 0, 10}, 2.0f);
    // Without a renderer the object has no extent and enters the bounds as the single point of its
    // position.
    GX::GameObject* empty = engine.createGameObject();
    Transform* point = empty->getTransform();
    point->setPosition({10, 0, 10});
    gizmo->selectObjects({big, point}, nullptr, false);
    EXPECT_EQ(glm::vec3(gizmo->matrix[3]), glm::vec3(4, 0, 10));  // box -2..10
    // Mode 1 takes the mean of the positions instead of the box centre: x = (0 + 10) / 2 = 5,
    // where the box from -2 to 10 gave 4. The pivot moves at once, without selecting again.
    gizmo->setCenterMode(1);
    EXPECT_EQ(glm::vec3(gizmo->matrix[3]), glm::vec3(5, 0, 10));
    EXPECT_NEAR(gizmo->cameraDistance, glm::length(glm::vec3(5, 0, 10)), 1e-4f);
    // With several objects selected the pivot takes no rotation or scale from them; the axes stay
    // those of the world.
    EXPECT_EQ(glm::mat3(gizmo->matrix), glm::mat3(1.0f));

    // One object: its rotation and scale.
    big->setRotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)));
    gizmo->selectObjects({big}, nullptr, false);
    const glm::mat4 expected = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 10)) *
                               glm::mat4_cast(big->getRotation()) * glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(gizmo->matrix[c][r], expected[c][r], 1e-5f);

    // An object out of the scene adds nothing, its children neither.
    empty->detachFromScene();
    // The box starts out null and stays so unless some bounds are merged into it, so isNull shows
    // that the detached object added nothing.
    GX::AxisAlignedBox box;
    gizmo->getObjectBounds(point, box);
    EXPECT_TRUE(box.isNull());
    gizmo->clearSelection();
    delete empty;  // out of the scene: the engine no longer owns it
}

TEST_F(GizmoTest, ASlowSelectionRayIsLogged)
{
    std::vector<std::string> lines;
    // Receives every info line, not just the gizmo's, which is why the matching lines are counted
    // below instead of expecting a single entry.
    GX::Debug::infoListener = [&](std::string line) { lines.push_back(line); };
    Transform* a = cube({0, 0, 12});
    // Stands in for the scene ray: it sleeps long enough to be logged and returns three hits on
    // one transform. The log reports 3 hits while the selection holds `a` once.
    GX::Gizmo::raycast = [&](const GX::SceneRaycastOptions&, const glm::vec3&, const glm::vec3&, std::uint32_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        std::vector<GX::SceneRaycastHit> hits(3);
        for (auto& hit : hits)
            hit.transform = a;
        return hits;
    };
    gizmo->selectAtPoint(960, 540, false);
    // The listener refers to the local `lines`, so it is removed before that vector goes out of
    // scope.
    GX::Debug::infoListener = nullptr;
    EXPECT_EQ(gizmo->selection, std::vector<Transform*>{a});
    // Accepts 120 to 199 ms: the sleep lasts at least 120 ms, and the rest is room for a busy
    // machine. regex_match requires the whole line to fit, not a part of it.
    const std::regex expected("Gizmo " + std::to_string(gizmo->id) + " selection raycast took 1[2-9][0-9] ms; hits=3");
    int matches = 0;
    for (const std::string& line : lines)
        matches += std::regex_match(line, expected) ? 1 : 0;
    EXPECT_EQ(matches, 1);
}

TEST_F(GizmoTest, AHitWithoutAnObjectSelectsNothing)
{
    Transform* a = cube({0, 0, 12});
    gizmo->selectObjects({a}, nullptr, false);
    GX::Gizmo::raycast = [](const GX::SceneRaycastOptions&, const glm::vec3&, const glm::vec3&, std::uint32_t) {
        return std::vector<GX::SceneRaycastHit>(1);  // an unresolved CSG surface
    };
    // A hit without a transform counts as empty space: with the toggle flag the selection stays,
    // without it the selection is emptied.
    gizmo->selectAtPoint(960, 540, true);
    EXPECT_EQ(gizmo->selection, std::vector<Transform*>{a});
    gizmo->selectAtPoint(960, 540, false);
    EXPECT_TRUE(gizmo->selection.empty());
}

TEST_F(GizmoPassTest, OnlyTheLastFramesIconsArePickedAndADeletedLightsIconIsGone)
{
    // The scene view's icons: one billboard per light, drawn in the camera's pass.
    std::vector<GX::Light*> lights;
    for (float x : {-4.0f, 4.0f})
    {
        GX::GameObject* object = engine.createGameObject();
        object->getTransform()->setPosition({x, 0, 12});
        auto* light = new GX::Light();
        object->addComponent(light);
        lights.push_back(light);
    }
    // The callback reads `lights` by reference on each pass, so removing a light from the vector
    // is enough to stop its icon from being drawn.
    const std::string icons = GX::Renderer::addRenderCallback(
        [&](int view, int, int, GX::RenderCamera* rendered) {
            if (rendered != camera)
                return;
            for (GX::Light* light : lights)
                GX::Primitives::drawBillboard(light->getTransform(), nullptr, glm::vec4(1), 1.0f, gfx::ViewId(view),
                                              GX::Renderer::programs.billboard, camera->getTransform()->getRotation());
        },
        1);
    // Each pass replaces the camera's icons from the one before. If they piled up, the list would
    // hold 2000 entries after these frames instead of 2.
    for (int i = 0; i < 1000; ++i)
    {
        GX::CameraPipeline::renderFrame(camera, 0);
        gfx::frame();
    }
    EXPECT_EQ(GX::Renderer::billboards.size(), 2u);

    // Computed while the light still exists, because its transform is deleted with the object and
    // the same pixel is clicked again afterwards.
    const glm::vec2 first = windowPixel(lights[0]->getTransform()->getPosition());
    frames.click(first, sceneView());
    EXPECT_EQ(gizmo->selection, std::vector<Transform*>{lights[0]->getTransform()});

    // The light is deleted; its icon's place selects nothing any more.
    GX::GameObject* gone = lights[0]->getGameObject();
    lights.erase(lights.begin());
    // The selection holds plain pointers, so the transform leaves it before its object is deleted.
    gizmo->clearSelection();
    delete gone;
    // No pass has run since the deletion, so the icon was dropped by the deletion itself and not
    // by a redraw.
    EXPECT_EQ(GX::Renderer::billboards.size(), 1u);
    frames.click(first, sceneView());
    EXPECT_TRUE(gizmo->selection.empty());

    // Icons drawn for another camera are not picked by this one.
    GX::Renderer::billboards.clear();
    GX::Camera other;
    GX::Renderer::beginCameraBillboards(&other);
    // After the erase, lights[0] is the second light, at x = 4. It is still alive, so the camera
    // the icon was drawn for is what keeps it from being picked.
    GX::Primitives::drawBillboard(lights[0]->getTransform(), nullptr, glm::vec4(1), 1.0f, 0,
                                  GX::Renderer::programs.billboard, glm::quat(1, 0, 0, 0));
    GX::Renderer::endCameraBillboards();
    frames.click(windowPixel(lights[0]->getTransform()->getPosition()), sceneView());
    EXPECT_TRUE(gizmo->selection.empty());
    EXPECT_EQ(GX::Renderer::billboards.size(), 1u);
    // The callback refers to locals of this test, so it has to be gone before they are; the
    // renderer's list of callbacks outlives the test.
    GX::Renderer::removeRenderCallback(icons);
}

TEST_F(GizmoPassTest, ADestroyedCamerasIconsGoWithIt)
{
    // Both cameras draw an icon for this same transform, so the two entries differ in their camera
    // and not in their owner.
    GX::Transform* owner = cube({0, 0, 12});
    auto* other = new GX::Camera();
    GX::Renderer::beginCameraBillboards(other);
    GX::Primitives::drawBillboard(owner, nullptr, glm::vec4(1), 1.0f, 0, GX::Renderer::programs.billboard,
                                  glm::quat(1, 0, 0, 0));
    GX::Renderer::endCameraBillboards();
    GX::Renderer::beginCameraBillboards(camera);
    GX::Primitives::drawBillboard(owner, nullptr, glm::vec4(1), 1.0f, 0, GX::Renderer::programs.billboard,
                                  glm::quat(1, 0, 0, 0));
    GX::Renderer::endCameraBillboards();
    ASSERT_EQ(GX::Renderer::billboards.size(), 2u);
    delete other;
    ASSERT_EQ(GX::Renderer::billboards.size(), 1u);
    EXPECT_EQ(GX::Renderer::billboards[0].camera, camera);
    // A new pass of the camera replaces its icons.
    GX::Renderer::beginCameraBillboards(camera);
    // The old icons go when the pass begins, before anything is drawn, so a pass that draws none
    // leaves none behind.
    EXPECT_TRUE(GX::Renderer::billboards.empty());
    GX::Renderer::endCameraBillboards();
}
