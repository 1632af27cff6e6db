/*
 * Checks a masked software occlusion buffer against small scenes whose answers can be worked out
 * by hand, then against random triangles compared with geometry computed in double precision.
 * Helpers build quads in view space, and a feeder sends them either untransformed with a matrix or
 * already projected, so both input paths face the same expectations. The usual order is to create
 * a buffer, give it a resolution and a near plane, render occluders, and then test shapes or read
 * depths. Rendered depth stays in the buffer between calls, so several cases clear it first or
 * rely on what an earlier step drew. The parameterised cases run for each pairing of instruction
 * set and input path.
 */
#include "occlusion/MaskedOcclusion.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace occlusion;

namespace {

constexpr unsigned kWidth = 1280;
constexpr unsigned kHeight = 960;
// Shared by the projection matrix and the buffer's near clip plane. Several cases put geometry at
// w = 0.05 or 0.01 to land in front of it, so changing the value means rechecking those cases.
constexpr float kNear = 0.1f;

struct Vec3 {
    float x, y, z;
};

struct Vec4 {
    float x, y, z, w;
};

// Column-major perspective projection looking down -z; clip w is the distance
// along the view axis.
std::array<float, 16> perspective(float fovYDegrees, float aspect, float zNear, float zFar)
{
    // Dividing by 360 halves the angle and converts it to radians in one step. For 60 degrees this
    // is 1 / tan(30) = 1.732, and with a 4:3 aspect m[0] becomes 1.299.
    const float f = 1.0f / std::tan(fovYDegrees * 3.14159265f / 360.0f);
    std::array<float, 16> m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (zFar + zNear) / (zNear - zFar);
    // Copies -z into clip w, so a point at z = -20 gets w = 20 and a point behind the camera gets
    // a negative w.
    m[11] = -1.0f;
    m[14] = 2.0f * zFar * zNear / (zNear - zFar);
    return m;
}

// The far distance of 1000 shapes clip z but is not expected to cull anything: one case puts a
// quad at z = -5000 and still wants it reported as occluded.
const std::array<float, 16> kProjection = perspective(60.0f, 4.0f / 3.0f, kNear, 1000.0f);

Vec4 toClip(const std::array<float, 16>& m, const Vec3& p)
{
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14], m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15]};
}

struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> indices;

    std::size_t triangles() const { return indices.size() / 3; }

    // Projects the vertices but does not divide by w, so points behind the camera keep their
    // negative w and clipping is left to the buffer. The order is unchanged, which lets the same
    // indices serve both input paths.
    std::vector<Vec4> clipVertices() const
    {
        std::vector<Vec4> out;
        for (const Vec3& v : vertices)
            out.push_back(toClip(kProjection, v));
        return out;
    }
};

// A square facing the camera at depth z (negative in front of it), centred on
// (cx, cy), counter-clockwise on screen unless `clockwise`.
Mesh square(float cx, float cy, float z, float halfSize, bool clockwise = false)
{
    Mesh m;
    // Corners run bottom left, bottom right, top right, top left. The index lists below and the
    // cases that damage vertex 0 or 1 depend on this order.
    m.vertices = {{cx - halfSize, cy - halfSize, z},
                  {cx + halfSize, cy - halfSize, z},
                  {cx + halfSize, cy + halfSize, z},
                  {cx - halfSize, cy + halfSize, z}};
    // Both lists split the square along the diagonal 0-2, so vertex 1 belongs to the first
    // triangle alone while vertex 0 is in both. Swapping the last two indices of each triangle
    // reverses its winding.
    m.indices = clockwise ? std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2} : std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3};
    return m;
}

// The same square cut into cells x cells quads of two triangles each.
Mesh grid(float cx, float cy, float z, float halfSize, unsigned cells)
{
    Mesh m;
    // Neighbouring cells share vertices, giving (cells + 1) squared of them: 625 for 24 cells.
    // Shared edges therefore have identical end points, and a gap cannot come from the input.
    for (unsigned j = 0; j <= cells; ++j)
        for (unsigned i = 0; i <= cells; ++i)
            m.vertices.push_back({cx - halfSize + 2.0f * halfSize * static_cast<float>(i) / static_cast<float>(cells),
                                  cy - halfSize + 2.0f * halfSize * static_cast<float>(j) / static_cast<float>(cells), z});
    for (unsigned j = 0; j < cells; ++j)
        for (unsigned i = 0; i < cells; ++i) {
            // Corners of the cell counter-clockwise from its lower left. With 24 cells, i = 2 and
            // j = 1 give a = 27, b = 28, c = 53 and d = 52. Both diagonal choices below keep the
            // triangles counter-clockwise, so the default culling keeps them.
            const std::uint32_t a = j * (cells + 1) + i, b = a + 1, c = a + cells + 2, d = a + cells + 1;
            // Alternate the diagonal so that edges run in every direction.
            if ((i + j) % 2 == 0)
                m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
            else
                m.indices.insert(m.indices.end(), {a, b, d, b, c, d});
        }
    return m;
}

