/*
 * Checks that a model's geometry becomes one static Bullet body while the game runs, and none
 * otherwise. The runtime flag is read during the rebuild, so the tests set it before calling the
 * manager. The physics world must exist before a body is made, and the last test covers the case
 * where the world goes away before the geometry does.
 */
#include "CSGSupport.h"

#include <btBulletDynamicsCommon.h>

#include "Core/RuntimeServices.h"
#include "Physics/PhysicsManager.h"
#include "Physics/RigidBody.h"
#include "Physics/SphereCollider.h"

using csgtest::CSGTest;
using GX::CSGGeometry;

namespace
{
    class CSGCollisionTests : public CSGTest
    {
    protected:
        void SetUp() override
        {
            CSGTest::SetUp();
            GX::PhysicsManager::init();
        }

        // Bodies and objects are released while the world still exists; the world follows, and the
        // base fixture comes last, mirroring SetUp.
        void TearDown() override
        {
            manager.clear();
            engine.clear();
            GX::PhysicsManager::shutdown();
            GX::PhysicsManager::contacts.clear();
            CSGTest::TearDown();
        }

        // A 10 x 10 floor with its top at y = 0, carved with a pit.
        GX::CSGModel* floorModel()
        {
            GX::CSGModel* m = model("Floor");
            // Centre -0.5 with half extent 0.5 puts the slab between -1 and 0. The pit covers x
            // and z from 2 to 4 and cuts 0.25 deep, well away from where the ball lands.
            brush(m, "Slab", 0, glm::vec3(0, -0.5f, 0), glm::vec3(5, 0.5f, 5));
            brush(m, "Pit", 0, glm::vec3(3, 0, 3), glm::vec3(1, 0.25f, 1), true);
            return m;
        }
    };
}

TEST_F(CSGCollisionTests, OutsideTheGameThereIsNoBody)
{
    GX::CSGModel* m = floorModel();
    manager.rebuild(m, false);
    CSGGeometry* g = manager.findGeometry(m);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->collisionMesh, nullptr);
    EXPECT_EQ(g->collisionShape, nullptr);
    EXPECT_EQ(g->collisionBody, nullptr);
    EXPECT_EQ(g->motionState, nullptr);
    EXPECT_EQ(GX::PhysicsManager::world->getNumCollisionObjects(), 0);
}

TEST_F(CSGCollisionTests, WhileTheGameRunsOneStaticBodyHoldsASphere)
{
    engine.isRuntime = true;
    GX::CSGModel* m = floorModel();
    manager.rebuild(m, false);
    CSGGeometry* g = manager.findGeometry(m);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->collisionBody, nullptr);
    btRigidBody* body = g->collisionBody;
    // Bullet treats a body with an inverse mass of zero as static: contacts and gravity do not
    // move it.
    EXPECT_EQ(body->getInvMass(), 0.0f);
    EXPECT_FLOAT_EQ(body->getFriction(), 0.85f);
    EXPECT_FLOAT_EQ(body->getRestitution(), 0.25f);
    EXPECT_EQ(body->getActivationState(), DISABLE_DEACTIVATION);
    EXPECT_TRUE(body->isInWorld());
    ASSERT_NE(g->collisionShape, nullptr);
    EXPECT_STREQ(g->collisionShape->getName(), "BVHTRIANGLEMESH");
    std::size_t triangles = 0;
    for (CSGGeometry::SubMesh* s : g->subMeshes)
        triangles += s->indices.size() / 3;
    // All sub-meshes go into the one collision mesh, so a split by material does not split the
    // body.
    EXPECT_EQ(std::size_t(g->collisionMesh->getNumTriangles()), triangles);
    EXPECT_EQ(GX::PhysicsManager::world->getNumCollisionObjects(), 1);

    // A sphere of the physics world falls onto the floor and rests on it.
    GX::Scene::loadedScene = "Scenes/Test.scene";
    GX::GameObject* ball = object("Ball");
    ball->getTransform()->setPosition(glm::vec3(-2, 3, -2));
    ball->addComponent(new GX::SphereCollider());
    ball->getComponent<GX::SphereCollider>("SphereCollider")->setRadius(0.5f);
    auto* rigid = new GX::RigidBody();
    ball->addComponent(rigid);
    // Four seconds of simulated time. The ball starts at y = 3 and must settle with its centre one
    // radius, 0.5, above the floor.
    for (int i = 0; i < 240; ++i)
        GX::RuntimeServices::get().updatePhysics(1.0f / 60.0f);
    const glm::vec3 rest = ball->getTransform()->getPosition();
    EXPECT_NEAR(rest.y, 0.5f, 0.05f);
    EXPECT_NEAR(rest.x, -2.0f, 0.05f);

    // A new rebuild replaces the body; clearing releases it.
    manager.rebuild(m, false);
    // A rebuild that added a body without removing the old one would give 3 here.
    EXPECT_EQ(GX::PhysicsManager::world->getNumCollisionObjects(), 2);  // the floor and the ball
    manager.clear();
    EXPECT_EQ(GX::PhysicsManager::world->getNumCollisionObjects(), 1);
}

TEST_F(CSGCollisionTests, TheWorldsShutdownReleasesTheBodyFirst)
{
    engine.isRuntime = true;
    GX::CSGModel* m = floorModel();
    manager.rebuild(m, false);
    CSGGeometry* g = manager.findGeometry(m);
    ASSERT_NE(g->collisionBody, nullptr);
    GX::PhysicsManager::shutdown();
    // The shutdown resets the geometry's pointer, so the two clears that follow find no body to
    // release a second time.
    EXPECT_EQ(g->collisionBody, nullptr);
    g->clear();  // nothing left to release
    g->clear();
    // TearDown shuts the world down again, so it needs one to be there.
    GX::PhysicsManager::init();
}
