/*
 * Keeps mesh geometry in CPU arrays and makes the GPU objects drawn from it. A Mesh owns its
 * sub-meshes: loading has each create its main buffers and then computes the bounds, and unloading
 * deletes them. Level-of-detail index buffers and the decal boundary texture are built only when
 * first asked for. The boundary goes from welded triangle edges to a tree of boxes to a float
 * texture, and is cached until dropBoundary. Arrays edited after the buffers exist reach the GPU
 * through commit, because createBuffers works only once between releases.
 */
#include "Assets/Mesh.h"

#include "Core/Debug.h"
#include "Core/Services.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

namespace GX
{
    // The vertex array is uploaded as raw bytes, so order, component counts and types here must
    // match the fields of MeshVertex. The attributes add up to 4 * 12 + 2 * 8 + 2 * 16 + 4 = 100
    // bytes. The layout is built on the first call and shared afterwards.
    const gfx::VertexLayout& meshVertexLayout()
    {
        static const gfx::VertexLayout layout = [] {
            using A = gfx::Attrib;
            using T = gfx::AttribType;
            gfx::VertexLayout l;
            l.begin()
                .add(A::Position, 3, T::Float)
                .add(A::Normal, 3, T::Float)
                .add(A::Tangent, 3, T::Float)
                .add(A::Bitangent, 3, T::Float)
                .add(A::TexCoord0, 2, T::Float, true, true)
                .add(A::TexCoord1, 2, T::Float, true, true)
                .add(A::Weight, 4, T::Float)
                .add(A::Indices, 4, T::Float)
                .add(A::Color0, 4, T::Uint8, true)
                .end();
            return l;
        }();
        return layout;
    }

    namespace
    {
        // The layer takes the arrays' bytes by reference: it uploads them within
        // the create call, so no copy is made and the arrays may change right after.
        gfx::VertexBufferHandle makeVertexBuffer(const std::vector<MeshVertex>& vertices)
        {
            const auto bytes = static_cast<std::uint32_t>(vertices.size() * sizeof(MeshVertex));
            return gfx::createVertexBuffer(gfx::makeRef(vertices.data(), bytes), meshVertexLayout(), GFX_BUFFER_NONE);
        }

        // Comparing the highest index is enough: with 4 vertices a highest index of 3 passes and 4
        // fails. An empty list passes even when there are no vertices.
        bool withinVertices(const std::vector<std::uint32_t>& indices, std::size_t vertexCount)
        {
            std::uint32_t highest = 0;
            for (std::uint32_t index : indices)
                highest = std::max(highest, index);
            return indices.empty() || highest < vertexCount;
        }

        // An index list that names a vertex past the end gets no buffer (the GPU
        // would read outside the vertex buffer): logged, and the list draws nothing.
        // `checked`: the caller has already found every index in range.
        gfx::IndexBufferHandle makeIndexBuffer(const std::vector<std::uint32_t>& indices, std::size_t vertexCount,
                                               bool checked = false)
        {
            if (!checked && !withinVertices(indices, vertexCount))
            {
                Debug::log("Sub-mesh indices name vertices past its " + std::to_string(vertexCount) +
                               " vertices: not drawn",
                           Debug::Error);
                return {};
            }
            const auto bytes = static_cast<std::uint32_t>(indices.size() * sizeof(std::uint32_t));
            return gfx::createIndexBuffer(gfx::makeRef(indices.data(), bytes), GFX_BUFFER_INDEX32);
        }

        template <class Handle>
        void destroyHandle(Handle& handle)
        {
            if (gfx::isValid(handle))
                gfx::destroy(handle);
            // Resetting the handle keeps a second release from destroying the same object again.
            handle = Handle{};
        }
    }

    // ---- SubMesh -----------------------------------------------------------------

    SubMesh::SubMesh() { initManagedObject("SubMesh"); }

    SubMesh::~SubMesh() { releaseResources(); }

    // A negative count is taken as 0. New levels start with empty index lists; the level buffers
    // are adjusted later, when getLodIndexBuffer notices that the counts differ.
    void SubMesh::setLodCount(int count)
    {
        Asset::noteContentChanged();
        lodIndices.resize(static_cast<std::size_t>(std::max(count, 0)));
    }

