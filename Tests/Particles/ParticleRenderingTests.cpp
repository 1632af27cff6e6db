// Quads, buffers, bounds and draws of emitters on the recording back end.

#include <cmath>
#include <cstring>
#include <limits>

#include <gfx/Recording.h>
#include <glm/gtc/matrix_transform.hpp>

#include "ParticleTestSupport.h"
#include "Renderer/Camera.h"
#include "Support/EmptyProgram.h"

using particletest::ParticleTest;
using particletest::step;

namespace
{
    // Adds an empty program to the particle fixture. Passed to onRender as the override, it lets
    // emitters without a material submit draws that the recording back end keeps for inspection.
    class ParticleDrawTest : public ParticleTest
    {
    protected:
        gfx::ProgramHandle program;

        void SetUp() override
        {
            ParticleTest::SetUp();
            program = testsupport::createEmptyProgram();
            // A fatal failure in SetUp makes GoogleTest skip the test body, so no test draws with
            // an invalid handle.
            ASSERT_TRUE(gfx::isValid(program));
        }
        void TearDown() override
        {
            ParticleTest::TearDown();
            gfx::destroy(program);
            gfx::frame();
        }

        // A particle of e at `position`.
        static GX::Particle& addParticle(GX::ParticleEmitter* e, glm::vec3 position, float size = 1.0f)
        {
            // The particle is put straight into the vector, past play() and emission, so a test
            // decides its position, size and colour exactly.
            GX::Particle p;
            p.alive = true;
            p.emitter = e;
            p.position = position;
            p.size = p.startSize = size;
            p.lifeTime = p.lifeRemaining = 1.0f;
            e->particles.push_back(p);
            // The reference points into the vector, and the next push_back may move the storage.
            // Set the remaining fields at once, as the callers do, and don't keep it.
            return e->particles.back();
        }

        // Draws the emitter with the override program in view 3 and replays the frame.
        const gfx::recording::RecordedFrame& draw(GX::ParticleEmitter* e, GX::RenderCamera* camera = nullptr)
        {
            e->onRender(camera, 3, GX::Renderer::stateOpaque, program, GX::RenderPath::Forward, {});
            // Submits the frame; until then lastFrame() doesn't show this draw. Callers finish
            // with the returned record before they draw again.
            gfx::frame();
            return gfx::recording::lastFrame();
        }

        // A playing emitter with two particles from two steps' worth of bursts.
        GX::ParticleEmitter* playingEmitter(glm::vec3 position = glm::vec3(0.0f))
        {
            GX::ParticleEmitter* e = emitter(position);
            // Ten seconds of life outlast the few steps the tests take, and zero start speed
            // leaves the particles where they spawned. Three steps give two particles, and three
            // more give four.
            e->lifeTimeMin = e->lifeTimeMax = 10.0f;
            e->startSpeed = 0.0f;
            e->play();
            steps(3);
            return e;
        }
    };

    glm::vec3 corner(const GX::ParticleEmitter* e, std::size_t i)
    {
        // Vertices of all particles lie in one array, four to a quad, so corner j of particle n is
        // index 4n + j. Index 4 is corner 0 of the second particle.
        const GX::ParticleVertex& v = e->vertices[i];
        return glm::vec3(v.x, v.y, v.z);
    }
}

