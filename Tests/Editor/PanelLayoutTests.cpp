// The panel layout: the default split table of the main window, splitters,
// tab moves, the settings-file section; the inspector, extra views (and what
// they copy from the current view) and the compile overlay of the main
// window's frame.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <filesystem>

#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/EngineTables.h"
#include "Core/IO.h"
#include "EditorUiHarness.h"
#include "Layout/PanelLayout.h"
#include "Renderer/Camera.h"
#include "Inspectors/InspectorWindow.h"
#include "Shell/MainWindow.h"
#include "Widgets/PropertyEditor.h"
#include "Widgets/Undo.h"
#include "Windows/Gizmo.h"
#include "Windows/SceneWindow.h"

using GX::PanelLayout;
using NorvaEditorTest::UiHarness;

namespace
{
    // Counts the frames it draws rows in.
    class CountingInspector : public GX::PropertyEditor
    {
    public:
        // 200 lines of text are far taller than the inspector's leaf, so the scrolling test has
        // room to scroll.
        void update() override
        {
            ++rows;
            for (int i = 0; i < 200; ++i)
                ImGui::Text("Row %d", i);
        }
        int rows = 0;
    };

    // Gives each test an empty main layout, a private settings file and an engine out of runtime
    // mode. PanelLayout::main(), layoutFilePath, the undo history and isRuntime are shared by the
    // whole process, so TearDown puts them back for the next test.
    class PanelLayoutTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The process id keeps test processes that run at the same time out of each other's
            // folder.
            folder = std::filesystem::temp_directory_path() / ("norva_layout_" + std::to_string(getpid()));
            // Clears what an earlier process with the same id may have left if it ended before
            // TearDown.
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            // Set before a test builds its MainWindow, so that the window reads and writes its
            // layout here.
            GX::MainWindow::layoutFilePath = (folder / "imgui.ini").string();
            PanelLayout::main().clear();
            GX::Engine::getSingleton()->isRuntime = false;
        }
        void TearDown() override
        {
            PanelLayout::main().clear();
            // Emptied before the folder goes, so that nothing later is pointed at a deleted file.
            GX::MainWindow::layoutFilePath.clear();
            GX::Undo::clearUndo();
            GX::Engine::getSingleton()->isRuntime = true;
            std::filesystem::remove_all(folder);
        }
        std::filesystem::path folder;
    };

    // Compares a leaf's corners with the expected ones in pixels. The fatal assertion ends this
    // helper only; the test that called it runs on.
    void expectRect(const PanelLayout::Node* leaf, float x0, float y0, float x1, float y1)
    {
        ASSERT_NE(leaf, nullptr);
        // Within a splitter.
        EXPECT_NEAR(leaf->min.x, x0, 4.5f);
        EXPECT_NEAR(leaf->min.y, y0, 4.5f);
        EXPECT_NEAR(leaf->max.x, x1, 4.5f);
        EXPECT_NEAR(leaf->max.y, y1, 4.5f);
    }
}

