// The model inspector's read-only outline of selected prefabs: each object's
// transform, layer and tag, one line per component, the materials of mesh and
// decal renderers with a button that opens them in the Inspector panel.

#include "Inspectors/Model3DEditor.h"

#include <unordered_map>

#include <imgui.h>

#include "Assets/Material.h"
#include "Assets/Prefab.h"
#include "Core/Engine.h"
#include "Inspectors/InspectorWindow.h"
#include "Inspectors/MaterialEditor.h"
#include "Prefabs/PrefabEditorWindow.h"
#include "Serialization/SGameObject.h"
#include "Shell/MainWindow.h"
#include "Widgets/UiReport.h"

namespace GX
{
    namespace
    {
        // Depths 0 to 64 are drawn, 65 levels in all. A node reached at depth 65 shows a notice
        // instead of its contents, which bounds the recursion of drawObjectNode.
        constexpr int depthLimit = 64;

        // Works for any component list whose elements have an enabled member. The result has one
        // flag per component in list order, so its size also tells how many lines to draw; an
        // empty list gives no flags and so no lines.
        template <class T>
        std::vector<bool> enabledFlags(const std::vector<T>& list)
        {
            std::vector<bool> flags;
            flags.reserve(list.size());
            for (const T& component : list)
                flags.push_back(component.enabled);
            return flags;
        }

        // The component kinds an object's lines list, in their order.
        struct KindLine
        {
            // The lambdas in the table capture nothing, which is what lets them convert to the
            // plain function pointer held here.
            const char* name;
            std::vector<bool> (*enabled)(const SGameObject&);
        };
        // The order of rows is the order of lines under an object. Scripts, decal renderers and
        // mesh renderers are not in the table because drawObjectNode prints more than a number and
        // a state for them.
        const KindLine kindLines[] = {
            {"Light", [](const SGameObject& o) { return enabledFlags(o.lights); }},
            {"Camera", [](const SGameObject& o) { return enabledFlags(o.cameras); }},
            {"Animation", [](const SGameObject& o) { return enabledFlags(o.animations); }},
            {"RigidBody", [](const SGameObject& o) { return enabledFlags(o.rigidBodies); }},
            {"BoxCollider", [](const SGameObject& o) { return enabledFlags(o.boxColliders); }},
            {"CapsuleCollider", [](const SGameObject& o) { return enabledFlags(o.capsuleColliders); }},
            {"MeshCollider", [](const SGameObject& o) { return enabledFlags(o.meshColliders); }},
            {"SphereCollider", [](const SGameObject& o) { return enabledFlags(o.sphereColliders); }},
            {"TerrainCollider", [](const SGameObject& o) { return enabledFlags(o.terrainColliders); }},
            {"Vehicle", [](const SGameObject& o) { return enabledFlags(o.vehicles); }},
            {"FixedJoint", [](const SGameObject& o) { return enabledFlags(o.fixedJoints); }},
            {"FreeJoint", [](const SGameObject& o) { return enabledFlags(o.freeJoints); }},
            {"HingeJoint", [](const SGameObject& o) { return enabledFlags(o.hingeJoints); }},
            {"ConeTwistJoint", [](const SGameObject& o) { return enabledFlags(o.coneTwistJoints); }},
            {"AudioListener", [](const SGameObject& o) { return enabledFlags(o.audioListeners); }},
            {"AudioSource", [](const SGameObject& o) { return enabledFlags(o.audioSources); }},
            {"NavMeshAgent", [](const SGameObject& o) { return enabledFlags(o.navMeshAgents); }},
            {"NavMeshObstacle", [](const SGameObject& o) { return enabledFlags(o.navMeshObstacles); }},
            {"Canvas", [](const SGameObject& o) { return enabledFlags(o.canvases); }},
            {"Image", [](const SGameObject& o) { return enabledFlags(o.images); }},
            {"Text", [](const SGameObject& o) { return enabledFlags(o.texts); }},
            {"Button", [](const SGameObject& o) { return enabledFlags(o.buttons); }},
            {"Mask", [](const SGameObject& o) { return enabledFlags(o.masks); }},
            {"Terrain", [](const SGameObject& o) { return enabledFlags(o.terrains); }},
            {"ParticleSystem", [](const SGameObject& o) { return enabledFlags(o.particleSystems); }},
            {"Water", [](const SGameObject& o) { return enabledFlags(o.waters); }},
            {"CloudSystem", [](const SGameObject& o) { return enabledFlags(o.cloudSystems); }},
            {"Spline", [](const SGameObject& o) { return enabledFlags(o.splines); }},
            {"VideoPlayer", [](const SGameObject& o) { return enabledFlags(o.videoPlayers); }},
            {"CSGModel", [](const SGameObject& o) { return enabledFlags(o.csgModels); }},
            {"CSGBrush", [](const SGameObject& o) { return enabledFlags(o.csgBrushes); }},
            {"TextInput", [](const SGameObject& o) { return enabledFlags(o.textInputs); }},
        };

