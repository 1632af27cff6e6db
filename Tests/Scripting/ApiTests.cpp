// The C# API through scripts: objects and components, scene, time and
// input, transforms, materials, cameras, lights, settings and meshes. Each
// case calls a method of the fixture's ApiProbe and reads its log lines.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <unistd.h>

#include <SDL.h>

#include <mono/metadata/object.h>

#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Assets/Prefab.h"
#include "Core/Engine.h"
#include "Core/InputManager.h"
#include "Core/ProjectSettings.h"
#include "Core/Random.h"
#include "Core/Time.h"
#include "Renderer/Camera.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererKinds.h"
#include "Scripting/CallSupport.h"
#include "Scripting/GuiButtons.h"
#include "ScriptingTestSupport.h"
#include "Support/ScratchProject.h"

using namespace ScriptingTest;

namespace
{
    // Each test builds a scene in C++, calls one method of the probe script through call() and
    // compares the logged lines with the expected ones, often checking the native state as well.
    // call() fails the test on any logged error and keeps the warnings for the caller. Arguments
    // go in as managed twins of native objects or as addresses of plain values, with a signature
    // naming their types. Time, input, random numbers and project settings are global, so tests
    // that change them put them back. The button test at the end uses neither scripts nor a scene.
    class ScriptApi : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A failed assertion here ends SetUp, and the test body does not run.
            ASSERT_TRUE(openFixtureLibrary());
            GX::registerRendererKinds();
            probe = makeObject("probe", {"ApiProbe"});
        }
        void TearDown() override
        {
            // A test's random source may refer to its local variables, so it is dropped first.
            // Objects then go before the assets they use, and the script library closes last.
            GX::Random::setSource({});
            GX::Engine::getSingleton()->clear();
            GX::Asset::unloadAll();
            GX::APIManager::closeLibrary();
        }

        // Runs the probe's method with the arguments (twins, or pointers to values).
        std::vector<std::string> call(const std::string& method, std::vector<void*> arguments = {},
                                      const std::string& signature = "")
        {
            LogCapture log;
            GX::APIManager::execute(script(probe)->getManagedObject(), method,
                                    arguments.empty() ? nullptr : arguments.data(), signature);
            // Checking here means no test can pass while its script threw or logged an error.
            EXPECT_TRUE(log.errors().empty()) << ::testing::PrintToString(log.errors());
            // Warnings do not fail the call, and each call overwrites those of the one before.
            warnings = log.warnings();
            return log.lines();
        }

        // As a member, the scene exists before SetUp makes the probe and is closed after TearDown
        // has cleared the engine.
        OpenScene scene;
        GX::GameObject* probe = nullptr;
        // The warnings of the last call.
        std::vector<std::string> warnings;
    };

    using Lines = std::vector<std::string>;

    // A scratch project of this process whose assets folder is the engine's.
    std::filesystem::path scratchRoot(const std::string& name)
    {
        // The name and the process id together keep tests and parallel runs out of each other's
        // folders.
        return std::filesystem::path(GX::IO::getExecutableDir()) / ("api-" + name + "-" + std::to_string(::getpid()));
    }
}

TEST_F(ScriptApi, AddingComponentsFollowsTheirKinds)
{
    EXPECT_EQ(call("AddComponents"),
              (Lines{"camera same True", "script twice True", "transform null", "text input null", "video player null",
                     "component null", "camera found True", "light set mesh renderer set", "components 7"}));
    // The transform, the probe, one camera, two Starters, a light and a mesh renderer.
    int cameras = 0, scripts = 0;
    for (GX::Component* component : probe->getComponents())
    {
        // The comparison adds 0 or 1. The three scripts counted below are the probe itself and the
        // two Starters.
        cameras += component->getComponentType() == "Camera";
        scripts += component->getComponentType() == "MonoScript";
    }
    EXPECT_EQ(cameras, 1);
    EXPECT_EQ(scripts, 3);
    // Added scripts are enabled and not started.
    EXPECT_FALSE(script(probe, 1)->started);
}

TEST_F(ScriptApi, FindTagsLayersAndNewObjects)
{
    // With one tag in the list, Player has number 1, as the check of getTag() shows, so the
    // numbers do not start at 0.
    GX::ProjectSettings::global().tags = {"Player"};
    GX::GameObject* target = makeObject("findme", {"Starter"});
    // The second Starter sits on a disabled object, which is why the script reports one Starter
    // and not two.
    makeObject("other", {"Starter"})->setEnabled(false);
    EXPECT_EQ(call("FindAndTags"), (Lines{"found findme", "by unique name True", "missing null", "tag Player",
                                          "tag kept Player", "layer 3", "new New Game Object True True",
                                          "starters 1 first set"}));
    EXPECT_EQ(target->getTag(), 1);
    EXPECT_EQ(target->getLayer(), 3);
    // The tag list is global and would otherwise carry over to later tests.
    GX::ProjectSettings::global().tags.clear();
}