TEST_F(ParticleDrawTest, SheetFramesPickCellsUnderRepeatAddressing)
{
    struct Case
    {
        float frame;
        float uLeft, uRight, vLow, vHigh;
    };
    // On a 4 by 4 sheet a cell is 0.25 wide, and repeat addressing ignores whole numbers. Frame
    // 5.5 has u from -0.75 to -0.5, which samples 0.25 to 0.5, the second column. Frame 0.5 has v
    // from 0.75 to 1, but frame 0 has 1 to 1.25, which samples 0 to 0.25: exactly zero lands in
    // another row than any small fraction above it would by this table.
    for (const Case& c : {Case{5.5f, -0.75f, -0.5f, 0.5f, 0.75f}, Case{0.0f, 0.0f, 0.25f, 1.0f, 1.25f},
                          Case{0.5f, -1.0f, -0.75f, 0.75f, 1.0f}})
    {
        GX::ParticleEmitter* e = emitter();
        e->animated = true;
        e->animationGridSize = glm::vec2(4, 4);
        addParticle(e, glm::vec3(0)).animationFrame = c.frame;
        e->buildQuads(nullptr);
        // u falls from corner 0 to corner 3; v rises from corner 0 to corner 1.
        EXPECT_FLOAT_EQ(e->vertices[0].u, c.uRight) << c.frame;
        EXPECT_FLOAT_EQ(e->vertices[1].u, c.uRight) << c.frame;
        EXPECT_FLOAT_EQ(e->vertices[2].u, c.uLeft) << c.frame;
        EXPECT_FLOAT_EQ(e->vertices[3].u, c.uLeft) << c.frame;
        EXPECT_FLOAT_EQ(e->vertices[0].v, c.vLow) << c.frame;
        EXPECT_FLOAT_EQ(e->vertices[1].v, c.vHigh) << c.frame;
        EXPECT_FLOAT_EQ(e->vertices[2].v, c.vHigh) << c.frame;
        EXPECT_FLOAT_EQ(e->vertices[3].v, c.vLow) << c.frame;
    }
}

TEST_F(ParticleDrawTest, PlainQuadsMapTheWholeTexture)
{
    GX::ParticleEmitter* e = emitter();
    addParticle(e, glm::vec3(0));
    e->buildQuads(nullptr);
    // Pairs of u and v for corners 0 to 3. Here u rises from corner 0 to corner 3, the reverse of
    // animated quads, where corners 0 and 1 take the right edge of the cell.
    const float expected[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int j = 0; j < 4; ++j)
    {
        EXPECT_EQ(e->vertices[std::size_t(j)].u, expected[j][0]);
        EXPECT_EQ(e->vertices[std::size_t(j)].v, expected[j][1]);
    }
    // Two triangles that share the diagonal from corner 0 to corner 2.
    EXPECT_EQ(e->indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
}

TEST_F(ParticleDrawTest, ColoursPackTruncatedAndUnclamped)
{
    // A colour and the 32-bit word it packs into, with red in the lowest byte and alpha in the
    // highest.
    struct Case
    {
        glm::vec4 color;
        std::uint32_t word;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each channel is multiplied by 255, cut to an integer and shifted into place without a clamp.
    // So 0.5 gives 127 (7F), and red 2 gives 510 (1FE), whose top bit spills into green. Red -0.5
    // gives -127, whose sign bits fill the channels above. NaN counts as 0, and 1e30 stops at the
    // largest signed integer.
    for (const Case& c : {Case{{1, 0.5f, 0, 1}, 0xFF007FFFu}, Case{{2, 0, 0, 1}, 0xFF0001FEu},
                          Case{{-0.5f, 0, 0, 1}, 0xFFFFFF81u}, Case{{0, 0, 2, 0}, 0x01FE0000u},
                          Case{{nan, 1, 1, 1}, 0xFFFFFF00u}, Case{{1e30f, 0, 0, 0}, 0x7FFFFFFFu}})
        EXPECT_EQ(GX::ParticleEmitter::packColor(c.color), c.word) << c.color.r << " " << c.color.b;

    GX::ParticleEmitter* e = emitter();
    addParticle(e, glm::vec3(0)).color = glm::vec4(1, 0.5f, 0, 1);
    e->buildQuads(nullptr);
    // Looks at the word as bytes in memory, the way a vertex layout reads it. On a little-endian
    // machine the lowest byte, red, comes first.
    unsigned char bytes[4];
    std::memcpy(bytes, &e->vertices[0].color, 4);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 127);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 255);
}

TEST_F(ParticleDrawTest, BoundsEncloseEveryFiniteCornerAndSkipNaN)
{
    GX::ParticleEmitter* e = emitter();
    // Size 2 reaches one unit to each side, so this quad spans (0, 1, 3) to (2, 3, 3) and sets the
    // maximum.
    addParticle(e, glm::vec3(1, 2, 3), 2.0f);
    addParticle(e, glm::vec3(std::numeric_limits<float>::quiet_NaN(), 0, 0));
    // A quad of size zero is a single point but still counts: it supplies the whole minimum, (-4,
    // 0, 0).
    addParticle(e, glm::vec3(-4, 0, 0), 0.0f);
    e->buildQuads(nullptr);
    // One NaN corner let into the minimum or maximum could spoil the box for the whole emitter, so
    // finiteness is checked before the values.
    ASSERT_TRUE(e->bounds.isFinite());
    EXPECT_EQ(e->bounds.getMinimum(), glm::vec3(-4, 0, 0));
    EXPECT_EQ(e->bounds.getMaximum(), glm::vec3(2, 3, 3));
}