// Returns a buffer that is ready for use: the resolution and the near plane are both set before
// any geometry reaches it.
std::unique_ptr<MaskedOcclusion> makeBuffer(InstructionSet isa, unsigned width = kWidth, unsigned height = kHeight)
{
    auto buffer = MaskedOcclusion::create(isa);
    EXPECT_TRUE(buffer);
    EXPECT_TRUE(buffer->setResolution(width, height));
    EXPECT_TRUE(buffer->setNearClipPlane(kNear));
    return buffer;
}

// Feeds meshes either in model space with the projection as model-to-clip
// matrix, or as clip-space vertices of four floats (the engine's layout).
struct Feeder {
    // True sends projected vertices with a null matrix; false sends packed view-space vertices
    // together with kProjection.
    bool preTransformed;

    // Culls clockwise triangles unless told otherwise, which keeps what square() and grid() build
    // by default. The projected copy is a local that lives until the call returns.
    CullingResult render(MaskedOcclusion& buffer, const Mesh& mesh, BackfaceWinding backface = BackfaceWinding::CW) const
    {
        if (preTransformed) {
            const auto clip = mesh.clipVertices();
            return buffer.renderTriangles(clip.data(), clip.size(), mesh.indices.data(), mesh.triangles(), nullptr,
                                          backface, ClipAll, VertexLayout::clipSpace());
        }
        return buffer.renderTriangles(mesh.vertices.data(), mesh.vertices.size(), mesh.indices.data(), mesh.triangles(),
                                      kProjection.data(), backface, ClipAll, VertexLayout::packedXYZ());
    }

    // Mirrors render() argument for argument, so an occluder and the shape tested against it take
    // the same path. The buffer is const here: one rendered occluder can serve a whole table of
    // tests.
    CullingResult test(const MaskedOcclusion& buffer, const Mesh& mesh,
                       BackfaceWinding backface = BackfaceWinding::CW) const
    {
        if (preTransformed) {
            const auto clip = mesh.clipVertices();
            return buffer.testTriangles(clip.data(), clip.size(), mesh.indices.data(), mesh.triangles(), nullptr,
                                        backface, ClipAll, VertexLayout::clipSpace());
        }
        return buffer.testTriangles(mesh.vertices.data(), mesh.vertices.size(), mesh.indices.data(), mesh.triangles(),
                                    kProjection.data(), backface, ClipAll, VertexLayout::packedXYZ());
    }
};

// Gives failure messages a readable word in place of a raw enum value. Callers wrap one side in
// std::string so that the text is compared, not the pointers.
const char* name(CullingResult r)
{
    switch (r) {
    case CullingResult::Visible:
        return "Visible";
    case CullingResult::Occluded:
        return "Occluded";
    case CullingResult::ViewCulled:
        return "ViewCulled";
    }
    return "?";
}

struct Config {
    InstructionSet isa;
    bool preTransformed;
};

// Builds the suffix GoogleTest appends to each test name, which has to be unique within the suite.
// Any instruction set other than SSE2 is labelled "Scalar", so adding a third one needs a new
// label here.
std::string configName(const testing::TestParamInfo<Config>& info)
{
    return std::string(info.param.isa == InstructionSet::SSE2 ? "SSE2" : "Scalar") +
           (info.param.preTransformed ? "ClipSpace" : "ModelToClip");
}

// GoogleTest constructs a new fixture for each test and parameter, so depth drawn by one test
// cannot reach another.
class Occlusion : public testing::TestWithParam<Config> {
protected:
    void SetUp() override
    {
        buffer = makeBuffer(GetParam().isa);
        feed = Feeder{GetParam().preTransformed};
    }

    std::unique_ptr<MaskedOcclusion> buffer;
    Feeder feed{};
};

// The scene of most cases: a 10 x 10 occluder 10 units in front of the camera.
// It covers x in -0.65..0.65 and y in -0.87..0.87 of the screen.
const Mesh kOccluder = square(0.0f, 0.0f, -10.0f, 5.0f);

// Seen from the camera, the occluder hides x in -10..10 at depth 20. The second quad spans 11.5 to
// 12.5, clear of that range but inside the view, whose edge there is near 15.4.
TEST_P(Occlusion, NearOccluderHidesQuadBehindItButNotBesideIt)
{
    ASSERT_EQ(feed.render(*buffer, kOccluder), CullingResult::Visible);
    EXPECT_EQ(feed.test(*buffer, square(0.0f, 0.0f, -20.0f, 0.5f)), CullingResult::Occluded);
    EXPECT_EQ(feed.test(*buffer, square(12.0f, 0.0f, -20.0f, 0.5f)), CullingResult::Visible);
}

