// The model inspector's preview: the entries drawn with the deferred pipeline
// (geometry into a G-buffer, one fixed light, the combine into the preview
// target) and a forward pass, then shown as an image. The inspector turns the
// model with the left button; the embedded mode orbits a target point with
// the right button. Both pan with the middle button and zoom with the wheel.

#include "Inspectors/Model3DEditor.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gfx/imgui_impl_gfx.h>
#include <imgui.h>

#include "Assets/Material.h"
#include "Assets/Mesh.h"
#include "Assets/Shader.h"
#include "Core/Engine.h"
#include "Core/InputManager.h"
#include "Import/ModelImporter.h"
#include "Inspectors/MaterialEditor.h"
#include "Inspectors/PreviewPasses.h"
#include "Math/AxisAlignedBox.h"
#include "Math/Mathf.h"
#include "Renderer/Camera.h"
#include "Renderer/ForwardPasses.h"
#include "Renderer/PassUniforms.h"
#include "Renderer/Primitives.h"
#include "Renderer/RenderTexture.h"
#include "Renderer/Renderer.h"
#include "Widgets/UiReport.h"
#include "Windows/AssetsImport.h"

namespace GX
{
    namespace
    {
        // Shared by both modes. The far plane is not fixed but 100 times the radius, so it grows
        // with the model.
        constexpr float nearPlane = 0.01f;
        // The clip-plane uniform the passes read, as the material preview sets it.
        const glm::vec4 clipPlane(0.1f, 100.0f, 0.0f, 0.0f);

        // False if a component is infinite or not a number; setPreview uses it to keep such values
        // out of the camera.
        bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

        // The box of the entries' meshes, each moved by its world matrix; null when there is none.
        AxisAlignedBox entriesBox(const std::vector<Model3DEditor::PreviewEntry>& entries)
        {
            AxisAlignedBox box;
            // Starting from null lets the first merge set the box; starting from a point would
            // pull that point into the result. Meshes with unusable bounds are skipped so that one
            // of them does not spoil the framing of the others.
            box.setNull();
            for (const auto& entry : entries)
                if (entry.mesh && entry.mesh->bounds.isFinite())
                {
                    AxisAlignedBox moved = entry.mesh->bounds;
                    moved.transform(entry.world);
                    box.merge(moved);
                }
            return box;
        }

        // The result is the axis-aligned box around the turned box, as the inspector sees the
        // model before scaling.
        AxisAlignedBox turnedBox(const glm::vec3& boxMin, const glm::vec3& boxMax)
        {
            AxisAlignedBox box(boxMin, boxMax);
            box.transform(modelPreviewTurn());
            return box;
        }

        // x to 2x - 1, y to 1 - 2y, z to -0.01 z: the full-screen quad's space.
        glm::mat4 screenQuadProjection()
        {
            // glm matrices are indexed by column, so m[3] is the translation. The corner (0, 0)
            // goes to (-1, 1), the centre (0.5, 0.5) to (0, 0) and (1, 1) to (1, -1).
            glm::mat4 m(0.0f);
            m[0][0] = 2.0f;
            m[1][1] = -2.0f;
            m[2][2] = -0.01f;
            m[3] = glm::vec4(-1.0f, 1.0f, 0.0f, 1.0f);
            return m;
        }

        // The index list drawn of a sub-mesh at the level: LOD list level - 1 when it has indices, else the full list.
        const std::vector<std::uint32_t>& drawnIndices(const SubMesh& subMesh, int level)
        {
            // Level 2 picks lodIndices[1]. A sub-mesh with fewer lists than the chosen level falls
            // back to its full list and so stays visible. The reference points into the sub-mesh
            // and lives as long as it does.
            if (level >= 1 && std::size_t(level - 1) < subMesh.lodIndices.size() &&
                !subMesh.lodIndices[std::size_t(level - 1)].empty())
                return subMesh.lodIndices[std::size_t(level - 1)];
            return subMesh.indices;
        }
    }

