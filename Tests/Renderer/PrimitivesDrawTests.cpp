// Primitive draws through the renderer layer's recording back end.

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <gfx/Recording.h>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Shader.h"
#include "Components/Transform.h"
#include "Math/Angles.h"
#include "Renderer/Primitives.h"
#include "Renderer/Renderer.h"
#include "Support/EmptyProgram.h"

using GX::Primitives;

namespace
{
    // Fixture on the Noop renderer, whose submitted draws are read back from the recording. Each
    // test calls start() itself, because the transient buffer size is fixed when gfx is
    // initialised and one test needs a tiny one.
    class PrimitiveDraws : public ::testing::Test
    {
    protected:
        gfx::ProgramHandle program;

        // Returns void because ASSERT_TRUE leaves a function with a plain return.
        void start(std::uint32_t transientBytes)
        {
            gfx::Init init;
            init.type = gfx::RendererType::Noop;
            init.limits.transientVbSize = transientBytes;
            init.limits.transientIbSize = 64 << 10;
            ASSERT_TRUE(gfx::init(init));
            program = testsupport::createEmptyProgram();
            ASSERT_TRUE(gfx::isValid(program));
        }
        void TearDown() override
        {
            // The program has to go before shutdown; the check covers a start() that failed before
            // creating it.
            if (gfx::isValid(program))
                gfx::destroy(program);
            gfx::shutdown();
            // Billboard records are static and hold pointers to a test's transform, so they are
            // emptied before the next case.
            GX::Renderer::clearBillboards();
        }

        static const gfx::recording::RecordedFrame& submitFrame()
        {
            // Draws become readable only once the frame has ended. The result refers to the
            // recorder's own data, so a test submits once and then reads.
            gfx::frame();
            return gfx::recording::lastFrame();
        }
    };
}

TEST_F(PrimitiveDraws, WireShapesAreOneLineListDraw)
{
    // 1 MiB is ample: at 20 bytes a vertex, the 148 + 140 + 256 vertices below need 10,880 bytes.
    start(1 << 20);
    const glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
    Primitives::drawWireCone(model, 3.0f, 1.0f, glm::vec4(1), 5, program);
    Primitives::drawCircle(model, glm::vec4(1), 5, program);
    Primitives::drawGrid(model, 1.0f, glm::vec4(1), 6, program, glm::vec3(0));
    const auto& frame = submitFrame();
    ASSERT_EQ(frame.draws.size(), 3u);
    // 140 vertices for the base circle and 8 for the four lines from the apex.
    EXPECT_EQ(frame.draws[0].numVertices, 148u);
    EXPECT_EQ(frame.draws[0].state, Primitives::wireState);
    EXPECT_TRUE(frame.draws[0].transientVertices);
    // The cone is turned 180 degrees about Y so that it opens towards +Z.
    const glm::mat4 turned = model * glm::rotate(glm::mat4(1.0f), GX::PI, glm::vec3(0, 1, 0));
    // Checks all 16 matrix elements. The tolerance is needed because the sine of a float PI is not
    // exactly zero.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(frame.draws[0].model[i], (&turned[0][0])[i], 1e-6f) << i;
    EXPECT_EQ(frame.draws[1].numVertices, 140u);
    EXPECT_EQ(frame.draws[2].numVertices, 256u);
    EXPECT_EQ(frame.draws[2].state, Primitives::gridState);
    // The view number is passed per call: the grid went to 6, the cone and circle to 5.
    EXPECT_EQ(frame.draws[2].view, 6);
}

