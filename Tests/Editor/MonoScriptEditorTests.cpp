// The script inspector over scripts the engine compiles: one row per public
// field by its C# type (parent fields after), the string-array group with its
// size, one "Edit object property" step of whole field records per edit,
// references cleared by Delete, text as typed, and a saved scene.

#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>

#include "CompiledScripts.h"
#include "Core/Debug.h"
#include "Inspectors/MonoScriptEditor.h"
#include "InspectorTestSupport.h"
#include "Scripting/APIManager.h"
#include "Scripting/MonoScript.h"

using Field = GX::MonoScript::MonoFieldInfo;

namespace
{
    // The expectations below rest on these initial values: steps 9, count 1, speed 2.5, title "T"
    // and three names. Walker is the base of Mover so that an inherited field is present, and
    // Lacking has speed but no count, which the edit over mixed classes relies on. Renaming or
    // reordering a field here changes the row labels the tests look up.
    constexpr const char* scripts =
        "using NorvaEngine;\n"
        "public class Walker : MonoBehaviour { public int steps = 9; }\n"
        "public class Mover : Walker\n"
        "{\n"
        "    public enum Mode { Slow, Fast }\n"
        "    public int count = 1;\n"
        "    public float speed = 2.5f;\n"
        "    public string title = \"T\";\n"
        "    public Vector3 offset;\n"
        "    public double ratio;\n"
        "    public Mode mode;\n"
        "    public string[] names = { \"a\", \"b\", \"c\" };\n"
        "    public Texture skin;\n"
        "    public Rigidbody body;\n"
        "    public Mover other;\n"
        "}\n"
        "public class Lacking : MonoBehaviour { public float speed; }\n";

    // The scripts are compiled once for the suite, while the library is opened and closed again
    // around each test, so the tests share the build but not an open library.
    class ScriptInspector : public TestSupport::InspectorTest
    {
    protected:
        static void SetUpTestSuite() { compiled = new TestSupport::CompiledScripts("norva_script_inspector_", scripts); }
        static void TearDownTestSuite()
        {
            delete compiled;
            compiled = nullptr;
        }
        // Owned by the suite: set before the first test and deleted after the last one. It is
        // static because the suite functions run without a fixture object.
        static inline TestSupport::CompiledScripts* compiled = nullptr;

        void SetUp() override
        {
            InspectorTest::SetUp();
            // A fatal failure here makes GoogleTest skip the test body, so no test runs against
            // scripts that did not build; the compiler's output goes into the failure message.
            // TearDown still runs.
            ASSERT_TRUE(compiled->built()) << GX::APIManager::compilerOutput;
            ASSERT_TRUE(compiled->open());
        }
        void TearDown() override
        {
            // Mirrors SetUp in reverse: the base fixture is torn down first, with the script
            // library still open, and the library is closed last.
            InspectorTest::TearDown();
            GX::APIManager::closeLibrary();
        }

        GX::MonoScript* script(const std::string& object, const std::string& className)
        {
            GX::MonoScript* s = withComponent<GX::MonoScript>(object);
            s->setClassName(className);
            return s;
        }
        GX::MonoScriptEditor* showScripts(const std::vector<GX::MonoScript*>& list)
        {
            return inspect<GX::MonoScriptEditor>(list);
        }
        static Field field(GX::MonoScript* s, const std::string& name)
        {
            // getField hands over a heap object, which the unique_ptr frees after the copy. A
            // field that is not found gives a default Field, so a wrong name shows up as a failed
            // comparison rather than a null dereference.
            std::unique_ptr<Field> f(s->getField(name));
            return f ? *f : Field();
        }
        static void setInt(GX::MonoScript* s, const std::string& name, int value)
        {
            // Writes to the script directly, not through a row, to prepare a state before the
            // inspector is shown. The cast makes the variant hold a 32-bit integer, matching the
            // type name passed beside it.
            s->setField(Field(name, "System.Int32", GX::MonoScript::ValueVariant(std::int32_t(value))));
        }
        // Selects the row by a click on its label and presses Delete.
        void pressDeleteOn(GX::TreeNode* node)
        {
            // The rectangle is taken before any input is sent. Each input is followed by a frame,
            // so the click has been handled before the key arrives; the key acts on the row that
            // the click selected.
            const NorvaEditorTest::Rect r = NorvaEditorTest::UiHarness::rowRect(*node->tree, node);
            ui->click(ImVec2(r.minX + 30.0f, r.center().y), draw());
            frame();
            ui->pressKey(76, draw());
            frame();
        }
    };
}

