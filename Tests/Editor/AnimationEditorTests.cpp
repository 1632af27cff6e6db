// The Animation Editor panel driven through the interface harness over a
// scratch project: the node list, length and rate, keys on the timeline, the
// value row and paste, every undo step with the main window's undo and redo,
// saving, and a clip extracted from Debian's Boxing_Toes.bvh.

#include <gtest/gtest.h>

#include <SDL2/SDL_scancode.h>
#include <imgui_internal.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <optional>

#include "Assets/AnimationClip.h"
#include "Core/Hash.h"
#include "EditorUiHarness.h"
#include "Import/ModelAnimations.h"
#include "Inspectors/ObjectEditor.h"
#include "MainWindowScratch.h"
#include "Math/Mathf.h"
#include "Shell/Toast.h"
#include "Widgets/Undo.h"
#include "Widgets/TreeView.h"
#include "Windows/AnimationEditorWindow.h"
#include "Windows/AssetsWindow.h"

namespace
{
    namespace fs = std::filesystem;
    using NorvaEditorTest::UiHarness;
    using Track = GX::AnimationEditorWindow::Track;

    // The child window of the current frame whose name holds `part`, or null.
    ImGuiWindow* childWindow(const char* part)
    {
        // ImGui keeps a window in this list after the panel stops submitting it, so the Active
        // test is what lets a vanished child read as null. The match is by substring because ImGui
        // builds a child's full name from its parent's name, the given string and an id.
        for (ImGuiWindow* w : GImGui->Windows)
            if (w->Active && std::strstr(w->Name, part))
                return w;
        return nullptr;
    }

    // Drives the panel inside the real main window. The position helpers read the windows laid out
    // by the last drawn frame, so a frame with the wanted area on screen must come before them:
    // nodeRow needs an open clip, trackFrame and addButton a selected node as well.
    class AnimationEditorTest : public ::testing::Test, public TestSupport::MainWindowScratch
    {
    protected:
        // Optional so that SetUp can build it after the main window and TearDown can destroy it
        // before the main window closes.
        std::optional<UiHarness> ui;
        // Borrowed from the main window, so it is good only between openWindow and closeWindow.
        GX::AnimationEditorWindow* panel = nullptr;
        // What the panel's widgets logged in the last frame drawn through draw(). The probe frames
        // of toolbarItem leave it as it was.
        std::string text;

        void SetUp() override
        {
            openWindow("norva_anim_editor_");
            ui.emplace(1100, 700);
            panel = window->animationEditorPanel.get();
            fs::create_directories(fs::path(assets) / "Clips");
        }

        void TearDown() override
        {
            // The panel lets go of its clip, and the undo records, which point at clip nodes, are
            // cleared, before unloadAll; otherwise both would still refer to clips that have been
            // unloaded.
            panel->dropClip();
            // The clipboard is static. A position left in it by one test would break the "nothing
            // copied" check of another.
            GX::ObjectEditor::transformClipboard = GX::ObjectEditor::TransformClipboard();
            GX::Toast::reset();
            ui.reset();
            GX::Undo::clearUndo();
            GX::AnimationClip::unloadAll();
            closeWindow();
        }

        // Returns a closure over the fixture, run once per harness frame. It sets focused on every
        // frame, so the panel's keyboard handling does not hang on which window the harness last
        // clicked.
        NorvaEditorTest::Draw draw()
        {
            return [this] {
                ui->window([this] {
                    // Depth 0 keeps ImGui's logging from opening tree nodes by itself, so
                    // capturing the text does not alter what is drawn.
                    ImGui::LogToBuffer(0);
                    panel->focused = true;
                    panel->update();
                    // Copied before LogFinish, which clears the buffer.
                    text = GImGui->LogBuffer.c_str();
                    ImGui::LogFinish();
                });
            };
        }

        void frame() { ui->frame(draw()); }

