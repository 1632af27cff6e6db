// The box, capsule and mesh collider inspectors: their rows, one step over
// every selected collider through the colliders' setters (new shapes, live
// bodies rebuilt), the offset rotation shown in degrees and kept as a
// quaternion, ray hits in a running game, a real model's mesh as hull or
// triangle mesh, undo and redo through the main window and a saved scene.

#include <gtest/gtest.h>

#include <filesystem>

#include <btBulletDynamicsCommon.h>

#include "Components/Transform.h"
#include "Import/ModelImporter.h"
#include "Inspectors/ColliderEditors.h"
#include "Math/Mathf.h"
#include "Physics/BoxCollider.h"
#include "Physics/CapsuleCollider.h"
#include "Physics/MeshCollider.h"
#include "Physics/RigidBody.h"
#include "PhysicsInspectorTestSupport.h"
#include "Renderer/MeshRenderer.h"

namespace
{
    using TestSupport::PhysicsInspector;

    // Checks collider edits at three depths: the value in the collider, the Bullet shape built
    // from it, and the compound shape of the live body that holds it. Helpers read half extents,
    // live child shapes and ray hits straight from Bullet, so a setter that stored a number
    // without rebuilding the shape would be caught. Tests that look at live bodies call runGame
    // before making their objects, then inspect, edit, undo and redo. The last test edits without
    // running the game and reads the values back from a saved scene.
    glm::vec3 halfExtents(const GX::BoxCollider* c)
    {
        // getHalfExtentsWithMargin adds back the collision margin that Bullet takes off inside the
        // box, so the result can be compared with the size that was set. The cast is unchecked:
        // the collider must hold a box shape.
        const btVector3 e = static_cast<btBoxShape*>(c->getCollisionShape())->getHalfExtentsWithMargin();
        return glm::vec3(e.x(), e.y(), e.z());
    }

    // The child shapes of the object's live compound.
    std::vector<const btCollisionShape*> liveChildren(const GX::RigidBody* body)
    {
        std::vector<const btCollisionShape*> list;
        // The cast relies on a body's shape being a compound even when it has a single collider.
        const auto* compound = static_cast<const btCompoundShape*>(body->getBody()->getCollisionShape());
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
            list.push_back(compound->getChildShape(i));
        return list;
    }

    // Where a ray straight down from y = 20 first meets the world at (x, z); NaN for no hit.
    float hitHeight(float x, float z)
    {
        const btVector3 from(x, 20.0f, z), to(x, -20.0f, z);
        btCollisionWorld::ClosestRayResultCallback hit(from, to);
        GX::PhysicsManager::world->rayTest(from, to, hit);
        // NaN fails every EXPECT_NEAR, so an unexpected miss cannot pass for a height; tests that
        // expect a miss ask std::isnan.
        return hit.hasHit() ? float(hit.m_hitPointWorld.y()) : std::nanf("");
    }

    // The same rotation (q and -q included): both turn two axes alike.
    void expectSameRotation(const glm::quat& a, const glm::quat& b)
    {
        // Where two perpendicular axes go fixes the whole rotation, since the third axis follows
        // from them. Comparing the four components would reject q against -q.
        for (const glm::vec3 axis : {glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)})
        {
            const glm::vec3 ra = a * axis, rb = b * axis;
            EXPECT_NEAR(ra.x, rb.x, 1e-5f);
            EXPECT_NEAR(ra.y, rb.y, 1e-5f);
            EXPECT_NEAR(ra.z, rb.z, 1e-5f);
        }
    }

    class ColliderInspector : public PhysicsInspector
    {
    protected:
        void setVector(const std::string& label, const glm::vec3& value)
        {
            auto* r = row<GX::PropVector3>(label);
            // A failed ASSERT returns from this helper only; the calling test carries on with its
            // next line.
            ASSERT_NE(r, nullptr) << label;
            r->onChange(r, value);
            // A frame runs after the change, so the checks that follow see the state one frame
            // later.
            frame();
        }
    };
}

