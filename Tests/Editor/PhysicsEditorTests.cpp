// The rigid body, collider and navigation inspectors: their rows, one step
// over every selected component through the components' setters, a live
// body taking each value at once, an obstacle's new box in the tile cache,
// undo and redo through the main window and edits that survive saving and
// reopening the scene.

#include <gtest/gtest.h>

#include <array>

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <btBulletDynamicsCommon.h>

#include "Core/Engine.h"
#include "Inspectors/ColliderEditors.h"
#include "Inspectors/NavMeshEditors.h"
#include "Inspectors/RigidBodyEditor.h"
#include "PhysicsInspectorTestSupport.h"
#include "Navigation/NavMeshAgent.h"
#include "Navigation/NavMeshObstacle.h"
#include "Navigation/NavigationManager.h"
#include "PhysicsTestSupport.h"
#include "Renderer/MeshRenderer.h"
#include "Physics/PhysicsManager.h"
#include "Physics/RigidBody.h"
#include "Physics/SphereCollider.h"
#include "Physics/TerrainCollider.h"

namespace
{
    using TestSupport::PhysicsInspector;
    using Flags = std::array<bool, 3>;

    // The array order is X, Y, Z, so an index matches the axis number passed to `clickFlag`, and
    // one comparison covers all three axes.
    Flags freezePosition(const GX::RigidBody* b)
    {
        return {b->getFreezePositionX(), b->getFreezePositionY(), b->getFreezePositionZ()};
    }
    Flags freezeRotation(const GX::RigidBody* b)
    {
        return {b->getFreezeRotationX(), b->getFreezeRotationY(), b->getFreezeRotationZ()};
    }

    // The rows expected while the first selected body has no own gravity. With own gravity,
    // "Gravity" is expected at index 3, directly after "Use own gravity", so tests insert it there
    // instead of keeping a second list.
    const std::vector<std::string> bodyRows = {"Static", "Kinematic", "Use own gravity", "Friction", "Bounciness",
                                               "Linear damping", "Angular damping", "Mass", "Freeze Position",
                                               "Freeze Rotation"};
}

// Selects the same two bodies in both orders to show that the first one picks the rows, then edits
// one body through the toggle and the vector and walks back through both steps.
TEST_F(PhysicsInspector, TheFirstBodyDecidesTheGravityRowAndUseOwnGravityRebuildsTheRowsLeavingTheLiveGravity)
{
    runGame();
    GX::RigidBody* a = withComponent<GX::RigidBody>("A");
    GX::RigidBody* b = withComponent<GX::RigidBody>("B");
    b->setUseOwnGravity(true);
    ASSERT_NE(a->getBody(), nullptr) << "a live body";
    // Copied while the body still has no own gravity, so that it can be compared with the live
    // gravity after the toggle.
    const btVector3 worldGravity = a->getBody()->getGravity();

    inspect<GX::RigidBodyEditor>(std::vector<GX::RigidBody*>{a, b});
    EXPECT_EQ(labels(), bodyRows) << "the first body has no own gravity";
    inspect<GX::RigidBodyEditor>(std::vector<GX::RigidBody*>{b, a});
    std::vector<std::string> withGravity = bodyRows;
    withGravity.insert(withGravity.begin() + 3, "Gravity");
    EXPECT_EQ(labels(), withGravity);

    inspect<GX::RigidBodyEditor>(std::vector<GX::RigidBody*>{a});
    // Stored while own gravity is still off. The value must not reach the live body here, yet it
    // has to appear in the "Gravity" row once the toggle reveals that row.
    a->setGravity(glm::vec3(0.0f, -3.0f, 0.0f));
    clickBool("Use own gravity");
    EXPECT_TRUE(a->getUseOwnGravity());
    EXPECT_EQ(undoName(), "Change rigidbody use own gravity");
    EXPECT_EQ(labels(), withGravity) << "rebuilt in the frame of the change";
    EXPECT_EQ(a->getBody()->getGravity(), worldGravity) << "the live body keeps its gravity";

    // Looked up after the toggle, because the row does not exist before the rebuild. Editing the
    // vector, unlike switching the toggle, is what changes the live body's gravity.
    auto* gravity = row<GX::PropVector3>("Gravity");
    ASSERT_NE(gravity, nullptr);
    EXPECT_EQ(gravity->value, glm::vec3(0.0f, -3.0f, 0.0f));
    gravity->onChange(gravity, glm::vec3(1.0f, -2.0f, 0.5f));
    frame();
    EXPECT_EQ(undoName(), "Change rigidbody gravity");
    EXPECT_EQ(a->getBody()->getGravity(), btVector3(1.0f, -2.0f, 0.5f));

    // Steps come back newest first: this one restores the vector, the next one clears the toggle
    // and so removes the row again. The single redo then brings back the toggle alone.
    undo();
    EXPECT_EQ(a->getGravity(), glm::vec3(0.0f, -3.0f, 0.0f));
    undo();
    EXPECT_FALSE(a->getUseOwnGravity());
    EXPECT_EQ(labels(), bodyRows);
    redo();
    EXPECT_TRUE(a->getUseOwnGravity());
    EXPECT_EQ(labels(), withGravity);
}

