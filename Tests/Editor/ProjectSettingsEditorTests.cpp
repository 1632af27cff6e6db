// The project settings inspector through real frames of the interface
// harness: which rows exist for which flags, the stored and saved values of
// its handlers (clamps, presets, numbers from texts), the layer rows, the
// collision matrix's triangle and its toggles (with bodies in play mode), the
// texture re-import behind the progress dialog, and a settings file that
// cannot be written.

#include <gtest/gtest.h>

#include <imgui.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Assets/Asset.h"
#include "Assets/Texture.h"
#include "CapturedLog.h"
#include "Core/Engine.h"
#include "Core/ProjectSettings.h"
#include "EditorUiHarness.h"
#include "PhysicsTestSupport.h"
#include "RecordingProgress.h"
#include "Assets/AssetServices.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"
#include "Windows/ProjectSettingsEditor.h"

namespace fs = std::filesystem;
using GX::ProjectSettings;
using NorvaEditorTest::UiHarness;

namespace
{
    // Pre-order search of the editor's rows by label.
    GX::Property* findRow(GX::TreeNode* node, const std::string& label)
    {
        // A node is compared before its children are searched, so the first match in tree order
        // wins and a group hides a deeper row with the same label. The start node itself is not
        // compared. The cast relies on the tree holding Property nodes.
        for (GX::TreeNode* child : node->children)
        {
            if (child->name == label)
                return static_cast<GX::Property*>(child);
            if (GX::Property* found = findRow(child, label))
                return found;
        }
        return nullptr;
    }

    // Direct children only, in display order. A null node gives an empty list, so a missing group
    // fails the comparison instead of crashing the test.
    std::vector<std::string> labelsOf(const GX::TreeNode* node)
    {
        std::vector<std::string> out;
        if (node)
            for (const GX::TreeNode* child : node->children)
                out.push_back(child->name);
        return out;
    }

    // The whole file as raw bytes. A file that cannot be opened gives an empty string.
    std::string readBytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The project settings as the file holds them.
    ProjectSettings fromFile()
    {
        ProjectSettings read;
        // A marker that no test stores: if load left the object untouched, the tag would still be
        // there, and the result could not pass for a file holding the defaults.
        read.tags = {"not read"};
        ProjectSettings::load(read);
        return read;
    }

    // A settings folder, the global settings at their defaults and restored afterwards, no play mode.
    class SettingsFolder : protected testsupport::CapturedLog
    {
    protected:
        // Must be paired with closeFolder, which puts back what is saved here. The engine path and
        // the global settings are shared by the whole test process, so both are copied before they
        // are replaced.
        void openFolder(const std::string& prefix)
        {
            GX::Engine& engine = *GX::Engine::getSingleton();
            savedPath = engine.settingsPath;
            savedSettings = ProjectSettings::global();
            ProjectSettings::global() = ProjectSettings();
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            // Process id and test name together keep test runs going on at the same time out of
            // each other's folders. A folder left under the same name is deleted first, so a test
            // can rely on starting without a settings file.
            root = fs::temp_directory_path() / (prefix + std::to_string(::getpid()) + "-" + info->name());
            fs::remove_all(root);
            fs::create_directories(root / "Settings");
            engine.settingsPath = (root / "Settings").string() + "/";
            // Work queued or undo steps recorded by an earlier test would otherwise show up here.
            // The checks that the undo position is -1 count on this reset.
            GX::MainWindow::clearDeferredActions();
            GX::Undo::clearUndo();
            captureLog();
        }

        void closeFolder()
        {
            // Queued actions are dropped, not run: they could refer to an editor that is already
            // gone, and they would act on the restored settings.
            GX::MainWindow::clearDeferredActions();
            GX::Debug::clearListeners();
            GX::Engine::getSingleton()->settingsPath = savedPath;
            ProjectSettings::global() = savedSettings;
            // With an error code remove_all does not throw, so a folder that cannot be deleted
            // does not fail the test.
            std::error_code ec;
            fs::remove_all(root, ec);
        }

        fs::path file() const { return root / "Settings" / ProjectSettings::fileName; }

        fs::path root;

    private:
        std::string savedPath;
        ProjectSettings savedSettings;
    };

    class ProjectSettingsEditorTest : public ::testing::Test, protected SettingsFolder
    {
    protected:
        void SetUp() override
        {
            // Read before the next line overwrites it; TearDown needs the earlier value.
            savedRuntime = GX::Engine::getSingleton()->isRuntime;
            GX::Engine::getSingleton()->isRuntime = false;
            openFolder("norva-projset-");
        }

        void TearDown() override
        {
            // The editor goes while the test's settings and paths are still in force. Whatever it
            // has queued is then dropped by closeFolder.
            editor.reset();
            closeFolder();
            GX::Engine::getSingleton()->isRuntime = savedRuntime;
        }

        // A new editor built from the current settings, drawn once.
        void build()
        {
            // Values written straight into the settings reach the rows through this rebuild.
            // Calling it again within a test replaces the editor, while the harness and its
            // interface state stay.
            editor = std::make_unique<GX::ProjectSettingsEditor>();
            editor->init();
            frame();
        }

