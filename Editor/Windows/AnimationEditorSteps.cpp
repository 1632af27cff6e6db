/*
 * Builds undo and redo callbacks for edits made in the animation editor. A recorder asks Undo for
 * a record, fills its numbered data entries and attaches two lambdas that later read everything
 * back from that record. The lambdas find the clip by location and name, change its data, and then
 * bring the panel's selection or edit buffer in line if it shows that clip. Recording alone leaves
 * the clip unchanged: the caller makes the edit itself, so recorder and edit belong together.
 * appendNode and setNodeName do edit, and are shared by panel and steps so that both build nodes
 * alike.
 */
#include "Windows/AnimationEditorSteps.h"

#include <memory>

#include "Assets/AnimationClip.h"
#include "Core/Hash.h"
#include "Math/Mathf.h"
#include "Widgets/Undo.h"

namespace GX
{
    namespace
    {
        using Track = AnimationEditorWindow::Track;

        // The step's record with the clip's location and name in string entries 0 and 1.
        UndoData* begin(const char* description, AnimationClip* clip, std::size_t strings = 2)
        {
            // Strings, numbers, vectors and quaternions in these steps are addressed by slot first
            // and then by the key nullptr.
            UndoData* d = Undo::addUndo(description);
            // At least two slots are needed, because the next two lines write entries 0 and 1. A
            // step with more text asks for more, as renameNode does with 4.
            d->stringData.resize(strings);
            d->stringData[0][nullptr] = clip->getLocation();
            d->stringData[1][nullptr] = clip->getName();
            return d;
        }

        // Stores the numbers in the order given, so the position in the list is the entry that
        // intAt reads later. For {7, 2, 30}, entry 0 is 7, entry 1 is 2 and entry 2 is 30.
        // Recorders choose their own layouts, and their lambdas must read the same one.
        void setInts(UndoData* d, std::initializer_list<int> values)
        {
            d->intData.resize(values.size());
            std::size_t i = 0;
            for (int v : values)
                d->intData[i++][nullptr] = v;
        }

        // There is no range check here: the entry must be one that setInts filled for this step.
        int intAt(UndoData* d, std::size_t i) { return d->intData[i][nullptr]; }

        // A null result needs no test before it is passed on, since nodeAt and panelShowing both
        // accept a null clip. That is why several lambdas test only the node.
        AnimationClip* clipOf(UndoData* d)
        {
            return AnimationClip::load(d->stringData[0][nullptr], d->stringData[1][nullptr], true);
        }

        // The node at the index, or null when the index names no node.
        AnimationClipNode* nodeAt(AnimationClip* clip, int index)
        {
            // The sign is tested before the cast below, where -1 would become a huge unsigned
            // number. With 3 nodes, indexes 0 to 2 pass, while 3 and -1 give null.
            if (!clip || index < 0 || index >= int(clip->nodes.size()))
                return nullptr;
            return clip->nodes[std::size_t(index)];
        }

        // Works only for steps that keep the node index in int entry 0.
        AnimationClipNode* nodeOf(UndoData* d) { return nodeAt(clipOf(d), intAt(d, 0)); }

        // The panel when it shows this clip.
        AnimationEditorWindow* panelShowing(AnimationClip* clip)
        {
            // A step may run while no panel exists or while the panel shows another clip. Both
            // give null, and the callers then leave the panel's state alone.
            AnimationEditorWindow* panel = AnimationEditorWindow::instance;
            return panel && clip && panel->clip == clip ? panel : nullptr;
        }

        // A step changed the track's keys: the panel lets go of that track's key indexes.
        void trackChanged(AnimationClip* clip, Track track)
        {
            if (AnimationEditorWindow* panel = panelShowing(clip))
            {
                // Both are indexes into a key list that has just been changed. If they were kept,
                // the panel could go on editing or dragging a different key from the one the user
                // picked.
                panel->selectedKey[track] = -1;
                panel->draggedKey[track] = -1;
            }
        }

        // Any track other than ScaleTrack ends at the position keys, so RotationTrack must be
        // handled before the call; its keys have another type.
        std::vector<TimeVector3>& vectorTrack(AnimationClipNode* node, Track track)
        {
            return track == AnimationEditorWindow::ScaleTrack ? node->scaleKeys : node->positionKeys;
        }

