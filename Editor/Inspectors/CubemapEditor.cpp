/*
 * Edits the six faces of a cubemap and draws the result as a rotatable sky in an off-screen image.
 * A drop or a clear on a face row first records an undo step, then sets the face, rebuilds the
 * cubemap and saves it. Undo and redo run the same set, rebuild and save sequence from stored
 * text, so they do not need the inspector that made the step. The preview callback registered by
 * init runs on its own path: it sizes the target, applies the drag to the model matrix, draws the
 * cube and shows the image.
 */
#include "Inspectors/CubemapEditor.h"

#include "Inspectors/PreviewPasses.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gfx/imgui_impl_gfx.h>
#include <imgui.h>

#include "Assets/Cubemap.h"
#include "Assets/Texture.h"
#include "Core/Engine.h"
#include "Core/EngineTables.h"
#include "Core/InputManager.h"
#include "Inspectors/ComponentEditor.h"
#include "Renderer/Camera.h"
#include "Renderer/PassUniforms.h"
#include "Renderer/Primitives.h"
#include "Renderer/RenderTexture.h"
#include "Renderer/Renderer.h"
#include "Widgets/Property.h"
#include "Widgets/Undo.h"
#include "Windows/AssetsWindow.h"

namespace GX
{
    // The position is the face index that init hands to the row's callbacks and to setFace, so a
    // drop on "Top (+Y)" changes face 3. Reordering the labels alone would make rows edit the
    // wrong faces.
    const char* const CubemapEditor::faceLabels[6] = {"Left (-X)",   "Right (+X)", "Bottom (-Y)",
                                                      "Top (+Y)",    "Back (-Z)",  "Front (+Z)"};
    float CubemapEditor::lastPreviewWidth = 0.0f;
    float CubemapEditor::lastPreviewHeight = 0.0f;

    namespace
    {
        // Colour, depth, no alpha, no depth test, no culling.
        constexpr std::uint64_t skyState = GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_Z;

        // Values are written and read under the null key; one stored under another key would not
        // be found. The index must be below the size of stringData, so callers resize or check it
        // first.
        std::string& entry(UndoData& u, std::size_t index) { return u.stringData[index][nullptr]; }

        // Drops, undo and redo all load through here, so a face comes back with the same load
        // settings. An empty folder or path stands for a face without texture and gives null.
        Texture* loadFace(const std::string& location, const std::string& name)
        {
            if (location.empty() || name.empty())
                return nullptr;
            return Texture::load(location, name, true, Texture::CompressionDefault, false, true);
        }

        // Undo (entries 2, 3) and redo (entries 4, 5; none for a clear) of a face step.
        template <std::size_t First>
        void applyFace(UndoData* u)
        {
            if (u->stringData.size() >= 4 && !u->intData.empty())
                if (Cubemap* cubemap = Cubemap::load(entry(*u, 0), entry(*u, 1)))
                {
                    // A clear stores 4 entries, so for its redo (First = 4) the test 4 > 5 fails
                    // and the face is emptied again. A drop stores 6, so 6 > 5 loads entries 4 and
                    // 5. Undo tests against 3 and passes for both.
                    Texture* texture = u->stringData.size() > First + 1 ? loadFace(entry(*u, First), entry(*u, First + 1))
                                                                         : nullptr;
                    cubemap->setFace(u->intData[0][nullptr], texture);
                    cubemap->updateCubemap();
                    cubemap->save();
                }
            // The rows hold their own texture pointers, which the code above does not touch, so
            // the inspector has to be refreshed to show the restored face.
            refreshCurrentInspector();
        }

        // A new step over the face: the cubemap and the face's texture before, by folder and path.
        UndoData* faceStep(const std::string& text, Cubemap& cubemap, int face, std::size_t entries)
        {
            // Must run before setFace, because the old texture is read from the cubemap here. The
            // count of entries must be at least 4, since indices 0 to 3 are written below; a drop
            // asks for 6 and fills the last two itself.
            UndoData* u = Undo::addUndo(text);
            u->undoAction = &applyFace<2>;
            u->redoAction = &applyFace<4>;
            u->stringData.resize(entries);
            entry(*u, 0) = cubemap.getLocation();
            entry(*u, 1) = cubemap.getName();
            const Texture* old = cubemap.faces[face];
            entry(*u, 2) = old ? old->getLocation() : std::string();
            entry(*u, 3) = old ? old->getName() : std::string();
            u->intData.resize(1);
            u->intData[0][nullptr] = face;
            return u;
        }