TEST_F(ColliderInspector, OneSizeStepGivesThreeBoxesNewShapesAndUndoGivesEachItsOwn)
{
    runGame();
    GX::RigidBody* bodyA = withComponent<GX::RigidBody>("A");
    GX::RigidBody* bodyB = withComponent<GX::RigidBody>("B");
    GX::BoxCollider* a = on<GX::BoxCollider>(objectOf(bodyA));
    GX::BoxCollider* b = on<GX::BoxCollider>(objectOf(bodyB));
    GX::BoxCollider* loose = withComponent<GX::BoxCollider>("Loose");  // no body: stored, nothing rebuilt
    // All nine numbers differ, so a value written to the wrong box or axis, or an undo that gives
    // every box the first one's size, shows up.
    a->setSize(glm::vec3(1.0f, 2.0f, 3.0f));
    b->setSize(glm::vec3(4.0f, 5.0f, 6.0f));
    loose->setSize(glm::vec3(0.5f, 0.25f, 0.125f));
    inspect<GX::BoxColliderEditor>(std::vector<GX::BoxCollider*>{a, b, loose});
    EXPECT_EQ(current()->name, "BoxColliderEditor");
    EXPECT_EQ(labels(), (std::vector<std::string>{"Is Trigger", "Size", "Offset Position", "Offset Rotation"}));
    EXPECT_EQ(row<GX::PropVector3>("Size")->value, glm::vec3(1.0f, 2.0f, 3.0f));

    // The old pointers are kept for comparison only. They must not be dereferenced after the edit,
    // which replaces the shapes.
    const btCollisionShape* before[3] = {a->getCollisionShape(), b->getCollisionShape(), loose->getCollisionShape()};
    const std::size_t steps = GX::Undo::records.size();
    typeInto(row("Size"), "7", 20.0f);  // the X field: the first box's Y and Z go to all three
    EXPECT_EQ(GX::Undo::records.size(), steps + 1);
    EXPECT_EQ(undoName(), "Change box collider size");
    const GX::BoxCollider* boxes[3] = {a, b, loose};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        // The row sends a whole vector, so the second box goes from (4, 5, 6) to (7, 2, 3) and not
        // to (7, 5, 6).
        EXPECT_EQ(boxes[i]->getSize(), glm::vec3(7.0f, 2.0f, 3.0f));
        EXPECT_NE(boxes[i]->getCollisionShape(), before[i]) << "a new shape";
        EXPECT_EQ(halfExtents(boxes[i]), glm::vec3(7.0f, 2.0f, 3.0f)) << "the size as half extents";
    }
    // The child must be the very shape the collider now holds. A body that was not rebuilt would
    // still list the former one.
    EXPECT_EQ(liveChildren(bodyA), std::vector<const btCollisionShape*>{a->getCollisionShape()}) << "rebuilt";
    EXPECT_EQ(liveChildren(bodyB), std::vector<const btCollisionShape*>{b->getCollisionShape()});
    EXPECT_EQ(GX::RigidBody::of(loose->getGameObject()), nullptr);

    undo();
    EXPECT_EQ(a->getSize(), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(b->getSize(), glm::vec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(loose->getSize(), glm::vec3(0.5f, 0.25f, 0.125f));
    EXPECT_EQ(halfExtents(b), glm::vec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(halfExtents(loose), glm::vec3(0.5f, 0.25f, 0.125f));
    EXPECT_EQ(liveChildren(bodyB), std::vector<const btCollisionShape*>{b->getCollisionShape()});
    redo();
    EXPECT_EQ(halfExtents(b), glm::vec3(7.0f, 2.0f, 3.0f));

    // A negative entry: 0 in the collider, the entry in the record.
    typeInto(row("Size"), "-2", 20.0f);
    EXPECT_EQ(a->getSize(), glm::vec3(0.0f, 2.0f, 3.0f));
    EXPECT_EQ(halfExtents(a), glm::vec3(0.0f, 2.0f, 3.0f));
    // Index 1 holds the values after the edit, keyed by Component pointer, hence the cast. The
    // record keeps -2 while the collider stores 0.
    EXPECT_EQ(GX::Undo::records.back()->vec3Data[1].at(static_cast<GX::Component*>(b)), glm::vec3(-2.0f, 2.0f, 3.0f));
    // Only the negative entry is taken back, so the box returns to the redone (7, 2, 3), not to
    // its first size.
    undo();
    EXPECT_EQ(b->getSize(), glm::vec3(7.0f, 2.0f, 3.0f));
}

TEST_F(ColliderInspector, ARayHitFollowsTheNewAndTheUndoneBoxInPlay)
{
    runGame();
    GX::RigidBody* body = withComponent<GX::RigidBody>("Floor");
    // A static body stays where it is, so the hit heights depend on the box alone.
    body->setIsStatic(true);
    GX::BoxCollider* box = on<GX::BoxCollider>(objectOf(body));
    // A new box has half extents of 1 about the origin, so its top is at y = 1 and x = 2.5 lies
    // outside it.
    EXPECT_NEAR(hitHeight(0.0f, 0.0f), 1.0f, 1e-3f);
    EXPECT_TRUE(std::isnan(hitHeight(2.5f, 0.0f))) << "beside the unit box";
    inspect<GX::BoxColliderEditor>(std::vector<GX::BoxCollider*>{box});

    // The half extent of 3 along x now covers x = 2.5, and the top drops to y = 0.5.
    setVector("Size", glm::vec3(3.0f, 0.5f, 1.0f));
    EXPECT_NEAR(hitHeight(0.0f, 0.0f), 0.5f, 1e-3f);
    EXPECT_NEAR(hitHeight(2.5f, 0.0f), 0.5f, 1e-3f) << "the wider box";
    setVector("Offset Position", glm::vec3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(undoName(), "Change box collider position");
    // The offset lifts the centre to y = 2, and the half height of 0.5 puts the top at 2.5.
    EXPECT_NEAR(hitHeight(0.0f, 0.0f), 2.5f, 1e-3f);

    undo();
    EXPECT_NEAR(hitHeight(0.0f, 0.0f), 0.5f, 1e-3f);
    // The first undo took back the offset; this one takes back the size, so the ray at x = 2.5
    // misses again.
    undo();
    EXPECT_NEAR(hitHeight(0.0f, 0.0f), 1.0f, 1e-3f);
    EXPECT_TRUE(std::isnan(hitHeight(2.5f, 0.0f)));
    redo();
    EXPECT_NEAR(hitHeight(2.5f, 0.0f), 0.5f, 1e-3f);
}

TEST_F(ColliderInspector, OffsetRotationShowsDegreesFrom0To360AndRecordsQuaternions)
{
    runGame();
    GX::RigidBody* body = withComponent<GX::RigidBody>("Body");
    body->setIsStatic(true);  // the compound's children placed at their offsets, not about a centre of mass
    GX::BoxCollider* box = on<GX::BoxCollider>(objectOf(body));
    GX::CapsuleCollider* capsule = on<GX::CapsuleCollider>(objectOf(body));
    // The angles go in as z, y, x, the reverse of the row's order: the -90 passed last is a turn
    // about x and appears in the row's X field.
    const glm::quat minus90 = GX::eulerToQuaternion(0.0f, 0.0f, -90.0f);
    box->setOffsetRotation(minus90);
    // The quaternion is read back from the box because the record is compared with it exactly
    // further down, without a tolerance.
    const glm::quat stored = box->getOffsetRotation();

    inspect<GX::BoxColliderEditor>(std::vector<GX::BoxCollider*>{box});
    const glm::vec3 shown = row<GX::PropVector3>("Offset Rotation")->value;
    // The row shows angles from 0 to 360, so -90 appears as 270.
    EXPECT_NEAR(shown.x, 270.0f, 1e-3f);
    EXPECT_NEAR(shown.y, 0.0f, 1e-3f);
    EXPECT_NEAR(shown.z, 0.0f, 1e-3f);

    setVector("Offset Rotation", glm::vec3(270.0f, 0.0f, 0.0f));
    EXPECT_EQ(undoName(), "Change box collider rotation");
    // 270 and -90 degrees are the same turn, but their half angles of 135 and -45 degrees give
    // quaternions of opposite sign, so the comparison is made by rotated axes.
    expectSameRotation(box->getOffsetRotation(), minus90);
    const GX::UndoData& step = *GX::Undo::records.back();
    // The step holds two maps, the first with the quaternions before the edit and the second with
    // those after it.
    ASSERT_EQ(step.quatData.size(), 2u);
    EXPECT_EQ(step.quatData[0].at(static_cast<GX::Component*>(box)), stored) << "the quaternion as it was";
    EXPECT_EQ(step.quatData[1].at(static_cast<GX::Component*>(box)), GX::eulerToQuaternion(0.0f, 0.0f, 270.0f));

    setVector("Offset Rotation", glm::vec3(10.0f, 20.0f, 30.0f));
    const glm::quat turned = box->getOffsetRotation();
    // The row's (10, 20, 30) is x, y, z and becomes eulerToQuaternion(30, 20, 10). Three different
    // angles reveal any swap of axes.
    expectSameRotation(turned, GX::eulerToQuaternion(30.0f, 20.0f, 10.0f));
    undo();
    EXPECT_NEAR(row<GX::PropVector3>("Offset Rotation")->value.x, 270.0f, 1e-3f) << "shown from the quaternion";
    redo();
    // Exact equality is meant here: going through degrees and back could change the last digits.
    EXPECT_EQ(box->getOffsetRotation(), turned) << "redo stores the recorded quaternion";

    // The capsule's row takes -90 as the same rotation; the live body is rebuilt with it.
    inspect<GX::CapsuleColliderEditor>(std::vector<GX::CapsuleCollider*>{capsule});
    setVector("Offset Rotation", glm::vec3(-90.0f, 0.0f, 0.0f));
    EXPECT_EQ(undoName(), "Change capsule collider rotation");
    expectSameRotation(capsule->getOffsetRotation(), minus90);
    const auto* compound = static_cast<const btCompoundShape*>(body->getBody()->getCollisionShape());
    ASSERT_EQ(compound->getNumChildShapes(), 2);
    // The box and the capsule share this body, and the order of the children is not assumed. The
    // assertion below confirms the child when the first one did not match.
    const int child = compound->getChildShape(0) == capsule->getCollisionShape() ? 0 : 1;
    ASSERT_EQ(compound->getChildShape(child), capsule->getCollisionShape());
    const btQuaternion placed = compound->getChildTransform(child).getRotation();
    // glm's constructor takes w first, so the components are passed by name rather than in
    // Bullet's x, y, z, w storage order.
    expectSameRotation(glm::quat(float(placed.w()), float(placed.x()), float(placed.y()), float(placed.z())), minus90);
    undo();
    EXPECT_EQ(capsule->getOffsetRotation(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(ColliderInspector, CapsuleRadiusAndHeightEachBuildACapsuleKeepingTheOther)
{
    runGame();
    GX::RigidBody* body = withComponent<GX::RigidBody>("Pill");
    GX::CapsuleCollider* a = on<GX::CapsuleCollider>(objectOf(body));
    GX::CapsuleCollider* b = withComponent<GX::CapsuleCollider>("Loose");
    // The second capsule differs from the first in both radius and height, so an edit of one that
    // also copied the other would show.
    b->setRadius(0.25f);
    b->setHeight(4.0f);
    inspect<GX::CapsuleColliderEditor>(std::vector<GX::CapsuleCollider*>{a, b});
    EXPECT_EQ(current()->name, "CapsuleColliderEditor");
    EXPECT_EQ(labels(),
              (std::vector<std::string>{"Is Trigger", "Radius", "Height", "Offset Position", "Offset Rotation"}));
    EXPECT_FLOAT_EQ(row<GX::PropFloat>("Height")->value, 2.0f);

    // Bullet's half height covers the cylinder between the caps and not the caps themselves, so
    // doubling it gives the collider's height: 2 for the first capsule, whatever its radius.
    auto shapeOf = [](const GX::CapsuleCollider* c) { return static_cast<btCapsuleShape*>(c->getCollisionShape()); };
    // The edit gives a new radius only, so the rebuilt shape has to take each capsule's own
    // height, 2 and 4.
    typeInto(row("Radius"), "0.75");
    EXPECT_EQ(undoName(), "Change capsule collider radius");
    EXPECT_FLOAT_EQ(shapeOf(a)->getRadius(), 0.75f);
    EXPECT_FLOAT_EQ(shapeOf(a)->getHalfHeight() * 2.0f, 2.0f) << "height 2 kept";
    EXPECT_FLOAT_EQ(shapeOf(b)->getRadius(), 0.75f);
    EXPECT_FLOAT_EQ(shapeOf(b)->getHalfHeight() * 2.0f, 4.0f) << "each keeps its own height";
    EXPECT_EQ(liveChildren(body), std::vector<const btCollisionShape*>{a->getCollisionShape()});

    typeInto(row("Height"), "3");
    EXPECT_EQ(undoName(), "Change capsule collider height");
    EXPECT_FLOAT_EQ(shapeOf(b)->getHalfHeight() * 2.0f, 3.0f);
    EXPECT_FLOAT_EQ(shapeOf(b)->getRadius(), 0.75f);

    // Undo runs backwards: the height step goes first and returns 4 to the second capsule, and the
    // next undo returns the radii 0.5 and 0.25.
    undo();
    EXPECT_FLOAT_EQ(b->getHeight(), 4.0f);
    EXPECT_FLOAT_EQ(shapeOf(b)->getHalfHeight() * 2.0f, 4.0f);
    undo();
    EXPECT_FLOAT_EQ(a->getRadius(), 0.5f);
    EXPECT_FLOAT_EQ(b->getRadius(), 0.25f);
    EXPECT_FLOAT_EQ(shapeOf(b)->getRadius(), 0.25f);
    EXPECT_EQ(liveChildren(body), std::vector<const btCollisionShape*>{a->getCollisionShape()});
    // After undo the row shows the first capsule's radius, not the second's 0.25.
    EXPECT_FLOAT_EQ(row<GX::PropFloat>("Radius")->value, 0.5f);

    clickBool("Is Trigger");
    EXPECT_EQ(undoName(), "Change capsule collider is trigger");
    EXPECT_TRUE(b->getIsTrigger());
    // The flag is set on the collider, and the body reports it after the edit, so the change has
    // to reach the live body as well.
    EXPECT_TRUE(body->getIsTrigger()) << "rebuilt with the trigger";
    undo();
    EXPECT_FALSE(body->getIsTrigger());
}

TEST_F(ColliderInspector, ConvexGivesARealModelAHullAndOffATriangleMeshAndWithoutARendererNoShape)
{
    const std::string source = "/usr/share/assimp/models/OBJ/WusonOBJ.obj";
    if (!std::filesystem::exists(source))
        GTEST_SKIP() << source << " is not installed (assimp-testmodels)";
    // The model is copied into the project's assets because it is then imported by its name
    // relative to that folder.
    std::filesystem::copy_file(source, assets + "WusonOBJ.obj");
    runGame();
    GX::GameObject* model = GX::instantiateModel(GX::Engine::getSingleton()->assetsPath, "WusonOBJ.obj");
    ASSERT_NE(model, nullptr);
    GX::GameObject* meshObject = nullptr;
    // The loop does not stop at the first match, so with several meshes in the model the last
    // object that has one is used.
    for (GX::Transform* t : GX::Transform::getAllChildren(model->getTransform()))
        if (auto* r = t->getGameObject()->getComponent<GX::MeshRenderer>("MeshRenderer"); r && r->getMesh())
            meshObject = t->getGameObject();
    ASSERT_NE(meshObject, nullptr);
    GX::MeshCollider* withMesh = on<GX::MeshCollider>(meshObject);
    GX::RigidBody* body = on<GX::RigidBody>(meshObject);
    // Bullet's triangle meshes are meant for bodies that do not move, so the body is made static.
    body->setIsStatic(true);
    GX::RigidBody* bare = withComponent<GX::RigidBody>("Bare");
    // This object has a body but no renderer, so its collider has no mesh to build a shape from,
    // whatever the Convex flag says.
    GX::MeshCollider* noMesh = on<GX::MeshCollider>(objectOf(bare));
    // The shape may be null, as the collider without a mesh shows, so it is asserted before its
    // type is read.
    ASSERT_NE(withMesh->getCollisionShape(), nullptr);
    EXPECT_EQ(withMesh->getCollisionShape()->getShapeType(), TRIANGLE_MESH_SHAPE_PROXYTYPE);

    inspect<GX::MeshColliderEditor>(std::vector<GX::MeshCollider*>{withMesh, noMesh});
    EXPECT_EQ(current()->name, "MeshColliderEditor");
    EXPECT_EQ(labels(), (std::vector<std::string>{"Is Trigger", "Convex"}));

    // One click sets the flag on both colliders. Only the one with a mesh gets a hull, and the
    // other keeps the flag with a null shape.
    clickBool("Convex");
    EXPECT_EQ(undoName(), "Change mesh collider is convex");
    EXPECT_TRUE(withMesh->getConvex());
    EXPECT_TRUE(noMesh->getConvex());
    ASSERT_NE(withMesh->getCollisionShape(), nullptr);
    EXPECT_EQ(withMesh->getCollisionShape()->getShapeType(), CONVEX_HULL_SHAPE_PROXYTYPE);
    EXPECT_EQ(liveChildren(body), std::vector<const btCollisionShape*>{withMesh->getCollisionShape()});
    EXPECT_EQ(noMesh->getCollisionShape(), nullptr);
    // A collider without a shape must add no child, because a null entry in the compound would
    // break Bullet's queries.
    EXPECT_TRUE(liveChildren(bare).empty()) << "no shape, no live child";

    undo();
    EXPECT_FALSE(withMesh->getConvex());
    EXPECT_FALSE(noMesh->getConvex());
    ASSERT_NE(withMesh->getCollisionShape(), nullptr);
    // Undo has to build the triangle mesh again and put it into the live body; restoring the flag
    // alone would leave the hull in place.
    EXPECT_EQ(withMesh->getCollisionShape()->getShapeType(), TRIANGLE_MESH_SHAPE_PROXYTYPE);
    EXPECT_EQ(liveChildren(body), std::vector<const btCollisionShape*>{withMesh->getCollisionShape()});
    EXPECT_EQ(noMesh->getCollisionShape(), nullptr);
    EXPECT_TRUE(liveChildren(bare).empty());
    EXPECT_FALSE(row<GX::PropBool>("Convex")->value);
    redo();
    EXPECT_EQ(withMesh->getCollisionShape()->getShapeType(), CONVEX_HULL_SHAPE_PROXYTYPE);

    // The redo above left the collider convex, so the trigger is tried on a body that holds the
    // hull.
    clickBool("Is Trigger");
    EXPECT_EQ(undoName(), "Change mesh collider is trigger");
    EXPECT_TRUE(body->getIsTrigger());
    undo();
    EXPECT_FALSE(body->getIsTrigger());
}

TEST_F(ColliderInspector, BoxCapsuleAndMeshColliderEditsSurviveSavingAndReopening)
{
    GX::BoxCollider* box = withComponent<GX::BoxCollider>("Box");
    inspect<GX::BoxColliderEditor>(std::vector<GX::BoxCollider*>{box});
    setVector("Size", glm::vec3(2.0f, 0.5f, 1.5f));
    setVector("Offset Rotation", glm::vec3(0.0f, 90.0f, 0.0f));
    // Undo and redo come before saving, so what reaches the file is the rotation that redo
    // restored.
    undo();
    redo();
    GX::CapsuleCollider* capsule = withComponent<GX::CapsuleCollider>("Capsule");
    inspect<GX::CapsuleColliderEditor>(std::vector<GX::CapsuleCollider*>{capsule});
    typeInto(row("Height"), "5");
    clickBool("Is Trigger");
    GX::MeshCollider* mesh = withComponent<GX::MeshCollider>("Mesh");
    inspect<GX::MeshColliderEditor>(std::vector<GX::MeshCollider*>{mesh});
    clickBool("Convex");

    // One save covers all three objects. The capsule and the mesh collider are then looked up by
    // name in the reopened scene.
    GX::BoxCollider* reopened = saveAndReopen<GX::BoxCollider>("Box", "BoxCollider");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->getSize(), glm::vec3(2.0f, 0.5f, 1.5f));
    // The shape is checked beside the size, since loading has to build it from the stored number.
    EXPECT_EQ(halfExtents(reopened), glm::vec3(2.0f, 0.5f, 1.5f));
    // A turn about y alone is the middle angle both in the row and in the function, so the
    // reversed order does not matter here.
    expectSameRotation(reopened->getOffsetRotation(), GX::eulerToQuaternion(0.0f, 90.0f, 0.0f));
    auto* pill = dynamic_cast<GX::CapsuleCollider*>(objectNamed("Capsule")->getComponent("CapsuleCollider"));
    ASSERT_NE(pill, nullptr);
    EXPECT_FLOAT_EQ(pill->getHeight(), 5.0f);
    EXPECT_TRUE(pill->getIsTrigger());
    auto* hull = dynamic_cast<GX::MeshCollider*>(objectNamed("Mesh")->getComponent("MeshCollider"));
    ASSERT_NE(hull, nullptr);
    EXPECT_TRUE(hull->getConvex());
}
