/*
 * Draws the asset browser with Dear ImGui: a folder tree on the left, a movable splitter, and a
 * toolbar with the list of items on the right. The panes share currentFolderPath, where an empty
 * string means the root, along with the search text and the folder history. refreshItemList turns
 * these into the cached browserItems, which drawItems then shows, submitting only visible rows.
 * Clicks go through setSelection and openFolder. Since a callback can change the tree in the
 * middle of a frame, drawItems checks its list again after each one.
 */
#include "Windows/AssetsWindow.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <gfx/imgui_impl_gfx.h>

#include "Assets/Texture.h"
#include "Layout/PanelLayout.h"
#include "Shell/MainWindow.h"
#include "Widgets/UiReport.h"
#include "Widgets/TreeView.h"

namespace GX
{
    namespace
    {
        // Smallest width of the folder pane, and also the floor for its upper limit, so the two
        // can't conflict in a narrow window.
        constexpr float minimumPaneWidth = 100.0f;
        constexpr float columnWidthUnit = 112.0f;

        // Every byte lower-cased on its own (only ASCII letters change).
        std::string lowerBytes(std::string text)
        {
            // The cast matters: passing a negative char to std::tolower is undefined, and bytes of
            // UTF-8 names can be negative.
            for (char& c : text)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            return text;
        }

        void drawIcon(ImDrawList* list, Texture* icon, ImVec2 min, ImVec2 max)
        {
            // The texture coordinates run from (0,1) to (1,0), which flips the image vertically. A
            // node without an icon draws nothing.
            if (icon)
                list->AddImage(ImGui_ImplGfx_TextureId(icon->handle), min, max, ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f),
                               IM_COL32_WHITE);
        }

