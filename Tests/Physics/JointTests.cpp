// Joints: their constraints and settings in Bullet, their behaviour in the
// stepped world, run-time changes of either body, and scene files.

#include "PhysicsTestSupport.h"

#include <cmath>

#include "Physics/Joint.h"
#include "Renderer/RendererKinds.h"

using namespace physicstest;

namespace
{
    // Builds pairs of boxes and joins them by name. Body A of a constraint is the one on the
    // joint's own object, body B the one on the connected object.
    class JointTests : public ProjectPhysicsTest
    {
    protected:
        // The size is a half extent, so the default box is one unit wide. The collider is added
        // before the body, and the body is made static last.
        GX::RigidBody* box(const std::string& name, glm::vec3 position, bool isStatic = false,
                           glm::vec3 half = glm::vec3(0.5f))
        {
            GX::GameObject* o = object(name, position);
            add<GX::BoxCollider>(o)->setSize(half);
            auto* body = add<GX::RigidBody>(o);
            body->setIsStatic(isStatic);
            return body;
        }

        // Puts the joint on a's object and connects it to b. The constraint is built as soon as
        // the name is set if both objects have bodies, so settings changed afterwards need
        // onRefresh to reach Bullet.
        template <typename J>
        J* join(GX::RigidBody* a, GX::RigidBody* b)
        {
            auto* joint = add<J>(a->getGameObject());
            joint->setConnectedObjectName(b->getGameObject()->getUniqueName());
            return joint;
        }

        // Counts the constraints of the whole world, so it also finds one that a joint has let go
        // of without removing it.
        static int constraints() { return GX::PhysicsManager::world->getNumConstraints(); }

        // Finds an object by its plain name, not its unique name, and returns the first match or
        // null. Needed after a scene load, when the pointers from before cannot be used.
        static GX::GameObject* named(const std::string& name)
        {
            for (GX::GameObject* o : GX::Engine::getSingleton()->getGameObjects())
                if (o->getName() == name)
                    return o;
            return nullptr;
        }
    };
}