    void SubMesh::createBuffers(bool indicesChecked)
    {
        Asset::noteContentChanged();
        if (buffersCreated)
            return;
        // commit() makes buffers without setting `buffersCreated`, so a handle may already be
        // valid here; it is kept rather than overwritten, which would leak it.
        if (!gfx::isValid(vertexBuffer) && !vertices.empty())
            vertexBuffer = makeVertexBuffer(vertices);
        if (!gfx::isValid(indexBuffer) && !indices.empty())
            indexBuffer = makeIndexBuffer(indices, vertices.size(), indicesChecked);
        // Set even when an array was empty or its indices were rejected. Later calls then return
        // early until releaseResources() clears the flag.
        buffersCreated = true;
    }

    bool SubMesh::indicesInRange() const
    {
        if (!withinVertices(indices, vertices.size()))
            return false;
        for (const auto& lod : lodIndices)
            if (!withinVertices(lod, vertices.size()))
                return false;
        return true;
    }

    // Has to accompany a change of vertices or indices, since computeBoundaryEdges returns its old
    // points while `boundaryReady` is set. The node count and height describe the texture and are
    // reset with it.
    void SubMesh::dropBoundary()
    {
        boundaryReady = false;
        boundaryPoints.clear();
        destroyHandle(boundaryTexture);
        boundaryNodeCount = 0;
        boundaryTextureHeight = 0;
    }

    void SubMesh::destroyMainBuffers()
    {
        Asset::noteContentChanged();
        destroyHandle(vertexBuffer);
        destroyHandle(indexBuffer);
    }

    // Call after editing the arrays. The old buffers are destroyed and new ones made, so copies of
    // the earlier handles are no longer usable, and the boundary is dropped because it was derived
    // from the earlier geometry.
    void SubMesh::commit()
    {
        dropBoundary();
        destroyMainBuffers();
        // Empty arrays leave their buffer invalid, as createBuffers does.
        if (!vertices.empty())
            vertexBuffer = makeVertexBuffer(vertices);
        if (!indices.empty())
            indexBuffer = makeIndexBuffer(indices, vertices.size());
    }

    gfx::IndexBufferHandle& SubMesh::getLodIndexBuffer(int n)
    {
        // A changed level count discards all level buffers, and the assignment may move the array,
        // so references returned by earlier calls must not be kept across such a change.
        if (lodIndexBuffers.size() != lodIndices.size())
        {
            for (auto& h : lodIndexBuffers)
                destroyHandle(h);
            lodIndexBuffers.assign(lodIndices.size(), gfx::IndexBufferHandle{});
        }
        if (n < 0 || static_cast<std::size_t>(n) >= lodIndexBuffers.size())
        {
            // The caller receives a modifiable reference to this shared handle, so it is reset
            // each time in case an earlier caller wrote to it.
            static gfx::IndexBufferHandle none;
            none = {};
            return none;
        }
        auto& handle = lodIndexBuffers[static_cast<std::size_t>(n)];
        // Built on first request. A level with an empty list keeps an invalid handle.
        if (!gfx::isValid(handle) && !lodIndices[static_cast<std::size_t>(n)].empty())
            handle = makeIndexBuffer(lodIndices[static_cast<std::size_t>(n)], vertices.size());
        return handle;
    }

    // Returns the sub-mesh to its empty state and may be called repeatedly, as handles are reset
    // and lists cleared. Clearing `buffersCreated` allows the arrays to be filled and
    // createBuffers to run again.
    void SubMesh::releaseResources()
    {
        Asset::noteContentChanged();
        dropBoundary();
        // Buffers made by commit() alone are released too.
        destroyMainBuffers();
        for (auto& h : lodIndexBuffers)
            destroyHandle(h);
        lodIndexBuffers.clear();
        vertices.clear();
        indices.clear();
        lodIndices.clear();
        // The bones are owned by the sub-mesh, so pointers to them held elsewhere end here.
        for (BoneInfo* bone : bones)
            delete bone;
        bones.clear();
        buffersCreated = false;
    }

