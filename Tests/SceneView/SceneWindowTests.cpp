// The scene view: target fitting, the settle-release-recreate resize, the
// scene-load check, navigation, keys, settings, drops, selection and the
// gizmo drag's undo step.

#include "SceneViewSupport.h"

#include <thread>

#include <glm/gtc/quaternion.hpp>

#include "Core/GameObject.h"
#include "Core/Time.h"
#include "Renderer/CameraPipeline.h"
#include "Renderer/Renderer.h"

#include <gfx/gfx.h>

using namespace sceneview;

namespace
{
    void expectNear(glm::vec3 a, glm::vec3 b, float eps = 1e-4f)
    {
        EXPECT_NEAR(a.x, b.x, eps);
        EXPECT_NEAR(a.y, b.y, eps);
        EXPECT_NEAR(a.z, b.z, eps);
    }
}

TEST(SceneWindowFit, CapsAt1280x720KeepsAspectAndFloorsAt8)
{
    struct Case
    {
        glm::vec2 in;
        glm::ivec2 out;
    };
    // Both sides share one scale, the smaller of 1280 / width and 720 / height, and the result is
    // cut to whole pixels. For 1500 x 800 the scale is 1280 / 1500 = 0.853, and 800 * 0.853 =
    // 682.67 becomes 682. An empty size must still give a usable 8 x 8.
    for (const Case& c : {Case{{1920, 1080}, {1280, 720}}, Case{{640, 480}, {640, 480}}, Case{{4, 4}, {8, 8}},
                          Case{{1500, 800}, {1280, 682}}, Case{{0, 0}, {8, 8}}})
        EXPECT_EQ(GX::SceneWindow::fitSize(c.in), c.out) << c.in.x << "x" << c.in.y;
}

TEST(SceneWindowFormat, TimesCutAfterThirdDecimalAndFpsColours)
{
    // Rounding would print 16.667 here; the expected text shows that the remaining digits are
    // dropped.
    EXPECT_EQ(GX::formatMilliseconds(16.6666f), "16.666");
    EXPECT_EQ(GX::formatMilliseconds(0.0f), "0.000");
    // The checks sit on both sides of each limit: red up to 29, yellow from 30 to 54, green from
    // 55. A negative value gives green, not red.
    EXPECT_EQ(GX::fpsColor(29), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(GX::fpsColor(30), glm::vec4(1, 1, 0, 1));
    EXPECT_EQ(GX::fpsColor(54), glm::vec4(1, 1, 0, 1));
    EXPECT_EQ(GX::fpsColor(55), glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(GX::fpsColor(-1), glm::vec4(0, 1, 0, 1));
}

class SceneWindowTest : public SceneViewTest
{
};

TEST_F(SceneWindowTest, InitFitsClientSizeAndPlacesDetachedCamera)
{
    // No frame runs in this test, so all the values checked below must already be in place after
    // init. The client size reported by the fixture is 1920 x 1080, which the fit brings down to
    // 1280 x 720.
    GX::SceneWindow& v = makeView();
    EXPECT_EQ(v.renderTexture->width, 1280);
    EXPECT_EQ(v.renderTexture->height, 720);
    EXPECT_TRUE(v.renderTexture->isValid());
    EXPECT_EQ(v.camera->getTargetSize(), glm::ivec2(1280, 720));
    EXPECT_TRUE(v.camera->isEditorCamera());
    EXPECT_EQ(v.camera->getDepth(), -1);
    EXPECT_EQ(v.cameraObject->getName(), "Scene Camera");
    // The camera object is kept out of the scene, so code that walks the scene's objects does not
    // meet it.
    EXPECT_FALSE(v.cameraObject->isInScene());
    expectNear(v.cameraObject->getTransform()->getPosition(), glm::vec3(0, 2, 0));
    EXPECT_EQ(v.speedPresets[0], 4.0f);
    EXPECT_EQ(v.baseSpeed, 4.0f);
    // The fast speed is twice the base speed; the preset key test sees the same ratio with 10 and
    // 20.
    EXPECT_EQ(v.fastSpeed, 8.0f);
    EXPECT_FALSE(v.viewId.empty());
}

TEST_F(SceneWindowTest, SavedSettingsAreAppliedClamped)
{
    settings.cameraFieldOfView = 200.0f;
    // The index counts from zero, so 2 picks the third preset, and the 20 stored there becomes
    // both the base and the current speed.
    settings.cameraSpeedPreset = 2;
    settings.cameraSpeedPreset3 = 20.0f;
    settings.showGrid = false;
    settings.selectionOutlineThickness = 5.0f;
    GX::SceneWindow& v = makeView();
    EXPECT_EQ(v.camera->getFov(), 179.0f);
    EXPECT_EQ(v.baseSpeed, 20.0f);
    EXPECT_EQ(v.currentSpeed, 20.0f);
    EXPECT_FALSE(v.showGrid);
    EXPECT_EQ(GX::Renderer::outline.thickness, 5.0f);
    // The outline settings belong to the renderer and outlive this view, so the defaults are put
    // back for the tests that follow.
    GX::Renderer::outline = GX::OutlineSettings();
}

TEST_F(SceneWindowTest, ResizeSettlesThenReleasesAndRecreatesInSeparateFrames)
{
    GX::SceneWindow& v = makeView();
    windowSize = ImVec2(640, 502);  // image 640 x 480 below the 22-pixel title
    frame();
    EXPECT_TRUE(v.resizeSettling);
    frame();
    EXPECT_TRUE(v.resizeSettling) << "still within 100 ms";
    // The settle period is waited out in real time, with 10 ms to spare. The next frame then marks
    // the resize as pending but still keeps the old targets.
    std::this_thread::sleep_for(std::chrono::milliseconds(110));
    frame();
    EXPECT_TRUE(v.resizePending);
    EXPECT_EQ(v.renderTexture->width, 1280) << "old targets kept until the size settled";
    // From here each frame does one step: this one releases the targets, the next one makes the
    // new ones. A change that joins the two steps fails the checks between them.
    frame();
    EXPECT_TRUE(v.recoveryPending);
    EXPECT_FALSE(v.renderTexture->isValid()) << "released in one frame";
    frame();
    EXPECT_FALSE(v.recoveryPending);
    EXPECT_TRUE(v.renderTexture->isValid()) << "recreated in the next";
    EXPECT_EQ(v.renderTexture->width, 640);
    // The target takes the whole window height of 502, not the 480 pixels of the image. Both sides
    // lie below the 1280 x 720 cap, so no scaling applies.
    EXPECT_EQ(v.renderTexture->height, 502);
    EXPECT_EQ(v.camera->getTargetSize(), glm::ivec2(640, 502));
    EXPECT_TRUE(v.camera->getEnabled());
}

TEST_F(SceneWindowTest, SceneLoadCheckLogsOnceAndRecoversInvalidTargets)
{
    captureLog();
    GX::SceneWindow& v = makeView();
    frame();
    // Gives a resize begun by the first frame the time and the frames to run through settling,
    // release and recreation, so that the check below meets finished targets.
    std::this_thread::sleep_for(std::chrono::milliseconds(110));
    frame();
    for (int i = 0; i < 3; ++i)
        frame();
    log.clear();
    // The flag asks for one check. Two frames follow, and the count below proves that the second
    // one does not log again.
    v.checkAfterSceneLoad = true;
    frame();
    frame();
    // The position is the camera's starting place, printed with six decimals. The number of
    // renderables is read from the renderer, since it depends on the scene.
    const std::string line = "Scene after scene load: enabled=1, active=1, target=1, cameraResources=1, renderables=" +
                             std::to_string(GX::Renderer::renderables.size()) + ", position=0.000000,2.000000,0.000000";
    EXPECT_TRUE(logged(line, GX::Debug::Info)) << (log.empty() ? "" : log.front().text);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](auto& l) { return l.text.find("after scene load") != std::string::npos; }), 1);

    log.clear();
    // Breaks the targets behind the view's back. The frame that runs the check must warn and
    // switch the camera off, and the two frames after it must bring back both the targets and the
    // camera.
    v.camera->destroyRenderTargets();
    v.checkAfterSceneLoad = true;
    frame();
    EXPECT_TRUE(logged("Scene render resources incomplete; scheduling recovery.", GX::Debug::Warning));
    EXPECT_FALSE(v.camera->getEnabled());
    frame();
    frame();
    EXPECT_TRUE(v.camera->areRenderTargetsValid());
    EXPECT_TRUE(v.camera->getEnabled());
}

