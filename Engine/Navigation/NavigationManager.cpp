/*
 * Keeps one process-wide navigation mesh together with its tile cache and path query, and moves
 * them to and from ".navmesh" files. Loading frees the old mesh, checks the header, then checks,
 * adds and builds the tiles one by one before meshReady creates the query and refreshes the
 * obstacles. Saving writes the compressed tiles in the layout that the loader reads. The functions
 * share the object returned by navigationState, and freeMesh is the common way back to having no
 * mesh. Each frame, update passes obstacle changes to the tile cache before the agents move.
 */
#include "Navigation/NavigationManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Navigation/NavMeshAgent.h"
#include "Navigation/NavMeshObstacle.h"
#include "Navigation/NavigationAdapters.h"
#include "Navigation/NavigationState.h"

namespace GX
{
    namespace
    {
        constexpr std::int32_t fileMagic = 0x54534554;  // "TEST"
        constexpr std::int32_t fileVersion = 1;
        // Magic, version and tile count take 12 bytes, the mesh parameters 28 and the cache
        // parameters 52: 12 + 28 + 52 = 92. The first tile record starts right after.
        constexpr size_t fileHeaderSize = 92;
        constexpr size_t layerHeaderSize = 56;
        // Layer headers are copied straight out of file bytes, so a library build with another
        // struct size must fail to compile rather than misread files.
        static_assert(sizeof(dtTileCacheLayerHeader) == layerHeaderSize, "DetourTileCache layer header");

        // The finite test rejects NaN and infinity; the comparison then rejects zero and negative
        // numbers.
        bool positiveFinite(float v) { return std::isfinite(v) && v > 0.0f; }

        template <typename T>
        void put(std::vector<unsigned char>& out, const T& value)
        {
            // Appends the object's raw bytes, so T must be trivially copyable. File layout
            // therefore follows the struct layout and byte order of the machine.
            const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
            out.insert(out.end(), bytes, bytes + sizeof(T));
        }

        template <typename T>
        T get(const unsigned char* at)
        {
            // Copied rather than cast, because a tile of odd length leaves the next record
            // unaligned. There is no bounds check here: the caller must know that sizeof(T) bytes
            // remain.
            T value;
            std::memcpy(&value, at, sizeof(T));
            return value;
        }

        // Values no build writes: the file is refused like a wrong version.
        bool plausible(const dtNavMeshParams& mesh, const dtTileCacheParams& cache)
        {
            for (float v : {mesh.orig[0], mesh.orig[1], mesh.orig[2], cache.orig[0], cache.orig[1], cache.orig[2]})
                if (!std::isfinite(v))
                    return false;
            if (!positiveFinite(mesh.tileWidth) || !positiveFinite(mesh.tileHeight) || !positiveFinite(cache.cs)
                || !positiveFinite(cache.ch))
                return false;
            // The upper limits, 16384 tiles and 4194304 polygons, stop a damaged header from
            // making the mesh reserve an absurd amount of memory.
            if (mesh.maxTiles < 1 || mesh.maxTiles > (1 << 14) || mesh.maxPolys < 1 || mesh.maxPolys > (1 << 22))
                return false;
            // These three are compared for equality, not against a range, so a build that changes
            // one of them must change this line too or its own files will be refused.
            if (cache.width != 48 || cache.height != 48 || cache.maxObstacles != 128)
                return false;
            if (cache.maxTiles < 1 || cache.maxTiles > (1 << 20))
                return false;
            // Zero passes here, unlike for the cell sizes above: a walkable radius of 0 is
            // accepted, while -0.1 or NaN is not.
            for (float v : {cache.walkableHeight, cache.walkableRadius, cache.walkableClimb,
                            cache.maxSimplificationError})
                if (!std::isfinite(v) || v < 0.0f)
                    return false;
            return true;
        }

        // A compressed layer whose header a build could have written: its bounds
        // finite and ordered (the mesh's tile lookup is built from them).
        bool plausibleLayer(const unsigned char* data, int size)
        {
            // Must come first, as the next line reads a whole header from the data.
            if (size < int(layerHeaderSize))
                return false;
            auto header = get<dtTileCacheLayerHeader>(data);
            for (int axis = 0; axis < 3; ++axis)
                if (!std::isfinite(header.bmin[axis]) || !std::isfinite(header.bmax[axis])
                    || header.bmin[axis] > header.bmax[axis])
                    return false;
            // The min and max cells are inclusive indices, so the maximum must stay below the
            // size: with a width of 48, maxx may be at most 47.
            return header.magic == DT_TILECACHE_MAGIC && header.version == DT_TILECACHE_VERSION && header.width > 0
                   && header.height > 0 && header.minx <= header.maxx && header.maxx < header.width
                   && header.miny <= header.maxy && header.maxy < header.height && header.tlayer >= 0
                   && header.tlayer < 32 && header.hmin <= header.hmax;
        }

