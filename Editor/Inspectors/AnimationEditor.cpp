/*
 * Builds the inspector rows for the clip entries of the selected Animation components and turns
 * each edit of them into an undo step. The rows show the first component's entries, while an edit
 * reaches each selected component that has an entry at the same index. A handler begins a step,
 * stores old and new values in maps keyed by component, and changes the components itself; the
 * undo and redo functions later work from the step alone and refresh the inspector. Clips are
 * stored as paths and loaded again when a step is applied. Row callbacks capture their entry's
 * index, so handlers that add or remove entries rebuild the rows.
 */
#include "Inspectors/AnimationEditor.h"

#include "Animation/Animation.h"
#include "Assets/AnimationClip.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Inspectors/ComponentEdit.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"
#include "Windows/AssetsWindow.h"

namespace GX
{
    namespace
    {
        using Entry = AnimationClipInfo;

        // The handlers store Component pointers as void* keys, so a key has to be read back as a
        // Component before it is treated as an Animation.
        Animation& animationOf(void* key) { return Edit::target<Component, Animation>(key); }
        // The cast is unchecked: the component must be an Animation. The result is tested for null
        // wherever the index is not already known to exist in that component.
        Entry* entryOf(Component* c, int index) { return static_cast<Animation*>(c)->getAnimationClipInfo(index); }

        // The animations of the list that have an entry at `index`, in list order.
        std::vector<Component*> withEntry(const std::vector<Component*>& animations, int index)
        {
            // Selected animations may have lists of different lengths: with three entries in one
            // and one in the other, index 2 yields just the first. Callers can dereference
            // entryOf() for every component returned here.
            std::vector<Component*> list;
            for (Component* c : animations)
                if (c && entryOf(c, index))
                    list.push_back(c);
            return list;
        }

        // The clip at the path (relative to the assets folder) when it loads; empty path or a failed load: null.
        AnimationClip* loadClip(const std::string& path)
        {
            if (path.empty())
                return nullptr;
            AnimationClip* clip = AnimationClip::load(Engine::getSingleton()->assetsPath, path, true);
            // A clip object that exists but did not load counts as no clip, so callers need to
            // test only for null.
            return clip && clip->loaded ? clip : nullptr;
        }

        // The entry a new row adds, and the one a dropped clip adds.
        Entry defaultEntry()
        {
            // redoAdd() calls this again instead of reading the entry from the step, so the values
            // must be the same on every call.
            Entry entry;
            entry.name = "New animation";
            entry.speed = 1.0f;
            entry.startFrame = 0;
            entry.endFrame = 100;
            entry.loop = false;
            return entry;
        }
        // Speed, start frame and loop come from the default entry. The end frame is the clip's
        // duration with the fraction cut off, so 42.7 gives 42. Without a clip the name is empty
        // and the end frame 0; redoDrop() then fills in the name itself.
        Entry entryForClip(AnimationClip* clip)
        {
            Entry entry = defaultEntry();
            entry.clip = clip;
            entry.name = clip ? IO::getFileNameWithoutExtension(clip->getName()) : std::string();
            entry.endFrame = clip ? static_cast<int>(clip->duration) : 0;
            return entry;
        }

        // A frame number limited to 0 .. the clip's duration (truncated) when there is a clip.
        int clampToClip(int frame, const AnimationClip* clip)
        {
            if (!clip)
                return frame;
            if (frame < 0)
                return 0;
            // The comparison is made in float, so the fraction of the duration counts: with a
            // duration of 30.5, frame 30 stays and frame 31 becomes 30.
            return static_cast<float>(frame) > clip->duration ? static_cast<int>(clip->duration) : frame;
        }
        // What a frame row shows after a typed value: 0 for a negative one, the duration above it.
        int shownFrame(int frame, const AnimationClip* clip)
        {
            if (frame < 0)
                return 0;
            return clip && static_cast<float>(frame) > clip->duration ? static_cast<int>(clip->duration) : frame;
        }