// The two bodies start with different frozen axes, so the test can tell writing the first body's
// whole triple from flipping one axis on each body, and can check that undo restores each body
// separately.
TEST_F(PhysicsInspector, FreezeRowsWriteTheRowsThreeFlagsToEveryBodyAndUndoGivesEachItsOwn)
{
    runGame();
    GX::RigidBody* a = withComponent<GX::RigidBody>("A");
    GX::RigidBody* b = withComponent<GX::RigidBody>("B");
    b->setFreezePositionX(true);
    b->setFreezeRotationZ(true);
    a->setFreezeRotationX(true);
    inspect<GX::RigidBodyEditor>(std::vector<GX::RigidBody*>{a, b});

    // Index 1 is Y. The first body's row reads (false, false, false) and becomes (false, true,
    // false); that whole triple goes to both bodies, so b loses its own frozen X.
    clickFlag("Freeze Position", 1);
    EXPECT_EQ(undoName(), "Change rigidbody freeze position");
    EXPECT_EQ(freezePosition(a), (Flags{false, true, false}));
    EXPECT_EQ(freezePosition(b), (Flags{false, true, false})) << "the first body's X, not b's own";
    // Bullet multiplies motion by this factor per axis, so a frozen axis is 0 and a free one 1:
    // freezing Y gives (1, 0, 1).
    EXPECT_EQ(a->getBody()->getLinearFactor(), btVector3(1, 0, 1));
    EXPECT_EQ(b->getBody()->getLinearFactor(), btVector3(1, 0, 1));
    // The step keeps its values per component, index 0 before and index 1 after the edit, with
    // flags stored as 0 or 1. For b, frozen X turns into frozen Y: (1, 0, 0) to (0, 1, 0).
    const GX::UndoData& step = *GX::Undo::records.back();
    EXPECT_EQ(step.vec3Data[0].at(static_cast<GX::Component*>(b)), glm::vec3(1, 0, 0));
    EXPECT_EQ(step.vec3Data[1].at(static_cast<GX::Component*>(b)), glm::vec3(0, 1, 0));

    // Here the first body already has X frozen, so clicking Z gives (true, false, true) for both.
    // Only Y stays free, hence the angular factor (0, 1, 0).
    clickFlag("Freeze Rotation", 2);
    EXPECT_EQ(undoName(), "Change rigidbody freeze rotation");
    EXPECT_EQ(freezeRotation(b), (Flags{true, false, true}));
    EXPECT_EQ(b->getBody()->getAngularFactor(), btVector3(0, 1, 0));

    undo();
    EXPECT_EQ(freezeRotation(a), (Flags{true, false, false}));
    EXPECT_EQ(freezeRotation(b), (Flags{false, false, true}));
    // The second undo reaches the position step. Body a is free on all axes again, while b returns
    // to its own frozen X, which gives the linear factor (0, 1, 1).
    undo();
    EXPECT_EQ(freezePosition(a), (Flags{false, false, false}));
    EXPECT_EQ(freezePosition(b), (Flags{true, false, false}));
    EXPECT_EQ(a->getBody()->getLinearFactor(), btVector3(1, 1, 1));
    EXPECT_EQ(b->getBody()->getLinearFactor(), btVector3(0, 1, 1));
    EXPECT_EQ(row<GX::PropBool3>("Freeze Position")->values[1], false) << "the rows follow the undo";
    redo();
    EXPECT_EQ(freezePosition(b), (Flags{false, true, false}));
    EXPECT_EQ(b->getBody()->getLinearFactor(), btVector3(1, 0, 1));
}

