#pragma once

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

// UV atlas generation for lightmaps.
//
// Triangle meshes are split into charts (connected regions whose faces point
// roughly the same way), each chart is projected onto its mean plane, and the
// charts are packed into one rectangle with the padding asked for. Every
// output vertex refers back to the source vertex it copies (`xref`); the
// output index list keeps the source triangle order, so triangle t of the
// output is triangle t of the input. The same input gives the same output.
//
//   atlas::Atlas a;
//   if (a.addMesh(decl) != atlas::AddMeshError::Success) ...  // toString() for the text
//   atlas::PackOptions pack;
//   pack.padding = 4;
//   if (a.generate({}, pack) == atlas::GenerateResult::Success)
//       for (const atlas::Vertex& v : a.meshes()[0].vertices)
//           ...  // copy source vertex v.xref, lightmap UV v.uv / (a.width(), a.height())
namespace atlas
{
    enum class AddMeshError
    {
        Success,
        InvalidArgument,   // no positions, no vertices, or a stride too small
        InvalidIndexCount, // the index count is not a multiple of three
        IndexOutOfRange,   // an index is not below the vertex count
    };

    // Human-readable text of an add error ("Index out of range", ...).
    const char* toString(AddMeshError error);

    struct MeshDecl
    {
        const float* positions = nullptr; // x, y, z per vertex
        std::uint32_t positionStride = 12; // bytes; 0 means tightly packed
        const float* normals = nullptr;    // optional: x, y, z per vertex
        std::uint32_t normalStride = 12;
        const float* uvs = nullptr;        // optional: u, v per vertex
        std::uint32_t uvStride = 8;
        std::uint32_t vertexCount = 0;
        // 32-bit triangle list. Null with a zero count means vertices 0, 1, 2, ...
        const std::uint32_t* indices = nullptr;
        std::uint32_t indexCount = 0;
        // Positions closer than this on every axis are one point of the surface
        // (meshes split at normal or UV seams stay connected).
        float epsilon = FLT_EPSILON;
    };

    struct ChartOptions
    {
        // Largest angle, in degrees, between a face normal and the mean normal
        // of its chart while the chart grows. Smaller gives more, flatter charts.
        float maxNormalDeviation = 40.0f;
        // Do not grow charts across hard edges: edges where the supplied vertex
        // normals of the two sides are more than `normalSeamAngle` degrees
        // apart. Ignored without normals. The angle keeps flat-shaded meshes,
        // whose every edge has two normals, from breaking into single faces.
        bool splitAtNormalSeams = true;
        float normalSeamAngle = 20.0f;
        // Do not grow charts across edges where the supplied UVs differ.
        bool splitAtUvSeams = false;
        // Largest chart surface area in world units squared; 0 means unlimited.
        float maxChartArea = 0.0f;
    };

    struct PackOptions
    {
        // Texels kept free between charts and between charts and the atlas edge.
        std::uint32_t padding = 0;
        // Texels per world unit. 0 picks a value: one that fills `resolution`,
        // or about a 1024 x 1024 atlas when `resolution` is 0 as well.
        float texelsPerUnit = 0.0f;
        // Width and height of a square atlas. 0 sizes the atlas to its charts.
        // Charts that do not fit are scaled down until they do.
        std::uint32_t resolution = 0;
        // Keep one more texel around every chart for bilinear filtering.
        bool bilinear = true;
        // Place and size charts on 4 x 4 texel blocks.
        bool blockAlign = false;
        // Try several atlas widths and keep the smallest atlas (auto-sized only).
        bool bruteForce = false;
        // Let the packer turn charts by 90 degrees.
        bool rotateCharts = true;
        // Turn each chart so that its smallest bounding rectangle is axis aligned.
        bool rotateChartsToAxis = true;
    };

    struct Vertex
    {
        float uv[2] = {0.0f, 0.0f};           // atlas position in texels
        float normalizedUv[2] = {0.0f, 0.0f}; // uv divided by the atlas size: 0..1
        std::uint32_t xref = 0;               // source vertex this vertex copies
        std::int32_t chartIndex = -1;         // atlas-wide chart, -1 for degenerate faces
    };

    struct Chart
    {
        std::uint32_t meshIndex = 0;
        std::uint32_t faceCount = 0;
        // The texel rectangle reserved for the chart (bilinear border included,
        // padding excluded); its triangles lie inside it.
        std::uint32_t x = 0, y = 0, width = 0, height = 0;
        bool rotated = false; // turned by 90 degrees when packed
    };

    struct Mesh
    {
        std::vector<Vertex> vertices;
        std::vector<std::uint32_t> indices; // same triangle order as the source
        std::uint32_t chartCount = 0;
    };

    enum class GenerateResult
    {
        Success,
        NoMesh,    // nothing was added
        NoSurface, // every face is degenerate: no charts, no output meshes
        DoesNotFit // the charts cannot be packed into the fixed resolution
    };

    const char* toString(GenerateResult result);

    class Atlas
    {
    public:
        // Copies the mesh data; the arrays may be freed afterwards. A mesh that
        // is refused is not added.
        AddMeshError addMesh(const MeshDecl& mesh);

        // Builds charts and packs them. May be called again with other options.
        // On any result but Success the atlas holds no output meshes and its
        // width and height are 0.
        GenerateResult generate(const ChartOptions& charts = {}, const PackOptions& pack = {});

        std::uint32_t width() const { return m_width; }
        std::uint32_t height() const { return m_height; }
        float texelsPerUnit() const { return m_texelsPerUnit; } // the value used
        std::uint32_t chartCount() const { return static_cast<std::uint32_t>(m_charts.size()); }
        std::uint32_t meshCount() const { return static_cast<std::uint32_t>(m_meshes.size()); }

        const std::vector<Mesh>& meshes() const { return m_meshes; }
        const std::vector<Chart>& charts() const { return m_charts; }

        // The atlas's own copy of an added mesh.
        struct Source
        {
            std::vector<float> positions; // 3 per vertex
            std::vector<float> normals;   // 3 per vertex or empty
            std::vector<float> uvs;       // 2 per vertex or empty
            std::vector<std::uint32_t> indices;
            float epsilon = FLT_EPSILON;
        };

    private:
        void clearOutput();

        std::vector<Source> m_sources;
        std::vector<Mesh> m_meshes;
        std::vector<Chart> m_charts;
        std::uint32_t m_width = 0;
        std::uint32_t m_height = 0;
        float m_texelsPerUnit = 0.0f;
    };
}
