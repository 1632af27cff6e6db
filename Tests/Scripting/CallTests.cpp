// Script calls by name: the walks over the scene, the event arguments, the
// fixed steps of the real game-logic step, destruction and exceptions.

#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include "Application/EngineServices.h"
#include "Core/Services.h"
#include "Core/Window.h"
#include "ScriptingTestSupport.h"
#include "UI/Image.h"

using namespace ScriptingTest;

namespace
{
    // Opens the fixture library before each test and closes it afterwards; a failed ASSERT in
    // SetUp keeps the test body from running. The scene is a member, so it exists before SetUp and
    // outlives TearDown, and the walks started by callFunction depend on it.
    class ScriptCalls : public ::testing::Test
    {
    protected:
        void SetUp() override { ASSERT_TRUE(openFixtureLibrary()); }
        void TearDown() override { GX::APIManager::closeLibrary(); }

        OpenScene scene;
    };

    // Counts the deletions of an object.
    void countDeletes(GX::GameObject* object, int& deletes)
    {
        // The counter is captured by reference, so the caller's int has to live until the object
        // is deleted.
        object->setOnDestroy([&deletes] { ++deletes; });
    }
}

// The third argument of callFunction is the parameter list, here empty. It finds the Update that
// DerivedScript gets from its base, but not the one in IntUpdate that shares only the name.
TEST_F(ScriptCalls, InheritedUpdateRunsAndUpdateWithAParameterDoesNot)
{
    makeObject("derived", {"DerivedScript"});
    makeObject("int", {"IntUpdate"});
    LogCapture log;
    GX::APIManager::callFunction("Update", nullptr, "");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"BaseScript.Update derived"});
}

// Disabling a script silences that script alone, so "child" still logs. Disabling an object
// silences its whole subtree, so neither "inactive" nor "hidden" does.
TEST_F(ScriptCalls, DisabledScriptGetsNothingWhileItsChildrenDo)
{
    GX::GameObject* parent = makeObject("parent", {"PlayerController"});
    makeObject("child", {"PlayerController"}, parent);
    script(parent)->setEnabled(false);
    GX::GameObject* inactive = makeObject("inactive", {"PlayerController"});
    makeObject("hidden", {"PlayerController"}, inactive);
    inactive->setEnabled(false);
    LogCapture log;
    GX::APIManager::callFunction("Update", nullptr, "");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Update child"});
}

TEST_F(ScriptCalls, WalkIsDepthFirstAndNeedsAnOpenScene)
{
    GX::GameObject* a = makeObject("a", {"PlayerController"});
    GX::GameObject* a1 = makeObject("a1", {"PlayerController"}, a);
    makeObject("a1x", {"PlayerController"}, a1);
    makeObject("a2", {"PlayerController"}, a);
    makeObject("b", {"PlayerController"});
    LogCapture log;
    GX::APIManager::callFunction("Update", nullptr, "");
    // A parent comes before its children, and a1's subtree is finished before its sibling a2
    // starts.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Update a", "Update a1", "Update a1x", "Update a2", "Update b"}));

    log.clear();
    // The objects still exist after this; the empty scene name alone makes callFunction do
    // nothing.
    GX::Scene::loadedScene.clear();
    GX::APIManager::callFunction("Update", nullptr, "");
    EXPECT_TRUE(log.lines().empty());
    // The object walk does not wait for a scene.
    GX::APIManager::callObjectFunction(a1, "Update", nullptr, "");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Update a1", "Update a1x"}));
}

TEST_F(ScriptCalls, WindowResizeReachesTheScriptsWithTheSize)
{
    makeObject("p", {"PlayerController"});
    LogCapture log;
    GX::EngineServices services;
    // The text names the parameter types and the braces hold one value for each, in the same
    // order.
    services.callFunction("OnWindowResized", "int,int", {640, 480});
    EXPECT_EQ(log.lines(), std::vector<std::string>{"OnWindowResized p 640x480"});
}

TEST_F(ScriptCalls, CollisionValueIsBuiltFromBodyPointAndNormal)
{
    GX::GameObject* object = makeObject("p", {"PlayerController"});
    LogCapture log;
    // Only the values that matter are set. The expected "(0, 1, 0)" relies on the other two normal
    // components starting at zero, and "no body" on no body being given.
    GX::ScriptArgument argument;
    argument.point[0] = 1.0f;
    argument.point[1] = 2.0f;
    argument.point[2] = 3.0f;
    argument.normal[1] = 1.0f;
    GX::Services::scripting().callFunctionOfClass(object, "OnCollisionEnter", "", argument, "Collision");
    // The third argument limits the call to one script class. The empty name above reaches
    // PlayerController, while OtherScript matches nothing on this object, so the two calls give
    // one line.
    GX::Services::scripting().callFunctionOfClass(object, "OnCollisionEnter", "OtherScript", argument, "Collision");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"OnCollisionEnter p (1, 2, 3) (0, 1, 0) no body"});
}