// A right press over the image, then held keys for one frame of delta dt.
TEST_F(SceneWindowTest, FlyingKeysMoveAlongTheCameraAxes)
{
    struct Case
    {
        int key;
        // A unit direction, multiplied below by speed and time. With the unturned camera forward
        // is +z, and A moves towards +x while D moves towards -x.
        glm::vec3 offset;
    };
    for (const Case& c : {Case{keyW, {0, 0, 1}}, Case{keyA, {1, 0, 0}}, Case{keyQ, {0, -1, 0}}, Case{keyE, {0, 1, 0}},
                          Case{keyD, {-1, 0, 0}}})
    {
        // Each case replaces the view, so the camera's travel from the last key does not carry
        // over.
        GX::SceneWindow& v = makeView();
        frame();
        // The pointer has to rest over the image for a frame before the press, so that the press
        // is taken as one on this view.
        ui->moveMouse(imagePoint());
        frame();
        ui->pressButton(1);
        frame();
        ASSERT_TRUE(v.flying);
        ASSERT_TRUE(v.focused);
        // Read after the frame of the press, so the difference below holds the movement of the
        // single key frame alone.
        const glm::vec3 start = v.camera->getTransform()->getPosition();
        ui->keyDown(c.key);
        ui->setFrameDelta(0.5f);
        frame();
        // With the default base speed of 4 and a frame of half a second the camera travels 2
        // units.
        const float d = v.baseSpeed * 0.5f;
        expectNear(v.camera->getTransform()->getPosition() - start, c.offset * d);
        ui->keyUp(c.key);
        ui->releaseButton(1);
        // The normal frame length comes back before the closing frame, and with it before the next
        // case. That frame must also give up the view's hold on the mouse.
        ui->setFrameDelta(1.0f / 60.0f);
        frame();
        EXPECT_FALSE(v.flying);
        EXPECT_EQ(GX::mouseOwnerView, nullptr);
    }
}

TEST_F(SceneWindowTest, LookTurnsAboutWorldYByMinus015PerPixel)
{
    GX::SceneWindow& v = makeView();
    frame();
    ui->moveMouse(imagePoint());
    frame();
    ui->pressButton(1);
    frame();
    ui->moveMouse(ImVec2(imagePoint().x + 100, imagePoint().y));
    frame();
    // The pointer moves 100 pixels to the right, and 100 * -0.15 is -15 degrees.
    const glm::quat expected = glm::angleAxis(glm::radians(-15.0f), glm::vec3(0, 1, 0));
    // A quaternion and its negative are the same rotation, so the size of the dot product is
    // compared with 1 and its sign is ignored.
    EXPECT_NEAR(std::abs(glm::dot(v.camera->getTransform()->getRotation(), expected)), 1.0f, 1e-5f);
    ui->releaseButton(1);
    frame();
}

TEST_F(SceneWindowTest, OrthographicWheelStepLargerThanSizeUsesItsMagnitude)
{
    GX::SceneWindow& v = makeView();
    v.camera->setProjectionType(1);
    v.camera->setOrthographicSize(0.5f);
    // At this speed one notch is worth 1. Zooming in from 0.5 would pass zero, so the size becomes
    // the step itself, 1, and not the 0.5 left over. Zooming out then adds a full step and gives
    // 2.
    v.baseSpeed = 10.0f;
    frame();
    ui->moveMouse(imagePoint());
    frame();
    frame();
    ASSERT_TRUE(v.hovered);
    ui->wheel(0, 1);
    frame();
    EXPECT_FLOAT_EQ(v.camera->getOrthographicSize(), 1.0f);
    ui->wheel(0, -1);
    frame();
    EXPECT_FLOAT_EQ(v.camera->getOrthographicSize(), 2.0f);
}