TEST_F(ScriptApi, ADestroyedLaterScriptIsNotCalled)
{
    // The order matters: Destroyer is updated first and removes Victim before its turn in the same
    // pass.
    GX::GameObject* object = makeObject("pair", {"Destroyer", "Victim"});
    LogCapture log;
    GX::APIManager::callFunction("Update", nullptr, "");
    const Lines lines = log.lines();
    // Lines are counted, not compared as a whole, because the update reaches the other scripts in
    // the scene too.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Victim.Update"), 0) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Destroyer.Update"), 1);
    EXPECT_EQ(object->getMonoScripts().size(), 1u);
}

TEST_F(ScriptApi, PrefabInstantiateReturnsTheRootAndStartsEachScriptOnce)
{
    // Gives the engine a scratch assets folder, which must exist before the prefab is saved and
    // loaded.
    TestSupport::ScratchProject project(scratchRoot("prefab"), "");
    GX::Engine& engine = *GX::Engine::getSingleton();
    // The originals stay in the scene under the same names. Nothing starts them during the call,
    // so the Start lines counted below come from the copies.
    GX::GameObject* root = makeObject("spawnroot", {"Starter"});
    makeObject("spawnchild", {"Starter"}, root);
    ASSERT_TRUE(GX::Scene::savePrefab(engine.assetsPath, "Thing.prefab", root));
    GX::Prefab* prefab = GX::Prefab::load(engine.assetsPath, "Thing.prefab");
    ASSERT_NE(prefab, nullptr);
    ASSERT_NE(prefab->getManagedObject(), nullptr);
    const Lines lines = call("Spawn", {prefab->getManagedObject()}, "Prefab");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Start spawnroot"), 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Start spawnchild"), 1);
    // The script logs this after the instantiate call returns, so being last shows that both Start
    // methods had already run.
    EXPECT_EQ(lines.back(), "spawned spawnroot at (1, 2, 3)");
}

TEST_F(ScriptApi, CloneIsUntaggedAndStarted)
{
    // The probe is tagged so that the untagged clone proves the tag is not copied.
    probe->setTag(1);
    const Lines lines = call("CloneSelf");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "clone probe True tag Untagged");
}

TEST_F(ScriptApi, RandomRangesOfEqualAndReversedBounds)
{
    int next = 0;
    // The source counts up from 0, so results can be worked out. Bounds 5 and 2 are 3 apart, and
    // draws 1, 2, 3 and 4 give 5 plus the remainder by 3: 6, 7, 5 and 6. The value 5 is included
    // and 2 is never reached.
    GX::Random::setSource([&next] { return next++; });
    // One draw per call: RangeFloat takes 0, RangeInt(5, 2) then 1 to 4.
    EXPECT_EQ(call("RandomCases"), (Lines{"float 2", "int 6", "int 7", "int 5", "int 6", "equal 3"}));
}

TEST_F(ScriptApi, TimeScaleZeroFreezesOnlyTheScaledTotals)
{
    std::uint32_t ticks = 1000;
    // The clock reads this local variable, so time passes only where the test adds to it.
    GX::Time::tickSource = [&ticks] { return ticks; };
    GX::Time::reset();
    // This first update takes 1000 as its starting tick, before the scale is set to 0.
    GX::Time::update();
    call("StopTime");
    // Ticks are milliseconds: two steps of 100 make the unscaled totals 0.2 seconds, while the
    // scaled ones stay at 0.
    ticks += 100;
    GX::Time::update();
    ticks += 100;
    GX::Time::update();
    EXPECT_EQ(call("ReadTime"), Lines{"time 0.2 scaled 0 level 0.2 level scaled 0"});
    // The scale and the tick source are global. The source must be cleared before ticks goes out
    // of scope.
    GX::Time::timeScale = 1.0f;
    GX::Time::tickSource = nullptr;
    GX::Time::reset();
}

