// The asset browser through real frames of the interface harness over a
// scratch project: the tree in step with the disk, the panel's layout, list
// and navigation, the dialogs, claims of dropped files, the inspectors that
// a selection opens, deletion, moves, renames, prefabs from the hierarchy
// and the extract entries.

#include <gtest/gtest.h>

#include <FreeImage.h>
#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <platform/Desktop.h>
#include <platform/MessageBox.h>

#include "Assets/Asset.h"
#include "Assets/Texture.h"
#include "CapturedLog.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "EditorUiHarness.h"
#include "Shell/MainWindow.h"
#include "Widgets/PropertyEditor.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"
#include "Windows/AssetsWindow.h"

namespace fs = std::filesystem;
using NorvaEditorTest::UiHarness;

namespace
{
    // An inspector that only carries its kind, as the hooks hand it back.
    struct KindInspector : GX::PropertyEditor
    {
        explicit KindInspector(std::string k) : kind(std::move(k)) {}
        std::string kind;
    };

    // Fixture that gives each test an engine pointed at its own scratch project and a panel whose
    // surroundings are replaced by recorders. Trash requests, file manager requests, message
    // boxes, inspectors and script events land in the vectors at the end of the class, where the
    // tests compare them.
    class AssetsWindowTest : public ::testing::Test, protected testsupport::CapturedLog
    {
    protected:
        void SetUp() override
        {
            GX::Engine& engine = *GX::Engine::getSingleton();
            saved[0] = engine.assetsPath;
            saved[1] = engine.libraryPath;
            saved[2] = engine.rootPath;
            saved[3] = engine.builtinResourcesPath;
            savedRuntime = engine.isRuntime;
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            // Process id and test name together keep both parallel runs and the tests of one run
            // out of each other's folders.
            root = fs::temp_directory_path() / ("norva-browser-" + std::to_string(::getpid()) + "-" + info->name());
            fs::remove_all(root);
            fs::create_directories(root / "Assets");
            fs::create_directories(root / "Library");
            fs::create_directories(root / "Builtin");
            assets = (root / "Assets").string() + "/";
            engine.assetsPath = assets;
            engine.libraryPath = (root / "Library").string() + "/";
            engine.rootPath = root.string() + "/";
            engine.builtinResourcesPath = (root / "Builtin").string() + "/";
            engine.isRuntime = false;
            GX::MainWindow::editorIconRoot = std::string(NORVA_TEST_BIN_DIR) + "/";
            // Actions queued by an earlier test would otherwise run against this one's project.
            GX::MainWindow::clearDeferredActions();
            captureLog();
            platform::DesktopCalls calls;
            // Stands in for the desktop's trash. The path is recorded before the answer is
            // decided, so the trashed list holds refused requests too.
            calls.moveToTrash = [this](const std::string& path, std::string* error) {
                trashed.push_back(path);
                if (refuseTrash)
                {
                    if (error)
                        *error = "refused";
                    return false;
                }
                std::error_code ec;
                // An accepted request really deletes the item, because the panel's next reload has
                // to find it gone from disk.
                fs::remove_all(path, ec);
                return true;
            };
            calls.showItemInFileManager = [this](const std::string& path) {
                shown.push_back(path);
                return true;
            };
            platform::setDesktopCalls(calls);
            // Answers each box with Ok without showing it and keeps title and text as one string,
            // for example "Error|" followed by the message.
            platform::setMessageBoxAnswerHook([this](const platform::MessageBoxRequest& request) {
                boxes.push_back(request.title + "|" + request.text);
                return platform::MessageBoxResult::Ok;
            });
            makePanel();
        }

        void TearDown() override
        {
            // The panel goes first, while the engine, its assets and the recorders it calls are
            // still there. The queue follows, so no action is left that could reach for the
            // destroyed panel.
            panel.reset();
            GX::MainWindow::clearDeferredActions();
            GX::Asset::unloadAll();
            GX::Engine::getSingleton()->clear();
            GX::Debug::clearListeners();
            // The installed calls capture this fixture, which ends with the test, so they must be
            // taken out before the next test runs.
            platform::setDesktopCalls({});
            platform::setMessageBoxAnswerHook({});
            GX::MainWindow::editorIconRoot.clear();
            GX::Engine& engine = *GX::Engine::getSingleton();
            engine.assetsPath = saved[0];
            engine.libraryPath = saved[1];
            engine.rootPath = saved[2];
            engine.builtinResourcesPath = saved[3];
            engine.isRuntime = savedRuntime;
            std::error_code ec;
            fs::remove_all(root, ec);
        }

        // Creates a panel without calling init, so tests that need icons call it themselves. The
        // hooks are filled before anything is loaded or drawn, so no inspector or script event
        // escapes the recorders.
        void makePanel()
        {
            panel = std::make_unique<GX::AssetsWindow>();
            GX::AssetsWindowHooks& h = panel->hooks;
            h.showInspector = [this](std::unique_ptr<GX::PropertyEditor> next) {
                // The cast yields null both for no inspector and for one of another class, so the
                // line below tells them apart: none for null, the kind for a test inspector, the
                // name for a real one.
                auto* kind = dynamic_cast<KindInspector*>(next.get());
                inspectors.push_back(next ? (kind ? kind->kind : next->name) : "none");
            };
            h.textureInspector = [this](const std::vector<GX::Texture*>& textures) {
                textureCounts.push_back(int(textures.size()));
                return std::make_unique<KindInspector>("texture");
            };
            h.modelInspector = [](const std::vector<std::string>&) { return std::make_unique<KindInspector>("model"); };
            h.rebuildScripts = [this] { events.push_back("rebuild scripts"); };
            h.clearScriptsChanged = [this] { events.push_back("clear scripts mark"); };
            h.regenerateSolution = [this](const std::vector<std::string>&) { events.push_back("solution"); };
            h.rebuildStaticBatches = [this] { events.push_back("batches"); };
        }

        // Missing parent folders are created on the way and an existing file is replaced, so tests
        // can lay out a whole tree by its file names.
        void write(const std::string& relative, const std::string& text = "x")
        {
            const fs::path path = root / "Assets" / relative;
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << text;
        }

        void folder(const std::string& relative) { fs::create_directories(root / "Assets" / relative); }

        // Returns null when the tree has no such path. Tests look nodes up again after each change
        // instead of keeping pointers, as a reload may remove nodes.
        GX::TreeNode* node(const std::string& path) { return GX::TreeView::findNodeByPath(path, panel->treeView->root); }

        // The panel in a window of the given size at the top-left corner.
        std::function<void()> drawing(float width = 900.0f, float height = 600.0f)
        {
            // The panel is reached through the fixture on each call, and the size is copied, so
            // the returned function can be kept and drawn for many frames.
            return [this, width, height] {
                ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
                ImGui::SetNextWindowSize(ImVec2(width, height));
                panel->update();
            };
        }

        // Finds the row drawn for a node in the last frame. Null means that the node was not
        // drawn, for instance because it is scrolled out of view; the pointer should be used
        // before the next frame is drawn.
        const GX::AssetsWindow::DrawnRow* drawnItem(GX::TreeNode* n) const
        {
            for (const GX::AssetsWindow::DrawnRow& row : panel->drawnItems)
                if (row.node == n)
                    return &row;
            return nullptr;
        }