// Covers four ways to lack a partner: no name set, a connected object without a body, a joint
// whose own object has no body, and a name that no object has.
TEST_F(JointTests, MissingObjectsOrBodiesLeaveNoConstraintAndLogNothing)
{
    // Emptied first, so messages from the set-up do not count against the joints.
    errors.clear();
    warnings.clear();
    GX::RigidBody* a = box("A", glm::vec3(0.0f));
    GX::GameObject* bare = object("Bare");
    GX::GameObject* loner = object("Loner");
    auto* none = add<GX::FixedJoint>(a->getGameObject());
    EXPECT_EQ(none->getConnectedObjectName(), "[None]");
    none->onRefresh();
    auto* toBare = join<GX::HingeJoint>(a, box("B", glm::vec3(3.0f)));
    // The joint was connected to B a moment ago, so this change also has to drop a constraint that
    // was already built.
    toBare->setConnectedObjectName(bare->getUniqueName());
    auto* fromBare = add<GX::ConeTwistJoint>(loner);
    fromBare->setConnectedObjectName(a->getGameObject()->getUniqueName());
    auto* missing = add<GX::FreeJoint>(a->getGameObject());
    missing->setConnectedObjectName("no-such-object");
    frames(3);
    for (GX::Joint* joint : std::initializer_list<GX::Joint*>{none, toBare, fromBare, missing})
        EXPECT_EQ(joint->getConstraint(), nullptr) << joint->getComponentType();
    // The joints holding null is not enough: the constraint once made with B must have left the
    // world as well.
    EXPECT_EQ(constraints(), 0);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(JointTests, FreeJointLimitsStoreSignedEpsilonsForZeroAndReachBulletNormalised)
{
    GX::FreeJoint stored;
    stored.setLimitMin(glm::vec3(0.0f));
    stored.setLimitMax(glm::vec3(0.0f));
    // A zero limit is stored as -1e-8 for the minimum and 1e-8 for the maximum, so the minimum
    // stays below the maximum even when both are set to zero.
    EXPECT_EQ(stored.getLimitMin(), glm::vec3(-1e-8f));
    EXPECT_EQ(stored.getLimitMax(), glm::vec3(1e-8f));

    GX::RigidBody* a = box("A", glm::vec3(0.0f));
    GX::RigidBody* b = box("B", glm::vec3(2.0f, 0.0f, 0.0f), true);
    auto* joint = add<GX::FreeJoint>(a->getGameObject());
    joint->setLimitMin(glm::vec3(-4.0f, 0.0f, -1.0f));
    joint->setLimitMax(glm::vec3(4.0f, 1.0f, 0.0f));
    // The name is set last, so the constraint is built with the limits already in place and no
    // refresh is needed.
    joint->setConnectedObjectName(b->getGameObject()->getUniqueName());
    auto* free = dynamic_cast<btGeneric6DofConstraint*>(joint->getConstraint());
    ASSERT_NE(free, nullptr);
    btVector3 lower, upper;
    free->getAngularLowerLimit(lower);
    free->getAngularUpperLimit(upper);
    const float twoPi = 2.0f * float(M_PI);
    // Bullet brings angles into the range from -pi to pi: -4 becomes about 2.28 and 4 becomes
    // about -2.28. The lower limit then lies above the upper one, which Bullet treats as an axis
    // without limits.
    EXPECT_NEAR(lower.x(), -4.0f + twoPi, 1e-5f);
    EXPECT_NEAR(upper.x(), 4.0f - twoPi, 1e-5f);
    // y has a zero minimum and z a zero maximum, so the stored epsilons have to arrive in Bullet
    // with their signs.
    EXPECT_FLOAT_EQ(lower.y(), -1e-8f);
    EXPECT_FLOAT_EQ(upper.z(), 1e-8f);
    // The joint sets its own iteration count. Bullet's default is -1, which leaves the count to
    // the solver settings of the world.
    EXPECT_EQ(free->getOverrideNumSolverIterations(), 24);
    // Translation stays locked.
    btVector3 linearLower, linearUpper;
    free->getLinearLowerLimit(linearLower);
    free->getLinearUpperLimit(linearUpper);
    // Equal lower and upper limits lock an axis in Bullet, so zero for both holds the two anchors
    // together.
    EXPECT_EQ(linearLower, btVector3(0, 0, 0));
    EXPECT_EQ(linearUpper, btVector3(0, 0, 0));
    EXPECT_TRUE(free->getUseLinearReferenceFrameA());
}

TEST_F(JointTests, HingeAndConeTwistLimitsCarryTheirSoftnessBiasAndRelaxation)
{
    GX::RigidBody* a = box("A", glm::vec3(0.0f));
    GX::RigidBody* b = box("B", glm::vec3(2.0f, 0.0f, 0.0f), true);
    auto* hinge = join<GX::HingeJoint>(a, b);
    hinge->setLimits(glm::vec2(-0.5f, 0.75f));
    // The constraint was built inside join, before the limits were known, so it takes them over
    // here.
    hinge->onRefresh();
    auto* cone = join<GX::ConeTwistJoint>(a, b);
    cone->setLimits(glm::vec3(0.3f, 0.4f, 0.5f));
    cone->onRefresh();

    // Fetched after the refresh, since a refresh may replace the constraint object.
    auto* h = dynamic_cast<btHingeConstraint*>(hinge->getConstraint());
    ASSERT_NE(h, nullptr);
    EXPECT_FLOAT_EQ(h->getLowerLimit(), -0.5f);
    EXPECT_FLOAT_EQ(h->getUpperLimit(), 0.75f);
    // The softness, bias and relaxation are the values Bullet uses by default when limits are set
    // on a hinge.
    EXPECT_FLOAT_EQ(h->getLimitSoftness(), 0.9f);
    EXPECT_FLOAT_EQ(h->getLimitBiasFactor(), 0.3f);
    EXPECT_FLOAT_EQ(h->getLimitRelaxationFactor(), 1.0f);
    auto* c = dynamic_cast<btConeTwistConstraint*>(cone->getConstraint());
    ASSERT_NE(c, nullptr);
    // The three components go to the first swing, the second swing and the twist, in that order.
    // The different values would reveal a swap.
    EXPECT_FLOAT_EQ(c->getSwingSpan1(), 0.3f);
    EXPECT_FLOAT_EQ(c->getSwingSpan2(), 0.4f);
    EXPECT_FLOAT_EQ(c->getTwistSpan(), 0.5f);
    EXPECT_FLOAT_EQ(c->getLimitSoftness(), 1.0f);
    EXPECT_FLOAT_EQ(c->getBiasFactor(), 0.3f);
    EXPECT_FLOAT_EQ(c->getRelaxationFactor(), 1.0f);
    // Two joints between the same bodies each have a constraint, and the refreshes have left no
    // second copy of either.
    EXPECT_EQ(constraints(), 2);
}

TEST_F(JointTests, AnchorsScaleWithTheObjectAndMoveIntoCentreOfMassSpace)
{
    // Static bodies have their centre of mass at the object.
    GX::RigidBody* a = box("A", glm::vec3(0.0f), true);
    a->getGameObject()->getTransform()->setScale(glm::vec3(2.0f));
    // The body is refreshed after the scale change, before the joint reads anything from it.
    a->onRefresh();
    GX::RigidBody* b = box("B", glm::vec3(4.0f, 0.0f, 0.0f));
    auto* joint = add<GX::FixedJoint>(a->getGameObject());
    joint->setAnchor(glm::vec3(1.0f, 0.0f, 0.0f));
    joint->setConnectedAnchor(glm::vec3(0.0f, 1.0f, 0.0f));
    joint->setConnectedObjectName(b->getGameObject()->getUniqueName());
    auto* fixed = dynamic_cast<btFixedConstraint*>(joint->getConstraint());
    ASSERT_NE(fixed, nullptr);
    // The anchor at x = 1 times the object's scale of 2 gives 2. A is static, so no shift for the
    // centre of mass is added.
    EXPECT_EQ(fixed->getFrameOffsetA().getOrigin(), btVector3(2.0f, 0.0f, 0.0f));
    // B's frame is shifted by the inverse of its centre of mass.
    const btTransform expectedB =
        GX::toBullet(b->getCenterOfMassTransform()).inverse() * btTransform(btQuaternion::getIdentity(), btVector3(0, 1, 0));
    // B has a scale of 1, so its anchor enters unscaled. The length of the difference is compared
    // because the inverse brings rounding errors.
    EXPECT_NEAR((fixed->getFrameOffsetB().getOrigin() - expectedB.getOrigin()).length(), 0.0f, 1e-5f);

    // Cone-twist frames take the inverse world rotations.
    const glm::quat turn = glm::angleAxis(0.5f, glm::vec3(0.0f, 1.0f, 0.0f));
    b->getGameObject()->getTransform()->setRotation(turn);
    b->onRefresh();
    auto* cone = join<GX::ConeTwistJoint>(a, b);
    auto* c = dynamic_cast<btConeTwistConstraint*>(cone->getConstraint());
    ASSERT_NE(c, nullptr);
    // A is not rotated, so its frame stays the identity. The angle between the rotations is
    // compared, not their components, because q and -q are the same rotation.
    EXPECT_NEAR(c->getFrameOffsetA().getRotation().angleShortestPath(btQuaternion::getIdentity()), 0.0f, 1e-5f);
    // B is turned by 0.5 about y, so its frame is turned by -0.5.
    EXPECT_NEAR(c->getFrameOffsetB().getRotation().angleShortestPath(GX::toBullet(glm::inverse(turn))), 0.0f, 1e-4f);
}

TEST_F(JointTests, HingedBoxSwingsAboutItsAxisWithinItsLimits)
{
    GX::RigidBody* pivot = box("Pivot", glm::vec3(0.0f, 5.0f, 0.0f), true, glm::vec3(0.1f));
    GX::RigidBody* swing = box("Swing", glm::vec3(0.0f, 3.0f, 0.0f));
    auto* hinge = add<GX::HingeJoint>(swing->getGameObject());
    // Two units above the box at y = 3 lies y = 5, the centre of the pivot, so the box hangs on an
    // arm of length 2.
    hinge->setAnchor(glm::vec3(0.0f, 2.0f, 0.0f));
    hinge->setAxis(glm::vec3(0.0f, 0.0f, 1.0f));
    hinge->setLimits(glm::vec2(-0.5f, 0.5f));
    hinge->setLinkedBodiesCollision(false);
    hinge->setConnectedObjectName(pivot->getGameObject()->getUniqueName());
    // Works out the connected anchor from the anchor already set, so it comes after setAnchor. It
    // needs the connected object's transform, so the name comes first too. The refresh then hands
    // the result to Bullet.
    hinge->autoConfigureAnchors();
    hinge->onRefresh();
    ASSERT_NE(hinge->getConstraint(), nullptr);
    // A push across the axis and one along it.
    swing->getBody()->setLinearVelocity(btVector3(6.0f, 0.0f, 3.0f));

    float largest = 0.0f;
    for (int i = 0; i < 240; ++i)
    {
        frames(1);
        const glm::vec3 position = swing->getGameObject()->getTransform()->getPosition();
        const btVector3 spin = swing->getBody()->getAngularVelocity();
        // Checked in each frame, so a short slip is caught even if the box returns: it must stay
        // in the plane of the swing, keep its distance of 2 from the pivot and spin about z alone.
        ASSERT_NEAR(position.z, 0.0f, 0.02f) << "frame " << i;
        ASSERT_NEAR(glm::length(position - glm::vec3(0.0f, 5.0f, 0.0f)), 2.0f, 0.05f) << "frame " << i;
        ASSERT_NEAR(spin.x(), 0.0f, 0.05f);
        ASSERT_NEAR(spin.y(), 0.0f, 0.05f);
        // The angle from hanging straight down. A box at x = 0.96 and y = 3.24 gives atan2(0.96,
        // 1.76), about 0.5, which is the limit.
        const float angle = std::atan2(position.x, 5.0f - position.y);
        largest = std::max(largest, std::fabs(angle));
    }
    // The push swings it well past the limit without one.
    EXPECT_GT(largest, 0.3f);
    EXPECT_LT(largest, 0.6f);
}

// The boxes are 0.5 apart and one unit wide, so they overlap from the start and would report
// contact at once. The second pair stands 10 units along z, out of reach of the first, which is
// still in the world.
TEST_F(JointTests, LinkedBodiesCollideOnlyWhenAllowed)
{
    for (bool linked : {false, true})
    {
        SCOPED_TRACE(linked);
        GX::RigidBody* a = box(linked ? "A1" : "A0", glm::vec3(0.0f, 0.0f, linked ? 10.0f : 0.0f));
        GX::RigidBody* b = box(linked ? "B1" : "B0", glm::vec3(0.5f, 0.0f, linked ? 10.0f : 0.0f), true);
        auto* joint = add<GX::FixedJoint>(a->getGameObject());
        // Set before the name, because the flag has to be known when the constraint is added to
        // the world.
        joint->setLinkedBodiesCollision(linked);
        joint->setConnectedObjectName(b->getGameObject()->getUniqueName());
        ASSERT_NE(joint->getConstraint(), nullptr);
        // Drops calls from the first pass and from building the pair, so the check sees these ten
        // frames alone.
        scripting.calls.clear();
        frames(10);
        EXPECT_EQ(!callsNamed("OnCollisionEnter").empty(), linked);
    }
}

TEST_F(JointTests, DisablingFreesTheBodiesAndEnablingRebuildsWithCurrentFrames)
{
    GX::RigidBody* pivot = box("Pivot", glm::vec3(0.0f, 5.0f, 0.0f), true);
    GX::RigidBody* hung = box("Hung", glm::vec3(0.0f, 3.0f, 0.0f));
    auto* joint = add<GX::FixedJoint>(hung->getGameObject());
    joint->setLinkedBodiesCollision(false);
    joint->setConnectedObjectName(pivot->getGameObject()->getUniqueName());
    joint->autoConfigureAnchors();
    joint->onRefresh();
    frames(30);
    // Held by the joint at its starting height, two units below the static pivot.
    EXPECT_NEAR(hung->getGameObject()->getTransform()->getPosition().y, 3.0f, 0.05f);

    joint->setEnabled(false);
    EXPECT_EQ(joint->getConstraint(), nullptr);
    // The constraint has to leave the world too, or it would go on holding the box up.
    EXPECT_EQ(constraints(), 0);
    frames(30);
    const float fallen = hung->getGameObject()->getTransform()->getPosition().y;
    EXPECT_LT(fallen, 2.0f);

    // Changed while there is no constraint, so enabling has to build from the present anchor and
    // not from the values of the first build.
    joint->setAnchor(glm::vec3(0.0f, 0.5f, 0.0f));
    joint->setEnabled(true);
    auto* fixed = dynamic_cast<btFixedConstraint*>(joint->getConstraint());
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(constraints(), 1);
    // The anchor in centre of mass space: the inverse of the body's centre of mass transform
    // applied to the point (0, 0.5, 0).
    const btTransform expected = GX::toBullet(hung->getCenterOfMassTransform()).inverse() *
                                 btTransform(btQuaternion::getIdentity(), btVector3(0.0f, 0.5f, 0.0f));
    EXPECT_NEAR((fixed->getFrameOffsetA().getOrigin() - expected.getOrigin()).length(), 0.0f, 1e-5f);
    EXPECT_EQ(&fixed->getRigidBodyA(), hung->getBody());
}

TEST_F(JointTests, RemappingTheConnectedNameKeepsTheJointConnected)
{
    GX::RigidBody* a = box("A", glm::vec3(0.0f));
    GX::RigidBody* b = box("B", glm::vec3(2.0f, 0.0f, 0.0f), true);
    auto* joint = join<GX::HingeJoint>(a, b);
    ASSERT_NE(joint->getConstraint(), nullptr);
    const std::string oldName = b->getGameObject()->getUniqueName();
    // The object takes its new name before the joint is told, so that the joint can find it under
    // that name when it connects again.
    b->getGameObject()->setUniqueName("renamed-b");
    joint->onRemapReference(oldName, "renamed-b");
    EXPECT_EQ(joint->getConnectedObjectName(), "renamed-b");
    ASSERT_NE(joint->getConstraint(), nullptr);
    EXPECT_EQ(&joint->getConstraint()->getRigidBodyB(), b->getBody());
    // A name the joint does not use must leave its connection alone.
    joint->onRemapReference("someone-else", "x");
    EXPECT_EQ(joint->getConnectedObjectName(), "renamed-b");
}

// The two objects have different rotations and scales, A's scale being uneven as well, so leaving
// out any part of either transform would separate the points.
TEST_F(JointTests, AutoConfiguredAnchorsNameOneWorldPoint)
{
    GX::RigidBody* a = box("A", glm::vec3(1.0f, 2.0f, 3.0f));
    a->getGameObject()->getTransform()->setRotation(glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 1, 0))));
    a->getGameObject()->getTransform()->setScale(glm::vec3(2.0f, 1.0f, 0.5f));
    GX::RigidBody* b = box("B", glm::vec3(-2.0f, 0.0f, 1.0f), true);
    b->getGameObject()->getTransform()->setRotation(glm::angleAxis(-1.2f, glm::vec3(0, 0, 1)));
    b->getGameObject()->getTransform()->setScale(glm::vec3(3.0f));
    auto* joint = join<GX::ConeTwistJoint>(a, b);
    joint->setAnchor(glm::vec3(0.5f, -0.25f, 1.0f));
    joint->autoConfigureAnchors();
    // Each anchor is taken to world space through its own object. The test reads the stored
    // anchors and not the constraint, so no refresh is needed.
    const glm::vec3 fromA = a->getGameObject()->getTransform()->transformPoint(joint->getAnchor());
    const glm::vec3 fromB = b->getGameObject()->getTransform()->transformPoint(joint->getConnectedAnchor());
    EXPECT_NEAR(glm::length(fromA - fromB), 0.0f, 1e-4f);
}

