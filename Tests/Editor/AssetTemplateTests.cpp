// New assets from the asset browser's "Create" list over a scratch project:
// each entry's placeholder named through the browser's name dialog, the files
// the templates write (bytes, line ends, no byte-order mark), the script
// compiled by the engine's C# compile, existing files left alone, cancelled
// names, the target folder, loaded materials taking the new shader, and a
// folder that cannot be written.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Assets/AnimationClip.h"
#include "Assets/Asset.h"
#include "Assets/AssetServices.h"
#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "CapturedLog.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "EditorUiHarness.h"
#include "Scripting/APIManager.h"
#include "Scripting/ScriptingHost.h"
#include "Shell/MainWindow.h"
#include "Widgets/PropertyEditor.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"
#include "Windows/AssetsWindow.h"

namespace fs = std::filesystem;
using Kind = GX::AssetsWindow::TemplateKind;
using NorvaEditorTest::UiHarness;

namespace
{
    // Binary mode keeps CR LF as it is. A file that cannot be opened reads as an empty string.
    std::string readAll(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Lines of a file whose every line ends in CR LF; empty when one does not.
    std::vector<std::string> crlfLines(const std::string& bytes)
    {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < bytes.size())
        {
            const std::size_t end = bytes.find('\n', start);
            // A line feed at the very start of a line has no CR before it, and testing that first
            // also keeps end - 1 from running below 0. "a\r\n\r\n" gives "a" and "", while "a\n"
            // or text without a final line end gives an empty list.
            if (end == std::string::npos || end == start || bytes[end - 1] != '\r')
                return {};
            lines.push_back(bytes.substr(start, end - 1 - start));
            start = end + 1;
        }
        return lines;
    }

    // Runs the asset browser without a main window: its hooks write to events in the order they
    // are called, so a test can check what happened and when. The engine's paths and the material
    // compile function are global, so they are saved in SetUp and restored in TearDown.
    class AssetTemplateTest : public ::testing::Test, protected testsupport::CapturedLog
    {
    protected:
        void SetUp() override
        {
            GX::Engine& engine = *GX::Engine::getSingleton();
            saved[0] = engine.assetsPath;
            saved[1] = engine.libraryPath;
            saved[2] = engine.rootPath;
            savedRuntime = engine.isRuntime;
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            // Process id and test name together give each test a folder of its own, also when
            // several run at once.
            root = fs::temp_directory_path() / ("norva-templates-" + std::to_string(::getpid()) + "-" + info->name());
            fs::remove_all(root);
            fs::create_directories(root / "Assets");
            fs::create_directories(root / "Library");
            // The paths end in a slash because file names are appended to them directly.
            engine.assetsPath = (root / "Assets").string() + "/";
            engine.libraryPath = (root / "Library").string() + "/";
            engine.rootPath = root.string() + "/";
            engine.isRuntime = false;
            GX::MainWindow::editorIconRoot = std::string(NORVA_TEST_BIN_DIR) + "/";
            GX::MainWindow::clearDeferredActions();
            GX::AssetCacheService::install();
            savedCompile = GX::Material::compileShader;
            // Compiling is replaced by nothing, so materials can change shaders here without a
            // renderer or the compiler tool.
            GX::Material::compileShader = [](GX::Shader*, const std::string&) {};
            captureLog();
            panel = std::make_unique<GX::AssetsWindow>();
            panel->hooks.clearScriptsChanged = [this] { events.push_back("clear scripts mark"); };
            panel->hooks.rebuildScripts = [this] { events.push_back("rebuild scripts"); };
            panel->hooks.regenerateSolution = [this](const std::vector<std::string>&) { events.push_back("solution"); };
            panel->hooks.showInspector = [](std::unique_ptr<GX::PropertyEditor>) {};
            panel->init();
            // Finishes the work that init queued, so that each test begins with a settled tree.
            GX::MainWindow::runDeferredActions();
        }

        void TearDown() override
        {
            // The panel goes first, since its hooks write to this fixture. Actions it may still
            // have queued are then dropped and not run against a panel that is gone.
            panel.reset();
            GX::MainWindow::clearDeferredActions();
            GX::Asset::unloadAll();
            GX::Services::setAssets(nullptr);
            GX::Material::compileShader = savedCompile;
            GX::Debug::clearListeners();
            GX::MainWindow::editorIconRoot.clear();
            GX::Engine& engine = *GX::Engine::getSingleton();
            engine.assetsPath = saved[0];
            engine.libraryPath = saved[1];
            engine.rootPath = saved[2];
            engine.isRuntime = savedRuntime;
            std::error_code ec;
            fs::remove_all(root, ec);
        }

        NorvaEditorTest::Draw drawing()
        {
            // Position and size are set on each frame, so the panel's layout does not depend on
            // where ImGui would place it.
            return [this] {
                ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
                ImGui::SetNextWindowSize(ImVec2(900.0f, 600.0f));
                panel->update();
            };
        }

