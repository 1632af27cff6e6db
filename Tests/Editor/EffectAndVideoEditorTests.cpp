// The cloud system, video player and video clip inspectors: clamped cloud
// parameters with one step per edit, a video file dropped from an asset tree
// onto two players, the clip's preview with its controls, and saved scenes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Audio/VideoClip.h"
#include "Audio/VideoPlayer.h"
#include "Core/Debug.h"
#include "Effects/CloudSystem.h"
#include "Inspectors/CloudSystemEditor.h"
#include "Inspectors/VideoClipEditor.h"
#include "Inspectors/VideoPlayerEditor.h"
#include "InspectorTestSupport.h"
#include "Windows/AssetsWindow.h"

namespace
{
    // Opens the cloud inspector on several cloud systems at once and edits its rows, so that the
    // tests can compare the clouds, the undo records and the rows after each edit. Giving the
    // selected clouds different starting values is what shows that undo restores each one
    // separately.
    class CloudInspector : public TestSupport::InspectorTest
    {
    protected:
        GX::CloudSystemEditor* showClouds(const std::vector<GX::CloudSystem*>& list)
        {
            return inspect<GX::CloudSystemEditor>(list);
        }
        // Calls the row's handler directly with the raw value, so an out-of-range number reaches
        // the code behind the row without mouse or keyboard input. A missing row fails the test
        // and returns before it is used; the closing frame lets the inspector react.
        void change(const std::string& label, float value)
        {
            auto* r = row<GX::PropFloat>(label);
            ASSERT_NE(r, nullptr) << label;
            r->onChange(r, value);
            frame();
        }
    };

    // Counts lines whose whole text is equal, so a longer line that merely contains the text does
    // not count.
    int countLogged(const std::vector<testsupport::LogLine>& log, const std::string& text)
    {
        int n = 0;
        for (const auto& line : log)
            n += line.text == text ? 1 : 0;
        return n;
    }
}

TEST_F(CloudInspector, EveryNumericRowKeepsToItsRangeInTheCloudsAndInTheRecord)
{
    GX::CloudSystem* a = withComponent<GX::CloudSystem>("Sky A");
    GX::CloudSystem* b = withComponent<GX::CloudSystem>("Sky B");
    // Differs from the 0.5 that A keeps, so that the last undo can show whether each cloud got its
    // own value back.
    b->coverage = 0.25f;
    showClouds({a, b});
    EXPECT_EQ(current()->name, "CloudSystemEditor");
    EXPECT_EQ(labels(), (std::vector<std::string>{"Coverage", "Density", "Layer height", "Layer thickness",
                                                  "Spatial scale", "Animation speed", "Wind"}));

    // Each entry lies outside its row's range and is kept at the nearest bound: Coverage 2.5
    // becomes 1, Layer height -20000 becomes -10000. The member pointer lets one loop read the
    // same field from both clouds.
    const struct { const char* row; float entered, kept; float GX::CloudSystem::*field; float min, max; } cases[] = {
        {"Coverage", 2.5f, 1.0f, &GX::CloudSystem::coverage, 0.0f, 1.0f},
        {"Density", -3.0f, 0.0f, &GX::CloudSystem::density, 0.0f, 1.0f},
        {"Layer height", -20000.0f, -10000.0f, &GX::CloudSystem::layerHeight, -10000.0f, 10000.0f},
        {"Layer thickness", 0.0f, 1.0f, &GX::CloudSystem::layerThickness, 1.0f, 10000.0f},
        {"Spatial scale", 0.0f, 0.00001f, &GX::CloudSystem::spatialScale, 0.00001f, 1.0f},
        {"Animation speed", 5000.0f, 1000.0f, &GX::CloudSystem::animationSpeed, 0.0f, 1000.0f},
    };
    for (const auto& c : cases)
    {
        auto* r = row<GX::PropFloat>(c.row);
        ASSERT_NE(r, nullptr) << c.row;
        EXPECT_FLOAT_EQ(r->minValue, c.min) << c.row;
        EXPECT_FLOAT_EQ(r->maxValue, c.max) << c.row;
        const float before = a->*c.field;
        change(c.row, c.entered);
        EXPECT_EQ(undoName(), std::string("Change clouds ") + c.row);
        EXPECT_FLOAT_EQ(a->*c.field, c.kept) << c.row;
        EXPECT_FLOAT_EQ(b->*c.field, c.kept) << c.row;
        // The record must hold the limited value too, or a redo could bring 2.5 back into
        // Coverage. The map is keyed by the base class pointer, hence the cast.
        EXPECT_FLOAT_EQ(GX::Undo::records.back()->floatData[1].at(static_cast<GX::Component*>(a)), c.kept) << c.row;
        // Undo followed by redo leaves the edit applied, so each round adds one step and the six
        // undos after the loop take back all six rows.
        undo();
        EXPECT_FLOAT_EQ(a->*c.field, before) << c.row;
        redo();
        EXPECT_FLOAT_EQ(b->*c.field, c.kept) << c.row;
    }
    // Each cloud system gets its own coverage back.
    for (int i = 0; i < 6; ++i)
        undo();
    // Coverage was edited first and is therefore undone last.
    EXPECT_FLOAT_EQ(a->coverage, 0.5f);
    EXPECT_FLOAT_EQ(b->coverage, 0.25f);
}

