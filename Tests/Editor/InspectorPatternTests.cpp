// The component inspector framework and the edit pattern, through the light
// inspector as the panel's current inspector: one step over every edited
// component, undo and redo by the main window, rebuilds that keep the rows'
// expanded state and the panel's scroll, deferred rebuilds that outlive
// their inspector, and asset and game-object slots fed by dragged rows.

#include <gtest/gtest.h>

#include <imgui.h>

#include "Assets/Asset.h"
#include "Inspectors/ComponentEdit.h"
#include "Inspectors/LightEditor.h"
#include "InspectorTestSupport.h"
#include "Renderer/Light.h"
#include "Shell/MainWindow.h"
#include "Windows/AssetsWindow.h"

namespace
{
    class InspectorPattern : public TestSupport::InspectorTest
    {
    protected:
        // Makes a light inspector over the list through the fixture, so that the row, undo and
        // redo helpers used below work on it.
        GX::LightEditor* showLights(const std::vector<GX::Light*>& list) { return inspect<GX::LightEditor>(list); }
    };
}

TEST_F(InspectorPattern, ThreeObjectsShowTheFirstValueAndOneStepWritesAndRestoresEach)
{
    std::vector<GX::Light*> lights;
    // Three different values, so that an undo which wrote one value to every light would be
    // noticed.
    for (float value : {1.0f, 2.0f, 3.0f})
    {
        lights.push_back(withComponent<GX::Light>("Lamp"));
        lights.back()->intensity = value;
    }
    showLights(lights);
    EXPECT_EQ(current()->name, "LightEditor");
    ASSERT_NE(row<GX::PropFloat>("Intensity"), nullptr);
    EXPECT_FLOAT_EQ(row<GX::PropFloat>("Intensity")->value, 1.0f);

    const std::size_t before = GX::Undo::records.size();
    typeInto(row("Intensity"), "5");
    // An ASSERT, because the lines below read the newest record and would look at the wrong step
    // if none had been added.
    ASSERT_EQ(GX::Undo::records.size(), before + 1);
    EXPECT_EQ(undoName(), "Change light intensity");
    const GX::UndoData& step = *GX::Undo::records.back();
    ASSERT_EQ(step.floatData.size(), 2u);
    // One entry for each of the three lights within a single step, rather than three steps of one
    // light.
    EXPECT_EQ(step.floatData[0].size(), 3u);
    for (GX::Light* light : lights)
        EXPECT_FLOAT_EQ(light->intensity, 5.0f);

    undo();
    // Each light gets back its own value, not the 1 that the row showed for all three.
    EXPECT_FLOAT_EQ(lights[0]->intensity, 1.0f);
    EXPECT_FLOAT_EQ(lights[1]->intensity, 2.0f);
    EXPECT_FLOAT_EQ(lights[2]->intensity, 3.0f);
    EXPECT_FLOAT_EQ(row<GX::PropFloat>("Intensity")->value, 1.0f) << "the rows were rebuilt from the first light";

    redo();
    for (GX::Light* light : lights)
        EXPECT_FLOAT_EQ(light->intensity, 5.0f);
    // Looked up again by label, since a rebuild replaces the row objects and an older pointer
    // would dangle.
    EXPECT_FLOAT_EQ(row<GX::PropFloat>("Intensity")->value, 5.0f);
}

TEST_F(InspectorPattern, PickingTheShownComboItemStillRecordsAStep)
{
    GX::Light* light = withComponent<GX::Light>("Lamp");
    showLights({light});
    const std::size_t before = GX::Undo::records.size();
    // A check that dropped edits with an unchanged value would leave the count at `before`.
    pick(row<GX::PropComboBox>("Render mode"), 0);
    EXPECT_EQ(GX::Undo::records.size(), before + 1);
    EXPECT_EQ(undoName(), "Change light render mode");
}

TEST_F(InspectorPattern, ARebuildKeepsExpandedRowsAndRestoresThePanelScroll)
{
    GX::Light* light = withComponent<GX::Light>("Lamp");
    light->intensity = 2.0f;
    showLights({light});
    GX::TreeNode* color = row("Color");
    ASSERT_NE(color, nullptr);
    // The opposite of the row's initial state, so finding it after the rebuild shows that it was
    // carried over and is not just the default.
    const bool flipped = !color->expanded;
    color->expanded = flipped;
    typeInto(row("Intensity"), "7");
    // Set after the edit and before the undo, so the rebuild caused by the undo is the one that
    // has to pick up 37.
    window->inspectorWindow->scrollY = 37.0f;

    undo();
    EXPECT_FLOAT_EQ(light->intensity, 2.0f);
    EXPECT_NE(row("Color"), nullptr);
    // `color` may point to a freed row by now, so the row is fetched by its label.
    EXPECT_EQ(row("Color")->expanded, flipped);
    EXPECT_FLOAT_EQ(window->inspectorWindow->scrollToRestore, 37.0f);
}

