// Tree views through real frames: selection by clicks with the left-hand
// modifiers, slow-click rename, the filter, drag and drop with the swapped
// selection, reorder bands, lookups and paths, long trees.

#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <set>

#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Shell/MainWindow.h"
#include "TreeTestSupport.h"
#include "Widgets/Property.h"
#include "Widgets/PropertyEditor.h"

using EditorTreeTest::TreeFixture;
using NorvaEditorTest::Rect;

namespace
{
    std::set<std::string> asSet(const std::vector<std::string>& v)
    {
        // Drops order and duplicates; where a duplicate would matter, the tests check the size as
        // well.
        return {v.begin(), v.end()};
    }

    std::set<std::string> selectedNames(const GX::TreeView& tree)
    {
        std::set<std::string> names;
        for (const GX::TreeNode* node : tree.selectedNodes)
            names.insert(node->name);
        return names;
    }
}

TEST(EditorTreeView, ASlowSecondClickRenamesAQuickOneOrADoubleClickDoesNot)
{
    TreeFixture f;
    GX::TreeNode* node = f.add("Cube");
    int doubleClicks = 0;
    node->onDoubleClick = [&](GX::TreeNode* n) {
        EXPECT_EQ(n, node);
        ++doubleClicks;
    };
    f.frame();
    // Each click runs three frames of 1/60 s; the pause makes the gap between the releases.
    f.click(node);
    EXPECT_EQ(f.tree.renameCandidate, node);
    // The 0.30 s plus the three click frames of 0.05 s give 0.35 s from release to release.
    f.ui.advanceTime(0.30f, f.draw());
    f.click(node);
    EXPECT_FALSE(node->editMode) << "0.35 s apart";
    // 0.55 s plus 0.05 s makes 0.60 s, so the limit for a slow click lies somewhere between the
    // two gaps tried here.
    f.ui.advanceTime(0.55f, f.draw());
    f.click(node);
    EXPECT_TRUE(node->editMode) << "0.6 s after the previous click";
    node->setEditMode(false, true);
    // Closing the field queues an action, which this frame runs before the second fixture starts.
    f.frame();

    // A fresh fixture keeps the earlier clicks and their times out of the double-click.
    TreeFixture g;
    GX::TreeNode* other = g.add("Sphere");
    int otherDoubleClicks = 0;
    other->onDoubleClick = [&](GX::TreeNode*) { ++otherDoubleClicks; };
    g.frame();
    g.ui.doubleClick(g.label(other), g.draw());
    // The wait gives a rename that was merely delayed the time to show itself.
    g.ui.advanceTime(0.5f, g.draw());
    g.frames(2);
    EXPECT_EQ(otherDoubleClicks, 1);
    EXPECT_FALSE(other->editMode) << "a double-click never renames";
}

TEST(EditorTreeView, ShiftRangeTakesTheVisibleRowsWithoutCollapsedSubtrees)
{
    TreeFixture f;
    f.add("A");
    GX::TreeNode* b = f.add("B");
    // B stays closed, so its two children are not drawn and the range from B to E covers four rows
    // instead of six.
    f.add("B1", b);
    f.add("B2", b);
    f.add("C");
    f.add("D");
    GX::TreeNode* e = f.add("E");
    f.frame();
    f.ui.holdShift(true);
    f.click(e);
    EXPECT_TRUE(f.selections.empty()) << "no range without an anchor";
    f.ui.holdShift(false);
    // A plain click sets the anchor that the next Shift click extends from.
    f.click(b);
    f.ui.holdShift(true);
    f.click(e);
    f.ui.holdShift(false);
    f.frame();
    ASSERT_FALSE(f.selections.empty());
    EXPECT_EQ(asSet(f.selections.back()), (std::set<std::string>{"B", "C", "D", "E"}));
    // The set above would hide a node selected twice; the size does not.
    EXPECT_EQ(f.tree.selectedNodes.size(), 4u);
}

