/*
 * Tests how navigation agents find paths, walk, turn, keep apart and stop, and how obstacles cut
 * the mesh under them. Two fixtures build a mesh before each test: an open floor, and a floor with
 * a block that forces paths round a corner. Tests place objects, set a target, which computes the
 * path at once, then set the frame time and step NavigationManager::update or a single agent's
 * update. The manager, the engine and the frame time are global state, so a test sets the time
 * before it steps and clears the engine between rounds.
 */
#include "NavigationTestSupport.h"

#include <recastnavigation/DetourNavMeshQuery.h>

using namespace navtest;

namespace
{
    class NavigationAgents : public NavigationTest
    {
    protected:
        void SetUp() override
        {
            NavigationTest::SetUp();
            ground(10.0f);
            GX::NavigationManager::buildNavMesh();
            // A fatal failure during set-up keeps the test body from running, so the tests can
            // rely on a built mesh.
            ASSERT_NE(GX::NavigationManager::getNavMesh(), nullptr);
        }

        GX::NavMeshAgent* agent(glm::vec3 at, glm::vec3 target)
        {
            GX::GameObject* o = object("Agent", at);
            auto* a = add<GX::NavMeshAgent>(o);
            a->setTargetPosition(target);
            return a;
        }

        static glm::vec3 positionOf(GX::Component* c) { return c->getGameObject()->getTransform()->getPosition(); }
    };

    // A floor with a block standing across the straight line from -x to +x, so paths turn corners.
    class NavigationAgentsAroundABlock : public NavigationTest
    {
    protected:
        // The block spans x -1 to 1 and z -10 to 3, which leaves only the strip from z = 3 to 10
        // open. A line from x = -5 to 5 at z = -2 is therefore blocked, while one at z = 6 is not.
        void SetUp() override
        {
            NavigationTest::SetUp();
            GX::GameObject* o = object("Ground");
            add<GX::MeshRenderer>(o)->setMesh(
                physicstest::boxesMesh("Ground", {{glm::vec3(-10.0f, -0.5f, -10.0f), glm::vec3(10.0f, 0.0f, 10.0f)},
                                                  {glm::vec3(-1.0f, 0.0f, -10.0f), glm::vec3(1.0f, 3.0f, 3.0f)}}),
                false);
            o->setNavigationStatic(true);
            GX::NavigationManager::buildNavMesh();
            ASSERT_NE(GX::NavigationManager::getQuery(), nullptr);
        }

        // The height of the mesh's surface under a point (NaN off the mesh).
        static float surfaceUnder(glm::vec3 at)
        {
            dtQueryFilter filter;
            // Half-extents of the search box: half a unit sideways but four up and down, so a
            // point well above or below the surface still finds its polygon.
            const float extents[3] = {0.5f, 4.0f, 0.5f};
            dtPolyRef ref = 0;
            float nearest[3];
            dtNavMeshQuery* query = GX::NavigationManager::getQuery();
            // Detour can report success and still leave the reference 0 when no polygon lies in
            // the box, so both are checked.
            if (dtStatusFailed(query->findNearestPoly(&at.x, extents, &filter, &ref, nearest)) || !ref)
                return std::numeric_limits<float>::quiet_NaN();
            float height = 0.0f;
            // getPolyHeight fails when the point is beside the polygon; the nearest point's height
            // then stands in.
            if (dtStatusFailed(query->getPolyHeight(ref, &at.x, &height)))
                return nearest[1];
            return height;
        }

        // Runs `seconds` of frames at `fps`, calling `each` after every frame.
        static void run(float fps, float seconds, const std::function<void()>& each)
        {
            GX::Time::deltaTime = 1.0f / fps;
            // Rounded to whole frames: 12 seconds at 4 frames a second are 48 updates of 0.25 s.
            const int frames = int(std::lround(seconds * fps));
            for (int i = 0; i < frames; ++i)
            {
                GX::NavigationManager::update(true);
                each();
            }
        }
    };
}

