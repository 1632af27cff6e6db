/*
 * Checks how a subtree of scene objects is written to a prefab file and turned back into live
 * copies, along with clearing a scene, cloning a component and resetting animations on save. The
 * main path is a round trip: build() makes a small tree, Scene::savePrefab writes it, readFile
 * decodes the file into prefab.record, and Scene::instantiatePrefab reads that record through the
 * PrefabSource interface. Tests that need the tree call build() first, since outside and
 * prefabRoot are null until then. The recording doubles keep their call lists across steps, so
 * tests clear a list just before the action they measure.
 */
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "Components/Transform.h"
#include "Scene/SceneDoubles.h"

using namespace SceneTest;
using CoreTest::makeObject;
using GX::Scene;

namespace
{
    // Serves a record held in memory as if it were a prefab asset. The record is handed out by
    // reference, so a test can compare it afterwards to see whether instantiating changed it.
    class LoadedPrefab : public GX::PrefabSource
    {
    public:
        GX::SScene record;
        bool loaded = true;
        bool isPrefabLoaded() const override { return loaded; }
        const GX::SScene& getPrefabRecord() const override { return record; }
    };
}

class Prefabs : public SceneFixture
{
protected:
    // Holder (outside) -> Root -> A -> A1, Root -> B; A's joint points at B,
    // B's at the outside object.
    GX::GameObject* outside = nullptr;
    GX::GameObject* prefabRoot = nullptr;
    LoadedPrefab prefab;
    // Unique names of the four saved objects, used as the starting set of names that a copy must
    // not reuse.
    std::set<std::string> savedNames;

    // The two joints cover both kinds of reference: A's points inside the saved subtree and has to
    // be remapped in a copy, while B's points outside it and has to stay as it is.
    void build()
    {
        outside = makeObject("Outside");
        GX::GameObject* holder = makeObject("Holder");
        holder->getTransform()->setPosition({100, 0, 0});
        prefabRoot = makeObject("Root", holder);
        prefabRoot->getTransform()->setPosition({101, 0, 0});
        prefabRoot->getTransform()->setScale({3, 3, 3});
        GX::GameObject* a = makeObject("A", prefabRoot);
        GX::GameObject* a1 = makeObject("A1", a);
        GX::GameObject* b = makeObject("B", prefabRoot);
        // Positions are in world space, so B sits 104 - 101 = 3 units along x from Root whatever
        // Root's scale is. The rotated copy is checked against this distance.
        b->getTransform()->setPosition({104, 0, 0});
        // Disabled so that a copy can show that the flag survives the round trip.
        b->setEnabled(false);
        addPart(a, "FixedJoint", 0, b->getUniqueName());
        addPart(b, "FixedJoint", 0, outside->getUniqueName());
        addPart(a1, "DecalRenderer");
        for (GX::GameObject* o : {prefabRoot, a, a1, b})
            savedNames.insert(o->getUniqueName());
    }

    // Uses at(), so a missing child throws and fails the test instead of reading past the list.
    GX::GameObject* child(GX::GameObject* object, size_t i)
    {
        return object->getTransform()->getChildren().at(i)->getGameObject();
    }

    // Slot 0 is taken by the time makeObject returns, so the first added part is in slot 1. The
    // cast is unchecked: pass an object that was given a Part first, as A and B are.
    Part* joint(GX::GameObject* object) { return static_cast<Part*>(object->getComponents().at(1)); }
};