        // A saved clip of `nodes` nodes named "Bone <i>", each with position keys at frames 0 and 5.
        GX::AnimationClip* makeClip(const std::string& name, int nodes, float length = 24.0f)
        {
            // The clip is built in memory, saved, deleted and loaded again, so a test edits a clip
            // that has been through the file format. The closing frame lays out the child windows
            // that the position helpers look up.
            GX::AnimationClip* clip = GX::AnimationClip::create(assets, name);
            clip->duration = length;
            clip->framesPerSecond = 24.0f;
            for (int i = 0; i < nodes; ++i)
            {
                auto* node = new GX::AnimationClipNode();
                node->name = "Bone " + std::to_string(i);
                // The hash has to go with the name. The tests later hold the panel to the same
                // rule when it adds or renames a node.
                node->nameHash = GX::Hash::fnv1a(node->name);
                node->clip = clip;
                // Key times are frame numbers. The x value tells nodes apart and y tells keys
                // apart: node 1 gets (1, 0, 0) at frame 0 and (1, 1, 0) at frame 5.
                node->positionKeys = {{0.0, glm::vec3(float(i), 0, 0)}, {5.0, glm::vec3(float(i), 1, 0)}};
                node->rotationKeys = {{0.0, glm::quat(1, 0, 0, 0)}};
                node->scaleKeys = {{2.0, glm::vec3(1.0f)}};
                clip->nodes.push_back(node);
            }
            // Joined without a separator, so assets has to end in one.
            clip->save(assets + name);
            delete clip;
            GX::AnimationClip* loaded = GX::AnimationClip::load(assets, name);
            panel->openClip(loaded);
            frame();
            return loaded;
        }

        // The centre of node row i in the node list.
        ImVec2 nodeRow(int i) const
        {
            // Rows are one font height plus the item spacing apart, measured from where the list's
            // content starts. With a 13 pixel font and 4 pixels of spacing the pitch is 17, and
            // row 2 is aimed at 34 + 7 = 41 pixels down.
            ImGuiWindow* list = childWindow("anim_editor_nodes_list");
            const float pitch = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
            return ImVec2(list->DC.CursorStartPos.x + 30.0f, list->DC.CursorStartPos.y + pitch * float(i) + 7.0f);
        }

        // The centre of frame f of a track.
        ImVec2 trackFrame(Track track, int f) const
        {
            // Indexed by the Track value, so the order here must follow the enum's: position,
            // rotation, scale.
            static const char* const ids[] = {"anim_editor_curves_position", "anim_editor_curves_rotation",
                                              "anim_editor_curves_scale"};
            ImGuiWindow* child = childWindow(ids[track]);
            // Frames lie 8 pixels apart: frame 5 is aimed at 41 pixels from the child's left edge
            // and frame 12 at 97.
            return ImVec2(child->Pos.x + 8.0f * float(f) + 1.0f, child->Pos.y + 8.0f);
        }

        // Points on the ruler and at a track's add button.
        ImVec2 rulerFrame(int f) const
        {
            // Same spacing as the tracks, but aimed 4 pixels into the frame: frame 30 is 244
            // pixels from the left edge.
            ImGuiWindow* ruler = childWindow("anim_editor_timeline_canvas");
            return ImVec2(ruler->Pos.x + 8.0f * float(f) + 4.0f, ruler->Pos.y + 20.0f);
        }

        ImVec2 addButton(Track track) const
        {
            // The button is not inside the key area but to the left of it: -27 + 10 puts the
            // pointer 17 pixels left of the child's edge, on the track's own line.
            ImGuiWindow* child = childWindow(track == Track::PositionTrack   ? "anim_editor_curves_position"
                                             : track == Track::RotationTrack ? "anim_editor_curves_rotation"
                                                                             : "anim_editor_curves_scale");
            return ImVec2(child->Pos.x - 27.0f + 10.0f, child->Pos.y + 8.0f);
        }

