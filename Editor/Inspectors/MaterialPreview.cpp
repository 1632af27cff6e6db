// The material inspector's sphere preview: the material drawn on the built-in
// sphere into an off-screen target (through a G-buffer of its own and one
// fixed light for deferred shaders), shown under the rows and turned by a
// left-button drag.

#include "Inspectors/MaterialEditor.h"
#include "Inspectors/PreviewPasses.h"

#include <cmath>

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
#include "Renderer/Camera.h"
#include "Renderer/ForwardPasses.h"
#include "Renderer/PassUniforms.h"
#include "Renderer/Primitives.h"
#include "Renderer/RenderTexture.h"
#include "Renderer/Renderer.h"

namespace GX
{
    namespace
    {
        // Both clip distances go into the projection matrix and into u_clipPlane, for the sphere
        // draw and for the light pass alike. Change them here so that the shaders keep getting the
        // range the depth was written with.
        constexpr float nearClip = 0.1f;
        constexpr float farClip = 100.0f;

        using PreviewPasses::prepareView;
        // Decides whether onUpdatePreview swaps the V coordinates of the displayed image.
        bool flipPreviewImage() { return PreviewPasses::flipImage(); }
    }

    // An editor initialised without a preview gets here with a null target, which delete accepts.
    // previewMesh is not deleted because it comes from the built-in model's entries and is merely
    // borrowed.
    MaterialEditor::~MaterialEditor()
    {
        delete previewTarget;
        previewTarget = nullptr;
        destroyDeferredTargets();
    }

    // A missing material or shader counts as not deferred, so callers need no null checks of their
    // own.
    bool MaterialEditor::previewIsDeferred() const
    {
        return material && material->getShader() && material->getShader()->renderMode == RenderPath::Deferred;
    }

    // Also runs when no G-buffer was ever made: from the destructor, and ahead of the first
    // creation in createPreviewTargets. The helper therefore has to accept handles that were never
    // created.
    void MaterialEditor::destroyDeferredTargets()
    {
        PreviewPasses::destroyDeferredTargets(gbufferTextures, gbufferFrameBuffer, lightTexture, lightFrameBuffer);
    }

    void MaterialEditor::setUpPreview()
    {
        // The scale is the right-hand factor and applies first, then the turn, which takes +Z to
        // +Y. A mesh point (0, 0, 0.01) becomes (0, 0, 0.4) and ends at (0, 0.4, 0).
        const glm::quat turn = glm::angleAxis(glm::radians(-90.0f), glm::vec3(1.0f, 0.0f, 0.0f));
        previewModel = glm::mat4_cast(turn) * glm::scale(glm::mat4(1.0f), glm::vec3(40.0f));
        previewMesh = nullptr;
        const std::string builtin = Engine::getSingleton()->builtinResourcesPath;
        // With an empty path, or no entry that holds a mesh, previewMesh stays null and
        // onUpdatePreview draws no sphere.
        if (!builtin.empty())
            for (const ModelMeshEntry& entry : getModelMeshes(builtin, "Primitives/Sphere.fbx"))
                if (entry.mesh)
                {
                    previewMesh = entry.mesh;
                    break;
                }
        // The target has to exist before the first frame, since onUpdatePreview returns at once
        // without one. That frame then sizes it again, because the remembered width and height
        // still start at zero.
        createPreviewTargets(previewHeight, previewHeight);
        setPreviewFunction([this] { onUpdatePreview(); });
    }

    void MaterialEditor::createPreviewTargets(float width, float height)
    {
        // The cast drops the fraction: a panel width of 250.7 gives a 250 pixel target.
        const auto w = std::int32_t(width);
        const auto h = std::int32_t(height);
        PreviewPasses::makeTarget(previewTarget, w, h);
        if (!previewIsDeferred())
            return;
        // The old G-buffer and light buffer are released before their handles are overwritten;
        // otherwise every resize would leak a set.
        destroyDeferredTargets();
        // Keeps the deferred textures at one pixel or more: a width of 0.5 truncates to 0 and
        // becomes 1.
        const auto tw = std::uint16_t(std::max(w, 1));
        const auto th = std::uint16_t(std::max(h, 1));
        PreviewPasses::createDeferredTargets(tw, th, gbufferTextures, gbufferFrameBuffer, lightTexture, lightFrameBuffer);
    }

