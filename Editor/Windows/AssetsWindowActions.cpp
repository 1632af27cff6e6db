/*
 * Draws the asset browser's popups and decides what a click, a key or a drop does to the files.
 * The context menu notes a rename or delete request in fields; the dialog functions, meant to run
 * in every frame, find the request, open the modal dialog and carry it out. Requests name nodes by
 * alias, not by pointer, because the tree can change before they are met. Reloads, deletions and
 * moves go through MainWindow::addDeferredAction, so they do not alter the tree while it is being
 * drawn. Files dropped from other programs are claimed by folders during drawing, then handed on
 * by importDroppedFiles.
 */
#include "Windows/AssetsWindow.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <gfx/imgui_impl_gfx.h>

#include "Assets/Texture.h"
#include "Core/Charset.h"
#include "Core/EngineTables.h"
#include "Core/IO.h"
#include "Shell/MainWindow.h"
#include "Widgets/TreeView.h"
#include "Widgets/UiReport.h"

namespace GX
{
    namespace
    {
        constexpr const char* renameFailedText = "Rename failed; check the name and existing files.";

        // Whether any popup of ImGui's open-popup stack is modal.
        bool modalPopupOpen()
        {
            ImGuiContext& g = *GImGui;
            for (const ImGuiPopupData& popup : g.OpenPopupStack)
                if (popup.Window && (popup.Window->Flags & ImGuiWindowFlags_Modal))
                    return true;
            return false;
        }

        // The window in front at a point, as the last frame showed the windows (child windows before the windows
        // that hold them): the one a pointer there would hover; null over none.
        ImGuiWindow* frontWindowAt(const ImVec2& point)
        {
            ImGuiContext& g = *GImGui;
            // ImGui keeps its windows from back to front, so the walk from the end meets the front
            // one first. Windows that take no mouse input are passed over, since a pointer reaches
            // through them.
            for (int i = g.Windows.Size - 1; i >= 0; --i)
            {
                ImGuiWindow* window = g.Windows[i];
                if (!window->WasActive || window->Hidden || (window->Flags & ImGuiWindowFlags_NoMouseInputs))
                    continue;
                if (window->OuterRectClipped.Contains(point))
                    return window;
            }
            return nullptr;
        }

        // How the keyboard answers the modal dialog being drawn this frame: Return (or the keypad's Enter)
        // confirms, Escape cancels; only while the dialog has the focus.
        enum class DialogKey
        {
            None,
            Confirm,
            Cancel
        };

