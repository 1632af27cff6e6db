// Tree nodes: identifiers, popup items and icons, the row button, the
// in-place rename and its deferred callback, drop acceptance.

#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <set>

#include <gfx/imgui_impl_gfx.h>

#include "Assets/Texture.h"
#include "Shell/MainWindow.h"
#include "TreeTestSupport.h"

using EditorTreeTest::TreeFixture;

TEST(EditorTreeNode, NewIdIsARandomVersionFourUuidText)
{
    // The third group has to open with 4, the version digit, and the fourth with 8, 9, a or b,
    // which carry the variant bits. Capital letters fail too.
    const std::regex uuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    const std::string a = GX::TreeNode::newId();
    const std::string b = GX::TreeNode::newId();
    EXPECT_TRUE(std::regex_match(a, uuid)) << a;
    EXPECT_TRUE(std::regex_match(b, uuid)) << b;
    EXPECT_NE(a, b);
    GX::TreeView tree;
    GX::TreeNode node(&tree);
    const std::string id = node.id();
    EXPECT_TRUE(std::regex_match(id, uuid)) << id;
    // Comparing addresses shows that id() hands back one stored string, so the identifier is not
    // made anew on a second call.
    EXPECT_EQ(&node.id(), &node.id());
    EXPECT_EQ(node.id(), id);
    EXPECT_EQ(node.typeName, "TreeNode");
    EXPECT_EQ(node.popupMouseButton, 1);
    EXPECT_EQ(node.buttonText, "...");
}

TEST(EditorTreeNode, NewIdsStayDistinctAcrossRandomBlocksAndForks)
{
    const std::regex uuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i)
    {
        const std::string id = GX::TreeNode::newId();
        // ASSERT leaves at the first bad identifier; with EXPECT one fault could print 2000
        // failures.
        ASSERT_TRUE(std::regex_match(id, uuid)) << id;
        ASSERT_TRUE(seen.insert(id).second) << id;
    }
    // A forked child must not hand out the identifiers its parent is about to.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // The fork comes after identifiers were handed out, so the child inherits a copy of whatever
    // generator state the parent has by then. If that state were simply continued on both sides,
    // the two processes would draw the same next identifier.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const std::string id = GX::TreeNode::newId();
        const bool written = write(pipeEnds[1], id.data(), id.size()) == ssize_t(id.size());
        // _exit skips the atexit handlers and the flushing of stdio buffers, which belong to the
        // parent's test run and would otherwise happen twice.
        _exit(written ? 0 : 1);
    }
    // The parent gives up its own write end first: if the child dies without writing, read then
    // returns 0 instead of blocking for good.
    close(pipeEnds[1]);
    char buffer[36];
    const ssize_t read = ::read(pipeEnds[0], buffer, sizeof buffer);
    close(pipeEnds[0]);
    int status = 0;
    // The child is reaped before the assertions, so a failing ASSERT does not leave a zombie
    // behind.
    waitpid(child, &status, 0);
    ASSERT_EQ(read, 36);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // This is the parent's first draw since the fork, hence the very identifier that a child
    // continuing the inherited state would have sent.
    EXPECT_NE(std::string(buffer, 36), GX::TreeNode::newId());
}

