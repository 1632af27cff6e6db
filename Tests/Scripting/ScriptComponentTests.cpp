// Script components: their events, their field values through scenes,
// clones and prefabs, and the binary form of a field record.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <FreeImage.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Renderer/Camera.h"
#include "Renderer/RendererKinds.h"
#include "Assets/Material.h"
#include "Assets/Prefab.h"
#include "Assets/Shader.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/SGameObject.h"
#include "ScriptingTestSupport.h"
#include "Support/AssetScope.h"
#include "Support/ScratchProject.h"

namespace fs = std::filesystem;
using namespace ScriptingTest;
using Field = GX::MonoScript::MonoFieldInfo;
using Value = GX::MonoScript::ValueVariant;

namespace
{
    // Shared fixture: each test starts with the C# fixture library open and the renderer kinds
    // registered, and ends with the library closed. Tests build objects with makeObject, reach
    // their script components through script(object, index), and compare either the log lines
    // written by the C# events or the field records.
    class ScriptComponents : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A failed assertion here ends SetUp, and GoogleTest then skips the test body, so no
            // test runs without its managed classes. TearDown still runs.
            ASSERT_TRUE(openFixtureLibrary());
            GX::registerRendererKinds();
        }
        void TearDown() override
        {
            // The flag lives on the engine singleton and several tests turn it off. Setting it
            // back here works even when a failed ASSERT left the test early, so the next test
            // starts in runtime mode.
            GX::Engine::getSingleton()->isRuntime = true;
            GX::APIManager::closeLibrary();
        }

        // Being a member, it is constructed before SetUp and destroyed after TearDown, so it
        // outlives the open library on both sides.
        OpenScene scene;
    };

    // The listed field of that name (a copy), or a record with an empty name.
    Field fieldOf(GX::MonoScript* script, const std::string& name)
    {
        // getField hands over a heap record that the caller must delete, or null when no field has
        // that name. Copying it lets callers read members from a temporary without caring about
        // ownership.
        std::unique_ptr<Field> field(script->getField(name));
        return field ? *field : Field();
    }

    // Writes one field by name. The type string must be the C# name as getFields lists it, such as
    // "System.Int32", and the value must be in the slot that type uses.
    void setField(GX::MonoScript* script, const std::string& name, const std::string& type, Value value)
    {
        script->setField(Field(name, type, std::move(value)));
    }

    // Fills just the objectReference slot. References to objects, components and scripts take the
    // unique name of the game object. References to assets take the path relative to the assets
    // folder, such as "Things/Crate.prefab".
    Value reference(const std::string& name)
    {
        Value value;
        value.objectReference = name;
        return value;
    }

    // A project beside the tests (named with the process id) for the cases that write files.
    std::filesystem::path projectRoot(const std::string& name)
    {
        // The process id keeps two test runs going at the same time from writing into one folder.
        return fs::path(GX::IO::getExecutableDir()) / (name + "-" + std::to_string(::getpid()));
    }
}

// ---- events ----

TEST_F(ScriptComponents, ReEnablingAStartedScriptSendsOnlyOnStateChanged)
{
    GX::GameObject* object = makeObject("e", {"Events"});
    LogCapture log;
    object->setEnabled(false);
    object->setEnabled(true);
    // The disable gives the first line. The enable gives the other three: a script that has not
    // started yet gets Awake and Start before its OnStateChanged.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"OnStateChanged e", "Awake e", "Start e", "OnStateChanged e"}));
    EXPECT_TRUE(script(object)->started);

    // With the log emptied and the script started, toggling the component itself must give one
    // OnStateChanged per call and no second Awake or Start.
    log.clear();
    script(object)->setEnabled(false);
    script(object)->setEnabled(true);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"OnStateChanged e", "OnStateChanged e"}));
}