TEST_F(JointTests, RebuildingOrRemovingAJointedBodyLeavesNoStaleConstraint)
{
    GX::RigidBody* a = box("A", glm::vec3(0.0f, 3.0f, 0.0f));
    GX::RigidBody* b = box("B", glm::vec3(0.0f, 5.0f, 0.0f), true);
    auto* joint = join<GX::FixedJoint>(a, b);
    joint->autoConfigureAnchors();
    joint->onRefresh();
    frames(5);

    // A collider change rebuilds each body; the joint follows the new one.
    b->getGameObject()->getComponent<GX::BoxCollider>("BoxCollider")->setSize(glm::vec3(0.6f));
    ASSERT_NE(joint->getConstraint(), nullptr);
    // getBody is read again here, because the size change gave B a new Bullet body. A constraint
    // on the former one would point at freed memory.
    EXPECT_EQ(&joint->getConstraint()->getRigidBodyB(), b->getBody());
    a->getGameObject()->getComponent<GX::BoxCollider>("BoxCollider")->setSize(glm::vec3(0.4f));
    ASSERT_NE(joint->getConstraint(), nullptr);
    // The same for the other side, where the rebuilt body is the one on the joint's own object.
    EXPECT_EQ(&joint->getConstraint()->getRigidBodyA(), a->getBody());
    // Two rebuilds have taken place, and each had to remove the old constraint before adding the
    // next.
    EXPECT_EQ(constraints(), 1);
    frames(30);
    // The rebuilt constraint still carries the load, so A stays at its height.
    EXPECT_NEAR(a->getGameObject()->getTransform()->getPosition().y, 3.0f, 0.05f);

    // Removing a body takes the constraint with it.
    b->getGameObject()->removeComponent(b);
    // The joint component itself remains on A and can be asked for its constraint, which is now
    // null.
    EXPECT_EQ(joint->getConstraint(), nullptr);
    EXPECT_EQ(constraints(), 0);
    frames(10);
    // With nothing holding it, A falls from its height of 3.
    EXPECT_LT(a->getGameObject()->getTransform()->getPosition().y, 3.0f);

    // And the joint's own body.
    GX::RigidBody* c = box("C", glm::vec3(4.0f, 0.0f, 0.0f), true);
    auto* second = join<GX::HingeJoint>(a, c);
    ASSERT_NE(second->getConstraint(), nullptr);
    // From here on a must not be used. Both joints stay on the object, which no longer has a body.
    a->getGameObject()->removeComponent(a);
    EXPECT_EQ(second->getConstraint(), nullptr);
    frames(10);
    EXPECT_TRUE(errors.empty());
}