TEST_F(SceneWindowTest, PerspectiveWheelMovesAlongForward)
{
    GX::SceneWindow& v = makeView();
    frame();
    ui->moveMouse(imagePoint());
    frame();
    frame();
    ui->wheel(0, 2);
    frame();
    // Two notches at speed 4, each worth a tenth of the speed, move the camera 0.8 along +z from
    // its start at (0, 2, 0).
    expectNear(v.camera->getTransform()->getPosition(), glm::vec3(0, 2, 2 * 4.0f * 0.1f));
}

TEST_F(SceneWindowTest, OperationKeysIgnoredWhileFlyingPresetKeysNot)
{
    GX::SceneWindow& v = makeView();
    frame();
    // pressKey is given the view's drawing and runs it, so no frame call is needed before the
    // checks. Each change must reach both the gizmo and the settings record.
    ui->pressKey(keyE, draw());
    EXPECT_EQ(v.gizmo->operation, 2);
    EXPECT_EQ(settings.gizmoOperation, 2);
    ui->pressKey(keyT, draw());
    EXPECT_EQ(v.gizmo->space, 0);
    EXPECT_EQ(settings.gizmoSpace, 0);

    ui->moveMouse(imagePoint());
    frame();
    ui->pressButton(1);
    frame();
    ASSERT_TRUE(v.flying);
    // E chooses an operation on the ground but lifts the camera in flight, so keys of this group
    // must have no effect on the gizmo while flying.
    ui->pressKey(keyR, draw());
    EXPECT_EQ(v.gizmo->operation, 2) << "R while flying";
    // Key 2 selects index 1, whose default speed is 10. The speed can thus be changed in mid
    // flight.
    ui->pressKey(key2, draw());
    EXPECT_EQ(v.speedPresetIndex, 1);
    EXPECT_EQ(v.baseSpeed, 10.0f);
    EXPECT_EQ(v.fastSpeed, 20.0f);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0], "Camera speed preset 2");
    ui->pressKey(key2, draw());
    EXPECT_EQ(toasts.size(), 1u) << "the active preset shows no toast";
    ui->releaseButton(1);
    frame();
}

TEST_F(SceneWindowTest, CtrlDDuplicatesDeleteOnlyWithoutModifiers)
{
    makeView();
    frame();
    // Modifiers stay held until they are changed. The first Delete therefore meets Ctrl and Shift,
    // the second Shift alone and the third none, and just that last one may delete.
    ui->holdCtrl(true);
    ui->pressKey(keyD, draw());
    EXPECT_EQ(duplicates, 1);
    ui->holdShift(true);
    ui->pressKey(keyD, draw());
    EXPECT_EQ(duplicates, 1) << "Ctrl+Shift+D";
    ui->pressKey(keyDelete, draw());
    ui->holdCtrl(false);
    ui->pressKey(keyDelete, draw());
    EXPECT_EQ(deletions, 0) << "Delete with Ctrl or Shift";
    ui->holdShift(false);
    ui->pressKey(keyDelete, draw());
    EXPECT_EQ(deletions, 1);
}

TEST_F(SceneWindowTest, TypedSpeedIsFlooredAndKeptByTheActivePresetAcrossRestart)
{
    GX::SceneWindow& v = makeView();
    // The value is raised to 0.05 and then written to three places: the running speed, the active
    // preset and the settings record.
    v.setCameraSpeed(0.01f);
    EXPECT_FLOAT_EQ(v.baseSpeed, 0.05f);
    EXPECT_FLOAT_EQ(v.speedPresets[0], 0.05f);
    EXPECT_FLOAT_EQ(settings.cameraSpeedPreset1, 0.05f);
    EXPECT_GE(saves, 1);
    // The record is a member of the fixture and outlives the view. A second view made from it
    // starts as one would after a restart.
    view.reset();
    GX::SceneWindow& again = makeView();
    EXPECT_FLOAT_EQ(again.baseSpeed, 0.05f);
}

TEST_F(SceneWindowTest, ExtraViewWritesNoSettingsAndAFailedSaveIsLogged)
{
    captureLog();
    // ImGui shows the text before the three hash signs and builds the window's identity from what
    // follows. The final false makes this an extra view, which may read the settings but not write
    // them.
    GX::SceneWindow extra("Scene 2###SceneWindow2", 912, false);
    extra.init();
    extra.showGrid = false;
    extra.saveSettings();
    EXPECT_EQ(saves, 0);
    // The extra view's own flag is off by now, while the record keeps the value it had.
    EXPECT_TRUE(settings.showGrid);

    GX::SceneWindow& v = makeView();
    // Set after makeView, so the single save counted below is the explicit one, which also shows
    // that init of the main view saves nothing.
    saveFails = true;
    v.showStats = true;
    v.saveSettings();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(settings.showStats) << "the record keeps the value";
    EXPECT_TRUE(logged("Editor settings could not be saved", GX::Debug::Error));
}

TEST_F(SceneWindowTest, PointerMapsThroughTheImageIntoTheTarget)
{
    GX::SceneWindow& v = makeView();
    frame();
    // 1920 x 1080 window: the image is 1920 x 1058 below 22 pixels, the target 1280 x 720.
    const glm::vec2 centre = v.windowToTarget(glm::vec2(960.0f, 22.0f + 529.0f));
    // Row 529 of 1058 is the middle, so it must give 360 of 720. The two axes scale differently,
    // 0.667 across and 0.681 down, because the title takes height from the image; one shared
    // factor would fail here.
    EXPECT_NEAR(centre.x, 640.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 360.0f, 1e-3f);
    const glm::vec2 corner = v.windowToTarget(glm::vec2(0.0f, 22.0f));
    EXPECT_NEAR(corner.x, 0.0f, 1e-3f);
    EXPECT_NEAR(corner.y, 0.0f, 1e-3f);
}

