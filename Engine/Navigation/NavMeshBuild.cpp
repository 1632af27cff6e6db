// The navigation-mesh build: the scene's static geometry rasterised into
// compressed tile-cache layers, row by row with the columns of a row on
// worker threads, then the tiles of the cache built into the mesh.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include "Assets/Mesh.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Navigation/NavigationState.h"
#include "Renderer/MeshRenderer.h"

namespace GX
{
    namespace
    {
        // A tile is 48 by 48 cells. The same constant sizes the cache layers, the mesh tiles and
        // the rasterised area, so the three grids line up cell for cell.
        constexpr int tileCells = 48;
        // Upper limit on the layers kept from one tile; layers past it are dropped in
        // rasterizeTile.
        constexpr int maxLayersPerTile = 32;

        // Triangles partitioned by their centres into a bounding-rectangle tree
        // (x, z) with at most two triangles per leaf; built once per build and
        // read by every worker.
        class ChunkyTriangleTree
        {
        public:
            // Builds a flat (x, z) rectangle per triangle, then lets subdivide order them. The
            // source arrays are read only here: the tree keeps its own copy of the indices, which
            // still refer to the caller's vertex array.
            ChunkyTriangleTree(const std::vector<float>& vertices, const std::vector<int>& triangles)
            {
                const int count = int(triangles.size() / 3);
                std::vector<Item> items(static_cast<size_t>(count));
                for (int t = 0; t < count; ++t)
                {
                    Item& item = items[size_t(t)];
                    item.index = t;
                    // Inverted infinities make the first corner set both limits, so no corner
                    // needs special treatment.
                    item.min[0] = item.min[1] = INFINITY;
                    item.max[0] = item.max[1] = -INFINITY;
                    for (int c = 0; c < 3; ++c)
                    {
                        const float* v = &vertices[size_t(triangles[size_t(t * 3 + c)]) * 3];
                        item.min[0] = std::min(item.min[0], v[0]);
                        item.max[0] = std::max(item.max[0], v[0]);
                        item.min[1] = std::min(item.min[1], v[2]);
                        item.max[1] = std::max(item.max[1], v[2]);
                    }
                }
                nodes.reserve(size_t(count) + 1);
                ordered.reserve(triangles.size());
                // An empty triangle list leaves the tree without nodes, and overlapping then
                // returns nothing.
                if (count > 0)
                    subdivide(items, 0, count, triangles);
            }

            // The triangles (three indices each) of every leaf overlapping the rectangle.
            void overlapping(const float min[2], const float max[2], std::vector<int>& out) const
            {
                // The nodes lie in depth-first order, so the walk needs neither a stack nor
                // recursion. Five triangles give nodes 0 to 4, where node 2 is an inner node with
                // leaves 3 and 4 and escape 3. A rectangle that misses node 2 moves from 2 to 5
                // and the walk ends.
                size_t i = 0;
                while (i < nodes.size())
                {
                    const Node& node = nodes[i];
                    // The comparisons are strict, so rectangles that merely touch along an edge
                    // count as overlapping. The test is against the leaf's rectangle, so a
                    // returned triangle may itself lie outside the query.
                    bool overlap = !(min[0] > node.max[0] || max[0] < node.min[0] || min[1] > node.max[1]
                                     || max[1] < node.min[1]);
                    bool leaf = node.escape < 0;
                    // first and count are in triangles while ordered holds indices, hence the
                    // factor 3. Results are appended, so the caller passes an empty vector if it
                    // wants only this query's triangles.
                    if (leaf && overlap)
                        out.insert(out.end(), ordered.begin() + node.first * 3,
                                   ordered.begin() + (node.first + node.count) * 3);
                    // A leaf advances by one whether or not it matched, because its escape of -1
                    // is a marker and not a distance.
                    i = (overlap || leaf) ? i + 1 : i + size_t(node.escape);
                }
            }

