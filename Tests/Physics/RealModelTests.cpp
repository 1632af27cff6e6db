// Debian's Assimp test models imported through the engine's model import as
// static bodies: a convex hull (Wuson.stl) and a triangle mesh
// (AC14-FZK-Haus.ifc). A sphere dropped onto each comes to rest on it.

#include "PhysicsTestSupport.h"

#include <unistd.h>

#include "Import/ModelImporter.h"
#include "Physics/MeshCollider.h"

using namespace physicstest;

namespace
{
    struct RealModel
    {
        const char* file;  // below the test models
        bool convex;
    };

    // Joins the scratch project with the parameter, so each model runs as a test of its own in a
    // separate folder.
    class RealModelPhysics : public ProjectPhysicsTest, public ::testing::WithParamInterface<RealModel>
    {
    };
}

TEST_P(RealModelPhysics, ADroppedSphereRestsOnTheModel)
{
    const std::string source = std::string("/usr/share/assimp/models/") + GetParam().file;
    if (!std::filesystem::exists(source))
        GTEST_SKIP() << source << " is not installed (assimp-testmodels)";
    const std::string name = std::filesystem::path(source).filename().string();
    std::filesystem::copy_file(source, root + "Assets/" + name);

    GX::GameObject* model = GX::instantiateModel(GX::Engine::getSingleton()->assetsPath, name);
    ASSERT_NE(model, nullptr);

    // Every object with a mesh becomes a static body with a mesh collider.
    GX::AxisAlignedBox bounds;
    std::vector<GX::MeshCollider*> colliders;
    for (GX::Transform* t : GX::Transform::getAllChildren(model->getTransform()))
    {
        GX::GameObject* o = t->getGameObject();
        auto* renderer = o->getComponent<GX::MeshRenderer>("MeshRenderer");
        if (!renderer || !renderer->getMesh())
            continue;
        bounds.merge(renderer->getBounds(true));
        // Created by hand so that the convex flag is set before the collider is attached and the
        // body built.
        auto* collider = new GX::MeshCollider();
        collider->setConvex(GetParam().convex);
        o->addComponent(collider);
        colliders.push_back(collider);
        add<GX::RigidBody>(o)->setIsStatic(true);
    }
    // Without this the checks in the loop below would pass on a model with no meshes.
    ASSERT_FALSE(colliders.empty());
    ASSERT_TRUE(bounds.isFinite());
    for (GX::MeshCollider* collider : colliders)
    {
        ASSERT_NE(collider->getCollisionShape(), nullptr);
        EXPECT_EQ(collider->getCollisionShape()->getShapeType(),
                  GetParam().convex ? CONVEX_HULL_SHAPE_PROXYTYPE : TRIANGLE_MESH_SHAPE_PROXYTYPE);
    }

    // Drop over a spot where a ray from above meets an upward-facing surface.
    const glm::vec3 size = bounds.getMaximum() - bounds.getMinimum();
    // One hundredth of the diagonal, but at least 0.05: a diagonal of 20 gives 0.2, one of 2 gives
    // 0.05. The start height leaves three radii of air between the ball and the top of the box.
    const float radius = std::max(0.05f, glm::length(size) * 0.01f);
    const float top = bounds.getMaximum().y + 4.0f * radius;
    bool found = false;
    glm::vec3 drop(0.0f);
    // Searches outward in rings. Ring 0 is the centre; ring n has 8n + 1 rays, the last at the
    // angle of the first, and lies n * 5 % of the box size out. Ring 8 reaches 40 %, still inside
    // the half extent of 50 %.
    for (int step = 0; step <= 8 && !found; ++step)
        for (int k = 0; k <= step * 8 && !found; ++k)
        {
            // Ring 0 would divide by zero, so its angle is set directly.
            const float angle = step == 0 ? 0.0f : 6.2831853f * float(k) / float(step * 8);
            const glm::vec3 centre = bounds.getCenter();
            const glm::vec3 at(centre.x + std::cos(angle) * size.x * 0.05f * float(step), top,
                               centre.z + std::sin(angle) * size.z * 0.05f * float(step));
            const btVector3 from = GX::toBullet(at), to(at.x, bounds.getMinimum().y - 1.0f, at.z);
            btCollisionWorld::ClosestRayResultCallback hit(from, to);
            // The ball does not exist yet, so the ray cannot hit it instead of the model.
            GX::PhysicsManager::world->rayTest(from, to, hit);
            // A normal with y above 0.95 leans less than about 18 degrees from vertical; steeper
            // spots are passed over.
            if (hit.hasHit() && hit.m_hitNormalWorld.y() > 0.95f)
            {
                found = true;
                drop = at;
            }
        }
    ASSERT_TRUE(found);

    GX::RigidBody* ball = sphere(drop, radius, "Ball");
    // It slides to rest on a gentle slope instead of rolling off.
    ball->setBounciness(0.0f);
    ball->setFreezeRotationX(true);
    ball->setFreezeRotationY(true);
    ball->setFreezeRotationZ(true);
    // Ten seconds of game time for the fall, the slide and the settling.
    frames(600);
    const glm::vec3 rest = ball->getPosition();
    // Above the lowest point means the ball did not drop through; below the start height means it
    // did fall.
    EXPECT_GT(rest.y, bounds.getMinimum().y);
    EXPECT_LT(rest.y, top);
    EXPECT_LT(ball->getBody()->getLinearVelocity().length(), 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Models, RealModelPhysics,
                         ::testing::Values(RealModel{"STL/Wuson.stl", true},
                                           RealModel{"IFC/AC14-FZK-Haus.ifc", false}),
                         [](const ::testing::TestParamInfo<RealModel>& info) {
                             // The result becomes the end of the test name, so it has to differ
                             // between parameters and consist of letters, digits and underscores.
                             return info.param.convex ? std::string("ConvexHull") : std::string("TriangleMesh");
                         });
