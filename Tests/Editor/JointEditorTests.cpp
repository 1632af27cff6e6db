// The four joint inspectors: their rows, a hierarchy object dropped on the
// connected-object slot (one step, every joint rebuilt on the new body),
// "Auto" with and without a connected object, limits shown in degrees and
// stored in radians (the free joint's rule for 0), undo and redo through the
// main window and a saved scene.

#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include "Components/Transform.h"
#include "Inspectors/JointEditors.h"
#include "Math/Angles.h"
#include "Physics/Joint.h"
#include "Physics/RigidBody.h"
#include "PhysicsInspectorTestSupport.h"
#include "Shell/MainWindow.h"

namespace
{
    using TestSupport::PhysicsInspector;

    // Labels in the order the rows appear, compared as a whole list, so a moved or added row fails
    // the test. The last, empty label is the row of the "Auto" button, whose caption is in the
    // button's text and not in its label.
    const std::vector<std::string> sharedRows = {"Connected object", "Linked bodies collision", "Anchor",
                                                 "Connected anchor", ""};

    // Puts a kind's own labels after the shared ones: withRows({"Limits"}) gives six labels, with
    // "Limits" after the empty one. The shared list is copied first and stays as it is for the
    // next kind.
    std::vector<std::string> withRows(std::vector<std::string> more)
    {
        std::vector<std::string> list = sharedRows;
        list.insert(list.end(), more.begin(), more.end());
        return list;
    }

    // Fixture for joints with and without a rigid body. Its helpers act on whichever inspector is
    // current, so a test calls inspect or show before setVector or clickAuto.
    class JointInspector : public PhysicsInspector
    {
    protected:
        // A new object carrying a rigid body and a joint of kind J.
        template <class J>
        J* jointWithBody(const std::string& name)
        {
            GX::RigidBody* body = withComponent<GX::RigidBody>(name);
            return on<J>(objectOf(body));
        }
        GX::GameObject* objectWithBody(const std::string& name)
        {
            return objectOf(withComponent<GX::RigidBody>(name));
        }
        // Hands the row all three numbers at once through its change callback, with no typing. The
        // row lookup casts without checking the type, so the label must belong to a vector row;
        // the assertion catches only a missing label, and it leaves this helper, not the calling
        // test.
        void setVector(const std::string& label, const glm::vec3& value)
        {
            auto* r = row<GX::PropVector3>(label);
            ASSERT_NE(r, nullptr) << label;
            r->onChange(r, value);
            frame();
        }
        void clickAuto()
        {
            // Draws first so that the button is looked up and its position measured on the
            // inspector as it now stands, after any edit that rebuilt the rows.
            frame();
            // The empty string matches the top-level row with an empty label before any path
            // lookup is tried.
            auto* button = row<GX::PropButton>("");
            ASSERT_NE(button, nullptr);
            ui->click(valueColumn(button, 20.0f), draw());
            frame();
        }
        // Finds which object the constraint really acts on, by comparing the address of Bullet's
        // second body with each object's own body. Null means that there is no constraint yet, or
        // that the second body belongs to no game object.
        static GX::GameObject* bodyBOf(const GX::Joint* joint)
        {
            if (!joint->getConstraint())
                return nullptr;
            const btRigidBody& b = joint->getConstraint()->getRigidBodyB();
            for (GX::GameObject* object : GX::Engine::getSingleton()->getGameObjects())
                if (GX::RigidBody* body = GX::RigidBody::of(object); body && body->getBody() == &b)
                    return object;
            return nullptr;
        }
    };
}

