// The animation component on hand-made clips: playing and cross-fading,
// clocks and end events, blended poses, stop and the engine's reset.
#include "Animation/AnimationTestSupport.h"

#include <glm/gtc/quaternion.hpp>

#include "Application/EngineServices.h"
#include "Core/RuntimeServices.h"
#include "Renderer/Renderer.h"

using namespace animtest;

namespace
{
    // Plays hand-made clips on a small object tree and checks the component's states, the poses it
    // writes and the events it sends. A play call remembers the local poses of the descendants and
    // puts a new state at the front of the list; each onUpdate then samples the states, writes the
    // blended local poses, and moves clocks and weights on. Because sampling comes before the
    // clock moves, a pose lags one update behind the time a test reads. Stop and the engine's
    // reset write the remembered poses back. Frame time is passed in by hand, so expected values
    // can be worked out exactly.
    class Animations : public AnimationTest
    {
    protected:
        // Root (animated) > Arm > Hand, Root > Leg; the clips move Arm along x
        // (x = frame) and Leg along y (y = 10 + frame).
        void SetUp() override
        {
            // The base class clears the engine, so objects must be made after this call.
            AnimationTest::SetUp();
            root = makeObject("Root");
            arm = makeObject("Arm", root);
            hand = makeObject("Hand", arm);
            leg = makeObject("Leg", root);
            // An offset on the root keeps world and local positions apart in the checks.
            root->getTransform()->setPosition({100, 0, 0});
            arm->getTransform()->setLocalPosition({0, 1, 0});
            hand->getTransform()->setLocalPosition({0, 0, 2});
            // Rotation and scale differ from the defaults here and on Leg, so a restore that lost
            // either one would show up.
            hand->getTransform()->setLocalRotation(glm::angleAxis(0.5f, glm::vec3(0, 1, 0)));
            leg->getTransform()->setLocalPosition({0, -1, 0});
            leg->getTransform()->setLocalScale({1, 2, 1});
            armClip = makeClip(20);
            addNode(armClip, "Arm", [](int f) { return glm::vec3(float(f), 0, 0); });
            legClip = makeClip(20);
            addNode(legClip, "Leg", [](int f) { return glm::vec3(0, 10.0f + float(f), 0); });
            animation = addAnimation(root);
            // The order fixes the indices the tests use: Wave 0, Kick 1, Empty 2. Entries a test
            // adds start at 3.
            animation->addAnimationClip(entry(armClip, "Wave", 0, 20));
            animation->addAnimationClip(entry(legClip, "Kick", 0, 20));
            animation->addAnimationClip(entry(nullptr, "Empty", 0, 20));
        }

        // Plain pointers: the clips belong to the base fixture's list, and the objects last until
        // the engine is cleared or a test deletes them.
        GX::GameObject *root = nullptr, *arm = nullptr, *hand = nullptr, *leg = nullptr;
        GX::AnimationClip *armClip = nullptr, *legClip = nullptr;
        GX::Animation* animation = nullptr;
    };

    // Compared exactly, field by field, so a restored pose must equal the remembered one with no
    // rounding at all.
    struct Pose
    {
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 scale;
        bool operator==(const Pose&) const = default;
    };

    Pose localPose(GX::GameObject* object)
    {
        GX::Transform* t = object->getTransform();
        return {t->getLocalPosition(), t->getLocalRotation(), t->getLocalScale()};
    }
}

TEST_F(Animations, PlayWithoutFadeLeavesOneFullState)
{
    animation->addAnimationClip(entry(armClip, "Late", 5, 20));
    animation->play("Kick", 0.0f);
    // A fade of zero throws out the state of Kick at once. The new state starts at its entry's
    // first frame, 5, rather than at 0.
    animation->play("Late", 0.0f);
    ASSERT_EQ(animation->getStates().size(), 1u);
    EXPECT_EQ(animation->getStates()[0].clipIndex, 3);
    EXPECT_EQ(animation->getStates()[0].weight, 1.0f);
    EXPECT_EQ(animation->getStates()[0].time, 5.0f);
    EXPECT_FALSE(animation->getStates()[0].ended);
}