TEST(EditorTreeNode, PopupItemsSkipSeparatorsInTheirIndexAndShowTheirIcons)
{
    TreeFixture f;
    GX::TreeNode* node = f.add("Cube");
    std::vector<int> chosen;
    // Indices count the entries without the "-" separators: Export is 0, Rename 1, Duplicate 2 and
    // Delete 3, although Delete stands at position 5 of the list. Icons are matched up by the same
    // count, so four are enough for six entries.
    node->setPopupMenu({"-", "Export...", "-", "Rename", "Duplicate", "Delete"},
                       [&](GX::TreeNode* n, int index) {
                           EXPECT_EQ(n, node);
                           chosen.push_back(index);
                       });
    GX::Texture icons[4];
    std::vector<GX::Texture*> iconList;
    for (int i = 0; i < 4; ++i)
    {
        // The handles 11 to 14 merely have to differ from one another, so that one icon can be
        // recognised among the draw commands.
        icons[i].handle.idx = std::uint16_t(11 + i);
        iconList.push_back(&icons[i]);
    }
    node->popupIcons = iconList;
    // Called after the items: the last item drawn is then "Delete".
    NorvaEditorTest::Rect lastItem;
    bool fourthIconDrawn = false;
    node->popupCallbackOrder = 1;
    node->setOnPopup([&](GX::TreeNode*) {
        // GetItemRect describes the last item submitted, so this yields the rectangle of "Delete"
        // just because the callback runs after the items.
        lastItem = {ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y, ImGui::GetItemRectMax().x,
                    ImGui::GetItemRectMax().y};
        for (const ImDrawCmd& cmd : ImGui::GetWindowDrawList()->CmdBuffer)
            fourthIconDrawn |= cmd.TextureId == ImGui_ImplGfx_TextureId(icons[3].handle);
    });
    // A frame has to be drawn before the click, which takes its position from the row as last
    // drawn.
    f.frame();
    f.click(node, 1);
    f.frame();  // the popup's first frame only measures it
    ASSERT_TRUE(lastItem.valid()) << "the right button opens the context popup";
    EXPECT_TRUE(fourthIconDrawn);
    f.ui.click(lastItem.center(), f.draw());
    EXPECT_EQ(chosen, std::vector<int>{3});
}

TEST(EditorTreeNode, RowsWithoutTheirOwnCallbacksCallTheSharedOnes)
{
    TreeFixture f;
    GX::TreeNode* plain = f.add("Plain");
    GX::TreeNode* own = f.add("Own");
    std::vector<std::string> calls;
    NorvaEditorTest::Rect lastItem;
    // The nodes store a pointer to this struct, so it has to stay alive for as long as frames draw
    // them or renames are pending.
    GX::TreeNode::SharedCallbacks callbacks;
    callbacks.onPopup = [&](GX::TreeNode*) {
        lastItem = {ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y, ImGui::GetItemRectMax().x,
                    ImGui::GetItemRectMax().y};
    };
    callbacks.onPopupItem = [&](GX::TreeNode* n, int index) {
        calls.push_back("shared " + n->name + " " + std::to_string(index));
    };
    callbacks.onRename = [&](GX::TreeNode* n, std::string previous) {
        calls.push_back("rename " + previous + ">" + n->name);
        return true;
    };
    // The nodes refer to this list by address, and the fixture declared above outlives the
    // function's other locals; being static, the list outlives both.
    static const std::vector<std::string> items = {"Rename", "-", "Delete"};
    for (GX::TreeNode* node : {plain, own})
    {
        node->sharedCallbacks = &callbacks;
        node->popupItems = GX::TreeNode::ItemList::borrowed(items);
        node->popupCallbackOrder = 1;  // after the items: the last item drawn is "Delete"
    }
    EXPECT_EQ(&plain->popupItems.list(), &items) << "a borrowed list is the static itself";
    // Just the item callback is overridden. The popup and rename callbacks of this node still come
    // from the shared set, which is why lastItem is filled for both rows.
    own->onPopupItem = [&](GX::TreeNode* n, int index) { calls.push_back("own " + n->name + " " + std::to_string(index)); };
    for (GX::TreeNode* node : {plain, own})
    {
        // Cleared for each row, so that a second popup which fails to open cannot pass with the
        // first one's rectangle.
        lastItem = {};
        f.frame();
        f.click(node, 1);
        f.frame();  // the popup's first frame only measures it
        ASSERT_TRUE(lastItem.valid()) << node->name;
        f.ui.click(lastItem.center(), f.draw());
    }
    plain->setEditMode(true, false);
    plain->editBuffer = "Renamed";
    // Closing the field with false as second argument takes editBuffer as the new name. The
    // callback is queued and runs in the next frame.
    plain->setEditMode(false, false);
    f.frame();
    // "Delete" is index 1 because the separator before it is not counted.
    EXPECT_EQ(calls, (std::vector<std::string>{"shared Plain 1", "own Own 1", "rename Plain>Renamed"}));
    EXPECT_FALSE(GX::TreeNode(&f.tree).popupItemCallback()) << "neither set: an empty callback";
}

