#pragma once

// The inspector of model and prefab files picked in the asset browser.
//
// For models it edits the import settings (one record per model, kept in the
// library folder as the model's path + ".meta"); edits stay in memory until
// "Apply" saves every record and imports the models again. For prefabs it
// shows their contents read-only. Below the rows it previews the first file.
//
//   auto editor = std::make_unique<Model3DEditor>();
//   editor->init({"Models/tree.fbx", "Models/rock.fbx"});
//   inspectorWindow->show(std::move(editor));
//
// Embedded preview (another window draws the preview inside its own child region):
//
//   Model3DEditor preview;                        // owned by the window, never shown in the panel
//   preview.setPreview(entries, true, center, radius, target);   // reframe once, later with false
//   preview.embeddedHeight = 300.0f;
//   preview.overlayCallback = drawHandles;       // optional, drawn over the image
//   preview.onUpdatePreview();                    // every frame, inside the child region
//
// The embedded preview draws into renderer views 320 to 323 (the inspector's into 307 to 310), orbits
// `orbitTarget` with the right button, pans with the middle button and zooms with the wheel.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gfx/gfx.h>

#include "Import/ModelImportSettings.h"
#include "Widgets/PropertyEditor.h"

namespace GX
{
    class Material;
    class Mesh;
    class Property;
    class RenderTexture;
    class SScene;

    class Model3DEditor : public PropertyEditor
    {
    public:
        // One selected prefab: its record (null when it did not load) and its objects' links by index.
        struct PrefabContents
        {
            std::string path;
            std::shared_ptr<SScene> scene;
            std::vector<std::vector<int>> children;
            std::vector<int> roots;
        };

        // One drawn mesh with its materials (one per sub-mesh, may be missing) and its world matrix.
        struct PreviewEntry
        {
            Mesh* mesh = nullptr;
            std::vector<Material*> materials;
            glm::mat4 world = glm::mat4(1.0f);
        };

        // Called over the embedded image: view, projection, model matrix, image left, top, width, height.
        using OverlayCallback =
            std::function<void(const glm::mat4&, const glm::mat4&, const glm::mat4&, float, float, float, float)>;

        // The first renderer view of the inspector's preview and of the embedded one (four views each).
        static constexpr gfx::ViewId inspectorViews = 307;
        static constexpr gfx::ViewId embeddedViews = 320;
        // The embedded orbit's pitch limit (radians) and zoom limits (times `radius`).
        static constexpr float pitchLimit = 1.55334f;
        static constexpr float minZoom = 0.05f;
        static constexpr float maxZoom = 40.0f;

        // Shared by every model preview: the level of detail drawn (0 = full; reset by init) and the size for
        // which the inspector previews' targets were last made.
        static int lodLevel;
        static glm::vec2 lastPreviewSize;

        // Name "Model3DEditor", the preview at its defaults.
        Model3DEditor();
        // Deletes the records, the preview target and the preview frame buffers.
        ~Model3DEditor() override;

        // No prefab: the rows and the preview. Prefabs with a preview: their outline in the top 40 percent,
        // then the rows and the preview; prefabs without one: only the outline.
        void update() override;
        // Remakes the preview targets at their size, then queues the re-init from the files (skipped once the
        // inspector is gone).
        void updateEditor() override;
        // Paths relative to the assets folder: each model's meta file made when missing and read, the prefabs'
        // outlines built, the rows of the first file when it is a model, the preview of the first file.
        void init(std::vector<std::string> paths);

        // The "Apply" button: every record saved, the models imported again, the inspector rebuilt. A model
        // whose import fails gets its meta file back as it was (its caches are kept by the import).
        void onClickApply();
        // Imports every model of `files` again (its meshes' caches replaced only by a finished import; prefabs
        // skipped), then queues a static-batch rebuild. Returns the models whose import failed.
        std::vector<std::string> reloadModel();

