// The hierarchy panel through real frames of the interface harness: node
// icons and the stair rule, opacity, selection, the popup's rename and
// delete, the empty-area release, the search field, drag and drop of nodes
// and assets with their undo steps.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <unistd.h>

#include "Assets/Asset.h"
#include "CSG/CSGBrush.h"
#include "Components/Component.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "CapturedLog.h"
#include "EditorUiHarness.h"
#include "HierarchyTestSupport.h"
#include "Serialization/Scene.h"
#include "Shell/MainWindow.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"
#include "Windows/HierarchyWindow.h"

using NorvaEditorTest::Rect;
using NorvaEditorTest::UiHarness;

namespace
{
    using HierarchyTest::TypedComponent;

    // The panel's hooks are replaced by recorders, so a test can check what the panel would tell
    // the gizmo, the inspector and the CSG rebuild. The harness is declared before the panel and
    // therefore outlives it.
    struct HierarchyFixture
    {
        UiHarness ui;
        GX::HierarchyWindow panel;
        std::vector<std::vector<GX::Transform*>> gizmoSelections;
        int uiEditorClears = 0;
        int inspectorRefreshes = 0;
        int gizmoClears = 0;
        std::vector<std::vector<GX::Component*>> rebuilds;

        HierarchyFixture()
        {
            // Undo records are global. They are cleared here and again in the destructor, so a
            // test can compare the full list of step names.
            GX::Undo::clearUndo();
            panel.hooks.selectObjects = [this](const std::vector<GX::Transform*>& list, bool) {
                gizmoSelections.push_back(list);
            };
            panel.hooks.clearGizmoSelection = [this] { ++gizmoClears; };
            // This hook does more than count: it also empties the tree selection. After it has
            // run, a test cannot expect earlier selected nodes to remain.
            panel.hooks.clearUiEditorSelection = [this] {
                ++uiEditorClears;
                panel.treeView->selectNodes({}, false);
            };
            panel.hooks.refreshInspector = [this] { ++inspectorRefreshes; };
            panel.hooks.rebuildCsg = [this](std::vector<GX::Component*> brushes) { rebuilds.push_back(brushes); };
        }

        ~HierarchyFixture()
        {
            // The destructor body runs before the members are destroyed, so the scene is emptied
            // while the panel and its tree still exist.
            GX::Engine::getSingleton()->clear();
            GX::Undo::clearUndo();
        }

        // A null parent leaves the object at top level. The tests call refreshHierarchy() once the
        // scene is built; node(), label() and row() need the resulting nodes.
        GX::GameObject* make(const std::string& name, GX::GameObject* parent = nullptr)
        {
            GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
            object->setName(name);
            if (parent)
                object->getTransform()->setParent(parent->getTransform());
            return object;
        }

        // Top-level "A", "B" and "C" in the tree, drawn once.
        std::array<GX::GameObject*, 3> threeTopLevel()
        {
            // A braced list is evaluated from left to right, so the objects are created in the
            // order A, B, C. The reorder tests rely on that order.
            std::array<GX::GameObject*, 3> objects = {make("A"), make("B"), make("C")};
            panel.refreshHierarchy();
            // Labels and row rectangles can be asked for only once the rows have been drawn.
            frame();
            return objects;
        }

        // The callback captures the fixture, so it must not outlive it. The window is 600 high
        // while the tests show only a few rows, which leaves the area around y = 450 to 500 empty
        // for clicks and drops.
        NorvaEditorTest::Draw draw()
        {
            return [this] {
                ImGui::SetNextWindowPos(ImVec2(0, 0));
                ImGui::SetNextWindowSize(ImVec2(400, 600));
                panel.update();
            };
        }

        void frame() { ui.frame(draw()); }
        void frames(int count) { ui.frames(count, draw()); }

        // Nodes are found by the object's unique name, which is their alias, and not by the
        // visible name. The object must be alive for the lookup; tests that delete one store its
        // alias beforehand.
        GX::TreeNode* node(GX::GameObject* object) { return panel.treeView->getNodeByAlias(object->getUniqueName()); }
        ImVec2 label(GX::GameObject* object) { return UiHarness::rowLabel(*panel.treeView, node(object)); }
        Rect row(GX::GameObject* object) { return UiHarness::rowRect(*panel.treeView, node(object)); }

        // This sets the tree's selection directly, without a mouse click, and replaces what was
        // selected.
        void select(std::vector<GX::GameObject*> objects)
        {
            std::vector<std::string> aliases;
            for (GX::GameObject* object : objects)
                aliases.push_back(object->getUniqueName());
            panel.treeView->selectNodes(aliases, false);
        }

        std::vector<std::string> undoNames() const
        {
            std::vector<std::string> names;
            for (const GX::UndoData* record : GX::Undo::records)
                names.push_back(record->name);
            return names;
        }

        // The copy into a vector lets tests compare the top-level order with a plain list of
        // transforms.
        std::vector<GX::Transform*> roots() const
        {
            const auto& list = GX::Engine::getSingleton()->rootTransforms;
            return {list.begin(), list.end()};
        }
    };

