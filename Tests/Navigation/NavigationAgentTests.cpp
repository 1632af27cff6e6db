#include "NavigationTestSupport.h"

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
}

TEST_F(NavigationAgents, AnAgentMovesTwiceItsSpeedTimesTheFrameTowardItsNextCorner)
{
    GX::NavMeshAgent* a = agent(glm::vec3(-5.0f, 0.0f, 0.0f), glm::vec3(5.0f, 0.0f, 0.0f));
    ASSERT_TRUE(a->getPath().found);
    ASSERT_EQ(a->getPath().count, 2);
    glm::vec3 start = positionOf(a);
    GX::Time::deltaTime = 0.1f;
    // Outside a running game agents stay.
    GX::NavigationManager::update(false);
    EXPECT_EQ(positionOf(a), start);
    GX::NavigationManager::update(true);
    glm::vec3 moved = positionOf(a) - start;
    EXPECT_NEAR(moved.x, 0.7f, 1e-4f);
    EXPECT_NEAR(moved.z, 0.0f, 1e-4f);
    // It turns toward +x from the identity rotation by slerp factor 0.2.
    glm::vec3 forward = a->getGameObject()->getTransform()->getRotation() * glm::vec3(0, 0, 1);
    EXPECT_GT(forward.x, 0.0f);
    EXPECT_LT(forward.x, 0.5f);
}

TEST_F(NavigationAgents, AgentsWithoutACornerOrObjectStandStill)
{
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
    a->update();
    // Pass one: (1.2 - 1.0) x 0.5 x 0.7 = 0.07; pass two from the moved candidate.
    const float second = (1.2f - 1.07f) * 0.5f * 0.7f;
    EXPECT_NEAR(positionOf(a).x, -(0.07f + second), 1e-4f);
    EXPECT_EQ(positionOf(b).x, 1.0f);

    GX::NavMeshAgent* c = agent(glm::vec3(-4.0f, 0.0f, 0.0f), glm::vec3(-4.0f, 0.0f, 8.0f));
    GX::NavMeshAgent* d = agent(glm::vec3(-4.0f, 0.0f, 0.0f), glm::vec3(-4.0f, 0.0f, 8.0f));
    c->update();
    d->update();
    // Heading +z, the earlier agent first steps (d.z, 0, -d.x) x 0.01; the second
    // pass then pushes it on from 0.01 apart; the later one goes the other way.
    const float first = 0.01f, push = first * ((1.2f - first) * 0.5f / first) * 0.7f;
    EXPECT_NEAR(positionOf(c).x + 4.0f, first + push, 1e-4f);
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
    EXPECT_NEAR(mx.x - 5.0f, std::sqrt(2.0f), 1e-4f);

    // A wall across the straight line: after the cache update the path goes round.
    o->getTransform()->setRotation(glm::quat(1, 0, 0, 0));
    o->getTransform()->setPosition(glm::vec3(0.0f));
    obstacle->setSize(glm::vec3(1.0f, 1.0f, 6.0f));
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
    a->setTargetPosition(glm::vec3(3.0f, 0.0f, 3.0f));
    EXPECT_EQ(a->getPath().count, count);
    EXPECT_EQ(a->getTargetPosition(), glm::vec3(3.0f, 0.0f, 3.0f));
    EXPECT_TRUE(GX::NavigationManager::getDebugTriangles().empty());
    GX::NavigationManager::update(true);
}
