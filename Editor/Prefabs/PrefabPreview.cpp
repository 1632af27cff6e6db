// The prefab window's 3D preview: the draft's mesh renderers handed to its
// model preview pane, and the overlay drawn over the pane's image (decal
// squares and the selected object's gizmo).

#include "Prefabs/PrefabDraft.h"

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Texture.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Import/ModelImporter.h"
#include "Inspectors/Model3DEditor.h"
#include "Renderer/Renderer.h"
#include "Serialization/Scene.h"
#include "Widgets/UiReport.h"

#include <gfx/imgui_impl_gfx.h>
#include <gizmo/Gizmo.h>
#include <glm/gtc/type_ptr.hpp>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace GX
{
    namespace
    {
        constexpr const char* primitivePrefix = "Primitives/UnitScaleV1/";

        // The first object of each unique name, for the parent walks of one rebuild.
        std::unordered_map<std::string, std::size_t> firstByName(const std::vector<SGameObject>& objects)
        {
            std::unordered_map<std::string, std::size_t> first;
            first.reserve(objects.size());
            // emplace leaves an existing entry alone, so when two objects share a name the lower
            // index stays the parent.
            for (std::size_t i = 0; i < objects.size(); ++i)
                first.emplace(objects[i].uniqueName, i);
            return first;
        }

        // The object and all its ancestors enabled (the walk ends at a root, a missing parent or a cycle).
        bool enabledInHierarchy(const std::vector<SGameObject>& objects,
                                const std::unordered_map<std::string, std::size_t>& first, std::size_t index)
        {
            // A chain without a cycle visits each object at most once, so the bound only stops
            // cycles. Two enabled objects that name each other as parent are tested three times in
            // total, then the loop ends.
            for (std::size_t steps = 0; steps <= objects.size(); ++steps)
            {
                const SGameObject& object = objects[index];
                if (!object.enabled)
                    return false;
                if (object.parentName.empty())
                    return true;
                const auto parent = first.find(object.parentName);
                if (parent == first.end())
                    return true;
                index = parent->second;
            }
            return true;
        }

        // The project's assets are tried before the built-in resources, so a project material wins
        // over a built-in one with the same name. A name that checkAssetName turns into an empty
        // string skips both loads and goes straight to the fallback.
        Material* loadPreviewMaterial(const std::string& name)
        {
            const Engine& engine = *Engine::getSingleton();
            const std::string safe = Scene::checkAssetName(name);
            if (!safe.empty())
            {
                if (Material* material = Material::load(engine.assetsPath, safe))
                    return material;
                if (Material* material = Material::load(engine.builtinResourcesPath, safe))
                    return material;
            }
            // The standard deferred default, as the scene draws a missing material (the plain one is the
            // missing-shader colour).
            return Renderer::defaultDeferredMaterial ? Renderer::defaultDeferredMaterial : Renderer::defaultMaterial;
        }
    }

    namespace
    {
        // For tests driving the real Editor: a point on each of the gizmo's arrows that shows on screen, found by
        // its own hit test along the projected axis ("Prefab/x arrow", "Prefab/y arrow", "Prefab/z arrow").
        void reportGizmoGrips(const glm::mat4& view, const glm::mat4& projection, const glm::mat4& world,
                              const glm::vec4& rect)
        {
            gizmo::View seen;
            seen.view = view;
            seen.projection = projection;
            seen.rect = rect;
            const glm::mat4 viewProjection = projection * view;
            const glm::vec3 origin(world[3]);
            static const char* const names[3] = {"Prefab/x arrow", "Prefab/y arrow", "Prefab/z arrow"};
            static const gizmo::Handle handles[3] = {gizmo::Handle::AxisX, gizmo::Handle::AxisY, gizmo::Handle::AxisZ};
            for (int axis = 0; axis < 3; ++axis)
            {
                glm::vec2 from, to;
                // Normalizing drops the object's scale, so the second projected point lies one
                // world unit along the axis for large and small objects alike.
                const glm::vec3 direction = glm::normalize(glm::vec3(world[axis]));
                // An axis is left out when either end fails to project, or when it points so
                // nearly at the viewer that its image is under a pixel long and gives no usable
                // direction to step along.
                if (!projectToScreen(viewProjection, origin, rect, from) ||
                    !projectToScreen(viewProjection, origin + direction, rect, to) || glm::length(to - from) < 1.0f)
                    continue;
                const glm::vec2 step = glm::normalize(to - from);
                // Samples lie 4, 6, 8 and so on up to 398 pixels from the origin. Close to the
                // origin another handle may answer the hit test, so the walk goes on until this
                // axis does.
                for (float pixels = 4.0f; pixels < 400.0f; pixels += 2.0f)
                {
                    const glm::vec2 p = from + step * pixels;
                    if (gizmo::HitTest(seen, world, gizmo::TRANSLATE, gizmo::LOCAL, p) == handles[axis])
                    {
                        UiReport::markRect(names[axis], p.x - 2.0f, p.y - 2.0f, 4.0f, 4.0f);
                        break;
                    }
                }
            }
        }
    }

    // A point outside rect still returns true, so callers clip for themselves; on false, screen is
    // left unwritten.
    bool projectToScreen(const glm::mat4& matrix, const glm::vec3& point, const glm::vec4& rect, glm::vec2& screen)
    {
        const glm::vec4 clip = matrix * glm::vec4(point, 1.0f);
        // In a perspective view, points at or behind the eye have a w of zero or less, where the
        // division would blow up or mirror the point.
        if (clip.w <= 0.001f)
            return false;
        // Maps -1..1 onto the rect: with rect.x 100 and rect.z 400, a divided x of 0.5 gives 100 +
        // 1.5 * 400 * 0.5 = 400.
        screen.x = rect.x + (clip.x / clip.w + 1.0f) * rect.z * 0.5f;
        screen.y = rect.y + (1.0f - clip.y / clip.w) * rect.w * 0.5f;
        return true;
    }

    // Gathers mesh entries and decals in one pass over the objects, then measures the bounds in a
    // second. A renderer that cannot be shown is skipped alone, so the rest still appears.
    void Draft::buildPreview()
    {
        if (!preview)
        {
            preview = std::make_shared<Model3DEditor>();
            frameRequest = true;
        }
        decalTextures.clear();
        std::vector<Model3DEditor::PreviewEntry> entries;
        const Engine& engine = *Engine::getSingleton();
        const std::vector<SGameObject>& objects = scene.gameObjects;
        const std::unordered_map<std::string, std::size_t> first = firstByName(objects);

        for (std::size_t i = 0; i < objects.size(); ++i)
        {
            const SGameObject& object = objects[i];
            if (!enabledInHierarchy(objects, first, i))
                continue;
            for (const SMeshRenderer& renderer : object.meshRenderers)
            {
                if (!renderer.enabled || renderer.meshName.empty())
                    continue;
                // Names come from the prefab file (perhaps a package's): they stay inside their folders.
                const std::string meshName = Scene::checkAssetName(renderer.meshName);
                if (meshName.empty())
                    continue;
                Model3DEditor::PreviewEntry entry;
                entry.world = objectMatrix(object);
                if (meshName.rfind(primitivePrefix, 0) == 0)
                {
                    if (!IO::fileExists(engine.libraryPath + meshName))
                    {
                        status = "Primitive preview cache is missing; prefab data is preserved.";
                        continue;
                    }
                }
                else if (!IO::fileExists(engine.libraryPath + meshName))
                {
                    // No cached mesh yet: importing the source model may create the file that
                    // Mesh::load looks for below. If the source is absent too, the load is still
                    // tried and a null result skips the entry.
                    const std::string model = Scene::checkAssetName(renderer.meshSourceFile);
                    if (!model.empty() && IO::fileExists(engine.assetsPath + model))
                        cacheModel(engine.assetsPath, model, nullptr);
                }
                entry.mesh = Mesh::load(engine.libraryPath, meshName);
                if (!entry.mesh)
                    continue;
                // Each name adds exactly one element, a fallback if need be, so materials keep the
                // slot order of materialNames.
                for (const std::string& material : renderer.materialNames)
                    entry.materials.push_back(loadPreviewMaterial(material));
                entries.push_back(std::move(entry));
            }
            for (const SDecalRenderer& decal : object.decalRenderers)
            {
                if (!decal.enabled)
                    continue;
                Texture* texture = nullptr;
                const std::string name = Scene::checkAssetName(decal.material);
                // Unlike mesh materials, a decal's material is looked up in the project's assets
                // only, with no default in its place.
                Material* material = name.empty() ? nullptr : Material::load(engine.assetsPath, name);
                if (material && material->hasUniform("t_albedoMap"))
                    texture = material->getUniformSampler2D("t_albedoMap").texture;
                // A null texture is stored as well: the overlay then draws the grey square and the
                // outline without an image.
                decalTextures.emplace_back(i, texture);
            }
        }

        // Every object counts for the bounds, enabled or not: the full diagonal of their unit boxes.
        glm::vec3 low(0.0f), high(0.0f);
        for (std::size_t i = 0; i < objects.size(); ++i)
        {
            const glm::vec3 position = objects[i].position.getValue();
            // abs keeps a mirrored object's box the right way round: position 2 with scale -4
            // gives half 2 and the range 0 to 4, where a signed half would swap low and high.
            const glm::vec3 half = glm::abs(objects[i].scale.getValue()) * 0.5f;
            // The first object replaces the zero start values; otherwise the box would always
            // stretch to the origin. Without objects both corners stay zero.
            low = i == 0 ? position - half : glm::min(low, position - half);
            high = i == 0 ? position + half : glm::max(high, position + half);
        }
        const glm::vec3 centre = (low + high) * 0.5f;
        const float radius = glm::length(high - low);
        glm::vec3 pivot(0.0f);
        for (std::size_t i = 0; i < objects.size(); ++i)
            if (isRoot(i))
            {
                pivot = objects[i].position.getValue();
                break;
            }
        // The request is cleared only after this call, so one request frames one rebuild.
        preview->setPreview(entries, frameRequest, centre, radius, pivot);
        previewDirty = false;
        frameRequest = false;
    }

    // Draws into the current ImGui window's draw list, so it must be called between that window's
    // Begin and End. Decals are handled first, the gizmo after them, and a gizmo drag writes back
    // into the draft.
    void Draft::drawViewportOverlay(const glm::mat4& view, const glm::mat4& projection, const glm::mat4& model,
                                    float x, float y, float width, float height)
    {
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->PushClipRect(ImVec2(x, y), ImVec2(x + width, y + height), true);
        const glm::mat4 viewProjection = projection * view;
        const glm::vec4 rect(x, y, width, height);
        const std::vector<SGameObject>& objects = scene.gameObjects;

        static const glm::vec2 inner[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        for (const auto& [index, texture] : decalTextures)
        {
            // The list dates from the last buildPreview, and the object list may have become
            // shorter since then.
            if (index >= objects.size())
                continue;
            const glm::mat4 world = model * objectMatrix(objects[index]);
            ImVec2 innerPoints[4], outerPoints[4];
            bool visible = true;
            for (int corner = 0; corner < 4 && visible; ++corner)
            {
                glm::vec2 a, b;
                const glm::vec2 p = inner[corner];
                // The factor 1.5 puts the outer corners at 0.75, which leaves a grey border of
                // 0.25 units round the image.
                visible = projectToScreen(viewProjection * world, glm::vec3(p.x, 0.0f, p.y), rect, a) &&
                          projectToScreen(viewProjection * world, glm::vec3(p.x * 1.5f, 0.0f, p.y * 1.5f), rect, b);
                innerPoints[corner] = ImVec2(a.x, a.y);
                outerPoints[corner] = ImVec2(b.x, b.y);
            }
            // One corner that cannot be projected drops the whole decal, since the loop stopped
            // there and the later points were never filled in.
            if (!visible)
                continue;
            draw->AddQuadFilled(outerPoints[0], outerPoints[1], outerPoints[2], outerPoints[3], IM_COL32(125, 125, 125, 255));
            if (texture)
                draw->AddImageQuad(ImGui_ImplGfx_TextureId(texture->handle), innerPoints[0], innerPoints[1],
                                   innerPoints[2], innerPoints[3], ImVec2(0.0f, 1.0f), ImVec2(1.0f, 1.0f),
                                   ImVec2(1.0f, 0.0f), ImVec2(0.0f, 0.0f), IM_COL32_WHITE);
            draw->AddPolyline(innerPoints, 4, IM_COL32(70, 170, 240, 255), ImDrawFlags_Closed, 1.0f);
        }
        // Popped before the selection test, since the return there would otherwise leave the clip
        // rectangle on the stack.
        draw->PopClipRect();

        if (selectedIndex >= objects.size())
            return;
        glm::mat4 world = model * objectMatrix(objects[selectedIndex]);
        // Manipulate edits world in place, so this copy is what later tells a real change from
        // none.
        const glm::mat4 before = world;
        gizmo::SetID(gizmoId);
        gizmo::Enable(true);
        gizmo::SetOrthographic(false);
        gizmo::SetDrawlist();
        gizmo::SetRect(x, y, width, height);
        const gizmo::Operation operation =
            gizmoMode == 0 ? gizmo::TRANSLATE : gizmoMode == 1 ? gizmo::ROTATE : gizmo::SCALE;
        gizmo::Manipulate(glm::value_ptr(view), glm::value_ptr(projection), operation, gizmo::LOCAL,
                          glm::value_ptr(world));
        if (UiReport::enabled())
            reportGizmoGrips(view, projection, before, rect);
        // Nothing is written unless the gizmo is in use and the matrix changed. world is model *
        // object, so multiplying by the inverse of model on the left gives back the object's own
        // matrix.
        if (gizmo::IsUsing() && world != before)
            setSelectedWorldMatrix(glm::inverse(model) * world);
    }
}