        // Finds the item whose id the panel gives `label` by moving the pointer over the toolbar lines.
        ImVec2 toolbarItem(const char* label)
        {
            // The id is taken inside the harness window, after the panel's update, so it is hashed
            // with that window's id stack. An item that the panel submits in a child window or
            // under a pushed id would not match.
            ImGuiID id = 0;
            const auto probe = [&] {
                ui->window([&] {
                    panel->focused = true;
                    panel->update();
                    id = ImGui::GetID(label);
                });
            };
            // The grid has 21 lines of 58 points, so a label that is missing costs 1218 frames. An
            // item narrower than 12 or lower than 4 pixels can fall between the points.
            for (float y = 6.0f; y < 90.0f; y += 4.0f)
                for (float x = 12.0f; x < 700.0f; x += 12.0f)
                {
                    ui->moveMouse(ImVec2(x, y));
                    ui->frame(probe);
                    // HoveredId is 0 while nothing is hovered, so an id of 0 must not count as a
                    // match.
                    if (GImGui->HoveredId == id && id != 0)
                        return ImVec2(x + 2.0f, y);
                }
            // The function returns a value, which rules out gtest's fatal assertions. The failure
            // is recorded and the test runs on with the point (0, 0).
            ADD_FAILURE() << label << " not found";
            return ImVec2(0, 0);
        }

        // The second that passes first is longer than ImGui's double click time. Without it two
        // clicks on one node row would merge into a double click, which starts a rename.
        void click(ImVec2 at, int button = 0)
        {
            ui->advanceTime(1.0f, draw());
            ui->click(at, draw(), button);
        }

        // Types into the box at `at` (double click, select all, type, Enter).
        void typeInto(ImVec2 at, const std::string& typed)
        {
            ui->advanceTime(1.0f, draw());
            ui->doubleClick(at, draw());
            // Ctrl and A are held over a drawn frame because ImGui takes in key state frame by
            // frame. With the whole text selected, what is typed replaces the old number and is
            // not added to it.
            ui->holdCtrl(true);
            ui->keyDown(SDL_SCANCODE_A);
            frame();
            ui->keyUp(SDL_SCANCODE_A);
            ui->holdCtrl(false);
            frame();
            ui->type(typed, draw());
            ui->pressKey(SDL_SCANCODE_RETURN, draw());
            frame();
        }

        std::size_t steps() const { return GX::Undo::records.size(); }
        // Goes through the main window's handler, then draws a frame so that the child windows
        // match the restored state before a test reads or clicks them.
        void undo() { window->onUndo(); frame(); }
        void redo() { window->onRedo(); frame(); }
    };
}

// One frame without openClip: the logged text must be empty, so not even a label or a toolbar
// button is drawn.
TEST_F(AnimationEditorTest, WithoutAClipThePanelIsEmpty)
{
    frame();
    EXPECT_TRUE(text.empty()) << text;
    EXPECT_EQ(childWindow("anim_editor_nodes_list"), nullptr);
}

TEST_F(AnimationEditorTest, AnExtractedClipShowsItsNodes)
{
    // The file belongs to a system package, so its absence skips the test and does not fail it.
    const std::string source = "/usr/share/assimp/models/BVH/Boxing_Toes.bvh";
    if (!fs::exists(source))
        GTEST_SKIP() << source << " is not installed (assimp-testmodels)";
    // Imported from a copy in the scratch project, because the clips are written beside the
    // source, in a folder named after it: Boxing_Toes.bvh gives Boxing_Toes/Motion.animation.
    fs::copy_file(source, fs::path(assets) / "Boxing_Toes.bvh");
    GX::importAnimations(assets, "Boxing_Toes.bvh");
    GX::AnimationClip* clip = GX::AnimationClip::load(assets, "Boxing_Toes/Motion.animation");
    ASSERT_NE(clip, nullptr);
    panel->openClip(clip);
    frame();
    EXPECT_EQ(panel->title, "Motion.animation");
    ASSERT_EQ(clip->nodes.size(), 21u) << "one node per animation channel";
    EXPECT_NE(text.find("0. Hips"), std::string::npos) << text;
    EXPECT_NE(text.find("Motion.animation"), std::string::npos);
}