    // Finds the edges used by exactly one triangle and returns two consecutive points for each,
    // with w = 1. For the quad 0,1,2 and 2,1,3 the edge 1-2 is counted twice and left out, which
    // leaves four edges, or eight points.
    std::vector<glm::vec4>& SubMesh::computeBoundaryEdges()
    {
        if (boundaryReady)
            return boundaryPoints;
        // Set before the work, so that the early returns below also cache their empty result
        // instead of repeating the scan on each request.
        boundaryReady = true;
        boundaryPoints.clear();

        // Sub-meshes with bones, those above the size limits and index lists that are not whole
        // triangles get no boundary.
        if (!bones.empty() || vertices.size() > maxBoundaryVertices || indices.size() > maxBoundaryIndices ||
            indices.empty() || indices.size() % 3 != 0)
            return boundaryPoints;

        // Weld equal positions so that triangles sharing an edge through
        // different vertices still share it.
        using Key = std::array<float, 3>;
        std::map<Key, std::uint32_t> welded;
        std::vector<glm::vec3> positions;
        std::vector<std::uint32_t> weldId(vertices.size());
        for (std::size_t i = 0; i < vertices.size(); ++i)
        {
            const glm::vec3& p = vertices[i].position;
            // Must come before the map insertion: NaN compares false with everything, which breaks
            // the ordering std::map relies on.
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return boundaryPoints;
            // The next free id is offered and used only for a new position; otherwise the existing
            // id is returned. Vertices at A, B, A get the ids 0, 1, 0.
            auto [it, added] = welded.emplace(Key{p.x, p.y, p.z}, static_cast<std::uint32_t>(positions.size()));
            if (added)
                positions.push_back(p);
            weldId[i] = it->second;
        }

        std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> edges;
        for (std::size_t t = 0; t + 2 < indices.size(); t += 3)
        {
            std::uint32_t id[3];
            for (int k = 0; k < 3; ++k)
            {
                const std::uint32_t index = indices[t + static_cast<std::size_t>(k)];
                // Points are only added in the last loop, so the list returned here is still
                // empty.
                if (index >= vertices.size())
                    return boundaryPoints;
                id[k] = weldId[index];
            }
            // A triangle collapsed by welding would distort the counts: ids 0,0,1 would count edge
            // 0-1 twice and hide a real boundary edge.
            if (id[0] == id[1] || id[1] == id[2] || id[2] == id[0])
                continue;
            for (int k = 0; k < 3; ++k)
            {
                const std::uint32_t a = id[k], b = id[(k + 1) % 3];
                // Ordering the two ids makes the edge the same whichever way a triangle runs along
                // it.
                ++edges[{std::min(a, b), std::max(a, b)}];
            }
        }

        for (const auto& [edge, count] : edges)
        {
            if (count != 1)
                continue;
            // Each edge takes two points. One edge beyond the limit empties the whole list, so
            // callers get either the complete boundary or none.
            if (boundaryPoints.size() >= 2 * maxBoundaryEdges)
            {
                boundaryPoints.clear();
                break;
            }
            boundaryPoints.emplace_back(positions[edge.first], 1.0f);
            boundaryPoints.emplace_back(positions[edge.second], 1.0f);
        }
        return boundaryPoints;
    }