        const GX::AssetsWindow::DrawnRow* drawnFolder(GX::TreeNode* n) const
        {
            for (const GX::AssetsWindow::DrawnRow& row : panel->drawnFolderRows)
                if (row.node == n)
                    return &row;
            return nullptr;
        }

        static ImVec2 centre(const GX::AssetsWindow::DrawnRow& row)
        {
            // The rectangle holds left, top, right and bottom: 10, 20, 110, 60 gives the point
            // (60, 40).
            return ImVec2((row.rect[0] + row.rect[2]) * 0.5f, (row.rect[1] + row.rect[3]) * 0.5f);
        }

        // The first button of the last line of a modal dialog (drawn in the last frame).
        static ImVec2 firstButtonOfLastLine(const char* dialog)
        {
            // Reads the position out of ImGui's own window state, so the dialog must have been
            // drawn in a frame before. An unknown dialog yields a point outside the screen, and a
            // click there hits nothing.
            ImGuiWindow* window = ImGui::FindWindowByName(dialog);
            if (!window)
                return ImVec2(-1, -1);
            const float h = ImGui::GetFrameHeight();
            // The previous line's top plus half a button height is the vertical middle of the
            // buttons, and 12 pixels from the line's start is inside the first one.
            return ImVec2(window->DC.CursorStartPos.x + 12.0f, window->DC.CursorPosPrevLine.y + h * 0.5f);
        }

        // The button after `firstLabel` on the last line of a modal dialog.
        static ImVec2 secondButtonOfLastLine(const char* dialog, const char* firstLabel)
        {
            const ImVec2 first = firstButtonOfLastLine(dialog);
            const ImGuiStyle& style = ImGui::GetStyle();
            // Takes back the 12 pixels to reach the first button's left edge, adds that button's
            // width and the gap, then goes 12 pixels into the second. With a label 100 wide,
            // padding 4 and spacing 8, the result is 116 to the right of the first point.
            return ImVec2(first.x - 12.0f + ImGui::CalcTextSize(firstLabel).x + style.FramePadding.x * 2.0f +
                              style.ItemSpacing.x + 12.0f,
                          first.y);
        }

        std::vector<std::string> childNames(GX::TreeNode* parent)
        {
            std::vector<std::string> names;
            for (GX::TreeNode* child : parent->children)
                names.push_back(child->name);
            return names;
        }

        fs::path root;
        std::string assets;
        // Assets, library, root and built-in resources path, in the order in which SetUp stores
        // and TearDown restores them.
        std::string saved[4];
        bool savedRuntime = true;
        // As a member it is built before SetUp runs and destroyed after TearDown, so the interface
        // exists for the whole life of the panel.
        UiHarness ui{1000, 700};
        std::unique_ptr<GX::AssetsWindow> panel;
        std::vector<std::string> inspectors, events, trashed, shown, boxes;
        std::vector<int> textureCounts;
        bool refuseTrash = false;
    };

    // A file that is missing reads as empty text, so a lost file shows up as a failed comparison.
    std::string readAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Counts all nodes below the given one, either the folders or the files; the start node itself
    // is not counted.
    int countNodes(GX::TreeNode* node, bool folders)
    {
        int count = 0;
        for (GX::TreeNode* child : node->children)
            count += (child->isFolder == folders ? 1 : 0) + countNodes(child, folders);
        return count;
    }

    // True when no folder follows a file among the children, at this level and at each level
    // below. A folder with no children passes.
    bool foldersFirst(GX::TreeNode* node)
    {
        bool seenFile = false;
        for (GX::TreeNode* child : node->children)
        {
            if (!child->isFolder)
                seenFile = true;
            else if (seenFile)
                return false;
            if (!foldersFirst(child))
                return false;
        }
        return true;
    }
}

TEST_F(AssetsWindowTest, TreeMirrorsTheModelTestTreeFoldersFirstInNameOrder)
{
    const fs::path models = "/usr/share/assimp/models";
    if (!fs::is_directory(models))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    fs::copy(models, root / "Assets", fs::copy_options::recursive);
    int files = 0, folders = 0;
    // Counted before the test adds its own entries: three files and two folders, Data.old and
    // Inner, which are the + 3 and + 2 further down.
    for (const auto& entry : fs::recursive_directory_iterator(root / "Assets"))
        (entry.is_directory() ? folders : files)++;
    folder("Data.old/Inner");
    write("b.png");
    write("A.png");
    write("a.txt");
    panel->reloadFiles();
    GX::MainWindow::runDeferredActions();

    GX::TreeNode* top = panel->treeView->root;
    EXPECT_EQ(countNodes(top, false), files + 3);
    EXPECT_EQ(countNodes(top, true), folders + 2);
    // The folder count is known for one state of the model set, recognised by its 595 files; with
    // another number of files this check is left out.
    if (files == 595)
        EXPECT_EQ(folders, 101);
    EXPECT_TRUE(foldersFirst(top));
    std::vector<std::string> names = childNames(top);
    const auto firstFile = std::find(names.begin(), names.end(), "A.png");
    ASSERT_NE(firstFile, names.end());
    // The range runs from the first file to the end of the list, so it also proves that no folder
    // comes after A.png and that no other file is mixed in.
    EXPECT_EQ(std::vector<std::string>(firstFile, names.end()), (std::vector<std::string>{"A.png", "a.txt", "b.png"}));
    EXPECT_TRUE(node("Data.old")->isFolder) << "a folder with an extension is still a folder";
    EXPECT_LT(std::find(names.begin(), names.end(), "Data.old"), firstFile);
    EXPECT_EQ(node("BVH/Boxing_Toes.bvh")->format, "bvh");
    EXPECT_EQ(node("BVH/Boxing_Toes.bvh")->popupItems.back(), "Extract animations");

    // Nothing changed: nothing added or removed, nothing sorted again.
    events.clear();
    panel->reloadFiles();
    // A reload that finds nothing new must not even queue an action; otherwise each refresh of an
    // idle project would cost a sort or a script update.
    EXPECT_EQ(GX::MainWindow::deferredActionCount(), 0u);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(countNodes(top, false), files + 3);
}

