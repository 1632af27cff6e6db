/*
 * Draws an inspector as a tree of property rows, with an optional preview pane below it, and turns
 * mouse and key input into selection changes and row deletion. Rows enter through addProperty and
 * belong to the tree's root, while the editor keeps a second, non-owning list of them. Drawing
 * comes first in update and input handling after it, because the click rule depends on which items
 * ImGui found hovered.
 */
#include "Widgets/PropertyEditor.h"

#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "Core/InputManager.h"
#include "UI/ImGuiWidgets.h"
#include "Widgets/Property.h"
#include "Widgets/TreeView.h"

namespace GX
{
    float PropertyEditor::previewHeight = 280.0f;

    namespace
    {
        constexpr int kDeleteKey = 76;
    }

    // The cell behind life holds this pointer and belongs to the editor, so handles expire when
    // its members are destroyed.
    PropertyEditor::PropertyEditor() : treeView(new TreeView()), life(std::make_shared<PropertyEditor*>(this))
    {
        treeView->multiSelect = false;
        treeView->columns = true;
    }

    PropertyEditor::~PropertyEditor()
    {
        delete treeView;
        treeView = nullptr;
    }

    PropertyEditor* PropertyEditor::resolve(const Handle& handle)
    {
        const std::shared_ptr<PropertyEditor*> alive = handle.lock();
        return alive ? *alive : nullptr;
    }

    void PropertyEditor::updateEditor() {}

    void PropertyEditor::addProperty(Property* row)
    {
        if (!row)
            return;
        properties.push_back(row);
        treeView->root->addChild(row);
    }

    void PropertyEditor::setPreviewFunction(std::function<void()> function)
    {
        previewFunction = std::move(function);
    }

    void PropertyEditor::setName(std::string value)
    {
        name = std::move(value);
    }

    bool PropertyEditor::isPreviewHovered()
    {
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        // The last submitted item counts as a strip at the window's top: with an item 20.7 high
        // and previewHeight 280, the area runs from 24 to 300 below the top.
        const float itemHeight = std::trunc(ImGui::GetItemRectSize().y);
        const ImVec2 min(window->Pos.x, window->Pos.y + itemHeight + 4.0f);
        const ImVec2 max(window->Pos.x + window->Size.x, window->Pos.y + itemHeight + previewHeight);
        return ImGui::IsMouseHoveringRect(min, max, true);
    }

    void PropertyEditor::update()
    {
        // Negative means not laid out yet. With 600 available and a preview of 280, the tree gets
        // 600 - 280 - 4 = 316.
        if (splitterHeight < 0.0f)
            splitterHeight = ImGui::GetContentRegionAvail().y - previewHeight - 4.0f;

        if (previewFunction)
        {
            ImGui::Splitter(false, 4.0f, &splitterHeight, &previewHeight, 10.0f, 10.0f, -1.0f,
                            "##Console_content_splitter");
            ImGui::BeginChild("Properties", ImVec2(0.0f, splitterHeight), false);
            treeView->update();
            ImGui::EndChild();
            ImGui::BeginChild("Preview", ImVec2(0.0f, previewHeight), false);
            previewFunction();
            ImGui::EndChild();
        }
        else
            treeView->update();

        // Latched, because on the release frame the button is no longer down and a drag would look
        // like a click.
        if (ImGui::IsMouseDown(ImGuiMouseButton_Left) && ImGui::IsMouseDragging(ImGuiMouseButton_Left))
            isDragging = true;

        const bool released = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
        if (released && !isDragging && ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows))
        {
            // Both cases clear the selection: nothing hovered in this frame or the last, or
            // something hovered while the tree has no hovered row.
            if (!ImGui::IsAnyItemHovered() && GImGui->HoveredIdPreviousFrame == 0)
                treeView->selectNodes({}, true);
            else if (!treeView->hoveredNode)
                treeView->selectNodes({}, true);
        }
        if (released)
            isDragging = false;

        if (InputManager::getKeyDown(kDeleteKey) && !treeView->selectedNodes.empty())
        {
            TreeNode* first = treeView->selectedNodes.front();
            // typeName stands in for a runtime type check and guards the cast below.
            if (first->typeName == "Property" || first->typeName == "PropEditorHost")
            {
                auto* row = static_cast<Property*>(first);
                if (row->onDelete)
                    row->onDelete(row);
            }
        }
    }
}