        // Undo or redo of an entry field: map `Map` of V's list into the kept entry of every listed animation
        // (ints keep their maps after the index map, so theirs are 1 and 2).
        template <class V, V Entry::*Field, std::size_t Map>
        void applyEntryMap(UndoData* u)
        {
            // The step holds components and an index, not entry pointers. Each entry is looked up
            // afresh, and an animation that has none at that index is passed over.
            const int index = Edit::keptIndex(*u);
            auto& list = Edit::ValueList<V>::of(*u);
            if (list.size() > Map)
                for (const auto& [key, value] : list[Map])
                    if (key)
                        if (Entry* entry = animationOf(key).getAnimationClipInfo(index))
                            entry->*Field = value;
            // The rows were given their values when they were built, so they have to be refreshed
            // to show the restored ones.
            refreshCurrentInspector();
        }

        // One step `text` setting the field of entry `index` on every animation that has it (map 0 old,
        // map 1 new); none when no animation has it.
        template <class V, V Entry::*Field>
        void changeEntry(const std::vector<Component*>& animations, const std::string& text, int index, const V& value)
        {
            // Filtered before the step begins, so an edit that reaches no entry leaves no empty
            // step behind.
            const std::vector<Component*> edited = withEntry(animations, index);
            if (edited.empty())
                return;
            // The map number is a template argument, which gives two separate plain functions:
            // undo writes map 0 back, redo writes map 1.
            UndoData* u = Edit::beginChange(text, &applyEntryMap<V, Field, 0>, &applyEntryMap<V, Field, 1>);
            Edit::keepIndex(*u, index);
            auto& maps = Edit::values<V>(*u);
            for (Component* c : edited)
            {
                Entry& entry = *entryOf(c, index);
                // The old value is read before it is overwritten, and per component. If two
                // animations have speeds 1 and 2 and the user types 3, map 0 holds 1 and 2 and map
                // 1 holds 3 twice, so undo gives each its own speed back.
                maps[0][c] = entry.*Field;
                maps[1][c] = value;
                entry.*Field = value;
            }
        }

        // A frame edit of entry `index`: the row shows 0 for a negative value and the duration above it;
        // per animation the value is kept to its clip, and the other frame follows when they would cross
        // (the end never before the start). Maps 1 and 2 hold the old and new value of the edited frame.
        template <int Entry::*Field, int Entry::*Other, bool OtherAfter>
        void changeFrame(const std::vector<Component*>& animations, Property* row, int index, int value,
                         const std::string& text)
        {
            const std::vector<Component*> edited = withEntry(animations, index);
            if (edited.empty())
                return;
            // The row stands for the first component, so its number is limited by that component's
            // clip, even if the others have longer or shorter ones. front() is valid here because
            // a non-empty `edited` means a non-empty list.
            if (auto* shown = dynamic_cast<PropInt*>(row); shown && entryOf(animations.front(), index))
                shown->value = shownFrame(value, entryOf(animations.front(), index)->clip);
            UndoData* u = Edit::beginChange(text, &applyEntryMap<int, Field, 1>, &applyEntryMap<int, Field, 2>);
            auto& maps = Edit::values<int>(*u, 3);
            Edit::keepIndex(*u, index);
            for (Component* c : edited)
            {
                Entry& entry = *entryOf(c, index);
                // Limited for each animation separately: typing 50 for clips lasting 30 and 80
                // frames stores 30 in the first and 50 in the second.
                const int frame = clampToClip(value, entry.clip);
                // With frames 10 to 20, typing 25 as the start moves the end to 25, and typing 5
                // as the end moves the start to 5. OtherAfter tells which of the two comparisons
                // applies.
                if (OtherAfter ? entry.*Other < frame : entry.*Other > frame)
                    entry.*Other = frame;
                maps[1][c] = entry.*Field;
                maps[2][c] = frame;
                entry.*Field = frame;
            }
        }

