// Property rows and the property editor drawn through the real inspector
// frame: values reported once when editing ends, limits, axis fields,
// combo boxes, asset labels, the Delete key and clicks outside the rows.

#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <unistd.h>

#include "Assets/Asset.h"
#include "EditorUiHarness.h"
#include "Shell/MainWindow.h"
#include "Widgets/Property.h"
#include "Widgets/PropertyEditor.h"
#include "Widgets/TreeView.h"

using NorvaEditorTest::Rect;
using NorvaEditorTest::UiHarness;

namespace
{
    // Holds the harness and the editor that most tests here share. Members are destroyed in
    // reverse order, so the editor goes first, while the harness is still alive.
    struct Inspector
    {
        UiHarness ui;
        GX::PropertyEditor editor;

        // Builds the callback that the harness runs for each frame it draws. It captures this, so
        // it must not outlive the Inspector it came from.
        NorvaEditorTest::Draw draw()
        {
            return [this] { ui.window([this] { editor.update(); }); };
        }
        void frame() { ui.frame(draw()); }

        // The rectangle comes from the drawn tree, so tests call frame() after adding rows and
        // before asking for a position.
        Rect label(const GX::TreeNode* row) const { return UiHarness::rowRect(*editor.treeView, row); }
        // A point in the row's value column.
        ImVec2 value(const GX::TreeNode* row, float offset = 60.0f) const
        {
            // The label's right edge is where the value column begins, so offset counts pixels
            // into the field: 60 by default, less where a test must hit the first of several
            // fields.
            const Rect r = label(row);
            return ImVec2(r.maxX + offset, r.center().y);
        }
        // Clicks the field, selects its text, types and presses Enter.
        void typeInto(const GX::TreeNode* row, const std::string& text, float offset = 60.0f)
        {
            // The click has to come first, since the keys go to the field that has the focus. A is
            // held through one drawn frame before it is let go, otherwise the field could miss the
            // Ctrl+A and the text would be added to the old value instead of replacing it.
            ui.click(value(row, offset), draw());
            ui.holdCtrl(true);
            ui.keyDown(SDL_SCANCODE_A);
            frame();
            ui.keyUp(SDL_SCANCODE_A);
            ui.holdCtrl(false);
            frame();
            ui.type(text, draw());
            // Enter ends the editing, which is the moment the rows report their value.
            ui.pressKey(SDL_SCANCODE_RETURN, draw());
        }
    };

    class FakeAsset : public GX::Asset
    {
    public:
        // The name is a member of the base class, so it can't stand in the initializer list and is
        // assigned in the body.
        FakeAsset(std::string kind, std::string assetName) : type(std::move(kind)) { name = std::move(assetName); }
        std::string getAssetType() override { return type; }
        std::string type;
    };
}

TEST(EditorPropertyRows, AFloatDraggedFromOneToThreeReportsOnceOnRelease)
{
    Inspector in;
    auto* row = new GX::PropFloat(&in.editor, "Mass", 1.0f);
    std::vector<float> changes;
    row->setOnChange([&](GX::Property* p, float v) {
        EXPECT_EQ(p, row);
        changes.push_back(v);
    });
    // Rows are made with new and handed to the editor here; the tests keep the plain pointer to
    // look at the row and never delete it.
    in.editor.addProperty(row);
    in.frame();
    const ImVec2 at = in.value(row);
    // Speed 0.05 per pixel: 40 pixels add 2.
    in.ui.drag(at, ImVec2(at.x + 40.0f, at.y), 10, in.draw(), false);
    // The button is still down at this point, so the value has moved through ten steps without a
    // report.
    EXPECT_TRUE(changes.empty());
    in.ui.releaseButton(0);
    in.ui.frames(2, in.draw());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NEAR(changes[0], 3.0f, 1e-4f);
}

