#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>
#include <gfx/gfx.h>

#include "Renderer/Camera.h"
#include "Renderer/Renderable.h"

namespace GX
{
    class Light;
    class Renderable;

    // A renderable that can give the per-view cloud-shadow uniforms.
    class CloudShadowSource
    {
    public:
        virtual ~CloudShadowSource() = default;
        // Fills the three values for this camera (null: any); false when it gives none now.
        virtual bool getCloudShadowUniforms(Camera* camera, glm::vec4& params, glm::vec4& wind,
                                            glm::vec4& layer) = 0;
    };

    // Per-view uniforms and the renderer's forward passes: the objects of one
    // render queue, culled and ordered, and the sky.
    namespace ForwardPasses
    {
        // All per-view uniforms for the next draw; camera may be null.
        void setCameraUniforms(Camera* camera);
        // The occlusion samples the camera's uniforms carry (0 with the occlusion off or without a camera).
        float occlusionSamples(const Camera* camera);
        // Matrices, position and screen size of a view without a camera component.
        void setViewUniforms(const glm::mat4& view, const glm::mat4& projection, const glm::vec3& position,
                             int targetWidth, int targetHeight);
        // Cloud-shadow sources in the order they were listed with the renderer;
        // the first one still listed that gives values wins.
        void addCloudShadowSource(CloudShadowSource* source);
        void removeCloudShadowSource(CloudShadowSource* source);
        // Asset previews: no fog, GI, occlusion or cloud shadows; grey ambient light.
        void setPreviewUniforms();
        // The first enabled directional light, else the first other enabled light, else null.
        Light* getMainLight();

        // The view a queue is drawn into: B + 248 for water, B + 204 otherwise.
        gfx::ViewId objectView(int viewBase, RenderQueue queue);
        // The opaque state with clockwise culling turned counter-clockwise when inverted.
        std::uint64_t opaqueState(bool invertCulling);
        // The renderables a camera pass looks at, in list order, kept while the
        // renderer's list and the batching flags stay as they were: the decals, and
        // the others but those whose camera draws batching static skips
        // (skipFollowsBatchingFlag); `checked` is 1 where skipsCameraRender is
        // known false while the lists are kept.
        struct CameraCandidates
        {
            std::vector<Renderable*> objects;
            std::vector<std::uint8_t> checked;
            std::vector<Renderable*> decals;
        };
        const CameraCandidates& cameraCandidates();
        // The camera passes' answers of the candidate objects (cameraCandidates().objects,
        // in that order), one getCameraFacts per renderable, kept from frame to frame: a
        // new frame's passes ask again only the renderables told of a change since
        // (Renderable::frameChanges) and those whose answers are not stable; taken anew
        // when the lists, the batching flags or Renderer::keptRevision change. Outside
        // the passes every entry asks its renderable.
        struct CameraEntries
        {
            enum class Test : std::uint8_t
            {
                Planes,  // layer, then the sphere against the frustum planes
                Always,  // layer only
                Never,
                Ask,  // passesCameraFilter
            };
            std::vector<Renderable*> renderables;
            std::vector<std::uint8_t> checked;  // as CameraCandidates::checked
            std::vector<Test> test;
            // 1 << layer (0: no layer a mask takes).
            std::vector<std::uint32_t> layerBit;
            // The bounds' centre and half extent times the culling margin.
            std::vector<float> x, y, z, radius;
            std::vector<std::uint8_t> paths;
            std::vector<RenderQueue> queue;
            // 1 + the entry's index in `draws`, 0 when it draws through onRenderViews.
            std::vector<std::uint32_t> draw;
            // In entry order when taken anew; draws no entry names may stay while kept.
            // Their matrices point into `matrices`, copies taken with the facts.
            std::vector<CameraDraw> draws;
            struct DrawMatrices
            {
                glm::mat4 model{1.0f};
                glm::mat3 normalMatrix{1.0f};
                glm::mat4 inverseModel{1.0f};
            };
            std::vector<DrawMatrices> matrices;
            // Entries not in the ordinary queue, and those that ask their renderable.
            std::vector<std::uint32_t> others;
        };
        const CameraEntries& cameraEntries();
        // The entries that pass a camera's filter (as passesCameraFilter), in order.
        void cullCameraEntries(const CameraEntries& entries, Camera* camera, const FrustumPlanes& planes,
                               std::vector<std::uint32_t>& visible);

        // Whether a renderable takes part in a camera's object and G-buffer passes.
        // `planes`, when given, are the camera's frustum planes taken once for the pass;
        // `checked`: the renderable is known to be no decal and not to skip camera passes.
        bool passesCameraFilter(Renderable* renderable, Camera* camera, const FrustumPlanes* planes = nullptr,
                                bool checked = false);

        // Queue 0 also draws the sky at viewBase. Transparent renderables go
        // last, farthest from the camera first. `visible`, when given, lists the
        // renderables that passed the camera's filter this frame, in list order.
        void renderObjects(Camera* camera, int viewBase, RenderQueue queue, const glm::mat4& view,
                           const glm::mat4& projection, const glm::mat4& skyMatrix,
                           const std::vector<Renderable*>* visible = nullptr);
        // The sky material's passes on a cube (SkyModel::Box) or a sphere; nothing
        // for a camera that does not clear to the sky.
        void renderSkybox(gfx::ViewId view, Camera* camera, const glm::mat4& skyMatrix,
                          std::function<void()> drawSetup);
    }
}