        // Appends the entry to every animation the step lists.
        void appendToListed(UndoData* u, const Entry& entry)
        {
            // List 0 of objectData holds the components the step changed, in the order the handler
            // visited them.
            if (!u->objectData.empty())
                for (void* key : u->objectData[0])
                    animationOf(key).addAnimationClip(entry);
        }
        // Serves both ways of adding an entry. Both append, so when steps are undone in reverse
        // order the added entry is the last one.
        void undoAdd(UndoData* u)
        {
            if (!u->objectData.empty())
                for (void* key : u->objectData[0])
                {
                    Animation& animation = animationOf(key);
                    animation.removeAnimationClip(animation.getNumAnimationClips() - 1);
                }
            refreshCurrentInspector();
        }
        void redoAdd(UndoData* u)
        {
            appendToListed(u, defaultEntry());
            refreshCurrentInspector();
        }
        // Loads the dropped clip again from its path. If that fails, an entry is appended all the
        // same, without a clip and named after the file: "Anims/walk.animation" gives "walk" with
        // end frame 0. The number of entries thus stays what undoAdd() and the indexes in later
        // steps count on.
        void redoDrop(UndoData* u)
        {
            // The path is the same for every component, so it is kept once, under the null key.
            const std::string path = u->stringData.empty() ? std::string() : u->stringData[0][nullptr];
            AnimationClip* clip = loadClip(path);
            Entry entry = entryForClip(clip);
            if (!clip)
                entry.name = IO::getFileNameWithoutExtension(path);
            appendToListed(u, entry);
            refreshCurrentInspector();
        }

        // Looks a value up without adding a key, as operator[] would. Null means the step has no
        // such map or no value for this component, and the caller then leaves the field as it is.
        template <class V>
        const V* keptValue(const std::vector<std::map<void*, V>>& maps, std::size_t map, void* key)
        {
            if (map >= maps.size())
                return nullptr;
            const auto it = maps[map].find(key);
            return it == maps[map].end() ? nullptr : &it->second;
        }

        // Builds the removed entry from the maps onRemoveAnimationClip() filled and inserts it at
        // its old index, so the entries behind it move back: A, C becomes A, B, C for index 1. The
        // map numbers here and in that handler must agree. A clip that no longer loads comes back
        // as null, with the other fields still restored.
        void undoRemove(UndoData* u)
        {
            const int index = Edit::keptIndex(*u);
            if (index >= 0 && !u->objectData.empty())
                for (void* key : u->objectData[0])
                {
                    Entry entry;
                    if (const std::string* path = keptValue(u->stringData, 0, key))
                        entry.clip = loadClip(*path);
                    if (const std::string* name = keptValue(u->stringData, 1, key))
                        entry.name = *name;
                    if (const int* start = keptValue(u->intData, 1, key))
                        entry.startFrame = *start;
                    if (const int* end = keptValue(u->intData, 2, key))
                        entry.endFrame = *end;
                    if (const float* speed = keptValue(u->floatData, 0, key))
                        entry.speed = *speed;
                    if (const bool* loop = keptValue(u->boolData, 0, key))
                        entry.loop = *loop;
                    animationOf(key).insertAnimationClip(index, entry);
                }
            refreshCurrentInspector();
        }
        // The listed components are those that had the entry when the step was made, so the index
        // alone is enough to remove it again.
        void redoRemove(UndoData* u)
        {
            const int index = Edit::keptIndex(*u);
            if (!u->objectData.empty())
                for (void* key : u->objectData[0])
                    animationOf(key).removeAnimationClip(index);
            refreshCurrentInspector();
        }

