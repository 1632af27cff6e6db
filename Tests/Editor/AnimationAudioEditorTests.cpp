// The animation inspector (clip entries addressed by position over every
// selected animation that has the entry, drops of real clips, frame limits,
// undo and redo, saved scenes) and the audio inspectors (the clip preview's
// position line over real files, the source's rows and OpenAL values, the
// listener gain).

#include <gtest/gtest.h>

#include <AL/al.h>

#include <filesystem>

#include "Animation/Animation.h"
#include "Assets/AnimationClip.h"
#include "Audio/AudioClip.h"
#include "Audio/AudioListener.h"
#include "Audio/AudioSource.h"
#include "Audio/SoundManager.h"
#include "Core/IO.h"
#include "Core/Time.h"
#include "Import/ModelAnimations.h"
#include "Inspectors/AnimationEditor.h"
#include "Inspectors/AudioEditors.h"
#include "InspectorTestSupport.h"
#include "TestAudio.h"
#include "Widgets/TreeView.h"

namespace
{
    namespace fs = std::filesystem;
    using Entry = GX::AnimationClipInfo;

    // Builds an entry value in the order the tests write it. The clip is optional because several
    // tests need an entry with no file behind it, whose frames have no upper limit.
    Entry entry(const std::string& name, float speed, int start, int end, bool loop, GX::AnimationClip* clip = nullptr)
    {
        Entry e;
        e.name = name;
        e.speed = speed;
        e.startFrame = start;
        e.endFrame = end;
        e.loop = loop;
        e.clip = clip;
        return e;
    }

    // Checks a whole entry with EXPECT, so one call reports all the fields that differ. The clip
    // is compared by address, so callers pass the object that load returned; leaving it out
    // asserts that the entry has no clip.
    void expectEntry(const Entry& e, const std::string& name, float speed, int start, int end, bool loop,
                     const GX::AnimationClip* clip = nullptr)
    {
        EXPECT_EQ(e.name, name);
        EXPECT_FLOAT_EQ(e.speed, speed);
        EXPECT_EQ(e.startFrame, start);
        EXPECT_EQ(e.endFrame, end);
        EXPECT_EQ(e.loop, loop);
        EXPECT_EQ(e.clip, clip);
    }

    class AnimationInspector : public TestSupport::InspectorTest
    {
    protected:
        // The entries go straight into the component. Tests call this before showAnimations, so
        // the inspector builds its rows from entries that are already there.
        GX::Animation* animation(const std::string& name, const std::vector<Entry>& entries = {})
        {
            GX::Animation* a = withComponent<GX::Animation>(name);
            for (const Entry& e : entries)
                a->addAnimationClip(e);
            return a;
        }
        void showAnimations(const std::vector<GX::Animation*>& list) { inspect<GX::AnimationEditor>(list); }
        // Returns the rows as shown, in order. A missing "Animation clips" row gives an empty
        // list, the same as a row without children.
        std::vector<std::string> entryLabels() const
        {
            std::vector<std::string> list;
            if (GX::TreeNode* clips = row("Animation clips"))
                for (GX::TreeNode* child : clips->children)
                    list.push_back(child->name);
            return list;
        }
        // Looks the row up on every call, so a test does not keep a node from before a rebuild.
        // The "Animation clips" row must exist, and an index past the last entry throws from at().
        GX::TreeNode* entryRow(std::size_t index) const { return row("Animation clips")->children.at(index); }
        // Finds a field by the entry's position, since names can repeat (two presses of "+" would
        // give two "New animation" rows) or change during a test. Null when the entry has no row
        // with that label.
        GX::Property* entryField(std::size_t index, const std::string& label) const
        {
            for (GX::TreeNode* child : entryRow(index)->children)
                if (child->name == label)
                    return static_cast<GX::Property*>(child);
            return nullptr;
        }
        // The ASSERT macros need a void function and leave only this helper when they fail, so the
        // calling test goes on. The closing frame lets the inspector draw the new entry before the
        // labels are read.
        void clickPlus()
        {
            GX::TreeNode* clips = row("Animation clips");
            ASSERT_NE(clips, nullptr);
            ASSERT_TRUE(clips->showButton);
            EXPECT_EQ(clips->buttonText, "+");
            clips->onButtonClick(clips);
            frame();
        }
        // A node of an asset tree at the path (relative to the assets folder), as the asset browser drags it.
        GX::TreeNode* assetNode(const std::string& path)
        {
            // Every call grows a new branch from the root, without reusing folders that are
            // already there. For "Music/Theme.wav" the first slash is at 5, giving "Music"; from
            // becomes 6, no slash follows, and the rest, "Theme.wav", becomes the leaf that is
            // returned.
            GX::TreeNode* parent = assetTree.root;
            std::size_t from = 0;
            // There is no loop condition because the last part of the path has no slash after it:
            // it still needs its node, so the break comes only after the node was added.
            for (std::size_t slash = path.find('/'); ; slash = path.find('/', from))
            {
                auto* node = new GX::TreeNode(&assetTree);
                node->name = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
                node->format = GX::IO::getFileExtension(node->name);
                parent->addChild(node);
                parent = node;
                if (slash == std::string::npos)
                    break;
                from = slash + 1;
            }
            return parent;
        }
        // A clip of a skinned model of Debian's assimp test models saved as `name`; null when they are missing.
        GX::AnimationClip* realClip(const std::string& name)
        {
            const fs::path model = "/usr/share/assimp/models/FBX/animation_with_skeleton.fbx";
            if (!fs::exists(model))
                return nullptr;
            fs::copy_file(model, assets + "Skinned.fbx", fs::copy_options::overwrite_existing);
            GX::importAnimations(assets, "Skinned.fbx");
            // The names the importer gives its files are not assumed: the folder is searched for
            // the first .animation file that loads.
            for (const auto& file : fs::recursive_directory_iterator(assets))
                if (file.path().extension() == ".animation")
                {
                    const std::string relative = fs::relative(file.path(), assets).string();
                    GX::AnimationClip* imported = GX::AnimationClip::load(assets, relative);
                    if (!imported || !imported->loaded)
                        continue;
                    // Saving under the plain name and loading that file gives a clip whose path
                    // matches a node made by assetNode(name). The function returns at once, as the
                    // save has just added a file to the folder being walked.
                    imported->save(assets + name);
                    return GX::AnimationClip::load(assets, name);
                }
            return nullptr;
        }

