// The hierarchy panel drawn on the GPU and read back: rows with their icons,
// an inactive row at half alpha, the yellow insert line of a reorder drag;
// and real models from the asset browser dropped onto an object.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <FreeImage.h>

#include "Application/EngineServices.h"
#include "Assets/Asset.h"
#include "Assets/Material.h"
#include "Components/Component.h"
#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "EditorUiHarness.h"
#include "HierarchyTestSupport.h"
#include "Shell/MainWindow.h"
#include "Terrain/Terrain.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"
#include "Windows/HierarchyWindow.h"

using NorvaEditorTest::Image;
using NorvaEditorTest::UiHarness;

namespace
{
    namespace fs = std::filesystem;

    using HierarchyTest::TypedComponent;

    // The brightest pixel (max of r, g, b) inside the rectangle.
    float brightest(const Image& shot, int x0, int y0, int x1, int y1)
    {
        // The rectangle is half open and clipped to the image. With nothing left inside it the
        // result stays 0, so a "greater than" check on a misplaced rectangle fails, while a "less
        // than" check passes.
        float best = 0.0f;
        for (int y = std::max(0, y0); y < std::min(int(shot.height), y1); ++y)
            for (int x = std::max(0, x0); x < std::min(int(shot.width), x1); ++x)
            {
                const ImVec4 p = shot.at(x, y);
                best = std::max({best, p.x, p.y, p.z});
            }
        return best;
    }

    // A scratch project folder for the texture cache and the dropped models, removed afterwards.
    struct ShotProject
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder. The destructor deletes the whole tree.
        fs::path folder = fs::temp_directory_path() / ("norva-hierarchy-shot-" + std::to_string(::getpid()));
        std::string savedAssets, savedLibrary;

        ShotProject()
        {
            fs::create_directories(folder / "Assets");
            fs::create_directories(folder / "Library");
            GX::Engine& engine = *GX::Engine::getSingleton();
            // The engine is a singleton that outlives the test, so its paths are kept here and put
            // back by the destructor.
            savedAssets = engine.assetsPath;
            savedLibrary = engine.libraryPath;
            // string() leaves no slash at the end of the path, so one is appended to both.
            engine.assetsPath = (folder / "Assets").string() + "/";
            engine.libraryPath = (folder / "Library").string() + "/";
            GX::MainWindow::editorIconRoot = std::string(NORVA_TEST_BIN_DIR) + "/";
            FreeImage_Initialise(FALSE);
            GX::Application::installServices();
        }

        ~ShotProject()
        {
            GX::Engine& engine = *GX::Engine::getSingleton();
            // Scene objects, undo records and cached assets go first, while the paths still point
            // at the scratch folder. The saved paths come back after that, and the folder is
            // removed last.
            engine.clear();
            GX::Undo::clearUndo();
            GX::Asset::unloadAll();
            FreeImage_DeInitialise();
            GX::MainWindow::editorIconRoot.clear();
            engine.assetsPath = savedAssets;
            engine.libraryPath = savedLibrary;
            fs::remove_all(folder);
        }
    };
}