TEST_F(ScriptInspector, RowsFollowTheFieldsByTypeWithTheParentsFieldsAfter)
{
    GX::MonoScript* mover = script("Mover", "Mover");
    showScripts({mover});
    EXPECT_EQ(current()->name, "MonoScriptEditor");
    // Mover's fields come in declaration order, and Walker's steps follows although the base class
    // is declared first. The array's label carries its element count, so its row path changes
    // whenever the size does.
    EXPECT_EQ(labels(), (std::vector<std::string>{"count", "speed", "title", "offset", "ratio", "mode", "names (3)",
                                                  "skin", "body", "other", "steps"}));
    EXPECT_EQ(row<GX::PropInt>("count")->value, 1);
    EXPECT_FLOAT_EQ(dynamic_cast<GX::PropFloat*>(row("speed"))->value, 2.5f);
    EXPECT_EQ(dynamic_cast<GX::PropString*>(row("title"))->value, "T");
    EXPECT_NE(dynamic_cast<GX::PropVector3*>(row("offset")), nullptr);
    EXPECT_NE(dynamic_cast<GX::PropAsset*>(row("skin")), nullptr);
    EXPECT_NE(dynamic_cast<GX::PropGameObject*>(row("body")), nullptr);
    EXPECT_NE(dynamic_cast<GX::PropGameObject*>(row("other")), nullptr) << "a script reference";
    EXPECT_EQ(row("body")->supportedFormats.list(), std::vector<std::string>{"::GameObject"});
    EXPECT_EQ(row<GX::PropInt>("steps")->value, 9);
    // The double and the enum get a text row that is empty and has no callbacks, so neither typing
    // nor Delete can write to those fields.
    for (const char* inert : {"ratio", "mode"})
    {
        auto* text = dynamic_cast<GX::PropString*>(row(inert));
        ASSERT_NE(text, nullptr) << inert;
        EXPECT_TRUE(text->value.empty());
        EXPECT_FALSE(text->onChange);
        EXPECT_FALSE(text->onDelete);
    }
    auto* editor = static_cast<GX::MonoScriptEditor*>(current());
    // An exact count: adding or removing a class icon in the editor means changing this number
    // too.
    EXPECT_EQ(editor->classIcons.size(), 31u);
    EXPECT_EQ(editor->classIcons.at("NorvaEngine.ConeTwistJoint"), "Inspector/fixed_joint.png");
    EXPECT_EQ(editor->classIcons.at("NorvaEngine.Camera"), "Toolbar/camera.png");
}