        // A clip of that duration saved in the assets folder and loaded from there.
        GX::AnimationClip* savedClip(const std::string& name, float duration)
        {
            // The clip built here only serves to write the file and is deleted. The one returned
            // comes from load, as it would for a drop or an undo, so tests can compare its address
            // with what the component holds.
            GX::AnimationClip* made = GX::AnimationClip::create(assets, name);
            made->duration = duration;
            made->save(assets + name);
            delete made;
            return GX::AnimationClip::load(assets, name);
        }

        // A fixture member, so the nodes dropped from it keep a valid tree for the whole test.
        GX::TreeView assetTree;
    };
}

TEST_F(AnimationInspector, PlusAddsTheDefaultEntryToEveryAnimationAndUndoTakesTheLastOfEachAway)
{
    // The animations hold one, zero and two entries, so the added one lands at index 1, 0 and 2.
    // An undo that removed one shared index from all of them would fail on B or C.
    GX::Animation* a = animation("A", {entry("Idle", 2.0f, 1, 5, true)});
    GX::Animation* b = animation("B");
    GX::Animation* c = animation("C", {entry("X", 1.0f, 0, 1, false), entry("Y", 1.0f, 0, 1, false)});
    showAnimations({a, b, c});
    EXPECT_EQ(labels(), std::vector<std::string>{"Animation clips"});
    // The rows follow the first selected animation: B has no entries and C has two, yet the list
    // shows only A's.
    EXPECT_EQ(entryLabels(), std::vector<std::string>{"Idle"});
    EXPECT_EQ(row("Animation clips/Idle")->children.size(), 7u);

    clickPlus();
    EXPECT_EQ(undoName(), "Add animation clip");
    ASSERT_EQ(a->getNumAnimationClips(), 2);
    ASSERT_EQ(b->getNumAnimationClips(), 1);
    ASSERT_EQ(c->getNumAnimationClips(), 3);
    expectEntry(*c->getAnimationClipInfo(2), "New animation", 1.0f, 0, 100, false);
    EXPECT_EQ(entryLabels(), (std::vector<std::string>{"Idle", "New animation"}));

    undo();
    EXPECT_EQ(a->getNumAnimationClips(), 1);
    EXPECT_EQ(b->getNumAnimationClips(), 0);
    ASSERT_EQ(c->getNumAnimationClips(), 2);
    // Only the count would not tell which entry was removed; the remaining "Y" shows that the
    // added one went and C's own two stayed.
    EXPECT_EQ(c->getAnimationClipInfo(1)->name, "Y") << "the last entry of each went";
    EXPECT_EQ(entryLabels(), std::vector<std::string>{"Idle"});

    redo();
    ASSERT_EQ(b->getNumAnimationClips(), 1);
    expectEntry(*b->getAnimationClipInfo(0), "New animation", 1.0f, 0, 100, false);
    expectEntry(*a->getAnimationClipInfo(1), "New animation", 1.0f, 0, 100, false);
    EXPECT_EQ(c->getNumAnimationClips(), 3);
}