        // ---- Prefab outline
        // Draws every prefab's outline.
        void updatePrefabContents();
        // The outline entry of a prefab file (relative to the assets folder).
        static PrefabContents buildPrefabContents(const std::string& path);

        // ---- Preview
        // Makes or resizes the preview target and remakes the G-buffer and light buffer at that size.
        void createPreviewTargets(float width, float height);
        // Embedded mode: the entries to draw (those without a mesh skipped); with `reframe` the orbit is reset
        // to frame the entries' box (or `center` and `radius` when they have none) around `target`.
        void setPreview(const std::vector<PreviewEntry>& entries, bool reframe, const glm::vec3& center, float radius,
                        const glm::vec3& target);
        // One frame of the preview inside the current window (nothing without a target).
        void onUpdatePreview();
        // The view matrix of the current camera (inspector or embedded mode).
        glm::mat4 previewViewMatrix() const;
        // The number of indices drawn at the shared level of detail over every entry.
        std::size_t drawnIndexCount() const;
        // The number of level-of-detail lists of the first entry's first sub-mesh (0: no slider).
        int lodListCount() const;

        std::vector<PrefabContents> prefabContents;
        std::vector<std::string> files;
        std::vector<std::unique_ptr<ModelImportSettings>> metas;
        Property* applyRow = nullptr;
        Property* maxSmoothingAngleRow = nullptr;
        Property* lodLevelsRow = nullptr;
        Property* lodErrorRow = nullptr;
        Property* preserveTopologyRow = nullptr;

        // ---- Preview state
        RenderTexture* previewTarget = nullptr;
        gfx::TextureHandle gbufferTextures[5];
        gfx::FrameBufferHandle gbufferFrameBuffer;
        gfx::TextureHandle lightTexture;
        gfx::FrameBufferHandle lightFrameBuffer;
        std::vector<PreviewEntry> previewEntries;
        bool embedded = false;
        bool lodSliderHovered = false;
        glm::vec3 orbitTarget = glm::vec3(0.0f);
        glm::vec2 pan = glm::vec2(0.0f);
        float yaw = 0.0f;
        float pitch = 0.0f;
        float distance = 1.0f;
        float embeddedHeight = 280.0f;
        OverlayCallback overlayCallback;
        bool rotating = false;
        bool panning = false;
        glm::vec2 lastMousePos = glm::vec2(0.0f);
        glm::vec3 cameraPosition = glm::vec3(-5.0f, 0.0f, 0.0f);
        glm::mat4 previewModel = glm::mat4(1.0f);
        float radius = 1.0f;
        glm::quat dragRotationY = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        glm::quat dragRotationZ = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);

    private:
        // The first model's meshes as reloadModel imported them, for the re-init's preview (no second read).
        std::vector<PreviewEntry> reimportedEntries;
        bool reimported = false;

        void addImportRows();
        // Marks the records changed: "Apply" shows.
        void showApply();
        // Inspector mode: the entries of the first file, the framing and the targets.
        void setUpInspectorPreview(const std::string& first, bool firstIsPrefab);
        void destroyPreviewBuffers();
        // The outline: one object node and one material line.
        void drawObjectNode(const PrefabContents& entry, int index, int depth, std::vector<char>& visited);
        void drawMaterialLine(const std::string& materialName);
    };

    // The rotation the inspector's preview turns a model by before framing it: euler (180, 90, 0) degrees,
    // which maps (x, y, z) to (-z, -y, -x).
    glm::mat4 modelPreviewTurn();
    // Inspector framing of a model-space box: the turned box's largest maximum component, or, when that is not
    // positive and finite, half the turned box's diagonal (at least 0.1).
    float modelPreviewRadius(const glm::vec3& boxMin, const glm::vec3& boxMax);
    // The embedded orbit's distance that fits `radius` around `center` seen from `target` in a w x h image.
    float modelPreviewDistance(const glm::vec3& center, float radius, const glm::vec3& target, float width,
                               float height);
}