TEST_F(AnimationEditorTest, NodesAddRemoveRenameAndSelectAsSteps)
{
    GX::AnimationClip* clip = makeClip("Clips/Walk.animation", 3);
    const ImVec2 add = toolbarItem("Add node");
    // Counted after toolbarItem, so that whatever its probe frames do cannot enter the difference.
    const std::size_t before = steps();
    click(add);
    ASSERT_EQ(clip->nodes.size(), 4u);
    // The new name takes the node count before the click, which is also the new node's index:
    // three nodes give "Node 3".
    EXPECT_EQ(clip->nodes[3]->name, "Node 3");
    EXPECT_EQ(clip->nodes[3]->nameHash, GX::Hash::fnv1a("Node 3"));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(GX::Undo::records.back()->name, "Add animation clip node");

    // Selecting is an undo step of its own, which is why two undos are needed below to get back to
    // three nodes.
    click(nodeRow(3));
    EXPECT_EQ(panel->selectedNode, clip->nodes[3]);
    undo();  // the selection
    undo();  // the added node
    EXPECT_EQ(clip->nodes.size(), 3u);
    EXPECT_EQ(panel->selectedNode, nullptr);
    // Replays just the first of the two undone steps, the adding of the node.
    redo();
    ASSERT_EQ(clip->nodes.size(), 4u);
    EXPECT_EQ(clip->nodes[3]->name, "Node 3");

    // "Delete" from the row's menu: the same node comes back with its keys at its index.
    GX::AnimationClipNode* second = clip->nodes[1];
    // Selected first, so that the removal also has a selection to clear. The pointer kept in
    // second shows later that undo puts back the very same object and not a copy.
    click(nodeRow(1));
    ASSERT_EQ(panel->selectedNode, second);
    click(nodeRow(1), 1);
    const float pitch = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
    const ImVec2 menu = nodeRow(1);
    // The popup opens at the pointer. 8 pixels pass its padding and one and a half rows reach the
    // middle of the second item; with a pitch of 17 that is 33.5 pixels below the right click.
    click(ImVec2(menu.x + 10.0f, menu.y + 8.0f + pitch * 1.5f));  // the popup's second item, "Delete"
    ASSERT_EQ(clip->nodes.size(), 3u);
    EXPECT_EQ(panel->selectedNode, nullptr);
    EXPECT_EQ(childWindow("anim_editor_curves_position"), nullptr) << "no key area without a node";
    EXPECT_EQ(GX::Undo::records.back()->name, "Remove animation clip node");
    undo();
    ASSERT_EQ(clip->nodes.size(), 4u);
    EXPECT_EQ(clip->nodes[1], second);
    EXPECT_EQ(second->positionKeys.size(), 2u);

    // A click on the selected node: no step, the key selection cleared.
    click(nodeRow(0));
    // Set by hand so that there is a key selection to lose; -1 stands for no key.
    panel->selectedKey[0] = 0;
    const std::size_t now = steps();
    click(nodeRow(0));
    EXPECT_EQ(steps(), now);
    EXPECT_EQ(panel->selectedKey[0], -1);

    // Rename: a double click, the new text, Enter and Escape in one frame apply it.
    ui->advanceTime(1.0f, draw());
    ui->doubleClick(nodeRow(2), draw());
    ASSERT_EQ(panel->renameIndex, 2);
    // Gives the rename box a frame to appear and take the keyboard before Ctrl+A is sent.
    frame();
    ui->holdCtrl(true);
    ui->keyDown(SDL_SCANCODE_A);
    frame();
    ui->keyUp(SDL_SCANCODE_A);
    ui->holdCtrl(false);
    ui->type("Spine", draw());
    // Both keys go down before the next frame, so the panel sees Enter and Escape together and
    // accepting has to win over cancelling.
    ui->keyDown(SDL_SCANCODE_RETURN);
    ui->keyDown(SDL_SCANCODE_ESCAPE);
    frame();
    ui->keyUp(SDL_SCANCODE_RETURN);
    ui->keyUp(SDL_SCANCODE_ESCAPE);
    frame();
    EXPECT_EQ(clip->nodes[2]->name, "Spine");
    EXPECT_EQ(clip->nodes[2]->nameHash, GX::Hash::fnv1a("Spine"));
    EXPECT_EQ(panel->renameIndex, -1);
    EXPECT_EQ(GX::Undo::records.back()->name, "Change animation clip node name");
    undo();
    EXPECT_EQ(clip->nodes[2]->name, "Bone 2");
    redo();
    EXPECT_EQ(clip->nodes[2]->name, "Spine");
}

