// The vehicle inspector: the axis order and forward inversion, and the wheel
// list of the first vehicle, whose edits go to the wheel at the same position
// of every selected vehicle that has one; adding, removing and auto
// configuration with their undo and redo, and edits kept in a saved scene.

#include <gtest/gtest.h>

#include "Components/Transform.h"
#include "Core/GameObject.h"
#include "Inspectors/VehicleEditor.h"
#include "InspectorTestSupport.h"
#include "Physics/Vehicle.h"

namespace
{
    using Wheel = GX::Vehicle::WheelInfo;

    // Runs the vehicle inspector on vehicles with numbered wheels: a test shows a selection, acts
    // on its rows by mouse, typed text or a direct call of a row's callback, and then checks the
    // vehicles, the name and data of the undo step, and the rows. The first vehicle in the
    // selection supplies the shown values, and edits go by wheel position to the others. Undo and
    // redo rebuild rows, so tests look them up again by path afterwards, and a rebuilt row must be
    // drawn once before it can be clicked.
    glm::vec3 axisOf(const GX::Vehicle* v) { return glm::vec3(v->getRightAxis(), v->getUpAxis(), v->getForwardAxis()); }

    // A wheel whose every setting differs from the default and from the other wheels made by `n`.
    Wheel wheelNumbered(int n)
    {
        // The same number gives the same wheel, so a test gets its expected values by calling this
        // again. Number 5, for example, has radius 0.5, width 1.0, stiffness 15, friction 905 and
        // is a front wheel.
        const float f = float(n);
        Wheel w;
        w.connectedObjectName = "Wheel object " + std::to_string(n);
        w.radius = 0.1f * f;
        w.width = 0.2f * f;
        w.suspensionStiffness = 10.0f + f;
        w.suspensionDamping = 1.0f + f;
        w.suspensionCompression = 3.0f + f;
        w.suspensionRestLength = 0.5f + f;
        w.friction = 900.0f + f;
        w.rollInfluence = 0.01f * f;
        w.direction = glm::vec3(0.0f, -f, 0.0f);
        w.axle = glm::vec3(-f, 0.0f, 0.0f);
        w.connectionPoint = glm::vec3(f, 0.5f, -f);
        // Odd numbers are front wheels and even ones are not, so 3 and 6 differ here while 2 and 6
        // agree.
        w.isFrontWheel = n % 2 == 1;
        return w;
    }

    // Non-fatal checks, so one call reports each field that differs. The vectors are compared
    // exactly because they are expected to be copied, not recomputed.
    void expectSameWheel(const Wheel& a, const Wheel& b)
    {
        EXPECT_EQ(a.connectedObjectName, b.connectedObjectName);
        EXPECT_FLOAT_EQ(a.radius, b.radius);
        EXPECT_FLOAT_EQ(a.width, b.width);
        EXPECT_FLOAT_EQ(a.suspensionStiffness, b.suspensionStiffness);
        EXPECT_FLOAT_EQ(a.suspensionDamping, b.suspensionDamping);
        EXPECT_FLOAT_EQ(a.suspensionCompression, b.suspensionCompression);
        EXPECT_FLOAT_EQ(a.suspensionRestLength, b.suspensionRestLength);
        EXPECT_FLOAT_EQ(a.friction, b.friction);
        EXPECT_FLOAT_EQ(a.rollInfluence, b.rollInfluence);
        EXPECT_EQ(a.direction, b.direction);
        EXPECT_EQ(a.axle, b.axle);
        EXPECT_EQ(a.connectionPoint, b.connectionPoint);
        EXPECT_EQ(a.isFrontWheel, b.isFrontWheel);
    }

    // In display order. The row without a label, at index 3, is the auto configure button that
    // clickAuto reaches by its index.
    const std::vector<std::string> wheelRows = {"Connected object", "Is Front Wheel", "Connection Point", "",
                                                "Radius", "Width", "Suspension Stiffness", "Suspension Damping",
                                                "Suspension Compression", "Suspension Rest Length", "Friction",
                                                "Roll Influence", "Direction", "Axle"};

