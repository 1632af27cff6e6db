// The object inspector's own rows: enabled, name, tag, layer and static flags,
// the hierarchy rows they touch, and the script drop zone.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "CSG/CSGBrush.h"
#include "Core/ProjectSettings.h"
#include "Core/Services.h"
#include "Physics/RigidBody.h"
#include "PanelTestSupport.h"
#include "Scripting/MonoScript.h"

namespace
{
    using TestSupport::PanelTest;

    // The tag and layer names are global project settings that these tests overwrite, so the
    // fixture saves them before each test and puts them back after it.
    class ObjectRows : public PanelTest
    {
    protected:
        void SetUp() override
        {
            PanelTest::SetUp();
            savedTags = GX::ProjectSettings::global().tags;
            savedLayers = GX::ProjectSettings::global().layers;
        }
        void TearDown() override
        {
            GX::ProjectSettings::global().tags = savedTags;
            GX::ProjectSettings::global().layers = savedLayers;
            PanelTest::TearDown();
        }
        GX::PropComboBox* combo(const std::string& label) const { return row<GX::PropComboBox>(label); }

        std::vector<std::string> savedTags, savedLayers;
    };
}

TEST_F(ObjectRows, TagItemsNameDeletedTagsAndAnUnknownTagShowsUntagged)
{
    // Tag 0 is "Untagged" and tag n is the n-th name of this list. The empty second name therefore
    // shows as "<Deleted tag 2>" and keeps its place, so "C" remains tag 3.
    GX::ProjectSettings::global().tags = {"A", "", "C"};
    GX::GameObject* object = make("Tagged");
    object->setTag(7);
    showObjects({object});
    EXPECT_EQ(labels(), (std::vector<std::string>{"Enabled", "Name", "Tag", "Layer", "Static", "Transform"}));
    EXPECT_EQ(combo("Tag")->items, (std::vector<std::string>{"Untagged", "A", "<Deleted tag 2>", "C"}));
    // Tag 7 is past the last item, so the row falls back to index 0. This affects the display
    // only: the object keeps 7, which is the value undo brings back below.
    EXPECT_EQ(combo("Tag")->currentIndex, 0);

    pick(combo("Tag"), 3);
    EXPECT_EQ(object->getTag(), 3);
    EXPECT_EQ(undoName(), "Change object tag");
    undo();
    EXPECT_EQ(object->getTag(), 7);
    redo();
    EXPECT_EQ(combo("Tag")->currentIndex, 3);
    auto* reopened = saveAndReopen<GX::Transform>("Tagged", "Transform");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->getGameObject()->getTag(), 3);
}

TEST_F(ObjectRows, RenamingTwoObjectsRenamesTheirHierarchyRowsAndOneUndoRestoresEach)
{
    GX::GameObject* a = make("Alpha");
    GX::GameObject* b = make("Beta");
    // The hierarchy needs its rows before the rename, since the test looks for the new name in
    // them.
    refreshHierarchy();
    showObjects({a, b});
    EXPECT_EQ(row<GX::PropString>("Name")->value, "Alpha");
    typeInto(row("Name"), "Gamma");
    EXPECT_EQ(a->getName(), "Gamma");
    EXPECT_EQ(b->getName(), "Gamma");
    EXPECT_EQ(hierarchyRow(b)->name, "Gamma");
    EXPECT_EQ(undoName(), "Rename object");
    // Undo and redo step through the records without removing them, so this count can still be
    // compared after both.
    const std::size_t before = steps();

    undo();
    EXPECT_EQ(a->getName(), "Alpha");
    EXPECT_EQ(b->getName(), "Beta");
    EXPECT_EQ(hierarchyRow(b)->name, "Beta");
    redo();
    EXPECT_EQ(hierarchyRow(a)->name, "Gamma");

    // The handler is called directly, which gives it the empty text without going through the text
    // field.
    objectEditor()->onChangeName(row("Name"), "");
    EXPECT_EQ(steps(), before) << "an empty name records nothing";
    EXPECT_EQ(a->getName(), "Gamma");

    ASSERT_NE(saveAndReopen<GX::Transform>("Gamma", "Transform"), nullptr);
    // Reopening finds one object by name, so the count is needed to show that both were saved as
    // "Gamma".
    int named = 0;
    for (GX::GameObject* object : GX::Engine::getSingleton()->getGameObjects())
        named += object->getName() == "Gamma";
    EXPECT_EQ(named, 2) << "the saved scene keeps both names";
}