    // The engine's log lines while it lives.
    struct LogWatch : testsupport::CapturedLog
    {
        LogWatch() { captureLog(); }
        // The listeners are global and would otherwise go on calling into this object after its
        // end.
        ~LogWatch()
        {
            GX::Debug::errorListener = nullptr;
            GX::Debug::warningListener = nullptr;
            GX::Debug::infoListener = nullptr;
        }
        using CapturedLog::logged;
    };

    // Type and operation are set before the brush is attached. An operation of 0 is the default,
    // and the rebuild test passes 1 for a brush it expects to be left out.
    GX::CSGBrush* addBrush(GX::GameObject* object, int type, int operation = 0)
    {
        auto* brush = new GX::CSGBrush();
        brush->brushType = type;
        brush->operation = operation;
        object->addComponent(brush);
        return brush;
    }

    // Both values are local, so the boxes of a stair are laid out relative to the stair object.
    void setBox(GX::GameObject* object, glm::vec3 position, glm::vec3 scale)
    {
        object->getTransform()->setLocalPosition(position);
        object->getTransform()->setLocalScale(scale);
    }
}

TEST(EditorHierarchy, IconsFollowTheMainComponent)
{
    HierarchyFixture f;
    struct Case
    {
        std::vector<std::string> components;
        // -1 stands for no brush. Zero is a real brush type, so it cannot be used for that.
        int brushType;
        const char* icon;
    };
    // The first row shows Camera winning over three other components. Scripts do not count against
    // Light, but MeshRenderer and Light together give the empty icon. Brush types 0 and 7 both
    // give the cube, so an unknown type falls back to it.
    const std::vector<Case> cases = {
        {{"Camera", "MeshRenderer", "Light", "AudioSource"}, -1, "Editor/Icons/Hierarchy/camera.png"},
        {{"MeshRenderer"}, -1, "Editor/Icons/Hierarchy/mesh_renderer.png"},
        {{"Light", "MonoScript", "MonoScript"}, -1, "Editor/Icons/Hierarchy/light.png"},
        {{"MeshRenderer", "Light"}, -1, "Editor/Icons/Hierarchy/empty.png"},
        {{"Terrain"}, -1, "Editor/Icons/Inspector/terrain.png"},
        {{"VideoPlayer"}, -1, "Editor/Icons/Inspector/video_player.png"},
        {{}, -1, "Editor/Icons/Hierarchy/empty.png"},
        {{}, 1, "Editor/Icons/CSG/brush_sphere.png"},
        {{}, 2, "Editor/Icons/CSG/brush_cone.png"},
        {{}, 3, "Editor/Icons/CSG/brush_cylinder.png"},
        {{}, 0, "Editor/Icons/CSG/brush_cube.png"},
        {{}, 7, "Editor/Icons/CSG/brush_cube.png"},
    };
    for (const Case& c : cases)
    {
        // getObjectIconPath() is static and reads the object itself, so no refresh of the tree is
        // needed in this loop.
        GX::GameObject* object = f.make("Object");
        for (const std::string& type : c.components)
            object->addComponent(new TypedComponent(type));
        if (c.brushType >= 0)
            addBrush(object, c.brushType);
        EXPECT_EQ(GX::HierarchyWindow::getObjectIconPath(object), c.icon) << c.icon;
    }
}