        private:
            struct Item
            {
                float min[2], max[2];
                int index;
            };
            // One entry of the flattened tree. first and count mean something only in a leaf; an
            // inner node is recognised by a positive escape, which counts the node itself along
            // with its descendants.
            struct Node
            {
                float min[2], max[2];
                int first = 0, count = 0;
                int escape = -1;  // leaf: -1; inner node: nodes to skip past its subtree
            };

            // Handles items[begin, end), reordering them in place. A parent is placed before its
            // left subtree and the left before the right, which is the order the walk in
            // overlapping depends on. The range must not be empty.
            void subdivide(std::vector<Item>& items, int begin, int end, const std::vector<int>& triangles)
            {
                // The slot is reserved before the recursion and filled in afterwards by index. A
                // reference into nodes would not do, since the recursive calls push to the vector
                // and may reallocate it.
                size_t at = nodes.size();
                nodes.push_back({});
                Node node;
                node.min[0] = node.min[1] = INFINITY;
                node.max[0] = node.max[1] = -INFINITY;
                for (int i = begin; i < end; ++i)
                    for (int a = 0; a < 2; ++a)
                    {
                        node.min[a] = std::min(node.min[a], items[size_t(i)].min[a]);
                        node.max[a] = std::max(node.max[a], items[size_t(i)].max[a]);
                    }
                if (end - begin <= 2)
                {
                    // Leaves copy their triangles to the end of ordered, so the triangles of a
                    // leaf are contiguous and one range copy fetches them.
                    node.first = int(ordered.size() / 3);
                    node.count = end - begin;
                    for (int i = begin; i < end; ++i)
                        for (int c = 0; c < 3; ++c)
                            ordered.push_back(triangles[size_t(items[size_t(i)].index * 3 + c)]);
                    nodes[at] = node;
                    return;
                }
                // Splitting across the longer side keeps the rectangles compact, so queries can
                // skip more of them. Equal sides split on x.
                int axis = (node.max[0] - node.min[0]) >= (node.max[1] - node.min[1]) ? 0 : 1;
                // The halves are equal by count, not by position, so the recursion ends even when
                // many triangles share one rectangle. Five items split into two and three.
                int middle = begin + (end - begin) / 2;
                // The key is the lower edge of the rectangle on the chosen axis. A full sort is
                // not needed: it is enough that nothing before middle has a larger key than
                // anything after it.
                std::nth_element(items.begin() + begin, items.begin() + middle, items.begin() + end,
                                 [axis](const Item& a, const Item& b) { return a.min[axis] < b.min[axis]; });
                subdivide(items, begin, middle, triangles);
                subdivide(items, middle, end, triangles);
                // Both subtrees are in place by now, so the growth of nodes since at is the size
                // of this subtree including its root.
                node.escape = int(nodes.size() - at);
                nodes[at] = node;
            }

            std::vector<Node> nodes;
            std::vector<int> ordered;
        };

        // What the workers share during a build. The geometry and the tree are references to
        // locals of buildNavMesh, so threads using them must be joined before it returns. Nothing
        // here is changed while they run, so no lock is needed. config holds the bounds of the
        // whole scene, not of a tile.
        struct BuildInput
        {
            const NavigationInput& geometry;
            const ChunkyTriangleTree& tree;
            rcConfig config;
        };

        using Layer = std::pair<unsigned char*, int>;