TEST_F(ScriptApi, KeyDownHoldsForOneFramePerPress)
{
    const int key = SDL_SCANCODE_W;
    GX::InputManager::reset();
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = SDL_SCANCODE_W;
    GX::InputManager::processEvent(event);
    // A plain value is passed by address, so key has to live as long as the calls that use it.
    std::vector<void*> args{const_cast<int*>(&key)};
    EXPECT_EQ(call("ReadKey", args, "int"), Lines{"key True down True up False"});
    // Ending the frame drops the down flag but leaves the key held.
    GX::InputManager::updateEndFrame();
    // A held key sends repeated key-down events, and these must not count as a new press.
    event.key.repeat = 1;
    GX::InputManager::processEvent(event);
    EXPECT_EQ(call("ReadKey", args, "int"), Lines{"key True down False up False"});
    event.type = SDL_KEYUP;
    event.key.repeat = 0;
    GX::InputManager::processEvent(event);
    EXPECT_EQ(call("ReadKey", args, "int"), Lines{"key False down False up True"});
    GX::InputManager::reset();
}

TEST_F(ScriptApi, ALockedCursorReportsNoMovementForTwoFrames)
{
    GX::InputManager::reset();
    // The lock is requested by the script, and the frames after it feed in cursor positions.
    call("Lock");
    Lines movement;
    for (int frame = 0; frame < 3; ++frame)
    {
        // While locked, movement is measured from the window centre: 330 - 320 = 10 and 250 - 240
        // = 10. The same offset is given in all three frames, so the first two zeros come from
        // suppression and not from a still cursor.
        GX::InputManager::updateCursorState({500, 500}, {330, 250}, 640, 480);
        const Lines lines = call("ReadMovement");
        movement.insert(movement.end(), lines.begin(), lines.end());
        GX::InputManager::updateEndFrame();
    }
    EXPECT_EQ(movement, (Lines{"movement 0 0", "movement 0 0", "movement 10 10"}));
    GX::InputManager::reset();
}

TEST_F(ScriptApi, TheLastSceneRequestOfAFrameIsTheOneLoaded)
{
    call("RequestScenes");
    // There is one slot for the requested name, so a later request replaces an earlier one.
    EXPECT_EQ(GX::APIManager::pendingSceneName, "Second.scene");
    // Cleared so that the name is not left pending after this test.
    GX::APIManager::pendingSceneName.clear();
}

TEST_F(ScriptApi, QuaternionFunctions)
{
    // Quaternions print as x, y, z, w, so 0.7071 on x and w is a quarter turn about x. The slerp
    // result has sin 20 and cos 20 degrees, a turn of 40 degrees about y. The angle 330 is -30
    // brought into the range from 0 to 360, a zero look direction gives the identity, and the axis
    // result of length 2 shows that the axis is used without normalising it.
    EXPECT_EQ(call("Rotations"),
              (Lines{"euler (0.7071, 0, 0, 0.7071)", "angles (0, 330, 0)", "look z (0, 1, 0, 0)",
                     "look x (0, -0.7071, 0, 0.7071)", "look up (0, 0, 0, 1)", "look zero (0, 0, 0, 1)",
                     "axis (0, 2, 0, 0)", "slerp (0, 0.342, 0, 0.9397)"}));
}

TEST_F(ScriptApi, ScalesChildrenAndAxes)
{
    GX::GameObject* root = makeObject("root", {});
    GX::GameObject* child = makeObject("child", {}, root);
    // The grandchild is there to show that the child count covers direct children: the script
    // reports 1, not 2.
    makeObject("grandchild", {}, child);
    EXPECT_EQ(call("Scales", {root->getTransform()->getManagedObject(), child->getTransform()->getManagedObject()},
                   "Transform,Transform"),
              (Lines{"root (0.0001, 2, 0.0001) local (0.0001, 2, 0.0001)", "child local (0.5, 0.5, 0.5)",
                     "children 1 True null null", "find True null",
                     "axes (0, 0, 1) (0, 1, 0) (1, 0, 0) (-1, 0, 0)"}));
}

TEST_F(ScriptApi, ADestroyedTransformReadsZerosAndIgnoresSetters)
{
    GX::GameObject* doomed = makeObject("doomed", {});
    // A position other than zero makes sure the zeros read later do not simply come from the
    // object's own state.
    doomed->getTransform()->setPosition(glm::vec3(5.0f));
    // The script keeps its reference to the transform beyond the life of the native object.
    call("Keep", {doomed->getTransform()->getManagedObject()}, "Transform");
    GX::APIManager::queueDestroy(doomed);
    // Queueing only marks the object; the destruction happens in this call. The kept reference
    // then reads a rotation of four zeros, which differs from the identity (0, 0, 0, 1).
    GX::APIManager::destroyQueuedObjects();
    EXPECT_EQ(call("ReadKept"), Lines{"kept (0, 0, 0) (0, 0, 0, 0) 0 null"});
}