TEST_F(ScriptComponents, EnabledOnAnInactiveObjectWaitsForItToActivate)
{
    GX::GameObject* object = makeObject("w", {"Events"});
    object->setEnabled(false);
    // Both switches are turned off before the capture begins, so the log holds only what the two
    // later enables send.
    script(object)->setEnabled(false);
    LogCapture log;
    script(object)->setEnabled(true);
    // Enabling the component while its object is inactive reports the change but holds back Awake
    // and Start. They arrive once the object is enabled too.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"OnStateChanged w"});
    log.clear();
    object->setEnabled(true);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Awake w", "Start w", "OnStateChanged w"}));
}

TEST_F(ScriptComponents, OutsideRuntimeModeNoEventIsSentNotEvenOnDestroy)
{
    // Turned off before the object is made, so creating it is covered by the mode as well.
    GX::Engine::getSingleton()->isRuntime = false;
    GX::GameObject* object = makeObject("quiet", {"Events"});
    // The managed object exists outside runtime mode too. Without this check the empty log could
    // simply mean that there was no twin to call.
    ASSERT_NE(script(object)->getManagedObject(), nullptr);
    LogCapture log;
    object->setEnabled(false);
    object->setEnabled(true);
    script(object)->setEnabled(false);
    script(object)->setEnabled(true);
    object->removeComponent(script(object));
    // The streamed message is evaluated only when the check fails, that is when the log has a
    // line, so front() is not reached on an empty list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST_F(ScriptComponents, DestroyedInRuntimeModeSendsOnDestroyWhateverItsState)
{
    GX::GameObject* object = makeObject("gone", {"Events"});
    // The script is disabled and has not been started by the test, yet removal must still send
    // OnDestroy. Counting that one line keeps the check independent of any other event in the log.
    script(object)->setEnabled(false);
    LogCapture log;
    object->removeComponent(script(object));
    EXPECT_EQ(log.count("OnDestroy gone"), 1);
}

TEST_F(ScriptComponents, AClassChangeReleasesTheOldTwinWithoutOnDestroy)
{
    GX::GameObject* object = makeObject("c", {"Events"});
    GX::MonoScript* s = script(object);
    // Calling the handler directly starts the script without toggling anything. The capture is
    // created later, so these events stay out of it.
    s->onStateChanged();
    ASSERT_TRUE(s->started);
    // A value other than the default, so that line-by-line state carried over to the new twin
    // would show up as 9.
    setField(s, "value", "System.Int32", Value(std::int32_t(9)));
    MonoObject* old = s->getManagedObject();
    LogCapture log;
    s->setClassName("OtherEvents");
    // Neither OnDestroy for the old class nor Awake for the new one is sent during the change
    // itself. The new class gets its Awake from the next onStateChanged, which works because
    // started was reset to false.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(s->started);
    ASSERT_NE(s->getManagedObject(), nullptr);
    EXPECT_NE(s->getManagedObject(), old);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(s->getManagedObject())), "OtherEvents");
    EXPECT_EQ(fieldOf(s, "value").value.intValue, 0);
    s->onStateChanged();
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Other.Awake c"});
}

TEST_F(ScriptComponents, ACloneGetsStartAndNeverAwake)
{
    GX::GameObject* object = makeObject("source", {"Events"});
    // The source is started first. The copy's events are then compared with those of a script that
    // has already had its Awake.
    script(object)->onStateChanged();
    LogCapture log;
    GX::GameObject* copy = object->clone();
    // The copy keeps the source's name, so "source" in these lines can mean the copy. Cloning
    // sends a single Start, and toggling the copy afterwards sends neither Awake nor Start again.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Start source"});
    log.clear();
    copy->setEnabled(false);
    copy->setEnabled(true);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"OnStateChanged source", "OnStateChanged source"}));
}

TEST_F(ScriptComponents, TwoScriptsOfOneClassOnOneObjectAreIndependent)
{
    // Both components share a class, so the index passed to script() is what tells them apart.
    // Writing 1 and 2 under the same field name would collide if the values were kept per class or
    // per object.
    GX::GameObject* object = makeObject("pair", {"AllFields", "AllFields"});
    setField(script(object, 0), "count", "System.Int32", Value(std::int32_t(1)));
    setField(script(object, 1), "count", "System.Int32", Value(std::int32_t(2)));
    EXPECT_EQ(fieldOf(script(object, 0), "count").value.intValue, 1);
    EXPECT_EQ(fieldOf(script(object, 1), "count").value.intValue, 2);
    EXPECT_NE(script(object, 0)->getManagedObject(), script(object, 1)->getManagedObject());
}