TEST_F(AssetsWindowTest, AFolderDeletedOnDiskLosesItsSubtreeAndItsTexturesCaches)
{
    write("Textures/Sub/wall.png");
    write("Textures/stone.png");
    write("keep.txt");
    panel->reloadFiles();
    GX::MainWindow::runDeferredActions();
    ASSERT_NE(node("Textures/Sub/wall.png"), nullptr);

    // Two loaded textures of the folder, each with its cache file.
    std::vector<GX::Texture*> textures;
    for (const std::string name : {"Textures/Sub/wall.png", "Textures/stone.png"})
    {
        // The textures are registered as loaded by hand, without decoding: the files behind them
        // hold only the letter x.
        auto* texture = new GX::Texture();
        texture->name = name;
        texture->location = assets;
        GX::Asset::setLoadedAsset(assets, name, texture);
        texture->loaded = true;
        // The cache file's folder does not exist yet in a fresh Library, and opening a file for
        // writing does not create it.
        fs::create_directories(fs::path(texture->getCachePath()).parent_path());
        std::ofstream(texture->getCachePath()) << "cache";
        textures.push_back(texture);
    }
    fs::remove_all(root / "Assets" / "Textures");
    // Emptied here so that the single entry expected below proves one inspector reset for the
    // whole folder, not one per lost texture.
    inspectors.clear();
    // The checks follow without running the deferred actions, so vanished nodes must leave the
    // tree within the reload itself.
    panel->reloadFiles();
    EXPECT_EQ(node("Textures"), nullptr);
    EXPECT_NE(node("keep.txt"), nullptr);
    EXPECT_EQ(panel->treeView->root->children.size(), 1u);
    for (GX::Texture* texture : textures)
    {
        // The test still reads the objects here: a vanished file unloads its texture and deletes
        // the cache file, but the texture object itself has to stay alive for others that hold it.
        EXPECT_FALSE(texture->loaded) << texture->name;
        EXPECT_FALSE(fs::exists(texture->getCachePath())) << texture->name;
    }
    EXPECT_EQ(inspectors, std::vector<std::string>{"none"}) << "the inspector is emptied";
    EXPECT_NE(std::find(events.begin(), events.end(), "solution"), events.end());
}

TEST_F(AssetsWindowTest, FileIconsFollowTheExtensionClass)
{
    panel->init();
    ASSERT_NE(panel->iconFolder, nullptr) << "icons beside the test program";
    struct Case
    {
        const char* extension;
        GX::Texture* expected;
    };
    // An extension that belongs to no class gives the general file icon, which serves as the
    // expected value for the uppercase PNG below.
    GX::Texture* fallback = panel->getFileIcon("zzz");
    ASSERT_NE(fallback, nullptr);
    // The empty extension stands for a folder. The uppercase PNG gets the general icon, so the
    // lookup compares exact lowercase spellings and a caller has to pass the extension in lower
    // case.
    const Case cases[] = {
        {"", panel->iconFolder},        {"png", panel->iconTexture},  {"PNG", fallback},
        {"otf", panel->iconFont},       {"ttf", panel->iconFont},     {"fbx", panel->iconMesh},
        {"wav", panel->iconAudioClip},  {"mkv", panel->iconVideoClip}, {"cs", panel->iconScript},
        {"navmesh", panel->iconNavMesh}, {"material", panel->iconMaterial},
        {"glb", panel->iconMesh},       {"zae", panel->iconMesh},
    };
    for (const Case& c : cases)
        EXPECT_EQ(panel->getFileIcon(c.extension), c.expected) << "'" << c.extension << "'";
    // If two of these icons were the same texture, the table above could pass with classes mixed
    // up.
    EXPECT_NE(panel->iconMesh, panel->iconTexture);
    EXPECT_NE(panel->iconFont, fallback);
}

TEST_F(AssetsWindowTest, ThumbnailsShareOneFilePerNameAndAreSmall32BitPngs)
{
    // The ASSERT macros return from the function they stand in, so a failure here ends this
    // lambda, not the test; the checks that follow would then report the missing image.
    auto image = [this](const std::string& relative, int w, int h, FREE_IMAGE_FORMAT format) {
        const fs::path path = root / "Assets" / relative;
        fs::create_directories(path.parent_path());
        FIBITMAP* bitmap = FreeImage_Allocate(w, h, 24);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_TRUE(FreeImage_Save(format, bitmap, path.c_str(), 0));
        FreeImage_Unload(bitmap);
    };
    // The cached name drops the source's extension, so wall.jpg and wall.png both map to
    // Textures/wall.png in the cache.
    image("Textures/wall.jpg", 64, 32, FIF_JPEG);
    image("Textures/wall.png", 8, 8, FIF_PNG);
    image("big.bmp", 1024, 512, FIF_BMP);
    write("sky.hdr", "#?RADIANCE\nnot an image");
    write("broken.png", "not a png");
    const fs::path cache = root / "Temp" / "IconCache";

    EXPECT_NE(panel->getThumbnail("Textures/wall.jpg", false), nullptr);
    EXPECT_TRUE(fs::exists(cache / "Textures" / "wall.png"));
    const auto written = fs::last_write_time(cache / "Textures" / "wall.png");
    EXPECT_NE(panel->getThumbnail("Textures/wall.png", false), nullptr);
    // An unchanged write time proves that the second call did not write the file again. Without
    // the rebuild flag, an existing cache file is taken as it is, even if another image made it.
    EXPECT_EQ(fs::last_write_time(cache / "Textures" / "wall.png"), written) << "the second image reuses the file";

    EXPECT_NE(panel->getThumbnail("big.bmp", false), nullptr);
    FIBITMAP* thumbnail = FreeImage_Load(FIF_PNG, (cache / "big.png").c_str(), 0);
    ASSERT_NE(thumbnail, nullptr);
    // 1024 x 512 becomes 16 x 16: the proportions are not kept, so each thumbnail file has the
    // same size.
    EXPECT_EQ(FreeImage_GetWidth(thumbnail), 16u);
    EXPECT_EQ(FreeImage_GetHeight(thumbnail), 16u);
    EXPECT_EQ(FreeImage_GetBPP(thumbnail), 32u);
    FreeImage_Unload(thumbnail);

    EXPECT_EQ(panel->getThumbnail("sky.hdr", false), nullptr);
    EXPECT_TRUE(fs::is_directory(cache)) << "a top-level image's thumbnail goes to the cache root";
    EXPECT_FALSE(fs::exists(cache / "sky.png")) << "an undecodable image makes no file";
    EXPECT_EQ(panel->getThumbnail("missing.png", false), nullptr);

    panel->init();
    // init asks for a thumbnail for each image; when that yields nothing the node falls back to
    // the icon of its class, so its icon is not null.
    EXPECT_EQ(node("broken.png")->icon, panel->iconTexture) << "an undecodable image keeps the texture icon";
    EXPECT_NE(node("big.bmp")->icon, panel->iconTexture);
}