struct TriangleCase {
    const char* what;
    Mesh mesh;
    // The winding to discard, not the winding of the mesh.
    BackfaceWinding backface;
    CullingResult expected;
};

TEST_P(Occlusion, TestTrianglesAgainstOneOccluder)
{
    // At depth 20 the occluder hides 10 units to each side of the centre. "Across the edge" spans
    // 9 to 11 and so sticks out, while "just behind" fits because 4.9 / 10.05 is less than 5 / 10.
    // Equal depth counts as visible. "Partly in view" runs from -17 to 3, leaving a strip between
    // the view's left edge and -10 uncovered.
    const TriangleCase cases[] = {
        {"centred behind", square(0, 0, -20, 0.5f), BackfaceWinding::CW, CullingResult::Occluded},
        {"far behind, no far plane", square(0, 0, -5000, 1), BackfaceWinding::CW, CullingResult::Occluded},
        {"just behind", square(0, 0, -10.05f, 4.9f), BackfaceWinding::CW, CullingResult::Occluded},
        {"same depth", square(0, 0, -10, 1), BackfaceWinding::CW, CullingResult::Visible},
        {"in front", square(0, 0, -5, 0.5f), BackfaceWinding::CW, CullingResult::Visible},
        {"beside", square(12, 0, -20, 0.5f), BackfaceWinding::CW, CullingResult::Visible},
        {"across the edge", square(10, 0, -20, 1), BackfaceWinding::CW, CullingResult::Visible},
        {"larger than the occluder", square(0, 0, -20, 30), BackfaceWinding::CW, CullingResult::Visible},
        {"sub-pixel behind", square(0, 0, -20, 0.001f), BackfaceWinding::CW, CullingResult::Occluded},
        {"sub-pixel beside", square(12.3f, 0.1f, -20, 0.001f), BackfaceWinding::CW, CullingResult::Visible},
        {"back face", square(12, 0, -20, 0.5f, true), BackfaceWinding::CW, CullingResult::ViewCulled},
        {"back face, culling CCW", square(12, 0, -20, 0.5f, true), BackfaceWinding::CCW, CullingResult::Visible},
        {"front face, culling CCW", square(12, 0, -20, 0.5f), BackfaceWinding::CCW, CullingResult::ViewCulled},
        {"back face, no culling", square(0, 0, -20, 0.5f, true), BackfaceWinding::None, CullingResult::Occluded},
        {"left of the view", square(-100, 0, -20, 1), BackfaceWinding::CW, CullingResult::ViewCulled},
        {"above the view", square(0, 100, -20, 1), BackfaceWinding::CW, CullingResult::ViewCulled},
        {"behind the camera", square(0, 0, 20, 1), BackfaceWinding::CW, CullingResult::ViewCulled},
        {"partly in view, hidden part", square(-7, 0, -20, 10), BackfaceWinding::CW, CullingResult::Visible},
    };
    // Drawn once for the whole table, since testing does not change the buffer.
    ASSERT_EQ(feed.render(*buffer, kOccluder), CullingResult::Visible);
    for (const auto& c : cases)
        EXPECT_EQ(name(feed.test(*buffer, c.mesh, c.backface)), std::string(name(c.expected))) << c.what;
}

TEST_P(Occlusion, OccluderViewCulledOrBackFacingWritesNothing)
{
    const TriangleCase cases[] = {
        {"back face", square(0, 0, -10, 5, true), BackfaceWinding::CW, CullingResult::ViewCulled},
        {"beside the view", square(100, 0, -10, 5), BackfaceWinding::CW, CullingResult::ViewCulled},
        {"behind the camera", square(0, 0, 10, 5), BackfaceWinding::CW, CullingResult::ViewCulled},
        {"nearer than the near plane", square(0, 0, -0.05f, 5), BackfaceWinding::CW, CullingResult::ViewCulled},
    };
    for (const auto& c : cases) {
        // Without this, depth written by an earlier case could hide the quad and be blamed on the
        // current one.
        buffer->clearBuffer();
        EXPECT_EQ(name(feed.render(*buffer, c.mesh, c.backface)), std::string(name(c.expected))) << c.what;
        // The quad sits where these occluders would hide it if they were drawn by mistake, so
        // seeing it shows that nothing was stored.
        EXPECT_EQ(feed.test(*buffer, square(0, 0, -20, 0.5f)), CullingResult::Visible) << c.what;
    }
}