TEST_F(NavigationAgents, AnAgentMovesTwiceItsSpeedTimesTheFrameTowardItsNextCorner)
{
    GX::NavMeshAgent* a = agent(glm::vec3(-5.0f, 0.0f, 0.0f), glm::vec3(5.0f, 0.0f, 0.0f));
    ASSERT_TRUE(a->getPath().found);
    // Two points, start and end: nothing stands in the way, so there are no corners between.
    ASSERT_EQ(a->getPath().count, 2);
    glm::vec3 start = positionOf(a);
    GX::Time::deltaTime = 0.1f;
    // Outside a running game agents stay.
    GX::NavigationManager::update(false);
    EXPECT_EQ(positionOf(a), start);
    GX::NavigationManager::update(true);
    glm::vec3 moved = positionOf(a) - start;
    // 0.7 in 0.1 s is 7 units a second, twice a speed of 3.5.
    EXPECT_NEAR(moved.x, 0.7f, 1e-4f);
    EXPECT_NEAR(moved.z, 0.0f, 1e-4f);
    // It turns toward +x from the identity rotation by slerp factor 0.2.
    glm::vec3 forward = a->getGameObject()->getTransform()->getRotation() * glm::vec3(0, 0, 1);
    EXPECT_GT(forward.x, 0.0f);
    // A fifth of the 90° turn is 18°, and sin 18° is about 0.31, so the agent has begun to turn
    // but is far from facing +x.
    EXPECT_LT(forward.x, 0.5f);
}

TEST_F(NavigationAgents, AgentsWithoutACornerOrObjectStandStill)
{
    // This agent is never attached to an object, so the test owns it and deletes it itself.
    GX::NavMeshAgent* loose = new GX::NavMeshAgent();
    GX::NavMeshAgent* onPoint = agent(glm::vec3(1.0f, 0.0f, 1.0f), glm::vec3(1.0f, 0.0f, 1.0f));
    glm::vec3 start = positionOf(onPoint);
    GX::Time::deltaTime = 0.1f;
    GX::NavigationManager::update(true);
    EXPECT_EQ(positionOf(onPoint), start);
    delete loose;
}

TEST_F(NavigationAgents, CloseAgentsPushApartAndTwoOnOneSpotPartSideways)
{
    GX::Time::deltaTime = 0.0f;  // no travel: only separation moves them
    GX::NavMeshAgent* a = agent(glm::vec3(0.0f, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, 8.0f));
    GX::NavMeshAgent* b = agent(glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(1.0f, 0.0f, 8.0f));
    // Only a is updated, so b must stay exactly at 1.0 and the whole gap opens on a's side.
    a->update();
    // Pass one: (1.2 - 1.0) x 0.5 x 0.7 = 0.07; pass two from the moved candidate.
    const float second = (1.2f - 1.07f) * 0.5f * 0.7f;
    EXPECT_NEAR(positionOf(a).x, -(0.07f + second), 1e-4f);
    EXPECT_EQ(positionOf(b).x, 1.0f);

    // Four units from the first pair and so outside the 1.2 separation distance: a and b do not
    // disturb this case.
    GX::NavMeshAgent* c = agent(glm::vec3(-4.0f, 0.0f, 0.0f), glm::vec3(-4.0f, 0.0f, 8.0f));
    GX::NavMeshAgent* d = agent(glm::vec3(-4.0f, 0.0f, 0.0f), glm::vec3(-4.0f, 0.0f, 8.0f));
    c->update();
    d->update();
    // Heading +z, the earlier agent first steps (d.z, 0, -d.x) x 0.01; the second
    // pass then pushes it on from 0.01 apart; the later one goes the other way.
    const float first = 0.01f, push = first * ((1.2f - first) * 0.5f / first) * 0.7f;
    EXPECT_NEAR(positionOf(c).x + 4.0f, first + push, 1e-4f);
    // Only the side is checked, because c has already moved away and d meets a different gap.
    EXPECT_LT(positionOf(d).x + 4.0f, 0.0f);
}