// Kinematic is checked as one extra bit on the flags the body was built with, static as a rebuild
// that also changes the inverse mass. Each is undone before the next starts.
TEST_F(PhysicsInspector, KinematicAddsTheFlagToTheFlagsAsBuiltAndStaticRebuildsTheLiveBody)
{
    runGame();
    GX::RigidBody* body = withComponent<GX::RigidBody>("Body");
    // The trigger puts an extra flag into the built flags. Without it, an edit that replaced the
    // flags instead of adding to them could go unnoticed.
    on<GX::SphereCollider>(objectOf(body))->setIsTrigger(true);
    const int built = body->getSavedCollisionFlags();
    ASSERT_NE(built & btCollisionObject::CF_NO_CONTACT_RESPONSE, 0);
    inspect<GX::RigidBodyEditor>(std::vector<GX::RigidBody*>{body});

    clickBool("Kinematic");
    EXPECT_EQ(undoName(), "Change rigidbody is kinematic");
    // Compares the complete flag word, so losing the trigger bit fails as surely as missing the
    // kinematic one.
    EXPECT_EQ(body->getBody()->getCollisionFlags(), built | btCollisionObject::CF_KINEMATIC_OBJECT);
    undo();
    EXPECT_EQ(body->getBody()->getCollisionFlags(), built);

    clickBool("Static");
    EXPECT_EQ(undoName(), "Change rigidbody is static");
    EXPECT_TRUE(body->getIsStatic());
    EXPECT_NE(body->getBody()->getCollisionFlags() & btCollisionObject::CF_STATIC_OBJECT, 0) << "rebuilt as static";
    // Bullet stores the inverse mass, and 0 means no force can move the body. The undo below must
    // bring back a positive value. `getBody()` is called afresh for each check because a rebuild
    // may replace the Bullet object.
    EXPECT_FLOAT_EQ(body->getBody()->getInvMass(), 0.0f);
    undo();
    EXPECT_EQ(body->getBody()->getCollisionFlags() & btCollisionObject::CF_STATIC_OBJECT, 0);
    EXPECT_GT(body->getBody()->getInvMass(), 0.0f);
}

