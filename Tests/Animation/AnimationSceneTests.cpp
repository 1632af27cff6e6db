// Animation components in scene files: saving puts every animated object
// back in its stored pose first, and the clip entries come back as saved.
#include "Animation/AnimationTestSupport.h"

#include <filesystem>
#include <optional>

#include "Assets/Asset.h"
#include "Serialization/BinarySerializer.h"
#include "Serialization/ComponentKinds.h"
#include "Serialization/SGameObject.h"
#include "Serialization/Scene.h"
#include "Support/ScratchProject.h"

using namespace animtest;

namespace
{
    // Takes animation components through scene files and back. One test saves while a clip is
    // playing, one saves and reloads a list of clip entries, and one feeds a hand-made record to
    // the component's loader. The fixture gives each test a project folder on disk, and clips are
    // written there and loaded again so that entries refer to asset files. Data runs from live
    // components through Scene::save into an SScene record, and through Scene::load back into the
    // engine. Engine, assets and loaded scene are shared by all tests, so the fixture clears them
    // afterwards.
    class AnimationScenes : public AnimationTest
    {
    protected:
        void SetUp() override
        {
            AnimationTest::SetUp();
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            // Suite and test name make the folder name, so two tests running at once do not write
            // into the same project.
            project.emplace(std::filesystem::temp_directory_path() /
                                ("norva_animation_" + std::string(info->test_suite_name()) + "_" + info->name()),
                            "");
            GX::Scene::loadedScene.clear();
        }

        void TearDown() override
        {
            // Objects go first because their animation entries point to clips that unloadAll
            // releases. The project is dropped once nothing loaded from it remains, and the base
            // class comes last.
            engine.clear();
            GX::Asset::unloadAll();
            GX::Scene::loadedScene.clear();
            project.reset();
            AnimationTest::TearDown();
        }

        // A clip written to the assets folder and loaded from there.
        GX::AnimationClip* savedClip(const std::string& name)
        {
            GX::AnimationClip* clip = makeClip(12);
            addNode(clip, "Arm", [](int f) { return glm::vec3(float(f), 0, 0); });
            std::filesystem::create_directories(project->assetsFolder + "Clips");
            // save gets the path without an extension and load gets it with one: "Clips/Wave" is
            // read back as Clips/Wave.animation.
            clip->save(project->assetsFolder + name);
            GX::AnimationClip* loaded = GX::AnimationClip::load(project->assetsFolder, name + ".animation");
            // An ASSERT would not compile in a function that returns a value, so after a failure
            // the caller goes on with null.
            EXPECT_NE(loaded, nullptr);
            return loaded;
        }

        // Optional, because the folder name is known only in SetUp and TearDown has to end the
        // project at a set point.
        std::optional<TestSupport::ScratchProject> project;
    };
}

TEST_F(AnimationScenes, SavingPutsTheStoredPosesBackAndEmptiesTheStates)
{
    GX::AnimationClip* wave = savedClip("Clips/Wave");
    GX::GameObject* root = makeObject("Root");
    GX::GameObject* arm = makeObject("Arm", root);
    arm->getTransform()->setLocalPosition({0, 3, 0});
    GX::Animation* animation = addAnimation(root);
    animation->addAnimationClip(entry(wave, "Wave", 0, 12));
    animation->play("Wave");
    // At 10 frames per second each update is one frame. The four updates sample frames 0 to 3,
    // which leaves Arm at (3, 0, 0) instead of (0, 3, 0).
    for (int i = 0; i < 4; ++i)
        animation->onUpdate(0.1f);
    ASSERT_NE(arm->getTransform()->getLocalPosition(), glm::vec3(0, 3, 0));

    // Saving changes the live scene too: the component stops playing, and Arm is back in its
    // stored pose once the call returns.
    ASSERT_TRUE(GX::Scene::save(project->assetsFolder, "Scenes/Level.scene"));
    EXPECT_TRUE(animation->getStates().empty());
    EXPECT_TRUE(animation->getInitialTransforms().empty());
    EXPECT_EQ(arm->getTransform()->getLocalPosition(), glm::vec3(0, 3, 0));

    // The file holds the stored pose, not the played one.
    GX::SScene scene;
    GX::BinarySerializer::loadFile(project->assetsFolder + "Scenes/Level.scene", scene, "Scene");
    ASSERT_EQ(scene.gameObjects.size(), 2u);
    EXPECT_EQ(scene.gameObjects[1].name, "Arm");
    expectNear(scene.gameObjects[1].position.getValue(), {0, 3, 0});
}