        // Rasterises tile (x, z) into at most 32 compressed layers; false when the tile yields nothing.
        bool rasterizeTile(const BuildInput& input, int x, int z, rcContext& context, dtTileCacheCompressor& compressor,
                           std::vector<Layer>& layers)
        {
            // Each tile narrows its own copy of the config, leaving the shared one untouched for
            // the other workers.
            rcConfig config = input.config;
            const float extent = float(tileCells) * config.cs;
            const float border = float(config.borderSize) * config.cs;
            // The tile is widened by the border on all four sides so that erosion and layer
            // building see the geometry of its neighbours. With a cell of 0.3 and a border of 5,
            // tile 1 spans 14.4 to 28.8 from the origin and is rasterised from 12.9 to 30.3, which
            // is 58 cells, the config's width. The y limits stay those of the scene.
            config.bmin[0] = input.config.bmin[0] + float(x) * extent - border;
            config.bmin[2] = input.config.bmin[2] + float(z) * extent - border;
            config.bmax[0] = input.config.bmin[0] + float(x + 1) * extent + border;
            config.bmax[2] = input.config.bmin[2] + float(z + 1) * extent + border;

            std::unique_ptr<rcHeightfield, void (*)(rcHeightfield*)> solid(rcAllocHeightfield(), rcFreeHeightField);
            if (!solid || !rcCreateHeightfield(&context, *solid, config.width, config.height, config.bmin, config.bmax,
                                               config.cs, config.ch))
                return false;

            std::vector<int> triangles;
            const float min[2] = {config.bmin[0], config.bmin[2]};
            const float max[2] = {config.bmax[0], config.bmax[2]};
            input.tree.overlapping(min, max, triangles);
            const int count = int(triangles.size() / 3);
            if (count > 0)
            {
                const auto& vertices = input.geometry.vertices;
                // The areas start at 0, the null area, and rcMarkWalkableTriangles raises only
                // those within the slope limit. Steep triangles are still rasterised, so they act
                // as obstructions rather than disappearing.
                std::vector<unsigned char> areas(size_t(count), 0);
                rcMarkWalkableTriangles(&context, config.walkableSlopeAngle, vertices.data(),
                                        int(vertices.size() / 3), triangles.data(), count, areas.data());
                if (!rcRasterizeTriangles(&context, vertices.data(), int(vertices.size() / 3), triangles.data(),
                                          areas.data(), count, *solid, config.walkableClimb))
                    return false;
            }

            std::unique_ptr<rcCompactHeightfield, void (*)(rcCompactHeightfield*)> compact(
                rcAllocCompactHeightfield(), rcFreeCompactHeightfield);
            if (!compact)
            {
                context.log(RC_LOG_ERROR, "buildNavigation: Out of memory 'chf'.");
                return false;
            }
            if (!rcBuildCompactHeightfield(&context, config.walkableHeight, config.walkableClimb, *solid, *compact))
            {
                context.log(RC_LOG_ERROR, "buildNavigation: Could not build compact data.");
                return false;
            }
            // The compact field holds all that the later steps read. Releasing the heightfield
            // here lowers the peak memory, which counts when several workers are rasterising at
            // once.
            solid.reset();
            // Pulls the walkable area back from walls and ledges by the agent's radius, so a path
            // can treat the agent as a point. It has to precede layer building, which copies the
            // areas into the layers.
            if (!rcErodeWalkableArea(&context, config.walkableRadius, *compact))
            {
                context.log(RC_LOG_ERROR, "buildNavigation: Could not erode.");
                return false;
            }
            std::unique_ptr<rcHeightfieldLayerSet, void (*)(rcHeightfieldLayerSet*)> set(
                rcAllocHeightfieldLayerSet(), rcFreeHeightfieldLayerSet);
            if (!set)
            {
                context.log(RC_LOG_ERROR, "buildNavigation: Out of memory 'lset'.");
                return false;
            }
            // Splits the field into layers without overlapping floors, since a cache layer stores
            // one height per cell. The border passed here is stripped again, so the layers come
            // out at the tile's own 48 cells.
            if (!rcBuildHeightfieldLayers(&context, *compact, config.borderSize, config.walkableHeight, *set))
            {
                context.log(RC_LOG_ERROR, "buildNavigation: Could not build heighfield layers.");
                return false;
            }

            // Layers collect here first and reach the caller only when the whole tile has
            // succeeded, so a failure cannot leave half a tile in layers.
            std::vector<Layer> built;
            for (int i = 0; i < std::min(set->nlayers, maxLayersPerTile); ++i)
            {
                const rcHeightfieldLayer& layer = set->layers[i];
                dtTileCacheLayerHeader header;
                // Clearing the header also zeroes any padding bytes, so the same geometry gives
                // the same bytes in the compressed layer.
                std::memset(&header, 0, sizeof(header));
                header.magic = DT_TILECACHE_MAGIC;
                header.version = DT_TILECACHE_VERSION;
                header.tx = x;
                // Detour's second tile coordinate runs along the world z axis.
                header.ty = z;
                header.tlayer = i;
                std::memcpy(header.bmin, layer.bmin, sizeof(header.bmin));
                std::memcpy(header.bmax, layer.bmax, sizeof(header.bmax));
                // The narrowing keeps the value because a layer without its border is 48 cells
                // wide.
                header.width = static_cast<unsigned char>(layer.width);
                header.height = static_cast<unsigned char>(layer.height);
                header.minx = static_cast<unsigned char>(layer.minx);
                header.maxx = static_cast<unsigned char>(layer.maxx);
                header.miny = static_cast<unsigned char>(layer.miny);
                header.maxy = static_cast<unsigned char>(layer.maxy);
                header.hmin = static_cast<unsigned short>(layer.hmin);
                header.hmax = static_cast<unsigned short>(layer.hmax);
                unsigned char* data = nullptr;
                int size = 0;
                // On success data is a new dtAlloc block that holds the header and the compressed
                // grids. It belongs to this function until it is handed on, and does not depend on
                // set, which is freed on return.
                if (dtStatusFailed(dtBuildTileCacheLayer(&compressor, &header, layer.heights, layer.areas, layer.cons,
                                                         &data, &size)))
                {
                    // Layers finished before the failing one are raw blocks with no owner but this
                    // loop, so they must be released by hand with dtFree.
                    for (Layer& done : built)
                        dtFree(done.first);
                    return false;
                }
                built.emplace_back(data, size);
            }
            layers.insert(layers.end(), built.begin(), built.end());
            return true;
        }