    // Builds a binary tree of boxes over the edges, stored depth first with four texels per node:
    // low corner with a skip index in w, high corner with a leaf flag in w, then the leaf's two
    // end points (zeros for inner nodes). A walk can step to the next node when it enters a box
    // and jump to the skip index when it misses, so it needs no stack.
    std::vector<glm::vec4> SubMesh::buildBoundaryHierarchy(const std::vector<glm::vec4>& points)
    {
        const std::size_t edgeCount = points.size() / 2;
        std::vector<glm::vec4> nodes;
        if (edgeCount == 0)
            return nodes;
        std::vector<std::uint64_t> ids(edgeCount);
        for (std::size_t i = 0; i < edgeCount; ++i)
            ids[i] = i;
        // n edges make n leaves and n - 1 inner nodes, so (2n - 1) * 4 texels: 3 edges give 5
        // nodes and 20 texels. The return for zero edges above keeps this subtraction from
        // wrapping.
        nodes.reserve(8 * edgeCount - 4);

        std::function<void(std::size_t, std::size_t)> build = [&](std::size_t start, std::size_t end) {
            // The parent claims its texels before its children are built, which puts it ahead of
            // them and its first child directly after it.
            const std::size_t node = nodes.size();
            nodes.insert(nodes.end(), 4, glm::vec4(0.0f));

            glm::vec3 lo(points[2 * ids[start]]);
            glm::vec3 hi = lo;
            for (std::size_t i = start; i < end; ++i)
                for (int k = 0; k < 2; ++k)
                {
                    const glm::vec3 p(points[2 * ids[i] + static_cast<std::size_t>(k)]);
                    lo = glm::min(lo, p);
                    hi = glm::max(hi, p);
                }
            const bool leaf = end - start == 1;
            nodes[node] = glm::vec4(lo, 0.0f);
            nodes[node + 1] = glm::vec4(hi, leaf ? 1.0f : 0.0f);
            if (leaf)
            {
                nodes[node + 2] = points[2 * ids[start]];
                nodes[node + 3] = points[2 * ids[start] + 1];
            }
            else
            {
                const glm::vec3 size = hi - lo;
                const int axis = (size.x >= size.y && size.x >= size.z) ? 0 : (size.y >= size.z ? 1 : 2);
                // With at least two edges neither half is empty, so the recursion ends: three
                // edges split into one and two.
                const std::size_t mid = start + (end - start) / 2;
                // The sum of both end points is twice the midpoint, which sorts the same without
                // the division.
                auto key = [&](std::uint64_t id) { return points[2 * id][axis] + points[2 * id + 1][axis]; };
                std::nth_element(ids.begin() + static_cast<std::ptrdiff_t>(start),
                                 ids.begin() + static_cast<std::ptrdiff_t>(mid),
                                 ids.begin() + static_cast<std::ptrdiff_t>(end),
                                 [&](std::uint64_t a, std::uint64_t b) { return key(a) < key(b); });
                build(start, mid);
                build(mid, end);
            }
            // Written after the children, when the node count is the index of the first node
            // outside this subtree. For three edges the nodes 0 to 4 get the skip indices 5, 2, 5,
            // 4, 5; a value equal to the node count ends the walk.
            nodes[node].w = static_cast<float>(nodes.size() / 4);
        };
        build(0, edgeCount);
        return nodes;
    }

    // Returns an invalid handle when there is no boundary, the device cannot hold the texture or
    // creation fails; callers must allow for that.
    gfx::TextureHandle SubMesh::getDecalBoundaryTexture()
    {
        if (gfx::isValid(boundaryTexture))
            return boundaryTexture;
        const std::vector<glm::vec4>& points = computeBoundaryEdges();
        if (points.empty())
            return boundaryTexture;

        std::vector<glm::vec4> texels = buildBoundaryHierarchy(points);
        const std::size_t rows = (texels.size() + boundaryTextureWidth - 1) / boundaryTextureWidth;
        const gfx::Caps* caps = gfx::getCaps();
        // The texels are data, so point sampling is needed: filtering would blend neighbouring
        // node values.
        const std::uint64_t flags = GFX_SAMPLER_U_CLAMP | GFX_SAMPLER_V_CLAMP | GFX_SAMPLER_POINT;
        // The 0xFFFF test has to precede the narrowing of the height to 16 bits below.
        if (!caps || rows > 0xFFFF || rows > caps->limits.maxTextureSize ||
            !gfx::isTextureValid(0, false, 1, gfx::TextureFormat::RGBA32F, flags))
            return gfx::TextureHandle{};

        const auto height = static_cast<std::uint16_t>(rows);
        // Taken before the padding to full rows, so that the zero texels at the end are not
        // counted as nodes.
        const std::size_t nodeTexels = texels.size();
        texels.resize(static_cast<std::size_t>(boundaryTextureWidth) * height, glm::vec4(0.0f));
        const auto bytes = static_cast<std::uint32_t>(texels.size() * sizeof(glm::vec4));
        gfx::TextureHandle texture = gfx::createTexture2D(boundaryTextureWidth, height, false, 1,
                                                          gfx::TextureFormat::RGBA32F, flags,
                                                          gfx::copy(texels.data(), bytes));
        if (!gfx::isValid(texture))
            return texture;
        // Count and height are stored only once the texture exists, so they never describe a
        // failed one.
        boundaryNodeCount = static_cast<std::uint32_t>(nodeTexels / 4);
        boundaryTextureHeight = height;
        boundaryTexture = texture;
        return boundaryTexture;
    }