TEST_F(ScriptApi, MaterialsAndTheirUniforms)
{
    TestSupport::ScratchProject project(scratchRoot("materials"), "");
    const Lines lines = call("Materials");
    // The count is asserted before the lines are indexed.
    ASSERT_EQ(lines.size(), 9u) << ::testing::PrintToString(lines);
    // The 36 characters are a UUID: 32 hex digits and 4 hyphens. Two materials named M must get
    // different ones, or the second would share the first one's key in the asset cache.
    const std::regex named("material Runtime/([0-9a-f-]{36})/M");
    std::smatch a, b;
    ASSERT_TRUE(std::regex_match(lines[0], a, named)) << lines[0];
    ASSERT_TRUE(std::regex_match(lines[1], b, named)) << lines[1];
    EXPECT_NE(a[1].str(), b[1].str());
    EXPECT_EQ(lines[2], "shader null");
    EXPECT_EQ(lines[3], "mat3 1 2 3 4 5 6 7 8 9");
    EXPECT_EQ(lines[4], "mat4 1 0 1 1 1 0");
    EXPECT_EQ(lines[5], "color (1, 1, 1, 1) vec3 (0, 0, 0)");
    EXPECT_EQ(lines[6], "float 2.5 int 0");
    EXPECT_EQ(lines[7], "set color (0.25, 0.5, 0.75, 1)");
    EXPECT_EQ(lines[8], "missing texture null null");
    // The stored matrix is in glm's column order.
    auto* material = dynamic_cast<GX::Material*>(
        GX::Asset::getLoadedAsset(project.assetsFolder, lines[0].substr(std::string("material ").size())));
    ASSERT_NE(material, nullptr);
    // The script wrote 1 to 9 row by row. glm indexes columns, so the first column holds 1, 4 and
    // 7.
    EXPECT_EQ(material->getUniformMat3("u_m3")[0], glm::vec3(1.0f, 4.0f, 7.0f));
    // The texture loader's own line, with the path it tried.
    EXPECT_EQ(warnings, Lines{"[" + project.assetsFolder + "nothing.png] Error loading texture: file does not exists"});
}

TEST_F(ScriptApi, CamerasLightsAndVisibility)
{
    // No window is open in this test, so the view size the camera works with is set by hand.
    GX::Renderer::width = 640;
    GX::Renderer::height = 480;
    GX::GameObject* ahead = makeObject("ahead", {});
    GX::GameObject* behind = makeObject("behind", {});
    // The camera looks along +Z (its forward).
    ahead->getTransform()->setPosition(glm::vec3(0.0f, 0.0f, 10.0f));
    // An object at the opposite distance tells the camera's forward direction apart from its
    // backward one.
    behind->getTransform()->setPosition(glm::vec3(0.0f, 0.0f, -10.0f));
    EXPECT_EQ(call("CameraAndLight", {ahead->getManagedObject(), behind->getManagedObject()}, "GameObject,GameObject"),
              (Lines{"fov 1", "fov 179", "far 1", "near 0", "visible ahead True behind False null False",
                     "gbuffer null target null", "bias 0.00001", "bias 0.002", "bias 0.5", "cone 50 50",
                     "light color (0.5, 0.25, 1, 1)", "radius 0"}));
}

TEST_F(ScriptApi, QualitySettingsLevels)
{
    GX::ProjectSettings& settings = GX::ProjectSettings::global();
    // The script writes to the global settings, so a full copy is kept and put back at the end.
    const GX::ProjectSettings saved = settings;
    EXPECT_EQ(call("Quality"), (Lines{"directional 3", "spot 0", "point 5", "cascades 2", "softness 2",
                                      "softness 2", "distance 150", "window 1280x800",
                                      "ambient (0.1, 0.2, 0.3, 1)"}));
    // The script sees levels and the settings hold sizes. The values fit 128 doubled once per
    // level: level 3 is 1024, level 0 is 128 and level 5 is 4096.
    EXPECT_EQ(settings.directionalShadowsQuality, 1024);
    EXPECT_EQ(settings.spotShadowsQuality, 128);
    EXPECT_EQ(settings.pointShadowsQuality, 4096);
    // Level 2 is stored as a count of 4.
    EXPECT_EQ(settings.shadowsCascadesCount, 4);
    EXPECT_EQ(settings.shadowsSofteness, 4);
    EXPECT_EQ(settings.shadowsDistance, 150.0f);
    settings = saved;
}

