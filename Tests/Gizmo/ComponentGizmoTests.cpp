// The wire shapes of the selected objects' components, collected and drawn
// in the gizmo camera's pass on the recording back end.
#include "GizmoEditorSupport.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <gfx/Recording.h>

#include "CSG/CSGBrush.h"
#include "Effects/DecalRenderer.h"
#include "Effects/Water.h"
#include "Physics/BoxCollider.h"
#include "Physics/CapsuleCollider.h"
#include "Physics/Joint.h"
#include "Navigation/NavMeshObstacle.h"
#include "Physics/SphereCollider.h"
#include "Physics/Vehicle.h"
#include "Math/Angles.h"
#include "Particles/ParticleSystem.h"
#include "Renderer/Light.h"
#include "Renderer/Primitives.h"
#include "Terrain/Terrain.h"
#include "Terrain/TerrainVegetation.h"

using namespace gizmoeditor;
using GX::ComponentShape;
using Kind = GX::ComponentShape::Kind;

namespace
{
    // Views count up from the base 32 that shapes() passes in, so overlay is 281 and outline 282.
    // Shapes carry these absolute numbers, and the recorded draws are matched against the same
    // ones.
    constexpr int overlay = 32 + 249;
    // The collector is never handed this number. It gets overlay and the base 32, yet outlines
    // have to come back with view 282.
    constexpr int outline = 32 + 250;

    // Each test selects objects, calls shapes() and compares the returned descriptions. Nothing is
    // rendered that way, so only the test that calls renderFrame looks at real draws.
    class ComponentGizmos : public GizmoPassTest
    {
    protected:
        // The shapes of the selection for the editor camera's pass of block 0.
        std::vector<ComponentShape> shapes() { return gizmo->collectComponentGizmos(overlay, 32); }

        // C cannot be deduced and has to be named at the call, and it needs a default constructor.
        // The new object comes back through the reference, overwriting whatever the pointer held,
        // while the return value is the component. The position is set before the component is
        // attached.
        template <typename C>
        C* add(GX::GameObject*& object, glm::vec3 position = glm::vec3(0.0f))
        {
            object = engine.createGameObject();
            object->getTransform()->setPosition(position);
            auto* component = new C();
            object->addComponent(component);
            return component;
        }
    };

    // Compares element by element with an absolute tolerance. glm stores columns first, so a
    // mismatch reported in column 3 is a wrong translation, and one in columns 0 to 2 is a wrong
    // rotation or scale. EXPECT does not stop the loops, so one run lists every differing element.
    void expectNear(const glm::mat4& a, const glm::mat4& b, float tolerance = 1e-4f)
    {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                EXPECT_NEAR(a[c][r], b[c][r], tolerance) << "column " << c << " row " << r;
    }
}

