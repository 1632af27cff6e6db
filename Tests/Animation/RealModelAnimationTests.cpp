// Clips of models that were not written here (Debian's Assimp test models),
// imported through the engine's model import and played on the imported
// objects: every animated node takes the pose its sampler gives for the
// frame, and stop returns the model to its imported pose.
#include "Import/ImportTestSupport.h"

#include "Animation/Animation.h"
#include "Assets/AnimationClip.h"
#include "Components/Transform.h"
#include "Core/Hash.h"
#include "Import/ModelAnimations.h"
#include "Serialization/SProject.h"

#include <assimp/Importer.hpp>

#include <algorithm>
#include <cmath>
#include <map>

using namespace importtest;

namespace
{
    const std::string modelsRoot = "/usr/share/assimp/models/";

    struct Model
    {
        const char* folder;
        const char* file;
    };

    // The defaulted comparison is exact on each float, which is what the last loop of the test
    // relies on: a restored pose has to carry the stored values, not values recomputed from a
    // matrix.
    struct LocalPose
    {
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 scale;
        bool operator==(const LocalPose&) const = default;
    };

    // Undoes the parent's part of the world matrix: since world = parentWorld * local,
    // inverse(parentWorld) * world gives local. For a transform without a parent the world matrix
    // already is the local one.
    glm::mat4 localMatrix(GX::Transform* t)
    {
        const glm::mat4 world = t->getTransformMatrix();
        return t->getParent() ? glm::inverse(t->getParent()->getTransformMatrix()) * world : world;
    }

    // Matrices equal up to float noise relative to their largest entry.
    ::testing::AssertionResult nearlyEqual(const glm::mat4& a, const glm::mat4& b)
    {
        // Starting at 1 keeps the tolerance from shrinking below 1e-4 for matrices of small
        // entries. With a translation of 250 as the largest entry, the tolerance grows to 0.025.
        float largest = 1.0f;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                largest = std::max({largest, std::abs(a[c][r]), std::abs(b[c][r])});
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                if (std::abs(a[c][r] - b[c][r]) > 1e-4f * largest)
                    return ::testing::AssertionFailure()
                           << "column " << c << " row " << r << ": " << a[c][r] << " vs " << b[c][r];
        return ::testing::AssertionSuccess();
    }

    // Runs the test once per Model, on a copy of the model file placed under the assets folder, so
    // that the import works on the copy and not on the installed file.
    class RealModelAnimation : public ImportTest, public ::testing::WithParamInterface<Model>
    {
    protected:
        void SetUp() override
        {
            // GTEST_SKIP returns from SetUp at once, so nothing below it runs and gtest leaves out
            // the test body. A machine without the models reports a skip, not a failure.
            if (!std::filesystem::exists(modelsRoot + GetParam().folder + "/" + GetParam().file))
                GTEST_SKIP() << "Assimp's test models are not installed";
            ImportTest::SetUp();
            GX::installAnimation();
            // The path relative to assets, for example "Real/RotatingCube.3DS". The folder has to
            // be created before the copy, because copy_file makes no directories.
            name = std::string("Real/") + GetParam().file;
            std::filesystem::create_directories(assets + "Real");
            std::filesystem::copy_file(modelsRoot + GetParam().folder + "/" + GetParam().file, assets + name);
        }

        std::string name;
    };
}