// Cracks along shared edges would let hidden shapes show through. The occluder is therefore built
// from 1152 triangles and probed first with small shapes, then pixel by pixel.
TEST_P(Occlusion, MeshOfManyTrianglesLeavesNoGaps)
{
    ASSERT_EQ(feed.render(*buffer, grid(0, 0, -10, 5, 24)), CullingResult::Visible);
    // Small squares over grid lines and corners (the cells are 10/24 wide).
    for (float x : {0.0f, 10.0f / 24.0f, 1.25f, -2.0f + 1e-3f})
        for (float y : {0.0f, 10.0f / 24.0f, -2.5f})
            EXPECT_EQ(feed.test(*buffer, square(x * 2.0f, y * 2.0f, -20, 0.05f)), CullingResult::Occluded)
                << x << ", " << y;
    // Every pixel inside the occluder's silhouette is written.
    std::vector<float> w;
    // The copied values are w, where smaller means nearer, unlike depthAt(), which returns 1/w. A
    // missed pixel would fail the upper limit of 10.01 for an occluder at w = 10.
    buffer->copyDepthBuffer(w);
    // The silhouette reaches 0.866 * 480, about 415 pixels, from the centre both ways. Stopping at
    // 400 keeps the loop clear of partly covered border pixels.
    const unsigned x0 = kWidth / 2 - 400, x1 = kWidth / 2 + 400, y0 = kHeight / 2 - 400, y1 = kHeight / 2 + 400;
    for (unsigned y = y0; y < y1; ++y)
        for (unsigned x = x0; x < x1; ++x)
            ASSERT_LT(w[y * kWidth + x], 10.01f) << x << ", " << y;
}

TEST_P(Occlusion, OccluderCrossingTheNearPlaneIsCutThere)
{
    // A floor below the eye, from just in front of the camera to 40 units away.
    Mesh floor;
    // The near edge has w = 0.01, in front of the near plane at 0.1, so both triangles have to be
    // clipped.
    floor.vertices = {{-5, -1, -0.01f}, {5, -1, -0.01f}, {5, -1, -40}, {-5, -1, -40}};
    floor.indices = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(feed.render(*buffer, floor), CullingResult::Visible);
    // depthAt() returns 1/w, so the largest value is the nearest surface and 0 stands for an empty
    // pixel.
    float nearest = 0.0f;
    for (unsigned y = 0; y < kHeight; ++y)
        for (unsigned x = 0; x < kWidth; ++x)
            nearest = std::max(nearest, buffer->depthAt(x, y));
    // A floor one unit down meets the bottom of the view at w = 1.732, where 1/w is about 0.577.
    EXPECT_GT(nearest, 0.5f);            // the floor reaches w below 2 near the bottom edge
    EXPECT_LE(nearest, 1.0f / kNear);    // but nothing nearer than the near plane is stored
    // Under the floor far away is hidden; above it is not.
    EXPECT_EQ(feed.test(*buffer, square(0, -3, -30, 0.5f)), CullingResult::Occluded);
    EXPECT_EQ(feed.test(*buffer, square(0, 1, -30, 0.5f)), CullingResult::Visible);
}

TEST_P(Occlusion, TestsNearerThanTheNearPlaneAreVisible)
{
    // An occluder filling the whole view at w = 0.2.
    ASSERT_EQ(feed.render(*buffer, square(0, 0, -0.2f, 5)), CullingResult::Visible);
    EXPECT_EQ(feed.test(*buffer, square(0, 0, -1, 0.1f)), CullingResult::Occluded);
    // Wholly between the camera and the near plane: in front of every occluder.
    EXPECT_EQ(feed.test(*buffer, square(0, 0, -0.05f, 0.001f)), CullingResult::Visible);
    // Reaching from behind the camera to beyond the occluder.
    Mesh crossing;
    // The first vertex has w = -1 and the others w = 30. Culling is off in the test below so that
    // the answer cannot come from the winding of a triangle that passes through the camera plane.
    crossing.vertices = {{0, 0.01f, 1}, {-1, -1, -30}, {1, -1, -30}};
    crossing.indices = {0, 2, 1};
    EXPECT_EQ(feed.test(*buffer, crossing, BackfaceWinding::None), CullingResult::Visible);
    // Rectangles reaching in front of the near plane.
    EXPECT_EQ(buffer->testRect(-0.1f, -0.1f, 0.1f, 0.1f, 0.05f), CullingResult::Visible);
    // A negative w gives the same answer as a w in front of the near plane: visible, not view
    // culled.
    EXPECT_EQ(buffer->testRect(-0.1f, -0.1f, 0.1f, 0.1f, -1.0f), CullingResult::Visible);
}