TEST_F(Animations, CrossFadeMovesTheWeightsUntilTheNewStateIsFull)
{
    animation->play("Wave");
    // The newest state sits at index 0 and begins with no weight, while the older one keeps its
    // full weight until updates shift it.
    animation->play("Kick", 0.5f);
    ASSERT_EQ(animation->getStates().size(), 2u);
    EXPECT_EQ(animation->getStates()[0].clipIndex, 1);
    EXPECT_EQ(animation->getStates()[0].weight, 0.0f);
    EXPECT_EQ(animation->getStates()[1].weight, 1.0f);
    EXPECT_EQ(animation->getFadeTime(), 0.5f);

    const float dt = 0.05f;
    for (int frame = 1; frame <= 10; ++frame)
    {
        animation->onUpdate(dt);
        // One update moves dt / fade / 2 from the old state to the new: 0.05 / 0.5 / 2 = 0.05.
        // After ten updates, the 0.5 s passed as fade time, the weights are even; the full change
        // takes twice as long.
        EXPECT_NEAR(animation->getStates()[0].weight, frame * (dt / 0.5f) / 2.0f, 1e-5f) << frame;
        EXPECT_NEAR(animation->getStates()[1].weight, 1.0f - frame * (dt / 0.5f) / 2.0f, 1e-5f) << frame;
    }
    for (int frame = 11; frame <= 20; ++frame)
        animation->onUpdate(dt);
    // Twenty small steps add up rounding errors, so this check has a tolerance. One more update
    // clamps both weights to exactly 1 and 0.
    EXPECT_NEAR(animation->getStates()[0].weight, 1.0f, 1e-5f);
    EXPECT_NEAR(animation->getStates()[1].weight, 0.0f, 1e-5f);
    animation->onUpdate(dt);
    EXPECT_EQ(animation->getStates()[0].weight, 1.0f);
    EXPECT_EQ(animation->getStates()[1].weight, 0.0f);
    // Faded out, not removed, and its clock still runs.
    ASSERT_EQ(animation->getStates().size(), 2u);
    // 21 updates of half a frame each make 10.5.
    EXPECT_GT(animation->getStates()[1].time, 10.0f);
}

TEST_F(Animations, APlayWithAFadeDropsTheOldestState)
{
    animation->play("Wave");
    animation->play("Kick", 0.5f);
    animation->onUpdate(0.1f);
    // Before this call Kick has weight 0.1 and Wave 0.9. The new state pushes out the old Wave,
    // and Kick keeps its 0.1: the weights are not brought back to a sum of 1 at this point.
    animation->play("Wave", 0.25f);
    ASSERT_EQ(animation->getStates().size(), 2u);
    EXPECT_EQ(animation->getStates()[0].clipIndex, 0);
    EXPECT_EQ(animation->getStates()[0].weight, 0.0f);
    EXPECT_EQ(animation->getStates()[1].clipIndex, 1);
    EXPECT_NEAR(animation->getStates()[1].weight, 0.1f, 1e-6f);
    // However often a fade is interrupted, the list stays at two states.
    for (int i = 0; i < 5; ++i)
    {
        animation->play(i % 2 ? "Wave" : "Kick", 0.1f);
        EXPECT_EQ(animation->getStates().size(), 2u);
    }
}

TEST_F(Animations, BadNamesIndicesAndEntriesWithoutAClipChangeNothing)
{
    animation->play("Kick", 0.3f);
    // A copy, so that later calls on the component cannot change what is compared.
    const std::vector<GX::Animation::State> before = animation->getStates();
    const auto stored = animation->getInitialTransforms().size();
    animation->play("Nope", 0.0f);
    // Names are matched with upper and lower case kept apart.
    animation->play("kick", 0.0f);
    animation->playByIndex(-1, 0.0f);
    // Index 3 is one past the last entry.
    animation->playByIndex(3, 0.0f);
    animation->playByIndex(2, 0.0f);  // "Empty" has no clip
    animation->play("Empty", 0.0f);
    ASSERT_EQ(animation->getStates().size(), before.size());
    EXPECT_EQ(animation->getStates()[0].clipIndex, before[0].clipIndex);
    // The refused calls asked for a fade of 0, so 0.3 shows that they return before storing it.
    EXPECT_EQ(animation->getFadeTime(), 0.3f);
    EXPECT_EQ(animation->getInitialTransforms().size(), stored);

    // Nothing is remembered by a play that does nothing.
    animation->stop();
    // stop empties the remembered poses but leaves the states, so both calls are needed for a
    // clean start.
    animation->clearStates();
    animation->play("Empty");
    EXPECT_TRUE(animation->getInitialTransforms().empty());
}