TEST_F(AnimationScenes, ClipEntriesRoundTrip)
{
    GX::AnimationClip* wave = savedClip("Clips/Wave");
    GX::GameObject* root = makeObject("Root");
    GX::Animation* animation = addAnimation(root);
    // The three entries differ on purpose: a looping part of the clip, an entry without a clip,
    // and the first clip again with a negative speed.
    animation->addAnimationClip(entry(wave, "Wave", 2, 11, true, 1.5f));
    animation->addAnimationClip(entry(nullptr, "Nothing", 4, 7, false, 0.25f));
    animation->addAnimationClip(entry(wave, "Again", 0, 12, false, -1.0f));
    GX::Animation* disabled = addAnimation(makeObject("Other"));
    disabled->setEnabled(false);

    ASSERT_TRUE(GX::Scene::save(project->assetsFolder, "Scenes/Clips.scene"));
    GX::SScene scene;
    GX::BinarySerializer::loadFile(project->assetsFolder + "Scenes/Clips.scene", scene, "Scene");
    ASSERT_EQ(scene.gameObjects[0].animations.size(), 1u);
    const GX::SAnimation& record = scene.gameObjects[0].animations[0];
    // The index is 1 although this is the object's one animation record, so it is not a position
    // in the animations list.
    EXPECT_EQ(record.index, 1);
    ASSERT_EQ(record.animationClips.size(), 3u);
    // The clip is stored as its path below the assets folder, extension included.
    EXPECT_EQ(record.animationClips[0].clipName, "Clips/Wave.animation");
    EXPECT_EQ(record.animationClips[1].clipName, "");

    // With objects and clips gone, what is checked below must come from the files. The pointers
    // taken above are dead from here on; the scene record is a separate copy and still supplies
    // the unique names.
    engine.clear();
    GX::Asset::unloadAll();
    GX::Scene::load(project->assetsFolder, "Scenes/Clips.scene");
    GX::GameObject* loadedRoot = engine.getGameObjectByUniqueName(scene.gameObjects[0].uniqueName);
    ASSERT_NE(loadedRoot, nullptr);
    auto* loaded = loadedRoot->getComponent<GX::Animation>("Animation");
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->getNumAnimationClips(), 3);
    const GX::AnimationClipInfo& first = *loaded->getAnimationClipInfo(0);
    ASSERT_NE(first.clip, nullptr);
    EXPECT_EQ(first.clip->getName(), "Clips/Wave.animation");
    // One node shows that the clip's content was read, not just its name.
    EXPECT_EQ(first.clip->nodes.size(), 1u);
    EXPECT_EQ(first.name, "Wave");
    EXPECT_EQ(first.startFrame, 2);
    EXPECT_EQ(first.endFrame, 11);
    EXPECT_TRUE(first.loop);
    EXPECT_EQ(first.speed, 1.5f);
    const GX::AnimationClipInfo& second = *loaded->getAnimationClipInfo(1);
    EXPECT_EQ(second.clip, nullptr);
    EXPECT_EQ(second.name, "Nothing");
    EXPECT_EQ(second.startFrame, 4);
    EXPECT_EQ(second.endFrame, 7);
    EXPECT_FALSE(second.loop);
    EXPECT_EQ(second.speed, 0.25f);
    // Two entries naming the same file share one clip object after loading.
    EXPECT_EQ(loaded->getAnimationClipInfo(2)->clip, first.clip);
    EXPECT_EQ(loaded->getAnimationClipInfo(2)->speed, -1.0f);
    EXPECT_TRUE(loaded->getStates().empty());

    // An animation that is disabled and has no entries is still written and comes back in that
    // state.
    GX::GameObject* other = engine.getGameObjectByUniqueName(scene.gameObjects[1].uniqueName);
    ASSERT_NE(other, nullptr);
    auto* loadedDisabled = other->getComponent<GX::Animation>("Animation");
    ASSERT_NE(loadedDisabled, nullptr);
    EXPECT_FALSE(loadedDisabled->getEnabled());
    EXPECT_EQ(loadedDisabled->getNumAnimationClips(), 0);
}

TEST_F(AnimationScenes, AMissingClipFileLeavesTheEntryWithoutAClip)
{
    GX::SGameObject record;
    GX::SAnimation saved;
    GX::SAnimationClipInfo info;
    info.clipName = "Clips/Gone.animation";
    info.name = "Gone";
    saved.animationClips.push_back(info);
    record.animations.push_back(saved);
    const GX::ComponentKind* kind = GX::ComponentKinds::find("Animation");
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->loadOrder, GX::ComponentKinds::AnimationOrder);
    std::vector<GX::LoadedComponent> loaded;
    // The loader is called directly, without a scene file. It hands the new component back in the
    // list, and the test takes ownership below so that it is freed.
    kind->load(record, makeObject("Root"), GX::ComponentLoadContext::fromEngine(), loaded);
    ASSERT_EQ(loaded.size(), 1u);
    std::unique_ptr<GX::Component> owned(loaded[0].component);
    auto* animation = dynamic_cast<GX::Animation*>(owned.get());
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(animation->getNumAnimationClips(), 1);
    EXPECT_EQ(animation->getAnimationClipInfo(0)->clip, nullptr);
    EXPECT_EQ(animation->getAnimationClipInfo(0)->name, "Gone");
    // The entry is found by name, but without a clip play adds no state.
    animation->play("Gone");
    EXPECT_TRUE(animation->getStates().empty());
}