        // The first button of the last line of a modal dialog (drawn in the last frame).
        static ImVec2 firstButtonOfLastLine(const char* dialog)
        {
            ImGuiWindow* window = ImGui::FindWindowByName(dialog);
            if (!window)
                return ImVec2(-1, -1);
            // Once the window is finished, CursorPosPrevLine holds the height of its last line,
            // and half a frame height more is the middle of a button there. A dialog that was
            // never drawn gives a point off screen.
            return ImVec2(window->DC.CursorStartPos.x + 12.0f, window->DC.CursorPosPrevLine.y + ImGui::GetFrameHeight() * 0.5f);
        }

        // The entry's placeholder named in the browser's dialog ("" cancels), then the deferred steps run.
        void create(Kind kind, const std::string& name, GX::TreeNode* parent = nullptr)
        {
            // gtest's fatal assertions need a function that returns void, and they end this helper
            // but not the test that called it.
            GX::TreeNode* placeholder = panel->createFromTemplate(kind, parent);
            ASSERT_NE(placeholder, nullptr);
            EXPECT_TRUE(placeholder->editMode);
            // Two characters for the "##" that hasPlaceholder looks for, and 36 more.
            EXPECT_EQ(placeholder->alias.size(), 38u);
            // Copied, because the node is gone by the time the alias is looked up again below.
            const std::string alias = placeholder->alias;
            ui.frames(4, drawing());
            ASSERT_EQ(panel->nameDialogNodeAlias, alias);
            if (name.empty())
            {
                const ImVec2 apply = firstButtonOfLastLine("Asset name");
                const ImGuiStyle& style = ImGui::GetStyle();
                // Steps over the first button: its text, its padding on both sides and the gap to
                // the next. As apply.x is already 12 pixels in, the extra 4 put the pointer 16
                // pixels into the second button.
                const ImVec2 cancel(apply.x + ImGui::CalcTextSize("Create / apply").x + style.FramePadding.x * 2.0f +
                                        style.ItemSpacing.x + 4.0f,
                                    apply.y);
                // A usable name is typed before cancelling, so the test shows that the name is
                // thrown away and not merely that an empty one is refused.
                ui.type("Never", drawing());
                ui.click(cancel, drawing());
            }
            else
            {
                // Typed into the dialog's focused name field.
                ui.type(name, drawing());
                // One more frame lets the typed characters reach the dialog's text before it is
                // compared.
                ui.frame(drawing());
                EXPECT_EQ(panel->nameDialogText, name);
                ui.click(firstButtonOfLastLine("Asset name"), drawing());
            }
            ui.frames(3, drawing());
            EXPECT_TRUE(panel->nameDialogNodeAlias.empty());
            EXPECT_EQ(panel->treeView->getNodeByAlias(alias), nullptr);
            EXPECT_FALSE(hasPlaceholder(panel->treeView->root)) << "the placeholder goes";
        }

        static bool hasPlaceholder(GX::TreeNode* node)
        {
            // rfind with position 0 asks whether the alias starts with "##". The search goes
            // through the whole tree below the given node, but does not test that node itself.
            for (GX::TreeNode* child : node->children)
                if (child->alias.rfind("##", 0) == 0 || hasPlaceholder(child))
                    return true;
            return false;
        }

        GX::TreeNode* node(const std::string& path) { return GX::TreeView::findNodeByPath(path, panel->treeView->root); }

        fs::path root;
        std::string saved[3];
        bool savedRuntime = true;
        UiHarness ui{1000, 700};
        std::unique_ptr<GX::AssetsWindow> panel;
        std::vector<std::string> events;
        std::function<void(GX::Shader*, const std::string&)> savedCompile;
    };
}