TEST(EditorHierarchy, StairsAreFoundByStepNamesOrByTheirBoxes)
{
    HierarchyFixture f;
    GX::GameObject* stair = f.make("Stair");
    std::vector<GX::GameObject*> steps;
    // The steps are created as 1, 0, 2, so the numbering has to be recognised without relying on
    // sibling order. The brushes keep their default boxes, which leaves the names as the only sign
    // of a stair.
    for (int number : {1, 0, 2})
    {
        steps.push_back(f.make("Step " + std::to_string(number), stair));
        addBrush(steps.back(), 0);
    }
    f.panel.refreshHierarchy();
    EXPECT_EQ(GX::HierarchyWindow::getObjectIconPath(stair), "Editor/Icons/CSG/stair.png");
    EXPECT_EQ(f.node(stair)->icon, f.panel.getObjectIcon(stair));

    // "Step 3" breaks the numbering; the boxes (all at the origin, unit size) are no stair either.
    steps[2]->setName("Step 3");
    // The icon of the parent depends on the names of its children, so after a step is renamed the
    // update is asked for on the stair and not on the step.
    f.panel.updateNodeIcon(stair->getTransform());
    EXPECT_EQ(GX::HierarchyWindow::getObjectIconPath(stair), "Editor/Icons/Hierarchy/empty.png");
    EXPECT_EQ(f.node(stair)->icon, f.panel.getObjectIcon(stair));

    // Boxes alone: open stair (equal depths), solid stair (depths n - i), within the tolerance.
    const glm::vec3 s0(2.0f, 0.25f, 0.5f);
    // With s0 = (2, 0.25, 0.5) the heights are 3, 3.5 and 4 and the z positions 4, 3 and 2. Each
    // box moves by twice its own scale in y and z, while x and the scale stay equal.
    for (int i = 0; i < 3; ++i)
    {
        steps[std::size_t(i)]->setName("Box " + std::to_string(i));
        setBox(steps[std::size_t(i)], glm::vec3(1.0f, 3.0f + 2.0f * float(i) * s0.y, 4.0f - 2.0f * float(i) * s0.z),
               s0);
    }
    EXPECT_TRUE(GX::HierarchyWindow::looksLikeStair(stair));
    // The z scales are 1.5, 1 and 0.5 at z positions 4, 3.5 and 3. Position minus scale is 2.5 for
    // all three, apart from the small offset, so the boxes share one back plane and only their
    // fronts recede.
    for (int i = 0; i < 3; ++i)
        setBox(steps[std::size_t(i)], glm::vec3(1.0f, 3.0f + 2.0f * float(i) * s0.y, 4.0f - float(i) * 0.5f + 0.00005f),
               glm::vec3(s0.x, s0.y, float(3 - i) * 0.5f));
    EXPECT_TRUE(GX::HierarchyWindow::looksLikeStair(stair));
    // Only the middle box is shifted sideways. A hundredth of a unit is already outside the
    // tolerance.
    setBox(steps[1], steps[1]->getTransform()->getLocalPosition() + glm::vec3(0.01f, 0, 0),
           steps[1]->getTransform()->getLocalScale());
    EXPECT_FALSE(GX::HierarchyWindow::looksLikeStair(stair));

    // A step with a subtracting brush or an extra component is no step.
    steps[1]->setName("Step 1");
    // The shifted box stays where it is, so from here on the names alone make the object a stair
    // again.
    steps[0]->setName("Step 0");
    steps[2]->setName("Step 2");
    EXPECT_TRUE(GX::HierarchyWindow::looksLikeStair(stair));
    // A script on a step is ignored, while the Light added next disqualifies it. The icon rules
    // treat scripts in the same way.
    steps[0]->addComponent(new TypedComponent("MonoScript"));
    EXPECT_TRUE(GX::HierarchyWindow::looksLikeStair(stair));
    steps[0]->addComponent(new TypedComponent("Light"));
    EXPECT_FALSE(GX::HierarchyWindow::looksLikeStair(stair));
}

TEST(EditorHierarchy, NodesMirrorTheSceneWithHalfAlphaForInactiveObjects)
{
    HierarchyFixture f;
    GX::GameObject* a = f.make("A");
    GX::GameObject* b = f.make("B");
    GX::GameObject* b1 = f.make("B1", b);
    GX::GameObject* b2 = f.make("B2", b);
    GX::GameObject* b11 = f.make("B11", b1);
    GX::GameObject* off = f.make("Off");
    off->setEnabled(false);
    // Only B is switched off; B1, B2 and B11 remain enabled themselves. Their nodes must be dim
    // all the same, because an inactive ancestor makes the whole branch inactive.
    b->setEnabled(false);
    f.panel.refreshHierarchy();
    const auto& top = f.panel.treeView->root->children;
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0]->name, "A");
    EXPECT_EQ(top[1]->children.size(), 2u);
    EXPECT_EQ(top[1]->children[0]->name, "B1");
    EXPECT_EQ(top[1]->children[1]->name, "B2");
    EXPECT_EQ(top[1]->children[0]->children[0]->alias, b11->getUniqueName());
    EXPECT_EQ(top[0]->format, "::GameObject");
    EXPECT_EQ(top[0]->aliasHash, a->getUniqueNameHash());
    // The 59 model kinds (".glb" and ".zae" last of them), then folders, objects, prefabs and terrains.
    EXPECT_EQ(top[0]->supportedFormats.size(), 63u);
    // The order matters as well as the count. 59 model kinds fill indices 0 to 58, which puts
    // "glb" at 57, and the four other formats take 59 to 62.
    EXPECT_EQ(top[0]->supportedFormats.front(), "3d");
    EXPECT_EQ(top[0]->supportedFormats[57], "glb");
    EXPECT_EQ(top[0]->supportedFormats.back(), "terrain");
    // Every object row shows the one popup, its item and icon lists shared.
    EXPECT_EQ(top[0]->popupItems, (std::vector<std::string>{"-", "Export...", "-", "Rename", "Duplicate", "Delete"}));
    // Six items but four icons, because the two "-" separators have none. The popup calls in the
    // tests below count the same way: Export is 0, Rename 1, Duplicate 2 and Delete 3.
    EXPECT_EQ(top[0]->popupIcons, (std::vector<GX::Texture*>{f.panel.exportIcon, f.panel.renameIcon,
                                                             f.panel.duplicateIcon, f.panel.deleteIcon}));
    // The addresses are compared, not the contents, so a separate but equal copy of the list per
    // node would fail here.
    EXPECT_EQ(&top[0]->popupItems.list(), &f.node(b11)->popupItems.list());
    EXPECT_EQ(&top[0]->popupIcons.list(), &f.node(b11)->popupIcons.list());
    EXPECT_FLOAT_EQ(f.node(a)->color.a, 1.0f);
    for (GX::GameObject* dim : {b, b1, b2, b11, off})
        EXPECT_FLOAT_EQ(f.node(dim)->color.a, 0.5f) << dim->getName();

    b->setEnabled(true);
    // One call on B has to relight its whole branch down to B11, without a new refresh of the
    // tree.
    f.panel.updateNodeOpacity(f.node(b));
    for (GX::GameObject* lit : {b, b1, b2, b11})
        EXPECT_FLOAT_EQ(f.node(lit)->color.a, 1.0f) << lit->getName();
    EXPECT_GT(f.gizmoClears, 0);
}