TEST_F(AssetsWindowTest, PanelLayoutColumnsItemSizesAndPaneClamp)
{
    for (int i = 0; i < 6; ++i)
        write("item" + std::to_string(i) + ".txt");
    panel->reloadFiles();
    GX::MainWindow::runDeferredActions();
    // Only whole columns count, and the result never falls to 0: a panel of 50 pixels, too narrow
    // for two items, still has one column to lay items out in.
    EXPECT_EQ(panel->columnCountFor(300.0f), 2);
    EXPECT_EQ(panel->columnCountFor(223.9f), 1);
    EXPECT_EQ(panel->columnCountFor(50.0f), 1);

    // Wide enough for several columns: the items of a row share their top edge.
    ui.frames(2, drawing(900.0f, 500.0f));
    EXPECT_EQ(panel->folderPaneWidth, 240.0f);
    ASSERT_GE(panel->lastColumnCount, 2);
    // The drawn rows are used before the next frame is drawn, as their pointers lead into the list
    // of the last one.
    const auto* first = drawnItem(node("item0.txt"));
    const auto* second = drawnItem(node("item1.txt"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->rect[1], second->rect[1]);
    EXPECT_GT(second->rect[0], first->rect[2] - 1.0f);
    EXPECT_FLOAT_EQ(first->rect[3] - first->rect[1], 86.0f);

    panel->iconView = false;
    ui.frame(drawing(900.0f, 500.0f));
    EXPECT_EQ(panel->lastColumnCount, 1);
    // Searching all assets adds 20 pixels to an item in either view: 24 becomes 44 in the list and
    // 86 becomes 106 in the grid.
    EXPECT_FLOAT_EQ(drawnItem(node("item0.txt"))->rect[3] - drawnItem(node("item0.txt"))->rect[1], 24.0f);
    panel->searchAllAssets = true;
    ui.frame(drawing(900.0f, 500.0f));
    EXPECT_FLOAT_EQ(drawnItem(node("item0.txt"))->rect[3] - drawnItem(node("item0.txt"))->rect[1], 44.0f);
    panel->iconView = true;
    ui.frame(drawing(900.0f, 500.0f));
    EXPECT_FLOAT_EQ(drawnItem(node("item0.txt"))->rect[3] - drawnItem(node("item0.txt"))->rect[1], 106.0f);

    // The pane is clamped to [100, max(W - 160, 100)].
    panel->folderPaneWidth = 5000.0f;
    ui.frame(drawing(600.0f, 400.0f));
    // The pane shares the window's inner width. With a padding of 8 that is 600 - 16 = 584, so a
    // pane set to 5000 comes back as 584 - 160 = 424.
    const float available = 600.0f - 2.0f * ImGui::GetStyle().WindowPadding.x;
    EXPECT_NEAR(panel->folderPaneWidth, available - 160.0f, 1.0f);
    panel->folderPaneWidth = 10.0f;
    ui.frame(drawing(600.0f, 400.0f));
    EXPECT_EQ(panel->folderPaneWidth, 100.0f);
    panel->folderPaneWidth = 240.0f;
    // At this width the upper limit would be about 200 - 16 - 160 = 24, less than the minimum. The
    // lower limit wins and the pane stays at 100, leaving less than 160 for the contents.
    ui.frame(drawing(200.0f, 400.0f));
    EXPECT_EQ(panel->folderPaneWidth, 100.0f);
}

TEST_F(AssetsWindowTest, SearchSortAndNavigation)
{
    write("Textures/tex_wall.png");
    write("Textures/brick.png");
    write("Models/Trees/oak.fbx");
    write("texture_notes.txt");
    write("zebra.txt");
    folder("Empty");
    panel->reloadFiles();
    GX::MainWindow::runDeferredActions();

    panel->searchAllAssets = true;
    panel->searchText = "TEX";
    ui.frame(drawing());
    // The search ignores case and looks at names, not paths: brick.png lies in Textures yet is not
    // listed, while the folder Textures itself is.
    std::vector<GX::TreeNode*> expected = {node("Textures"), node("Textures/tex_wall.png"), node("texture_notes.txt")};
    EXPECT_EQ(panel->browserItems, expected);

    // Z-A: folders descending first, then the rest descending.
    panel->searchText.clear();
    panel->searchAllAssets = false;
    panel->sortDescending = true;
    ui.frame(drawing());
    // Without the search only the direct children of the current folder are listed, so
    // tex_wall.png and oak.fbx are absent. Reversing the order turns round each group by itself
    // and keeps folders ahead of files.
    expected = {node("Textures"), node("Models"), node("Empty"), node("zebra.txt"), node("texture_notes.txt")};
    EXPECT_EQ(panel->browserItems, expected);
    panel->sortDescending = false;

    // History: open, open, back, a click elsewhere drops the forward entries.
    panel->openFolder("Models");
    panel->openFolder("Models/Trees");
    panel->openFolder("Models/Trees");
    // The three entries are the root, Models and Models/Trees; the repeated call added none.
    EXPECT_EQ(panel->folderHistory.size(), 3u) << "opening the same folder adds nothing";
    panel->searchText = "x";
    panel->searchAllAssets = true;
    // Opening the folder that is already current adds no history but still has to end the search,
    // or the panel would go on showing results instead of the folder.
    panel->openFolder("Models/Trees");
    EXPECT_TRUE(panel->searchText.empty());
    EXPECT_FALSE(panel->searchAllAssets);
    EXPECT_TRUE(node("Models")->expanded) << "the folder tree shows the opened folder";

    panel->openFolder("Empty");
    ui.frame(drawing());
    EXPECT_TRUE(panel->browserItems.empty());

    // A folder removed on disk: the root becomes current at the next frame.
    fs::remove_all(root / "Assets" / "Empty");
    panel->reloadFiles();
    // The current folder is kept as a path, which can outlive its node; drawing a frame is what
    // notices this and falls back to the root.
    ui.frame(drawing());
    EXPECT_EQ(panel->currentFolderPath, "");
}

TEST_F(AssetsWindowTest, FocusOnFileOpensItsFolderSelectsWithoutInspectorAndScrolls)
{
    // 120 items are more than the panel can show at once, so number 90 can appear only if the
    // panel scrolls to it.
    for (int i = 0; i < 120; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "tree%03d.fbx", i);
        write(std::string("Models/Trees/") + name);
    }
    panel->reloadFiles();
    GX::MainWindow::runDeferredActions();
    ui.frame(drawing());
    GX::TreeNode* target = node("Models/Trees/tree090.fbx");
    ASSERT_NE(target, nullptr);
    panel->visible = false;
    inspectors.clear();
    // Hidden before the call, the panel must show itself again, or the file would be selected out
    // of sight.
    panel->focusOnFile("Models/Trees/tree090.fbx");
    EXPECT_TRUE(panel->visible);
    EXPECT_EQ(panel->currentFolderPath, "Models/Trees");
    EXPECT_EQ(panel->treeView->selectedNodes, std::vector<GX::TreeNode*>{target});
    ui.frames(3, drawing());
    EXPECT_TRUE(inspectors.empty()) << "the inspector stays as it was";
    EXPECT_NE(drawnItem(target), nullptr) << "scrolled into view";
    EXPECT_EQ(drawnItem(node("Models/Trees/tree000.fbx")), nullptr) << "rows out of view submit nothing";
    // Items outside the visible part are skipped rather than clipped, so fewer than half of the
    // 120 are handled in a frame.
    EXPECT_LT(panel->drawnItems.size(), 60u);

    // An unknown path leaves the panel where it is, instead of moving to a folder in which nothing
    // can be selected.
    panel->focusOnFile("Models/Nothing.fbx");
    EXPECT_EQ(panel->currentFolderPath, "Models/Trees");
}

