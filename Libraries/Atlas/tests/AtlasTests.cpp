/*
 * Runs the atlas from addMesh through generate and inspects the result, on shapes with known chart
 * counts, on damaged input and on random triangles. Many tests go through generateOne, which adds
 * one mesh and generates with the callers' packing options unless given others, and then pass the
 * atlas to the checks for structure, overlap and spacing. A parameterised suite repeats one body
 * over a table of shapes. Each test creates its own Atlas objects, so no state passes between
 * tests. ASSERT guards steps whose failure would make the following lines pointless or let them
 * index missing output.
 */
#include "AtlasChecks.h"

#include <cstring>
#include <functional>

using namespace atlas;
using namespace atlas::test;

namespace
{
    // The mesh is added to whatever the atlas already holds, so callers pass a fresh one. The add
    // is checked with EXPECT because ASSERT needs a function returning void; after a failed add
    // the test still goes on to generate. A temporary mesh is fine as argument, since it lives
    // until the call returns.
    GenerateResult generateOne(Atlas& atlas, const TestMesh& mesh, const ChartOptions& charts = {},
                               const PackOptions& pack = callerPackOptions())
    {
        EXPECT_EQ(atlas.addMesh(mesh.decl()), AddMeshError::Success);
        return atlas.generate(charts, pack);
    }

    // One row of the shape table. The mesh is held as a function, so it is built when its test
    // runs and not when the table is registered. Equal bounds demand an exact chart count; a range
    // leaves room for how a curved surface gets divided.
    struct ShapeCase
    {
        const char* name;
        std::function<TestMesh()> make;
        std::uint32_t minCharts, maxCharts;
    };

    // GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
    // ShapeCase. It makes messages show the shape's name.
    void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

    class AtlasShapes : public ::testing::TestWithParam<ShapeCase>
    {
    };
}

// With a single mesh, its own chart count has to equal that of the atlas. The spacing check gets 4
// because that is the padding generateOne uses by default.
TEST_P(AtlasShapes, OutputIsValidAndChartsDoNotOverlap)
{
    const ShapeCase& c = GetParam();
    const TestMesh mesh = c.make();
    Atlas atlas;
    ASSERT_EQ(generateOne(atlas, mesh), GenerateResult::Success);
    ASSERT_EQ(atlas.meshCount(), 1u);
    EXPECT_GT(atlas.width(), 0u);
    EXPECT_GT(atlas.height(), 0u);
    EXPECT_EQ(atlas.meshes()[0].chartCount, atlas.chartCount());
    EXPECT_GE(atlas.chartCount(), c.minCharts);
    EXPECT_LE(atlas.chartCount(), c.maxCharts);
    EXPECT_TRUE(meshMatchesSource(atlas, 0, mesh));
    EXPECT_TRUE(noTriangleOverlap(atlas));
    EXPECT_TRUE(chartsApart(atlas, 4));
}