TEST_P(Occlusion, ClearingResetsTheBuffer)
{
    // These three assertions show that the occluder was there, without which the checks after
    // clearing would prove nothing.
    ASSERT_EQ(feed.render(*buffer, kOccluder), CullingResult::Visible);
    ASSERT_EQ(feed.test(*buffer, square(0, 0, -20, 0.5f)), CullingResult::Occluded);
    ASSERT_GT(buffer->depthAt(kWidth / 2, kHeight / 2), 0.0f);
    buffer->clearBuffer();
    EXPECT_EQ(feed.test(*buffer, square(0, 0, -20, 0.5f)), CullingResult::Visible);
    EXPECT_EQ(buffer->testRect(-0.1f, -0.1f, 0.1f, 0.1f, 20), CullingResult::Visible);
    EXPECT_EQ(buffer->depthAt(kWidth / 2, kHeight / 2), 0.0f);
    // A new resolution starts empty as well.
    ASSERT_EQ(feed.render(*buffer, kOccluder), CullingResult::Visible);
    // Changing the size discards the depth just rendered, so callers have to draw their occluders
    // again afterwards.
    ASSERT_TRUE(buffer->setResolution(640, 480));
    EXPECT_EQ(buffer->depthAt(320, 240), 0.0f);
    EXPECT_EQ(feed.test(*buffer, square(0, 0, -20, 0.5f)), CullingResult::Visible);
}

// Rectangles are given in normalised device coordinates, -1 to 1 with y upwards, plus a single w.
// They skip the feeder and its matrix; only the occluder goes through it.
TEST_P(Occlusion, TestRect)
{
    struct RectCase {
        const char* what;
        float x0, y0, x1, y1, w;
        CullingResult expected;
    };
    // The occluder covers x up to 0.65 and y up to 0.87 at w = 10, so -0.7 sticks out and a tie at
    // w = 10 is visible. Reversed corners enclose nothing and count as view culled, while a NaN
    // corner gives visible, the answer that never hides something by mistake.
    const RectCase cases[] = {
        {"behind", -0.2f, -0.2f, 0.2f, 0.2f, 20, CullingResult::Occluded},
        {"in front", -0.2f, -0.2f, 0.2f, 0.2f, 5, CullingResult::Visible},
        {"same depth", -0.2f, -0.2f, 0.2f, 0.2f, 10, CullingResult::Visible},
        {"wider than the occluder", -0.7f, -0.2f, 0.2f, 0.2f, 20, CullingResult::Visible},
        {"beside", 0.7f, -0.1f, 0.9f, 0.1f, 20, CullingResult::Visible},
        {"right of the view", 1.5f, -0.1f, 2.0f, 0.1f, 20, CullingResult::ViewCulled},
        {"below the view", -0.1f, -3.0f, 0.1f, -1.01f, 20, CullingResult::ViewCulled},
        {"empty", 0.2f, 0.2f, -0.2f, -0.2f, 20, CullingResult::ViewCulled},
        {"covering the screen", -5, -5, 5, 5, 20, CullingResult::Visible},
        {"not a number", NAN, -0.2f, 0.2f, 0.2f, 20, CullingResult::Visible},
    };
    ASSERT_EQ(feed.render(*buffer, kOccluder), CullingResult::Visible);
    for (const auto& c : cases)
        EXPECT_EQ(name(buffer->testRect(c.x0, c.y0, c.x1, c.y1, c.w)), std::string(name(c.expected))) << c.what;
}

TEST_P(Occlusion, BadInputIsSkippedOrVisible)
{
    Mesh occluder = kOccluder;
    // The mesh has four vertices. The extra triangle is dropped while the two valid ones are still
    // drawn, as the occluded quad below confirms.
    occluder.indices.insert(occluder.indices.end(), {0, 1, 99}); // index past the end
    EXPECT_EQ(feed.render(*buffer, occluder), CullingResult::Visible);
    EXPECT_EQ(feed.test(*buffer, square(0, 0, -20, 0.5f)), CullingResult::Occluded);

    Mesh broken = square(0, 0, -20, 0.5f);
    broken.vertices[1].x = NAN; // only in the first triangle
    // The first occluder is still in the buffer and hides the intact triangle, so the visible
    // result has to come from the one holding the NaN.
    EXPECT_EQ(feed.test(*buffer, broken), CullingResult::Visible);
    buffer->clearBuffer();
    EXPECT_EQ(feed.render(*buffer, broken), CullingResult::Visible); // the other triangle is fine
    // Vertex 0 belongs to both triangles, so now neither can be drawn and the result changes to
    // view culled.
    broken.vertices[0].y = std::numeric_limits<float>::infinity();
    buffer->clearBuffer();
    EXPECT_EQ(feed.render(*buffer, broken), CullingResult::ViewCulled);

    Mesh outOfRange = square(0, 0, -20, 0.5f);
    outOfRange.indices = {0, 1, 7};
    // A tested triangle with a bad index is skipped, unlike one with a NaN, which counts as
    // visible. With no triangle left the result is view culled.
    EXPECT_EQ(feed.test(*buffer, outOfRange), CullingResult::ViewCulled);
}