TEST_F(Animations, ANonLoopingClipStopsAtItsLastFrameAndReportsOnce)
{
    // The end frame is not part of the range: 0 to 10 plays frames 0 to 9.
    animation->addAnimationClip(entry(armClip, "Once", 0, 10));
    animation->play("Once");
    // 10 frames per second, 2.5 frames per update: 2.5, 5, 7.5, then 9.
    std::vector<float> times;
    for (int i = 0; i < 8; ++i)
    {
        animation->onUpdate(0.25f);
        times.push_back(animation->getStates()[0].time);
    }
    // After 7.5 the clock would reach 10 and is held at 9, the last frame. Multiples of 2.5 have
    // exact float values, so plain equality works.
    EXPECT_EQ(times, (std::vector<float>{2.5f, 5.0f, 7.5f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f}));
    ASSERT_EQ(scripting.calls.size(), 1u);
    const RecordingScripting::Call& call = scripting.calls[0];
    EXPECT_EQ(call.method, "CallOnEnded");
    EXPECT_EQ(call.signature, "Animation,string");
    EXPECT_EQ(call.text, "Once");
    ASSERT_NE(animation->getManagedObject(), nullptr);
    // The component's managed object is both the receiver of the call and its argument.
    EXPECT_EQ(call.object, animation->getManagedObject());
    EXPECT_EQ(call.argument, animation->getManagedObject());
    EXPECT_TRUE(animation->getStates()[0].ended);
    // The pose of the last frame stays.
    expectNear(arm->getTransform()->getLocalPosition(), {9, 0, 0});
}

TEST_F(Animations, ALoopingClipReportsAtEveryWrap)
{
    // The range 2 to 6 holds four frames. A step from 5 reaches 6 and wraps to 2, so twelve
    // updates wrap at the 4th, 8th and 12th and send three events.
    animation->addAnimationClip(entry(armClip, "Swing", 2, 6, true));
    animation->play("Swing");
    // One frame per update: 3, 4, 5, then the wrap back to 2.
    std::vector<float> times;
    for (int i = 0; i < 12; ++i)
    {
        animation->onUpdate(0.1f);
        times.push_back(animation->getStates()[0].time);
    }
    const std::vector<float> expected{3, 4, 5, 2, 3, 4, 5, 2, 3, 4, 5, 2};
    ASSERT_EQ(times.size(), expected.size());
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], expected[i], 1e-4f) << i;
    EXPECT_EQ(scripting.texts(), (std::vector<std::string>{"Swing", "Swing", "Swing"}));
    // The ended mark is for clips that stop; a loop reports each wrap without setting it.
    EXPECT_FALSE(animation->getStates()[0].ended);
}

TEST_F(Animations, SpeedAndTimeScaleDriveTheClock)
{
    animation->addAnimationClip(entry(armClip, "Fast", 0, 20, false, 2.0f));
    animation->play("Fast");
    // onUpdate gets unscaled seconds and applies the time scale itself.
    GX::Time::timeScale = 0.5f;
    animation->onUpdate(0.2f);  // 0.2 s x 10 fps x 0.5 x 2
    EXPECT_NEAR(animation->getStates()[0].time, 2.0f, 1e-5f);
}

TEST_F(Animations, TimeScaleZeroFreezesClocksAndFades)
{
    animation->play("Wave");
    animation->play("Kick", 0.5f);
    // One normal update first, so that clocks and weights are caught in the middle of a fade: 0.1
    // for Kick and 0.9 for Wave.
    animation->onUpdate(0.1f);
    const std::vector<GX::Animation::State> before = animation->getStates();
    GX::Time::timeScale = 0.0f;
    for (int i = 0; i < 10; ++i)
        animation->onUpdate(0.1f);
    ASSERT_EQ(animation->getStates().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(animation->getStates()[i].time, before[i].time);
        EXPECT_EQ(animation->getStates()[i].weight, before[i].weight);
    }
}

