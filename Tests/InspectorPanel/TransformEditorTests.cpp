// The transform inspector: its three rows typed into through the harness, the
// corrections, undo and redo, saved scenes and the rebuilds it queues.
#include <gtest/gtest.h>

#include "CSG/CSGBrush.h"
#include "Inspectors/TransformEditor.h"
#include "Math/Mathf.h"
#include "PanelTestSupport.h"
#include "Windows/SceneWindow.h"

namespace
{
    using TestSupport::PanelTest;

    // Edits transforms through the rows hosted in the object inspector and checks three things
    // against each other: the objects' local values, the row values, and the undo steps or
    // deferred actions left behind. A test shows its objects first, since the accessors need a
    // hosted Transform editor. Most edits are typed like a user's; the rebuild test calls the
    // handlers directly to pass whole vectors. Saving and reopening comes last in a test, because
    // it replaces the scene's objects.
    class TransformInspector : public PanelTest
    {
    protected:
        // Looked up on each call and not stored, so a test gets the row hosted at that moment,
        // also after an undo or a new selection.
        GX::PropVector3* position() const { return hosted<GX::PropVector3>("Transform", "Position"); }
        GX::PropVector3* rotation() const { return hosted<GX::PropVector3>("Transform", "Rotation"); }
        GX::PropVector3* scale() const { return hosted<GX::PropVector3>("Transform", "Scale"); }
        // The cast is unchecked and the object editor is dereferenced, so objects must be shown
        // before this is called.
        GX::TransformEditor* transformEditor() const
        {
            return static_cast<GX::TransformEditor*>(objectEditor()->transformEditor);
        }

        // Types into the X field of a vector row (the field right of its "X" button).
        void typeX(GX::PropVector3* row, const std::string& text) { typeInto(row, text, 30.0f); }

        // Gives the object of that name from the scene after a save and a load, or nullptr when
        // the save fails or no name matches. The first match wins, so names should be unique.
        // Object pointers taken before the call belong to the replaced scene.
        GX::GameObject* reopened(const std::string& name)
        {
            // The editor points to objects that openScene() replaces, so it is released first.
            window->inspectorWindow->editor.reset();
            if (!window->saveScene("Scenes/Moved.scene"))
                return nullptr;
            window->openScene("Scenes/Moved.scene");
            for (GX::GameObject* object : GX::Engine::getSingleton()->getGameObjects())
                if (object->getName() == name)
                    return object;
            return nullptr;
        }
    };

    // q and -q are the same rotation, hence the absolute value. Both must have unit length. A dot
    // product of 0.99999 is a half angle of about 0.26 degrees, so rotations up to about half a
    // degree apart count as equal.
    bool sameRotation(const glm::quat& a, const glm::quat& b) { return std::fabs(glm::dot(a, b)) > 0.99999f; }
}

TEST_F(TransformInspector, TypedXMovesEveryObjectOneUndoRestoresEachAndTheSceneKeepsIt)
{
    GX::GameObject* a = make("A");
    GX::GameObject* b = make("B");
    a->getTransform()->setLocalPosition(glm::vec3(1, 0, 0));
    b->getTransform()->setLocalPosition(glm::vec3(5, 5, 5));
    showObjects({a, b});
    ASSERT_NE(position(), nullptr);
    EXPECT_EQ(position()->value, glm::vec3(1, 0, 0));
    EXPECT_TRUE(position()->axisStyle);

    // The row holds A's (1, 0, 0), so typing 2 makes (2, 0, 0) and that goes to both objects. B
    // loses its y and z of 5, and the single undo step must therefore keep an old value for each
    // object.
    typeX(position(), "2");
    EXPECT_EQ(a->getTransform()->getLocalPosition(), glm::vec3(2, 0, 0));
    EXPECT_EQ(b->getTransform()->getLocalPosition(), glm::vec3(2, 0, 0)) << "the whole vector goes to every object";
    EXPECT_EQ(undoName(), "Change object position");
    EXPECT_EQ(steps(), 1u);

    undo();
    EXPECT_EQ(a->getTransform()->getLocalPosition(), glm::vec3(1, 0, 0));
    EXPECT_EQ(b->getTransform()->getLocalPosition(), glm::vec3(5, 5, 5));
    EXPECT_EQ(position()->value, glm::vec3(1, 0, 0)) << "undo refreshes the rows";
    redo();
    EXPECT_EQ(b->getTransform()->getLocalPosition(), glm::vec3(2, 0, 0));

    GX::GameObject* back = reopened("B");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getTransform()->getLocalPosition(), glm::vec3(2, 0, 0));
}