TEST(EditorHierarchy, SelectionGoesToTheGizmoAndAnEmptyReleaseClearsIt)
{
    HierarchyFixture f;
    GX::GameObject* a = f.make("A");
    GX::GameObject* b = f.make("B");
    GX::GameObject* preview = f.make("Preview");
    // The hook marks one object as belonging to the stair builder, which the selection code treats
    // differently from ordinary objects.
    f.panel.hooks.isStairBuilderObject = [&](GX::GameObject* object) { return object == preview; };
    f.panel.refreshHierarchy();
    f.frame();
    f.ui.click(f.label(b), f.draw());
    f.frame();
    ASSERT_FALSE(f.gizmoSelections.empty());
    EXPECT_EQ(f.gizmoSelections.back(), std::vector<GX::Transform*>{b->getTransform()});

    const int clearsBefore = f.uiEditorClears;
    // Selected alone, the preview object reaches the gizmo and the UI editor's selection is
    // cleared once. The unknown alias is dropped without adding an empty entry to the list.
    f.panel.onSelectionChanged({preview->getUniqueName(), "no such object"});
    EXPECT_EQ(f.gizmoSelections.back(), std::vector<GX::Transform*>{preview->getTransform()});
    EXPECT_EQ(f.uiEditorClears, clearsBefore + 1);
    // Next to an ordinary object the preview is left out: the gizmo gets only A, and the clear
    // count stays where it was.
    f.panel.onSelectionChanged({a->getUniqueName(), preview->getUniqueName()});
    EXPECT_EQ(f.gizmoSelections.back(), std::vector<GX::Transform*>{a->getTransform()});
    EXPECT_EQ(f.uiEditorClears, clearsBefore + 1);

    // A release below the rows without a drag clears the selection everywhere.
    f.select({a});
    // Three rows end far above y = 500, so this point is inside the window but on no node.
    const ImVec2 empty(100.0f, 500.0f);
    f.ui.click(empty, f.draw());
    f.frame();
    EXPECT_TRUE(f.panel.treeView->selectedNodes.empty());
    // The gizmo hook is called with an empty list; leaving the old selection in place there would
    // fail.
    EXPECT_TRUE(f.gizmoSelections.back().empty());

    // After a drag (no node carried) the release keeps it.
    f.select({a});
    // The count is taken after select(), so only calls caused by the drag itself would change it.
    const std::size_t selectionsBefore = f.gizmoSelections.size();
    f.ui.drag(ImVec2(100.0f, 450.0f), empty, 6, f.draw());
    f.frame();
    EXPECT_EQ(f.panel.treeView->selectedNodes.size(), 1u);
    EXPECT_EQ(f.gizmoSelections.size(), selectionsBefore);
    EXPECT_FALSE(f.panel.dragging);
}

TEST(EditorHierarchy, TheSearchFieldFiltersAndItsClearButtonEmptiesIt)
{
    HierarchyFixture f;
    f.make("Camera");
    f.make("Cube");
    f.panel.refreshHierarchy();
    f.frame();
    ImGuiWindow* window = ImGui::FindWindowByName("Hierarchy");
    ASSERT_NE(window, nullptr);
    // ContentRegionRect is in screen coordinates, and ten pixels below its top is inside the
    // toolbar row.
    const float toolbarY = window->ContentRegionRect.Min.y + 10.0f;
    f.ui.click(ImVec2(250.0f, toolbarY), f.draw());
    f.ui.type("cam", f.draw());
    f.frame();
    EXPECT_EQ(f.panel.treeView->filter, "cam");
    // The filter ignores case: "cam" finds "Camera" and leaves "Cube" out.
    ASSERT_EQ(f.panel.treeView->filteredNodes.size(), 1u);
    EXPECT_EQ(f.panel.treeView->filteredNodes[0]->name, "Camera");
    // The clear button sits at the row's right end while the filter has text.
    f.ui.click(ImVec2(window->ContentRegionRect.Max.x - 10.0f, toolbarY), f.draw());
    f.frame();
    EXPECT_EQ(f.panel.treeView->filter, "");
}