TEST_F(SceneWindowTest, GizmoDragRecordsTransformObjectWithUndoAndRedo)
{
    GX::SceneWindow& v = makeView();
    GX::GameObject* object = engine.createGameObject();
    GX::Transform* t = object->getTransform();
    t->setPosition(glm::vec3(1, 0, 0));
    std::vector<GX::Transform*> list{t};
    // Calls the gizmo's callbacks by hand in place of a mouse drag. The start callbacks must run
    // before the object changes, since they note the state that undo returns to.
    for (auto& [id, callback] : v.gizmo->manipulateStartCallbacks)
        callback(list);
    t->setPosition(glm::vec3(3, 1, 0));
    t->setScale(glm::vec3(2));
    for (auto& [id, callback] : v.gizmo->manipulateEndCallbacks)
        callback(list);
    // The end callbacks hand the pending step over to the undo history, so the view may hold none
    // afterwards; one left behind would mix with the next drag.
    EXPECT_EQ(v.pendingTransformUndo, nullptr);
    ASSERT_TRUE(GX::Undo::undo());
    // The object has no parent, so the local position read here equals the position that was set.
    expectNear(t->getLocalPosition(), glm::vec3(1, 0, 0));
    expectNear(t->getLocalScale(), glm::vec3(1));
    ASSERT_TRUE(GX::Undo::redo());
    expectNear(t->getLocalPosition(), glm::vec3(3, 1, 0));
    expectNear(t->getLocalScale(), glm::vec3(2));
}

TEST_F(SceneWindowTest, StaticAndBrushMovesQueueOneRebuildEach)
{
    GX::SceneWindow& v = makeView();
    int batchRebuilds = 0, csgRebuilds = 0;
    // Counters take the place of the real rebuilds. They are installed after makeView and before
    // the drag, which is when the view needs them.
    GX::SceneWindowServices::rebuildStaticBatches = [&] { ++batchRebuilds; };
    GX::SceneWindowServices::rebuildCsg = [&](const std::vector<GX::Component*>&) { ++csgRebuilds; };
    GX::GameObject* a = engine.createGameObject();
    GX::GameObject* b = engine.createGameObject();
    a->setBatchingStatic(true);
    b->setBatchingStatic(true);
    std::vector<GX::Transform*> list{a->getTransform(), b->getTransform()};
    v.onGizmoStartManipulate(list);
    v.onGizmoEndManipulate(list);
    // The rebuild is queued, not run at the end of the drag, and the counts mean something from
    // this call on. Two static objects moved together must share one rebuild, and as neither is a
    // brush no CSG rebuild follows.
    GX::MainWindow::runDeferredActions();
    EXPECT_EQ(batchRebuilds, 1);
    EXPECT_EQ(csgRebuilds, 0);
}

TEST_F(SceneWindowTest, StoreAndRestoreLayersVisitTheWholeSubtree)
{
    GX::GameObject* root = engine.createGameObject();
    GX::GameObject* child = engine.createGameObject();
    child->getTransform()->setParent(root->getTransform());
    root->setLayer(3);
    child->setLayer(5);
    std::map<GX::GameObject*, int> layers;
    GX::SceneWindow::storeLayers(root, layers);
    // With true the layer goes down to the children too and overwrites the child's 5. The map
    // filled before this call is then the one place that still knows both layers.
    root->setLayer(31, true);
    EXPECT_EQ(child->getLayer(), 31);
    GX::SceneWindow::restoreLayers(root, layers);
    EXPECT_EQ(root->getLayer(), 3);
    EXPECT_EQ(child->getLayer(), 5);
}

TEST_F(SceneWindowTest, KeptDropRestoresLayersRecordsAndSelects)
{
    GX::SceneWindow& v = makeView();
    std::vector<GX::GameObject*> recorded;
    GX::Transform* inserted = nullptr;
    GX::SceneWindowServices::addGameObjectUndo = [&](const std::vector<GX::GameObject*>& o) { recorded = o; };
    GX::SceneWindowServices::insertHierarchyNode = [&](GX::Transform* t) { inserted = t; };
    GX::GameObject* object = engine.createGameObject();
    object->setLayer(31, true);
    // Puts the view in the state a drag leaves it in: an object on layer 31 that the view holds as
    // its dropped one. addObjectUndo then has to restore, record, add the hierarchy node and
    // select, all in one call.
    v.droppedObject = object->getTransform();
    v.addObjectUndo(object);
    EXPECT_EQ(object->getLayer(), 0) << "a model ends on layer 0";
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0], object);
    EXPECT_EQ(inserted, object->getTransform());
    ASSERT_EQ(v.gizmo->selection.size(), 1u);
    EXPECT_EQ(v.gizmo->selection[0], object->getTransform());
}

TEST_F(SceneWindowTest, SelectionInOneViewShowsInTheOtherAndThePanels)
{
    GX::SceneWindow& v = makeView();
    GX::SceneWindow extra("Scene 2###SceneWindow2", 912, false);
    extra.init();
    // A view takes part in the shared selection through this list. The selection made in the extra
    // view below must arrive in the main view's gizmo as well.
    GX::extraSceneViews[0] = &extra;
    std::vector<std::string> names;
    bool scrolled = false;
    std::vector<GX::GameObject*> inspected;
    GX::SceneWindowServices::selectHierarchyNodes = [&](const std::vector<std::string>& n, bool scroll) {
        names = n;
        scrolled = scroll;
    };
    GX::SceneWindowServices::showObjectInspector = [&](const std::vector<GX::GameObject*>& o) { inspected = o; };
    GX::GameObject* object = engine.createGameObject();
    extra.gizmo->selectObject(object->getTransform(), false, true, nullptr);
    ASSERT_EQ(v.gizmo->selection.size(), 1u);
    EXPECT_EQ(v.gizmo->selection[0], object->getTransform());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], object->getUniqueName());
    EXPECT_TRUE(scrolled) << "no sender scrolls the hierarchy";
    ASSERT_EQ(inspected.size(), 1u);
    // The last argument names the sender. The object is the same as before, so the scroll flag can
    // change through the sender alone.
    v.gizmo->selectObject(object->getTransform(), false, true, v.gizmo);
    EXPECT_FALSE(scrolled) << "a sender stops the scroll";
    // The extra view is a local of this test and is gone before TearDown runs, so its slot is
    // emptied here.
    GX::extraSceneViews[0] = nullptr;
}