    class VehicleInspector : public TestSupport::InspectorTest
    {
    protected:
        // A vehicle on a new object with the wheels numbered first .. first + count - 1.
        GX::Vehicle* vehicle(const std::string& name, int count, int first = 1)
        {
            GX::Vehicle* v = withComponent<GX::Vehicle>(name);
            // The wheels go straight into the list, so the setup leaves no undo records. A count
            // of 3 from first 4 gives wheels 4, 5 and 6, which the inspector shows as Wheel 1 to
            // Wheel 3.
            for (int i = 0; i < count; ++i)
                v->getWheels().push_back(wheelNumbered(first + i));
            return v;
        }
        GX::VehicleEditor* showVehicles(const std::vector<GX::Vehicle*>& list)
        {
            return inspect<GX::VehicleEditor>(list);
        }
        // Only the wheel group of that number stays expanded, so its rows lie in the window.
        void expandOnly(int number)
        {
            // Group names count from 1, while the wheel lists and the undo records count from 0.
            for (GX::TreeNode* group : row("Wheels")->children)
                group->expanded = group->name == "Wheel " + std::to_string(number);
            // The rows move when groups open or close, so the new layout is drawn before a test
            // clicks or types at a row's place.
            frame();
            frame();
        }
        void clickPlus()
        {
            GX::TreeNode* wheels = row("Wheels");
            // A failed ASSERT leaves this helper, not the test that called it.
            ASSERT_NE(wheels, nullptr);
            // The button's callback is called directly, so the row need not be visible; the frame
            // after it lets the inspector catch up.
            wheels->onButtonClick(wheels);
            frame();
        }
        void removeWheel(int number)
        {
            GX::TreeNode* group = row("Wheels/Wheel " + std::to_string(number));
            ASSERT_NE(group, nullptr);
            // Item 0 of the group's popup menu is the remove command.
            group->onPopupItem(group, 0);
            frame();
        }
        void clickAuto(int number)
        {
            // The button has an empty label, so it is taken by index from the group's children
            // instead of by path.
            auto* button = static_cast<GX::PropButton*>(row("Wheels/Wheel " + std::to_string(number))->children[3]);
            button->onClick(button);
            frame();
        }
    };
}

TEST_F(VehicleInspector, AnUnknownAxisShowsXYZUntilAnOrderIsChosenAndUndoGivesEachVehicleItsOwn)
{
    // The axis values are 0 for X, 1 for Y and 2 for Z, in the order right, up, forward. A gets 0,
    // 0, 0, which is none of the six orders; B gets 1, 2, 0, which is YZX.
    GX::Vehicle* a = vehicle("A", 0);
    GX::Vehicle* b = vehicle("B", 0);
    a->setRightAxis(0.0f);
    a->setUpAxis(0.0f);
    a->setForwardAxis(0.0f);
    b->setRightAxis(1.0f);
    b->setUpAxis(2.0f);
    b->setForwardAxis(0.0f);
    showVehicles({a, b});
    EXPECT_EQ(labels(), (std::vector<std::string>{"Invert forward", "Axis", "Wheels"}));
    auto* axis = row<GX::PropComboBox>("Axis");
    EXPECT_EQ(axis->items, (std::vector<std::string>{"XYZ", "XZY", "ZXY", "ZYX", "YXZ", "YZX"}));
    EXPECT_EQ(axis->currentIndex, 0);
    EXPECT_EQ(axisOf(a), glm::vec3(0.0f)) << "shown as XYZ, not changed";

    // Item 2 is ZXY: right 2, up 0, forward 1, written to both vehicles.
    pick(axis, 2);
    EXPECT_EQ(undoName(), "Change vehicle axis");
    EXPECT_EQ(axisOf(a), glm::vec3(2, 0, 1));
    EXPECT_EQ(axisOf(b), glm::vec3(2, 0, 1));
    // The record keeps an old order per vehicle, so A returns to its unknown order and B to YZX
    // instead of both taking the first vehicle's.
    undo();
    EXPECT_EQ(axisOf(a), glm::vec3(0.0f));
    EXPECT_EQ(axisOf(b), glm::vec3(1, 2, 0));
    EXPECT_EQ(row<GX::PropComboBox>("Axis")->currentIndex, 0);
    redo();
    EXPECT_EQ(row<GX::PropComboBox>("Axis")->currentIndex, 2) << "the combo follows the first vehicle";

    // With B in front, undoing the same step must show B's order, item 5, and not the fallback
    // that A would show.
    showVehicles({b, a});
    undo();
    EXPECT_EQ(row<GX::PropComboBox>("Axis")->currentIndex, 5) << "YZX";

    frame();  // rows rebuilt by the last undo are drawn once before their place is known
    ui->click(valueColumn(row("Invert forward"), 10.0f), draw());
    frame();
    EXPECT_EQ(undoName(), "Change vehicle invert forward");
    EXPECT_TRUE(a->getInvertForward());
    EXPECT_TRUE(b->getInvertForward());
    undo();
    EXPECT_FALSE(a->getInvertForward());
}