TEST(EditorHierarchyScreenshot, RowsShowIconsInactiveRowsAtHalfAlphaAndTheInsertLine)
{
    // Locals are destroyed in reverse order: the panel, then the project, which unloads its assets
    // while the GPU harness still exists. Keep the harness declared first.
    UiHarness ui(400, 300);
    std::string error;
    ASSERT_TRUE(ui.startGpu(error)) << error;
    ShotProject project;
    GX::HierarchyWindow panel;
    // The project has already set editorIconRoot by now. Creating it after init() would leave the
    // two icon checks below without their root folder.
    panel.init();
    EXPECT_NE(panel.addIcon, nullptr);
    EXPECT_NE(panel.deleteIcon, nullptr);

    GX::Engine& engine = *GX::Engine::getSingleton();
    GX::GameObject* camera = engine.createGameObject();
    camera->setName("Main Camera");
    camera->addComponent(new TypedComponent("Camera"));
    GX::GameObject* light = engine.createGameObject();
    light->setName("Sun");
    light->addComponent(new TypedComponent("Light"));
    GX::GameObject* off = engine.createGameObject();
    off->setName("Switched off");
    off->setEnabled(false);
    panel.refreshHierarchy();

    // The window is pinned to the top left corner at the size of the whole surface, so row
    // rectangles can be used directly as pixel coordinates in the screenshot.
    auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        panel.update();
    };
    // The row rectangles read below come from drawing, so frames have to run before visibleRows is
    // used.
    ui.frames(2, draw);
    const Image shot = ui.screenshot(draw);
    ASSERT_EQ(panel.treeView->visibleRows.size(), 3u);
    float labelBrightness[3] = {};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const float* rect = panel.treeView->visibleRows[i].rect;
        ASSERT_NE(panel.treeView->visibleRows[i].node->icon, nullptr);
        // The icon left of the label: some opaque colour in its 16 x 16 cell.
        const int iconX = int(rect[0]) - 16 - 8;
        // A label starting at x = 40 gives iconX = 40 - 16 - 8 = 16: the cell covers pixels 16 to
        // 31 and leaves an 8 pixel gap before the text.
        EXPECT_GT(brightest(shot, iconX, int(rect[1]), iconX + 16, int(rect[1]) + 16), 0.3f) << i;
        // The maximum is used rather than an average because glyphs cover only a small part of the
        // 60 pixel strip, and the background would hide the difference in alpha.
        labelBrightness[i] = brightest(shot, int(rect[0]), int(rect[1]), int(rect[0]) + 60, int(rect[3]));
    }
    EXPECT_GT(labelBrightness[0], 0.9f);
    EXPECT_GT(labelBrightness[1], 0.9f);
    // The third row is the disabled object. Its text must be clearly dimmer than the other two yet
    // still drawn, hence a limit on both sides.
    EXPECT_LT(labelBrightness[2], 0.75f);
    EXPECT_GT(labelBrightness[2], 0.3f);

    // A reorder drag held below the first row draws the yellow insert line there.
    const float* first = panel.treeView->visibleRows[0].rect;
    // rect holds left, top, right and bottom, so first[3] is the lower edge of the first row and
    // the line is expected one pixel under it.
    const float lineY = first[3] + 1.0f;
    // The final false leaves the mouse button down, so the drag is still in progress when the
    // screenshot is taken. releaseButton() ends it further down.
    ui.drag(UiHarness::rowLabel(*panel.treeView, panel.treeView->visibleRows[2].node),
            ImVec2(first[0] + 40.0f, lineY + 0.5f), 8, draw, false);
    const Image dragShot = ui.screenshot(draw);
    // Three pixel rows are scanned so that rounding of the line's position does not matter. High
    // red and green with almost no blue means yellow; white text fails the blue test. One column
    // can count up to three times.
    int yellow = 0;
    for (int x = int(first[0]); x < int(first[2]); ++x)
        for (int dy = -1; dy <= 1; ++dy)
        {
            const ImVec4 p = dragShot.at(x, int(lineY) + dy);
            if (p.x > 0.95f && p.y > 0.95f && p.z < 0.1f)
                ++yellow;
        }
    EXPECT_GT(yellow, 100);
    ui.releaseButton();
    ui.frames(3, draw);

    // The search field: the half-white "Search..." while empty, the typed text and the clear button, then the hint again.
    ImGuiWindow* window = ImGui::FindWindowByName("Hierarchy");
    ASSERT_NE(window, nullptr);
    const int toolbarTop = int(window->ContentRegionRect.Min.y);
    // The strip from x = 160 to 300 lies inside the search field and ends well before the clear
    // button at the right end, so the button's own pixels cannot affect the measurement.
    auto fieldBrightness = [&](const Image& image) { return brightest(image, 160, toolbarTop, 300, toolbarTop + 20); };
    const float hint = fieldBrightness(ui.screenshot(draw));
    EXPECT_GT(hint, 0.3f);
    EXPECT_LT(hint, 0.75f);
    // The click gives the field the keyboard focus, so it has to come before the typing.
    ui.click(ImVec2(250.0f, float(toolbarTop) + 10.0f), draw);
    ui.type("cam", draw);
    ui.frame(draw);
    EXPECT_EQ(panel.treeView->filter, "cam");
    EXPECT_GT(fieldBrightness(ui.screenshot(draw)), 0.85f);
    ui.click(ImVec2(window->ContentRegionRect.Max.x - 10.0f, float(toolbarTop) + 10.0f), draw);
    ui.frame(draw);
    EXPECT_EQ(panel.treeView->filter, "");
    const float hintAgain = fieldBrightness(ui.screenshot(draw));
    EXPECT_GT(hintAgain, 0.3f);
    EXPECT_LT(hintAgain, 0.75f);

    // With NORVA_EDITOR_DUMP set to a file path, the drag screenshot is written there as a binary
    // PPM for looking at by eye. Without the variable nothing is written.
    if (const char* dump = std::getenv("NORVA_EDITOR_DUMP"))
        if (FILE* file = std::fopen(dump, "wb"))
        {
            std::fprintf(file, "P6\n%u %u\n255\n", dragShot.width, dragShot.height);
            // The pixels are four bytes each and PPM stores three, so alpha is skipped: pixel 2
            // starts at byte 8 and bytes 8, 9 and 10 are written.
            for (std::size_t i = 0; i < dragShot.rgba.size(); i += 4)
                std::fwrite(&dragShot.rgba[i], 1, 3, file);
            std::fclose(file);
        }
}