TEST(EditorTreeView, CtrlClickTogglesAndOnlyTheLeftCtrlCounts)
{
    TreeFixture f;
    GX::TreeNode* a = f.add("A");
    GX::TreeNode* b = f.add("B");
    f.frame();
    f.click(a);
    f.ui.holdCtrl(true);
    f.click(b);
    EXPECT_EQ(selectedNames(f.tree), (std::set<std::string>{"A", "B"}));
    // Ctrl on a selected row takes it out again and leaves the others alone.
    f.click(a);
    EXPECT_EQ(selectedNames(f.tree), (std::set<std::string>{"B"}));
    EXPECT_EQ(f.selections.back(), std::vector<std::string>{"B"});
    f.ui.holdCtrl(false);
    // B is still selected here. Were Right Ctrl to count, A would join it; a plain click replaces
    // it.
    f.ui.keyDown(SDL_SCANCODE_RCTRL);
    f.click(a);
    EXPECT_EQ(selectedNames(f.tree), (std::set<std::string>{"A"})) << "Right Ctrl is a plain click";
}

TEST(EditorTreeView, AClickIntoEmptySpaceClearsTheSelectionUnlessLeftCtrlIsHeld)
{
    TreeFixture f;
    GX::TreeNode* a = f.add("A");
    f.frame();
    // The tree has a single row near the top, so this point hits no row.
    const ImVec2 empty(200.0f, 400.0f);
    struct Case
    {
        int heldKey;
        bool clears;
    };
    for (const Case& c : {Case{SDL_SCANCODE_LCTRL, false}, Case{SDL_SCANCODE_RCTRL, true}, Case{0, true}})
    {
        // Selects A again, because the case before may have cleared the selection.
        f.click(a);
        f.frame();
        // Emptied after a frame has delivered the report of the click on A, so the count below
        // covers the click into empty space alone.
        f.selections.clear();
        if (c.heldKey)
            f.ui.keyDown(c.heldKey);
        f.ui.click(empty, f.draw());
        if (c.heldKey)
            f.ui.keyUp(c.heldKey);
        f.frame();
        if (c.clears)
        {
            // Clearing is reported once, with an empty list, so listeners must accept one.
            ASSERT_EQ(f.selections.size(), 1u) << c.heldKey;
            EXPECT_TRUE(f.selections[0].empty());
            EXPECT_TRUE(f.tree.selectedNodes.empty());
        }
        else
        {
            EXPECT_TRUE(f.selections.empty());
            EXPECT_EQ(f.tree.selectedNodes.size(), 1u);
        }
    }
}

TEST(EditorTreeView, FilterMatchesWithoutCaseAndOpensTheAncestors)
{
    TreeFixture f;
    GX::TreeNode* world = f.add("World");
    GX::TreeNode* group = f.add("Group", world);
    f.add("Big cube", group);
    f.add("Sphere");
    // The name mixes multi-byte characters with a plain word, so the filter must cope with UTF-8
    // bytes outside ASCII.
    f.add("Ünïcode Cube");
    f.tree.setFilter("CUBE");
    f.frame();
    // Ancestors of a match are opened but not drawn, since their own names do not match.
    EXPECT_EQ(f.drawnNames(), (std::vector<std::string>{"Big cube", "Ünïcode Cube"}));
    EXPECT_TRUE(world->expanded);
    EXPECT_TRUE(group->expanded);
    // Covers the case in which the filter fits at no position of a name.
    f.tree.setFilter("a name longer than every node");
    f.frame();
    EXPECT_TRUE(f.drawnNames().empty());
    f.tree.setFilter("");
    f.frame();
    // Opening the ancestors is lasting: with the filter gone, "Big cube" is still visible because
    // World and Group stay expanded.
    EXPECT_EQ(f.drawnNames(), (std::vector<std::string>{"World", "Group", "Big cube", "Sphere", "Ünïcode Cube"}));
    f.tree.filterIncludesParents = true;
    f.tree.setFilter("big");
    f.frame();
    // World and Group do not contain "big"; they appear for the sake of their matching descendant.
    EXPECT_EQ(f.drawnNames(), (std::vector<std::string>{"World", "Group", "Big cube"}));
}