TEST(EditorPropertyRows, FloatLimitsHoldForDraggingAndTyping)
{
    Inspector in;
    auto* dragged = new GX::PropFloat(&in.editor, "Dragged", 0.5f);
    auto* typed = new GX::PropFloat(&in.editor, "Typed", 0.5f);
    for (GX::PropFloat* row : {dragged, typed})
    {
        row->minValue = 0.0f;
        row->maxValue = 1.0f;
        in.editor.addProperty(row);
    }
    // Turns the drag field into a plain input, so the same limits are tried on the typing path.
    typed->useDrag = false;
    std::vector<float> typedChanges;
    typed->setOnChange([&](GX::Property*, float v) { typedChanges.push_back(v); });
    in.frame();
    const ImVec2 at = in.value(dragged);
    // At 0.05 per pixel, 200 pixels would add 10 and give 10.5, so the result shows the upper
    // limit at work.
    in.ui.drag(at, ImVec2(at.x + 200.0f, at.y), 10, in.draw());
    EXPECT_FLOAT_EQ(dragged->value, 1.0f);
    in.typeInto(typed, "5");
    EXPECT_FLOAT_EQ(typed->value, 1.0f);
    // One entry of 1 and no 5: the callback gets the value after the limit is applied.
    EXPECT_EQ(typedChanges, std::vector<float>{1.0f});
}

TEST(EditorPropertyRows, AnIntegerInputWithLimitsClampsTheTypedValue)
{
    Inspector in;
    auto* row = new GX::PropInt(&in.editor, "Count", 3);
    row->minValue = 0;
    row->maxValue = 10;
    // With both limits set the row would otherwise be a slider, which treats typed values
    // differently, as the next test shows.
    row->useSlider = false;
    std::vector<int> changes;
    row->setOnChange([&](GX::Property*, int v) { changes.push_back(v); });
    in.editor.addProperty(row);
    in.frame();
    in.typeInto(row, "25", 30.0f);
    EXPECT_EQ(row->value, 10);
    EXPECT_EQ(changes, std::vector<int>{10});
}

TEST(EditorPropertyRows, ASliderPassesOnAValueTypedAfterCtrlAndAClickAsTyped)
{
    Inspector in;
    auto* row = new GX::PropInt(&in.editor, "Resolution", 32);
    row->minValue = 1;
    row->maxValue = 128;
    std::vector<int> changes;
    row->setOnChange([&](GX::Property*, int v) { changes.push_back(v); });
    in.editor.addProperty(row);
    in.frame();
    // Ctrl is down before the click inside typeInto, because Dear ImGui opens a slider for typing
    // on Ctrl and a click. typeInto lets Ctrl go itself, so no release follows here.
    in.ui.holdCtrl(true);
    in.typeInto(row, "200");
    in.frame();
    // 200 is above the row's maxValue of 128 and still arrives unchanged, so an owner of a slider
    // row can't rely on the limits for typed values.
    EXPECT_EQ(changes, std::vector<int>{200}) << "the owner decides what to do with it";
}

