/*
 * Checks lights from their settings through to the views they draw: cone angles, bias, style
 * patterns, the shadow maps a light holds, the cascade and culling maths, and the shadow and
 * deferred passes. Shadow maps take their size and count from the project settings when a light is
 * attached, changes type or is updated, so the tests set those first. Pass tests call the
 * renderer, end the frame with gfx::frame() and then read the recorded views. The batch culling
 * function is compared with the one-sphere test over many edge positions.
 */
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gfx/Recording.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "CameraLightSupport.h"
#include "Components/Transform.h"
#include "Renderer/Camera.h"
#include "Renderer/Light.h"
#include "Renderer/ShadowMaps.h"

using GX::Light;
using GX::Renderer;

namespace
{
    using LightTests = CameraLightTest;
    using ShadowTests = CameraLightTest;

    // Returns null when the frame has no view with this id, which some tests expect. The result
    // points into the given frame and is valid no longer than that frame's data.
    const gfx::recording::RecordedView* findView(const gfx::recording::RecordedFrame& frame, int id)
    {
        for (const auto& view : frame.views)
            if (view.id == id)
                return &view;
        return nullptr;
    }
}

TEST_F(LightTests, ConeAnglesClampAndKeepInnerBelowOuter)
{
    Light light;
    // Both setters keep inner at or below outer by moving the other angle, so the last call wins:
    // an inner of 60 takes outer up to 60, and an outer of 20 then brings inner down to 20.
    light.setInnerRadius(60.0f);
    EXPECT_FLOAT_EQ(light.getInnerRadius(), 60.0f);
    EXPECT_FLOAT_EQ(light.getOuterRadius(), 60.0f);
    light.setOuterRadius(20.0f);
    EXPECT_FLOAT_EQ(light.getInnerRadius(), 20.0f);
    EXPECT_FLOAT_EQ(light.getOuterRadius(), 20.0f);
    // The limit is applied to the given angle first and the other one follows the result, so -5
    // leaves both at 0 and 500 leaves both at 179.
    light.setOuterRadius(-5.0f);
    EXPECT_FLOAT_EQ(light.getOuterRadius(), 0.0f);
    EXPECT_FLOAT_EQ(light.getInnerRadius(), 0.0f);
    light.setInnerRadius(500.0f);
    EXPECT_FLOAT_EQ(light.getInnerRadius(), 179.0f);
    EXPECT_FLOAT_EQ(light.getOuterRadius(), 179.0f);
}

TEST_F(LightTests, LightStyleKeepsLettersLoweredUpTo256)
{
    Light light;
    // The dash and the digit are dropped and capitals are lowered, which leaves "abdez".
    light.setLightStyle("Ab-De9z");
    EXPECT_EQ(light.getLightStyle(), "abdez");
    // 300 letters go in and the first 256 are kept.
    light.setLightStyle(std::string(300, 'Q'));
    EXPECT_EQ(light.getLightStyle(), std::string(256, 'q'));
    light.setLightStyle("\xC3\xA9t\xC3\xA9");  // non-ASCII bytes are dropped
    EXPECT_EQ(light.getLightStyle(), "t");
}