        // The panel's edit buffer of the track reloaded from its selected key.
        void reloadBuffer(AnimationClip* clip, Track track)
        {
            // Without this, the value boxes would go on showing the number from before the undo.
            // It goes by the panel's own selection, not by the key that the step changed.
            AnimationEditorWindow* panel = panelShowing(clip);
            if (!panel || !panel->selectedNode)
                return;
            const int key = panel->selectedKeyIndex(track);
            if (key < 0)
                return;
            // Rotation keys are stored as quaternions but edited as Euler angles, so the buffer
            // gets the converted value.
            if (track == AnimationEditorWindow::RotationTrack)
                panel->editBuffer[track] = quaternionToEuler(panel->selectedNode->rotationKeys[std::size_t(key)].value);
            else
                panel->editBuffer[track] = vectorTrack(panel->selectedNode, track)[std::size_t(key)].value;
        }

        const char* trackWord(Track track)
        {
            switch (track)
            {
            case AnimationEditorWindow::PositionTrack: return "position";
            case AnimationEditorWindow::RotationTrack: return "rotation";
            default: return "scale";
            }
        }

        // Appends a key with the track's default value at the frame.
        void appendDefaultKey(AnimationClipNode* node, Track track, int frame)
        {
            // The defaults are the identity quaternion (w comes first in the constructor), scale 1
            // and position 0. AnimationEditorWindow::addKey builds the same keys itself, so a
            // change here must be made there too, or redo would give a different key from the
            // first edit.
            if (track == AnimationEditorWindow::RotationTrack)
                node->rotationKeys.push_back(TimeQuaternion{double(frame), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)});
            else
                vectorTrack(node, track)
                    .push_back(TimeVector3{double(frame), track == AnimationEditorWindow::ScaleTrack ? glm::vec3(1.0f)
                                                                                                      : glm::vec3(0.0f)});
        }

        // Removes the first key of the track in that frame (its time truncated); false when none is there.
        template <typename Keys>
        bool eraseKeyAt(Keys& keys, int time)
        {
            for (auto it = keys.begin(); it != keys.end(); ++it)
            {
                // Truncation lets the whole number kept in a step find a key whose time has a
                // fraction: 12 matches 12.0 and 12.75, but not 13.0.
                if (int(it->time) == time)
                {
                    // The erase invalidates the iterator, so the loop must end here.
                    keys.erase(it);
                    return true;
                }
            }
            return false;
        }

        // Inserts at the index, or at the end when the index lies past the list.
        template <typename Keys, typename Key>
        void insertKey(Keys& keys, int index, Key key)
        {
            // An index equal to the size is valid and means the end. In a list of 3, index 1 goes
            // before the second entry, while 3, 8 and -1 all go to the end.
            const std::size_t at = index >= 0 && std::size_t(index) <= keys.size() ? std::size_t(index) : keys.size();
            keys.insert(keys.begin() + std::ptrdiff_t(at), key);
        }

        // Owns a node taken out of its clip until it goes back in.
        struct HeldNode
        {
            AnimationClipNode* node = nullptr;
            // True while the clip does not hold the node. The lambdas of removeNode must flip it
            // together with the insert or erase: a wrong value would leak the node or delete one
            // that the clip still lists.
            bool outside = true;
            ~HeldNode()
            {
                if (outside)
                    delete node;
            }
        };