// ---- fields ----

TEST_F(ScriptComponents, FieldsAreThePublicInstanceFieldsWithTheirTypeNames)
{
    GX::GameObject* object = makeObject("f", {"AllFields"});
    const std::vector<Field> fields = script(object)->getFields();
    std::vector<std::string> listed;
    for (const Field& field : fields)
        listed.push_back(field.name + ":" + field.typeName);
    // The order is part of the check, and the indexes used below rely on it: 0 is count and 3 is
    // label. Fields whose values are not supported, such as ratio, mode and helper, are still
    // listed.
    EXPECT_EQ(listed, (std::vector<std::string>{
                          "count:System.Int32", "speed:System.Single", "flag:System.Boolean", "label:System.String",
                          "tags:System.String[]", "offset:NorvaEngine.Vector2", "axis:NorvaEngine.Vector3",
                          "plane:NorvaEngine.Vector4", "turn:NorvaEngine.Quaternion", "tint:NorvaEngine.Color",
                          "target:NorvaEngine.GameObject", "anchor:NorvaEngine.Transform",
                          "view:NorvaEngine.Camera", "partner:Partner", "prefab:NorvaEngine.Prefab",
                          "material:NorvaEngine.Material", "texture:NorvaEngine.Texture", "ratio:System.Double",
                          "mode:Mode", "helper:Hidden.Helper"}));
    // 7 and "start" were not written by the test. They come from the twin itself, so the listing
    // reads live values.
    EXPECT_EQ(fields[0].value.intValue, 7);
    EXPECT_EQ(fields[3].value.stringValue, "start");
    // A double and an enumeration keep default values and are never written.
    EXPECT_EQ(fieldOf(script(object), "ratio").value, Value());
    // Both numeric slots differ from what the twin holds. A write through either one would show:
    // mode would go from 1 to 0, or ratio from 2.5 to 9.
    Value changed;
    changed.intValue = 0;
    changed.floatValue = 9.0f;
    setField(script(object), "mode", "Mode", changed);
    setField(script(object), "ratio", "System.Double", changed);
    // The values are read straight from the managed object, because the field record for ratio
    // shows a default whether or not the write got through. mono_field_get_value copies the raw
    // value, so each buffer must match the field's size: a double, and a 32-bit integer for the
    // enumeration.
    MonoObject* twin = script(object)->getManagedObject();
    MonoClassField* ratio = mono_class_get_field_from_name(mono_object_get_class(twin), "ratio");
    MonoClassField* mode = mono_class_get_field_from_name(mono_object_get_class(twin), "mode");
    double ratioValue = 0;
    std::int32_t modeValue = 0;
    mono_field_get_value(twin, ratio, &ratioValue);
    mono_field_get_value(twin, mode, &modeValue);
    EXPECT_EQ(ratioValue, 2.5);
    EXPECT_EQ(modeValue, 1);
}

TEST_F(ScriptComponents, ARedeclaredFieldIsListedTwiceAndWritingReachesTheDerivedOne)
{
    GX::GameObject* object = makeObject("d", {"DerivedFields"});
    std::vector<Field> fields = script(object)->getFields();
    // A fatal check, since the next lines index both entries.
    ASSERT_EQ(fields.size(), 2u);
    // The derived class's field comes first with 2, the base class's second with 1. A write finds
    // its field by name alone and stops at the derived one, so the pair goes from 2, 1 to 5, 1.
    EXPECT_EQ(fields[0].value.intValue, 2);
    EXPECT_EQ(fields[1].value.intValue, 1);
    setField(script(object), "level", "System.Int32", Value(std::int32_t(5)));
    fields = script(object)->getFields();
    EXPECT_EQ(fields[0].value.intValue, 5);
    EXPECT_EQ(fields[1].value.intValue, 1);
}

