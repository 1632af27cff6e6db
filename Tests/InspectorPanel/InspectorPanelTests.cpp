// The Inspector panel: the switch, the saved row states, the narrow panel and
// the transform refresh.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <memory>

#include "Layout/PanelLayout.h"
#include "Math/Mathf.h"
#include "PanelTestSupport.h"
#include "Settings/EditorSettings.h"
#include "Windows/SceneWindow.h"

namespace
{
    using TestSupport::PanelTest;

    // Adds lookups in the saved row states, to compare what the settings hold with what the rows
    // show.
    class InspectorPanel : public PanelTest
    {
    protected:
        // Returns the first entry saved under that inspector name, or null. The pointer goes into
        // the settings' vector, so it must not be kept across another switch, which may reorder
        // that vector.
        const GX::PropertyEditorData* entry(const std::string& name) const
        {
            for (const GX::PropertyEditorData& data : window->settings->propertyEditorStates)
                if (data.editorName == name)
                    return &data;
            return nullptr;
        }
        // Paths join the row names with a slash, as in "Transform/Position". Returns null when the
        // path was not saved.
        static const GX::PropertyState* state(const GX::PropertyEditorData& data, const std::string& path)
        {
            for (const GX::PropertyState& s : data.states)
                if (s.path == path)
                    return &s;
            return nullptr;
        }
    };

    // Counts the frames in which the panel let it draw.
    class CountingInspector : public GX::PropertyEditor
    {
    public:
        void update() override { ++draws; }
        int draws = 0;
    };
}

TEST_F(InspectorPanel, ACollapsedRowStaysSoOnAnotherObjectAndAfterARestart)
{
    GX::GameObject* a = make("A");
    GX::GameObject* b = make("B");
    showObjects({a});
    ASSERT_NE(row("Transform"), nullptr);
    ASSERT_NE(hosted("Transform", "Position"), nullptr) << "the transform's rows continue through its host row";
    // Only the row's flag changes here; it reaches the settings when the next switch stores the
    // states of the inspector being left.
    row("Transform")->expanded = false;

    showObjects({b});
    EXPECT_FALSE(row("Transform")->expanded);
    const GX::PropertyEditorData* saved = entry("ObjectEditor");
    ASSERT_NE(saved, nullptr);
    ASSERT_NE(state(*saved, "Transform"), nullptr);
    EXPECT_FALSE(state(*saved, "Transform")->expanded);
    EXPECT_NE(state(*saved, "Transform/Position"), nullptr) << "hosted rows are stored under the object inspector";

    // A restart reads the file the switch wrote.
    const std::string path = window->settings->filePath;
    // The path was copied first because replacing the window also replaces its settings. The
    // inspector goes before the window that shows it.
    window->inspectorWindow->editor.reset();
    window.emplace();
    window->settings->filePath = path;
    // Loading has to come before the switch below, since the rows take their saved states when the
    // inspector is shown.
    GX::EditorSettings::load(path);
    showObjects({a});
    EXPECT_FALSE(row("Transform")->expanded);
}

TEST_F(InspectorPanel, EqualLabelsShareAStateStalePathsStayAndTheResavedEntryGoesLast)
{
    std::vector<GX::PropertyEditorData>& list = window->settings->propertyEditorStates;
    // The starting list is "Probe" with the paths "Gone" and "Same", both collapsed, then "Other"
    // with no states.
    list.resize(2);
    list[0].editorName = "Probe";
    list[0].states.resize(2);
    list[0].states[0].path = "Gone";
    list[0].states[0].expanded = false;
    list[0].states[1].path = "Same";
    list[0].states[1].expanded = false;
    list[1].editorName = "Other";

    auto probe = std::make_unique<GX::PropertyEditor>();
    probe->setName("Probe");
    // Both rows have the path "Same", so the single saved state can't tell them apart.
    auto* first = new GX::Property(probe.get(), "Same");
    auto* second = new GX::Property(probe.get(), "Same");
    probe->addProperty(first);
    probe->addProperty(second);
    // The panel owns the probe from here on. The two row pointers stay usable until the panel is
    // cleared, so the rows are checked before that.
    window->inspectorWindow->show(std::move(probe));
    EXPECT_FALSE(first->expanded) << "restoring sets the first row of the path";
    EXPECT_TRUE(second->expanded);

    // Clearing stores the states as a switch does. The first row writes false for "Same" and the
    // second then overwrites it with true, while the "Probe" entry moves behind "Other".
    window->inspectorWindow->clear();
    EXPECT_EQ(window->inspectorWindow->editor, nullptr);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].editorName, "Other");
    ASSERT_EQ(list[1].editorName, "Probe");
    ASSERT_EQ(list[1].states.size(), 2u);
    EXPECT_EQ(list[1].states[0].path, "Gone") << "a path not in the tree stays, ahead of the current ones";
    EXPECT_EQ(list[1].states[1].path, "Same");
    EXPECT_TRUE(list[1].states[1].expanded) << "one state per path, the last row's flag";

    // Saved to the file at once: a reload reads the same list.
    GX::EditorSettings reread;
    GX::EditorSettings* live = GX::EditorSettings::singleton;
    // Loading fills whichever settings object the singleton points to. Pointing it at a second
    // object reads the file without touching the live list, and the pointer is put back before any
    // assertion can leave the test.
    GX::EditorSettings::singleton = &reread;
    GX::EditorSettings::load(window->settings->filePath);
    GX::EditorSettings::singleton = live;
    ASSERT_EQ(reread.propertyEditorStates.size(), 2u);
    EXPECT_EQ(reread.propertyEditorStates[1].states[0].path, "Gone");
}