// The names become part of the test names, so they must be unique and consist of letters, digits
// or underscores. The cube rows expect 6 charts, one per side, for both vertex layouts and at a
// large size.
INSTANTIATE_TEST_SUITE_P(
    Shapes, AtlasShapes,
    ::testing::Values(ShapeCase{"SplitCube", [] { return splitCube(); }, 6, 6},
                      ShapeCase{"SharedCube", [] { return sharedCube(); }, 6, 6},
                      ShapeCase{"LargeCube", [] { return splitCube(250.0f); }, 6, 6},
                      ShapeCase{"UvSphere", [] { return uvSphere(24, 48); }, 8, 30},
                      ShapeCase{"DenseSphere", [] { return uvSphere(70, 72); }, 8, 30},
                      ShapeCase{"FlatGrid", [] { return grid(30); }, 1, 1},
                      // Its top view overlaps itself, so planar projection must split it.
                      ShapeCase{"Helicoid", [] { return helicoid(2.5f, 200); }, 3, 40}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// Demands identical bytes, not merely close values, both between two atlases and between two runs
// on one.
TEST(Atlas, SameInputGivesSameOutput)
{
    const TestMesh mesh = uvSphere(30, 40);
    Atlas first, second;
    ASSERT_EQ(generateOne(first, mesh), GenerateResult::Success);
    ASSERT_EQ(generateOne(second, mesh), GenerateResult::Success);
    ASSERT_EQ(first.width(), second.width());
    ASSERT_EQ(first.height(), second.height());
    ASSERT_EQ(first.chartCount(), second.chartCount());
    const Mesh& a = first.meshes()[0];
    const Mesh& b = second.meshes()[0];
    EXPECT_EQ(a.indices, b.indices);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    // The sizes are asserted equal first, so the comparison cannot read past the shorter array.
    // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 would differ.
    EXPECT_EQ(std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(Vertex)), 0);

    // Generating again on the same atlas replaces the output with the same result.
    ASSERT_EQ(first.generate({}, callerPackOptions()), GenerateResult::Success);
    // The mesh is fetched again here because generate has replaced the output. The second atlas
    // was left alone, so `b` still holds the result of the first round.
    EXPECT_EQ(first.meshes()[0].indices, b.indices);
    EXPECT_EQ(std::memcmp(first.meshes()[0].vertices.data(), b.vertices.data(), b.vertices.size() * sizeof(Vertex)), 0);
}

// Each case starts from a valid cube and spoils one aspect of its declaration, so the expected
// error can be traced to that change.
TEST(Atlas, RefusesBadMeshes)
{
    const TestMesh cube = splitCube();
    // Lives at test scope because one case stores a pointer to its data in the declaration, which
    // is read after the lambda has returned.
    const std::vector<std::uint32_t> outOfRange = {0, 1, 24};
    struct Case
    {
        const char* name;
        std::function<void(MeshDecl&)> damage;
        AddMeshError expected;
    };
    // A position or normal takes 12 bytes and a UV 8, so the strides of 8, 4 and 4 are each too
    // short. The two index cases differ: a count without a pointer is an invalid argument, while a
    // pointer with a count of 0 is an invalid count. 35 is one short of the cube's 12 triangles.
    const Case cases[] = {
        {"no positions", [](MeshDecl& d) { d.positions = nullptr; }, AddMeshError::InvalidArgument},
        {"no vertices", [](MeshDecl& d) { d.vertexCount = 0; }, AddMeshError::InvalidArgument},
        {"short position stride", [](MeshDecl& d) { d.positionStride = 8; }, AddMeshError::InvalidArgument},
        {"short normal stride", [](MeshDecl& d) { d.normalStride = 4; }, AddMeshError::InvalidArgument},
        {"short uv stride", [](MeshDecl& d) { d.uvStride = 4; }, AddMeshError::InvalidArgument},
        {"count without indices", [](MeshDecl& d) { d.indices = nullptr; }, AddMeshError::InvalidArgument},
        {"partial triangle", [](MeshDecl& d) { d.indexCount = 35; }, AddMeshError::InvalidIndexCount},
        {"no indices", [](MeshDecl& d) { d.indexCount = 0; }, AddMeshError::InvalidIndexCount},
        {"index past the vertices",
         [&](MeshDecl& d) {
             d.indices = outOfRange.data();
             d.indexCount = 3;
         },
         AddMeshError::IndexOutOfRange},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshDecl decl = cube.decl();
        c.damage(decl);
        Atlas atlas;
        EXPECT_EQ(atlas.addMesh(decl), c.expected);
        EXPECT_STRNE(toString(c.expected), "");
        // A refused mesh is not added.
        EXPECT_EQ(atlas.generate(), GenerateResult::NoMesh);
        EXPECT_EQ(atlas.meshCount(), 0u);
    }
    EXPECT_STREQ(toString(AddMeshError::IndexOutOfRange), "Index out of range");
}

// A null index pointer together with a count of 0 is the accepted form of an unindexed mesh;
// clearing just one of them is refused in the test above.
TEST(Atlas, UnindexedMeshUsesVerticesInOrder)
{
    const TestMesh cube = splitCube();
    TestMesh flat;
    for (std::uint32_t i : cube.indices)
    {
        flat.positions.insert(flat.positions.end(), &cube.positions[3 * i], &cube.positions[3 * i] + 3);
        // The indices simply count 0, 1, 2 and so on. They are withheld from the atlas below, but
        // stay in `flat` as the expected source corner for meshMatchesSource.
        flat.indices.push_back(std::uint32_t(flat.indices.size()));
    }
    MeshDecl decl = flat.decl();
    decl.indices = nullptr;
    decl.indexCount = 0;
    Atlas atlas;
    ASSERT_EQ(atlas.addMesh(decl), AddMeshError::Success);
    ASSERT_EQ(atlas.generate({}, callerPackOptions()), GenerateResult::Success);
    // Separate corners still weld into one surface per face.
    EXPECT_EQ(atlas.chartCount(), 6u);
    EXPECT_TRUE(meshMatchesSource(atlas, 0, flat));
}

TEST(Atlas, DegenerateFacesStayInTheIndexListWithoutChart)
{
    TestMesh mesh = splitCube();
    const float nan = std::nanf("");
    // Read before the positions grow, so it is the index of the first added vertex.
    const std::uint32_t base = mesh.vertexCount();
    // A collapsed triangle, a repeated index, and a triangle with a non-finite corner.
    for (float v : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, nan, 0.f, 0.f})
        mesh.positions.push_back(v);
    // Normals and UVs must cover the four added vertices too, at three and two floats per vertex.
    mesh.normals.resize(mesh.positions.size(), 0.0f);
    mesh.uvs.resize(mesh.positions.size() / 3 * 2, 0.0f);
    for (std::uint32_t i : {base, base + 1, base + 2, 0u, 0u, 1u, base + 3, 1u, 2u})
        mesh.indices.push_back(i);

    Atlas atlas;
    ASSERT_EQ(generateOne(atlas, mesh), GenerateResult::Success);
    EXPECT_EQ(atlas.chartCount(), 6u);
    EXPECT_TRUE(meshMatchesSource(atlas, 0, mesh));
    EXPECT_TRUE(noTriangleOverlap(atlas));
    const Mesh& out = atlas.meshes()[0];
    // The cube fills triangles 0 to 11, so the three added ones are 12 to 14. They must keep their
    // place in the list, with no chart and UVs at the origin.
    for (std::size_t t = 12; t < 15; ++t)
        for (int k = 0; k < 3; ++k)
        {
            const Vertex& v = out.vertices[out.indices[3 * t + k]];
            EXPECT_EQ(v.chartIndex, -1);
            EXPECT_EQ(v.normalizedUv[0], 0.0f);
            EXPECT_EQ(v.normalizedUv[1], 0.0f);
        }
}