TEST_F(AssetsWindowTest, NamesRenameAndDeleteDialogs)
{
    // The dot and the double dot are refused only as whole names, since they mean a folder itself
    // and its parent; names that merely contain or begin with dots pass below.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b"})
        EXPECT_FALSE(GX::AssetsWindow::isValidAssetName(bad)) << bad;
    for (const char* good : {"a.b", "...x", "name with blanks", "Ünïcode"})
        EXPECT_TRUE(GX::AssetsWindow::isValidAssetName(good)) << good;

    write("a.txt", "a");
    write("b.txt", "b");
    write("c.txt", "c");
    panel->reloadFiles();
    GX::MainWindow::runDeferredActions();
    ui.frame(drawing());

    // Rename onto an existing file: the message line, the old name, both files kept.
    panel->renameNodeAlias = node("a.txt")->alias;
    panel->renameText = "b.txt";
    ui.frames(2, drawing());
    ui.click(firstButtonOfLastLine("Rename asset"), drawing());
    // A refused rename leaves the dialog open for the same node, which is why the next step only
    // has to change the text and click again.
    EXPECT_EQ(panel->renameError, "Rename failed; check the name and existing files.");
    EXPECT_NE(node("a.txt"), nullptr);
    EXPECT_EQ(readAll(assets + "b.txt"), "b");
    // A valid name renames on disk and closes the dialog.
    panel->renameText = "d.txt";
    ui.click(firstButtonOfLastLine("Rename asset"), drawing());
    EXPECT_TRUE(panel->renameNodeAlias.empty());
    EXPECT_TRUE(fs::exists(root / "Assets" / "d.txt"));
    EXPECT_FALSE(fs::exists(root / "Assets" / "a.txt"));

    // Rename onto an empty folder never replaces it: the system's message under "Error".
    folder("Empty");
    panel->reloadFiles();
    GX::MainWindow::runDeferredActions();
    GX::TreeNode* c = node("c.txt");
    // The new name is already in the node when the rename is called, and the old one comes as the
    // argument, so the method can still find the file on disk.
    c->name = "Empty";
    EXPECT_FALSE(panel->onNodeRename(c, "c.txt"));
    EXPECT_TRUE(fs::is_directory(root / "Assets" / "Empty"));
    EXPECT_TRUE(fs::exists(root / "Assets" / "c.txt"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, 6), "Error|");
    // The test puts the name back itself, as the lookups of c.txt below go by the node's name.
    c->name = "c.txt";

    // "Delete" on one of three selected counts three.
    ui.frame(drawing());
    panel->treeView->selectNodes({node("b.txt")->alias, node("c.txt")->alias, node("d.txt")->alias}, false);
    panel->deleteRequestAlias = node("c.txt")->alias;
    // The dialog works on the list of aliases taken when it was requested, with the node that was
    // clicked named separately.
    panel->deleteAliases = {node("b.txt")->alias, node("c.txt")->alias, node("d.txt")->alias};
    ui.frames(2, drawing());
    ImGuiWindow* dialog = ImGui::FindWindowByName("Delete asset");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Active);
    ui.click(firstButtonOfLastLine("Delete asset"), drawing());
    ui.frame(drawing());
    // One confirmation sends each of the three files to the trash by a request of its own, and the
    // selection may not keep pointers to the removed nodes.
    EXPECT_EQ(trashed.size(), 3u);
    EXPECT_FALSE(fs::exists(root / "Assets" / "b.txt"));
    EXPECT_EQ(node("d.txt"), nullptr);
    EXPECT_TRUE(panel->treeView->selectedNodes.empty());
}

TEST_F(AssetsWindowTest, NewFolderIsNamedByTheDialog)
{
    write("file.txt");
    panel->reloadFiles();
    GX::MainWindow::runDeferredActions();
    ui.frame(drawing());
    // The same file is selected twice on purpose of the check below: a duplicate in the selection
    // still leads to one new folder.
    panel->treeView->selectNodes({node("file.txt")->alias, node("file.txt")->alias}, false);
    panel->createFolder(nullptr);
    ui.frames(2, drawing());
    // The new folder first exists as a placeholder node in the tree, and nothing is made on disk
    // until the dialog's name is applied.
    ASSERT_FALSE(panel->nameDialogNodeAlias.empty()) << "the dialog takes the placeholder";
    panel->nameDialogText = "a/b";
    ui.click(firstButtonOfLastLine("Asset name"), drawing());
    // The dialog keeps its node after the bad name, so the text can be corrected without starting
    // over.
    EXPECT_FALSE(panel->nameDialogNodeAlias.empty()) << "a slash cannot be applied";
    panel->nameDialogText = "Made";
    ui.click(firstButtonOfLastLine("Asset name"), drawing());
    ui.frames(2, drawing());
    EXPECT_TRUE(panel->nameDialogNodeAlias.empty());
    EXPECT_TRUE(fs::is_directory(root / "Assets" / "Made")) << "beside the selected file";
    ASSERT_NE(node("Made"), nullptr);
    EXPECT_TRUE(node("Made")->isFolder);
    // Aliases that begin with ## belong to placeholders; the reload after the folder is made has
    // to bring in a node with an ordinary one.
    EXPECT_EQ(node("Made")->alias.substr(0, 2) == "##", false) << "the placeholder gave way to the real node";

    // "Cancel": the placeholder goes, nothing is made, the listing goes on.
    panel->treeView->selectNodes({}, false);
    panel->createFolder(nullptr);
    ui.frames(2, drawing());
    ASSERT_FALSE(panel->nameDialogNodeAlias.empty());
    panel->nameDialogText = "Never";
    // The label must be the first button's exact text, as its width decides where the second
    // button begins.
    ui.click(secondButtonOfLastLine("Asset name", "Create / apply"), drawing());
    ui.frames(3, drawing());
    EXPECT_TRUE(panel->nameDialogNodeAlias.empty());
    EXPECT_FALSE(fs::exists(root / "Assets" / "Never"));
    // Comparing the whole list also shows that no placeholder is left behind, which a lookup of
    // the name Never alone would miss.
    EXPECT_EQ(childNames(panel->treeView->root), (std::vector<std::string>{"Made", "file.txt"}));
    EXPECT_EQ(panel->browserItems, (std::vector<GX::TreeNode*>{node("Made"), node("file.txt")}));
}

