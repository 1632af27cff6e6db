// The hierarchy panel drawn on the GPU and read back: rows with their icons,
// an inactive row at half alpha, the yellow insert line of a reorder drag;
// and real models from the asset browser dropped onto an object.

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include <FreeImage.h>

#include "Assets/Asset.h"
#include "Components/Component.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "EditorUiHarness.h"
#include "Shell/MainWindow.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"
#include "Windows/HierarchyWindow.h"

using NorvaEditorTest::Image;
using NorvaEditorTest::UiHarness;

namespace
{
    namespace fs = std::filesystem;

    class TypedComponent : public GX::Component
    {
    public:
        explicit TypedComponent(std::string type) : type(std::move(type)) {}
        std::string getComponentType() const override { return type; }

    private:
        std::string type;
    };

    // The brightest pixel (max of r, g, b) inside the rectangle.
    float brightest(const Image& shot, int x0, int y0, int x1, int y1)
    {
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
        fs::path folder = fs::temp_directory_path() / ("norva-hierarchy-shot-" + std::to_string(::getpid()));
        std::string savedAssets, savedLibrary;

        ShotProject()
        {
            fs::create_directories(folder / "Assets");
            fs::create_directories(folder / "Library");
            GX::Engine& engine = *GX::Engine::getSingleton();
            savedAssets = engine.assetsPath;
            savedLibrary = engine.libraryPath;
            engine.assetsPath = (folder / "Assets").string() + "/";
            engine.libraryPath = (folder / "Library").string() + "/";
            GX::MainWindow::editorIconRoot = std::string(NORVA_TEST_SOURCE_DIR) + "/";
            FreeImage_Initialise(FALSE);
        }

        ~ShotProject()
        {
            GX::Engine& engine = *GX::Engine::getSingleton();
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
    UiHarness ui(400, 300);
    std::string error;
    ASSERT_TRUE(ui.startGpu(error)) << error;
    ShotProject project;
    GX::HierarchyWindow panel;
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

    auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        panel.update();
    };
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
        EXPECT_GT(brightest(shot, iconX, int(rect[1]), iconX + 16, int(rect[1]) + 16), 0.3f) << i;
        labelBrightness[i] = brightest(shot, int(rect[0]), int(rect[1]), int(rect[0]) + 60, int(rect[3]));
    }
    EXPECT_GT(labelBrightness[0], 0.9f);
    EXPECT_GT(labelBrightness[1], 0.9f);
    EXPECT_LT(labelBrightness[2], 0.75f);
    EXPECT_GT(labelBrightness[2], 0.3f);

    // A reorder drag held below the first row draws the yellow insert line there.
    const float* first = panel.treeView->visibleRows[0].rect;
    const float lineY = first[3] + 1.0f;
    ui.drag(UiHarness::rowLabel(*panel.treeView, panel.treeView->visibleRows[2].node),
            ImVec2(first[0] + 40.0f, lineY + 0.5f), 8, draw, false);
    const Image dragShot = ui.screenshot(draw);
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

    if (const char* dump = std::getenv("NORVA_EDITOR_DUMP"))
        if (FILE* file = std::fopen(dump, "wb"))
        {
            std::fprintf(file, "P6\n%u %u\n255\n", dragShot.width, dragShot.height);
            for (std::size_t i = 0; i < dragShot.rgba.size(); i += 4)
                std::fwrite(&dragShot.rgba[i], 1, 3, file);
            std::fclose(file);
        }
}