TEST_F(InspectorPattern, UndoAfterAnotherObjectWasSelectedWritesBackAndRefreshesTheCurrentInspector)
{
    GX::Light* first = withComponent<GX::Light>("First");
    GX::Light* second = withComponent<GX::Light>("Second");
    first->intensity = 1.5f;
    second->intensity = 4.0f;
    showLights({first});
    // The step recorded here belongs to the first light only; the second is not part of it.
    typeInto(row("Intensity"), "9");
    EXPECT_FLOAT_EQ(first->intensity, 9.0f);

    showLights({second});
    // A handle, not the address: a rebuilt row may take the freed row's block.
    const GX::TreeNode::Handle shown = row("Intensity")->handle();
    undo();
    EXPECT_FLOAT_EQ(first->intensity, 1.5f);
    EXPECT_FLOAT_EQ(second->intensity, 4.0f);
    // The handle no longer resolves, so the rows were rebuilt even though the step concerns a
    // light that this inspector does not show.
    EXPECT_EQ(GX::TreeNode::resolve(shown), nullptr) << "the current inspector rebuilt its rows";
    EXPECT_NE(row("Intensity"), nullptr);
    // The rebuilt row reads from the second light: 4, and not the 1.5 just restored to the first.
    EXPECT_FLOAT_EQ(row<GX::PropFloat>("Intensity")->value, 4.0f);
}

TEST_F(InspectorPattern, ADeferredRebuildOfADeletedInspectorRunsOnlyItsEnginePart)
{
    auto* editor = new GX::LightEditor();
    int engineRuns = 0;
    int rebuilds = 0;
    // Two requests for the same inspector: this one has an engine part besides its rebuild, the
    // next only a rebuild.
    GX::queueRebuild(*editor, [&](GX::PropertyEditor&) { ++rebuilds; }, [&] { ++engineRuns; });
    GX::queueRebuild(*editor, [&](GX::PropertyEditor&) { ++rebuilds; });
    // Deleted while both requests are still queued. The queue has to notice this, because calling
    // either rebuild would hand it a dead inspector; the engine part does not need one and still
    // runs.
    delete editor;
    GX::MainWindow::runDeferredActions();
    EXPECT_EQ(engineRuns, 1);
    EXPECT_EQ(rebuilds, 0);

    auto* alive = new GX::LightEditor();
    // The panel takes ownership, so this inspector is not deleted here and is still alive when the
    // queue runs. The count then goes from 0 to 1.
    window->inspectorWindow->editor.reset(alive);
    GX::queueRebuild(*alive, [&](GX::PropertyEditor&) { ++rebuilds; });
    GX::MainWindow::runDeferredActions();
    EXPECT_EQ(rebuilds, 1);
}

namespace
{
    class NamedAsset : public GX::Asset
    {
    public:
        // The name holds folder and file, "Sounds/Step.ogg" in the test below, and that is what
        // the click on the slot has to find in the browser.
        explicit NamedAsset(std::string assetName) { name = std::move(assetName); }
        std::string getAssetType() override { return "AudioClip"; }
    };

    // An inspector with one asset slot for "ogg" files and one game-object slot, recording what reaches them.
    class SlotEditor : public GX::ComponentEditor
    {
    public:
        void init(std::vector<GX::Component*> list) override
        {
            ComponentEditor::init(std::move(list));
            // `shown` is read at this moment, so it must be set before init is called. The
            // callbacks capture `this` and write into the members, which ties them to the editor's
            // lifetime.
            clip = addAssetSlot(
                "Clip", shown, {"ogg"}, [this](GX::Property*, std::string path) { drops.push_back(path); },
                [this](GX::Property*) { ++clears; });
            target = addObjectSlot("Target", nullptr, [this](GX::Property*, GX::GameObject* o) { objects.push_back(o); });
        }
        GX::Asset* shown = nullptr;
        GX::PropAsset* clip = nullptr;
        GX::PropGameObject* target = nullptr;
        std::vector<std::string> drops;
        std::vector<GX::GameObject*> objects;
        int clears = 0;
    };
}