// Every kind is inspected alone on a fresh joint, so the slot must start empty. The icon root is
// static and outlives the test, which is why it is set here and cleared at the end.
TEST_F(JointInspector, EachKindHasTheSharedRowsThenItsOwnAndTheSlotCarriesTheBodyIcon)
{
    GX::MainWindow::editorIconRoot = std::string(NORVA_TEST_BIN_DIR) + "/";
    struct Kind
    {
        // The editor is a plain pointer because show hands it to the panel, which owns it from
        // then on and deletes it when the next one is shown. Each entry can therefore be shown
        // only once.
        GX::Joint* joint;
        GX::ComponentEditor* editor;
        const char* name;
        std::vector<std::string> rows;
    };
    const Kind kinds[] = {
        {withComponent<GX::ConeTwistJoint>("Cone"), new GX::ConeTwistJointEditor(), "ConeTwistJointEditor",
         withRows({"Limits"})},
        {withComponent<GX::FreeJoint>("Free"), new GX::FreeJointEditor(), "FreeJointEditor",
         withRows({"Limit min", "Limit max"})},
        {withComponent<GX::FixedJoint>("Fixed"), new GX::FixedJointEditor(), "FixedJointEditor", sharedRows},
        {withComponent<GX::HingeJoint>("Hinge"), new GX::HingeJointEditor(), "HingeJointEditor",
         withRows({"Axis", "Limits"})},
    };
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        // The joint must be given before show, because show draws a frame at once.
        kind.editor->init({kind.joint});
        show(kind.editor);
        EXPECT_EQ(current()->name, kind.name);
        EXPECT_EQ(labels(), kind.rows);
        auto* slot = row<GX::PropGameObject>("Connected object");
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->gameObject, nullptr) << "\"[None]\" shows none";
        EXPECT_NE(slot->buttonIcon, nullptr);
        // Compares pointers, so it also relies on the loader returning the same icon when asked
        // twice for one path.
        EXPECT_EQ(slot->buttonIcon, GX::MainWindow::loadEditorIcon("Inspector/rigidbody.png"));
        EXPECT_EQ(slot->supportedFormats.list(), std::vector<std::string>{"::GameObject"});
        EXPECT_EQ(row<GX::PropButton>("")->text, "Auto");
    }
    GX::MainWindow::editorIconRoot.clear();
}

// The two joints start out different, one unconnected and one on "Anchor", so an undo that wrote
// one common old value to both would be noticed.
TEST_F(JointInspector, AnObjectDroppedOnTwoJointsIsOneStepRebuildingBothAndUndoGivesEachItsOwn)
{
    runGame();
    GX::GameObject* anchorObject = objectWithBody("Anchor");
    GX::GameObject* target = objectWithBody("Target");
    auto* a = jointWithBody<GX::HingeJoint>("A");
    auto* b = jointWithBody<GX::HingeJoint>("B");
    // Joints refer to the connected object by its unique name. With the game running, setting the
    // name is enough to build the constraint, with no frame drawn in between.
    b->setConnectedObjectName(anchorObject->getUniqueName());
    ASSERT_EQ(a->getConnectedObjectName(), "[None]");
    ASSERT_EQ(bodyBOf(b), anchorObject);
    EXPECT_EQ(a->getConstraint(), nullptr);

    inspect<GX::HingeJointEditor>(std::vector<GX::HingeJoint*>{a, b});
    // Counted after the setup, so the difference is what the drop alone records.
    const std::size_t steps = GX::Undo::records.size();
    dragObjectOnto(target, row("Connected object"));
    EXPECT_EQ(GX::Undo::records.size(), steps + 1);
    EXPECT_EQ(undoName(), "Change joint connected object");
    EXPECT_EQ(row<GX::PropGameObject>("Connected object")->gameObject, target) << "shown at once";
    for (GX::HingeJoint* j : {a, b})
    {
        EXPECT_EQ(j->getConnectedObjectName(), target->getUniqueName());
        EXPECT_EQ(bodyBOf(j), target) << "rebuilt on the dropped object's body";
    }

    // One undo takes back both joints: the first loses its constraint again and the second is
    // rebuilt on "Anchor". The slot shows the value of the first inspected joint, hence none.
    undo();
    EXPECT_EQ(a->getConnectedObjectName(), "[None]");
    EXPECT_EQ(b->getConnectedObjectName(), anchorObject->getUniqueName());
    EXPECT_EQ(a->getConstraint(), nullptr);
    EXPECT_EQ(bodyBOf(b), anchorObject);
    EXPECT_EQ(row<GX::PropGameObject>("Connected object")->gameObject, nullptr) << "the first joint names none";
    redo();
    EXPECT_EQ(bodyBOf(a), target);
    EXPECT_EQ(row<GX::PropGameObject>("Connected object")->gameObject, target);

    // An empty name also shows none.
    a->setConnectedObjectName("");
    // The name was changed on the joint itself and not through the inspector, so a new inspector
    // is opened to read it.
    inspect<GX::HingeJointEditor>(std::vector<GX::HingeJoint*>{a, b});
    EXPECT_EQ(row<GX::PropGameObject>("Connected object")->gameObject, nullptr);
    // With the second joint inspected alone, it is now the first, and the redo left it on the
    // target.
    inspect<GX::HingeJointEditor>(std::vector<GX::HingeJoint*>{b});
    EXPECT_EQ(row<GX::PropGameObject>("Connected object")->gameObject, target);
}