TEST_F(JointTests, SceneFilesKeepEveryJointFieldAndLoadedJointsAreBuilt)
{
    GX::registerRendererKinds();
    // Each joint's object is stored before the object it connects to.
    GX::RigidBody* hung = box("Hung", glm::vec3(0.0f, 3.0f, 0.0f));
    GX::RigidBody* pivot = box("Pivot", glm::vec3(0.0f, 5.0f, 0.0f), true);
    // Kept as a string, because the pivot object is replaced by the load while its unique name
    // comes back from the file.
    const std::string pivotName = pivot->getGameObject()->getUniqueName();
    GX::GameObject* holder = hung->getGameObject();

    auto* fixed = add<GX::FixedJoint>(holder);
    fixed->setLinkedBodiesCollision(false);
    fixed->setConnectedObjectName(pivotName);
    fixed->autoConfigureAnchors();
    // Remembered by value for the comparison after the load, when the joint it came from is gone.
    const glm::vec3 connectedAnchor = fixed->getConnectedAnchor();
    auto* free = add<GX::FreeJoint>(holder);
    free->setAnchor(glm::vec3(0.1f, 0.2f, 0.3f));
    free->setConnectedAnchor(glm::vec3(0.4f, 0.5f, 0.6f));
    free->setLimitMin(glm::vec3(-1.0f, -0.5f, -0.25f));
    free->setLimitMax(glm::vec3(1.0f, 0.5f, 0.25f));
    free->setLinkedBodiesCollision(false);
    free->setConnectedObjectName(pivotName);
    // Disabled although it has a valid partner, so the flag has to be stored and the loaded joint
    // must stay without a constraint.
    free->setEnabled(false);
    auto* hinge = add<GX::HingeJoint>(holder);
    hinge->setAxis(glm::vec3(0.0f, 1.0f, 0.0f));
    hinge->setLimits(glm::vec2(-0.25f, 0.5f));
    hinge->setLinkedBodiesCollision(false);
    hinge->setConnectedObjectName(pivotName);
    hinge->setEnabled(false);
    auto* cone = add<GX::ConeTwistJoint>(holder);
    cone->setLimits(glm::vec3(0.1f, 0.2f, 0.3f));
    cone->setConnectedObjectName("[None]");

    ASSERT_TRUE(GX::Scene::save(GX::Engine::getSingleton()->assetsPath, "Scenes/Joints.scene"));
    GX::Scene::load(GX::Engine::getSingleton()->assetsPath, "Scenes/Joints.scene");
    // The load is checked through the scene name. The pointers from before it are not used again,
    // and the objects are looked up by name.
    ASSERT_EQ(GX::Scene::loadedScene, "Scenes/Joints.scene");

    GX::GameObject* loaded = named("Hung");
    GX::GameObject* loadedPivot = named("Pivot");
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loadedPivot, nullptr);
    auto* fixed2 = loaded->getComponent<GX::FixedJoint>("FixedJoint");
    auto* free2 = loaded->getComponent<GX::FreeJoint>("FreeJoint");
    auto* hinge2 = loaded->getComponent<GX::HingeJoint>("HingeJoint");
    auto* cone2 = loaded->getComponent<GX::ConeTwistJoint>("ConeTwistJoint");
    // Stops the test here if a component is missing, since the lines below use all four pointers.
    ASSERT_TRUE(fixed2 && free2 && hinge2 && cone2);
    // Joints refer to objects by unique name, so the link holds only if both the joint's text and
    // the pivot's name survive the file.
    EXPECT_EQ(fixed2->getConnectedObjectName(), pivotName);
    EXPECT_EQ(fixed2->getConnectedAnchor(), connectedAnchor);
    EXPECT_FALSE(fixed2->getLinkedBodiesCollision());
    // Compared exactly, so the file has to keep full float precision: a value like 0.1 must come
    // back as the same float.
    EXPECT_EQ(free2->getAnchor(), glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(free2->getConnectedAnchor(), glm::vec3(0.4f, 0.5f, 0.6f));
    EXPECT_EQ(free2->getLimitMin(), glm::vec3(-1.0f, -0.5f, -0.25f));
    EXPECT_EQ(free2->getLimitMax(), glm::vec3(1.0f, 0.5f, 0.25f));
    EXPECT_FALSE(free2->getEnabled());
    EXPECT_EQ(hinge2->getAxis(), glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(hinge2->getLimits(), glm::vec2(-0.25f, 0.5f));
    EXPECT_FALSE(hinge2->getEnabled());
    EXPECT_EQ(cone2->getLimits(), glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(cone2->getConnectedObjectName(), "[None]");
    // Never set on this joint, so this is the default value after a save and a load.
    EXPECT_TRUE(cone2->getLinkedBodiesCollision());

    // Built in the running game, on the bodies both objects have now.
    auto* hungBody = loaded->getComponent<GX::RigidBody>("Rigidbody");
    auto* pivotBody = loadedPivot->getComponent<GX::RigidBody>("Rigidbody");
    ASSERT_NE(fixed2->getConstraint(), nullptr);
    // Hung is loaded before the pivot exists, so the constraint can only have been built once the
    // later object had its body.
    EXPECT_EQ(&fixed2->getConstraint()->getRigidBodyA(), hungBody->getBody());
    EXPECT_EQ(&fixed2->getConstraint()->getRigidBodyB(), pivotBody->getBody());
    EXPECT_EQ(free2->getConstraint(), nullptr);
    EXPECT_EQ(hinge2->getConstraint(), nullptr);
    EXPECT_EQ(cone2->getConstraint(), nullptr);
    // Of the four joints, two are disabled and one has no partner, which leaves the fixed one.
    EXPECT_EQ(constraints(), 1);
    frames(120);
    const glm::vec3 a = loaded->getTransform()->getPosition();
    const glm::vec3 b = loadedPivot->getTransform()->getPosition();
    // The objects were stored at y = 3 and y = 5. Keeping that distance of 2 shows that the loaded
    // joint really holds the box.
    EXPECT_NEAR(glm::length(a - b), 2.0f, 0.05f);
}