TEST_F(Animations, OutsideTheGameNothingIsSent)
{
    engine.isRuntime = false;
    // Three frames are passed in the first update of 0.5 s, which is five frames long.
    animation->addAnimationClip(entry(armClip, "Once", 0, 3));
    animation->play("Once");
    for (int i = 0; i < 6; ++i)
        animation->onUpdate(0.5f);
    EXPECT_TRUE(animation->getStates()[0].ended);
    EXPECT_TRUE(scripting.calls.empty());
    // Ends reached outside the game are not sent later either.
    engine.isRuntime = true;
    // The state is already marked as ended, so running the game again does not report it a second
    // time.
    animation->onUpdate(0.5f);
    EXPECT_TRUE(scripting.calls.empty());
}

TEST_F(Animations, SamplesAreWrittenAsLocalPosesAndChildrenFollow)
{
    animation->play("Wave");
    // Starting the same entry again before any update leaves the samples below unchanged, since
    // both starts are at frame 0.
    animation->playByIndex(0);
    for (int i = 0; i < 4; ++i)
        animation->onUpdate(0.1f);  // samples frames 0..3
    // Arm's sample replaces its whole local pose; its child keeps its own local pose.
    expectNear(arm->getTransform()->getLocalPosition(), {3, 0, 0});
    expectNear(arm->getTransform()->getPosition(), {103, 0, 0});
    // World positions follow the parents: 100 from Root, 3 from Arm, and Hand's own z of 2.
    expectNear(hand->getTransform()->getPosition(), {103, 0, 2});
    expectNear(hand->getTransform()->getLocalPosition(), {0, 0, 2});
    // The object of the component and the untouched branch stay.
    expectNear(root->getTransform()->getPosition(), {100, 0, 0});
    expectNear(leg->getTransform()->getLocalPosition(), {0, -1, 0});
}

TEST_F(Animations, BlendIsTheWeightedSumOfTheSamples)
{
    // Both clips animate Arm: x = frame, and y = 10 + frame.
    addNode(legClip, "Arm", [](int f) { return glm::vec3(0, 10.0f + float(f), 0); });
    animation->play("Wave");
    animation->play("Kick", 1.0f);
    animation->onUpdate(0.5f);  // weights become 0.25 (Kick) and 0.75 (Wave)
    // Copied before the next update, which blends with these weights and times and only then moves
    // them on. With both clocks at 5, the result is 0.75 * (5, 0, 0) + 0.25 * (0, 15, 0) = (3.75,
    // 3.75, 0).
    const GX::Animation::State kick = animation->getStates()[0], wave = animation->getStates()[1];
    animation->onUpdate(0.1f);
    const glm::vec3 expected = wave.weight * glm::vec3(wave.time, 0, 0) + kick.weight * glm::vec3(0, 10 + kick.time, 0);
    expectNear(arm->getTransform()->getLocalPosition(), expected);
}

TEST_F(Animations, AnIdentitySampleKeepsTheObjectsPoseByTheStatesWeight)
{
    GX::AnimationClip* still = makeClip(20);
    // Position zero and no rotation or scale keys make an identity sample, which stands for the
    // object's own pose and does not pull it to the origin.
    addNode(still, "Arm", [](int) { return glm::vec3(0.0f); });
    animation->addAnimationClip(entry(still, "Still", 0, 20));
    arm->getTransform()->setLocalPosition({4, 0, 0});

    animation->play("Still");
    animation->onUpdate(0.1f);
    expectNear(arm->getTransform()->getLocalPosition(), {4, 0, 0});

    // Half way through a fade from "Still" to "Kick" (which now moves Arm too).
    addNode(legClip, "Arm", [](int) { return glm::vec3(0, 8, 0); });
    animation->play("Kick", 1.0f);
    animation->onUpdate(1.0f);  // weights 0.5 and 0.5 afterwards
    // The update before this one still blended with weights 0 and 1. An update of zero seconds
    // writes the pose for 0.5 and 0.5 without moving anything: (2, 4, 0).
    animation->onUpdate(0.0f);
    expectNear(arm->getTransform()->getLocalPosition(), glm::vec3(4, 0, 0) * 0.5f + glm::vec3(0, 8, 0) * 0.5f);
}