TEST_F(ScriptComponents, AScriptWithoutATwinListsNothingAndIgnoresWrites)
{
    // The library has no class of this name, so the component exists without a managed object.
    // Listing, writing and looking up must all cope with that: an empty list, no effect, and null.
    GX::GameObject* object = makeObject("none", {"NoSuchScript"});
    EXPECT_EQ(script(object)->getManagedObject(), nullptr);
    EXPECT_TRUE(script(object)->getFields().empty());
    setField(script(object), "count", "System.Int32", Value(std::int32_t(3)));
    EXPECT_EQ(script(object)->getField("count"), nullptr);
}

TEST_F(ScriptComponents, ASceneKeepsEveryFieldKindThroughSaveAndLoad)
{
    TestSupport::ScratchProject project(projectRoot("script-fields-scene"), "");
    GX::Engine& engine = *GX::Engine::getSingleton();
    engine.isRuntime = false;
    testsupport::AssetScope assets;

    GX::GameObject* holder = makeObject("holder", {"AllFields"});
    GX::GameObject* target = makeObject("target", {});
    GX::GameObject* anchor = makeObject("anchor", {}, target);
    GX::GameObject* viewer = makeObject("viewer", {});
    viewer->addComponent(new GX::Camera());
    GX::GameObject* partner = makeObject("partner", {"Partner"});
    GX::GameObject* helper = makeObject("helper", {"Helper"});
    // Proves that the Helper script has a twin of its own. The null found in the helper field
    // further down is then due to the class lookup, not to a missing object.
    ASSERT_NE(script(helper)->getManagedObject(), nullptr);
    fs::create_directories(project.root / "Assets" / "Things");
    // The prefab must exist on disk before the field is written, and its folder before the prefab
    // is saved.
    ASSERT_TRUE(GX::Scene::savePrefab(project.assetsFolder, "Things/Crate.prefab", makeObject("crate", {})));

    GX::MonoScript* s = script(holder);
    setField(s, "count", "System.Int32", Value(std::int32_t(-12)));
    setField(s, "speed", "System.Single", Value(45.25f));
    setField(s, "flag", "System.Boolean", Value(true));
    setField(s, "label", "System.String", Value(std::string("wheel")));
    Value tags;
    // The empty string in the middle checks that the list keeps its length and positions through
    // the file.
    tags.stringListValue = {"a", "", "c"};
    setField(s, "tags", "System.String[]", tags);
    setField(s, "offset", "NorvaEngine.Vector2", Value(glm::vec2(1, 2)));
    setField(s, "axis", "NorvaEngine.Vector3", Value(glm::vec3(3, 4, 5)));
    setField(s, "plane", "NorvaEngine.Vector4", Value(glm::vec4(6, 7, 8, 9)));
    setField(s, "turn", "NorvaEngine.Quaternion", Value(glm::vec4(0.1f, 0.2f, 0.3f, 0.9f)));
    setField(s, "tint", "NorvaEngine.Color", Value(glm::vec4(0.5f, 0.25f, 0.125f, 1)));
    setField(s, "target", "NorvaEngine.GameObject", reference(target->getUniqueName()));
    setField(s, "anchor", "NorvaEngine.Transform", reference(anchor->getUniqueName()));
    setField(s, "view", "NorvaEngine.Camera", reference(viewer->getUniqueName()));
    setField(s, "partner", "Partner", reference(partner->getUniqueName()));
    setField(s, "prefab", "NorvaEngine.Prefab", reference("Things/Crate.prefab"));
    // A script class in a namespace is not looked up: not written, not read.
    setField(s, "helper", "Hidden.Helper", reference(helper->getUniqueName()));
    MonoObject* twin = s->getManagedObject();
    MonoClassField* helperField = mono_class_get_field_from_name(mono_object_get_class(twin), "helper");
    MonoObject* held = nullptr;
    mono_field_get_value(twin, helperField, &held);
    EXPECT_EQ(held, nullptr);
    // For a reference field Mono takes the object pointer itself, not its address. With the field
    // now really set, the record must still say "[None]", which covers the reading side.
    mono_field_set_value(twin, helperField, script(helper)->getManagedObject());
    EXPECT_EQ(fieldOf(s, "helper").value.objectReference, "[None]");
    // Taken after the last write, this is the full list that the loaded script is compared with.
    const std::vector<Field> before = s->getFields();
    // These components have a squared length of 0.01 + 0.04 + 0.09 + 0.81 = 0.95, so normalising
    // the quaternion on the way in or out would change them and fail here.
    EXPECT_EQ(fieldOf(s, "turn").value.vec4Value, glm::vec4(0.1f, 0.2f, 0.3f, 0.9f));
    EXPECT_EQ(fieldOf(s, "prefab").value.objectReference, "Things/Crate.prefab");
    EXPECT_EQ(fieldOf(s, "view").value.objectReference, viewer->getUniqueName());

    ASSERT_TRUE(GX::Scene::save(project.assetsFolder, "Scenes/Fields.scene"));
    GX::Scene::load(project.assetsFolder, "Scenes/Fields.scene");
    // Loading creates new objects, so the holder is found again by name and the earlier pointers
    // are not used past this point.
    GX::GameObject* loaded = nullptr;
    for (GX::GameObject* object : engine.getGameObjects())
    {
        if (object->getName() == "holder")
            loaded = object;
    }
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->getMonoScripts().size(), 1u);
    // No stored field may still be waiting once the load is done. The comparison that follows
    // includes reference names, so it also requires unique names to survive the file.
    EXPECT_TRUE(script(loaded)->getPendingFields().empty());
    EXPECT_EQ(script(loaded)->getFields(), before);
}

