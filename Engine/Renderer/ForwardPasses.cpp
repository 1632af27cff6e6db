/*
 * Feeds the forward camera passes: it fills the camera and scene uniforms, decides which
 * renderables a camera sees, and submits the sky and the objects. Culling data flows from
 * cameraCandidates, the filtered list of renderables, through cameraEntries, one flat record per
 * candidate, to cullCameraEntries and renderObjects, which test those records against a camera.
 * Much of the state is static and reused until a key changes: the pass epoch for uniforms,
 * Renderer::passFrame for the main light and entries, list revisions for candidates. A passFrame
 * of 0 means no frame is running, and the main light and entries are then worked out at every
 * call.
 */
#include "Renderer/ForwardPasses.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Assets/Cubemap.h"
#include "Assets/Material.h"
#include "Assets/Shader.h"
#include "Assets/Texture.h"
#include "Components/Transform.h"
#include "Core/GameObject.h"
#include "Core/ProjectSettings.h"
#include "Core/Time.h"
#include "Math/Mathf.h"
#include "Renderer/Environment.h"
#include "Renderer/Light.h"
#include "Renderer/PassUniforms.h"
#include "Renderer/Primitives.h"
#include "Renderer/Renderable.h"
#include "Renderer/Renderer.h"
#include "Renderer/RendererAssets.h"

namespace GX::ForwardPasses
{
    namespace
    {
        using PassUniforms::set;
        using PassUniforms::setMat4;
        using PassUniforms::setVec4;

        const ProjectSettings& settings()
        {
            return Renderer::projectSettings ? *Renderer::projectSettings : ProjectSettings::global();
        }

        // Describes the render target conventions to shaders: x is 1 when the origin is not
        // bottom-left, y is 1 when clip depth runs from -1 to 1. OpenGL conventions give (0, 1, 0,
        // 0), Direct3D ones (1, 0, 0, 0). Without caps the result is all zero.
        glm::vec4 rtOrigin()
        {
            const gfx::Caps* caps = gfx::getCaps();
            if (!caps)
                return glm::vec4(0.0f);
            return glm::vec4(caps->originBottomLeft ? 0.0f : 1.0f, caps->homogeneousDepth ? 1.0f : 0.0f, 0.0f, 0.0f);
        }

        bool objectEnabled(GameObject* object)
        {
            return object && object->getEnabled() && object->getActive();
        }

        // Held inside a function so that the list exists at its first use, even when a source
        // registers during static initialisation.
        std::vector<CloudShadowSource*>& cloudShadowSources()
        {
            static std::vector<CloudShadowSource*> sources;
            return sources;
        }
    }

    // Null and already listed sources are ignored. Registration order matters, because
    // setCameraUniforms stops at the first source that delivers values. The list holds raw
    // pointers that are later passed to dynamic_cast, so a source has to be removed before it is
    // destroyed.
    void addCloudShadowSource(CloudShadowSource* source)
    {
        auto& sources = cloudShadowSources();
        if (source && std::find(sources.begin(), sources.end(), source) == sources.end())
            sources.push_back(source);
    }

    // An unlisted source changes nothing; the remaining ones keep their order and so their
    // precedence.
    void removeCloudShadowSource(CloudShadowSource* source)
    {
        auto& sources = cloudShadowSources();
        sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
    }

