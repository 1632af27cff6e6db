/*
 * Draws the hierarchy pane and applies its edits: add, delete, select and reparent by drag and
 * drop. In each drawTree call the buttons act first, then a TreeIndex is built from the scene and
 * the rows are drawn from it, so the index matches the list after an add or delete. Edits commit a
 * pending change with takeSnapshot before they touch the scene, which keeps the two apart in the
 * undo history; the new edit then stays pending until the next snapshot.
 */
#include "Prefabs/PrefabDraft.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include <imgui.h>

#include "Core/Hash.h"

namespace GX
{
    namespace
    {
        constexpr const char* payloadType = "NorvaPrefabObject";
    }

    // One frame's view of the hierarchy: first object of each unique name,
    // children in list order, and the rows drawn so far.
    struct Draft::TreeIndex
    {
        std::unordered_map<std::string, std::size_t> byName;
        std::unordered_map<std::string, std::vector<std::size_t>> children;
        std::vector<char> visited;
        // Walk marks of hideSubtree: equal to `walk` when met in the current walk.
        std::vector<uint32_t> seen;
        uint32_t walk = 0;
        std::vector<std::size_t> work;

        explicit TreeIndex(const SScene& scene)
            : visited(scene.gameObjects.size(), 0), seen(scene.gameObjects.size(), 0)
        {
            const std::vector<SGameObject>& objects = scene.gameObjects;
            for (std::size_t i = 0; i < objects.size(); ++i)
            {
                byName.emplace(objects[i].uniqueName, i);
                if (!objects[i].parentName.empty())
                    children[objects[i].parentName].push_back(i);
            }
        }

        bool isRoot(const SGameObject& object) const
        {
            // Gives the same answer as Draft::isRoot by map lookup instead of a scan, since
            // drawTree asks for each object.
            return object.parentName.empty() || !byName.count(object.parentName);
        }

        // Marks the object's descendants drawn, so a closed row's children stay hidden.
        void hideSubtree(const SScene& scene, std::size_t object)
        {
            // A new number makes the marks of earlier walks stale without clearing the array; 0 is
            // the initial mark, so the first walk uses 1. The marks also end the walk on a parent
            // cycle.
            ++walk;
            seen[object] = walk;
            work.assign(1, object);
            while (!work.empty())
            {
                const std::size_t at = work.back();
                work.pop_back();
                auto found = children.find(scene.gameObjects[at].uniqueName);
                if (found == children.end())
                    continue;
                for (std::size_t child : found->second)
                {
                    if (seen[child] == walk)
                        continue;
                    seen[child] = walk;
                    visited[child] = 1;
                    work.push_back(child);
                }
            }
        }
    };

    void Draft::addChild()
    {
        takeSnapshot();
        const SGameObject& parent = scene.gameObjects[selectedIndex];
        SGameObject child;
        child.name = "GameObject";
        child.uniqueName = generateUUID();
        child.parentName = parent.uniqueName;
        // Stored transforms are world values, so taking the parent's places the child exactly on
        // it, with no local offset.
        decomposeTransform(child, objectMatrix(parent));
        // `parent` refers into this list and may dangle after the push, so it must not be used
        // below.
        scene.gameObjects.push_back(std::move(child));
        selectedIndex = scene.gameObjects.size() - 1;
        changed = true;
        previewDirty = true;
        attachRequest = true;
    }

    void Draft::deleteSelected()
    {
        takeSnapshot();
        // Matched by name, because erasing shifts the indices.
        const std::unordered_set<std::string> subtree = collectSubtree(selectedIndex);
        std::vector<SGameObject>& objects = scene.gameObjects;
        objects.erase(std::remove_if(objects.begin(), objects.end(),
                                     [&](const SGameObject& o) { return subtree.count(o.uniqueName) > 0; }),
                      objects.end());
        selectedIndex = 0;
        changed = true;
        previewDirty = true;
        attachRequest = true;
    }