TEST_F(ScriptComponents, NullTextsComeBackEmptyAndADestroyedObjectAsNone)
{
    TestSupport::ScratchProject project(projectRoot("script-fields-null"), "");
    GX::Engine& engine = *GX::Engine::getSingleton();
    engine.isRuntime = false;
    GX::GameObject* holder = makeObject("holder", {"AllFields"});
    GX::GameObject* target = makeObject("target", {});
    GX::MonoScript* s = script(holder);
    MonoObject* twin = s->getManagedObject();
    // A null pointer stores a null string in the twin. The record shows it as empty text.
    mono_field_set_value(twin, mono_class_get_field_from_name(mono_object_get_class(twin), "label"), nullptr);
    setField(s, "target", "NorvaEngine.GameObject", reference(target->getUniqueName()));
    ASSERT_EQ(fieldOf(s, "target").value.objectReference, target->getUniqueName());
    // The twin's field still refers to the object when it is deleted. Reading must notice this and
    // give "[None]" instead of the old name. It also leaves the holder as the one object to be
    // saved.
    delete target;
    EXPECT_EQ(fieldOf(s, "label").value.stringValue, "");
    EXPECT_TRUE(fieldOf(s, "tags").value.stringListValue.empty());
    EXPECT_EQ(fieldOf(s, "target").value.objectReference, "[None]");

    ASSERT_TRUE(GX::Scene::save(project.assetsFolder, "Null.scene"));
    GX::Scene::load(project.assetsFolder, "Null.scene");
    GX::MonoScript* loaded = static_cast<GX::MonoScript*>(engine.getGameObjects().front()->getMonoScripts().at(0));
    MonoObject* loadedTwin = loaded->getManagedObject();
    MonoClass* loadedClass = mono_object_get_class(loadedTwin);
    // The check goes to the managed objects because a record shows null and empty alike. After the
    // load, label is a real string of length zero and tags a real array of length zero, not null.
    MonoObject* label = nullptr;
    MonoObject* tags = nullptr;
    mono_field_get_value(loadedTwin, mono_class_get_field_from_name(loadedClass, "label"), &label);
    mono_field_get_value(loadedTwin, mono_class_get_field_from_name(loadedClass, "tags"), &tags);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(GX::APIManager::fromManaged(reinterpret_cast<MonoString*>(label)), "");
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(mono_array_length(reinterpret_cast<MonoArray*>(tags)), 0u);
}