TEST_F(LightTests, LightStyleSpeedIsFiniteAndClamped)
{
    Light light;
    // NaN has no place in a range, so the speed falls back to 10.
    light.setLightStyleSpeed(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(light.getLightStyleSpeed(), 10.0f);
    light.setLightStyleSpeed(500.0f);
    EXPECT_FLOAT_EQ(light.getLightStyleSpeed(), 120.0f);
    light.setLightStyleSpeed(-1.0f);
    EXPECT_FLOAT_EQ(light.getLightStyleSpeed(), 0.0f);
    // Infinity counts as not finite and also gives 10, whereas a finite 500 is cut to the upper
    // limit of 120.
    light.setLightStyleSpeed(std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(light.getLightStyleSpeed(), 10.0f);
}

TEST_F(LightTests, StyleFactorFollowsThePatternAndIgnoresBakedLights)
{
    Light light;
    EXPECT_FLOAT_EQ(light.getStyleFactor(3.0f), 1.0f);  // no pattern
    // The letters set brightness: a gives 0, m gives 1 and z, further down, gives 2.
    light.setLightStyle("am");
    // One letter per second. Time 0.5 falls on the a and 1.5 on the m; 2.5 is past the end of the
    // two letters and wraps round to the a.
    light.setLightStyleSpeed(1.0f);
    EXPECT_FLOAT_EQ(light.getStyleFactor(0.5f), 0.0f);
    EXPECT_FLOAT_EQ(light.getStyleFactor(1.5f), 1.0f);
    EXPECT_FLOAT_EQ(light.getStyleFactor(2.5f), 0.0f);
    EXPECT_FLOAT_EQ(light.getStyleFactor(-4.0f), 0.0f);
    // A time that is not a number leaves the light at its normal brightness instead of spreading
    // NaN into the result.
    EXPECT_FLOAT_EQ(light.getStyleFactor(std::numeric_limits<float>::quiet_NaN()), 1.0f);
    light.setLightStyle("z");
    EXPECT_FLOAT_EQ(light.getStyleFactor(0.0f), 2.0f);
    // The pattern is still "z"; the render mode alone brings the factor back to 1.
    light.renderMode = GX::LightRenderMode::Baked;
    EXPECT_FLOAT_EQ(light.getStyleFactor(0.0f), 1.0f);
}

TEST_F(LightTests, TypeSetsTheDefaultBias)
{
    Light light;
    // A bias set by hand does not survive a change of type. Code that wants its own bias must
    // assign it after setType.
    light.bias = 0.1f;
    light.setType(2);
    EXPECT_FLOAT_EQ(light.bias, 0.00001f);
    light.setType(1);
    EXPECT_FLOAT_EQ(light.bias, 0.002f);
    light.setType(0);
    EXPECT_FLOAT_EQ(light.bias, 0.002f);
}

TEST_F(LightTests, ShadowMapsFollowTypeModeAndSettings)
{
    // The sizes differ for the two kinds of light, so the map size shows which setting was used.
    // They are set before attaching because the first maps are made then.
    GX::ProjectSettings& settings = GX::ProjectSettings::global();
    settings.directionalShadowsQuality = 256;
    settings.pointShadowsQuality = 128;
    GX::GameObject* object = nullptr;
    Light* light = attach<Light>(object);
    ASSERT_EQ(light->shadowFrameBuffers.size(), 1u);  // point
    EXPECT_EQ(light->shadowMapSize, 128);

    // A configured cascade count and the number of maps it should lead to.
    struct Case
    {
        int cascades;
        std::size_t maps;
    };
    // Counts above 4 give four maps, and counts below 1 give one.
    for (const Case& c : {Case{4, 4}, Case{3, 3}, Case{9, 4}, Case{0, 1}, Case{-2, 1}})
    {
        settings.shadowsCascadesCount = c.cascades;
        // Setting the type again, even to the same value, makes the light read the changed cascade
        // count.
        light->setType(2);
        EXPECT_EQ(light->shadowFrameBuffers.size(), c.maps) << c.cascades;
        EXPECT_EQ(light->shadowTextures.size(), c.maps) << c.cascades;
        EXPECT_EQ(light->shadowMapSize, 256);
    }

    // Maps of the same size, count and format are kept; another size remakes them.
    const std::vector<gfx::TextureHandle> kept = light->shadowTextures;
    // A marker value: the update below keeps the textures but has to reset the matrices to the
    // identity.
    light->cascadeMatrices[0] = glm::mat4(2.0f);
    light->updateShadowMaps();
    EXPECT_EQ(light->shadowTextures.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(light->shadowTextures[i].idx, kept[i].idx);
    EXPECT_EQ(light->cascadeMatrices[0], glm::mat4(1.0f));
    settings.directionalShadowsQuality = 512;
    light->updateShadowMaps();
    EXPECT_EQ(light->shadowMapSize, 512);
    // Still one map, since the last cascade count of the loop was -2.
    ASSERT_EQ(light->shadowTextures.size(), 1u);
    // A point light reads the other quality setting, so the size goes from 512 to 128.
    light->setType(0);
    EXPECT_EQ(light->shadowMapSize, 128);
    EXPECT_EQ(light->shadowTextures.size(), 1u);
    settings.directionalShadowsQuality = 256;
    light->setType(2);

    light->renderMode = GX::LightRenderMode::Baked;
    // Assigning the field does not touch the maps, so the update has to be called by hand.
    // setEnabled below needs no such call.
    light->updateShadowMaps();
    EXPECT_TRUE(light->shadowFrameBuffers.empty());  // baked
    light->renderMode = GX::LightRenderMode::Realtime;
    light->setEnabled(false);
    EXPECT_TRUE(light->shadowFrameBuffers.empty());
    light->setEnabled(true);
    EXPECT_FALSE(light->shadowFrameBuffers.empty());
    object->removeComponent(light);
}

TEST_F(LightTests, UniformsNeedAnActiveLight)
{
    GX::GameObject* object = nullptr;
    Light* light = attach<Light>(object);
    EXPECT_TRUE(light->setUniforms());
    // Switching off the owning object is enough; the light's own flag is unchanged.
    object->setEnabled(false);
    EXPECT_FALSE(light->setUniforms());
    // A light that was never attached has no object to be active with, so it sets nothing.
    Light detached;
    EXPECT_FALSE(detached.setUniforms());
}

TEST_F(LightTests, CloneCopiesSettings)
{
    Light light;
    // The type comes first because setType overwrites the bias assigned further down.
    light.setType(1);
    light.renderMode = GX::LightRenderMode::Mixed;
    light.color = glm::vec4(0.5f, 0.25f, 1.0f, 1.0f);
    light.intensity = 3.0f;
    light.radius = 7.0f;
    light.setOuterRadius(70.0f);
    light.setInnerRadius(30.0f);
    light.setLightStyle("abc");
    light.setLightStyleSpeed(5.0f);
    light.bias = 0.25f;
    light.castShadows = false;
    std::unique_ptr<Light> copy(static_cast<Light*>(light.onClone()));
    EXPECT_EQ(copy->type, GX::LightType::Spot);
    EXPECT_EQ(copy->renderMode, GX::LightRenderMode::Mixed);
    EXPECT_EQ(copy->color, light.color);
    EXPECT_FLOAT_EQ(copy->intensity, 3.0f);
    EXPECT_FLOAT_EQ(copy->radius, 7.0f);
    EXPECT_FLOAT_EQ(copy->getOuterRadius(), 70.0f);
    EXPECT_FLOAT_EQ(copy->getInnerRadius(), 30.0f);
    EXPECT_EQ(copy->getLightStyle(), "abc");
    EXPECT_FLOAT_EQ(copy->getLightStyleSpeed(), 5.0f);
    // The spot default is 0.002, so 0.25 shows that copying the type did not reset the copied
    // bias.
    EXPECT_FLOAT_EQ(copy->bias, 0.25f);
    EXPECT_FALSE(copy->castShadows);
}

TEST_F(ShadowTests, CascadesSplitTheShadowRange)
{
    const GX::ShadowMaps::Cascades four = GX::ShadowMaps::computeCascades(0.1f, 100.0f, 4);
    ASSERT_EQ(four.count, 4);
    // The expected ends fit a blend of 0.6 logarithmic and 0.4 even split. For the second cascade
    // the logarithmic end is 0.1 * 1000^(2/4) = 3.162 and the even one 50.05, and 0.6 * 3.162 +
    // 0.4 * 50.05 = 21.917.
    const float ends[4] = {10.3674f, 21.9174f, 40.6797f, 100.0f};
    // After the first, a cascade starts a tenth of its own length before the previous end, so
    // neighbours overlap. The second would run from 10.3674 to 21.9174, a length of 11.55, and so
    // starts at 10.3674 - 1.155 = 9.2124.
    const float starts[4] = {0.1f, 9.2124f, 20.0411f, 34.7476f};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(four.ends[std::size_t(k)], ends[k], 1e-3f) << k;
        EXPECT_NEAR(four.starts[std::size_t(k)], starts[k], 1e-3f) << k;
    }

    const GX::ShadowMaps::Cascades three = GX::ShadowMaps::computeCascades(0.1f, 100.0f, 3);
    EXPECT_EQ(three.count, 3);
    EXPECT_FLOAT_EQ(three.ends[2], 100.0f);
    // The slot of the unused fourth cascade stays zero.
    EXPECT_FLOAT_EQ(three.ends[3], 0.0f);

    // Counts from settings or files outside 1..4 are clamped.
    EXPECT_EQ(GX::ShadowMaps::computeCascades(0.1f, 100.0f, 12).count, 4);
    // A count of 0 or below becomes one cascade, and that one has to cover the whole range, so its
    // end is 100.
    EXPECT_EQ(GX::ShadowMaps::computeCascades(0.1f, 100.0f, 0).count, 1);
    EXPECT_FLOAT_EQ(GX::ShadowMaps::computeCascades(0.1f, 100.0f, -3).ends[0], 100.0f);
}

TEST_F(ShadowTests, SpotConeIsClampedToOneAnd179Degrees)
{
    // The outer angle given and the angle the projection should really use.
    struct Case
    {
        float outer;
        float used;
    };
    // An angle of 0 would divide by tan(0), and one of 180 would flatten the scale to zero; 1 and
    // 179 degrees stay clear of both.
    for (const Case& c : {Case{0.0f, 1.0f}, Case{179.5f, 179.0f}, Case{45.0f, 45.0f}})
    {
        const glm::mat4 projection = GX::ShadowMaps::spotProjection(c.outer, 10.0f);
        // m[1][1] = 1 / tan(fov / 2)
        EXPECT_NEAR(projection[1][1], 1.0f / std::tan(glm::radians(c.used) * 0.5f), 1e-3f) << c.outer;
    }
    // A spot light pointing straight down still gets a finite view.
    const glm::mat4 down = GX::ShadowMaps::spotView(glm::vec3(0.0f, 5.0f, 0.0f), glm::vec3(0.0f, -1.0f, 0.0f));
    // Looking along the up axis makes the cross product with an up vector of (0, 1, 0) zero, and
    // normalising that gives NaN. Checking all sixteen elements shows the view avoids it.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_TRUE(std::isfinite(down[c][r]));
}

TEST_F(ShadowTests, FrustumPlanesOfAnOrthographicBox)
{
    GX::FrustumPlanes planes;
    // With an identity view the box lies in world space: x from -1 to 1, y from -2 to 2, and z
    // from 0 back to -10, as this projection looks along -Z.
    GX::computeFrustumPlanes(planes, glm::mat4(1.0f), GX::orthographicMatrix(-1, 1, -2, 2, 0, 10));
    // Inside points are on the positive side of every plane.
    for (const glm::vec4& plane : planes)
        EXPECT_GE(glm::dot(glm::vec3(plane), glm::vec3(0.0f, 0.0f, -5.0f)) + plane.w, 0.0f);
    // This sphere spans x from 2 to 4 and the box ends at 1. The next one begins at 0.5 and so
    // crosses the side.
    EXPECT_TRUE(GX::ShadowMaps::sphereOutside(planes, glm::vec3(3.0f, 0.0f, -5.0f), 1.0f));
    EXPECT_FALSE(GX::ShadowMaps::sphereOutside(planes, glm::vec3(1.5f, 0.0f, -5.0f), 1.0f));
    EXPECT_TRUE(GX::ShadowMaps::sphereOutside(planes, glm::vec3(0.0f, 0.0f, 5.0f), 1.0f));  // behind
}

namespace
{
    // The planes of an axis-aligned box, facing in.
    GX::FrustumPlanes boxPlanes(const glm::vec3& minimum, const glm::vec3& maximum)
    {
        // A point is inside where dot(normal, p) + w is positive. For a minimum x of -4 the plane
        // is (1, 0, 0, 4), and a point at x = -3 gives 1.
        return {glm::vec4(1, 0, 0, -minimum.x), glm::vec4(-1, 0, 0, maximum.x), glm::vec4(0, 1, 0, -minimum.y),
                glm::vec4(0, -1, 0, maximum.y), glm::vec4(0, 0, 1, -minimum.z), glm::vec4(0, 0, -1, maximum.z)};
    }

    // The slow answer the batch function is held to: bit k is set unless the one-sphere test puts
    // the sphere outside frustum k. Eight frusta just fill the byte.
    std::uint8_t referenceMask(const GX::FrustumPlanes* frusta, int count, const glm::vec3& centre, float radius)
    {
        std::uint8_t bits = 0;
        for (int k = 0; k < count; ++k)
            if (!GX::ShadowMaps::sphereOutside(frusta[k], centre, radius))
                bits = std::uint8_t(bits | 1u << k);
        return bits;
    }
}

// Pure maths, so a plain TEST without the renderer case is enough. Masks written by hand come
// first, then a sweep over positions where rounding could make the batch and the single test
// disagree.
TEST(ShadowCascadeMasks, SpheresAtTheCascadeEdgesReachTheCascadesTheirOwnTestsSay)
{
    // Four overlapping cascades along z, a tilted one as a light's cascade is, and
    // three more to fill the eight frusta one call takes.
    GX::FrustumPlanes frusta[8];
    // Near and far ends in z. Neighbours share two units, so a small sphere in such a stretch must
    // set two bits.
    const float z[4][2] = {{0, 10}, {8, 20}, {18, 40}, {38, 80}};
    for (int k = 0; k < 4; ++k)
    {
        // The half widths are 4, 8, 12 and 16, so a sphere can miss the first cascade sideways and
        // still reach the second.
        const float half = 4.0f * float(k + 1);
        frusta[k] = boxPlanes(glm::vec3(-half, -half, z[k][0]), glm::vec3(half, half, z[k][1]));
    }
    // The tilt gives planes whose normals do not follow an axis, so their dot products really
    // round.
    const glm::mat4 lightView = glm::lookAtRH(glm::vec3(1, 2, 3), glm::vec3(1.3f, 1.1f, 3.7f), glm::vec3(0, 1, 0));
    GX::computeFrustumPlanes(frusta[4], lightView, GX::orthographicMatrix(-7, 9, -5, 6, -30, 30));
    // Cubes that all contain the origin, the first from -5 to 2.5.
    for (int k = 5; k < 8; ++k)
        frusta[k] = boxPlanes(glm::vec3(-1.0f * float(k)), glm::vec3(0.5f * float(k)));

    // This is the largest finite float, used as the radius of a sphere that reaches everything.
    const float inf = std::numeric_limits<float>::max();
    // Comparisons with NaN are false, so no plane can put such a sphere outside and it has to
    // reach every cascade.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A sphere and the expected mask, where bit k stands for cascade k.
    struct Case
    {
        glm::vec3 centre;
        float radius;
        std::uint8_t cascades;  // of the four along z
    };
    // Touching counts as outside. At z = 10.5 with radius 0.5 the distance to the far plane at 10
    // is exactly -0.5, which misses, while the next float nearer reaches. The sphere at 39 with
    // radius 25 spans 14 to 64: past the first cascade's end at 10 but into the other three, hence
    // 0xe.
    const Case cases[] = {
        {{0, 0, 5}, 1, 0x1},
        {{0, 0, 9}, 0.5f, 0x3},                         // in the overlap of the first two
        {{0, 0, 10.5f}, 0.5f, 0x2},                     // touches the first's far plane: outside it
        {{0, 0, std::nextafter(10.5f, 0.0f)}, 0.5f, 0x3},  // a step nearer: inside
        {{0, 0, 7.5f}, 0.5f, 0x1},                      // touches the second's near plane
        {{0, 0, std::nextafter(7.5f, 9.0f)}, 0.5f, 0x3},
        {{4.5f, 0, 5}, 0.5f, 0x0},                      // touches the first's side
        {{4.5f, 0, 9}, 0.5f, 0x2},
        {{0, -8.5f, 15}, 0.5f, 0x0},                    // touches the second's bottom
        {{0, std::nextafter(-8.5f, 0.0f), 15}, 0.5f, 0x2},
        {{0, 0, 60}, 1, 0x8},
        {{0, 0, -5}, 1, 0x0},                           // behind all
        {{0, 0, 30}, 0, 0x4},                           // a point
        {{0, 0, 18}, 0, 0x2},                           // a point on the third's near plane: outside it
        {{0, 0, 39}, 25, 0xe},
        {{100, 0, 30}, inf, 0xf},                       // unbounded
        {{nan, 0, 0}, 1, 0xf},                          // no plane says outside
        {{0, 0, 5}, nan, 0xf},
    };
    GX::ShadowMaps::Spheres spheres;
    std::vector<std::uint8_t> masks;
    for (const Case& c : cases)
        spheres.push(c.centre, c.radius);
    GX::ShadowMaps::frustumMasks(frusta, 4, spheres, masks);
    // One mask per sphere, in the order they were pushed; the loop below indexes both by i.
    ASSERT_EQ(masks.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        // The casts make a failure print numbers, as a uint8_t would be printed as a character.
        EXPECT_EQ(int(masks[i]), int(cases[i].cascades)) << "case " << i;
        // Together with the line above this also checks the reference against the hand-written
        // masks before the sweep relies on it.
        EXPECT_EQ(int(masks[i]), int(referenceMask(frusta, 4, cases[i].centre, cases[i].radius))) << "case " << i;
    }

    // Spheres a step either side of touching each plane of each frustum, in every
    // lane position and the tail, for every frustum count.
    spheres.clear();
    for (int k = 0; k < 8; ++k)
        for (const glm::vec4& plane : frusta[k])
            for (float radius : {0.0f, 0.5f, 3.0f})
            {
                const glm::vec3 normal(plane);
                // The normals have unit length, so -w * normal is the point of the plane nearest
                // the origin.
                const glm::vec3 onPlane = -plane.w * normal;
                // One radius further out the sphere just touches. For the plane (1, 0, 0, 4) and
                // radius 0.5 the centre goes from x = -4 to -4.5.
                const glm::vec3 touching = onPlane - radius * normal;
                for (int axis = 0; axis < 3; ++axis)
                    for (float toward : {-1e9f, 1e9f})
                    {
                        glm::vec3 centre = touching;
                        spheres.push(centre, radius);
                        // Moves one coordinate by a single float step. 1e9 merely gives the
                        // direction, far beyond any coordinate used here.
                        centre[axis] = std::nextafter(centre[axis], toward);
                        spheres.push(centre, radius);
                    }
            }
    spheres.push(glm::vec3(0, 0, 9), 0.5f);  // a tail of three
    spheres.push(glm::vec3(0, 0, 60), 1.0f);
    spheres.push(glm::vec3(0, 0, 10.5f), 0.5f);
    // The sweep pushes 8 * 6 * 3 * 6 * 2 = 1728 spheres, a multiple of four. The three extra ones
    // leave a remainder, so the tail after the last full group is tested too.
    ASSERT_NE(spheres.size() % 4, 0u);
    std::size_t reached = 0, missed = 0;
    // Zero frusta is a valid count and must give empty masks.
    for (int count = 0; count <= 8; ++count)
    {
        // masks still holds the previous round's results, so the call has to replace them all.
        GX::ShadowMaps::frustumMasks(frusta, count, spheres, masks);
        ASSERT_EQ(masks.size(), spheres.size());
        for (std::size_t i = 0; i < spheres.size(); ++i)
        {
            const glm::vec3 centre(spheres.x[i], spheres.y[i], spheres.z[i]);
            const std::uint8_t expected = referenceMask(frusta, count, centre, spheres.radius[i]);
            EXPECT_EQ(int(masks[i]), int(expected)) << "sphere " << i << " of " << count << " frusta";
            // Counted once, with all eight frusta in use. Both totals must be above zero, or the
            // comparison could pass on masks that are all alike.
            if (count == 8)
                (masks[i] ? reached : missed) += 1;
        }
    }
    EXPECT_GT(reached, 0u);
    EXPECT_GT(missed, 0u);
}

TEST_F(ShadowTests, DirectionalLightAfterTwoPointLightsUsesViewsEightToEleven)
{
    // Set before the lights are attached, since their maps are created from these values.
    GX::ProjectSettings::global().directionalShadowsQuality = 64;
    GX::ProjectSettings::global().pointShadowsQuality = 64;
    GX::ProjectSettings::global().shadowsCascadesCount = 4;
    GX::GameObject *a = nullptr, *b = nullptr, *baked = nullptr, *sun = nullptr, *eye = nullptr;
    // Two point lights with four views each take ids 0 to 7 above the base, so the sun's four
    // cascades get 8 to 11.
    attach<Light>(a);
    attach<Light>(b);
    Light* bakedLight = attach<Light>(baked);
    bakedLight->renderMode = GX::LightRenderMode::Baked;  // takes no views
    Light* directional = attach<Light>(sun);
    directional->setType(2);
    sun->getTransform()->setRotation(glm::angleAxis(glm::radians(60.0f), glm::vec3(1.0f, 0.0f, 0.0f)));
    GX::Camera* camera = attach<GX::Camera>(eye);
    // Four maps are a precondition: the loop below indexes the frame buffers up to 3.
    ASSERT_EQ(directional->shadowFrameBuffers.size(), 4u);

    const int base = 304;
    // Just the directional pass runs, yet it still leaves room for the point lights' views. That
    // is why the view at the base itself must be absent below.
    Renderer::renderDirectionalLightShadows(camera, glm::inverse(camera->getViewMatrix()), base);
    // The recorded frame can be read once the frame has been ended.
    gfx::frame();
    const auto& frame = gfx::recording::lastFrame();
    for (int k = 0; k < 4; ++k)
    {
        const auto* view = findView(frame, base + 8 + k);
        ASSERT_NE(view, nullptr) << k;
        EXPECT_EQ(view->frameBuffer, directional->shadowFrameBuffers[std::size_t(k)]);
        EXPECT_EQ(view->clearFlags, GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH);
        EXPECT_EQ(view->clearRgba, 0x000000ffu);
        EXPECT_EQ(view->width, 64);
    }
    // One past the fourth cascade. Had the baked light been given views, the cascades would have
    // moved up and this id would be in use.
    EXPECT_EQ(findView(frame, base + 12), nullptr);
    EXPECT_EQ(findView(frame, base), nullptr);
    EXPECT_NEAR(directional->cascadeSplits[3], 100.0f, 1e-3f);
    EXPECT_GT(directional->cascadeSplits[0], 0.0f);
}

TEST_F(ShadowTests, NoShadowViewsWhenShadowsAreSwitchedOff)
{
    GX::GameObject *sun = nullptr, *eye = nullptr, *lamp = nullptr;
    Light* directional = attach<Light>(sun);
    directional->setType(2);
    attach<Light>(lamp);
    GX::Camera* camera = attach<GX::Camera>(eye);
    const glm::mat4 inverseView = glm::inverse(camera->getViewMatrix());
    // Two switches govern shadows. The first round has the project setting on and the renderer
    // flag off, the second the reverse, and either one off must suffice.
    for (int which = 0; which < 2; ++which)
    {
        GX::ProjectSettings::global().shadowsEnabled = which == 0;
        Renderer::shadows.enabled = which != 0;
        Renderer::renderPointAndSpotLightShadows();
        Renderer::renderDirectionalLightShadows(camera, inverseView, 0);
        gfx::frame();
        // With a base of 0 these lights' shadow views would get low ids, so none below 32 may
        // appear. Views from 32 up are not this test's concern.
        for (const auto& view : gfx::recording::lastFrame().views)
            EXPECT_GE(view.id, 32) << which;
    }
}

TEST_F(ShadowTests, PointLightSeenByTheCameraGetsFourQuadrants)
{
    GX::ProjectSettings::global().pointShadowsQuality = 128;
    GX::GameObject *lamp = nullptr, *eye = nullptr;
    Light* point = attach<Light>(lamp);
    // Five units ahead of the camera, which looks along +Z from the origin.
    lamp->getTransform()->setPosition(glm::vec3(0.0f, 0.0f, 5.0f));
    // The pass takes no camera argument; the light counts as seen through the attached camera.
    attach<GX::Camera>(eye);
    Renderer::renderPointAndSpotLightShadows();
    gfx::frame();
    const auto& frame = gfx::recording::lastFrame();
    // The 128 map is divided into four squares of 64, filled along the row first: the second view
    // starts at (64, 0), the third at (0, 64).
    const int expected[4][2] = {{0, 0}, {64, 0}, {0, 64}, {64, 64}};
    for (int k = 0; k < 4; ++k)
    {
        const auto* view = findView(frame, k);
        ASSERT_NE(view, nullptr) << k;
        EXPECT_EQ(view->x, expected[k][0]);
        EXPECT_EQ(view->y, expected[k][1]);
        EXPECT_EQ(view->width, 64);
        // All four views draw into the one map of the light and differ just in their rectangle.
        EXPECT_EQ(view->frameBuffer, point->shadowFrameBuffers[0]);
    }

    // Behind the camera, beyond its range: skipped.
    lamp->getTransform()->setPosition(glm::vec3(0.0f, 0.0f, -50.0f));
    Renderer::renderPointAndSpotLightShadows();
    gfx::frame();
    EXPECT_EQ(findView(gfx::recording::lastFrame(), 1), nullptr);
}

TEST_F(LightTests, DeferredPassSkipsPointLightsOutsideTheCameraFrustum)
{
    GX::GameObject *eye = nullptr, *lamp = nullptr, *sun = nullptr;
    GX::Camera* camera = attach<GX::Camera>(eye);  // at the origin, looking along +Z
    Light* point = attach<Light>(lamp);
    Light* directional = attach<Light>(sun);
    directional->setType(2);
    // Far behind the camera on purpose: a directional light has no position to cull by and must
    // still be drawn.
    sun->getTransform()->setPosition(glm::vec3(0.0f, 0.0f, -500.0f));
    // The callback runs when the light is really drawn, so the count tells skipped lights from
    // drawn ones.
    int calls = 0;
    auto count = [&calls] { ++calls; };

    lamp->getTransform()->setPosition(glm::vec3(0.0f, 0.0f, -20.0f));  // behind, range 10
    // The range reaches from z = -20 to -10, short of the camera at 0, so the light is skipped. At
    // z = -5 it would reach to 5, into the view.
    point->renderDeferred(camera, 300, Renderer::stateAdditive, gfx::ProgramHandle{}, count);
    EXPECT_EQ(calls, 0);
    lamp->getTransform()->setPosition(glm::vec3(0.0f, 0.0f, -5.0f));  // behind, but its range reaches the view
    point->renderDeferred(camera, 300, Renderer::stateAdditive, gfx::ProgramHandle{}, count);
    EXPECT_EQ(calls, 1);
    directional->renderDeferred(camera, 300, Renderer::stateAdditive, gfx::ProgramHandle{}, count);
    EXPECT_EQ(calls, 2);
    // In view or not, a disabled light must not draw, so the count stays at 2.
    directional->setEnabled(false);
    directional->renderDeferred(camera, 300, Renderer::stateAdditive, gfx::ProgramHandle{}, count);
    EXPECT_EQ(calls, 2);
    // Ends the frame so that the draws submitted here do not run on into the next test's frame.
    gfx::frame();
}

TEST_F(ShadowTests, CascadeCountOutsideTheRangeIsClampedBeforeDrawing)
{
    GX::ProjectSettings::global().directionalShadowsQuality = 32;
    for (int count : {9, -1})
    {
        // Set before the sun gets its type, as the number of maps is fixed then.
        GX::ProjectSettings::global().shadowsCascadesCount = count;
        GX::GameObject *sun = nullptr, *eye = nullptr;
        Light* directional = attach<Light>(sun);
        directional->setType(2);
        GX::Camera* camera = attach<GX::Camera>(eye);
        // 9 is cut to four maps and -1 raised to one.
        const std::size_t maps = count > 4 ? 4u : 1u;
        ASSERT_EQ(directional->shadowFrameBuffers.size(), maps);
        Renderer::renderDirectionalLightShadows(camera, glm::inverse(camera->getViewMatrix()), 0);
        gfx::frame();
        const auto& frame = gfx::recording::lastFrame();
        // There are no point lights here, so the cascades start at view 0. Ids beyond the number
        // of maps must stay unused, or the pass would draw into a map that does not exist.
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(findView(frame, int(k)) != nullptr, k < maps) << count << " " << k;
        // Whatever the count, the last cascade in use ends at the full range of 100.
        EXPECT_NEAR(directional->cascadeSplits[maps - 1], 100.0f, 1e-3f);
        // With four maps there is no unused split left to look at.
        if (maps < 4)
        {
            EXPECT_FLOAT_EQ(directional->cascadeSplits[maps], 0.0f);
        }
        // Empties the scene, so the second round does not meet the first one's sun and camera.
        GX::Engine::getSingleton()->clear();
    }
}