TEST(ScriptApiFullScreen, DesktopUnlessExclusive)
{
    // The first argument asks for full screen and the second for exclusive mode, which has no
    // effect while the first is false.
    EXPECT_EQ(GX::InternalCalls::fullScreenFlags(false, true), 0u);
    EXPECT_EQ(GX::InternalCalls::fullScreenFlags(true, true), 1u);
    // SDL's desktop full-screen flag contains the plain full-screen bit 1 as well as 0x1000,
    // giving 0x1001.
    EXPECT_EQ(GX::InternalCalls::fullScreenFlags(true, false), 0x1001u);
}

TEST_F(ScriptApi, SubMeshesAndMeshes)
{
    TestSupport::ScratchProject project(scratchRoot("meshes"), "");
    EXPECT_EQ(call("Meshes"),
              (Lines{"vertices 3 colour (1, 1, 1, 1) normal (0, 0, 0)", "vertices 4 fourth (0, 0, 0)",
                     "colours 2 127 255 0 255", "indices 6 -1 7", "mesh 2 parent True null null", "moved 1 1 True",
                     "destroyed 0 null null", "removed 0 0 null", "renderer mesh True", "after destroy null 0"}));
    // Adding the same sub-mesh twice is answered with a warning, not an error, so call() does not
    // fail the test.
    EXPECT_EQ(warnings, Lines{"Mesh.AddSubMesh: the sub-mesh is already in this mesh"});
}

TEST_F(ScriptApi, SettingASharedMaterialDropsTheInstanceCopy)
{
    TestSupport::ScratchProject project(scratchRoot("shared"), "");
    const std::string location = project.assetsFolder;
    GX::Material* shared = GX::Material::create(location, "Shared.material");
    GX::Material* replacement = GX::Material::create(location, "Replacement.material");
    ASSERT_NE(shared, nullptr);
    auto* renderer = new GX::MeshRenderer();
    probe->addComponent(renderer);
    renderer->addSharedMaterial(shared);
    // One empty instance slot is set up beside the shared material, so the renderer holds no copy
    // when the script starts.
    renderer->setMaterials({nullptr});
    EXPECT_EQ(call("SharedMaterials", {renderer->getManagedObject(), replacement->getManagedObject()},
                   "MeshRenderer,Material"),
              (Lines{"copy set True True", "copy gone True", "fresh True", "shared True count 1 null"}));
    // Never loaded, so no cache owns them.
    probe->removeComponent(renderer);
    // The renderer was removed before this because it still refers to these materials.
    delete shared;
    delete replacement;
}

// The button's press logic: hover by the latest record over the cursor, a click
// by a press and a release over the same button.
TEST(ScriptApiButtons, PressAndReleaseOverAButtonInOneFrameIsAClick)
{
    using namespace GX::GuiButtons;
    // Button records are global, and entries left by another test would change which button holds
    // the hover.
    clear();
    // The two rectangles overlap from x = 50 to 100, and the cursor at x = 60 falls in that strip.
    const Rect first{0, 0, 100, 50}, second{50, 0, 150, 50};
    struct Step
    {
        std::int32_t id;
        Rect rect;
        Pointer pointer;
        bool interactable;
        State state;
        bool clicked;
    };
    // The steps build on each other and cannot be reordered. Button 2 is recorded after button 1
    // and so wins the overlap at x = 60 in step 3. In step 8 the release at x = 300 is no click,
    // but the button still shows Active; step 9 finds it Hovered, so the press has been dropped by
    // then.
    const Step steps[] = {
        {1, first, {10, 10, true, true}, true, State::Active, true},      // press and release in one frame
        {2, second, {60, 10, true, false}, true, State::Active, false},   // pressed, later record holds the hover
        {1, first, {60, 10, false, true}, true, State::Normal, false},    // the overlap belongs to button 2
        {2, second, {60, 10, false, true}, true, State::Active, true},    // released over it: a click
        {1, first, {0, 10, true, true}, true, State::Normal, false},      // on the edge: no hover
        {1, first, {10, 10, true, true}, false, State::Normal, false},    // not interactable
        {2, second, {120, 10, true, false}, true, State::Active, false},  // pressed here ...
        {2, second, {300, 10, false, true}, true, State::Active, false},  // ... released elsewhere
        {2, second, {120, 10, false, false}, true, State::Hovered, false},
    };
    for (const Step& step : steps)
    {
        const Result result = press(step.id, step.rect, step.interactable, step.pointer);
        EXPECT_EQ(result.state, step.state) << step.id << " at " << step.pointer.x;
        EXPECT_EQ(result.clicked, step.clicked) << step.id << " at " << step.pointer.x;
    }
    // Nine steps leave two records, one per id. Button 1 keeps its first place although it was
    // drawn again after button 2.
    ASSERT_EQ(records().size(), 2u);
    EXPECT_EQ(records()[0].id, 1);
    clear();
}