TEST_F(ScriptComponents, StoredFieldsThatNoLongerMatchAreDroppedAtLoad)
{
    TestSupport::ScratchProject project(projectRoot("script-fields-stale"), "");
    GX::Engine& engine = *GX::Engine::getSingleton();
    engine.isRuntime = false;
    GX::GameObject* holder = makeObject("holder", {"AllFields"});
    setField(script(holder), "count", "System.Int32", Value(std::int32_t(40)));
    setField(script(holder), "speed", "System.Single", Value(8.0f));
    ASSERT_TRUE(GX::Scene::save(project.assetsFolder, "Stale.scene"));

    // The same file as after the C# source renamed "count" and made "speed" an int.
    GX::SScene record;
    // The inner scope closes the file before the record is edited and loaded.
    GX::BinarySerializer serializer;
    {
        std::ifstream in(project.assetsFolder + "Stale.scene", std::ios::binary);
        serializer.deserialize(in, &record, "");
    }
    for (GX::SMonoFieldInfo& field : record.gameObjects.at(0).monoScripts.at(0).fields)
    {
        if (field.name == "count")
            field.name = "counter";
        if (field.name == "speed")
        {
            // Name and type must both match for a stored value to be applied. Here the name still
            // fits, but the field in the class is a System.Single.
            field.typeName = "System.Int32";
            field.intValue = 8;
        }
    }
    // Empties the engine first, so that front() below is the loaded holder and not the original.
    GX::Engine::getSingleton()->clear();
    GX::Scene::loadFromRecord(project.assetsFolder, "Stale.scene", record, nullptr);
    GX::MonoScript* loaded = static_cast<GX::MonoScript*>(engine.getGameObjects().front()->getMonoScripts().at(0));
    // The stored 40 and 8 are gone and the class's own 7 and 1.5 remain. "counter" names no field,
    // so fieldOf returns its empty record.
    EXPECT_EQ(fieldOf(loaded, "count").value.intValue, 7);
    EXPECT_EQ(fieldOf(loaded, "speed").value.floatValue, 1.5f);
    EXPECT_EQ(fieldOf(loaded, "counter").name, "");
}

TEST_F(ScriptComponents, ACloneRefersToItsOwnCopiesAndKeepsOutsideScriptAndAssetReferences)
{
    TestSupport::ScratchProject project(projectRoot("script-fields-clone"), "");
    testsupport::AssetScope assets;
    GX::GameObject* outside = makeObject("outside", {"Partner"});
    GX::GameObject* root = makeObject("root", {"AllFields"});
    GX::GameObject* child = makeObject("child", {"Partner"}, root);
    ASSERT_TRUE(GX::Scene::savePrefab(project.assetsFolder, "Crate.prefab", makeObject("crate", {})));
    GX::MonoScript* s = script(root);
    // The references cover the separate cases: target points inside the cloned tree, anchor points
    // outside it, partner points inside but through a script class, and prefab names an asset.
    setField(s, "target", "NorvaEngine.GameObject", reference(child->getUniqueName()));
    setField(s, "anchor", "NorvaEngine.Transform", reference(outside->getUniqueName()));
    setField(s, "partner", "Partner", reference(child->getUniqueName()));
    setField(s, "prefab", "NorvaEngine.Prefab", reference("Crate.prefab"));
    setField(s, "count", "System.Int32", Value(std::int32_t(31)));

    GX::GameObject* copy = root->clone();
    GX::GameObject* childCopy = copy->getTransform()->getChildren().at(0)->getGameObject();
    // The copy's child needs a name of its own, or the check for remapping below could not tell it
    // from the original.
    ASSERT_NE(childCopy->getUniqueName(), child->getUniqueName());
    GX::MonoScript* c = script(copy);
    EXPECT_EQ(fieldOf(c, "target").value.objectReference, childCopy->getUniqueName());
    // Script-class references are not remapped.
    EXPECT_EQ(fieldOf(c, "partner").value.objectReference, child->getUniqueName());
    EXPECT_EQ(fieldOf(c, "anchor").value.objectReference, outside->getUniqueName());
    EXPECT_EQ(fieldOf(c, "prefab").value.objectReference, "Crate.prefab");
    EXPECT_EQ(fieldOf(c, "count").value.intValue, 31);
    // The source is untouched.
    EXPECT_EQ(fieldOf(s, "target").value.objectReference, child->getUniqueName());
}