TEST_F(AnimationInspector, ADroppedRealClipAddsAnEntryNamedAfterItsFileEndingAtItsDuration)
{
    GX::AnimationClip* walk = realClip("Walk.animation");
    if (!walk)
        GTEST_SKIP() << "Assimp's test models are not installed";
    // A clip of one frame or less would truncate to an end frame of 0 or 1 and make the checks
    // below say little.
    ASSERT_GT(walk->duration, 1.0f);
    GX::Animation* a = animation("A");
    GX::Animation* b = animation("B", {entry("Old", 1.0f, 0, 3, false)});
    showAnimations({a, b});
    GX::TreeNode* clips = row("Animation clips");
    ASSERT_TRUE(clips->isSupportedFormat("animation", &assetTree));
    // The drop handler is called directly with a node, in place of a mouse drag; the clip is then
    // found through the node's path in the tree.
    clips->onDrop(clips, assetNode("Walk.animation"));
    frame();
    EXPECT_EQ(undoName(), "Add animation clip");
    ASSERT_EQ(a->getNumAnimationClips(), 1);
    // The name is the file's without its extension and the end frame is the duration cut to a
    // whole number. Expecting `walk` itself means the drop got the object that was already loaded,
    // not a second copy.
    expectEntry(*a->getAnimationClipInfo(0), "Walk", 1.0f, 0, int(walk->duration), false, walk);
    expectEntry(*b->getAnimationClipInfo(1), "Walk", 1.0f, 0, int(walk->duration), false, walk);
    EXPECT_EQ(entryLabels(), std::vector<std::string>{"Walk"});
    // The button of the "Clip" row shows the clip without ".animation".
    EXPECT_EQ(static_cast<GX::PropButton*>(entryField(0, "Clip"))->text, "Walk");

    undo();
    EXPECT_EQ(a->getNumAnimationClips(), 0);
    EXPECT_EQ(b->getNumAnimationClips(), 1);
    redo();
    ASSERT_EQ(a->getNumAnimationClips(), 1);
    EXPECT_EQ(a->getAnimationClipInfo(0)->clip, walk);
    EXPECT_EQ(a->getAnimationClipInfo(0)->endFrame, int(walk->duration));

    // A clip that does not load adds nothing and records nothing.
    const std::size_t steps = GX::Undo::records.size();
    // The row is fetched again, because the drop, undo and redo since the first lookup may have
    // rebuilt the tree.
    clips = row("Animation clips");
    clips->onDrop(clips, assetNode("Missing.animation"));
    frame();
    EXPECT_EQ(GX::Undo::records.size(), steps);
    EXPECT_EQ(a->getNumAnimationClips(), 1);

    // The clip dropped on an entry's "Clip" row: a clip shorter than the entry cuts both frames.
    GX::AnimationClip* loadedShort = savedClip("Short.animation", 4.7f);
    // Both frames lie beyond the short clip. Its duration of 4.7 truncates to a last frame of 4,
    // so 6 and 50 both become 4.
    GX::Animation* c = animation("C", {entry("Long", 1.0f, 6, 50, false, walk)});
    // C comes first, so the rows show its values, while A's entry at the same index takes the same
    // drop.
    showAnimations({c, a});
    GX::Property* clipRow = entryField(0, "Clip");
    clipRow->onDrop(clipRow, assetNode("Short.animation"));
    frame();
    EXPECT_EQ(undoName(), "Change animation clip file");
    expectEntry(*c->getAnimationClipInfo(0), "Long", 1.0f, 4, 4, false, loadedShort);
    EXPECT_EQ(a->getAnimationClipInfo(0)->endFrame, 4);
    EXPECT_EQ(static_cast<GX::PropInt*>(entryField(0, "End frame"))->value, 4);
    // The drop changed the clip and two frames, but it is one step: a single undo gives back the
    // old clip together with 6 and 50.
    undo();
    expectEntry(*c->getAnimationClipInfo(0), "Long", 1.0f, 6, 50, false, walk);
    redo();
    expectEntry(*c->getAnimationClipInfo(0), "Long", 1.0f, 4, 4, false, loadedShort);
}

