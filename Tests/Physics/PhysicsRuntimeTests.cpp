// The engine services drive the physics world for the window.

#include "PhysicsTestSupport.h"

#include "Core/RuntimeServices.h"

using namespace physicstest;

namespace
{
    using PhysicsRuntimeTests = PhysicsTest;
}

TEST_F(PhysicsRuntimeTests, EngineServicesStartStepAndStopTheWorld)
{
    GX::RuntimeServices& services = GX::RuntimeServices::get();
    ASSERT_EQ(&services, &GX::Application::services());

    GX::PhysicsManager::shutdown();
    services.initPhysics();
    ASSERT_NE(GX::PhysicsManager::world, nullptr);
    GX::RigidBody* ball = sphere(glm::vec3(0.0f, 5.0f, 0.0f));
    // The Transform takes the pose at the start of the next frame.
    services.updatePhysics(0.1f);
    services.updatePhysics(0.1f);
    EXPECT_LT(ball->getGameObject()->getTransform()->getPosition().y, 5.0f);
    GX::Engine::getSingleton()->clear();
    services.shutdownPhysics();
    EXPECT_EQ(GX::PhysicsManager::world, nullptr);
    GX::PhysicsManager::init();

    // The window steps physics only while a scene is open.
    EXPECT_TRUE(services.isSceneLoaded());
    GX::Scene::loadedScene.clear();
    EXPECT_FALSE(services.isSceneLoaded());
}

TEST_F(PhysicsRuntimeTests, InstallingTheServicesInstallsTheLayerService)
{
    GX::Application::installServices();
    // A layer change reaches the body through the core's physics seam.
    GX::ProjectSettings::global().setLayerCollision(0, 6, false);
    GX::ProjectSettings::global().setLayerCollision(6, 0, false);
    GX::RigidBody* a = add<GX::RigidBody>(object("A"));
    GX::GameObject* b = object("B");
    GX::RigidBody* bodyB = add<GX::RigidBody>(b);
    EXPECT_TRUE(a->getBody()->checkCollideWith(bodyB->getBody()));
    b->setLayer(6);
    EXPECT_FALSE(a->getBody()->checkCollideWith(bodyB->getBody()));
}