TEST_F(ObjectRows, StaticFlagsFollowTheFirstObjectAndOnlySomeQueueABatchRebuild)
{
    GX::GameObject* a = make("Lit");
    GX::GameObject* b = make("Unlit");
    showObjects({a, b});
    // Item 0 switches all four flags at once. It reads "All" while the first object has flags to
    // turn on and "None" once they are all set.
    EXPECT_EQ(combo("Static")->items[0], "All");
    EXPECT_EQ(combo("Static")->currentText, "No");

    pick(combo("Static"), 0);
    for (GX::GameObject* object : {a, b})
        EXPECT_TRUE(object->getLightingStatic() && object->getNavigationStatic() && object->getBatchingStatic() &&
                    object->getOcclusionStatic());
    EXPECT_EQ(combo("Static")->items[0], "None");
    EXPECT_EQ(combo("Static")->currentText, "Yes");
    // The first check belongs to the "None" item, which is not a flag and stays unchecked; the
    // other four are the flags.
    EXPECT_EQ(combo("Static")->itemChecks, (std::vector<bool>{false, true, true, true, true}));
    EXPECT_EQ(undoName(), "Change object static");

    // Lighting on for the first, off for the second: the pick turns both off.
    b->setStatic(false);
    // The first object's flag decides the new value for both. Flipping each object's own flag
    // would have turned the second one's lighting on.
    pick(combo("Static"), 1);
    EXPECT_FALSE(a->getLightingStatic());
    EXPECT_FALSE(b->getLightingStatic());
    undo();
    EXPECT_TRUE(a->getLightingStatic());
    EXPECT_FALSE(b->getLightingStatic()) << "undo gives each object its own flags back";

    struct Case
    {
        int item;
        std::size_t rebuilds;
    };
    // Items 2 and 4 queue nothing, while 3 and 1 queue one action each. Lighting, item 1, comes
    // last so that the check after reopening knows its value: on after the undo, off after this
    // single pick.
    for (const Case& c : {Case{2, 0u}, Case{4, 0u}, Case{3, 1u}, Case{1, 1u}})
    {
        // The count covers the whole queue, so leftovers from the previous pick have to go first.
        GX::MainWindow::clearDeferredActions();
        objectEditor()->onChangeStatic(combo("Static"), c.item);
        EXPECT_EQ(GX::MainWindow::deferredActionCount(), c.rebuilds) << "item " << c.item;
    }
    GX::MainWindow::clearDeferredActions();

    // The last pick (lighting) turned the first object's lighting flag off; the scene keeps the flags.
    const bool batching = a->getBatchingStatic();
    auto* reopened = saveAndReopen<GX::Transform>("Lit", "Transform");
    ASSERT_NE(reopened, nullptr);
    EXPECT_FALSE(reopened->getGameObject()->getLightingStatic());
    EXPECT_EQ(reopened->getGameObject()->getBatchingStatic(), batching);
}

TEST_F(ObjectRows, ALayerChangeOverChildrenAsksAndCancelRecordsNothing)
{
    // Layer 0 is "Default" and the project's names follow, so index 2 is "Units".
    GX::ProjectSettings::global().layers = {"Water", "Units"};
    GX::GameObject* parent = make("Parent");
    GX::GameObject* child = make("Child", parent);
    GX::GameObject* grandchild = make("Grandchild", child);
    showObjects({parent});
    EXPECT_EQ(combo("Layer")->items, (std::vector<std::string>{"Default", "Water", "Units"}));

    // The fixture gives this answer to the question dialog and records the question as
    // "title|text".
    answer = GX::DialogAnswer::Cancel;
    pick(combo("Layer"), 2);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Change layer|Do you want to change children?");
    EXPECT_EQ(parent->getLayer(), 0);
    EXPECT_EQ(steps(), 0u);
    // After the cancel the row is put right by a queued rebuild, so frames have to run before its
    // index is checked.
    settle();
    EXPECT_EQ(combo("Layer")->currentIndex, 0) << "the rebuilt row shows the old layer";

    answer = GX::DialogAnswer::Yes;
    pick(combo("Layer"), 2);
    // Yes reaches the whole subtree, not only the direct children: the grandchild moves to layer 2
    // too, and a single undo takes it back to 0.
    EXPECT_EQ(parent->getLayer(), 2);
    EXPECT_EQ(grandchild->getLayer(), 2);
    undo();
    EXPECT_EQ(grandchild->getLayer(), 0);

    // No changes the parent alone. The redo leaves it on layer 1, which is the value expected
    // after reopening.
    answer = GX::DialogAnswer::No;
    pick(combo("Layer"), 1);
    EXPECT_EQ(parent->getLayer(), 1);
    EXPECT_EQ(child->getLayer(), 0);
    undo();
    EXPECT_EQ(parent->getLayer(), 0);
    redo();
    EXPECT_EQ(parent->getLayer(), 1);

    // Without children nothing is asked.
    questions.clear();
    showObjects({grandchild});
    pick(combo("Layer"), 1);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(grandchild->getLayer(), 1);
    auto* reopened = saveAndReopen<GX::Transform>("Parent", "Transform");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->getGameObject()->getLayer(), 1);
}

