// The package dialog: its window, the trees of both modes and the file dialogs.

#include "Build/DialogAssetExporter.h"

#include "Build/DialogProgress.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Shell/MainWindow.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"
#include "Widgets/UiReport.h"
#include "Windows/AssetsWindow.h"

#include <platform/FileDialog.h>

#include <imgui.h>

#include <algorithm>
#include <filesystem>

namespace GX
{
    namespace
    {
        // The chosen path with "/" separators.
        std::string chosenPath(const platform::FileDialogResult& result)
        {
            // Tree paths and entry names use "/", so a path such as "D:\work\a.package" becomes
            // "D:/work/a.package" before it is kept or compared.
            std::string path = result.path;
            std::replace(path.begin(), path.end(), '\\', '/');
            return path;
        }

        platform::FileDialogRequest packageRequest(platform::FileDialogKind kind)
        {
            platform::FileDialogRequest request;
            request.kind = kind;
            request.title = kind == platform::FileDialogKind::Save ? "Export Package" : "Import Package";
            request.fileTypes = {{"Package files", "*.package"}};
            // The project's folder, beside its Assets.
            request.startFolder = Engine::getSingleton()->rootPath;
            return request;
        }
    }

    DialogAssetExporter::DialogAssetExporter()
        : tree(std::make_unique<TreeView>()), progress(std::make_unique<DialogProgress>())
    {
        tree->name = "AssetExporter";
        tree->multiSelect = false;
        progress->setTitle("Exporting package");
    }

    DialogAssetExporter::~DialogAssetExporter() = default;

    Texture* DialogAssetExporter::iconFor(const std::string& name)
    {
        // The asset browser supplies the icons; until it is set, rows are made without one.
        if (!assets)
            return nullptr;
        return assets->getFileIcon(IO::getFileExtension(name));
    }

    TreeNode* DialogAssetExporter::newRow(TreeNode* parent, const std::string& name, Texture* icon)
    {
        auto* node = new TreeNode(tree.get());
        node->name = name;
        node->alias = TreeNode::newId();
        node->icon = icon;
        node->showCheckbox = true;
        // Rows start checked to agree with checkAll, which show() sets to true before it fills the
        // tree.
        node->checked = true;
        node->propagateCheck = true;
        node->draggable = false;
        node->editable = false;
        parent->addChild(node);
        return node;
    }

    void DialogAssetExporter::copyTree(TreeNode* from, TreeNode* to)
    {
        // Parents are copied before their children, so the copy keeps the order and nesting. Only
        // the name and icon are taken over; the check state of the source row is ignored.
        for (TreeNode* child : from->children)
        {
            TreeNode* copy = newRow(to, child->name, child->icon);
            copyTree(child, copy);
        }
    }

    void DialogAssetExporter::setCheckedRecursive(TreeNode* node, bool checked)
    {
        node->checked = checked;
        for (TreeNode* child : node->children)
            setCheckedRecursive(child, checked);
    }

    void DialogAssetExporter::collectCheckedFiles(std::vector<std::string>& out, TreeNode* node)
    {
        // The tree has no file flag, so each mode asks its own source: export looks at the disk,
        // import looks the path up in the listed entries. Everything else counts as a folder and
        // is searched. A file deleted since the tree was copied therefore adds nothing, as its row
        // has no children. The error code overload keeps an unreadable path from throwing.
        const std::string& assetsPath = Engine::getSingleton()->assetsPath;
        for (TreeNode* child : node->children)
        {
            const std::string path = TreeView::getNodePath(child);
            std::error_code ec;
            const bool file = mode == Mode::Export ? std::filesystem::is_regular_file(assetsPath + path, ec)
                                                   : entries.count(path) != 0;
            if (file)
            {
                if (child->checked)
                    out.push_back(path);
            }
            else
                collectCheckedFiles(out, child);
        }
    }