        bool flipPreviewImage()
        {
            const gfx::Caps* caps = gfx::getCaps();
            return !(caps && caps->originBottomLeft);
        }
    }

    CubemapEditor::CubemapEditor() { setName("CubemapEditor"); }

    CubemapEditor::~CubemapEditor()
    {
        delete previewTarget;
        previewTarget = nullptr;
    }

    void CubemapEditor::init(Cubemap* edited)
    {
        cubemap = edited;
        for (int i = 0; i < 6; ++i)
        {
            // A null cubemap still gives six rows, all without texture; the callbacks below check
            // for it again.
            Texture* texture = cubemap ? cubemap->faces[i] : nullptr;
            auto* row = new PropSampler(this, faceLabels[i], texture);
            row->setSupportedFormats(imageFileExtensions);
            // The face index is captured by value because the callbacks run long after the loop
            // has ended.
            row->setOnDrop([this, i](TreeNode* node, TreeNode* dropped) { onDropTexture(node, dropped, i); });
            row->setOnDelete([this, i](Property* node) { onClearTexture(node, i); });
            // The texture is looked up at click time, so the click follows later drops and clears
            // instead of the texture the row was made with.
            row->setOnClick([this, i](Property*) {
                if (cubemap && cubemap->faces[i] && assetsWindow)
                    assetsWindow->focusOnFile(cubemap->faces[i]->getName());
            });
            addProperty(row);
        }
        model = glm::scale(glm::mat4(1.0f), glm::vec3(100.0f));
        // Starting at the last drawn size spares the first frame a resize. Before any preview was
        // drawn both sizes are 0 and the target starts as a square of previewHeight.
        const float w = lastPreviewWidth > 0.0f ? lastPreviewWidth : previewHeight;
        const float h = lastPreviewHeight > 0.0f ? lastPreviewHeight : previewHeight;
        if (previewTarget)
            previewTarget->reset(std::int32_t(w), std::int32_t(h));
        else
            previewTarget = new RenderTexture(std::int32_t(w), std::int32_t(h), false, gfx::TextureFormat::BGRA8);
        setPreviewFunction([this] { onUpdatePreview(); });
    }

    void CubemapEditor::updateEditor()
    {
        if (previewTarget)
            previewTarget->reset(previewTarget->width, previewTarget->height);
        // The rebuild runs init again with the stored cubemap. The target already exists by then,
        // so init resets it instead of allocating a second one.
        queueRebuild(*this, [](PropertyEditor& editor) {
            auto& self = static_cast<CubemapEditor&>(editor);
            self.init(self.cubemap);
        });
    }

    void CubemapEditor::onDropTexture(TreeNode* row, TreeNode* dropped, int face)
    {
        if (!cubemap || !dropped || face < 0 || face > 5)
            return;
        // When nothing loads, the texture is null: the drop then empties the face, and entries 4
        // and 5 stay empty so that redo does the same.
        Texture* texture = loadFace(Engine::getSingleton()->assetsPath, droppedAssetPath(dropped));
        if (auto* sampler = dynamic_cast<PropSampler*>(row))
            sampler->texture = texture;
        UndoData* u = faceStep("Change cubemap texture", *cubemap, face, 6);
        entry(*u, 4) = texture ? texture->getLocation() : std::string();
        entry(*u, 5) = texture ? texture->getName() : std::string();
        cubemap->setFace(face, texture);
        cubemap->updateCubemap();
        cubemap->save();
    }