        void logDamage(const std::string& name, const std::string& what)
        {
            Debug::logError(Debug::loadingError(name, "navigation mesh") + what);
        }
    }

    namespace
    {
        // The decompressed layer's connections are in bounds, lead to walkable
        // cells and are returned by them, as every build writes them. The tile
        // cache's region and contour code trusts them (a corrupt set divides by
        // zero there), so a file's tiles are checked before they are built.
        bool consistentLayer(unsigned char* data, int size, dtTileCacheCompressor& compressor)
        {
            // A plain allocator of its own, so this trial decompression leaves the state's linear
            // allocator alone. The layer has to be freed through the same object.
            dtTileCacheAlloc alloc;
            dtTileCacheLayer* layer = nullptr;
            if (dtStatusFailed(dtDecompressTileCacheLayer(&alloc, &compressor, data, size, &layer)) || !layer)
                return false;
            const int w = layer->header->width, h = layer->header->height;
            // Direction d steps to -x, +y, +x, -y for 0 to 3, matching the library's link bits.
            // Opposite directions lie two apart, which the return check below relies on.
            static const int dx[4] = {-1, 0, 1, 0}, dy[4] = {0, 1, 0, -1};
            bool ok = true;
            for (int y = 0; y < h && ok; ++y)
                for (int x = 0; x < w && ok; ++x)
                {
                    const int i = x + y * w;
                    // The low four bits are links to neighbours inside the layer; the high four
                    // mark portals to other tiles and are not checked here.
                    const unsigned links = layer->cons[i] & 0xFu;
                    if (layer->areas[i] == DT_TILECACHE_NULL_AREA)
                    {
                        // An unwalkable cell must have no links at all. A false result ends both
                        // loops through their conditions, so the layer is still freed below.
                        ok = links == 0;
                        continue;
                    }
                    for (int d = 0; d < 4 && ok; ++d)
                    {
                        if (!(links & (1u << d)))
                            continue;
                        const int nx = x + dx[d], ny = y + dy[d];
                        // Tested before the index is formed: at x = 0 a link to -x would otherwise
                        // land on the last cell of the previous row.
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        {
                            ok = false;
                            break;
                        }
                        const int n = nx + ny * w;
                        // The neighbour must be walkable and link back. With d = 0 (-x) the
                        // expected bit is (0 + 2) & 3 = 2, which is +x; with d = 3 it is (3 + 2) &
                        // 3 = 1.
                        ok = layer->areas[n] != DT_TILECACHE_NULL_AREA && (layer->cons[n] & (1u << ((d + 2) & 3)));
                    }
                }
            dtFreeTileCacheLayer(&alloc, layer);
            return ok;
        }
    }

    NavigationState& navigationState()
    {
        // Created on first use, so callers need no set-up order, and destroyed at process exit.
        static NavigationState state;
        return state;
    }

    NavigationState::NavigationState() : allocator(32000) {}

    NavigationState::~NavigationState()
    {
        // Components may already be gone at exit: only the library objects are freed.
        obstacles.clear();
        // Runs before the members are destroyed. The tile cache holds pointers to the allocator,
        // compressor and mesh process, so it has to go while they still exist.
        freeMesh();
    }

    // Safe to repeat, since each pointer is nulled after its release. Scene path, settings,
    // agents, obstacles and geometry sources are kept for the next mesh.
    void NavigationState::freeMesh()
    {
        debugTriangleCount = 0;
        debugTriangles.clear();
        // The query points into the mesh, so it is released first.
        if (navQuery)
            dtFreeNavMeshQuery(navQuery);
        navQuery = nullptr;
        if (navMesh)
            dtFreeNavMesh(navMesh);
        navMesh = nullptr;
        if (tileCache)
            dtFreeTileCache(tileCache);
        tileCache = nullptr;
        // Refs of the freed cache mean nothing in the next one.
        for (NavMeshObstacle* obstacle : obstacles)
            obstacle->forgetReference();
    }

