/*
 * Draws the animation editor with ImGui and turns mouse and keyboard input into edits of the open
 * clip. A call of update draws the toolbar, the node list and then the ruler, tracks and value row
 * of the selected node, which share clip, selectedNode, currentFrame, scroll and the key indexes
 * per track. Edits go to the clip at once, paired with a step from AnimationEditorSteps that is
 * recorded first where it needs the old value. The order in update matters: the list may remove
 * the selected node before the key editor uses it, and drag state is cleared after the tracks have
 * seen the release.
 */
#include "Windows/AnimationEditorWindow.h"

#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <gfx/imgui_impl_gfx.h>

#include "Assets/AnimationClip.h"
#include "Assets/Texture.h"
#include "Core/Debug.h"
#include "Core/IO.h"
#include "Core/InputManager.h"
#include "Math/Mathf.h"
#include "Shell/MainWindow.h"
#include "Shell/Toast.h"
#include "UI/ImGuiWidgets.h"
#include "Windows/AnimationEditorSteps.h"

namespace GX
{
    // The window that the undo steps act on, or null while there is none.
    AnimationEditorWindow* AnimationEditorWindow::instance = nullptr;
    // Supplies the transform for pasteValue; while it is empty, pasting does nothing.
    std::function<AnimationEditorWindow::CopiedTransform()> AnimationEditorWindow::copiedTransform;

    namespace
    {
        namespace Steps = AnimationEditorSteps;
        using Track = AnimationEditorWindow::Track;