TEST(EditorTreeView, ADraggedUnselectedNodeIsTheSelectionUntilRelease)
{
    TreeFixture f;
    GX::TreeNode* a = f.add("A");
    GX::TreeNode* b = f.add("B");
    GX::TreeNode* c = f.add("C");
    b->draggable = true;
    // The format has to equal the one C supports, or the release would not count as a drop.
    b->format = "::GameObject";
    c->setSupportedFormats({"::GameObject"});
    std::vector<std::string> drops;
    c->setOnDrop([&](GX::TreeNode* target, GX::TreeNode* dragged) { drops.push_back(target->name + "<" + dragged->name); });
    f.tree.onDrop = [&](GX::TreeNode* dragged, GX::TreeNode* target) { drops.push_back("tree " + dragged->name + ">" + target->name); };
    int starts = 0;
    f.tree.onDragStart = [&](GX::TreeNode*) { ++starts; };
    f.frame();
    f.click(a);
    // The last argument keeps the button down, so the state in mid-drag can be checked.
    f.ui.drag(f.label(b), f.label(c), 6, f.draw(), false);
    EXPECT_TRUE(f.tree.dragging);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(selectedNames(f.tree), (std::set<std::string>{"B"}));
    f.ui.releaseButton(0);
    f.frame();
    f.frame();
    EXPECT_FALSE(f.tree.dragging);
    // A was selected by the click before the drag. B stood in for it during the drag, and the
    // release puts A back.
    EXPECT_EQ(selectedNames(f.tree), (std::set<std::string>{"A"}));
    // The target's callback runs before the tree's, and their parameters are in opposite order:
    // the node gets target then dragged, the tree dragged then target.
    EXPECT_EQ(drops, (std::vector<std::string>{"C<B", "tree B>C"}));
    EXPECT_EQ(b->parent, f.tree.root) << "moveOnDrop is off";
}

TEST(EditorTreeView, ADropOnOwnDescendantDoesNotReparentAndOtherDropsDo)
{
    TreeFixture f;
    f.tree.moveOnDrop = true;
    GX::TreeNode* p = f.add("P");
    GX::TreeNode* q = f.add("Q", p);
    GX::TreeNode* r = f.add("R");
    // Q has to be visible to serve as a drop target.
    p->expanded = true;
    for (GX::TreeNode* n : {p, q, r})
    {
        n->draggable = true;
        n->setSupportedFormats({"*."});
    }
    f.frame();
    // Reparenting here would make P a child of its own child and cut both off from the root.
    f.ui.drag(f.label(p), f.label(q), 6, f.draw());
    f.frames(2);
    EXPECT_EQ(q->parent, p);
    EXPECT_EQ(p->parent, f.tree.root);
    // Same target and same formats as before, so the refusal above is due to the ancestry and not
    // to Q.
    f.ui.drag(f.label(r), f.label(q), 6, f.draw());
    f.frames(2);
    EXPECT_EQ(r->parent, q);
}