    void NavigationState::meshReady()
    {
        // A zero count makes the next getDebugTriangles call rebuild the list for a mesh that has
        // triangles.
        debugTriangleCount = 0;
        if (navQuery)
            dtFreeNavMeshQuery(navQuery);
        navQuery = dtAllocNavMeshQuery();
        // 2048 is the size of the search node pool, which bounds how far one path search can
        // spread. If init fails, the mesh stays but getQuery returns null, so callers must check
        // for that.
        if (navQuery && dtStatusFailed(navQuery->init(navMesh, 2048)))
        {
            dtFreeNavMeshQuery(navQuery);
            navQuery = nullptr;
        }
        // Enabled obstacles cut the new mesh at once.
        for (NavMeshObstacle* obstacle : obstacles)
            obstacle->refresh();
    }

    const NavMeshSettings& NavigationManager::getSettings() { return navigationState().settings; }

    bool NavigationManager::setSettings(const NavMeshSettings& value)
    {
        // Cell size and height are the only values tested; the other eight are stored as given. An
        // existing mesh is not rebuilt by a change of settings.
        if (!positiveFinite(value.cellSize) || !positiveFinite(value.cellHeight))
        {
            Debug::logWarning("[NavMesh] cell size and cell height must be positive numbers; settings unchanged");
            return false;
        }
        navigationState().settings = value;
        return true;
    }

    void NavigationManager::setScenePath(const std::string& path)
    {
        NavigationState& s = navigationState();
        // Stored before loading, because loadNavMesh takes the path from the state.
        s.scenePath = path;
        if (!path.empty())
            loadNavMesh();
        else
            s.freeMesh();
    }

    const std::string& NavigationManager::getScenePath() { return navigationState().scenePath; }

    std::string NavigationManager::navMeshPathFor(const std::string& scenePath)
    {
        std::string folder = IO::getFilePath(scenePath);
        // An empty folder gets no slash, so the result stays relative to the assets folder instead
        // of starting at the root.
        if (!folder.empty() && folder.back() != '/')
            folder += "/";
        std::string name = IO::getFileNameWithoutExtension(scenePath);
        return folder + name + "/" + name + ".navmesh";
    }

    void NavigationManager::loadNavMesh()
    {
        NavigationState& s = navigationState();
        s.freeMesh();
        if (s.scenePath.empty())
            return;
        const std::string& assets = Engine::getSingleton()->assetsPath;
        // When no data is found, the scene is simply left without a mesh and nothing is logged
        // here.
        auto bytes = IO::readDataFile(assets, navMeshPathFor(s.scenePath));
        if (bytes)
            loadFromMemory(bytes->data(), bytes->size(), assets + navMeshPathFor(s.scenePath));
    }

    bool NavigationManager::loadFromFile(const std::string& path)
    {
        auto bytes = IO::readFile(path);
        if (!bytes)
        {
            // Gives an unreadable file the same effect as a refused one: the previous mesh is gone
            // in both cases.
            navigationState().freeMesh();
            return false;
        }
        return loadFromMemory(bytes->data(), bytes->size(), path);
    }