TEST_F(AnimationInspector, RemovingTheMiddleEntryAndUndoingPutsItBackWhole)
{
    GX::AnimationClip* jump = savedClip("Jump.animation", 30.0f);
    ASSERT_TRUE(jump && jump->loaded);
    // The middle entry differs from its neighbours in every field, so a field lost by the undo, or
    // an entry put back at the end, is noticed.
    GX::Animation* a =
        animation("A", {entry("First", 1.0f, 0, 1, false), entry("Jump", 0.5f, 3, 27, true, jump),
                        entry("Last", 1.0f, 0, 2, false)});
    showAnimations({a});
    GX::TreeNode* middle = entryRow(1);
    ASSERT_EQ(middle->popupItems, std::vector<std::string>{"Remove"});
    // The handler takes the index of the popup item; 0 is "Remove", the only one, as checked just
    // before.
    middle->onPopupItem(middle, 0);
    frame();
    EXPECT_EQ(undoName(), "Remove animation clip");
    ASSERT_EQ(a->getNumAnimationClips(), 2);
    EXPECT_EQ(a->getAnimationClipInfo(1)->name, "Last");
    EXPECT_EQ(entryLabels(), (std::vector<std::string>{"First", "Last"}));

    GX::AnimationClip::unloadAll();  // undo loads the clip again by its path
    undo();
    ASSERT_EQ(a->getNumAnimationClips(), 3);
    // The expected clip comes from a new load and not from `jump`, a pointer taken before
    // unloadAll. The two addresses agree only if the undo and this call get the same loaded
    // object.
    expectEntry(*a->getAnimationClipInfo(1), "Jump", 0.5f, 3, 27, true, GX::AnimationClip::load(assets, "Jump.animation"));
    EXPECT_TRUE(a->getAnimationClipInfo(1)->clip->loaded);
    EXPECT_EQ(a->getAnimationClipInfo(2)->name, "Last");
    EXPECT_EQ(entryLabels(), (std::vector<std::string>{"First", "Jump", "Last"}));
    redo();
    EXPECT_EQ(a->getNumAnimationClips(), 2);

    // Delete on the selected entry row removes it as well.
    undo();
    // The entry row lies under this one, so it is opened before the key press that is meant for
    // the entry.
    row("Animation clips")->expanded = true;
    GX::TreeNode* first = entryRow(0);
    current()->treeView->selectedNodes = {first};
    ui->pressKey(SDL_SCANCODE_DELETE, draw());
    frame();
    ASSERT_EQ(a->getNumAnimationClips(), 2);
    // The undo had brought back First, Jump and Last; with First deleted, Jump moves to index 0.
    EXPECT_EQ(a->getAnimationClipInfo(0)->name, "Jump");
}

TEST_F(AnimationInspector, FramesKeepToTheClipAndToEachOther)
{
    // The fraction matters: the highest frame allowed is 40, which neither rounding up nor keeping
    // 40.9 would give.
    GX::AnimationClip* run = savedClip("Run.animation", 40.9f);
    GX::Animation* a = animation("A", {entry("Run", 1.0f, 10, 20, false, run)});
    // The same frames without a clip, to show that the limit comes from the clip and is applied to
    // each animation on its own.
    GX::Animation* b = animation("B", {entry("Free", 1.0f, 10, 20, false)});
    showAnimations({a, b});
    typeInto(entryField(0, "Start frame"), "-5");
    EXPECT_EQ(undoName(), "Change animation clip start frame");
    EXPECT_EQ(a->getAnimationClipInfo(0)->startFrame, 0) << "clamped to the clip";
    EXPECT_EQ(b->getAnimationClipInfo(0)->startFrame, -5) << "no clip: kept as typed";
    // The row shows the value that was stored after clamping, not the typed text.
    EXPECT_EQ(static_cast<GX::PropInt*>(entryField(0, "Start frame"))->value, 0);
    undo();
    EXPECT_EQ(a->getAnimationClipInfo(0)->startFrame, 10);
    EXPECT_EQ(b->getAnimationClipInfo(0)->startFrame, 10);

    // 35 is inside the clip's 0 to 40 but past the end frame of 20, so the end frame follows it
    // up.
    typeInto(entryField(0, "Start frame"), "35");
    EXPECT_EQ(a->getAnimationClipInfo(0)->startFrame, 35);
    EXPECT_EQ(a->getAnimationClipInfo(0)->endFrame, 35) << "the end frame is raised to the start";
    typeInto(entryField(0, "End frame"), "90");
    EXPECT_EQ(a->getAnimationClipInfo(0)->endFrame, 40) << "the duration truncated";
    EXPECT_EQ(b->getAnimationClipInfo(0)->endFrame, 90);
    EXPECT_EQ(static_cast<GX::PropInt*>(entryField(0, "End frame"))->value, 40);
    // 7 is below the start frame, still 35 from the edit above, so this time the start follows the
    // end down.
    typeInto(entryField(0, "End frame"), "7");
    EXPECT_EQ(a->getAnimationClipInfo(0)->startFrame, 7) << "the start frame is lowered to the end";
    EXPECT_EQ(a->getAnimationClipInfo(0)->endFrame, 7);
    undo();
    // The undo returns to the clamped 40, not to the 90 that had been typed.
    EXPECT_EQ(a->getAnimationClipInfo(0)->endFrame, 40);
}