TEST_F(Animations, TargetsAreFoundDepthFirstFromTheObjectDown)
{
    // A second "Hand" in a later branch, and one below the first arm.
    GX::GameObject* otherHand = makeObject("Hand", leg);
    const glm::vec3 otherHandPosition = otherHand->getTransform()->getLocalPosition();
    GX::AnimationClip* handClip = makeClip(5);
    addNode(handClip, "Hand", [](int) { return glm::vec3(7, 7, 7); });
    // A node whose name matches no object is passed over.
    addNode(handClip, "Nobody", [](int) { return glm::vec3(1, 1, 1); });
    animation->addAnimationClip(entry(handClip, "Hands", 0, 5));
    // Arm was made before Leg, so its branch is searched first and its Hand is the one found.
    ASSERT_EQ(engine.findGameObjectByNameHash(GX::Hash::fnv1a("Hand"), root), hand);
    animation->play("Hands");
    animation->onUpdate(0.1f);
    expectNear(hand->getTransform()->getLocalPosition(), {7, 7, 7});
    expectNear(otherHand->getTransform()->getLocalPosition(), otherHandPosition);

    // The component's own object comes first.
    GX::AnimationClip* rootClip = makeClip(5);
    addNode(rootClip, "Root", [](int) { return glm::vec3(1, 2, 3); });
    animation->addAnimationClip(entry(rootClip, "Self", 0, 5));
    animation->play("Self");
    animation->onUpdate(0.1f);
    // Root has no parent, so the local position written by the sample is also its world position.
    expectNear(root->getTransform()->getPosition(), {1, 2, 3});
}

TEST_F(Animations, StopRestoresEveryDescendantExactly)
{
    const Pose armPose = localPose(arm), handPose = localPose(hand), legPose = localPose(leg);
    const glm::vec3 handWorld = hand->getTransform()->getPosition();
    // Hand gets keys as well, so the restore has to undo changes on two levels of the same branch.
    addNode(armClip, "Hand", [](int f) { return glm::vec3(0, float(f), 0); });
    animation->play("Wave");
    animation->play("Kick", 0.4f);
    // Remembered: the descendants, not the object itself.
    EXPECT_EQ(animation->getInitialTransforms().size(), 3u);
    // Remembered poses are keyed by the hash of the unique name, so two objects with the same
    // plain name do not share an entry.
    EXPECT_EQ(animation->getInitialTransforms().count(root->getUniqueNameHash()), 0u);
    // What is stored is the matrix relative to the parent, not the world matrix.
    expectNear(animation->getInitialTransforms().at(hand->getUniqueNameHash()).matrix, localMatrix(hand->getTransform()));

    for (int i = 0; i < 6; ++i)
        animation->onUpdate(0.1f);
    // Added after the first play, with a pose of its own.
    GX::GameObject* finger = makeObject("Finger", hand);
    finger->getTransform()->setLocalPosition({0.5f, 0, 0});
    const Pose fingerPose = localPose(finger);
    animation->onUpdate(0.1f);
    ASSERT_NE(localPose(arm), armPose);
    ASSERT_NE(localPose(leg), legPose);

    // Finger has no remembered pose, so stop must leave its local pose alone while its world
    // position follows the restored Hand.
    animation->stop();
    EXPECT_EQ(localPose(arm), armPose);
    EXPECT_EQ(localPose(hand), handPose);
    EXPECT_EQ(localPose(leg), legPose);
    EXPECT_EQ(localPose(finger), fingerPose);
    expectNear(hand->getTransform()->getPosition(), handWorld);
    expectNear(finger->getTransform()->getPosition(),
               glm::vec3(hand->getTransform()->getTransformMatrix() * glm::vec4(0.5f, 0, 0, 1)));
    EXPECT_TRUE(animation->getInitialTransforms().empty());
    // The states stay; the next play remembers again.
    EXPECT_EQ(animation->getStates().size(), 2u);
    animation->play("Wave");
    // Arm, Hand, Leg and now Finger.
    EXPECT_EQ(animation->getInitialTransforms().size(), 4u);
}