        // The columns [first, end) of one row given to one worker. columns gets its full size
        // before the thread starts, so the worker fills only its own elements and the building
        // thread reads them after the join.
        struct Job
        {
            int first = 0, end = 0, row = 0;
            std::vector<std::vector<Layer>> columns;  // layers per column of the range
        };

        // Converts the settings from world units to the cell counts Recast expects, and takes the
        // bounds of the whole scene.
        rcConfig makeConfig(const NavMeshSettings& s, const AxisAlignedBox& bounds)
        {
            rcConfig c;
            std::memset(&c, 0, sizeof(c));
            c.cs = s.cellSize;
            c.ch = s.cellHeight;
            c.walkableSlopeAngle = s.walkableSlopeAngle;
            // Height and radius round up and climb rounds down, so rounding never grants the agent
            // more room or a higher step than the settings do. With a cell height of 0.25, a
            // height of 2.0 gives 8 cells and a climb of 0.9 gives 3.
            c.walkableHeight = int(std::ceil(s.walkableHeight / s.cellHeight));
            c.walkableClimb = int(std::floor(s.walkableClimb / s.cellHeight));
            c.walkableRadius = int(std::ceil(s.walkableRadius / s.cellSize));
            c.maxEdgeLen = int(s.maxEdgeLength / s.cellSize);
            c.maxSimplificationError = s.maxSimplificationError;
            // The setting is the side of a square and Recast wants an area in cells, so 8 becomes
            // 64.
            c.minRegionArea = int(s.minRegionArea * s.minRegionArea);
            c.mergeRegionArea = int(s.mergeRegionArea * s.mergeRegionArea);
            c.maxVertsPerPoly = 6;
            c.tileSize = tileCells;
            // The border must exceed the erosion radius, or erosion from the field's edge would
            // reach the tile proper. A radius of 0.5 with cells of 0.3 gives 2 cells, a border of
            // 5 and a width of 48 + 10 = 58.
            c.borderSize = c.walkableRadius + 3;
            c.width = c.height = tileCells + 2 * c.borderSize;
            c.detailSampleDist = s.cellSize * 6.0f;
            c.detailSampleMaxError = s.cellHeight * 1.0f;
            const glm::vec3& mn = bounds.getMinimum();
            const glm::vec3& mx = bounds.getMaximum();
            for (int a = 0; a < 3; ++a)
            {
                c.bmin[a] = mn[a];
                c.bmax[a] = mx[a];
            }
            return c;
        }
    }

