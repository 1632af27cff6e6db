#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Components/Component.h"
#include "Assets/Shader.h"
#include "Math/AxisAlignedBox.h"
#include "Renderer/DrawSubmission.h"
#include "Renderer/Renderable.h"

namespace GX
{
    class Camera;
    class GameObject;
    class Material;
    class Mesh;
    class SubMesh;
    class Texture;
    class Transform;

    // Draws a mesh with one material per sub-mesh: levels of detail, skinning
    // to bone objects under a skin root, lightmaps and mesh decals.
    class MeshRenderer : public Component, public Renderable
    {
    public:
        static constexpr int maxBones = 128;

        struct BoneLink
        {
            std::int32_t boneIndex = 0;
            std::string boneName;
            std::uint64_t nameHash = 0;
            GameObject* object = nullptr;
        };

        MeshRenderer();
        ~MeshRenderer() override;

        std::string getComponentType() const override { return "MeshRenderer"; }
        bool updatesEachFrame() const override { return false; }
        void onAttach() override;
        void onDetach() override;
        void onSceneLoaded() override;
        Component* onClone() override;
        void onRemapReference(std::string oldName, std::string newName) override;
        void onRefresh() override;

        // ---- Renderable
        AxisAlignedBox getBounds(bool world) override;
        bool isTransparent() override;
        void onRender(RenderCamera* camera, int view, std::uint64_t state, gfx::ProgramHandle program,
                      RenderPath renderPath, std::function<void()> callback) override;
        // With the built-in shadow caster program the callback is not run: that
        // program reads no camera, light or lightmap values.
        void onRenderViews(RenderCamera* camera, const int* views, int viewCount, std::uint64_t state,
                           gfx::ProgramHandle program, RenderPath renderPath,
                           const std::function<void()>& callback) override;
        bool isAlwaysVisible() override { return skinned; }
        bool checkLayerMask(const std::bitset<32>& mask) override;
        bool isLightmapStatic() override;
        bool skipsCameraRender() override;
        // Batching static objects are no casters, read from the object alone.
        void getCasterFacts(CasterFacts& facts) override;
        void prefetchCasterFacts() const override;
        // Stable while a frame's passes run; simple for one plain deferred draw.
        void getCameraFacts(CameraFacts& facts) override;
        void prefetchCameraFacts() const override;
        bool skipFollowsBatchingFlag() override { return true; }
        bool mayDrawInPath(RenderPath path) override;
        // The frame state and draw record are taken again at the next frame.
        void noteChanged() override;
        void onObjectChanged() override { noteChanged(); }
        void onStateChanged() override { noteChanged(); }

        // Camera draws of getCameraFacts' CameraDraw in a row: the first is set up
        // as onRenderViews sets it up, the later ones sharing its buffers, lightmap,
        // material, variant and state set only their matrices; end() (or the
        // destructor) drops what was kept, before any other draw is set up.
        class CameraRun
        {
        public:
            ~CameraRun() { end(); }
            void submit(const CameraDraw& draw, RenderCamera* camera, int view, std::uint64_t state,
                        const std::function<void()>& callback);
            void end();

        private:
            bool kept = false;
            CameraDraw last;
            std::uint64_t lastState = 0;
            std::uint64_t epoch = 0;
            bool normalMatrix = true;
            bool inverseModel = true;
        };