TEST_F(Prefabs, SavesTheSubtreeDepthFirstWithDefaultSettings)
{
    build();
    // Both settings are moved away from their defaults; otherwise the comparison with a fresh
    // SScene below would also pass if the live values were saved.
    renderer.setAmbientColor({0, 0, 0, 1});
    navigation.setSettings({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    ASSERT_TRUE(Scene::savePrefab(assetsFolder, "Root.prefab", prefabRoot));

    const GX::SScene record = readFile(assetsFolder + "Root.prefab", "Prefab");
    std::vector<std::string> order;
    for (const auto& o : record.gameObjects)
        order.push_back(o.name);
    EXPECT_EQ(order, (std::vector<std::string>{"Root", "A", "A1", "B"}));
    // The root's record still names its parent outside the prefab, so instantiating has to cope
    // with a parent that the record does not contain.
    EXPECT_EQ(record.gameObjects[0].parentName, byName("Holder")->getUniqueName());
    GX::SScene defaults;
    EXPECT_EQ(record.ambientColor, defaults.ambientColor);
    EXPECT_EQ(record.navMeshSettings, defaults.navMeshSettings);
    EXPECT_TRUE(Scene::loadedScene.empty());
}

TEST_F(Prefabs, EachInstanceGetsFreshNamesAndItsOwnInternalReferences)
{
    build();
    ASSERT_TRUE(Scene::savePrefab(assetsFolder, "Root.prefab", prefabRoot));
    prefab.record = readFile(assetsFolder + "Root.prefab", "Prefab");
    // A copy rather than a reference, because it must keep the state from before the two
    // instantiations.
    const GX::SScene untouched = prefab.record;
    const std::string outsideName = outside->getUniqueName();
    runtime.calls.clear();

    const glm::quat turn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    GX::GameObject* first = Scene::instantiatePrefab(&prefab, {1, 2, 3}, turn);
    GX::GameObject* second = Scene::instantiatePrefab(&prefab, {-5, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(prefab.record, untouched);

    // Grows across both copies, so names must differ from the originals and also between the
    // copies: 4 saved + 4 + 4 = 12 distinct names.
    std::set<std::string> seen = savedNames;
    for (GX::GameObject* copy : {first, second})
    {
        EXPECT_EQ(copy->getName(), "Root");
        // Saved from a child object: the copy's root is at the scene's root.
        EXPECT_EQ(copy->getTransform()->getParent(), nullptr);
        EXPECT_EQ(copy->getTransform()->getScale(), glm::vec3(3, 3, 3));
        GX::GameObject* a = child(copy, 0);
        GX::GameObject* a1 = child(a, 0);
        GX::GameObject* b = child(copy, 1);
        EXPECT_EQ(CoreTest::names({a, a1, b}), (std::vector<std::string>{"A", "A1", "B"}));
        for (GX::GameObject* o : {copy, a, a1, b})
            EXPECT_TRUE(seen.insert(o->getUniqueName()).second) << o->getName() << " reuses a unique name";
        // Remapped to the B of this same copy, neither the saved B nor the one in the other copy.
        EXPECT_EQ(joint(a)->reference, b->getUniqueName());
        // The outside object is not part of the record, so its name has no replacement and is
        // kept.
        EXPECT_EQ(joint(b)->reference, outsideName);
        EXPECT_FALSE(b->getEnabled());
        EXPECT_EQ(joint(a)->sceneLoaded, 1);
        // Placed in a running game: Start went to the copy, its decal is marked.
        EXPECT_TRUE(static_cast<Part*>(a1->getComponents().at(1))->spawned);
    }
    EXPECT_EQ(first->getTransform()->getPosition(), glm::vec3(1, 2, 3));
    // A quaternion and its negative describe the same rotation but would give -1 here, so this
    // also requires the same sign.
    EXPECT_NEAR(glm::dot(first->getTransform()->getRotation(), turn), 1.0f, 1e-6f);
    // Children follow the placed root: B sat 3 units along x from it, now turned to -z.
    const glm::vec3 bPosition = child(first, 1)->getTransform()->getPosition();
    // The offset (3, 0, 0) turned 90 degrees about y becomes (0, 0, -3); added to the root at (1,
    // 2, 3) this gives (1, 2, 0).
    EXPECT_NEAR(bPosition.x, 1.0f, 1e-4f);
    EXPECT_NEAR(bPosition.y, 2.0f, 1e-4f);
    EXPECT_NEAR(bPosition.z, 0.0f, 1e-4f);
    // One Start per instance, addressed to the root; the children get no entry of their own.
    EXPECT_EQ(runtime.calls, (std::vector<std::string>{"Start Root", "Start Root"}));
}

TEST_F(Prefabs, OutsideTheGameNoStartAndNoDecalMark)
{
    build();
    ASSERT_TRUE(Scene::savePrefab(assetsFolder, "Root.prefab", prefabRoot));
    prefab.record = readFile(assetsFolder + "Root.prefab", "Prefab");
    // Switched off after the save, so only the instantiation runs outside the game.
    engine.isRuntime = false;
    runtime.calls.clear();

    GX::GameObject* copy = Scene::instantiatePrefab(&prefab, {0, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(runtime.calls.empty());
    EXPECT_FALSE(static_cast<Part*>(child(child(copy, 0), 0)->getComponents().at(1))->spawned);
}

TEST_F(Prefabs, NothingIsMadeFromAMissingUnloadedOrEmptyPrefab)
{
    const size_t before = engine.getGameObjects().size();
    EXPECT_EQ(Scene::instantiatePrefab(nullptr, {0, 0, 0}, glm::quat(1, 0, 0, 0)), nullptr);
    prefab.loaded = false;
    // The record holds an object here, so the null result must come from the loaded flag. The next
    // case reverses this: loaded, but with no objects.
    prefab.record.gameObjects.emplace_back();
    EXPECT_EQ(Scene::instantiatePrefab(&prefab, {0, 0, 0}, glm::quat(1, 0, 0, 0)), nullptr);
    prefab.loaded = true;
    prefab.record.gameObjects.clear();
    EXPECT_EQ(Scene::instantiatePrefab(&prefab, {0, 0, 0}, glm::quat(1, 0, 0, 0)), nullptr);
    EXPECT_EQ(engine.getGameObjects().size(), before);
}

TEST_F(Prefabs, ClearResetsSettingsButKeepsFog)
{
    build();
    // The values set from here on differ from what is expected after clear(), so a setting that
    // was not reset shows up.
    Scene::loadedScene = "Scenes/Open.scene";
    renderer.setAmbientColor({0.9f, 0.1f, 0.1f, 1});
    renderer.setSkyModel(1);
    renderer.setSkyMaterial("Sky.material");
    renderer.setRealtimeGIIntensity(3);
    GX::SceneRendererService::Fog fog;
    fog.enabled = true;
    fog.startDistance = 3;
    fog.color = {1, 0, 0, 1};
    renderer.setFog(fog);
    navigation.setSettings({9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    // The setters above may log calls too; the exact lists below must hold just what clear() does.
    renderer.calls.clear();
    runtime.calls.clear();

    Scene::clear();

    EXPECT_TRUE(engine.getGameObjects().empty());
    EXPECT_EQ(renderer.getAmbientColor(), glm::vec4(0.4f, 0.4f, 0.4f, 1.0f));
    EXPECT_EQ(renderer.getSkyModel(), 0);
    EXPECT_EQ(renderer.getSkyMaterialName(), "");
    EXPECT_TRUE(renderer.getRealtimeGI());
    EXPECT_EQ(renderer.getRealtimeGIIntensity(), 1.0f);
    EXPECT_EQ(navigation.getSettings(),
              (GX::SceneNavigationService::Settings{45, 0.8f, 1.0f, 0.35f, 12, 1.5f, 1.0f, 10, 0.3f, 0.1f}));
    EXPECT_TRUE(renderer.getFog().enabled);
    EXPECT_EQ(renderer.getFog().startDistance, 3.0f);
    EXPECT_EQ(renderer.getFog().color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(Scene::loadedScene, "");
    EXPECT_EQ(navigation.scenePaths, (std::vector<std::string>{""}));
    // Order matters in this comparison: realtime GI goes off before the sky is replaced and comes
    // back on after it.
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{"clear batches", "gi off", "sky ", "gi on"}));
    EXPECT_EQ(assets.calls, (std::vector<std::string>{"unload Mesh", "unload Material", "unload Texture", "unload Font",
                                                      "unload Cubemap", "unload Prefab", "unload AudioClip",
                                                      "unload AnimationClip"}));
    EXPECT_EQ(runtime.calls, (std::vector<std::string>{"reset time"}));
}

TEST_F(Prefabs, CloneThroughTheKindTableCopiesTheRecordValues)
{
    GX::GameObject* a = makeObject("A");
    Part* light = addPart(a, "Light", 4.0f, "pulse");
    light->setEnabled(false);
    // The clone belongs to no game object yet, so the test owns it and deletes it itself.
    GX::Component* copy = GX::ComponentKinds::clone(light);
    ASSERT_NE(copy, nullptr);
    auto* part = static_cast<Part*>(copy);
    EXPECT_EQ(part->getComponentType(), "Light");
    EXPECT_EQ(part->value, 4.0f);
    EXPECT_EQ(part->reference, "pulse");
    EXPECT_FALSE(part->getEnabled());
    EXPECT_EQ(part->getGameObject(), nullptr);
    delete copy;
    // Null is the answer for components that cannot be cloned through the table: the transform,
    // and a type without a registered kind.
    EXPECT_EQ(GX::ComponentKinds::clone(a->getTransform()), nullptr);
    EXPECT_EQ(GX::ComponentKinds::clone(addPart(a, "Unsaved")), nullptr);
}

TEST_F(Prefabs, ParentCycleInADamagedPrefabStillGivesARoot)
{
    // Each object names the other as parent, so neither qualifies as a root by having no parent in
    // the record. The test accepts either one as the root, provided it ends up without a parent
    // and at the requested position.
    GX::SGameObject a;
    a.name = "A";
    a.uniqueName = "a";
    a.parentName = "b";
    GX::SGameObject b = a;
    b.name = "B";
    b.uniqueName = "b";
    b.parentName = "a";
    prefab.record.gameObjects = {a, b};
    GX::GameObject* copy = Scene::instantiatePrefab(&prefab, {1, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTransform()->getParent(), nullptr);
    EXPECT_EQ(copy->getTransform()->getPosition(), glm::vec3(1, 0, 0));
}

TEST_F(Prefabs, SavingResetsTheAnimationsOfWhatIsSaved)
{
    build();
    Part* inside = addPart(byName("A"), "Animation");
    Part* elsewhere = addPart(outside, "Animation");
    ASSERT_TRUE(Scene::savePrefab(assetsFolder, "Root.prefab", prefabRoot));
    // Only the animation under prefabRoot is reset; the one on the outside object is left alone.
    EXPECT_EQ(core.animation.reset, (std::vector<GX::Component*>{inside}));
    core.animation.reset.clear();
    ASSERT_TRUE(Scene::save(assetsFolder, "Scenes/All.scene"));
    // Saving the whole scene reaches both animations. Their order is not fixed, hence the count
    // and the search.
    EXPECT_EQ(core.animation.reset.size(), 2u);
    EXPECT_NE(std::find(core.animation.reset.begin(), core.animation.reset.end(), elsewhere),
              core.animation.reset.end());
}