    // Adds one mesh to the shared arrays. The position must be the first three floats of each
    // stride bytes. A null world means that the positions are stored as they are.
    void NavigationInput::append(const void* positions, size_t stride, size_t count, const std::uint32_t* indices,
                                 size_t indexCount, const glm::mat4* world)
    {
        // The incoming indices count from this mesh's first vertex. With 12 floats already stored,
        // base is 4 and local index 2 becomes 6.
        const size_t base = vertices.size() / 3;
        const auto* bytes = static_cast<const unsigned char*>(positions);
        vertices.reserve(vertices.size() + count * 3);
        for (size_t i = 0; i < count; ++i)
        {
            glm::vec3 p;
            // Copying the bytes avoids any demand on the alignment or the type of the caller's
            // vertices.
            std::memcpy(&p, bytes + i * stride, sizeof(p));
            if (world)
                p = glm::vec3(*world * glm::vec4(p, 1.0f));
            vertices.insert(vertices.end(), {p.x, p.y, p.z});
        }
        triangles.reserve(triangles.size() + indexCount);
        // Whole triangles only, and only those whose corners exist.
        for (size_t i = 0; i + 2 < indexCount; i += 3)
        {
            // The check is against this mesh's count, not the total. An index past its end could
            // otherwise land on a vertex that a later mesh appends.
            if (indices[i] >= count || indices[i + 1] >= count || indices[i + 2] >= count)
                continue;
            for (size_t c = 0; c < 3; ++c)
                triangles.push_back(int(base + indices[i + c]));
        }
    }

    // Collects geometry in a fixed order: for each static object its renderer, then the sources,
    // and last the sources' scene-wide geometry. The tile grid is laid out from input.bounds
    // alone, so a source whose geometry reaches beyond the renderers has to widen the bounds as
    // well.
    NavigationInput NavigationManager::gatherInput()
    {
        NavigationInput input;
        const auto& sources = navigationState().sources;
        for (GameObject* object : Engine::getSingleton()->getGameObjects())
        {
            if (!object->getActive() || !object->getNavigationStatic())
                continue;
            auto* renderer = object->getComponent<MeshRenderer>("MeshRenderer");
            if (renderer && renderer->getEnabled() && renderer->getMesh())
            {
                input.bounds.merge(renderer->getBounds(true));
                glm::mat4 world = object->getTransform()->getTransformMatrix();
                for (SubMesh* subMesh : renderer->getMesh()->subMeshes)
                    input.append(subMesh->vertices.data(), sizeof(MeshVertex), subMesh->vertices.size(),
                                 subMesh->indices.data(), subMesh->indices.size(), &world);
            }
            // The sources are asked about objects without a usable renderer too, so an object can
            // contribute geometry without a mesh.
            for (NavigationGeometrySource* source : sources)
                source->addObjectGeometry(object, input);
        }
        for (NavigationGeometrySource* source : sources)
            source->addSceneGeometry(input);
        return input;
    }

    // Rounds the extent to the nearest whole cell, then the cells up to whole tiles. An extent of
    // 30 with cells of 0.3 is 100 cells, and (100 + 47) / 48 gives 3 tiles. An extent of 0 gives 0
    // tiles.
    int NavigationManager::tilesAcross(float extent, float cellSize)
    {
        return (int(extent / cellSize + 0.5f) + tileCells - 1) / tileCells;
    }