TEST(EditorTreeView, AReleaseBelowAnExpandedNodeMakesTheNodesItsFirstChildren)
{
    for (bool expandedTarget : {true, false})
    {
        TreeFixture f;
        f.tree.reorderEnabled = true;
        GX::TreeNode* x = f.add("X");
        GX::TreeNode* x1 = f.add("X1", x);
        f.add("X2", x);
        GX::TreeNode* y = f.add("Y");
        GX::TreeNode* z = f.add("Z");
        x->expanded = expandedTarget;
        z->draggable = true;
        std::vector<std::string> reorders;
        f.tree.setOnReorder([&](GX::TreeNode* n, int index) { reorders.push_back(n->name + "@" + std::to_string(index)); });
        int movedCalls = 0;
        // The map gives the old place of each moved node: its former parent, then its former
        // index. Z was the root's third child, hence 2.
        f.tree.onNodesMoved = [&](auto moved) {
            ++movedCalls;
            ASSERT_EQ(moved.count(z), 1u);
            EXPECT_EQ(moved[z].first, f.tree.root);
            EXPECT_EQ(moved[z].second.first, 2);
        };
        f.frame();
        const Rect below = f.row(x);
        // One pixel below the row's lower edge lies in the band between rows, where a release
        // means inserting instead of dropping onto a node.
        f.ui.drag(f.label(z), ImVec2(below.minX + 40.0f, below.maxY + 1.0f), 8, f.draw());
        f.frames(2);
        EXPECT_EQ(movedCalls, 1);
        if (expandedTarget)
        {
            EXPECT_EQ(z->parent, x);
            EXPECT_EQ(x->children.front(), z);
            EXPECT_EQ(x->children[1], x1);
            EXPECT_EQ(reorders, std::vector<std::string>{"Z@0"});
        }
        else
        {
            EXPECT_EQ(z->parent, f.tree.root);
            // With X closed the same pixel means "after X": X, Y, Z becomes X, Z, Y, so Z is
            // reported at index 1. With X open it means X's first child, index 0.
            EXPECT_EQ(f.tree.root->children, (std::vector<GX::TreeNode*>{x, z, y}));
            EXPECT_EQ(reorders, std::vector<std::string>{"Z@1"});
        }
        EXPECT_FALSE(f.tree.reorderDropPending);
        EXPECT_EQ(selectedNames(f.tree), (std::set<std::string>{"Z"})) << "the moved nodes end selected";
    }
}

TEST(EditorTreeView, ANodeDeletedMidDragEndsTheDrag)
{
    TreeFixture f;
    GX::TreeNode* a = f.add("A");
    GX::TreeNode* b = f.add("B");
    GX::TreeNode* child = f.add("B child", b);
    b->expanded = true;
    child->draggable = true;
    a->setSupportedFormats({"*."});
    int drops = 0;
    a->setOnDrop([&](GX::TreeNode*, GX::TreeNode*) { ++drops; });
    f.frame();
    f.ui.drag(f.label(child), ImVec2(f.label(a).x, f.label(a).y - 4.0f), 6, f.draw(), false);
    // Makes sure a drag is really running; without it the checks below would pass for nothing.
    ASSERT_NE(ImGui::GetDragDropPayload(), nullptr);
    // Put in by hand, so the deletion has a stale entry to remove from the selection too.
    f.tree.selectedNodes.push_back(child);
    // The dragged node's parent is deleted, not the node itself, so the tree has to look through
    // the whole subtree for its drag source. As a deferred action it does not run in the middle of
    // drawing the rows.
    GX::MainWindow::addDeferredAction([&] { f.tree.deleteNode(b); });
    f.frame();
    EXPECT_EQ(ImGui::GetDragDropPayload(), nullptr);
    EXPECT_FALSE(f.tree.dragging);
    EXPECT_EQ(f.tree.dragSource, nullptr);
    // A accepts drops from this tree, so a drag that had survived would be delivered to it by the
    // release.
    f.ui.moveMouse(f.label(a));
    f.frame();
    f.ui.releaseButton(0);
    f.frames(2);
    EXPECT_EQ(drops, 0);
    for (const GX::TreeNode* selected : f.tree.selectedNodes)
        EXPECT_EQ(selected, a) << "the deleted subtree left the selection";
    EXPECT_EQ(f.tree.root->children, std::vector<GX::TreeNode*>{a});
}

TEST(EditorTreeView, SelectNodesSkipsUnknownAliasesAndReportsTheWholeList)
{
    TreeFixture f;
    GX::TreeNode* top = f.add("Top");
    f.add("Deep", top);
    f.tree.selectNodes({"Nobody", "Deep"}, true);
    ASSERT_EQ(f.tree.selectedNodes.size(), 1u);
    EXPECT_EQ(f.tree.selectedNodes[0]->name, "Deep");
    // Selecting by alias reaches into a closed parent and opens it.
    EXPECT_TRUE(top->expanded);
    // The report repeats the requested aliases, unknown ones included, so a listener must cope
    // with an alias that has no node.
    EXPECT_EQ(f.selections.back(), (std::vector<std::string>{"Nobody", "Deep"}));
    EXPECT_EQ(f.tree.getNodeByAlias("Deep"), f.tree.selectedNodes[0]);
    EXPECT_EQ(f.tree.getNodeByAlias("Nobody"), nullptr);
    GX::TreeNode* found = nullptr;
    f.tree.findNodeRecursive("Deep", top, &found, true, false);
    EXPECT_EQ(found, f.tree.selectedNodes[0]);
}

