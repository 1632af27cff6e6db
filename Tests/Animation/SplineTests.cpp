// The spline component: points and directions of open and closed curves,
// through the object's world matrix, copies and the scene-file kind.
#include "Animation/AnimationTestSupport.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "Components/Spline.h"
#include "Serialization/ComponentKinds.h"
#include "Serialization/SGameObject.h"

using namespace animtest;

namespace
{
    // One sample of a curve: the control points, the parameter t, where 0 is the start and 1 the
    // end, and the point expected there.
    struct SplineCase
    {
        const char* label;
        std::vector<glm::vec3> points;
        bool closed;
        float t;
        glm::vec3 expected;
    };

    // The expected values below depend on these points. The line has two segments of length 1, so
    // t = 0.5 falls on its middle point; the closed square has four, the last leading back to the
    // first point.
    const std::vector<glm::vec3> line{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const std::vector<glm::vec3> square{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};

    class SplinePoints : public AnimationTest, public ::testing::WithParamInterface<SplineCase>
    {
    };

    class Splines : public AnimationTest
    {
    protected:
        // Fills the spline before adding it to the object, and returns the pointer so that a test
        // can go on changing it while it is attached.
        GX::Spline* addSpline(GX::GameObject* object, std::vector<glm::vec3> points, bool closed = false)
        {
            auto* spline = new GX::Spline();
            spline->points = std::move(points);
            spline->closed = closed;
            object->addComponent(spline);
            return spline;
        }
    };
}

TEST_P(SplinePoints, OnAnUntransformedObject)
{
    const SplineCase& c = GetParam();
    auto* spline = new GX::Spline();
    spline->points = c.points;
    spline->closed = c.closed;
    // The object is left where makeObject puts it, so the expected points can be written in the
    // spline's own coordinates.
    makeObject("Path")->addComponent(spline);
    expectNear(spline->getSplinePoint(c.t), c.expected);
}

// The values between control points are Catmull-Rom results, which at the middle of a segment are
// (-p0 + 9*p1 + 9*p2 - p3) / 16. OpenQuarter is the middle of the first segment with the start
// point repeated: (0 + 0 + 9 - 2) / 16 = 0.4375. ClosedEighth takes (0, 0, 1), the last point, as
// p0: x = (9 - 1) / 16 = 0.5 and z = (-1 - 1) / 16 = -0.125.
INSTANTIATE_TEST_SUITE_P(
    Curves, SplinePoints,
    ::testing::Values(SplineCase{"OpenStart", line, false, 0.0f, {0, 0, 0}},
                      SplineCase{"OpenQuarter", line, false, 0.25f, {0.4375f, 0, 0}},
                      SplineCase{"OpenMiddle", line, false, 0.5f, {1, 0, 0}},
                      SplineCase{"OpenEnd", line, false, 1.0f, {2, 0, 0}},
                      SplineCase{"ClosedEighth", square, true, 0.125f, {0.5f, 0, -0.125f}},
                      SplineCase{"ClosedStart", square, true, 0.0f, {0, 0, 0}},
                      SplineCase{"ClosedEnd", square, true, 1.0f, {0, 0, 0}},
                      SplineCase{"OnePoint", {{3, 4, 5}}, false, 0.5f, {0, 0, 0}},
                      SplineCase{"NoPoints", {}, true, 0.5f, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<SplineCase>& info) { return std::string(info.param.label); });

TEST_F(Splines, FewerThanTwoPointsGiveZeroFromBoth)
{
    GX::GameObject* object = makeObject("Path");
    // Moving the object shows that the result is a plain zero vector: a zero sent through the
    // world matrix would come out as (5, 6, 7).
    object->getTransform()->setPosition({5, 6, 7});
    GX::Spline* spline = addSpline(object, {{1, 2, 3}});
    for (float t : {0.0f, 0.5f, 1.0f})
    {
        expectNear(spline->getSplinePoint(t), {0, 0, 0});
        expectNear(spline->getSplineDirection(t), {0, 0, 0});
    }
    // Changes the points of a spline that is already attached and in use; the next call has to
    // work with the empty list.
    spline->points.clear();
    expectNear(spline->getSplinePoint(0.3f), {0, 0, 0});
    expectNear(spline->getSplineDirection(0.3f), {0, 0, 0});
}

TEST_F(Splines, DirectionStaysLocalWhilePointsFollowTheObject)
{
    GX::GameObject* object = makeObject("Path");
    GX::Spline* spline = addSpline(object, line);
    // The curve runs along X throughout, so the direction is the same at each t. Its length is 1
    // although the speed along the curve varies, which means it is normalized.
    for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 1.0f})
        expectNear(spline->getSplineDirection(t), {1, 0, 0});

