#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "Math/AxisAlignedBox.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtTileCache;

namespace GX
{
    class GameObject;
    class NavMeshAgent;
    class NavMeshObstacle;

    // The static geometry a navigation-mesh build rasterises: world positions,
    // triangle indices into them and the union of the inputs' world bounds.
    struct NavigationInput
    {
        std::vector<float> vertices;  // x, y, z per vertex
        std::vector<int> triangles;   // three indices per triangle
        AxisAlignedBox bounds;

        // Appends `count` positions read at `stride` bytes apart, moved by `world`
        // when given, and `indexCount` indices offset by the vertices before them.
        void append(const void* positions, size_t stride, size_t count, const std::uint32_t* indices,
                    size_t indexCount, const glm::mat4* world);
    };

    // Geometry of other subsystems (terrain, CSG) offered to the build.
    class NavigationGeometrySource
    {
    public:
        virtual ~NavigationGeometrySource() = default;
        // Called for every enabled, active "Navigation static" object after its mesh renderer.
        virtual void addObjectGeometry(GameObject* object, NavigationInput& input) {}
        // Called once after the objects (scene-wide geometry such as CSG models).
        virtual void addSceneGeometry(NavigationInput& input) {}
    };

    // The ten build settings, in the scene file's order, with their defaults.
    struct NavMeshSettings
    {
        float walkableSlopeAngle = 45.0f;  // degrees
        float walkableHeight = 0.8f;       // world units
        float walkableClimb = 1.0f;
        float walkableRadius = 0.35f;
        float maxEdgeLength = 12.0f;
        float maxSimplificationError = 1.5f;
        float minRegionArea = 1.0f;
        float mergeRegionArea = 10.0f;
        float cellSize = 0.3f;
        float cellHeight = 0.1f;
    };

    // The open scene's navigation mesh, the tile cache that carries it (so that
    // obstacles cut it at run time), the path query, the build settings and the
    // agents and obstacles. One process-wide state; main thread only.
    class NavigationManager
    {
    public:
        using Progress = std::function<void(int percent, int totalTiles, int doneTiles)>;

        static const NavMeshSettings& getSettings();
        // Stores the settings; a cell size or height that is not a positive
        // finite number is refused with a warning and nothing changes.
        static bool setSettings(const NavMeshSettings& value);

        // Gathers the static geometry, builds the tiles on worker threads, makes
        // the mesh and, with a scene path, writes the scene's ".navmesh" file.
        static void buildNavMesh(const Progress& progress = {});

        // The open scene (relative to the assets folder): loads its mesh; "" frees it.
        static void setScenePath(const std::string& path);
        static const std::string& getScenePath();
        // Frees the mesh and loads the scene's file from the assets folder or its archive.
        static void loadNavMesh();
        // Reads a ".navmesh" file; false when no mesh came of it. Damage past the
        // header ends the read (the tiles before it stay); values no build writes are
        // logged as the loading error of `name` (the file's path for messages).
        static bool loadFromFile(const std::string& path);
        static bool loadFromMemory(const unsigned char* data, size_t size, const std::string& name = "");
        // Writes the tile cache as a ".navmesh" file (atomic); false with an error logged on failure.
        static bool saveToFile(const std::string& path);

        // Frees mesh and tile cache, resets the query and the debug cache; obstacles lose their refs.
        static void clear();
        // Per frame while a mesh exists: obstacles, tile cache, then (runtime) agents.
        static void update(bool runtime);
        // End of the main loop.
        static void shutdown();

        // Three world-space vertices per detail triangle of the mesh (cached until it changes).
        static const std::vector<glm::vec3>& getDebugTriangles();

        static dtNavMesh* getNavMesh();
        static dtTileCache* getTileCache();
        // Null while there is no mesh.
        static dtNavMeshQuery* getQuery();

        static std::vector<NavMeshAgent*>& getAgents();
        static std::vector<NavMeshObstacle*>& getObstacles();

        static void addGeometrySource(NavigationGeometrySource* source);
        static void removeGeometrySource(NavigationGeometrySource* source);
        // The build's input as the scene has it now.
        static NavigationInput gatherInput();

        // "Scenes/Level1.scene" -> "Scenes/Level1/Level1.navmesh".
        static std::string navMeshPathFor(const std::string& scenePath);
        // Tiles along one side of `extent` world units.
        static int tilesAcross(float extent, float cellSize);
        // Column ranges [first, end) of one row's jobs.
        static std::vector<std::pair<int, int>> partitionRow(int tilesAcross, int workers);
        // Bits of a tile index for tw x th tiles (at most 14).
        static int tileBits(int tilesAcross, int tilesDeep);
        // Worker threads per row: one more than there are processors; tests may fix it (0 restores).
        static int getWorkerCount();
        static void setWorkerCount(int count);
    };

    // The scene kinds "NavMeshAgent" and "NavMeshObstacle", and the manager
    // behind the scene's navigation seam. Once per process.
    void installNavigation();
}