TEST_F(ScriptInspector, AnEditOfThreeScriptsIsOneStepAndUndoGivesEachItsOwn)
{
    std::vector<GX::MonoScript*> movers = {script("A", "Mover"), script("B", "Mover"), script("C", "Mover")};
    // The first script keeps the compiled value 1, so the three start as 1, 2 and 3. With
    // different values, an undo that wrote one shared value back to all of them would fail the
    // checks below.
    setInt(movers[1], "count", 2);
    setInt(movers[2], "count", 3);
    showScripts(movers);
    // With differing values the row shows that of the first script in the list.
    EXPECT_EQ(row<GX::PropInt>("count")->value, 1);
    const std::size_t before = GX::Undo::records.size();
    typeInto(row("count"), "5");
    ASSERT_EQ(GX::Undo::records.size(), before + 1);
    EXPECT_EQ(undoName(), "Edit object property");
    for (GX::MonoScript* s : movers)
        EXPECT_EQ(field(s, "count").value.intValue, 5);
    undo();
    EXPECT_EQ(field(movers[0], "count").value.intValue, 1);
    EXPECT_EQ(field(movers[1], "count").value.intValue, 2);
    EXPECT_EQ(field(movers[2], "count").value.intValue, 3);
    EXPECT_EQ(row<GX::PropInt>("count")->value, 1);
    redo();
    EXPECT_EQ(field(movers[2], "count").value.intValue, 5);

    // A script whose class lacks the field is left out of the step and left as it was.
    GX::MonoScript* lacking = script("L", "Lacking");
    showScripts({movers[0], lacking});
    typeInto(row("count"), "8");
    const GX::UndoData& step = *GX::Undo::records.back();
    // Two maps keyed by component: index 0 holds the fields before the edit, index 1 those after
    // it. Two scripts were inspected but the map has one entry, for the script that has count.
    ASSERT_EQ(step.stringData.size(), 2u);
    EXPECT_EQ(step.stringData[0].size(), 1u);
    EXPECT_EQ(step.stringData[0].count(static_cast<GX::Component*>(lacking)), 0u);
    EXPECT_EQ(field(movers[0], "count").value.intValue, 8);
}

TEST_F(ScriptInspector, TheStringArrayShowsItsSizeAndGrowsByOneStep)
{
    GX::MonoScript* mover = script("Mover", "Mover");
    showScripts({mover});
    GX::TreeNode* group = row("names (3)");
    ASSERT_NE(group, nullptr);
    std::vector<std::string> children;
    for (GX::TreeNode* child : group->children)
        children.push_back(child->name);
    EXPECT_EQ(children, (std::vector<std::string>{"Size", "0", "1", "2"}));
    auto* size = row<GX::PropInt>("names (3)/Size");
    EXPECT_EQ(size->value, 3);
    EXPECT_FALSE(size->useDrag);

    std::size_t steps = GX::Undo::records.size();
    // The callback is called directly, so the value reaches the editor's own check without passing
    // through text entry. A negative size adds no undo step and the group keeps its three
    // elements.
    size->onChange(size, -1);
    frame();
    EXPECT_EQ(GX::Undo::records.size(), steps);
    ASSERT_NE(row("names (3)"), nullptr) << "rebuilt with the count the script holds";

    // The row is looked up again after each change, because the rows are rebuilt and the group's
    // label, which is part of the path, follows the new size.
    size = row<GX::PropInt>("names (3)/Size");
    size->onChange(size, 2);
    frame();
    size = row<GX::PropInt>("names (2)/Size");
    ASSERT_NE(size, nullptr);
    // Counted anew after the shrink to 2, so the next check measures the growth alone.
    steps = GX::Undo::records.size();
    size->onChange(size, 4);
    frame();
    EXPECT_EQ(GX::Undo::records.size(), steps + 1);
    // Shrinking from 3 to 2 dropped "c", and growing to 4 appends empty strings instead of
    // bringing it back: a, b, c becomes a, b, then a, b, "", "".
    EXPECT_EQ(field(mover, "names").value.stringListValue, (std::vector<std::string>{"a", "b", "", ""}));
    ASSERT_NE(row("names (4)/3"), nullptr);

    size = row<GX::PropInt>("names (4)/Size");
    // An oversized request must be turned down before anything is stored: no step is added, the
    // array stays at 4 and the refusal is logged with the size and field name.
    size->onChange(size, 2000000000);
    frame();
    EXPECT_EQ(GX::Undo::records.size(), steps + 1) << "refused";
    EXPECT_EQ(field(mover, "names").value.stringListValue.size(), 4u);
    EXPECT_NE(row("names (4)"), nullptr);
    EXPECT_TRUE(loggedContaining("Array size 2000000000 of \"names\" refused"));

    // Element 1 is the second string, "b". The text has characters outside ASCII, so a byte-wise
    // or lossy conversion on the way to the script would show.
    typeInto(row("names (4)/1"), "Grüße");
    EXPECT_EQ(field(mover, "names").value.stringListValue[1], "Grüße");
    undo();
    EXPECT_EQ(field(mover, "names").value.stringListValue[1], "b");
}

