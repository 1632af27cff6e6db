/*
 * Gives navigation tests a fixture with an emptied manager, a static box floor to build on and a
 * byte view of the resulting tile cache. Manager and clock are global, so SetUp resets the one and
 * saves the other, and TearDown puts the clock back. A test typically calls ground, builds the
 * mesh and then compares tiles.
 */
#pragma once

// Navigation tests run in a scratch project with a running game (the physics
// tests' fixture) and build meshes from in-memory box meshes.

#include "PhysicsTestSupport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourTileCache.h>

#include "Core/IO.h"
#include "Core/Time.h"
#include "Navigation/NavMeshAgent.h"
#include "Navigation/NavMeshObstacle.h"
#include "Navigation/NavigationManager.h"

namespace navtest
{
    class NavigationTest : public physicstest::ProjectPhysicsTest
    {
    protected:
        void SetUp() override
        {
            ProjectPhysicsTest::SetUp();
            GX::NavigationManager::setScenePath("");
            GX::NavigationManager::setSettings(GX::NavMeshSettings());
            GX::NavigationManager::setWorkerCount(0);
            savedDelta = GX::Time::deltaTime;
            savedScale = GX::Time::timeScale;
            GX::Time::timeScale = 1.0f;
        }

        void TearDown() override
        {
            // The mesh is dropped before the base teardown, the reverse of the order in SetUp.
            GX::NavigationManager::setScenePath("");
            GX::NavigationManager::setWorkerCount(0);
            GX::Time::deltaTime = savedDelta;
            GX::Time::timeScale = savedScale;
            ProjectPhysicsTest::TearDown();
        }

        // A "Navigation static" box floor from (-half, -0.5, -half) to (half, 0, half).
        GX::GameObject* ground(float half = 10.0f, const std::string& name = "Ground")
        {
            GX::GameObject* o = object(name);
            add<GX::MeshRenderer>(o)->setMesh(
                physicstest::boxesMesh(name, {{glm::vec3(-half, -0.5f, -half), glm::vec3(half, 0.0f, half)}}), false);
            o->setNavigationStatic(true);
            return o;
        }

        // Every tile of the cache: (x, y, layer) and its bytes.
        static std::vector<std::vector<unsigned char>> tiles()
        {
            std::vector<std::vector<unsigned char>> out;
            const dtTileCache* cache = GX::NavigationManager::getTileCache();
            if (!cache)
                return out;
            // getTileCount is the cache's slot capacity, so free slots, whose header is null, are
            // skipped below.
            for (int i = 0; i < cache->getTileCount(); ++i)
            {
                const dtCompressedTile* t = cache->getTile(i);
                if (t && t->header && t->dataSize > 0)
                    out.emplace_back(t->data, t->data + t->dataSize);
            }
            // Slot order may differ between two caches, so sorting makes their lists comparable.
            // Each entry starts with the layer header, so tile positions take part in the
            // comparison.
            std::sort(out.begin(), out.end());
            return out;
        }

        float savedDelta = 0.0f;
        float savedScale = 1.0f;
    };
}