// The step's old value is no node at all, so undo has to put null back and must not treat it as
// nothing to restore.
TEST_F(AnimationEditorTest, UndoingASelectionFromNoneSelectsNone)
{
    GX::AnimationClip* clip = makeClip("Clips/Walk.animation", 2);
    click(nodeRow(1));
    ASSERT_EQ(panel->selectedNode, clip->nodes[1]);
    EXPECT_EQ(GX::Undo::records.back()->name, "Select animation clip node");
    undo();
    EXPECT_EQ(panel->selectedNode, nullptr);
    redo();
    EXPECT_EQ(panel->selectedNode, clip->nodes[1]);
}

TEST_F(AnimationEditorTest, LengthAndRate)
{
    GX::AnimationClip* clip = makeClip("Clips/Walk.animation", 1);
    // Lies beyond the length of 0 typed below, so the pull back to frame 0 can be seen.
    panel->currentFrame = 12;
    // ImGui does not show what follows "##", yet hashes it into the id, so boxes without a visible
    // label can be found as well.
    const ImVec2 frames = toolbarItem("##anim_editor_frame_count");
    const ImVec2 rate = toolbarItem("##anim_editor_frames_per_second");
    const std::size_t before = steps();
    typeInto(frames, "-5");
    EXPECT_EQ(clip->duration, 24.0f) << "a negative length is ignored";
    EXPECT_EQ(steps(), before);
    // 0 is the lowest length taken, unlike the frame rate below, where 0 is refused. With no
    // frames left the current frame falls from 12 to 0.
    typeInto(frames, "0");
    EXPECT_EQ(clip->duration, 0.0f);
    EXPECT_EQ(panel->currentFrame, 0);
    EXPECT_EQ(GX::Undo::records.back()->name, "Change animation clip duration");
    undo();
    EXPECT_EQ(clip->duration, 24.0f);

    typeInto(rate, "0");
    EXPECT_EQ(clip->framesPerSecond, 24.0f) << "0 frames per second is ignored";
    typeInto(rate, "30");
    EXPECT_EQ(clip->framesPerSecond, 30.0f);
    EXPECT_EQ(GX::Undo::records.back()->name, "Change animation clip FPS");
    undo();
    EXPECT_EQ(clip->framesPerSecond, 24.0f);
    redo();
    EXPECT_EQ(clip->framesPerSecond, 30.0f);
}