TEST(EditorPropertyRows, AxisFieldsShareTheWidthAndShowTheSuffix)
{
    // The widths cover a column on each side of the 160 pixels where the buttons change size, and
    // one too narrow for any field, which gives 0 and not a negative width.
    EXPECT_FLOAT_EQ(GX::PropVector3::axisFieldWidth(300.0f), 80.5f);
    EXPECT_FLOAT_EQ(GX::PropVector3::axisFieldWidth(150.0f), 38.0f);
    EXPECT_FLOAT_EQ(GX::PropVector3::axisFieldWidth(20.0f), 0.0f);
    char text[64];
    ImFormatString(text, sizeof text, GX::PropVector3::axisFormat("m").c_str(), 1.5f);
    EXPECT_STREQ(text, "1.5 m");
    // The result is itself a format string, so a percent sign in the suffix has to be escaped.
    // Left as it is, the %s would make the formatter read an argument that was never passed.
    ImFormatString(text, sizeof text, GX::PropVector3::axisFormat("%s").c_str(), 1.5f);
    EXPECT_STREQ(text, "1.5 %s") << "a suffix is shown as written";

    for (float width : {300.0f, 150.0f})
    {
        UiHarness ui;
        GX::PropertyEditor editor;
        auto* row = new GX::PropVector3(&editor, "Position", glm::vec3(1.5f, 0.0f, 0.0f));
        row->axisStyle = true;
        row->suffixX = "m";
        editor.addProperty(row);
        Rect last;
        ui.frame([&] {
            ui.window([&] {
                ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
                ImGui::BeginChild("column", ImVec2(width, 100.0f));
                // The row is drawn directly, without the tree around it, so the child's width is
                // the whole space it has. The Z field is the last item drawn, and that is what the
                // capture on the next line records.
                row->update(false);
                ui.capture("z");
                ImGui::EndChild();
                ImGui::PopStyleVar();
            });
        });
        last = ui.itemRect("z");
        // Before the Z field: two axes of button, 2 pixels, field and 8 pixels, then the Z button and 2 pixels.
        const float button = width > 160.0f ? 12.0f : 4.0f;
        const float field = std::floor(GX::PropVector3::axisFieldWidth(width));
        const float childX = ImGui::FindWindowByName("Test")->Pos.x + ImGui::GetStyle().WindowPadding.x;
        // Width 300: the field is 80 whole pixels, so Z starts at 2 * (12 + 2 + 80 + 8) + 12 + 2 =
        // 218. Width 150: the field is 38, so Z starts at 2 * (4 + 2 + 38 + 8) + 4 + 2 = 110.
        EXPECT_FLOAT_EQ(last.minX - childX, 2.0f * (button + 2.0f + field + 8.0f) + button + 2.0f) << width;
        // Dear ImGui draws items at whole-pixel widths.
        EXPECT_FLOAT_EQ(last.width(), std::floor(GX::PropVector3::axisFieldWidth(width))) << width;
        EXPECT_LE(last.maxX - ImGui::FindWindowByName("Test")->Pos.x, width + 8.0f + 1.0f);
    }
}