TEST_F(PanelLayoutTest, DefaultLayoutAt1920By1080)
{
    GX::MainWindow window;
    UiHarness ui(1920, 1080);
    auto draw = [&] { window.onUI(); };
    ui.frame(draw);
    PanelLayout& layout = PanelLayout::main();
    ASSERT_TRUE(layout.hasLayout());
    const PanelLayout::Node* centre = layout.findLeaf("Scene");
    // The centre takes 0.65 of the width, 1920 * 0.65 = 1248, and 0.85 of the 1022 pixels below y
    // = 58: 58 + 868.7 = 926.7.
    expectRect(centre, 0, 58, 1248, 926.7f);
    EXPECT_EQ(centre->tabs, (std::vector<std::string>{"Scene", "UI Editor", "Game"}));
    const PanelLayout::Node* outerTop = layout.findLeaf("Inspector");
    ASSERT_NE(outerTop, nullptr);
    EXPECT_EQ(outerTop->tabs, (std::vector<std::string>{"Inspector", "Lighting", "Navigation"}));
    // The outer column: the right 0.55 of the right 0.35, its upper 0.6.
    expectRect(outerTop, 1920 - 672 * 0.55f, 58, 1920, 58 + 1022 * 0.6f);
    // The inner column is what the outer one leaves of the right 672 pixels: 1248 to 1920 - 369.6
    // = 1550.4. It is halved in height, 1022 / 2 = 511, between the hierarchy and the asset
    // browser.
    expectRect(layout.findLeaf("Hierarchy"), 1248, 58, 1920 - 672 * 0.55f, 58 + 511);
    expectRect(layout.findLeaf(GX::MainWindow::assetBrowserWindowName), 1248, 58 + 511, 1920 - 672 * 0.55f, 1080);
    expectRect(layout.findLeaf("Console"), 0, 926.7f, 1248, 1080);
    EXPECT_NE(layout.findLeaf("Terrain"), layout.findLeaf("Preview"));
    // Rules out that the inequality above held merely because "Terrain" has no leaf.
    EXPECT_NE(layout.findLeaf("Terrain"), nullptr);

    // The selected tab's window sits below the tab bar; the others are not drawn.
    ui.frames(2, draw);
    // selectedTab takes the name of any tab in a leaf and returns the one selected there, which
    // need not be the name passed in.
    EXPECT_EQ(layout.selectedTab("Inspector"), "Inspector");
    EXPECT_EQ(layout.selectedTab("Scene"), "Scene");
    ImGuiWindow* scene = ImGui::FindWindowByName("Scene");
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->Active);
    EXPECT_NEAR(scene->Pos.y, 58 + PanelLayout::tabBarHeight(), 0.5f);
    ImGuiWindow* game = ImGui::FindWindowByName("Game");
    // A tab that was never shown may have no ImGui window yet, so a missing window passes as well
    // as an inactive one.
    EXPECT_TRUE(game == nullptr || !game->Active);

    // Selecting another tab in the first frames is undone until the counter runs out.
    layout.selectTab("Game");
    // One frame and then two were drawn above, so this is the fourth and the selection holds.
    ui.frame(draw);
    EXPECT_EQ(layout.selectedTab("Scene"), "Game") << "the counter only runs in the first three frames";
}

TEST_F(PanelLayoutTest, MovedSplitterAndTabSurviveCloseAndRestart)
{
    // Kept outside the block so that the second window can be compared with what the first one
    // left.
    float centreRight = 0;
    {
        GX::MainWindow window;
        // The floating animation editor would lie over the tab bars.
        window.animationEditorVisible = false;
        UiHarness ui(1920, 1080);
        auto draw = [&] { window.onUI(); };
        // Four frames take the window past the three in which tab selections are reset.
        ui.frames(4, draw);
        PanelLayout& layout = PanelLayout::main();
        const PanelLayout::Node* centre = layout.findLeaf("Scene");
        // Two pixels beyond the leaf's right edge is on the splitter, not in either neighbour.
        const ImVec2 splitter(centre->max.x + 2.0f, 500.0f);
        ui.drag(splitter, ImVec2(splitter.x - 200.0f, splitter.y), 10, draw);
        centreRight = layout.findLeaf("Scene")->max.x;
        // The edge started at 1248 and the drag went 200 to the left: 1248 - 200 = 1048.
        EXPECT_NEAR(centreRight, 1048.0f, 3.0f);

        // "Game" dragged from the centre's tab bar onto the console's.
        ui.frame(draw);
        const PanelLayout::Node* console = layout.findLeaf("Console");
        // Half a bar's height below the leaf's top: the drop has to land on the tab bar, not on
        // the panel's content.
        const float barY = console->min.y + PanelLayout::tabBarHeight() * 0.5f;
        ImVec2 tabMin, tabMax;
        ASSERT_TRUE(layout.tabRect("Game", tabMin, tabMax));
        const ImVec2 gameTab((tabMin.x + tabMax.x) * 0.5f, (tabMin.y + tabMax.y) * 0.5f);
        ui.drag(gameTab, ImVec2(console->max.x - 100.0f, barY), 10, draw);
        ui.frame(draw);
        EXPECT_EQ(layout.findLeaf("Game"), layout.findLeaf("Console"));

        // The hook answers in place of a dialog, so nothing waits for a user. The close must go
        // through even when the answer is No.
        window.hooks.ask = [](const std::string&, const std::string&) { return GX::DialogAnswer::No; };
        EXPECT_TRUE(window.onClose());
    }
    // Read after the first window is destroyed, so the file is in its final state.
    const std::string ini = GX::IO::readText(GX::MainWindow::layoutFilePath);
    EXPECT_NE(ini.find("[PanelLayout][Main]"), std::string::npos);

    // The next start builds the default, then reads the file over it.
    PanelLayout::main().clear();
    // Both windows use the same main() tree. Had it not been emptied just before, the moved
    // splitter and tab would still be in memory and the checks below would pass without the file
    // being read.
    GX::MainWindow window;
    UiHarness ui(1920, 1080);
    ui.frames(2, [&] { window.onUI(); });
    EXPECT_NEAR(PanelLayout::main().findLeaf("Scene")->max.x, centreRight, 0.5f);
    EXPECT_EQ(PanelLayout::main().findLeaf("Game"), PanelLayout::main().findLeaf("Console"));
}