namespace
{
    struct RealModel
    {
        const char* folder;  // below the test models; every file of it is copied
        const char* file;
        bool wholeFolder;  // the file refers to others beside it
    };

    class HierarchyModelDrop : public ::testing::TestWithParam<RealModel>
    {
    };

    // Names of the subtree below `node` (without it), parents first.
    std::vector<std::string> nodeNames(GX::TreeNode* node)
    {
        // A stack walk in which children are pushed in reverse, so the first child is popped
        // first. For children A (with child A1) and B the stack starts as B, A; popping A pushes
        // A1, and the result is A, A1, B.
        std::vector<std::string> names;
        std::vector<GX::TreeNode*> pending(node->children.rbegin(), node->children.rend());
        while (!pending.empty())
        {
            GX::TreeNode* current = pending.back();
            pending.pop_back();
            names.push_back(current->name);
            pending.insert(pending.end(), current->children.rbegin(), current->children.rend());
        }
        return names;
    }

    std::vector<std::string> objectNames(GX::Transform* transform)
    {
        std::vector<std::string> names;
        for (GX::Transform* t : GX::Transform::getAllChildren(transform))
            names.push_back(t->getGameObject()->getName());
        return names;
    }
}

TEST_P(HierarchyModelDrop, GivesOneNodePerImportedObjectInTheModelsOrder)
{
    // The model is looked up before any GPU setup, so a machine without the package skips the case
    // instead of failing it.
    const fs::path source = fs::path("/usr/share/assimp/models") / GetParam().folder;
    if (!fs::exists(source / GetParam().file))
        GTEST_SKIP() << (source / GetParam().file) << " is not installed (assimp-testmodels)";
    UiHarness ui(400, 300);
    std::string error;
    ASSERT_TRUE(ui.startGpu(error)) << error;
    ShotProject project;
    GX::Engine& engine = *GX::Engine::getSingleton();
    const std::string savedBuiltin = engine.builtinResourcesPath;
    // The path has to be set before initAssets() is called, and it is restored at the end of the
    // test.
    engine.builtinResourcesPath = std::string(NORVA_TEST_SOURCE_DIR) + "/BuiltinResources/";
    GX::Application::services().initAssets();
    // compileShader is shared by all materials. It is swapped for a function that does nothing, so
    // importing a model's materials compiles no shaders here, and the saved one is put back at the
    // end.
    const auto savedCompile = GX::Material::compileShader;
    GX::Material::compileShader = [](GX::Shader*, const std::string&) {};
    // A glTF file refers to its buffers and images by relative path, so its neighbours are copied
    // too. Subfolders are not. The other case needs only the single file.
    if (GetParam().wholeFolder)
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(source))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), project.folder / "Assets" / entry.path().filename());
    }
    else
        fs::copy_file(source / GetParam().file, project.folder / "Assets" / GetParam().file);
    {
        // The file has the opening text of a binary FBX followed by junk, so its extension and
        // first bytes look right and only the content is bad. The block closes the stream, which
        // flushes it before the import.
        std::ofstream broken(project.folder / "Assets" / "broken.fbx", std::ios::binary);
        broken << "Kaydara FBX Binary  \x1a" << std::string(40, '\x7f');
    }

    GX::HierarchyWindow panel;
    GX::GameObject* holder = engine.createGameObject();
    holder->setName("Holder");
    panel.refreshHierarchy();
    int added = 0;
    panel.hooks.addGameObjectUndo = [&](GX::GameObject*) { ++added; };

    GX::TreeView assets;
    // The drop handler receives a node of this tree, whose name is the file name inside the
    // scratch Assets folder.
    assets.name = "Assets";
    auto* file = new GX::TreeNode(&assets);
    file->name = GetParam().file;
    assets.root->addChild(file);
    GX::TreeNode* holderNode = panel.treeView->getNodeByAlias(holder->getUniqueName());
    panel.onDropNode(holderNode, file);

    ASSERT_EQ(holder->getTransform()->getChildren().size(), 1u);
    const std::vector<std::string> objects = objectNames(holder->getTransform());
    // Two or more names mean the model brought at least one object below its own root; with a
    // single name the order comparison would prove nothing.
    EXPECT_GE(objects.size(), 2u);
    EXPECT_EQ(nodeNames(holderNode), objects);
    EXPECT_EQ(added, 1);

    // A damaged file: the importer's logged error, nothing else.
    std::vector<std::string> errors;
    // The listener is global and refers to a local vector, so it is reset right after the drop.
    GX::Debug::errorListener = [&](std::string line) { errors.push_back(line); };
    file->name = "broken.fbx";
    panel.onDropNode(holderNode, file);
    GX::Debug::errorListener = nullptr;
    EXPECT_FALSE(errors.empty());
    EXPECT_EQ(holder->getTransform()->getChildren().size(), 1u);
    EXPECT_EQ(nodeNames(holderNode), objects);
    EXPECT_EQ(added, 1);

    GX::Material::compileShader = savedCompile;
    engine.clear();
    engine.builtinResourcesPath = savedBuiltin;
}