        Mesh* getMesh() const { return mesh; }
        void setMesh(Mesh* mesh, bool reloadMaterials);
        void loadMaterials();
        void addSharedMaterial(Material* material);
        Material* getSharedMaterial(int index) const;
        // The shared material of each sub-mesh (null slots draw with the default).
        const std::vector<Material*>& getSharedMaterials() const { return sharedMaterials; }
        void setSharedMaterials(std::vector<Material*> list);
        // Replaces one slot's shared material; an index past the list changes nothing.
        void setSharedMaterial(std::size_t index, Material* material);
        // The per-instance copies by slot (null until getMaterial clones one).
        const std::vector<Material*>& getMaterials() const { return materials; }
        // Takes the per-instance list as it is (the renderer does not delete what it replaces).
        void setMaterials(std::vector<Material*> list);
        // Deletes a slot's per-instance copy, so the slot draws with its shared material again.
        void dropMaterial(std::size_t index);
        // Slot `index` holds `standIn` (the default material, or null) for a
        // stored material name that could not be loaded; saving writes the
        // name back while the slot still holds that stand-in.
        void keepMissingMaterialName(std::size_t index, Material* standIn, std::string name);
        // The material name saving writes for a slot ("" for none).
        std::string getSavedMaterialName(std::size_t index) const;
        // The per-instance copy, cloned from the shared material on first request.
        Material* getMaterial(int index);
        std::string getSkinRootName() const { return skinRootName; }
        void setSkinRootName(std::string value) { skinRootName = std::move(value); }
        void resetBoneLinks();
        void loadLightmaps();
        void computeBoneMatrices(int subMeshIndex, SubMesh* subMesh);
        void renderOutline(Camera* camera, int view, gfx::ProgramHandle program);

        // The level of detail of a sub-mesh with lodCount lists seen from a
        // camera (-1: not drawn); without a camera 0.
        int chooseLod(const glm::vec3* cameraPosition, int lodCount);
        static int lodLevel(float distanceToCentre, float boundsRadius, float lodMaxDistance, int lodCount,
                            bool cullOverMaxDistance);
        // Transparent when loaded and blended or drawing mesh decals.
        static bool isMaterialTransparent(Material* material);

    private:
        // The material a sub-mesh draws with and its shader (the default
        // shader and defines when the material has none loaded).
        struct SubMeshMaterial
        {
            Material* material = nullptr;
            Shader* shader = nullptr;
            const std::string* defines = nullptr;
        };
        // What the passes of a frame ask of the renderer, taken from the object,
        // mesh and materials by the first ask while Renderer::passFrame is set
        // (by every ask otherwise), and kept for later frames until a notice
        // (noteChanged) or Renderer::keptRevision moves. Sub-mesh 0 is kept resolved.
        struct FrameState
        {
            std::uint32_t frame = 0;
            // The frame whose world bounds and matrices were checked.
            std::uint32_t recordFrame = 0;
            // Renderer::keptRevision when the state and when the record were taken.
            std::uint64_t revision = 0;
            std::uint64_t recordRevision = 0;
            // A notice came since the state, the record was taken.
            bool stale = true;
            bool recordStale = true;
            SubMeshMaterial first;
            std::int32_t layer = -1;
            // Object active, renderer enabled, mesh loaded, not batching static, a transform.
            bool drawable = false;
            bool batchingStatic = false;
            // Occlusion static, in a frame's passes while some camera culls (Renderer::occlusionCullingInUse).
            bool occlusionStatic = false;
            bool lightmapStatic = false;
            bool transparent = false;
            // Sub-mesh 0's material is transparent (see isMaterialTransparent).
            bool firstTransparent = false;
            // A bit per render path (1 << path) that some sub-mesh's shader draws in.
            std::uint8_t paths = 0;
            // Sub-mesh 0's lightmap (invalid without one).
            gfx::TextureHandle firstLightmap;
        };