TEST_F(InspectorPattern, SlotsTakeDropsOfTheirFormatsOnlyAndAClickFocusesTheShownAsset)
{
    NamedAsset step("Sounds/Step.ogg");
    auto* editor = new SlotEditor();
    editor->shown = &step;
    // No components are needed: the slots work from the callbacks and `shown` alone.
    editor->init({});
    show(editor);

    GX::TreeView files;
    files.name = "Assets";
    auto* folder = new GX::TreeNode(&files);
    // The dropped path is put together from the folder and the file, which is why
    // "Sounds/Rain.ogg" is expected further down.
    folder->name = folder->alias = "Sounds";
    // Opened so that the file rows are drawn; a row that is not drawn has no place to drag from.
    folder->expanded = true;
    files.root->addChild(folder);
    auto file = [&](const std::string& name, const std::string& format) {
        auto* node = new GX::TreeNode(&files);
        node->name = node->alias = name;
        node->format = format;
        node->draggable = true;
        folder->addChild(node);
        return node;
    };
    GX::TreeNode* ogg = file("Rain.ogg", "ogg");
    GX::TreeNode* png = file("Wall.png", "png");
    GX::GameObject* object = GX::Engine::getSingleton()->createGameObject();
    GX::TreeView hierarchy;
    hierarchy.name = "Hierarchy";
    auto* objectNode = new GX::TreeNode(&hierarchy);
    objectNode->name = "Box";
    // The only link from the row to the object. The label "Box" is arbitrary, so the slot has to
    // find the object by this unique name.
    objectNode->alias = object->getUniqueName();
    objectNode->format = "::GameObject";
    objectNode->draggable = true;
    hierarchy.root->addChild(objectNode);

    // The sources and the inspector are drawn in the same frames, side by side, because a drag
    // needs both its start and its target on screen. The left part is 300 wide and the inspector
    // takes the rest.
    auto drawAll = [&] {
        ui->window([&] {
            ImGui::BeginChild("Sources", ImVec2(300.0f, 0.0f));
            files.update();
            hierarchy.update();
            ImGui::EndChild();
            ImGui::SameLine();
            ImGui::BeginChild("Inspector", ImVec2(0.0f, 0.0f));
            current()->update();
            ImGui::EndChild();
        });
    };
    auto dragOnto = [&](GX::TreeNode* from, GX::TreeNode* to) {
        // Frames before the drag give the rows their current positions; those after it let the
        // drop take effect before the checks.
        ui->frames(2, drawAll);
        ui->drag(NorvaEditorTest::UiHarness::rowLabel(*from->tree, from),
                 NorvaEditorTest::UiHarness::rowLabel(*to->tree, to), 8, drawAll);
        ui->frames(2, drawAll);
    };
    // The refused file goes first. `drops` only grows, so the later comparison with a single path
    // would also reveal a late entry from the png.
    dragOnto(png, editor->clip);
    EXPECT_TRUE(editor->drops.empty()) << "a png is not an ogg";
    dragOnto(ogg, editor->clip);
    EXPECT_EQ(editor->drops, std::vector<std::string>{"Sounds/Rain.ogg"});
    // A file on the object slot must leave `objects` empty; the next drag then adds the one
    // expected entry.
    dragOnto(ogg, editor->target);
    EXPECT_TRUE(editor->objects.empty());
    dragOnto(objectNode, editor->target);
    EXPECT_EQ(editor->objects, std::vector<GX::GameObject*>{object});

    // The browser of the Editor shows the file: its folder opened, the file selected.
    GX::AssetsWindow browser;
    auto* sounds = new GX::TreeNode(browser.treeView);
    sounds->name = "Sounds";
    // These aliases are fresh ids with no relation to the asset, so the match with
    // "Sounds/Step.ogg" has to be made through the names.
    sounds->alias = GX::TreeNode::newId();
    sounds->isFolder = true;
    browser.treeView->root->addChild(sounds);
    auto* stepNode = new GX::TreeNode(browser.treeView);
    stepNode->name = "Step.ogg";
    stepNode->alias = GX::TreeNode::newId();
    sounds->addChild(stepNode);
    // Clicks in the value column, the part of the row that shows the asset. The browser is not
    // drawn by `drawAll`; only the state the click leaves in it is checked.
    ui->click(valueColumn(editor->clip, 40.0f), drawAll);
    ui->frames(2, drawAll);
    EXPECT_EQ(browser.currentFolderPath, "Sounds");
    EXPECT_EQ(browser.treeView->selectedNodes, std::vector<GX::TreeNode*>{stepNode});

    const NorvaEditorTest::Rect label = NorvaEditorTest::UiHarness::rowRect(*editor->treeView, editor->clip);
    // This click lands on the label side of the row, 30 from its left edge, and not on the value,
    // so that the key press that follows goes to the slot.
    ui->click(ImVec2(label.minX + 30.0f, label.center().y), drawAll);
    ui->pressKey(76, drawAll);
    // Exactly 1 also shows that none of the earlier drops and clicks cleared the slot.
    EXPECT_EQ(editor->clears, 1);
}