    // Shared by the sphere's draw and the deferred light pass, so a forward and a deferred
    // material are lit by the same values.
    void MaterialEditor::setPreviewLightUniforms()
    {
        using PassUniforms::setVec4;
        setVec4("u_lightPosition", glm::vec4(-1.0f, -1.0f, 0.0f, 0.0f));
        setVec4("u_lightDirection", glm::vec4(1.0f, 1.0f, 0.0f, 0.0f));
        setVec4("u_lightType", glm::vec4(2.0f, 0.0f, 0.0f, 0.0f));
        setVec4("u_lightRenderMode", glm::vec4(0.0f));
        setVec4("u_lightRadius", glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
        setVec4("u_lightColor", glm::vec4(1.0f));
        setVec4("u_lightIntensity", glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
        setVec4("u_lightCastShadows", glm::vec4(0.0f));
        // The general program still runs its shadow taps on a rasterizer that executes
        // both sides of a branch: finite shadow state, so no tap reads at NaN coordinates.
        static const glm::mat4 shadowMatrices[4] = {glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f)};
        // The pointer is to the first float of four matrices lying one after another; the count is
        // in matrices, not floats.
        gfx::setUniform(Renderer::uniform(BuiltinUniform::ShadowMatrix), &shadowMatrices[0][0][0], 4);
        setVec4("u_shadowSamplingParams", glm::vec4(1.0f, 1.0f, 1.0f, 1.0f));
        setVec4("u_shadowMapTexelSize", glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
        setVec4("u_shadowCascadeSplits", glm::vec4(1.0f));
        setVec4("u_lightShadowBias", glm::vec4(0.0f));
    }

    void MaterialEditor::setPreviewDrawUniforms()
    {
        // The fallback of 1 keeps the divisions for u_screenParams finite when there is no target.
        const float tw = previewTarget ? float(previewTarget->width) : 1.0f;
        const float th = previewTarget ? float(previewTarget->height) : 1.0f;
        // The plain upper 3x3 is enough because previewModel holds just rotations and one uniform
        // scale: normals keep their direction but come out 40 times longer. A non-uniform scale
        // would need the inverse transpose.
        const glm::mat3 normalMatrix(previewModel);
        PassUniforms::set(BuiltinUniform::NormalMatrix, normalMatrix);
        PassUniforms::setVec4("u_skinned", glm::vec4(0.0f));
        PassUniforms::setMat4("u_invModel", glm::inverse(previewModel));
        PassUniforms::setVec4("u_hasLightMap", glm::vec4(0.0f));
        setPreviewLightUniforms();
        PassUniforms::setVec4("u_camPos", glm::vec4(cameraPosition, 0.0f));
        PassUniforms::setVec4("u_clearColor", glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
        PassUniforms::setVec4("u_clipPlane", glm::vec4(nearClip, farClip, 0.0f, 0.0f));
        // For a 200 by 100 target this is (200, 100, 1.005, 1.01).
        PassUniforms::setVec4("u_screenParams", glm::vec4(tw, th, 1.0f + 1.0f / tw, 1.0f + 1.0f / th));
    }

    void MaterialEditor::onUpdatePreview()
    {
        if (!material || !previewTarget)
            return;

        // Sizing: a square of the preview height in a wider panel, else of the panel's width.
        const float w = ImGui::GetWindowContentRegionMax().x;
        const float h = previewHeight;
        // With a preview height of 200, a 300 wide panel gets a 200 by 200 target and a 150 wide
        // one gets 150 by 150. While the panel stays wider than the height, changing its width
        // remakes nothing.
        if (w > h)
        {
            // Also when the panel was narrow last frame: its target was the narrow width's.
            if ((lastPreviewHeight != h || lastAvailableWidth <= h) && h > 0.0f)
                createPreviewTargets(h, h);
        }
        else if (lastAvailableWidth != w && w > 0.0f)
            createPreviewTargets(w, w);
        // Stored after the comparisons above, which need the previous frame's values.
        lastAvailableWidth = w;
        lastPreviewHeight = h;
        // A shader that turned deferred since the targets were made gets its G-buffer now.
        if (previewIsDeferred() && !gfx::isValid(gbufferFrameBuffer))
            createPreviewTargets(float(previewTarget->width), float(previewTarget->height));

        // The drag: it starts with a press over the preview and ends with any release.
        if (isPreviewHovered() && InputManager::getMouseButtonDown(0))
            rotating = true;
        if (InputManager::getMouseButtonUp(0))
            rotating = false;
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        const glm::vec2 position(mouse.x, mouse.y);
        // A press that began elsewhere leaves rotating false, so dragging across the preview from
        // another widget does not turn the sphere.
        if (rotating && ImGui::IsMouseDown(ImGuiMouseButton_Left))
        {
            const glm::vec2 delta = position - lastMousePosition;
            // One pixel is one degree: a move of (10, -5) turns by -10 degrees about Y and 5
            // degrees about Z. Both quaternions hold this frame's turn alone; the accumulated
            // orientation lives in previewModel.
            dragRotationY = glm::angleAxis(glm::radians(-delta.x), glm::vec3(0.0f, 1.0f, 0.0f));
            dragRotationZ = glm::angleAxis(glm::radians(-delta.y), glm::vec3(0.0f, 0.0f, 1.0f));
            // Multiplying from the left turns about the world axes, which stay fixed relative to
            // the camera. From the right, the drag would follow the sphere's own, already turned
            // axes.
            previewModel = glm::mat4_cast(dragRotationY * dragRotationZ) * previewModel;
        }
        // Updated on frames without a drag too, so the first frame of a drag sees one frame's
        // movement and the sphere does not jump.
        lastMousePosition = position;

        // Read after the sizing above, which may have changed the target.
        const auto tw = std::uint16_t(previewTarget->width);
        const auto th = std::uint16_t(previewTarget->height);
        // The drag moves the model, not the camera. The up vector lies along Y, so a
        // cameraPosition on the Y axis would leave lookAt without a valid basis.
        const glm::mat4 view = glm::lookAtRH(cameraPosition, glm::vec3(0.0f), glm::vec3(0.0f, -1.0f, 0.0f));
        const glm::mat4 projection = perspectiveMatrix(60.0f, float(tw) / float(th), nearClip, farClip);
        // If the G-buffer could not be made, a deferred material is drawn straight into the
        // preview target.
        const bool deferred = previewIsDeferred() && gfx::isValid(gbufferFrameBuffer);

        // Views taken by a game camera in play mode: the image stays as last drawn.
        const bool viewsFree = !PreviewPasses::viewsTakenByGameCameras(previewSphereView, 3);
        // The check covers three consecutive views, 307 to 309, so the preview's view ids have to
        // stay adjacent and start with the sphere's.
        if (previewMesh && previewTarget->isValid() && viewsFree)
        {
            prepareView(previewSphereView, deferred ? gbufferFrameBuffer : previewTarget->frameBuffer, tw, th, &view,
                        projection);
            Primitives::drawMesh(previewModel, previewMesh->subMeshes, material, previewSphereView,
                                 [this] { setPreviewDrawUniforms(); });
            if (deferred)
            {
                using PassUniforms::bindTexture;
                using PassUniforms::setVec4;
                const glm::mat4 quad = orthographicMatrix(0.0f, 1.0f, 1.0f, 0.0f, -100.0f, 100.0f);
                // The light pass reads the G-buffer and the combine pass reads the light buffer,
                // so the views must run in the order sphere, light, combine.
                prepareView(previewLightView, lightFrameBuffer, tw, th, nullptr, quad);
                prepareView(previewCombineView, previewTarget->frameBuffer, tw, th, nullptr, quad);

                ForwardPasses::setCameraUniforms(nullptr);
                PreviewPasses::bindLightPassInputs(gbufferTextures);
                // Takes clip space back to world space, so it must use the very view and
                // projection the sphere was drawn with.
                PassUniforms::setMat4("u_invVP", glm::inverse(projection * view));
                setPreviewLightUniforms();
                setVec4("u_lightIntensity", glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
                setVec4("u_camPos", glm::vec4(cameraPosition, 0.0f));
                setVec4("u_clearColor", glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
                setVec4("u_clipPlane", glm::vec4(nearClip, farClip, 0.0f, 0.0f));
                // The preview's light casts no shadow: the variant without shadow maps.
                const gfx::ProgramHandle lightProgram = Renderer::deferredLightProgram(0);
                if (Primitives::setFullscreenQuad() && gfx::isValid(lightProgram))
                {
                    gfx::setState(Renderer::stateAdditive);
                    gfx::submit(previewLightView, lightProgram, 0, GFX_DISCARD_ALL);
                }

                ForwardPasses::setCameraUniforms(nullptr);
                setVec4("u_ambientColor", glm::vec4(0.25f, 0.25f, 0.25f, 1.0f));
                // Texture stages do not follow the G-buffer's order: stage 1 takes entry 4, the
                // depth, and stage 3 takes entry 3, the light map. Entries 1 and 2 are not bound
                // for this pass.
                bindTexture(0, "u_albedoMap", gbufferTextures[0]);
                bindTexture(1, "u_depthMap", gbufferTextures[4]);
                bindTexture(2, "u_lightBuffer", lightTexture);
                bindTexture(3, "u_lightMap", gbufferTextures[3]);
                if (Primitives::setFullscreenQuad() && gfx::isValid(Renderer::programs.combine))
                {
                    // No blend flag is set, so the combined colour replaces what the target holds,
                    // unlike the additive light pass.
                    gfx::setState(GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_WRITE_Z);
                    gfx::submit(previewCombineView, Renderer::programs.combine, 0, GFX_DISCARD_ALL);
                }
            }
        }
        else if (previewTarget->isValid())
            prepareView(previewSphereView, previewTarget->frameBuffer, tw, th, &view, projection);

        // The image: the target's width across the region, at most the preview height high, about centred.
        ImVec2 size(w, float(th) / float(tw) * w);
        // A 200 square target in a 300 wide region starts as 300 by 300, exceeds the height of 200
        // and shrinks to 195 by 195.
        if (size.y > h)
            size = ImVec2(float(tw) / float(th) * (h - 5.0f), h - 5.0f);
        // Offsets use the target's size, not the drawn size: in the same case the image starts at
        // x = 50.
        if (w > float(tw))
            ImGui::SetCursorPosX((w - float(tw)) * 0.5f);
        // Applies to narrow panels: a 150 square target under a height of 200 is moved down to y =
        // 25.
        if (h > float(th))
            ImGui::SetCursorPosY((h - float(th)) * 0.5f);
        const bool flip = flipPreviewImage();
        ImGui::Image(ImGui_ImplGfx_TextureId(previewTarget->colorHandle), size, ImVec2(0.0f, flip ? 1.0f : 0.0f),
                     ImVec2(1.0f, flip ? 0.0f : 1.0f), ImVec4(1, 1, 1, 1), ImVec4(0, 0, 0, 0));
    }
}