// The space goes from the class name but stays in the file name: "Enemy AI" gives class EnemyAI in
// Enemy AI.cs.
TEST_F(AssetTemplateTest, ScriptIsSeventeenCrLfLinesThatMcsCompiles)
{
    create(Kind::Script, "Enemy AI");
    const fs::path file = root / "Assets" / "Enemy AI.cs";
    ASSERT_TRUE(fs::exists(file));
    const std::string bytes = readAll(file);
    EXPECT_EQ(bytes.size(), 201u);
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");
    const std::vector<std::string> lines = crlfLines(bytes);
    ASSERT_EQ(lines.size(), 17u) << "every line ends in CR LF";
    EXPECT_EQ(lines[0], "using NorvaEngine;");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "public class EnemyAI : MonoBehaviour");
    EXPECT_EQ(lines[7], "\tvoid Start()");
    // Lines that look blank inside the methods keep their indentation, so they are compared with
    // their tabs.
    EXPECT_EQ(lines[9], "\t\t");
    EXPECT_EQ(lines[11], "\t");
    EXPECT_EQ(lines[16], "}");
    ASSERT_NE(node("Enemy AI.cs"), nullptr);
    // The watcher's mark is cleared before the reload, the scripts rebuilt after it.
    const auto mark = std::find(events.begin(), events.end(), "clear scripts mark");
    const auto rebuild = std::find(events.begin(), events.end(), "rebuild scripts");
    ASSERT_NE(mark, events.end());
    ASSERT_NE(rebuild, events.end());
    // Both are iterators into events, so the smaller one was recorded earlier. The assertions
    // above rule out that either is the end.
    EXPECT_LT(mark, rebuild);

    // The engine's C# compile (mcs) builds the project with it.
    if (!GX::APIManager::runtimeReady)
    {
        // The scripting runtime is started once for the whole process, so a test that ran earlier
        // may have done this.
        GX::installScriptingHost();
        GX::APIManager::init();
    }
    GX::APIManager::compileLibrary(GX::APIManager::CompileConfiguration::Debug);
    const fs::path assembly = root / "Project/bin/Debug/MainAssembly.dll";
    ASSERT_TRUE(fs::exists(assembly)) << GX::APIManager::compilerOutput;
    // .NET metadata stores type names as UTF-8, so a plain search through the assembly's bytes
    // finds the class.
    EXPECT_NE(readAll(assembly).find("EnemyAI"), std::string::npos) << "the class is in the assembly's metadata";
}

TEST_F(AssetTemplateTest, ShaderFileNamesForwardWaterAndParses)
{
    create(Kind::Shader, "Water");
    const fs::path file = root / "Assets" / "Water.shader";
    ASSERT_TRUE(fs::exists(file));
    const std::string bytes = readAll(file);
    EXPECT_EQ(bytes.size(), 663u);
    const std::vector<std::string> lines = crlfLines(bytes);
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines[0], "name \"Forward/Water\"");
    EXPECT_NE(bytes.find("\t\tvec3 a_position  : POSITION;\r\n"), std::string::npos);
    const std::string body = GX::AssetsWindow::shaderTemplate("Water");
    // The start of the template with the name in it has 19 characters, so the whole body has 613.
    // One CR for each of the 50 lines brings that to the 663 bytes of the file: the template holds
    // bare line feeds, and writing adds the rest.
    EXPECT_EQ(body.size() - std::string("name \"Forward/Water").size(), 594u);

    // Asks for the loaded asset and does not load it, so it also shows that creating the shader
    // loaded it.
    GX::Asset* loaded = GX::Asset::getLoadedAsset(GX::Engine::getSingleton()->assetsPath, "Water.shader");
    auto* shader = dynamic_cast<GX::Shader*>(loaded);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->declaredName, "Forward/Water");
    ASSERT_EQ(shader->passes.size(), 1u);
    EXPECT_NE(shader->passes[0]->fragmentText.find("vec4(1.0, 0.0, 0.0, 1.0)"), std::string::npos);
    ASSERT_NE(node("Water.shader"), nullptr);
}

TEST_F(AssetTemplateTest, LoadedMaterialsTakeTheNewShader)
{
    const std::string assets = GX::Engine::getSingleton()->assetsPath;
    fs::create_directories(root / "Assets" / "Shaders");
    // The folder was made directly on disk, so the tree is read again before node("Shaders") can
    // find it.
    GX::MainWindow::runDeferredActions();
    panel->reloadFiles();
    GX::MainWindow::runDeferredActions();
    // A material whose shader has that name already, with other contents.
    GX::Shader* before = GX::Shader::create(assets, "Shaders/Water.shader");
    // Declares the name "Old", so declaredName tells below whether the material got the new
    // contents.
    before->loadFromSource("name \"Old\"\nrender_mode forward\nparams\n{\n\tfloat Gloss u_gloss 0.5\n}\npass\n{\n}\n");
    GX::Material* material = GX::Material::create(assets, "Rock.material");
    material->load();
    material->setShader(before);
    GX::Material* other = GX::Material::create(assets, "Other.material");
    other->load();
    // This material was never given a shader, so this is the one it has by default.
    GX::Shader* standard = other->getShader();

    create(Kind::Shader, "Water", node("Shaders"));
    ASSERT_TRUE(fs::exists(root / "Assets" / "Shaders" / "Water.shader"));
    // Fetched from the material again: before may no longer be the loaded shader once the new one
    // has taken its path.
    GX::Shader* now = material->getShader();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now, GX::Asset::getLoadedAsset(assets, "Shaders/Water.shader"));
    EXPECT_EQ(now->declaredName, "Forward/Water");
    EXPECT_EQ(other->getShader(), standard) << "a material of another shader keeps it";
}