TEST_F(ParticleDrawTest, SizeZeroOrNegativeGivesADegenerateQuad)
{
    // A negative size is treated as zero; used as it is, -3 would give a mirrored quad with
    // corners 1.5 units from the centre.
    for (float size : {0.0f, -3.0f})
    {
        GX::ParticleEmitter* e = emitter();
        addParticle(e, glm::vec3(1, 2, 3), size);
        e->buildQuads(nullptr);
        for (std::size_t j = 0; j < 4; ++j)
            EXPECT_EQ(corner(e, j), glm::vec3(1, 2, 3)) << size;
    }
}

TEST_F(ParticleDrawTest, WithoutCameraOrInThreeDimensionsQuadsLieInTheirOwnTurnedPlane)
{
    GX::GameObject* cameraObject = nullptr;
    GX::Camera* camera = attach<GX::Camera>(cameraObject);
    // The tilt matters for the second pass: a quad that turned towards this camera would miss the
    // expected corners.
    cameraObject->getTransform()->setRotation(glm::angleAxis(glm::radians(40.0f), glm::vec3(1, 0, 0)));
    for (bool threeDimensional : {false, true})
    {
        GX::ParticleEmitter* e = emitter();
        if (threeDimensional)
            e->renderType = GX::ParticleRenderType::ThreeDimensional;
        // Turned 90 degrees about Y: the quad's X axis becomes -Z.
        addParticle(e, glm::vec3(0), 2.0f).rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
        // Two ways to the same result: a default emitter without a camera, and a three-dimensional
        // one that is given a camera and must ignore it.
        e->buildQuads(threeDimensional ? camera : nullptr);
        // Corners 0 and 2 are opposite, (-1, -1, 0) and (1, 1, 0) before the turn. The turn moves
        // x = -1 to z = 1, which gives (0, -1, 1) and (0, 1, -1).
        const glm::vec3 c0 = corner(e, 0), c2 = corner(e, 2);
        EXPECT_NEAR(c0.x, 0.0f, 1e-5f);
        EXPECT_NEAR(c2.x, 0.0f, 1e-5f);
        EXPECT_NEAR(c0.z, 1.0f, 1e-5f);
        EXPECT_NEAR(c2.z, -1.0f, 1e-5f);
        EXPECT_NEAR(c0.y, -1.0f, 1e-5f);
        EXPECT_NEAR(c2.y, 1.0f, 1e-5f);
    }
}

TEST_F(ParticleDrawTest, BillboardsFaceTheCamera)
{
    GX::GameObject* cameraObject = nullptr;
    GX::Camera* camera = attach<GX::Camera>(cameraObject);
    // A slanted axis keeps the view off the world axes, so a quad that stayed in its own plane
    // couldn't pass by chance.
    const glm::quat view = glm::angleAxis(glm::radians(35.0f), glm::normalize(glm::vec3(1, 2, 0)));
    cameraObject->getTransform()->setRotation(view);
    const glm::vec3 forward = view * glm::vec3(0, 0, 1);
    const glm::vec3 up = view * glm::vec3(0, 1, 0);
    for (GX::ParticleSimulationSpace space : {GX::ParticleSimulationSpace::World, GX::ParticleSimulationSpace::Local})
    {
        GX::ParticleEmitter* e = emitter();
        // In local space buildQuads has to cancel this turn, since the owner's matrix applies it
        // again when the quad is drawn. In world space it must have no effect.
        object->getTransform()->setRotation(glm::angleAxis(glm::radians(70.0f), glm::vec3(0, 0, 1)));
        e->setSimulationSpace(space);
        addParticle(e, glm::vec3(0), 2.0f);
        e->buildQuads(camera);
        // In local space the quad is drawn with the owner's matrix.
        const glm::quat owner = space == GX::ParticleSimulationSpace::Local ? object->getTransform()->getRotation()
                                                                             : glm::quat(1, 0, 0, 0);
        // A zero dot product puts each corner in the plane through the centre at right angles to
        // the view.
        for (std::size_t j = 0; j < 4; ++j)
            EXPECT_NEAR(glm::dot(owner * corner(e, j), forward), 0.0f, 1e-5f);
        // Facing the camera isn't enough: the edge from corner 0 to corner 1 must also run its
        // full length of 2 along the camera's up axis.
        EXPECT_NEAR(glm::dot(owner * (corner(e, 1) - corner(e, 0)), up), 2.0f, 1e-5f);
    }
}