TEST_F(ObjectRows, DisablingAParentDimsItsSubtreeAndEnablingBrightensOnlyActiveRows)
{
    GX::GameObject* parent = make("Parent");
    GX::GameObject* on = make("On", parent);
    GX::GameObject* off = make("Off", parent);
    GX::GameObject* below = make("Below", off);
    off->setEnabled(false);
    refreshHierarchy();
    // Disabling the object in code bypasses the inspector, so the test itself dims these two rows
    // to get the starting state it needs. An alpha of 0.5 is a dimmed row and 1 a bright one.
    hierarchyRow(off)->color.a = 0.5f;
    hierarchyRow(below)->color.a = 0.5f;
    showObjects({parent});

    // The check box through the pointer.
    ui->click(valueColumn(row("Enabled"), 10.0f), draw());
    frame();
    EXPECT_FALSE(parent->getEnabled());
    EXPECT_EQ(undoName(), "Disable object");
    // The two rows that were already dimmed must stay at 0.5; multiplying the alpha again would
    // give 0.25.
    for (GX::GameObject* object : {parent, on, off, below})
        EXPECT_EQ(hierarchyRow(object)->color.a, 0.5f) << object->getName();

    // The brush sits on a child, so the rebuild is queued only if the handler searches the subtree
    // and not just the selected object. The queue is emptied afterwards so that the count below
    // belongs to the enabling alone.
    add<GX::CSGBrush>(on);
    GX::MainWindow::clearDeferredActions();
    objectEditor()->onChangeEnabled(row("Enabled"), true);
    EXPECT_EQ(GX::MainWindow::deferredActionCount(), 1u) << "the CSG rebuild of the subtree's brush";
    GX::MainWindow::clearDeferredActions();
    EXPECT_EQ(hierarchyRow(parent)->color.a, 1.0f);
    EXPECT_EQ(hierarchyRow(on)->color.a, 1.0f);
    EXPECT_EQ(hierarchyRow(off)->color.a, 0.5f) << "a disabled child stays dimmed";
    EXPECT_EQ(hierarchyRow(below)->color.a, 0.5f) << "and so does everything below it";

    // The last step was enabling the parent, so undo disables it again and its active child dims
    // with it.
    undo();
    EXPECT_TRUE(!parent->getEnabled());
    EXPECT_EQ(hierarchyRow(on)->color.a, 0.5f);
    redo();
    EXPECT_TRUE(parent->getEnabled());
    auto* reopened = saveAndReopen<GX::Transform>("Off", "Transform");
    ASSERT_NE(reopened, nullptr);
    // Switching the parent never changes the child's own flag, which was turned off at the start
    // and is saved that way.
    EXPECT_FALSE(reopened->getGameObject()->getEnabled());
}

