// Animation clips: sampling, the ".animation" file, saving names and cropping.
#include "AssetProjectSupport.h"

#include "Assets/AnimationClip.h"
#include "Assets/AnimationClipRecords.h"
#include "Components/Transform.h"
#include "Core/Hash.h"

#include <glm/gtc/matrix_transform.hpp>

#include <filesystem>
#include <memory>

using GX::AnimationClip;
using GX::AnimationClipNode;

namespace
{
    using ClipAsset = assets2::ProjectTest;

    // A clip with one node, built in memory. The test hands the node to clip->nodes and keeps only
    // a borrowed pointer to it, so node is for use while clip is alive.
    struct Clip
    {
        std::unique_ptr<AnimationClip> clip = std::make_unique<AnimationClip>();
        AnimationClipNode* node = nullptr;

        explicit Clip(float duration)
        {
            clip->duration = duration;
            node = new AnimationClipNode();
            node->name = "Bone";
            node->nameHash = GX::Hash::fnv1a("Bone");
            // sample() is called on the node alone and gets no duration, yet its results depend on
            // one, so the node needs this link to its clip.
            node->clip = clip.get();
            clip->nodes.push_back(node);
        }
    };

    glm::vec3 sampledPosition(AnimationClipNode& node, float t, GX::Transform& target)
    {
        // Starts from zeros because no case expects x = 0: a sample() that wrote nothing would
        // fail. In glm's column-major layout the translation is column 3.
        glm::mat4 m(0.0f);
        node.sample(m, t, &target);
        return glm::vec3(m[3]);
    }
}

TEST(AnimationSampling, PositionKeysBetweenTheTargetsOwnValues)
{
    struct Case
    {
        float duration;
        std::vector<std::pair<double, float>> keys;  // time, x
        float t;
        float expected;
    };
    // The target's own x is 4 and stands in where a key is lacking on one side. In the fourth case
    // the last key is at 10 and the clip ends at 20, so t = 15 gives 10 + (4 - 10) * 0.5 = 7. With
    // keys 6 at time 2 and 3 at time 4, t = 3 gives 4.5. A duration of 0 ignores the keys
    // altogether.
    const Case cases[] = {
        {10, {{0, 0}, {10, 10}}, 2.5f, 2.5f},
        {10, {{0, 0}, {10, 10}}, 10, 10},
        {10, {{0, 0}, {10, 10}}, 12, 10},
        {20, {{0, 0}, {10, 10}}, 15, 7.0f},        // halfway from 10 toward the target's own 4
        {10, {{-5, 100}, {10, 10}}, 0, 4.0f},      // a negative key is never the previous key
        {10, {{0, 0}, {5, 8}, {10, 10}}, 5, 8},    // a key exactly at t is the previous key
        {10, {{2, 6}, {2, 9}}, 2, 6},              // equal times: the earlier is the previous
        {10, {{2, 6}, {4, 1}, {4, 3}}, 3, 4.5f},   // ... and the later the next
        {10, {{10, 10}, {0, 0}}, 2.5f, 2.5f},      // order does not matter
        {10, {}, 3, 4},
        {0, {{0, 0}, {10, 10}}, 5, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "duration " << c.duration << " t " << c.t);
        Clip clip(c.duration);
        for (auto [time, x] : c.keys)
            clip.node->positionKeys.push_back({time, glm::vec3(x, 0, 0)});
        GX::Transform target;
        target.setLocalPosition({4, 0, 0});
        EXPECT_FLOAT_EQ(sampledPosition(*clip.node, c.t, target).x, c.expected);
    }
}

TEST(AnimationSampling, RotationScaleAndTheComposedMatrix)
{
    // Time 5 of 10 is the midpoint: 0 to 90 degrees gives 45, scale 1 to 3 gives 2, and two equal
    // position keys stay put.
    Clip clip(10);
    const glm::quat quarter = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    // The glm::quat constructor takes w first, so (1, 0, 0, 0) is the identity rotation.
    clip.node->rotationKeys = {{0, glm::quat(1, 0, 0, 0)}, {10, quarter}};
    clip.node->scaleKeys = {{0, glm::vec3(1)}, {10, glm::vec3(3)}};
    clip.node->positionKeys = {{0, glm::vec3(1, 2, 3)}, {10, glm::vec3(1, 2, 3)}};
    GX::Transform target;

    glm::mat4 m;
    clip.node->sample(m, 5, &target);
    const glm::quat half = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 0, 1));
    // The order matters: scale is applied first, then rotation, then translation.
    const glm::mat4 expected = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)) * glm::mat4_cast(half) *
                               glm::scale(glm::mat4(1.0f), glm::vec3(2));
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(m[c][r], expected[c][r], 1e-5f) << c << "," << r;

    // No keys and no duration: the target's own local matrix, also under a parent.
    Clip still(0);
    // The child's world x would be 11, so reading back 1 shows that the parent is left out of the
    // result.
    GX::Transform parent, child;
    parent.setPosition({10, 0, 0});
    child.setParent(&parent);
    // Set after setParent, so the local offset is exactly this, whatever parenting did to it.
    child.setLocalPosition({1, 2, 0});
    still.node->sample(m, 3, &child);
    EXPECT_NEAR(m[3].x, 1, 1e-5f);
    EXPECT_NEAR(m[3].y, 2, 1e-5f);
    // Unlinks the pair before the two stack objects are destroyed.
    child.setParent(nullptr);
}

