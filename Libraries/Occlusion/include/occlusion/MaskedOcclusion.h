#pragma once

// Software occlusion culling: a conservative depth buffer that occluder triangles
// are rasterised into and that test triangles and rectangles are checked against.
//
// Depth is taken from the clip-space w of each vertex (1/w is stored, so larger
// values are nearer); the clip-space z is never read. Screen x grows to the right
// and y upwards in normalised device coordinates, as in clip space.
//
// An occluder writes the pixels whose centres it covers, like a GPU rasteriser, so
// triangles sharing an edge leave no gaps; each covered pixel gets a depth no
// nearer than the triangle's plane anywhere inside that pixel. Tests are
// conservative: a test triangle checks every pixel its area touches, with a depth
// no farther than the triangle anywhere inside that pixel, and equal depths count
// as visible. So a test reports Occluded only when, at the buffer's resolution,
// no part of it can be in front of the occluders rendered since the last clear.
// In an orthographic clip space (w constant) all depths are equal, so nothing
// is ever reported occluded.
//
// Rendering changes the buffer and must not run alongside anything else on the
// same object; tests only read it and may run from several threads at once.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace occlusion {

enum class CullingResult {
    Visible,    // some part may be seen
    Occluded,   // hidden behind what was rendered
    ViewCulled, // nothing of it lies in the view facing the camera
};

// Which winding counts as a back face and is skipped. Winding is read in
// normalised device coordinates (x right, y up).
enum class BackfaceWinding {
    None, // both windings are drawn and tested
    CW,   // clockwise triangles are skipped (counter-clockwise is the front)
    CCW,  // counter-clockwise triangles are skipped
};

// Clip planes a call clips its triangles against. Leaving a plane out only saves
// work when the triangles are known to lie inside it: a side plane left out
// still clips at a guard band well outside the screen, and without the near
// plane triangles are still cut where w falls to a tiny positive value.
enum ClipPlanes : unsigned {
    ClipNone = 0,
    ClipLeft = 1u << 0,   // x >= -w
    ClipRight = 1u << 1,  // x <= w
    ClipBottom = 1u << 2, // y >= -w
    ClipTop = 1u << 3,    // y <= w
    ClipNear = 1u << 4,   // w >= near clip plane
    ClipSides = ClipLeft | ClipRight | ClipBottom | ClipTop,
    ClipAll = ClipSides | ClipNear,
};

// Where a vertex's coordinates lie. x is always at offset 0. The third value read
// is the model-space z when a model-to-clip matrix is given (the position is then
// x, y, z, 1), and the clip-space w when the vertices already are in clip space.
struct VertexLayout {
    std::size_t stride = 16;
    std::size_t offsetY = 4;
    std::size_t offsetZW = 12;

    // Four floats x, y, z, w per vertex, already in clip space.
    static constexpr VertexLayout clipSpace() { return {16, 4, 12}; }
    // Three floats x, y, z per vertex.
    static constexpr VertexLayout packedXYZ() { return {12, 4, 8}; }
};

enum class InstructionSet {
    Scalar,
    SSE2,
    Widest, // only as a request: the widest this build and processor offer
};

struct Statistics {
    std::uint64_t occluderTriangles = 0;  // triangles handed to renderTriangles
    std::uint64_t occluderRasterised = 0; // of those, the ones in view, facing and with area
    std::uint64_t testedTriangles = 0;    // triangles handed to testTriangles
    std::uint64_t testedRects = 0;        // calls of testRect
};

class MaskedOcclusion {
public:
    // Makes a buffer of resolution 0 x 0 (everything tests as visible until a
    // resolution is set). Returns null when the object cannot be made. The
    // instruction set falls back to the widest available when the one asked
    // for is not.
    static std::unique_ptr<MaskedOcclusion> create(InstructionSet wanted = InstructionSet::Widest);

    ~MaskedOcclusion();
    MaskedOcclusion(const MaskedOcclusion&) = delete;
    MaskedOcclusion& operator=(const MaskedOcclusion&) = delete;

