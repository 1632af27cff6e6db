/*
 * Checks Scene's save, load, clear and last-read paths against real files in a scratch project.
 * Most tests build live objects or hand-made records, write them, load them back and compare the
 * engine's objects, the recorded service calls or the file's bytes. Loading replaces the open
 * objects, so names and rows needed afterwards are copied beforehand and objects are looked up
 * again by name. Recorders are cleared after the save wherever the order of the load's own calls
 * is checked.
 */
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "Components/Transform.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Scene/SceneDoubles.h"

using namespace SceneTest;
using CoreTest::makeObject;
using GX::Scene;

namespace
{
    // A file that cannot be opened gives an empty string, which the bad-file test relies on for
    // its missing file. Binary mode keeps every byte as stored.
    std::string readBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Replaces the whole file. The stream closes on return, so a read right after it sees all the
    // bytes.
    void writeBytes(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    // Fills identity, parent and enabled state and leaves the rest at the record's defaults. The
    // parent is given by unique name, not by display name; an empty one makes a root.
    GX::SGameObject objectRecord(const std::string& name, const std::string& uniqueName,
                                 const std::string& parentName = "", bool enabled = true)
    {
        GX::SGameObject record;
        record.name = name;
        record.uniqueName = uniqueName;
        record.parentName = parentName;
        record.enabled = enabled;
        return record;
    }
}

class SceneFiles : public SceneFixture
{
};

TEST_F(SceneFiles, SaveThenLoadRestoresObjectsHierarchyComponentsAndSettings)
{
    GX::GameObject* a = makeObject("A");
    a->setTag(3);
    a->setLayer(5);
    a->setStatic(true);
    a->setNavigationStatic(true);
    a->setOcclusionStatic(true);
    a->getTransform()->setPosition({1, 2, 3});
    a->getTransform()->setScale({2, 2, 2});
    GX::GameObject* b = makeObject("B", a);
    b->getTransform()->setPosition({5, 6, 7});
    GX::GameObject* c = makeObject("C", a);
    c->setBatchingStatic(true);
    // Made after C but placed under B, so the order of making (A, B, C, D, E) differs from
    // hierarchy order (A, B, D, C, E).
    GX::GameObject* d = makeObject("D", b);
    GX::GameObject* e = makeObject("E");
    e->getTransform()->setRotation(glm::quat(0.5f, 0.5f, 0.5f, 0.5f));
    addPart(a, "MonoScript", 0, "PlayerController");
    addPart(a, "Light", 2.5f, "flicker");
    addPart(b, "MeshRenderer", 30, "Meshes/box.mesh");
    // A link from one branch to another by unique name. It is meaningful after the load only if C
    // gets the same unique name back.
    addPart(d, "FixedJoint", 0, c->getUniqueName());
    // No kind is registered under this name, so the part must vanish on save without disturbing E.
    addPart(e, "Unsaved");
    // Copied now because the load replaces the objects and c must not be used after it.
    const std::string cName = c->getUniqueName();

    renderer.setAmbientColor({0.1f, 0.2f, 0.3f, 1});
    renderer.setSkyModel(1);
    renderer.setSkyMaterial("Materials/Sky.material");
    renderer.setRealtimeGIIntensity(0.5f);
    GX::SceneRendererService::Fog fog;
    fog.enabled = true;
    fog.density = 0.75f;
    fog.type = 2;
    fog.color = {0.5f, 0.5f, 0.5f, 1};
    renderer.setFog(fog);
    // Ten different values, so two settings swapped on the way would show.
    navigation.setSettings({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});

    ASSERT_TRUE(Scene::save(assetsFolder, "Scenes/Level.scene"));
    EXPECT_EQ(Scene::loadedScene, "Scenes/Level.scene");
    // Kept for the comparison at the end, where the loaded scene is saved again.
    const GX::SScene first = readFile(assetsFolder + "Scenes/Level.scene", "Scene");
    ASSERT_EQ(first.gameObjects.size(), 5u);
    EXPECT_TRUE(first.gameObjects[0].parentName.empty());

    runtime.calls.clear();
    events().clear();
    Scene::load(assetsFolder, "Scenes/Level.scene");
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(Scene::loadedScene, "Scenes/Level.scene");

    // Depth first: B's child D comes before B's sibling C.
    EXPECT_EQ(CoreTest::names(engine.getGameObjects()), (std::vector<std::string>{"A", "B", "D", "C", "E"}));
    GX::GameObject* la = byName("A");
    GX::GameObject* lb = byName("B");
    GX::GameObject* lc = byName("C");
    GX::GameObject* ld = byName("D");
    GX::GameObject* le = byName("E");
    EXPECT_EQ(lb->getTransform()->getParent(), la->getTransform());
    EXPECT_EQ(lc->getTransform()->getParent(), la->getTransform());
    EXPECT_EQ(ld->getTransform()->getParent(), lb->getTransform());
    EXPECT_EQ(lc->getUniqueName(), cName);
    EXPECT_EQ(la->getTag(), 3);
    EXPECT_EQ(la->getLayer(), 5);
    // setStatic on A is read back here through the lighting flag.
    EXPECT_TRUE(la->getLightingStatic());
    EXPECT_TRUE(la->getNavigationStatic());
    EXPECT_TRUE(la->getOcclusionStatic());
    EXPECT_TRUE(lc->getBatchingStatic());
    // Under a parent at (1, 2, 3) with scale 2, B still reports the position it was given, so the
    // parent's transform is not applied a second time. The same goes for its scale of 1 below.
    EXPECT_EQ(lb->getTransform()->getPosition(), glm::vec3(5, 6, 7));
    EXPECT_EQ(la->getTransform()->getScale(), glm::vec3(2, 2, 2));
    EXPECT_EQ(lb->getTransform()->getScale(), glm::vec3(1, 1, 1));
    EXPECT_EQ(le->getTransform()->getRotation(), glm::quat(0.5f, 0.5f, 0.5f, 0.5f));

    EXPECT_EQ(types(la), (std::vector<std::string>{"Transform", "MonoScript", "Light"}));
    EXPECT_EQ(types(le), (std::vector<std::string>{"Transform"}));
    // Index 0 is the Transform and 1 the script, so the light is at 2. The types check above makes
    // the cast valid.
    auto* light = static_cast<Part*>(la->getComponents()[2]);
    EXPECT_EQ(light->value, 2.5f);
    EXPECT_EQ(light->reference, "flicker");
    // The step returned by the kind's load copy ran only once the part was on its object.
    EXPECT_TRUE(light->attachedBeforeAfterStep);
    EXPECT_EQ(light->sceneLoaded, 1);
    EXPECT_EQ(static_cast<Part*>(ld->getComponents()[1])->reference, cName);
    EXPECT_EQ(static_cast<Part*>(lb->getComponents()[1])->reference, "Meshes/box.mesh");

    EXPECT_EQ(renderer.getAmbientColor(), glm::vec4(0.1f, 0.2f, 0.3f, 1));
    EXPECT_EQ(renderer.getSkyModel(), 1);
    EXPECT_EQ(renderer.getSkyMaterialName(), "Materials/Sky.material");
    EXPECT_EQ(renderer.getRealtimeGIIntensity(), 0.5f);
    EXPECT_TRUE(renderer.getFog().enabled);
    EXPECT_EQ(renderer.getFog().type, 2);
    EXPECT_EQ(navigation.getSettings(), (GX::SceneNavigationService::Settings{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(navigation.scenePaths.back(), "Scenes/Level.scene");

    // Saving what was loaded gives the same record, field by field.
    ASSERT_TRUE(Scene::save(assetsFolder, "Scenes/Again.scene"));
    // Comparing whole records also covers fields that have no check of their own above.
    EXPECT_EQ(readFile(assetsFolder + "Scenes/Again.scene", "Scene"), first);
}

// Pins the order of the load's steps as seen by the components, the runtime and the renderer.
TEST_F(SceneFiles, LoadRunsTheStepsInOrder)
{
    GX::GameObject* a = makeObject("A");
    addPart(a, "Light");
    ASSERT_TRUE(Scene::save(assetsFolder, "Scenes/Order.scene"));
    // Setting up and saving may reach the fakes too; from here on only the load's calls are
    // listed.
    renderer.calls.clear();
    runtime.calls.clear();
    events().clear();

    Scene::load(assetsFolder, "Scenes/Order.scene");

    // A component is attached before it hears that the scene is loaded.
    EXPECT_EQ(events(), (std::vector<std::string>{"attach Light", "loaded Light A"}));
    // Both time resets come before any script event, and each script event is sent once.
    EXPECT_EQ(runtime.calls, (std::vector<std::string>{"reset time", "reset time", "Awake", "Start", "OnSceneLoaded"}));
    // Cleared first, then the record's settings with realtime GI off, then on again.
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{"clear batches", "gi off", "sky ", "gi on", "gi off", "gi on",
                                                        "load batches Scenes/Order/Static Geometry/" +
                                                            GX::Hash::md5("Order") + ".mesh"}));
}

TEST_F(SceneFiles, LoadOutsideTheGameSendsNoScriptEvents)
{
    addPart(makeObject("A"), "Light");
    ASSERT_TRUE(Scene::save(assetsFolder, "Scenes/Edit.scene"));
    // Turned off only for the load; the save above ran with the engine's usual state.
    engine.isRuntime = false;
    runtime.calls.clear();
    events().clear();
    // Makes the fake report the batch cache as unreadable, which leads to the rebuild checked at
    // the end.
    renderer.batchesLoad = false;
    renderer.calls.clear();

    Scene::load(assetsFolder, "Scenes/Edit.scene");

    // Time is still reset twice, but Awake, Start and OnSceneLoaded are missing.
    EXPECT_EQ(runtime.calls, (std::vector<std::string>{"reset time", "reset time"}));
    // Components are told about the load even outside the game; only the scripts' events are held
    // back.
    EXPECT_EQ(events().back(), "loaded Light A");
    // A cache that cannot be read is rebuilt from the loaded objects.
    EXPECT_EQ(renderer.calls.back(), "rebuild batches");
}

TEST_F(SceneFiles, ComponentIndicesCountEveryComponent)
{
    GX::GameObject* a = makeObject("A");
    addPart(a, "Light");
    addPart(a, "MeshRenderer");
    GX::GameObject* b = makeObject("B");
    addPart(b, "Unsaved");
    addPart(b, "Light");
    ASSERT_TRUE(Scene::save(assetsFolder, "Scenes/Index.scene"));

    const GX::SScene scene = readFile(assetsFolder + "Scenes/Index.scene", "Scene");
    ASSERT_EQ(scene.gameObjects[0].lights.size(), 1u);
    // The Transform takes index 0, so A's light is 1 and its mesh renderer 2.
    EXPECT_EQ(scene.gameObjects[0].lights[0].index, 1);
    EXPECT_EQ(scene.gameObjects[0].meshRenderers[0].index, 2);
    // The "Unsaved" part at 1 is not written but still counts, so B's light keeps 2. A load must
    // therefore cope with gaps in the indices.
    EXPECT_EQ(scene.gameObjects[1].lights[0].index, 2);
}

// Records are kept in one list per kind, so the order across kinds survives only through the
// stored index. Two scripts around a joint and a light would end up side by side without it.
TEST_F(SceneFiles, ComponentsComeBackInSavedOrderAcrossKinds)
{
    GX::GameObject* a = makeObject("A");
    addPart(a, "MonoScript", 0, "First");
    addPart(a, "FixedJoint");
    addPart(a, "Light");
    addPart(a, "MonoScript", 0, "Second");
    // Component 1 is the script "First", after the Transform. Disabling one part shows that the
    // state returns to that part and not to its neighbours.
    a->getComponents()[1]->setEnabled(false);
    ASSERT_TRUE(Scene::save(assetsFolder, "Scenes/Kinds.scene"));

    Scene::load(assetsFolder, "Scenes/Kinds.scene");
    GX::GameObject* loaded = byName("A");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(types(loaded), (std::vector<std::string>{"Transform", "MonoScript", "FixedJoint", "Light", "MonoScript"}));
    EXPECT_EQ(static_cast<Part*>(loaded->getComponents()[1])->reference, "First");
    EXPECT_FALSE(loaded->getComponents()[1]->getEnabled());
    EXPECT_TRUE(loaded->getComponents()[2]->getEnabled());
    // Two scripts share a type, so the reference tells which is which: "Second" must be last.
    EXPECT_EQ(static_cast<Part*>(loaded->getComponents()[4])->reference, "Second");
}

TEST_F(SceneFiles, ComponentsAttachKindByKindAsTheyAreMade)
{
    // Saved as script, light, mesh renderer, script: attached in the kinds'
    // creation order, each before the next record of its kind is made.
    GX::ComponentKind script = *GX::ComponentKinds::find("MonoScript");
    // Takes the place of the MonoScript kind with a factory that logs each creation. The copy
    // functions are null, since only the order matters here.
    GX::ComponentKinds::add(GX::ComponentKinds::define<Part, GX::SMonoScript>(
        "MonoScript", GX::ComponentKinds::MonoScriptOrder, &GX::SGameObject::monoScripts, nullptr, nullptr, [] {
            events().push_back("make MonoScript");
            return new Part("MonoScript");
        }));
    GX::GameObject* a = makeObject("A");
    addPart(a, "MonoScript");
    addPart(a, "Light");
    addPart(a, "MeshRenderer");
    addPart(a, "MonoScript");
    ASSERT_TRUE(Scene::save(assetsFolder, "Scenes/Attach.scene"));
    // Adding the parts above has already logged attach events, which must not mix with those of
    // the load.
    events().clear();

    Scene::load(assetsFolder, "Scenes/Attach.scene");

    // Attaching goes by kind: mesh renderer, light, then scripts. Each script is made and attached
    // before the next is made. The loaded events then follow the saved component order, script,
    // light, mesh renderer, script, so the components have been put back in order by that time.
    EXPECT_EQ(events(), (std::vector<std::string>{"attach MeshRenderer", "attach Light", "make MonoScript",
                                                  "attach MonoScript", "make MonoScript", "attach MonoScript",
                                                  "loaded MonoScript A", "loaded Light A", "loaded MeshRenderer A",
                                                  "loaded MonoScript A"}));
    GX::GameObject* loaded = byName("A");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(types(loaded), (std::vector<std::string>{"Transform", "MonoScript", "Light", "MeshRenderer", "MonoScript"}));
    // Reordering must not cost a component its link to the object.
    for (GX::Component* component : loaded->getComponents())
        EXPECT_EQ(component->getGameObject(), loaded);
    GX::ComponentKinds::add(script);
}

// Objects are linked by unique name, so a record may name a parent that comes later in the file.
TEST_F(SceneFiles, ChildStoredBeforeItsParentIsLinked)
{
    GX::SScene scene;
    scene.gameObjects.push_back(objectRecord("Child", "child-id", "parent-id"));
    scene.gameObjects.push_back(objectRecord("Parent", "parent-id"));
    scene.gameObjects.push_back(objectRecord("Orphan", "orphan-id", "nobody"));
    // Record positions are in scene space: the child at 12 under a parent at 10 must end up with a
    // local x of 2. Placing the child before linking it, without converting, would give 12.
    scene.gameObjects[1].position = GX::SVector3(10, 0, 0);
    scene.gameObjects[0].position = GX::SVector3(12, 0, 0);
    ASSERT_TRUE(GX::BinarySerializer::saveFile(assetsFolder + "Scenes/Hand.scene", scene, "Scene"));

    Scene::load(assetsFolder, "Scenes/Hand.scene");

    GX::GameObject* child = byName("Child");
    GX::GameObject* parent = byName("Parent");
    // Both are dereferenced below, so the test stops here if either is missing.
    ASSERT_TRUE(child && parent);
    EXPECT_EQ(child->getTransform()->getParent(), parent->getTransform());
    EXPECT_EQ(child->getTransform()->getLocalPosition(), glm::vec3(2, 0, 0));
    // A parent the file lacks leaves the object at the root.
    EXPECT_EQ(byName("Orphan")->getTransform()->getParent(), nullptr);
}

namespace
{
    // Each object's name, its parent's name and its place among its siblings, in hierarchy order.
    std::vector<std::string> hierarchyRows()
    {
        std::vector<std::string> rows;
        for (GX::GameObject* object : GX::Engine::getSingleton()->getGameObjects())
        {
            GX::Transform* t = object->getTransform();
            rows.push_back(object->getName() + " < " +
                           (t->getParent() ? t->getParent()->getGameObject()->getName() : std::string("-")) + " #" +
                           std::to_string(t->getSiblingIndex()));
        }
        return rows;
    }
}

// Compares the order of a large mixed hierarchy before and after a load, then compares the bytes
// of a second save.
TEST_F(SceneFiles, HierarchiesOfEveryShapeComeBackInTheirOrder)
{
    // Roots between groups: many children under one parent, a nested group, a deep chain, a disabled parent.
    makeObject("First");
    GX::GameObject* environment = makeObject("Environment");
    // Each prop gets its own x, so a mix-up among the many siblings shows in the position check on
    // "Prop 7".
    for (int i = 0; i < 300; ++i)
        makeObject("Prop " + std::to_string(i), environment)->getTransform()->setPosition({float(i), 1, 2});
    makeObject("Between");
    GX::GameObject* group = makeObject("Group", environment);
    makeObject("Inner A", group);
    GX::GameObject* chain = makeObject("Chain 0");
    // Each pass makes the new object the parent of the next, which gives a single line of 200
    // objects.
    for (int i = 1; i < 200; ++i)
        chain = makeObject("Chain " + std::to_string(i), chain);
    GX::GameObject* off = makeObject("Off");
    off->setEnabled(false);
    makeObject("Under off", off);
    // Added to the group long after "Inner A", with other roots made in between, so the order of
    // making cannot stand in for hierarchy order.
    makeObject("Inner B", group);
    makeObject("Last");
    // Moved among their siblings after they were made.
    environment->getTransform()->setChildIndex(group->getTransform(), 3);
    engine.setRootObjectIndex(byName("Last"), 1);
    // Taken after both moves, so the rows hold the changed places.
    const std::vector<std::string> rows = hierarchyRows();
    ASSERT_TRUE(Scene::save(assetsFolder, "Scenes/Shapes.scene"));
    const std::string bytes = readBytes(assetsFolder + "Scenes/Shapes.scene");

    Scene::load(assetsFolder, "Scenes/Shapes.scene");

    EXPECT_EQ(hierarchyRows(), rows);
    EXPECT_EQ(byName("Prop 7")->getTransform()->getPosition(), glm::vec3(7, 1, 2));
    // Its own state was never turned off; it is inactive through its parent.
    EXPECT_FALSE(byName("Under off")->getActive());
    // First, Last, Environment, Between, Chain 0 and Off.
    EXPECT_EQ(engine.rootTransforms.size(), 6u);
    ASSERT_TRUE(Scene::save(assetsFolder, "Scenes/Shapes2.scene"));
    // Equal bytes mean that whatever the file holds, unique names and order included, is unchanged
    // by the load.
    EXPECT_EQ(readBytes(assetsFolder + "Scenes/Shapes2.scene"), bytes);

    // Cleared whole, whatever the shape.
    Scene::clear();
    EXPECT_TRUE(engine.getGameObjects().empty());
    EXPECT_TRUE(engine.rootTransforms.empty());
}

// Guards against recursion per level in load and clear: a call nested 100000 deep can run out of
// stack.
TEST_F(SceneFiles, AChainAHundredThousandDeepLoadsAndClears)
{
    constexpr int depth = 100000;
    GX::SScene scene;
    scene.gameObjects.reserve(depth);
    // Link 0 is the root and each later link names the one before it, so link 5 has the parent
    // "link-4".
    for (int i = 0; i < depth; ++i)
        scene.gameObjects.push_back(
            objectRecord("Link " + std::to_string(i), "link-" + std::to_string(i), i ? "link-" + std::to_string(i - 1) : ""));
    ASSERT_TRUE(GX::BinarySerializer::saveFile(assetsFolder + "Scenes/Chain.scene", scene, "Scene"));

    Scene::load(assetsFolder, "Scenes/Chain.scene");

    const std::vector<GX::GameObject*>& objects = engine.getGameObjects();
    ASSERT_EQ(objects.size(), size_t(depth));
    EXPECT_EQ(objects.back()->getName(), "Link 99999");
    // In a single line hierarchy order equals depth, so the last object's parent is the one listed
    // just before it.
    EXPECT_EQ(objects.back()->getTransform()->getParent(), objects[depth - 2]->getTransform());
    Scene::clear();
    EXPECT_TRUE(engine.getGameObjects().empty());
}

TEST_F(SceneFiles, DisabledObjectComesBackDisabledWithItsDescendantsInactive)
{
    // Three levels stored in reverse, with only the topmost disabled.
    GX::SScene scene;
    // The child comes first, so enabled states must wait for the parents.
    scene.gameObjects.push_back(objectRecord("Grandchild", "g", "c"));
    scene.gameObjects.push_back(objectRecord("Child", "c", "p"));
    scene.gameObjects.push_back(objectRecord("Parent", "p", "", false));
    ASSERT_TRUE(GX::BinarySerializer::saveFile(assetsFolder + "Scenes/Off.scene", scene, "Scene"));

    Scene::load(assetsFolder, "Scenes/Off.scene");

    EXPECT_FALSE(byName("Parent")->getEnabled());
    for (const char* name : {"Child", "Grandchild"})
    {
        // getEnabled is the object's own state, which stays on; getActive also depends on its
        // ancestors, so it is off for both.
        EXPECT_TRUE(byName(name)->getEnabled()) << name;
        EXPECT_FALSE(byName(name)->getActive()) << name;
    }

    // And a live scene with a disabled object survives a save and load.
    ASSERT_TRUE(Scene::save(assetsFolder, "Scenes/Off2.scene"));
    Scene::load(assetsFolder, "Scenes/Off2.scene");
    // The second round starts from live objects. The parent's own state must be written, and its
    // effect must again reach two levels down.
    EXPECT_FALSE(byName("Parent")->getEnabled());
    EXPECT_FALSE(byName("Grandchild")->getActive());
}

TEST_F(SceneFiles, ObjectsOutOfTheSceneAreNotSaved)
{
    makeObject("Kept");
    GX::GameObject* gone = makeObject("Gone");
    // The object lives on but is no longer part of the scene, so the save must pass it by.
    gone->detachFromScene();
    ASSERT_TRUE(Scene::save(assetsFolder, "Scenes/Detached.scene"));
    const GX::SScene scene = readFile(assetsFolder + "Scenes/Detached.scene", "Scene");
    ASSERT_EQ(scene.gameObjects.size(), 1u);
    EXPECT_EQ(scene.gameObjects[0].name, "Kept");
    // Outside the scene it is the test's to delete.
    delete gone;
}

// One kind of unusable file. The cases are built from lambdas turned into function pointers, so
// those may not capture anything; they get the path as their argument.
struct BadFile
{
    // Becomes part of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char* label;
    // Makes the file (or nothing) at the path.
    void (*make)(const std::string& file);
    // Looked for inside the logged error, not compared with the whole line.
    const char* message;
};

class SceneBadFiles : public SceneFixture, public ::testing::WithParamInterface<BadFile>
{
};

TEST_P(SceneBadFiles, LeaveAnEmptySceneThatNothingSavesOver)
{
    const BadFile& bad = GetParam();
    // A scene open before: the failed load must not leave it current.
    addPart(makeObject("Old"), "Light");
    // Besides writing the file, this makes Old the current scene, so the empty loadedScene below
    // is the work of the failed load.
    ASSERT_TRUE(Scene::save(assetsFolder, "Scenes/Old.scene"));
    const std::string file = assetsFolder + "Scenes/X.scene";
    bad.make(file);
    // Empty for the missing file, so the last check then also finds out whether the load created
    // one with content.
    const std::string before = readBytes(file);
    runtime.calls.clear();

    // Catches what is printed directly, past the engine's log listeners.
    testing::internal::CaptureStderr();
    Scene::load(assetsFolder, "Scenes/X.scene");

    // The error goes to the engine log only.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_FALSE(log.errors.empty());
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    EXPECT_EQ(log.errors.back().rfind("[Scenes/X.scene] Error loading scene: ", 0), 0u) << log.errors.back();
    EXPECT_NE(log.errors.back().find(bad.message), std::string::npos) << log.errors.back();
    EXPECT_TRUE(Scene::loadedScene.empty());
    // The old objects are gone even though nothing replaced them.
    EXPECT_EQ(byName("Old"), nullptr);
    // Time resets are allowed in any number; a script event would mean the failed load was treated
    // as a scene.
    for (const std::string& call : runtime.calls)
        EXPECT_TRUE(call == "reset time") << call;
    // The load must not alter or repair the file it could not read.
    EXPECT_EQ(readBytes(file), before);
}

// The cases fail at different points: no file, the wrong type, data that ends too soon, a format
// version that is too high, and bytes with no valid signature. All but the first expect their own
// message from a file that is really there. The lambda at the end uses the label as the name of
// each test.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneBadFiles,
    ::testing::Values(
        BadFile{"Missing", [](const std::string&) {}, "file does not exists"},
        BadFile{"PrefabAsScene",
                [](const std::string& file) {
                    // A well-formed file with one object; only the type it is saved under differs,
                    // so nothing but the type check can refuse it.
                    GX::SScene prefab;
                    prefab.gameObjects.push_back(objectRecord("P", "p"));
                    GX::BinarySerializer::saveFile(file, prefab, "Prefab");
                },
                GX::Serializer::incompatibleType},
        BadFile{"Truncated",
                [](const std::string& file) {
                    GX::SScene scene;
                    for (int i = 0; i < 4; ++i)
                        scene.gameObjects.push_back(objectRecord("T", "t" + std::to_string(i)));
                    GX::BinarySerializer::saveFile(file, scene, "Scene");
                    std::string bytes = readBytes(file);
                    // The first half is unchanged, so the start of the file still passes and
                    // reading fails later, where the data stops.
                    writeBytes(file, bytes.substr(0, bytes.size() / 2));
                },
                GX::Serializer::readFailed},
        BadFile{"Newer",
                [](const std::string& file) {
                    GX::SScene scene;
                    GX::BinarySerializer::saveFile(file, scene, "Scene");
                    std::string bytes = readBytes(file);
                    // The format version follows the signature, byte-order flag and type digest.
                    const int32_t version = 99;
                    // The offset adds up to 69. The four bytes there are overwritten in the
                    // machine's own byte order and the rest stays a valid file, so only the
                    // version can be the reason for refusal.
                    std::memcpy(&bytes[32 + 1 + 4 + 32], &version, sizeof version);
                    writeBytes(file, bytes);
                },
                GX::Serializer::newerFormat},
        BadFile{"Garbage", [](const std::string& file) { writeBytes(file, std::string(200, 'z')); },
                GX::Serializer::incompatibleFormat}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.label); });