TEST_F(CloudInspector, OneDragOfDensityIsOneStepAndANegativeWindIsKept)
{
    GX::CloudSystem* a = withComponent<GX::CloudSystem>("Sky A");
    GX::CloudSystem* b = withComponent<GX::CloudSystem>("Sky B");
    a->density = 0.2f;
    b->density = 0.7f;
    showClouds({a, b});
    const std::size_t steps = GX::Undo::records.size();
    GX::TreeNode* density = row("Density");
    // The drag starts on the value, not on the label, because that is where the number can be
    // changed.
    const ImVec2 from = valueColumn(density);
    ui->drag(from, ImVec2(from.x + 60.0f, from.y), 8, draw());
    frame();
    // However many values the drag passes through, the history grows by one step, and the single
    // undo below goes back to 0.2 and 0.7.
    ASSERT_EQ(GX::Undo::records.size(), steps + 1);
    EXPECT_EQ(undoName(), "Change clouds Density");
    // The end value depends on how far the widget moves per pixel, so only its bounds are checked:
    // above the start and no higher than the limit of 1.
    EXPECT_GT(a->density, 0.2f);
    EXPECT_LE(a->density, 1.0f);
    EXPECT_FLOAT_EQ(b->density, a->density);
    undo();
    EXPECT_FLOAT_EQ(a->density, 0.2f);
    EXPECT_FLOAT_EQ(b->density, 0.7f);

    auto* wind = row<GX::PropVector3>("Wind");
    wind->onChange(wind, glm::vec3(-4.0f, 0.5f, -2.0f));
    EXPECT_EQ(undoName(), "Change clouds Wind");
    // Unlike the numeric rows, Wind is not limited: negative components arrive unchanged in both
    // clouds.
    EXPECT_EQ(b->wind, glm::vec3(-4.0f, 0.5f, -2.0f));
    undo();
    EXPECT_EQ(b->wind, glm::vec3(1.0f, 0.0f, 0.0f));
    redo();
    EXPECT_EQ(a->wind, glm::vec3(-4.0f, 0.5f, -2.0f));
    // Undo and redo must update the row's own value as well as the components, or the inspector
    // would go on showing the old wind.
    EXPECT_EQ(row<GX::PropVector3>("Wind")->value, glm::vec3(-4.0f, 0.5f, -2.0f)) << "rows refreshed";

    change("Layer thickness", 42.0f);
    // Both values read back were set through the inspector: the thickness just now, the wind by
    // the redo above.
    GX::CloudSystem* reopened = saveAndReopen<GX::CloudSystem>("Sky A", "CloudSystem");
    ASSERT_NE(reopened, nullptr);
    EXPECT_FLOAT_EQ(reopened->layerThickness, 42.0f);
    EXPECT_EQ(reopened->wind, glm::vec3(-4.0f, 0.5f, -2.0f));
}