TEST_F(PanelLayoutTest, SectionTextRoundTripAndDamagedText)
{
    PanelLayout layout;
    layout.reset();
    auto [a, b] = layout.split(layout.getRoot(), PanelLayout::Side::Up, 0.25f);
    layout.dock("One", a);
    layout.dock("Two###2", b);
    layout.dock("Three", b);
    // Gives the lower leaf a chosen tab, so the round trip has to carry the selection as well as
    // the tree.
    layout.selectTab("Three");
    const std::string text = layout.serialize();

    PanelLayout copy;
    ASSERT_TRUE(copy.parse(text));
    EXPECT_EQ(copy.serialize(), text);
    // "Two###2" shares its leaf with "Three", so asking by either name gives the selected "Three".
    EXPECT_EQ(copy.selectedTab("Two###2"), "Three");
    EXPECT_EQ(copy.getRoot()->side, PanelLayout::Side::Up);

    // In order: a split with one leaf instead of two, a split with the side 7, two leaves with no
    // split above them, a share of 2.0, an unknown line and an empty text.
    for (const char* bad : {"Split=1 0.5\nLeaf=0\n", "Split=7 0.5\nLeaf=0\nLeaf=0\n", "Leaf=0\nLeaf=0\n",
                            "Split=1 2.0\nLeaf=0\nLeaf=0\n", "Garbage\n", ""})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(copy.parse(bad));
        EXPECT_EQ(copy.serialize(), text) << "a damaged section keeps the tree";
    }
}