TEST(EditorHierarchy, RenameInPlaceRecordsOneStepThatUndoAndRedoApply)
{
    HierarchyFixture f;
    GX::GameObject* a = f.make("A");
    GX::GameObject* b = f.make("B");
    f.panel.refreshHierarchy();
    GX::TreeNode* nodeA = f.node(a);

    // Two selected: "Rename" does nothing; one: the node edits.
    f.select({a, b});
    // Index 1 is Rename. With two nodes selected it is not clear which one should be edited, so
    // neither enters edit mode.
    f.panel.onNodePopupMenu(nodeA, 1);
    EXPECT_FALSE(nodeA->editMode);
    f.select({a});
    f.panel.onNodePopupMenu(nodeA, 1);
    EXPECT_TRUE(nodeA->editMode);

    // Writing the buffer and leaving edit mode replaces the typing and confirming of a user.
    nodeA->editBuffer = "Renamed";
    nodeA->setEditMode(false, false);
    f.frame();
    EXPECT_EQ(a->getName(), "Renamed");
    EXPECT_EQ(f.undoNames(), std::vector<std::string>{"Rename object"});
    const int refreshes = f.inspectorRefreshes;
    EXPECT_GT(refreshes, 0);

    // Undo has to restore the object and its node together and refresh the inspector as well; a
    // step that changed only the object would leave the old label in the tree.
    ASSERT_TRUE(GX::Undo::undo());
    EXPECT_EQ(a->getName(), "A");
    EXPECT_EQ(nodeA->name, "A");
    EXPECT_GT(f.inspectorRefreshes, refreshes);
    ASSERT_TRUE(GX::Undo::redo());
    EXPECT_EQ(a->getName(), "Renamed");
    EXPECT_EQ(nodeA->name, "Renamed");

    // An empty name is refused: the old name comes back, nothing is recorded.
    nodeA->setEditMode(true, false);
    nodeA->editBuffer = "";
    nodeA->setEditMode(false, false);
    f.frame();
    EXPECT_EQ(nodeA->name, "Renamed");
    EXPECT_EQ(a->getName(), "Renamed");
    // The one record is still the first rename, so the refused edit has added no second step.
    EXPECT_EQ(f.undoNames().size(), 1u);
}

TEST(EditorHierarchy, PopupDeleteRemovesWithoutAStepAndUndoStepsOverIt)
{
    HierarchyFixture f;
    GX::GameObject* a = f.make("A");
    GX::GameObject* b = f.make("B");
    f.panel.refreshHierarchy();
    // This follows the order of a rename in the tree: the node already has the new name when
    // onNodeRenamed() is called, and the object, still unchanged, provides the old one.
    auto rename = [&](GX::GameObject* object, const std::string& name) {
        GX::TreeNode* node = f.node(object);
        node->name = name;
        ASSERT_TRUE(f.panel.onNodeRenamed(node, object->getName()));
    };
    // B is renamed first, so A's step is the newest and undo has to pass over it once A is gone.
    rename(b, "B2");
    rename(a, "A2");
    // The alias is copied while A is alive, because the pointer must not be used after the delete.
    const std::string aliasA = a->getUniqueName();

    // Nothing selected: the right-clicked object goes.
    f.panel.onNodePopupMenu(f.node(a), 3);
    f.frame();
    GX::Engine* engine = GX::Engine::getSingleton();
    EXPECT_EQ(engine->getGameObjectByUniqueName(aliasA), nullptr);
    EXPECT_EQ(f.panel.treeView->getNodeByAlias(aliasA), nullptr);
    EXPECT_EQ(f.roots(), std::vector<GX::Transform*>{b->getTransform()});
    // These are the two renames. The delete has added no step of its own.
    EXPECT_EQ(f.undoNames().size(), 2u);
    // Undo skips the rename of the deleted object and undoes the one of B.
    ASSERT_TRUE(GX::Undo::undo());
    EXPECT_EQ(b->getName(), "B");
    EXPECT_EQ(f.node(b)->name, "B");
    // A's rename was used up when it was skipped, so nothing is left to undo and the call reports
    // false.
    EXPECT_FALSE(GX::Undo::undo());
    EXPECT_EQ(engine->getGameObjects().size(), 1u);
}

TEST(EditorHierarchy, PopupDeleteOfAnObjectAndItsDescendantDeletesBothOnce)
{
    HierarchyFixture f;
    GX::GameObject* p = f.make("P");
    GX::GameObject* c = f.make("C", p);
    GX::GameObject* g = f.make("G", c);
    GX::GameObject* keep = f.make("Keep");
    f.panel.refreshHierarchy();
    f.node(p)->expanded = true;
    f.node(c)->expanded = true;
    // The selection holds a parent, its grandchild and its child, in mixed order. Deleting P takes
    // C and G with it, so the panel must not delete those two again afterwards.
    f.panel.treeView->selectNodes({p->getUniqueName(), g->getUniqueName(), c->getUniqueName()}, false);
    ASSERT_EQ(f.panel.treeView->selectedNodes.size(), 3u);
    f.frame();
    // The popup is opened on an unselected node. A selection takes precedence over the clicked
    // node, so Keep survives.
    f.panel.onNodePopupMenu(f.node(keep), 3);
    // The selection has to be empty as soon as the call returns, before another frame can touch
    // nodes of deleted objects.
    EXPECT_TRUE(f.panel.treeView->selectedNodes.empty());
    f.frame();
    GX::Engine* engine = GX::Engine::getSingleton();
    ASSERT_EQ(engine->getGameObjects().size(), 1u);
    EXPECT_EQ(engine->getGameObjects()[0], keep);
    ASSERT_EQ(f.panel.treeView->root->children.size(), 1u);
    EXPECT_EQ(f.panel.treeView->root->children[0]->name, "Keep");
    // Further frames make sure that drawing does not depend on a node that has been removed.
    f.frames(2);
}

