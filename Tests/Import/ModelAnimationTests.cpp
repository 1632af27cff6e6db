// Animation clips extracted from models: names and files, per-frame resampling.
#include "ImportTestSupport.h"

#include "Assets/AnimationClip.h"
#include "Core/Hash.h"
#include "Core/IO.h"
#include "Import/ModelAnimations.h"

#include <assimp/anim.h>

using namespace importtest;

namespace
{
    // Builds a channel whose values reveal the source key they came from: position x equals the
    // key number, scale z the key number plus one. A count of zero leaves that kind without an
    // array.
    aiNodeAnim* channel(const std::string& node, unsigned positions, unsigned rotations, unsigned scales)
    {
        auto* c = new aiNodeAnim();
        c->mNodeName = aiString(node);
        c->mNumPositionKeys = positions;
        c->mPositionKeys = positions ? new aiVectorKey[positions] : nullptr;
        for (unsigned i = 0; i < positions; ++i)
            c->mPositionKeys[i] = aiVectorKey(static_cast<double>(i), aiVector3D(static_cast<float>(i), 0, 0));
        c->mNumRotationKeys = rotations;
        c->mRotationKeys = rotations ? new aiQuatKey[rotations] : nullptr;
        // Four components of 0.5 make a unit quaternion, as 4 * 0.25 = 1. All rotation keys are
        // equal; tests look at their number and value, not at a change over time.
        for (unsigned i = 0; i < rotations; ++i)
            c->mRotationKeys[i] = aiQuatKey(static_cast<double>(i), aiQuaternion(0.5f, 0.5f, 0.5f, 0.5f));
        c->mNumScalingKeys = scales;
        c->mScalingKeys = scales ? new aiVectorKey[scales] : nullptr;
        // Scale keys sit a quarter tick after the whole number. This shows whether a resampled key
        // carries the time of its source key or the frame number.
        for (unsigned i = 0; i < scales; ++i)
            c->mScalingKeys[i] = aiVectorKey(static_cast<double>(i) + 0.25, aiVector3D(1, 1, static_cast<float>(i + 1)));
        return c;
    }

    // The animation takes over the channels and frees them in its destructor, so a channel may be
    // given to one animation only.
    aiAnimation* animation(const std::string& name, double duration, std::vector<aiNodeAnim*> channels,
                           double ticks = 30.0)
    {
        auto* a = new aiAnimation();
        a->mName = aiString(name);
        a->mDuration = duration;
        a->mTicksPerSecond = ticks;
        a->mNumChannels = static_cast<unsigned>(channels.size());
        a->mChannels = new aiNodeAnim*[channels.size()];
        std::copy(channels.begin(), channels.end(), a->mChannels);
        return a;
    }

    // Passes the animations to the scene, which deletes them when it goes. The previous array is
    // overwritten without being freed, so call this once, on a scene that has no animations yet.
    void setAnimations(aiScene& scene, std::vector<aiAnimation*> animations)
    {
        scene.mNumAnimations = static_cast<unsigned>(animations.size());
        scene.mAnimations = new aiAnimation*[animations.size()];
        std::copy(animations.begin(), animations.end(), scene.mAnimations);
    }
}

// The model path without its extension becomes the folder, and the animation name becomes a single
// path component inside it.
TEST(AnimationClipNames, FollowTheModelAndStayInsideTheClipFolder)
{
    EXPECT_EQ(GX::animationClipName("Characters/Hero.fbx", "Walk", 0), "Characters/Hero/Walk");
    // An unnamed animation is numbered by its index and, unlike the named ones, already carries
    // the extension.
    EXPECT_EQ(GX::animationClipName("Characters/Hero.fbx", "", 2), "Characters/Hero/Animation 2.animation");
    EXPECT_EQ(GX::animationClipName("Hero.fbx", "Armature|Run", 0), "Hero/Armature|Run");
    // Both kinds of slash turn into underscores, so a name cannot climb out of the folder or open
    // a subfolder. The pipe above is left as it is at this stage.
    EXPECT_EQ(GX::animationClipName("Hero.fbx", "../../evil", 0), "Hero/.._.._evil");
    EXPECT_EQ(GX::animationClipName("Hero.fbx", "a\\b", 0), "Hero/a_b");
    // This name has no slash to replace and would still mean the parent folder, so it is refused
    // with an empty result.
    EXPECT_EQ(GX::animationClipName("Hero.fbx", "..", 0), "");
}