namespace
{
    // Draws an asset tree beside the inspector so that a drag can go from one to the other.
    // video() makes a real clip file and lists it, listed() adds only a row, and dropOnClip()
    // carries a row onto the "Video clip" slot. The tests then follow the clip through the
    // players, the undo records and a reopened scene.
    class VideoInspector : public TestSupport::InspectorTest
    {
    protected:
        void SetUp() override
        {
            InspectorTest::SetUp();
            // The tests expect the clip row and the preview buttons to have images, which are
            // looked up under this folder.
            GX::MainWindow::editorIconRoot = std::string(NORVA_TEST_BIN_DIR) + "/";
            assetTree.name = "Assets";
            folder = new GX::TreeNode(&assetTree);
            folder->name = "Clips";
            folder->alias = "Clips";
            folder->isFolder = true;
            // An open folder draws its children, which a drag needs in order to find them on
            // screen.
            folder->expanded = true;
            assetTree.root->addChild(folder);
        }
        void TearDown() override
        {
            // Clips are unloaded while the base fixture is still set up, the reverse of the order
            // in SetUp.
            GX::VideoClip::unloadAll();
            InspectorTest::TearDown();
            GX::MainWindow::editorIconRoot.clear();
        }

        // A two-second clip made by ffmpeg under Assets/Clips, listed in the asset tree.
        GX::TreeNode* video(const std::string& name)
        {
            std::filesystem::create_directories(assets + "Clips");
            const std::string path = assets + "Clips/" + name;
            const std::string command = "ffmpeg -loglevel error -y -f lavfi -i testsrc=duration=2:size=64x48:rate=10 "
                                        "-pix_fmt yuv420p '" + path + "'";
            // Needs ffmpeg on the path. The quotes keep a path with spaces in one piece, and a
            // result other than 0 fails the test with the command shown.
            EXPECT_EQ(std::system(command.c_str()), 0) << command;
            EXPECT_TRUE(std::filesystem::file_size(path) > 0);
            return listed(name);
        }
        // Adds a row but no file, which is enough for a sound that is to be refused.
        GX::TreeNode* listed(const std::string& name)
        {
            auto* node = new GX::TreeNode(&assetTree);
            node->name = name;
            // The path relative to Assets, in the same form as the name a loaded clip reports,
            // such as "Clips/intro.mp4".
            node->alias = "Clips/" + name;
            // Takes what follows the last dot: "intro.mp4" gives "mp4". Without a dot, rfind
            // returns npos, adding 1 wraps it to 0, and the whole name becomes the format.
            node->format = name.substr(name.rfind('.') + 1);
            node->draggable = true;
            folder->addChild(node);
            return node;
        }
        // Both trees share one window, the assets in a child 200 wide and the inspector in the
        // rest. current() is asked for in each frame, so the closure follows a change of
        // inspector.
        NorvaEditorTest::Draw drawBoth()
        {
            return [this] {
                ui->window([this] {
                    ImGui::BeginChild("Assets", ImVec2(200.0f, 0.0f));
                    assetTree.update();
                    ImGui::EndChild();
                    ImGui::SameLine();
                    ImGui::BeginChild("Inspector", ImVec2(0.0f, 0.0f));
                    current()->update();
                    ImGui::EndChild();
                });
            };
        }
        void dropOnClip(GX::TreeNode* node)
        {
            // Both trees have to be drawn before the drag, because it aims at the places where
            // their rows appear.
            ui->frames(2, drawBoth());
            GX::TreeNode* slot = row("Video clip");
            ASSERT_NE(slot, nullptr);
            ui->drag(NorvaEditorTest::UiHarness::rowLabel(assetTree, node),
                     NorvaEditorTest::UiHarness::rowLabel(*slot->tree, slot), 8, drawBoth());
            frame();
        }
        // Looks the row up on each call, so the tests need not keep a pointer to it while the
        // inspector changes.
        GX::PropButton* clipRow() { return row<GX::PropButton>("Video clip"); }

        GX::TreeView assetTree;
        GX::TreeNode* folder = nullptr;
    };
}