        // Undo (maps 0, 1, 2) or redo (maps 1, 3, 4) of a clip file change: the clip by path, both frames.
        template <std::size_t PathMap, std::size_t StartMap, std::size_t EndMap>
        void applyClipFile(UndoData* u)
        {
            const int index = Edit::keptIndex(*u);
            if (u->stringData.size() > PathMap)
                for (const auto& [key, path] : u->stringData[PathMap])
                    if (Entry* entry = animationOf(key).getAnimationClipInfo(index))
                    {
                        // The frames are restored along with the clip because dropping a shorter
                        // clip may have lowered them. An empty path, stored for an entry that had
                        // no clip, sets the clip back to null.
                        entry->clip = loadClip(path);
                        if (const int* start = keptValue(u->intData, StartMap, key))
                            entry->startFrame = *start;
                        if (const int* end = keptValue(u->intData, EndMap, key))
                            entry->endFrame = *end;
                    }
            refreshCurrentInspector();
        }
    }

    AnimationEditor::AnimationEditor() { setName("AnimationEditor"); }

    ComponentEditor* newAnimationEditor() { return new AnimationEditor(); }

    // The header row adds entries, by its "+" button or by dropping an animation asset on it, and
    // has one child group per entry. With nothing selected no rows are made.
    void AnimationEditor::init(std::vector<Component*> list)
    {
        ComponentEditor::init(std::move(list));
        if (components.empty())
            return;
        auto* clips = new Property(this, "Animation clips");
        clips->setSupportedFormats({"animation"});
        clips->setOnDrop([this](TreeNode* row, TreeNode* dropped) { onDropAnimationClip(row, dropped); });
        clips->setButtonText("+");
        clips->setShowButton(true);
        clips->setOnButtonClick([this](TreeNode*) { onAddAnimationClip(); });
        addProperty(clips);
        // Counted on the first component only: entries that others have beyond this count get no
        // rows.
        const int count = static_cast<Animation*>(components.front())->getNumAnimationClips();
        for (int i = 0; i < count; ++i)
            addEntryGroup(clips, i);
    }

    // The index must exist in the first component, as the entry is dereferenced unchecked. The
    // callbacks keep the index by value, which stays right only until entries are added or
    // removed; the handlers doing so call updateEditor().
    void AnimationEditor::addEntryGroup(Property* clips, int index)
    {
        const Entry& entry = *entryOf(components.front(), index);
        auto* group = new Property(this, IO::getFileNameWithoutExtension(entry.name));
        group->setOnDelete([this, index](Property*) { onRemoveAnimationClip(index); });
        group->setPopupMenu({"Remove"}, [this, index](TreeNode*, int item) {
            if (item == 0)
                onRemoveAnimationClip(index);
        });
        clips->addChild(group);

        auto* clip = new PropButton(this, "Clip",
                                    entry.clip ? IO::getFileNameWithoutExtension(entry.clip->getName()) : "None");
        clip->image = MainWindow::loadEditorIcon("Assets/animation_clip.png");
        clip->setSupportedFormats({"animation"});
        // The entry is looked up at the click instead of being captured, since a clip dropped on
        // the row in the meantime changes which file has to be focused.
        clip->setOnClick([this, index](Property*) {
            const Entry* shown = components.empty() ? nullptr : entryOf(components.front(), index);
            if (shown && shown->clip && assetsWindow)
                assetsWindow->focusOnFile(shown->clip->getName());
        });
        group->addChild(clip);

        auto* name = new PropString(this, "Name", entry.name);
        name->setOnChange([this, index](Property* row, std::string text) { onChangeAnimationClipName(row, index, text); });
        group->addChild(name);

        auto* speed = new PropFloat(this, "Speed", entry.speed);
        speed->setOnChange([this, index](Property* row, float v) { onChangeAnimationClipSpeed(row, index, v); });
        group->addChild(speed);

        // Typed frame numbers with step buttons, no limits.
        auto frameRow = [this, group](const std::string& label, int value) {
            auto* row = new PropInt(this, label, value);
            row->useDrag = false;
            row->useSlider = false;
            group->addChild(row);
            return row;
        };
        PropInt* start = frameRow("Start frame", entry.startFrame);
        start->setOnChange([this, index](Property* row, int v) { onChangeAnimationClipStartFrame(row, index, v); });
        PropInt* end = frameRow("End frame", entry.endFrame);
        end->setOnChange([this, index](Property* row, int v) { onChangeAnimationClipEndFrame(row, index, v); });
        // Set only now because the callback needs the end frame row, whose number it lowers when a
        // shorter clip is dropped.
        clip->setOnDrop([this, index, end](TreeNode* row, TreeNode* dropped) {
            onDropAnimationClipClip(static_cast<Property*>(row), dropped, index, end);
        });

        auto* loop = new PropBool(this, "Loop", entry.loop);
        loop->setOnChange([this, index](Property* row, bool v) { onChangeAnimationClipLoop(row, index, v); });
        group->addChild(loop);

        auto* preview = new PropButton2(this, "Preview", "Play", "Stop");
        preview->onClick = [this, index](Property*, int button) { onClickPreview(index, button); };
        group->addChild(preview);
    }