using ModelAnimations = ImportTest;

TEST_F(ModelAnimations, EachAnimationBecomesAClipFile)
{
    aiScene scene;
    // The unnamed clip is third in the list and becomes "Animation 2", since named animations
    // count too. The pipe in the fourth name ends up as an underscore in the file name.
    setAnimations(scene, {animation("Walk", 4, {channel("Hips", 2, 2, 2)}), animation("Run", 4, {channel("Hips", 1, 1, 1)}),
                          animation("", 1, {channel("Hips", 1, 1, 1)}), animation("Armature|Jump", 1, {channel("Hips", 1, 1, 1)}),
                          animation("..", 1, {channel("Hips", 1, 1, 1)})});
    // Just the model's own folder is made here. The Hero folder inside it has to come from the
    // extraction.
    std::filesystem::create_directories(assets + "Characters");
    GX::processAnimations(&scene, assets, "Characters/Hero.fbx");
    for (const char* file : {"Walk.animation", "Run.animation", "Animation 2.animation", "Armature_Jump.animation"})
        EXPECT_TRUE(GX::IO::fileExists(assets + "Characters/Hero/" + file)) << file;
    EXPECT_TRUE(loggedContaining("Animation name refused"));
    // These are the two places where a clip named ".." could have landed: beside the folder, or
    // inside it as dots followed by the extension.
    EXPECT_FALSE(GX::IO::fileExists(assets + "Characters/Hero.animation"));
    EXPECT_FALSE(GX::IO::fileExists(assets + "Characters/Hero/...animation"));

    // Extraction leaves the clips loaded. Dropping them makes the load below read the file that
    // was written.
    GX::Asset::unloadAll();
    GX::AnimationClip* walk = GX::AnimationClip::load(assets, "Characters/Hero/Walk.animation");
    ASSERT_NE(walk, nullptr);
    // Frames are counted with both ends included: a duration of 4 covers frames 0 to 4, which is
    // 5. The channel's two source keys are stretched to the same 5.
    EXPECT_EQ(walk->duration, 5.0f);
    EXPECT_EQ(walk->framesPerSecond, 30.0f);
    ASSERT_EQ(walk->nodes.size(), 1u);
    EXPECT_EQ(walk->nodes[0]->name, "Hips");
    EXPECT_EQ(walk->nodes[0]->positionKeys.size(), 5u);
}

TEST_F(ModelAnimations, ChannelsGetOneKeyPerFrame)
{
    aiScene scene;
    // Covers channels with fewer keys than frames, exactly as many, and none, then a duration of
    // zero, and last a fractional duration with a tick rate of zero.
    setAnimations(scene, {animation("Wave", 5, {channel("Arm", 3, 1, 6), channel("Hand", 0, 2, 0)}),
                          animation("Pose", 0, {channel("Arm", 4, 4, 4)}), animation("Half", 4.5, {channel("Arm", 9, 9, 9)}, 0.0)});
    GX::processAnimations(&scene, assets, "Hero.fbx");

    // Clips are looked up in memory by their name without extension, the form animationClipName
    // returns for named animations.
    auto* wave = dynamic_cast<GX::AnimationClip*>(GX::Asset::getLoadedAsset(assets, "Hero/Wave"));
    ASSERT_NE(wave, nullptr);
    ASSERT_EQ(wave->nodes.size(), 2u);
    const GX::AnimationClipNode* arm = wave->nodes[0];
    EXPECT_EQ(arm->nameHash, GX::Hash::fnv1a("Arm"));
    EXPECT_EQ(arm->clip, wave);
    ASSERT_EQ(arm->positionKeys.size(), 6u);
    // Frame i takes source key i, and frames past the end repeat the last key: keys 0, 1, 2 become
    // 0, 1, 2, 2, 2, 2. The time is repeated along with the value, so it stops rising.
    const float expected[6] = {0, 1, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(arm->positionKeys[i].value.x, expected[i]);
        EXPECT_EQ(arm->positionKeys[i].time, static_cast<double>(expected[i]));
    }
    ASSERT_EQ(arm->scaleKeys.size(), 6u);
    // Six keys for six frames need no repeats. Frame 5 holds key 5, with z = 5 + 1 and the time
    // 5.25 of the source.
    EXPECT_EQ(arm->scaleKeys[5].value.z, 6.0f);
    EXPECT_EQ(arm->scaleKeys[5].time, 5.25);
    ASSERT_EQ(arm->rotationKeys.size(), 6u);
    // Stored x, y, z, w from Assimp's w, x, y, z.
    const glm::quat q = arm->rotationKeys[0].value;
    EXPECT_EQ(q.w, 0.5f);
    EXPECT_EQ(q.x, 0.5f);

    // A kind without keys stays empty.
    const GX::AnimationClipNode* hand = wave->nodes[1];
    EXPECT_TRUE(hand->positionKeys.empty());
    EXPECT_TRUE(hand->scaleKeys.empty());
    EXPECT_EQ(hand->rotationKeys.size(), 6u);

    auto* pose = dynamic_cast<GX::AnimationClip*>(GX::Asset::getLoadedAsset(assets, "Hero/Pose"));
    ASSERT_NE(pose, nullptr);
    // Even a duration of zero leaves one frame, and the other three of the four source keys are
    // dropped.
    EXPECT_EQ(pose->duration, 1.0f);
    EXPECT_EQ(pose->nodes[0]->positionKeys.size(), 1u);

    auto* half = dynamic_cast<GX::AnimationClip*>(GX::Asset::getLoadedAsset(assets, "Hero/Half"));
    ASSERT_NE(half, nullptr);
    // A tick rate of zero is passed on as it is, not replaced by a default.
    EXPECT_EQ(half->framesPerSecond, 0.0f);
    // A duration of 4.5 plus the extra frame gives 5.5, which is rounded up to 6 keys.
    EXPECT_EQ(half->nodes[0]->positionKeys.size(), 6u);
}