TEST(EditorPropertyRows, AVectorFieldReportsTheWholeVectorOnceWhenEditingEnds)
{
    Inspector in;
    auto* row = new GX::PropVector3(&in.editor, "Scale", glm::vec3(1.0f));
    row->axisStyle = true;
    std::vector<glm::vec3> changes;
    row->setOnChange([&](GX::Property*, glm::vec3 v) { changes.push_back(v); });
    in.editor.addProperty(row);
    in.frame();
    const ImVec2 at = in.value(row, 40.0f);
    // 20 pixels at 0.05 add 1 to X, from 1 to 2. The drag takes five steps but must give a single
    // report, with Y and Z carried along unchanged.
    in.ui.drag(at, ImVec2(at.x + 20.0f, at.y), 5, in.draw());
    in.frame();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NEAR(changes[0].x, 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(changes[0].y, 1.0f);
}

TEST(EditorPropertyRows, NestedComboHidesHiddenAndReportsTheChosenPath)
{
    Inspector in;
    auto* row = new GX::PropComboBox(&in.editor, "Shader", {"Standard", "Hidden/Outline", "Effects/Water"});
    row->nested = true;
    // The tree of entries is built from the flat list on request, so it is rebuilt after nested is
    // switched on.
    row->rebuildNestedList();
    // Paths are split at the slash, giving Standard, Hidden and Effects at the top. Hidden stays
    // in this tree and is left out only when the list is drawn.
    ASSERT_EQ(row->nestedItems.size(), 3u);
    EXPECT_EQ(row->nestedItems[1]->name, "Hidden");
    ASSERT_EQ(row->nestedItems[2]->children.size(), 1u);
    EXPECT_EQ(GX::PropComboBox::fullPath(row->nestedItems[2]->children[0]), "Effects/Water");
    std::vector<std::string> texts;
    std::vector<int> indices;
    row->setOnChangeText([&](GX::Property*, std::string text) { texts.push_back(text); });
    row->setOnChange([&](GX::Property*, int index) { indices.push_back(index); });
    in.editor.addProperty(row);
    in.frame();
    in.ui.click(in.value(row), in.draw());
    in.frame();
    // Dear ImGui names its popup windows by depth, so 00 is the outermost combo, and likewise for
    // the menu below.
    ImGuiWindow* combo = ImGui::FindWindowByName("##Combo_00");
    ASSERT_NE(combo, nullptr);
    // A window can still be found by name after it has closed, so being found is not enough to
    // know that it is open.
    ASSERT_TRUE(combo->Active);
    const float line = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
    EXPECT_NEAR(combo->ContentSize.y, 2.0f * line - ImGui::GetStyle().ItemSpacing.y, 1.0f) << "two entries: no Hidden";
    // Effects is the second entry drawn, since Hidden is skipped: past the padding and one line,
    // then a little way into the next.
    const ImVec2 effects(combo->Pos.x + 20.0f, combo->Pos.y + combo->WindowPadding.y + line + line * 0.4f);
    in.ui.moveMouse(effects);
    // Hovering is enough to open the submenu, but it needs a few frames to appear.
    in.ui.frames(3, in.draw());
    ImGuiWindow* menu = ImGui::FindWindowByName("##Menu_00");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->Active);
    in.ui.click(ImVec2(menu->Pos.x + 20.0f, menu->Pos.y + menu->WindowPadding.y + line * 0.4f), in.draw());
    EXPECT_EQ(texts, std::vector<std::string>{"Effects/Water"});
    // The index counts in the flat list given to the constructor, Hidden included, so it is 2
    // although the entry stands second in the popup.
    EXPECT_EQ(indices, std::vector<int>{2});
    EXPECT_EQ(row->currentIndex, 2);
}

TEST(EditorPropertyRows, FlatComboChoosesByIndexAndSetCurrentItemMatchesText)
{
    GX::PropertyEditor editor;
    auto* row = new GX::PropComboBox(&editor, "Mode", {"Off", "On"});
    editor.addProperty(row);
    row->setCurrentItem("On");
    EXPECT_EQ(row->currentIndex, 1);
    // An unknown text leaves the choice as it was, neither cleared nor set to the first entry.
    row->setCurrentItem("Missing");
    EXPECT_EQ(row->currentIndex, 1);
}

TEST(EditorPropertyRows, AssetRowsShowTheFileNameAndNoIconWhenTheFileIsMissing)
{
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("norva-editor-icons-" + std::to_string(::getpid()))).string() + "/";
    std::filesystem::create_directories(folder + "Editor/Icons/Assets");
    // The root is shared by the whole program, so it is cleared again at the end for the tests
    // that follow. The icon folder made above is empty, which is why each icon lookup gives null.
    GX::MainWindow::editorIconRoot = folder;
    GX::PropertyEditor editor;
    FakeAsset material("Material", "Materials/Red.mat");
    auto* row = new GX::PropAsset(&editor, "Material", &material);
    editor.addProperty(row);
    EXPECT_EQ(row->label, "Red.mat");
    EXPECT_EQ(row->kindIcon, nullptr);
    row->setAsset(nullptr);
    EXPECT_TRUE(row->label.empty()) << "drawn as [None]";
    EXPECT_EQ(row->asset, nullptr);
    EXPECT_EQ(GX::MainWindow::loadEditorIcon("Assets/material.png"), nullptr);
    GX::MainWindow::editorIconRoot.clear();
    std::filesystem::remove_all(folder);
}