// Scene keeps the record of the last file it read. It may be used again only while the file on
// disk still holds the same bytes, and using it must look just like a normal load.
TEST_F(SceneFiles, LastReadServesOnlyWhileTheFileHoldsItsBytes)
{
    // Two files of one size that differ in an object's name.
    addPart(makeObject("Aa"), "Light");
    ASSERT_TRUE(Scene::save(assetsFolder, "Scenes/R.scene"));
    const std::string original = readBytes(assetsFolder + "Scenes/R.scene");
    // The new name is as long as the old one, so the second file has the same size and differs
    // only in content.
    byName("Aa")->setName("Ab");
    ASSERT_TRUE(Scene::save(assetsFolder, "Scenes/Other.scene"));
    const std::string changed = readBytes(assetsFolder + "Scenes/Other.scene");
    // The test depends on this: with unequal sizes, comparing lengths alone would be enough to
    // notice the change.
    ASSERT_EQ(changed.size(), original.size());
    ASSERT_NE(changed, original);
    // Empties the recorders before each of the two loads, so their lists can be compared directly.
    auto clearCalls = [&] {
        renderer.calls.clear();
        runtime.calls.clear();
        events().clear();
    };
    auto names = [&] {
        std::vector<std::string> all;
        for (GX::GameObject* object : engine.getGameObjects())
            all.push_back(object->getName());
        return all;
    };
    // Saving writes the file but does not count as reading it.
    EXPECT_FALSE(Scene::holdsLastRead(assetsFolder, "Scenes/R.scene")) << "saved, never read";

    clearCalls();
    Scene::load(assetsFolder, "Scenes/R.scene");
    // Copies of what a load from the file does, since the recorders are cleared before the second
    // one.
    const std::vector<std::string> loadRenderer = renderer.calls, loadRuntime = runtime.calls, loadEvents = events();
    EXPECT_TRUE(Scene::holdsLastRead(assetsFolder, "Scenes/R.scene"));
    // The record belongs to one path; another existing scene file is not held.
    EXPECT_FALSE(Scene::holdsLastRead(assetsFolder, "Scenes/Other.scene"));

    // From the record: the same steps as the load, on the same objects.
    clearCalls();
    // The file is unchanged since the load, so this is the case in which the kept record serves.
    Scene::loadLastRead(assetsFolder, "Scenes/R.scene");
    EXPECT_EQ(names(), std::vector<std::string>{"Aa"});
    EXPECT_EQ(Scene::loadedScene, "Scenes/R.scene");
    EXPECT_EQ(renderer.calls, loadRenderer);
    EXPECT_EQ(runtime.calls, loadRuntime);
    EXPECT_EQ(events(), loadEvents);
    EXPECT_TRUE(Scene::holdsLastRead(assetsFolder, "Scenes/R.scene")) << "the record stays the last read";

    // Rewritten in place with as many bytes, or with bytes that no longer read: not held.
    writeBytes(assetsFolder + "Scenes/R.scene", changed);
    // Same path and same size, but one letter of the name differs, so the contents must be
    // compared.
    EXPECT_FALSE(Scene::holdsLastRead(assetsFolder, "Scenes/R.scene"));
    writeBytes(assetsFolder + "Scenes/R.scene", std::string(200, 'z'));
    EXPECT_FALSE(Scene::holdsLastRead(assetsFolder, "Scenes/R.scene"));
    std::remove((assetsFolder + "Scenes/R.scene").c_str());
    // With the file gone there are no bytes to match, and the answer is false, not an error.
    EXPECT_FALSE(Scene::holdsLastRead(assetsFolder, "Scenes/R.scene"));

    // A failed load leaves no last read.
    writeBytes(assetsFolder + "Scenes/R.scene", std::string(200, 'z'));
    Scene::load(assetsFolder, "Scenes/R.scene");
    EXPECT_TRUE(Scene::loadedScene.empty());
    writeBytes(assetsFolder + "Scenes/R.scene", original);
    // The original bytes are back, so the record of the first load would match them. The false
    // answer shows that the failed load dropped it.
    EXPECT_FALSE(Scene::holdsLastRead(assetsFolder, "Scenes/R.scene"));

    // Another file than the last read is loaded from its file.
    Scene::load(assetsFolder, "Scenes/R.scene");
    // R is the last read here, so asking for Other must go to the file. The name "Ab" shows that
    // the objects did not come from R's record.
    Scene::loadLastRead(assetsFolder, "Scenes/Other.scene");
    EXPECT_EQ(names(), std::vector<std::string>{"Ab"});
    EXPECT_EQ(Scene::loadedScene, "Scenes/Other.scene");
    // The fallback is a read like any other and makes Other the last read.
    EXPECT_TRUE(Scene::holdsLastRead(assetsFolder, "Scenes/Other.scene"));
}