TEST_F(VideoInspector, AVideoDroppedOnTwoPlayersIsOneStepAndUndoGivesEachItsOwnClip)
{
    GX::VideoPlayer* a = withComponent<GX::VideoPlayer>("Screen A");
    GX::VideoPlayer* b = withComponent<GX::VideoPlayer>("Screen B");
    GX::TreeNode* intro = video("intro.mp4");
    GX::TreeNode* outro = video("outro.mp4");
    GX::TreeNode* sound = listed("beep.wav");
    inspect<GX::VideoPlayerEditor>(std::vector<GX::VideoPlayer*>{a, b});
    EXPECT_EQ(current()->name, "VideoPlayerEditor");
    EXPECT_EQ(labels(), (std::vector<std::string>{"Video clip", "Play on start", "Loop"}));
    EXPECT_EQ(clipRow()->text, "None");
    // The row has an image even when no clip is set.
    EXPECT_NE(clipRow()->image, nullptr);

    // A click without a clip does nothing.
    ui->click(valueColumn(clipRow()), draw());
    EXPECT_TRUE(GX::Undo::records.empty());

    dropOnClip(intro);
    EXPECT_EQ(clipRow()->text, "intro.mp4") << "shown at once";
    EXPECT_EQ(undoName(), "Change video player file");
    EXPECT_EQ(GX::Undo::records.size(), 1u);
    ASSERT_NE(a->getVideoClip(), nullptr);
    // Compares pointers: both players share one loaded clip rather than holding a copy each.
    EXPECT_EQ(a->getVideoClip(), b->getVideoClip());
    EXPECT_EQ(a->getVideoClip()->getName(), "Clips/intro.mp4");
    // Setting the clip on two players logs the warning once, not once for each.
    EXPECT_EQ(countLogged(log, GX::VideoPlayer::disabledWarning), 1);

    undo();
    EXPECT_EQ(a->getVideoClip(), nullptr);
    EXPECT_EQ(b->getVideoClip(), nullptr);
    EXPECT_EQ(clipRow()->text, "None");
    redo();
    EXPECT_EQ(b->getVideoClip()->getName(), "Clips/intro.mp4");

    // B gets its own clip, then both get outro; undo gives each its own back by path.
    b->setVideoClip(GX::VideoClip::load(assets, "Clips/outro.mp4", true));
    // B already has outro, so only A visibly changes. The step must still remember two different
    // old clips, intro for A and outro for B.
    dropOnClip(outro);
    EXPECT_EQ(a->getVideoClip()->getName(), "Clips/outro.mp4");
    undo();
    EXPECT_EQ(a->getVideoClip()->getName(), "Clips/intro.mp4");
    EXPECT_EQ(b->getVideoClip()->getName(), "Clips/outro.mp4");
    EXPECT_EQ(countLogged(log, GX::VideoPlayer::disabledWarning), 1) << "once per run";

    // A sound is refused.
    const std::size_t steps = GX::Undo::records.size();
    // The sound's row is draggable like the others, so the refusal has to come from the slot.
    dropOnClip(sound);
    EXPECT_EQ(GX::Undo::records.size(), steps);
    // With different clips selected, the row shows that of A, the first player; B still has outro.
    EXPECT_EQ(clipRow()->text, "intro.mp4");

    // Reopening B shows that its own clip was saved, not the one named in the row.
    GX::VideoPlayer* reopened = saveAndReopen<GX::VideoPlayer>("Screen B", "VideoPlayer");
    ASSERT_NE(reopened, nullptr);
    ASSERT_NE(reopened->getVideoClip(), nullptr);
    EXPECT_EQ(reopened->getVideoClip()->getName(), "Clips/outro.mp4");
}