// The keyboard answers the three dialogs: Return confirms as their first button does, Escape cancels.
TEST_F(AssetsWindowTest, ReturnConfirmsAndEscapeCancelsTheThreeDialogs)
{
    write("a.txt", "a");
    write("b.txt", "b");
    panel->reloadFiles();
    GX::MainWindow::runDeferredActions();
    ui.frame(drawing());

    // "Asset name": the name typed into its field, then Return; another one typed, then Escape.
    panel->createFolder(nullptr);
    ui.frames(2, drawing());
    ASSERT_FALSE(panel->nameDialogNodeAlias.empty());
    // Ctrl+A selects the name the dialog filled in, so the typed text replaces it instead of being
    // added to it.
    ui.holdCtrl(true);
    ui.pressKey(SDL_SCANCODE_A, drawing());
    ui.holdCtrl(false);
    ui.type("Made", drawing());
    ui.pressKey(SDL_SCANCODE_RETURN, drawing());
    ui.frames(3, drawing());
    EXPECT_TRUE(panel->nameDialogNodeAlias.empty()) << "Return applied the name";
    EXPECT_TRUE(fs::is_directory(root / "Assets" / "Made"));
    panel->createFolder(nullptr);
    ui.frames(2, drawing());
    ASSERT_FALSE(panel->nameDialogNodeAlias.empty());
    ui.type("Never", drawing());
    ui.pressKey(SDL_SCANCODE_ESCAPE, drawing());
    ui.frames(3, drawing());
    EXPECT_TRUE(panel->nameDialogNodeAlias.empty()) << "Escape cancelled";
    EXPECT_FALSE(ImGui::IsPopupOpen("Asset name", ImGuiPopupFlags_AnyPopupId));
    // Here the typed text was not preceded by Ctrl+A and may have joined the suggested name, so
    // each entry is searched for the word instead of checking one exact path.
    for (const auto& entry : fs::directory_iterator(root / "Assets"))
        EXPECT_EQ(entry.path().filename().string().find("Never"), std::string::npos) << entry.path();

    // "Rename asset": Escape keeps the name, Return renames on disk.
    panel->renameNodeAlias = node("a.txt")->alias;
    panel->renameText = "e.txt";
    ui.frames(2, drawing());
    // Escape must reset the alias as well as close the popup, since an alias left in place would
    // open the dialog again at the next frame.
    ui.pressKey(SDL_SCANCODE_ESCAPE, drawing());
    ui.frame(drawing());
    EXPECT_TRUE(panel->renameNodeAlias.empty());
    EXPECT_TRUE(fs::exists(root / "Assets" / "a.txt"));
    EXPECT_FALSE(fs::exists(root / "Assets" / "e.txt"));
    panel->renameNodeAlias = node("a.txt")->alias;
    panel->renameText = "e.txt";
    ui.frames(2, drawing());
    ui.pressKey(SDL_SCANCODE_RETURN, drawing());
    ui.frame(drawing());
    EXPECT_TRUE(panel->renameNodeAlias.empty());
    EXPECT_TRUE(fs::exists(root / "Assets" / "e.txt"));
    EXPECT_FALSE(fs::exists(root / "Assets" / "a.txt"));

    // "Delete asset": Escape deletes nothing, Return deletes.
    panel->treeView->selectNodes({node("b.txt")->alias}, false);
    panel->deleteRequestAlias = node("b.txt")->alias;
    panel->deleteAliases = {node("b.txt")->alias};
    ui.frames(2, drawing());
    ui.pressKey(SDL_SCANCODE_ESCAPE, drawing());
    ui.frames(2, drawing());
    // The request is cleared on cancel too; the second half of this step therefore has to set both
    // the alias and the list again.
    EXPECT_TRUE(panel->deleteRequestAlias.empty());
    EXPECT_TRUE(trashed.empty());
    EXPECT_TRUE(fs::exists(root / "Assets" / "b.txt"));
    panel->deleteRequestAlias = node("b.txt")->alias;
    panel->deleteAliases = {node("b.txt")->alias};
    ui.frames(2, drawing());
    ui.pressKey(SDL_SCANCODE_RETURN, drawing());
    ui.frames(2, drawing());
    EXPECT_TRUE(panel->deleteRequestAlias.empty());
    EXPECT_EQ(trashed.size(), 1u);
    EXPECT_FALSE(fs::exists(root / "Assets" / "b.txt"));
}

TEST_F(AssetsWindowTest, ARenamedWindowTakesTheLegacyWindowsSavedPlacement)
{
    const char* ini = "[Window][Assets]\nPos=120,90\nSize=420,260\nCollapsed=0\n\n";
    // Puts a saved placement under the old window name into ImGui's settings, as a layout file
    // from an earlier session would.
    ImGui::LoadIniSettingsFromMemory(ini);
    ui.frame([&] {
        // Has to come before Begin: ImGui reads a window's saved settings when the window is
        // created, so a later call would find it already placed.
        GX::adoptLegacyWindowSettings(GX::MainWindow::assetBrowserWindowName, "Assets");
        ImGui::Begin(GX::MainWindow::assetBrowserWindowName);
        ImGui::End();
    });
    ImGuiWindow* window = ImGui::FindWindowByName(GX::MainWindow::assetBrowserWindowName);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Pos.x, 120.0f);
    EXPECT_EQ(window->Pos.y, 90.0f);
    EXPECT_EQ(window->Size.x, 420.0f);
    EXPECT_EQ(window->Size.y, 260.0f);

    // Once the window exists it keeps its own place.
    ui.frame([&] {
        // If the old placement were taken over a second time, the window would jump back to 120
        // instead of staying at 10.
        ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f));
        GX::adoptLegacyWindowSettings(GX::MainWindow::assetBrowserWindowName, "Assets");
        ImGui::Begin(GX::MainWindow::assetBrowserWindowName);
        ImGui::End();
    });
    EXPECT_EQ(window->Pos.x, 10.0f);
}

TEST_F(AssetsWindowTest, DroppedFilesAreClaimedByTheFolderUnderThemUnlessAModalIsOpen)
{
    write("Models/a.fbx");
    write("Sounds/b.wav");
    panel->reloadFiles();
    GX::MainWindow::runDeferredActions();
    // Another folder than the one under the pointer is open, so the claim can show which of the
    // two wins.
    panel->openFolder("Sounds");
    ui.frames(2, drawing());
    const auto* row = drawnFolder(node("Models"));
    ASSERT_NE(row, nullptr);
    const ImVec2 over = centre(*row);
    ui.moveMouse(over);
    ui.frame(drawing());

    // Two files in one frame, each with its own point: the first on the row of Models, the second
    // at (5, 5) in the title bar. Each is judged by itself.
    GX::AssetsWindow::droppedFiles = {{"/tmp/x.png", over.x, over.y}, {"/tmp/y.png", 5.0f, 5.0f}};
    ui.frame(drawing());
    EXPECT_TRUE(GX::AssetsWindow::droppedFiles[0].claimed);
    EXPECT_EQ(GX::AssetsWindow::droppedFiles[0].targetFolder, "Models") << "the row, not the listed folder";
    EXPECT_FALSE(GX::AssetsWindow::droppedFiles[1].claimed) << "the title bar belongs to no folder";

    // Requesting a deletion is used here just to get a modal dialog on screen; it is never
    // confirmed.
    panel->deleteRequestAlias = node("Sounds/b.wav")->alias;
    panel->deleteAliases = {panel->deleteRequestAlias};
    ui.frames(2, drawing());
    GX::AssetsWindow::droppedFiles = {{"/tmp/x.png", over.x, over.y}};
    ui.frame(drawing());
    EXPECT_FALSE(GX::AssetsWindow::droppedFiles[0].claimed) << "a modal dialog is open";
    // The list is static and shared by all panels, so drops left in it would reach the tests that
    // run afterwards.
    GX::AssetsWindow::droppedFiles.clear();
}

