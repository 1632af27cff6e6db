// Colliders: the Bullet shapes of each kind, rebuilding the body on every
// change, copies, and removing what a mesh or terrain collider reads.

#include "PhysicsTestSupport.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include "Physics/CapsuleCollider.h"
#include "Physics/MeshCollider.h"
#include "Physics/PhysicsConversions.h"
#include "Physics/TerrainCollider.h"
#include "Physics/TerrainHeights.h"

using namespace physicstest;

namespace
{
    // The terrain component as the terrain collider sees it.
    class TestTerrain : public GX::Component
    {
    public:
        std::string getComponentType() const override { return "Terrain"; }
        std::vector<float> heights;
        // Samples along one side, so heights holds size * size values row by row: 4 goes with 16
        // heights in the tests below.
        int size = 0;
        // Edge length of the whole terrain in world units. The collider divides it by size to get
        // the spacing of the samples.
        float worldSize = 0.0f;
    };

    // Answers the collider's queries from a TestTerrain. The dynamic_cast turns a null pointer or
    // a component of another type into "no terrain": null heights and zero sizes.
    class TestTerrainHeights : public GX::TerrainHeightService
    {
    public:
        const float* getHeights(GX::Component* terrain) override
        {
            auto* t = dynamic_cast<TestTerrain*>(terrain);
            // The empty case is tested apart because data() of an empty vector need not be null,
            // and the caller needs null to see that there are no heights.
            return t && !t->heights.empty() ? t->heights.data() : nullptr;
        }
        int getSize(GX::Component* terrain) override
        {
            auto* t = dynamic_cast<TestTerrain*>(terrain);
            return t ? t->size : 0;
        }
        float getWorldSize(GX::Component* terrain) override
        {
            auto* t = dynamic_cast<TestTerrain*>(terrain);
            return t ? t->worldSize : 0.0f;
        }
    };

    // Puts the test height service in place around each case. The service is a member of the
    // fixture and is registered by address, so the registration must not outlive the case.
    class ColliderTests : public PhysicsTest
    {
    protected:
        void SetUp() override
        {
            PhysicsTest::SetUp();
            GX::TerrainHeightService::set(&terrainHeights);
        }
        void TearDown() override
        {
            PhysicsTest::TearDown();
            // Reset after the base has torn down, so a terrain collider that is still alive during
            // that step can reach the service.
            GX::TerrainHeightService::set(nullptr);
        }

        // Valid only while the body's shape is a compound, since the cast is unchecked. The tests
        // call it anew after each change instead of keeping the pointer, because a rebuild may
        // replace the body and its shape.
        static btCompoundShape* compoundOf(GX::RigidBody* body)
        {
            return static_cast<btCompoundShape*>(body->getBody()->getCollisionShape());
        }

        TestTerrainHeights terrainHeights;
    };
}