TEST(EditorTreeNode, RowButtonCallsItsCallbackOrOpensThePopupWhenThereAreItems)
{
    TreeFixture f;
    GX::TreeNode* node = f.add("Light");
    node->treeNodeFlags = ImGuiTreeNodeFlags_AllowItemOverlap;  // the button after the label takes the hover
    node->setShowButton(true);
    // Showing the button moves the popup from the right mouse button, the default 1, to the left
    // one.
    EXPECT_EQ(node->popupMouseButton, 0);
    int clicks = 0;
    node->setOnButtonClick([&](GX::TreeNode*) { ++clicks; });
    bool popupOpen = false;
    auto draw = [&] {
        f.ui.window([&] {
            f.tree.update();
            // With AnyPopupId ImGui ignores the name and answers for whatever popup is open at
            // this level, so the row's own ID scope does not matter here. The question has to be
            // asked while the window is current.
            popupOpen = ImGui::IsPopupOpen((node->alias + "_popup").c_str(), ImGuiPopupFlags_AnyPopupId);
        });
    };
    f.ui.frame(draw);
    const NorvaEditorTest::Rect row = f.row(node);
    // The button follows the label (arrow, frame padding 5 on each side) on the same line.
    const float buttonX = row.minX + 14.0f + 10.0f + ImGui::CalcTextSize("Light").x + 8.0f + 8.0f;
    // The x runs past the label and its padding and then far enough to land inside the button
    // instead of on its edge.
    f.ui.click(ImVec2(buttonX, row.center().y), draw);
    EXPECT_EQ(clicks, 1);
    // The click callback stays set, so the unchanged count proves that the items take precedence
    // over it.
    node->setPopupMenu({"Remove"}, nullptr);
    f.ui.click(ImVec2(buttonX, row.center().y), draw);
    EXPECT_EQ(clicks, 1) << "with popup items the button opens the popup instead";
    // popupOpen is written while drawing; one more frame reads the state left by the handled
    // click.
    f.ui.frame(draw);
    EXPECT_TRUE(popupOpen);
}

namespace
{
    // Ctrl+A, then the text, as typed into the focused field.
    void replaceText(TreeFixture& f, const std::string& text)
    {
        f.ui.holdCtrl(true);
        f.ui.keyDown(SDL_SCANCODE_A);
        // A frame passes with Ctrl and A both down so that the field sees the shortcut. Ctrl must
        // then be up for a frame before the text, since ImGui drops typed characters while it is
        // held.
        f.frame();
        f.ui.keyUp(SDL_SCANCODE_A);
        f.ui.holdCtrl(false);
        f.frame();
        f.ui.type(text, f.draw());
    }
}

TEST(EditorTreeNode, EscapeKeepsTheNameAndStillReportsTheOldOne)
{
    TreeFixture f;
    GX::TreeNode* node = f.add("Camera");
    std::vector<std::string> reported;
    node->setOnRename([&](GX::TreeNode* n, std::string previous) {
        reported.push_back(previous + " -> " + n->name);
        return true;
    });
    f.frame();
    node->setEditMode(true, false);
    EXPECT_EQ(node->treeNodeFlags, ImGuiTreeNodeFlags_AllowItemOverlap);
    EXPECT_FALSE(node->fullWidth);
    // The field has to be drawn once before it can take the keys that follow.
    f.frame();
    replaceText(f, "Changed");
    EXPECT_EQ(node->editBuffer, "Changed");
    f.ui.pressKey(SDL_SCANCODE_ESCAPE, f.draw());
    EXPECT_FALSE(node->editMode);
    EXPECT_EQ(node->name, "Camera");
    EXPECT_TRUE(node->fullWidth) << "the saved row flags come back";
    // Cancelling calls the callback as well, with equal names, so a listener that acts on real
    // renames has to compare the two.
    EXPECT_EQ(reported, std::vector<std::string>{"Camera -> Camera"});
}