// The three points lie on one line and the second triangle repeats an index, so neither has area.
// The mesh is still accepted by addMesh; it is generate that reports the lack of surface and
// leaves the output empty.
TEST(Atlas, OnlyDegenerateFacesGiveNoSurface)
{
    TestMesh mesh;
    mesh.positions = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    mesh.indices = {0, 1, 2, 0, 0, 1};
    Atlas atlas;
    EXPECT_EQ(generateOne(atlas, mesh), GenerateResult::NoSurface);
    EXPECT_EQ(atlas.meshCount(), 0u);
    EXPECT_EQ(atlas.width(), 0u);
    EXPECT_EQ(atlas.height(), 0u);
}

// When size and density conflict, the size wins: the atlas must be exactly 256 x 256 and report a
// lower density than was asked for.
TEST(Atlas, FixedResolutionScalesChartsToFit)
{
    const TestMesh sphere = uvSphere(24, 48, 50.0f);
    PackOptions pack = callerPackOptions();
    pack.resolution = 256;
    pack.texelsPerUnit = 100.0f; // far too many texels: charts must shrink
    Atlas atlas;
    ASSERT_EQ(generateOne(atlas, sphere, {}, pack), GenerateResult::Success);
    EXPECT_EQ(atlas.width(), 256u);
    EXPECT_EQ(atlas.height(), 256u);
    EXPECT_LT(atlas.texelsPerUnit(), 100.0f);
    EXPECT_TRUE(meshMatchesSource(atlas, 0, sphere));
    // Shrunken charts have small triangles, so 4 x 4 samples per texel are used in place of the
    // default 2 x 2.
    EXPECT_TRUE(noTriangleOverlap(atlas, 4));
    EXPECT_TRUE(chartsApart(atlas, 4));
}