// One camera component is collected twice, first orthographic and then perspective, to show that
// the shape follows the projection type at the time of the call.
TEST_F(ComponentGizmos, AnOrthographicCameraShowsItsViewBox)
{
    GX::GameObject* object = nullptr;
    auto* shown = add<GX::Camera>(object, {1, 2, 3});
    // 200 by 100 gives the aspect ratio 2, which turns the orthographic half height 5 into the
    // half width 10.
    GX::CameraRenderTarget wide(200, 100, gfx::TextureFormat::BGRA8, false);
    shown->renderTarget = &wide;
    shown->setProjectionType(GX::ProjectionType::Orthographic);
    shown->setNearClipDistance(0.1f);
    // The box reaches from 0.1 to 100 in front of the camera: its centre lies at (0.1 + 100) / 2 =
    // 50.05 and its half depth is (100 - 0.1) / 2 = 49.95.
    shown->setFarClipDistance(100.0f);
    shown->setOrthographicSize(5.0f);
    // The expected box width rests on this ratio, so the test stops here if the render target is
    // not taken into account.
    ASSERT_FLOAT_EQ(shown->getAspectRatio(), 2.0f);
    gizmo->selectObjects({object->getTransform()}, nullptr, false);

    const auto s = shapes();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].kind, Kind::WireBox);
    EXPECT_EQ(s[0].view, overlay);
    EXPECT_EQ(s[0].state, GX::Primitives::wireState);
    EXPECT_EQ(s[0].color, glm::vec4(1));
    // Centred 50.05 along +Z with half-extents (10, 5, 49.95).
    expectNear(s[0].matrix, glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3 + 50.05f)) *
                                glm::scale(glm::mat4(1.0f), glm::vec3(10, 5, 49.95f)));

    // The selection is left alone. The collector reads the component again on each call, so the
    // new type shows at once.
    shown->setProjectionType(GX::ProjectionType::Perspective);
    const auto p = shapes();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].kind, Kind::Frustum);
    EXPECT_FLOAT_EQ(p[0].a, 75.0f);
    // The frustum carries the aspect ratio in d, again 200 / 100.
    EXPECT_FLOAT_EQ(p[0].d, 2.0f);
    // The target is a local of this test while the camera component stays behind in the scene, so
    // the pointer must not outlive it.
    shown->renderTarget = nullptr;
}

// A spot and a point light are selected together, and the shapes come back in the order of the
// selection.
TEST_F(ComponentGizmos, LightsShowTheirReach)
{
    GX::GameObject* spotObject = nullptr;
    auto* spot = add<GX::Light>(spotObject, {0, 1, 0});
    spot->setType(GX::LightType::Spot);
    spot->radius = 10.0f;
    spot->setOuterRadius(30.0f);
    spot->color = glm::vec4(1, 0.5f, 0.25f, 1);
    GX::GameObject* pointObject = nullptr;
    // No type is set here, so this also pins down that a new light is drawn as a point light.
    auto* point = add<GX::Light>(pointObject, {5, 0, 0});
    // A radius of zero must still yield a shape. The light keeps its entry in the list, with a
    // matrix scaled to nothing.
    point->radius = 0.0f;
    // The turn is there to be ignored: the matrix expected for the sphere holds a translation and
    // a scale but no rotation.
    pointObject->getTransform()->setRotation(glm::angleAxis(1.0f, glm::vec3(0, 1, 0)));
    gizmo->selectObjects({spotObject->getTransform(), pointObject->getTransform()}, nullptr, false);

    const auto s = shapes();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].kind, Kind::WireCone);
    EXPECT_FLOAT_EQ(s[0].a, 10.0f);
    // The circle's radius is the range times the angle in radians, 10 * 0.5236 = 5.236. It is not
    // a tangent, which would give 10 * tan(30°) = 5.774.
    EXPECT_NEAR(s[0].b, 5.236f, 1e-3f);
    EXPECT_EQ(s[0].color, spot->color);
    // The point light: no rotation, a collapsed sphere at radius 0.
    EXPECT_EQ(s[1].kind, Kind::WireSphere);
    expectNear(s[1].matrix, glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0)) *
                                glm::scale(glm::mat4(1.0f), glm::vec3(0.0f)));

    // The circle grows with the range and with the angle.
    spot->radius = 20.0f;
    // The list in s is a copy from before the change, so the shapes are collected anew. Twice the
    // range gives 20 * 0.5236 = 10.472.
    EXPECT_NEAR(shapes()[0].b, 10.472f, 1e-3f);
    spot->setOuterRadius(60.0f);
    // Twice the angle doubles it again, 20 * 1.0472 = 20.944. A tangent would not grow in
    // proportion.
    EXPECT_NEAR(shapes()[0].b, 20.944f, 1e-3f);
}