        // Tests the current window, so it must be called between the dialog's Begin and EndPopup.
        // Escape is read first and wins when both keys go down in one frame. Key repeat is off, so
        // a held key answers once.
        DialogKey dialogKey()
        {
            if (!ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows))
                return DialogKey::None;
            auto pressed = [](ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); };
            if (pressed(ImGuiKey_Escape))
                return DialogKey::Cancel;
            if (pressed(ImGuiKey_Enter) || pressed(ImGuiKey_KeyPadEnter))
                return DialogKey::Confirm;
            return DialogKey::None;
        }

        // Without an icon nothing is drawn and no SameLine is issued, so the label starts at the
        // left edge. The V coordinates run from 1 to 0, which turns the picture over vertically.
        void menuIcon(Texture* icon)
        {
            if (!icon)
                return;
            ImGui::Image(ImGui_ImplGfx_TextureId(icon->handle), ImVec2(16.0f, 16.0f), ImVec2(0.0f, 1.0f),
                         ImVec2(1.0f, 0.0f), ImVec4(1, 1, 1, 1), ImVec4(0, 0, 0, 0));
            ImGui::SameLine();
        }
    }

    // Must be called directly after the item it belongs to, since the drag source, drop target and
    // context popup attach to the last ImGui item. The popup has one fixed name, so the caller has
    // to give each node its own ID scope.
    void AssetsWindow::browserItemActions(TreeNode* node)
    {
        if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_None))
        {
            // Dragging a node outside the selection makes it the selection; dragging one of
            // several selected nodes keeps them together.
            if (!treeView->isSelected(node))
                setSelection({node->alias}, false);
            // The payload is the node pointer itself. ImGui copies the bytes, so the address of a
            // local is enough, and browserDropTarget checks for exactly this size.
            TreeNode* carried = node;
            ImGui::SetDragDropPayload(TreeView::payloadType, &carried, sizeof carried);
            ImGui::TextUnformatted(node->name.c_str());
            ImGui::EndDragDropSource();
        }
        browserDropTarget(node);
        if (!ImGui::BeginPopupContextItem("asset_actions"))
            return;
        if (!treeView->isSelected(node))
            setSelection({node->alias}, true);
        updateAssetsPopup(true, isFolderNode(node) ? node : node->parent);
        const std::string alias = node->alias;
        const std::string path = TreeView::getNodePath(node);
        // A menu item, marked in the interface report.
        auto item = [](const char* label) {
            const bool chosen = ImGui::MenuItem(label);
            if (UiReport::enabled())
                UiReport::markItem(std::string("Asset actions/") + label);
            return chosen;
        };
        if (item("Show in folder"))
        {
            openFolder(node->parent && node->parent != treeView->root ? TreeView::getNodePath(node->parent)
                                                                      : std::string());
            // A search left on could keep the node out of the list, so both search settings are
            // reset before it is selected and scrolled to.
            searchAllAssets = false;
            searchText.clear();
            setSelection({alias}, true);
            scrollToAlias = alias;
        }
        if (item("Open"))
        {
            if (isFolderNode(node))
                openFolder(path);
            else
                onNodeDoubleClick(node);
        }
        if (item("Rename"))
        {
            renameNodeAlias = alias;
            renameText = node->name;
            renameError.clear();
        }
        if (item("Delete"))
        {
            // This only notes a request; updateDeleteDialog asks first. The whole selection is
            // taken, and the clicked node is part of it because the menu selects it when it was
            // not.
            deleteRequestAlias = alias;
            deleteAliases.clear();
            for (TreeNode* selected : treeView->selectedNodes)
                deleteAliases.push_back(selected->alias);
        }
        if (item("Show in Explorer"))
            onNodePopupMenu(node, 2);
        auto deferredItem = [this, alias](int index) {
            MainWindow::addDeferredAction([this, alias, index, alive = treeView->handle()] {
                // The window deletes its tree in its destructor, so a handle that no longer
                // resolves means this may be gone too. The test therefore comes before the first
                // use of a member.
                if (!TreeView::resolve(alive))
                    return;
                if (TreeNode* found = treeView->getNodeByAlias(alias))
                    onNodePopupMenu(found, index);
            });
        };
        if (item("Reload"))
            deferredItem(3);
        const std::string extension = IO::getFileExtension(node->name);
        const char* extra = nullptr;
        if (tableContains(modelFileExtensions, extension))
            extra = "Extract animations";
        else if (extension == "animation")
            extra = "Crop animation";
        else if (tableContains(videoFileExtensions, extension))
            extra = "Extract audio";
        if (extra && item(extra))
            deferredItem(4);
        ImGui::EndPopup();
    }

    void AssetsWindow::browserDropTarget(TreeNode* node)
    {
        if (!isFolderNode(node))
            return;
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
        // A row scrolled out of the pane still has a rectangle, so rows wholly outside the clip
        // area are kept from claiming files.
        if (clip.Overlaps(ImRect(min, max)))
            claimDroppedFiles(node, min.x, min.y, max.x, max.y);
        if (!ImGui::BeginDragDropTarget())
            return;
        if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(TreeView::payloadType))
            if (payload->DataSize == int(sizeof(TreeNode*)))
            {
                TreeNode* dragged = *static_cast<TreeNode* const*>(payload->Data);
                if (dragged && dragged->tree)
                {
                    const std::string targetAlias = node == treeView->root ? std::string() : node->alias;
                    MainWindow::addDeferredAction([this, targetAlias, draggedAlias = dragged->alias,
                                                   source = dragged->tree->handle(), alive = treeView->handle()] {
                        if (!TreeView::resolve(alive))
                            return;
                        TreeNode* target = targetAlias.empty() ? nullptr : treeView->getNodeByAlias(targetAlias);
                        // An empty alias stands for the root. A folder that was named but no
                        // longer exists leaves target null, and the drop is given up rather than
                        // landing in the root.
                        if (!target && (targetAlias.empty() || treeView->root->alias == targetAlias))
                            target = treeView->root;
                        TreeView* sourceTree = TreeView::resolve(source);
                        TreeNode* draggedNode = sourceTree ? sourceTree->getNodeByAlias(draggedAlias) : nullptr;
                        if (!target || !draggedNode || !isFolderNode(target) || target == draggedNode)
                            return;
                        // A folder cannot go into its own subtree: with A dropped on A/B/C the
                        // walk meets B, then A, and stops.
                        for (TreeNode* up = target->parent; up; up = up->parent)
                            if (up == draggedNode)
                                return;
                        if (sourceTree == treeView && treeView->selectedNodes.empty())
                            setSelection({draggedNode->alias}, true);
                        // The same rule applied to the selection: with A and X selected, X dropped
                        // on A/B does nothing, because A would have to move into itself. The walk
                        // starts at the target, so a selected target is refused too.
                        for (TreeNode* up = target; up; up = up->parent)
                            if (treeView->isSelected(up))
                                return;
                        onNodeDrop(target, draggedNode);
                    });
                }
            }
        ImGui::EndDragDropTarget();
    }

    void AssetsWindow::claimDroppedFiles(TreeNode* folder, float minX, float minY, float maxX, float maxY)
    {
        if (droppedFiles.empty() || modalPopupOpen())
            return;
        // Decided by the drop's own point: a drag from another program shows this window no pointer motion, so
        // the hover test of the last pointer position seen would answer for another place.
        ImGuiWindow* here = ImGui::GetCurrentWindow();
        std::string path;
        bool pathKnown = false;
        for (DroppedFile& file : droppedFiles)
        {
            // The ranges are half open, so a point on a shared edge has one owner: of rows from 0
            // to 20 and from 20 to 40, y = 20 belongs to the second. The first folder to claim a
            // file keeps it, so the order of the calls matters where rectangles overlap.
            if (file.claimed || file.x < minX || file.x >= maxX || file.y < minY || file.y >= maxY ||
                frontWindowAt(ImVec2(file.x, file.y)) != here)
                continue;
            if (!pathKnown)
            {
                path = folder == treeView->root ? std::string() : TreeView::getNodePath(folder);
                pathKnown = true;
            }
            // The flag is needed beside the path, because the root's path is empty just like that
            // of an unclaimed file.
            file.claimed = true;
            file.targetFolder = path;
        }
    }

    void AssetsWindow::importDroppedFiles()
    {
        if (droppedFiles.empty())
            return;
        if (hooks.importDroppedFiles)
            hooks.importDroppedFiles();
        // The queue is emptied with or without a hook, unclaimed files included. Claims are made
        // while the browser draws, so this has to run after the drawing.
        droppedFiles.clear();
    }

    void AssetsWindow::updateNameDialog()
    {
        if (nameDialogNodeAlias.empty())
        {
            // Looks for a node in in-place edit mode, such as a new placeholder, and moves its
            // naming into the dialog. The search stops at the first one found and does not test
            // the root itself.
            std::vector<TreeNode*> stack(treeView->root->children.begin(), treeView->root->children.end());
            TreeNode* renaming = nullptr;
            while (!stack.empty() && !renaming)
            {
                TreeNode* node = stack.back();
                stack.pop_back();
                if (node->editMode)
                    renaming = node;
                else
                    stack.insert(stack.end(), node->children.begin(), node->children.end());
            }
            if (renaming)
            {
                refreshBrowser = true;
                nameDialogNodeAlias = renaming->alias;
                nameDialogText = renaming->name;
                TreeNode* parent = renaming->parent;
                openFolder(parent && parent != treeView->root ? TreeView::getNodePath(parent) : std::string());
                ImGui::OpenPopup("Asset name");
            }
        }
        // The dialog has to be open for as long as an alias is noted; this brings it back if the
        // popup was closed in some other way.
        if (!nameDialogNodeAlias.empty() && !ImGui::IsPopupOpen("Asset name"))
            ImGui::OpenPopup("Asset name");
        const ImVec2 centre = ImGui::GetMainViewport()->GetCenter();
        ImGui::SetNextWindowPos(centre, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
        if (!ImGui::BeginPopupModal("Asset name", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
            return;
        if (ImGui::IsWindowAppearing())
            ImGui::SetKeyboardFocusHere();
        ImGui::InputText("Name", &nameDialogText);
        if (UiReport::enabled())
            UiReport::markItem("Asset name/Name");
        // Looked up afresh in each frame. When the node has gone in the meantime, the dialog
        // closes through the second branch below.
        TreeNode* node = treeView->getNodeByAlias(nameDialogNodeAlias);
        const bool valid = isValidAssetName(nameDialogText);
        const DialogKey key = dialogKey();
        const bool apply = ImGui::Button("Create / apply") || key == DialogKey::Confirm;
        if (UiReport::enabled())
            UiReport::markItem("Asset name/Create / apply");
        ImGui::SameLine();
        const bool cancel = ImGui::Button("Cancel") || key == DialogKey::Cancel;
        // With an invalid name the button does nothing and the dialog stays open. editBuffer is
        // filled before edit mode ends, because ending it applies the name. That can remove a
        // placeholder, so node is not used afterwards.
        if (apply && valid && node)
        {
            refreshBrowser = true;
            node->editBuffer = nameDialogText;
            node->setEditMode(false, false);
            nameDialogNodeAlias.clear();
            ImGui::CloseCurrentPopup();
        }
        else if (cancel || !node)
        {
            refreshBrowser = true;
            if (node)
            {
                node->editBuffer = node->name;
                node->setEditMode(false, true);
            }
            nameDialogNodeAlias.clear();
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }

    void AssetsWindow::updateRenameDialog()
    {
        if (!renameNodeAlias.empty() && !ImGui::IsPopupOpen("Rename asset"))
            ImGui::OpenPopup("Rename asset");
        if (!ImGui::BeginPopupModal("Rename asset", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
            return;
        ImGui::InputText("Name", &renameText);
        if (UiReport::enabled())
            UiReport::markItem("Rename asset/Name");
        ImGui::TextUnformatted(renameError.c_str());
        const DialogKey key = dialogKey();
        const bool rename = ImGui::Button("Rename") || key == DialogKey::Confirm;
        if (rename && isValidAssetName(renameText))
        {
            TreeNode* node = treeView->getNodeByAlias(renameNodeAlias);
            if (!node)
            {
                renameNodeAlias.clear();
                ImGui::CloseCurrentPopup();
            }
            else
            {
                const std::string previous = node->name;
                // onNodeRename reads the new name from the node and takes the old one as an
                // argument, so the name is changed before the call. When it refuses, the old name
                // is put back and the dialog stays open with the message.
                node->name = renameText;
                if (onNodeRename(node, Charset::convert(previous.c_str(), Charset::CP_UTF8_,
                                                        Charset::activeCodePage())))
                {
                    renameNodeAlias.clear();
                    ImGui::CloseCurrentPopup();
                }
                else
                {
                    node->name = previous;
                    renameError = renameFailedText;
                }
            }
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel") || key == DialogKey::Cancel)
        {
            renameNodeAlias.clear();
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }

    void AssetsWindow::updateDeleteDialog()
    {
        if (!deleteRequestAlias.empty() && !ImGui::IsPopupOpen("Delete asset"))
            ImGui::OpenPopup("Delete asset");
        if (!ImGui::BeginPopupModal("Delete asset", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
            return;
        ImGui::Text("Delete %d selected asset(s), including folder contents?", int(deleteAliases.size()));
        const DialogKey key = dialogKey();
        if (ImGui::Button("Delete") || key == DialogKey::Confirm)
        {
            MainWindow::addDeferredAction([this, aliases = deleteAliases, alive = treeView->handle()] {
                if (!TreeView::resolve(alive))
                    return;
                std::vector<std::string> existing;
                // Nodes that vanished since the question was asked are left out: of three chosen
                // with one gone, two remain. These become the selection before the delete command,
                // index 1, is run with the first of them.
                for (const std::string& alias : aliases)
                    if (treeView->getNodeByAlias(alias))
                        existing.push_back(alias);
                if (existing.empty())
                    return;
                setSelection(existing, false);
                if (TreeNode* first = treeView->getNodeByAlias(existing.front()))
                    onNodePopupMenu(first, 1);
            });
            deleteRequestAlias.clear();
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel") || key == DialogKey::Cancel)
        {
            deleteRequestAlias.clear();
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }

    void AssetsWindow::updateAssetsPopup(bool asMenu, TreeNode* parent)
    {
        // ImGui wants the End call only where the matching Begin returned true, so a closed popup
        // or menu returns early. The closed menu still draws its separator, which keeps the
        // entries below it set apart.
        if (!asMenu)
        {
            if (!ImGui::BeginPopup("add_asset_popup"))
                return;
        }
        else
        {
            menuIcon(iconAdd);
            if (!ImGui::BeginMenu("Create"))
            {
                ImGui::Separator();
                return;
            }
        }
        struct Entry
        {
            const char* label;
            Texture* icon;
            TemplateKind kind;
            bool separatorBefore;
        };
        const Entry entries[] = {
            {"C# Script", iconScript, TemplateKind::Script, true},
            {"Material", iconMaterial, TemplateKind::Material, true},
            {"Cubemap", iconCubemap, TemplateKind::Cubemap, false},
            {"Shader", iconShader, TemplateKind::Shader, false},
            {"Animation", iconAnimationClip, TemplateKind::Animation, true},
        };
        menuIcon(iconFolder);
        if (ImGui::Selectable("Folder"))
            createFolder(parent);
        if (UiReport::enabled())
            UiReport::markItem("Create/Folder");
        for (const Entry& entry : entries)
        {
            if (entry.separatorBefore)
                ImGui::Separator();
            menuIcon(entry.icon);
            if (ImGui::Selectable(entry.label))
                createFromTemplate(entry.kind, parent);
            if (UiReport::enabled())
                UiReport::markItem(std::string("Create/") + entry.label);
        }
        if (asMenu)
        {
            ImGui::EndMenu();
            ImGui::Separator();
        }
        else
            ImGui::EndPopup();
    }
}