INSTANTIATE_TEST_SUITE_P(AssimpTestModels, HierarchyModelDrop,
                         ::testing::Values(RealModel{"glTF2/BoxTextured-glTF", "BoxTextured.gltf", true},
                                           RealModel{"FBX", "cubes_with_names.fbx", false}),
                         [](const ::testing::TestParamInfo<RealModel>& info) {
                             // Index 0 is named Gltf2 and every other index Fbx. A third model
                             // needs a name of its own here, because gtest requires unique names
                             // within a suite.
                             return std::string(info.index == 0 ? "Gltf2" : "Fbx");
                         });

TEST(EditorHierarchyDrop, ATerrainFileBecomesAnObjectOnLayer15WithATerrain)
{
    UiHarness ui(400, 300);
    std::string error;
    ASSERT_TRUE(ui.startGpu(error)) << error;
    ShotProject project;
    GX::Engine& engine = *GX::Engine::getSingleton();
    {
        // This object exists only to write the terrain file. It is deleted before the panel is
        // filled, so the single root node checked below can only come from the drop.
        GX::GameObject* source = engine.createGameObject();
        auto* terrain = new GX::Terrain();
        source->addComponent(terrain);
        terrain->save("Hills.terrain");
        delete source;
    }
    ASSERT_TRUE(fs::exists(project.folder / "Assets" / "Hills.terrain"));

    GX::HierarchyWindow panel;
    panel.refreshHierarchy();
    std::vector<GX::GameObject*> added;
    panel.hooks.addGameObjectUndo = [&](GX::GameObject* object) { added.push_back(object); };
    GX::TreeView assets;
    assets.name = "Assets";
    auto* file = new GX::TreeNode(&assets);
    file->name = "Hills.terrain";
    assets.root->addChild(file);
    // The tree's root is the drop target, so the new object has to end up at top level, without a
    // parent.
    panel.onDropNode(panel.treeView->root, file);

    ASSERT_EQ(added.size(), 1u);
    GX::GameObject* made = added[0];
    // The object takes the file name without its extension: "Hills.terrain" becomes "Hills".
    EXPECT_EQ(made->getName(), "Hills");
    EXPECT_EQ(made->getLayer(), 15);
    ASSERT_NE(made->getComponent("Terrain"), nullptr);
    EXPECT_TRUE(static_cast<GX::Terrain*>(made->getComponent("Terrain"))->isSavable());
    EXPECT_EQ(made->getTransform()->getParent(), nullptr);
    ASSERT_EQ(panel.treeView->root->children.size(), 1u);
    EXPECT_EQ(panel.treeView->root->children[0]->alias, made->getUniqueName());
    EXPECT_EQ(GX::HierarchyWindow::getObjectIconPath(made), "Editor/Icons/Inspector/terrain.png");
    engine.clear();
}