TEST(Atlas, ResolutionTooSmallForThePadding)
{
    PackOptions pack = callerPackOptions();
    // A padding of 4 on both sides leaves 8 - 4 - 4 = 0 texels for charts, so no scaling can help
    // and the output must stay empty.
    pack.resolution = 8;
    Atlas atlas;
    EXPECT_EQ(generateOne(atlas, splitCube(), {}, pack), GenerateResult::DoesNotFit);
    EXPECT_EQ(atlas.meshCount(), 0u);
    EXPECT_EQ(atlas.width(), 0u);
}

TEST(Atlas, TexelsPerUnitSetsChartSize)
{
    PackOptions pack;
    pack.texelsPerUnit = 10.0f;
    pack.bilinear = false;
    Atlas atlas;
    ASSERT_EQ(generateOne(atlas, splitCube(1.0f), {}, pack), GenerateResult::Success);
    // An exact comparison is meant: the requested density must be reported unchanged, not scaled.
    EXPECT_EQ(atlas.texelsPerUnit(), 10.0f);
    for (const Chart& c : atlas.charts())
    {
        EXPECT_EQ(c.width, 20u); // a 2 x 2 face at 10 texels per unit
        EXPECT_EQ(c.height, 20u);
    }
    // The same options are reused with just the border switched on, so the growth from 20 to 22
    // texels comes from it alone.
    pack.bilinear = true;
    Atlas bordered;
    ASSERT_EQ(generateOne(bordered, splitCube(1.0f), {}, pack), GenerateResult::Success);
    for (const Chart& c : bordered.charts())
        EXPECT_EQ(c.width, 22u); // one texel of border on each side
}

TEST(Atlas, RotateToAxisFitsTurnedCharts)
{
    // A square turned by 30 degrees in its plane.
    TestMesh square = grid(4, 1.0f);
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    for (std::size_t i = 0; i < square.positions.size(); i += 3)
    {
        // Both coordinates are read before either is written, since each new value needs both old
        // ones. The turn is about the y axis, so the square stays flat.
        const float x = square.positions[i], z = square.positions[i + 2];
        square.positions[i] = c * x - s * z;
        square.positions[i + 2] = s * x + c * z;
    }
    PackOptions pack;
    pack.texelsPerUnit = 100.0f;
    pack.bilinear = false;
    for (bool toAxis : {true, false})
    {
        pack.rotateChartsToAxis = toAxis;
        Atlas atlas;
        ASSERT_EQ(generateOne(atlas, square, {}, pack), GenerateResult::Success);
        ASSERT_EQ(atlas.chartCount(), 1u);
        const Chart& chart = atlas.charts()[0];
        // At 100 texels per unit, the aligned unit square needs about 100 x 100 texels. Left at 30
        // degrees, its box has sides of cos 30 + sin 30 = 1.366 units, about 137 texels, which
        // exceeds the 130 x 130 limit. Areas are compared, so the test does not depend on which
        // side is the width.
        if (toAxis)
            EXPECT_LE(chart.width * chart.height, 101u * 101u);
        else
            EXPECT_GT(chart.width * chart.height, 130u * 130u);
        EXPECT_TRUE(meshMatchesSource(atlas, 0, square));
    }
}