    // Splits a row into contiguous half-open ranges in ascending order, at most one per worker.
    // Merging the layers in column order relies on that order.
    std::vector<std::pair<int, int>> NavigationManager::partitionRow(int tilesAcross, int workers)
    {
        std::vector<std::pair<int, int>> jobs;
        if (tilesAcross <= 0 || workers <= 0)
            return jobs;
        const int count = std::min(workers, tilesAcross);
        // The division drops the remainder and the last range takes it: 10 tiles for 4 workers
        // give [0,2), [2,4), [4,6) and [6,10). With 3 tiles and 8 workers there are three ranges
        // of one tile.
        const int per = tilesAcross < workers ? 1 : tilesAcross / workers;
        for (int j = 0; j < count; ++j)
        {
            int first = j * per;
            int end = (j == count - 1 || first + per > tilesAcross) ? tilesAcross : first + per;
            jobs.emplace_back(first, end);
        }
        return jobs;
    }

    // The smallest number of bits that can number four layers per tile, capped at 14. A grid of 5
    // by 3 needs 60 slots, so 6 bits. The max keeps an empty grid at one slot and 0 bits.
    int NavigationManager::tileBits(int tilesAcross, int tilesDeep)
    {
        unsigned tiles = unsigned(std::max(1, tilesAcross * tilesDeep * 4));
        int bits = 0;
        while ((1u << bits) < tiles)
            ++bits;
        return std::min(bits, 14);
    }