TEST_F(ScriptInspector, DeleteClearsAReferenceRowAndLeavesANumberRowAlone)
{
    GX::MonoScript* mover = script("Mover", "Mover");
    showScripts({mover});
    std::size_t steps = GX::Undo::records.size();
    pressDeleteOn(row("count"));
    // Neither an integer nor a vector is a reference, so Delete leaves the step count unchanged;
    // the same starting count therefore still serves for the skin row below.
    EXPECT_EQ(GX::Undo::records.size(), steps);
    pressDeleteOn(row("offset"));
    EXPECT_EQ(GX::Undo::records.size(), steps);

    pressDeleteOn(row("skin"));
    ASSERT_EQ(GX::Undo::records.size(), steps + 1);
    EXPECT_EQ(undoName(), "Edit object property");
    // A cleared reference is stored as this text, not as an empty string, while the row itself
    // holds a null asset.
    EXPECT_EQ(field(mover, "skin").value.objectReference, "[None]");
    EXPECT_EQ(row<GX::PropAsset>("skin")->asset, nullptr);
}

TEST_F(ScriptInspector, TextReachesTheScriptAsTyped)
{
    GX::MonoScript* mover = script("Mover", "Mover");
    showScripts({mover});
    typeInto(row("title"), "Grüße");
    EXPECT_EQ(field(mover, "title").value.stringValue, "Grüße");
    EXPECT_EQ(row<GX::PropString>("title")->value, "Grüße");
}

TEST_F(ScriptInspector, AFieldEditSurvivesSavingAndReopening)
{
    GX::MonoScript* mover = script("Mover", "Mover");
    showScripts({mover});
    typeInto(row("count"), "42");
    // The check goes through the returned script, as that is the one read back from the saved
    // scene; the earlier pointer would prove nothing about the file.
    GX::MonoScript* reopened = saveAndReopen<GX::MonoScript>("Mover", "MonoScript");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(field(reopened, "count").value.intValue, 42);
}

TEST_F(ScriptInspector, ADroppedObjectIsStoredByItsUniqueNameWhateverItCarries)
{
    GX::MonoScript* mover = script("Mover", "Mover");
    // The target is given no Rigidbody here, although the body field is declared with that type;
    // the drop is accepted all the same.
    GX::GameObject* target = GX::Engine::getSingleton()->createGameObject();
    target->setName("Target");
    showScripts({mover});
    GX::TreeView hierarchy;
    // Stands for a dragged hierarchy entry: the alias carries the object's unique name, and the
    // format is the one the row lists as supported.
    auto* node = new GX::TreeNode(&hierarchy);
    node->alias = target->getUniqueName();
    node->format = "::GameObject";
    hierarchy.root->addChild(node);

    auto* body = row<GX::PropGameObject>("body");
    ASSERT_TRUE(body->onDrop);
    body->onDrop(body, node);
    EXPECT_EQ(body->gameObject, target);
    EXPECT_EQ(undoName(), "Edit object property");
    const GX::UndoData& step = *GX::Undo::records.back();
    Field after;
    // Decodes the after side of the step, which shows that the record holds the field's name along
    // with its value and that the reference is kept as the unique name.
    after.fromBinaryString(step.stringData[1].at(static_cast<GX::Component*>(mover)));
    EXPECT_EQ(after.name, "body");
    ASSERT_NE(target->getManagedObject(), nullptr);
    EXPECT_EQ(after.value.objectReference, target->getUniqueName());
}