TEST_F(VehicleInspector, PlusAddsTheDefaultWheelOrACopyOfEachVehiclesOwnLastAndOneUndoRemovesThem)
{
    // With no last wheel to copy, plus falls back to a default-constructed wheel.
    GX::Vehicle* empty = vehicle("Empty", 0);
    showVehicles({empty});
    GX::TreeNode* wheels = row("Wheels");
    ASSERT_NE(wheels, nullptr);
    EXPECT_TRUE(wheels->showButton);
    EXPECT_EQ(wheels->buttonText, "+");
    EXPECT_TRUE(wheels->children.empty());

    clickPlus();
    EXPECT_EQ(undoName(), "Add vehicle wheel");
    ASSERT_EQ(empty->getWheels().size(), 1u);
    expectSameWheel(empty->getWheels()[0], Wheel{});
    EXPECT_EQ(empty->getWheels()[0].connectedObjectName, "[None]");
    EXPECT_FLOAT_EQ(empty->getWheels()[0].friction, 1000.0f);
    EXPECT_EQ(childLabels("Wheels"), std::vector<std::string>{"Wheel 1"});
    EXPECT_EQ(childLabels("Wheels/Wheel 1"), wheelRows);

    // Two has wheels 1 and 2, Three has 5, 6 and 7, so their last wheels differ in number and in
    // position.
    GX::Vehicle* two = vehicle("Two", 2, 1);
    GX::Vehicle* three = vehicle("Three", 3, 5);
    showVehicles({two, three});
    clickPlus();
    ASSERT_EQ(two->getWheels().size(), 3u);
    ASSERT_EQ(three->getWheels().size(), 4u);
    // The expected copy is the vehicle's own last wheel with its connected object name cleared:
    // number 2 for Two, number 7 for Three.
    Wheel copy = wheelNumbered(2);
    copy.connectedObjectName.clear();
    expectSameWheel(two->getWheels()[2], copy);
    copy = wheelNumbered(7);
    copy.connectedObjectName.clear();
    expectSameWheel(three->getWheels()[3], copy);
    EXPECT_EQ(childLabels("Wheels").size(), 3u) << "the first vehicle's list";

    // One step covers both vehicles, so a single undo shortens both lists.
    undo();
    EXPECT_EQ(two->getWheels().size(), 2u);
    EXPECT_EQ(three->getWheels().size(), 3u);
    EXPECT_EQ(childLabels("Wheels").size(), 2u);
    redo();
    // Redo has to bring back the copy as it was added, with the name still cleared.
    EXPECT_EQ(three->getWheels().size(), 4u);
    EXPECT_EQ(three->getWheels()[3].connectedObjectName, "");
}