TEST_F(PanelLayoutTest, AWindowKeepsItsTabWhileItsTitleChangesAndItsTabCloseClearsItsOpenFlag)
{
    PanelLayout layout;
    layout.reset();
    layout.dock("Scene", layout.getRoot());
    layout.dock("First title###Keyed", layout.getRoot());
    // Settings written with the whole name read back under the key.
    PanelLayout copy;
    ASSERT_TRUE(copy.parse("Leaf=1\nTab=Scene\nTab= Old text###Keyed\n"));
    // Only the part from ### on identifies a tab, so a title that was never docked still finds the
    // leaf.
    EXPECT_EQ(copy.findLeaf("Another title###Keyed"), copy.getRoot());

    UiHarness ui(800, 600);
    bool keyedOpen = true, sceneShown = false;
    std::string title = "First title###Keyed";
    // One frame in the order the layout needs: place the leaves, draw the tab bars inside the host
    // window, then begin each docked window. The host does not come to the front on focus, or a
    // click on a tab would lay it over the panels.
    const auto draw = [&] {
        layout.layout(ImVec2(0, 0), ImVec2(800, 600));
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(800, 600));
        ImGui::Begin("Host", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoBringToFrontOnFocus);
        layout.drawHost();
        ImGui::End();
        // begin returns whether the window's tab is the one shown; end is called either way, as
        // with ImGui's own Begin and End.
        sceneShown = layout.begin("Scene");
        layout.end();
        // Once the flag is cleared the window is no longer begun, and its tab has to go.
        if (keyedOpen)
        {
            layout.begin(title.c_str(), &keyedOpen);
            layout.end();
        }
    };
    ui.frames(2, draw);
    ASSERT_TRUE(layout.selectTab("###Keyed"));
    title = "Second title *###Keyed";
    ui.frames(2, draw);
    EXPECT_EQ(layout.findLeaf(title), layout.getRoot()) << "one tab under the key";
    // The tab list stores the bare key, so the new title neither adds a second tab nor renames the
    // first.
    EXPECT_EQ(layout.getRoot()->tabs, (std::vector<std::string>{"Scene", "###Keyed"}));
    EXPECT_FALSE(sceneShown);

    // The tab's close button: only the window begun with an open flag has one.
    ImVec2 sceneMin, sceneMax, keyedMin, keyedMax;
    ASSERT_TRUE(layout.tabRect("Scene", sceneMin, sceneMax));
    ASSERT_TRUE(layout.tabRect(title, keyedMin, keyedMax));
    // Six pixels in from the tab's right edge is on its close button.
    ui.click(ImVec2(keyedMax.x - 6.0f, (keyedMin.y + keyedMax.y) * 0.5f), draw);
    ui.frame(draw);
    EXPECT_FALSE(keyedOpen);
    ui.frames(2, draw);
    EXPECT_TRUE(sceneShown) << "the scene's tab is selected again once the other is gone";
}

TEST_F(PanelLayoutTest, InspectorRowsScrollAndRestore)
{
    struct Case
    {
        int width;
        // Whether the editor should draw at this width. The leaf is about 1000 * 0.35 * 0.55 = 192
        // pixels wide in the first case, where no rows are expected, and about 370 in the second.
        bool rows;
    };
    // The inspector's leaf is 0.35 x 0.55 of the width, less a splitter.
    for (const Case c : {Case{1000, false}, Case{1920, true}})
    {
        SCOPED_TRACE(c.width);
        // SetUp runs once for the test, not once per case, so the second case would otherwise
        // start from the first one's tree.
        PanelLayout::main().clear();
        GX::MainWindow window;
        auto* inspector = new CountingInspector;
        // The inspector window now owns the editor; the raw pointer is good only while that window
        // keeps it.
        window.inspectorWindow->editor.reset(inspector);
        UiHarness ui(c.width, 1080);
        auto draw = [&] { window.onUI(); };
        ui.frames(3, draw);
        EXPECT_EQ(inspector->rows > 0, c.rows);

        // -1 means that no scroll position is waiting to be restored.
        window.inspectorWindow->scrollToRestore = -1.0f;
        ui.frames(2, draw);
        const float before = window.inspectorWindow->scrollY;
        EXPECT_EQ(window.inspectorWindow->scrollToRestore, -1.0f);
        if (c.rows)
        {
            window.inspectorWindow->scrollToRestore = 120.0f;
            // ImGui applies a requested scroll position in a later frame, so one frame would be
            // too few to read it back.
            ui.frames(2, draw);
            EXPECT_NEAR(window.inspectorWindow->scrollY, 120.0f, 1.0f);
            // Zero is a real target, the top of the list, and must not be taken for "nothing to
            // restore". The first frame uses up the request and the second shows its effect.
            window.inspectorWindow->scrollToRestore = 0.0f;
            ui.frame(draw);
            EXPECT_EQ(window.inspectorWindow->scrollToRestore, -1.0f) << "applied once";
            ui.frame(draw);
            EXPECT_EQ(window.inspectorWindow->scrollY, 0.0f);
        }
        else
            EXPECT_EQ(window.inspectorWindow->scrollY, before);
    }
}

