// The physics hooks in front of the runtime services the window drives.

#include "PhysicsTestSupport.h"

#include "Core/RuntimeServices.h"
#include "Window/WindowDoubles.h"

using namespace physicstest;

namespace
{
    using PhysicsRuntimeTests = PhysicsTest;
}

TEST_F(PhysicsRuntimeTests, PhysicsHooksDriveTheWorldAndPassTheRestOn)
{
    WindowTest::RecordingServices behind;
    behind.requestedScene = "Next.scene";
    behind.libraryOpens = false;
    std::unique_ptr<GX::RuntimeServices> hooks = GX::makePhysicsRuntimeServices(behind);

    // The world's hooks are the physics manager's.
    GX::PhysicsManager::shutdown();
    hooks->initPhysics();
    ASSERT_NE(GX::PhysicsManager::world, nullptr);
    GX::RigidBody* ball = sphere(glm::vec3(0.0f, 5.0f, 0.0f));
    // The Transform takes the pose at the start of the next frame.
    hooks->updatePhysics(0.1f);
    hooks->updatePhysics(0.1f);
    EXPECT_LT(ball->getGameObject()->getTransform()->getPosition().y, 5.0f);
    GX::Engine::getSingleton()->clear();
    hooks->shutdownPhysics();
    EXPECT_EQ(GX::PhysicsManager::world, nullptr);

    // A loaded scene counts as loaded; otherwise the services behind answer.
    EXPECT_TRUE(hooks->isSceneLoaded());
    GX::Scene::loadedScene.clear();
    EXPECT_FALSE(hooks->isSceneLoaded());
    behind.sceneLoaded = true;
    EXPECT_TRUE(hooks->isSceneLoaded());

    hooks->initAudio();
    hooks->initManagedApi();
    EXPECT_FALSE(hooks->openLibrary());
    hooks->updateAudio();
    hooks->updateNavigation(true);
    hooks->callFunction("OnWindowResized", "int,int", {1, 2});
    hooks->destroyQueuedObjects();
    hooks->updateTemporaryDecals(0.1f);
    EXPECT_EQ(hooks->takeRequestedScene(), "Next.scene");
    hooks->loadScene("Assets/", "Next.scene");
    hooks->releaseAudio();
    hooks->clearNavigation();
    hooks->unloadAssets();
    hooks->destroyManagedObjects();
    hooks->closeLibrary();
    EXPECT_EQ(behind.calls,
              (std::vector<std::string>{"initAudio", "initManagedApi", "openLibrary", "updateAudio",
                                        "navigation runtime", "OnWindowResized(int,int) 1 2", "destroyQueuedObjects",
                                        "decals 0.100000", "loadScene Assets/Next.scene", "releaseAudio",
                                        "clearNavigation", "unloadAssets", "destroyManagedObjects", "closeLibrary"}));
    GX::PhysicsManager::init();
}

TEST_F(PhysicsRuntimeTests, InstalledOnceWithTheLayerService)
{
    GX::RuntimeServices* installed = &GX::RuntimeServices::get();
    GX::installPhysics();
    EXPECT_EQ(&GX::RuntimeServices::get(), installed);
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