        void frame() { ui.frame(drawing()); }

        // The closure looks the editor up when it draws, so it also holds after build() has put a
        // new one in place.
        NorvaEditorTest::Draw drawing()
        {
            return [this] { ui.window([this] { editor->update(); }); };
        }

        // Null when there is no such row. Changes can rebuild the tree, so a row is to be looked
        // up again after a frame rather than kept.
        GX::Property* row(const std::string& label) { return findRow(editor->treeView->root, label); }

        // The row's change handler as its widget calls it, then the frame that runs the deferred work.
        void setBool(const std::string& label, bool value)
        {
            // The cast gives null both for a missing row and for one of another type. A failed
            // ASSERT leaves only this helper; the calling test goes on.
            auto* r = dynamic_cast<GX::PropBool*>(row(label));
            ASSERT_NE(r, nullptr) << label;
            r->value = value;
            r->onChange(r, value);
            frame();
        }
        void setFloat(const std::string& label, float value)
        {
            auto* r = dynamic_cast<GX::PropFloat*>(row(label));
            ASSERT_NE(r, nullptr) << label;
            // The unclamped number goes into the row as well. If the row shows the clamped one
            // after the frame, it was really refreshed from the settings.
            r->value = value;
            r->onChange(r, value);
            frame();
        }
        // A combo's choice as its menu reports it: the index, then the text handler and the index handler.
        void choose(const std::string& label, int index)
        {
            auto* r = dynamic_cast<GX::PropComboBox*>(row(label));
            ASSERT_NE(r, nullptr) << label;
            // Only the upper end is checked; callers pass indexes from 0.
            ASSERT_LT(index, int(r->items.size()));
            r->currentIndex = index;
            // A combo may have either handler, so an empty one is skipped. If both are set, both
            // run, the text one first.
            if (r->onChangeText)
                r->onChangeText(r, r->items[std::size_t(index)]);
            if (r->onChange)
                r->onChange(r, index);
            frame();
        }
        // What the combo displays: its own text if it has one, else the item at the current index.
        // A missing row and an index outside the items give marker strings, which no comparison in
        // these tests expects.
        std::string shown(const std::string& label)
        {
            auto* r = dynamic_cast<GX::PropComboBox*>(row(label));
            if (!r)
                return "<no row>";
            if (!r->currentText.empty())
                return r->currentText;
            return r->currentIndex >= 0 && r->currentIndex < int(r->items.size())
                       ? r->items[std::size_t(r->currentIndex)]
                       : "<none>";
        }

        // Column and row are grid positions, not layer numbers. The result points into drawnBoxes,
        // which belongs to the last drawn frame, so it is to be used before the next one.
        const GX::ProjectSettingsEditor::MatrixBox* box(int column, int k) const
        {
            for (const auto& b : editor->drawnBoxes)
                if (b.column == column && b.row == k)
                    return &b;
            return nullptr;
        }
        void clickBox(int column, int k)
        {
            const auto* b = box(column, k);
            ASSERT_NE(b, nullptr);
            // The centre is worked out before the click, because the click draws frames itself and
            // the box pointer may not outlast them.
            const ImVec2 at((b->rect[0] + b->rect[2]) * 0.5f, (b->rect[1] + b->rect[3]) * 0.5f);
            ui.click(at, drawing());
            frame();
        }

        void scrollToMatrix()
        {
            // Everything but the matrix folded, so it lies inside the window.
            for (const char* group : {"Display", "Graphics", "Steam API", "Layers"})
                row(group)->expanded = false;
            // The first frame lays the folded groups out, the second draws the boxes at their
            // settled places, which clickBox then reads. With 32 layers the grid alone is 32 * 24
            // = 768 pixels high, which leaves room for headers in the 1400-pixel harness.
            frame();
            frame();
        }

        // Declared before the editor, so by the order of destruction the harness outlives it.
        UiHarness ui{1000, 1400};
        std::unique_ptr<GX::ProjectSettingsEditor> editor;
        bool savedRuntime = true;
    };
}