        const char* disabledSuffix(bool enabled) { return enabled ? "" : " (disabled)"; }

        // Marks every descendant of `index` visited (a collapsed node's subtree is not drawn again as loose objects).
        void markSubtree(const Model3DEditor::PrefabContents& entry, int index, std::vector<char>& visited)
        {
            // The starting node is not marked here; drawObjectNode has marked it before calling.
            // An explicit stack replaces recursion, so the depth limit plays no part and a long
            // chain cannot exhaust the call stack.
            std::vector<int> stack(entry.children[std::size_t(index)].begin(), entry.children[std::size_t(index)].end());
            while (!stack.empty())
            {
                const int next = stack.back();
                stack.pop_back();
                // Parent names may form a loop, and this test is what ends the walk then: a node
                // seen before is dropped without pushing its children again.
                if (visited[std::size_t(next)])
                    continue;
                visited[std::size_t(next)] = 1;
                stack.insert(stack.end(), entry.children[std::size_t(next)].begin(), entry.children[std::size_t(next)].end());
            }
        }
    }

    // Turns the flat object list of a prefab into a tree of indices. children[k] and roots both
    // hold positions in scene->gameObjects, so that vector must not be reordered or resized once
    // the entry is built.
    Model3DEditor::PrefabContents Model3DEditor::buildPrefabContents(const std::string& path)
    {
        PrefabContents entry;
        entry.path = path;
        Prefab* prefab = Prefab::load(Engine::getSingleton()->assetsPath, path);
        // The entry goes back with its path but a null scene, which updatePrefabContents takes as
        // the sign to print the load failure.
        if (!prefab || !prefab->loaded)
            return entry;
        // Decoding below rewrites the object list, so it is done on this entry's own scene and not
        // on the loaded prefab's.
        auto scene = std::make_shared<SScene>(prefab->scene);
        // The objects decoded once, in record order.
        if (!scene->deferredObjects.empty())
        {
            std::vector<SGameObject> objects = scene->deferredObjects.decodeAll();
            // Decoded objects come first and those already present follow. With three deferred and
            // two present, the present ones end up at indices 3 and 4.
            objects.insert(objects.end(), scene->gameObjects.begin(), scene->gameObjects.end());
            scene->gameObjects = std::move(objects);
            // The decoded objects now live in gameObjects; leaving the deferred records would keep
            // each of them in the scene twice.
            scene->deferredObjects.clear();
        }
        entry.scene = scene;
        const std::vector<SGameObject>& objects = scene->gameObjects;
        entry.children.resize(objects.size());
        // emplace keeps the first entry for a key, so when two objects share a unique name,
        // children naming it attach to the earlier one. The map is filled completely before any
        // parent is looked up, since a child may stand before its parent in the list.
        std::unordered_map<std::string, int> byUniqueName;
        for (std::size_t k = 0; k < objects.size(); ++k)
            byUniqueName.emplace(objects[k].uniqueName, int(k));
        for (std::size_t k = 0; k < objects.size(); ++k)
        {
            const std::string& parent = objects[k].parentName;
            const auto it = parent.empty() ? byUniqueName.end() : byUniqueName.find(parent);
            // An object becomes a root when it names no parent, names one that is not in the
            // prefab, or names itself. For A without parent, B under A and C under an absent Z,
            // roots is {0, 2} and children[0] is {1}. Two objects that name each other are neither
            // of them roots; updatePrefabContents picks them up afterwards.
            if (it == byUniqueName.end() || it->second == int(k))
                entry.roots.push_back(int(k));
            else
                entry.children[std::size_t(it->second)].push_back(int(k));
        }
        return entry;
    }