// The tree is a parent with a box, two children with spheres, and a capsule below the first child.
// The order of the list matters, because the checks address shapes by index.
TEST_F(ComponentGizmos, CollidersOfActiveDescendantsBreadthFirst)
{
    GX::GameObject* parent = nullptr;
    auto* box = add<GX::BoxCollider>(parent, {1, 0, 0});
    box->setSize({1, 2, 3});
    // With the parent's scale of 2 the offset becomes (0, 2, 0), which puts the box centre at (1,
    // 2, 0). The size (1, 2, 3) counts as half-extents and grows to (2, 4, 6).
    box->setOffsetPosition({0, 1, 0});
    parent->getTransform()->setScale(glm::vec3(2.0f));
    GX::GameObject* child = nullptr;
    auto* sphere = add<GX::SphereCollider>(child, {0, 0, 5});
    sphere->setRadius(0.5f);
    child->getTransform()->setParent(parent->getTransform());
    GX::GameObject* grandchild = nullptr;
    add<GX::CapsuleCollider>(grandchild, {0, 0, 9});
    grandchild->getTransform()->setParent(child->getTransform());
    GX::GameObject* sibling = nullptr;
    add<GX::SphereCollider>(sibling, {3, 0, 0});
    sibling->getTransform()->setParent(parent->getTransform());
    // Only the root is selected. The other three colliders have to be found by walking down its
    // children.
    gizmo->selectObjects({parent->getTransform()}, nullptr, false);

    auto s = shapes();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].kind, Kind::WireBox);
    EXPECT_EQ(s[1].kind, Kind::WireSphere);
    EXPECT_EQ(s[2].kind, Kind::WireSphere);  // the sibling before the grandchild: breadth first
    EXPECT_EQ(s[3].kind, Kind::Capsule);
    for (const ComponentShape& shape : s)
    {
        EXPECT_EQ(shape.color, glm::vec4(0, 1, 0, 1));
        EXPECT_EQ(shape.view, overlay);
        EXPECT_EQ(shape.state, GX::Primitives::wireState);
    }
    // Centre = position + rotation x (offset x scale); half-extents = size x scale.
    expectNear(s[0].matrix, glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 0)) *
                                glm::scale(glm::mat4(1.0f), glm::vec3(2, 4, 6)));

    // A disabled component draws nothing; an inactive object hides its children too.
    sphere->setEnabled(false);
    // Disabling the component removes its own sphere and nothing else. Its object is still active,
    // so the walk goes on to the capsule below it, and 4 - 1 = 3 shapes remain.
    EXPECT_EQ(shapes().size(), 3u);
    // Enabled again, so that the next count shows the effect of the inactive object alone.
    sphere->setEnabled(true);
    // This time the object is switched off, which takes away its sphere and the grandchild's
    // capsule: 4 - 2 = 2.
    child->setEnabled(false);
    s = shapes();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].kind, Kind::WireSphere);  // the sibling
}

// The joint finds its partner by unique name. Only the joint's own object is selected, yet a point
// is expected at each end.
TEST_F(ComponentGizmos, JointsShowBothAnchorsOnlyWithTheirConnectedObject)
{
    GX::GameObject* other = engine.createGameObject();
    other->getTransform()->setPosition({0, 5, 0});
    GX::GameObject* object = nullptr;
    auto* joint = add<GX::HingeJoint>(object, {1, 0, 0});
    joint->setConnectedObjectName(other->getUniqueName());
    joint->setAnchor({0, 1, 0});
    joint->setConnectedAnchor({0, -1, 0});
    gizmo->selectObjects({object->getTransform()}, nullptr, false);

    auto s = shapes();
    ASSERT_EQ(s.size(), 2u);
    for (const ComponentShape& shape : s)
    {
        EXPECT_EQ(shape.kind, Kind::Point);
        EXPECT_FLOAT_EQ(shape.a, 40.0f);
        EXPECT_EQ(shape.color, glm::vec4(1, 1, 0, 1));
    }
    // The connected anchor comes first: (0, 5, 0) + (0, -1, 0). The joint's own anchor follows:
    // (1, 0, 0) + (0, 1, 0).
    EXPECT_EQ(glm::vec3(s[0].matrix[3]), glm::vec3(0, 4, 0));
    EXPECT_EQ(glm::vec3(s[1].matrix[3]), glm::vec3(1, 1, 0));

    // Nothing is changed on the joint itself. Once its partner is gone even its own anchor
    // disappears, so the list is empty and not down to one point.
    delete other;
    EXPECT_TRUE(shapes().empty());
}