TEST_F(ProjectSettingsEditorTest, DisplayRowsFollowTheirFlags)
{
    // The flags stand in the order in which the rows depend on them: window mode, exclusive mode,
    // native size, then the two for dynamic resolution.
    struct Case
    {
        bool fullScreen, exclusive, native, dynamic, automatic;
        std::vector<std::string> rows;
    };
    // Case 1: full screen without exclusive mode hides the size rows although native is off. Case
    // 2: native hides width and height. Case 3: both return, and dynamic resolution adds its
    // automatic switch. Case 4: in a window the exclusive row is gone although its flag is set,
    // and automatic mode puts "Target FPS" in the place of the fixed value.
    const std::vector<Case> cases = {
        {true, false, false, false, false, {"Full screen", "Exclusive mode", "Use dynamic resolution", "Dynamic resolution"}},
        {true, true, true, false, false,
         {"Full screen", "Exclusive mode", "Use native resolution", "Use dynamic resolution", "Dynamic resolution"}},
        {true, true, false, true, false,
         {"Full screen", "Exclusive mode", "Use native resolution", "Screen width", "Screen height",
          "Use dynamic resolution", "Auto dynamic resolution", "Dynamic resolution"}},
        {false, true, false, true, true,
         {"Full screen", "Use native resolution", "Screen width", "Screen height", "Use dynamic resolution",
          "Auto dynamic resolution", "Target FPS"}},
    };
    for (const Case& c : cases)
    {
        // Written past the handlers, so nothing is saved or rebuilt by itself; build() makes the
        // rows for this case.
        ProjectSettings& s = ProjectSettings::global();
        s.fullScreen = c.fullScreen;
        s.exclusiveMode = c.exclusive;
        s.useNativeResolution = c.native;
        s.dynamicResolution = c.dynamic;
        s.autoDynamicResolution = c.automatic;
        build();
        // The message prints three flags as digits, which tells the cases apart: 100, 111, 110 and
        // 010.
        EXPECT_EQ(labelsOf(row("Display")), c.rows) << c.fullScreen << c.exclusive << c.native;
    }

    // Turning exclusive mode on through its row brings the resolution rows back after the rebuild.
    ProjectSettings::global() = ProjectSettings();
    // Native is off from the start, so width and height are held back by exclusive mode alone and
    // must appear as soon as it is turned on.
    ProjectSettings::global().useNativeResolution = false;
    build();
    EXPECT_EQ(labelsOf(row("Display")),
              (std::vector<std::string>{"Full screen", "Exclusive mode", "Use dynamic resolution", "Dynamic resolution"}));
    setBool("Exclusive mode", true);
    EXPECT_TRUE(ProjectSettings::global().exclusiveMode);
    EXPECT_EQ(labelsOf(row("Display")),
              (std::vector<std::string>{"Full screen", "Exclusive mode", "Use native resolution", "Screen width",
                                        "Screen height", "Use dynamic resolution", "Dynamic resolution"}));
    EXPECT_TRUE(fromFile().exclusiveMode);
    // The position is still where clearUndo left it: a change of project settings records no undo
    // step.
    EXPECT_EQ(GX::Undo::position, -1);
}

TEST_F(ProjectSettingsEditorTest, GroupsAndGraphicsRowsInOrder)
{
    // The App ID row exists only while the Steam API is enabled, so the flag is set before the
    // rows are built.
    ProjectSettings::global().steamApiEnabled = true;
    build();
    EXPECT_EQ(labelsOf(editor->treeView->root),
              (std::vector<std::string>{"Display", "Graphics", "Steam API", "Layers", "Physics"}));
    EXPECT_EQ(labelsOf(row("Graphics")),
              (std::vector<std::string>{"Quality preset", "FXAA", "Tonemap", "Exposure", "Brightness", "Contrast",
                                        "Saturation", "SSR (deferred)", "SSR distance", "SSR thickness",
                                        "Ambient Occlusion (SSAO)", "AO samples", "AO radius", "AO intensity",
                                        "AO bias", "Bloom", "Bloom resolution divisor", "Bloom threshold",
                                        "Bloom intensity", "Bloom radius", "V-Sync", "Shadows", "Textures"}));
    EXPECT_EQ(labelsOf(row("Shadows")),
              (std::vector<std::string>{"Enable shadows", "Directional resolution", "Spot resolution",
                                        "Point resolution", "Cascades count", "Softeness", "Shadow distance"}));
    EXPECT_EQ(labelsOf(row("Textures")),
              (std::vector<std::string>{"Compression", "Compression quality", "Max resolution"}));
    EXPECT_EQ(labelsOf(row("Steam API")), (std::vector<std::string>{"Enable Steam API", "App ID"}));
    // The App ID is not to be changed by dragging over its field.
    EXPECT_FALSE(dynamic_cast<GX::PropInt*>(row("App ID"))->useDrag);
    // Stored numbers shown as their items; the compression item is the stored value minus one.
    EXPECT_EQ(shown("Point resolution"), "2048");
    EXPECT_EQ(shown("Spot resolution"), "1024");
    EXPECT_EQ(shown("Max resolution"), "4096");
    EXPECT_EQ(shown("Compression"), "BC7");
    EXPECT_EQ(shown("Compression quality"), "Normal");

    // The handler has to lead to a rebuild, since the App ID row must disappear and not just
    // change its value.
    setBool("Enable Steam API", false);
    EXPECT_EQ(labelsOf(row("Steam API")), (std::vector<std::string>{"Enable Steam API"}));
}