    void Draft::drawTree()
    {
        if (ImGui::Button("Add child") && selectedIndex < scene.gameObjects.size())
            addChild();
        if (selectedIndex < scene.gameObjects.size() && !isRoot(selectedIndex))
        {
            ImGui::SameLine(0, -1);
            if (ImGui::Button("Delete"))
                deleteSelected();
        }

        rowRects.assign(scene.gameObjects.size(), RowRect());
        TreeIndex index(scene);
        for (std::size_t i = 0; i < scene.gameObjects.size(); ++i)
        {
            if (index.isRoot(scene.gameObjects[i]))
                drawNode(index, i, 0);
        }
        // Picks up what the roots did not reach: objects in a parent cycle and those past the
        // depth limit. In a chain of 70 open rows listed parent first, depths 0 to 64 show 65
        // objects and the 66th starts again at the top level.
        for (std::size_t i = 0; i < scene.gameObjects.size(); ++i)
            drawNode(index, i, 0);
    }

    void Draft::drawNode(TreeIndex& index, std::size_t object, int depth)
    {
        // The depth test returns before the row is marked, which leaves it for drawTree's second
        // pass.
        if (object >= index.visited.size() || index.visited[object] || depth > maxTreeDepth)
            return;
        index.visited[object] = 1;
        // Copies: a drop below may change the list's records.
        const std::string uniqueName = scene.gameObjects[object].uniqueName;
        const SGameObject& record = scene.gameObjects[object];

        // Rows share the label "node", so the unique name tells them apart and keeps a row's open
        // state when the order changes.
        ImGui::PushID(uniqueName.c_str());
        ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_DefaultOpen;
        if (object == selectedIndex)
            flags |= ImGuiTreeNodeFlags_Selected;
        const bool open =
            ImGui::TreeNodeEx("node", flags, "%s%s", record.name.c_str(), record.enabled ? "" : " (disabled)");
        const ImVec2 rowMin = ImGui::GetItemRectMin(), rowMax = ImGui::GetItemRectMax();
        rowRects[object] = RowRect{rowMin.x, rowMin.y, rowMax.x, rowMax.y};

        // A click on the arrow only opens or closes the row and leaves the selection alone.
        if (ImGui::IsItemClicked(ImGuiMouseButton_Left) && !ImGui::IsItemToggledOpen())
        {
            takeSnapshot();
            selectedIndex = object;
            attachRequest = true;
        }
        if (ImGui::BeginDragDropSource())
        {
            ImGui::SetDragDropPayload(payloadType, &object, sizeof(std::size_t));
            ImGui::TextUnformatted(record.name.c_str());
            ImGui::EndDragDropSource();
        }
        if (ImGui::BeginDragDropTarget())
        {
            const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(payloadType);
            if (payload && payload->DataSize == int(sizeof(std::size_t)))
            {
                std::size_t dragged = 0;
                std::memcpy(&dragged, payload->Data, sizeof dragged);
                // The payload is an index, so it is checked against the current list. A root may
                // not be moved, and the target must lie outside the dragged subtree, which
                // includes the dragged object: with A over B over C, B cannot go onto C or itself.
                // This prevents a parent cycle.
                if (dragged < scene.gameObjects.size() && !isRoot(dragged) &&
                    !collectSubtree(dragged).count(uniqueName))
                {
                    takeSnapshot();
                    // The stored world transform stays, so the object keeps its place. `index`
                    // still holds the old parents, so the row moves in the next frame.
                    scene.gameObjects[dragged].parentName = uniqueName;
                    changed = true;
                    previewDirty = true;
                }
            }
            ImGui::EndDragDropTarget();
        }

        // A closed row marks its descendants as drawn; otherwise drawTree's second pass would show
        // them at the top level.
        if (open)
        {
            auto found = index.children.find(uniqueName);
            if (found != index.children.end())
            {
                const std::vector<std::size_t> children = found->second;
                for (std::size_t child : children)
                    drawNode(index, child, depth + 1);
            }
            ImGui::TreePop();
        }
        else
            index.hideSubtree(scene, object);
        ImGui::PopID();
    }
}