TEST_F(ScriptComponents, APrefabInstanceTwinNeverSeesTheStoredUniqueNames)
{
    TestSupport::ScratchProject project(projectRoot("script-fields-prefab"), "");
    GX::GameObject* root = makeObject("root", {"AllFields"});
    GX::GameObject* child = makeObject("child", {}, root);
    setField(script(root), "target", "NorvaEngine.GameObject", reference(child->getUniqueName()));
    GX::SScene prefab;
    // Root and child are saved as separate records, so the reference between them is stored as the
    // child's unique name.
    GX::Scene::saveGameObject(root, prefab);
    GX::Scene::saveGameObject(child, prefab);
    // The stored objects are gone: applying a stored name first would leave null.
    delete root;

    // glm::quat takes w first, so this is the identity rotation.
    GX::GameObject* instance = GX::Scene::instantiatePrefab(prefab, glm::vec3(0), glm::quat(1, 0, 0, 0));
    ASSERT_NE(instance, nullptr);
    GX::GameObject* instanceChild = instance->getTransform()->getChildren().at(0)->getGameObject();
    EXPECT_EQ(fieldOf(script(instance), "target").value.objectReference, instanceChild->getUniqueName());
}

// ---- the binary form ----

TEST(ScriptFieldRecords, BinaryStringGivesBackAnEqualRecord)
{
    Field field("turn", "NorvaEngine.Quaternion", Value(glm::vec4(1, 2, 3, 4)));
    // The slots that a quaternion does not use are filled as well, each with its own value, so a
    // slot skipped or swapped in the binary form changes the result.
    field.value.vec2Value = glm::vec2(5, 6);
    field.value.vec3Value = glm::vec3(7, 8, 9);
    field.value.stringValue = "text";
    field.value.stringListValue = {"x", "y"};
    field.value.boolValue = true;
    field.value.intValue = -3;
    field.value.floatValue = 0.5f;
    field.value.objectReference = "Scenes/Obj";
    Field read;
    read.fromBinaryString(field.toBinaryString());
    EXPECT_EQ(read, field);
    // Compared separately, so the outcome does not rest on the record's operator== alone.
    EXPECT_EQ(read.value.vec3Value, glm::vec3(7, 8, 9));
}

TEST(ScriptFieldRecords, TextThatIsNoRecordIsAnIncompatibleFormat)
{
    Field read;
    try
    {
        read.fromBinaryString(std::string(100, 'x'));
        // FAIL records the failure and returns from the test. It is reached only if the text was
        // accepted. An exception of another type is not caught below and fails the test too.
        FAIL() << "no exception";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "Incompatible file format");
    }
}