TEST_P(Occlusion, LeavingOutClipPlanesKeepsResults)
{
    // A wall far wider than the view, with only the near plane asked for.
    const Mesh wall = square(0, 0, -10, 500);
    const auto clip = wall.clipVertices();
    // This test calls the buffer directly with projected vertices, so the fixture's input path
    // makes no difference here. The vertex layout is left at its default, which has to match four
    // floats per vertex.
    ASSERT_EQ(buffer->renderTriangles(clip.data(), clip.size(), wall.indices.data(), wall.triangles(), nullptr,
                                      BackfaceWinding::CW, ClipNear),
              CullingResult::Visible);
    // Corners and centre are sampled because a wall 50 times wider than its distance would show
    // errors at the screen edges first. The expected 0.1 is 1/w for w = 10.
    for (unsigned x : {0u, kWidth / 2, kWidth - 1})
        for (unsigned y : {0u, kHeight / 2, kHeight - 1})
            EXPECT_NEAR(buffer->depthAt(x, y), 0.1f, 1e-5f) << x << ", " << y;
    const Mesh left = square(-100, 0, -20, 1), behind = square(0, 0, -20, 1);
    const auto leftClip = left.clipVertices(), behindClip = behind.clipVertices();
    // The chosen planes may change how much clipping is done but not the answer: the quad on the
    // left lies outside the view and the central one is behind the wall in all four cases.
    for (unsigned planes : {unsigned(ClipNone), unsigned(ClipNear), unsigned(ClipSides), unsigned(ClipAll)}) {
        EXPECT_EQ(buffer->testTriangles(leftClip.data(), 4, left.indices.data(), 2, nullptr, BackfaceWinding::CW, planes),
                  CullingResult::ViewCulled)
            << planes;
        EXPECT_EQ(buffer->testTriangles(behindClip.data(), 4, behind.indices.data(), 2, nullptr, BackfaceWinding::CW,
                                        planes),
                  CullingResult::Occluded)
            << planes;
    }
    // Without any plane, an occluder reaching behind the camera is still cut
    // where w reaches 0 instead of folding over the screen.
    Mesh floor;
    // The near edge lies at z = 5, behind the camera, so w runs from -5 to 40 across the floor and
    // passes through 0.
    floor.vertices = {{-5, -1, 5}, {5, -1, 5}, {5, -1, -40}, {-5, -1, -40}};
    floor.indices = {0, 1, 2, 0, 2, 3};
    const auto floorClip = floor.clipVertices();
    buffer->clearBuffer();
    EXPECT_EQ(buffer->renderTriangles(floorClip.data(), 4, floor.indices.data(), 2, nullptr, BackfaceWinding::CW,
                                      ClipNone),
              CullingResult::Visible);
    // Row 0 is the top of the screen, so this samples the sky and the next check samples the floor
    // at the bottom edge.
    EXPECT_EQ(buffer->depthAt(kWidth / 2, 0), 0.0f); // above the horizon nothing is drawn
    EXPECT_GT(buffer->depthAt(kWidth / 2, kHeight - 1), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Both, Occlusion,
                         testing::Values(Config{InstructionSet::Scalar, false}, Config{InstructionSet::Scalar, true},
                                         Config{InstructionSet::SSE2, false}, Config{InstructionSet::SSE2, true}),
                         configName);

// Refused values have to leave the earlier settings in place, which is why each group of bad calls
// is followed by reading the old value back.
TEST(OcclusionSetup, ResolutionAndNearPlaneRefuseBadValues)
{
    auto buffer = MaskedOcclusion::create();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->width(), 0u);
    // Without a resolution nothing can be hidden.
    const Mesh quad = square(0, 0, -20, 1);
    // Before a size is set the answer is visible, so a caller that tests too early draws too much
    // instead of losing objects.
    EXPECT_EQ(buffer->testTriangles(quad.vertices.data(), quad.vertices.size(), quad.indices.data(), 2,
                                    kProjection.data(), BackfaceWinding::CW, ClipAll, VertexLayout::packedXYZ()),
              CullingResult::Visible);
    EXPECT_EQ(buffer->testRect(-0.1f, -0.1f, 0.1f, 0.1f, 20), CullingResult::Visible);

    EXPECT_TRUE(buffer->setResolution(kWidth, kHeight));
    EXPECT_FALSE(buffer->setResolution(0, 960));
    EXPECT_FALSE(buffer->setResolution(1280, MaskedOcclusion::maxResolution + 1));
    EXPECT_EQ(buffer->width(), kWidth);
    EXPECT_EQ(buffer->height(), kHeight);

    EXPECT_TRUE(buffer->setNearClipPlane(0.1f));
    for (float bad : {0.0f, -1.0f, NAN, INFINITY})
        EXPECT_FALSE(buffer->setNearClipPlane(bad)) << bad;
    EXPECT_FLOAT_EQ(buffer->nearClipPlane(), 0.1f);
}