TEST_F(AnimationInspector, AnEditOfAnEntryOnlyTheFirstObjectHasChangesAndRecordsOnlyThatObject)
{
    // Index 2 exists in Three and not in One, so each edit below has to pass over One.
    GX::Animation* three =
        animation("Three", {entry("P", 1.0f, 0, 1, false), entry("Q", 1.0f, 0, 1, false), entry("R", 1.0f, 0, 1, false)});
    GX::Animation* one = animation("One", {entry("S", 1.0f, 0, 1, false)});
    showAnimations({three, one});
    typeInto(entryField(2, "Speed"), "2.5");
    EXPECT_EQ(undoName(), "Change animation clip speed");
    EXPECT_FLOAT_EQ(three->getAnimationClipInfo(2)->speed, 2.5f);
    EXPECT_FLOAT_EQ(one->getAnimationClipInfo(0)->speed, 1.0f);
    // The last record is the step just made. Its second map holds a single component, which shows
    // that One was left out and that an undo will not write to it.
    const GX::UndoData& step = *GX::Undo::records.back();
    ASSERT_EQ(step.floatData.size(), 2u);
    EXPECT_EQ(step.floatData[1].size(), 1u);
    // The lookup uses the Component base pointer, the address under which the record keeps its
    // values.
    EXPECT_EQ(step.floatData[1].count(static_cast<GX::Component*>(three)), 1u);

    // A real click 10 units into the value column, so the hit test and the toggle are covered too.
    ui->click(valueColumn(entryField(2, "Loop"), 10.0f), draw());
    frame();
    EXPECT_EQ(undoName(), "Change animation clip loop");
    EXPECT_TRUE(three->getAnimationClipInfo(2)->loop);
    // The steps come back in reverse order: this undo takes the loop, the next one the speed.
    undo();
    EXPECT_FALSE(three->getAnimationClipInfo(2)->loop);
    undo();
    EXPECT_FLOAT_EQ(three->getAnimationClipInfo(2)->speed, 1.0f);

    // Item 0 is "Remove"; it has to work although only one of the two selected animations has the
    // entry.
    entryRow(2)->onPopupItem(entryRow(2), 0);
    frame();
    EXPECT_EQ(three->getNumAnimationClips(), 2);
    EXPECT_EQ(one->getNumAnimationClips(), 1) << "One has no third entry to remove";
}

TEST_F(AnimationInspector, ANewNameShowsAsTypedAndTheRebuildDropsWhatFollowsTheLastDot)
{
    GX::Animation* a = animation("A", {entry("Walk", 1.0f, 0, 1, false)});
    showAnimations({a});
    // The name contains a dot on purpose, because tree rows treat what follows the last dot as a
    // file extension once they are rebuilt.
    typeInto(row("Animation clips/Walk/Name"), "Run.fast");
    EXPECT_EQ(undoName(), "Change animation clip name");
    EXPECT_EQ(a->getAnimationClipInfo(0)->name, "Run.fast");
    EXPECT_EQ(entryLabels(), std::vector<std::string>{"Run.fast"});
    // Forces the rebuild. The label goes from "Run.fast" to "Run", while the entry's own name was
    // already checked to hold the full text.
    current()->updateEditor();
    frame();
    EXPECT_EQ(entryLabels(), std::vector<std::string>{"Run"});
    undo();
    EXPECT_EQ(a->getAnimationClipInfo(0)->name, "Walk");
    EXPECT_EQ(entryLabels(), std::vector<std::string>{"Walk"});
}

TEST_F(AnimationInspector, PlayStartsTheEntryAtOnceAndStopEmptiesTheStates)
{
    GX::AnimationClip* spin = savedClip("Spin.animation", 10.0f);
    // The playable entry sits at index 1 and starts at frame 3, so a preview that used the first
    // entry or began at time 0 would be caught.
    GX::Animation* a = animation("A", {entry("None", 1.0f, 0, 5, false), entry("Spin", 1.0f, 3, 8, false, spin)});
    showAnimations({a});
    auto* preview = static_cast<GX::PropButton2*>(entryField(1, "Preview"));
    EXPECT_EQ(preview->text, "Play");
    EXPECT_EQ(preview->text2, "Stop");
    // Playing and stopping are no edits: the count of undo steps is compared at the end and must
    // not have moved.
    const std::size_t steps = GX::Undo::records.size();
    // The second argument picks the half of the double button: 0 is "Play", 1 is "Stop".
    preview->onClick(preview, 0);
    ASSERT_EQ(a->getStates().size(), 1u);
    EXPECT_EQ(a->getStates()[0].clipIndex, 1);
    EXPECT_FLOAT_EQ(a->getStates()[0].time, 3.0f);
    EXPECT_FLOAT_EQ(a->getStates()[0].weight, 1.0f);
    preview->onClick(preview, 1);
    EXPECT_TRUE(a->getStates().empty());
    EXPECT_EQ(GX::Undo::records.size(), steps);
}