TEST_F(NavigationAgents, ObstaclesCutTheMeshFollowTheirObjectAndSurviveARebuild)
{
    GX::GameObject* o = object("Wall", glm::vec3(5.0f, 0.0f, 5.0f));
    auto* obstacle = add<GX::NavMeshObstacle>(o);
    glm::vec3 mn, mx;
    obstacle->getBounds(mn, mx);
    EXPECT_EQ(mn, glm::vec3(4.0f, -1.0f, 4.0f));
    EXPECT_EQ(mx, glm::vec3(6.0f, 1.0f, 6.0f));
    o->getTransform()->setRotation(glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0)));
    obstacle->getBounds(mn, mx);
    // The bounds stay axis-aligned, so a unit half-size turned by 45° reaches sqrt(2), about
    // 1.414, from the centre.
    EXPECT_NEAR(mx.x - 5.0f, std::sqrt(2.0f), 1e-4f);

    // A wall across the straight line: after the cache update the path goes round.
    o->getTransform()->setRotation(glm::quat(1, 0, 0, 0));
    o->getTransform()->setPosition(glm::vec3(0.0f));
    // The size reaches that far to either side of the centre, so the wall covers z from -6 to 6
    // and a path round it must pass beyond 6.
    obstacle->setSize(glm::vec3(1.0f, 1.0f, 6.0f));
    // The tile cache takes in obstacle changes during its updates, not at once, so the path is
    // asked for only after several. Passing false holds agents still but lets obstacles be
    // processed.
    for (int i = 0; i < 4; ++i)
        GX::NavigationManager::update(false);
    ASSERT_NE(obstacle->getObstacleRef(), 0u);
    auto path = GX::NavMeshAgent::findPath(glm::vec3(-6, 0, 0), glm::vec3(6, 0, 0));
    ASSERT_TRUE(path.found);
    EXPECT_GT(path.count, 2);
    float furthest = 0.0f;
    for (int i = 0; i < path.count; ++i)
        furthest = std::max(furthest, std::abs(path.z[size_t(i)]));
    EXPECT_GT(furthest, 6.0f);

    // Moved every frame, re-added every frame.
    std::uint32_t ref = obstacle->getObstacleRef();
    o->getTransform()->setPosition(glm::vec3(0.5f, 0.0f, 0.0f));
    GX::NavigationManager::update(false);
    // Moving takes the obstacle out and adds it again, which gives it a new reference.
    EXPECT_NE(obstacle->getObstacleRef(), ref);

    // A rebuild gives a new cache: the obstacle joins it without moving.
    GX::NavigationManager::buildNavMesh();
    EXPECT_NE(obstacle->getObstacleRef(), 0u);
    for (int i = 0; i < 4; ++i)
        GX::NavigationManager::update(false);
    path = GX::NavMeshAgent::findPath(glm::vec3(-6, 0, 0), glm::vec3(6, 0, 0));
    EXPECT_GT(path.count, 2);

    // Disabled: removed from the cache.
    obstacle->setEnabled(false);
    EXPECT_EQ(obstacle->getObstacleRef(), 0u);
}

TEST_F(NavigationAgents, AClearedMeshLeavesNoQueryBehind)
{
    GX::NavMeshAgent* a = agent(glm::vec3(-5.0f, 0.0f, 0.0f), glm::vec3(5.0f, 0.0f, 0.0f));
    int count = a->getPath().count;
    GX::NavigationManager::setScenePath("");
    EXPECT_EQ(GX::NavigationManager::getQuery(), nullptr);
    // Without a query the new target is stored but no path can be computed, so the old path stays.
    a->setTargetPosition(glm::vec3(3.0f, 0.0f, 3.0f));
    EXPECT_EQ(a->getPath().count, count);
    EXPECT_EQ(a->getTargetPosition(), glm::vec3(3.0f, 0.0f, 3.0f));
    EXPECT_TRUE(GX::NavigationManager::getDebugTriangles().empty());
    GX::NavigationManager::update(true);
}