TEST_F(AnimationEditorTest, KeysOnTheTimeline)
{
    GX::AnimationClip* clip = makeClip("Clips/Walk.animation", 2);
    // The key areas exist only while a node is selected, so the track helpers below depend on this
    // click.
    click(nodeRow(0));
    GX::AnimationClipNode* node = clip->nodes[0];
    // The canvas shows the larger of what fits and the clip's length.
    ImGuiWindow* ruler = childWindow("anim_editor_timeline_canvas");
    ASSERT_NE(ruler, nullptr);
    // One frame takes 8 pixels of the canvas. The clicks below go to frame 30, past the clip's 24,
    // and would miss if the canvas ended with the clip.
    const int shown = int(ruler->Size.x / 8.0f);
    EXPECT_GT(shown, 24) << "wide enough for more frames than the clip's 24";

    // A position key at frame 30: appended, the length grows to 31.
    click(rulerFrame(30));
    EXPECT_EQ(panel->currentFrame, 30);
    std::size_t before = steps();
    click(addButton(Track::PositionTrack));
    ASSERT_EQ(node->positionKeys.size(), 3u);
    EXPECT_EQ(node->positionKeys[2].time, 30.0);
    // Frames count from 0, so a clip with a key at frame 30 has to be 31 frames long.
    EXPECT_EQ(clip->duration, 31.0f);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(GX::Undo::records.back()->name, "Add animation clip position key");
    click(addButton(Track::PositionTrack));
    EXPECT_EQ(node->positionKeys.size(), 3u) << "a frame that has a key takes no second";
    EXPECT_EQ(steps(), before + 1);

    // Drag the key at 5 onto 30 (occupied): it stays; onto 12: it moves, one step; release where it started: none.
    before = steps();
    ui->advanceTime(1.0f, draw());
    // The pointer travels in 8 moves, so it crosses free frames on its way to the occupied one.
    ui->drag(trackFrame(Track::PositionTrack, 5), trackFrame(Track::PositionTrack, 30), 8, draw());
    EXPECT_NE(node->positionKeys[1].time, 30.0) << "never onto an occupied frame";
    // The place where the key came to rest is read back and not assumed, because the next drag has
    // to start exactly on it.
    const double afterFirst = node->positionKeys[1].time;
    ui->advanceTime(1.0f, draw());
    ui->drag(trackFrame(Track::PositionTrack, int(afterFirst)), trackFrame(Track::PositionTrack, 12), 8, draw());
    EXPECT_EQ(node->positionKeys[1].time, 12.0);
    ui->advanceTime(1.0f, draw());
    // A move of one pixel, from 97 to 98, stays between 96 and 104, the span of frame 12.
    ui->drag(trackFrame(Track::PositionTrack, 12), ImVec2(trackFrame(Track::PositionTrack, 12).x + 1.0f, trackFrame(Track::PositionTrack, 12).y), 2, draw());
    EXPECT_EQ(node->positionKeys[1].time, 12.0);
    // A lower bound, not an exact count: the first drag may have left the key on a free frame and
    // recorded a step of its own.
    ASSERT_GE(steps(), before + 1);
    EXPECT_EQ(GX::Undo::records.back()->name, "Change animation clip key time");
    const std::size_t drags = steps();

    // Undo and redo move the key while another clip is shown.
    makeClip("Clips/Run.animation", 1);
    // The step has to reach the node it recorded and not the clip on show, which is now Run.
    undo();
    EXPECT_EQ(node->positionKeys[1].time, afterFirst);
    redo();
    EXPECT_EQ(node->positionKeys[1].time, 12.0);
    // Undo and redo move through the records without adding or dropping any, and opening the other
    // clip recorded none either.
    EXPECT_EQ(steps(), drags);
    panel->openClip(clip);
    frame();
    click(nodeRow(0));

    // A click on an empty frame deselects; a click on a key selects it and loads its value.
    click(trackFrame(Track::PositionTrack, 12));
    // An index into positionKeys, not a frame number: the key at frame 12 is the second one.
    EXPECT_EQ(panel->selectedKey[Track::PositionTrack], 1);
    // Still the value that makeClip gave the key at frame 5, so the drags changed its time alone.
    EXPECT_EQ(panel->editBuffer[Track::PositionTrack], glm::vec3(0, 1, 0));
    click(trackFrame(Track::PositionTrack, 20));
    EXPECT_EQ(panel->selectedKey[Track::PositionTrack], -1);
}