TEST_F(ProjectSettingsEditorTest, MediumPresetThenCustomValues)
{
    ProjectSettings& s = ProjectSettings::global();
    // Three values that together fit no preset, so the row has to start as "Custom" and the preset
    // has something to change.
    s.fxaa = false;
    s.bloom = false;
    s.directionalShadowsQuality = 512;
    build();
    EXPECT_EQ(shown("Quality preset"), "Custom");

    // Index 0 is "Custom", so the index of a preset equals its quality level: 2 is Medium here,
    // and 3 is High in the test with the blocked folder.
    choose("Quality preset", 2);
    EXPECT_TRUE(s.fxaa);
    EXPECT_TRUE(s.shadowsEnabled);
    EXPECT_EQ(s.directionalShadowsQuality, 2048);
    EXPECT_EQ(s.spotShadowsQuality, 1024);
    EXPECT_EQ(s.pointShadowsQuality, 1024);
    EXPECT_EQ(s.shadowsCascadesCount, 4);
    EXPECT_EQ(s.shadowsSofteness, 2);
    EXPECT_TRUE(s.shadowsPresetFlag);
    EXPECT_TRUE(s.bloom);
    EXPECT_TRUE(s.ssao);
    // A preset also decides what stays off: Medium leaves reflections disabled.
    EXPECT_FALSE(s.ssr);
    EXPECT_EQ(s.aoSamples, 16);
    EXPECT_EQ(s.bloomResolutionDivisor, 2);
    EXPECT_EQ(shown("Quality preset"), "Medium");
    // Rebuilt: the rows show the preset's values.
    EXPECT_EQ(shown("Point resolution"), "1024");
    EXPECT_TRUE(dynamic_cast<GX::PropBool*>(row("Bloom"))->value);
    // The level is worked out from the loaded values, so a 2 here means that the preset's values
    // as a whole reached the file.
    EXPECT_EQ(fromFile().getQualityLevel(), 2);

    // Item 0 stands for 2 cascades where Medium has 4. One differing value is enough for the
    // preset row to fall back to "Custom".
    choose("Cascades count", 0);
    EXPECT_EQ(s.shadowsCascadesCount, 2);
    EXPECT_EQ(shown("Quality preset"), "Custom");
    EXPECT_EQ(fromFile().shadowsCascadesCount, 2);

    // "Custom" stores and writes nothing.
    const std::string before = readBytes(file());
    // A full copy, because s refers to the global object and would change along with it.
    const ProjectSettings held = s;
    // Moved back an hour, so that even a rewrite with the same bytes would show in the time,
    // however coarse the file system's clock is.
    fs::last_write_time(file(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    // Read back rather than computed, since the file system may round the time it stores.
    const auto stamp = fs::last_write_time(file());
    choose("Quality preset", 0);
    EXPECT_EQ(readBytes(file()), before);
    EXPECT_EQ(fs::last_write_time(file()), stamp);
    EXPECT_EQ(s.shadowsCascadesCount, 2);
    EXPECT_EQ(s.directionalShadowsQuality, held.directionalShadowsQuality);
    EXPECT_EQ(GX::Undo::position, -1);
}

TEST_F(ProjectSettingsEditorTest, FloatsGoThroughTheClampingSetters)
{
    build();
    // The member pointer lets one loop compare the same field in the global settings and in the
    // loaded file.
    struct Case
    {
        const char* label;
        float typed;
        float ProjectSettings::*field;
        float expected;
    };
    // NaN compares false with both ends of a range, so a plain comparison clamp could let it
    // through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values above the range end at its top (Exposure 100 becomes 16), values below at its bottom
    // (Brightness -3 becomes -1), and one inside stays (AO bias 0.25). The NaN has to come out as
    // the ordinary number 0.2.
    const Case cases[] = {
        {"Exposure", 100.0f, &ProjectSettings::exposure, 16.0f},
        {"Bloom radius", 0.0f, &ProjectSettings::bloomRadius, 0.5f},
        {"Brightness", -3.0f, &ProjectSettings::brightness, -1.0f},
        {"AO bias", 0.25f, &ProjectSettings::aoBias, 0.25f},
        {"SSR thickness", nan, &ProjectSettings::ssrThickness, 0.2f},
        {"Saturation", 9.0f, &ProjectSettings::saturation, 4.0f},
    };
    for (const Case& c : cases)
    {
        // The result is checked in three places: in memory, in the row after its frame, and in the
        // file. A clamp applied to just one of them would leave the others with the typed number.
        setFloat(c.label, c.typed);
        EXPECT_FLOAT_EQ(ProjectSettings::global().*c.field, c.expected) << c.label;
        EXPECT_FLOAT_EQ(dynamic_cast<GX::PropFloat*>(row(c.label))->value, c.expected) << c.label;
        EXPECT_FLOAT_EQ(fromFile().*c.field, c.expected) << c.label;
    }
    // Shadow distance has no range.
    setFloat("Shadow distance", 1234.5f);
    EXPECT_FLOAT_EQ(fromFile().shadowsDistance, 1234.5f);
}

TEST_F(ProjectSettingsEditorTest, TextCombosStoreTheirNumbers)
{
    build();
    // The number in the item's text is stored, not its index: item 2 reads 32, and 32 is what
    // aoSamples gets.
    choose("AO samples", 2);
    EXPECT_EQ(ProjectSettings::global().aoSamples, 32);
    choose("Bloom resolution divisor", 2);
    EXPECT_EQ(ProjectSettings::global().bloomResolutionDivisor, 4);
    choose("Spot resolution", 0);
    EXPECT_EQ(ProjectSettings::global().spotShadowsQuality, 256);
    // Index and value differ here too: item 3 stores 6.
    choose("Softeness", 3);
    EXPECT_EQ(ProjectSettings::global().shadowsSofteness, 6);
    // Read once after four changes, so the last save must also carry the three earlier ones.
    const ProjectSettings read = fromFile();
    EXPECT_EQ(read.aoSamples, 32);
    EXPECT_EQ(read.bloomResolutionDivisor, 4);
    EXPECT_EQ(read.spotShadowsQuality, 256);
    EXPECT_EQ(read.shadowsSofteness, 6);
}

TEST_F(ProjectSettingsEditorTest, DamagedTonemapShowsAcesUntilOneIsPicked)
{
    // A number outside the tonemap items, as a damaged file could hold it.
    ProjectSettings::global().tonemap = 7;
    build();
    EXPECT_EQ(shown("Tonemap"), "ACES");
    // Drawing the fallback must not write it back: the 7 stays in the settings until the user
    // picks an item.
    frame();
    EXPECT_EQ(ProjectSettings::global().tonemap, 7);
    choose("Tonemap", 2);
    EXPECT_EQ(ProjectSettings::global().tonemap, 2);
    EXPECT_EQ(fromFile().tonemap, 2);
    // Index 0 is a real choice and has to be stored like the others, not taken for "nothing
    // picked".
    choose("Tonemap", 0);
    EXPECT_EQ(fromFile().tonemap, 0);
}

TEST_F(ProjectSettingsEditorTest, LayerRowsAddRenameAndRemove)
{
    ProjectSettings& s = ProjectSettings::global();
    s.layers = {"Water", "Enemies", "Props"};
    build();
    // The labels count the names from 0, while layer 0 is the built-in "Default". Row "0" with
    // "Water" therefore names layer 1, and row n names layer n + 1.
    EXPECT_EQ(labelsOf(row("Layers")), (std::vector<std::string>{"0", "1", "2"}));
    GX::Property* layers = row("Layers");
    EXPECT_TRUE(layers->showButton);
    EXPECT_EQ(layers->buttonText, "+");

    // "+" appends an empty name, saved with the next change only.
    layers->onButtonClick(layers);
    // The append is checked after a frame, which gives deferred work and the rebuild of the rows
    // their turn.
    frame();
    EXPECT_EQ(s.layers, (std::vector<std::string>{"Water", "Enemies", "Props", ""}));
    // The folder started empty and nothing else has been changed, so a file here could only come
    // from the "+".
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(labelsOf(row("Layers")), (std::vector<std::string>{"0", "1", "2", "3"}));

    auto* third = dynamic_cast<GX::PropString*>(row("3"));
    ASSERT_NE(third, nullptr);
    third->value = "Pickups";
    // The handler gets the new text as the field would pass it. This save also writes the name
    // that "+" had only added in memory.
    third->onChange(third, "Pickups");
    frame();
    EXPECT_EQ(fromFile().layers, (std::vector<std::string>{"Water", "Enemies", "Props", "Pickups"}));

    // "Remove" of row 0: the later names move up.
    GX::Property* first = row("0");
    ASSERT_EQ(first->popupItems, (std::vector<std::string>{"Remove"}));
    // Item 0 is "Remove", the menu's single entry.
    first->onPopupItem(first, 0);
    // Two frames give the deferred removal and the rebuilding of the rows time to finish. The
    // pointer to the old row is not used after this.
    frame();
    frame();
    EXPECT_EQ(s.layers, (std::vector<std::string>{"Enemies", "Props", "Pickups"}));
    EXPECT_EQ(fromFile().layers, s.layers);
    // Looked up anew: the label "0" now belongs to the name that stood in row 1 before.
    EXPECT_EQ(dynamic_cast<GX::PropString*>(row("0"))->value, "Enemies");

    // 31 names: "+" does nothing; 30: one more.
    s.layers.assign(31, "L");
    // 31 names and "Default" make 32 layers, the most there can be.
    build();
    row("Layers")->onButtonClick(row("Layers"));
    frame();
    EXPECT_EQ(s.layers.size(), 31u);
    // One below the limit, so the same button must work once more and end exactly at 31.
    s.layers.resize(30);
    build();
    row("Layers")->onButtonClick(row("Layers"));
    frame();
    EXPECT_EQ(s.layers.size(), 31u);
    EXPECT_EQ(s.layers.back(), "");
    EXPECT_EQ(GX::Undo::position, -1);
}

TEST_F(ProjectSettingsEditorTest, MatrixIsATriangleOfPairs)
{
    ProjectSettings& s = ProjectSettings::global();
    s.layers = {"Water", "Enemies", "Props"};
    // One pair is cleared before the editor exists, so the first click on its box must set it, not
    // clear it.
    s.setLayerCollision(3, 0, false);
    build();
    scrollToMatrix();
    // "Default" is put in front of the names, which makes an index in this list the layer number.
    EXPECT_EQ(editor->matrixLayers, (std::vector<std::string>{"Default", "Water", "Enemies", "Props"}));
    // With n layers, column c stands for layer n - 1 - c and has n - c boxes, down to the layer
    // paired with itself. For 4 layers that is 4 + 3 + 2 + 1 = 10 boxes, one for each unordered
    // pair.
    std::vector<int> perColumn(4, 0);
    for (const auto& b : editor->drawnBoxes)
        ++perColumn[std::size_t(b.column)];
    EXPECT_EQ(perColumn, (std::vector<int>{4, 3, 2, 1}));
    const auto* first = box(0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->columnLayer, 3);
    EXPECT_EQ(first->rowLayer, 0);
    // Boxes on the 24-pixel grid: columns right of the labels, rows below the headers.
    const auto* next = box(1, 2);
    ASSERT_NE(next, nullptr);
    // One column to the right is 24 pixels; two rows down are 48.
    EXPECT_FLOAT_EQ(next->rect[0] - first->rect[0], 24.0f);
    EXPECT_FLOAT_EQ(next->rect[1] - first->rect[1], 48.0f);
    // Both sizes have to leave room for the texts; the exact numbers depend on the font, so only a
    // lower limit is tested.
    EXPECT_GT(editor->headerHeight, 20.0f);
    EXPECT_GT(editor->labelWidth, 20.0f);

    // The box of [3][0] shows its entry; a click sets both entries of the pair and saves.
    clickBox(0, 0);
    EXPECT_TRUE(s.getLayerCollision(3, 0));
    EXPECT_TRUE(s.getLayerCollision(0, 3));
    // The second click brings the pair back to cleared, so it counts among the cleared entries at
    // the end.
    clickBox(0, 0);
    EXPECT_FALSE(s.getLayerCollision(3, 0));
    EXPECT_FALSE(s.getLayerCollision(0, 3));
    // Another pair: layers 2 (column 1) and 1 (row 1).
    clickBox(1, 1);
    const ProjectSettings read = fromFile();
    EXPECT_FALSE(read.getLayerCollision(2, 1));
    EXPECT_FALSE(read.getLayerCollision(1, 2));
    EXPECT_FALSE(read.getLayerCollision(0, 3));
    // A pair that no click touched. It would be hit if column numbers were taken for layer
    // numbers.
    EXPECT_TRUE(read.getLayerCollision(1, 3));
    // Two pairs are cleared, [3][0] and [2][1], each stored in both directions: 4 entries. More
    // would mean that a click reached a foreign pair.
    int cleared = 0;
    for (bool entry : read.collisionMatrix)
        cleared += entry ? 0 : 1;
    EXPECT_EQ(cleared, 4);
    EXPECT_EQ(GX::Undo::position, -1);
}

TEST_F(ProjectSettingsEditorTest, FullMatrixBoxTogglesOnlyItsPair)
{
    // 32 layers: 528 boxes; column 1 / row 11 (layers 30 and 11) is not column 11 / row 1 (layers 20 and 1).
    ProjectSettings& s = ProjectSettings::global();
    // 31 names on top of the built-in layer 0 fill the matrix to its full 32 layers.
    for (int i = 1; i < 32; ++i)
        s.layers.push_back("Layer " + std::to_string(i));
    build();
    scrollToMatrix();
    // 32 + 31 + ... + 1 = 32 * 33 / 2 = 528.
    EXPECT_EQ(editor->drawnBoxes.size(), 528u);
    clickBox(1, 11);
    EXPECT_FALSE(s.getLayerCollision(30, 11));
    EXPECT_FALSE(s.getLayerCollision(11, 30));
    // The box with column and row exchanged: column 11 is layer 31 - 11 = 20, row 1 is layer 1. It
    // must keep its value.
    EXPECT_TRUE(s.getLayerCollision(20, 1));
    EXPECT_TRUE(s.getLayerCollision(1, 20));
    int cleared = 0;
    for (bool entry : s.collisionMatrix)
        cleared += entry ? 0 : 1;
    // The clicked pair in its two directions and nothing else.
    EXPECT_EQ(cleared, 2);
}

TEST_F(ProjectSettingsEditorTest, UnwritableSettingsFolderKeepsTheValue)
{
    build();
    // A settings "folder" that is a file: nothing can be written below it.
    const fs::path blocker = root / "blocked";
    // A plain file in the path makes writing fail even for a user whom folder permissions would
    // not stop.
    std::ofstream(blocker) << "x";
    // Changed only after openFolder saved the engine's path, so closeFolder still restores the
    // right one.
    GX::Engine::getSingleton()->settingsPath = blocker.string() + "/";
    setFloat("Exposure", 3.0f);
    // A failed save does not roll the change back: the new value stays in use in memory.
    EXPECT_FLOAT_EQ(ProjectSettings::global().exposure, 3.0f);
    EXPECT_TRUE(loggedContaining("Project settings could not be saved"));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const testsupport::LogLine& l) { return l.type == GX::Debug::Error; }));
    // The preset goes through the same failing save and must still be applied and shown.
    choose("Quality preset", 3);
    EXPECT_EQ(ProjectSettings::global().getQualityLevel(), 3);
    EXPECT_EQ(shown("Quality preset"), "High");
    // The attempts to save left the blocking file as it was.
    EXPECT_EQ(readBytes(blocker), "x");
}