// Undo restores the recorded anchors, while redo repeats the computation with the transforms of
// that moment. No object is rotated here, so the result is a plain difference: position (1, 2, 3)
// plus anchor (0, 1, 0) is (1, 3, 3), less (0, 0, 4) gives (1, 3, -1).
TEST_F(JointInspector, AutoComputesTheConnectedAnchorAndRedoComputesItFromTheTransformsOfThen)
{
    GX::GameObject* other = GX::Engine::getSingleton()->createGameObject();
    other->setName("Other");
    other->getTransform()->setPosition(glm::vec3(0.0f, 0.0f, 4.0f));
    auto* joined = withComponent<GX::FixedJoint>("Joined");
    auto* alone = withComponent<GX::FixedJoint>("Alone");
    joined->getGameObject()->getTransform()->setPosition(glm::vec3(1.0f, 2.0f, 3.0f));
    joined->setConnectedObjectName(other->getUniqueName());
    // A start value unlike any computed result, so both the overwriting by "Auto" and the return
    // on undo can be seen.
    joined->setConnectedAnchor(glm::vec3(9.0f));
    alone->setConnectedAnchor(glm::vec3(-5.0f, 0.0f, 5.0f));
    inspect<GX::FixedJointEditor>(std::vector<GX::FixedJoint*>{joined, alone});

    setVector("Anchor", glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(undoName(), "Change joint anchor");
    EXPECT_EQ(joined->getAnchor(), glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(joined->getConnectedAnchor(), glm::vec3(9.0f)) << "the anchor alone";

    clickAuto();
    EXPECT_EQ(undoName(), "Joint auto configure");
    EXPECT_EQ(joined->getConnectedAnchor(), glm::vec3(1.0f, 3.0f, -1.0f)) << "(1, 3, 3) seen from (0, 0, 4)";
    EXPECT_EQ(alone->getConnectedAnchor(), glm::vec3(-5.0f, 0.0f, 5.0f)) << "no connected object: kept";
    EXPECT_EQ(row<GX::PropVector3>("Connected anchor")->value, glm::vec3(1.0f, 3.0f, -1.0f)) << "rows rebuilt";

    undo();
    EXPECT_EQ(joined->getConnectedAnchor(), glm::vec3(9.0f));
    EXPECT_EQ(alone->getConnectedAnchor(), glm::vec3(-5.0f, 0.0f, 5.0f));
    // Moved directly on the transform, which records no step and so leaves the redo available. The
    // same point (1, 3, 3) less (1, 0, 0) now gives (0, 3, 3).
    other->getTransform()->setPosition(glm::vec3(1.0f, 0.0f, 0.0f));
    redo();
    EXPECT_EQ(joined->getConnectedAnchor(), glm::vec3(0.0f, 3.0f, 3.0f)) << "from the moved object";
    EXPECT_EQ(alone->getConnectedAnchor(), glm::vec3(-5.0f, 0.0f, 5.0f));

    // A joint alone with no connected object: the step is recorded all the same.
    inspect<GX::FixedJointEditor>(std::vector<GX::FixedJoint*>{alone});
    // The anchor does not change in this case, so the number of records is what shows that a step
    // was made.
    const std::size_t steps = GX::Undo::records.size();
    clickAuto();
    EXPECT_EQ(GX::Undo::records.size(), steps + 1);
    EXPECT_EQ(alone->getConnectedAnchor(), glm::vec3(-5.0f, 0.0f, 5.0f));

    frame();
    clickBool("Linked bodies collision");
    EXPECT_EQ(undoName(), "Change joint bodies collision");
    EXPECT_FALSE(alone->getLinkedBodiesCollision());
    setVector("Connected anchor", glm::vec3(0.5f));
    EXPECT_EQ(undoName(), "Change joint connected anchor");
    EXPECT_EQ(alone->getConnectedAnchor(), glm::vec3(0.5f));
    // Steps come back in reverse order: first the connected anchor, then the collision flag. The
    // "Auto" step before them stays applied.
    undo();
    undo();
    EXPECT_TRUE(alone->getLinkedBodiesCollision());
    EXPECT_EQ(alone->getConnectedAnchor(), glm::vec3(-5.0f, 0.0f, 5.0f));
}

// The row shows the first joint's limits, and an edit writes the whole vector to both joints.
// Typing 90 for x thus also replaces the second joint's y and z, 0.25 and 1.0, with the shown
// 179.9087 degrees, which is 3.14 radians.
TEST_F(JointInspector, ConeTwistLimitsShowDegreesAndStoreRadiansWithAnExactUndo)
{
    auto* a = withComponent<GX::ConeTwistJoint>("A");
    auto* b = withComponent<GX::ConeTwistJoint>("B");
    b->setLimits(glm::vec3(0.5f, 0.25f, 1.0f));
    ASSERT_EQ(a->getLimits(), glm::vec3(3.14f));
    inspect<GX::ConeTwistJointEditor>(std::vector<GX::ConeTwistJoint*>{a, b});
    const glm::vec3 shown = row<GX::PropVector3>("Limits")->value;
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(shown[i], 179.9087f, 1e-3f);

    // The smaller offset puts the double click in the first of the three fields, x.
    typeInto(row("Limits"), "90", 20.0f);
    EXPECT_EQ(undoName(), "Change joint limits");
    for (GX::ConeTwistJoint* j : {a, b})
    {
        EXPECT_NEAR(j->getLimits().x, 1.5708f, 1e-4f);
        EXPECT_NEAR(j->getLimits().y, 3.14f, 1e-5f) << "the shown degrees, back in radians";
        EXPECT_NEAR(j->getLimits().z, 3.14f, 1e-5f);
    }
    const glm::vec3 changed = b->getLimits();
    // Compared exactly, since the stored value is a single multiplication of the typed number.
    // Undo is exact too, which converting the shown degrees back could not promise.
    EXPECT_EQ(changed.x, 90.0f * GX::DEG2RAD);

    undo();
    EXPECT_EQ(a->getLimits(), glm::vec3(3.14f)) << "exact";
    EXPECT_EQ(b->getLimits(), glm::vec3(0.5f, 0.25f, 1.0f));
    redo();
    EXPECT_EQ(b->getLimits(), changed);
    EXPECT_NEAR(row<GX::PropVector3>("Limits")->value.x, 90.0f, 1e-4f);
}

// A zero never stays in a free joint's limits: the minimum takes -1e-8 and the maximum 1e-8. The
// setter applies this as well as the inspector, as the first limits set here show.
TEST_F(JointInspector, FreeJointLimitsOfZeroBecomeTheSmallSignedValueAlsoOnUndoAndRedo)
{
    auto* a = withComponent<GX::FreeJoint>("A");
    a->setLimitMin(glm::vec3(-1.0f, 0.0f, -0.5f));  // y holds -1e-8
    inspect<GX::FreeJointEditor>(std::vector<GX::FreeJoint*>{a});
    EXPECT_NEAR(row<GX::PropVector3>("Limit min")->value.x, -57.2958f, 1e-3f);

    // Zero degrees is zero radians, which the joint turns into -1e-8; z makes the trip through
    // degrees and is therefore compared with a tolerance.
    typeInto(row("Limit min"), "0", 20.0f);
    EXPECT_EQ(undoName(), "Change joint limit min");
    EXPECT_EQ(a->getLimitMin().x, -1e-8f);
    EXPECT_EQ(a->getLimitMin().y, -1e-8f);
    EXPECT_NEAR(a->getLimitMin().z, -0.5f, 1e-6f);
    typeInto(row("Limit max"), "0", 20.0f);
    EXPECT_EQ(undoName(), "Change joint limit max");
    EXPECT_EQ(a->getLimitMax().x, 1e-8f);
    EXPECT_NEAR(a->getLimitMax().y, 1.57f, 1e-6f);

    // The maximum was edited last, so it is undone first; the redos below run the other way,
    // minimum first.
    undo();
    EXPECT_EQ(a->getLimitMax(), glm::vec3(3.14f, 1.57f, 3.14f));
    undo();
    EXPECT_EQ(a->getLimitMin(), glm::vec3(-1.0f, -1e-8f, -0.5f));
    redo();
    EXPECT_EQ(a->getLimitMin().x, -1e-8f) << "redo keeps the rule";
    redo();
    EXPECT_EQ(a->getLimitMax().x, 1e-8f);
    const GX::UndoData& step = *GX::Undo::records.back();
    // Index 1 holds the new values by component, and the cast gives the base pointer used as the
    // key. The record has the plain 0 while the joint has 1e-8, so the rule is applied again each
    // time the step is written.
    EXPECT_EQ(step.vec3Data[1].at(static_cast<GX::Component*>(a)).x, 0.0f) << "the record keeps the entry";
}

TEST_F(JointInspector, HingeLimitsAndAxis)
{
    auto* hinge = withComponent<GX::HingeJoint>("Hinge");
    inspect<GX::HingeJointEditor>(std::vector<GX::HingeJoint*>{hinge});
    const glm::vec2 shown = row<GX::PropVector2>("Limits")->value;
    EXPECT_NEAR(shown.x, -179.9087f, 1e-3f);
    EXPECT_NEAR(shown.y, 179.9087f, 1e-3f);

    auto* limits = row<GX::PropVector2>("Limits");
    // The row takes degrees, lower bound first: -45 is stored as -0.7854 radians and 45 as 0.7854.
    limits->onChange(limits, glm::vec2(-45.0f, 45.0f));
    frame();
    EXPECT_EQ(undoName(), "Change joint limits");
    EXPECT_NEAR(hinge->getLimits().x, -0.7854f, 1e-4f);
    EXPECT_NEAR(hinge->getLimits().y, 0.7854f, 1e-4f);
    const glm::vec2 changed = hinge->getLimits();
    // Length 2 on purpose, since a normalized axis would read (0, 1, 0).
    setVector("Axis", glm::vec3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(undoName(), "Change joint axis");
    EXPECT_EQ(hinge->getAxis(), glm::vec3(0.0f, 2.0f, 0.0f)) << "stored as entered";

    undo();
    EXPECT_EQ(hinge->getAxis(), glm::vec3(1.0f, 0.0f, 0.0f));
    undo();
    EXPECT_EQ(hinge->getLimits(), glm::vec2(-3.14f, 3.14f));
    // Only the limits step is redone; the axis keeps its default.
    redo();
    EXPECT_EQ(hinge->getLimits(), changed);
}

// Edits two joints on separate objects through the inspector, then reads both from the reopened
// scene. The connected object has no rigid body, as the joint stores just its name.
TEST_F(JointInspector, JointEditsSurviveSavingAndReopening)
{
    GX::GameObject* other = GX::Engine::getSingleton()->createGameObject();
    other->setName("Other");
    auto* hinge = withComponent<GX::HingeJoint>("Hinge");
    inspect<GX::HingeJointEditor>(std::vector<GX::HingeJoint*>{hinge});
    dragObjectOnto(other, row("Connected object"));
    auto* limits = row<GX::PropVector2>("Limits");
    // Bounds of different size, so that swapped or mirrored values would not pass.
    limits->onChange(limits, glm::vec2(-30.0f, 60.0f));
    frame();
    setVector("Anchor", glm::vec3(0.0f, 0.5f, 0.0f));
    auto* free = withComponent<GX::FreeJoint>("Free");
    inspect<GX::FreeJointEditor>(std::vector<GX::FreeJoint*>{free});
    typeInto(row("Limit max"), "0", 20.0f);

    // The pointers taken before this call belong to the replaced scene, so everything after it is
    // looked up again by name.
    GX::HingeJoint* reopened = saveAndReopen<GX::HingeJoint>("Hinge", "HingeJoint");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->getConnectedObjectName(), objectNamed("Other")->getUniqueName());
    EXPECT_NEAR(reopened->getLimits().x, -30.0f * GX::DEG2RAD, 1e-6f);
    EXPECT_NEAR(reopened->getLimits().y, 60.0f * GX::DEG2RAD, 1e-6f);
    EXPECT_EQ(reopened->getAnchor(), glm::vec3(0.0f, 0.5f, 0.0f));
    // The helper returns one component, so the second joint is fetched here; the cast gives null
    // if the component is of another type.
    auto* freeAgain = dynamic_cast<GX::FreeJoint*>(objectNamed("Free")->getComponent("FreeJoint"));
    ASSERT_NE(freeAgain, nullptr);
    EXPECT_EQ(freeAgain->getLimitMax().x, 1e-8f);
}