// Follows one number through three places that may disagree: the undo record keeps what was typed,
// the component what its setter accepted, and Bullet what it made of that. The checks read mostly
// b, the second body, to prove the edit reaches beyond the first.
TEST_F(PhysicsInspector, NumberRowsGoThroughTheSettersToTheLiveBodyWhileTheRecordKeepsTheEntry)
{
    runGame();
    GX::RigidBody* a = withComponent<GX::RigidBody>("A");
    GX::RigidBody* b = withComponent<GX::RigidBody>("B");
    b->setMass(7.0f);
    b->setFriction(0.3f);
    b->setBounciness(0.6f);
    b->setLinearDamping(0.2f);
    b->setAngularDamping(0.4f);
    inspect<GX::RigidBodyEditor>(std::vector<GX::RigidBody*>{a, b});

    // One typed value and its expected results: `entered` is in the undo record, `stored` comes
    // from the getter, `before` is b's value ahead of the edit and `liveValue` is what `live`
    // reads from the Bullet body.
    struct Case
    {
        const char* label;
        const char* typed;
        const char* step;
        float entered, stored;
        float (GX::RigidBody::*get)() const;
        float before;
        float (*live)(const btRigidBody&);
        float liveValue;
    };
    // The order matters, since each case leaves its value applied. Mass 4 gives the inverse mass
    // 1/4 = 0.25 and is the `before` of the next case, where -3 is recorded as typed but stored as
    // 0, with inverse mass 0. Linear damping 2 is stored as 2 while Bullet holds 1.
    const Case cases[] = {
        {"Mass", "4", "Change rigidbody mass", 4.0f, 4.0f, &GX::RigidBody::getMass, 7.0f,
         [](const btRigidBody& r) { return r.getInvMass(); }, 0.25f},
        {"Mass", "-3", "Change rigidbody mass", -3.0f, 0.0f, &GX::RigidBody::getMass, 4.0f,
         [](const btRigidBody& r) { return r.getInvMass(); }, 0.0f},
        {"Friction", "0.5", "Change rigidbody friction", 0.5f, 0.5f, &GX::RigidBody::getFriction, 0.3f,
         [](const btRigidBody& r) { return float(r.getFriction()); }, 0.5f},
        {"Bounciness", "0.75", "Change rigidbody bounciness", 0.75f, 0.75f, &GX::RigidBody::getBounciness, 0.6f,
         [](const btRigidBody& r) { return float(r.getRestitution()); }, 0.75f},
        {"Linear damping", "2", "Change rigidbody linear damping", 2.0f, 2.0f, &GX::RigidBody::getLinearDamping, 0.2f,
         [](const btRigidBody& r) { return float(r.getLinearDamping()); }, 1.0f},
        {"Angular damping", "0.125", "Change rigidbody angular damping", 0.125f, 0.125f,
         &GX::RigidBody::getAngularDamping, 0.4f, [](const btRigidBody& r) { return float(r.getAngularDamping()); },
         0.125f},
    };
    for (const Case& c : cases)
    {
        // Mass occurs twice, so the typed text is needed beside the label to tell which case
        // failed.
        SCOPED_TRACE(c.label + std::string(" ") + c.typed);
        typeInto(row(c.label), c.typed);
        EXPECT_EQ(undoName(), c.step);
        EXPECT_FLOAT_EQ((a->*c.get)(), c.stored);
        EXPECT_FLOAT_EQ((b->*c.get)(), c.stored);
        EXPECT_FLOAT_EQ(c.live(*b->getBody()), c.liveValue);
        const GX::UndoData& step = *GX::Undo::records.back();
        // Index 1 holds the new value as entered, before the setter limits it: -3 for the second
        // mass case, although the body stores 0.
        EXPECT_FLOAT_EQ(step.floatData[1].at(static_cast<GX::Component*>(b)), c.entered);
        undo();
        EXPECT_FLOAT_EQ((b->*c.get)(), c.before);
        // Besides testing redo, this leaves the new value in place, which the next mass case and
        // the damping check after the loop depend on.
        redo();
        EXPECT_FLOAT_EQ((b->*c.get)(), c.stored);
        EXPECT_FLOAT_EQ(c.live(*b->getBody()), c.liveValue);
    }
    // Bullet sets linear and angular damping in one call and limits each to the range 0 to 1. The
    // angular edit came last, so the linear value must still be the limited 1, not something lost
    // or reset by that edit.
    EXPECT_FLOAT_EQ(b->getAngularDamping(), 0.125f);
    EXPECT_FLOAT_EQ(b->getBody()->getLinearDamping(), 1.0f) << "both dampings passed, Bullet's clamp";
}