namespace
{
    // The inspector over a scratch project with real images, the asset cache installed.
    class ProjectSettingsTextureTest : public ProjectSettingsEditorTest
    {
    protected:
        void SetUp() override
        {
            // The base comes first: it creates the scratch root in which the folders below are
            // made.
            ProjectSettingsEditorTest::SetUp();
            GX::Engine& engine = *GX::Engine::getSingleton();
            savedAssets = engine.assetsPath;
            savedLibrary = engine.libraryPath;
            fs::create_directories(root / "Assets" / "Textures");
            fs::create_directories(root / "Library");
            engine.assetsPath = (root / "Assets").string() + "/";
            engine.libraryPath = (root / "Library").string() + "/";
            // Installed once both paths point into the scratch project.
            GX::AssetCacheService::install();
        }

        void TearDown() override
        {
            // Assets are unloaded while the cache service and the project folders still exist. The
            // base's TearDown comes last, because it deletes the root.
            GX::Asset::unloadAll();
            GX::Services::setAssets(nullptr);
            GX::Engine& engine = *GX::Engine::getSingleton();
            engine.assetsPath = savedAssets;
            engine.libraryPath = savedLibrary;
            ProjectSettingsEditorTest::TearDown();
        }

        std::string savedAssets, savedLibrary;
    };
}