// Tries all 16 combinations of alignment, padding and border, because each of them affects where a
// chart may be placed.
TEST(Atlas, PaddingAndBlockAlignment)
{
    const TestMesh sphere = uvSphere(20, 36);
    for (bool align : {false, true})
        for (std::uint32_t padding : {1u, 2u, 4u, 7u})
            for (bool bilinear : {false, true})
            {
                SCOPED_TRACE(::testing::Message() << "padding " << padding << " align " << align << " bilinear " << bilinear);
                PackOptions pack;
                pack.padding = padding;
                pack.blockAlign = align;
                pack.bilinear = bilinear;
                Atlas atlas;
                ASSERT_EQ(generateOne(atlas, sphere, {}, pack), GenerateResult::Success);
                EXPECT_TRUE(meshMatchesSource(atlas, 0, sphere));
                EXPECT_TRUE(noTriangleOverlap(atlas));
                EXPECT_TRUE(chartsApart(atlas, padding));
                if (align)
                    for (const Chart& c : atlas.charts())
                    {
                        // Position and size must both be multiples of 4. A chart at x = 8 with a
                        // width of 6 would end at 14, inside the block from 12 to 16.
                        EXPECT_EQ(c.x % 4, 0u);
                        EXPECT_EQ(c.y % 4, 0u);
                        EXPECT_EQ(c.width % 4, 0u);
                        EXPECT_EQ(c.height % 4, 0u);
                    }
            }
}

// Leaves the padding at its default and turns the border off, so triangles of different charts may
// come very close. Hence the finer sampling, and no demand for a distance between charts.
TEST(Atlas, NoPaddingStillKeepsTrianglesApart)
{
    const TestMesh sphere = uvSphere(20, 36);
    for (bool rotate : {false, true})
    {
        PackOptions pack;
        pack.bilinear = false;
        pack.rotateCharts = rotate;
        pack.bruteForce = true;
        Atlas atlas;
        ASSERT_EQ(generateOne(atlas, sphere, {}, pack), GenerateResult::Success);
        EXPECT_TRUE(meshMatchesSource(atlas, 0, sphere));
        EXPECT_TRUE(noTriangleOverlap(atlas, 4));
    }
}

TEST(Atlas, InterleavedVerticesGiveTheSameAtlas)
{
    // The engine's 100-byte vertex: position, normal, tangent, bitangent, uv, lightmap uv, ...
    const TestMesh sphere = uvSphere(16, 24);
    constexpr std::size_t kFloats = 25;
    // The filler value sits in every float that is not overwritten below, so reading with a wrong
    // offset or stride would bring in foreign values and change the result.
    std::vector<float> packed(sphere.vertexCount() * kFloats, -7.0f);
    for (std::uint32_t i = 0; i < sphere.vertexCount(); ++i)
    {
        std::memcpy(&packed[i * kFloats], &sphere.positions[3 * i], 12);
        std::memcpy(&packed[i * kFloats + 3], &sphere.normals[3 * i], 12);
        // The UV starts at float 12, after four vectors of three floats each.
        std::memcpy(&packed[i * kFloats + 12], &sphere.uvs[2 * i], 8);
    }
    MeshDecl decl = sphere.decl();
    decl.positions = &packed[0];
    decl.normals = &packed[3];
    decl.uvs = &packed[12];
    // Strides are in bytes: 25 floats of 4 bytes make 100. The index list and vertex count still
    // come from the sphere's own declaration.
    decl.positionStride = decl.normalStride = decl.uvStride = kFloats * sizeof(float);

    Atlas tight, interleaved;
    ASSERT_EQ(generateOne(tight, sphere), GenerateResult::Success);
    ASSERT_EQ(interleaved.addMesh(decl), AddMeshError::Success);
    ASSERT_EQ(interleaved.generate({}, callerPackOptions()), GenerateResult::Success);
    const Mesh& a = tight.meshes()[0];
    const Mesh& b = interleaved.meshes()[0];
    EXPECT_EQ(a.indices, b.indices);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    EXPECT_EQ(std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(Vertex)), 0);
}

