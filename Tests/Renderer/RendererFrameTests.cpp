/*
 * Drives the renderer's static frame steps directly, without opening a window: the camera loop,
 * the callback lists, clear colour packing, the component update walk and the rebuild of camera
 * targets. Fake cameras and counting components record the calls that reach them, and the tests
 * compare those records with the expected order and counts. The camera list, the callback lists
 * and the engine's objects are shared state that outlives a test, so each test or its fixture
 * empties what it filled. Sorting is a step apart from rendering: the loop takes the cameras in
 * the order the list has at that moment.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Components/Component.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/Time.h"
#include "Renderer/Renderer.h"

using GX::Renderer;

namespace
{
    // Stands in for a real camera and draws nothing. Several fakes can write to one log, which
    // then shows the order across cameras; since the log holds depths, a test needs a different
    // depth for each camera to tell them apart.
    struct FakeCamera : GX::RenderCamera
    {
        int depth = 0;
        bool autoRender = true;
        bool editor = false;
        std::vector<int>* rendered = nullptr;
        // Stays -1 until renderFrame is called. The first block starts at 0, so -1 cannot be
        // mistaken for a base that was handed out.
        int lastBase = -1;

        FakeCamera(int d, std::vector<int>* log, bool isEditor = false) : depth(d), editor(isEditor), rendered(log) {}
        int getDepth() const override { return depth; }
        bool isAutoRender() const override { return autoRender; }
        bool isEditorCamera() const override { return editor; }
        bool isActiveCamera() const override { return true; }
        void renderFrame(int viewBase) override
        {
            lastBase = viewBase;
            if (rendered)
                rendered->push_back(depth);
        }
    };

    // The tests put addresses of their own local cameras into the static list. TearDown runs after
    // the test body has returned, when those cameras are already gone, so it may only drop the
    // pointers and not follow them.
    class CameraLoop : public ::testing::Test
    {
    protected:
        std::vector<int> rendered;
        void TearDown() override
        {
            Renderer::cameras.clear();
            // The play flag belongs to the engine singleton; a test that left it false would
            // change which cameras the next test's loop renders.
            GX::Engine::getSingleton()->isRuntime = true;
        }
    };
}

TEST_F(CameraLoop, GameCamerasTakeBlocksInDepthOrder)
{
    FakeCamera a(5, &rendered), b(-1, &rendered);
    // Listed against depth order on purpose, so that the expected result depends on sortCameras.
    Renderer::cameras = {&a, &b};
    GX::Engine::getSingleton()->isRuntime = true;
    Renderer::sortCameras();
    Renderer::renderCameras();
    EXPECT_EQ(b.lastBase, 0);
    // After sorting, b (-1) takes the block at 0 and a (5) takes the next one, 304 views further
    // on.
    EXPECT_EQ(a.lastBase, 304);
    EXPECT_EQ(rendered, (std::vector<int>{-1, 5}));
}

TEST_F(CameraLoop, CamerasWithoutAutoRenderAreSkippedAndDisabledBlocksStayTaken)
{
    // The skipped camera has the lowest depth and sorts to the front. If it used up a block, first
    // would start at 304 instead of 0.
    FakeCamera off(0, &rendered), first(1, &rendered), second(2, &rendered);
    off.autoRender = false;
    Renderer::cameras = {&second, &off, &first};
    Renderer::sortCameras();
    Renderer::renderCameras();
    EXPECT_EQ(off.lastBase, -1);
    EXPECT_EQ(first.lastBase, 0);
    EXPECT_EQ(second.lastBase, 304);
}

TEST_F(CameraLoop, EveryGameCameraIsHandedTheNextBlockEvenPastTheBudget)
{
    // The camera itself skips a block beyond the budget (and warns), so the
    // loop hands out every block.
    std::vector<FakeCamera> cams;
    cams.reserve(8);
    for (int i = 0; i < 8; ++i)
        cams.emplace_back(i, &rendered);
    // Addresses are taken once all eight cameras are in the vector, so no later growth can move
    // them. They are already in depth order, which is why this test does not sort.
    for (auto& c : cams)
        Renderer::cameras.push_back(&c);
    Renderer::renderCameras();
    EXPECT_EQ(rendered.size(), 8u);
    // The bases run 0, 304, 608 and so on up to 7 * 304 = 2128 for the last camera.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(cams[std::size_t(i)].lastBase, i * 304) << i;
}

TEST_F(CameraLoop, OutsidePlayOnlyTheEditorCameraRenders)
{
    // The game camera sorts ahead of the editor camera, so a base of 0 for the editor also shows
    // that a camera passed over outside play takes no block.
    FakeCamera game(-5, &rendered), editor(3, &rendered, true);
    Renderer::cameras = {&game, &editor};
    GX::Engine::getSingleton()->isRuntime = false;
    Renderer::sortCameras();
    Renderer::renderCameras();
    EXPECT_EQ(rendered, (std::vector<int>{3}));
    EXPECT_EQ(editor.lastBase, 0);

    // In play the editor camera is left to the Editor, the game cameras render.
    rendered.clear();
    GX::Engine::getSingleton()->isRuntime = true;
    Renderer::renderCameras();
    EXPECT_EQ(rendered, (std::vector<int>{-5}));
}

TEST(RendererCallbacks, SortedByOrderAndRemovedById)
{
    std::vector<std::string> calls;
    // The name is copied into the callback because the parameter ends with this call, while the
    // log is captured by reference so that the three callbacks write to the same one.
    auto make = [&](std::string name) {
        return [&calls, name](int, int, int, GX::RenderCamera*) { calls.push_back(name); };
    };
    const std::string a = Renderer::addRenderCallback(make("a"), 10);
    const std::string b = Renderer::addRenderCallback(make("b"), -3);
    const std::string c = Renderer::addRenderCallback(make("c"), 20);
    EXPECT_EQ(a.size(), 36u);
    EXPECT_NE(a, b);
    // Expects exactly three entries, so it relies on earlier tests having removed their callbacks.
    // The list is static.
    ASSERT_EQ(Renderer::renderCallbacks.size(), 3u);
    // Calls the entries in stored order without sorting them here, so b, a, c (-3, 10, 20) shows
    // that the list itself is kept in order.
    for (auto& entry : Renderer::renderCallbacks)
        entry.function(0, 0, 32, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "a", "c"}));

    // An id that matches no entry must leave the list as it is.
    Renderer::removeRenderCallback("not-an-id");
    EXPECT_EQ(Renderer::renderCallbacks.size(), 3u);
    Renderer::removeRenderCallback(b);  // the first of three
    ASSERT_EQ(Renderer::renderCallbacks.size(), 2u);
    EXPECT_EQ(Renderer::renderCallbacks[0].id, a);
    EXPECT_EQ(Renderer::renderCallbacks[1].id, c);
    EXPECT_EQ(Renderer::renderCallbacks[0].order, 10);
    Renderer::removeRenderCallback(a);
    Renderer::removeRenderCallback(c);
    EXPECT_TRUE(Renderer::renderCallbacks.empty());
}

TEST(RendererCallbacks, PostRenderCallbacksKeepInsertionOrder)
{
    const std::string first = Renderer::addPostRenderCallback([] {});
    const std::string second = Renderer::addPostRenderCallback([] {});
    const std::string third = Renderer::addPostRenderCallback([] {});
    // Removing the front entry is the telling case: filling the gap with the last entry would give
    // third, second instead of second, third.
    Renderer::removePostRenderCallback(first);
    ASSERT_EQ(Renderer::postRenderCallbacks.size(), 2u);
    EXPECT_EQ(Renderer::postRenderCallbacks[0].id, second);
    EXPECT_EQ(Renderer::postRenderCallbacks[1].id, third);
    Renderer::removePostRenderCallback(second);
    Renderer::removePostRenderCallback(third);
}

TEST(RendererFrame, ClearColourPacksRedHighest)
{
    EXPECT_EQ(Renderer::packColor(glm::vec4(1.0f)), 0xffffffffu);
    EXPECT_EQ(Renderer::packColor(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f)), 0x000000ffu);
    // Channels are cut off, not rounded: 0.25 * 255 = 63.75 gives 0x3f, where rounding would give
    // 0x40. In the same way 0.5 gives 127.5 and then 0x7f.
    EXPECT_EQ(Renderer::packColor(glm::vec4(0.25f, 0.25f, 0.25f, 1.0f)), 0x3f3f3fffu);
    EXPECT_EQ(Renderer::packColor(glm::vec4(1.0f, 0.5f, 0.0f, 0.0f)), 0xff7f0000u);
}

namespace
{
    // Counts its own updates, and can pass itself off as a UI component through a plain flag, so
    // one type serves both sides of the test.
    struct CountingComponent : GX::Component
    {
        int updates = 0;
        bool ui = false;
        std::string getComponentType() const override { return "Counting"; }
        bool isUiComponent() const override { return ui; }
        void onUpdate(float) override { ++updates; }
    };
}

TEST(RendererFrame, ComponentUpdateSkipsDisabledAndUiComponents)
{
    GX::Engine* engine = GX::Engine::getSingleton();
    GX::GameObject* object = engine->createGameObject();
    auto* plain = new CountingComponent;
    auto* disabled = new CountingComponent;
    auto* ui = new CountingComponent;
    ui->ui = true;
    object->addComponent(plain);
    object->addComponent(disabled);
    object->addComponent(ui);
    disabled->setEnabled(false);

    GX::GameObject* inactive = engine->createGameObject();
    // This component stays enabled itself; the object around it is what gets disabled, which tests
    // the object's flag apart from the component's.
    auto* hidden = new CountingComponent;
    inactive->addComponent(hidden);
    inactive->setEnabled(false);

    Renderer::updateComponents(engine->getGameObjects());
    EXPECT_EQ(plain->updates, 1);
    EXPECT_EQ(disabled->updates, 0);
    EXPECT_EQ(ui->updates, 0);
    EXPECT_EQ(hidden->updates, 0);
    // The engine is a singleton, so the objects are cleared here to keep them out of the next
    // test's walk.
    engine->clear();
}

// Objects holding only components that do nothing each frame are passed over;
// adding, releasing and restoring an updating component is followed.
TEST(RendererFrame, ComponentUpdateFollowsAddedAndRemovedComponents)
{
    GX::Engine* engine = GX::Engine::getSingleton();
    GX::GameObject* object = engine->createGameObject();
    EXPECT_FALSE(object->hasUpdatingComponents());
    auto* counting = new CountingComponent;
    object->addComponent(counting);
    EXPECT_TRUE(object->hasUpdatingComponents());
    Renderer::updateComponents(engine->getGameObjects());
    EXPECT_EQ(counting->updates, 1);

    // Releasing detaches the component without destroying it: the counter is still read afterwards
    // and the same pointer is handed back to restoreComponent. After removeComponent further down,
    // the pointer is no longer used.
    ASSERT_TRUE(object->releaseComponent(counting));
    EXPECT_FALSE(object->hasUpdatingComponents());
    Renderer::updateComponents(engine->getGameObjects());
    EXPECT_EQ(counting->updates, 1);
    object->restoreComponent(counting);
    Renderer::updateComponents(engine->getGameObjects());
    EXPECT_EQ(counting->updates, 2);

    object->removeComponent(counting);
    EXPECT_FALSE(object->hasUpdatingComponents());
    engine->clear();
}

namespace
{
    // Gives `target` a counting component at its first update.
    struct GivingComponent : CountingComponent
    {
        GX::GameObject* target = nullptr;
        CountingComponent* given = nullptr;
        void onUpdate(float) override
        {
            // This override replaces the counting one of the base, so it has to count for itself.
            ++updates;
            // Testing given makes this happen once; later updates only count.
            if (target && !given)
                target->addComponent(given = new CountingComponent);
        }
    };
}

// The frame's update walk keeps the objects with updating components from frame to
// frame: each change updates in the next frame as a walk over every object does.
TEST(RendererFrame, KeptComponentUpdatesFollowEveryChangeInTheNextFrame)
{
    GX::Engine* engine = GX::Engine::getSingleton();
    std::vector<GX::GameObject*> objects;
    // One slot per object, null while that object has no counter. A null slot shows as -1 in
    // counts(), which tells it from a component that never ran.
    std::vector<CountingComponent*> counters;
    for (int i = 0; i < 4; ++i)
    {
        objects.push_back(engine->createGameObject());
        counters.push_back(nullptr);
    }
    for (int i : {0, 2})
        objects[std::size_t(i)]->addComponent(counters[std::size_t(i)] = new CountingComponent);
    // The walk goes over a copy of the object list and is given the list's revision along with it,
    // unlike the calls in the tests above.
    const auto frame = [&] {
        const std::vector<GX::GameObject*> list = engine->getGameObjects();
        Renderer::updateComponents(list, engine->getGameObjectsRevision());
    };
    const auto counts = [&] {
        std::vector<int> seen;
        for (CountingComponent* counter : counters)
            seen.push_back(counter ? counter->updates : -1);
        return seen;
    };
    frame();
    EXPECT_EQ(counts(), (std::vector<int>{1, -1, 1, -1}));

    GivingComponent* giver = nullptr;
    // Steps build on each other and the counts add up, so a new step in the middle shifts the
    // numbers of all rows after it. Slot 0, for example, reads 2, 3, then 3 again while its object
    // is disabled, then 4.
    struct Step
    {
        const char* what;
        std::function<void()> apply;
        std::vector<int> after;  // the counts after the next frame
    };
    const std::vector<Step> steps = {
        {"unchanged", [] {}, {2, -1, 2, -1}},
        {"component added", [&] { objects[1]->addComponent(counters[1] = new CountingComponent); }, {3, 1, 3, -1}},
        {"object disabled", [&] { objects[0]->setEnabled(false); }, {3, 2, 4, -1}},
        {"object enabled", [&] { objects[0]->setEnabled(true); }, {4, 3, 5, -1}},
        {"component disabled", [&] { counters[2]->setEnabled(false); }, {5, 4, 5, -1}},
        {"component released", [&] { ASSERT_TRUE(objects[1]->releaseComponent(counters[1])); }, {6, 4, 5, -1}},
        {"component restored", [&] { objects[1]->restoreComponent(counters[1]); }, {7, 5, 5, -1}},
        // An update that gives a later object its first updating component: it updates in the same frame.
        {"an update gives a later object a component",
         [&] {
             // The giver sits on object 1 and its target is object 3, which the walk reaches later
             // in the same frame; hence the 1 in the last slot.
             objects[1]->addComponent(giver = new GivingComponent);
             giver->target = objects[3];
         },
         {8, 6, 5, 1}},
        {"object created", [&] {
             objects.push_back(engine->createGameObject());
             objects.back()->addComponent(new CountingComponent);
             // The new component is read back from the object; the cast holds because a
             // CountingComponent was the last one added.
             counters.push_back(static_cast<CountingComponent*>(objects.back()->getComponents().back()));
         },
         {9, 7, 5, 2, 1}},
        {"object destroyed", [&] {
             delete objects[0];
             // The slot is emptied with the object, since counts() would otherwise read a counter
             // whose object has been deleted.
             counters[0] = nullptr;
         },
         {-1, 8, 5, 3, 2}},
    };
    for (const Step& step : steps)
    {
        step.apply();
        if (giver && giver->given && counters[3] == nullptr)
            counters[3] = giver->given;
        frame();
        // The given component comes into being inside the frame, so its slot can be filled only
        // now, before the counts are compared.
        if (giver && giver->given)
            counters[3] = giver->given;
        EXPECT_EQ(counts(), step.after) << step.what;
    }
    engine->clear();
}

namespace
{
    // Counts rebuilds of its targets and can be made inactive. It passes no log to the base, as
    // these tests render no frame with it.
    struct TargetCamera : FakeCamera
    {
        int targets = 0;
        bool active = true;
        TargetCamera(int d, bool isEditor = false) : FakeCamera(d, nullptr, isEditor) {}
        bool isActiveCamera() const override { return active; }
        void createHdrTargets() override { ++targets; }
    };
}

TEST_F(CameraLoop, CameraTargetsAreRebuiltForTheCamerasThatRender)
{
    // Of the five, inactive, manual and editor each fail one different condition, so a rebuild of
    // one of them points to the check that is not applied.
    TargetCamera game(0), inactive(1), manual(2), editor(3, true), second(4);
    inactive.active = false;
    manual.autoRender = false;
    Renderer::cameras = {&game, &inactive, &manual, &editor, &second};
    GX::Engine::getSingleton()->isRuntime = true;
    Renderer::recreateCameraTargets();
    EXPECT_EQ(game.targets, 1);
    EXPECT_EQ(inactive.targets, 0);
    EXPECT_EQ(manual.targets, 0);
    EXPECT_EQ(editor.targets, 0);
    EXPECT_EQ(second.targets, 1);

    // Outside play only the first such camera.
    GX::Engine::getSingleton()->isRuntime = false;
    Renderer::recreateCameraTargets();
    // Counts carry over from the first call: game goes from 1 to 2, while second stays at 1
    // because game comes before it in the list.
    EXPECT_EQ(game.targets, 2);
    EXPECT_EQ(second.targets, 1);
}
