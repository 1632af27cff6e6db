// The engine's navigation-mesh build against a raw single-threaded Recast and
// DetourTileCache build of the same triangles and settings.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include <fastlz/FastLZ.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourTileCache.h>
#include <recastnavigation/DetourTileCacheBuilder.h>
#include <recastnavigation/Recast.h>

#include "Application/EngineServices.h"
#include "Assets/Mesh.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Navigation/NavigationAdapters.h"
#include "Navigation/NavigationManager.h"
#include "Renderer/MeshRenderer.h"
#include "Support/ScratchProject.h"

namespace
{
    // An uneven ground of `size` units square, one vertex per unit.
    GX::Mesh* unevenGround(int size)
    {
        GX::Mesh* mesh = GX::Mesh::create("memory/", "ground" + std::to_string(size));
        auto* sub = new GX::SubMesh();
        // One more vertex than cells per side: 200 units give 201 x 201 vertices and 80000
        // triangles.
        const int n = size + 1;
        sub->vertices.resize(size_t(n * n));
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
                sub->vertices[size_t(z * n + x)].position =
                    glm::vec3(float(x), 1.5f * std::sin(x * 0.21f) * std::cos(z * 0.17f), float(z));
        for (int z = 0; z < size; ++z)
            for (int x = 0; x < size; ++x)
            {
                // The corners of one cell, a and b on the near row, c and d on the next. The order
                // a, c, b and b, c, d makes the normals point up, which Recast needs to count a
                // triangle as walkable. With 201 vertices per row the first cell gives 0, 201, 1
                // and 1, 201, 202.
                std::uint32_t a = std::uint32_t(z * n + x), b = a + 1, c = a + std::uint32_t(n), d = c + 1;
                sub->indices.insert(sub->indices.end(), {a, c, b, b, c, d});
            }
        mesh->addSubMesh(sub);
        mesh->load();
        return mesh;
    }

    struct Scene
    {
        Scene()
        {
            GX::Application::installServices();
            GX::GameObject* o = GX::Engine::getSingleton()->createGameObject();
            // The mesh build takes only static objects; without this flag its input would be
            // empty.
            o->setNavigationStatic(true);
            auto* r = new GX::MeshRenderer();
            o->addComponent(r);
            r->setMesh(unevenGround(200), false);
        }
    };

    Scene& scene()
    {
        // Built on the first call and kept for the process, so both benchmarks work on the same
        // ground and building it is never timed.
        static Scene s;
        return s;
    }

    // The polygons of a built navigation mesh's tiles (0 without one).
    int polygonsOf(const dtNavMesh* mesh)
    {
        int polygons = 0;
        // getMaxTiles is the number of slots, not of tiles in use; an empty slot has no header and
        // is passed over.
        for (int i = 0; mesh && i < mesh->getMaxTiles(); ++i)
            if (const dtMeshTile* tile = mesh->getTile(i); tile && tile->header)
                polygons += tile->header->polyCount;
        return polygons;
    }

    // Reports the polygons a build made; a build that made none is an error, not a figure.
    void reportPolygons(benchmark::State& state, int polygons)
    {
        if (polygons <= 0)
            state.SkipWithError("the build made no navigation polygons");
        else
            state.counters["polygons"] = polygons;
    }

    // Arg: worker threads per row (0: one more than the processors).
    void engineBuild(benchmark::State& state)
    {
        scene();
        GX::NavigationManager::setWorkerCount(int(state.range(0)));
        for (auto _ : state)
            GX::NavigationManager::buildNavMesh();
        // Read back from the manager instead of copied from the argument, so that a row with 0
        // shows the count actually used.
        state.counters["threads"] = GX::NavigationManager::getWorkerCount();
        reportPolygons(state, polygonsOf(GX::NavigationManager::getNavMesh()));
        // The worker count is shared state; back to automatic, so that a later user does not
        // inherit this row's value.
        GX::NavigationManager::setWorkerCount(0);
    }