// Runs without starting the game, so the edits are checked as component values that go through the
// saved scene.
TEST_F(PhysicsInspector, RigidBodyEditsSurviveSavingAndReopening)
{
    GX::RigidBody* body = withComponent<GX::RigidBody>("Body");
    inspect<GX::RigidBodyEditor>(std::vector<GX::RigidBody*>{body});
    typeInto(row("Mass"), "3.5");
    clickBool("Use own gravity");
    // This row exists only after the toggle above, so the order of these edits is fixed.
    row<GX::PropVector3>("Gravity")->onChange(row("Gravity"), glm::vec3(0.0f, -1.5f, 2.0f));
    clickFlag("Freeze Rotation", 0);
    // Undoes and redoes the freeze step, so the saved state includes a value that was written by
    // redo and not just by the original click.
    undo();
    redo();
    GX::RigidBody* reopened = saveAndReopen<GX::RigidBody>("Body", "Rigidbody");
    ASSERT_NE(reopened, nullptr);
    EXPECT_FLOAT_EQ(reopened->getMass(), 3.5f);
    EXPECT_TRUE(reopened->getUseOwnGravity());
    EXPECT_EQ(reopened->getGravity(), glm::vec3(0.0f, -1.5f, 2.0f));
    EXPECT_EQ(freezeRotation(reopened), (Flags{true, false, false}));
}

// Collider a sits on an object with a live body and b on one without, so the same edits are
// checked both for the rebuilt body and for a collider that has only its own shape.
TEST_F(PhysicsInspector, SphereRadiusBuildsItsShapeWithOrWithoutABodyAndOneUndoRestoresEachCollider)
{
    runGame();
    GX::RigidBody* body = withComponent<GX::RigidBody>("Ball");
    GX::SphereCollider* a = on<GX::SphereCollider>(objectOf(body));
    GX::SphereCollider* b = withComponent<GX::SphereCollider>("Loose");
    a->setRadius(2.0f);
    b->setRadius(3.0f);
    inspect<GX::SphereColliderEditor>(std::vector<GX::SphereCollider*>{a, b});
    EXPECT_EQ(labels(), (std::vector<std::string>{"Is Trigger", "Radius", "Offset Position"}));
    EXPECT_FLOAT_EQ(row<GX::PropFloat>("Radius")->value, 2.0f);

    // Zero is the edge case: it is accepted as typed, and a shape must still exist for both
    // colliders.
    typeInto(row("Radius"), "0");
    EXPECT_EQ(undoName(), "Change sphere collider radius");
    for (GX::SphereCollider* c : {a, b})
    {
        EXPECT_FLOAT_EQ(c->getRadius(), 0.0f);
        ASSERT_NE(c->getCollisionShape(), nullptr);
        EXPECT_FLOAT_EQ(static_cast<btSphereShape*>(c->getCollisionShape())->getRadius(), 0.0f);
    }
    // The body wraps its colliders in a compound shape. Comparing child pointers proves that it
    // uses the collider's current sphere and not the one from before the edit.
    auto* compound = static_cast<btCompoundShape*>(body->getBody()->getCollisionShape());
    ASSERT_EQ(compound->getNumChildShapes(), 1);
    EXPECT_EQ(compound->getChildShape(0), a->getCollisionShape()) << "the live body was rebuilt on the new sphere";

    // One undo covers both colliders, each returning to its own radius, 2 and 3. The row follows
    // the first selected one and shows 2.
    undo();
    EXPECT_FLOAT_EQ(a->getRadius(), 2.0f);
    EXPECT_FLOAT_EQ(b->getRadius(), 3.0f);
    EXPECT_FLOAT_EQ(static_cast<btSphereShape*>(b->getCollisionShape())->getRadius(), 3.0f);
    EXPECT_FLOAT_EQ(row<GX::PropFloat>("Radius")->value, 2.0f);

    clickBool("Is Trigger");
    EXPECT_EQ(undoName(), "Change sphere collider is trigger");
    EXPECT_TRUE(a->getIsTrigger());
    EXPECT_TRUE(b->getIsTrigger());
    EXPECT_TRUE(body->getIsTrigger()) << "rebuilt with the trigger";
    auto* offset = row<GX::PropVector3>("Offset Position");
    offset->onChange(offset, glm::vec3(0.0f, 1.0f, -2.0f));
    frame();
    EXPECT_EQ(undoName(), "Change sphere collider position");
    EXPECT_EQ(b->getOffsetPosition(), glm::vec3(0.0f, 1.0f, -2.0f));
    // The first undo takes back the offset, the second the trigger, for both colliders and the
    // live body.
    undo();
    undo();
    EXPECT_FALSE(a->getIsTrigger());
    EXPECT_FALSE(body->getIsTrigger());
    EXPECT_EQ(b->getOffsetPosition(), glm::vec3(0.0f));
}