TEST(EditorTreeNode, EnterRenamesAndARefusingCallbackRestoresThePreviousName)
{
    for (bool accept : {true, false})
    {
        TreeFixture f;
        GX::TreeNode* node = f.add("Camera");
        std::vector<std::string> reported;
        node->setOnRename([&](GX::TreeNode* n, std::string previous) {
            reported.push_back(previous + " -> " + n->name);
            return accept;
        });
        f.frame();
        node->setEditMode(true, false);
        f.frame();
        replaceText(f, "Main camera");
        f.ui.keyDown(SDL_SCANCODE_RETURN);
        f.frame();
        // The name is already the new one when the callback runs. The return value decides
        // afterwards whether it stays: with false, "Main camera" goes back to "Camera". Field,
        // callback and restore are done within the frame that sees the key go down.
        EXPECT_EQ(reported, std::vector<std::string>{"Camera -> Main camera"});
        EXPECT_EQ(node->name, accept ? "Main camera" : "Camera");
        f.ui.keyUp(SDL_SCANCODE_RETURN);
        f.frame();
    }
}

TEST(EditorTreeNode, RenameIsNotStartedOnAFixedNodeAndItsActionIgnoresADeletedNode)
{
    TreeFixture f;
    GX::TreeNode* fixed = f.add("Fixed");
    fixed->editable = false;
    fixed->setEditMode(true, false);
    EXPECT_FALSE(fixed->editMode);

    GX::TreeNode* node = f.add("Doomed");
    int calls = 0;
    node->setOnRename([&](GX::TreeNode*, std::string) {
        ++calls;
        return false;
    });
    node->setEditMode(true, false);
    node->setEditMode(false, false);
    // No frame has run since the field closed, so the rename is still queued when its node goes
    // away. The next frame runs the queue and has to find that out instead of calling through a
    // dangling pointer.
    f.tree.deleteNode(node);
    f.frame();
    EXPECT_EQ(calls, 0) << "the queued rename holds the node only weakly";
}

TEST(EditorTreeNode, DropAcceptanceFollowsTheSupportedFormats)
{
    GX::TreeView hierarchy, assets, other;
    assets.name = "Assets";
    GX::TreeNode target(&hierarchy);
    struct Case
    {
        std::vector<std::string> formats;
        std::string format;
        GX::TreeView* source;
        bool accepted;
    };
    const std::vector<std::string> mixed = {"*.", "::GameObject", "prefab", "terrain"};
    // The rows pin these rules: "*." takes whatever comes from the target's own tree, a plain name
    // needs the same spelling and case, "::GameObject" matches that format from another tree, and
    // "::Asset" takes a "png" from the tree named "Assets" but not from an unnamed one. An empty
    // list refuses.
    const Case cases[] = {
        {mixed, "anything", &hierarchy, true},  {mixed, "prefab", &assets, true},  {mixed, "png", &assets, false},
        {mixed, "::GameObject", &other, true},  {mixed, "Prefab", &assets, false}, {{}, "prefab", &assets, false},
        {{"::Asset"}, "png", &assets, true},    {{"::Asset"}, "png", &other, false},
    };
    for (const Case& c : cases)
    {
        // One target serves the whole table, so setting formats has to replace the earlier ones;
        // if it appended, the row with the empty list would still accept "prefab".
        target.setSupportedFormats(c.formats);
        EXPECT_EQ(target.isSupportedFormat(c.format, c.source), c.accepted) << c.format;
    }
}

TEST(EditorTreeNode, EndingARenameThatNeverStartedKeepsTheRowAsItIs)
{
    GX::TreeView tree;
    GX::TreeNode node(&tree);
    // The value is there to be recognised later; it differs from the flags an open field sets.
    node.treeNodeFlags = 6;
    int renames = 0;
    node.setOnRename([&](GX::TreeNode*, std::string) { return ++renames > 0; });
    node.setEditMode(false, true);
    EXPECT_EQ(node.treeNodeFlags, 6);
    EXPECT_TRUE(node.fullWidth);
    // The queue is static and shared between tests, so this count relies on earlier ones having
    // drained it.
    EXPECT_EQ(GX::MainWindow::deferredActionCount(), 0u) << "no field closed";
    node.setEditMode(true, false);
    // Saving again here would store the flags of the open field, and closing would then restore
    // those instead of 6.
    node.setEditMode(true, false);
    node.setEditMode(false, true);
    EXPECT_EQ(node.treeNodeFlags, 6) << "a second start does not overwrite the saved flags";
    EXPECT_TRUE(node.fullWidth);
    EXPECT_EQ(GX::MainWindow::deferredActionCount(), 1u);
    // No frame runs here to empty the queue, and the leftover action would reach the next test.
    GX::MainWindow::clearDeferredActions();
}
