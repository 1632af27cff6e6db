/*
 * Edits a stair made of CSG brushes live: a changed setting queues a rebuild that deletes the
 * steps and creates them anew under the stair's object. The stair is found again by its unique
 * name on each use, so a deletion elsewhere shows up as null instead of a stale pointer. While the
 * dialog is open, the steps are listed as unselectable in the gizmo and as stair objects in the
 * main window. Cancel deletes the stair and Create hands it over to normal editing; both run as
 * deferred actions and end by clearing the name.
 */
#include "Build/DialogCSGStairBuilder.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include <gfx/imgui_impl_gfx.h>

#include "Assets/Material.h"
#include "Assets/Texture.h"
#include "CSG/CSGBrush.h"
#include "CSG/CSGManager.h"
#include "Components/Transform.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/IO.h"
#include "Inspectors/InspectorWindow.h"
#include "Shell/MainWindow.h"
#include "UI/ImGuiWidgets.h"
#include "Widgets/TreeNode.h"
#include "Widgets/TreeView.h"
#include "Widgets/Undo.h"
#include "Windows/AssetsWindow.h"
#include "Windows/Gizmo.h"
#include "Windows/HierarchyWindow.h"

namespace GX
{
    namespace
    {
        template <typename T>
        void addOnce(std::vector<T>& list, T item)
        {
            if (std::find(list.begin(), list.end(), item) == list.end())
                list.push_back(item);
        }

        template <typename T>
        void removeFrom(std::vector<T>& list, T item)
        {
            list.erase(std::remove(list.begin(), list.end(), item), list.end());
        }

        MainWindow::BuilderDialogs* builders()
        {
            return MainWindow::singleton ? &MainWindow::singleton->builders : nullptr;
        }

        // Null without a main window, so callers test the result and the builder can work without
        // the gizmo.
        Gizmo* gizmo() { return MainWindow::singleton ? MainWindow::singleton->selectionGizmo() : nullptr; }

        // The selection cleared and the inspector emptied with its row states kept.
        void clearSelectionAndInspector()
        {
            // Runs before objects are deleted, so that neither the gizmo's selection nor the
            // inspector still shows one of them.
            if (Gizmo* g = gizmo())
            {
                g->selectObject(nullptr, false, false, nullptr);
                g->updatePivot();
            }
            if (InspectorWindow* inspector = InspectorWindow::singleton)
            {
                inspector->saveState();
                inspector->clear();
                inspector->loadState();
            }
        }

        // A two-column row without borders: the label, then the widget over the second column.
        void beginRow(const char* id, const char* label)
        {
            // The columns are left open on the second one; the caller draws its widget and must
            // then call EndColumns().
            ImGui::BeginColumns(id, 2, ImGuiOldColumnFlags_NoBorder | ImGuiOldColumnFlags_NoResize);
            ImGui::TextUnformatted(label);
            ImGui::NextColumn();
            ImGui::SetNextItemWidth(-1.0f);
        }

        bool dragRow(const char* id, const char* label, const char* field, float& value, float minimum)
        {
            beginRow(id, label);
            // Equal limits of 0 switch off DragFloat's own clamping, so the lower bound is applied
            // afterwards: a width typed as 0.02 becomes 0.1. There is no upper bound.
            bool changed = ImGui::DragFloat(field, &value, 1.0f, 0.0f, 0.0f, "%.3f");
            if (changed && value < minimum)
                value = minimum;
            ImGui::EndColumns();
            return changed;
        }

        glm::vec3 nonZero(glm::vec3 v)
        {
            // A scale of zero on one axis would make the transform's matrix impossible to invert.
            // Negative values pass unchanged.
            for (int i = 0; i < 3; ++i)
                if (v[i] == 0.0f)
                    v[i] = 0.0001f;
            return v;
        }
    }

    GameObject* DialogCSGStairBuilder::root()
    {
        // Taking over the target clears it, so this happens once per new stair, and a new target
        // replaces the name held before. The result is null when no stair is held or the named one
        // no longer exists; callers have to test it.
        MainWindow::BuilderDialogs* state = builders();
        // A new stair from the create-object entry: held by unique name from now on.
        if (state && state->stairTarget)
        {
            rootName = state->stairTarget->getUniqueName();
            state->stairTarget = nullptr;
        }
        return rootName.empty() ? nullptr : Engine::getSingleton()->getGameObjectByUniqueName(rootName);
    }

    void DialogCSGStairBuilder::queueRebuild()
    {
        // The settings are read when the action runs, so a rebuild sees the latest values.
        // Deferring also keeps objects from being deleted in the middle of drawing the UI.
        MainWindow::addDeferredAction([this] { rebuild(); });
    }

    void DialogCSGStairBuilder::release(GameObject* step)
    {
        // Both lists hold plain pointers, so this must run before the step is deleted. It is also
        // what makes the steps of a finished stair selectable again.
        if (Gizmo* g = gizmo())
            removeFrom(g->unselectable, step->getTransform());
        if (MainWindow::BuilderDialogs* state = builders())
            removeFrom(state->stairObjects, step);
    }