    void CubemapEditor::onClearTexture(Property* row, int face)
    {
        if (!cubemap || face < 0 || face > 5)
            return;
        if (auto* sampler = dynamic_cast<PropSampler*>(row))
            sampler->texture = nullptr;
        // Four entries and no redo texture: applyFace reads the missing pair as an empty face.
        faceStep("Clear cubemap texture", *cubemap, face, 4);
        cubemap->setFace(face, nullptr);
        cubemap->updateCubemap();
        cubemap->save();
    }

    void CubemapEditor::onUpdatePreview()
    {
        if (!previewTarget)
            return;
        const float w = ImGui::GetContentRegionAvail().x;
        const float h = previewHeight;
        // The size is remembered even when it is not positive, but the target then keeps its
        // former size, so a collapsed panel never asks for an empty target.
        if (w != lastPreviewWidth || h != lastPreviewHeight)
        {
            if (w > 0.0f && h > 0.0f)
                previewTarget->reset(std::int32_t(w), std::int32_t(h));
            lastPreviewWidth = w;
            lastPreviewHeight = h;
        }

        // A drag has to start over the preview but goes on outside it until the button is
        // released.
        if (isPreviewHovered() && InputManager::getMouseButtonDown(0))
            dragging = true;
        if (InputManager::getMouseButtonUp(0))
            dragging = false;
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        const glm::vec2 position(mouse.x, mouse.y);
        if (dragging)
        {
            // One pixel turns the sky by one degree: a move of 30 pixels to the side gives a 30
            // degree yaw.
            const glm::vec2 delta = position - lastMousePosition;
            yawStep = glm::angleAxis(glm::radians(delta.x), glm::vec3(0.0f, 1.0f, 0.0f));
            secondStep = glm::angleAxis(glm::radians(delta.y), glm::vec3(0.0f, 0.0f, 1.0f));
            // Multiplying from the left turns the cube about the fixed Y and Z axes and not its
            // own turned ones, so a drag keeps its direction on screen however far the cube has
            // turned.
            model = glm::mat4_cast(yawStep * secondStep) * model;
        }
        // Updated without a drag too, so the first frame of a drag measures only the last frame's
        // movement and the sky does not jump.
        lastMousePosition = position;

        const auto tw = std::uint16_t(previewTarget->width);
        const auto th = std::uint16_t(previewTarget->height);
        // The camera looks along +X with Y up, which is why the vertical drag above turns about Z,
        // the axis across the view.
        const glm::mat4 view = glm::lookAtRH(cameraPosition, cameraPosition + glm::vec3(1.0f, 0.0f, 0.0f),
                                             glm::vec3(0.0f, 1.0f, 0.0f));
        const glm::mat4 projection = perspectiveMatrix(60.0f, float(tw) / float(th), 0.01f, 1000.0f);
        // The view taken by a game camera in play mode: the image stays as last drawn.
        if (previewTarget->isValid() && !PreviewPasses::viewsTakenByGameCameras(previewView, 1))
        {
            gfx::setViewClear(previewView, GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL, 0x000000FF, 1.0f, 0);
            gfx::setViewRect(previewView, 0, 0, tw, th);
            gfx::setViewTransform(previewView, &view[0][0], &projection[0][0]);
            gfx::setViewFrameBuffer(previewView, previewTarget->frameBuffer);
            // Makes the view run, and so clear its target, even when the cubemap or the sky
            // program is not valid and no cube is drawn.
            gfx::touch(previewView);
            if (cubemap && gfx::isValid(cubemap->handle) && gfx::isValid(Renderer::programs.skybox))
            {
                PassUniforms::bindTexture(0, "u_albedoMap", cubemap->handle);
                Primitives::drawCube(model, previewView, skyState, Renderer::programs.skybox);
            }
        }

        const bool flip = flipPreviewImage();
        ImGui::Image(ImGui_ImplGfx_TextureId(previewTarget->colorHandle), ImVec2(float(tw), float(th)),
                     ImVec2(0.0f, flip ? 1.0f : 0.0f), ImVec2(1.0f, flip ? 0.0f : 1.0f), ImVec4(1, 1, 1, 1),
                     ImVec4(0, 0, 0, 0));
    }
}