    // Each selected component gets its own new entry, all within one step, so a single undo
    // removes them together.
    void AnimationEditor::onAddAnimationClip()
    {
        if (components.empty())
            return;
        UndoData* u = Edit::beginChange("Add animation clip", &undoAdd, &redoAdd);
        u->objectData.resize(1);
        for (Component* c : components)
        {
            static_cast<Animation*>(c)->addAnimationClip(defaultEntry());
            u->objectData[0].push_back(c);
        }
        updateEditor();
    }

    // The clip is loaded before the step begins, so a drop that is no loadable animation changes
    // nothing and leaves no step.
    void AnimationEditor::onDropAnimationClip(TreeNode*, TreeNode* dropped)
    {
        const std::string path = droppedAssetPath(dropped);
        AnimationClip* clip = loadClip(path);
        if (!clip || components.empty())
            return;
        UndoData* u = Edit::beginChange("Add animation clip", &undoAdd, &redoDrop);
        // Stored under the null key, where redoDrop() looks for it.
        Edit::values<std::string>(*u, 1)[0][nullptr] = path;
        u->objectData.resize(1);
        const Entry entry = entryForClip(clip);
        for (Component* c : components)
        {
            static_cast<Animation*>(c)->addAnimationClip(entry);
            u->objectData[0].push_back(c);
        }
        updateEditor();
    }

    // Removes the entry from each component that has it, after storing all of its fields, since
    // undo has nothing else to rebuild it from.
    void AnimationEditor::onRemoveAnimationClip(int index)
    {
        const std::vector<Component*> edited = withEntry(components, index);
        if (edited.empty())
            return;
        UndoData* u = Edit::beginChange("Remove animation clip", &undoRemove, &redoRemove);
        // Three int maps: map 0 belongs to the kept index, so the start and end frames go into
        // maps 1 and 2.
        auto& ints = Edit::values<int>(*u, 3);
        Edit::keepIndex(*u, index);
        auto& speeds = Edit::values<float>(*u, 1);
        auto& loops = Edit::values<bool>(*u, 1);
        auto& strings = Edit::values<std::string>(*u, 2);
        u->objectData.resize(1);
        for (Component* c : edited)
        {
            // A reference into the animation's own list, so every field must be copied out before
            // removeAnimationClip() below ends the entry's life.
            const Entry& entry = *entryOf(c, index);
            ints[1][c] = entry.startFrame;
            ints[2][c] = entry.endFrame;
            speeds[0][c] = entry.speed;
            loops[0][c] = entry.loop;
            strings[0][c] = assetPath(entry.clip);
            strings[1][c] = entry.name;
            u->objectData[0].push_back(c);
            static_cast<Animation*>(c)->removeAnimationClip(index);
        }
        updateEditor();
    }