TEST_F(AnimationEditorTest, DeleteTypeAndPasteKeyValues)
{
    GX::AnimationClip* clip = makeClip("Clips/Walk.animation", 1);
    GX::AnimationClipNode* node = clip->nodes[0];
    // Index 1 at frame 3: the two numbers differ, so code that mixed up index and frame would
    // show.
    node->rotationKeys.push_back({3.0, glm::angleAxis(0.5f, glm::vec3(0, 1, 0))});
    click(nodeRow(0));

    // Delete with the rotation key at 3 selected removes it in one step; undo puts it back at its index.
    click(trackFrame(Track::RotationTrack, 3));
    ASSERT_EQ(panel->selectedKey[Track::RotationTrack], 1);
    const std::size_t before = steps();
    ui->pressKey(SDL_SCANCODE_DELETE, draw());
    ASSERT_EQ(node->rotationKeys.size(), 1u);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(GX::Undo::records.back()->name, "Delete animation clip rotation key");
    undo();
    ASSERT_EQ(node->rotationKeys.size(), 2u);
    EXPECT_EQ(node->rotationKeys[1].time, 3.0);
    EXPECT_EQ(panel->selectedKey[Track::RotationTrack], -1) << "the step let go of the track's key";
    redo();
    EXPECT_EQ(node->rotationKeys.size(), 1u);
    // Leaves both rotation keys in place for the steps that follow.
    undo();

    // 90 typed into the first angle of the rotation key at 0.
    click(trackFrame(Track::RotationTrack, 0));
    ASSERT_EQ(panel->selectedKey[Track::RotationTrack], 0);
    // ImGui keeps its window objects between frames, so these pointers can be used again after
    // more clicks.
    ImGuiWindow* editor = childWindow("anim_editor_keyframe_editor");
    const ImGuiWindow* scale = childWindow("anim_editor_curves_scale");
    // The value row lies 12 pixels below the scale track, the lowest of the three. The same row
    // serves whichever track has the selected key, so its height is used again for the paste
    // button.
    const ImVec2 firstAngle(editor->Pos.x + 30.0f, scale->Pos.y + scale->Size.y + 12.0f);
    const glm::quat old = node->rotationKeys[0].value;
    typeInto(firstAngle, "90");
    const glm::vec3 angles = panel->editBuffer[Track::RotationTrack];
    EXPECT_EQ(angles.x, 90.0f);
    // The buffer holds the angles as x, y, z, but they are passed as z, y, x. Exact equality can
    // be asked for because both sides come from the same function on the same numbers.
    const glm::quat expected = GX::eulerToQuaternion(angles.z, angles.y, angles.x);
    EXPECT_EQ(node->rotationKeys[0].value, expected);
    EXPECT_EQ(GX::Undo::records.back()->name, "Change animation clip key value");
    undo();
    EXPECT_EQ(node->rotationKeys[0].value, old);
    redo();
    EXPECT_EQ(node->rotationKeys[0].value, expected);

    // Paste: nothing copied does nothing; a copied position pastes into the selected position key.
    click(trackFrame(Track::PositionTrack, 5));
    ASSERT_EQ(panel->selectedKey[Track::PositionTrack], 1);
    // Measured from the editor's content edge, which is its position plus its padding.
    const ImVec2 pasteButton(editor->Pos.x + editor->WindowPadding.x + 153.0f + 10.0f, firstAngle.y);
    const std::size_t beforePaste = steps();
    click(pasteButton);
    EXPECT_EQ(steps(), beforePaste) << "nothing copied";
    // Just the position is filled in, which is the part that a position key takes.
    GX::ObjectEditor::transformClipboard.localPosition = glm::vec3(4, 5, 6);  // the object inspector's copy
    click(pasteButton);
    EXPECT_EQ(node->positionKeys[1].value, glm::vec3(4, 5, 6));
    EXPECT_EQ(panel->editBuffer[Track::PositionTrack], glm::vec3(4, 5, 6));
    EXPECT_EQ(steps(), beforePaste + 1);
    undo();
    EXPECT_EQ(node->positionKeys[1].value, glm::vec3(0, 1, 0));
    // Without this the row would go on showing 4, 5, 6 above a key that holds 0, 1, 0 again.
    EXPECT_EQ(panel->editBuffer[Track::PositionTrack], glm::vec3(0, 1, 0)) << "the buffer follows the undo";
}