    void NavigationManager::buildNavMesh(const Progress& progress)
    {
        NavigationState& s = navigationState();
        // The old mesh and cache go first, so a build that stops early leaves no mesh from the
        // previous geometry.
        s.freeMesh();

        NavigationInput input = gatherInput();
        // The bounds must be finite because the tile counts come from converting their extent to
        // int, which is undefined for infinity or NaN.
        if (input.vertices.empty() || input.triangles.empty() || !input.bounds.isFinite())
        {
            Debug::log("[NavMesh] input data is empty. No static geometry in the scene", Debug::Warning, true);
            return;
        }
        const NavMeshSettings& settings = s.settings;
        const rcConfig config = makeConfig(settings, input.bounds);
        const int tw = tilesAcross(config.bmax[0] - config.bmin[0], config.cs);
        const int th = tilesAcross(config.bmax[2] - config.bmin[2], config.cs);

        dtTileCacheParams cacheParams;
        std::memset(&cacheParams, 0, sizeof(cacheParams));
        // The cache and the mesh get the same origin and the same tile size, so tile (x, z) means
        // the same square in both.
        std::memcpy(cacheParams.orig, config.bmin, sizeof(cacheParams.orig));
        cacheParams.cs = config.cs;
        cacheParams.ch = config.ch;
        cacheParams.width = tileCells;
        cacheParams.height = tileCells;
        cacheParams.walkableHeight = settings.walkableHeight;
        cacheParams.walkableRadius = settings.walkableRadius;
        cacheParams.walkableClimb = settings.walkableClimb;
        cacheParams.maxSimplificationError = settings.maxSimplificationError;
        // Room for four layers per grid square on average, shared by the whole grid: 5 by 3 tiles
        // give 60 slots. Once they are used up addTile fails, and the merge below frees the layer.
        cacheParams.maxTiles = tw * th * 4;
        cacheParams.maxObstacles = 128;
        s.tileCache = dtAllocTileCache();
        // The cache keeps the pointers to the allocator, compressor and mesh process, so they live
        // in the navigation state beside it and must outlast it.
        if (!s.tileCache
            || dtStatusFailed(s.tileCache->init(&cacheParams, &s.allocator, &s.compressor, &s.meshProcess)))
        {
            Debug::logError("[NavMesh] could not create the tile cache");
            s.freeMesh();
            return;
        }

        dtNavMeshParams meshParams;
        std::memset(&meshParams, 0, sizeof(meshParams));
        std::memcpy(meshParams.orig, config.bmin, sizeof(meshParams.orig));
        meshParams.tileWidth = config.cs * float(tileCells);
        meshParams.tileHeight = config.cs * float(tileCells);
        const int bits = tileBits(tw, th);
        meshParams.maxTiles = 1 << bits;
        // Tile and polygon numbers share 22 bits of a 32-bit polygon reference, which leaves 10
        // for the salt that detects stale references. With 6 tile bits there are 64 tiles of up to
        // 65536 polygons; at the cap of 14 there are 16384 tiles of up to 256.
        meshParams.maxPolys = 1 << (22 - bits);
        s.navMesh = dtAllocNavMesh();
        if (!s.navMesh || dtStatusFailed(s.navMesh->init(&meshParams)))
        {
            Debug::logError("[NavMesh] could not create the navigation mesh");
            s.freeMesh();
            return;
        }
        s.buildContext.resetTimers();

        const ChunkyTriangleTree tree(input.vertices, input.triangles);
        const BuildInput shared{input, tree, config};
        const int workers = getWorkerCount();
        const int total = tw * th;
        // Rows run one after another and only the columns within a row run in parallel. At most
        // one row of layers therefore waits outside the cache, and progress can be reported
        // between rows.
        for (int z = 0; z < th; ++z)
        {
            auto ranges = partitionRow(tw, workers);
            std::vector<std::unique_ptr<Job>> jobs;
            std::vector<std::thread> threads;
            for (auto [first, end] : ranges)
            {
                auto job = std::make_unique<Job>();
                job->first = first;
                job->end = end;
                job->row = z;
                job->columns.resize(size_t(end - first));
                // The thread gets the Job's own address. The Job is on the heap, so moving its
                // unique_ptr or growing the jobs vector does not shift it.
                Job* j = job.get();
                jobs.push_back(std::move(job));
                // Each worker has its own context: Recast's timers are not shared.
                threads.emplace_back([j, &shared, &s] {
                    BuildContext context;
                    // The workers share one compressor, so its compress must not keep state
                    // between calls. A tile that fails leaves its column empty and the loop goes
                    // on.
                    for (int x = j->first; x < j->end; ++x)
                        rasterizeTile(shared, x, j->row, context, s.compressor, j->columns[size_t(x - j->first)]);
                });
            }
            // Joining makes the workers' results visible here and must come before the merge reads
            // columns. Only the building thread touches the cache.
            for (std::thread& thread : threads)
                thread.join();
            // Layers join the cache in column order, so a build gives the same
            // file whatever the number of workers.
            for (auto& job : jobs)
                for (auto& column : job->columns)
                    for (Layer& layer : column)
                        if (dtStatusFailed(
                                s.tileCache->addTile(layer.first, layer.second, DT_COMPRESSEDTILE_FREE_DATA, nullptr)))
                            dtFree(layer.first);
            if (progress)
            {
                // Runs on the building thread after each finished row. For 5 by 3 tiles the first
                // call reports 33 percent, 15 tiles in total and 5 finished.
                const int finished = (z + 1) * tw;
                progress(std::min(100, int(100.0 * finished / total)), total, std::min(total, finished));
            }
        }

        s.buildContext.startTimer(RC_TIMER_TOTAL);
        // This pass starts once all rows are in the cache. It stays on one thread because the
        // cache unpacks and contours its layers in the single scratch allocator it was given.
        for (int z = 0; z < th; ++z)
            for (int x = 0; x < tw; ++x)
                s.tileCache->buildNavMeshTilesAt(x, z, s.navMesh);
        s.buildContext.stopTimer(RC_TIMER_TOTAL);
        s.meshReady();

        // The file name is derived from the scene's path, so without a path the mesh stays in
        // memory only.
        if (!s.scenePath.empty())
            saveToFile(Engine::getSingleton()->assetsPath + navMeshPathFor(s.scenePath));
    }
}