TEST_P(RealModelAnimation, PlayingGivesTheSampledPosesAndStopRestoresTheImport)
{
    GX::GameObject* root = GX::instantiateModel(assets, name);
    ASSERT_NE(root, nullptr);
    GX::importAnimations(assets, name);
    // The file is read a second time, directly through Assimp, to learn the name of its first
    // animation, from which the clip's file name is built. The scene belongs to the reader and is
    // valid only while the reader lives.
    Assimp::Importer reader;
    const aiScene* scene = reader.ReadFile(assets + name, GX::modelImportFlags(GX::SModel3DMeta()));
    ASSERT_NE(scene, nullptr);
    ASSERT_GT(scene->mNumAnimations, 0u);
    const std::string clipName =
        GX::AnimationClip::fileNameFor(GX::animationClipName(name, scene->mAnimations[0]->mName.C_Str(), 0));
    GX::AnimationClip* clip = GX::AnimationClip::load(assets, clipName);
    ASSERT_NE(clip, nullptr) << clipName;
    // More than one frame is needed below: the duration is cut to an int, and a result of 0 would
    // leave the frame loop without a pass.
    ASSERT_GT(clip->duration, 1.0f);

    // The imported pose of every object below the root.
    std::map<GX::Transform*, LocalPose> imported;
    // Has to happen before anything plays, as these values are the reference for both the movement
    // check and the final comparison.
    for (GX::Transform* t : GX::Transform::getAllChildren(root->getTransform()))
        imported[t] = {t->getLocalPosition(), t->getLocalRotation(), t->getLocalScale()};

    // Each node's target, found independently; targets of one node only.
    GX::Engine& engine = *GX::Engine::getSingleton();
    // Several nodes of a clip can resolve to the same object. The count lets expectPoses leave
    // such objects out, since one object can't match several samples.
    std::map<GX::Transform*, int> nodesPerTarget;
    std::vector<std::pair<GX::AnimationClipNode*, GX::Transform*>> animated;
    for (GX::AnimationClipNode* node : clip->nodes)
        if (GX::GameObject* target = engine.findGameObjectByNameHash(node->nameHash, root))
        {
            animated.emplace_back(node, target->getTransform());
            ++nodesPerTarget[target->getTransform()];
        }
    ASSERT_FALSE(animated.empty()) << "no node of the clip names an imported object";

    auto* animation = new GX::Animation();
    root->addComponent(animation);
    GX::AnimationClipInfo info;
    info.clip = clip;
    info.name = "Take";
    // The cast drops the fraction, so a duration of 49.9 ends at frame 49.
    info.endFrame = static_cast<int>(clip->duration);
    animation->addAnimationClip(info);

    int checked = 0;
    bool moved = false;
    // The poses the samplers give for the state's time, before the update.
    const auto expectedPoses = [&]() {
        // Reads the first state, so this has to be called after play and before onUpdate. The
        // update is expected to apply the pose of the time it starts from, not of the time it
        // advances to.
        const float time = animation->getStates()[0].time;
        std::vector<glm::mat4> expected;
        for (auto& [node, target] : animated)
        {
            glm::mat4 sample;
            node->sample(sample, time, target);
            // A sample that is exactly the identity is taken as the node giving no pose, so the
            // target is expected to keep the local matrix it has now. The results stay in the
            // order of animated, which expectPoses relies on for its index.
            expected.push_back(sample == glm::mat4(1.0f) ? localMatrix(target) : sample);
        }
        return expected;
    };
    const auto expectPoses = [&](const std::vector<glm::mat4>& expected, float time) {
        for (std::size_t i = 0; i < animated.size(); ++i)
        {
            GX::Transform* target = animated[i].second;
            if (nodesPerTarget[target] != 1)
                continue;
            EXPECT_TRUE(nearlyEqual(localMatrix(target), expected[i]))
                << animated[i].first->name << " at frame " << time;
            ++checked;
            const LocalPose now{target->getLocalPosition(), target->getLocalRotation(), target->getLocalScale()};
            // The count test keeps operator[] from inserting an empty pose for a target that isn't
            // in the map. The absolute value makes q and -q count as the same rotation; 1 - |dot|
            // above 1e-5 means a turn of more than about half a degree.
            if (imported.count(target) && (glm::length(now.position - imported[target].position) > 1e-3f ||
                                           1.0f - std::abs(glm::dot(now.rotation, imported[target].rotation)) > 1e-5f))
                moved = true;
        }
    };

    // Frame by frame, each played from its own start frame (clips whose file
    // gives no frame rate do not advance by themselves).
    const int frames = static_cast<int>(clip->duration);
    // Takes about 25 samples from a long clip: 100 frames give a step of 4, so frames 0, 4, up to
    // 96. With 10 frames the division gives 0, and max raises the step to 1 so that the loop ends.
    for (int frame = 0; frame < frames; frame += std::max(1, frames / 25))
    {
        GX::AnimationClipInfo from = info;
        from.name = "From" + std::to_string(frame);
        from.startFrame = frame;
        animation->addAnimationClip(from);
        animation->play(from.name);
        const std::vector<glm::mat4> expected = expectedPoses();
        animation->onUpdate(0.01f);
        expectPoses(expected, static_cast<float>(frame));
    }

    // The clip's own clock, a bit over a third of a frame per update.
    if (clip->framesPerSecond > 0.0f)
    {
        animation->play("Take");
        // 0.37 frames per update over 40 updates makes 14.8 frames, which leaves a margin over the
        // 10 required after the loop.
        const float dt = 0.37f / clip->framesPerSecond;
        for (int step = 0; step < 40; ++step)
        {
            const float time = animation->getStates()[0].time;
            const std::vector<glm::mat4> expected = expectedPoses();
            animation->onUpdate(dt);
            expectPoses(expected, time);
        }
        EXPECT_GT(animation->getStates()[0].time, 10.0f);
    }
    // Guards against a pass without evidence: checked stays 0 if every target was left out, and
    // moved stays false if the poses never differ from the import.
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(moved) << "the clip moved and turned nothing";

    // The states are dropped before stop, so the restoring checked below has to work with no state
    // left.
    animation->clearStates();
    animation->stop();
    for (auto& [transform, pose] : imported)
    {
        const LocalPose now{transform->getLocalPosition(), transform->getLocalRotation(), transform->getLocalScale()};
        EXPECT_EQ(now, pose) << transform->getGameObject()->getName();
    }
}

// The folder serves as the test's name because gtest allows only letters, digits and underscores
// there, which rules out the dot of a file name. Each entry therefore needs a folder of its own.
INSTANTIATE_TEST_SUITE_P(Debian, RealModelAnimation,
                         ::testing::Values(Model{"3DS", "RotatingCube.3DS"},
                                           Model{"FBX", "animation_with_skeleton.fbx"}),
                         [](const ::testing::TestParamInfo<Model>& info) {
                             return std::string(info.param.folder);
                         });