TEST_F(SceneFiles, WrongTypeStillAppliesTheDefaultSettings)
{
    // Black differs from the default checked below, so a load that leaves the settings alone would
    // be noticed.
    renderer.setAmbientColor({0, 0, 0, 1});
    GX::SScene prefab;
    ASSERT_TRUE(GX::BinarySerializer::saveFile(assetsFolder + "Scenes/P.prefab", prefab, "Prefab"));
    // The file itself is valid, but its type is not the one a scene load accepts.
    Scene::load(assetsFolder, "Scenes/P.prefab");
    // Settings from before the failed load do not linger; the ambient colour goes to its default.
    EXPECT_EQ(renderer.getAmbientColor(), glm::vec4(0.7f, 0.7f, 0.7f, 1));
    EXPECT_TRUE(engine.getGameObjects().empty());
}

TEST_F(SceneFiles, MissingFileLogsTheExactMessage)
{
    Scene::load(assetsFolder, "Scenes/X.scene");
    // Exactly one line: the failure is not reported again on the way up.
    ASSERT_EQ(log.errors.size(), 1u);
    // The whole text is fixed here, while the bad-file cases check only its start and a part of
    // it.
    EXPECT_EQ(log.errors[0], "[Scenes/X.scene] Error loading scene: file does not exists");
    EXPECT_TRUE(engine.getGameObjects().empty());
    EXPECT_TRUE(Scene::loadedScene.empty());
}