        const ImU32 markerColour = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 1.0f, 1.0f, 0.85f));
        const ImU32 selectedMarkerColour = ImGui::ColorConvertFloat4ToU32(ImVec4(0.2f, 0.5f, 1.0f, 0.85f));
        const ImU32 longTickColour = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 1.0f, 1.0f, 0.5f));
        const ImU32 shortTickColour = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 1.0f, 1.0f, 0.25f));
        const ImU32 numberColour = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 1.0f, 1.0f, 0.5f));
        const ImVec4 playHeadColour(1.0f, 0.1f, 0.1f, 1.0f);

        constexpr int enterKey = SDL_SCANCODE_RETURN;
        constexpr int escapeKey = SDL_SCANCODE_ESCAPE;
        constexpr int deleteKey = SDL_SCANCODE_DELETE;

        // This table and the ones below are indexed by Track, so their order must stay position,
        // rotation, scale.
        const char* const trackNames[] = {"Position", "Rotation", "Scale"};
        const char* const addButtonIds[] = {"##anim_editor_transform_1_btn_add", "##anim_editor_transform_2_btn_add",
                                            "##anim_editor_transform_3_btn_add"};
        // ImGui tells the rows apart by these strings, so they must differ between the tracks, or
        // the rows would share one column state.
        const char* const trackRowIds[] = {"anim_editor_transform_1", "anim_editor_transform_2",
                                           "anim_editor_transform_3"};
        const char* const curveIds[] = {"anim_editor_curves_position", "anim_editor_curves_rotation",
                                        "anim_editor_curves_scale"};
        const char* const addTips[] = {"Add position key", "Add rotation key", "Add scale key"};

        bool pressed(int scanCode)
        {
            // Uses find because operator[] on a map would add an entry for a code not seen before.
            // A missing code counts as not pressed.
            auto found = InputManager::keysDown.find(scanCode);
            return found != InputManager::keysDown.end() && found->second;
        }

        // Three borderless, fixed columns; column 2 starts `first` + `second` right of column 0.
        void beginRow(const char* id, float first, float second)
        {
            // The caller must close the row with ImGui::EndColumns. Rows line up in column 2 when
            // their two widths have the same sum: 153 + 27 and 126 + 54 both give 180, the width
            // that drawKeyEditor subtracts.
            ImGui::BeginColumns(id, 3, ImGuiOldColumnFlags_NoBorder | ImGuiOldColumnFlags_NoResize);
            ImGui::SetColumnOffset(1, ImGui::GetColumnOffset(0) + first);
            // Column 1 has to be placed first, because its offset is read back here.
            ImGui::SetColumnOffset(2, ImGui::GetColumnOffset(1) + second);
        }

        // An icon button, or a small text button while the icon is missing.
        bool iconButton(Texture* icon, const ImVec2& size, const char* fallback)
        {
            if (!icon)
                return ImGui::Button(fallback);
            // The texture coordinates run from (0, 1) to (1, 0), which flips the image vertically.
            // A frame padding of -1 means the padding of the current style.
            return ImGui::ImageButton(ImGui_ImplGfx_TextureId(icon->handle), size, ImVec2(0.0f, 1.0f),
                                      ImVec2(1.0f, 0.0f), -1, ImVec4(0, 0, 0, 0), ImVec4(1, 1, 1, 1));
        }

        bool toolbarButton(Texture* icon, const char* label)
        {
            if (!icon)
                return ImGui::Button(label);
            return ImGui::ImageButtonWithText(ImGui_ImplGfx_TextureId(icon->handle), label, ImVec2(12.0f, 12.0f),
                                              ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f));
        }

        // The first key of the list at exactly that time, -1 when none is.
        template <typename Keys>
        int keyAt(const Keys& keys, double time)
        {
            for (std::size_t i = 0; i < keys.size(); ++i)
            {
                if (keys[i].time == time)
                    return int(i);
            }
            return -1;
        }

        int nodeIndex(const AnimationClip* clip, const AnimationClipNode* node)
        {
            // A node that is not in the clip gives -1, which the undo steps read as no node.
            const auto found = std::find(clip->nodes.begin(), clip->nodes.end(), node);
            return found == clip->nodes.end() ? -1 : int(found - clip->nodes.begin());
        }

        // Rotation keys have another type and cannot be reached here: asking for RotationTrack
        // would return the position keys.
        std::vector<TimeVector3>& vectorKeys(AnimationClipNode* node, Track track)
        {
            return track == AnimationEditorWindow::ScaleTrack ? node->scaleKeys : node->positionKeys;
        }

        // The times of a track's keys, in list order.
        std::vector<double> keyTimes(AnimationClipNode* node, Track track)
        {
            // Lets callers search a track without caring about its key type. Index i here is index
            // i in the key list, but the copy does not follow later changes.
            std::vector<double> times;
            if (track == AnimationEditorWindow::RotationTrack)
                for (const TimeQuaternion& k : node->rotationKeys)
                    times.push_back(k.time);
            else
                for (const TimeVector3& k : vectorKeys(node, track))
                    times.push_back(k.time);
            return times;
        }

        // There is no range check, so the key must exist. Only the time changes and the list is
        // not sorted again, which keeps key indexes valid during a drag.
        void setKeyTime(AnimationClipNode* node, Track track, int key, double time)
        {
            if (track == AnimationEditorWindow::RotationTrack)
                node->rotationKeys[std::size_t(key)].time = time;
            else
                vectorKeys(node, track)[std::size_t(key)].time = time;
        }
    }

    // The newest window becomes the one that the undo steps look up.
    AnimationEditorWindow::AnimationEditorWindow() { instance = this; }

    AnimationEditorWindow::~AnimationEditorWindow()
    {
        // Another window may have taken over the pointer in the meantime, and its entry must stay.
        if (instance == this)
            instance = nullptr;
    }

    void AnimationEditorWindow::loadIcons()
    {
        // An icon pointer may be null: the button helpers then show a text button instead.
        addIcon = MainWindow::loadEditorIcon("Toolbar/add.png");
        pasteIcon = MainWindow::loadEditorIcon("Other/clipboard.png");
        saveIcon = MainWindow::loadEditorIcon("Toolbar/save.png");
    }

    void AnimationEditorWindow::openClip(AnimationClip* openedClip)
    {
        // A null or unloaded clip leaves the panel as it was, with the earlier clip still open.
        if (!openedClip || !openedClip->loaded)
            return;
        // Must run before the new clip is set, since it clears the clip as well. Without it,
        // selectedNode would still point to a node of the earlier clip.
        dropClip();
        clip = openedClip;
        title = IO::getFileName(openedClip->getName());
    }

    // Afterwards update draws nothing until openClip sets a clip. The node pointer and the rename,
    // delete and key indexes mean nothing without the clip they came from, so they go with it.
    void AnimationEditorWindow::dropClip()
    {
        clip = nullptr;
        selectedNode = nullptr;
        currentFrame = 0;
        rulerDrag = false;
        for (bool& drag : trackDrag)
            drag = false;
        clearKeys();
        renameIndex = -1;
        deleteIndex = -1;
    }

    // Forgets the chosen keys in all tracks, with -1 meaning none. The undo steps call it too when
    // they replace or remove the selected node.
    void AnimationEditorWindow::clearKeys()
    {
        for (int t = 0; t < TrackCount; ++t)
        {
            draggedKey[t] = -1;
            selectedKey[t] = -1;
        }
    }

    // A stored index can be out of date once the list has become shorter, so code that touches a
    // key asks here instead of trusting selectedKey. With 4 keys, a stored 3 is returned and a
    // stored 4 gives -1.
    int AnimationEditorWindow::selectedKeyIndex(Track track) const
    {
        const int key = selectedKey[track];
        if (!selectedNode || key < 0)
            return -1;
        const std::size_t count = track == RotationTrack ? selectedNode->rotationKeys.size()
                                                         : vectorKeys(selectedNode, track).size();
        return std::size_t(key) < count ? key : -1;
    }

    void AnimationEditorWindow::update()
    {
        if (!clip)
            return;
        drawToolbar();

        const float width = ImGui::GetContentRegionAvail().x;
        // The widths are worked out again only when the panel's width changes, so a splitter
        // position chosen by the user is otherwise kept. At 1200 pixels, a list without a width
        // yet gets 200 and the key editor 1200 - 200 - 23 = 977.
        if (width != lastPanelWidth)
        {
            lastPanelWidth = width;
            if (nodeListWidth == 0.0f)
                nodeListWidth = width / 6.0f;
            keyEditorWidth = width - nodeListWidth - 23.0f;
        }
        // The lower limit is applied last and wins in a narrow panel: at 150 pixels the upper
        // limit is 50, yet the list stays 100 wide.
        nodeListWidth = std::max(std::min(nodeListWidth, width - 100.0f), 100.0f);
        ImGui::Splitter(true, 4.0f, &nodeListWidth, &keyEditorWidth, 100.0f, 100.0f, -1.0f);

        ImGui::BeginChild("anim_editor_nodes_list", ImVec2(nodeListWidth, 0.0f), true);
        drawNodeList();
        ImGui::EndChild();
        ImGui::SameLine();
        ImGui::BeginChild("anim_editor_keyframe_editor", ImVec2(keyEditorWidth, 0.0f), true);
        // Tested after drawNodeList, which can change or delete the selected node within this same
        // call. EndChild stays outside the test, as ImGui needs it for every BeginChild.
        if (clip && selectedNode)
            drawKeyEditor();
        ImGui::EndChild();

        // Must stay below drawKeyEditor: in the frame of the release, drawTrack still needs
        // draggedKey and dragStartFrame to record the move as an undo step.
        if (ImGui::IsMouseReleased(ImGuiMouseButton_Left))
        {
            dragStartFrame = -1;
            rulerDrag = false;
            for (int t = 0; t < TrackCount; ++t)
            {
                trackDrag[t] = false;
                draggedKey[t] = -1;
            }
        }
    }

    void AnimationEditorWindow::saveClip()
    {
        // Location and name are joined as they are, without adding a separator.
        const std::string path = clip->getLocation() + clip->getName();
        try
        {
            clip->save(path);
        }
        catch (const std::exception& e)
        {
            // A failed save is logged and ends here, so the message below appears only after save
            // has returned normally.
            Debug::logError(Debug::savingError(path, "animation") + e.what());
            return;
        }
        Toast::showMessage("Animation \"" + title + "\" saved", Toast::iconSave);
    }

    void AnimationEditorWindow::drawToolbar()
    {
        if (toolbarButton(saveIcon, "Save"))
            saveClip();
        ImGui::SameLine();
        ImGui::TextUnformatted(title.c_str());
        ImGui::Dummy(ImVec2(10.0f, 5.0f));
        ImGui::Separator();
        ImGui::Dummy(ImVec2(10.0f, 5.0f));
        if (toolbarButton(addIcon, "Add node"))
            addNode();

        // The boxes show the clip's values unless they are being typed into.
        int& frames = framesEdit;
        int& rate = rateEdit;
        ImGui::SameLine();
        ImGui::TextUnformatted("Frames count");
        ImGui::SameLine();
        // Text being typed must not be overwritten. Once the box is inactive, a refused entry such
        // as -5 gives way to the clip's value when the toolbar is drawn again.
        if (ImGui::GetActiveID() != ImGui::GetID("##anim_editor_frame_count"))
            frames = int(clip->duration);
        ImGui::SetNextItemWidth(60.0f);
        ImGui::InputScalar("##anim_editor_frame_count", ImGuiDataType_S32, &frames, nullptr, nullptr, "%d");
        // True only when the box is left after a change, so typing 1, 2, 0 makes one undo step for
        // 120 rather than three.
        if (ImGui::IsItemDeactivatedAfterEdit() && frames >= 0)
        {
            // Recorded first, while the clip still holds the old duration.
            Steps::changeDuration(clip, int(clip->duration), frames);
            clip->duration = float(frames);
            // Keeps the play head from lying past the new count: when the clip is cut to 30
            // frames, a play head at 45 moves to 30.
            if (currentFrame > frames)
                currentFrame = frames;
        }
        ImGui::SameLine();
        ImGui::TextUnformatted("Frames per second");
        ImGui::SameLine();
        if (ImGui::GetActiveID() != ImGui::GetID("##anim_editor_frames_per_second"))
            rate = int(clip->framesPerSecond);
        ImGui::SetNextItemWidth(60.0f);
        ImGui::InputScalar("##anim_editor_frames_per_second", ImGuiDataType_S32, &rate, nullptr, nullptr, "%d");
        // A rate of 0 is refused, whereas the box above accepts a frame count of 0.
        if (ImGui::IsItemDeactivatedAfterEdit() && rate > 0)
        {
            Steps::changeFramesPerSecond(clip, int(clip->framesPerSecond), rate);
            clip->framesPerSecond = float(rate);
        }
        ImGui::Dummy(ImVec2(10.0f, 5.0f));
    }

    void AnimationEditorWindow::addNode()
    {
        // The step only describes the addition; appendNode makes it. Redo calls the same
        // appendNode, so both give the same kind of node.
        Steps::addNode(clip);
        Steps::appendNode(clip);
    }

    void AnimationEditorWindow::drawNodeList()
    {
        // Taken before the loop, because a click inside it changes selectedNode while the undo
        // step needs the index that was selected before.
        const int selectedIndex = selectedNode ? nodeIndex(clip, selectedNode) : -1;
        for (int i = 0; i < int(clip->nodes.size()); ++i)
        {
            AnimationClipNode* node = clip->nodes[std::size_t(i)];
            // Gives the row its own id scope, which both branches below share and PopID closes at
            // the end of the row.
            ImGui::PushID(i);
            if (i == renameIndex)
            {
                ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
                ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(3.0f, 1.0f));
                ImGui::Text("%d.", i);
                ImGui::SameLine();
                ImGui::SetNextItemWidth(-1.0f);
                // Moves the keyboard to the box as soon as no other widget is active, so the user
                // can type right after choosing to rename.
                if (ImGui::GetActiveID() == 0 && ImGui::IsWindowFocused())
                    ImGui::SetKeyboardFocusHere();
                ImGui::InputText("##anim_editor_nodes_list_rename_node", &renameText);
                // Leaving the box after an edit, clicking elsewhere and pressing Enter all confirm
                // the name.
                const bool apply = ImGui::IsItemDeactivatedAfterEdit() ||
                                   (!ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) ||
                                   pressed(enterKey);
                ImGui::PopStyleVar(2);
                if (apply)
                {
                    // Reads node->name as the old name, so it has to come before setNodeName.
                    Steps::renameNode(clip, i, node->name, renameText);
                    Steps::setNodeName(node, renameText);
                    renameIndex = -1;
                }
                if (pressed(escapeKey))
                    renameIndex = -1;
            }
            else
            {
                const std::string label = std::to_string(i) + ". " + node->name;
                if (ImGui::Selectable(label.c_str(), node == selectedNode))
                {
                    // A click on the node that is already selected records no step, but still
                    // clears the key selection below.
                    if (i != selectedIndex)
                        Steps::selectNode(clip, selectedIndex, i);
                    selectedNode = node;
                    clearKeys();
                }
                if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
                {
                    renameIndex = i;
                    renameText = node->name;
                }
            }
            const std::string popup = "##anim_editor_nodes_list_popup_" + std::to_string(i);
            if (ImGui::BeginPopupContextItem(popup.c_str(), ImGuiPopupFlags_MouseButtonRight))
            {
                if (ImGui::MenuItem("Rename"))
                {
                    renameIndex = i;
                    renameText = node->name;
                }
                // Only notes the row. Erasing here would shift the list under the running loop, so
                // the removal waits until the loop is done.
                if (ImGui::MenuItem("Delete"))
                    deleteIndex = i;
                ImGui::EndPopup();
            }
            ImGui::PopID();
        }

        if (deleteIndex >= 0 && deleteIndex < int(clip->nodes.size()))
        {
            AnimationClipNode* node = clip->nodes[std::size_t(deleteIndex)];
            // The panel lets go of the node first, because the undo step becomes its owner and may
            // delete it later.
            if (node == selectedNode)
            {
                selectedNode = nullptr;
                clearKeys();
            }
            // This takes only the pointer out of the list; the object lives on in the undo step.
            // The step expects the node to have left the clip already, hence this order.
            clip->nodes.erase(clip->nodes.begin() + deleteIndex);
            Steps::removeNode(clip, deleteIndex, node);
            if (renameIndex == deleteIndex)
                renameIndex = -1;
        }
        // Cleared on each pass, so that one choice of Delete acts once.
        deleteIndex = -1;
    }

    // Copies the selected key's value into the numbers that drawValueRow edits. Without a valid
    // selection the buffer keeps its old content, which is not shown then.
    void AnimationEditorWindow::loadEditBuffer(Track track)
    {
        const int key = selectedKeyIndex(track);
        if (key < 0)
            return;
        // The boxes hold Euler angles for a rotation; drawValueRow turns them back into a
        // quaternion when the edit ends.
        if (track == RotationTrack)
            editBuffer[track] = quaternionToEuler(selectedNode->rotationKeys[std::size_t(key)].value);
        else
            editBuffer[track] = vectorKeys(selectedNode, track)[std::size_t(key)].value;
    }

    void AnimationEditorWindow::deleteSelectedKeys()
    {
        // While a text box takes input, the Delete key belongs to the text and must not remove
        // animation keys.
        if (!pressed(deleteKey) || ImGui::GetIO().WantTextInput)
            return;
        const int node = nodeIndex(clip, selectedNode);
        for (int t = 0; t < TrackCount; ++t)
        {
            const Track track = Track(t);
            const int key = selectedKeyIndex(track);
            if (key >= 0)
            {
                if (track == RotationTrack)
                {
                    const TimeQuaternion k = selectedNode->rotationKeys[std::size_t(key)];
                    // Recorded before the erase and with the full value, since undo has to build
                    // the key again from the step alone.
                    Steps::deleteRotationKey(clip, node, key, int(k.time), k.value);
                    selectedNode->rotationKeys.erase(selectedNode->rotationKeys.begin() + keyAt(selectedNode->rotationKeys, k.time));
                }
                else
                {
                    std::vector<TimeVector3>& keys = vectorKeys(selectedNode, track);
                    const TimeVector3 k = keys[std::size_t(key)];
                    Steps::deleteKey(clip, track, node, key, int(k.time), k.value);
                    const int first = keyAt(keys, k.time);
                    // Because k comes from this list, keyAt finds a match unless the time is NaN,
                    // which equals nothing. The selected index is used in that case.
                    keys.erase(keys.begin() + (first >= 0 ? first : key));
                }
            }
            // Runs for each track, selected or not. If the Delete key is still reported as down on
            // the next pass, no index is left and nothing more is removed.
            selectedKey[t] = -1;
            draggedKey[t] = -1;
        }
    }

    void AnimationEditorWindow::drawKeyEditor()
    {
        // Comes before the drawing, so the rows below already show the shortened lists.
        deleteSelectedKeys();
        // The 180 pixels are the first two columns of a row, 153 + 27; the rest is the visible
        // part of the timeline.
        const float available = ImGui::GetContentRegionAvail().x - 180.0f;
        // The canvas fills the visible width or holds the whole clip, whichever is longer. If
        // frameWidth were 10 and 605 pixels were free, 60 frames would fit, and a clip of 90
        // frames would make the canvas 900 pixels wide.
        const int frames = std::max(int(available / frameWidth), int(clip->duration));
        // At least 1, because ImGui takes a child width of 0 as a request for all the remaining
        // space.
        const float canvasWidth = std::max(float(frames) * frameWidth, 1.0f);

        const float top = ImGui::GetCursorScreenPos().y;
        drawRuler(frames, canvasWidth);
        float columnLeft = 0.0f;
        for (int t = 0; t < TrackCount; ++t)
        {
            beginRow(trackRowIds[t], 153.0f, 27.000002f);
            // The screen position of column 2, the same for all three rows. It has to be read
            // while the columns are open.
            columnLeft = ImGui::GetWindowPos().x + ImGui::GetColumnOffset(2);
            drawTrack(Track(t), frames, canvasWidth);
            ImGui::EndColumns();
        }
        const float bottom = ImGui::GetItemRectMax().y;

        // The play head over the tracks' third column.
        ImDrawList* draw = ImGui::GetWindowDrawList();
        // The ruler's ticks and the track markers use the same rule, frame times frameWidth moved
        // left by scroll, so all three line up.
        const float x = columnLeft - scroll + frameWidth * float(currentFrame);
        // After scrolling, the line can lie left of the column or right of the panel; the clip
        // rectangle hides it there.
        draw->PushClipRect(ImVec2(columnLeft, top), ImVec2(columnLeft + available, bottom), true);
        draw->AddLine(ImVec2(x, top), ImVec2(x, bottom), ImGui::ColorConvertFloat4ToU32(playHeadColour), 2.0f);
        draw->PopClipRect();

        drawValueRow(columnLeft);
        ImGui::Dummy(ImVec2(10.0f, 16.0f));
        // Updates scroll after the rows have been drawn with the old value, so a move of the bar
        // shows on the next pass.
        drawScrollbar(canvasWidth);
    }

    void AnimationEditorWindow::drawRuler(int frames, float canvasWidth)
    {
        beginRow("anim_editor_timeline", 153.0f, 27.000002f);
        ImGui::NextColumn();
        ImGui::NextColumn();
        const ImVec2 size(canvasWidth, 26.0f);
        if (ImGui::BeginChild("anim_editor_timeline_canvas", size, false))
        {
            // The ruler's child window does not move with scroll; its drawing is shifted instead.
            // So scroll is subtracted when drawing and added when reading the mouse.
            const ImVec2 origin = ImGui::GetWindowPos();
            const ImVec2 end(origin.x + size.x, origin.y + size.y);
            const bool inside = ImGui::IsMouseHoveringRect(origin, end);
            if (focused)
            {
                // Only a press inside the ruler starts a drag, so a press begun elsewhere and
                // pulled across does not move the play head.
                if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && inside)
                    rulerDrag = true;
                // With scroll 200, the mouse 55 pixels into the ruler and a frame width of 10, 255
                // / 10 = 25.5 is cut to frame 25. Outside the ruler the play head waits, and it
                // follows again when the mouse returns with the button still down.
                if (ImGui::IsMouseDown(ImGuiMouseButton_Left) && rulerDrag && inside)
                    currentFrame = std::max(0, int((scroll + ImGui::GetIO().MousePos.x - origin.x) / frameWidth));
            }
            ImDrawList* draw = ImGui::GetWindowDrawList();
            draw->PushClipRect(origin, end, true);
            for (int i = 0; i <= frames; ++i)
            {
                const float x = origin.x - scroll + frameWidth * float(i);
                // Frames count from 0 in the code and from 1 for the user. So i = 1, shown as 2,
                // gets a long tick of 16 pixels, and i = 2 gets a short one of 10.
                const bool even = (i + 1) % 2 == 0;
                draw->AddLine(ImVec2(x, origin.y + (even ? 10.0f : 16.0f)), ImVec2(x, origin.y + 26.0f),
                              even ? longTickColour : shortTickColour, 1.0f);
                // The labels come out as 1, 10, 20, 30 and so on; the tick at i = 9 is the one
                // marked 10.
                if (i == 0 || (i + 1) % 10 == 0)
                {
                    const std::string number = std::to_string(i + 1);
                    draw->AddText(ImVec2(x + 2.0f, origin.y - 2.0f), numberColour, number.c_str());
                }
            }
            draw->PopClipRect();
        }
        ImGui::EndChild();
        ImGui::EndColumns();
    }

    void AnimationEditorWindow::drawTrack(Track track, int frames, float canvasWidth)
    {
        ImGui::TextUnformatted(trackNames[track]);
        ImGui::NextColumn();
        // The add buttons of the three tracks share icon and fallback text, so the pushed id is
        // what tells them apart.
        ImGui::PushID(addButtonIds[track]);
        const bool add = iconButton(addIcon, ImVec2(10.0f, 10.0f), "+");
        ImGui::PopID();
        MainWindow::showItemTooltip(addTips[track]);
        if (add)
            addKey(track);
        ImGui::NextColumn();

        // Here the child window itself is moved left by scroll, unlike the ruler's. Positions
        // inside it therefore need no further scroll term.
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() - scroll);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, ImGui::GetStyle().WindowPadding.y));
        if (ImGui::BeginChild(curveIds[track], ImVec2(canvasWidth, 16.0f), true))
        {
            const ImVec2 origin = ImGui::GetWindowPos();
            const ImVec2 end(origin.x + canvasWidth, origin.y + 16.0f);
            const float mouseX = ImGui::GetIO().MousePos.x;
            // The 4 added pixels let a click slightly left of a marker's centre count for it. With
            // a frame width of 10, the marker of frame 5 sits at 50, and positions from 46 to just
            // below 56 give frame 5.
            const int frame = std::max(0, int((mouseX - origin.x + 4.0f) / frameWidth));
            if (focused)
            {
                // A duration of 0 marks the frame in which the button went down, so a key is
                // picked once per press.
                if (ImGui::GetIO().MouseDownDuration[0] == 0.0f && ImGui::IsMouseHoveringRect(origin, end) &&
                    !trackDrag[track])
                {
                    trackDrag[track] = true;
                    const std::vector<double> times = keyTimes(selectedNode, track);
                    int found = -1;
                    for (std::size_t i = 0; i < times.size() && found < 0; ++i)
                        if (times[i] == double(frame))
                            found = int(i);
                    if (found >= 0)
                    {
                        // The key under the mouse becomes both selected and dragged. Its starting
                        // frame is kept for the undo step made on release.
                        draggedKey[track] = selectedKey[track] = found;
                        loadEditBuffer(track);
                        dragStartFrame = frame;
                    }
                    else
                    {
                        // A press on an empty spot drops the selection, and the -1 below keeps the
                        // release from recording a move.
                        selectedKey[track] = -1;
                        dragStartFrame = -1;
                    }
                    // After a press on a track, no other track has a selected key, which leaves
                    // the value row and pasteValue with one key to work on.
                    for (int other = 0; other < TrackCount; ++other)
                        if (other != track)
                            selectedKey[other] = -1;
                }
                const int dragged = draggedKey[track];
                const std::vector<double> times = keyTimes(selectedNode, track);
                // A key moves only onto a frame that no key of the track occupies, so a drag
                // cannot put two keys on one time. With keys at 5 and 7, pulling the first to the
                // right moves it to 6, leaves it there while the mouse is on 7, and then puts it
                // on 8.
                if (ImGui::IsMouseDown(ImGuiMouseButton_Left) && trackDrag[track] && dragged >= 0 &&
                    std::size_t(dragged) < times.size() &&
                    std::find(times.begin(), times.end(), double(frame)) == times.end())
                    setKeyTime(selectedNode, track, dragged, double(frame));
                // The moves of a drag are not recorded one by one: the release makes a single step
                // from the starting frame to the final one. By then the key is already in its new
                // place, so the step is recorded after the change.
                if (ImGui::IsMouseReleased(ImGuiMouseButton_Left) && dragged >= 0 &&
                    std::size_t(dragged) < times.size() && dragStartFrame != -1)
                {
                    const int now = int(keyTimes(selectedNode, track)[std::size_t(dragged)]);
                    // A plain click moves nothing and so leaves no undo step.
                    if (now != dragStartFrame)
                        Steps::changeKeyTime(clip, track, nodeIndex(clip, selectedNode), dragged, dragStartFrame, now);
                }
            }

            // One marker per frame: the first key of the track in that frame.
            const std::vector<double> times = keyTimes(selectedNode, track);
            // Entry j tells whether frame j already has its marker: keys at 3.0 and 3.5 both fall
            // on frame 3 and give one circle.
            std::vector<char> marked(std::size_t(std::max(frames, 0)), 0);
            // The index is checked against the same list that the times were copied from, so the
            // lookup below stays in range.
            const int selected = selectedKeyIndex(track);
            const int selectedFrame = selected >= 0 ? int(times[std::size_t(selected)]) : -1;
            ImDrawList* draw = ImGui::GetWindowDrawList();
            for (double time : times)
            {
                const int j = int(time);
                // Keys before frame 0 or beyond the canvas are skipped. These two tests must come
                // first, because they guard the access to marked.
                if (j < 0 || j >= frames || marked[std::size_t(j)])
                    continue;
                marked[std::size_t(j)] = 1;
                draw->AddCircleFilled(ImVec2(origin.x + frameWidth * float(j), origin.y + 8.0f), 3.0f,
                                      j == selectedFrame ? selectedMarkerColour : markerColour);
            }
        }
        ImGui::EndChild();
        ImGui::PopStyleVar();
    }

    // Works at the play head, not at the mouse. If the track already has a key at exactly that
    // time, neither key nor step is added, but the duration is still checked and the selection
    // cleared.
    void AnimationEditorWindow::addKey(Track track)
    {
        const int c = currentFrame;
        const std::vector<double> times = keyTimes(selectedNode, track);
        if (std::find(times.begin(), times.end(), double(c)) == times.end())
        {
            // The step assumes an append, so the new key must go to the end of the list: undo
            // removes the last entry.
            Steps::addKey(clip, track, nodeIndex(clip, selectedNode), c);
            if (track == RotationTrack)
                selectedNode->rotationKeys.push_back(TimeQuaternion{double(c), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)});
            else
                vectorKeys(selectedNode, track)
                    .push_back(TimeVector3{double(c), track == ScaleTrack ? glm::vec3(1.0f) : glm::vec3(0.0f)});
        }
        // Frames count from 0, so a clip needs a length of c + 1 to contain frame c: adding at
        // frame 30 stretches a clip of 24 to 31.
        if (clip->duration < float(c + 1))
            clip->duration = float(c + 1);
        for (int& key : selectedKey)
            key = -1;
    }

    void AnimationEditorWindow::drawValueRow(float columnLeft)
    {
        (void)columnLeft;
        beginRow("anim_editor_transform_current_key_text", 153.0f, 27.000002f);
        int shown = -1;
        // The first track with a valid selected key wins, in the order position, rotation, scale.
        for (int t = 0; t < TrackCount && shown < 0; ++t)
            if (selectedKeyIndex(Track(t)) >= 0)
                shown = t;
        if (shown >= 0)
        {
            ImGui::SetNextItemWidth(-1.0f);
            ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2.0f, 1.0f));
            // Edits three consecutive floats from x on, which are the members of a glm::vec3.
            // Typing changes only the buffer; the key is written once the edit has ended.
            ImGui::InputScalarN("##anim_editor_transform_current_value", ImGuiDataType_Float, &editBuffer[shown].x, 3,
                                nullptr, nullptr, "%.5f");
            ImGui::PopStyleVar();
            const int key = selectedKeyIndex(Track(shown));
            if (ImGui::IsItemDeactivatedAfterEdit() && key >= 0)
            {
                const glm::vec3 buffer = editBuffer[shown];
                if (shown == RotationTrack)
                {
                    // The angles are handed over as z, y, x, the reverse of their order in the
                    // buffer.
                    const glm::quat q = eulerToQuaternion(buffer.z, buffer.y, buffer.x);
                    // The undo helpers read the old value from the key itself, so each of them is
                    // called before the key is assigned.
                    addRotationUndo(q);
                    selectedNode->rotationKeys[std::size_t(key)].value = q;
                }
                else
                {
                    if (shown == PositionTrack)
                        addPositionUndo(buffer);
                    else
                        addScaleUndo(buffer);
                    vectorKeys(selectedNode, Track(shown))[std::size_t(key)].value = buffer;
                }
            }
        }
        ImGui::NextColumn();
        // Without a selected key, an invisible button takes the place of the paste button, so the
        // column still has an item in it.
        if (shown >= 0)
        {
            ImGui::PushID("##anim_editor_transform_3_btn_add");
            const bool paste = iconButton(pasteIcon, ImVec2(10.0f, 10.0f), "Paste");
            ImGui::PopID();
            MainWindow::showItemTooltip("Paste value");
            if (paste)
                pasteValue();
        }
        else
            ImGui::InvisibleButton("##anim_editor_transform_3_btn_add", ImVec2(10.0f, 16.0f));
        ImGui::NextColumn();
        // The 180 pixels lead past the first two columns; from there the number follows the play
        // head, 8 pixels to its right.
        ImGui::SetCursorPosX(ImGui::GetWindowContentRegionMin().x + 180.0f - scroll + frameWidth * float(currentFrame) +
                             8.0f);
        // One is added so that the number agrees with the labels on the ruler.
        ImGui::TextColored(playHeadColour, "%d", currentFrame + 1);
        ImGui::EndColumns();
    }

    void AnimationEditorWindow::pasteValue()
    {
        // Calling an empty std::function would throw.
        if (!copiedTransform)
            return;
        const CopiedTransform copied = copiedTransform();
        // A value counts as unset only if all its components hold this one number; a single
        // different component makes it usable.
        const auto isSet = [](const float* v, int n) {
            for (int i = 0; i < n; ++i)
                if (v[i] != 3.4028235e38f)
                    return true;
            return false;
        };
        for (int t = 0; t < TrackCount; ++t)
        {
            const int key = selectedKeyIndex(Track(t));
            if (key < 0)
                continue;
            if (t == RotationTrack)
            {
                // Four floats from x on cover the whole quaternion, given glm's default memory
                // order of x, y, z, w. An unset rotation ends the paste before a step is recorded.
                if (!isSet(&copied.rotation.x, 4))
                    return;
                addRotationUndo(copied.rotation);
                selectedNode->rotationKeys[std::size_t(key)].value = copied.rotation;
            }
            else
            {
                const glm::vec3& value = t == PositionTrack ? copied.position : copied.scale;
                if (!isSet(&value.x, 3))
                    return;
                if (t == PositionTrack)
                    addPositionUndo(value);
                else
                    addScaleUndo(value);
                vectorKeys(selectedNode, Track(t))[std::size_t(key)].value = value;
            }
            // The boxes read the edit buffer and not the key, so the buffer has to be refreshed
            // after the paste.
            loadEditBuffer(Track(t));
            // Stops after the first selected key, which is the one that drawValueRow shows.
            return;
        }
    }

    void AnimationEditorWindow::drawScrollbar(float canvasWidth)
    {
        beginRow("anim_editor_transform_scrollbar", 126.0f, 54.000004f);
        ImGui::NextColumn();
        ImGui::NextColumn();
        const float b = ImGui::GetContentRegionAvail().x;
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const ImRect bar(at, ImVec2(at.x + b, at.y + 16.0f));
        ImS64 value = ImS64(scroll);
        // The sizes are passed so that the scroll range, total minus visible, becomes canvasWidth
        // - b. With b = 600 and a canvas of 900, the visible size is min(600, 300) = 300 and the
        // range 600 - 300 = 300. A canvas no wider than b gives a range of 0.
        ImGui::ScrollbarEx(bar, ImGui::GetID("anim_editor_transform_scrollbar_b"), ImGuiAxis_X, &value,
                           ImS64(std::min(b, 2.0f * b - canvasWidth)), ImS64(b), ImDrawFlags_RoundCornersAll);
        scroll = float(value);
        ImGui::Dummy(ImVec2(b, 16.0f));
        // A canvas that has become narrower, for instance after the frame count was reduced, could
        // otherwise leave scroll beyond its right end.
        scroll = std::min(scroll, canvasWidth - b);
        ImGui::EndColumns();
    }

    // The caller must have made sure that a position key is selected, because -1 would turn into a
    // huge index. This only records the change; the caller then writes the value.
    void AnimationEditorWindow::addPositionUndo(const glm::vec3& value)
    {
        const int key = selectedKeyIndex(PositionTrack);
        // A reference to the live key, so k.value is the old value only as long as the caller has
        // not assigned the new one.
        const TimeVector3& k = selectedNode->positionKeys[std::size_t(key)];
        Steps::changeKeyValue(clip, PositionTrack, nodeIndex(clip, selectedNode),
                              keyAt(selectedNode->positionKeys, k.time), k.value, value);
    }

    // Follows the same rules as addPositionUndo on the rotation keys. The step gets both
    // quaternions unconverted, so undo does not pass through Euler angles.
    void AnimationEditorWindow::addRotationUndo(const glm::quat& value)
    {
        const int key = selectedKeyIndex(RotationTrack);
        const TimeQuaternion& k = selectedNode->rotationKeys[std::size_t(key)];
        Steps::changeRotationValue(clip, nodeIndex(clip, selectedNode), keyAt(selectedNode->rotationKeys, k.time),
                                   k.value, value);
    }

    // Follows the same rules as addPositionUndo. ScaleTrack is passed on so that the step picks
    // the scale list instead of the position list.
    void AnimationEditorWindow::addScaleUndo(const glm::vec3& value)
    {
        const int key = selectedKeyIndex(ScaleTrack);
        const TimeVector3& k = selectedNode->scaleKeys[std::size_t(key)];
        Steps::changeKeyValue(clip, ScaleTrack, nodeIndex(clip, selectedNode), keyAt(selectedNode->scaleKeys, k.time),
                              k.value, value);
    }
}