TEST_F(ScriptComponents, MaterialAndTextureReferencesSurviveASceneSaveAndLoad)
{
    TestSupport::ScratchProject project(projectRoot("script-fields-assets"), "");
    GX::Engine& engine = *GX::Engine::getSingleton();
    engine.isRuntime = false;
    auto savedCompile = GX::Material::compileShader;
    // Replaces the shared compile hook with one that does nothing, so materials load here without
    // compiling a shader. The saved hook is put back at the end.
    GX::Material::compileShader = [](GX::Shader*, const std::string&) {};
    {
        testsupport::AssetScope assets;
        fs::create_directories(project.root / "Assets/Textures");
        FIBITMAP* image = FreeImage_Allocate(4, 4, 32);
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, image, (project.assetsFolder + "Textures/Dots.png").c_str(), 0));
        FreeImage_Unload(image);
        GX::Material* made = GX::Material::create(project.assetsFolder, "Brick.material");
        ASSERT_NE(made, nullptr);
        made->load();  // registered, so unloadAll frees it
        made->save();
        // Frees the material, so made must not be used from here on, and the references below are
        // resolved from their paths.
        GX::Asset::unloadAll();

        GX::GameObject* holder = makeObject("holder", {"AllFields"});
        setField(script(holder), "material", "NorvaEngine.Material", reference("Brick.material"));
        setField(script(holder), "texture", "NorvaEngine.Texture", reference("Textures/Dots.png"));
        // Fatal checks before the save: if both references had failed to resolve, the lists before
        // and after would hold "[None]" alike and still compare equal.
        ASSERT_EQ(fieldOf(script(holder), "material").value.objectReference, "Brick.material");
        ASSERT_EQ(fieldOf(script(holder), "texture").value.objectReference, "Textures/Dots.png");
        const std::vector<Field> before = script(holder)->getFields();

        ASSERT_TRUE(GX::Scene::save(project.assetsFolder, "Assets.scene"));
        GX::Scene::load(project.assetsFolder, "Assets.scene");
        GX::MonoScript* loaded = static_cast<GX::MonoScript*>(engine.getGameObjects().front()->getMonoScripts().at(0));
        EXPECT_EQ(loaded->getFields(), before);

        // A missing asset sets the field to null.
        setField(loaded, "texture", "NorvaEngine.Texture", reference("Textures/Gone.png"));
        // The field held Dots.png until now, so this shows that a failed lookup clears the old
        // reference and does not leave it in place.
        EXPECT_EQ(fieldOf(loaded, "texture").value.objectReference, "[None]");
        // Clears the engine while assets is still in scope and the replaced compile hook is still
        // set.
        engine.clear();
    }
    GX::Material::compileShader = savedCompile;
}

TEST_F(ScriptComponents, AudioVideoAndFontReferencesSurviveASceneSaveAndLoad)
{
    TestSupport::ScratchProject project(projectRoot("script-fields-media"), "");
    GX::Engine& engine = *GX::Engine::getSingleton();
    engine.isRuntime = false;
    // One media field to test: its name in the C# class, its C# type name, and a file path
    // relative to the assets folder, which also serves as the reference.
    struct Case
    {
        const char* field;
        const char* type;
        const char* file;
    };
    const Case cases[] = {{"sound", "NorvaEngine.AudioClip", "Sounds/Hit.wav"},
                          {"movie", "NorvaEngine.VideoClip", "Movies/Intro.mp4"},
                          {"font", "NorvaEngine.Font", "Fonts/Title.ttf"}};
    {
        testsupport::AssetScope assets;
        for (const Case& c : cases)
            fs::create_directories((fs::path(project.assetsFolder) / c.file).parent_path());
        // A few bytes are enough for the sound and the movie, since the references are expected to
        // resolve without playable content. The font is a real one, copied from the built-in
        // resources under NORVA_BIN_DIR, which must be set in the environment.
        std::ofstream(project.assetsFolder + "Sounds/Hit.wav", std::ios::binary) << "RIFF";
        std::ofstream(project.assetsFolder + "Movies/Intro.mp4", std::ios::binary) << "movie";
        fs::copy_file(fs::path(std::getenv("NORVA_BIN_DIR")) / "BuiltinResources/Fonts/default.ttf",
                      project.assetsFolder + "Fonts/Title.ttf");

        GX::GameObject* holder = makeObject("holder", {"MediaFields"});
        for (const Case& c : cases)
        {
            // Adds the field name to any failure message inside the loop.
            SCOPED_TRACE(c.field);
            setField(script(holder), c.field, c.type, reference(c.file));
            EXPECT_EQ(fieldOf(script(holder), c.field).value.objectReference, c.file);
        }
        const std::vector<Field> before = script(holder)->getFields();
        ASSERT_TRUE(GX::Scene::save(project.assetsFolder, "Media.scene"));
        // Unloading between save and load makes the loaded scene find its assets again from the
        // stored paths, not from what was already in memory.
        GX::Asset::unloadAll();
        GX::Scene::load(project.assetsFolder, "Media.scene");
        GX::MonoScript* loaded = static_cast<GX::MonoScript*>(engine.getGameObjects().front()->getMonoScripts().at(0));
        EXPECT_EQ(loaded->getFields(), before);
        engine.clear();
    }
}