TEST_F(VehicleInspector, RemovingWheelTwoRenumbersTheThirdAndUndoPutsEveryFieldBackAtPositionTwo)
{
    // A holds wheels 1, 2, 3, B holds 4, 5, 6, and Short just 9, so Short has no second wheel.
    GX::Vehicle* a = vehicle("A", 3, 1);
    GX::Vehicle* b = vehicle("B", 3, 4);
    GX::Vehicle* shorter = vehicle("Short", 1, 9);
    showVehicles({a, b, shorter});
    // Wheel 2 is index 1: number 2 leaves A and number 5 leaves B, and the third wheel of each
    // slides into that place.
    removeWheel(2);
    EXPECT_EQ(undoName(), "Remove vehicle wheel");
    ASSERT_EQ(a->getWheels().size(), 2u);
    ASSERT_EQ(b->getWheels().size(), 2u);
    EXPECT_EQ(shorter->getWheels().size(), 1u) << "a vehicle without that wheel is left alone";
    expectSameWheel(a->getWheels()[1], wheelNumbered(3));
    EXPECT_EQ(childLabels("Wheels"), (std::vector<std::string>{"Wheel 1", "Wheel 2"}));
    EXPECT_FLOAT_EQ(row<GX::PropFloat>("Wheels/Wheel 2/Radius")->value, wheelNumbered(3).radius);

    // Read before the next edit, because the reference is good just as long as the record stays in
    // the history.
    const GX::UndoData& step = *GX::Undo::records.back();
    // The wheel's index is stored once for the step under a null key, counted from 0, so Wheel 2
    // is 1.
    EXPECT_EQ(step.intData.at(0).at(nullptr), 1);
    EXPECT_EQ(step.objectData.at(0).size(), 2u) << "the short vehicle is not in the record";
    // One map per float field of a wheel, from radius to roll influence, and three more for its
    // vectors; together they must restore a wheel that no longer exists in the vehicle.
    EXPECT_EQ(step.floatData.size(), 8u);
    EXPECT_EQ(step.vec3Data.size(), 3u);
    // The maps are keyed by untyped addresses. The cast to the base class matters because the base
    // part of a vehicle need not have the same address as the vehicle.
    EXPECT_FLOAT_EQ(step.floatData[1].at(static_cast<GX::Component*>(b)), wheelNumbered(5).radius);

    // The wheels go back in at index 1, not at the end, so numbers 3 and 6 return to third place.
    undo();
    ASSERT_EQ(a->getWheels().size(), 3u);
    ASSERT_EQ(b->getWheels().size(), 3u);
    expectSameWheel(a->getWheels()[1], wheelNumbered(2));
    expectSameWheel(b->getWheels()[1], wheelNumbered(5));
    expectSameWheel(b->getWheels()[2], wheelNumbered(6));
    EXPECT_EQ(shorter->getWheels().size(), 1u);
    EXPECT_EQ(childLabels("Wheels").size(), 3u);
    redo();
    expectSameWheel(b->getWheels()[1], wheelNumbered(6));

    // Undo inserts within each list: a list shortened meanwhile gets the wheel at its end.
    b->getWheels().clear();
    // B is empty, so the stored index 1 lies past its end and is cut to 0; wheel 5 becomes its
    // sole wheel.
    undo();
    ASSERT_EQ(b->getWheels().size(), 1u);
    expectSameWheel(b->getWheels()[0], wheelNumbered(5));
    b->getWheels().clear();
    // Index 1 does not exist in the empty list. Redo has to check the size per vehicle, as erasing
    // past the end of a vector is undefined.
    redo();
    EXPECT_TRUE(b->getWheels().empty()) << "no erase past the end";
}