    const glm::quat quarterTurn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    object->getTransform()->setPosition({10, 0, 5});
    object->getTransform()->setRotation(quarterTurn);
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        expectNear(spline->getSplineDirection(t), {1, 0, 0});
        // Local (x, 0, 0) turned a quarter about Y is (0, 0, -x), then moved.
        const float x = t == 0.25f ? 0.4375f : 2.0f * t;
        // The turn is applied before the offset. The values of x are 0, 0.4375, 1 and 2, the same
        // as in the open cases above.
        expectNear(spline->getSplinePoint(t), glm::vec3(10, 0, 5) + quarterTurn * glm::vec3(x, 0, 0));
    }
    // The same check with plain numbers: local (1, 0, 0) turns into (0, 0, -1), and adding (10, 0,
    // 5) gives (10, 0, 4).
    expectNear(spline->getSplinePoint(0.5f), {10, 0, 4});
}

TEST_F(Splines, RepeatedPointsGiveAZeroTangent)
{
    // With both points equal the tangent has no length, and normalizing it would divide zero by
    // zero. The direction has to be zero instead of NaN, while the point is still valid.
    GX::Spline* spline = addSpline(makeObject("Path"), {{1, 1, 1}, {1, 1, 1}});
    expectNear(spline->getSplineDirection(0.5f), {0, 0, 0});
    expectNear(spline->getSplinePoint(0.5f), {1, 1, 1});
}

TEST_F(Splines, CloneCopiesThePointsAndStartsEnabled)
{
    GX::Spline* spline = addSpline(makeObject("Path"), square, true);
    // Disabled on purpose, so that the enabled copy below shows that the flag is not taken over
    // from the source.
    spline->setEnabled(false);
    // The copy is not added to an object here, so the unique_ptr has to delete it.
    std::unique_ptr<GX::Component> copy(spline->onClone());
    auto* cloned = dynamic_cast<GX::Spline*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->points, square);
    EXPECT_TRUE(cloned->closed);
    EXPECT_TRUE(cloned->getEnabled());
    EXPECT_NE(cloned->getManagedObject(), nullptr);
}

TEST_F(Splines, SceneKindKeepsPointsAndClosedFlag)
{
    GX::Spline* spline = addSpline(makeObject("Path"), square, true);
    spline->setEnabled(false);
    const GX::ComponentKind* kind = GX::ComponentKinds::find("Spline");
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->loadOrder, GX::ComponentKinds::SplineOrder);
    GX::SGameObject record;
    // The 2 is an arbitrary index that has to come back in the record.
    kind->save(spline, 2, record);
    ASSERT_EQ(record.splines.size(), 1u);
    EXPECT_TRUE(record.splines[0].closed);
    EXPECT_FALSE(record.splines[0].enabled);
    EXPECT_EQ(record.splines[0].index, 2);
    ASSERT_EQ(record.splines[0].points.size(), 4u);
    EXPECT_EQ(record.splines[0].points[2].getValue(), glm::vec3(1, 0, 1));

    std::vector<GX::LoadedComponent> loaded;
    GX::ComponentLoadContext context;
    kind->load(record, makeObject("Copy"), context, loaded);
    ASSERT_EQ(loaded.size(), 1u);
    // The test owns the loaded component and deletes it at the end.
    std::unique_ptr<GX::Component> owned(loaded[0].component);
    auto* back = dynamic_cast<GX::Spline*>(owned.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->points, square);
    EXPECT_TRUE(back->closed);
    // Unlike onClone, saving and loading keeps the disabled state.
    EXPECT_FALSE(back->getEnabled());
}

TEST_F(Splines, ParametersOutsideTheCurveStayOnItsEnds)
{
    GX::Spline* open = addSpline(makeObject("Open"), line);
    GX::Spline* loop = addSpline(makeObject("Loop"), square, true);
    // 1.0e30 is far outside the range of an int, so t has to be limited before it can be turned
    // into a segment number.
    for (float t : {1.5f, 7.0f, 1.0e30f})
        expectNear(open->getSplinePoint(t), {2, 0, 0});
    expectNear(open->getSplinePoint(-3.0f), {0, 0, 0});
    // A closed spline wraps: t + 1 is t again.
    expectNear(loop->getSplinePoint(1.125f), loop->getSplinePoint(0.125f));
    // Not a number counts as the start.
    for (GX::Spline* spline : {open, loop})
    {
        // NaN fails every ordered comparison, so a plain range check would let it through.
        // Infinity has no fraction to wrap by either, and is also expected to give the start.
        expectNear(spline->getSplinePoint(std::nanf("")), spline->getSplinePoint(0.0f));
        expectNear(spline->getSplineDirection(INFINITY), spline->getSplineDirection(0.0f));
    }
}