TEST_F(PrimitiveDraws, SphereAndCubeAreIndexed)
{
    start(1 << 20);
    Primitives::drawSphere(glm::mat4(1.0f), 3, GX::Renderer::stateOpaque, program);
    Primitives::drawCube(glm::mat4(1.0f), 3, GX::Renderer::stateOpaque, program);
    Primitives::drawWireBox(glm::mat4(1.0f), glm::vec4(1), 3, GFX_STATE_PT_LINES, program);
    const auto& frame = submitFrame();
    ASSERT_EQ(frame.draws.size(), 3u);
    // The default sphere has the index count of the 48-segment mesh.
    EXPECT_EQ(frame.draws[0].numIndices, 6624u);
    EXPECT_EQ(frame.draws[0].state, GX::Renderer::stateOpaque);
    EXPECT_EQ(frame.draws[1].numIndices, 36u);
    // Twelve box edges with two indices each.
    EXPECT_EQ(frame.draws[2].numIndices, 24u);
    // The caller's state arrives unchanged, with nothing added by the box.
    EXPECT_EQ(frame.draws[2].state, std::uint64_t(GFX_STATE_PT_LINES));
}

TEST_F(PrimitiveDraws, PointSizeGoesIntoTheState)
{
    start(1 << 20);
    Primitives::drawPoint(glm::mat4(1.0f), 20.0f, glm::vec4(1), 2, GFX_STATE_PT_POINTS, program);
    const auto& frame = submitFrame();
    ASSERT_EQ(frame.draws.size(), 1u);
    EXPECT_EQ(frame.draws[0].numVertices, 1u);
    // A size of 20 is 16 + 4, and only the low four bits are kept, so the recorded state carries
    // size 4.
    EXPECT_EQ(frame.draws[0].state, std::uint64_t(GFX_STATE_PT_POINTS | GFX_STATE_POINT_SIZE(4)));
}

TEST_F(PrimitiveDraws, ExhaustedTransientSpaceDrawsNothing)
{
    start(2000);  // 100 vertices of 20 bytes
    // A refused shape must not use up space. Had the circle or the sphere taken part of the 100
    // vertices, fewer than 16 quads would fit below.
    Primitives::drawCircle(glm::mat4(1.0f), glm::vec4(1), 0, program);  // 140 vertices
    Primitives::drawSphere(glm::mat4(1.0f), 0, 0, program);
    int quads = 0;
    // The bound of 100 ends the loop even if the quad never reports a full buffer.
    while (Primitives::setFullscreenQuad() && quads < 100)
    {
        // Drops the prepared quad without drawing it; its transient space stays taken until the
        // frame ends, which is how the buffer fills up.
        gfx::discard();
        ++quads;
    }
    EXPECT_EQ(quads, 16);  // 16 x 6 vertices fit, the 17th does not
    EXPECT_FALSE(Primitives::setFullscreenQuad());
    EXPECT_TRUE(submitFrame().draws.empty());
}

TEST_F(PrimitiveDraws, BillboardFacesTheCameraAndIsKeptForPicking)
{
    start(1 << 20);
    GX::Transform transform;
    transform.setPosition(glm::vec3(1, 2, 3));
    // The quaternion is given with w first, so this is the identity and the billboard stays
    // parallel to the XY plane.
    Primitives::drawBillboard(&transform, nullptr, glm::vec4(1), 2.0f, 4, program, glm::quat(1, 0, 0, 0));
    ASSERT_EQ(GX::Renderer::billboards.size(), 1u);
    const auto& record = GX::Renderer::billboards[0];
    // The record keeps the transform's address, not a copy, so it is usable only while that
    // transform lives.
    EXPECT_EQ(record.transform, &transform);
    ASSERT_EQ(record.points.size(), 6u);
    // The points are in world space. Size 2 reaches 1 each way from (1, 2, 3), giving (0, 1, 3)
    // and the opposite corner (2, 3, 3).
    EXPECT_EQ(record.points[0], glm::vec3(0, 1, 3));
    EXPECT_EQ(record.points[2], glm::vec3(2, 3, 3));
    const auto& frame = submitFrame();
    ASSERT_EQ(frame.draws.size(), 1u);
    EXPECT_EQ(frame.draws[0].numVertices, 6u);
    EXPECT_EQ(frame.draws[0].state, Primitives::billboardState);
}

namespace
{
    // A shader with one compiled pass per define string, each with its own program.
    struct MeshScene
    {
        GX::Shader shader{"test/", "Mesh.shader"};
        GX::Material material;
        GX::SubMesh subMesh;