TEST_F(AssetTemplateTest, ExistingFilesStayAndCancelledNamesMakeNothing)
{
    // Not valid asset files on purpose: any rewrite, even a harmless one, would change these
    // bytes. Each stream closes at the end of its statement, before the browser reads the folder.
    std::ofstream(root / "Assets" / "Rock.material", std::ios::binary) << "keep me";
    std::ofstream(root / "Assets" / "Walk.animation", std::ios::binary) << "keep me too";
    panel->reloadFiles();
    GX::MainWindow::runDeferredActions();

    create(Kind::Material, "Rock");
    EXPECT_EQ(readAll(root / "Assets" / "Rock.material"), "keep me");
    create(Kind::Animation, "Walk");
    EXPECT_EQ(readAll(root / "Assets" / "Walk.animation"), "keep me too");

    create(Kind::Animation, "Run");
    ASSERT_TRUE(fs::exists(root / "Assets" / "Run.animation"));
    GX::AnimationClip* clip = GX::AnimationClip::load(GX::Engine::getSingleton()->assetsPath, "Run.animation");
    ASSERT_NE(clip, nullptr);
    EXPECT_NE(node("Run.animation"), nullptr);

    create(Kind::Cubemap, "Sky");
    EXPECT_TRUE(fs::exists(root / "Assets" / "Sky.cubemap"));

    // Counts the entries before the two cancelled names, so that a file left under any name at all
    // would be noticed.
    const auto before = std::distance(fs::directory_iterator(root / "Assets"), fs::directory_iterator());
    create(Kind::Material, "");
    create(Kind::Script, "");
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "Assets"), fs::directory_iterator()), before);
    // The one script in this test was cancelled, so nothing may have asked for a rebuild.
    EXPECT_TRUE(std::find(events.begin(), events.end(), "rebuild scripts") == events.end());
}

TEST_F(AssetTemplateTest, TheTargetIsTheGivenFolderOrTheSelectedFilesFolder)
{
    fs::create_directories(root / "Assets" / "Models");
    std::ofstream(root / "Assets" / "Models" / "notes.txt") << "x";
    panel->reloadFiles();
    GX::MainWindow::runDeferredActions();
    // With no parent given, the selection decides. A selected file stands for the folder it lies
    // in, so Stone.material lands in Models beside notes.txt.
    panel->treeView->selectNodes({node("Models/notes.txt")->alias}, false);
    create(Kind::Material, "Stone");
    EXPECT_TRUE(fs::exists(root / "Assets" / "Models" / "Stone.material"));
    EXPECT_NE(GX::Material::load(GX::Engine::getSingleton()->assetsPath, "Models/Stone.material"), nullptr);

    // With nothing selected the target falls back to the Assets folder itself.
    panel->treeView->selectNodes({}, false);
    create(Kind::Material, "Loose");
    EXPECT_TRUE(fs::exists(root / "Assets" / "Loose.material"));

    // Several selected: nothing.
    panel->treeView->selectNodes({node("Models")->alias, node("Loose.material")->alias}, false);
    // Called directly and not through create(), which insists on a placeholder.
    EXPECT_EQ(panel->createFromTemplate(Kind::Material, nullptr), nullptr);
}

TEST_F(AssetTemplateTest, AnUnwritableFolderLogsAndOnlyThePlaceholderGoes)
{
    // A folder the system refuses every new file in, even for the superuser.
    fs::path locked;
    for (const char* candidate : {"/sys/kernel/security", "/sys/fs/bpf", "/sys/fs/pstore"})
    {
        std::error_code ec;
        // The error code is checked last because a candidate that cannot be read must be passed
        // over and not taken for an empty folder.
        if (fs::is_directory(candidate, ec) && fs::is_empty(candidate, ec) && !ec)
        {
            locked = candidate;
            break;
        }
    }
    if (locked.empty())
        GTEST_SKIP() << "no empty read-only system folder";
    // The link makes the system folder look like a project folder. When TearDown clears the
    // scratch tree, remove_all deletes the link and does not follow it.
    fs::create_directory_symlink(locked, root / "Assets" / "Locked");
    panel->reloadFiles();
    GX::MainWindow::runDeferredActions();
    ASSERT_NE(node("Locked"), nullptr);
    for (Kind kind : {Kind::Material, Kind::Animation, Kind::Script, Kind::Shader, Kind::Cubemap})
    {
        // Emptied for each kind, so that an error logged for one cannot stand in for the next.
        log.clear();
        // The checks inside create() also hold here: the placeholder has to go although no file
        // could be written.
        create(kind, "Thing", node("Locked"));
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const testsupport::LogLine& l) { return l.type == GX::Debug::Error; }))
            << int(kind);
    }
    EXPECT_TRUE(fs::is_empty(locked));
    // A script that could not be written must not start a rebuild.
    EXPECT_TRUE(std::find(events.begin(), events.end(), "rebuild scripts") == events.end());
}