TEST(EditorPropertyRows, RowsAreTwoColumnWidgetsAndGroupsAreFramedHeaders)
{
    GX::PropertyEditor editor;
    GX::Property group(&editor, "Group");
    EXPECT_EQ(group.treeNodeFlags, 6);
    EXPECT_TRUE(group.expanded);
    EXPECT_FALSE(group.editable);
    EXPECT_EQ(group.typeName, "Property");
    EXPECT_EQ(group.tree, editor.treeView);
    GX::PropBool row(&editor, "Enabled", true);
    EXPECT_EQ(row.treeNodeFlags, 4);
    EXPECT_FALSE(row.fullWidth);
    // rfind with position 0 can match only at the very start, so this checks the prefix. Dear
    // ImGui doesn't show text after ##, which keeps the id out of sight.
    EXPECT_EQ(row.widgetId.rfind("##", 0), 0u);
    EXPECT_EQ(row.widgetId.size(), 38u);
}

TEST(EditorPropertyEditor, DeleteReachesTheFirstSelectedRowOnTheFrameItGoesDown)
{
    Inspector in;
    auto* first = new GX::PropBool(&in.editor, "First", false);
    auto* second = new GX::PropBool(&in.editor, "Second", false);
    in.editor.addProperty(first);
    in.editor.addProperty(second);
    int deletes = 0;
    first->setOnDelete([&](GX::Property* p) {
        EXPECT_EQ(p, first);
        ++deletes;
    });
    in.frame();
    // The click lands on the label, which selects the row; in the value column it would hit the
    // check box.
    in.ui.click(ImVec2(in.label(first).minX + 40.0f, in.label(first).center().y), in.draw());
    in.frame();
    ASSERT_EQ(in.editor.treeView->selectedNodes.size(), 1u);
    in.ui.keyDown(76);
    in.frame();
    EXPECT_EQ(deletes, 1);
    in.frame();
    EXPECT_EQ(deletes, 1) << "a held key counts once";
    in.ui.keyUp(76);
    in.frame();
    in.ui.click(ImVec2(in.label(second).minX + 40.0f, in.label(second).center().y), in.draw());
    in.ui.pressKey(76, in.draw());
    EXPECT_EQ(deletes, 1) << "a row without a delete callback";
}

TEST(EditorPropertyEditor, AClickOutsideTheRowsClearsTheSelectionButADragReleaseDoesNot)
{
    Inspector in;
    auto* row = new GX::PropBool(&in.editor, "Row", false);
    in.editor.addProperty(row);
    std::vector<std::vector<std::string>> selections;
    // Set before the first click, so that selecting and clearing are both recorded.
    in.editor.treeView->onSelectionChanged = [&](std::vector<std::string> s) { selections.push_back(s); };
    in.frame();
    const ImVec2 onRow(in.label(row).minX + 40.0f, in.label(row).center().y);
    in.ui.click(onRow, in.draw());
    in.frame();
    ASSERT_EQ(in.editor.treeView->selectedNodes.size(), 1u);
    // The drag starts on the row and ends on the same empty point that is clicked below. Only a
    // press that also began outside the rows may clear the selection.
    in.ui.drag(onRow, ImVec2(300.0f, 450.0f), 6, in.draw());
    in.frame();
    EXPECT_EQ(in.editor.treeView->selectedNodes.size(), 1u) << "a drag that ends over empty space";
    in.ui.click(ImVec2(300.0f, 450.0f), in.draw());
    EXPECT_TRUE(in.editor.treeView->selectedNodes.empty());
    EXPECT_TRUE(selections.back().empty());
}