TEST(EditorTreeView, PathsContinueThroughTheRowThatHostsAnInspector)
{
    GX::PropertyEditor object;
    auto* transform = new GX::PropertyEditor();
    auto* position = new GX::PropVector3(transform, "Position", glm::vec3(0.0f));
    transform->addProperty(position);
    // The transform inspector has its own tree, and this row ties it into the outer one. Looking
    // up a path goes down through the row into that tree, and building a path climbs back out the
    // same way.
    auto* host = new GX::PropEditorHost(&object, "Transform", transform);
    object.addProperty(host);
    EXPECT_EQ(GX::TreeView::findNodeByPath("Transform/Position", object.treeView->root), position);
    EXPECT_EQ(GX::TreeView::findNodeByPath("Transform\\Position", object.treeView->root), position);
    EXPECT_EQ(GX::TreeView::getNodePath(position), "Transform/Position");
    // An empty segment matches nothing and is not skipped.
    EXPECT_EQ(GX::TreeView::findNodeByPath("Transform//Position", object.treeView->root), nullptr);
    EXPECT_EQ(GX::TreeView::findNodeByPath("", object.treeView->root), nullptr);
    // The root does not survive the round trip: its path is "", but looking up "" gives null.
    EXPECT_EQ(GX::TreeView::getNodePath(object.treeView->root), "");
    EXPECT_EQ(transform->hostNode, host);
    EXPECT_EQ(transform->parentEditor, &object);
}

TEST(EditorTreeView, NamesAreDrawnLiterally)
{
    TreeFixture f;
    // Passed to ImGui as a format string, this name would be altered or would read an argument
    // that is not there.
    GX::TreeNode* node = f.add("100% %s");
    // Without full width the row ends with its label, so the label's width can be worked out from
    // the rectangle.
    node->fullWidth = false;
    f.frame();
    const Rect row = f.row(node);
    const ImGuiStyle& style = ImGui::GetStyle();
    // Arrow, the label with the row's frame padding (5) on both sides, item spacing on both sides.
    const float label = row.width() - ImGui::GetFontSize() - 10.0f - style.ItemSpacing.x * 2.0f;
    EXPECT_FLOAT_EQ(label, ImGui::CalcTextSize("100% %s").x);
}

TEST(EditorTreeView, LongTreesSubmitOnlyTheRowsInViewAndScrollToANode)
{
    TreeFixture f;
    std::vector<GX::TreeNode*> rows;
    for (int i = 0; i < 2000; ++i)
        rows.push_back(f.add("Row " + std::to_string(i)));
    f.frames(2);
    // The bound is far below 2000, so it fails as soon as rows outside the view are submitted.
    EXPECT_LT(f.tree.visibleRows.size(), 40u);
    EXPECT_EQ(f.tree.visibleRows.front().node, rows[0]);
    const float contentHeight = ImGui::FindWindowByName("Test")->ContentSize.y;
    f.tree.scrollToNode = rows[1000];
    f.frames(3);
    // The request is used up once served; otherwise the view would be pulled back to the row on
    // later frames.
    EXPECT_EQ(f.tree.scrollToNode, nullptr);
    const auto drawn = f.drawnNames();
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Row 1000"), drawn.end());
    const Rect middle = f.row(rows[1000]);
    EXPECT_NEAR(middle.center().y, 300.0f, 20.0f) << "scrolled to the middle of the view";
    EXPECT_FLOAT_EQ(ImGui::FindWindowByName("Test")->ContentSize.y, contentHeight) << "skipped rows keep their height";
    // A click after scrolling shows that the drawn positions and the hit test still agree when
    // rows above are skipped.
    f.click(rows[1001]);
    f.frame();
    ASSERT_EQ(f.tree.selectedNodes.size(), 1u);
    EXPECT_EQ(f.tree.selectedNodes[0], rows[1001]);
}

