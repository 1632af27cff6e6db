/*
 * Draws the inspector panel of the open prefab draft and applies what the user enters to the
 * draft's scene. The panel asks the draft to draw itself on each update. Most widgets edit the
 * selected object's record in place and report a change, which ends as `changed` and
 * `previewDirty`; the transform rows go through setSelectedWorldMatrix instead, because
 * descendants must move too. The rows take no snapshot themselves, so an edit stays pending until
 * takeSnapshot runs.
 */
#include <imgui.h>

#include <algorithm>
#include <memory>

#include "Components/Transform.h"
#include "Core/ProjectSettings.h"
#include "Inspectors/InspectorWindow.h"
#include "Prefabs/PrefabDraft.h"
#include "Prefabs/PrefabEditorWindow.h"
#include "Prefabs/PrefabFields.h"
#include "Widgets/PropertyEditor.h"

namespace GX
{
    namespace
    {
        // The inspector of the open draft's selected object; holds the draft weakly.
        class DraftInspector : public PropertyEditor
        {
        public:
            explicit DraftInspector(std::weak_ptr<Draft> target) : draft(std::move(target))
            {
                setName(PrefabEditorWindow::inspectorName);
            }
            ~DraftInspector() override { draft.reset(); }

            void update() override
            {
                // The lock keeps the draft alive while it draws; an expired draft gives null and
                // shows the closed text, as does one whose `open` flag is off.
                std::shared_ptr<Draft> shown = draft.lock();
                if (shown && shown->open)
                    shown->drawInspector();
                else
                    ImGui::TextDisabled("Prefab editor closed.");
            }

        private:
            std::weak_ptr<Draft> draft;
        };

        // A combo over names by index: "Unknown (i)" for an index outside the list; empty names are not offered.
        bool indexCombo(const char* label, int32_t* index, const std::vector<std::string>& names)
        {
            // Negative values are tested before the cast to unsigned. With three names, 7 shows as
            // "Unknown (7)", and the stored value stays until the user picks an entry.
            const bool known = *index >= 0 && std::size_t(*index) < names.size();
            const std::string preview = known ? names[std::size_t(*index)] : "Unknown (" + std::to_string(*index) + ")";
            if (!ImGui::BeginCombo(label, preview.c_str()))
                return false;
            bool chosen = false;
            for (std::size_t i = 0; i < names.size(); ++i)
            {
                if (names[i].empty())
                    continue;
                // Names may repeat, so the position serves as the widget id; equal labels alone
                // would share one.
                ImGui::PushID(int(i));
                if (ImGui::Selectable(names[i].c_str(), int(i) == *index))
                {
                    *index = int32_t(i);
                    chosen = true;
                }
                ImGui::PopID();
            }
            ImGui::EndCombo();
            return chosen;
        }

        // The largest component number of the object's records plus one (0 without components).
        int32_t nextComponentNumber(const SGameObject& o)
        {
            int32_t next = 0;
// Expanded for each entry of the section list, so numbers run across component kinds: components
// numbered 0 and 3, even of different kinds, give 4.
#define NORVA_NUMBER_OF(R, member, name)       \
    for (const SComponent& c : o.member)       \
        next = std::max(next, c.index + 1);
            NORVA_PREFAB_SECTIONS(NORVA_NUMBER_OF)
#undef NORVA_NUMBER_OF
            return next;
        }

        // Kinds an object may hold several of in the add-component list.
        template <typename R> constexpr bool repeatable = false;
        template <> constexpr bool repeatable<SBoxCollider> = true;
        template <> constexpr bool repeatable<SCapsuleCollider> = true;
        template <> constexpr bool repeatable<SSphereCollider> = true;
        template <> constexpr bool repeatable<SNavMeshObstacle> = true;
        template <> constexpr bool repeatable<SMonoScript> = true;

        // The "Add component" button and its popup; true when a record was added.
        bool addComponentList(SGameObject& o)
        {
            if (ImGui::Button("Add component"))
                ImGui::OpenPopup("AddPrefabComponent");
            if (!ImGui::BeginPopup("AddPrefabComponent"))
                return false;
            const int32_t number = nextComponentNumber(o);
            bool added = false;
            const auto entry = [&](auto& records, const char* name) {
                using Record = typename std::decay_t<decltype(records)>::value_type;
                // A kind not marked repeatable leaves the list once the object holds one, so a
                // second cannot be added here.
                if (!repeatable<Record> && !records.empty())
                    return;
                if (ImGui::Selectable(name))
                {
                    Record record;
                    record.enabled = true;
                    record.index = number;
                    records.push_back(std::move(record));
                    added = true;
                }
            };
#define NORVA_ADD_ENTRY(R, member, name) entry(o.member, name);
            NORVA_PREFAB_SECTIONS(NORVA_ADD_ENTRY)
#undef NORVA_ADD_ENTRY
            ImGui::EndPopup();
            return added;
        }