TEST(OcclusionSetup, StatisticsCountCalls)
{
    auto buffer = makeBuffer(InstructionSet::Widest);
    const Feeder feed{true};
    feed.render(*buffer, kOccluder);
    // Two more triangles are submitted but culled by winding. They raise occluderTriangles to 4
    // while occluderRasterised stays at 2.
    feed.render(*buffer, square(0, 0, -10, 5, true)); // back faces
    feed.test(*buffer, square(0, 0, -20, 1));
    buffer->testRect(-0.1f, -0.1f, 0.1f, 0.1f, 20);
    Statistics s = buffer->statistics();
    EXPECT_EQ(s.occluderTriangles, 4u);
    EXPECT_EQ(s.occluderRasterised, 2u);
    EXPECT_EQ(s.testedTriangles, 2u);
    EXPECT_EQ(s.testedRects, 1u);
    buffer->resetStatistics();
    // The earlier Statistics value is a snapshot, so it has to be fetched again to see the reset.
    s = buffer->statistics();
    EXPECT_EQ(s.occluderTriangles + s.occluderRasterised + s.testedTriangles + s.testedRects, 0u);
}

// Asking for the scalar version has to be honoured even where a wider one exists, since other
// tests compare the two.
TEST(OcclusionSetup, WidestInstructionSetIsChosen)
{
    auto widest = MaskedOcclusion::create(InstructionSet::Widest);
    auto scalar = MaskedOcclusion::create(InstructionSet::Scalar);
    ASSERT_TRUE(widest && scalar);
    EXPECT_EQ(scalar->instructionSet(), InstructionSet::Scalar);
#if defined(__SSE2__)
    EXPECT_EQ(widest->instructionSet(), InstructionSet::SSE2);
#endif
}

TEST(OcclusionSetup, SizesThatAreNoMultipleOfTheTileWork)
{
    for (InstructionSet isa : {InstructionSet::Scalar, InstructionSet::SSE2}) {
        auto buffer = makeBuffer(isa, 1283, 961);
        const Feeder feed{true};
        // An occluder reaching past every side of the screen.
        ASSERT_EQ(feed.render(*buffer, square(0, 0, -1, 5)), CullingResult::Visible);
        // The last valid pixel is (1282, 960) because indices start at 0. One column further is
        // outside and reads as empty.
        EXPECT_GT(buffer->depthAt(1282, 960), 0.0f);
        EXPECT_EQ(buffer->depthAt(1283, 960), 0.0f);
        // Covers the bottom right corner, where the odd width and height leave the last tiles
        // partly filled.
        EXPECT_EQ(buffer->testRect(0.99f, -1.0f, 1.0f, -0.99f, 20), CullingResult::Occluded);
        // The shape is far larger than the screen but still occluded, because the parts outside
        // the view do not count.
        EXPECT_EQ(feed.test(*buffer, square(0, 0, -20, 100)), CullingResult::Occluded);
    }
}