TEST(EditorTreeView, CheckBoxesSpreadThroughTheSubtreeAndUpToTheAncestors)
{
    TreeFixture f;
    GX::TreeNode* top = f.add("Top");
    GX::TreeNode* mid = f.add("Mid", top);
    GX::TreeNode* leaf = f.add("Leaf", mid);
    // Mid has to be visible to be clicked, so its parent is open.
    top->expanded = mid->expanded = true;
    for (GX::TreeNode* n : {top, mid, leaf})
    {
        n->showCheckbox = true;
        n->propagateCheck = true;
    }
    std::vector<std::string> checks;
    // The handler sits on Mid alone, and a single "Mid+" shows that spreading the value does not
    // call it a second time.
    mid->setOnCheck([&](GX::TreeNode* n, bool value) { checks.push_back(n->name + (value ? "+" : "-")); });
    f.frame();
    // The row's rectangle begins after the check box, which is why the click goes 10 pixels to the
    // left of it.
    const Rect row = f.row(mid);
    // The check box comes first on the row's line.
    f.ui.click(ImVec2(row.minX - 10.0f, row.center().y), f.draw());
    EXPECT_TRUE(mid->checked);
    EXPECT_TRUE(top->checked);
    EXPECT_TRUE(leaf->checked);
    EXPECT_EQ(checks, std::vector<std::string>{"Mid+"});
}

TEST(EditorTreeView, QueuedSelectionsOfATreeDeletedMeanwhileDoNothing)
{
    NorvaEditorTest::UiHarness ui;
    auto* tree = new GX::TreeView();
    auto* node = new GX::TreeNode(tree);
    node->name = node->alias = "Row";
    tree->root->addChild(node);
    int reports = 0;
    tree->onSelectionChanged = [&](std::vector<std::string>) { ++reports; };
    // The tree disappears during a frame, so the pointer is tested whenever the window is drawn.
    auto draw = [&] { ui.window([&] { if (tree) tree->update(); }); };
    ui.frame(draw);
    ui.moveMouse(NorvaEditorTest::UiHarness::rowLabel(*tree, node));
    ui.frame(draw);
    // Press and release fall in separate frames, as the selection is queued by the release.
    ui.pressButton(0);
    ui.frame(draw);
    // An inspector rebuilt in an earlier deferred action of the same frame deletes its tree.
    GX::MainWindow::addDeferredAction([&] {
        // Queued before the release, this runs ahead of the selection that the tree queues in the
        // same frame. That later action then has to notice that its tree is gone. Setting the
        // pointer to null keeps draw usable.
        delete tree;
        tree = nullptr;
    });
    ui.releaseButton(0);
    ui.frame(draw);
    EXPECT_EQ(tree, nullptr);
    EXPECT_EQ(reports, 0);
}

TEST(EditorTreeView, RowButtonsWithTheSameTextOnSiblingRowsArePressedApart)
{
    TreeFixture f;
    std::vector<std::string> pressed;
    std::vector<GX::TreeNode*> nodes;
    for (const char* name : {"First", "Other"})
    {
        GX::TreeNode* node = f.add(name);
        node->treeNodeFlags = ImGuiTreeNodeFlags_AllowItemOverlap;
        node->alwaysExpandable = true;  // a closed row: no tree scope of its own around the button
        // Both buttons carry the default text "...", so ImGui would give them the same ID unless
        // the row adds something of its own.
        node->setShowButton(true);
        node->setOnButtonClick([&](GX::TreeNode* n) { pressed.push_back(n->name); });
        nodes.push_back(node);
    }
    f.frame();
    // The second row is the telling one: with a shared ID the press could be credited to the
    // first.
    const Rect second = f.row(nodes[1]);
    const float buttonX = second.minX + 14.0f + 10.0f + ImGui::CalcTextSize("Other").x + 8.0f + 8.0f;
    f.ui.click(ImVec2(buttonX, second.center().y), f.draw());
    EXPECT_EQ(pressed, std::vector<std::string>{"Other"});
}