// Three components sit on one object, and their shapes follow the order in which they were added:
// one for the obstacle, two for the emitters and three for the vehicle's wheel.
TEST_F(ComponentGizmos, ObstaclesVehiclesAndEmitters)
{
    GX::GameObject* object = nullptr;
    auto* obstacle = add<GX::NavMeshObstacle>(object, {0, 0, 2});
    obstacle->setSize({1, 2, 1});
    auto* system = new GX::ParticleSystem();
    object->addComponent(system);
    GX::ParticleEmitter* boxEmitter = system->addEmitter();
    boxEmitter->shape = GX::ParticleEmitterShape::Box;
    boxEmitter->size = glm::vec3(2, 3, 4);
    GX::ParticleEmitter* circle = system->addEmitter();
    circle->shape = GX::ParticleEmitterShape::Circle;
    circle->radius = 3.0f;
    system->addEmitter();  // a point emitter draws nothing
    GX::GameObject* wheelObject = engine.createGameObject();
    auto* vehicle = new GX::Vehicle();
    object->addComponent(vehicle);
    GX::Vehicle::WheelInfo wheel;
    wheel.connectedObjectName = wheelObject->getUniqueName();
    wheel.connectionPoint = {1, 0, 1};
    GX::Vehicle::WheelInfo missing;
    // No object bears this name, so the wheel must be skipped without a shape. Drawing it as well
    // would raise the count above 6.
    missing.connectedObjectName = "gone";
    // The wheel list is replaced through the returned reference. This has to come before shapes(),
    // which reads the list.
    vehicle->getWheels() = {wheel, missing};
    gizmo->selectObjects({object->getTransform()}, nullptr, false);

    const auto s = shapes();
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[0].kind, Kind::WireBox);
    EXPECT_EQ(s[0].color, glm::vec4(0, 1, 1, 1));
    expectNear(s[0].matrix, glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 2)) *
                                glm::scale(glm::mat4(1.0f), glm::vec3(1, 2, 1)));
    EXPECT_EQ(s[1].kind, Kind::WireBox);
    EXPECT_EQ(s[1].color, glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(s[2].kind, Kind::Circle);
    EXPECT_EQ(s[3].kind, Kind::Point);
    EXPECT_FLOAT_EQ(s[3].a, 10.0f);
    // The connection point in world space: (1, 0, 1) plus the object's position (0, 0, 2).
    EXPECT_EQ(glm::vec3(s[3].matrix[3]), glm::vec3(1, 0, 3));
    EXPECT_EQ(s[4].kind, Kind::Lines);
    ASSERT_EQ(s[4].points.size(), 2u);
    // Line points stay in the object's own space, so z is 1 here and not 3. The end lies 0.6 below
    // the connection point.
    EXPECT_EQ(s[4].points[1], glm::vec3(1, -0.6f, 1));
    EXPECT_EQ(s[5].kind, Kind::Circle);
    // All of them on top: only terrain boxes and brush edges are depth-tested.
    for (const ComponentShape& shape : s)
        EXPECT_EQ(shape.state & GFX_STATE_DEPTH_TEST_MASK, std::uint64_t(GFX_STATE_DEPTH_TEST_ALWAYS));
}

