// Scene files keep every field of the physics kinds; loaded bodies and mesh
// colliders are built.

#include "PhysicsTestSupport.h"

#include <cstdlib>
#include <unistd.h>

#include "Import/PrimitiveMeshes.h"
#include "Physics/CapsuleCollider.h"
#include "Physics/MeshCollider.h"
#include "Physics/TerrainCollider.h"
#include "Renderer/RendererKinds.h"
#include "Serialization/ComponentKinds.h"

using namespace physicstest;

namespace
{
    // Checks that the physics components survive the trip through a scene file and give working
    // bodies afterwards. The fixture registers the renderer's kinds as well, because the scenes
    // hold mesh renderers beside the physics components. Loading replaces the objects of the
    // current scene, so pointers taken before it must not be used after it, and the tests look
    // their objects up again by name. The checks go from the registry of kinds, through a full
    // save and load, to a cube falling in a loaded sample scene.
    class PhysicsSceneTests : public ProjectPhysicsTest
    {
    protected:
        void SetUp() override
        {
            ProjectPhysicsTest::SetUp();
            GX::registerRendererKinds();
        }

        static GX::GameObject* named(const std::string& name)
        {
            // The first match wins, so a name used twice would hide the later object; an unknown
            // name gives null.
            for (GX::GameObject* o : GX::Engine::getSingleton()->getGameObjects())
                if (o->getName() == name)
                    return o;
            return nullptr;
        }
    };
}

TEST_F(PhysicsSceneTests, ThePhysicsKindsAreRegisteredInTheirLoadOrder)
{
    // The names are lookup keys and must match to the letter: the class is RigidBody, but its kind
    // is "Rigidbody".
    const std::pair<const char*, int> kinds[] = {
        {"BoxCollider", GX::ComponentKinds::BoxColliderOrder},
        {"CapsuleCollider", GX::ComponentKinds::CapsuleColliderOrder},
        {"SphereCollider", GX::ComponentKinds::SphereColliderOrder},
        {"MeshCollider", GX::ComponentKinds::MeshColliderOrder},
        {"TerrainCollider", GX::ComponentKinds::TerrainColliderOrder},
        {"Rigidbody", GX::ComponentKinds::RigidBodyOrder},
        {"Vehicle", GX::ComponentKinds::VehicleOrder},
        {"FixedJoint", GX::ComponentKinds::FixedJointOrder},
        {"FreeJoint", GX::ComponentKinds::FreeJointOrder},
        {"HingeJoint", GX::ComponentKinds::HingeJointOrder},
        {"ConeTwistJoint", GX::ComponentKinds::ConeTwistJointOrder},
    };
    for (const auto& [name, order] : kinds)
    {
        // All kinds run through the same checks, so the trace tells which one failed.
        SCOPED_TRACE(name);
        const GX::ComponentKind* kind = GX::ComponentKinds::find(name);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->loadOrder, order);
        EXPECT_TRUE(kind->clone);
    }
}