        // Pass 0 gets the real program and later passes an invalid handle, so passes = 2 yields
        // one pass that can draw and one that cannot.
        MeshScene(gfx::ProgramHandle program, int passes)
        {
            for (int p = 0; p < passes; ++p)
            {
                auto* pass = new GX::Shader::Pass;
                GX::Shader::PassProgram variant;
                variant.program = p == 0 ? program.idx : gfx::kInvalidHandle;
                variant.defines = "";
                pass->programs.push_back(variant);
                shader.passes.push_back(pass);
            }
            // This is the value that the render path filter of drawMeshWithMaterials is tested
            // against.
            shader.renderMode = GX::Shader::RenderMode::Forward;
            material.shader = &shader;
            material.definesString = "";
            subMesh.vertices.resize(4);
            // The full list has six indices and the LOD list three, so a recorded index count
            // reveals which list was drawn.
            subMesh.indices = {0, 1, 2, 2, 1, 3};
            subMesh.setLodCount(1);
            subMesh.lodIndices[0] = {0, 1, 2};
            // Comes last, once the vertices and both index lists are filled.
            subMesh.createBuffers();
        }
        // A destructor body runs before the members are destroyed, so the handles are already
        // invalid when shader is torn down.
        ~MeshScene()
        {
            // The passes would destroy the program; the fixture owns it.
            for (auto* pass : shader.passes)
                for (auto& variant : pass->programs)
                    variant.program = gfx::kInvalidHandle;
        }
    };
}

TEST_F(PrimitiveDraws, MeshDrawsEachPassWithAProgram)
{
    start(1 << 20);
    // Comes before the scene, because MeshScene's constructor already creates the mesh buffers.
    GX::Renderer::createVertexLayouts();
    MeshScene scene(program, 2);  // the second pass has no program and is skipped
    int callbacks = 0;
    // The null part in the middle is skipped. Two real parts times one usable pass give two draws,
    // and the callback runs once for each.
    Primitives::drawMesh(glm::mat4(1.0f), {&scene.subMesh, nullptr, &scene.subMesh}, &scene.material, 7,
                         [&] { ++callbacks; });
    Primitives::drawMesh(glm::mat4(1.0f), {&scene.subMesh}, nullptr, 7, nullptr);  // refused
    const auto& frame = submitFrame();
    ASSERT_EQ(frame.draws.size(), 2u);
    EXPECT_EQ(callbacks, 2);
    EXPECT_EQ(frame.draws[0].numIndices, 6u);
    EXPECT_EQ(frame.draws[0].state, Primitives::meshState);
    EXPECT_EQ(frame.draws[0].view, 7);
}

TEST_F(PrimitiveDraws, MeshWithMaterialsFiltersByRenderPathAndPicksTheLod)
{
    start(1 << 20);
    GX::Renderer::createVertexLayouts();
    MeshScene scene(program, 1);
    const std::vector<GX::SubMesh*> parts = {&scene.subMesh};
    constexpr GX::RenderPath Forward = GX::RenderPath::Forward;
    constexpr GX::RenderPath Deferred = GX::RenderPath::Deferred;
    // Deferred only.
    Primitives::drawMeshWithMaterials(glm::mat4(1.0f), parts, {&scene.material}, 1, Deferred, nullptr, -1);
    // LOD list 0.
    Primitives::drawMeshWithMaterials(glm::mat4(1.0f), parts, {&scene.material}, 1, Forward, nullptr, 0);
    // No such LOD.
    Primitives::drawMeshWithMaterials(glm::mat4(1.0f), parts, {&scene.material}, 1, Forward, nullptr, 5);
    // No material and no default shader: nothing.
    Primitives::drawMeshWithMaterials(glm::mat4(1.0f), parts, {}, 1, Forward, nullptr, -1);
    const auto& frame = submitFrame();
    // Of the four calls only the second and third draw. LOD 0 gives its three indices; LOD 5 does
    // not exist, so the full list of six is used instead.
    ASSERT_EQ(frame.draws.size(), 2u);
    EXPECT_EQ(frame.draws[0].numIndices, 3u);
    EXPECT_EQ(frame.draws[1].numIndices, 6u);
}