    void Model3DEditor::updatePrefabContents()
    {
        for (const PrefabContents& entry : prefabContents)
        {
            // The buttons and tree nodes carry the same labels for each prefab, so the path scopes
            // their ImGui ids. Each way out of the loop body has to pop it again.
            ImGui::PushID(entry.path.c_str());
            ImGui::TextWrapped("Prefab: %s", entry.path.c_str());
            ImGui::TextDisabled("Contents (read-only)");
            // The path is copied into the action, which runs later and so must not refer to an
            // entry that may have been replaced by then.
            if (ImGui::Button("Edit prefab / Transform"))
                MainWindow::addDeferredAction([path = entry.path] { PrefabEditorWindow::open(path); });
            UiReport::markItem("Inspector/Edit prefab");
            if (!entry.scene)
            {
                ImGui::TextWrapped("Unable to load prefab.");
                ImGui::PopID();
                continue;
            }
            const std::size_t count = entry.scene->gameObjects.size();
            ImGui::Text("Objects: %d", int(count));
            // Fresh for each prefab and each frame. It guarantees that an object appears at most
            // once, whichever of the two loops below reaches it first.
            std::vector<char> visited(count, 0);
            for (int root : entry.roots)
                drawObjectNode(entry, root, 0, visited);
            // What the roots did not reach is drawn at top level: members of parent loops, and
            // objects under a node that hit the depth limit. Collapsed nodes have marked their
            // subtrees, so hidden children do not surface here.
            for (std::size_t k = 0; k < count; ++k)
                if (!visited[k])
                    drawObjectNode(entry, int(k), 0, visited);
            ImGui::Separator();
            ImGui::PopID();
        }
    }