TEST_F(ScriptCalls, ObjectAndTextArgumentsAndATriggerBodyReachTheScript)
{
    GX::GameObject* object = makeObject("p", {"PlayerController"});
    GX::ScriptingService& scripting = GX::Services::scripting();
    MonoObject* animation = scripting.newObject(GX::APIManager::classes.Animation);
    ASSERT_NE(animation, nullptr);
    LogCapture log;
    // This call goes to one managed object directly, while the next one goes through the scripts
    // of the object and picks PlayerController by name.
    scripting.executeWithObjectAndText(script(object)->getManagedObject(), "Ended", "Animation,string", animation,
                                       "Walk");
    scripting.callFunctionOfClass(object, "OnTriggerEnter", "PlayerController", GX::ScriptArgument(), "Rigidbody");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Ended Walk with animation", "OnTriggerEnter p no body"}));
}

TEST_F(ScriptCalls, FrameOf35MillisecondsFromEqualCountersRunsFourFixedUpdates)
{
    makeObject("p", {"PlayerController"});
    GX::EngineServices services;
    // Both counters start at the same value, so the number of fixed steps must follow from the
    // 0.035 second frame alone. Running it from 0 and from 1 shows that the common start makes no
    // difference. The fixed steps all come before the single Update.
    for (float start : {0.0f, 1.0f})
    {
        services.accumulatedTime = start;
        services.fixedUpdateTime = start;
        LogCapture log;
        GX::Window::updateGameLogic(services, 0.035f, 1.0f);
        EXPECT_EQ(log.lines(), (std::vector<std::string>{"FixedUpdate p", "FixedUpdate p", "FixedUpdate p",
                                                       "FixedUpdate p", "Update p"}))
            << start;
    }
}

TEST_F(ScriptCalls, ObjectDestroyingItselfInFixedUpdateIsSkippedThenDeletedOnceAfterUpdate)
{
    // Script order matters here: SelfDestroyer comes first, so PlayerController on the same object
    // and the child below it are what the walk has to skip.
    GX::GameObject* doomed = makeObject("doomed", {"SelfDestroyer", "PlayerController"});
    makeObject("child", {"PlayerController"}, doomed);
    makeObject("other", {"PlayerController"});
    int deletes = 0;
    countDeletes(doomed, deletes);
    GX::EngineServices services;
    services.accumulatedTime = services.fixedUpdateTime = 0.0f;

    std::vector<std::string> seen;
    // The listener runs while the frame is still in progress, which lets it read the deletion
    // counter in the middle of the Update walk, before the queue is emptied.
    GX::Debug::infoListener = [&](std::string line) {
        seen.push_back(line);
        // Still alive until the queue empties after "Update".
        if (line == "Update other")
        {
            EXPECT_EQ(deletes, 0);
        }
    };
    GX::Window::updateGameLogic(services, 0.035f, 1.0f);
    // The listener refers to local variables, so it is removed before they go out of scope.
    GX::Debug::clearListeners();

    std::vector<std::string> expected;
    // The doomed object stays in the tree for the whole frame, so its first script logs in each of
    // the four steps. Its second script and its child never log, neither here nor in the Update
    // walk.
    for (int i = 0; i < 4; ++i)
        expected.insert(expected.end(), {"SelfDestroyer.FixedUpdate doomed", "FixedUpdate other"});
    expected.push_back("Update other");
    EXPECT_EQ(seen, expected);
    // Four runs of the self-destroying script still end in a single deletion.
    EXPECT_EQ(deletes, 1);
    EXPECT_TRUE(GX::APIManager::destroyQueue.empty());
    EXPECT_EQ(GX::Engine::getSingleton()->rootTransforms.size(), 1u);
}

TEST_F(ScriptCalls, ParentAndChildQueuedTogetherAreEachDeletedOnce)
{
    struct Case
    {
        bool childFirst;
    };
    // Without childFirst the grandchild is queued after its ancestors, with it before them.
    // Deleting a parent takes its children along, so the queue must cope with entries that vanish
    // through another entry in either order.
    for (const Case c : {Case{false}, Case{true}})
    {
        GX::GameObject* parent = makeObject("parent", {});
        GX::GameObject* child = makeObject("child", {}, parent);
        GX::GameObject* grandChild = makeObject("grandChild", {}, child);
        GX::GameObject* later = makeObject("later", {});
        int parentDeletes = 0, childDeletes = 0, grandChildDeletes = 0, laterDeletes = 0;
        countDeletes(child, childDeletes);
        countDeletes(grandChild, grandChildDeletes);
        countDeletes(later, laterDeletes);
        // An object queued while the queue empties is deleted in the same pass.
        parent->setOnDestroy([&] {
            ++parentDeletes;
            GX::APIManager::queueDestroy(later);
        });
        if (c.childFirst)
            GX::APIManager::queueDestroy(grandChild);
        GX::APIManager::queueDestroy(parent);
        GX::APIManager::queueDestroy(child);
        GX::APIManager::queueDestroy(parent);
        GX::APIManager::queueDestroy(grandChild);
        // Four or five calls were made for three different objects; queueing an object again adds
        // no entry.
        EXPECT_EQ(GX::APIManager::destroyQueue.size(), 3u);
        GX::APIManager::destroyQueuedObjects();
        EXPECT_EQ(parentDeletes, 1) << c.childFirst;
        EXPECT_EQ(childDeletes, 1) << c.childFirst;
        EXPECT_EQ(grandChildDeletes, 1) << c.childFirst;
        EXPECT_EQ(laterDeletes, 1) << c.childFirst;
        EXPECT_TRUE(GX::APIManager::destroyQueue.empty());
        // "later" is a root object too, so an empty root list also shows that it went in this pass
        // and did not wait for the next one.
        EXPECT_TRUE(GX::Engine::getSingleton()->rootTransforms.empty());
    }
}