TEST_F(InspectorPanel, ANarrowPanelDrawsNothingAndDeleteOverItDeletesNoObject)
{
    GX::GameObject* object = make("Kept");
    // The main layout is shared beyond this test, so it is cleared here to get the default docking
    // and again at the end for the tests that follow.
    GX::PanelLayout::main().clear();
    // Docked at 0.35 x 0.55 of 1000 pixels the panel is narrower than 200.
    NorvaEditorTest::UiHarness narrow(1000, 900);
    auto* inspector = new CountingInspector;
    // Put in place directly, without a switch. The panel owns it, and the raw pointer serves to
    // read the count until the reset at the end.
    window->inspectorWindow->editor.reset(inspector);
    auto draw = [&] { window->onUI(); };
    narrow.frames(4, draw);
    EXPECT_EQ(inspector->draws, 0);
    ImGuiWindow* panel = ImGui::FindWindowByName("Inspector");
    ASSERT_NE(panel, nullptr);
    // 0.35 x 0.55 x 1000 gives 192.5 pixels, just under the limit.
    EXPECT_LT(panel->Size.x, 200.0f);

    narrow.moveMouse(ImVec2(panel->Pos.x + panel->Size.x * 0.5f, panel->Pos.y + panel->Size.y * 0.5f));
    narrow.frames(2, draw);
    EXPECT_TRUE(window->inspectorWindow->hovered);
    window->hooks.selection = [object] { return std::vector<GX::Transform*>{object->getTransform()}; };
    // With an object selected and the hierarchy focused, a delete would have a target. The pointer
    // over the inspector is what must hold it back.
    window->hierarchyPanel->focused = true;
    window->hooks.hierarchyFocused = [] { return true; };
    window->onDelete();
    EXPECT_GE(object->getTransform()->getSiblingIndex(), 0) << "the object is still in the scene";
    EXPECT_EQ(steps(), 0u);
    window->inspectorWindow->editor.reset();
    GX::PanelLayout::main().clear();
}

TEST_F(InspectorPanel, TransformValuesReachOnlyTheObjectInspectorWithoutAStep)
{
    GX::GameObject* object = make("Moved");
    showObjects({object});
    // Setting the transform directly leaves the rows at their old values until the refresh below
    // copies the new ones in.
    object->getTransform()->setLocalPosition(glm::vec3(3.0f, 4.0f, 5.0f));
    object->getTransform()->setLocalRotation(GX::eulerToQuaternion(0.0f, 0.0f, -90.0f));
    GX::SceneWindowServices::updateTransformValues();
    EXPECT_EQ(hosted<GX::PropVector3>("Transform", "Position")->value, glm::vec3(3.0f, 4.0f, 5.0f));
    // The -90 passed as the third angle comes back as the row's x value, brought into the positive
    // range: -90 + 360 = 270.
    EXPECT_EQ(hosted<GX::PropVector3>("Transform", "Rotation")->value, glm::vec3(270.0f, 0.0f, 0.0f));
    EXPECT_EQ(steps(), 0u);

    // Another inspector is left alone.
    auto other = std::make_unique<GX::PropertyEditor>();
    // The name begins with "ObjectEditor" on purpose: a refresh that matched only the start of the
    // name would take this plain inspector for the object inspector.
    other->setName("ObjectEditorPreview");
    window->inspectorWindow->show(std::move(other));
    window->inspectorWindow->updateTransformValues();
    EXPECT_EQ(current()->name, "ObjectEditorPreview");
}

TEST_F(InspectorPanel, ARebuildQueuedBeforeASwitchDoesNotRunAfterIt)
{
    GX::GameObject* a = make("A");
    GX::GameObject* b = make("B");
    showObjects({a});
    // This only queues the rebuild; it runs with the deferred actions.
    objectEditor()->updateEditor();
    // The window's own switch is called, not the fixture's helper, because the helper draws a
    // frame and frames run the queued actions.
    window->inspectorWindow->showObjects({b});
    ASSERT_NE(row<GX::PropString>("Name"), nullptr);
    // Written into the row without its change handler, so the object is still named "B". A rebuild
    // would replace "typed" with that name, which makes the text a marker for whether one ran.
    row<GX::PropString>("Name")->value = "typed";
    GX::MainWindow::runDeferredActions();
    EXPECT_EQ(row<GX::PropString>("Name")->value, "typed") << "the old inspector's action rebuilt nothing";

    // The same request on the shown inspector rebuilds it after the frame, keeping the scroll.
    window->inspectorWindow->scrollY = 12.0f;
    objectEditor()->updateEditor();
    GX::MainWindow::runDeferredActions();
    EXPECT_EQ(row<GX::PropString>("Name")->value, "B");
    EXPECT_EQ(window->inspectorWindow->scrollToRestore, 12.0f);
}

TEST_F(InspectorPanel, HandingBackFromAPrefabDraftShowsTheSceneSelection)
{
    GX::GameObject* a = make("A");
    GX::GameObject* b = make("B");
    // The hook gives B before A, the reverse of their creation, so the checks below show that the
    // inspector keeps the selection's order and takes the name from its first object.
    window->hooks.selection = [a, b] {
        return std::vector<GX::Transform*>{b->getTransform(), a->getTransform()};
    };
    auto draft = std::make_unique<GX::PropertyEditor>();
    draft->setName("PrefabDraftInspector");
    window->inspectorWindow->show(std::move(draft));
    // The hook is a function object that may be empty, and calling it then would throw.
    ASSERT_TRUE(window->hooks.restoreObjectInspector);
    window->hooks.restoreObjectInspector();
    ASSERT_NE(objectEditor(), nullptr);
    EXPECT_EQ(objectEditor()->objects, (std::vector<GX::GameObject*>{b, a}));
    EXPECT_EQ(row<GX::PropString>("Name")->value, "B");
}