TEST(EditorTreeView, AReleaseJustAboveTheFirstRowMovesTheNodesToTheTop)
{
    TreeFixture f;
    f.tree.reorderEnabled = true;
    GX::TreeNode* a = f.add("A");
    GX::TreeNode* b = f.add("B");
    // Inner starts one level down, so the move changes its parent as well as its position.
    GX::TreeNode* inner = f.add("Inner", b);
    b->expanded = true;
    inner->draggable = true;
    std::vector<std::string> drops;
    f.tree.onDrop = [&](GX::TreeNode* dragged, GX::TreeNode* target) {
        drops.push_back(dragged->name + ">" + (target == f.tree.root ? "root" : target->name));
    };
    f.frame();
    const Rect first = f.row(a);
    // Four pixels above the first row there is no node to drop onto; the release means index 0
    // under the root.
    f.ui.drag(f.label(inner), ImVec2(first.minX + 40.0f, first.minY - 4.0f), 8, f.draw());
    f.frames(2);
    EXPECT_EQ(f.tree.root->children, (std::vector<GX::TreeNode*>{inner, a, b}));
    EXPECT_EQ(inner->parent, f.tree.root);
    EXPECT_TRUE(b->children.empty());
    // The tree's drop callback runs for this move too, with the root as target, so handlers must
    // expect a target that is not a visible row.
    EXPECT_EQ(drops, std::vector<std::string>{"Inner>root"});
}

TEST(EditorTreeView, HierarchySelectionsFollowTheSceneOrderAndAssetsTheirNames)
{
    GX::Engine* engine = GX::Engine::getSingleton();
    std::vector<GX::GameObject*> objects;
    for (int i = 0; i < 3; ++i)
        objects.push_back(engine->createGameObject());
    TreeFixture f;
    f.tree.name = "Hierarchy";
    // Drawn in the reverse of the scene order.
    std::vector<GX::TreeNode*> nodes;
    // The alias is the object's unique name, by which the tree can relate a row to the scene.
    // After the loop nodes[0] stands for objects[2] and nodes[2] for objects[0].
    for (int i = 2; i >= 0; --i)
        nodes.push_back(f.add(objects[std::size_t(i)]->getUniqueName()));
    f.frame();
    // In terms of objects the clicks go 2, 0, 1, which matches neither the drawn order 2, 1, 0 nor
    // the scene order, so the report has to be sorted.
    f.click(nodes[0]);
    f.ui.holdCtrl(true);
    f.click(nodes[2]);
    f.click(nodes[1]);
    f.ui.holdCtrl(false);
    f.frame();
    const std::vector<std::string> sceneOrder = {objects[0]->getUniqueName(), objects[1]->getUniqueName(),
                                                 objects[2]->getUniqueName()};
    EXPECT_EQ(f.selections.back(), sceneOrder);
    EXPECT_TRUE(f.tree.compareNodes(nodes[2], nodes[0]));
    EXPECT_FALSE(f.tree.compareNodes(nodes[0], nodes[2]));
    // The engine is a singleton, so the objects would otherwise still exist in later tests.
    engine->clear();

    GX::TreeView assets;
    // The tree's name picks the rule for sorting: scene order for "Hierarchy", node names for
    // "Assets".
    assets.name = "Assets";
    GX::TreeNode b(&assets), a(&assets);
    b.name = "b.png";
    a.name = "a.png";
    std::vector<GX::TreeNode*> list = {&b, &a};
    assets.sortNodes(list);
    EXPECT_EQ(list, (std::vector<GX::TreeNode*>{&a, &b}));
    GX::TreeView other;
    // An unnamed tree has no order of its own: "a.png" does not come before "b.png" here.
    EXPECT_FALSE(other.compareNodes(&a, &b));
}