TEST_F(TransformInspector, RotationRowsShowSnappedAnglesAndUndoRestoresTheExactQuaternion)
{
    GX::GameObject* object = make("Turned");
    // Its angles are not round numbers, so an undo that went through the snapped angles of the row
    // would not give back the same four components.
    const glm::quat odd = glm::normalize(glm::quat(0.9f, 0.1f, 0.3f, 0.2f));
    object->getTransform()->setLocalRotation(odd);
    showObjects({object});
    EXPECT_EQ(rotation()->suffixX, "\xC2\xB0");

    typeX(rotation(), "90");
    const glm::vec3 shown = rotation()->value;
    EXPECT_EQ(shown.x, 90.0f) << "the row keeps the typed angle";
    const glm::quat stored = object->getTransform()->getLocalRotation();
    // The angles are passed as z, y, x, the reverse of the vector's order. The typed 90 stays in
    // the row while the expected rotation is built from 89.999.
    EXPECT_TRUE(sameRotation(stored, GX::eulerToQuaternion(shown.z, shown.y, 89.999f)));
    EXPECT_EQ(undoName(), "Change object rotation");

    undo();
    const glm::quat restored = object->getTransform()->getLocalRotation();
    // Compared component by component and not with sameRotation(), because undo has to put back
    // the recorded quaternion itself.
    EXPECT_EQ(restored.x, odd.x);
    EXPECT_EQ(restored.y, odd.y);
    EXPECT_EQ(restored.z, odd.z);
    EXPECT_EQ(restored.w, odd.w);
    redo();
    EXPECT_TRUE(sameRotation(object->getTransform()->getLocalRotation(), stored));
    GX::GameObject* back = reopened("Turned");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(sameRotation(back->getTransform()->getLocalRotation(), stored));

    struct Case
    {
        glm::vec3 angles;
        glm::vec3 expected;
    };
    for (const Case& c : {Case{{-90.0f, 0.0f, 0.0f}, {270.0f, 0.0f, 0.0f}},
                          Case{{0.0f, 0.0f, 359.99995f}, {0.0f, 0.0f, 360.0f}},
                          Case{{12.00004f, 0.0f, 0.0f}, {12.0f, 0.0f, 0.0f}}})
    {
        const glm::vec3 s = GX::TransformEditor::shownAngles(GX::eulerToQuaternion(c.angles.z, c.angles.y, c.angles.x));
        // Both sides are brought into 0 to 360 before the comparison, so that 0 and 360 count as
        // the same angle: 360 becomes fmod(720, 360) = 0.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(std::fmod(s[i] + 360.0f, 360.0f), std::fmod(c.expected[i] + 360.0f, 360.0f), 1e-3f)
                << c.angles.x << " " << c.angles.z;
    }
    // The loop above takes -90 and 270 as equal, since fmod(-90 + 360, 360) is 270. This line
    // fixes the form that is shown: exactly 270.
    EXPECT_EQ(GX::TransformEditor::shownAngles(GX::eulerToQuaternion(0.0f, 0.0f, -90.0f)).x, 270.0f);
}

TEST_F(TransformInspector, ZeroScaleBecomesATenThousandthAndNegativeScaleStays)
{
    GX::GameObject* object = make("Scaled");
    showObjects({object});
    typeX(scale(), "0");
    EXPECT_EQ(object->getTransform()->getLocalScale(), glm::vec3(0.0001f, 1.0f, 1.0f));
    typeX(scale(), "-2");
    EXPECT_EQ(object->getTransform()->getLocalScale(), glm::vec3(-2.0f, 1.0f, 1.0f));
    // Taking back -2 must lead to 0.0001 and not to the 0 that was typed, so the correction also
    // has to hold on the undo path.
    undo();
    EXPECT_EQ(object->getTransform()->getLocalScale(), glm::vec3(0.0001f, 1.0f, 1.0f)) << "a stored zero re-applied";
    GX::GameObject* back = reopened("Scaled");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getTransform()->getLocalScale(), glm::vec3(0.0001f, 1.0f, 1.0f));
}

TEST_F(TransformInspector, OneEditQueuesOneBatchRebuildAndOneCsgRebuildForTheWholeSubtree)
{
    GX::GameObject* parent = make("Parent");
    // With five static children, a rebuild queued for each object would give a count of five and
    // not one.
    for (int i = 0; i < 5; ++i)
        make("Static " + std::to_string(i), parent)->setBatchingStatic(true);
    showObjects({parent});
    // Creating and showing the objects may have queued actions of their own; the queue is emptied
    // so that the count belongs to the edit alone.
    GX::MainWindow::clearDeferredActions();
    transformEditor()->onChangePosition(position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(GX::MainWindow::deferredActionCount(), 1u) << "one static-batch rebuild";

    GX::GameObject* model = make("Model");
    GX::GameObject* first = make("Brush 1", model);
    GX::GameObject* second = make("Brush 2", model);
    add<GX::CSGBrush>(first);
    add<GX::CSGBrush>(second);
    showObjects({model});
    GX::MainWindow::clearDeferredActions();
    transformEditor()->onChangeScale(scale(), glm::vec3(2, 2, 2));
    EXPECT_EQ(GX::MainWindow::deferredActionCount(), 1u) << "one CSG rebuild with both brushes";
    // The rebuild is run while the model and its brushes still exist, so the test covers its
    // execution as well as its queueing.
    GX::MainWindow::runDeferredActions();
}

TEST_F(TransformInspector, AGizmoDragUpdatesTheRowsAndTheInspectorRecordsNothing)
{
    GX::GameObject* object = make("Dragged");
    showObjects({object});
    for (int step = 1; step <= 3; ++step)
    {
        object->getTransform()->setLocalPosition(glm::vec3(float(step), 0.0f, 0.0f));
        // Stands in for the scene window during a drag: the transform is changed from outside and
        // this call brings the rows up to date.
        GX::SceneWindowServices::updateTransformValues();
        frame();
        EXPECT_EQ(position()->value.x, float(step));
    }
    // Refreshing a row must not set off its change callback, which would record a step for each of
    // the three moves.
    EXPECT_EQ(steps(), 0u);
}