// The order of the output meshes must follow the order of the addMesh calls, which is why index 0
// is checked against the cube and index 1 against the sphere.
TEST(Atlas, SeveralMeshesShareOneAtlas)
{
    const TestMesh cube = splitCube();
    const TestMesh sphere = uvSphere(12, 24);
    Atlas atlas;
    ASSERT_EQ(atlas.addMesh(cube.decl()), AddMeshError::Success);
    ASSERT_EQ(atlas.addMesh(sphere.decl()), AddMeshError::Success);
    ASSERT_EQ(atlas.generate({}, callerPackOptions()), GenerateResult::Success);
    ASSERT_EQ(atlas.meshCount(), 2u);
    EXPECT_EQ(atlas.meshes()[0].chartCount, 6u);
    EXPECT_EQ(atlas.meshes()[0].chartCount + atlas.meshes()[1].chartCount, atlas.chartCount());
    EXPECT_TRUE(meshMatchesSource(atlas, 0, cube));
    EXPECT_TRUE(meshMatchesSource(atlas, 1, sphere));
    for (const Vertex& v : atlas.meshes()[1].vertices)
    {
        // Vertices without chart hold -1, which would become a huge index after the cast.
        if (v.chartIndex >= 0)
        {
            // chartIndex points into the chart list of the whole atlas, so a sphere vertex must
            // lead to a chart that names mesh 1.
            EXPECT_EQ(atlas.charts()[std::size_t(v.chartIndex)].meshIndex, 1u);
        }
    }
    EXPECT_TRUE(noTriangleOverlap(atlas));
    EXPECT_TRUE(chartsApart(atlas, 4));
}