#include <filesystem>
#include <fstream>

#include "Assets/Mesh.h"
#include "Renderer/MeshRenderer.h"
#include "Serialization/Scene.h"
#include "Terrain/Terrain.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"

// An asset-tree drag of a file carried over the view: the tree's payload submitted every frame before the view.
class SceneWindowDropTest : public SceneViewTest
{
protected:
    GX::TreeView tree;
    GX::TreeNode* node = nullptr;
    // While true, dragFrame submits the payload in each frame. It has to stay true through the
    // frame of the button release, so that there is still a payload to deliver.
    bool carrying = false;

    SceneWindowDropTest() { tree.name = GX::TreeView::assetsTreeName; }

    // The asset browser's row of a file below the assets folder ("Models/box.obj"), its folder rows made on the way.
    GX::TreeNode* asset(const std::string& path)
    {
        // Walks the path one folder at a time and reuses a row that is already there. For
        // "Models/box.obj" the first slash is at 6, so the folder is "Models" and the file name
        // starts at 7.
        GX::TreeNode* parent = tree.root;
        std::size_t start = 0;
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start))
        {
            const std::string folder = path.substr(start, slash - start);
            GX::TreeNode* found = nullptr;
            for (GX::TreeNode* child : parent->children)
                if (child->name == folder)
                    found = child;
            if (!found)
            {
                found = new GX::TreeNode(&tree);
                found->name = found->alias = folder;
                parent->addChild(found);
            }
            parent = found;
            start = slash + 1;
        }
        node = new GX::TreeNode(&tree);
        node->name = path.substr(start);
        // The row shows the bare file name, while the alias holds the whole path below the assets
        // folder. Storing the row in node makes the latest asset the one that is dragged.
        node->alias = path;
        parent->addChild(node);
        return node;
    }

    std::function<void()> dragFrame()
    {
        return [this] {
            // The extern flag lets a drag exist without an ImGui item that was pressed, so no
            // browser window is needed here.
            if (carrying && ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceExtern))
            {
                GX::TreeNode* carried = node;
                // ImGui copies the bytes it is given, here the pointer and not the node. The local
                // may go out of scope at once, but the node has to live as long as the drag.
                ImGui::SetDragDropPayload(GX::TreeView::payloadType, &carried, sizeof carried);
                ImGui::EndDragDropSource();
            }
            // The view is drawn after the source, so it meets the payload in the same frame.
            draw()();
        };
    }

    void step() { ui->frame(dragFrame()); }
};

TEST_F(SceneWindowDropTest, ADraggedModelLivesOnLayer31UntilItLeavesOrIsKept)
{
    const std::string source = "/usr/share/assimp/models/OBJ/box.obj";
    if (!std::filesystem::exists(source))
        GTEST_SKIP() << source << " is not installed (assimp-testmodels)";
    std::filesystem::copy_file(source, assetsFolder + "box.obj");
    asset("box.obj");
    std::vector<GX::GameObject*> recorded;
    GX::SceneWindowServices::addGameObjectUndo = [&](const std::vector<GX::GameObject*>& o) { recorded = o; };
    GX::SceneWindow& v = makeView();

    ui->moveMouse(ImVec2(960, 10));  // the title bar: not over the image
    step();
    ui->pressButton(0);
    carrying = true;
    step();
    // Counted while the drag is running but still outside the image, so an object made too early
    // would show up in the comparison further down.
    const std::size_t before = engine.rootTransforms.size();
    ui->moveMouse(imagePoint());
    step();
    step();
    ASSERT_NE(v.droppedObject, nullptr);
    GX::GameObject* object = v.droppedObject->getGameObject();
    EXPECT_EQ(object->getLayer(), 31);
    // The descendants have to be on layer 31 too, as an imported model can hold its meshes in
    // child objects.
    for (GX::Transform* t : GX::Transform::getAllChildren(v.droppedObject))
        EXPECT_EQ(t->getGameObject()->getLayer(), 31);

    ui->moveMouse(ImVec2(960, 10));
    step();
    EXPECT_EQ(v.droppedObject, nullptr) << "leaving deletes it";
    EXPECT_EQ(engine.rootTransforms.size(), before);
    // A false result means that the history is empty: neither making the provisional object nor
    // deleting it may leave a step behind.
    EXPECT_FALSE(GX::Undo::undo()) << "without a record";

    ui->moveMouse(imagePoint());
    step();
    ASSERT_NE(v.droppedObject, nullptr);
    // The second entry makes a new object. The pointer taken on the first entry belongs to a
    // deleted one and must not be used any more.
    object = v.droppedObject->getGameObject();
    ui->releaseButton(0);
    step();
    carrying = false;
    step();
    EXPECT_EQ(v.droppedObject, nullptr);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0], object);
    EXPECT_EQ(object->getLayer(), 0) << "a model ends on layer 0";
    ASSERT_EQ(v.gizmo->selection.size(), 1u);
    EXPECT_EQ(v.gizmo->selection[0], object->getTransform());
}