TEST_F(PhysicsSceneTests, SaveAndLoadKeepEveryFieldAndBuildTheShapes)
{
    GX::GameObject* boxes = object("Boxes", glm::vec3(1.0f, 2.0f, 3.0f));
    auto* box = add<GX::BoxCollider>(boxes);
    // Three different numbers, so that swapped axes would show after loading.
    box->setSize(glm::vec3(2.0f, 3.0f, 4.0f));
    box->setOffsetPosition(glm::vec3(0.5f, 0.25f, 0.125f));
    box->setOffsetRotation(glm::angleAxis(0.5f, glm::vec3(0.0f, 1.0f, 0.0f)));
    box->setIsTrigger(true);
    auto* capsule = add<GX::CapsuleCollider>(boxes);
    capsule->setRadius(0.75f);
    capsule->setHeight(3.5f);
    capsule->setOffsetPosition(glm::vec3(-1.0f, 0.0f, 0.0f));
    capsule->setOffsetRotation(glm::angleAxis(0.25f, glm::vec3(1.0f, 0.0f, 0.0f)));
    auto* ball = add<GX::SphereCollider>(boxes);
    ball->setRadius(1.5f);
    ball->setOffsetPosition(glm::vec3(0.0f, 2.0f, 0.0f));
    ball->setIsTrigger(true);
    // A disabled collider still has to be saved with all its fields, but it must stay out of the
    // body's shape.
    ball->setEnabled(false);
    auto* body = add<GX::RigidBody>(boxes);
    body->setMass(7.0f);
    body->setFreezePositionX(true);
    body->setFreezePositionY(true);
    body->setFreezePositionZ(true);
    body->setFreezeRotationX(true);
    body->setFreezeRotationY(true);
    body->setFreezeRotationZ(true);
    body->setIsKinematic(true);
    body->setUseOwnGravity(true);
    body->setGravity(glm::vec3(1.0f, -2.0f, 3.0f));
    // Values such as 0.4 and 0.1 have no exact binary form, yet they are compared with == after
    // loading, so the file must keep enough digits to give back the same float.
    body->setFriction(0.4f);
    body->setBounciness(0.6f);
    body->setLinearDamping(0.1f);
    body->setAngularDamping(0.2f);

    GX::GameObject* model = object("Model", glm::vec3(0.0f, -3.0f, 0.0f));
    auto* renderer = add<GX::MeshRenderer>(model);
    renderer->setMesh(GX::loadPrimitiveMesh(GX::Engine::getSingleton()->builtinResourcesPath, "Primitives/Cube.fbx"),
                      false);
    // Without a mesh here, the later checks on the loaded mesh and hull would fail for a reason
    // that has nothing to do with the scene file.
    ASSERT_NE(renderer->getMesh(), nullptr);
    auto* mesh = add<GX::MeshCollider>(model);
    // The flag is set before the rebuild, so that the shape is built with it.
    mesh->setConvex(true);
    mesh->rebuildShape();
    mesh->setIsTrigger(true);
    auto* staticBody = add<GX::RigidBody>(model);
    staticBody->setIsStatic(true);

    GX::GameObject* ground = object("Ground");
    // This object gets a collider but no body, which is why three objects but only two registered
    // bodies are expected after loading.
    add<GX::TerrainCollider>(ground)->setIsTrigger(true);

    ASSERT_TRUE(GX::Scene::save(GX::Engine::getSingleton()->assetsPath, "Scenes/Physics.scene"));
    GX::Scene::load(GX::Engine::getSingleton()->assetsPath, "Scenes/Physics.scene");
    ASSERT_EQ(GX::Scene::loadedScene, "Scenes/Physics.scene");

    GX::GameObject* loaded = named("Boxes");
    ASSERT_NE(loaded, nullptr);
    // Had loading added to the old scene instead of replacing it, there would be six.
    EXPECT_EQ(GX::Engine::getSingleton()->getGameObjects().size(), 3u);
    auto* box2 = loaded->getComponent<GX::BoxCollider>("BoxCollider");
    ASSERT_NE(box2, nullptr);
    EXPECT_EQ(box2->getSize(), glm::vec3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(box2->getOffsetPosition(), glm::vec3(0.5f, 0.25f, 0.125f));
    // Only the angle is compared, not the axis; the tolerance allows for rounding in the
    // conversions.
    EXPECT_NEAR(glm::angle(box2->getOffsetRotation()), 0.5f, 1e-5f);
    EXPECT_TRUE(box2->getIsTrigger());
    auto* capsule2 = loaded->getComponent<GX::CapsuleCollider>("CapsuleCollider");
    ASSERT_NE(capsule2, nullptr);
    EXPECT_EQ(capsule2->getRadius(), 0.75f);
    EXPECT_EQ(capsule2->getHeight(), 3.5f);
    EXPECT_EQ(capsule2->getOffsetPosition(), glm::vec3(-1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(glm::angle(capsule2->getOffsetRotation()), 0.25f, 1e-5f);
    // The capsule was never made a trigger, so the flag is kept per collider and does not spread
    // from the box beside it.
    EXPECT_FALSE(capsule2->getIsTrigger());
    auto* ball2 = loaded->getComponent<GX::SphereCollider>("SphereCollider");
    ASSERT_NE(ball2, nullptr);
    EXPECT_EQ(ball2->getRadius(), 1.5f);
    EXPECT_EQ(ball2->getOffsetPosition(), glm::vec3(0.0f, 2.0f, 0.0f));
    EXPECT_TRUE(ball2->getIsTrigger());
    EXPECT_FALSE(ball2->getEnabled());
    auto* body2 = loaded->getComponent<GX::RigidBody>("Rigidbody");
    ASSERT_NE(body2, nullptr);
    EXPECT_EQ(body2->getMass(), 7.0f);
    EXPECT_TRUE(body2->getFreezePositionX() && body2->getFreezePositionY() && body2->getFreezePositionZ());
    EXPECT_TRUE(body2->getFreezeRotationX() && body2->getFreezeRotationY() && body2->getFreezeRotationZ());
    EXPECT_TRUE(body2->getIsKinematic());
    EXPECT_FALSE(body2->getIsStatic());
    EXPECT_TRUE(body2->getUseOwnGravity());
    EXPECT_EQ(body2->getGravity(), glm::vec3(1.0f, -2.0f, 3.0f));
    EXPECT_EQ(body2->getFriction(), 0.4f);
    EXPECT_EQ(body2->getBounciness(), 0.6f);
    EXPECT_EQ(body2->getLinearDamping(), 0.1f);
    EXPECT_EQ(body2->getAngularDamping(), 0.2f);
    // Built in the running game: the enabled box and capsule, kinematic, own gravity.
    ASSERT_NE(body2->getBody(), nullptr);
    // Three colliders were saved, but the sphere is disabled, which leaves two children.
    EXPECT_EQ(static_cast<btCompoundShape*>(body2->getBody()->getCollisionShape())->getNumChildShapes(), 2);
    // In Bullet 4 is no contact response and 2 is kinematic, together 6. The box's trigger flag is
    // enough for the 4 although the capsule is no trigger, and the static bit 1 must be absent.
    EXPECT_EQ(body2->getBody()->getCollisionFlags(), 4 | 2);
    // Bullet returns the acceleration here, not the force, so the mass of 7 does not enter.
    EXPECT_EQ(body2->getBody()->getGravity(), btVector3(1.0f, -2.0f, 3.0f));

    GX::GameObject* model2 = named("Model");
    ASSERT_NE(model2, nullptr);
    auto* renderer2 = model2->getComponent<GX::MeshRenderer>("MeshRenderer");
    ASSERT_NE(renderer2, nullptr);
    ASSERT_NE(renderer2->getMesh(), nullptr);
    auto* mesh2 = model2->getComponent<GX::MeshCollider>("MeshCollider");
    ASSERT_NE(mesh2, nullptr);
    EXPECT_TRUE(mesh2->getConvex());
    EXPECT_TRUE(mesh2->getIsTrigger());
    ASSERT_NE(mesh2->getCollisionShape(), nullptr);
    // The shape type shows that the convex flag took effect when the shape was built, not merely
    // that it was read back.
    EXPECT_EQ(mesh2->getCollisionShape()->getShapeType(), CONVEX_HULL_SHAPE_PROXYTYPE);
    auto* staticBody2 = model2->getComponent<GX::RigidBody>("Rigidbody");
    ASSERT_NE(staticBody2, nullptr);
    EXPECT_TRUE(staticBody2->getIsStatic());
    ASSERT_NE(staticBody2->getBody(), nullptr);
    auto* compound = static_cast<btCompoundShape*>(staticBody2->getBody()->getCollisionShape());
    ASSERT_EQ(compound->getNumChildShapes(), 1);
    // The compound refers to the collider's own shape, not to a copy, so that shape has to live as
    // long as the compound uses it.
    EXPECT_EQ(compound->getChildShape(0), mesh2->getCollisionShape());

    GX::GameObject* ground2 = named("Ground");
    ASSERT_NE(ground2, nullptr);
    auto* field = ground2->getComponent<GX::TerrainCollider>("TerrainCollider");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->getIsTrigger());

    // Every registered body is a live one of the loaded scene.
    EXPECT_EQ(GX::PhysicsManager::rigidBodies.size(), 2u);
    // No check follows: the frames step the loaded bodies, and a stale one left in the registry
    // would be touched here.
    frames(5);
}

// The committed sample in a running game: a cube given a box collider and a
// body above its ground lands on the ground and rests there, clear of the
// sample's other objects.
TEST_F(PhysicsSceneTests, ACubeGivenABodyLandsOnTheSampleGround)
{
    // With the variable unset the path starts at the working directory, so the test then has to
    // run from the source root.
    const char* source = std::getenv("NORVA_SOURCE_DIR");
    const std::filesystem::path sample = std::filesystem::path(source ? source : ".") / "Samples" / "Showcase";
    // The committed sample is its assets and settings; its library is made on its first opening.
    std::filesystem::copy(sample / "Assets", std::filesystem::path(root) / "Assets",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    GX::Scene::load(GX::Engine::getSingleton()->assetsPath, "Scenes/Showcase.scene");
    ASSERT_EQ(GX::Scene::loadedScene, "Scenes/Showcase.scene");
    // A missing ground would otherwise show only as a wrong resting height at the end.
    ASSERT_NE(named("Ground"), nullptr);

    GX::GameObject* cube = object("Dropped", glm::vec3(4.0f, 3.0f, -5.0f));
    // Half extents again: the cube is 1 wide, so its centre should rest at 0.5. From y = 3 its
    // bottom has 2.5 to fall.
    add<GX::BoxCollider>(cube)->setSize(glm::vec3(0.5f));
    add<GX::RigidBody>(cube);
    frames(240);
    // The Transform takes the pose at the start of the next frame and so lags one step behind,
    // which makes no difference for a cube at rest.
    const glm::vec3 rest = cube->getTransform()->getPosition();
    EXPECT_NEAR(rest.y, 0.5f, 0.05f) << "the cube's bottom on the ground's top (y = 0)";
    // A sideways shift would mean that the cube struck something on its way down or slid after
    // landing.
    EXPECT_NEAR(rest.x, 4.0f, 0.05f);
    EXPECT_NEAR(rest.z, -5.0f, 0.05f);
}