    // Meant to be called before each draw: the first call for a camera in an epoch computes
    // everything, later ones only bind the environment cube. Camera changes made after that first
    // call show only in the next epoch or after another camera was set. A null camera skips the
    // camera block, leaving those uniforms as they were, but still sets the scene-wide ones.
    void setCameraUniforms(Camera* camera)
    {
        using U = BuiltinUniform;
        // The values stay set for the rest of the epoch; only the texture binding is per draw.
        static Camera* lastCamera = nullptr;
        static std::uint64_t lastEpoch = 0;
        if (lastEpoch != PassUniforms::passEpoch() || lastCamera != camera)
        {
            if (camera)
            {
                Transform* transform = camera->getTransform();
                const glm::vec3 position = transform ? transform->getPosition() : glm::vec3(0.0f);
                glm::vec3 direction =
                    transform ? transform->getRotation() * glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 0.0f, 1.0f);
                // Normalising a zero vector would put NaN into the uniform, so a zero direction is
                // passed on as it is.
                if (glm::length(direction) > 0.0f)
                    direction = glm::normalize(direction);
                const glm::mat4 view = camera->getViewMatrix();
                const glm::mat4 projection = camera->useFixedProjectionMatrix
                                                 ? camera->fixedProjectionMatrix
                                                 : camera->getProjectionMatrix(camera->projectionType);
                set(U::CamPos, glm::vec4(position, 0.0f));
                set(U::CamDir, glm::vec4(direction, 0.0f));
                set(U::CamFov, glm::vec4(camera->fov, 1.0f / camera->fov, 0.0f, 0.0f));
                set(U::CamView, view);
                set(U::CamProj, projection);
                set(U::CamInvView, glm::inverse(view));
                set(U::CamInvProj, glm::inverse(projection));
                // The camera's own alpha is replaced: 0 when a sky material exists, 1 when none
                // does.
                glm::vec4 clear = camera->clearColor;
                clear.a = Environment::skyMaterial ? 0.0f : 1.0f;
                set(U::ClearColor, gammaToLinear(clear));
                set(U::ClipPlane, glm::vec4(camera->nearClipDistance, camera->farClipDistance, 0.0f, 0.0f));
                // The first two components are the size of what is drawn into, the last two the
                // renderer's size. A camera with a 512 x 512 renderTarget in a 1920 x 1080
                // renderer gives (512, 512, 1920, 1080). renderTarget takes precedence over
                // sceneTarget.
                glm::vec2 target{float(Renderer::width), float(Renderer::height)};
                if (camera->renderTarget)
                    target = glm::vec2(camera->renderTarget->width, camera->renderTarget->height);
                else if (camera->sceneTarget)
                    target = glm::vec2(camera->sceneTarget->width, camera->sceneTarget->height);
                set(U::ScreenParams, glm::vec4(target.x, target.y, float(Renderer::width), float(Renderer::height)));
                set(U::RtOrigin, rtOrigin());
            }

            const ProjectSettings& s = settings();
            // Without a visible cloud system: no cloud shadows, the default layer.
            glm::vec4 cloudParams(0.0f), cloudWind(0.0f), cloudLayer(600.0f, 350.0f, 0.003f, 6.0f);
            // The first source that is a listed Renderable and reports values wins. One that is
            // not in Renderer::renderables is passed over, so registering alone is not enough to
            // cast cloud shadows.
            for (CloudShadowSource* source : cloudShadowSources())
            {
                auto* renderable = dynamic_cast<Renderable*>(source);
                if (renderable && Renderer::renderables.contains(renderable) &&
                    source->getCloudShadowUniforms(camera, cloudParams, cloudWind, cloudLayer))
                    break;
            }
            set(U::CloudShadowParams, cloudParams);
            set(U::CloudShadowWind, cloudWind);
            set(U::CloudLayer, cloudLayer);
            set(U::SsaoParams, glm::vec4(s.aoRadius, s.aoIntensity, s.aoBias, occlusionSamples(camera)));
            set(U::AmbientColor, gammaToLinear(Renderer::ambient.color));
            set(U::Time, glm::vec4(Time::timeSinceLevelStart, 0.0f, 0.0f, 0.0f));
            set(U::TimeScaled, glm::vec4(Time::timeSinceLevelStartScaled, 0.0f, 0.0f, 0.0f));
            set(U::UseFXAA, glm::vec4(s.fxaa ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f));
            set(U::FogEnabled,
                glm::vec4(Renderer::fog.enabled ? 1.0f : 0.0f, Renderer::fog.includeSkybox ? 1.0f : 0.0f, 0.0f, 0.0f));
            set(U::FogParams, glm::vec4(Renderer::fog.startDistance, Renderer::fog.endDistance, Renderer::fog.density,
                                        float(toInt(Renderer::fog.mode))));
            set(U::FogColor, gammaToLinear(Renderer::fog.color));
            set(U::GiParams, glm::vec4(Renderer::gi.realtimeEnabled ? 1.0f : 0.0f, Renderer::gi.realtimeIntensity,
                                       Environment::giCubemap ? 1.0f : 0.0f, 0.0f));
            lastCamera = camera;
            lastEpoch = PassUniforms::passEpoch();
        }
        // The captured GI cube is used once its handle is valid, then the null cubemap; with
        // neither, a default handle is bound.
        gfx::TextureHandle environment;
        if (Environment::giCubemap && gfx::isValid(Environment::giCubemap->handle))
            environment = Environment::giCubemap->handle;
        else if (Renderer::nullCubemap)
            environment = Renderer::nullCubemap->handle;
        PassUniforms::bindTexture(9, U::EnvMap, environment);
    }

    // Sets the camera uniforms by name from explicit matrices, for views that have no Camera. It
    // does not touch what setCameraUniforms remembers, so a later setCameraUniforms call for the
    // same camera and epoch will not put the camera's values back.
    void setViewUniforms(const glm::mat4& view, const glm::mat4& projection, const glm::vec3& position,
                         int targetWidth, int targetHeight)
    {
        const glm::mat4 inverseView = glm::inverse(view);
        setVec4("u_camPos", glm::vec4(position, 0.0f));
        // The third column of the inverse view is the view's +Z axis in world space. The view
        // looks along -Z, hence the sign: an identity view gives (0, 0, -1).
        setVec4("u_camDir", glm::vec4(-glm::vec3(inverseView[2]), 0.0f));
        setMat4("u_camView", view);
        setMat4("u_camProj", projection);
        setMat4("u_camInvView", inverseView);
        setMat4("u_camInvProj", glm::inverse(projection));
        const glm::mat4 viewProjection = projection * view;
        setMat4("u_VP", viewProjection);
        setMat4("u_invVP", glm::inverse(viewProjection));
        setVec4("u_screenParams", glm::vec4(float(targetWidth), float(targetHeight), float(Renderer::width),
                                            float(Renderer::height)));
    }

    // The sample count doubles as the switch: 0 turns occlusion off, which is the answer for a
    // null camera or when ssao is disabled in the settings.
    float occlusionSamples(const Camera* camera)
    {
        const ProjectSettings& s = settings();
        return camera && s.ssao ? float(s.aoSamples) : 0.0f;
    }

    // Gives previews a neutral scene: no GI, occlusion, cloud shadows or fog, and a fixed grey
    // ambient. The camera matrices are not set here; setViewUniforms can supply them.
    void setPreviewUniforms()
    {
        // Has to come first, since it writes the scene's own fog, ambient and GI values, which the
        // lines below replace.
        setCameraUniforms(nullptr);
        setVec4("u_giParams", glm::vec4(0.0f));
        setVec4("u_ssaoParams", glm::vec4(0.0f));
        setVec4("u_cloudShadowParams", glm::vec4(0.0f));
        setVec4("u_fogEnabled", glm::vec4(0.0f));
        setVec4("u_ambientColor", glm::vec4(0.6f, 0.6f, 0.6f, 1.0f));
        // Set here because setCameraUniforms writes it only when it has a camera.
        setVec4("u_rtOrigin", rtOrigin());
    }

    namespace
    {
        // A usable directional light wins wherever it stands in the list: with a point light first
        // and a directional one second, the second is returned. Only when there is none does the
        // first usable light of another type count. Null when no light is usable.
        Light* findMainLight()
        {
            const auto usable = [](Light* light) {
                return light && light->getEnabled() && objectEnabled(light->getGameObject());
            };
            for (Light* light : Renderer::lights)
                if (usable(light) && light->getType() == LightType::Directional)
                    return light;
            for (Light* light : Renderer::lights)
                if (usable(light) && light->getType() != LightType::Directional)
                    return light;
            return nullptr;
        }
    }

    Light* getMainLight()
    {
        // Lights are not switched while a frame's passes run: found once per frame.
        static std::uint32_t frame = 0;
        // The address and length of the light list are part of the key, so adding or removing a
        // light within a frame leads to a new search.
        static const void* list = nullptr;
        static std::size_t count = 0;
        static Light* found = nullptr;
        // Outside a frame there is no number to tie the result to, so the list is searched at each
        // call and the kept result is left alone.
        if (Renderer::passFrame == 0)
            return findMainLight();
        if (frame != Renderer::passFrame || list != Renderer::lights.data() || count != Renderer::lights.size())
        {
            found = findMainLight();
            frame = Renderer::passFrame;
            list = Renderer::lights.data();
            count = Renderer::lights.size();
        }
        return found;
    }

    // Water gets a view of its own, and each other queue shares one: with a viewBase of 1000,
    // water goes to 1248 and the rest to 1204.
    gfx::ViewId objectView(int viewBase, RenderQueue queue)
    {
        return gfx::ViewId(viewBase + (queue == RenderQueue::Water ? 248 : 204));
    }

    // Swaps clockwise culling for counter-clockwise when the camera asks for inverted culling. A
    // state that culls nothing, or already culls counter-clockwise, is returned unchanged.
    std::uint64_t opaqueState(bool invertCulling)
    {
        std::uint64_t state = Renderer::stateOpaque;
        if (invertCulling && (state & GFX_STATE_CULL_MASK) == GFX_STATE_CULL_CW)
            state = (state & ~GFX_STATE_CULL_MASK) | GFX_STATE_CULL_CCW;
        return state;
    }

    // Does the part of the filtering that depends on no camera, once per change of the renderable
    // list or the batching flags. The reference points at static storage that the next rebuild
    // overwrites.
    const CameraCandidates& cameraCandidates()
    {
        static CameraCandidates candidates;
        static std::uint64_t listRevision = 0, batchingRevision = 0;
        static bool made = false;
        // The made flag forces the first build, as the revisions could equal their initial 0.
        if (!made || listRevision != Renderer::renderables.getRevision() ||
            batchingRevision != GameObject::getBatchingRevision())
        {
            candidates.objects.clear();
            candidates.checked.clear();
            candidates.decals.clear();
            candidates.objects.reserve(Renderer::renderables.size());
            candidates.checked.reserve(Renderer::renderables.size());
            for (Renderable* renderable : Renderer::renderables)
            {
                if (renderable->isDecal())
                {
                    candidates.decals.push_back(renderable);
                    continue;
                }
                // Skipping may be settled here only if it changes with the batching flag alone,
                // because the batching revision then triggers a rebuild. Others stay in the list
                // with checked 0, and passesCameraFilter asks them for each camera.
                const bool follows = renderable->skipFollowsBatchingFlag();
                if (follows && renderable->skipsCameraRender())
                    continue;
                candidates.objects.push_back(renderable);
                candidates.checked.push_back(follows ? 1 : 0);
            }
            made = true;
            listRevision = Renderer::renderables.getRevision();
            batchingRevision = GameObject::getBatchingRevision();
        }
        return candidates;
    }

    namespace
    {
        // The culling margin of the camera passes.
        constexpr float cameraMargin = 1.5f;

        // Points the draw's matrices at `m` (those it has).
        void pointAt(CameraDraw& draw, CameraEntries::DrawMatrices& m)
        {
            if (draw.model)
                draw.model = &m.model;
            if (draw.normalMatrix)
                draw.normalMatrix = &m.normalMatrix;
            if (draw.inverseModel)
                draw.inverseModel = &m.inverseModel;
        }

        // Entry `i` made again from its renderable's facts (a plain draw keeps its slot in `draws`);
        // a renderer whose answers changed needs only this for its entry, and `others` when its
        // queue or stability changed.
        void takeCameraFacts(ForwardPasses::CameraEntries& e, std::size_t i, const CameraFacts& facts)
        {
            using Test = CameraEntries::Test;
            e.queue[i] = facts.queue;
            e.paths[i] = facts.paths;
            // A slot is the index into draws plus one, so 0 can mean that the entry has no plain
            // draw. It is saved before being cleared so that an entry that stays plain reuses its
            // place.
            const std::uint32_t slot = e.draw[i];
            e.draw[i] = 0;
            e.x[i] = e.y[i] = e.z[i] = e.radius[i] = 0.0f;
            // Layer 5 gives bit 32. A layer outside 0..31 gives no bit, as shifting by it would be
            // undefined, and a stable entry without a bit can never pass a mask.
            e.layerBit[i] = facts.layer >= 0 && facts.layer < 32 ? 1u << std::uint32_t(facts.layer) : 0u;
            // The order of these cases matters. Unstable answers must not be kept, so they come
            // first; always visible comes before the null bounds test, so such a renderable is
            // drawn even without bounds.
            if (!facts.stable)
                e.test[i] = Test::Ask;
            else if (facts.drawsNothing || e.layerBit[i] == 0)
                e.test[i] = Test::Never;
            else if (facts.alwaysVisible || facts.bounds.isInfinite())
                e.test[i] = Test::Always;
            else if (facts.bounds.isNull())
                e.test[i] = Test::Never;
            else
            {
                // As Camera::isInPlanes computes them.
                e.test[i] = Test::Planes;
                const glm::vec3 centre = facts.bounds.getCenter();
                e.x[i] = centre.x;
                e.y[i] = centre.y;
                e.z[i] = centre.z;
                e.radius[i] = facts.bounds.getMaxHalfExtent() * cameraMargin;
            }
            // Only a stable, simple entry that can be seen gets a plain draw. An entry that loses
            // this status leaves its old element unused in draws, and updateKept limits how many
            // of those pile up.
            if (facts.stable && facts.simple && e.test[i] != Test::Never)
            {
                const std::uint32_t at = slot != 0 ? slot - 1 : std::uint32_t(e.draws.size());
                if (slot == 0)
                {
                    // The two vectors grow together, so that one index serves both. Growing may
                    // move the matrices and leave earlier draws with stale pointers until
                    // pointAtMatrices runs, which must happen before the draws are read.
                    e.draws.emplace_back();
                    e.matrices.emplace_back();
                }
                CameraDraw& draw = e.draws[at];
                draw = facts.draw;
                // The draw reads the copies (pointed at again when the storage moves, see pointAtMatrices).
                CameraEntries::DrawMatrices& m = e.matrices[at];
                if (draw.model)
                    m.model = *draw.model;
                if (draw.normalMatrix)
                    m.normalMatrix = *draw.normalMatrix;
                if (draw.inverseModel)
                    m.inverseModel = *draw.inverseModel;
                pointAt(draw, m);
                e.draw[i] = at + 1;
            }
        }

        // The plain draws point at their matrices in `matrices` again after it moved.
        void pointAtMatrices(CameraEntries& e, const void*& storage)
        {
            // An unchanged address means that no pointer went stale. A caller that passes null in
            // storage forces the pass over all draws whenever there is storage.
            if (storage == e.matrices.data())
                return;
            storage = e.matrices.data();
            for (std::size_t at = 0; at < e.draws.size(); ++at)
                pointAt(e.draws[at], e.matrices[at]);
        }

        // Whether entry `i` passes the camera's filter; `mask` is the camera's culling mask.
        inline bool entryPasses(const CameraEntries& e, std::size_t i, Camera* camera, const FrustumPlanes& planes,
                                std::uint32_t mask)
        {
            using Test = CameraEntries::Test;
            // Unstable entries go through the full filter with fresh answers. The rest are decided
            // from the arrays alone, without touching the renderable, cheapest tests first.
            const Test test = e.test[i];
            if (test == Test::Ask)
                return passesCameraFilter(e.renderables[i], camera, &planes, e.checked[i] != 0);
            if (test == Test::Never || (e.layerBit[i] & mask) == 0)
                return false;
            if (test == Test::Always)
                return true;
            // Camera::isInPlanes on the sphere taken from the bounds.
            const float x = e.x[i], y = e.y[i], z = e.z[i], limit = -e.radius[i];
            // The sphere is outside once its centre lies a full radius or more behind any one
            // plane. A half extent of 2 gives radius 3 with the 1.5 margin: at signed distance
            // -2.9 it passes, at -3 it is rejected.
            for (const glm::vec4& plane : planes)
                if (plane.x * x + plane.y * y + plane.z * z + plane.w <= limit)
                    return false;
            return true;
        }
    }

    namespace
    {
        // What keeping the camera entries from frame to frame checks.
        struct KeptEntries
        {
            // The frame whose passes last brought the entries up to date (0: not kept).
            std::uint32_t frame = 0;
            std::uint64_t listRevision = 0, batchingRevision = 0, keptRevision = 0;
            // Entries asked again in every frame (their answers are not stable).
            std::vector<std::uint32_t> unstable;
            // Where the plain draws' matrices lay when they were pointed at.
            const void* matrices = nullptr;
        };

        // Whether entry `i` belongs in `others`.
        inline bool isOther(const CameraEntries& e, std::size_t i)
        {
            // The others are the entries renderObjects must look at by itself: those whose answers
            // may change and those outside the ordinary queue.
            return e.test[i] == CameraEntries::Test::Ask || e.queue[i] != RenderQueue::Ordinary;
        }

        // Entry `i` asked again; true when its place among the others changed.
        bool askAgain(CameraEntries& e, std::size_t i, CameraFacts& facts)
        {
            const bool other = isOther(e, i);
            e.renderables[i]->getCameraFacts(facts);
            takeCameraFacts(e, i, facts);
            return other != isOther(e, i);
        }

        // Brings the entries kept from the frame before up to date: those of the renderables
        // told of a change and those asked at every frame; false when they are to be taken anew.
        bool updateKept(CameraEntries& e, KeptEntries& k, const std::vector<Renderable*>& changed)
        {
            CameraFacts facts;
            bool othersMoved = false;
            const std::size_t count = e.renderables.size();
            for (Renderable* renderable : changed)
            {
                // The slot may date from an earlier list, so it counts only if it is in range and
                // the entry there is still this renderable.
                const std::uint32_t slot = renderable->cameraSlot;
                // Renderables left out of the candidates stay out while the list and the batching flags stay.
                if (slot >= count || e.renderables[slot] != renderable)
                    continue;
                // Only a change from stable to unstable adds to the list; an entry that was
                // already unstable is in it.
                const bool wasStable = e.test[slot] != CameraEntries::Test::Ask;
                // askAgain stands on the left of || because it must run for each entry; the other
                // way round, one move would stop the remaining updates.
                othersMoved = askAgain(e, slot, facts) || othersMoved;
                if (wasStable && !facts.stable)
                    k.unstable.push_back(slot);
            }
            for (std::uint32_t i : k.unstable)
                othersMoved = askAgain(e, i, facts) || othersMoved;
            // Entries asked at every frame that became stable leave that list.
            k.unstable.erase(std::remove_if(k.unstable.begin(), k.unstable.end(),
                                            [&e](std::uint32_t i) { return e.test[i] != CameraEntries::Test::Ask; }),
                             k.unstable.end());
            // Plain draws given up by their entries stay in `draws`: past a bound they are taken anew.
            if (e.draws.size() > 2 * count + 64)
                return false;
            // Rebuilt by walking all entries, which keeps the indices ascending and so in the
            // order of the candidates.
            if (othersMoved)
            {
                e.others.clear();
                for (std::size_t i = 0; i < count; ++i)
                    if (isOther(e, i))
                        e.others.push_back(std::uint32_t(i));
            }
            return true;
        }
    }

    // Returns the entries for the current frame by the cheapest route that holds: as they are,
    // updated from the reported changes, or built anew. The reference is to static storage, and
    // indices into it lose their meaning when the candidates change.
    const CameraEntries& cameraEntries()
    {
        static CameraEntries entries;
        static KeptEntries kept;
        const CameraCandidates& candidates = cameraCandidates();
        const std::uint64_t listRevision = Renderer::renderables.getRevision();
        const std::uint64_t batchingRevision = GameObject::getBatchingRevision();
        const bool sameLists = kept.listRevision == listRevision && kept.batchingRevision == batchingRevision;
        // Later passes of a frame share the first one's entries, so a renderable's change during
        // the frame shows in the next one unless a list revision moved.
        if (Renderer::passFrame != 0 && kept.frame == Renderer::passFrame && sameLists)
            return entries;
        CameraEntries& e = entries;
        std::uint32_t since = 0;
        // The reported changes complete the kept entries only if they start from the very frame
        // the entries were kept in, which is what comparing since with kept.frame checks. After a
        // gap, everything is built anew.
        const std::vector<Renderable*>& changed = Renderable::frameChanges(since);
        // A new frame of the same lists and kept answers takes only what changed since the last one.
        if (Renderer::passFrame != 0 && kept.frame != 0 && kept.frame == since && sameLists &&
            kept.keptRevision == Renderer::keptRevision && updateKept(e, kept, changed))
        {
            kept.frame = Renderer::passFrame;
            pointAtMatrices(e, kept.matrices);
            return e;
        }
        // Outside a frame this stores 0, which marks the entries as not kept and makes the next
        // call build them again.
        kept.frame = Renderer::passFrame;
        kept.listRevision = listRevision;
        kept.batchingRevision = batchingRevision;
        kept.keptRevision = Renderer::keptRevision;
        kept.unstable.clear();
        const std::size_t count = candidates.objects.size();
        e.renderables.assign(candidates.objects.begin(), candidates.objects.end());
        e.checked.assign(candidates.checked.begin(), candidates.checked.end());
        e.test.resize(count);
        e.layerBit.resize(count);
        e.x.resize(count);
        e.y.resize(count);
        e.z.resize(count);
        e.radius.resize(count);
        e.paths.resize(count);
        e.queue.resize(count);
        // Slots must be zeroed along with clearing draws, or takeCameraFacts would reuse places
        // that no longer exist.
        e.draw.assign(count, 0);
        e.draws.clear();
        e.matrices.clear();
        e.others.clear();
        CameraFacts facts;
        // Each renderable's memory is asked for a few entries ahead: the object itself, then what its answers read.
        constexpr std::size_t objectAhead = 16, factsAhead = 8;
        for (std::size_t i = 0; i < count; ++i)
        {
            // At entry 0 this asks for the object of entry 16 and the facts of entry 8. By the
            // time an entry's facts are prefetched, its object was requested eight steps earlier,
            // so reading it should not stall.
            if (Renderer::passFrame != 0 && i + objectAhead < count)
            {
                const char* object = reinterpret_cast<const char*>(e.renderables[i + objectAhead]);
                __builtin_prefetch(object);
                __builtin_prefetch(object + 64);
            }
            if (Renderer::passFrame != 0 && i + factsAhead < count)
                e.renderables[i + factsAhead]->prefetchCameraFacts();
            Renderable* renderable = e.renderables[i];
            if (Renderer::passFrame != 0)
                renderable->getCameraFacts(facts);
            else
                facts = CameraFacts{};
            // Lets updateKept go from a changed renderable straight to its entry without
            // searching.
            renderable->cameraSlot = std::uint32_t(i);
            takeCameraFacts(e, i, facts);
            if (e.test[i] == CameraEntries::Test::Ask)
                kept.unstable.push_back(std::uint32_t(i));
            if (isOther(e, i))
                e.others.push_back(std::uint32_t(i));
        }
        // Draws made before the matrices last grew hold old addresses; null makes pointAtMatrices
        // set them all.
        kept.matrices = nullptr;
        pointAtMatrices(e, kept.matrices);
        return e;
    }

    // Fills visible with ascending indices into the entries, replacing its contents. The camera
    // must not be null, and planes should be that camera's.
    void cullCameraEntries(const CameraEntries& e, Camera* camera, const FrustumPlanes& planes,
                           std::vector<std::uint32_t>& visible)
    {
        visible.clear();
        const std::size_t count = e.renderables.size();
        visible.reserve(count);
        const auto mask = std::uint32_t(camera->cullingMask.to_ulong());
        for (std::size_t i = 0; i < count; ++i)
            if (entryPasses(e, i, camera, planes, mask))
                visible.push_back(std::uint32_t(i));
    }

    // The full test, asking the renderable itself. checked says that the skip and decal questions
    // were already answered when the candidates were made. Without a camera, whatever gets past
    // those questions passes; without planes, the camera tests the bounds itself.
    bool passesCameraFilter(Renderable* renderable, Camera* camera, const FrustumPlanes* planes, bool checked)
    {
        if (!checked && (renderable->skipsCameraRender() || renderable->isDecal()))
            return false;
        if (camera && !renderable->checkLayerMask(camera->cullingMask))
            return false;
        if (renderable->isAlwaysVisible() || !camera)
            return true;
        if (planes)
            return Camera::isInPlanes(*planes, renderable->getBounds(true), cameraMargin);
        return camera->isInFrustum(renderable->getBounds(true), cameraMargin);
    }

    // Submits one queue: opaque objects at once in list order, transparent ones afterwards from
    // far to near. The ordinary queue also draws the sky first. A given visible list is taken as
    // already culled and only its queue is checked.
    void renderObjects(Camera* camera, int viewBase, RenderQueue queue, const glm::mat4& view,
                       const glm::mat4& projection, const glm::mat4& skyMatrix,
                       const std::vector<Renderable*>* visible)
    {
        (void)view;
        (void)projection;
        const gfx::ViewId target = objectView(viewBase, queue);
        // Nothing is drawn, not even the sky, unless the device takes more than one framebuffer
        // attachment and the combine program exists.
        const gfx::Caps* caps = gfx::getCaps();
        if (!caps || caps->limits.maxFBAttachments <= 1 || !gfx::isValid(Renderer::programs.combine))
            return;
        if (queue == RenderQueue::Ordinary)
            renderSkybox(gfx::ViewId(viewBase), camera, skyMatrix, {});

        glm::vec3 eye(0.0f);
        if (camera && camera->getTransform())
            eye = camera->getTransform()->getPosition();
        const std::uint64_t state = opaqueState(camera && camera->invertCulling);
        PassUniforms::beginPassEpoch();
        const std::function<void()> cameraUniforms = [camera] { setCameraUniforms(camera); };
        const int targetView = target;
        const auto submit = [&](Renderable* renderable) {
            renderable->onRenderViews(camera, &targetView, 1, state, gfx::ProgramHandle{}, RenderPath::Forward,
                                      cameraUniforms);
        };

        std::vector<std::pair<float, Renderable*>> transparent;
        const auto consider = [&](Renderable* renderable) {
            if (!renderable->isTransparent())
            {
                submit(renderable);
                return;
            }
            const AxisAlignedBox bounds = renderable->getBounds(true);
            // Unbounded objects sort as if they stood at the origin: an infinite or NaN distance
            // would upset the comparison used for sorting.
            const glm::vec3 centre = bounds.isFinite() ? bounds.getCenter() : glm::vec3(0.0f);
            transparent.emplace_back(glm::length(centre - eye), renderable);
        };
        if (visible)
        {
            for (Renderable* renderable : *visible)
                if (renderable->getRenderQueue() == queue)
                    consider(renderable);
        }
        else if (camera && Renderer::passFrame != 0)
        {
            // The ordinary queue's stable entries are left out of the others.
            const FrustumPlanes planes = camera->getFrustumPlanes();
            const CameraEntries& entries = cameraEntries();
            const auto mask = std::uint32_t(camera->cullingMask.to_ulong());
            for (std::uint32_t i : entries.others)
            {
                Renderable* renderable = entries.renderables[i];
                // The kept queue holds only for stable entries; an unstable one is asked now.
                const RenderQueue entryQueue =
                    entries.test[i] == CameraEntries::Test::Ask ? renderable->getRenderQueue() : entries.queue[i];
                if (entryQueue == queue && entryPasses(entries, i, camera, planes, mask))
                    consider(renderable);
            }
        }
        else
        {
            // The way taken outside a frame or without a camera: no entries are kept then, so each
            // candidate is asked directly. The empty planes of a null camera are never read, as
            // null is passed instead.
            const FrustumPlanes planes = camera ? camera->getFrustumPlanes() : FrustumPlanes{};
            const CameraCandidates& candidates = cameraCandidates();
            for (std::size_t i = 0; i < candidates.objects.size(); ++i)
            {
                Renderable* renderable = candidates.objects[i];
                if (renderable->getRenderQueue() == queue &&
                    passesCameraFilter(renderable, camera, camera ? &planes : nullptr, candidates.checked[i] != 0))
                    consider(renderable);
            }
        }
        // Far to near, so that nearer surfaces blend over farther ones: distances 3 and 10 are
        // submitted as 10, then 3. Being stable, the sort keeps list order for equal distances,
        // which avoids flicker between frames.
        std::stable_sort(transparent.begin(), transparent.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& entry : transparent)
            submit(entry.second);
    }

    // Draws the sky once per shader pass, into the given view. It does nothing when the camera
    // clears to something other than the skybox, or while the material or its shader is not
    // loaded. A null camera does draw the sky.
    void renderSkybox(gfx::ViewId view, Camera* camera, const glm::mat4& skyMatrix, std::function<void()> drawSetup)
    {
        Material* sky = Environment::skyMaterial;
        if ((camera && camera->clearFlags != ClearFlags::Skybox) || !sky || !sky->loaded || !sky->getShader() ||
            !sky->getShader()->isLoaded())
            return;
        for (Shader::Pass* pass : sky->getShader()->passes)
        {
            if (!pass)
                continue;
            Shader::PassProgram* program = nullptr;
            // The variant must match the material's defines exactly. Without a match, the pass
            // still draws with the default sky state and a default handle, and the material's
            // uniforms are not submitted.
            for (Shader::PassProgram& candidate : pass->programs)
                if (candidate.definesHash == sky->definesHash)
                {
                    program = &candidate;
                    break;
                }
            std::uint64_t state = Renderer::stateSky;
            gfx::ProgramHandle handle;
            if (program)
            {
                state = Shader::Pass::getRenderState(program, Renderer::stateSky);
                gfx::setStencil(Shader::getStencilState(program));
                sky->submitUniforms(program, camera);
                handle.idx = program->program;
            }
            // drawSetup runs after the camera uniforms and right before the draw, so a caller can
            // replace any of them, for instance with the view of a cube face. It runs for each
            // pass and may be empty.
            setCameraUniforms(camera);
            if (drawSetup)
                drawSetup();
            if (Renderer::sky.model == SkyModel::Box)
                Primitives::drawCube(skyMatrix, view, state, handle);
            else
                Primitives::drawSphere(skyMatrix, view, state, handle);
        }
    }
}