        float clampPane(float width, float limit)
        {
            // With a limit of 340, a width of 500 becomes 340 and a width of 40 becomes 100. The
            // minimum is applied last and so wins.
            return std::max(std::min(width, limit), minimumPaneWidth);
        }
    }

    void AssetsWindow::update()
    {
        if (!visible)
            return;
        adoptLegacyWindowSettings(MainWindow::assetBrowserWindowName, "Assets");
        PanelLayout& layout = PanelLayout::main();
        if (layout.begin(MainWindow::assetBrowserWindowName, &visible, ImGuiWindowFlags_NoScrollbar) &&
            !ImGui::IsWindowCollapsed())
            updateBrowser();
        // Called whether or not begin returned true, so the two stay paired on frames where
        // nothing is drawn.
        layout.end();
    }

    TreeNode* AssetsWindow::currentFolderNode()
    {
        // A path that no longer leads to a folder gives the root, so callers always have a folder
        // to list. currentFolderPath is left alone here; updateBrowser corrects it.
        TreeNode* node = currentFolderPath.empty() ? treeView->root
                                                   : TreeView::findNodeByPath(currentFolderPath, treeView->root);
        return isFolderNode(node) ? node : treeView->root;
    }

    bool AssetsWindow::isValidAssetName(const std::string& name)
    {
        // The name must work as a single path part: "rock.01" passes, while "a/b", ".." and an
        // empty name do not. The listed characters are those Windows does not allow in file names.
        return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:*?\"<>|") == std::string::npos;
    }

    int AssetsWindow::columnCountFor(float availableWidth) const
    {
        if (!iconView)
            return 1;
        // In icon view a width of 500 gives int(4.46) = 4 columns, and a width of 80 gives 1. The
        // result must not fall below 1, because drawItems divides by it.
        return std::max(1, int(availableWidth / columnWidthUnit));
    }

    // Draws one frame of the browser. The current folder is checked first, then the panes are
    // drawn from left to right, and the dialogs come last, outside both panes.
    void AssetsWindow::updateBrowser()
    {
        // Child windows count too, since both panes are children of this window.
        focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
        if (UiReport::enabled())
            UiReport::setValue("assetsFolder", currentFolderPath);
        TreeNode* found = currentFolderPath.empty() ? treeView->root
                                                    : TreeView::findNodeByPath(currentFolderPath, treeView->root);
        // The folder may have been renamed, moved or deleted since the last frame. Going to the
        // root through openFolder also records the step in the history.
        if (!isFolderNode(found))
            openFolder("");
        const ImVec2 available = ImGui::GetContentRegionAvail();
        const float height = std::max(available.y, 1.0f);
        // Keeps 160 units for the splitter and the contents: 500 available gives a limit of 340.
        // At 200 the limit stays at the minimum of 100.
        const float limit = std::max(available.x - 160.0f, minimumPaneWidth);
        // Clamped on each frame, so the pane also shrinks when the window gets narrower.
        folderPaneWidth = clampPane(folderPaneWidth, limit);

        // Both lists hold rectangles of this frame only, so they are emptied before the panes fill
        // them again.
        drawnItems.clear();
        drawnFolderRows.clear();
        drawFolderPane(currentFolderNode(), limit, height);

        ImGui::SameLine(0.0f, 2.0f);
        ImGui::InvisibleButton("##asset_splitter", ImVec2(5.0f, height));
        if (ImGui::IsItemHovered() || ImGui::IsItemActive())
            ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
        // The item stays active while the button is held, even if the mouse leaves the strip. The
        // folder pane is already drawn, so the new width shows on the next frame.
        if (ImGui::IsItemActive())
            folderPaneWidth = clampPane(folderPaneWidth + ImGui::GetIO().MouseDelta.x, limit);

        ImGui::SameLine(0.0f, 2.0f);
        drawContentsPane(limit, height);

        updateNameDialog();
        updateRenameDialog();
        updateDeleteDialog();
    }

    void AssetsWindow::drawFolderPane(TreeNode* current, float, float)
    {
        ImGui::BeginChild("Folders", ImVec2(folderPaneWidth, 0.0f), true);
        ImGui::TextUnformatted("Assets");
        if (ImGui::Button("Create"))
        {
            setSelection({}, false);
            ImGui::OpenPopup("add_asset_popup");
        }
        if (UiReport::enabled())
            UiReport::markItem("Assets/Create");
        updateAssetsPopup(false, current);
        ImGui::SameLine();
        if (ImGui::Button("Collapse all"))
        {
            // A search forces the rows open, so it has to be cleared for the collapse to be seen.
            folderSearchText.clear();
            treeView->collapseAll();
        }
        ImGui::SetNextItemWidth(-FLT_MIN);
        ImGui::InputTextWithHint("##folders_search", "Find folder...", &folderSearchText);
        if (ImGui::Selectable("Assets##root_folder", currentFolderPath.empty()))
        {
            openFolder("");
            setSelection({}, true);
        }
        if (UiReport::enabled())
            UiReport::markItem("Assets/root");
        browserDropTarget(treeView->root);
        drawFolderTree(treeView->root);
        ImGui::EndChild();
    }

    // A folder is shown if its own name matches or if a folder anywhere below it does, so the way
    // to a match stays visible. Searching "rock" keeps Props for the sake of Props/Rocks, but
    // hides Props/Rocks/Old. Files are never shown in this tree.
    bool AssetsWindow::isFolderVisible(TreeNode* node) const
    {
        if (!isFolderNode(node))
            return false;
        if (folderSearchText.empty())
            return true;
        if (lowerBytes(node->name).find(lowerBytes(folderSearchText)) != std::string::npos)
            return true;
        for (TreeNode* child : node->children)
            if (isFolderVisible(child))
                return true;
        return false;
    }

    void AssetsWindow::drawFolderTree(TreeNode* node)
    {
        // By index: a "Create" entry of a row's menu may append to these children.
        for (std::size_t i = 0; i < node->children.size(); ++i)
        {
            TreeNode* child = node->children[i];
            if (child->editMode || !isFolderVisible(child))
                continue;
            // The rows share the label "##folder_row", so the alias is what gives each one its own
            // ID.
            ImGui::PushID(child->alias.c_str());
            // The node's own flag decides whether a row is open, and a search opens them all.
            ImGui::SetNextItemOpen(folderSearchText.empty() ? child->expanded : true, ImGuiCond_Always);
            const std::string path = TreeView::getNodePath(child);
            ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow;
            if (path == currentFolderPath)
                flags |= ImGuiTreeNodeFlags_Selected;
            // The leading spaces leave room for the icon, which is drawn over the row afterwards.
            const bool open = ImGui::TreeNodeEx("##folder_row", flags, "   %s", child->name.c_str());
            // The item queries below refer to the last widget submitted, so they must come before
            // anything else is added.
            const bool toggled = ImGui::IsItemToggledOpen();
            const ImVec2 rowMin = ImGui::GetItemRectMin();
            const ImVec2 rowMax = ImGui::GetItemRectMax();
            drawnFolderRows.push_back({child, {rowMin.x, rowMin.y, rowMax.x, rowMax.y}});
            if (UiReport::enabled())
                UiReport::markItem("Assets/folder/" + path);
            drawIcon(ImGui::GetWindowDrawList(), iconFolder, ImVec2(rowMin.x + 17.0f, rowMin.y),
                     ImVec2(rowMin.x + 31.0f, rowMin.y + 14.0f));
            // During a search the open state is forced, so it is not stored. Once the search is
            // cleared, the tree looks as it did before.
            if (folderSearchText.empty())
                child->expanded = open;
            // A click on the arrow only folds or unfolds the row; a click elsewhere on it opens
            // the folder.
            if (ImGui::IsItemClicked(ImGuiMouseButton_Left) && !toggled)
            {
                openFolder(path);
                setSelection({child->alias}, true);
            }
            browserItemActions(child);
            if (open)
            {
                drawFolderTree(child);
                ImGui::TreePop();
            }
            ImGui::PopID();
        }
    }

    // Makes the folder current and adds it to the history. An empty path means the root.
    void AssetsWindow::openFolder(std::string path)
    {
        // The search is reset even when the folder is already current, so clicking the current
        // folder brings back its full list.
        searchAllAssets = false;
        searchText.clear();
        // Opening the same folder again adds no history step.
        if (path == currentFolderPath)
            return;
        currentFolderPath = path;
        if (TreeNode* node = TreeView::findNodeByPath(path, treeView->root); node && node->parent &&
                                                                            node->parent != treeView->root)
        {
            // Unfolds the way to the folder so that its row can be seen. A folder directly under
            // the root needs none of this.
            node->parent->expanded = true;
            treeView->expandParents(node->parent);
        }
        // Drops the steps ahead of the current one. With the history "", A, A/B and index 1,
        // opening C leaves "", A, C and index 2.
        folderHistory.resize(std::size_t(folderHistoryIndex) + 1);
        folderHistory.push_back(path);
        folderHistoryIndex = int(folderHistory.size()) - 1;
        searchText.clear();
    }

    void AssetsWindow::goToHistory(int index)
    {
        // The index must lie within the history, which the callers check. openFolder is not used
        // here because it would cut off the forward steps.
        folderHistoryIndex = index;
        currentFolderPath = folderHistory[std::size_t(index)];
        searchText.clear();
        searchAllAssets = false;
    }

    void AssetsWindow::drawToolbar()
    {
        TreeNode* current = currentFolderNode();
        // The button stands first in the condition so that it is drawn on each frame; the index
        // test only decides whether a click has an effect.
        if (ImGui::Button("Back") && folderHistoryIndex > 0)
            goToHistory(folderHistoryIndex - 1);
        ImGui::SameLine();
        if (ImGui::Button("Forward") && folderHistoryIndex + 1 < int(folderHistory.size()))
            goToHistory(folderHistoryIndex + 1);
        ImGui::SameLine();
        // A folder directly under the root leads to the empty path, which is how the root is
        // written everywhere here.
        if (ImGui::Button("Up") && current != treeView->root && current->parent)
            openFolder(current->parent == treeView->root ? std::string() : TreeView::getNodePath(current->parent));
        ImGui::SameLine();
        ImGui::Checkbox("Icons", &iconView);
        ImGui::SameLine();
        ImGui::Checkbox("Z-A", &sortDescending);

        if (ImGui::Button("Assets##root"))
            openFolder("");
        browserDropTarget(treeView->root);
        std::vector<TreeNode*> chain;
        // Collected from the current folder upwards and then drawn in reverse: for Props/Rocks/Old
        // the chain is Old, Rocks, Props and the buttons read Props / Rocks / Old. The folder is
        // looked up again because a button above may have changed it.
        for (TreeNode* node = currentFolderNode(); node && node != treeView->root; node = node->parent)
            chain.push_back(node);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        {
            TreeNode* node = *it;
            ImGui::SameLine();
            ImGui::TextUnformatted("/");
            ImGui::SameLine();
            ImGui::PushID(node->alias.c_str());
            if (ImGui::Button(node->name.c_str()))
                openFolder(TreeView::getNodePath(node));
            browserDropTarget(node);
            ImGui::PopID();
        }

        ImGui::SetNextItemWidth(-FLT_MIN);
        ImGui::InputTextWithHint("##browser_search", searchAllAssets ? "Search all Assets..." : "Search this folder...",
                                 &searchText);
        if (UiReport::enabled())
            UiReport::markItem("Assets/Search");
        if (ImGui::RadioButton("Current folder", !searchAllAssets))
            searchAllAssets = false;
        ImGui::SameLine();
        if (ImGui::RadioButton("All Assets", searchAllAssets))
            searchAllAssets = true;
    }

    void AssetsWindow::drawContentsPane(float, float)
    {
        ImGui::BeginChild("Contents", ImVec2(0.0f, 0.0f), true);
        drawToolbar();
        // Looked up after the toolbar, which may have opened another folder in this frame.
        TreeNode* listed = currentFolderNode();
        const ImVec2 windowPos = ImGui::GetWindowPos();
        const ImVec2 windowSize = ImGui::GetWindowSize();
        // Left, top, right and bottom edges in screen coordinates, the area in which files dropped
        // on the window are claimed for the listed folder.
        contentsRect[0] = windowPos.x;
        contentsRect[1] = windowPos.y;
        contentsRect[2] = windowPos.x + windowSize.x;
        contentsRect[3] = windowPos.y + windowSize.y;

        refreshItemList(listed);
        drawItems(listed);

        const ImVec2 rest = ImGui::GetContentRegionAvail();
        // Fills what is left of the pane so that a drop below the last item has something to land
        // on. It is at least 24 high, even when the list fills the pane.
        ImGui::Dummy(ImVec2(std::max(rest.x, 1.0f), std::max(rest.y, 24.0f)));
        browserDropTarget(listed);
        claimDroppedFiles(listed, contentsRect[0], contentsRect[1], contentsRect[2], contentsRect[3]);

        // Only a right click on empty space opens the folder menu. The filler above has no ID, so
        // it does not count as a hovered item.
        if (ImGui::IsWindowHovered() && !ImGui::IsAnyItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Right))
            ImGui::OpenPopup("folder_actions");
        if (ImGui::BeginPopup("folder_actions"))
        {
            updateAssetsPopup(true, listed);
            ImGui::EndPopup();
        }
        ImGui::EndChild();
    }

    // Rebuilds browserItems when the folder, search text, search scope or sort order has changed,
    // or when refreshBrowser is set. The list holds plain node pointers, so code that changes the
    // tree must set that flag, as onNodeRename does.
    void AssetsWindow::refreshItemList(TreeNode* listedFolder)
    {
        const std::string listedPath = currentFolderPath;
        if (!refreshBrowser && cachedFolderPath == listedPath && cachedSearchText == searchText &&
            cachedSearchAllAssets == searchAllAssets && cachedSortDescending == sortDescending)
            return;
        const std::string key = lowerBytes(searchText);
        // Keeps the lower-cased name and the folder flag, so they are worked out once per node and
        // not in each comparison.
        struct Keyed
        {
            std::string name;
            TreeNode* node;
            bool folder;
        };
        std::vector<Keyed> kept;
        // Searching all assets starts from the root's children and grows the list as it goes,
        // level by level. Otherwise only the direct children of the folder are looked at.
        std::vector<TreeNode*> work(searchAllAssets ? treeView->root->children : listedFolder->children);
        // By index, because the insert below can move the vector's storage and would invalidate
        // iterators.
        for (std::size_t i = 0; i < work.size(); ++i)
        {
            TreeNode* node = work[i];
            // Done before the tests below, so the children of a node that is skipped are still
            // searched.
            if (searchAllAssets)
                work.insert(work.end(), node->children.begin(), node->children.end());
            if (node->editMode)
                continue;
            std::string lower = lowerBytes(node->name);
            // An empty search text is found in every name, so nothing is filtered out.
            if (lower.find(key) != std::string::npos)
                kept.push_back({std::move(lower), node, isFolderNode(node)});
        }
        const bool descending = sortDescending;
        std::sort(kept.begin(), kept.end(), [descending](const Keyed& a, const Keyed& b) {
            // Folders come first in both directions; only the names within each group are
            // reversed.
            if (a.folder != b.folder)
                return a.folder;
            // Swaps the operands and does not negate the result. A negated test would be true both
            // ways for equal names, which std::sort does not allow.
            return descending ? b.name < a.name : a.name < b.name;
        });
        browserItems.clear();
        browserItems.reserve(kept.size());
        for (const Keyed& k : kept)
            browserItems.push_back(k.node);
        cachedFolderPath = listedPath;
        cachedSearchText = searchText;
        cachedSearchAllAssets = searchAllAssets;
        cachedSortDescending = sortDescending;
        refreshBrowser = false;
    }

    // Lays the items out in a grid and submits widgets for visible rows only. Selecting, opening
    // or using an item's menu can change the tree, so the node is compared with the list again
    // before it is used further.
    void AssetsWindow::drawItems(TreeNode*)
    {
        const ImGuiStyle& style = ImGui::GetStyle();
        const float available = ImGui::GetContentRegionAvail().x;
        const int columns = columnCountFor(available);
        lastColumnCount = columns;
        const float columnWidth = available / float(columns);
        // The extra 20 is for the line with the path, shown when searching all assets: 86 becomes
        // 106 with icons, and 24 becomes 44 without.
        const float itemHeight = (iconView ? 86.0f : 24.0f) + (searchAllAssets ? 20.0f : 0.0f);
        const float step = itemHeight + style.ItemSpacing.y;
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        const std::size_t count = browserItems.size();
        // Rounds up: 10 items in 4 columns give (10 + 3) / 4 = 3 rows, and an empty list gives 0.
        const std::size_t rows = (count + std::size_t(columns) - 1) / std::size_t(columns);
        ImGuiWindow* window = ImGui::GetCurrentWindow();

        // The pending scroll target is centred whether or not its row is drawn.
        if (!scrollToAlias.empty())
            for (std::size_t i = 0; i < count; ++i)
                if (browserItems[i]->alias == scrollToAlias)
                {
                    // The integer division gives the row of the item. The centre is in screen
                    // coordinates, so the window position is taken off before it is passed on.
                    const float centre = origin.y + float(i / std::size_t(columns)) * step + itemHeight * 0.5f;
                    ImGui::SetScrollFromPosY(centre - window->Pos.y, 0.5f);
                    // Cleared only once the item is found, so a target that is not listed yet
                    // waits for a later frame.
                    scrollToAlias.clear();
                    break;
                }

        // Only the rows that meet the visible part submit widgets.
        const ImRect clip = window->ClipRect;
        // The origin moves up as the pane scrolls. With origin -200, a visible part from 100 to
        // 400 and a step of 90, first is floor(3.33) = 3 and last is ceil(6.67) = 7, so rows 3 to
        // 6 are drawn.
        const float first = std::floor((clip.Min.y - origin.y) / step);
        const float last = std::ceil((clip.Max.y - origin.y) / step);
        // The sign is tested before the cast, because converting a negative float to an unsigned
        // type is undefined.
        const std::size_t firstRow = first <= 0.0f ? 0 : std::min(rows, std::size_t(first));
        const std::size_t endRow = last <= 0.0f ? 0 : std::min(rows, std::size_t(last));
        ImDrawList* drawList = ImGui::GetWindowDrawList();
        const float iconSize = iconView ? 48.0f : 20.0f;
        const ImU32 textColour = ImGui::GetColorU32(ImGuiCol_Text);
        const ImU32 pathColour = ImGui::GetColorU32(ImGuiCol_TextDisabled);
        const bool ctrl = ImGui::GetIO().KeyCtrl;

        for (std::size_t row = firstRow; row < endRow; ++row)
            for (std::size_t column = 0; column < std::size_t(columns); ++column)
            {
                const std::size_t index = row * std::size_t(columns) + column;
                // A callback that changed the tree empties the list: the rest waits for the next frame.
                if (index >= browserItems.size())
                    break;
                TreeNode* node = browserItems[index];
                if (node->editMode)
                    continue;
                const float x = origin.x + float(column) * columnWidth;
                const float y = origin.y + float(row) * step;
                ImGui::PushID(node->alias.c_str());
                ImGui::SetCursorScreenPos(ImVec2(x, y));
                const bool selected = treeView->isSelected(node);
                // With this flag the second click of a double click is reported as well, so the
                // first selects the item and the second opens it.
                if (ImGui::Selectable("##asset", selected, ImGuiSelectableFlags_AllowDoubleClick,
                                      ImVec2(columnWidth - style.ItemSpacing.x, itemHeight)))
                {
                    std::vector<std::string> aliases;
                    // Ctrl toggles the clicked item. With a and b selected, a click on b leaves a,
                    // and a click on c gives a, b and c.
                    if (ctrl)
                    {
                        for (TreeNode* s : treeView->selectedNodes)
                            if (s != node)
                                aliases.push_back(s->alias);
                        if (!selected)
                            aliases.push_back(node->alias);
                    }
                    else
                        aliases.push_back(node->alias);
                    const bool opened = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
                    setSelection(aliases, true);
                    // Compares pointers without reading the node, which may no longer exist if
                    // setSelection led to a change in the tree.
                    if (opened && index < browserItems.size() && browserItems[index] == node)
                    {
                        if (isFolderNode(node))
                            openFolder(TreeView::getNodePath(node));
                        else
                            onNodeDoubleClick(node);
                    }
                }
                // The same test after opening. PopID comes before the break so that the ID stack
                // stays balanced.
                if (index >= browserItems.size() || browserItems[index] != node)
                {
                    ImGui::PopID();
                    break;
                }
                drawnItems.push_back({node, {x, y, x + columnWidth - style.ItemSpacing.x, y + itemHeight}});
                if (UiReport::enabled())
                    UiReport::markRect("Assets/item/" + TreeView::getNodePath(node), x, y,
                                       columnWidth - style.ItemSpacing.x, itemHeight);
                if (ImGui::IsItemHovered())
                    ImGui::SetTooltip("%s", TreeView::getNodePath(node).c_str());
                browserItemActions(node);
                // The item's menu may also have changed the list, so the node is tested once more
                // before its icon and name are drawn.
                if (index >= browserItems.size() || browserItems[index] != node)
                {
                    ImGui::PopID();
                    break;
                }
                // Cuts long names and paths off at the edge of the cell so they don't run into the
                // next column.
                drawList->PushClipRect(ImVec2(x, y), ImVec2(x + columnWidth - 8.0f, y + itemHeight), true);
                drawIcon(drawList, node->icon, ImVec2(x, y), ImVec2(x + iconSize, y + iconSize));
                // In icon view the name sits under the 48-high icon; in the list it stands to the
                // right of the 20-wide one.
                const ImVec2 namePos = iconView ? ImVec2(x, y + 52.0f) : ImVec2(x + 26.0f, y + 3.0f);
                drawList->AddText(namePos, textColour, node->name.c_str());
                if (searchAllAssets)
                {
                    const std::string path = TreeView::getNodePath(node);
                    drawList->AddText(iconView ? ImVec2(x, y + 74.0f) : ImVec2(x, y + 24.0f), pathColour,
                                      path.c_str());
                }
                drawList->PopClipRect();
                ImGui::PopID();
            }

        // Moves below all rows, including those not drawn, so that the scroll range covers the
        // whole list. The filler that drawContentsPane submits next starts here.
        ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + float(rows) * step));
        if (count == 0)
            ImGui::TextWrapped("%s", searchText.empty() ? "Empty folder" : "No matching assets");
    }

    // Shows the browser with the given file selected, its folder open and the list scrolled to it.
    // A path that is not in the tree does nothing.
    void AssetsWindow::focusOnFile(std::string path)
    {
        TreeNode* node = TreeView::findNodeByPath(path, treeView->root);
        if (!node)
            return;
        setSelection({node->alias}, false);
        TreeNode* folder = isFolderNode(node) ? node : node->parent;
        // openFolder also clears the search text, which could otherwise hide the file.
        openFolder(folder == treeView->root || !folder ? std::string() : TreeView::getNodePath(folder));
        visible = true;
        // A docked browser behind another tab comes to the front.
        PanelLayout::main().selectTab(MainWindow::assetBrowserWindowName);
        searchAllAssets = false;
        // Only noted here; drawItems does the scrolling on the next frame whose list holds the
        // item.
        scrollToAlias = node->alias;
    }

    void AssetsWindow::setSelection(const std::vector<std::string>& aliases, bool notify)
    {
        // An empty list clears the selection. Clicks on items pass true for notify, while the
        // clean-up after a delete or a move passes false.
        treeView->selectNodes(aliases, notify);
    }
}