TEST_F(ParticleDrawTest, BottomOriginShiftsAlongTheDirection)
{
    GX::ParticleEmitter* e = emitter();
    e->origin = GX::ParticleOrigin::Bottom;
    // The direction is normalised before use, so its length of 5 doesn't matter. The shift is half
    // the size, 1 unit up, and corner 0 moves from (-1, -1, 0) to (-1, 0, 0).
    addParticle(e, glm::vec3(0), 2.0f).direction = glm::vec3(0, 5, 0);
    addParticle(e, glm::vec3(0), 2.0f);  // zero direction: no shift, no NaN
    e->buildQuads(nullptr);
    EXPECT_EQ(corner(e, 0), glm::vec3(-1, 0, 0));
    EXPECT_EQ(corner(e, 2), glm::vec3(1, 2, 0));
    EXPECT_EQ(corner(e, 4), glm::vec3(-1, -1, 0));
}

TEST_F(ParticleDrawTest, BuffersAreCreatedAgainOnlyWhenTheCountChanges)
{
    GX::ParticleEmitter* e = playingEmitter();
    ASSERT_EQ(e->particles.size(), 2u);
    const auto& first = draw(e);
    ASSERT_EQ(first.draws.size(), 1u);
    // Six indices and four vertices per particle: two particles need 12 and 8, four need 24 and
    // 16.
    EXPECT_EQ(first.draws[0].numIndices, 12u);
    ASSERT_TRUE(gfx::isValid(e->vertexBuffer));
    EXPECT_EQ(e->vertexCount, 8u);
    EXPECT_EQ(e->indexCount, 12u);
    // Index arrays are written only when made: a marker survives a draw of the same count.
    e->indices[0] = 7;
    draw(e);
    EXPECT_EQ(e->indices[0], 7u);
    steps(3);
    ASSERT_EQ(e->particles.size(), 4u);
    const auto& grown = draw(e);
    // Four particles instead of two mean new arrays, so the marker 7 is overwritten with the
    // regular first index.
    EXPECT_EQ(e->indices[0], 0u);
    EXPECT_EQ(e->vertexCount, 16u);
    ASSERT_EQ(grown.draws.size(), 1u);
    EXPECT_EQ(grown.draws[0].numIndices, 24u);
    EXPECT_EQ(grown.draws[0].view, 3);
}

TEST_F(ParticleDrawTest, LocalSpaceDrawsWithTheOwnersMatrixAndWorldSpaceWithout)
{
    GX::ParticleEmitter* local = playingEmitter(glm::vec3(1, 0, 0));
    // Moved after the particles spawned. Local particles follow through the model matrix, whose
    // elements 12 to 14 hold the translation.
    object->getTransform()->setPosition(glm::vec3(4, 5, 6));
    const auto& moved = draw(local);
    ASSERT_EQ(moved.draws.size(), 1u);
    EXPECT_EQ(moved.draws[0].model[12], 4.0f);
    EXPECT_EQ(moved.draws[0].model[13], 5.0f);
    EXPECT_EQ(moved.draws[0].model[14], 6.0f);

    GX::ParticleEmitter* world = emitter(glm::vec3(1, 0, 0));
    world->setSimulationSpace(GX::ParticleSimulationSpace::World);
    world->lifeTimeMin = world->lifeTimeMax = 10.0f;
    // A fixed size makes the corner position below predictable.
    world->startSizeMin = world->startSizeMax = 1.0f;
    world->startSpeed = 0.0f;
    world->play();
    steps(3);
    object->getTransform()->setPosition(glm::vec3(4, 5, 6));
    const auto& still = draw(world);
    ASSERT_EQ(still.draws.size(), 1u);
    // The model matrix carries no translation here, because the vertices already hold world
    // positions; moving the owner must not drag them along.
    EXPECT_EQ(still.draws[0].model[12], 0.0f);
    EXPECT_EQ(corner(world, 0).x, 0.5f);  // spawned at x = 1, half size 0.5
}