TEST_F(AnimationInspector, EntryEditsSurviveSavingAndReopening)
{
    GX::Animation* a = animation("Animated", {entry("Walk", 1.0f, 0, 10, false)});
    showAnimations({a});
    typeInto(entryField(0, "Speed"), "1.75");
    // The entry has no clip, so 64 is stored without a limit.
    typeInto(entryField(0, "End frame"), "64");
    clickPlus();
    // The checks below read the component returned here rather than `a`, so the values have gone
    // through the scene file.
    GX::Animation* reopened = saveAndReopen<GX::Animation>("Animated", "Animation");
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(reopened->getNumAnimationClips(), 2);
    expectEntry(*reopened->getAnimationClipInfo(0), "Walk", 1.75f, 0, 64, false);
    expectEntry(*reopened->getAnimationClipInfo(1), "New animation", 1.0f, 0, 100, false);
}

namespace
{
    class AudioInspector : public TestSupport::InspectorTest
    {
    protected:
        void SetUp() override
        {
            InspectorTest::SetUp();
            // The result is kept, not asserted, here: tests that need sound assert `audio`
            // themselves.
            audio = GX::SoundManager::init();
        }
        void TearDown() override
        {
            // The reverse of SetUp: the base fixture is torn down while the sound manager still
            // runs, and only then is sound shut down.
            InspectorTest::TearDown();
            GX::SoundManager::shutdown();
        }
        // A 75-second sine WAV made by ffmpeg in the assets folder; false when ffmpeg failed.
        bool longWav(const std::string& name)
        {
            // 75 seconds is more than a minute, so the clock text has both parts, and 8 kHz mono
            // keeps the file small. The -nostdin flag stops ffmpeg from reading the terminal and
            // -y overwrites an existing file without asking.
            return TestAudio::run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                   "sine=frequency=440:duration=75", "-ar", "8000", "-ac", "1", assets + name}) == 0;
        }
        GX::AudioClipEditor* showClip(const std::string& name)
        {
            GX::AudioClip* clip = GX::AudioClip::load(assets, name, true);
            auto* editor = new GX::AudioClipEditor();
            editor->init(clip);
            return show(editor);
        }
        // The main loop's audio step over `seconds` in frames of 0.1 s.
        void playFor(float seconds)
        {
            // The half-step margin absorbs the rounding error of adding 0.1 repeatedly. For 9.6
            // the loop runs 96 times: 9.5 is below 9.55 and 9.6 is not.
            for (float t = 0.0f; t < seconds - 0.05f; t += 0.1f)
            {
                // The frame time is set by hand, so playback is stepped by a chosen amount instead
                // of by the real clock.
                GX::Time::deltaTime = 0.1f;
                GX::SoundManager::update();
            }
            frame();
        }
        // Asks OpenAL itself instead of the component's getter, to show that the value arrived
        // there. A failed query leaves the -1, which none of the expected values equals.
        static ALint sourceInt(const GX::AudioSource& source, ALenum what)
        {
            ALint value = -1;
            alGetSourcei(source.getSourceName(), what, &value);
            return value;
        }
        bool audio = false;
    };
}

TEST(AudioClipPreviewText, MinutesAndSecondsOfThePositionAndTheLength)
{
    EXPECT_EQ(GX::AudioClipEditor::positionLine(9.6f, 75), "00:09 / 01:15");
    // 9.6 / 75 is 12.8 percent, cut to 12, just as 9.6 seconds are shown as 9.
    EXPECT_EQ(GX::AudioClipEditor::positionPercent(9.6f, 75), 12);
    EXPECT_EQ(GX::AudioClipEditor::positionLine(0.0f, 0), "00:00 / 00:00");
    EXPECT_EQ(GX::AudioClipEditor::positionLine(3.0f, 0), "00:00 / 00:00") << "no length: no position";
    // A length of 0 has to be caught before the division.
    EXPECT_EQ(GX::AudioClipEditor::positionPercent(3.0f, 0), 0);
    EXPECT_EQ(GX::AudioClipEditor::clockText(3599), "59:59");
    // 6000 / 60 is 100: there is no hour part, and the minutes simply grow past two digits.
    EXPECT_EQ(GX::AudioClipEditor::clockText(6000), "100:00");
}