TEST_F(AnimationEditorTest, SaveWritesTheClipAndAFailedSaveShowsNoToast)
{
    GX::Toast::init();
    GX::AnimationClip* clip = makeClip("Clips/Walk.animation", 2);
    const ImVec2 add = toolbarItem("Add node");
    click(add);
    // Written straight into the node, without an undo step: saving has to take what the clip holds
    // in memory.
    clip->nodes[0]->positionKeys[1].value = glm::vec3(7, 8, 9);
    const std::size_t toasts = GX::Toast::records().size();
    click(toolbarItem("Save"));
    ASSERT_EQ(GX::Toast::records().size(), toasts + 1);
    EXPECT_EQ(GX::Toast::records().back().text, "Animation \"Walk.animation\" saved");
    EXPECT_EQ(GX::Toast::records().back().icon, GX::Toast::iconSave);

    GX::AnimationClip* read = GX::AnimationClip::create(assets, "Clips/WalkCopy.animation");
    delete read;
    // The clip is dropped and unloaded so that the load below reads the file and does not hand
    // back the instance in memory. The pointer in clip must not be used from here on.
    panel->dropClip();
    GX::AnimationClip::unloadAll();
    GX::AnimationClip* reopened = GX::AnimationClip::load(assets, "Clips/Walk.animation");
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(reopened->nodes.size(), 3u);
    EXPECT_EQ(reopened->nodes[2]->name, "Node 2");
    EXPECT_EQ(reopened->nodes[0]->positionKeys[1].value, glm::vec3(7, 8, 9));
    EXPECT_EQ(reopened->nodes[1]->positionKeys[1].value, glm::vec3(1, 1, 0)) << "untouched keys equal";

    // A folder that cannot be written: the error is logged, no toast.
    panel->openClip(reopened);
    frame();
    // Read and execute without write: the folder can be entered and listed, but takes no new
    // files.
    fs::permissions(fs::path(assets) / "Clips", fs::perms::owner_read | fs::perms::owner_exec);
    // Permission bits do not bind the superuser, so a trial file tells whether the folder really
    // refuses writes. The lambda's scope closes the file before it is removed.
    const bool rootWrites = [&] {
        std::ofstream probe(fs::path(assets) / "Clips" / "probe");
        return bool(probe);
    }();
    if (rootWrites)
    {
        fs::permissions(fs::path(assets) / "Clips", fs::perms::owner_all);
        fs::remove(fs::path(assets) / "Clips" / "probe");
        // As root a read-only folder is writable: make the clip's path a folder instead.
        fs::rename(fs::path(assets) / "Clips" / "Walk.animation", fs::path(assets) / "Clips" / "Walk.bak");
        // The inner folder keeps Walk.animation from being empty, so it can be neither opened as a
        // file nor replaced by renaming a file over it.
        fs::create_directories(fs::path(assets) / "Clips" / "Walk.animation" / "inside");
    }
    // Emptied so that a message with the clip's name can come only from the save below.
    log.clear();
    const std::size_t before = GX::Toast::records().size();
    click(toolbarItem("Save"));
    EXPECT_EQ(GX::Toast::records().size(), before) << "no \"saved\" toast";
    EXPECT_TRUE(loggedContaining("Walk.animation")) << "the error is logged";
    EXPECT_EQ(reopened->nodes.size(), 3u) << "the clip in memory unchanged";
    // Removing files needs write permission on their folder, so it is given back before the
    // scratch project is taken down.
    fs::permissions(fs::path(assets) / "Clips", fs::perms::owner_all);
}

// The asset browser's double click on a clip shows it in the panel, made visible.
TEST_F(AnimationEditorTest, TheAssetBrowserOpensAClipInThePanel)
{
    GX::AnimationClip* clip = makeClip("Clips/Walk.animation", 2);
    // makeClip has already opened the clip and the panel may be visible. Both are undone here, or
    // the checks at the end would pass without the double click.
    panel->dropClip();
    window->animationEditorVisible = false;
    // The clip was written behind the browser's back, so the tree has no node for it until the
    // files are read again.
    window->assetsPanel->reloadFiles();
    GX::TreeNode* node = GX::TreeView::findNodeByPath("Clips/Walk.animation", window->assetsPanel->treeView->root);
    ASSERT_NE(node, nullptr);
    window->assetsPanel->onNodeDoubleClick(node);
    // The same object, not an equal one: a clip that is loaded already is reused.
    EXPECT_EQ(panel->clip, clip);
    EXPECT_EQ(panel->title, "Walk.animation");
    EXPECT_TRUE(window->animationEditorVisible);
}