// A drag from another program shows the Editor no pointer motion: the pointer was last seen over another window
// (or left the Editor altogether), and the drop is still claimed by the folder under its own point; a window lying
// in front of the row at that point takes the drop from it.
TEST_F(AssetsWindowTest, ADropIsClaimedAtItsOwnPointWhereverThePointerWasLastSeen)
{
    write("Models/a.fbx");
    panel->reloadFiles();
    GX::MainWindow::runDeferredActions();
    bool cover = false;
    // Draws the browser together with its neighbours. The browser ends at 900 pixels, the
    // Inspector runs from 905 to 995, and both are 600 high, so a point at (950, 650) lies below
    // every window.
    auto frame = [&] {
        drawing()();
        // Another panel, the Inspector, beside the browser; and a window that may lie over the folder rows.
        ImGui::SetNextWindowPos(ImVec2(905.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(90.0f, 600.0f));
        ImGui::Begin("Inspector");
        ImGui::TextUnformatted("rows");
        ImGui::End();
        if (cover)
        {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(600.0f, 400.0f));
            ImGui::Begin("Cover");
            ImGui::End();
        }
    };
    ui.frames(2, frame);
    const auto* row = drawnFolder(node("Models"));
    ASSERT_NE(row, nullptr);
    const ImVec2 over = centre(*row);

    // Over the Inspector, then over no window at all.
    for (const ImVec2 lastSeen : {ImVec2(950.0f, 300.0f), ImVec2(950.0f, 650.0f)})
    {
        ui.moveMouse(lastSeen);
        // The click also moves the focus, to the Inspector or to no window, so neither hovering
        // nor focus of the browser can be what makes the claim succeed.
        ui.click(lastSeen, frame);
        ui.frame(frame);
        GX::AssetsWindow::droppedFiles = {{"/tmp/x.png", over.x, over.y}};
        ui.frame(frame);
        EXPECT_TRUE(GX::AssetsWindow::droppedFiles[0].claimed) << "pointer last seen at " << lastSeen.y;
        EXPECT_EQ(GX::AssetsWindow::droppedFiles[0].targetFolder, "Models");
    }

    // The covering window spans 600 x 400 from the corner and appears in front when first shown,
    // so it hides the row while the drop point stays the same.
    cover = true;
    ui.frames(2, frame);
    GX::AssetsWindow::droppedFiles = {{"/tmp/x.png", over.x, over.y}};
    ui.frame(frame);
    EXPECT_FALSE(GX::AssetsWindow::droppedFiles[0].claimed) << "the window in front takes the point";
    GX::AssetsWindow::droppedFiles.clear();
}

TEST_F(AssetsWindowTest, SelectionOpensTheInspectorOfTheFirstNodesKind)
{
    write("wall.png");
    write("stone.png");
    write("tree.fbx");
    write("notes.txt");
    panel->reloadFiles();
    GX::MainWindow::runDeferredActions();
    for (const char* name : {"wall.png", "stone.png"})
    {
        // Registered as loaded by hand, so that the inspector can collect them without decoding
        // files that hold no image.
        auto* texture = new GX::Texture();
        texture->name = name;
        texture->location = assets;
        GX::Asset::setLoadedAsset(assets, name, texture);
        texture->loaded = true;
    }
    const std::string wall = node("wall.png")->alias, stone = node("stone.png")->alias,
                      tree = node("tree.fbx")->alias, notes = node("notes.txt")->alias;
    // The first node decides the kind and the others are filtered by it: wall, tree, stone opens
    // one texture inspector with two textures. With tree first it is the model inspector, and with
    // notes first nothing opens, so two entries remain.
    panel->treeView->selectNodes({wall, tree, stone}, true);
    panel->treeView->selectNodes({tree, wall}, true);
    panel->treeView->selectNodes({notes, wall}, true);
    EXPECT_EQ(inspectors, (std::vector<std::string>{"texture", "model"}));
    EXPECT_EQ(textureCounts, std::vector<int>{2});

    // Clicks in the contents area: Ctrl toggles, the inspector follows the first selected node.
    inspectors.clear();
    ui.frames(2, drawing());
    // The plain click selects the tree and opens the model inspector. Adding the wall keeps the
    // tree first, so model comes again; removing the tree leaves the wall, and texture follows.
    ui.click(centre(*drawnItem(node("tree.fbx"))), drawing());
    ui.holdCtrl(true);
    ui.click(centre(*drawnItem(node("wall.png"))), drawing());
    ui.click(centre(*drawnItem(node("tree.fbx"))), drawing());
    ui.holdCtrl(false);
    ui.frame(drawing());
    EXPECT_EQ(panel->treeView->selectedNodes, std::vector<GX::TreeNode*>{node("wall.png")});
    EXPECT_EQ(inspectors, (std::vector<std::string>{"model", "model", "texture"}));
}

TEST_F(AssetsWindowTest, DeletingGoesToTheTrashRecompilesForScriptsAndReportsWhatStays)
{
    std::optional<GX::MainWindow> window;
    // The main window receives the console messages of a failed deletion, so it has to exist
    // before the panel is used.
    window.emplace();
    std::vector<std::pair<std::string, int>> console;
    window->consoleLog = [&](const std::string& text, int type) { console.emplace_back(text, type); };
    write("Scripts/Sub/x.cs");
    write("Scripts/readme.txt");
    write("plain.txt");
    panel->reloadFiles();
    GX::MainWindow::runDeferredActions();
    events.clear();

    // The folder and a file inside it: only the folder goes to the trash.
    panel->treeView->selectNodes({node("Scripts")->alias, node("Scripts/readme.txt")->alias}, false);
    // Entry 1 of the menu deletes. The folder and a file inside it are both selected, and the file
    // must be dropped from the list, because it has already gone with its folder when its turn
    // would come.
    panel->onNodePopupMenu(node("Scripts"), 1);
    EXPECT_EQ(trashed, std::vector<std::string>{assets + "Scripts"});
    EXPECT_TRUE(events.empty()) << "nothing before the frame ends";
    GX::MainWindow::runDeferredActions();
    // The order counts: the mark for changed scripts is cleared and the solution renewed before
    // the rebuild starts. The script lies two levels down, so the deleted folder is searched
    // through its whole depth.
    EXPECT_EQ(events, (std::vector<std::string>{"clear scripts mark", "solution", "rebuild scripts"}));
    EXPECT_EQ(node("Scripts"), nullptr);
    EXPECT_TRUE(console.empty());

    // The trash refuses: the file stays and the console says so.
    refuseTrash = true;
    events.clear();
    // The file cannot be deleted, so its node stays in the tree and no script rebuild follows; the
    // console gets one message for the whole request.
    panel->onNodePopupMenu(node("plain.txt"), 1);
    GX::MainWindow::runDeferredActions();
    EXPECT_TRUE(fs::exists(root / "Assets" / "plain.txt"));
    EXPECT_NE(node("plain.txt"), nullptr);
    EXPECT_EQ(console, (std::vector<std::pair<std::string, int>>{{"Failed to delete asset(s)", 2}}));
    EXPECT_EQ(std::find(events.begin(), events.end(), "rebuild scripts"), events.end());

    // "Show in Explorer": one request per selected node.
    write("one.txt");
    write("two.txt");
    panel->reloadFiles();
    GX::MainWindow::runDeferredActions();
    panel->treeView->selectNodes({node("one.txt")->alias, node("two.txt")->alias}, false);
    panel->onNodePopupMenu(node("two.txt"), 2);
    EXPECT_EQ(shown, (std::vector<std::string>{assets + "one.txt", assets + "two.txt"}));
    // The window goes before this function ends, as its console callback refers to a local list
    // that would otherwise be destroyed before it.
    panel.reset();
    window.reset();
}