// A selected cube has an outline without any toggle. Switching the bounds on adds a box after it
// and replaces nothing.
TEST_F(ComponentGizmos, BoundsOnlyWithTheirToggle)
{
    GX::Transform* t = cube({0, 0, 12}, 2.0f);
    gizmo->selectObjects({t}, nullptr, false);
    auto s = shapes();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].kind, Kind::Outline);
    EXPECT_EQ(s[0].view, outline);
    gizmo->showBounds = true;
    s = shapes();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].kind, Kind::WireBox);
    EXPECT_EQ(s[1].state, GX::Primitives::wireState);
    // The 2 given to cube() is a half size, so the box reaches from 10 to 14 along z.
    expectNear(s[1].matrix, glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 12)) *
                                glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)));
}

// The other tests inspect collected shapes, while this one counts the draws that reach the
// recording back end.
TEST_F(ComponentGizmos, DrawnInTheGizmoCamerasPassOnly)
{
    GX::Transform* t = cube({0, 0, 12});
    GX::GameObject* lightObject = nullptr;
    add<GX::Light>(lightObject, {0, 0, 8});
    gizmo->selectObjects({t, lightObject->getTransform()}, nullptr, false);

    GX::CameraPipeline::renderFrame(camera, 0);
    // Ends the recorded frame. lastFrame() is read after this call, in both halves of the test.
    gfx::frame();
    const auto& frame = gfx::recording::lastFrame();
    int outlines = 0, spheres = 0;
    for (const auto& draw : frame.draws)
    {
        // 36 indices are the cube's 12 triangles, which tells its draw from others that might land
        // in the same view.
        if (draw.view == outline && draw.numIndices == 36)
            ++outlines;
        // Draws are told apart by view and state, not by form. The light's sphere is the only wire
        // shape selected, since a cube without the bounds toggle gives just an outline.
        if (draw.view == overlay && draw.state == GX::Primitives::wireState)
            ++spheres;
    }
    EXPECT_EQ(outlines, 1);
    EXPECT_EQ(spheres, 1);

    // Not enabled, or another camera: nothing.
    gizmo->enabled = false;
    GX::CameraPipeline::renderFrame(camera, 0);
    gfx::frame();
    EXPECT_EQ(std::count_if(gfx::recording::lastFrame().draws.begin(), gfx::recording::lastFrame().draws.end(),
                            [](const auto& d) { return d.view == outline; }),
              0);
}

TEST_F(ComponentGizmos, BrushEdgesAndTerrainBoxesAreHiddenBehindGeometry)
{
    // LEQUAL makes nearer geometry hide the lines. The states are compared as whole values, so any
    // added or dropped flag fails the test.
    constexpr std::uint64_t depthTested =
        GFX_STATE_PT_LINES | GFX_STATE_WRITE_MASK | GFX_STATE_DEPTH_TEST_LEQUAL | GFX_STATE_CULL_CW;
    GX::GameObject* brushObject = nullptr;
    auto* brush = add<GX::CSGBrush>(brushObject, {0, 0, 5});
    brushObject->getTransform()->setScale({2, 1, 1});
    GX::GameObject* terrainObject = nullptr;
    auto* terrain = add<GX::Terrain>(terrainObject);
    GX::TerrainGrassData* grass = terrain->addGrass();
    // Grass is kept in batches, and this one instance is what creates a batch to draw a box for.
    // The check that follows guards the access to batches[0].
    grass->addInstance(glm::vec3(1, 0, 1), 0, 1, 1);
    ASSERT_FALSE(grass->batches.empty());
    grass->batches[0]->rebuild();  // the patch's quads and box
    gizmo->selectObjects({brushObject->getTransform(), terrainObject->getTransform()}, nullptr, false);

    auto s = shapes();
    ASSERT_EQ(s.size(), 1u);  // no toggle: the brush alone
    EXPECT_EQ(s[0].kind, Kind::Lines);
    EXPECT_EQ(s[0].view, overlay);
    EXPECT_EQ(s[0].state, depthTested);
    EXPECT_EQ(s[0].color, glm::vec4(0, 0, 1, 1));
    // A cube's six quads: 24 edges; corners through T R S(world scale).
    std::size_t quads = 0;
    // Quads are counted from the brush itself. Each adds 4 edges of 2 points, hence the factor 8,
    // and six quads give 48 points. An edge shared by two faces is listed twice.
    for (const auto& face : brush->faces)
        quads += face.indices.size() == 4 ? 1 : 0;
    EXPECT_EQ(s[0].points.size(), quads * 8);
    // The points are local and the matrix places them: (1, 1, 1) scaled by (2, 1, 1) and moved by
    // (0, 0, 5) is (2, 1, 6).
    const glm::vec4 corner = s[0].matrix * glm::vec4(1, 1, 1, 1);
    EXPECT_EQ(glm::vec3(corner), glm::vec3(2, 1, 6));

    // Grass has a toggle of its own, apart from showBounds. Each batch adds one box after the
    // brush's lines.
    gizmo->showGrassBounds = true;
    s = shapes();
    ASSERT_EQ(s.size(), 1u + grass->batches.size());
    EXPECT_EQ(s[1].kind, Kind::WireBox);
    EXPECT_EQ(s[1].view, overlay);
    EXPECT_EQ(s[1].state, depthTested);
    EXPECT_EQ(s[1].color, glm::vec4(1));
}