    bool NavigationManager::loadFromMemory(const unsigned char* data, size_t size, const std::string& name)
    {
        NavigationState& s = navigationState();
        // Done before any check, so a false return leaves no mesh behind, not even the old one.
        s.freeMesh();
        // The size test comes first because the reads after it need the header bytes. A short
        // file, wrong magic or wrong version is refused without a log entry, unlike implausible
        // values below.
        if (size < fileHeaderSize || get<std::int32_t>(data) != fileMagic || get<std::int32_t>(data + 4) != fileVersion)
            return false;
        const std::int32_t count = get<std::int32_t>(data + 8);
        auto meshParams = get<dtNavMeshParams>(data + 12);
        auto cacheParams = get<dtTileCacheParams>(data + 40);
        static_assert(sizeof(dtNavMeshParams) == 28 && sizeof(dtTileCacheParams) == 52, "file header layout");
        if (!plausible(meshParams, cacheParams))
        {
            logDamage(name, "the header holds values no build writes");
            return false;
        }

        s.navMesh = dtAllocNavMesh();
        if (!s.navMesh || dtStatusFailed(s.navMesh->init(&meshParams)))
        {
            // Releases whatever was created so far, so no half-built state remains.
            s.freeMesh();
            return false;
        }
        s.tileCache = dtAllocTileCache();
        // The cache keeps the addresses of these three helpers, which is why they live in the
        // state next to it.
        if (!s.tileCache
            || dtStatusFailed(s.tileCache->init(&cacheParams, &s.allocator, &s.compressor, &s.meshProcess)))
        {
            s.freeMesh();
            return false;
        }

        size_t at = fileHeaderSize;
        for (std::int32_t i = 0; i < count; ++i)
        {
            // Since at never passes size, this unsigned subtraction cannot wrap. Each record
            // starts with 8 bytes, reference and data size, and a count larger than the tiles
            // present ends here.
            if (size - at < 8)
                break;
            auto ref = get<std::uint32_t>(data + at);
            auto dataSize = get<std::int32_t>(data + at + 4);
            at += 8;
            // A size that is negative, past the end or under a layer header ends the read.
            if (ref == 0 || dataSize <= 0 || size_t(dataSize) > size - at)
                break;
            if (!plausibleLayer(data + at, dataSize))
            {
                logDamage(name, "tile " + std::to_string(i) + " has a damaged layer header");
                break;
            }
            // The tile cache will free this buffer with dtFree, so it must come from dtAlloc and
            // cannot point into the caller's data.
            auto* tile = static_cast<unsigned char*>(dtAlloc(size_t(dataSize), DT_ALLOC_PERM));
            if (!tile)
                break;
            std::memcpy(tile, data + at, size_t(dataSize));
            at += size_t(dataSize);
            // Decompresses the copy to check it before the cache sees it. Until addTile succeeds
            // the buffer belongs to this function, hence the dtFree on both failure paths.
            if (!consistentLayer(tile, dataSize, s.compressor))
            {
                logDamage(name, "tile " + std::to_string(i) + " has damaged layer data");
                dtFree(tile);
                break;
            }
            dtCompressedTileRef tileRef = 0;
            // With the free-data flag, success hands the buffer to the cache. A refused tile is
            // skipped and reading goes on, because at already points to the next record.
            if (dtStatusFailed(s.tileCache->addTile(tile, dataSize, DT_COMPRESSEDTILE_FREE_DATA, &tileRef)))
            {
                dtFree(tile);
                continue;
            }
            // The new reference belongs to this cache; the one stored in the file is only tested
            // for zero.
            if (tileRef)
                s.tileCache->buildNavMeshTile(tileRef, s.navMesh);
        }
        // Also reached after damage ended the loop, so the tiles read before it form a usable
        // partial mesh.
        s.meshReady();
        return true;
    }

    bool NavigationManager::saveToFile(const std::string& path)
    {
        NavigationState& s = navigationState();
        if (!s.tileCache || !s.navMesh)
            return false;
        std::vector<const dtCompressedTile*> tiles;
        // The library's tile count is the number of slots, not of used tiles, so empty ones are
        // filtered out. Collecting first also gives the exact count that the header needs before
        // the tile data.
        for (int i = 0; i < s.tileCache->getTileCount(); ++i)
        {
            const dtCompressedTile* tile = s.tileCache->getTile(i);
            if (tile && tile->header && tile->dataSize > 0)
                tiles.push_back(tile);
        }
        std::vector<unsigned char> out;
        out.reserve(fileHeaderSize);
        // The five header fields must keep the order and sizes that loadFromMemory expects. A file
        // with one tile of 500 bytes has 92 + 8 + 500 = 600 bytes.
        put(out, fileMagic);
        put(out, fileVersion);
        put(out, std::int32_t(tiles.size()));
        put(out, *s.navMesh->getParams());
        put(out, *s.tileCache->getParams());
        for (const dtCompressedTile* tile : tiles)
        {
            put(out, std::uint32_t(s.tileCache->getTileRef(tile)));
            put(out, std::int32_t(tile->dataSize));
            out.insert(out.end(), tile->data, tile->data + tile->dataSize);
        }
        IO::createDir(IO::getFilePath(path), true);
        std::string error;
        if (!IO::writeFileAtomic(path, out.data(), out.size(), &error))
        {
            Debug::logError(Debug::savingError(path, "navigation mesh") + error);
            return false;
        }
        return true;
    }

    void NavigationManager::clear() { navigationState().freeMesh(); }

    void NavigationManager::update(bool runtime)
    {
        // Obstacles go first so that their changes reach the cache in the same frame, and agents
        // last so that they move on the updated mesh.
        NavigationState& s = navigationState();
        if (!s.navMesh)
            return;
        // By index: the lists are read again each step, so no per-frame copy.
        for (size_t i = 0; i < s.obstacles.size(); ++i)
            s.obstacles[i]->update();
        // The library rebuilds at most one affected tile per call, so a large obstacle change
        // spreads over several frames. It does not use the time argument, hence 0.
        if (s.tileCache)
            s.tileCache->update(0, s.navMesh);
        // Outside runtime, obstacles still cut the mesh but agents stand still.
        if (!runtime)
            return;
        for (size_t i = 0; i < s.agents.size(); ++i)
            s.agents[i]->update();
    }

