#pragma once

#include "Assets/Asset.h"
#include "Core/Object.h"
#include "Math/AxisAlignedBox.h"

#include <gfx/gfx.h>
#include <glm/glm.hpp>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace GX
{
    class Mesh;

    // The vertex of every sub-mesh and of CSG geometry; also the renderer
    // vertex stride. Blend indices index the sub-mesh's bones, as floats.
    struct MeshVertex
    {
        glm::vec3 position = glm::vec3(0.0f);
        glm::vec3 normal = glm::vec3(0.0f);
        glm::vec3 tangent = glm::vec3(0.0f);
        glm::vec3 bitangent = glm::vec3(0.0f);
        glm::vec2 texcoord0 = glm::vec2(0.0f);
        // The lightmap atlas coordinates when the sub-mesh has lightmap UVs.
        glm::vec2 texcoord1 = glm::vec2(0.0f);
        glm::vec4 blendWeights = glm::vec4(0.0f);
        glm::vec4 blendIndices = glm::vec4(0.0f);
        // r, g, b, a.
        std::uint8_t color[4] = {0, 0, 0, 0};
    };
    static_assert(sizeof(MeshVertex) == 100, "MeshVertex is the 100-byte renderer vertex");

    // The renderer layout of MeshVertex, built on first use.
    const gfx::VertexLayout& meshVertexLayout();

    struct BoneInfo
    {
        // The node that drives the bone, and its FNV-1a hash.
        std::string name;
        std::uint64_t nameHash = 0;
        // Mesh space to bone space.
        glm::mat4 offsetMatrix = glm::mat4(1.0f);
    };

    // One drawable part of a mesh: vertices, 32-bit indices (three per
    // triangle), level-of-detail index lists over the same vertices, bones
    // and the name of its material. The arrays stay on the processor; the
    // renderer buffers are made from copies of them.
    class SubMesh : public Object
    {
    public:
        SubMesh();
        ~SubMesh() override;

        // Resizes the LOD lists (new ones empty).
        void setLodCount(int count);
        // First-time buffer creation: nothing is created for empty arrays, and
        // nothing at all once it has run. `indicesChecked`: the caller has
        // found every index below the vertex count, so it is not looked at again.
        void createBuffers(bool indicesChecked = false);
        // Re-creates the vertex and index buffers from the arrays and drops the
        // decal boundary data; LOD buffers are kept.
        void commit();
        // The index buffer of LOD list n (LOD level n + 1), made when first asked for.
        gfx::IndexBufferHandle& getLodIndexBuffer(int n);
        // True when every index and LOD index names one of the vertices.
        bool indicesInRange() const;

        // The end points of the open border edges, two per edge, computed once
        // per commit; empty for skinned, huge or malformed sub-meshes and for
        // more than maxBoundaryEdges border edges.
        std::vector<glm::vec4>& computeBoundaryEdges();
        // A 256-texel-wide RGBA32F texture of a bounding-volume hierarchy over
        // the border edges, built once; invalid when there is none.
        gfx::TextureHandle getDecalBoundaryTexture();
        // The hierarchy as texels (four per node, depth first): node texel 0 is
        // (min, index of the next node after the subtree), texel 1 (max, 1 for
        // a leaf), a leaf's texels 2 and 3 its edge's points.
        static std::vector<glm::vec4> buildBoundaryHierarchy(const std::vector<glm::vec4>& points);

        void releaseResources();

        static constexpr std::size_t maxBoundaryEdges = 32768;
        static constexpr std::size_t maxBoundaryVertices = 100000;
        static constexpr std::size_t maxBoundaryIndices = 300000;
        static constexpr std::uint16_t boundaryTextureWidth = 256;

        std::vector<MeshVertex> vertices;
        std::vector<std::uint32_t> indices;
        std::vector<std::vector<std::uint32_t>> lodIndices;
        gfx::VertexBufferHandle vertexBuffer;
        gfx::IndexBufferHandle indexBuffer;
        std::vector<gfx::IndexBufferHandle> lodIndexBuffers;
        Mesh* parent = nullptr;
        std::vector<BoneInfo*> bones;
        bool buffersCreated = false;
        std::string materialName;
        bool hasLightmapUVs = false;
        bool boundaryReady = false;
        std::vector<glm::vec4> boundaryPoints;
        gfx::TextureHandle boundaryTexture;
        std::uint32_t boundaryNodeCount = 0;
        std::uint16_t boundaryTextureHeight = 0;

    private:
        void dropBoundary();
        void destroyMainBuffers();
    };

    // The per-axis least and greatest of a run of positions, grown point by
    // point; NaN coordinates are passed over, an empty run is +inf to -inf.
    struct PositionRange
    {
        glm::vec3 low = glm::vec3(INFINITY);
        glm::vec3 high = glm::vec3(-INFINITY);

        void add(const glm::vec3& p)
        {
            low = glm::vec3(least(p.x, low.x), least(p.y, low.y), least(p.z, low.z));
            high = glm::vec3(greatest(p.x, high.x), greatest(p.y, high.y), greatest(p.z, high.z));
        }

        // Grows by another range, as adding its points one by one would.
        void merge(const PositionRange& other)
        {
            low = glm::vec3(least(other.low.x, low.x), least(other.low.y, low.y), least(other.low.z, low.z));
            high = glm::vec3(greatest(other.high.x, high.x), greatest(other.high.y, high.y),
                             greatest(other.high.z, high.z));
        }

        // `value` when below (above) `bound`, else `bound`: a NaN value leaves the bound.
        static float least(float value, float bound) { return value < bound ? value : bound; }
        static float greatest(float value, float bound) { return bound < value ? value : bound; }

        // The range of the vertices' positions.
        static PositionRange of(const std::vector<MeshVertex>& vertices)
        {
            PositionRange range;
            for (const MeshVertex& v : vertices)
                range.add(v.position);
            return range;
        }
    };

    // Renderable geometry: sub-meshes in drawing order and their bounds. Its
    // ".mesh" file (data type "Mesh") is written by model import and the
    // built-in primitives and read back as a cache.
    class Mesh : public Asset
    {
    public:
        Mesh();
        ~Mesh() override;

        // Registers, creates every sub-mesh's buffers and computes the bounds.
        void load() override;
        // Deletes the sub-meshes unless the mesh is persistent.
        void unload() override;
        std::string getAssetType() override { return "Mesh"; }
        void reload() override;

        // A new, empty, unregistered mesh; none may be registered under location + name.
        static Mesh* create(std::string location, std::string name);
        // The registered, loaded mesh, or one read from location + name; null
        // (logged) when the file is missing. A damaged file gives a mesh with
        // what could be read.
        static Mesh* load(std::string location, std::string name);
        static void unloadAll();

        void save();
        // Writes the file atomically; throws std::invalid_argument ("Writing to
        // file failed") when it cannot be written.
        void saveToFile(std::string path);
        // The bytes saveToFile writes.
        std::string fileBytes() const;

        // Takes ownership and sets the sub-mesh's parent.
        void addSubMesh(SubMesh* subMesh);
        // Grows the bounds by every vertex; a box that stays null (or is
        // infinite) becomes (-1, -1, -1) to (1, 1, 1).
        void recalculateBounds();
        // The same from each sub-mesh's position range, measured beforehand
        // (one per sub-mesh, in order).
        void recalculateBounds(const std::vector<PositionRange>& ranges);

        std::string getSourceFile() const { return sourceFile; }
        void setSourceNodeName(std::string value) { sourceNodeName = std::move(value); }
        void setSourceFile(std::string value) { sourceFile = std::move(value); }
        void setSourceLocation(std::string value) { sourceLocation = std::move(value); }

        std::vector<SubMesh*> subMeshes;
        std::string sourceNodeName;
        std::string sourceFile;
        std::string sourceLocation;
        AxisAlignedBox bounds;

    private:
        void deleteSubMeshes();
        // load() after a file read that checked every index list and measured
        // each sub-mesh's position range.
        void loadRead(const std::vector<PositionRange>& ranges);
    };
}