// Random occluders and tests, checked against exact geometry: a stored depth
// is never nearer than an occluder covering that pixel's centre, and a test
// reported as occluded has no point nearer than the stored depth of the pixel
// the point lies in.
TEST(OcclusionProperty, RandomScenesAreConservative)
{
    // The fixed seed repeats the same scene on every run with a given standard library. The
    // distributions are not specified exactly, so another library may produce other triangles.
    std::mt19937 rng(12345);
    // Each w is at least 1, well beyond the near plane, so no triangle needs near clipping and the
    // reference code below can divide by w freely. Positions reach 1.2, which lets some triangles
    // hang over the screen edge.
    std::uniform_real_distribution<float> ndc(-1.2f, 1.2f), depth(1.0f, 60.0f), size(0.02f, 0.6f);
    struct Tri {
        Vec4 v[3];
    };
    auto randomTriangle = [&](float spread) {
        Tri t;
        const float cx = ndc(rng), cy = ndc(rng);
        for (auto& v : t.v) {
            const float w = depth(rng);
            // Multiplying by w cancels the later perspective division, so the point lands at the
            // chosen screen position whatever its depth. Clip z stays 0 because the reference
            // calculation uses x, y and w alone.
            v = {(cx + spread * ndc(rng)) * w, (cy + spread * ndc(rng)) * w, 0.0f, w};
        }
        return t;
    };
    std::vector<Tri> occluders;
    for (int i = 0; i < 150; ++i)
        occluders.push_back(randomTriangle(size(rng)));
    std::vector<Tri> tests;
    // Tests are scaled to 0.3 of the occluder sizes, which makes it likelier that some are fully
    // hidden.
    for (int i = 0; i < 600; ++i)
        tests.push_back(randomTriangle(size(rng) * 0.3f));

    const std::uint32_t indices[3] = {0, 1, 2};
    auto scalar = makeBuffer(InstructionSet::Scalar, 320, 240);
    auto sse = makeBuffer(InstructionSet::SSE2, 320, 240);
    for (const Tri& t : occluders) {
        // Random vertices come in either winding, so culling is switched off to keep every
        // occluder.
        scalar->renderTriangles(t.v, 3, indices, 1, nullptr, BackfaceWinding::None);
        sse->renderTriangles(t.v, 3, indices, 1, nullptr, BackfaceWinding::None);
    }
    const double W = 320, H = 240;
    struct Screen {
        double x, y, z;
    };
    // Maps clip space to pixels with y pointing down, so x = 0 goes to 160 and the top edge to row
    // 0. The third value is 1/w, which varies linearly across the screen and can therefore be
    // interpolated with plain barycentric weights.
    auto project = [&](const Vec4& v) {
        return Screen{(v.x / v.w * 0.5 + 0.5) * W, (0.5 - v.y / v.w * 0.5) * H, 1.0 / v.w};
    };

    // Stored depths against the occluders covering each pixel centre.
    for (unsigned y = 0; y < 240; ++y)
        for (unsigned x = 0; x < 320; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // Stays 0 when no occluder covers the pixel centre, which then requires the stored
            // depth to be 0 too.
            double nearestCover = 0.0;
            for (const Tri& t : occluders) {
                const Screen a = project(t.v[0]), b = project(t.v[1]), c = project(t.v[2]);
                // Twice the signed area. The weights below divide by it, so its sign cancels and
                // both windings give positive weights inside the triangle.
                const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
                const double la = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
                const double lb = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
                const double lc = 1.0 - la - lb;
                // Centres on an edge (within rounding, 1/500 pixel) count as covered.
                auto distance = [&](double l, const Screen& p, const Screen& q) {
                    // Turns a weight into a signed distance in pixels from the opposite edge, so
                    // one tolerance suits triangles of any size. With a = (0,0), b = (10,0), c =
                    // (0,10) and the point (2,3), la is 0.5 and the distance is 0.5 * 100 / 14.14
                    // = 3.54.
                    return l * std::fabs(area) / std::hypot(q.x - p.x, q.y - p.y);
                };
                const double tolerance = 2e-3;
                if (distance(la, b, c) >= -tolerance && distance(lb, c, a) >= -tolerance &&
                    distance(lc, a, b) >= -tolerance)
                    nearestCover = std::max(nearestCover, la * a.z + lb * b.z + lc * c.z);
            }
            // The two instruction sets have to agree bit for bit, so the remaining checks need to
            // read only the scalar buffer.
            ASSERT_EQ(scalar->depthAt(x, y), sse->depthAt(x, y)) << x << ", " << y;
            // Larger 1/w means nearer, so the stored value may be farther than the true surface
            // but not nearer. The small factor absorbs float rounding.
            ASSERT_LE(scalar->depthAt(x, y), nearestCover * (1.0 + 1e-6)) << x << ", " << y;
        }

    int occluded = 0;
    for (const Tri& t : tests) {
        const CullingResult a = scalar->testTriangles(t.v, 3, indices, 1, nullptr, BackfaceWinding::None);
        ASSERT_EQ(a, sse->testTriangles(t.v, 3, indices, 1, nullptr, BackfaceWinding::None));
        // Only an occluded result makes a promise that can be broken; calling a hidden triangle
        // visible costs time but loses nothing.
        if (a != CullingResult::Occluded)
            continue;
        ++occluded;
        // Sample the triangle densely in clip space (which is what a GPU draws).
        const int n = 60;
        // Walks a triangular lattice of 1891 points, including the corners and edges, where a
        // wrong occlusion result is likeliest to show.
        for (int i = 0; i <= n; ++i)
            for (int j = 0; i + j <= n; ++j) {
                const double u = double(i) / n, v = double(j) / n, s = 1.0 - u - v;
                const Vec4 p{float(s * t.v[0].x + u * t.v[1].x + v * t.v[2].x),
                             float(s * t.v[0].y + u * t.v[1].y + v * t.v[2].y), 0.0f,
                             float(s * t.v[0].w + u * t.v[1].w + v * t.v[2].w)};
                const Screen q = project(p);
                // Parts off the screen have no stored depth to compare with. The check has to come
                // before the casts below, because converting a negative double to unsigned is
                // undefined.
                if (q.x < 0 || q.y < 0 || q.x >= W || q.y >= H)
                    continue;
                // Strictly less, in line with the rule that equal depth is visible. The message
                // finds the triangle's index by pointer difference, which works because t is a
                // reference into the vector.
                ASSERT_LT(q.z, scalar->depthAt(unsigned(q.x), unsigned(q.y))) << "test " << (&t - tests.data());
            }
    }
    // Guards against an empty pass: if nothing were reported as occluded, the sampling loop above
    // would never run.
    EXPECT_GT(occluded, 20); // the scene does hide things
}

} // namespace