TEST_F(SceneWindowDropTest, ATextureOrADamagedModelCreatesNothing)
{
    // The two names fail for different reasons: a texture is not something to place in the scene,
    // while the other has a model's extension but contents that cannot be imported.
    for (const std::string& name : {std::string("wall.png"), std::string("broken.fbx")})
    {
        // The unnamed stream closes at the end of this statement, so the file is complete on disk
        // before the drag begins.
        std::ofstream(assetsFolder + name) << "not really a file of this kind";
        asset(name);
        GX::SceneWindow& v = makeView();
        ui->moveMouse(ImVec2(960, 10));
        step();
        ui->pressButton(0);
        carrying = true;
        step();
        ui->moveMouse(imagePoint());
        step();
        step();
        EXPECT_EQ(v.droppedObject, nullptr) << name;
        // Ends the drag fully, button and payload, so the next name starts from a clear state.
        ui->releaseButton(0);
        step();
        carrying = false;
        step();
    }
}

// The asset browser's drag: its row stays the active item of another window while the pointer carries the file
// over the view (no extern source). Models (one in binary glTF), prefabs and terrains below folders of the assets
// folder appear under the pointer as soon as it is over the image, follow it, and are kept where it is released;
// a drag that enters the image and ends within one frame keeps its object too.
class SceneWindowBrowserDragTest : public SceneWindowDropTest
{
protected:
    // Measured from the drawn row in each step, so it holds a useful point from the first step on.
    ImVec2 rowCentre = ImVec2(0, 0);

    void SetUp() override
    {
        SceneWindowDropTest::SetUp();
        windowSize = ImVec2(1400, 1080);  // the browser's window stands to the right of the view
    }

    // Hides the base fixture's step, so this class and its tests draw the browser as well. The
    // label comes from node, which means asset has to be called before the first step.
    void step()
    {
        ui->frame([this] {
            ImGui::SetNextWindowPos(ImVec2(1500, 100));
            ImGui::SetNextWindowSize(ImVec2(300, 200));
            ImGui::Begin("Browser");
            ImGui::Button(node->name.c_str(), ImVec2(200, 30));
            const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
            rowCentre = ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
            // Without the extern flag the source belongs to the item just before it, the button.
            // The drag exists when that button was pressed and the pointer has moved far enough.
            if (ImGui::BeginDragDropSource())
            {
                GX::TreeNode* carried = node;
                ImGui::SetDragDropPayload(GX::TreeView::payloadType, &carried, sizeof carried);
                ImGui::EndDragDropSource();
            }
            ImGui::End();
            draw()();
        });
    }