        // The frame state, brought up to date.
        const FrameState& currentFrameState();
        // The draws of the materials' own passes (G-buffer and forward) of a drawable renderer.
        // `flags` are the discard flags of each submit.
        void renderCameraViews(const FrameState& frame, RenderCamera* camera, const int* views, int viewCount,
                               std::uint64_t state, RenderPath renderPath, const std::function<void()>& callback,
                               std::uint8_t flags = GFX_DISCARD_ALL);
        // The object's per-draw values: decal boundary (edge decals on the full,
        // unskinned mesh) or a zero count, normal matrix, bones, skinned flag and
        // inverse model; the three flags say whether the count and matrices are read.
        void setObjectUniforms(SubMesh* subMesh, int level, bool edgeDecals, const glm::mat3& normalMatrix,
                               const glm::mat4& inverseModel, bool decalCount, bool normal, bool inverse);
        // Tests a sub-mesh against the camera's occlusion buffer and keeps the result for its other passes.
        bool occludedFor(Camera* camera, std::size_t index, SubMesh* subMesh);
        // Forgets every camera's occlusion results.
        void dropOcclusionResults();
        SubMeshMaterial subMeshMaterial(std::size_t index) const;
        bool computeTransparent() const;

        // The fields a draw reads lie together: the frame state with the mesh
        // and transform, then the draw record, then the variants (not over-aligned:
        // aligned allocation made every renderer's new and delete slower).
        FrameState frameState;
        Mesh* mesh = nullptr;
        Transform* transform = nullptr;

        // What the draws and the culling read of the object: its matrices and
        // world bounds, remade when the transform's revision, the mesh or its
        // bounds change (the model matrix, then the bounds with the normal
        // matrix, then the inverse: one cache line each).
        struct DrawRecord
        {
            glm::mat4 model{1.0f};
            AxisAlignedBox worldBounds;
            glm::mat3 normalMatrix{1.0f};
            glm::mat4 inverseModel{1.0f};
            std::uint64_t revision = 0;
            const Mesh* mesh = nullptr;
            AxisAlignedBox localBounds;
        };
        // The record, brought up to date; needs the mesh and the transform.
        const DrawRecord& drawRecord();

        DrawRecord record;
        // Sub-mesh 0's variants for the frame (see FrameState).
        DrawSubmission::VariantList firstVariants;

        std::vector<Material*> sharedMaterials;
        std::vector<Material*> materials;

        // Drawn with bone matrices (always visible); set by the bone links.
        bool skinned = false;

    public:
        bool isSkinned() const { return skinned; }
        // A change is told to the passes (noteChanged).
        void setSkinned(bool value);
        // Per camera that culls by occlusion, a bit per sub-mesh: set = occluded.
        std::map<Camera*, std::vector<bool>> occlusionResults;
        // A camera without occlusion culling drew the renderer since the results were last dropped: to passes
        // without a camera every sub-mesh is visible, as that camera's results would be clear.
        bool drawnUnculled = false;
        std::vector<Texture*> lightmaps;
        std::vector<std::vector<BoneLink>> boneLinks;
        std::string skinRootName;
        GameObject* skinRoot = nullptr;
        std::uint8_t lightmapSize = 0;
        // maxBones zeroed matrices, made on the first skinned use (empty otherwise).
        std::vector<glm::mat4> boneMatrices;
        // Per sub-mesh, clip-space vertices for occlusion: empty until readyClipVertices, emptied by a new mesh.
        std::vector<std::vector<glm::vec4>> clipVertices;
        std::vector<std::vector<bool>> clipVertexFlags;
        // Makes the clip vertex lists sized to the mesh's sub-meshes (vertices (0, 0, 1, 0)) unless made already.
        void readyClipVertices();
        float lodMaxDistance = 50.0f;
        bool cullOverMaxDistance = false;

    private:
        struct MissingMaterial
        {
            Material* standIn = nullptr;
            std::string name;
        };
        // By slot; an empty name where the slot's material was found.
        std::vector<MissingMaterial> missingMaterials;

        void dropBoneLinks();
        // The bone matrices, made zeroed when first asked for.
        glm::mat4* skinMatrices();
        void boneDestroyed(GameObject* object);
        static void notifyBoneDestroyed(GameObject* object);

        // Renderers linked to each bone object, for its destroy notification.
        static std::map<GameObject*, std::vector<MeshRenderer*>>& boneUsers();
    };
}
