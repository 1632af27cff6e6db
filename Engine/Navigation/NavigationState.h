#pragma once

// The navigation manager's state, shared by its sources and the agent and
// obstacle components. Pulls in the Recast headers: not for wide inclusion.

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Navigation/NavigationAdapters.h"
#include "Navigation/NavigationManager.h"

namespace GX
{
    struct NavigationState
    {
        NavigationState();
        ~NavigationState();

        // Frees query, mesh and cache and empties the debug cache; obstacles forget their refs.
        void freeMesh();
        // After a build or load made `navMesh`: a new query on it, obstacles re-added.
        void meshReady();

        dtNavMesh* navMesh = nullptr;
        dtTileCache* tileCache = nullptr;
        dtNavMeshQuery* navQuery = nullptr;
        LinearAllocator allocator;
        FastLZCompressor compressor;
        MeshProcess meshProcess;
        std::string scenePath;
        NavMeshSettings settings;
        BuildContext buildContext;
        std::vector<NavMeshAgent*> agents;
        std::vector<NavMeshObstacle*> obstacles;
        int debugTriangleCount = 0;
        std::vector<glm::vec3> debugTriangles;
        std::vector<NavigationGeometrySource*> sources;
        int workerCount = 0;
    };

    NavigationState& navigationState();
}