TEST_F(ModelAnimations, ExtractingAgainReplacesTheNodes)
{
    aiScene scene;
    setAnimations(scene, {animation("Idle", 2, {channel("A", 1, 1, 1), channel("B", 1, 1, 1)})});
    GX::processAnimations(&scene, assets, "Hero.fbx");
    auto* first = dynamic_cast<GX::AnimationClip*>(GX::Asset::getLoadedAsset(assets, "Hero/Idle"));
    ASSERT_NE(first, nullptr);
    GX::processAnimations(&scene, assets, "Hero.fbx");
    // The clip object is reused, so pointers held elsewhere stay valid. Its nodes are replaced:
    // two remain, where appending would give four.
    EXPECT_EQ(GX::Asset::getLoadedAsset(assets, "Hero/Idle"), first);
    EXPECT_EQ(first->nodes.size(), 2u);
}

TEST_F(ModelAnimations, ModelsWithoutAnimationsCreateNothing)
{
    aiScene scene;
    GX::processAnimations(&scene, assets, "Static.fbx");
    EXPECT_FALSE(std::filesystem::exists(assets + "Static"));

    // A missing model is an error of the engine log, nothing on the error stream.
    testing::internal::CaptureStderr();
    GX::importAnimations(assets, "Missing.fbx");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // One entry for the whole test also means that the scene without animations logged nothing.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(logged("[" + assets + "Missing.fbx] Import error: File does not exists", GX::Debug::Error));
}

TEST_F(ModelAnimations, AnimationsAreReadFromModelFiles)
{
    SceneBuilder b;
    // The node shares its name with the channel below, so the animation has a target in the
    // exported file.
    b.addNode(b.root(), "Bone", {b.addMesh(box())});
    b.finish();
    setAnimations(*b.scene, {animation("Swing", 3, {channel("Bone", 4, 4, 4)}, 24.0)});
    Assimp::Exporter exporter;
    std::filesystem::create_directories(assets + "Props");
    ASSERT_EQ(exporter.Export(b.scene, "collada", assets + "Props/Door.dae"), aiReturn_SUCCESS) << exporter.GetErrorString();

    GX::importAnimations(assets, "Props/Door.dae");
    std::vector<std::string> clips;
    GX::IO::listFiles(assets + "Props/Door/", false, nullptr, [&](std::string, std::string file) {
        clips.push_back(file);
        return true;
    });
    // Count and extension are checked but not the name, so the test does not depend on what the
    // round trip through the file makes of it.
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(GX::IO::getFileExtension(clips[0]), "animation");
}