TEST_F(VideoInspector, FlagsAreStepsAndAClipThatIsNotLoadedShowsNone)
{
    GX::VideoPlayer* a = withComponent<GX::VideoPlayer>("Screen A");
    GX::VideoPlayer* b = withComponent<GX::VideoPlayer>("Screen B");
    // B loops from the start and A does not, so the undo of the Loop edit has two different values
    // to restore.
    b->setLoop(true);
    video("intro.mp4");
    GX::VideoClip* clip = GX::VideoClip::load(assets, "Clips/intro.mp4", true);
    a->setVideoClip(clip);
    inspect<GX::VideoPlayerEditor>(std::vector<GX::VideoPlayer*>{a, b});
    EXPECT_EQ(clipRow()->text, "intro.mp4");

    // A click shows the clip in the asset browser: no step.
    ASSERT_NE(GX::assetsWindow, nullptr);
    // Called directly with a clip set, the case that the click on an empty row in the test above
    // leaves out.
    clipRow()->onClick(clipRow());
    EXPECT_TRUE(GX::Undo::records.empty());

    auto* loop = row<GX::PropBool>("Loop");
    loop->onChange(loop, true);
    EXPECT_EQ(undoName(), "Change video player loop");
    EXPECT_TRUE(a->getLoop());
    auto* start = row<GX::PropBool>("Play on start");
    start->onChange(start, true);
    EXPECT_EQ(undoName(), "Change video player play on start");
    EXPECT_TRUE(b->getPlayOnStart());
    // Steps come back newest first: play on start, then loop. The two redos further down apply
    // both again, so that the saved scene has A looping.
    undo();
    EXPECT_FALSE(b->getPlayOnStart());
    undo();
    EXPECT_FALSE(a->getLoop());
    EXPECT_TRUE(b->getLoop()) << "its own flag back";
    redo();
    redo();

    GX::VideoPlayer* reopened = saveAndReopen<GX::VideoPlayer>("Screen A", "VideoPlayer");
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(reopened->getLoop());
    EXPECT_EQ(reopened->getVideoClip()->getName(), "Clips/intro.mp4");

    clip = reopened->getVideoClip();
    // The player still holds the clip; only the loaded flag is cleared, so the row has to look at
    // the flag and not just at the pointer.
    clip->loaded = false;
    inspect<GX::VideoPlayerEditor>(std::vector<GX::VideoPlayer*>{reopened});
    EXPECT_EQ(clipRow()->text, "None") << "a clip that is not loaded";
}

TEST_F(VideoInspector, TheClipPreviewWarnsOnceShowsZeroTimeAndItsSliderStaysAtZero)
{
    video("intro.mp4");
    GX::VideoClip* clip = GX::VideoClip::load(assets, "Clips/intro.mp4", true);
    ASSERT_NE(clip, nullptr);
    auto* editor = new GX::VideoClipEditor();
    editor->init(clip);
    // The warning comes from init alone, before the editor has been shown or drawn.
    EXPECT_EQ(countLogged(log, GX::VideoPlayer::disabledWarning), 1) << "opening warns";
    show(editor);
    EXPECT_EQ(editor->name, "VideoClipEditor");
    EXPECT_TRUE(labels().empty());
    ASSERT_NE(editor->playIcon, nullptr);
    ASSERT_NE(editor->pauseIcon, nullptr);
    ASSERT_NE(editor->stopIcon, nullptr);
    EXPECT_EQ(GX::VideoClipEditor::timeLine(0.0f), "00:00 / 00:00");
    // 75 seconds are one minute and 15 seconds; the time after the slash stays at zero whatever is
    // passed here.
    EXPECT_EQ(GX::VideoClipEditor::timeLine(75.0f), "01:15 / 00:00");

    // The preview drawn alone, its slider moved.
    auto preview = [&] {
        ui->window([&] {
            // The capture must follow the preview directly: it stores, under "position", the
            // rectangle that is read back below as the slider's.
            editor->drawPreview();
            ui->capture("position");
        });
    };
    ui->frames(2, preview);
    const NorvaEditorTest::Rect slider = ui->itemRect("position");
    ASSERT_TRUE(slider.valid());
    // Runs from 4 pixels inside the left edge to 4 pixels inside the right, nearly the full
    // length, so a slider that kept its value would end far from 0.
    ui->drag(ImVec2(slider.minX + 4.0f, slider.center().y), ImVec2(slider.maxX - 4.0f, slider.center().y), 6, preview);
    ui->frame(preview);
    EXPECT_EQ(editor->player->getPlaybackPosition(), 0);

    editor->player->play();
    EXPECT_EQ(countLogged(log, GX::VideoPlayer::disabledWarning), 1) << "playing later logs nothing more";
    EXPECT_FALSE(editor->player->isPlaying());
    EXPECT_TRUE(GX::Undo::records.empty()) << "the preview records nothing";
}