TEST_F(NavigationAgentsAroundABlock, AnAgentWalksItsCornersAndStopsOnItsTargetAtAnyFrameRate)
{
    const glm::vec3 target(5.0f, 0.0f, -2.0f);
    // At 4 frames a second one step can cover 7 x 0.25 = 1.75 units, enough to overshoot a corner
    // or the target if steps were not limited.
    for (float fps : {60.0f, 4.0f})
    {
        SCOPED_TRACE(fps);
        const glm::vec3 start(-5.0f, 0.0f, -2.0f);
        // The agent starts at the mesh's height, not the floor's, so the lowest-point check below
        // holds from the first frame.
        GX::GameObject* o = object("Agent", glm::vec3(start.x, surfaceUnder(start), start.z));
        auto* a = add<GX::NavMeshAgent>(o);
        a->setTargetPosition(target);
        ASSERT_TRUE(a->getPath().found);
        ASSERT_GT(a->getPath().count, 2);  // round the block
        const glm::vec3 last(a->getPath().x[size_t(a->getPath().count - 1)],
                             a->getPath().y[size_t(a->getPath().count - 1)],
                             a->getPath().z[size_t(a->getPath().count - 1)]);
        // The mesh lies a cell above the floor: the target is reached on the mesh above it.
        auto across = [&](glm::vec3 p) { return glm::length(glm::vec2(p.x - target.x, p.z - target.z)); };
        // A path can be found and still end short; this makes sure that its last point really is
        // at the target.
        ASSERT_LT(across(last), 0.05f);

        float lowest = 1e9f;
        int arrivedFrames = 0;
        glm::vec3 arrivedAt(0.0f);
        bool moved = false;
        run(fps, 12.0f, [&] {
            const glm::vec3 p = o->getTransform()->getPosition();
            const float surface = surfaceUnder(p);
            // In a lambda this assertion leaves only the lambda: the frame is skipped and the run
            // goes on, with the failure recorded.
            ASSERT_FALSE(std::isnan(surface)) << p.x << " " << p.y << " " << p.z;
            lowest = std::min(lowest, p.y - surface);
            if (across(p) < 0.05f && std::abs(p.y - last.y) < 0.05f)
            {
                // The first frame at the target fixes the reference position. A later frame that
                // differs from it, or that leaves the target area, counts as movement.
                if (arrivedFrames++ == 0)
                    arrivedAt = p;
                else
                    moved = moved || p != arrivedAt;
            }
            else if (arrivedFrames > 0)
                moved = true;
        });
        EXPECT_TRUE(a->hasArrived());
        // Reached (about 15 units round the block at 7 units a second) and stayed, exactly still.
        EXPECT_GT(arrivedFrames, int(fps * 6.0f));
        EXPECT_FALSE(moved);
        EXPECT_GE(lowest, -1e-3f);
        GX::Engine::getSingleton()->clear();  // the mesh stays built
    }
}

TEST_F(NavigationAgentsAroundABlock, TwoAgentsSentToOnePointEndApartAndStill)
{
    for (float fps : {60.0f, 4.0f})
    {
        SCOPED_TRACE(fps);
        GX::GameObject* first = object("First", glm::vec3(-5.0f, 0.0f, 5.0f));
        GX::GameObject* second = object("Second", glm::vec3(-5.0f, 0.0f, 7.0f));
        auto* a = add<GX::NavMeshAgent>(first);
        auto* b = add<GX::NavMeshAgent>(second);
        a->setTargetPosition(glm::vec3(5.0f, 0.0f, 6.0f));
        b->setTargetPosition(glm::vec3(5.0f, 0.0f, 6.0f));
        run(fps, 10.0f, [] {});
        const glm::vec3 pa = first->getTransform()->getPosition(), pb = second->getTransform()->getPosition();
        run(fps, 2.0f, [] {});
        // Compared exactly after two more seconds: agents that keep nudging each other by tiny
        // amounts would fail here.
        EXPECT_EQ(first->getTransform()->getPosition(), pa);
        EXPECT_EQ(second->getTransform()->getPosition(), pb);
        // Apart by nearly their two radii, both next to the point.
        const float apart = glm::length(glm::vec2(pa.x - pb.x, pa.z - pb.z));
        // Full separation is 1.2, so a little less is accepted. Both cannot stand on the point
        // itself, hence the 1.3 limit for the distance from it.
        EXPECT_GT(apart, 1.0f);
        EXPECT_LT(glm::length(pa - glm::vec3(5.0f, 0.0f, 6.0f)), 1.3f);
        EXPECT_LT(glm::length(pb - glm::vec3(5.0f, 0.0f, 6.0f)), 1.3f);
        GX::Engine::getSingleton()->clear();
    }
}