    // Replaces the clip of an existing entry. The number of entries does not change, so the rows
    // are updated in place and not rebuilt. Speed, name and loop stay as they were.
    void AnimationEditor::onDropAnimationClipClip(Property* row, TreeNode* dropped, int index, PropInt* endFrameRow)
    {
        const std::string path = droppedAssetPath(dropped);
        AnimationClip* clip = loadClip(path);
        const std::vector<Component*> edited = withEntry(components, index);
        if (!clip || edited.empty())
            return;
        if (auto* button = dynamic_cast<PropButton*>(row))
            button->text = IO::getFileNameWithoutExtension(dropped->name);
        UndoData* u = Edit::beginChange("Change animation clip file", &applyClipFile<0, 1, 2>, &applyClipFile<1, 3, 4>);
        auto& strings = Edit::values<std::string>(*u, 2);
        auto& ints = Edit::values<int>(*u, 5);
        Edit::keepIndex(*u, index);
        const Entry* first = entryOf(components.front(), index);
        // The shown number is only ever lowered: a clip longer than the current end frame leaves
        // it alone.
        if (first && endFrameRow && clip->duration < static_cast<float>(first->endFrame))
            endFrameRow->value = static_cast<int>(clip->duration);
        for (Component* c : edited)
        {
            Entry& entry = *entryOf(c, index);
            strings[0][c] = assetPath(entry.clip);
            strings[1][c] = path;
            ints[1][c] = entry.startFrame;
            ints[2][c] = entry.endFrame;
            entry.clip = clip;
            // Frames are fitted to the new clip, the end first and then the start. An entry of 20
            // to 100 becomes 20 to 60 with a clip of 60 frames, and 10 to 10 with one of 10
            // frames.
            if (clip->duration < static_cast<float>(entry.endFrame))
                entry.endFrame = static_cast<int>(clip->duration);
            if (entry.endFrame < entry.startFrame)
                entry.startFrame = entry.endFrame;
            // Stored after the fitting, so redo can write these frames back without working them
            // out again. Maps 1 and 2 were filled before it and serve undo.
            ints[3][c] = entry.startFrame;
            ints[4][c] = entry.endFrame;
        }
    }

    void AnimationEditor::onChangeAnimationClipName(Property* row, int index, std::string text)
    {
        // The parent is the entry's group, whose heading follows the typed name without a rebuild.
        if (row && row->parent)
            row->parent->name = text;
        changeEntry<std::string, &Entry::name>(components, "Change animation clip name", index, text);
    }

    void AnimationEditor::onChangeAnimationClipSpeed(Property*, int index, float value)
    {
        changeEntry<float, &Entry::speed>(components, "Change animation clip speed", index, value);
    }

    void AnimationEditor::onChangeAnimationClipLoop(Property*, int index, bool value)
    {
        changeEntry<bool, &Entry::loop>(components, "Change animation clip loop", index, value);
    }

    // The end frame is the other frame here, and `true` says that it belongs after the edited one.
    void AnimationEditor::onChangeAnimationClipStartFrame(Property* row, int index, int value)
    {
        changeFrame<&Entry::startFrame, &Entry::endFrame, true>(components, row, index, value,
                                                                "Change animation clip start frame");
    }

    // The same edit with the roles swapped: the start frame is the other one and belongs before
    // the end.
    void AnimationEditor::onChangeAnimationClipEndFrame(Property* row, int index, int value)
    {
        changeFrame<&Entry::endFrame, &Entry::startFrame, false>(components, row, index, value,
                                                                 "Change animation clip end frame");
    }

    // Button 0 is "Play", the other one "Stop". Both act on all selected components, not just the
    // one whose entries are shown, and no undo step is made because no entry changes.
    void AnimationEditor::onClickPreview(int index, int button)
    {
        for (Component* c : components)
        {
            auto* animation = static_cast<Animation*>(c);
            if (button == 0)
                animation->playByIndex(index, 0.0f);
            else
            {
                animation->clearStates();
                animation->stop();
            }
        }
    }
}