TEST_F(ObjectRows, AScriptFileDraggedOverThePanelShowsTheZoneAndItsDropAddsTheScriptEverywhere)
{
    GX::GameObject* a = make("A");
    GX::GameObject* b = make("B");
    showObjects({a, b});
    GX::TreeView files;
    auto* file = new GX::TreeNode(&files);
    // The upper-case extension checks that script files are recognised whatever the case; the
    // class name expected below is the file name without it.
    file->name = "Foo.CS";
    file->alias = "Foo.CS";
    file->draggable = true;
    files.root->addChild(file);
    // The file tree and the inspector are drawn in the same frame, because the drag starts in one
    // and ends in the other.
    auto both = [&] {
        ui->window([&] {
            ImGui::BeginChild("Files", ImVec2(0.0f, 60.0f));
            files.update();
            ImGui::EndChild();
            current()->update();
        });
    };
    ui->frames(2, both);
    // ImGui keeps windows in its list after they stop being drawn, so only active ones count. The
    // cast on the null return gives both returns the same type, which the lambda's deduced return
    // type requires.
    auto zone = [] {
        for (ImGuiWindow* w : GImGui->Windows)
            if (w->Active && std::string(w->Name).find("DND_Component") != std::string::npos)
                return w;
        return static_cast<ImGuiWindow*>(nullptr);
    };
    EXPECT_EQ(zone(), nullptr) << "no zone without a drag";

    const ImVec2 from = NorvaEditorTest::UiHarness::rowLabel(files, file);
    // The last argument keeps the button held, so the drag is still going on when the zone is
    // looked up and its position read.
    ui->drag(from, ImVec2(from.x + 20.0f, from.y + 30.0f), 4, both, false);
    ImGuiWindow* shown = zone();
    ASSERT_NE(shown, nullptr) << "the zone shows while the script file is dragged";
    const ImVec2 target(shown->Pos.x + shown->Size.x * 0.5f, shown->Pos.y + shown->Size.y * 0.5f);
    // The pointer moves by a pixel a frame over the zone, so the zone has been drawn with the drag
    // above it before the button is released.
    for (int i = 0; i < 3; ++i)
    {
        ui->moveMouse(ImVec2(target.x, target.y + float(i)));
        ui->frame(both);
    }
    ui->releaseButton();
    ui->frames(3, both);

    for (GX::GameObject* object : {a, b})
    {
        // A new component goes to the end of the list, so the last one must be the script.
        auto* script = dynamic_cast<GX::MonoScript*>(object->getComponents().back());
        ASSERT_NE(script, nullptr) << object->getName();
        EXPECT_EQ(script->getClassName(), "Foo");
    }
    EXPECT_EQ(undoName(), "Add MonoScript component");
    // One step covers both objects, so the single undo leaves each with just its transform.
    EXPECT_EQ(steps(), 1u);
    undo();
    EXPECT_EQ(a->getComponents().size(), 1u);
    EXPECT_EQ(b->getComponents().size(), 1u);
}

TEST_F(ObjectRows, AddComponentOpensThePopupWithTheComponentsMenu)
{
    GX::GameObject* object = make("Plain");
    showObjects({object});
    ImGuiWindow* zone = nullptr;
    for (ImGuiWindow* w : GImGui->Windows)
        if (w->Active && std::string(w->Name).find("AddComponentButton") != std::string::npos)
            zone = w;
    ASSERT_NE(zone, nullptr);
    // The height is measured from the zone's top because the button lies there, not at the zone's
    // centre.
    ui->click(ImVec2(zone->Pos.x + zone->Size.x * 0.5f, zone->Pos.y + 15.0f), draw());
    frame();
    ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
    ImGuiWindow* popup = GImGui->OpenPopupStack[0].Window;
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->Active);
    // An empty popup would also be open and active; its height shows that it has contents.
    EXPECT_GT(popup->Size.y, 100.0f) << "the components menu is drawn in it";
}

TEST_F(ObjectRows, ALayerChangeOfDescendantsUpdatesTheirRigidBodiesLayerPairs)
{
    // Records the bodies handed to the physics service, in call order and with duplicates, so the
    // test sees exactly which ones were updated.
    struct Recording : GX::PhysicsService
    {
        void updateLayerCollisions(GX::Component* body) override { bodies.push_back(body); }
        std::vector<GX::Component*> bodies;
    } physics;
    GX::ProjectSettings::global().layers = {"Water"};
    GX::GameObject* parent = make("Parent");
    GX::GameObject* child = make("Child", parent);
    auto* parentBody = add<GX::RigidBody>(parent);
    auto* childBody = add<GX::RigidBody>(child);
    showObjects({parent});
    // Installed only once the bodies exist and the inspector is shown, so the records hold just
    // the calls that the layer change causes.
    GX::Services::setPhysics(&physics);
    answer = GX::DialogAnswer::Yes;
    pick(combo("Layer"), 1);
    // Each body is updated once, the parent's before the child's.
    EXPECT_EQ(physics.bodies, (std::vector<GX::Component*>{parentBody, childBody}));
    physics.bodies.clear();
    undo();
    EXPECT_EQ(physics.bodies.size(), 2u) << "undo gives both bodies their old layer's pairs";
    EXPECT_EQ(child->getLayer(), 0);
    // The service is a local object, so the global pointer to it must be cleared before the test
    // returns.
    GX::Services::setPhysics(nullptr);
}