        // Equal limits of 0 tell ImGui not to clamp, so negative and large values can be entered.
        bool vectorRow(const char* label, glm::vec3& value)
        {
            return ImGui::DragFloat3(label, &value.x, 0.01f, 0.0f, 0.0f, "%.3f");
        }
    }

    void PrefabEditorWindow::attachInspector(const std::weak_ptr<Draft>& target)
    {
        std::shared_ptr<Draft> draft = target.lock();
        if (!draft || !draft->open || !InspectorWindow::singleton)
            return;
        // Hands over the weak pointer, not the locked one, so an inspector left open does not keep
        // the draft alive.
        InspectorWindow::singleton->show(std::make_unique<DraftInspector>(target));
    }

    void Draft::drawInspector()
    {
        ImGui::TextWrapped("Prefab: %s%s", path.c_str(), isDirty() ? " *" : "");
        if (ImGui::Button("Save prefab"))
            PrefabEditorWindow::saveDraft(*this);
        ImGui::SameLine(0, -1);
        if (ImGui::Button("Discard changes"))
            discard();
        if (!status.empty())
            ImGui::TextWrapped("%s", status.c_str());
        ImGui::Separator();
        if (selectedIndex >= scene.gameObjects.size())
            return;

        // Set for the field drawers below and cleared at the end of the method; a return added in
        // between would leave it pointing at a list that can go away with the draft.
        PrefabFields::currentObjects = &scene.gameObjects;
        // Bound only after the buttons above: discard replaces the scene and resets the selection,
        // so an earlier reference would no longer match.
        SGameObject& o = scene.gameObjects[selectedIndex];
        bool edited = ImGui::Checkbox("Enabled", &o.enabled);
        // `|=` draws the widget in each case; `||` would skip the rest once one had changed.
        edited |= PrefabFields::field("Name", o.name);
        const ProjectSettings& project = ProjectSettings::global();
        // The fixed name takes index 0 and the project's entries follow, so a stored tag of 1 is
        // the first project tag. Layers are built the same way.
        std::vector<std::string> tags{"Untagged"};
        tags.insert(tags.end(), project.tags.begin(), project.tags.end());
        edited |= indexCombo("Tag", &o.tag, tags);
        std::vector<std::string> layers{"Default"};
        layers.insert(layers.end(), project.layers.begin(), project.layers.end());
        edited |= indexCombo("Layer", &o.layer, layers);

        if (ImGui::CollapsingHeader("Transform", ImGuiTreeNodeFlags_DefaultOpen))
        {
            // Stays the identity when the object has no parent in the draft, so its local values
            // equal the world ones.
            glm::mat4 parent(1.0f);
            for (const SGameObject& other : scene.gameObjects)
                if (!o.parentName.empty() && other.uniqueName == o.parentName)
                {
                    parent = objectMatrix(other);
                    break;
                }
            // A parent scaled to zero has no inverse, so the rows are left out.
            if (std::fabs(glm::determinant(parent)) > 0.000001f)
            {
                // The rows show values relative to the parent while the record holds world values:
                // with an unrotated, unscaled parent at x = 10, an object at x = 12 shows 2, and
                // entering 3 stores 13.
                SGameObject local;
                if (!decomposeTransform(local, glm::inverse(parent) * objectMatrix(o)))
                    local = o;
                glm::vec3 position = local.position.getValue();
                SQuaternion rotation = local.rotation;
                glm::vec3 scale = local.scale.getValue();
                bool moved = vectorRow("Position", position);
                moved |= PrefabFields::rotationField(rotation);
                moved |= vectorRow("Scale", scale);
                // Multiplying by the parent leads back to world space. The call sets the change
                // flags itself, so `moved` is not merged into `edited`.
                if (moved)
                    setSelectedWorldMatrix(parent *
                                           Transform::makeTransformMatrix(position, rotation.getValue(), scale));
            }
        }
        if (ImGui::TreeNode("Static flags"))
        {
            edited |= ImGui::Checkbox("Navigation static", &o.navigationStatic);
            edited |= ImGui::Checkbox("Lighting static", &o.lightingStatic);
            edited |= ImGui::Checkbox("Batching static", &o.batchingStatic);
            edited |= ImGui::Checkbox("Occlusion static", &o.occlusionStatic);
            ImGui::TreePop();
        }
        edited |= PrefabFields::componentSections(o);
        edited |= addComponentList(o);
        ImGui::TextWrapped("Changes affect this prefab after Save. Material paths refer to shared project assets.");
        if (edited)
        {
            changed = true;
            previewDirty = true;
        }
        PrefabFields::currentObjects = nullptr;
    }
}