TEST_F(AudioInspector, TheClipPreviewPlaysPausesAndStopsItsOwnSourceOverARealFile)
{
    ASSERT_TRUE(audio);
    ASSERT_TRUE(longWav("Long.wav"));
    GX::AudioClipEditor* editor = showClip("Long.wav");
    EXPECT_EQ(editor->name, "AudioClipEditor");
    EXPECT_TRUE(labels().empty());
    GX::AudioSource* source = editor->getPreviewSource();
    ASSERT_NE(source, nullptr);
    // The source belongs to the editor and not to an object of the scene; being 2D, it does not
    // depend on where a listener stands.
    EXPECT_EQ(source->getGameObject(), nullptr);
    EXPECT_TRUE(source->getIs2D());
    EXPECT_EQ(editor->positionLine(), "00:00 / 01:15");

    editor->onClickPlayPause();
    ASSERT_TRUE(source->isPlaying());
    playFor(9.6f);
    EXPECT_EQ(editor->positionLine(), "00:09 / 01:15");
    EXPECT_EQ(editor->positionPercent(), 12);

    editor->onClickPlayPause();
    EXPECT_TRUE(source->isPaused());
    // Stop is pressed while paused, and the next play must start at 00:00, not go on from second
    // 9.
    editor->onClickStop();
    EXPECT_FALSE(source->isPlaying());
    editor->onClickPlayPause();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FALSE(source->isPaused());
    EXPECT_EQ(editor->positionLine(), "00:00 / 01:15") << "from the beginning";

    // The argument is a percentage of the length: 40 percent of 75 seconds is 30.
    editor->onChangePosition(40);
    EXPECT_FLOAT_EQ(source->getPlaybackPosition(), 30.0f);
    frame();
    EXPECT_TRUE(GX::Undo::records.empty()) << "the preview records nothing";
}

TEST_F(AudioInspector, FreedesktopsAlarmClockIsSixSecondsLong)
{
    const fs::path alarm = "/usr/share/sounds/freedesktop/stereo/alarm-clock-elapsed.oga";
    if (!fs::exists(alarm))
        GTEST_SKIP() << "the freedesktop sound theme is not installed";
    ASSERT_TRUE(audio);
    // The same Ogg Vorbis file under the extension the engine reads as one.
    fs::copy_file(alarm, assets + "alarm-clock-elapsed.ogg");
    GX::AudioClipEditor* editor = showClip("alarm-clock-elapsed.ogg");
    EXPECT_EQ(editor->positionLine(), "00:00 / 00:06");
}

TEST_F(AudioInspector, TwoDOnTwoSourcesDropsTheDistanceRowsInTheSameFrameAndUndoRestoresEach)
{
    auto* a = withComponent<GX::AudioSource>("A");
    auto* b = withComponent<GX::AudioSource>("B");
    // The sources start with different values, so the undo has to restore one per source and not a
    // single shared one.
    b->setIs2D(true);
    inspect<GX::AudioSourceEditor>(std::vector<GX::AudioSource*>{a, b});
    const std::vector<std::string> all = {"Audio clip", "Play on start", "Loop", "2D", "Pitch", "Volume",
                                          "Min distance", "Max distance"};
    // The distance rows are shown although B is 2D, since the rows follow the first source.
    EXPECT_EQ(labels(), all);
    EXPECT_EQ(row<GX::PropButton>("Audio clip")->text, "None");
    ui->click(valueColumn(row("2D"), 10.0f), draw());
    EXPECT_EQ(labels(), std::vector<std::string>(all.begin(), all.end() - 2)) << "in the frame of the click";
    EXPECT_EQ(undoName(), "Change audio source is 2D");
    EXPECT_TRUE(a->getIs2D());
    EXPECT_TRUE(b->getIs2D());
    // A 2D source is one whose position OpenAL takes relative to the listener.
    EXPECT_EQ(sourceInt(*a, AL_SOURCE_RELATIVE), AL_TRUE);
    undo();
    EXPECT_FALSE(a->getIs2D());
    // B was 2D before the click and has to stay so after the undo.
    EXPECT_TRUE(b->getIs2D());
    EXPECT_EQ(sourceInt(*a, AL_SOURCE_RELATIVE), AL_FALSE);
    EXPECT_EQ(labels(), all);
}

TEST_F(AudioInspector, DistancesAreStoredWholeAndReachOpenALTruncated)
{
    ASSERT_TRUE(audio);
    auto* a = withComponent<GX::AudioSource>("A");
    inspect<GX::AudioSourceEditor>(std::vector<GX::AudioSource*>{a});
    typeInto(row("Min distance"), "2.9");
    EXPECT_EQ(undoName(), "Change audio source min distance");
    EXPECT_FLOAT_EQ(a->getMinDistance(), 2.9f);
    // The component keeps 2.9 while the integer read from OpenAL gives 2; 250.75 gives 250 in the
    // same way.
    EXPECT_EQ(sourceInt(*a, AL_REFERENCE_DISTANCE), 2);
    typeInto(row("Max distance"), "250.75");
    EXPECT_EQ(sourceInt(*a, AL_MAX_DISTANCE), 250);
    undo();
    // The two undos lead back to the defaults, 1000 for the maximum and 10 for the minimum.
    EXPECT_FLOAT_EQ(a->getMaxDistance(), 1000.0f);
    EXPECT_EQ(sourceInt(*a, AL_MAX_DISTANCE), 1000);
    undo();
    EXPECT_EQ(sourceInt(*a, AL_REFERENCE_DISTANCE), 10);
}