TEST_F(ScriptCalls, ScriptDeletedDuringTheWalkIsSkipped)
{
    // The third script is of another class, so its log line shows that the walk goes on past the
    // deleted entry without losing the one behind it.
    GX::GameObject* object = makeObject("a", {"PlayerController", "PlayerController", "BaseScript"});
    GX::Component* second = object->getMonoScripts()[1];
    std::vector<std::string> seen;
    GX::Debug::infoListener = [&](std::string line) {
        seen.push_back(line);
        // The first script's call deletes the second script at once.
        if (line == "Update a" && second)
        {
            object->removeComponent(second);
            // The pointer is dead after the removal; clearing it also keeps the listener from
            // removing the script a second time.
            second = nullptr;
        }
    };
    GX::APIManager::callFunction("Update", nullptr, "");
    GX::Debug::clearListeners();
    EXPECT_EQ(seen, (std::vector<std::string>{"Update a", "BaseScript.Update a"}));
}

TEST_F(ScriptCalls, ExceptionIsReportedOnceAndTheNextScriptStillRuns)
{
    makeObject("boom", {"PlayerController"});
    makeObject("next", {"PlayerController"});
    LogCapture log;
    ::testing::internal::CaptureStdout();
    GX::APIManager::callFunction("Update", nullptr, "");
    const std::string out = ::testing::internal::GetCapturedStdout();

    const std::string head = "Exception: System.InvalidOperationException\nboom\nMainAssembly\n";
    // The type, message and "MainAssembly" lines are compared exactly. The stack trace that
    // follows is only searched for the method name.
    EXPECT_EQ(out.substr(0, head.size()), head) << out;
    EXPECT_NE(out.find("PlayerController.Update"), std::string::npos) << out;
    // With fewer than two characters the unsigned subtraction below would wrap around and substr
    // would throw.
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.substr(out.size() - 2), "\n\n");
    ASSERT_EQ(log.errors().size(), 1u);
    // The error listener gets exactly the text printed on the console, as one message.
    EXPECT_EQ(log.errors()[0], out);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Update next"});
    // Reported on the console only, not in the log file.
    EXPECT_EQ(readFile(logPath()).find("Exception: "), std::string::npos);
}

TEST_F(ScriptCalls, StartSetsTheStartedFlagAndTwinsPointBackAtTheirNatives)
{
    GX::GameObject* object = makeObject("p", {"PlayerController"});
    GX::MonoScript* s = script(object);
    EXPECT_FALSE(s->started);
    GX::APIManager::callFunction("Start", nullptr, "");
    EXPECT_TRUE(s->started);
    // A twin keeps the address of its native object in a field. Scripts and game objects use
    // different fields, so each lookup has to pass the one that belongs to its kind.
    EXPECT_EQ(GX::APIManager::getNativePointer(s->getManagedObject(), GX::APIManager::fields.componentThisPtr), s);
    EXPECT_EQ(GX::APIManager::getNativePointer(object->getManagedObject(), GX::APIManager::fields.gameObjectThisPtr),
              object);
}

TEST_F(ScriptCalls, UIEventsReachTheElementsHandlersThroughTheStaticMethods)
{
    GX::GameObject* object = makeObject("p", {"UIWatcher"});
    auto* image = new GX::Image();
    object->addComponent(image);
    ASSERT_NE(image->getManagedObject(), nullptr);
    void* arguments[1] = {image->getManagedObject()};
    // Hands the image's twin to the script first, so that its handlers are attached before the
    // events below are sent.
    GX::APIManager::execute(script(object)->getManagedObject(), "Watch", arguments, "UIElement");
    LogCapture log;
    GX::ScriptingService& scripting = GX::Services::scripting();
    // Enter passes false and its 0 is absent from the log line; down passes true and its 1 appears
    // before the position.
    scripting.callStaticMethod(GX::UIElement::enterEvent, image->getManagedObject(), false, 0, 3.0f, 4.0f);
    scripting.callStaticMethod(GX::UIElement::downEvent, image->getManagedObject(), true, 1, 5.0f, 6.0f);
    // No handler for exit; a description that names nothing is skipped.
    scripting.callStaticMethod(GX::UIElement::exitEvent, image->getManagedObject(), false, 0, 0.0f, 0.0f);
    scripting.callStaticMethod("UIElement:CallOnNothing(UIElement,Vector2)", image->getManagedObject(), false, 0,
                               0.0f, 0.0f);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"enter 3 4 same", "down 1 5 6"}));
}