    // A ground whose top face is y = 0 under most of the image, the camera looking down at it.
    void ground(GX::SceneWindow& v)
    {
        // The cube reaches one unit from its centre, so a centre at -1 puts the top at 0. A
        // positive turn about x tips the view from +z downwards, and rays through the lower part
        // of the image meet this face.
        GX::Transform* g = object(cubeMesh(), material("g.material"), glm::vec3(0, -1, 10), false)
                               ->getGameObject()
                               ->getTransform();
        g->setScale(glm::vec3(40, 1, 40));
        v.camera->getTransform()->setRotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0)));
    }

    // The window pixel at which the view shows the world point.
    ImVec2 shownAt(GX::SceneWindow& v, glm::vec3 p) const
    {
        const glm::vec4 clip = v.camera->getRenderProjection() * v.camera->getViewMatrix() * glm::vec4(p, 1.0f);
        // The division by w holds for points in front of the camera. The vertical axis is turned
        // over in the next lines because window rows count downwards: (0, 0) lands at pixel (700,
        // 551) in the 1400-wide view.
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return ImVec2(windowPos.x + (ndc.x * 0.5f + 0.5f) * windowSize.x,
                      windowPos.y + 22.0f + (0.5f - ndc.y * 0.5f) * (windowSize.y - 22.0f));
    }

    // Presses on the browser's row and starts the drag there (past the drag threshold).
    void pickUp()
    {
        // The first step draws the row and so sets rowCentre. Then the pointer, the press and the
        // movement each get a frame of their own, because ImGui has to see the row hovered, then
        // pressed, then dragged.
        step();
        ui->moveMouse(rowCentre);
        step();
        ui->pressButton(0);
        step();
        ui->moveMouse(ImVec2(rowCentre.x - 20, rowCentre.y + 10));
        step();
        // A failed ASSERT leaves this helper alone, not the test that called it.
        ASSERT_NE(ImGui::GetDragDropPayload(), nullptr) << "the drag started on the row";
    }

    // Deletes an object made only to write a file, as the view deletes its provisional object.
    void discard(GX::GameObject* object)
    {
        auto& roots = engine.rootTransforms;
        // Takes the object out of the roots before it is deleted, as the engine would otherwise
        // keep a pointer to freed memory. The dirty flag tells the engine that its list of objects
        // has changed.
        roots.erase(std::remove(roots.begin(), roots.end(), object->getTransform()), roots.end());
        delete object;
        engine.gameObjectsDirty = true;
    }

    // The files of the cases: a model from Debian's test models in a folder, a binary glTF, a prefab, a terrain.
    bool writeAssets()
    {
        const std::filesystem::path models = "/usr/share/assimp/models";
        // Both files are checked before anything is written. On false the caller skips its test.
        if (!std::filesystem::exists(models / "OBJ/box.obj") ||
            !std::filesystem::exists(models / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"))
            return false;
        std::filesystem::create_directories(assetsFolder + "Models");
        std::filesystem::create_directories(assetsFolder + "Prefabs");
        std::filesystem::create_directories(assetsFolder + "Terrains");
        std::filesystem::copy_file(models / "OBJ/box.obj", assetsFolder + "Models/box.obj");
        std::filesystem::copy_file(models / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb",
                                   assetsFolder + "Models/Crate.glb");
        GX::GameObject* crate = engine.createGameObject();
        crate->setName("Crate");
        // Saved away from the origin on purpose of the check: a prefab that kept its stored height
        // of 3 would miss the ground at 0 in the placement case.
        crate->getTransform()->setPosition(glm::vec3(3, 3, 3));
        EXPECT_TRUE(GX::Scene::savePrefab(assetsFolder, "Prefabs/Crate.prefab", crate));
        // The object has done its work once the file exists. Left in the scene, it could be hit by
        // the rays of the cases.
        discard(crate);
        GX::GameObject* field = engine.createGameObject();
        auto* terrain = new GX::Terrain();
        field->addComponent(terrain);
        // The 16 goes into the file and is looked for again after the drop, which proves that the
        // terrain's data was read and not just its path.
        terrain->setWorldSize(16);
        terrain->setSize(16);
        terrain->save("Terrains/Field.terrain");
        discard(field);
        return true;
    }

    // A case: the file's row in the browser, a view over the ground, the row picked up; the kept objects recorded.
    GX::SceneWindow& startCase(const std::string& path)
    {
        // The order matters: pickUp draws frames, and those need both the node made here and the
        // view made below.
        asset(path);
        recorded.clear();
        GX::SceneWindowServices::addGameObjectUndo = [this](const std::vector<GX::GameObject*>& o) { recorded = o; };
        GX::SceneWindow& v = makeView();
        ground(v);
        pickUp();
        return v;
    }

    // Ends a case: the view goes, and the kept object too, so that the next case's rays meet the ground alone.
    void endCase()
    {
        // The view is destroyed before the object, since its gizmo still has the object selected.
        // An empty list means that nothing was kept and there is nothing to delete.
        view.reset();
        GX::mainSceneView = GX::currentSceneView = GX::mouseOwnerView = nullptr;
        if (!recorded.empty())
            discard(recorded[0]);
        recorded.clear();
    }

    std::vector<GX::GameObject*> recorded;

    static const std::vector<std::string>& cases()
    {
        static const std::vector<std::string> list = {"Models/box.obj", "Models/Crate.glb", "Prefabs/Crate.prefab",
                                                      "Terrains/Field.terrain"};
        return list;
    }
};

TEST_F(SceneWindowBrowserDragTest, ModelsPrefabsAndTerrainsFollowThePointerAndStayWhereReleased)
{
    if (!writeAssets())
        GTEST_SKIP() << "Debian's assimp-testmodels are not installed";
    for (const std::string& path : cases())
    {
        GX::SceneWindow& v = startCase(path);
        // A point in the lower part of the image, where the tilted camera sees the ground.
        ui->moveMouse(imagePoint(0.3f, 0.7f));
        step();
        step();
        ASSERT_NE(v.droppedObject, nullptr) << path << ": made while the pointer is over the image";
        EXPECT_NEAR(v.droppedObject->getPosition().y, 0.0f, 1e-3f) << path << ": on the ground under the pointer";
        const ImVec2 release = imagePoint(0.6f, 0.65f);
        ui->moveMouse(release);
        step();
        // Noted before the release and compared afterwards: the object that is kept has to be the
        // one that was shown during the drag, not a second copy.
        GX::Transform* placed = v.droppedObject;
        ASSERT_NE(placed, nullptr) << path;
        ui->releaseButton(0);
        step();
        step();
        EXPECT_EQ(v.droppedObject, nullptr) << path;
        ASSERT_EQ(recorded.size(), 1u) << path << ": kept with its undo record";
        EXPECT_EQ(recorded[0]->getTransform(), placed) << path;
        const glm::vec3 p = placed->getPosition();
        EXPECT_NEAR(p.y, 0.0f, 1e-3f) << path;
        const ImVec2 shown = shownAt(v, p);
        EXPECT_NEAR(shown.x, release.x, 2.0f) << path << ": under the pointer where it was released";
        EXPECT_NEAR(shown.y, release.y, 2.0f) << path;
        EXPECT_EQ(recorded[0]->getLayer(), 0) << path;
        // True for paths that begin with the prefix, since the search is allowed to match at
        // position 0 alone.
        if (path.rfind("Models/", 0) == 0)
        {
            // Imported as the asset path names it: the meshes know their model below its folder.
            bool named = false;
            for (GX::Transform* t : GX::Transform::getAllChildren(placed))
                if (auto* r = dynamic_cast<GX::MeshRenderer*>(t->getGameObject()->getComponent("MeshRenderer")))
                    named = named || (r->getMesh() && r->getMesh()->getSourceFile() == path);
            EXPECT_TRUE(named) << path;
        }
        if (path.rfind("Terrains/", 0) == 0)
        {
            auto* terrain = dynamic_cast<GX::Terrain*>(recorded[0]->getComponent("Terrain"));
            ASSERT_NE(terrain, nullptr);
            EXPECT_EQ(terrain->getFilePath(), path) << "the terrain's file, below the assets folder";
            EXPECT_EQ(terrain->getWorldSize(), 16) << "its data read";
        }
        endCase();
    }
}

TEST_F(SceneWindowBrowserDragTest, ADragThatEntersTheImageAndEndsInOneFrameKeepsItsObject)
{
    if (!writeAssets())
        GTEST_SKIP() << "Debian's assimp-testmodels are not installed";
    for (const std::string& path : cases())
    {
        GX::SceneWindow& v = startCase(path);
        const ImVec2 release = imagePoint(0.45f, 0.6f);
        // Movement and release are both queued before the single step, so there is no earlier
        // frame in which the object could have been made. The view has to create, place and keep
        // it in one go.
        ui->moveMouse(release);
        ui->releaseButton(0);
        step();
        step();
        ASSERT_EQ(recorded.size(), 1u) << path;
        const ImVec2 shown = shownAt(v, recorded[0]->getTransform()->getPosition());
        EXPECT_NEAR(shown.x, release.x, 2.0f) << path;
        EXPECT_NEAR(shown.y, release.y, 2.0f) << path;
        endCase();
    }
}

// The pointer maps through the image into the target: in a 1920 x 1080 view the
// dropped object lands on the ground right under the pointer.
TEST_F(SceneWindowTest, PlacementLandsUnderThePointerInALargeView)
{
    GX::SceneWindow& v = makeView();
    GX::Transform* ground = object(cubeMesh(), material("g.material"), glm::vec3(0, -1, 10), false)
                                ->getGameObject()
                                ->getTransform();
    // The wide, flat scale leaves the height at 1, so just the extent of the ground grows.
    ground->setScale(glm::vec3(20, 1, 20));  // top face at y = 0
    v.camera->getTransform()->setRotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0)));
    frame();
    GX::GameObject* dropped = engine.createGameObject();
    dropped->setLayer(31, true);
    v.droppedObject = dropped->getTransform();
    const ImVec2 pointer = imagePoint(0.7f, 0.6f);
    // Calls the placement directly, without a drag. The pointer is at (1344, 656.8) and the cast
    // to whole pixels cuts it to row 656, which is one reason for the 2-pixel margin below.
    v.placeDroppedObject(int(pointer.x), int(pointer.y));
    const glm::vec3 p = dropped->getTransform()->getPosition();
    EXPECT_NEAR(p.y, 0.0f, 1e-3f) << "on the ground's top face";
    // Back into window pixels through the target and the image rectangle.
    const glm::vec4 clip = v.camera->getRenderProjection() * v.camera->getViewMatrix() * glm::vec4(p, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    const float wx = (ndc.x * 0.5f + 0.5f) * 1920.0f;
    const float wy = 22.0f + (0.5f - ndc.y * 0.5f) * (1080.0f - 22.0f);
    EXPECT_NEAR(wx, pointer.x, 2.0f);
    EXPECT_NEAR(wy, pointer.y, 2.0f);
    // The object stays in the engine's scene, so the view lets go of it before it is destroyed.
    v.droppedObject = nullptr;
}

