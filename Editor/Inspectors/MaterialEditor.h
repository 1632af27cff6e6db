#pragma once

// The inspector of one material asset: a "Shader" combo, then one row per
// parameter that the compiled variant of the material's defines uses. Every
// change is one undo step (recorded by the material's location and name, so
// it outlives the inspector) and, by default, saves the material's file.
//
// Two ways to use it:
//
//   // The Inspector panel's own inspector, with the sphere preview under the rows:
//   auto editor = std::make_unique<MaterialEditor>();
//   editor->init(material, true);
//   inspectorWindow->show(std::move(editor));
//
//   // Embedded in another inspector's rows, without a preview; the host row owns it:
//   auto* nested = new MaterialEditor();
//   nested->showShaderRow = false;   // optional: no "Shader" row
//   nested->saveOnChange = false;    // optional: changes, undo and redo write no file
//   nested->init(material, false);
//   addProperty(new PropEditorHost(this, IO::getFileName(material->getName()), nested));
//
// Set the two switches after construction and before init; they are not changed afterwards.
// Undo and redo refresh the Inspector panel's current inspector (the embedding one).

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gfx/gfx.h>

#include "Assets/MaterialUniform.h"
#include "Widgets/PropertyEditor.h"

namespace GX
{
    class Material;
    class Mesh;
    class Property;
    class RenderTexture;
    class Shader;
    class TreeNode;

    class MaterialEditor : public PropertyEditor
    {
    public:
        // Renderer views of the preview: the sphere, the deferred light pass, the deferred combine pass.
        static constexpr gfx::ViewId previewSphereView = 307;
        static constexpr gfx::ViewId previewLightView = 308;
        static constexpr gfx::ViewId previewCombineView = 309;

        // Name "MaterialEditor", both switches on, no material and no preview.
        MaterialEditor();
        // Deletes the preview target and the preview's G-buffer and light buffer.
        ~MaterialEditor() override;

        // Remakes the preview targets at their size (a shader change may need a G-buffer), then queues the
        // deferred rebuild of the rows (init(material, false): the preview stays as it is).
        void updateEditor() override;
        // Stores the material and builds the rows; withPreview also sets up the sphere preview.
        virtual void init(Material* edited, bool withPreview);

        Material* material = nullptr;
        RenderTexture* previewTarget = nullptr;
        Mesh* previewMesh = nullptr;
        // init builds the "Shader" row only when set.
        bool showShaderRow = true;
        // Every change, undo and redo writes the material's file when set.
        bool saveOnChange = true;

        // ---- Preview state
        float lastAvailableWidth = 0.0f;
        float lastPreviewHeight = 0.0f;
        bool rotating = false;
        glm::vec2 lastMousePosition = glm::vec2(0.0f);
        glm::vec3 cameraPosition = glm::vec3(-1.0f, 0.0f, 0.0f);
        glm::quat dragRotationY = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        glm::quat dragRotationZ = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        glm::mat4 previewModel = glm::mat4(1.0f);
        gfx::FrameBufferHandle gbufferFrameBuffer;
        gfx::FrameBufferHandle lightFrameBuffer;
        // Albedo, normal, metallic-roughness-occlusion, light map, depth.
        gfx::TextureHandle gbufferTextures[5];
        gfx::TextureHandle lightTexture;

        // Creates or resizes the preview target and, for a deferred shader, remakes the G-buffer and light buffer.
        void createPreviewTargets(float width, float height);
        // The preview's frame: sizing, the drag, the sphere (and deferred passes) and the image.
        void onUpdatePreview();
        // Per-draw values of the sphere, after the material's own.
        void setPreviewDrawUniforms();
        // The fixed preview light on the renderer's light uniforms.
        static void setPreviewLightUniforms();
        // Whether the material's shader draws in the deferred path.
        bool previewIsDeferred() const;

        // Saves the material when `save` is set; a failed write is logged with the path (the change stays).
        static void saveMaterial(Material* material, bool save);

    private:
        void setUpPreview();
        void addShaderRow();
        void addParameterRows();

        void onChangeShader(Property* row, std::string shaderName);
        void onChangeInt(Property* row, std::string uniformName, int value, bool isDefine);
        void onChangeFloat(Property* row, std::string uniformName, float value, bool isDefine);
        void onChangeBool(Property* row, std::string uniformName, bool value, bool isDefine);
        void onChangeVec2(Property* row, std::string uniformName, glm::vec2 value, bool isDefine);
        void onChangeVec3(Property* row, std::string uniformName, glm::vec3 value, bool isDefine);
        void onChangeVec4(Property* row, std::string uniformName, glm::vec4 value, bool isDefine);
        void onChangeColor(Property* row, std::string uniformName, Color value, bool isDefine);
        void onChangeSampler2D(TreeNode* row, TreeNode* dropped, std::string uniformName, int stage, bool isDefine);
        void onClearSampler2D(Property* row, std::string uniformName, int stage, bool isDefine);
        void onChangeSamplerCube(TreeNode* row, TreeNode* dropped, std::string uniformName, int stage, bool isDefine);
        void onClearSamplerCube(Property* row, std::string uniformName, int stage, bool isDefine);

        void destroyDeferredTargets();
        bool previewWasDeferred = false;
    };

    // The shaders of the asset browser's list that are still loaded (empty without a browser), in list order.
    std::vector<Shader*> materialShaderList();
}