    // Used both to measure the model and to build its matrix; the two must agree or the framing no
    // longer fits what is drawn.
    glm::mat4 modelPreviewTurn() { return glm::mat4_cast(eulerToQuaternion(0.0f, 90.0f, 180.0f)); }

    // Measures from the origin, not from the box centre: the largest coordinate of the turned
    // box's upper corner. A corner of (1, 2, 0.5) gives 2. The result is finite and above zero,
    // which the camera and projection code depends on.
    float modelPreviewRadius(const glm::vec3& boxMin, const glm::vec3& boxMax)
    {
        const AxisAlignedBox turned = turnedBox(boxMin, boxMax);
        const glm::vec3& top = turned.getMaximum();
        const float r = std::max({top.x, top.y, top.z});
        if (r > 0.0f && std::isfinite(r))
            return r;
        // A model wholly on the positive side of the axes turns wholly onto the negative side.
        const float half = 0.5f * glm::length(turned.getMaximum() - turned.getMinimum());
        // A turned box from (-3, -4, -12) to the origin has no positive coordinate; its diagonal
        // is 13, so the radius is 6.5. The floor of 0.1 covers a model that is a single point.
        return std::isfinite(half) ? std::max(half, 0.1f) : 0.1f;
    }

    // Finds how far the camera must stand for a sphere of half the given radius around center to
    // fit a 60 degree view aimed at target. Here radius means the full diagonal that setPreview
    // computes.
    float modelPreviewDistance(const glm::vec3& center, float radius, const glm::vec3& target, float width,
                               float height)
    {
        const float aspect = height > 0.0f ? width / height : 1.0f;
        // In a pane taller than wide the horizontal angle is the tighter one, so the half angle
        // shrinks with the aspect. A wide pane is capped at 1, which leaves the vertical 30
        // degrees.
        const float halfAngle = std::atan(std::tan(glm::pi<float>() / 6.0f) * std::min(std::max(aspect, 0.1f), 1.0f));
        // With center on target, radius 2 and a pane of 640 by 480, the half angle is 30 degrees
        // and the distance 1.1 * 1 / 0.5 = 2.2. The factor 1.1 leaves a margin around the model.
        const float fit = 1.1f * (glm::length(center - target) + 0.5f * radius) / std::sin(halfAngle);
        return std::max(fit, 0.1f * radius);
    }

    // Releases the G-buffer and light buffer but not previewTarget, which is handled separately by
    // makeTarget.
    void Model3DEditor::destroyPreviewBuffers()
    {
        PreviewPasses::destroyDeferredTargets(gbufferTextures, gbufferFrameBuffer, lightTexture, lightFrameBuffer);
    }

    void Model3DEditor::createPreviewTargets(float width, float height)
    {
        const auto w = std::int32_t(width);
        const auto h = std::int32_t(height);
        PreviewPasses::makeTarget(previewTarget, w, h);
        // The old buffers go first, because createDeferredTargets writes the new handles into the
        // same members and the old ones would be lost.
        destroyPreviewBuffers();
        // A pane narrower than one pixel truncates to 0, so the deferred buffers get at least one
        // pixel each way.
        const auto tw = std::uint16_t(std::max(w, 1));
        const auto th = std::uint16_t(std::max(h, 1));
        PreviewPasses::createDeferredTargets(tw, th, gbufferTextures, gbufferFrameBuffer, lightTexture, lightFrameBuffer);
    }