    void DialogAssetExporter::show(Mode newMode)
    {
        // Everything is reset before the mode is looked at, so cancelling the import's file dialog
        // leaves a closed dialog with an empty tree and no entries from an earlier package.
        checkAll = true;
        mode = newMode;
        tree->clear();
        entries.clear();
        visible = false;
        if (mode == Mode::Export)
        {
            visible = true;
            if (assets && assets->treeView)
                copyTree(assets->treeView->root, tree->root);
            return;
        }
        platform::FileDialogRequest request = packageRequest(platform::FileDialogKind::Open);
        if (MainWindow::singleton)
            request.owner = MainWindow::singleton->sdlWindow;
        const platform::FileDialogResult result = platform::showFileDialog(request);
        if (!result.chosen)
            return;
        const std::string path = chosenPath(result);
        // A path can be typed into a file dialog by hand, so it is checked before the dialog opens
        // on it.
        std::error_code ec;
        if (path.empty() || !std::filesystem::exists(path, ec))
            return;
        visible = true;
        listPackage(path);
    }

    void DialogAssetExporter::update()
    {
        if (!visible)
            return;
        const bool exporting = mode == Mode::Export;
        const char* title = exporting ? "Export Assets" : "Import Assets";
        const char* button = exporting ? "Export" : "Import";
        ImGui::SetNextWindowSize(ImVec2(300.0f, 500.0f), ImGuiCond_Appearing);
        // Each mode's window is centred on its first use.
        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        ImGui::SetNextWindowPos(
            ImVec2(viewport->Pos.x + viewport->Size.x * 0.5f, viewport->Pos.y + viewport->Size.y * 0.5f),
            ImGuiCond_FirstUseEver, ImVec2(0.5f, 0.5f));
        // ImGui requires End() even when Begin() returns false for a collapsed or clipped window,
        // hence the call before the early return.
        if (!ImGui::Begin(title, nullptr, ImGuiWindowFlags_NoCollapse))
        {
            ImGui::End();
            return;
        }
        const std::string reportPrefix = std::string(title) + "/";
        // The box acts only on the frame it is toggled. It then overwrites the state of every row,
        // folders included.
        if (ImGui::Checkbox("##checkAll", &checkAll))
            for (TreeNode* top : tree->root->children)
                setCheckedRecursive(top, checkAll);
        UiReport::markItem(reportPrefix + "check all");
        ImGui::Separator();
        // The list takes the window's height less 95 pixels for the rows around it; at the initial
        // height of 500 that is 405.
        ImGui::BeginChild("##AssetsExporterVS", ImVec2(0.0f, ImGui::GetWindowHeight() - 95.0f));
        tree->update();
        ImGui::EndChild();
        ImGui::Separator();
        if (ImGui::Button("Cancel"))
            visible = false;
        UiReport::markItem(reportPrefix + "Cancel");
        ImGui::SameLine();
        // The press is kept in a variable so that the button is marked before a file dialog can
        // open below.
        const bool pressed = ImGui::Button(button);
        UiReport::markItem(reportPrefix + button);
        if (pressed)
        {
            // The action runs later and holds a pointer to this dialog, so the dialog must still
            // exist then. The checked rows are read when the action runs, not at the press.
            if (!exporting)
                MainWindow::addDeferredAction([this] { importPackage(); });
            else
            {
                platform::FileDialogRequest request = packageRequest(platform::FileDialogKind::Save);
                if (MainWindow::singleton)
                    request.owner = MainWindow::singleton->sdlWindow;
                const platform::FileDialogResult result = platform::showFileDialog(request);
                if (result.chosen && !result.path.empty())
                {
                    std::string path = chosenPath(result);
                    // The extension is appended, never replaced: "props" becomes "props.package"
                    // and "props.zip" becomes "props.zip.package". This satisfies exportPackage(),
                    // which demands that extension.
                    if (IO::getFileExtension(path) != "package")
                        path += ".package";
                    // The path is captured by value because the local string is gone when the
                    // action runs.
                    MainWindow::addDeferredAction([this, path] { exportPackage(path); });
                }
            }
        }
        ImGui::End();
    }
}