    void DialogCSGStairBuilder::update()
    {
        MainWindow::BuilderDialogs* state = builders();
        if (!state || !state->stairVisible)
            return;
        if (!root())
        {
            // The stair was deleted by other means: nothing left to discard.
            state->stairVisible = false;
            rootName.clear();
            return;
        }
        ImGui::SetNextWindowSize(ImVec2(250.0f, 220.0f), ImGuiCond_Always);
        if (!ImGui::Begin("Create Stair", nullptr,
                          ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings))
        {
            ImGui::End();
            return;
        }
        beginRow("##col1", "Steps count");
        // The arrows step by 1, or by 100 with Ctrl held. The lower limit of 2 also keeps
        // rebuild() from dividing by zero.
        if (ImGui::InputInt("##steps", &stepCount, 1, 100))
        {
            stepCount = std::max(stepCount, 2);
            queueRebuild();
        }
        ImGui::EndColumns();
        if (dragRow("##col2", "Width", "##width", width, 0.1f))
            queueRebuild();
        if (dragRow("##col3", "Height", "##height", height, 0.1f))
            queueRebuild();
        if (dragRow("##col4", "Length", "##length", length, 0.1f))
            queueRebuild();
        if (dragRow("##col5", "UV scale", "##uv_scale", uvScale, 0.01f))
            queueRebuild();
        beginRow("##col6", "Closed");
        if (ImGui::Checkbox("##closed", &closed))
            queueRebuild();
        ImGui::EndColumns();

        beginRow("##col7", "Material");
        const std::string label = material ? IO::getFileName(material->getName()) : std::string("None");
        const ImTextureID icon = state->stairIcon ? ImGui_ImplGfx_TextureId(state->stairIcon->handle) : nullptr;
        const bool clicked =
            icon ? ImGui::ImageButtonWithText(icon, label.c_str(), ImVec2(16.0f, 16.0f), ImVec2(0.0f, 1.0f),
                                              ImVec2(1.0f, 0.0f), ImVec2(-1.0f, 0.0f))
                 : ImGui::Button(label.c_str(), ImVec2(-1.0f, 0.0f));
        // A click shows the current material in the asset browser; choosing another one is done by
        // dropping it on the button.
        if (clicked && material && MainWindow::singleton && MainWindow::singleton->assetsPanel)
            MainWindow::singleton->assetsPanel->focusOnFile(material->getName());
        if (ImGui::BeginDragDropTarget())
        {
            const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(TreeView::payloadType);
            // The payload carries a pointer to the dragged row, not the row itself, so its size is
            // compared with that of a pointer before it is read.
            if (payload && payload->Data && payload->DataSize == int(sizeof(TreeNode*)))
            {
                TreeNode* node = *static_cast<TreeNode* const*>(payload->Data);
                std::string extension = node ? IO::getFileExtension(node->name) : std::string();
                // The extension is lower-cased first, so "Stone.MATERIAL" is accepted too. The
                // tree's name is checked as well, because rows of other trees can arrive with the
                // same payload type.
                std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
                if (node && node->tree && node->tree->name == "Assets" && extension == "material")
                {
                    material = Material::load(Engine::getSingleton()->assetsPath, TreeView::getNodePath(node));
                    queueRebuild();
                }
            }
            ImGui::EndDragDropTarget();
        }
        ImGui::EndColumns();

        if (ImGui::Button("Cancel"))
        {
            // The window can be hidden at once because discard() finds the stair by its name and
            // does not look at the visibility. Create leaves the hiding to commit().
            MainWindow::addDeferredAction([this] { discard(); });
            state->stairVisible = false;
        }
        ImGui::SameLine();
        if (ImGui::Button("Create"))
            MainWindow::addDeferredAction([this] { commit(); });
        ImGui::End();
    }