TEST_F(Animations, TheEnginesResetEmptiesTheStatesAndRestoresThePoses)
{
    const Pose armPose = localPose(arm);
    GX::GameObject* other = makeObject("Other");
    GX::GameObject* otherArm = makeObject("Arm", other);
    GX::Animation* second = addAnimation(other);
    // Both components share one clip; clocks and remembered poses are their own.
    second->addAnimationClip(entry(armClip, "Wave", 0, 20));
    animation->play("Wave");
    second->play("Wave");
    for (int i = 0; i < 3; ++i)
    {
        animation->onUpdate(0.1f);
        second->onUpdate(0.1f);
    }
    // Resets the animation of the given object and leaves the other one playing.
    engine.resetObjectAnimations(other);
    EXPECT_TRUE(second->getStates().empty());
    expectNear(otherArm->getTransform()->getLocalPosition(), {0, 0, 0});
    EXPECT_FALSE(animation->getStates().empty());

    engine.resetAnimations();
    EXPECT_TRUE(animation->getStates().empty());
    EXPECT_EQ(localPose(arm), armPose);
    // Nothing plays any more.
    animation->onUpdate(0.1f);
    EXPECT_EQ(localPose(arm), armPose);
}

TEST_F(Animations, RemapMovesAStoredPoseToTheNewName)
{
    animation->play("Wave");
    const GX::Animation::StoredPose pose = animation->getInitialTransforms().at(arm->getUniqueNameHash());
    // The pose moves to the hash of the new name. The old key goes away, so the count stays at
    // three.
    animation->onRemapReference(arm->getUniqueName(), "Arm copy");
    EXPECT_EQ(animation->getInitialTransforms().count(arm->getUniqueNameHash()), 0u);
    ASSERT_EQ(animation->getInitialTransforms().count(GX::Hash::fnv1a("Arm copy")), 1u);
    EXPECT_EQ(animation->getInitialTransforms().at(GX::Hash::fnv1a("Arm copy")).position, pose.position);
    EXPECT_EQ(animation->getInitialTransforms().size(), 3u);
    // An unknown old name changes nothing, even though the new name is already a key.
    animation->onRemapReference("nobody", "Arm copy");
    EXPECT_EQ(animation->getInitialTransforms().size(), 3u);
}

TEST_F(Animations, ClipEntriesAreKeptInOrder)
{
    EXPECT_EQ(animation->getNumAnimationClips(), 3);
    // Indices outside the list are ignored, both past the end and below zero.
    animation->removeAnimationClip(3);
    animation->removeAnimationClip(-1);
    EXPECT_EQ(animation->getNumAnimationClips(), 3);
    // Later entries move down by one, so Empty goes from index 2 to 1.
    animation->removeAnimationClip(1);
    ASSERT_EQ(animation->getNumAnimationClips(), 2);
    EXPECT_EQ(animation->getAnimationClipInfo(0)->name, "Wave");
    EXPECT_EQ(animation->getAnimationClipInfo(1)->name, "Empty");
    EXPECT_EQ(animation->getAnimationClipInfo(2), nullptr);
    EXPECT_EQ(animation->getAnimationClipInfo(-1), nullptr);
    EXPECT_EQ(animation->findAnimationClipInfo("Empty"), animation->getAnimationClipInfo(1));
    EXPECT_EQ(animation->findAnimationClipInfo("Kick"), nullptr);
    animation->addAnimationClip(entry(armClip, "Wave", 4, 8));
    // With two entries of the same name, the search returns the first.
    EXPECT_EQ(animation->findAnimationClipInfo("Wave")->startFrame, 0);
}

TEST_F(Animations, AStateWhoseEntryWasRemovedIsSkipped)
{
    animation->play("Empty");  // no clip: nothing
    animation->playByIndex(1);
    // Removed from the back, so that index 1 still means Kick when it is removed. The state then
    // holds an index past the end of the list.
    animation->removeAnimationClip(2);
    animation->removeAnimationClip(1);
    const glm::vec3 legBefore = leg->getTransform()->getLocalPosition();
    animation->onUpdate(0.1f);
    // The state remains in the list, but its clock stands still and Leg is not moved.
    EXPECT_EQ(animation->getStates()[0].time, 0.0f);
    expectNear(leg->getTransform()->getLocalPosition(), legBefore);
}