TEST_F(PanelLayoutTest, ExtraSceneViewsAndCompileOverlay)
{
    GX::MainWindow window;
    window.openExtraSceneView(0);
    // The camera's address tells whether the second call kept the view or built a new one.
    GX::Transform* first = window.extraViews[0].camera;
    window.openExtraSceneView(0);
    EXPECT_EQ(window.extraViews[0].camera, first) << "opened twice: one view";
    window.openExtraSceneView(1);
    window.openExtraSceneView(2);
    EXPECT_EQ(window.extraViews[0].title, "Scene 2###SceneWindow2");
    EXPECT_EQ(window.extraViews[1].title, "Scene 3###SceneWindow3");
    EXPECT_EQ(window.extraViews[0].viewBase, 912);
    EXPECT_EQ(window.extraViews[1].viewBase, 1216);
    // Still slot 1 although the last call asked for slot 2: a slot out of range leaves the current
    // view alone.
    EXPECT_EQ(window.currentExtraView, 1);
    struct Case
    {
        int slot;
        glm::vec3 position, forward;
    };
    // Slot 0 looks from +X and slot 1 from +Z, both back towards the origin and with +Y up. A
    // camera's own forward is +Z, so rotating (0, 0, 1) gives its view direction.
    for (const Case& c : {Case{0, {10, 0, 0}, {-1, 0, 0}}, Case{1, {0, 0, 10}, {0, 0, -1}}})
    {
        const GX::Transform& camera = *window.extraViews[c.slot].camera;
        EXPECT_EQ(camera.getPosition(), c.position);
        const glm::vec3 forward = camera.getRotation() * glm::vec3(0, 0, 1);
        const glm::vec3 up = camera.getRotation() * glm::vec3(0, 1, 0);
        // Compared by distance, since directions turned by a quaternion carry rounding errors.
        EXPECT_NEAR(glm::distance(forward, c.forward), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::distance(up, glm::vec3(0, 1, 0)), 0.0f, 1e-5f);
    }

    UiHarness ui(1280, 800);
    window.scriptsCompiling = true;
    ui.frames(2, [&] { window.onUI(); });
    ImGuiWindow* box = ImGui::FindWindowByName("Compiling scripts");
    ImGuiWindow* dim = ImGui::FindWindowByName("Compiling scripts bg");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(dim, nullptr);
    // The 260 x 80 box is centred in 1280 x 800: its left edge is at 640 - 130 = 510 and its top
    // at 400 - 40 = 360.
    EXPECT_EQ(box->Pos.x, 640 - 130);
    EXPECT_EQ(box->Pos.y, 400 - 40);
    EXPECT_EQ(box->Size.x, 260);
    EXPECT_EQ(box->Size.y, 80);
    EXPECT_EQ(dim->Size.x, 1280);
    EXPECT_EQ(dim->Size.y, 800);
    // Both lie above every panel.
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // ImGui keeps this list from back to front, so the last window is the topmost.
    EXPECT_EQ(g.Windows.back(), box);
    ImGuiWindow* scene2 = ImGui::FindWindowByName("Scene 2###SceneWindow2");
    EXPECT_NE(scene2, nullptr);
}