// The trigger has to arrive in three places: the collider, the `RigidBody` component and the
// Bullet flag that turns off contact response.
TEST_F(PhysicsInspector, TerrainIsTriggerRebuildsTheLiveBody)
{
    runGame();
    GX::RigidBody* body = withComponent<GX::RigidBody>("Ground");
    GX::TerrainCollider* collider = on<GX::TerrainCollider>(objectOf(body));
    inspect<GX::TerrainColliderEditor>(std::vector<GX::TerrainCollider*>{collider});
    EXPECT_EQ(current()->name, "TerrainColliderEditor");
    EXPECT_EQ(labels(), std::vector<std::string>{"Is Trigger"});
    clickBool("Is Trigger");
    EXPECT_EQ(undoName(), "Change terrain collider is trigger");
    EXPECT_TRUE(collider->getIsTrigger());
    EXPECT_TRUE(body->getIsTrigger());
    EXPECT_NE(body->getBody()->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE, 0);
    undo();
    EXPECT_FALSE(body->getIsTrigger());
    redo();
    EXPECT_TRUE(collider->getIsTrigger());
}

// Edits two kinds of collider on two objects, then saves once, so both must come back from the
// same scene.
TEST_F(PhysicsInspector, ColliderEditsSurviveSavingAndReopening)
{
    GX::SphereCollider* sphere = withComponent<GX::SphereCollider>("Ball");
    inspect<GX::SphereColliderEditor>(std::vector<GX::SphereCollider*>{sphere});
    typeInto(row("Radius"), "0.75");
    clickBool("Is Trigger");
    undo();
    redo();
    auto* offset = row<GX::PropVector3>("Offset Position");
    offset->onChange(offset, glm::vec3(0.25f, 0.0f, -1.0f));
    GX::TerrainCollider* terrain = withComponent<GX::TerrainCollider>("Field");
    inspect<GX::TerrainColliderEditor>(std::vector<GX::TerrainCollider*>{terrain});
    clickBool("Is Trigger");
    undo();
    redo();
    GX::SphereCollider* reopened = saveAndReopen<GX::SphereCollider>("Ball", "SphereCollider");
    ASSERT_NE(reopened, nullptr);
    EXPECT_FLOAT_EQ(reopened->getRadius(), 0.75f);
    EXPECT_TRUE(reopened->getIsTrigger());
    EXPECT_EQ(reopened->getOffsetPosition(), glm::vec3(0.25f, 0.0f, -1.0f));
    // The save above already covered this object, so it is looked up by name in the reopened
    // scene. The cast gives null if the component has another type, which the assertion catches.
    auto* field = dynamic_cast<GX::TerrainCollider*>(objectNamed("Field")->getComponent("TerrainCollider"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->getIsTrigger());
}

// The agents start with different speeds so that a shared edit and its undo can be told apart for
// each of them.
TEST_F(PhysicsInspector, AgentRowsInTheirOrderAndOneSpeedStepOverThreeAgents)
{
    GX::NavMeshAgent* agents[3] = {withComponent<GX::NavMeshAgent>("A"), withComponent<GX::NavMeshAgent>("B"),
                                   withComponent<GX::NavMeshAgent>("C")};
    agents[1]->setSpeed(1.0f);
    agents[2]->setSpeed(2.0f);
    agents[0]->setRotationSpeed(4.0f);
    inspect<GX::NavMeshAgentEditor>(std::vector<GX::NavMeshAgent*>(std::begin(agents), std::end(agents)));
    EXPECT_EQ(current()->name, "NavMeshAgentEditor");
    EXPECT_EQ(labels(), (std::vector<std::string>{"Radius", "Height", "Speed", "Rotation speed", "Acceleration"}));
    EXPECT_FLOAT_EQ(row<GX::PropFloat>("Rotation speed")->value, 4.0f);
    EXPECT_FLOAT_EQ(row<GX::PropFloat>("Acceleration")->value, 8.0f);

    // The count is taken first to show that an edit over three agents adds one step, not three.
    const std::size_t steps = GX::Undo::records.size();
    typeInto(row("Speed"), "5");
    EXPECT_EQ(GX::Undo::records.size(), steps + 1);
    EXPECT_EQ(undoName(), "Change navmesh agent speed");
    for (GX::NavMeshAgent* agent : agents)
        EXPECT_FLOAT_EQ(agent->getSpeed(), 5.0f);
    undo();
    // The first agent's speed was never set, so 3.5 is the component's default; the other two
    // return to the values given above.
    EXPECT_FLOAT_EQ(agents[0]->getSpeed(), 3.5f);
    EXPECT_FLOAT_EQ(agents[1]->getSpeed(), 1.0f);
    EXPECT_FLOAT_EQ(agents[2]->getSpeed(), 2.0f);
    redo();
    EXPECT_FLOAT_EQ(agents[2]->getSpeed(), 5.0f);

    const struct { const char* label; const char* step; float (GX::NavMeshAgent::*get)() const; } rows[] = {
        {"Radius", "Change navmesh agent radius", &GX::NavMeshAgent::getRadius},
        {"Height", "Change navmesh agent height", &GX::NavMeshAgent::getHeight},
        {"Rotation speed", "Change navmesh agent rotation speed", &GX::NavMeshAgent::getRotationSpeed},
        {"Acceleration", "Change navmesh agent acceleration", &GX::NavMeshAgent::getAcceleration},
    };
    // Reads the second agent, since the first alone would not show that the edit reached the whole
    // selection.
    for (const auto& r : rows)
    {
        typeInto(row(r.label), "1.25");
        EXPECT_EQ(undoName(), r.step);
        EXPECT_FLOAT_EQ((agents[1]->*r.get)(), 1.25f) << r.label;
    }
    // The setter raises the negative height to 0, while the undo record keeps -2 as typed.
    typeInto(row("Height"), "-2");
    EXPECT_FLOAT_EQ(agents[0]->getHeight(), 0.0f) << "the setter's guard";
    EXPECT_FLOAT_EQ(GX::Undo::records.back()->floatData[1].at(static_cast<GX::Component*>(agents[0])), -2.0f);

    GX::NavMeshAgent* reopened = saveAndReopen<GX::NavMeshAgent>("B", "NavMeshAgent");
    ASSERT_NE(reopened, nullptr);
    EXPECT_FLOAT_EQ(reopened->getSpeed(), 5.0f);
    EXPECT_FLOAT_EQ(reopened->getAcceleration(), 1.25f);
}

// All three size components differ between the obstacles, so it shows when b's Y and Z are
// overwritten by a's.
TEST_F(PhysicsInspector, OneObstacleSizeFieldWritesTheFirstObstaclesOtherComponentsToEvery)
{
    GX::NavMeshObstacle* a = withComponent<GX::NavMeshObstacle>("A");
    GX::NavMeshObstacle* b = withComponent<GX::NavMeshObstacle>("B");
    a->setSize(glm::vec3(2.0f, 3.0f, 4.0f));
    b->setSize(glm::vec3(7.0f, 8.0f, 9.0f));
    b->setOffset(glm::vec3(1.0f, 0.0f, 0.0f));
    inspect<GX::NavMeshObstacleEditor>(std::vector<GX::NavMeshObstacle*>{a, b});
    EXPECT_EQ(labels(), (std::vector<std::string>{"Size", "Offset"}));

    typeInto(row("Size"), "5", 20.0f);  // the X field
    EXPECT_EQ(undoName(), "Change navmesh obstacle size");
    // Typing 5 into X turns the first obstacle's (2, 3, 4) into (5, 3, 4). The whole vector goes
    // to both, so b's 8 and 9 are replaced too.
    EXPECT_EQ(a->getSize(), glm::vec3(5.0f, 3.0f, 4.0f));
    EXPECT_EQ(b->getSize(), glm::vec3(5.0f, 3.0f, 4.0f));
    auto* offset = row<GX::PropVector3>("Offset");
    offset->onChange(offset, glm::vec3(0.0f, 0.5f, 0.0f));
    frame();
    EXPECT_EQ(undoName(), "Change navmesh obstacle offset");
    EXPECT_EQ(b->getOffset(), glm::vec3(0.0f, 0.5f, 0.0f));
    undo();
    EXPECT_EQ(b->getOffset(), glm::vec3(1.0f, 0.0f, 0.0f));
    undo();
    EXPECT_EQ(a->getSize(), glm::vec3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(b->getSize(), glm::vec3(7.0f, 8.0f, 9.0f));
    // Redo reapplies the older of the two undone steps, the size, so the scene is saved with b at
    // (5, 3, 4).
    redo();
    EXPECT_EQ(b->getSize(), glm::vec3(5.0f, 3.0f, 4.0f));

    GX::NavMeshObstacle* reopened = saveAndReopen<GX::NavMeshObstacle>("B", "NavMeshObstacle");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->getSize(), glm::vec3(5.0f, 3.0f, 4.0f));
}

// Uses the obstacle's reference as the sign of being added again: it must stay the same while
// nothing changed and right after the edit, and differ after the following update.
TEST_F(PhysicsInspector, AnObstacleEditIsTakenIntoTheTileCacheByTheObstaclesNextUpdate)
{
    runGame();
    // The navigation manager's settings are static, so they are set explicitly before the build
    // and do not depend on what ran earlier.
    GX::NavigationManager::setScenePath("");
    GX::NavigationManager::setSettings(GX::NavMeshSettings());
    GX::NavigationManager::setWorkerCount(0);
    GX::GameObject* ground = GX::Engine::getSingleton()->createGameObject();
    ground->setName("Ground");
    auto* renderer = new GX::MeshRenderer();
    ground->addComponent(renderer);
    // A floor 20 by 20 units and half a unit thick, with its top at y = 0. It is marked as
    // navigation static before the build so that it counts as ground.
    const std::pair<glm::vec3, glm::vec3> floor(glm::vec3(-10.0f, -0.5f, -10.0f), glm::vec3(10.0f, 0.0f, 10.0f));
    renderer->setMesh(physicstest::boxesMesh("Ground", {floor}), false);
    ground->setNavigationStatic(true);
    GX::NavigationManager::buildNavMesh();
    ASSERT_NE(GX::NavigationManager::getTileCache(), nullptr);

    GX::NavMeshObstacle* obstacle = withComponent<GX::NavMeshObstacle>("Wall");
    // The obstacle gets its reference through these updates, not when the component is created. A
    // non-zero reference is needed here, or the comparisons below would mean nothing.
    for (int i = 0; i < 4; ++i)
        GX::NavigationManager::update(false);
    const std::uint32_t added = obstacle->getObstacleRef();
    ASSERT_NE(added, 0u);
    inspect<GX::NavMeshObstacleEditor>(std::vector<GX::NavMeshObstacle*>{obstacle});
    GX::NavigationManager::update(false);
    EXPECT_EQ(obstacle->getObstacleRef(), added) << "unchanged: not added again";

    typeInto(row("Size"), "3", 20.0f);
    EXPECT_EQ(obstacle->getObstacleRef(), added) << "the inspector only stores the size";
    GX::NavigationManager::update(false);
    EXPECT_NE(obstacle->getObstacleRef(), added) << "re-added with its new box";
    EXPECT_NE(obstacle->getObstacleRef(), 0u);
    glm::vec3 minimum, maximum;
    obstacle->getBounds(minimum, maximum);
    // The upper X bound must be the full typed 3, not half of it, which shows that the bounds
    // follow the edited size.
    EXPECT_FLOAT_EQ(maximum.x, 3.0f);
}