TEST_F(VehicleInspector, AWheelEditGoesToThatPositionOfEveryVehicleThatHasOne)
{
    GX::Vehicle* a = vehicle("A", 3, 1);
    GX::Vehicle* b = vehicle("B", 3, 4);
    showVehicles({a, b});
    expandOnly(2);
    // The typed value is written to index 1 of both lists; the neighbouring wheels keep theirs,
    // which the check of B's first wheel covers.
    typeInto(row("Wheels/Wheel 2/Radius"), "0.8");
    EXPECT_EQ(undoName(), "Change vehicle wheel radius");
    EXPECT_FLOAT_EQ(a->getWheels()[1].radius, 0.8f);
    EXPECT_FLOAT_EQ(b->getWheels()[1].radius, 0.8f);
    EXPECT_FLOAT_EQ(b->getWheels()[0].radius, wheelNumbered(4).radius);
    EXPECT_EQ(GX::Undo::records.back()->intData.at(0).at(nullptr), 1);
    // The new value is shared but the old ones are kept per vehicle: radius 0.2 for A and 0.5 for
    // B.
    undo();
    EXPECT_FLOAT_EQ(a->getWheels()[1].radius, wheelNumbered(2).radius);
    EXPECT_FLOAT_EQ(b->getWheels()[1].radius, wheelNumbered(5).radius);
    redo();
    EXPECT_FLOAT_EQ(b->getWheels()[1].radius, 0.8f);

    // Short has wheels 9 and 10, so a third-wheel edit must skip it and leave it out of the
    // record.
    GX::Vehicle* shorter = vehicle("Short", 2, 9);
    showVehicles({a, b, shorter});
    expandOnly(3);
    ui->click(valueColumn(row("Wheels/Wheel 3/Is Front Wheel"), 10.0f), draw());
    frame();
    EXPECT_EQ(undoName(), "Change vehicle wheel is front wheel");
    // The first vehicle's flag is inverted and the result is set on the others. Number 3 is a
    // front wheel, so A goes from true to false; B's number 6 was false already and stays false,
    // where a toggle per vehicle would have made it true.
    EXPECT_EQ(a->getWheels()[2].isFrontWheel, !wheelNumbered(3).isFrontWheel);
    EXPECT_EQ(b->getWheels()[2].isFrontWheel, !wheelNumbered(3).isFrontWheel) << "the first vehicle's value";
    EXPECT_EQ(shorter->getWheels().size(), 2u);
    EXPECT_EQ(GX::Undo::records.back()->boolData[0].count(static_cast<GX::Component*>(shorter)), 0u);
    undo();
    EXPECT_EQ(b->getWheels()[2].isFrontWheel, wheelNumbered(6).isFrontWheel);
    redo();

    // Every value row records its own step and writes its field.
    struct FloatRow
    {
        const char* label;
        const char* step;
        // A pointer to member, so one loop can check a different wheel field in each round.
        float Wheel::*field;
    };
    const FloatRow floats[] = {
        {"Width", "Change vehicle wheel width", &Wheel::width},
        {"Suspension Stiffness", "Change vehicle wheel suspension stiffness", &Wheel::suspensionStiffness},
        {"Suspension Damping", "Change vehicle wheel suspension damping", &Wheel::suspensionDamping},
        {"Suspension Compression", "Change vehicle wheel suspension compression", &Wheel::suspensionCompression},
        {"Suspension Rest Length", "Change vehicle wheel suspension rest length", &Wheel::suspensionRestLength},
        {"Friction", "Change vehicle wheel friction", &Wheel::friction},
        {"Roll Influence", "Change vehicle wheel roll influence", &Wheel::rollInfluence},
    };
    for (const FloatRow& f : floats)
    {
        auto* r = row<GX::PropFloat>(std::string("Wheels/Wheel 3/") + f.label);
        ASSERT_NE(r, nullptr) << f.label;
        // Calling the row's callback directly tests the edit without the row having to be in view.
        r->onChange(r, 42.5f);
        EXPECT_EQ(undoName(), f.step);
        EXPECT_FLOAT_EQ(b->getWheels()[2].*f.field, 42.5f) << f.label;
        // Index 1 is Short's last wheel, number 10. It must keep its value, which shows that an
        // edit of a missing position does not fall onto the last wheel.
        EXPECT_FLOAT_EQ(shorter->getWheels()[1].*f.field, wheelNumbered(10).*f.field) << f.label;
    }
    struct VectorRow
    {
        const char* label;
        const char* step;
        glm::vec3 Wheel::*field;
    };
    const VectorRow vectors[] = {
        {"Connection Point", "Change vehicle wheel connection point", &Wheel::connectionPoint},
        {"Direction", "Change vehicle wheel direction", &Wheel::direction},
        {"Axle", "Change vehicle wheel axle", &Wheel::axle},
    };
    for (const VectorRow& v : vectors)
    {
        // Fetched inside the loop because the undo that ends each round rebuilds the rows and
        // would leave an older pointer stale.
        auto* r = row<GX::PropVector3>(std::string("Wheels/Wheel 3/") + v.label);
        ASSERT_NE(r, nullptr) << v.label;
        r->onChange(r, glm::vec3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(undoName(), v.step);
        EXPECT_EQ(a->getWheels()[2].*v.field, glm::vec3(1.0f, 2.0f, 3.0f)) << v.label;
        // Undone within the round, so A's third wheel can be compared with the untouched number 3.
        undo();
        EXPECT_EQ(a->getWheels()[2].*v.field, wheelNumbered(3).*v.field) << v.label;
    }

    // A position that no selected vehicle has records nothing.
    showVehicles({shorter});
    const std::size_t steps = GX::Undo::records.size();
    auto* radius = row<GX::PropFloat>("Wheels/Wheel 2/Radius");
    GX::TreeNode* group = radius->parent;
    // The row takes its wheel position from the group's userData. Short has two wheels, so 5
    // matches none and the callback must leave before it adds a record.
    group->userData = 5;
    radius->onChange(radius, 1.0f);
    EXPECT_EQ(GX::Undo::records.size(), steps);
}

TEST_F(VehicleInspector, ADroppedHierarchyObjectIsShownAndStoredAndAutoPlacesTheConnectionPoint)
{
    // The wheel starts with the name "Wheel object 1", which no object in this test bears, so its
    // slot is empty at first.
    GX::Vehicle* car = vehicle("Car", 1, 1);
    GX::Transform* body = car->getGameObject()->getTransform();
    body->setPosition(glm::vec3(1.0f, 2.0f, 3.0f));
    body->setScale(glm::vec3(2.0f));
    GX::GameObject* tyre = GX::Engine::getSingleton()->createGameObject();
    tyre->setName("Tyre");
    tyre->getTransform()->setPosition(glm::vec3(3.0f, 2.0f, 7.0f));
    showVehicles({car});

    auto* slot = row<GX::PropGameObject>("Wheels/Wheel 1/Connected object");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->gameObject, nullptr) << "no object of that name";

    // The drop stores the object's unique name in the wheel, not a pointer; auto configure later
    // finds the object by that name.
    dragObjectOnto(tyre, slot);
    EXPECT_EQ(slot->gameObject, tyre) << "shown at once";
    EXPECT_EQ(undoName(), "Change vehicle wheel object");
    EXPECT_EQ(car->getWheels()[0].connectedObjectName, tyre->getUniqueName());
    frame();

    clickAuto(1);
    EXPECT_EQ(undoName(), "Vehicle wheel auto configure");
    // The connection point is in the body's local space. The offset from body to tyre is (2, 0,
    // 4), and the body's scale of 2 makes it (1, 0, 2).
    const glm::vec3 expected = body->inverseTransformPoint(tyre->getTransform()->getPosition());
    EXPECT_EQ(car->getWheels()[0].connectionPoint, expected);
    EXPECT_EQ(expected, glm::vec3(1.0f, 0.0f, 2.0f));
    // Looked up only now, after the edit, to read the rebuilt row and not the one that was shown
    // before.
    EXPECT_EQ(row<GX::PropVector3>("Wheels/Wheel 1/Connection Point")->value, expected) << "rows rebuilt";
    undo();
    EXPECT_EQ(car->getWheels()[0].connectionPoint, wheelNumbered(1).connectionPoint);
    redo();
    EXPECT_EQ(car->getWheels()[0].connectionPoint, expected);
    // The first undo takes back the auto configuration and the second the dropped object, after
    // which the wheel names no existing object again.
    undo();
    undo();
    EXPECT_EQ(car->getWheels()[0].connectedObjectName, wheelNumbered(1).connectedObjectName);
    EXPECT_EQ(row<GX::PropGameObject>("Wheels/Wheel 1/Connected object")->gameObject, nullptr);

    // The position is compared instead of the record count: two steps are undone, so the new
    // record replaces them and the list gets shorter by one.
    const int position = GX::Undo::position;
    clickAuto(1);
    EXPECT_EQ(GX::Undo::position, position + 1) << "recorded all the same";
    EXPECT_EQ(undoName(), "Vehicle wheel auto configure");
    // No object has the stored name, so there is no place to compute and the connection point
    // keeps its value.
    EXPECT_EQ(car->getWheels()[0].connectionPoint, wheelNumbered(1).connectionPoint);
}