TEST_F(AudioInspector, ADroppedClipReachesEverySourceAndUndoGivesEachItsOwn)
{
    // The clip lies in a subfolder, so the drop only finds it if the path is put together from the
    // node and its parent.
    fs::create_directories(assets + "Music");
    ASSERT_TRUE(longWav("Music/Theme.wav"));
    ASSERT_TRUE(longWav("Other.wav"));
    auto* a = withComponent<GX::AudioSource>("A");
    auto* b = withComponent<GX::AudioSource>("B");
    // A has no clip and B has its own, which makes the undo give back two different values, one of
    // them null.
    b->setAudioClip(GX::AudioClip::load(assets, "Other.wav"));
    inspect<GX::AudioSourceEditor>(std::vector<GX::AudioSource*>{a, b});
    auto* clipRow = row<GX::PropButton>("Audio clip");
    GX::TreeView tree;
    auto* folder = new GX::TreeNode(&tree);
    folder->name = "Music";
    tree.root->addChild(folder);
    auto* file = new GX::TreeNode(&tree);
    file->name = "Theme.wav";
    file->format = "wav";
    folder->addChild(file);
    ASSERT_TRUE(clipRow->isSupportedFormat("wav", &tree));
    EXPECT_FALSE(clipRow->isSupportedFormat("png", &tree));
    clipRow->onDrop(clipRow, file);
    frame();
    EXPECT_EQ(undoName(), "Change audio source file");
    // Loading the same path again is expected to return the object the drop assigned, so addresses
    // can be compared.
    GX::AudioClip* theme = GX::AudioClip::load(assets, "Music/Theme.wav");
    EXPECT_EQ(a->getAudioClip(), theme);
    EXPECT_EQ(b->getAudioClip(), theme);
    EXPECT_EQ(row<GX::PropButton>("Audio clip")->text, "Theme.wav");
    undo();
    EXPECT_EQ(a->getAudioClip(), nullptr);
    EXPECT_EQ(b->getAudioClip(), GX::AudioClip::load(assets, "Other.wav"));
    EXPECT_EQ(row<GX::PropButton>("Audio clip")->text, "None");
    redo();
    EXPECT_EQ(a->getAudioClip(), theme);
}

TEST_F(AudioInspector, SourceAndListenerEditsSurviveSavingAndReopening)
{
    ASSERT_TRUE(audio);
    auto* source = withComponent<GX::AudioSource>("Speaker");
    inspect<GX::AudioSourceEditor>(std::vector<GX::AudioSource*>{source});
    typeInto(row("Pitch"), "1.5");
    typeInto(row("Volume"), "0.4");
    ui->click(valueColumn(row("Loop"), 10.0f), draw());
    frame();
    EXPECT_TRUE(source->getLoop());
    EXPECT_FLOAT_EQ(source->getVolume(), 0.4f);

    auto* first = withComponent<GX::AudioListener>("Ears");
    auto* second = withComponent<GX::AudioListener>("Other ears");
    inspect<GX::AudioListenerEditor>(std::vector<GX::AudioListener*>{first, second});
    EXPECT_EQ(current()->name, "AudioListenerEditor");
    EXPECT_EQ(labels(), std::vector<std::string>{"Volume"});
    typeInto(row("Volume"), "0.3");
    EXPECT_EQ(undoName(), "Change audio listener volume");
    EXPECT_FLOAT_EQ(first->getVolume(), 0.3f);
    EXPECT_FLOAT_EQ(second->getVolume(), 0.3f);
    // The listener's gain is one global OpenAL value and is never negative, so -1 would show that
    // the query wrote nothing.
    ALfloat gain = -1.0f;
    alGetListenerf(AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.3f);
    undo();
    EXPECT_FLOAT_EQ(first->getVolume(), 1.0f);
    alGetListenerf(AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 1.0f);
    // Puts 0.3 back, so that the saved scene holds the edited volume and not the default of 1.
    redo();

    GX::AudioSource* reopened = saveAndReopen<GX::AudioSource>("Speaker", "AudioSource");
    ASSERT_NE(reopened, nullptr);
    EXPECT_FLOAT_EQ(reopened->getPitch(), 1.5f);
    EXPECT_FLOAT_EQ(reopened->getVolume(), 0.4f);
    EXPECT_TRUE(reopened->getLoop());
    // saveAndReopen returns only the one component asked for, so the listener is searched for by
    // its object's name in the reopened scene.
    for (GX::GameObject* object : GX::Engine::getSingleton()->getGameObjects())
        if (object->getName() == "Ears")
        {
            auto* ears = dynamic_cast<GX::AudioListener*>(object->getComponent("AudioListener"));
            ASSERT_NE(ears, nullptr);
            EXPECT_FLOAT_EQ(ears->getVolume(), 0.3f);
        }
}