TEST_F(AssetsWindowTest, MovesUseWholePathComponentsAndNeverLoseTheSource)
{
    write("Tex/inner.png", "inner");
    write("Tex.png", "tex");
    write("Data.old/a.txt", "a");
    folder("Data.older");
    folder("Target");
    panel->reloadFiles();
    GX::MainWindow::runDeferredActions();

    // Tex and Tex.png both move; Tex.png is not "inside" Tex.
    panel->treeView->selectNodes({node("Tex")->alias, node("Tex.png")->alias}, false);
    panel->onNodeDrop(node("Target"), node("Tex"));
    GX::MainWindow::runDeferredActions();
    EXPECT_EQ(readAll(assets + "Target/Tex/inner.png"), "inner");
    EXPECT_EQ(readAll(assets + "Target/Tex.png"), "tex");
    EXPECT_NE(node("Target/Tex.png"), nullptr);
    EXPECT_EQ(node("Tex.png"), nullptr);

    // Data.old may go into Data.older; a folder never into itself.
    panel->treeView->selectNodes({node("Data.old")->alias}, false);
    // Data.old is the beginning of Data.older as text, so a test by characters would mistake this
    // for a move into itself and refuse it.
    panel->onNodeDrop(node("Data.older"), node("Data.old"));
    EXPECT_TRUE(fs::exists(root / "Assets" / "Data.older" / "Data.old" / "a.txt"));
    panel->treeView->selectNodes({node("Data.older")->alias}, false);
    // Dropping a folder into its own child has to leave everything in place; carried out, it would
    // cut the subtree off from the project.
    panel->onNodeDrop(node("Data.older/Data.old"), node("Data.older"));
    EXPECT_TRUE(fs::exists(root / "Assets" / "Data.older" / "Data.old" / "a.txt"));

    // A file already at the destination stays, and so does the source.
    write("Target/same.txt", "old");
    write("same.txt", "new");
    panel->reloadFiles();
    panel->treeView->selectNodes({node("same.txt")->alias}, false);
    // Neither file may change: the move is refused before the existing file is touched, and the
    // source is not removed as if the move had worked.
    panel->onNodeDrop(node("Target"), node("same.txt"));
    EXPECT_EQ(readAll(assets + "Target/same.txt"), "old");
    EXPECT_EQ(readAll(assets + "same.txt"), "new");

    // Across file systems a failed copy keeps the source; a good one moves it.
    EXPECT_FALSE(GX::moveAssetItem(assets + "same.txt", "/proc/norva-cannot-be-here").empty());
    EXPECT_EQ(readAll(assets + "same.txt"), "new");
    // /dev/shm is normally a file system in memory, where a plain rename from the temporary folder
    // is not possible; the tree then has to be copied and the source removed after the copy
    // succeeded.
    const fs::path shm = fs::path("/dev/shm") / ("norva-move-" + std::to_string(::getpid()));
    fs::remove_all(shm);
    if (fs::is_directory("/dev/shm"))
    {
        EXPECT_EQ(GX::moveAssetItem(assets + "Target", shm.string()), "");
        EXPECT_EQ(readAll((shm / "Tex" / "inner.png").string()), "inner");
        EXPECT_FALSE(fs::exists(root / "Assets" / "Target"));
        fs::remove_all(shm);
    }
    EXPECT_TRUE(GX::pathWithin(assets + "A/B", assets + "A"));
    // A path counts as within itself, and a trailing slash on the folder makes no difference.
    EXPECT_TRUE(GX::pathWithin(assets + "A", assets + "A/"));
    EXPECT_FALSE(GX::pathWithin(assets + "Ab", assets + "A"));
}

TEST_F(AssetsWindowTest, HierarchyObjectsBecomePrefabsInsideTheAssetsFolderOnly)
{
    // A second tree plays the scene hierarchy as the source of the drag. Its rows lead to their
    // objects through the alias, which holds the object's unique name.
    GX::TreeView hierarchy;
    hierarchy.name = "Hierarchy";
    GX::GameObject* player = GX::Engine::getSingleton()->createGameObject();
    player->setName("Player");
    auto* row = new GX::TreeNode(&hierarchy);
    row->name = "Player";
    row->alias = player->getUniqueName();
    hierarchy.root->addChild(row);
    panel->reloadFiles();

    panel->onNodeDrop(panel->treeView->root, row);
    ASSERT_TRUE(fs::exists(root / "Assets" / "Player.prefab"));
    // The prefab's node is there at once, without a reload or deferred actions in between.
    ASSERT_NE(node("Player.prefab"), nullptr);
    const auto first = fs::file_size(root / "Assets" / "Player.prefab");
    // The file is named after the row, which still says Player, while the object's longer name
    // goes into the content. The same file is therefore written again, and its changed size proves
    // it.
    player->setName("Player with a longer name");
    panel->onNodeDrop(panel->treeView->root, row);
    EXPECT_NE(fs::file_size(root / "Assets" / "Player.prefab"), first) << "overwritten";

    GX::GameObject* climber = GX::Engine::getSingleton()->createGameObject();
    auto* bad = new GX::TreeNode(&hierarchy);
    // Joined to the Assets folder, this name would lead to x.prefab in the project's root. Both
    // that place and Assets are checked, as the name must be neither followed nor trimmed, but
    // refused with a message.
    bad->name = "../x";
    bad->alias = climber->getUniqueName();
    hierarchy.root->addChild(bad);
    log.clear();
    panel->onNodeDrop(panel->treeView->root, bad);
    EXPECT_FALSE(fs::exists(root / "x.prefab"));
    EXPECT_FALSE(fs::exists(root / "Assets" / "x.prefab"));
    EXPECT_TRUE(loggedContaining("../x"));
}

TEST_F(AssetsWindowTest, ExtractEntriesByKind)
{
    const fs::path bvh = "/usr/share/assimp/models/BVH/Boxing_Toes.bvh";
    write("clip.mp4", "not really a video");
    write("notes.txt");
    if (fs::exists(bvh))
        fs::copy_file(bvh, root / "Assets" / "Boxing_Toes.bvh");
    panel->reloadFiles();
    GX::MainWindow::runDeferredActions();
    // The last menu entry depends on the file's kind; a plain text file ends with the common
    // entries.
    EXPECT_EQ(node("clip.mp4")->popupItems.back(), "Extract audio");
    EXPECT_EQ(node("notes.txt")->popupItems.back(), "Reload");

    log.clear();
    // Entry 4 is the one added after the common entries, here the audio extraction, which only
    // logs a warning.
    panel->onNodePopupMenu(node("clip.mp4"), 4);
    EXPECT_TRUE(logged("FFmpeg support is disabled in the modern runtime; video audio extraction is unavailable",
                       GX::Debug::Warning));

    // The skip comes this late so that the video part above runs even where the models are not
    // installed.
    if (!fs::exists(bvh))
        GTEST_SKIP() << "assimp-testmodels is not installed";
    panel->onNodePopupMenu(node("Boxing_Toes.bvh"), 4);
    // Run twice because an action may queue another one: the extracted file has to be written and
    // then also taken into the tree.
    GX::MainWindow::runDeferredActions();
    GX::MainWindow::runDeferredActions();
    // The animations go into a folder named after the source file without its extension, so clips
    // of different files do not collide.
    EXPECT_TRUE(fs::exists(root / "Assets" / "Boxing_Toes" / "Motion.animation"));
    ASSERT_NE(node("Boxing_Toes/Motion.animation"), nullptr);
    EXPECT_EQ(node("Boxing_Toes/Motion.animation")->popupItems.back(), "Crop animation");
}