TEST_F(ParticleDrawTest, StoppedOrHiddenEmittersDrawNothingAndStoppedOnesHaveInfiniteBounds)
{
    GX::ParticleEmitter* e = playingEmitter();
    // Never played, so it covers an emitter that is stopped without having held particles or
    // buffers.
    GX::ParticleEmitter* other = system->addEmitter();
    EXPECT_EQ(draw(e).draws.size(), 1u);
    EXPECT_TRUE(e->bounds.isFinite());

    // The system and then its object are switched off one at a time, each back on before the next
    // check, so every empty draw has a single cause.
    system->setEnabled(false);
    EXPECT_TRUE(draw(e).draws.empty());
    system->setEnabled(true);
    object->setEnabled(false);
    EXPECT_TRUE(draw(e).draws.empty());
    object->setEnabled(true);

    e->stop();
    other->stop();
    EXPECT_TRUE(draw(e).draws.empty());
    EXPECT_TRUE(draw(other).draws.empty());
    EXPECT_TRUE(e->bounds.isInfinite());
    // The request for world bounds must keep the infinite box as it is and not run it through the
    // owner's matrix into something finite.
    EXPECT_TRUE(e->getBounds(true).isInfinite());
    EXPECT_TRUE(other->getBounds(false).isInfinite());
    // stop() gives up the vertex buffer and the vertices along with the particles.
    EXPECT_FALSE(gfx::isValid(e->vertexBuffer));
    EXPECT_TRUE(e->vertices.empty());
}

TEST_F(ParticleDrawTest, WithoutOverrideAnEmitterNeedsALoadedShaderOfThePath)
{
    GX::ParticleEmitter* e = playingEmitter();
    // An invalid handle means no override. playingEmitter() sets no material, so there is no
    // shader to draw with, and the emitter must skip the draw and not submit one without a
    // program.
    e->onRender(nullptr, 3, GX::Renderer::stateOpaque, gfx::ProgramHandle(), GX::RenderPath::Forward, {});
    gfx::frame();
    EXPECT_TRUE(gfx::recording::lastFrame().draws.empty());
}

TEST_F(ParticleDrawTest, WorldBoundsFollowTheOwnerInLocalSpace)
{
    GX::ParticleEmitter* e = emitter(glm::vec3(10, 0, 0));
    addParticle(e, glm::vec3(0), 2.0f);
    e->buildQuads(nullptr);
    EXPECT_EQ(e->getBounds(false).getMinimum(), glm::vec3(-1, -1, 0));
    // The local minimum x of -1 plus the owner's 10 gives 9.
    EXPECT_EQ(e->getBounds(true).getMinimum(), glm::vec3(9, -1, 0));
    // The quads aren't built again. The same box is now read as world coordinates, so the owner's
    // position is no longer added.
    e->setSimulationSpace(GX::ParticleSimulationSpace::World);
    EXPECT_EQ(e->getBounds(true).getMinimum(), glm::vec3(-1, -1, 0));
}

TEST_F(ParticleDrawTest, LayerMaskAndShadowsComeFromTheOwner)
{
    GX::ParticleEmitter* e = emitter();
    object->setLayer(3);
    std::bitset<32> mask;
    // The mask starts with no bits set; bit n stands for layer n, so the owner on layer 3 needs
    // bit 3.
    EXPECT_FALSE(e->checkLayerMask(mask));
    mask.set(3);
    EXPECT_TRUE(e->checkLayerMask(mask));
    EXPECT_FALSE(e->getCastShadows());
    system->setCastShadows(true);
    EXPECT_TRUE(e->getCastShadows());
    // A system without an object has no layer to test, so the answer is false even with all 32
    // bits set.
    GX::ParticleSystem loose;
    EXPECT_FALSE(loose.addEmitter()->checkLayerMask(mask.set()));
}