        // Serves both directions of changeKeyTime: entry 2 holds the old time, entry 3 the new
        // one, and timeEntry picks between them. The key keeps its place in the list, so the same
        // index finds it both ways.
        void setKeyTime(UndoData* d, std::size_t timeEntry)
        {
            AnimationClip* clip = clipOf(d);
            AnimationClipNode* node = nodeAt(clip, intAt(d, 0));
            if (!node)
                return;
            const Track track = Track(d->intData[4][nullptr]);
            const int key = intAt(d, 1);
            const double time = double(intAt(d, timeEntry));
            if (track == AnimationEditorWindow::RotationTrack)
            {
                if (key >= 0 && std::size_t(key) < node->rotationKeys.size())
                    node->rotationKeys[std::size_t(key)].time = time;
            }
            else if (key >= 0 && std::size_t(key) < vectorTrack(node, track).size())
                vectorTrack(node, track)[std::size_t(key)].time = time;
            trackChanged(clip, track);
        }
    }

    // Name and hash must change together, because the hash is computed from the name. Setting the
    // name alone would leave the old hash behind.
    void AnimationEditorSteps::setNodeName(AnimationClipNode* node, const std::string& name)
    {
        node->name = name;
        node->nameHash = Hash::fnv1a(name);
    }

    // The name uses the count before the push, so a clip with 3 nodes gets "Node 3", which is also
    // the new node's index. After a deletion a name can occur twice: remove the first of three
    // nodes, and the next one added is a second "Node 2". The clip must not be null.
    AnimationClipNode* AnimationEditorSteps::appendNode(AnimationClip* clip)
    {
        auto* node = new AnimationClipNode();
        setNodeName(node, "Node " + std::to_string(clip->nodes.size()));
        node->clip = clip;
        clip->nodes.push_back(node);
        return node;
    }

    // Undo takes the last node of the clip. This relies on steps being undone in reverse order, so
    // that nodes appended later are gone again by then.
    void AnimationEditorSteps::addNode(AnimationClip* clip)
    {
        UndoData* d = begin("Add animation clip node", clip);
        d->undoAction = [](UndoData* d) {
            AnimationClip* clip = clipOf(d);
            if (!clip || clip->nodes.empty())
                return;
            AnimationClipNode* node = clip->nodes.back();
            clip->nodes.pop_back();
            // The panel has to drop its pointer before the delete below, or it would go on using a
            // freed node.
            if (AnimationEditorWindow* panel = panelShowing(clip); panel && panel->selectedNode == node)
            {
                panel->selectedNode = nullptr;
                panel->clearKeys();
            }
            // Redo builds a new node instead of bringing this one back, so the address may differ
            // afterwards while the index is the same.
            delete node;
        };
        d->redoAction = [](UndoData* d) {
            if (AnimationClip* clip = clipOf(d))
                appendNode(clip);
        };
    }

    void AnimationEditorSteps::removeNode(AnimationClip* clip, int index, AnimationClipNode* node)
    {
        UndoData* d = begin("Remove animation clip node", clip);
        setInts(d, {index});
        d->objectData.assign(1, std::vector<void*>{node});
        // Both lambdas share one holder, so each sees the other's change of the outside flag. When
        // the last copy of them is destroyed, the holder goes too and deletes the node if it is
        // still out of the clip.
        auto held = std::make_shared<HeldNode>();
        held->node = node;
        d->undoAction = [held](UndoData* d) {
            AnimationClip* clip = clipOf(d);
            // Without a clip the node stays in the holder. If it is already back, a second insert
            // would list it twice.
            if (!clip || !held->outside)
                return;
            // A node from the middle returns to its old place: with B taken out of A, B, C, index
            // 1 gives A, B, C again.
            insertKey(clip->nodes, intAt(d, 0), held->node);
            held->node->clip = clip;
            held->outside = false;
        };
        d->redoAction = [held](UndoData* d) {
            AnimationClip* clip = clipOf(d);
            const int index = intAt(d, 0);
            // Erases only if the index still leads to this very node. After another change of the
            // list a different node may stand there, and taking it out would lose it.
            if (held->outside || nodeAt(clip, index) != held->node)
                return;
            if (AnimationEditorWindow* panel = panelShowing(clip); panel && panel->selectedNode == held->node)
            {
                panel->selectedNode = nullptr;
                panel->clearKeys();
            }
            clip->nodes.erase(clip->nodes.begin() + index);
            held->outside = true;
        };
    }

    // Text entries 0 and 1 belong to the clip, so the old name goes to entry 2 and the new one to
    // entry 3. Both directions use setNodeName, which keeps the hash in line with the name.
    void AnimationEditorSteps::renameNode(AnimationClip* clip, int index, const std::string& oldName,
                                          const std::string& newName)
    {
        UndoData* d = begin("Change animation clip node name", clip, 4);
        d->stringData[2][nullptr] = oldName;
        d->stringData[3][nullptr] = newName;
        setInts(d, {index});
        d->undoAction = [](UndoData* d) {
            if (AnimationClipNode* node = nodeOf(d))
                setNodeName(node, d->stringData[2][nullptr]);
        };
        d->redoAction = [](UndoData* d) {
            if (AnimationClipNode* node = nodeOf(d))
                setNodeName(node, d->stringData[3][nullptr]);
        };
    }

    // Both directions run the same lambda and differ only in the entry they read. For a first
    // click on node 2 the record holds {-1, 2}: undo looks up -1, gets null and so clears the
    // selection, and redo selects node 2.
    void AnimationEditorSteps::selectNode(AnimationClip* clip, int before, int clicked)
    {
        UndoData* d = begin("Select animation clip node", clip);
        setInts(d, {before, clicked});
        const auto select = [](UndoData* d, std::size_t entry) {
            AnimationClip* clip = clipOf(d);
            if (AnimationEditorWindow* panel = panelShowing(clip))
            {
                panel->selectedNode = nodeAt(clip, intAt(d, entry));
                // The key indexes belong to the node shown before and mean nothing for the new
                // one.
                panel->clearKeys();
            }
        };
        d->undoAction = [select](UndoData* d) { select(d, 0); };
        d->redoAction = [select](UndoData* d) { select(d, 1); };
    }

    // Records a change of one of the clip's float values between two whole numbers.
    static void changeClipValue(UndoData* d, int oldValue, int newValue, float AnimationClip::*value)
    {
        // The pointer to member lets this one function serve both duration and framesPerSecond.
        setInts(d, {oldValue, newValue});
        auto apply = [value](UndoData* d, int entry) {
            if (AnimationClip* clip = clipOf(d))
                clip->*value = float(intAt(d, entry));
        };
        d->undoAction = [apply](UndoData* d) { apply(d, 0); };
        d->redoAction = [apply](UndoData* d) { apply(d, 1); };
    }

    void AnimationEditorSteps::changeDuration(AnimationClip* clip, int oldLength, int newLength)
    {
        changeClipValue(begin("Change animation clip duration", clip), oldLength, newLength, &AnimationClip::duration);
    }

    void AnimationEditorSteps::changeFramesPerSecond(AnimationClip* clip, int oldRate, int newRate)
    {
        changeClipValue(begin("Change animation clip FPS", clip), oldRate, newRate, &AnimationClip::framesPerSecond);
    }

    void AnimationEditorSteps::addKey(AnimationClip* clip, Track track, int nodeIndex, int frame)
    {
        UndoData* d = begin((std::string("Add animation clip ") + trackWord(track) + " key").c_str(), clip);
        // The layout is node index, frame, track. No key index is needed, because a new key goes
        // to the end of its list and undo takes the last one.
        setInts(d, {nodeIndex, frame, int(track)});
        d->undoAction = [](UndoData* d) {
            AnimationClip* clip = clipOf(d);
            AnimationClipNode* node = nodeAt(clip, intAt(d, 0));
            if (!node)
                return;
            const Track track = Track(intAt(d, 2));
            if (track == AnimationEditorWindow::RotationTrack)
            {
                // Calling pop_back on an empty vector is undefined, so a list that other changes
                // have emptied is left alone.
                if (!node->rotationKeys.empty())
                    node->rotationKeys.pop_back();
            }
            else if (!vectorTrack(node, track).empty())
                vectorTrack(node, track).pop_back();
            trackChanged(clip, track);
        };
        d->redoAction = [](UndoData* d) {
            AnimationClip* clip = clipOf(d);
            AnimationClipNode* node = nodeAt(clip, intAt(d, 0));
            if (!node)
                return;
            appendDefaultKey(node, Track(intAt(d, 2)), intAt(d, 1));
            // Drops the selection in all tracks, as AnimationEditorWindow::addKey does after the
            // first edit.
            if (AnimationEditorWindow* panel = panelShowing(clip))
                panel->clearKeys();
        };
    }

    void AnimationEditorSteps::deleteKey(AnimationClip* clip, Track track, int nodeIndex, int keyIndex, int time,
                                         const glm::vec3& value)
    {
        UndoData* d = begin((std::string("Delete animation clip ") + trackWord(track) + " key").c_str(), clip);
        // The layout is node index, key index, time, track. Undo inserts by index to restore the
        // list order, while redo searches by time.
        setInts(d, {nodeIndex, keyIndex, time, int(track)});
        d->vec3Data.resize(1);
        d->vec3Data[0][nullptr] = value;
        d->undoAction = [](UndoData* d) {
            AnimationClip* clip = clipOf(d);
            AnimationClipNode* node = nodeAt(clip, intAt(d, 0));
            if (!node)
                return;
            const Track track = Track(intAt(d, 3));
            insertKey(vectorTrack(node, track), intAt(d, 1), TimeVector3{double(intAt(d, 2)), d->vec3Data[0][nullptr]});
            trackChanged(clip, track);
        };
        d->redoAction = [](UndoData* d) {
            AnimationClip* clip = clipOf(d);
            AnimationClipNode* node = nodeAt(clip, intAt(d, 0));
            if (!node)
                return;
            const Track track = Track(intAt(d, 3));
            eraseKeyAt(vectorTrack(node, track), intAt(d, 2));
            trackChanged(clip, track);
        };
    }

    // Rotation keys hold a quaternion and sit in a list of their own, hence the separate form. The
    // track is fixed, so no fourth number is stored.
    void AnimationEditorSteps::deleteRotationKey(AnimationClip* clip, int nodeIndex, int keyIndex, int time,
                                                 const glm::quat& value)
    {
        UndoData* d = begin("Delete animation clip rotation key", clip);
        setInts(d, {nodeIndex, keyIndex, time});
        d->quatData.resize(1);
        d->quatData[0][nullptr] = value;
        d->undoAction = [](UndoData* d) {
            AnimationClip* clip = clipOf(d);
            AnimationClipNode* node = nodeAt(clip, intAt(d, 0));
            if (!node)
                return;
            insertKey(node->rotationKeys, intAt(d, 1), TimeQuaternion{double(intAt(d, 2)), d->quatData[0][nullptr]});
            trackChanged(clip, AnimationEditorWindow::RotationTrack);
        };
        d->redoAction = [](UndoData* d) {
            AnimationClip* clip = clipOf(d);
            AnimationClipNode* node = nodeAt(clip, intAt(d, 0));
            if (!node)
                return;
            eraseKeyAt(node->rotationKeys, intAt(d, 2));
            trackChanged(clip, AnimationEditorWindow::RotationTrack);
        };
    }

    void AnimationEditorSteps::changeKeyTime(AnimationClip* clip, Track track, int nodeIndex, int keyIndex, int from,
                                             int to)
    {
        UndoData* d = begin("Change animation clip key time", clip);
        // The layout is node index, key index, old time, new time, track. setKeyTime depends on
        // exactly this order.
        setInts(d, {nodeIndex, keyIndex, from, to, int(track)});
        d->undoAction = [](UndoData* d) { setKeyTime(d, 2); };
        d->redoAction = [](UndoData* d) { setKeyTime(d, 3); };
    }

    void AnimationEditorSteps::changeKeyValue(AnimationClip* clip, Track track, int nodeIndex, int keyIndex,
                                              const glm::vec3& oldValue, const glm::vec3& newValue)
    {
        UndoData* d = begin("Change animation clip key value", clip);
        setInts(d, {nodeIndex, keyIndex, int(track)});
        d->vec3Data.resize(2);
        d->vec3Data[0][nullptr] = oldValue;
        d->vec3Data[1][nullptr] = newValue;
        const auto apply = [](UndoData* d, std::size_t entry) {
            AnimationClip* clip = clipOf(d);
            AnimationClipNode* node = nodeAt(clip, intAt(d, 0));
            const Track track = Track(intAt(d, 2));
            const int key = intAt(d, 1);
            // The tests run from left to right, so vectorTrack is reached only with a node that is
            // not null.
            if (!node || key < 0 || std::size_t(key) >= vectorTrack(node, track).size())
                return;
            vectorTrack(node, track)[std::size_t(key)].value = d->vec3Data[entry][nullptr];
            // Comes after the write, so that the boxes pick up the new value.
            reloadBuffer(clip, track);
        };
        d->undoAction = [apply](UndoData* d) { apply(d, 0); };
        d->redoAction = [apply](UndoData* d) { apply(d, 1); };
    }

    // Works like changeKeyValue but on quaternions, which are stored and put back as they are. The
    // Euler angles in the panel are derived from them afterwards by reloadBuffer.
    void AnimationEditorSteps::changeRotationValue(AnimationClip* clip, int nodeIndex, int keyIndex,
                                                   const glm::quat& oldValue, const glm::quat& newValue)
    {
        UndoData* d = begin("Change animation clip key value", clip);
        setInts(d, {nodeIndex, keyIndex});
        d->quatData.resize(2);
        d->quatData[0][nullptr] = oldValue;
        d->quatData[1][nullptr] = newValue;
        const auto apply = [](UndoData* d, std::size_t entry) {
            AnimationClip* clip = clipOf(d);
            AnimationClipNode* node = nodeAt(clip, intAt(d, 0));
            const int key = intAt(d, 1);
            if (!node || key < 0 || std::size_t(key) >= node->rotationKeys.size())
                return;
            node->rotationKeys[std::size_t(key)].value = d->quatData[entry][nullptr];
            reloadBuffer(clip, AnimationEditorWindow::RotationTrack);
        };
        d->undoAction = [apply](UndoData* d) { apply(d, 0); };
        d->redoAction = [apply](UndoData* d) { apply(d, 1); };
    }
}