TEST(EditorHierarchy, DroppingSelectedNodesOnAnotherRecordsOneMove)
{
    HierarchyFixture f;
    auto [a, b, c] = f.threeTopLevel();
    // The objects get different positions so that a move which kept the local instead of the world
    // position would show.
    b->getTransform()->setPosition(glm::vec3(5.0f, 1.0f, 2.0f));
    c->getTransform()->setPosition(glm::vec3(-3.0f, 0.0f, 0.0f));
    f.select({a, b});
    // Only A is dragged, but B is part of the selection and has to follow, within a single step.
    f.ui.drag(f.label(a), f.label(c), 8, f.draw());
    f.frames(2);
    EXPECT_EQ(f.undoNames(), std::vector<std::string>{"Move objects"});
    EXPECT_EQ(a->getTransform()->getParent(), c->getTransform());
    EXPECT_EQ(b->getTransform()->getParent(), c->getTransform());
    EXPECT_EQ(f.node(a)->parent, f.node(c));
    EXPECT_EQ(f.node(b)->parent, f.node(c));
    // The world pose is kept.
    const glm::vec3 world = b->getTransform()->getPosition();
    // C lies at x = -3 and is neither rotated nor scaled, so B needs a local x of 8 to stay at
    // world x = 5.
    EXPECT_NEAR(world.x, 5.0f, 1e-4f);
    EXPECT_NEAR(world.y, 1.0f, 1e-4f);

    ASSERT_TRUE(GX::Undo::undo());
    // Undo brings back the position among the siblings as well as the parent, in the scene and in
    // the tree.
    EXPECT_EQ(f.roots(), (std::vector<GX::Transform*>{a->getTransform(), b->getTransform(), c->getTransform()}));
    EXPECT_EQ(f.panel.treeView->root->children, (std::vector<GX::TreeNode*>{f.node(a), f.node(b), f.node(c)}));
    ASSERT_TRUE(GX::Undo::redo());
    EXPECT_EQ(a->getTransform()->getParent(), c->getTransform());
    EXPECT_EQ(f.node(b)->parent, f.node(c));
}

TEST(EditorHierarchy, AnUnselectedNodeMovesAloneAndBecomesTheSelection)
{
    HierarchyFixture f;
    auto [a, b, c] = f.threeTopLevel();
    // A is selected, yet the drag starts on B. The dragged node decides: A must stay where it is
    // and lose the selection to B.
    f.select({a});
    f.ui.drag(f.label(b), f.label(c), 8, f.draw());
    f.frames(2);
    EXPECT_EQ(b->getTransform()->getParent(), c->getTransform());
    EXPECT_EQ(a->getTransform()->getParent(), nullptr);
    ASSERT_EQ(f.panel.treeView->selectedNodes.size(), 1u);
    EXPECT_EQ(f.panel.treeView->selectedNodes[0], f.node(b));
    ASSERT_FALSE(f.gizmoSelections.empty());
    EXPECT_EQ(f.gizmoSelections.back(), std::vector<GX::Transform*>{b->getTransform()});
}

TEST(EditorHierarchy, DropsThatMoveNothingRecordNothing)
{
    HierarchyFixture f;
    GX::GameObject* p = f.make("P");
    GX::GameObject* q = f.make("Q", p);
    GX::GameObject* top = f.make("Top");
    f.panel.refreshHierarchy();
    // Q needs a visible row to serve as a drop target, so its parent is opened before the frame is
    // drawn.
    f.node(p)->expanded = true;
    f.frame();
    // Onto its own child.
    f.ui.drag(f.label(p), f.label(q), 8, f.draw());
    f.frames(2);
    // P under its own child would close a loop in the hierarchy, so the drop is refused and leaves
    // no step.
    EXPECT_TRUE(f.undoNames().empty());
    EXPECT_EQ(q->getTransform()->getParent(), p->getTransform());
    EXPECT_EQ(p->getTransform()->getParent(), nullptr);
    // A top-level object on the empty area.
    f.ui.drag(f.label(top), ImVec2(150.0f, 500.0f), 8, f.draw());
    f.frames(2);
    // The object is at top level already, so the drop changes nothing and must not fill the undo
    // list with an empty step.
    EXPECT_TRUE(f.undoNames().empty());
    // A child on the empty area becomes top level with one step.
    f.ui.drag(f.label(q), ImVec2(150.0f, 500.0f), 8, f.draw());
    f.frames(2);
    EXPECT_EQ(f.undoNames(), std::vector<std::string>{"Move objects"});
    EXPECT_EQ(q->getTransform()->getParent(), nullptr);
    // The tree keeps top-level nodes under its root node, while the object's transform has no
    // parent at all. Both sides are checked.
    EXPECT_EQ(f.node(q)->parent, f.panel.treeView->root);
    ASSERT_TRUE(GX::Undo::undo());
    EXPECT_EQ(q->getTransform()->getParent(), p->getTransform());
    EXPECT_EQ(f.node(q)->parent, f.node(p));
}