TEST(Atlas, SeamsAndAreaLimitSplitCharts)
{
    // Two flat 1 x 1 grids side by side: the vertices along x = 1 are
    // duplicated, with other normals (a hard edge in a plane) or other UVs.
    auto halves = [](bool otherNormals, bool otherUvs) {
        TestMesh m = grid(6, 1.0f);
        const TestMesh right = grid(6, 1.0f);
        const std::uint32_t base = m.vertexCount();
        // The left half's UVs are cleared so that the two halves differ in UVs only when
        // `otherUvs` asks for it.
        m.uvs.assign(std::size_t(base) * 2, 0.0f);
        for (std::uint32_t i = 0; i < right.vertexCount(); ++i)
        {
            m.positions.push_back(right.positions[3 * i] + 1.0f);
            m.positions.push_back(right.positions[3 * i + 1]);
            m.positions.push_back(right.positions[3 * i + 2]);
            m.normals.push_back(otherNormals ? 1.0f : 0.0f); // 45 degrees off
            m.normals.push_back(1.0f);
            m.normals.push_back(0.0f);
            m.uvs.push_back(otherUvs ? 5.0f : 0.0f);
            m.uvs.push_back(0.0f);
        }
        for (std::uint32_t i : right.indices)
            m.indices.push_back(base + i);
        return m;
    };
    const TestMesh creased = halves(true, false);
    const TestMesh islands = halves(false, true);

    struct Case
    {
        const char* name;
        const TestMesh* mesh;
        ChartOptions options;
        std::uint32_t minCharts, maxCharts;
    };
    ChartOptions noNormalSeams;
    noNormalSeams.splitAtNormalSeams = false;
    ChartOptions uvSeams;
    uvSeams.splitAtUvSeams = true;
    ChartOptions smallCharts;
    smallCharts.maxChartArea = 0.5f;
    // Both halves lie in one plane, so with seams ignored the duplicated vertices must join into a
    // single chart. The first and third rows also pin the defaults: normal seams split, UV seams
    // do not. For the area limit, a total of 2 square units at 0.5 per chart needs at least 4
    // charts.
    const Case cases[] = {
        {"hard edge splits", &creased, {}, 2, 2},
        {"hard edge ignored", &creased, noNormalSeams, 1, 1},
        {"uv islands ignored", &islands, {}, 1, 1},
        {"uv islands split", &islands, uvSeams, 2, 2},
        {"area limit", &islands, smallCharts, 4, 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Atlas atlas;
        ASSERT_EQ(generateOne(atlas, *c.mesh, c.options), GenerateResult::Success);
        EXPECT_GE(atlas.chartCount(), c.minCharts);
        EXPECT_LE(atlas.chartCount(), c.maxCharts);
        for (const Chart& chart : atlas.charts())
            EXPECT_GT(chart.faceCount, 0u);
        EXPECT_TRUE(meshMatchesSource(atlas, 0, *c.mesh));
        EXPECT_TRUE(noTriangleOverlap(atlas));
    }
}

// The angles must run from wide to narrow, because each step has to give strictly more charts than
// the one before. Starting from 0 just asks the first step for at least one chart.
TEST(Atlas, NormalDeviationControlsChartCount)
{
    const TestMesh sphere = uvSphere(32, 64);
    std::uint32_t previous = 0;
    for (float degrees : {60.0f, 40.0f, 20.0f, 10.0f})
    {
        ChartOptions options;
        options.maxNormalDeviation = degrees;
        Atlas atlas;
        ASSERT_EQ(generateOne(atlas, sphere, options), GenerateResult::Success);
        EXPECT_GT(atlas.chartCount(), previous) << degrees;
        previous = atlas.chartCount();
        EXPECT_TRUE(noTriangleOverlap(atlas));
    }
}

// Each run derives its mesh from its own number, so a failing run can be repeated exactly.
TEST(Atlas, TangledMeshesStayValid)
{
    // Random triangles over a small vertex pool: repeated and non-manifold
    // edges, flipped neighbours, repeated corners, nearly flat pools.
    for (std::uint32_t run = 1; run <= 24; ++run)
    {
        SCOPED_TRACE(::testing::Message() << "run " << run);
        std::uint32_t seed = run;
        auto next = [&] {
            // Unsigned arithmetic wraps modulo 2^32, which is well defined and the same on every
            // platform. The low 8 bits are dropped because they repeat after short cycles in this
            // kind of generator.
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        TestMesh mesh;
        // Gives 10 to 159 vertices and 10 to 409 triangles. The calls to next() happen in the
        // order written, so rearranging them changes the meshes.
        const std::uint32_t vertices = 10 + next() % 150, triangles = 10 + next() % 400;
        for (std::uint32_t i = 0; i < vertices; ++i)
            for (int k = 0; k < 3; ++k)
                mesh.positions.push_back(float(next() % 1000) / 100.0f * (k == 1 && run % 2 ? 0.01f : 1.0f));
        for (std::uint32_t i = 0; i < triangles * 3; ++i)
            mesh.indices.push_back(next() % vertices);

        PackOptions pack = callerPackOptions();
        // A fixed size also bounds the cost of the overlap check: 512 texels at 4 samples make a
        // grid of 2048 x 2048.
        pack.resolution = 512;
        Atlas atlas;
        const GenerateResult result = generateOne(atlas, mesh, {}, pack);
        ASSERT_EQ(result, GenerateResult::Success);
        EXPECT_TRUE(meshMatchesSource(atlas, 0, mesh));
        EXPECT_TRUE(noTriangleOverlap(atlas, 4));
        EXPECT_TRUE(chartsApart(atlas, 4));
    }
}