TEST_F(SceneFiles, ScenePathsThatLeaveTheDataFolderAreRefused)
{
    makeObject("A");
    // One path climbs out at once and one is absolute. The third enters Scenes first: the first
    // ".." returns to the data folder and the second leaves it, so looking only at the start of a
    // path would miss it.
    for (const char* path : {"../Outside.scene", "/tmp/Abs.scene", "Scenes/../../Up.scene"})
    {
        EXPECT_FALSE(Scene::save(assetsFolder, path)) << path;
        // A refused load leaves no current scene. No save has succeeded before it, so loadedScene
        // must simply stay empty.
        Scene::load(assetsFolder, path);
        EXPECT_TRUE(Scene::loadedScene.empty()) << path;
    }
    // A refused save must also leave nothing on disk, besides returning false.
    EXPECT_FALSE(GX::IO::fileExists((root / "Outside.scene").string()));
}

TEST_F(SceneFiles, ScriptEventsReachEveryRootThroughTheScriptingHostByDefault)
{
    // A with the child B, and C beside it: two roots and one object below a root.
    makeObject("B", makeObject("A"));
    makeObject("C");
    ASSERT_TRUE(Scene::save(assetsFolder, "Scenes/Scripts.scene"));
    // Removes the recording fake, so the default runtime service passes the events on to the
    // scripting host in core, which lists them.
    GX::SceneServices::setRuntime(nullptr);

    Scene::load(assetsFolder, "Scenes/Scripts.scene");

    std::vector<std::string> calls;
    for (const auto& [object, method] : core.scripting.objectCalls)
        calls.push_back(method + " " + object->getName());
    // Each event reaches both roots before the next one starts, so A hears Start only after C has
    // had Awake. B gets no call of its own, being below A.
    EXPECT_EQ(calls, (std::vector<std::string>{"Awake A", "Awake C", "Start A", "Start C", "OnSceneLoaded A",
                                               "OnSceneLoaded C"}));
}