    // The same tiles rasterised on one thread with the library alone.
    void rawBuild(benchmark::State& state)
    {
        scene();
        // Gathered once before the loop, so collecting the triangles is not part of the raw
        // figure.
        GX::NavigationInput input = GX::NavigationManager::gatherInput();
        const GX::NavMeshSettings s = GX::NavigationManager::getSettings();
        int polygons = 0;
        for (auto _ : state)
        {
            rcConfig c;
            std::memset(&c, 0, sizeof(c));
            c.cs = s.cellSize;
            c.ch = s.cellHeight;
            c.walkableSlopeAngle = s.walkableSlopeAngle;
            // World sizes become whole cells on the strict side: height and radius round up, climb
            // rounds down. A radius of 0.5 with cells of 0.3, for example, is 1.67 cells and
            // becomes 2.
            c.walkableHeight = int(std::ceil(s.walkableHeight / s.cellHeight));
            c.walkableClimb = int(std::floor(s.walkableClimb / s.cellHeight));
            c.walkableRadius = int(std::ceil(s.walkableRadius / s.cellSize));
            c.tileSize = 48;
            // The border lets the raster see past the tile's edge, so that erosion near the edge
            // takes neighbouring geometry into account. A radius of 2 cells gives a border of 5
            // and a raster of 48 + 10 = 58 cells a side.
            c.borderSize = c.walkableRadius + 3;
            c.width = c.height = 48 + 2 * c.borderSize;
            const glm::vec3 mn = input.bounds.getMinimum(), mx = input.bounds.getMaximum();
            const int tw = GX::NavigationManager::tilesAcross(mx.x - mn.x, c.cs);
            const int th = GX::NavigationManager::tilesAcross(mx.z - mn.z, c.cs);
            dtTileCacheParams tp;
            std::memset(&tp, 0, sizeof(tp));
            tp.orig[0] = mn.x, tp.orig[1] = mn.y, tp.orig[2] = mn.z;
            tp.cs = c.cs, tp.ch = c.ch, tp.width = 48, tp.height = 48;
            tp.walkableHeight = s.walkableHeight, tp.walkableRadius = s.walkableRadius;
            tp.walkableClimb = s.walkableClimb, tp.maxSimplificationError = s.maxSimplificationError;
            // Room for four layers per grid cell: a 14 x 14 grid gets 784 tiles.
            tp.maxTiles = tw * th * 4, tp.maxObstacles = 128;
            // The cache keeps pointers to these three helpers, so they must outlive it; it is
            // freed at the end of the same iteration, before they go out of scope.
            GX::LinearAllocator alloc(32000);
            GX::FastLZCompressor comp;
            GX::MeshProcess proc;
            dtTileCache* cache = dtAllocTileCache();
            cache->init(&tp, &alloc, &comp, &proc);
            dtNavMeshParams mp;
            std::memset(&mp, 0, sizeof(mp));
            mp.orig[0] = mn.x, mp.orig[1] = mn.y, mp.orig[2] = mn.z;
            mp.tileWidth = mp.tileHeight = c.cs * 48;
            int bits = GX::NavigationManager::tileBits(tw, th);
            // Tile and polygon numbers share 22 bits of a 32-bit reference, which leaves Detour
            // the 10 bits it demands for its salt. With 10 tile bits there are 1024 tiles of up to
            // 4096 polygons.
            mp.maxTiles = 1 << bits, mp.maxPolys = 1 << (22 - bits);
            dtNavMesh* mesh = dtAllocNavMesh();
            mesh->init(&mp);
            rcContext ctx(false);
            const int nt = int(input.triangles.size() / 3), nv = int(input.vertices.size() / 3);
            // Sized once for the whole input and reused, since no tile can hold more triangles
            // than that.
            std::vector<unsigned char> areas(static_cast<size_t>(nt));
            for (int z = 0; z < th; ++z)
                for (int x = 0; x < tw; ++x)
                {
                    // With cells of 0.3 and a border of 5, a tile is 14.4 units wide, and tile 1
                    // reads from 12.9 to 30.3 past the origin.
                    const float ext = 48 * c.cs, border = c.borderSize * c.cs;
                    float bmin[3] = {mn.x + x * ext - border, mn.y, mn.z + z * ext - border};
                    float bmax[3] = {mn.x + (x + 1) * ext + border, mx.y, mn.z + (z + 1) * ext + border};
                    // Only the triangles touching the tile, as a spatial index would give.
                    std::vector<int> tris;
                    for (int t = 0; t < nt; ++t)
                    {
                        // Index 0 is x and index 1 is z; height plays no part in choosing a tile's
                        // triangles.
                        float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
                        for (int k = 0; k < 3; ++k)
                        {
                            const float* v = &input.vertices[size_t(input.triangles[size_t(t * 3 + k)]) * 3];
                            lo[0] = std::min(lo[0], v[0]), hi[0] = std::max(hi[0], v[0]);
                            lo[1] = std::min(lo[1], v[2]), hi[1] = std::max(hi[1], v[2]);
                        }
                        if (hi[0] >= bmin[0] && lo[0] <= bmax[0] && hi[1] >= bmin[2] && lo[1] <= bmax[2])
                            tris.insert(tris.end(), &input.triangles[size_t(t * 3)], &input.triangles[size_t(t * 3)] + 3);
                    }
                    rcHeightfield* hf = rcAllocHeightfield();
                    rcCreateHeightfield(&ctx, *hf, c.width, c.height, bmin, bmax, c.cs, c.ch);
                    int n = int(tris.size() / 3);
                    // rcMarkWalkableTriangles sets the walkable ones but does not clear the rest,
                    // so marks of the previous tile would otherwise remain.
                    std::fill(areas.begin(), areas.begin() + n, 0);
                    rcMarkWalkableTriangles(&ctx, c.walkableSlopeAngle, input.vertices.data(), nv, tris.data(), n,
                                            areas.data());
                    rcRasterizeTriangles(&ctx, input.vertices.data(), nv, tris.data(), areas.data(), n, *hf,
                                         c.walkableClimb);
                    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
                    rcBuildCompactHeightfield(&ctx, c.walkableHeight, c.walkableClimb, *hf, *chf);
                    // The compact field holds its own copy of the spans, so the full one can go
                    // now.
                    rcFreeHeightField(hf);
                    // Shrinks the walkable area by the agent's radius, so a path for the agent's
                    // centre keeps its body clear of walls and edges. It must come before the
                    // layers are cut, as they copy the eroded areas.
                    rcErodeWalkableArea(&ctx, c.walkableRadius, *chf);
                    rcHeightfieldLayerSet* set = rcAllocHeightfieldLayerSet();
                    // Floors above one another are split into flat layers, each of which becomes
                    // its own tile in the cache. The border is dropped here, so layers are 48
                    // cells wide and fit the header's byte-sized fields.
                    rcBuildHeightfieldLayers(&ctx, *chf, c.borderSize, c.walkableHeight, *set);
                    for (int i = 0; i < std::min(set->nlayers, 32); ++i)
                    {
                        const rcHeightfieldLayer& l = set->layers[i];
                        dtTileCacheLayerHeader h;
                        std::memset(&h, 0, sizeof(h));
                        // The cache refuses a tile whose magic or version does not match.
                        h.magic = DT_TILECACHE_MAGIC, h.version = DT_TILECACHE_VERSION;
                        h.tx = x, h.ty = z, h.tlayer = i;
                        // Twelve bytes are the three floats of a corner.
                        std::memcpy(h.bmin, l.bmin, 12), std::memcpy(h.bmax, l.bmax, 12);
                        h.width = (unsigned char)l.width, h.height = (unsigned char)l.height;
                        h.minx = (unsigned char)l.minx, h.maxx = (unsigned char)l.maxx;
                        h.miny = (unsigned char)l.miny, h.maxy = (unsigned char)l.maxy;
                        h.hmin = (unsigned short)l.hmin, h.hmax = (unsigned short)l.hmax;
                        unsigned char* data = nullptr;
                        int size = 0;
                        // On success the layer data is newly allocated. The cache takes it over
                        // only if addTile succeeds; otherwise it still belongs to this code and is
                        // freed here.
                        if (dtStatusSucceed(dtBuildTileCacheLayer(&comp, &h, l.heights, l.areas, l.cons, &data, &size)))
                            if (dtStatusFailed(cache->addTile(data, size, DT_COMPRESSEDTILE_FREE_DATA, nullptr)))
                                dtFree(data);
                    }
                    rcFreeHeightfieldLayerSet(set);
                    rcFreeCompactHeightfield(chf);
                }
            // Up to here the cache holds only compressed layers; this pass turns them into
            // navigation-mesh tiles, after the whole grid has been added.
            for (int z = 0; z < th; ++z)
                for (int x = 0; x < tw; ++x)
                    cache->buildNavMeshTilesAt(x, z, mesh);
            // Counted before the mesh is freed; the last iteration's count is the one reported.
            polygons = polygonsOf(mesh);
            dtFreeNavMesh(mesh);
            dtFreeTileCache(cache);
        }
        reportPolygons(state, polygons);
    }
}

// Wall time is what more workers shorten, while the process CPU time adds up the work of all
// threads. The row with one worker is the closest match to the raw build.
BENCHMARK(engineBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(rawBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_MAIN();