#include "Windows/HierarchyWindow.h"
#include "Windows/SceneEditingLinks.h"
#include "Windows/UIEditorWindow.h"

// The links between the panels: a click selection in the view selects the
// hierarchy node; a selection in the hierarchy reaches the gizmo as sender.
TEST_F(SceneWindowTest, LinkedHierarchyFollowsTheViewAndSelectsThroughTheGizmo)
{
    GX::SceneWindow& v = makeView();
    GX::GameObject* object = engine.createGameObject();
    object->setName("Box");
    GX::HierarchyWindow hierarchy;
    hierarchy.init();
    // Builds the node for the object created above, which has to exist before the selection can be
    // passed on to the tree.
    hierarchy.refreshHierarchy();
    GX::UIEditorWindow uiEditor;
    GX::linkSceneEditing(&hierarchy, &uiEditor);

    v.gizmo->selectObject(object->getTransform(), false, true, nullptr);
    ASSERT_EQ(hierarchy.treeView->selectedNodes.size(), 1u);
    EXPECT_EQ(hierarchy.treeView->selectedNodes[0]->alias, object->getUniqueName());
    EXPECT_NE(hierarchy.treeView->scrollToNode, nullptr) << "no sender: scrolled to it";

    // Cleared so that the next check can tell a new scroll request from the one just seen.
    hierarchy.treeView->scrollToNode = nullptr;
    // Goes the other way, from the panel to the view. The answer comes back to the tree with the
    // gizmo as sender, so the tree must not jump while the user is clicking in it.
    hierarchy.hooks.selectObjects({object->getTransform()}, true);
    EXPECT_EQ(hierarchy.treeView->scrollToNode, nullptr) << "the gizmo as sender stops the scroll";
    ASSERT_EQ(v.gizmo->selection.size(), 1u);

    // The linked services refer to the two panels, which are locals of this test. They are dropped
    // here because TearDown destroys the view before it resets the services.
    GX::SceneWindowServices::reset();
}

// While the renderer layer keeps the view's picture (its work unchanged), the
// statistics show the figures of the last frame that drew it; once it draws
// again they follow. The renderer's figures read in frame i are those of the
// layer's replay i - 2 (gathered in frame i - 1 from the replay before it).
TEST_F(SceneWindowTest, TheStatisticsShowTheFiguresOfTheLastDrawnPicture)
{
    // The recording back end of these tests, with change tracking on for this case.
    gfx::setChangeTracking(true);
    GX::SceneWindow& v = makeView();
    v.showStats = true;
    // The camera's output view, where its picture is drawn (its work here: one clear).
    const gfx::ViewId output = gfx::ViewId(GX::CameraPipeline::firstPassView + GX::CameraPipeline::Output);
    std::uint32_t clear = 0x102030ff;
    std::vector<std::uint32_t> shown;
    std::vector<bool> kept;
    for (int i = 0; i < 10; ++i)
    {
        if (i == 6)
            clear = 0x405060ff;  // the picture changes: drawn again
        // A different figure in each frame, so the number shown tells which frame it was taken
        // from.
        GX::Renderer::stats.lastFrame.drawCalls = std::uint32_t(100 + i);
        frame();
        // Zero marks a frame in which the view has no figures to show yet.
        shown.push_back(v.shownStats ? v.shownStats->drawCalls : 0u);
        // The output view gets its work after the interface frame and before gfx::frame, which
        // replays it. An unchanged clear colour is what lets the layer keep the picture.
        gfx::setViewClear(output, GFX_CLEAR_COLOR, clear);
        gfx::touch(output);
        gfx::frame();
        kept.push_back(gfx::isViewReused(output));
    }
    // The switch is global to the renderer layer, so it is put back before the checks.
    gfx::setChangeTracking(false);
    // The group is kept from its third replay on, and again from the replay after the change.
    EXPECT_EQ(kept, (std::vector<bool>{false, false, true, true, true, true, false, true, true, true}));
    // 100 + i stands for replay i - 2: taken while that replay drew (0, 1; then 6), kept while it did not.
    EXPECT_EQ(shown, (std::vector<std::uint32_t>{100, 101, 102, 103, 103, 103, 103, 103, 108, 108}));
}