    // ---- Mesh --------------------------------------------------------------------

    Mesh::Mesh() : Asset(Services::scripting().getClass("Mesh")) {}

    Mesh::~Mesh()
    {
        // Sub-meshes are owned whatever the flags; a persistent or never
        // loaded mesh must not leak them.
        deleteSubMeshes();
    }

    // Each deletion also frees that sub-mesh's GPU objects and bones, so no pointer to a sub-mesh
    // may be used afterwards.
    void Mesh::deleteSubMeshes()
    {
        Asset::noteContentChanged();
        for (SubMesh* subMesh : subMeshes)
            delete subMesh;
        subMeshes.clear();
    }

    void Mesh::load()
    {
        if (loaded)
            return;
        Asset::load();
        for (SubMesh* subMesh : subMeshes)
            subMesh->createBuffers();
        recalculateBounds();
    }

    // Does what load() does for data whose indices and position ranges were worked out beforehand.
    // `ranges` must follow the order of `subMeshes`, one entry for each.
    void Mesh::loadRead(const std::vector<PositionRange>& ranges)
    {
        if (loaded)
            return;
        Asset::load();
        // Passing true skips the index scan, so the caller must already have established what
        // SubMesh::indicesInRange checks. Level-of-detail lists are still scanned when their
        // buffers are made.
        for (SubMesh* subMesh : subMeshes)
            subMesh->createBuffers(true);
        recalculateBounds(ranges);
    }

    void Mesh::unload()
    {
        Asset::noteContentChanged();
        if (!loaded || persistent)
            return;
        loaded = false;
        deleteSubMeshes();
    }

    void Mesh::reload()
    {
        // With neither location nor name there is nothing to load again by, so the sub-meshes are
        // kept.
        if ((location + name).empty())
            return;
        if (loaded)
            unload();
        load(location, name);
    }

    void Mesh::unloadAll() { Asset::unloadAllOfType("Mesh"); }

    Mesh* Mesh::create(std::string location, std::string name)
    {
        [[maybe_unused]] Asset* cachedAsset = Asset::getLoadedAsset(location, name);
        // The duplicate check exists only in builds without NDEBUG; elsewhere the variable goes
        // unused, hence the attribute.
        assert(cachedAsset == nullptr && "Asset with these location and name already exists");
        auto* mesh = new Mesh();
        mesh->location = std::move(location);
        mesh->name = std::move(name);
        return mesh;
    }

    // The mesh takes ownership and will delete the pointer, so the same sub-mesh must not be added
    // twice or to two meshes. Neither buffers nor bounds are updated here.
    void Mesh::addSubMesh(SubMesh* subMesh)
    {
        Asset::noteContentChanged();
        if (!subMesh)
            return;
        subMeshes.push_back(subMesh);
        subMesh->parent = this;
    }

    void Mesh::recalculateBounds()
    {
        std::vector<PositionRange> ranges;
        ranges.reserve(subMeshes.size());
        for (const SubMesh* subMesh : subMeshes)
            ranges.push_back(PositionRange::of(subMesh->vertices));
        // An empty sub-mesh still contributed an entry, which keeps ranges and sub-meshes matched
        // by index.
        recalculateBounds(ranges);
    }

    void Mesh::recalculateBounds(const std::vector<PositionRange>& ranges)
    {
        Asset::noteContentChanged();
        // Merging the ranges gives what growing by each position in turn
        // would: a null box starts at the first position, NaN included.
        for (std::size_t s = 0; s < subMeshes.size() && s < ranges.size(); ++s)
        {
            const std::vector<MeshVertex>& vertices = subMeshes[s]->vertices;
            if (vertices.empty() || bounds.isInfinite())
                continue;
            glm::vec3 low = bounds.getMinimum(), high = bounds.getMaximum();
            if (bounds.isNull())
                low = high = vertices[0].position;
            PositionRange merged{low, high};
            merged.merge(ranges[s]);
            bounds.setExtents(merged.low, merged.high);
        }
        // A mesh without any positions gets the box from -1 to 1, so the bounds end up finite and
        // non-empty.
        if (bounds.isNull() || bounds.isInfinite())
            bounds.setExtents(glm::vec3(-1.0f), glm::vec3(1.0f));
    }
}