    InstructionSet instructionSet() const { return isa_; }

    // Sets the buffer size in pixels and clears it. Sizes of 0 or above
    // maxResolution are refused (false) and the old size stays.
    static constexpr unsigned maxResolution = 16384;
    bool setResolution(unsigned width, unsigned height);
    unsigned width() const { return width_; }
    unsigned height() const { return height_; }

    // The clip-space w below which geometry is cut away by the near plane.
    // Values that are not finite and positive are refused (false).
    bool setNearClipPlane(float nearDistance);
    float nearClipPlane() const { return near_; }

    // Empties the buffer: nothing occludes anything afterwards.
    void clearBuffer();

    // Rasterises occluder triangles. `vertices` points at `vertexCount` vertices
    // (read through `layout`), `indices` holds three vertex indices per triangle;
    // a triangle with an index at or above `vertexCount`, or with a coordinate
    // that is not finite, is skipped.
    // With `modelToClip` (16 floats, column-major: clip = M * (x, y, z, 1)) the
    // vertices are transformed; without it they already are in clip space.
    // Occluders are cut at the near plane. Returns ViewCulled when no triangle
    // reached the buffer, else Visible.
    CullingResult renderTriangles(const void* vertices, std::size_t vertexCount, const std::uint32_t* indices,
                                  std::size_t triangleCount,
                                  const float* modelToClip = nullptr,
                                  BackfaceWinding backface = BackfaceWinding::CW, unsigned clipPlanes = ClipAll,
                                  VertexLayout layout = VertexLayout::clipSpace());

    // Tests triangles (same inputs as renderTriangles) against the buffer without
    // changing it: Visible when some part of some triangle may be seen, Occluded
    // when every part inside the view is hidden, ViewCulled when nothing lies in
    // the view (or everything in it is a back face or has no area). A triangle
    // with a bad index is ignored; one with a coordinate that is not finite
    // makes the result Visible. The near plane does not cut test triangles:
    // a part nearer than it lies in front of every occluder and is Visible.
    CullingResult testTriangles(const void* vertices, std::size_t vertexCount, const std::uint32_t* indices,
                                std::size_t triangleCount,
                                const float* modelToClip = nullptr,
                                BackfaceWinding backface = BackfaceWinding::CW, unsigned clipPlanes = ClipAll,
                                VertexLayout layout = VertexLayout::clipSpace()) const;

    // Tests a screen rectangle in normalised device coordinates (-1..1, y up)
    // whose nearest point has clip-space w `wMin`. A rectangle reaching in front
    // of the near plane (or with wMin not above 0) is Visible when it is in view.
    CullingResult testRect(float xMin, float yMin, float xMax, float yMax, float wMin) const;

    // The stored depth (1 / w, 0 where nothing was drawn) of pixel (x, y) counted
    // from the top-left corner; 0 outside the buffer. For inspection and tools.
    float depthAt(unsigned x, unsigned y) const;
    // Every pixel's w (infinity where nothing was drawn), row by row from the top.
    void copyDepthBuffer(std::vector<float>& out) const;

    // Counters since creation or the last resetStatistics.
    Statistics statistics() const;
    void resetStatistics();

private:
    explicit MaskedOcclusion(InstructionSet isa);

    struct Counters {
        std::atomic<std::uint64_t> occluderTriangles{0};
        std::atomic<std::uint64_t> occluderRasterised{0};
        std::atomic<std::uint64_t> testedTriangles{0};
        std::atomic<std::uint64_t> testedRects{0};
    };

    InstructionSet isa_;
    unsigned width_ = 0;
    unsigned height_ = 0;
    unsigned tilesX_ = 0;
    unsigned tilesY_ = 0;
    float near_ = 0.1f;
    std::vector<float> depth_;   // tiles of 8 x 4 pixels, row by row; 1/w per pixel
    std::vector<float> tileFar_; // per tile: its smallest (farthest) stored depth
    mutable Counters counters_;
};

} // namespace occlusion