    // Prepares the turntable mode: gather the meshes, measure them, place the camera, build the
    // targets, and last of all install the draw function, which needs the rest in place.
    void Model3DEditor::setUpInspectorPreview(const std::string& first, bool firstIsPrefab)
    {
        previewEntries.clear();
        const std::string& assets = Engine::getSingleton()->assetsPath;
        // Entries left over from a fresh reimport are taken as they are, which spares a second
        // import of the same model. A prefab goes through the import in either case.
        if (reimported && !firstIsPrefab)
            previewEntries = std::move(reimportedEntries);
        else
        {
            // An import that throws (a cache that cannot be written, memory) leaves the preview empty.
            std::vector<ModelMeshEntry> entries;
            runImport(assets + first, [&] {
                entries = firstIsPrefab ? getPrefabMeshes(assets, first) : getModelMeshes(assets, first);
            });
            // The draw loop in onUpdatePreview uses entry.mesh without a test, so entries without
            // a mesh are left out here.
            for (const ModelMeshEntry& entry : entries)
                if (entry.mesh)
                    previewEntries.push_back({entry.mesh, entry.materials, entry.transform});
        }
        // Whether used or not, the reimported entries serve one setup; the next call imports
        // again. The clear also gives the vector a defined state after the move.
        reimportedEntries.clear();
        reimported = false;
        if (firstIsPrefab && previewEntries.empty())
        {
            previewFunction = nullptr;
            return;
        }
        AxisAlignedBox box = entriesBox(previewEntries);
        if (!box.isFinite())
            box = AxisAlignedBox(glm::vec3(-1.0f), glm::vec3(1.0f));

        const glm::mat4 turn = modelPreviewTurn();
        const AxisAlignedBox turned = turnedBox(box.getMinimum(), box.getMaximum());
        radius = modelPreviewRadius(box.getMinimum(), box.getMaximum());
        // The camera starts 15 radii out on the negative x axis and looks along positive x, as
        // previewViewMatrix assumes.
        cameraPosition = glm::vec3(-15.0f * radius, 0.0f, 0.0f);
        const float centre = 0.5f * (turned.getMinimum().y + turned.getMaximum().y);
        // Read from right to left: shift, scale by 5, then turn. The turn negates y, so the turned
        // centre is the negative of the model's own. A model from y 0 to 4 has a turned centre of
        // -2, and the shift brings it to -2 to 2, level with the camera.
        previewModel = turn * glm::scale(glm::mat4(1.0f), glm::vec3(5.0f)) *
                       glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, std::isfinite(centre) ? centre : 0.0f, 0.0f));
        rotating = panning = false;

        // The size of the last pane is reused so the first frame need not rebuild the targets;
        // before any pane was drawn, the preview starts as a square.
        createPreviewTargets(lastPreviewSize.x > 0.0f ? lastPreviewSize.x : previewHeight,
                             lastPreviewSize.y > 0.0f ? lastPreviewSize.y : previewHeight);
        setPreviewFunction([this] { onUpdatePreview(); });
    }

    // Supplies the embedded mode with entries and, if asked, frames them. center and newRadius
    // count just when no entry yields a box; otherwise the box decides both.
    void Model3DEditor::setPreview(const std::vector<PreviewEntry>& entries, bool reframe, const glm::vec3& center,
                                   float newRadius, const glm::vec3& target)
    {
        embedded = true;
        previewEntries.clear();
        for (const PreviewEntry& entry : entries)
            if (entry.mesh)
                previewEntries.push_back(entry);
        const AxisAlignedBox box = entriesBox(previewEntries);
        // Framing reads the target's width and height, so a target has to exist by then.
        // onUpdatePreview later fits it to the real pane.
        if (!previewTarget)
            createPreviewTargets(640.0f, 480.0f);
        // Without reframing the meshes change under an unchanged camera, so an edit does not throw
        // away the user's view.
        if (!reframe)
            return;
        previewModel = glm::mat4(1.0f);
        glm::vec3 framed = center;
        radius = std::max(newRadius, 0.1f);
        if (!box.isNull())
        {
            const glm::vec3 boxCentre = box.getCenter();
            framed = box.isFinite() && finite(boxCentre) ? boxCentre : glm::vec3(0.0f);
            // Very large bounds can overflow the diagonal to infinity; the radius then falls to
            // 0.1. Zoom limits, pan and far plane are multiples of it, so it must be finite and
            // positive.
            const float diagonal = box.isFinite() ? glm::length(box.getMaximum() - box.getMinimum()) : 0.0f;
            radius = std::isfinite(diagonal) ? std::max(diagonal, 0.1f) : 0.1f;
        }
        orbitTarget = target;
        yaw = pitch = 0.0f;
        pan = glm::vec2(0.0f);
        distance = modelPreviewDistance(framed, radius, target, float(previewTarget->width), float(previewTarget->height));
        rotating = panning = false;
    }

    // Both branches read just the camera state, so onUpdatePreview must apply this frame's drag
    // and wheel before taking the matrix it draws with.
    glm::mat4 Model3DEditor::previewViewMatrix() const
    {
        // Up is negative y because the turn in previewModel has put the model upside down; the two
        // cancel out and the image is upright.
        if (!embedded)
            return glm::lookAtRH(cameraPosition, cameraPosition + glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, -1.0f, 0.0f));
        // The unit vector from the target to the camera. Yaw and pitch of 0 give (-1, 0, 0), so
        // the orbit starts on the negative x side.
        const glm::vec3 d(-std::cos(yaw) * std::cos(pitch), std::sin(pitch), std::sin(yaw) * std::cos(pitch));
        const glm::vec3 forward = -d;
        // The cross product vanishes when looking straight up or down, and normalizing it would
        // give not-a-number. pitchLimit has to stay below a quarter turn for this reason.
        const glm::vec3 right = glm::normalize(glm::cross(forward, glm::vec3(0.0f, 1.0f, 0.0f)));
        const glm::vec3 up = glm::cross(right, forward);
        const glm::vec3 offset = pan.x * right + pan.y * up;
        // The pan offset moves the eye and the point looked at alike, so the view slides without
        // turning.
        return glm::lookAtRH(orbitTarget + distance * d + offset, orbitTarget + offset, glm::vec3(0.0f, 1.0f, 0.0f));
    }

    // The first sub-mesh of the first entry speaks for the whole preview. Others may have fewer
    // lists; drawnIndices covers them with the full list.
    int Model3DEditor::lodListCount() const
    {
        if (previewEntries.empty() || !previewEntries.front().mesh || previewEntries.front().mesh->subMeshes.empty())
            return 0;
        const SubMesh* first = previewEntries.front().mesh->subMeshes.front();
        return first ? int(first->lodIndices.size()) : 0;
    }

    // Sums the lengths of index lists, so a vertex shared by triangles counts once per use: a quad
    // of two triangles adds 6. A mesh placed by two entries is counted twice.
    std::size_t Model3DEditor::drawnIndexCount() const
    {
        std::size_t count = 0;
        const int level = lodListCount() > 0 ? lodLevel : 0;
        for (const PreviewEntry& entry : previewEntries)
            if (entry.mesh)
                for (const SubMesh* subMesh : entry.mesh->subMeshes)
                    if (subMesh)
                        count += drawnIndices(*subMesh, level).size();
        return count;
    }

    void Model3DEditor::onUpdatePreview()
    {
        if (!previewTarget)
            return;

        // 1. Size.
        const float width = ImGui::GetContentRegionAvail().x;
        const float height = embedded ? embeddedHeight : previewHeight;
        // Targets hold whole pixels, so the embedded mode compares truncated sizes: a pane 300.5
        // wide matches a target of 300 and is not rebuilt each frame. The inspector compares
        // against the size it last saw.
        const bool remake = embedded ? (int(width) != previewTarget->width || int(height) != previewTarget->height)
                                     : (width != lastPreviewSize.x || height != lastPreviewSize.y);
        if (remake)
        {
            // A collapsed pane keeps the old targets, so previewTarget remains usable for the rest
            // of the frame.
            if (width > 0.0f && height > 0.0f)
                createPreviewTargets(width, height);
            lastPreviewSize = glm::vec2(width, height);
        }

        // 2 and 3. Input: drags start over the pane, end with any release.
        const int rotateButton = embedded ? InputManager::Right : InputManager::Left;
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        const glm::vec2 mousePos(mouse.x, mouse.y);
        const bool hovered = embedded ? ImGui::IsWindowHovered() : isPreviewHovered();
        // The slider lies on top of the image, and dragging it must not turn the model. The flag
        // was set while drawing the previous frame, as the slider comes after the input.
        if (hovered && !lodSliderHovered)
        {
            if (InputManager::getMouseButtonDown(rotateButton))
            {
                rotating = true;
                // Makes the movement zero in the frame where the drag starts, so the view does not
                // jump.
                lastMousePos = mousePos;
            }
            if (InputManager::getMouseButtonDown(InputManager::Middle))
            {
                panning = true;
                lastMousePos = mousePos;
            }
            const int wheel = InputManager::mouseWheel.y;
            // Zoom is by ratio: one notch up multiplies the distance by about 0.86, and one notch
            // down undoes it exactly unless a limit cuts in. With the wheel at rest the factor is
            // 1 and the line just applies the limits.
            if (embedded)
                distance = std::min(maxZoom * radius, std::max(minZoom * radius, distance * std::exp(-0.15f * float(wheel))));
            else if (wheel != 0)
                cameraPosition.x += wheel > 0 ? 0.5f * radius : -0.5f * radius;
        }
        // Releases are checked outside the hover test, so a drag that ends beyond the pane still
        // ends.
        if (InputManager::getMouseButtonUp(rotateButton))
            rotating = false;
        if (InputManager::getMouseButtonUp(InputManager::Middle))
            panning = false;

        // 4. Camera.
        const float dx = mousePos.x - lastMousePos.x;
        const float dy = mousePos.y - lastMousePos.y;
        const auto tw = std::uint16_t(std::max(previewTarget->width, 1));
        const auto th = std::uint16_t(std::max(previewTarget->height, 1));
        if (embedded)
        {
            if (rotating)
            {
                // At 0.006 radians per pixel, a drag of 100 pixels turns the view by 0.6, about 34
                // degrees.
                yaw -= 0.006f * dx;
                pitch = std::clamp(pitch + 0.006f * dy, -pitchLimit, pitchLimit);
            }
            if (panning)
            {
                // World units per pixel at the target's distance: the height seen there divided by
                // the pane's height. At distance 10 and 480 pixels that is about 0.024, so the
                // target follows the cursor at any zoom.
                const float s = std::tan(glm::pi<float>() / 6.0f) * 2.0f * distance / std::max(float(th), 1.0f);
                pan.x -= s * dx;
                pan.y += s * dy;
            }
            // The last column of the inverse view is the camera's place in the world. The shaders
            // receive it as u_camPos, so it is taken after this frame's drag.
            const glm::mat4 inverseView = glm::inverse(previewViewMatrix());
            cameraPosition = glm::vec3(inverseView[3]);
            previewModel = glm::mat4(1.0f);
        }
        else
        {
            if (rotating)
            {
                dragRotationY = glm::angleAxis(glm::radians(-dx), glm::vec3(0.0f, 1.0f, 0.0f));
                dragRotationZ = glm::angleAxis(glm::radians(-dy), glm::vec3(0.0f, 0.0f, 1.0f));
                // The new turn is multiplied on the left, so it acts about the world's y and z
                // axes, which line up with the screen, however far the model has already been
                // turned. One pixel is one degree.
                previewModel = glm::mat4_cast(dragRotationY * dragRotationZ) * previewModel;
            }
            if (panning)
            {
                // The view direction is fixed along x, so moving the eye in y and z slides the
                // picture. With radius 2, ten pixels move it by 0.4.
                cameraPosition.y -= 0.02f * radius * dy;
                cameraPosition.z += 0.02f * radius * dx;
            }
        }
        lastMousePos = mousePos;
        const glm::mat4 view = previewViewMatrix();

        // 5 to 9. The four views.
        const glm::mat4 projection = perspectiveMatrix(60.0f, float(tw) / float(th), nearPlane, 100.0f * radius);
        // Each mode has its own first id and takes four in a row: geometry, light, combine and
        // forward. The 4 in the check below must match that number.
        const gfx::ViewId first = embedded ? embeddedViews : inspectorViews;
        // Views taken by a game camera in play mode: the image stays as last drawn.
        if (!PreviewPasses::viewsTakenByGameCameras(first, 4))
        {
            const gfx::ViewId geometryView = first;
            const gfx::ViewId lightView = first + 1;
            const gfx::ViewId combineView = first + 2;
            const gfx::ViewId forwardView = first + 3;
            const glm::mat4 quad = screenQuadProjection();
            PreviewPasses::prepareView(geometryView, gbufferFrameBuffer, tw, th, &view, projection);
            PreviewPasses::prepareView(lightView, lightFrameBuffer, tw, th, nullptr, quad);
            PreviewPasses::prepareView(combineView, previewTarget->frameBuffer, tw, th, nullptr, quad);
            // Shares the frame buffer of the combine pass and comes after it, since the combine's
            // full-screen quad would otherwise cover the forward-drawn meshes.
            PreviewPasses::prepareView(forwardView, previewTarget->frameBuffer, tw, th, &view, projection, false);

            const glm::vec4 screen(float(tw), float(th), 1.0f + 1.0f / float(tw), 1.0f + 1.0f / float(th));
            const glm::vec3 eye = cameraPosition;
            for (const PreviewEntry& entry : previewEntries)
            {
                const glm::mat4 model = previewModel * entry.world;
                // Holds the uniforms that each draw needs, and captures by value so that it does
                // not depend on variables of this loop.
                const auto perDraw = [model, eye, screen] {
                    ForwardPasses::setPreviewUniforms();
                    // The inverse transpose keeps normals perpendicular to their surfaces when an
                    // entry's matrix scales unevenly.
                    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
                    gfx::setUniform(Renderer::getUniform("u_normalMatrix"), &normalMatrix[0][0]);
                    PassUniforms::setVec4("u_skinned", glm::vec4(0.0f));
                    PassUniforms::setMat4("u_invModel", glm::inverse(model));
                    PassUniforms::setVec4("u_hasLightMap", glm::vec4(0.0f));
                    MaterialEditor::setPreviewLightUniforms();
                    PassUniforms::setVec4("u_camPos", glm::vec4(eye, 0.0f));
                    PassUniforms::setVec4("u_clearColor", glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
                    PassUniforms::setVec4("u_clipPlane", clipPlane);
                    PassUniforms::setVec4("u_screenParams", screen);
                };
                // Each mesh is offered to both paths with the same uniforms. The slider's level is
                // shifted by one as in drawnIndices: 0 is passed as -1 for the full list, 2 as
                // list 1.
                Primitives::drawMeshWithMaterials(model, entry.mesh->subMeshes, entry.materials, geometryView,
                                                  RenderPath::Deferred, perDraw, lodLevel - 1);
                Primitives::drawMeshWithMaterials(model, entry.mesh->subMeshes, entry.materials, forwardView,
                                                  RenderPath::Forward, perDraw, lodLevel - 1);
            }

            using PassUniforms::bindTexture;
            using PassUniforms::setVec4;
            // The uniforms set inside perDraw belong to the mesh draws, so the light pass sets its
            // own before it is submitted.
            ForwardPasses::setPreviewUniforms();
            PreviewPasses::bindLightPassInputs(gbufferTextures);
            // Lets the light pass get from a pixel and its depth back to a world position; it must
            // come from the same view and projection as the geometry pass.
            PassUniforms::setMat4("u_invVP", glm::inverse(projection * view));
            MaterialEditor::setPreviewLightUniforms();
            setVec4("u_lightIntensity", glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
            setVec4("u_camPos", glm::vec4(eye, 0.0f));
            setVec4("u_clearColor", glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
            setVec4("u_clipPlane", clipPlane);
            // The preview's light casts no shadow: the variant without shadow maps.
            const gfx::ProgramHandle lightProgram = Renderer::deferredLightProgram(0);
            if (Primitives::setFullscreenQuad() && gfx::isValid(lightProgram))
            {
                gfx::setState(GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A);
                gfx::submit(lightView, lightProgram, 0, GFX_DISCARD_ALL);
            }

            ForwardPasses::setPreviewUniforms();
            setVec4("u_ambientColor", glm::vec4(0.6f, 0.6f, 0.6f, 1.0f));
            // Slot numbers differ from G-buffer indices. The buffer holds albedo at 0, normals at
            // 1, u_mraMap at 2, the light map at 3 and depth at 4, so a change of layout has to be
            // carried into these lines.
            bindTexture(0, "u_albedoMap", gbufferTextures[0]);
            bindTexture(1, "u_depthMap", gbufferTextures[4]);
            bindTexture(2, "u_lightBuffer", lightTexture);
            bindTexture(3, "u_lightMap", gbufferTextures[3]);
            bindTexture(4, "u_normalMap", gbufferTextures[1]);
            bindTexture(5, "u_mraMap", gbufferTextures[2]);
            if (Primitives::setFullscreenQuad() && gfx::isValid(Renderer::programs.combine))
            {
                // Unlike the light pass this one also writes depth, which gives the forward pass
                // in the same frame buffer something to test against.
                gfx::setState(GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_WRITE_Z);
                gfx::submit(combineView, Renderer::programs.combine, 0, GFX_DISCARD_ALL);
            }
        }

        // 10. The image.
        const ImVec2 imageCursor = ImGui::GetCursorPos();
        const ImVec2 imageScreen = ImGui::GetCursorScreenPos();
        // With f at 1 the texture runs from (0, 1) to (1, 0) and appears flipped vertically; with
        // f at 0 it runs from (0, 0) to (1, 1).
        const float f = PreviewPasses::flipImage() ? 0.0f : 1.0f;
        ImGui::Image(ImGui_ImplGfx_TextureId(previewTarget->colorHandle), ImVec2(float(tw), float(th)), ImVec2(0.0f, f),
                     ImVec2(1.0f, 1.0f - f), ImVec4(1, 1, 1, 1), ImVec4(0, 0, 0, 0));

        UiReport::markItem(embedded ? "Model preview" : "Inspector/Model preview");

        // 11. Embedded: the overlay, nothing else.
        if (embedded)
        {
            // The callback gets the very matrices and rectangle used for this image, so what it
            // draws lines up with the model.
            if (overlayCallback)
                overlayCallback(view, projection, previewModel, imageScreen.x, imageScreen.y, float(tw), float(th));
            return;
        }

        // 12. The level of detail and the count over the image.
        ImGui::SetCursorPos(ImVec2(imageCursor.x + 5.0f, imageCursor.y + 5.0f));
        const int lists = lodListCount();
        if (lists > 0)
        {
            ImGui::TextUnformatted("LOD Level: ");
            ImGui::SameLine();
            // The top value is the number of lists, not one less, because 0 stands for the full
            // mesh.
            ImGui::SliderInt("##lod_level", &lodLevel, 0, lists, "%d");
            // Read by the input step of the next frame. Without a slider the flag is cleared, as a
            // stale true would block turning and zooming.
            lodSliderHovered = ImGui::IsItemHovered();
            ImGui::SetCursorPosX(imageCursor.x + 5.0f);
        }
        else
            lodSliderHovered = false;
        ImGui::TextUnformatted(("Vertex count: " + std::to_string(drawnIndexCount())).c_str());
    }
}