TEST(EditorHierarchy, DraggingTheLastRowAboveTheFirstRecordsAReorder)
{
    HierarchyFixture f;
    auto [a, b, c] = f.threeTopLevel();
    const Rect first = f.row(a);
    // Two pixels above the first row is the gap before it. A release on the row itself would make
    // C a child of A instead.
    f.ui.drag(f.label(c), ImVec2(first.minX + 40.0f, first.minY - 2.0f), 8, f.draw());
    f.frames(2);
    ASSERT_EQ(f.undoNames(), std::vector<std::string>{"Reorder objects"});
    const GX::UndoData* record = GX::Undo::records[0];
    // The record stores the moved transforms in objectData[0], their old indices in intData[0] and
    // the new ones in intData[1]. C goes from index 2 to index 0.
    ASSERT_EQ(record->objectData[0].size(), 1u);
    EXPECT_EQ(record->objectData[0][0], c->getTransform());
    EXPECT_EQ(record->intData[0].at(c->getTransform()), 2);
    EXPECT_EQ(record->intData[1].at(c->getTransform()), 0);
    EXPECT_EQ(f.roots(), (std::vector<GX::Transform*>{c->getTransform(), a->getTransform(), b->getTransform()}));
    ASSERT_TRUE(GX::Undo::undo());
    EXPECT_EQ(f.roots(), (std::vector<GX::Transform*>{a->getTransform(), b->getTransform(), c->getTransform()}));
    EXPECT_EQ(f.panel.treeView->root->children.back(), f.node(c));
    ASSERT_TRUE(GX::Undo::redo());
    EXPECT_EQ(f.roots().front(), c->getTransform());
    EXPECT_EQ(f.panel.treeView->root->children.front(), f.node(c));
}

TEST(EditorHierarchy, UndoOfAReorderClampsToTheLastSibling)
{
    HierarchyFixture f;
    LogWatch log;
    GX::GameObject* p = f.make("P");
    GX::GameObject* x = f.make("X", p);
    GX::GameObject* y = f.make("Y", p);
    f.panel.refreshHierarchy();
    // Two entries with old index 1: the first one's target 1 + 1 reaches the child count.
    std::map<GX::TreeNode*, std::pair<GX::TreeNode*, std::pair<int, int>>> moved;
    // Each entry holds the parent, then the old and the new index. The map is sorted by node
    // address, so either X or Y may be handled first, and the test must pass both ways.
    moved[f.node(x)] = {f.node(p), {1, 0}};
    moved[f.node(y)] = {f.node(p), {1, 1}};
    f.panel.onReorder(moved);
    ASSERT_EQ(f.undoNames(), std::vector<std::string>{"Reorder objects"});
    ASSERT_TRUE(GX::Undo::undo());
    // With two children the last valid index is 1. An unclamped target of 2 would be reported as
    // out of bounds.
    EXPECT_FALSE(log.logged("Index is out of bounds!", GX::Debug::Error));
    const auto& children = p->getTransform()->getChildren();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(f.node(p)->children.size(), 2u);
    // No fixed order is expected, because the map does not guarantee one. What counts is that the
    // nodes and the scene agree on it.
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(f.node(p)->children[i]->alias, children[i]->getGameObject()->getUniqueName());
    (void)y;
}

TEST(EditorHierarchy, MovingAnObjectWithABrushQueuesOneRebuild)
{
    HierarchyFixture f;
    GX::GameObject* model = f.make("Model");
    GX::GameObject* group = f.make("Group");
    GX::GameObject* wall = f.make("Wall", group);
    GX::GameObject* door = f.make("Door", group);
    // The brushes sit on the children of the moved group, so they have to be searched for below
    // the dragged object.
    GX::CSGBrush* wallBrush = addBrush(wall, 0);
    addBrush(door, 0, 1);
    f.panel.refreshHierarchy();
    f.frame();
    f.ui.drag(f.label(group), f.label(model), 8, f.draw());
    f.frames(2);
    // One move gives one rebuild call. Both brushes moved, but the list names only the wall, not
    // the door with operation 1.
    ASSERT_EQ(f.rebuilds.size(), 1u);
    EXPECT_EQ(f.rebuilds[0], std::vector<GX::Component*>{wallBrush});
    EXPECT_EQ(group->getTransform()->getParent(), model->getTransform());
}