    void DialogCSGStairBuilder::rebuild()
    {
        GameObject* stair = root();
        if (!stair)
            return;
        clearSelectionAndInspector();
        Engine& engine = *Engine::getSingleton();
        Transform* base = stair->getTransform();
        // The first child is taken each time instead of iterating, because deleting a step changes
        // the list being walked. The loop relies on the deletion removing the step from its
        // parent.
        while (!base->getChildren().empty())
        {
            GameObject* step = base->getChildren().front()->getGameObject();
            release(step);
            delete step;
            engine.gameObjectsDirty = true;
        }

        // The sizes act as half extents: steps are scaled by rise and run but placed twice that
        // far apart. With 4 steps, a height of 2 and a length of 4, rise is 0.5 and run is 1, so
        // the steps sit at heights 0, 1, 2 and 3.
        const int n = stepCount;
        const float rise = height / float(n);
        const float run = length / float(n);
        for (int i = 0; i < n; ++i)
        {
            GameObject* step = engine.createGameObject();
            step->setName("Step " + std::to_string(i));
            if (Gizmo* g = gizmo())
                addOnce(g->unselectable, step->getTransform());
            if (MainWindow::BuilderDialogs* state = builders())
                addOnce(state->stairObjects, step);
            auto* brush = new CSGBrush();
            step->addComponent(brush);
            // An open stair has steps of equal depth. A closed one has steps reaching to the far
            // end, so with 4 steps and a run of 1 the depths are 4, 3, 2 and 1.
            const float depth = closed ? float(n - i) * run : run;
            for (std::size_t f = 0; f < brush->faces.size(); ++f)
            {
                CSGBrush::Face& face = brush->faces[f];
                face.material = material;
                // Each pair of faces is scaled by the two sizes it spans, so the texture keeps one
                // density over the whole stair however it is stretched. With a UV scale of 1, a
                // width of 2 and a rise of 0.5, the first pair gets 2 by 0.5. Faces from index 6
                // on would keep their default scale.
                if (f < 2)
                    face.uvScale = glm::vec2(uvScale * width, uvScale * rise);
                else if (f < 4)
                    face.uvScale = glm::vec2(uvScale * depth, uvScale * width);
                else if (f < 6)
                    face.uvScale = glm::vec2(uvScale * depth, uvScale * rise);
            }
            Transform* t = step->getTransform();
            // The parent is set first, so that the scale and position that follow are local to the
            // stair.
            t->setParent(base);
            t->setLocalScale(nonZero(glm::vec3(width, rise, depth)));
            t->updateChildrenTransform();
            // Closed steps share their far end and differ in front. With 4 steps and a length of
            // 4, the closed centres are 1, 0, -1 and -2 with half depths 4, 3, 2 and 1, so each
            // ends at -3. The open centres are 4, 2, 0 and -2 with a half depth of 1. Step 1 has
            // its front edge at 3 in both cases.
            const float z = closed ? depth - length + run : length - 2.0f * run * float(i);
            t->setLocalPosition(glm::vec3(0.0f, 2.0f * rise * float(i), z));
            t->updateChildrenTransform();
            // The bounds are updated last, once the step has its final parent, scale and position.
            brush->updateBounds();
        }
        // The model is rebuilt once after the loop, not once per step. A stair that belongs to no
        // model needs no rebuild.
        if (CSGModel* model = CSGManager::findModelOfTransform(base))
            CSGManager::getSingleton().rebuild(model, false);
    }

    void DialogCSGStairBuilder::purgeUndo()
    {
        GameObject* stair = root();
        if (!stair)
            return;
        Transform* base = stair->getTransform();
        // The records are gathered first and removed in a second pass, because removing one while
        // walking Undo::records would disturb the iteration.
        std::vector<UndoData*> mentioning;
        for (UndoData* record : Undo::records)
            if (record->referencesObject(base))
                mentioning.push_back(record);
        for (UndoData* record : mentioning)
            Undo::removeUndo(record);
    }

    void DialogCSGStairBuilder::discard()
    {
        GameObject* stair = root();
        MainWindow::BuilderDialogs* state = builders();
        if (!stair)
        {
            rootName.clear();
            return;
        }
        if (state)
            removeFrom(state->stairObjects, stair);
        // The order matters here: the undo records are matched by the stair's transform and the
        // model is looked up from the stair, so both must happen while it still exists. The model
        // is rebuilt after the deletion, so that the brushes are gone from the result.
        purgeUndo();
        CSGModel* model = CSGManager::findModelOfObject(stair);
        clearSelectionAndInspector();
        // Releasing only edits the two lists and leaves the children in place, so walking them
        // directly is fine here, unlike in rebuild().
        for (Transform* child : stair->getTransform()->getChildren())
            release(child->getGameObject());
        delete stair;
        Engine::getSingleton()->gameObjectsDirty = true;
        if (MainWindow::singleton && MainWindow::singleton->hierarchyPanel)
            MainWindow::singleton->hierarchyPanel->refreshHierarchy();
        if (model)
            CSGManager::getSingleton().rebuild(model, false);
        rootName.clear();
    }

    void DialogCSGStairBuilder::commit()
    {
        GameObject* stair = root();
        MainWindow::BuilderDialogs* state = builders();
        if (!stair)
            return;
        if (state)
            removeFrom(state->stairObjects, stair);
        // The old records go before the new one is added below; the other way round, the purge
        // could remove the new record as well. Undo then treats the finished stair as one creation
        // instead of a series of edits.
        purgeUndo();
        for (Transform* child : stair->getTransform()->getChildren())
            release(child->getGameObject());
        if (MainWindow* window = MainWindow::singleton)
        {
            window->addGameObjectUndo({stair}, "Create CSG stair");
            if (window->hierarchyPanel)
                window->hierarchyPanel->refreshHierarchy();
        }
        // The stair is selected after its steps have been released, so they can be picked from
        // here on.
        if (Gizmo* g = gizmo())
            g->selectObject(stair->getTransform(), false, true, nullptr);
        if (state)
            state->stairVisible = false;
        // Dropping the name ends the dialog's hold: a rebuild still queued finds no stair and
        // returns without touching the finished one.
        rootName.clear();
    }
}