// The colliders here stand alone on the stack, which shows that primitive shapes exist without an
// object or a body.
TEST_F(ColliderTests, PrimitiveShapesHaveTheirSizes)
{
    GX::BoxCollider box;
    auto* boxShape = static_cast<btBoxShape*>(box.getCollisionShape());
    // The size of a box is its half extent: setSize(2, 3, 4) makes a box of 4 by 6 by 8.
    EXPECT_EQ(boxShape->getHalfExtentsWithMargin(), btVector3(1.0f, 1.0f, 1.0f));
    box.setSize(glm::vec3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(static_cast<btBoxShape*>(box.getCollisionShape())->getHalfExtentsWithMargin(), btVector3(2, 3, 4));

    GX::CapsuleCollider capsule;
    btVector3 minimum, maximum;
    capsule.getCollisionShape()->getAabb(btTransform::getIdentity(), minimum, maximum);
    // A height of 3 and a width of 1 fit a radius of 0.5 with 2 units between the cap centres: 2 +
    // 2 * 0.5 = 3.
    EXPECT_FLOAT_EQ(maximum.y() - minimum.y(), 3.0f);
    EXPECT_FLOAT_EQ(maximum.x() - minimum.x(), 1.0f);

    GX::SphereCollider ball;
    EXPECT_FLOAT_EQ(static_cast<btSphereShape*>(ball.getCollisionShape())->getRadius(), 1.0f);
    ball.setRadius(-2.0f);
    // A negative radius is clamped to zero, not stored and not turned positive.
    EXPECT_EQ(ball.getRadius(), 0.0f);
}

TEST_F(ColliderTests, EveryChangeRebuildsTheBody)
{
    GX::GameObject* o = object("Box", glm::vec3(0.0f, 5.0f, 0.0f));
    auto* box = add<GX::BoxCollider>(o);
    GX::RigidBody* body = add<GX::RigidBody>(o);
    frames(10);
    // Tells a new body from the old one by its velocity: the old one has been falling for ten
    // frames, a new one starts at rest. The ten frames after the reading give the body speed
    // again, so the next call can tell as well.
    auto rebuilt = [&] {
        const bool fresh = body->getBody()->getLinearVelocity().isZero();
        frames(10);
        return fresh;
    };
    box->setOffsetPosition(glm::vec3(0.0f, 0.5f, 0.0f));
    EXPECT_TRUE(rebuilt());
    EXPECT_NEAR(compoundOf(body)->getChildTransform(0).getOrigin().y(), 0.0f, 1e-5f);  // centred by the principal axes
    box->setOffsetRotation(glm::angleAxis(0.5f, glm::vec3(0.0f, 1.0f, 0.0f)));
    EXPECT_TRUE(rebuilt());
    box->setIsTrigger(true);
    EXPECT_TRUE(rebuilt());
    // 4 is Bullet's CF_NO_CONTACT_RESPONSE. The exact comparison also shows that neither the
    // static nor the kinematic flag is set.
    EXPECT_EQ(body->getBody()->getCollisionFlags(), 4);
    box->setSize(glm::vec3(0.5f));
    EXPECT_TRUE(rebuilt());
    // The new size may come with a new shape object, so the body has to hold the collider's
    // present pointer.
    EXPECT_EQ(compoundOf(body)->getChildShape(0), box->getCollisionShape());
    // A disabled collider keeps its shape; the body leaves it out.
    box->setEnabled(false);
    EXPECT_NE(box->getCollisionShape(), nullptr);
    EXPECT_EQ(compoundOf(body)->getNumChildShapes(), 0);
    // The box is still marked as a trigger, but a disabled collider does not count towards the
    // body's trigger state.
    EXPECT_FALSE(body->getIsTrigger());
    // The object's world scale scales the shape and the offset.
    box->setEnabled(true);
    o->getTransform()->setScale(glm::vec3(2.0f));
    box->setOffsetPosition(glm::vec3(1.0f, 0.0f, 0.0f));
    // The offset is changed after the scale, so the shape is brought up to date with the new scale
    // already in place.
    EXPECT_EQ(box->getCollisionShape()->getLocalScaling(), btVector3(2.0f, 2.0f, 2.0f));
}

TEST_F(ColliderTests, MeshColliderHoldsEverySubMeshAndSwapsHullAndTriangles)
{
    GX::GameObject* o = object("Model", glm::vec3(0.0f, 5.0f, 0.0f));
    auto* renderer = add<GX::MeshRenderer>(o);
    // Each pair gives the lowest and highest corner of one box, so the two sub-meshes span 0 to 1
    // and 2 to 3 on each axis.
    renderer->setMesh(boxesMesh("two", {{glm::vec3(0.0f), glm::vec3(1.0f)}, {glm::vec3(2.0f), glm::vec3(3.0f)}}),
                      false);
    auto* mesh = add<GX::MeshCollider>(o);
    GX::RigidBody* body = add<GX::RigidBody>(o);
    // Bullet's triangle mesh shape is meant for bodies that do not move, so the body is made
    // static before the triangles are tested.
    body->setIsStatic(true);

    ASSERT_NE(mesh->getCollisionShape(), nullptr);
    EXPECT_EQ(mesh->getCollisionShape()->getShapeType(), TRIANGLE_MESH_SHAPE_PROXYTYPE);
    // Two boxes of six faces with two triangles each: 2 * 6 * 2 = 24. A collider that read one
    // sub-mesh would give 12.
    EXPECT_EQ(mesh->getTriangleMesh()->getNumTriangles(), 24);
    ASSERT_EQ(compoundOf(body)->getNumChildShapes(), 1);
    EXPECT_EQ(compoundOf(body)->getChildShape(0), mesh->getCollisionShape());

    mesh->setConvex(true);
    mesh->rebuildShape();
    ASSERT_NE(mesh->getCollisionShape(), nullptr);
    EXPECT_EQ(mesh->getCollisionShape()->getShapeType(), CONVEX_HULL_SHAPE_PROXYTYPE);
    // Eight corners from each box make 16 points. Corners inside the hull, such as (1, 1, 1), are
    // kept too.
    EXPECT_EQ(static_cast<btConvexHullShape*>(mesh->getCollisionShape())->getNumPoints(), 16);
    EXPECT_EQ(mesh->getTriangleMesh(), nullptr);
    ASSERT_EQ(compoundOf(body)->getNumChildShapes(), 1);
    // The rebuild replaced the shape, so a body still holding the earlier pointer would collide
    // with a freed one.
    EXPECT_EQ(compoundOf(body)->getChildShape(0), mesh->getCollisionShape());
    btVector3 minimum, maximum;
    mesh->getCollisionShape()->getAabb(btTransform::getIdentity(), minimum, maximum);
    // The hull closes the gap between the boxes and runs from x = 0 to x = 3.
    EXPECT_NEAR(maximum.x() - minimum.x(), 3.0f, 0.2f);  // with the margins

    mesh->setConvex(false);
    mesh->rebuildShape();
    EXPECT_EQ(compoundOf(body)->getChildShape(0)->getShapeType(), TRIANGLE_MESH_SHAPE_PROXYTYPE);
    // Stepping makes the world use the swapped shape, where a leftover pointer would show.
    frames(3);
}

TEST_F(ColliderTests, RemovingWhatAMeshOrTerrainColliderReadsLeavesNoStaleShape)
{
    floor(glm::vec3(20.0f, 0.5f, 20.0f));
    // A dynamic convex mesh resting on the floor, and a static terrain.
    GX::GameObject* model = object("Model", glm::vec3(0.0f, 0.5f, 0.0f));
    add<GX::MeshRenderer>(model)->setMesh(boxesMesh("cube", {{glm::vec3(-0.5f), glm::vec3(0.5f)}}), false);
    auto* mesh = add<GX::MeshCollider>(model);
    mesh->setConvex(true);
    mesh->rebuildShape();
    GX::RigidBody* modelBody = add<GX::RigidBody>(model);

    GX::GameObject* ground = object("Ground", glm::vec3(10.0f, 2.0f, 0.0f));
    auto* terrain = add<TestTerrain>(ground);
    terrain->size = 4;
    terrain->worldSize = 8.0f;
    // A flat field of height 1 on an object at y = 2 puts the surface at y = 3, just below the
    // ball.
    terrain->heights.assign(16, 1.0f);
    auto* field = add<GX::TerrainCollider>(ground);
    GX::RigidBody* groundBody = add<GX::RigidBody>(ground);
    groundBody->setIsStatic(true);
    GX::RigidBody* ball = sphere(glm::vec3(10.0f, 3.6f, 0.0f));
    frames(10);
    ASSERT_EQ(compoundOf(modelBody)->getNumChildShapes(), 1);
    ASSERT_EQ(compoundOf(groundBody)->getNumChildShapes(), 1);

    model->removeComponent(model->getComponent("MeshRenderer"));
    mesh->rebuildShape();
    EXPECT_EQ(mesh->getCollisionShape(), nullptr);
    // The body outlives its last shape and keeps an empty compound.
    EXPECT_EQ(compoundOf(modelBody)->getNumChildShapes(), 0);

    ground->removeComponent(terrain);
    field->rebuildShape();
    EXPECT_EQ(field->getCollisionShape(), nullptr);
    EXPECT_EQ(compoundOf(groundBody)->getNumChildShapes(), 0);
    frames(30);
    // A ball lying on the field would have its centre above 3, so a lower one has passed through
    // where the surface was.
    EXPECT_LT(ball->getPosition().y, 3.0f);

    // A collider deleted under a live body, and a shape replaced from outside.
    GX::GameObject* crate = object("Crate", glm::vec3(-5.0f, 2.0f, 0.0f));
    auto* box = add<GX::BoxCollider>(crate);
    auto* second = add<GX::SphereCollider>(crate);
    GX::RigidBody* crateBody = add<GX::RigidBody>(crate);
    frames(2);
    crate->removeComponent(second);
    EXPECT_EQ(compoundOf(crateBody)->getNumChildShapes(), 1);
    // The caller frees the old shape itself. No frame may run before the replacement is set,
    // because the body's compound still points at the old shape until then.
    delete box->getCollisionShape();
    box->setCollisionShape(new btBoxShape(btVector3(0.2f, 0.2f, 0.2f)));
    EXPECT_EQ(compoundOf(crateBody)->getChildShape(0), box->getCollisionShape());
    frames(5);
}

TEST_F(ColliderTests, AMeshColliderLoadedBeforeAttachingBuildsWhenAttached)
{
    GX::GameObject* o = object("Model");
    add<GX::MeshRenderer>(o)->setMesh(boxesMesh("late", {{glm::vec3(0.0f), glm::vec3(1.0f)}}), false);
    auto* mesh = new GX::MeshCollider();
    mesh->setConvex(true);
    mesh->rebuildShape();
    // A collider without an object has no renderer to read, so the rebuild ends with no shape. The
    // convex flag stays set and decides the kind of shape built on attaching.
    EXPECT_EQ(mesh->getCollisionShape(), nullptr);
    o->addComponent(mesh);
    ASSERT_NE(mesh->getCollisionShape(), nullptr);
    EXPECT_EQ(mesh->getCollisionShape()->getShapeType(), CONVEX_HULL_SHAPE_PROXYTYPE);
}

TEST_F(ColliderTests, CopiedBoxCollidesLikeItsSource)
{
    GX::GameObject* source = object("Source", glm::vec3(0.0f, -2.0f, 0.0f));
    auto* box = add<GX::BoxCollider>(source);
    box->setSize(glm::vec3(2.0f, 2.0f, 2.0f));
    box->setOffsetPosition(glm::vec3(0.0f, 0.0f, 0.0f));
    add<GX::RigidBody>(source)->setIsStatic(true);

    GX::GameObject* copyObject = object("Copy", glm::vec3(10.0f, -2.0f, 0.0f));
    auto* copy = static_cast<GX::BoxCollider*>(box->onClone());
    copyObject->addComponent(copy);
    add<GX::RigidBody>(copyObject)->setIsStatic(true);
    EXPECT_EQ(copy->getSize(), glm::vec3(2.0f));
    // Each collider has a shape of its own, so a rebuild of one leaves the other's shape alone.
    EXPECT_NE(copy->getCollisionShape(), box->getCollisionShape());

    GX::RigidBody* a = sphere(glm::vec3(0.0f, 2.0f, 0.0f), 0.5f, "A");
    GX::RigidBody* b = sphere(glm::vec3(10.0f, 2.0f, 0.0f), 0.5f, "B");
    a->setBounciness(0.0f);
    b->setBounciness(0.0f);
    frames(180);
    // The half extent of 2 around y = -2 puts the top of the box at 0, so a sphere of radius 0.5
    // rests with its centre at 0.5.
    EXPECT_NEAR(a->getPosition().y, 0.5f, 0.05f);
    EXPECT_NEAR(a->getPosition().y, b->getPosition().y, 1e-3f);
}

TEST_F(ColliderTests, TerrainHeightFieldReversesRowsAndIsPlaced)
{
    GX::GameObject* o = object("Terrain");
    auto* terrain = add<TestTerrain>(o);
    terrain->size = 4;
    terrain->worldSize = 8.0f;
    // Each value spells its place as 10 * row + column, so 21 is row 2, column 1 and a misplaced
    // sample can be recognised.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            terrain->heights.push_back(float(10 * j + i));  // 0 .. 33
    // Added after the heights are filled, because the collider builds its shape on attaching.
    auto* field = add<GX::TerrainCollider>(o);
    ASSERT_NE(field->getCollisionShape(), nullptr);
    EXPECT_EQ(field->getCollisionShape()->getShapeType(), TERRAIN_SHAPE_PROXYTYPE);
    const std::vector<float>& heights = field->getHeights();
    ASSERT_EQ(heights.size(), 16u);
    // The columns are mirrored within each row while the rows keep their order: index 8, the start
    // of row 2, holds 23 instead of 20.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(heights[std::size_t(4 * j + i)], float(10 * j + (3 - i)));
    // Eight units over 4 samples give a spacing of 2. Heights are already in world units, so y
    // keeps a scale of 1.
    EXPECT_EQ(field->getScale(), glm::vec3(2.0f, 1.0f, 2.0f));
    // Bullet centres a height field between its lowest and highest value, so the shape is raised
    // by (0 + 33) / 2 = 16.5 to bring height 0 back to the object.
    EXPECT_EQ(field->getOffsetPosition(), glm::vec3(0.5f, 16.5f, -0.5f));
    btVector3 minimum, maximum;
    field->getCollisionShape()->getAabb(btTransform::getIdentity(), minimum, maximum);
    EXPECT_NEAR(maximum.y() - minimum.y(), 33.0f, 0.1f);

    // The copy is a fresh collider that reads its own terrain when attached.
    field->setIsTrigger(true);
    // The copy is never attached to an object, so the test owns it and has to delete it.
    std::unique_ptr<GX::Component> copy(field->onClone());
    auto* fresh = static_cast<GX::TerrainCollider*>(copy.get());
    EXPECT_FALSE(fresh->getIsTrigger());
    EXPECT_EQ(fresh->getCollisionShape(), nullptr);

    // Without a terrain there is no shape.
    GX::GameObject* bare = object("Bare");
    EXPECT_EQ(add<GX::TerrainCollider>(bare)->getCollisionShape(), nullptr);
}