TEST(EditorHierarchy, APrefabDroppedOnAnObjectBecomesItsChildAtTheLocalOrigin)
{
    HierarchyFixture f;
    const std::string folder = "/tmp/norva-hierarchy-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(folder);
    GX::Engine* engine = GX::Engine::getSingleton();
    const std::string savedAssets = engine->assetsPath;
    // The path ends with a slash, as the folder string above already does.
    engine->assetsPath = folder;
    {
        // The objects are needed only to write the prefab. They are deleted before the panel is
        // filled, so a "Crate" found later comes from the file.
        GX::GameObject* root = f.make("Crate");
        f.make("Lid", root);
        // The prefab is saved away from the origin, so the local position of zero checked below
        // proves that the drop resets it.
        root->getTransform()->setPosition(glm::vec3(9.0f, 9.0f, 9.0f));
        ASSERT_TRUE(GX::Scene::savePrefab(folder, "Crate.prefab", root));
        delete root;
    }
    GX::GameObject* holder = f.make("Holder");
    holder->getTransform()->setPosition(glm::vec3(1.0f, 2.0f, 3.0f));
    f.panel.refreshHierarchy();
    // The hook adds a named step, which makes each successful drop visible in undoNames().
    f.panel.hooks.addGameObjectUndo = [](GX::GameObject*) { GX::Undo::addUndo("Add object"); };

    GX::TreeView assets;
    assets.name = "Assets";
    auto* file = new GX::TreeNode(&assets);
    file->name = "Crate.prefab";
    file->format = "prefab";
    assets.root->addChild(file);
    f.panel.onDropNode(f.node(holder), file);

    ASSERT_EQ(holder->getTransform()->getChildren().size(), 1u);
    GX::GameObject* crate = holder->getTransform()->getChildren()[0]->getGameObject();
    EXPECT_EQ(crate->getName(), "Crate");
    EXPECT_EQ(crate->getTransform()->getLocalPosition(), glm::vec3(0.0f));
    // The holder is at z = 3 and the crate's local position is zero, so its world z has to be 3 as
    // well.
    EXPECT_NEAR(crate->getTransform()->getPosition().z, 3.0f, 1e-4f);
    ASSERT_NE(f.node(crate), nullptr);
    EXPECT_EQ(f.node(crate)->parent, f.node(holder));
    ASSERT_EQ(f.node(crate)->children.size(), 1u);
    EXPECT_EQ(f.node(crate)->children[0]->name, "Lid");
    EXPECT_EQ(f.undoNames(), std::vector<std::string>{"Add object"});

    // A file of another tree, or a missing prefab, does nothing.
    GX::TreeView other;
    // This tree does not have the name "Assets". The file name is a valid one, so only the tree it
    // comes from can be the reason for the refusal.
    auto* stray = new GX::TreeNode(&other);
    stray->name = "Crate.prefab";
    other.root->addChild(stray);
    f.panel.onDropNode(f.node(holder), stray);
    file->name = "Missing.prefab";
    f.panel.onDropNode(f.node(holder), file);
    EXPECT_EQ(holder->getTransform()->getChildren().size(), 1u);
    EXPECT_EQ(f.undoNames().size(), 1u);
    // The dropped prefab stays loaded in the asset cache until it is emptied.
    GX::Asset::unloadAll();
    // The cache has been emptied by now, so the old path can return and the folder can be removed.
    engine->assetsPath = savedAssets;
    std::filesystem::remove_all(folder);
}

TEST(EditorHierarchy, TheSiblingIndexMovesOnlyObjectsUnderTheirNodesParent)
{
    HierarchyFixture f;
    GX::GameObject* p = f.make("P");
    GX::GameObject* x = f.make("X", p);
    GX::GameObject* y = f.make("Y", p);
    GX::GameObject* top = f.make("Top");
    f.panel.refreshHierarchy();
    // X, Y becomes Y, X. onSiblingIndex() changes the order of the objects in the scene to follow
    // the node.
    f.panel.onSiblingIndex(f.node(y), 0);
    EXPECT_EQ(p->getTransform()->getChildren(), (std::vector<GX::Transform*>{y->getTransform(), x->getTransform()}));
    // The same call works for top-level objects, whose order is kept in the engine's list of
    // roots.
    f.panel.onSiblingIndex(f.node(top), 0);
    EXPECT_EQ(f.roots(), (std::vector<GX::Transform*>{top->getTransform(), p->getTransform()}));
    // The node sits under P but its object stayed top level: the index is not applied among P's children.
    GX::TreeNode* topNode = f.node(top);
    // Detaching the node by hand and adding it under P makes the tree and the scene disagree, a
    // state in which the node's parent says nothing about its object's siblings.
    auto& siblings = f.panel.treeView->root->children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), topNode));
    f.node(p)->addChild(topNode);
    // Index 1 is valid among P's children, so a missing parent check would show as a changed order
    // in one of the two lists.
    f.panel.onSiblingIndex(topNode, 1);
    EXPECT_EQ(f.roots(), (std::vector<GX::Transform*>{top->getTransform(), p->getTransform()}));
    EXPECT_EQ(p->getTransform()->getChildren(), (std::vector<GX::Transform*>{y->getTransform(), x->getTransform()}));
    // Out of range: nothing moves.
    f.panel.onSiblingIndex(f.node(x), 5);
    // P has two children, so index 5 does not exist. The request is dropped rather than clamped,
    // and X remains at the end.
    EXPECT_EQ(p->getTransform()->getChildren().back(), x->getTransform());
}