    void Model3DEditor::drawObjectNode(const PrefabContents& entry, int index, int depth, std::vector<char>& visited)
    {
        // In a loop where A holds B and B holds A, drawing A, then B, comes back to A and stops
        // here.
        if (visited[std::size_t(index)])
            return;
        visited[std::size_t(index)] = 1;
        // The node is already marked, so it is not drawn later, but its children are not; the
        // second loop in updatePrefabContents starts them again at depth 0.
        if (depth > depthLimit)
        {
            ImGui::TextDisabled("Hierarchy depth limit reached.");
            return;
        }
        const SGameObject& object = entry.scene->gameObjects[std::size_t(index)];
        ImGui::PushID(index);
        // The id is the fixed word "object" under the pushed index, separate from the visible
        // label. Objects with equal names therefore open and close independently, and a changed
        // name or suffix does not reset the state.
        const bool open = ImGui::TreeNodeEx("object", ImGuiTreeNodeFlags_DefaultOpen, "%s%s", object.name.c_str(),
                                            disabledSuffix(object.enabled));
        if (open)
        {
            ImGui::Text("Position: %.3f, %.3f, %.3f", object.position.x, object.position.y, object.position.z);
            ImGui::Text("Scale: %.3f, %.3f, %.3f", object.scale.x, object.scale.y, object.scale.z);
            ImGui::Text("Rotation (quaternion): %.3f, %.3f, %.3f, %.3f", object.rotation.x, object.rotation.y,
                        object.rotation.z, object.rotation.w);
            ImGui::Text("Layer: %d | Tag: %d", int(object.layer), int(object.tag));
            for (const KindLine& kind : kindLines)
            {
                const std::vector<bool> flags = kind.enabled(object);
                // Numbers start at 1 and count within the kind: flags {true, false} for lights
                // give "Light #1" and "Light #2 (disabled)".
                for (std::size_t n = 0; n < flags.size(); ++n)
                    ImGui::BulletText("%s #%d%s", kind.name, int(n + 1), disabledSuffix(flags[n]));
            }
            for (const SMonoScript& script : object.monoScripts)
                ImGui::BulletText("Script: %s%s", script.className.c_str(), disabledSuffix(script.enabled));
            for (std::size_t j = 0; j < object.decalRenderers.size(); ++j)
            {
                // Decals and mesh renderers both count from 0, and both end in an "Open material"
                // button. The word pushed before the number keeps the button of decal 0 apart from
                // that of mesh 0.
                ImGui::PushID("decal");
                ImGui::PushID(int(j));
                ImGui::BulletText("DecalRenderer%s", disabledSuffix(object.decalRenderers[j].enabled));
                drawMaterialLine(object.decalRenderers[j].material);
                ImGui::PopID();
                ImGui::PopID();
            }
            for (std::size_t j = 0; j < object.meshRenderers.size(); ++j)
            {
                const SMeshRenderer& renderer = object.meshRenderers[j];
                ImGui::PushID("mesh");
                ImGui::PushID(int(j));
                ImGui::BulletText("MeshRenderer%s", disabledSuffix(renderer.enabled));
                ImGui::TextWrapped("Mesh: %s", renderer.meshName.c_str());
                ImGui::TextWrapped("Source: %s", renderer.meshSourceFile.c_str());
                for (std::size_t k = 0; k < renderer.materialNames.size(); ++k)
                {
                    // A renderer can list the same material twice, so the slot number, not the
                    // name, tells the buttons apart.
                    ImGui::PushID(int(k));
                    drawMaterialLine(renderer.materialNames[k]);
                    ImGui::PopID();
                }
                ImGui::PopID();
                ImGui::PopID();
            }
            for (int child : entry.children[std::size_t(index)])
                drawObjectNode(entry, child, depth + 1, visited);
            // ImGui wants TreePop just for nodes that returned open, while the PopID below belongs
            // to both branches.
            ImGui::TreePop();
        }
        else
            markSubtree(entry, index, visited);
        ImGui::PopID();
    }

    // Relies on the caller having pushed ids that are unique for this line, because the button
    // label is the same for each material.
    void Model3DEditor::drawMaterialLine(const std::string& materialName)
    {
        if (materialName.empty())
        {
            ImGui::TextDisabled("Material: none");
            return;
        }
        ImGui::TextWrapped("Material: %s", materialName.c_str());
        const bool clicked = ImGui::SmallButton("Open material");
        UiReport::markItem("Inspector/Open material");
        if (!clicked)
            return;
        // Showing another editor replaces the one that is drawing this button, so the switch waits
        // until drawing is over. The action holds a handle, not this, since the editor may be gone
        // when it runs.
        MainWindow::addDeferredAction([alive = handle(), materialName] {
            InspectorWindow* panel = InspectorWindow::singleton;
            PropertyEditor* self = PropertyEditor::resolve(alive);
            // The click counts just while this editor is still the one in the panel; if the
            // selection has changed in the meantime, the newer content stays.
            if (!panel || !self || panel->editor.get() != self)
                return;
            Material* material = Material::load(Engine::getSingleton()->assetsPath, materialName);
            // A material that cannot be loaded leaves the model inspector in place.
            if (!material || !material->loaded)
                return;
            auto next = std::make_unique<MaterialEditor>();
            next->init(material, true);
            panel->show(std::move(next));
        });
    }
}