TEST(AnimationClipFile, SaveNames)
{
    // Every '|' becomes '_'. The extension is added only if ".animation" does not occur anywhere
    // in the name, which is why "a.animation.bak" stays as it is.
    EXPECT_EQ(AnimationClip::fileNameFor("Anims/Armature|Walk"), "Anims/Armature_Walk.animation");
    EXPECT_EQ(AnimationClip::fileNameFor("a.animation.bak"), "a.animation.bak");
    EXPECT_EQ(AnimationClip::fileNameFor("Run.animation"), "Run.animation");
    EXPECT_EQ(AnimationClip::fileNameFor("a|b|c"), "a_b_c.animation");
}

TEST(AnimationClipCrop, FrameRangesCopyKeysShiftedToZero)
{
    Clip source(12);
    source.clip->location = "mem/";
    source.clip->framesPerSecond = 30;
    // Time, index and x are the same number, so the x of a copied key tells which source frame it
    // came from.
    for (int i = 0; i < 12; ++i)
    {
        source.node->positionKeys.push_back({double(i), glm::vec3(float(i), 0, 0)});
        source.node->scaleKeys.push_back({double(i), glm::vec3(1)});
        source.node->rotationKeys.push_back({double(i), glm::quat(1, 0, 0, 0)});
    }

    struct Case
    {
        int start, end;
        std::size_t first, count;
        float duration;
    };
    // The end frame is excluded and the duration is end minus start, even where there are no keys.
    // 5..15 copies keys 5 to 11, which is 7 keys, with duration 10; -3..4 copies keys 0 to 3 with
    // duration 7. An end of -1 copies through to the last key.
    const Case cases[] = {{5, 15, 5, 7, 10}, {-3, 4, 0, 4, 7}, {20, 30, 0, 0, 10}, {2, -1, 2, 10, -3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        // The caller owns the cropped clip, hence the unique_ptr.
        std::unique_ptr<AnimationClip> crop(AnimationClip::createFromFrameRange(source.clip.get(), c.start, c.end, "Crop"));
        EXPECT_EQ(crop->getLocation(), "mem/");
        EXPECT_FALSE(crop->loaded);
        EXPECT_EQ(crop->duration, c.duration);
        EXPECT_EQ(crop->framesPerSecond, 30);
        ASSERT_EQ(crop->nodes.size(), 1u);
        const AnimationClipNode* n = crop->nodes[0];
        EXPECT_EQ(n->nameHash, source.node->nameHash);
        // The copied node must point to the crop and not to the source clip.
        EXPECT_EQ(n->clip, crop.get());
        ASSERT_EQ(n->positionKeys.size(), c.count);
        EXPECT_EQ(n->scaleKeys.size(), c.count);
        EXPECT_EQ(n->rotationKeys.size(), c.count);
        for (std::size_t i = 0; i < c.count; ++i)
        {
            // Times are shifted by the first copied frame, not by the requested start: for -3..4
            // key 0 stays at time 0 and does not move to 3.
            EXPECT_EQ(n->positionKeys[i].time, double(i));
            EXPECT_EQ(n->positionKeys[i].value.x, float(c.first + i));
        }
    }
}

TEST_F(ClipAsset, SaveAndLoadRoundTrip)
{
    AnimationClip* clip = AnimationClip::create(assets, "Walk.animation");
    clip->duration = 24;
    clip->framesPerSecond = 30;
    for (const char* name : {"Hip", "Leg"})
    {
        auto* node = new AnimationClipNode();
        node->name = name;
        node->clip = clip;
        // One third has no exact binary form, so it reveals the precision in which the file keeps
        // key times.
        node->positionKeys = {{1.0 / 3.0, glm::vec3(1, 2, 3)}, {2, glm::vec3(4, 5, 6)}};
        node->scaleKeys = {{0, glm::vec3(2)}};
        node->rotationKeys = {{0.5, glm::quat(0.5f, 0.5f, 0.5f, 0.5f)}};
        clip->nodes.push_back(node);
    }
    clip->save(assets + "Walk");
    ASSERT_TRUE(std::filesystem::exists(assets + "Walk.animation"));
    // Deleting the clip takes it out of the asset cache, so the loads below have to read the file.
    delete clip;

    // unloadAll() at the end of each round destroys the loaded clip, so the second round reads the
    // file afresh.
    for (int round = 0; round < 2; ++round)
    {
        AnimationClip* loaded = AnimationClip::load(assets, "Walk.animation");
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(loaded->loaded);
        EXPECT_EQ(loaded->duration, 24);
        EXPECT_EQ(loaded->framesPerSecond, 30);
        ASSERT_EQ(loaded->nodes.size(), 2u);
        const AnimationClipNode* leg = loaded->nodes[1];
        EXPECT_EQ(leg->name, "Leg");
        // The test never set nameHash on the saved nodes, so it has to be derived from the name.
        EXPECT_EQ(leg->nameHash, GX::Hash::fnv1a("Leg"));
        EXPECT_EQ(leg->clip, loaded);
        ASSERT_EQ(leg->positionKeys.size(), 2u);
        // Key times pass through a float in the file, so the double comes back rounded.
        EXPECT_EQ(leg->positionKeys[0].time, double(float(1.0 / 3.0)));
        EXPECT_EQ(leg->positionKeys[1].value, glm::vec3(4, 5, 6));
        EXPECT_EQ(leg->scaleKeys[0].value, glm::vec3(2));
        EXPECT_EQ(leg->rotationKeys[0].value, glm::quat(0.5f, 0.5f, 0.5f, 0.5f));
        GX::Asset::unloadAll();
    }
}

TEST_F(ClipAsset, MissingForeignAndPersistentClips)
{
    EXPECT_EQ(AnimationClip::load(assets, "Gone.animation"), nullptr);
    EXPECT_TRUE(logged("[Gone.animation] Error loading animation clip: file does not exists", GX::Debug::Warning));
    log.clear();
    // The third argument set to false keeps the same failure out of the log.
    EXPECT_EQ(AnimationClip::load(assets, "Gone.animation", false), nullptr);
    EXPECT_TRUE(log.empty());

    GX::SAnimationClip record;
    record.duration = 5;
    // A valid record saved under another type name. Loading it still returns a clip marked as
    // loaded, but takes nothing from the record: the duration is 0, not 5.
    ASSERT_TRUE(GX::BinarySerializer::saveFile(assets + "Foreign.animation", record, "Mesh"));
    AnimationClip* foreign = AnimationClip::load(assets, "Foreign.animation");
    ASSERT_NE(foreign, nullptr);
    EXPECT_TRUE(foreign->loaded);
    EXPECT_TRUE(foreign->nodes.empty());
    EXPECT_EQ(foreign->duration, 0);
    EXPECT_EQ(foreign->framesPerSecond, 0);
    EXPECT_TRUE(logged("[Foreign.animation] Error loading animation clip: Incompatible data type", GX::Debug::Info));

    AnimationClip* kept = AnimationClip::create(assets, "Kept.animation");
    kept->nodes.push_back(new AnimationClipNode());
    kept->persistent = true;
    kept->load();
    kept->unload();
    // This call spares persistent clips, unlike GX::Asset::unloadAll(), which empties the whole
    // cache.
    AnimationClip::unloadAll();
    EXPECT_EQ(GX::Asset::getLoadedAsset(assets, "Kept.animation"), kept);
    EXPECT_EQ(kept->nodes.size(), 1u);

    kept->persistent = false;
    // With the flag cleared, unload() drops the nodes and puts the frame rate back to 25, while
    // the clip stays registered.
    kept->unload();
    EXPECT_TRUE(kept->nodes.empty());
    EXPECT_EQ(kept->framesPerSecond, 25);
    // Missing file: the registered, unloaded clip comes back.
    EXPECT_EQ(AnimationClip::load(assets, "Kept.animation"), kept);
    EXPECT_FALSE(kept->loaded);

    // Writing into a folder that does not exist fails loudly.
    EXPECT_THROW(kept->save(root + "No/Such/Folder/Clip"), std::invalid_argument);
}