    void NavigationManager::shutdown() { navigationState().freeMesh(); }

    const std::vector<glm::vec3>& NavigationManager::getDebugTriangles()
    {
        NavigationState& s = navigationState();
        if (!s.tileCache || !s.navMesh)
        {
            s.debugTriangles.clear();
            return s.debugTriangles;
        }
        const dtNavMesh& mesh = *s.navMesh;
        // The first pass counts vertices, three per detail triangle: two polygons with 2 detail
        // triangles each give 12. The second pass must walk the tiles under the same conditions,
        // since it fills the list by index.
        int n = 0;
        for (int i = 0; i < mesh.getMaxTiles(); ++i)
        {
            const dtMeshTile* tile = mesh.getTile(i);
            if (!tile || !tile->header)
                continue;
            for (int p = 0; p < tile->header->polyCount; ++p)
                n += 3 * tile->detailMeshes[p].triCount;
        }
        if (n == s.debugTriangleCount)
            return s.debugTriangles;
        s.debugTriangleCount = n;
        s.debugTriangles.resize(size_t(n));
        size_t k = 0;
        for (int i = 0; i < mesh.getMaxTiles(); ++i)
        {
            const dtMeshTile* tile = mesh.getTile(i);
            if (!tile || !tile->header)
                continue;
            for (int p = 0; p < tile->header->polyCount; ++p)
            {
                const dtPoly& poly = tile->polys[p];
                const dtPolyDetail& detail = tile->detailMeshes[p];
                for (int t = 0; t < detail.triCount; ++t)
                {
                    // Each detail triangle takes four bytes: three corner indices and one byte of
                    // edge flags, which is not used here.
                    const unsigned char* corners = &tile->detailTris[(detail.triBase + unsigned(t)) * 4];
                    for (int c = 0; c < 3; ++c)
                    {
                        // Corner indices below vertCount name the polygon's own vertices, higher
                        // ones the extra detail vertices. In a polygon with 4 vertices, corner 3
                        // is polygon vertex 3 and corner 5 is detail vertex vertBase + 1.
                        const float* v = corners[c] < poly.vertCount
                                             ? &tile->verts[poly.verts[corners[c]] * 3]
                                             : &tile->detailVerts[(detail.vertBase + corners[c] - poly.vertCount) * 3];
                        s.debugTriangles[k++] = glm::vec3(v[0], v[1], v[2]);
                    }
                }
            }
        }
        return s.debugTriangles;
    }

    // These raw pointers are valid until the mesh is next freed, which loading, clearing and a
    // scene change all do, so fetch them again rather than keep them.
    dtNavMesh* NavigationManager::getNavMesh() { return navigationState().navMesh; }
    dtTileCache* NavigationManager::getTileCache() { return navigationState().tileCache; }
    dtNavMeshQuery* NavigationManager::getQuery() { return navigationState().navQuery; }
    std::vector<NavMeshAgent*>& NavigationManager::getAgents() { return navigationState().agents; }
    std::vector<NavMeshObstacle*>& NavigationManager::getObstacles() { return navigationState().obstacles; }

    void NavigationManager::addGeometrySource(NavigationGeometrySource* source)
    {
        auto& sources = navigationState().sources;
        // Null and repeated sources are ignored, so a source is listed once however often it is
        // added.
        if (source && std::find(sources.begin(), sources.end(), source) == sources.end())
            sources.push_back(source);
    }

    void NavigationManager::removeGeometrySource(NavigationGeometrySource* source)
    {
        auto& sources = navigationState().sources;
        // Only the list entry goes; the source itself is not deleted. An unknown source changes
        // nothing.
        sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
    }

    int NavigationManager::getWorkerCount()
    {
        int fixed = navigationState().workerCount;
        if (fixed > 0)
            return fixed;
        // hardware_concurrency may return 0 when the number is unknown, so at least 1 is assumed:
        // 0 gives 2 workers, 8 gives 9.
        return int(std::max(1u, std::thread::hardware_concurrency())) + 1;
    }

    // Negative counts become 0, which getWorkerCount treats as not fixed.
    void NavigationManager::setWorkerCount(int count) { navigationState().workerCount = std::max(0, count); }
}