TEST(EditorPropertyEditor, ThePreviewSplitterHeightIsSharedByEveryInspector)
{
    // previewHeight is static and outlives each test, so it is set here to a known value and put
    // back at the end.
    GX::PropertyEditor::previewHeight = 280.0f;
    Inspector in;
    in.editor.addProperty(new GX::PropBool(&in.editor, "Row", false));
    bool previewDrawn = false;
    in.editor.setPreviewFunction([&] { previewDrawn = true; });
    in.frame();
    EXPECT_TRUE(previewDrawn);
    const float top = ImGui::GetStyle().WindowPadding.y;
    const float available = 600.0f - 2.0f * top;
    // The rows get what is left after the preview and the 4 pixel bar. With a padding of 8, that
    // is 584 - 280 - 4 = 300.
    EXPECT_FLOAT_EQ(in.editor.splitterHeight, available - 280.0f - 4.0f);
    const float barY = top + in.editor.splitterHeight + 2.0f;
    // Dragging the middle of the bar up by 60 moves those pixels from the rows to the preview: 280
    // becomes 340, and 300 becomes 240.
    in.ui.drag(ImVec2(400.0f, barY), ImVec2(400.0f, barY - 60.0f), 6, in.draw());
    EXPECT_FLOAT_EQ(GX::PropertyEditor::previewHeight, 340.0f);
    EXPECT_FLOAT_EQ(in.editor.splitterHeight, available - 280.0f - 4.0f - 60.0f);
    GX::PropertyEditor another;
    EXPECT_FLOAT_EQ(another.previewHeight, 340.0f);
    GX::PropertyEditor::previewHeight = 280.0f;
}

TEST(EditorPropertyEditor, ACollapsedHostRowDrawsNothingOfItsInspector)
{
    Inspector in;
    auto* inner = new GX::PropertyEditor();
    auto* position = new GX::PropFloat(inner, "Position", 0.0f);
    inner->addProperty(position);
    auto* host = new GX::PropEditorHost(&in.editor, "Transform", inner);
    in.editor.addProperty(host);
    EXPECT_TRUE(host->alwaysExpandable);
    in.frame();
    ASSERT_EQ(inner->treeView->visibleRows.size(), 1u);
    host->expanded = false;
    in.frame();
    in.frame();
    // The list keeps the rows of the last draw, so it is emptied by hand. If the collapsed host
    // still drew its inspector, the next frame would fill it again.
    inner->treeView->visibleRows.clear();
    in.frame();
    EXPECT_TRUE(inner->treeView->visibleRows.empty());
}

TEST(EditorPropertyRows, ChecksAndButtonsReportAtOnceWithTheRowFirst)
{
    Inspector in;
    std::vector<std::string> reports;
    auto* check = new GX::PropBool(&in.editor, "Enabled", false);
    check->setOnChange([&](GX::Property* p, bool v) { reports.push_back(p->name + (v ? " on" : " off")); });
    auto* button = new GX::PropButton(&in.editor, "Action", "Bake");
    button->setOnClick([&](GX::Property* p) { reports.push_back(p->name + " clicked"); });
    auto* pair = new GX::PropButton2(&in.editor, "Pair", "Left", "Right");
    // The second argument is the button's number counted from zero, so the right button reports 1.
    pair->onClick = [&](GX::Property* p, int which) { reports.push_back(p->name + " " + std::to_string(which)); };
    const bool initial[3] = {false, true, false};
    auto* axes = new GX::PropBool3(&in.editor, "Freeze", "X", "Y", "Z", initial);
    // The pointer leads to all three flags, not just the one that changed: a click on X turns 010
    // into 110.
    axes->setOnChange([&](GX::Property* p, bool* v) {
        reports.push_back(p->name + " " + std::to_string(v[0]) + std::to_string(v[1]) + std::to_string(v[2]));
    });
    // The four rows have different pointer types, so the list's type must be spelled out for the
    // loop to compile.
    for (GX::Property* row : std::initializer_list<GX::Property*>{check, button, pair, axes})
        in.editor.addProperty(row);
    in.frame();

    // The check box and the first button start the value column; the second button sits in its right half.
    in.ui.click(in.value(check, 12.0f), in.draw());
    EXPECT_EQ(reports, std::vector<std::string>{"Enabled on"});
    in.ui.click(in.value(button), in.draw());
    const Rect pairLabel = in.label(pair);
    const float column = 800.0f - 8.0f - pairLabel.maxX;
    // Three quarters of the column is the middle of its right half, where the second button lies.
    in.ui.click(ImVec2(pairLabel.maxX + column * 0.75f, pairLabel.center().y), in.draw());
    // The text "X", then the first box.
    const Rect axesLabel = in.label(axes);
    const float boxX = axesLabel.maxX + 10.0f + ImGui::CalcTextSize("X").x + 8.0f + 10.0f;
    in.ui.click(ImVec2(boxX, axesLabel.center().y), in.draw());
    EXPECT_EQ(reports, (std::vector<std::string>{"Enabled on", "Action clicked", "Pair 1", "Freeze 110"}));
}