TEST_F(Animations, CompatibleWithAnimationsOfAsManyEntries)
{
    GX::Animation* other = addAnimation(makeObject("Other"));
    EXPECT_FALSE(animation->isCompatible(other));
    // Neither names nor clips match those of the first component: the number of entries alone
    // decides.
    for (int i = 0; i < 3; ++i)
        other->addAnimationClip(entry(nullptr, "E", 0, 1));
    EXPECT_TRUE(animation->isCompatible(other));
    EXPECT_TRUE(other->isCompatible(animation));
    // A component of another type is not compatible.
    CoreTest::Probe probe;
    EXPECT_FALSE(animation->isCompatible(&probe));
}

TEST_F(Animations, CloneCopiesEntriesStatesPosesAndFade)
{
    animation->play("Wave");
    animation->play("Kick", 0.7f);
    animation->onUpdate(0.1f);
    animation->setEnabled(false);
    // The clone is not attached to an object, so the test has to free it.
    std::unique_ptr<GX::Component> copy(animation->onClone());
    auto* cloned = dynamic_cast<GX::Animation*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_FALSE(cloned->getEnabled());
    ASSERT_EQ(cloned->getNumAnimationClips(), 3);
    // The clip itself is shared: the copied entry points to the same object.
    EXPECT_EQ(cloned->getAnimationClipInfo(1)->clip, legClip);
    EXPECT_EQ(cloned->getAnimationClipInfo(1)->name, "Kick");
    ASSERT_EQ(cloned->getStates().size(), 2u);
    EXPECT_EQ(cloned->getStates()[0].weight, animation->getStates()[0].weight);
    EXPECT_EQ(cloned->getStates()[1].time, animation->getStates()[1].time);
    EXPECT_EQ(cloned->getInitialTransforms().size(), 3u);
    EXPECT_EQ(cloned->getFadeTime(), 0.7f);
}

TEST_F(Animations, ClonedObjectsPlayOnTheirOwnCopies)
{
    animation->play("Wave");
    for (int i = 0; i < 3; ++i)
        animation->onUpdate(0.1f);
    GX::GameObject* copy = root->clone();
    // Cloning the root clones its children and the component with its running state.
    ASSERT_NE(copy, nullptr);
    auto* copied = copy->getComponent<GX::Animation>("Animation");
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getStates().size(), 1u);
    // The stored poses now name the copy's objects.
    GX::GameObject* copiedArm = engine.findGameObjectByNameHash(GX::Hash::fnv1a("Arm"), copy);
    ASSERT_NE(copiedArm, nullptr);
    ASSERT_NE(copiedArm, arm);
    // Stopping the copy must find the copied Arm under its own unique name. The original Arm stays
    // at frame 2, the third of its samples.
    copied->stop();
    EXPECT_EQ(copiedArm->getTransform()->getLocalPosition(), glm::vec3(0, 1, 0));
    expectNear(arm->getTransform()->getLocalPosition(), {2, 0, 0});
}

TEST_F(Animations, TheRenderersFrameUpdateDrivesItAtTheGlobalTimeScale)
{
    animation->play("Wave");
    GX::Animation* idle = addAnimation(makeObject("Idle"));
    idle->addAnimationClip(entry(armClip, "Wave", 0, 20));
    idle->play("Wave");
    // Disabled after play, so it does have a state; a clock still at 0 shows that the frame update
    // left it out.
    idle->setEnabled(false);
    const float savedDelta = GX::Time::deltaTime;
    GX::Time::deltaTime = 0.2f;  // unscaled
    GX::Time::timeScale = 0.5f;
    GX::Renderer::updateComponents(engine.getGameObjects());
    // Put back by hand, as the base fixture restores the time scale but not the delta.
    GX::Time::deltaTime = savedDelta;
    // One frame. Scaling in the renderer as well as in the component would give half a frame.
    EXPECT_NEAR(animation->getStates()[0].time, 0.2f * 10.0f * 0.5f, 1e-5f);
    EXPECT_EQ(idle->getStates()[0].time, 0.0f);
}

TEST_F(Animations, TheProgramsWiringInstallsTheReset)
{
    // Removes what the fixture installed, so the reset further down depends on the program's own
    // set-up call.
    GX::Services::setAnimation(nullptr);
    GX::Application::installServices();
    const glm::vec3 before = arm->getTransform()->getLocalPosition();
    animation->play("Wave");
    animation->onUpdate(0.1f);
    // The second update samples frame 1, which puts Arm at (1, 0, 0).
    animation->onUpdate(0.1f);
    ASSERT_NE(arm->getTransform()->getLocalPosition(), before);
    engine.resetAnimations();
    // The base TearDown does not touch the runtime services, so the test clears them itself.
    GX::RuntimeServices::set(nullptr);
    EXPECT_TRUE(animation->getStates().empty());
    EXPECT_EQ(arm->getTransform()->getLocalPosition(), before);
}