TEST_F(ProjectSettingsTextureTest, MaxResolutionReimportsEveryTextureBehindTheDialog)
{
    const std::vector<std::string> images = {"/usr/share/assimp/models/IQM/Body.jpg",
                                             "/usr/share/assimp/models/Collada/duck_sample.jpg",
                                             "/usr/share/assimp/models/3DS/test.png"};
    // The images come from an installed package, so without them the test is skipped, not failed.
    for (const std::string& image : images)
        if (!fs::exists(image))
            GTEST_SKIP() << image << " is not installed (assimp-testmodels)";
    const std::string assets = GX::Engine::getSingleton()->assetsPath;
    ProjectSettings& s = ProjectSettings::global();
    s.textureCompression = 1;
    std::vector<GX::Texture*> textures;
    std::vector<std::string> caches;
    for (const std::string& image : images)
    {
        // Copies, so that the installed images are left alone and the project has sources to
        // import again.
        fs::copy_file(image, root / "Assets" / "Textures" / fs::path(image).filename());
        GX::Texture* t = GX::Texture::load(assets, "Textures/" + fs::path(image).filename().string(), false,
                                           GX::Texture::CompressionNone);
        ASSERT_NE(t, nullptr) << image;
        textures.push_back(t);
        caches.push_back(t->getCachePath());
        ASSERT_TRUE(fs::exists(caches.back()));
        // The caches were written just now. Set back an hour, they let a re-import show as a newer
        // time.
        fs::last_write_time(caches.back(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    // Wider than the coming limit of 512, so this texture has to shrink.
    EXPECT_EQ(textures[0]->width, 1024);
    const auto oldStamp = fs::last_write_time(caches[0]);

    // In place before the editor is built and the change is made, so the progress window ends up
    // in the record.
    TestSupport::RecordingProgressScope recorder;
    build();
    EXPECT_EQ(shown("Max resolution"), "4096");
    auto* r = dynamic_cast<GX::PropComboBox*>(row("Max resolution"));
    // Not done through choose(), which would draw a frame at once: the state between the handler
    // and the deferred work is what gets checked next.
    r->currentIndex = 4;
    r->onChange(r, 4);
    // Queued: nothing happens inside the frame's interface.
    EXPECT_EQ(s.textureMaxResolution, 4096);
    EXPECT_EQ(recorder.state->windowsMade, 0);
    // This frame runs the queued work: value, save and the re-import of the three textures.
    frame();

    EXPECT_EQ(s.textureMaxResolution, 512);
    EXPECT_EQ(fromFile().textureMaxResolution, 512);
    // One dialog serves all three textures, and it is closed again by the end of the frame.
    EXPECT_EQ(recorder.state->windowsMade, 1);
    EXPECT_FALSE(recorder.state->open);
    EXPECT_FALSE(editor->progress->hasWindow());
    const std::vector<std::string>& calls = recorder.state->calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "caption Reimporting textures"), calls.end());
    std::vector<std::string> labels;
    // The prefix "label 0 " has 8 characters; a call of just that length sets an empty text and is
    // left out.
    for (const std::string& call : calls)
        if (call.rfind("label 0 ", 0) == 0 && call.size() > 8)
            labels.push_back(call.substr(8));
    std::set<std::string> counters;
    // Cut at the last blank, so the file name in front does not matter and " (1/3)" remains, blank
    // included.
    for (const std::string& label : labels)
        counters.insert(label.substr(label.rfind(' ')));
    // The counter tells how many textures are done before the current one, so it runs from 0 to 2
    // and does not reach 3.
    EXPECT_EQ(counters, (std::set<std::string>{" (0/3)", " (1/3)", " (2/3)"}));
    // After one of three textures the bar stands at 33 percent.
    EXPECT_NE(std::find(recorder.state->firstBarTrail.begin(), recorder.state->firstBarTrail.end(), 33),
              recorder.state->firstBarTrail.end());
    EXPECT_EQ(recorder.state->calls.back(), "destroy");

    // Every cache written anew, the large image now within 512.
    for (const std::string& cache : caches)
    {
        ASSERT_TRUE(fs::exists(cache));
        EXPECT_GT(fs::last_write_time(cache), oldStamp) << cache;
    }
    // Read through the pointers taken before the change: the loaded textures are updated in place,
    // not replaced by new objects.
    EXPECT_EQ(textures[0]->width, 512);
    EXPECT_EQ(textures[0]->height, 512);
    // Only the upper limit is checked for this image, as its original size is not tested above.
    EXPECT_LE(textures[1]->width, 512);
}

namespace
{
    // The matrix in play mode: a physics world with bodies, the inspector in the harness.
    class ProjectSettingsPhysicsTest : public physicstest::PhysicsTest, protected SettingsFolder
    {
    protected:
        void SetUp() override
        {
            // The physics base comes first and openFolder second; TearDown undoes them in the
            // opposite order.
            physicstest::PhysicsTest::SetUp();
            openFolder("norva-projset-physics-");
        }
        void TearDown() override
        {
            editor.reset();
            closeFolder();
            physicstest::PhysicsTest::TearDown();
        }

        UiHarness ui{1000, 1400};
        std::unique_ptr<GX::ProjectSettingsEditor> editor;
    };
}

TEST_F(ProjectSettingsPhysicsTest, ClearedBoxInPlayLetsTheLayersPass)
{
    // The first name is layer 1, since layer 0 is built in. The numbers given to setLayer below
    // are these: floor 1, falling sphere 3, other sphere 2.
    ProjectSettings::global().layers = {"One", "Two", "Three"};
    GX::RigidBody* ground = floor();
    ground->getGameObject()->setLayer(1);
    GX::RigidBody* falling = sphere(glm::vec3(0.0f, 1.0f, 0.0f));
    falling->getGameObject()->setLayer(3);
    // The control body: it stands 3 units aside, clear of the first sphere, and its layer keeps
    // colliding with the floor.
    GX::RigidBody* other = sphere(glm::vec3(3.0f, 1.0f, 0.0f), 0.5f, "Other");
    other->getGameObject()->setLayer(2);
    // The bodies take their layers while the pairs still collide. The click later has to reach
    // bodies that are already in the world.
    ground->updateLayerCollisions();

    editor = std::make_unique<GX::ProjectSettingsEditor>();
    editor->init();
    auto draw = [this] { ui.window([this] { editor->update(); }); };
    for (const char* group : {"Display", "Graphics", "Steam API", "Layers"})
        findRow(editor->treeView->root, group)->expanded = false;
    // The first frame lays out the folded groups; the boxes of the second are where the click will
    // find them.
    ui.frames(2, draw);
    // Layers 3 and 1: column 0 (layer 3), row 1.
    const GX::ProjectSettingsEditor::MatrixBox* target = nullptr;
    // Searched by layer numbers, so the test does not depend on where the grid puts the pair.
    for (const auto& b : editor->drawnBoxes)
        if (b.columnLayer == 3 && b.rowLayer == 1)
            target = &b;
    ASSERT_NE(target, nullptr);
    ui.click(ImVec2((target->rect[0] + target->rect[2]) * 0.5f, (target->rect[1] + target->rect[3]) * 0.5f), draw);
    ui.frame(draw);

    const ProjectSettings& s = ProjectSettings::global();
    EXPECT_FALSE(s.getLayerCollision(1, 3));
    EXPECT_FALSE(s.getLayerCollision(3, 1));
    const ProjectSettings read = fromFile();
    EXPECT_FALSE(read.getLayerCollision(1, 3));
    EXPECT_FALSE(read.getLayerCollision(3, 1));

    // Enough steps for a sphere starting at height 1 either to come to rest or to fall well below
    // the floor.
    frames(120);
    // Layer 3 falls through the floor of layer 1; layer 2 still lands on it.
    EXPECT_LT(falling->getGameObject()->getTransform()->getPosition().y, -1.0f);
    // Without this sphere the test would also pass if the floor had stopped colliding altogether.
    EXPECT_GT(other->getGameObject()->getTransform()->getPosition().y, 0.3f);
}