// An extra view copies the current view's lens, display switches, gizmo settings and selection;
// the hooks the views provide follow the current view; clearing empties every view's selection.
TEST_F(PanelLayoutTest, ExtraViewsCopyTheCurrentViewAndTheHooksFollowIt)
{
    GX::MainWindow window;
    GX::SceneWindow& main = *window.sceneView;
    main.init();
    // These settings go in before the extra view is opened, because the copy is taken at that
    // moment; no frame is drawn in this test.
    main.camera->setFov(50.0f);
    main.camera->setFarClipDistance(300.0f);
    main.camera->occlusionCulling = true;
    main.showGrid = false;
    main.showStats = true;
    main.iconSize = 0.8f;
    main.gizmo->operation = 3;
    main.gizmo->space = 0;
    main.gizmo->snapEnabled = true;
    main.gizmo->translateSnap = 0.5f;
    // The selections hold bare pointers to this local, which is destroyed before the window.
    // Clearing them at the end drops the pointers from both views in time.
    GX::Transform picked;
    main.gizmo->selectObjects({&picked}, nullptr, false);
    EXPECT_EQ(window.hooks.sceneCamera(), main.camera->getTransform());

    window.openExtraSceneView(0);
    GX::SceneWindow& extra = *window.extraViews[0].view;
    EXPECT_EQ(GX::extraSceneViews[0], &extra);
    // Opening a view also makes it the current one, which is what the hooks below go by.
    EXPECT_EQ(GX::currentSceneView, &extra);
    EXPECT_EQ(extra.viewBlock, 912);
    EXPECT_FALSE(extra.persistSettings);
    EXPECT_EQ(extra.camera->getFov(), 50.0f);
    EXPECT_EQ(extra.camera->getFarClipDistance(), 300.0f);
    EXPECT_TRUE(extra.camera->occlusionCulling);
    EXPECT_FALSE(extra.showGrid);
    EXPECT_TRUE(extra.showStats);
    EXPECT_EQ(extra.iconSize, 0.8f);
    EXPECT_EQ(extra.gizmo->operation, 3);
    EXPECT_EQ(extra.gizmo->space, 0);
    EXPECT_TRUE(extra.gizmo->snapEnabled);
    EXPECT_EQ(extra.gizmo->translateSnap, 0.5f);
    // The same pointer is expected: the list is copied, not the selected object.
    EXPECT_EQ(extra.gizmo->selection, std::vector<GX::Transform*>{&picked});
    EXPECT_EQ(window.hooks.sceneCamera(), extra.camera->getTransform());
    // This hook stays with the main view while sceneCamera has moved on to the extra one.
    EXPECT_EQ(window.hooks.mainSceneCamera(), main.camera->getTransform());
    EXPECT_EQ(window.hooks.selection(), std::vector<GX::Transform*>{&picked});

    // Reaches the main view too, although the extra one is current.
    window.clearSceneSelections();
    EXPECT_TRUE(main.gizmo->selection.empty());
    EXPECT_TRUE(extra.gizmo->selection.empty());
}

// The pointer over any docked panel's content hovers that panel, never the
// invisible host window behind them all, whichever tab of a leaf is shown and
// whether or not the host was focused by a click first.
TEST_F(PanelLayoutTest, PointerOverEveryDockedPanelHoversThatPanel)
{
    GX::MainWindow window;
    window.animationEditorVisible = false;
    UiHarness ui(1600, 1000);
    auto draw = [&] { window.onUI(); };
    // Past the first three frames, or the selectTab calls in the loop would be undone.
    ui.frames(4, draw);
    PanelLayout& layout = PanelLayout::main();
    const std::vector<std::string> panels = {"Scene",   "UI Editor", "Game",       "Inspector",
                                             "Lighting", "Navigation", "Hierarchy", GX::MainWindow::assetBrowserWindowName,
                                             "Console"};
    // A click on a splitter focuses the host window.
    const PanelLayout::Node* centre = layout.findLeaf("Scene");
    ASSERT_NE(centre, nullptr);
    ui.click(ImVec2(centre->max.x + 2.0f, 400.0f), draw);
    for (const std::string& name : panels)
    {
        SCOPED_TRACE(name);
        const PanelLayout::Node* leaf = layout.findLeaf(name);
        ASSERT_NE(leaf, nullptr);
        layout.selectTab(name);
        ui.frames(2, draw);
        // The leaf's centre, moved 20 pixels down to allow for the tab bar at its top.
        const ImVec2 point((leaf->min.x + leaf->max.x) * 0.5f, (leaf->min.y + leaf->max.y) * 0.5f + 20.0f);
        ui.moveMouse(point);
        // ImGui works out the hovered window at the start of a frame from the windows of the frame
        // before, so the panel just shown needs more than one.
        ui.frames(2, draw);
        ImGuiContext& g = *ImGui::GetCurrentContext();
        ASSERT_NE(g.HoveredWindow, nullptr);
        // The pointer may be over a child window inside the panel, so the name is taken from the
        // root window.
        EXPECT_STREQ(g.HoveredWindow->RootWindow->Name, name.c_str());
        // A click there keeps the panel on top of the host.
        ui.click(point, draw);
        ASSERT_NE(g.HoveredWindow, nullptr);
        EXPECT_STREQ(g.HoveredWindow->RootWindow->Name, name.c_str());
    }
}