TEST_F(VehicleInspector, WheelAndAxisEditsSurviveSavingAndReopening)
{
    GX::Vehicle* car = vehicle("Car", 1, 1);
    showVehicles({car});
    // Item 3 is ZYX, which is 2, 1, 0 as right, up and forward.
    pick(row<GX::PropComboBox>("Axis"), 3);
    // The second wheel is a copy of number 1, so its width of 0.2 comes from the copy while its
    // radius and axle are edited below.
    clickPlus();
    expandOnly(2);
    typeInto(row("Wheels/Wheel 2/Radius"), "0.65");
    auto* axle = row<GX::PropVector3>("Wheels/Wheel 2/Axle");
    axle->onChange(axle, glm::vec3(1.0f, 0.0f, 0.0f));
    frame();  // rows rebuilt by the last undo are drawn once before their place is known
    ui->click(valueColumn(row("Invert forward"), 10.0f), draw());
    frame();
    // Inverting forward is the last step; undoing and redoing it checks that the state saved is
    // the one redo puts back.
    undo();
    redo();
    GX::Vehicle* reopened = saveAndReopen<GX::Vehicle>("Car", "Vehicle");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(axisOf(reopened), glm::vec3(2, 1, 0));
    // The second wheel carries the added, copied and edited values, so these checks cover both the
    // list's length and its fields after loading.
    ASSERT_EQ(reopened->getWheels().size(), 2u);
    EXPECT_FLOAT_EQ(reopened->getWheels()[1].radius, 0.65f);
    EXPECT_FLOAT_EQ(reopened->getWheels()[1].width, wheelNumbered(1).width);
    EXPECT_EQ(reopened->getWheels()[1].axle, glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(reopened->getInvertForward());
}