TEST(EditorPropertyRows, AStringReportsACopyOfItsTextWhenEditingEnds)
{
    Inspector in;
    auto* row = new GX::PropString(&in.editor, "Name", "Old");
    std::vector<std::string> changes;
    row->setOnChange([&](GX::Property*, std::string text) { changes.push_back(text); });
    in.editor.addProperty(row);
    in.frame();
    // The percent signs would be changed or lost if the text were ever used as a format string.
    in.typeInto(row, "100% %s");
    EXPECT_EQ(changes, std::vector<std::string>{"100% %s"});
    EXPECT_EQ(row->value, "100% %s");
}

TEST(EditorPropertyRows, IntegerStepButtonsChangeTheValueByOne)
{
    Inspector in;
    auto* row = new GX::PropInt(&in.editor, "Steps", 5);
    // Without dragging the row is a number input with step buttons at its right end.
    row->useDrag = false;
    std::vector<int> changes;
    row->setOnChange([&](GX::Property*, int v) { changes.push_back(v); });
    in.editor.addProperty(row);
    in.frame();
    // The "+" button is the last square of the field at the column's right end.
    const Rect label = in.label(row);
    const float right = 800.0f - ImGui::GetStyle().WindowPadding.x - ImGui::GetStyle().CellPadding.x;
    const float square = ImGui::GetFontSize() + 2.0f * 2.0f;
    // Half a square and one pixel in from the right edge falls near the middle of the last button;
    // with a 13 pixel font the square is 17, so the click is 9.5 pixels in.
    in.ui.click(ImVec2(right - square * 0.5f - 1.0f, label.center().y), in.draw());
    in.frame();
    EXPECT_EQ(row->value, 6);
    EXPECT_EQ(changes, std::vector<int>{6});
}

TEST(EditorPropertyRows, AnIntegerPairShowsTheValueItsOwnerWritesAndReportsFloats)
{
    Inspector in;
    auto* row = new GX::PropVector2(&in.editor, "Tiles", glm::vec2(2.7f, 3.0f));
    row->isInteger = true;
    std::vector<glm::vec2> changes;
    row->setOnChange([&](GX::Property*, glm::vec2 v) { changes.push_back(v); });
    in.editor.addProperty(row);
    in.frame();
    EXPECT_EQ(row->intValue[0], 2);
    row->value = glm::vec2(8.9f, -4.2f);  // an undo writes the restored value
    // The whole numbers are taken from value while the row is drawn, so a value written from
    // outside shows up only after a frame.
    in.frame();
    EXPECT_EQ(row->intValue[0], 8);
    // The fraction is cut off towards zero; rounding down would give -5.
    EXPECT_EQ(row->intValue[1], -4);
    const ImVec2 at = in.value(row, 30.0f);
    // Speed 1 per pixel: 20 pixels to the right.
    in.ui.drag(at, ImVec2(at.x + 20.0f, at.y), 4, in.draw());
    in.frame();
    ASSERT_EQ(changes.size(), 1u);
    // The drag starts from the shown 8, not from 8.9, and adds 20.
    EXPECT_FLOAT_EQ(changes[0].x, 28.0f);
    // The report is built from the whole numbers, so the untouched Y arrives as -4 and its
    // fraction is gone.
    EXPECT_FLOAT_EQ(changes[0].y, -4.0f);
    EXPECT_EQ(row->intValue[0], 28) << "the reported value stays shown";
}