// A decal shows its box in red on top; its bounds and a water's appear only with the bounds toggle.
TEST_F(ComponentGizmos, DecalBoxAndWaterBoundsWithTheToggle)
{
    GX::GameObject* decalObject = nullptr;
    add<GX::DecalRenderer>(decalObject, {1, 2, 3});
    GX::Transform* decal = decalObject->getTransform();
    // The turn makes the two decal boxes differ: its own box rotates with the object, while its
    // bounds stay parallel to the axes.
    const glm::quat turn = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
    decal->setRotation(turn);
    decal->setScale(glm::vec3(2, 1, 4));
    GX::GameObject* waterObject = nullptr;
    GX::Water* water = add<GX::Water>(waterObject, {0, -1, 0});
    gizmo->selectObjects({decal, waterObject->getTransform()}, nullptr, false);

    auto s = shapes();
    ASSERT_EQ(s.size(), 1u) << "no water shape without the toggle";
    EXPECT_EQ(s[0].kind, Kind::WireBox);
    EXPECT_EQ(s[0].view, overlay);
    EXPECT_EQ(s[0].color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(s[0].state, GX::Primitives::wireState);
    expectNear(s[0].matrix, glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)) * glm::mat4_cast(turn) *
                                glm::scale(glm::mat4(1.0f), glm::vec3(2, 1, 4)));

    gizmo->showBounds = true;
    s = shapes();
    const GX::AxisAlignedBox waterBox = water->getBounds(true);
    // An infinite box would make the centre and half size compared below meaningless.
    ASSERT_TRUE(waterBox.isFinite());
    // The decal's red box stays first, then come the decal's bounds and the water's, in the order
    // of selection.
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[1].kind, Kind::WireBox);
    EXPECT_EQ(s[1].color, glm::vec4(1));
    // The lookup goes by class name and the cast is unchecked. It holds because add() attached
    // exactly this type above.
    const GX::AxisAlignedBox decalBox = static_cast<GX::DecalRenderer*>(decalObject->getComponent("DecalRenderer"))
                                            ->getBounds(true);
    // No rotation enters here, unlike in the red box: the bounds are given by centre and half size
    // alone.
    expectNear(s[1].matrix, glm::translate(glm::mat4(1.0f), decalBox.getCenter()) *
                                glm::scale(glm::mat4(1.0f), decalBox.getHalfSize()));
    expectNear(s[2].matrix, glm::translate(glm::mat4(1.0f), waterBox.getCenter()) *
                                    glm::scale(glm::mat4(1.0f), waterBox.getHalfSize()));
}