TEST_F(Animations, TargetsFollowChangesOfTheHierarchy)
{
    GX::AnimationClip* handClip = makeClip(5);
    addNode(handClip, "Hand", [](int) { return glm::vec3(7, 7, 7); });
    // Looping, because the test runs for more updates than the clip has frames. All keys are
    // equal, so the frame reached does not matter.
    animation->addAnimationClip(entry(handClip, "Hands", 0, 5, true));
    animation->play("Hands");
    animation->onUpdate(0.1f);
    expectNear(hand->getTransform()->getLocalPosition(), {7, 7, 7});

    // Renamed: no longer a target.
    hand->setName("Palm");
    // Set to another value before the update, so that a write to the renamed object would be
    // noticed.
    hand->getTransform()->setLocalPosition({1, 0, 0});
    animation->onUpdate(0.1f);
    expectNear(hand->getTransform()->getLocalPosition(), {1, 0, 0});

    // A new object of the name is found.
    GX::GameObject* late = makeObject("Hand", leg);
    animation->onUpdate(0.1f);
    expectNear(late->getTransform()->getLocalPosition(), {7, 7, 7});

    // Siblings reordered: the first "Hand" depth first changes.
    GX::GameObject* early = makeObject("Hand", arm);
    // Arm's branch comes before Leg's, so the newer object takes over from the one found until
    // now.
    animation->onUpdate(0.1f);
    expectNear(early->getTransform()->getLocalPosition(), {7, 7, 7});
    late->getTransform()->setLocalPosition({0, 0, 0});
    // Leg's branch now comes first and its Hand is the target again. Both objects are set to zero
    // so that the one being written stands out.
    root->getTransform()->setChildIndex(leg->getTransform(), 0);
    early->getTransform()->setLocalPosition({0, 0, 0});
    animation->onUpdate(0.1f);
    expectNear(late->getTransform()->getLocalPosition(), {7, 7, 7});
    expectNear(early->getTransform()->getLocalPosition(), {0, 0, 0});

    // Destroyed: the next one takes over.
    delete late;
    // A target remembered from the last update would now be a dangling pointer, so the lookup has
    // to notice the deletion.
    animation->onUpdate(0.1f);
    expectNear(early->getTransform()->getLocalPosition(), {7, 7, 7});

    // Moved out from under the component: left alone.
    early->getTransform()->setParent(nullptr);
    // Set after the move, so the check does not depend on what re-parenting does to the local
    // position.
    early->getTransform()->setLocalPosition({0, 0, 0});
    animation->onUpdate(0.1f);
    expectNear(early->getTransform()->getLocalPosition(), {0, 0, 0});
}

TEST_F(Animations, TheHierarchyVersionGrowsOnEveryChangeTargetsDependOn)
{
    std::uint64_t seen = engine.hierarchyVersion;
    // Takes the new value as it compares, so each call covers just the changes since the call
    // before.
    const auto grew = [&]() {
        const bool changed = engine.hierarchyVersion != seen;
        seen = engine.hierarchyVersion;
        return changed;
    };
    GX::GameObject* extra = makeObject("Extra");
    EXPECT_TRUE(grew()) << "create";
    extra->setName("Other");
    EXPECT_TRUE(grew()) << "rename";
    extra->getTransform()->setParent(arm->getTransform());
    EXPECT_TRUE(grew()) << "re-parent";
    arm->getTransform()->setChildIndex(extra->getTransform(), 0);
    EXPECT_TRUE(grew()) << "reorder";
    extra->getTransform()->setLocalPosition({1, 2, 3});
    extra->getTransform()->setRotation(glm::angleAxis(1.0f, glm::vec3(0, 0, 1)));
    // Playing animations write poses all the time. If moves counted, the version would change with
    // them and say nothing about the targets.
    EXPECT_FALSE(grew()) << "move";
    delete extra;
    EXPECT_TRUE(grew()) << "destroy";
}
