/*
 * Computes the matrices of the lights that cast shadows and submits the casters' depth draws into
 * their maps. Both passes take the same path: shadowLights picks the lights, the matrices and
 * frustum planes are stored in the light, frameCasters supplies the casters, the pass narrows them
 * down to candidates, frustumMasks marks the views each one reaches, and submitCandidates draws
 * them. A light's place in shadowLights fixes its block of four views. The snapshot and the
 * candidates live in static storage, so two passes must not run at once.
 */
#include "Renderer/ShadowMaps.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Assets/Texture.h"
#include "Core/Engine.h"
#include "Core/GameObject.h"
#include "Core/ProjectSettings.h"
#include "Renderer/DrawSubmission.h"
#include "Renderer/Light.h"
#include "Renderer/Renderable.h"
#include "Renderer/PassUniforms.h"
#include "Renderer/Renderer.h"

namespace GX
{
    namespace
    {
        const gfx::Caps* caps()
        {
            return gfx::getCaps();
        }

        // True when clip depth runs from -1 to 1, false when it runs from 0 to 1 or when there are
        // no caps. The projections and textureBias have to agree on this answer, or stored and
        // compared depths would differ.
        bool homogeneousDepth()
        {
            return caps() && caps()->homogeneousDepth;
        }

        // True when texture row zero is the bottom one. It decides the vertical flip in
        // textureBias and the quadrant order of point lights; without caps the answer is false.
        bool originBottomLeft()
        {
            return caps() && caps()->originBottomLeft;
        }

        // A true result also means that projectSettings isn't null, and
        // renderDirectionalLightShadows relies on that when it dereferences it.
        bool shadowsOn()
        {
            return Renderer::projectSettings && Renderer::projectSettings->shadowsEnabled && Renderer::shadows.enabled;
        }

        // Sets the clear for all four views of a light's block, even if the light uses fewer.
        // Depth is cleared to 1, the far end, so that whatever is drawn lies nearer.
        void clearViews(int first)
        {
            for (int v = first; v < first + 4; ++v)
                gfx::setViewClear(gfx::ViewId(v), GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH, 0x000000ff, 1.0f, 0);
        }

        // Cameras whose frustum decides whether a point or spot light is drawn.
        std::vector<Camera*> cullingCameras()
        {
            std::vector<Camera*> result;
            const bool runtime = Engine::getSingleton()->isRuntime;
            for (RenderCamera* renderCamera : Renderer::cameras)
            {
                auto* camera = renderCamera ? renderCamera->asCamera() : nullptr;
                // Outside runtime just the first entry of the list counts: the loop ends there
                // even if that entry is null or isn't a Camera, and its active state isn't asked.
                if (!runtime)
                {
                    if (camera)
                        result.push_back(camera);
                    break;
                }
                if (camera && camera->isActiveCamera())
                    result.push_back(camera);
            }
            return result;
        }

        glm::mat4 yawPitchRoll(float yawDegrees, float pitchDegrees, float rollDegrees)
        {
            // Rows of the rotation (row-vector convention), stored as matrix rows.
            const float sy = std::sin(glm::radians(yawDegrees)), cy = std::cos(glm::radians(yawDegrees));
            const float sp = std::sin(glm::radians(pitchDegrees)), cp = std::cos(glm::radians(pitchDegrees));
            const float sr = std::sin(glm::radians(rollDegrees)), cr = std::cos(glm::radians(rollDegrees));
            const glm::vec3 row0(sr * sp * sy + cr * cy, sr * cp, sr * sp * cy - cr * sy);
            const glm::vec3 row1(cr * sp * sy - sr * cy, cr * cp, cr * sp * cy + sr * sy);
            const glm::vec3 row2(cp * sy, -sp, cp * cy);
            glm::mat4 m(1.0f);
            // glm indexes the column first, so m[c][0] fills row 0 and m * v gives the dot
            // products of v with the three rows. A yaw of 180 degrees alone gives the rows (-1, 0,
            // 0), (0, 1, 0) and (0, 0, -1).
            for (int c = 0; c < 3; ++c)
            {
                m[c][0] = row0[c];
                m[c][1] = row1[c];
                m[c][2] = row2[c];
            }
            return m;
        }

        // What a caster's draws set before each submit: the camera's and the light's values.
        std::function<void()> casterSetup(Light* light, Camera* camera)
        {
            // Both pointers are captured bare, so the function must not be kept beyond the life of
            // the light or the camera. The camera may be null, as in the point and spot pass.
            return [light, camera] {
                if (camera)
                    camera->setCameraUniforms();
                light->setUniforms();
            };
        }

        // Adds up the squared gap on each axis, and an axis on which the point lies within the box
        // adds nothing. For a box from 0 to 1 on every axis and the point (3, 0.5, -2) that is 4 +
        // 0 + 4 = 8. The caller compares with a squared distance and so needs no root.
        float boxDistanceSquared(const AxisAlignedBox& box, const glm::vec3& point)
        {
            float total = 0.0f;
            for (int axis = 0; axis < 3; ++axis)
            {
                float d = 0.0f;
                if (point[axis] < box.getMinimum()[axis])
                    d = box.getMinimum()[axis] - point[axis];
                else if (point[axis] > box.getMaximum()[axis])
                    d = point[axis] - box.getMaximum()[axis];
                total += d * d;
            }
            return total;
        }

        // The largest |z| of a finite box's corners in a view: the centre's depth
        // plus the half sizes along the view's depth row.
        struct DepthExtent
        {
            // The view's third row, which yields the depth of a point; glm stores columns, hence
            // the changing first index in the constructor.
            glm::vec3 row, absRow;
            float offset;

            explicit DepthExtent(const glm::mat4& view)
                : row(view[0][2], view[1][2], view[2][2]), absRow(glm::abs(row)), offset(view[3][2])
            {
            }
            // Needs a finite box. With the row (0, 0, 1), an offset of -5 and a box from 1 to 3 in
            // z, the centre's depth is -3 and the half size adds 1, giving 4: the depth of the
            // corner at z = 1 without its sign. This replaces transforming eight corners.
            float extent(const AxisAlignedBox& box) const
            {
                const glm::vec3 centre = (box.getMinimum() + box.getMaximum()) * 0.5f;
                const glm::vec3 half = (box.getMaximum() - box.getMinimum()) * 0.5f;
                const float depth = glm::dot(row, centre) + offset;
                return std::abs(depth) + glm::dot(absRow, half);
            }
        };

        // A box that isn't finite gets the largest float as its radius, so the plane tests don't
        // reject it.
        void casterSphere(const AxisAlignedBox& bounds, glm::vec3& centre, float& radius)
        {
            centre = bounds.isFinite() ? bounds.getCenter() : glm::vec3(0.0f);
            radius = bounds.isFinite() ? bounds.getMaxHalfExtent() : std::numeric_limits<float>::max();
        }

        // A renderable as the shadow passes of a frame see it.
        struct Caster
        {
            // Bounds, centre and radius belong together: takeFacts derives the sphere from the box
            // each time it stores one.
            AxisAlignedBox bounds;
            glm::vec3 centre{0.0f};
            float radius = 0.0f;
            Renderable* renderable = nullptr;
            // The value askLayer means that no fixed layer is known, and inLayers then puts the
            // question to the renderable itself.
            std::int32_t layer = CasterFacts::askLayer;
            // 1 + its index in the plain draws, 0 when drawn through onRenderViews.
            std::uint32_t draw = 0;
            // Its matrix among the plain draws' matrices.
            std::uint32_t model = 0;
            bool caster = false;
            bool lightmapStatic = false;
            // Such an entry submits no draw, but its box still widens the depth range of a
            // directional light.
            bool drawsNothing = false;
            // Asked again at every use (listed in CasterSnapshot::unstable).
            bool unstable = false;
        };

        // The renderables' caster answers in list order, kept from frame to
        // frame: a new frame's passes ask again only the renderables told of a
        // change since (Renderable::noteChanged) and those whose answers may
        // change within a frame; taken anew whenever the list, the batching
        // flags or Renderer::keptRevision changed, or outside passes.
        struct CasterSnapshot
        {
            // The Renderer::passFrame of the last take. Zero stands for no take yet or one made
            // outside the passes, and frameCasters doesn't reuse such a snapshot.
            std::uint32_t frame = 0;
            std::uint64_t listRevision = 0;
            std::uint64_t keptRevision = 0;
            // The position of an entry is also written to its renderable's casterSlot, which is
            // how updateChanged finds it again.
            std::vector<Caster> casters;
            // Indices of the entries asked again at every use.
            std::vector<std::uint32_t> unstable;
            // A draw can serve several neighbouring casters, while models holds one matrix for
            // each plain caster.
            std::vector<CasterDraw> draws;
            std::vector<glm::mat4> models;
            // The renderables walked each frame: all but those batching static,
            // kept while the list and the objects' batching flags stay the same.
            std::vector<Renderable*> walked;
            std::uint64_t walkedListRevision = 0;
            std::uint64_t walkedBatchingRevision = 0;
            bool walkedValid = false;
        };

        // The casters a light's pass may draw, in snapshot order, with their
        // spheres and the views each reaches.
        struct Candidates
        {
            std::vector<std::uint32_t> index;
            ShadowMaps::Spheres spheres;
            std::vector<std::uint8_t> masks;

            // Leaves masks untouched, since frustumMasks resizes and rewrites them. Clearing a
            // vector keeps its capacity, so later passes rarely need to allocate.
            void clear()
            {
                index.clear();
                spheres.clear();
            }
            void reserve(std::size_t n)
            {
                index.reserve(n);
                spheres.reserve(n);
            }
            void push(std::uint32_t at, const glm::vec3& centre, float radius)
            {
                index.push_back(at);
                spheres.push(centre, radius);
            }
        };

        // Storage kept from frame to frame for a light's casters.
        Candidates& candidates()
        {
            static Candidates kept;
            return kept;
        }

        // Decides which casters may share one entry in draws. Any further member of CasterDraw
        // that affects the drawing has to be compared here too, or a renderer would be drawn with
        // its neighbour's value.
        bool sameDraw(const CasterDraw& a, const CasterDraw& b)
        {
            return a.vertexBuffer.idx == b.vertexBuffer.idx && a.indexBuffer.idx == b.indexBuffer.idx &&
                   a.albedo.idx == b.albedo.idx && a.stencil == b.stencil && a.cullState == b.cullState &&
                   a.noCullState == b.noCullState;
        }

        CasterSnapshot& snapshot()
        {
            static CasterSnapshot kept;
            return kept;
        }

        // Copies the answers but not the draw, the matrix or the unstable flag; those decide the
        // kind of entry and are handled by the callers.
        void takeFacts(Caster& entry, const CasterFacts& facts)
        {
            entry.caster = facts.caster;
            entry.layer = facts.layer;
            entry.lightmapStatic = facts.lightmapStatic;
            entry.drawsNothing = facts.drawsNothing;
            entry.bounds = facts.bounds;
            casterSphere(entry.bounds, entry.centre, entry.radius);
        }

        // Asks again the renderables whose answers may change within a frame.
        void askUnstable(CasterSnapshot& s)
        {
            // Refreshing the facts is enough here: an unstable entry is never given a plain draw,
            // so there is no stored matrix to update.
            CasterFacts facts;
            for (std::uint32_t index : s.unstable)
            {
                Caster& entry = s.casters[index];
                entry.renderable->getCasterFacts(facts);
                takeFacts(entry, facts);
            }
        }

        // Brings the kept entries of the `changed` renderables up to date in
        // place; false when one of them joins, leaves, changes its kind of entry
        // or its shared draw (the snapshot is taken anew then).
        bool updateChanged(CasterSnapshot& s, const std::vector<Renderable*>& changed)
        {
            CasterFacts facts;
            // A false result can come after some entries have already been rewritten. That does no
            // harm, because frameCasters then empties the lists and fills them again.
            for (Renderable* renderable : changed)
            {
                // Tested before anything is read through the pointer, since a noted renderable may
                // have left the list.
                if (!Renderer::renderables.contains(renderable))
                    continue;
                const std::uint32_t slot = renderable->casterSlot;
                // A slot number can be left over from an older snapshot, so it counts only if the
                // entry found there points back to this renderable.
                const bool listed = slot < s.casters.size() && s.casters[slot].renderable == renderable;
                renderable->getCasterFacts(facts);
                if (facts.batched && !listed)
                    continue;
                // Has to match the rule by which frameCasters keeps or skips a renderable, with
                // batched ones left out.
                const bool needed = !facts.batched && (facts.caster || !facts.stable);
                if (!listed)
                {
                    // A new caster belongs at its place in list order, and that can't be had by
                    // appending it.
                    if (needed)
                        return false;
                    continue;
                }
                Caster& entry = s.casters[slot];
                const bool simple = facts.stable && facts.simple && facts.model;
                // The entry has to go, or has to move between the unstable, plain and self-drawn
                // kinds; the side lists would no longer fit it.
                if (!needed || entry.unstable != !facts.stable || (entry.draw != 0) != simple)
                    return false;
                if (simple)
                {
                    // Neighbours may be using the same draw, so it can't be altered for one of
                    // them. The matrix belongs to this entry alone and can be overwritten.
                    if (!sameDraw(s.draws[entry.draw - 1], facts.draw))
                        return false;
                    s.models[entry.model] = *facts.model;
                }
                takeFacts(entry, facts);
            }
            return true;
        }

        // The snapshot for the current frame's passes.
        const CasterSnapshot& frameCasters()
        {
            CasterSnapshot& s = snapshot();
            CasterFacts facts;
            const std::uint64_t revision = Renderer::renderables.getRevision();
            // Later passes of the same frame land here. They ask the unstable entries again but
            // leave the others as they were when the frame's snapshot was made.
            if (Renderer::passFrame != 0 && s.frame == Renderer::passFrame && s.listRevision == revision)
            {
                askUnstable(s);
                return s;
            }
            std::uint32_t since = 0;
            // This call also fills since, which the test below compares with the snapshot's own
            // frame. If the two differ, the reported changes don't continue from where the
            // snapshot stopped, and it is taken anew.
            const std::vector<Renderable*>& changed = Renderable::frameChanges(since);
            const std::uint64_t batching = GameObject::getBatchingRevision();
            // A new frame of an unchanged list and unchanged batching flags keeps the entries
            // brought up to date in the frame of the last take of changes.
            if (Renderer::passFrame != 0 && s.frame != 0 && s.frame == since && s.listRevision == revision &&
                s.keptRevision == Renderer::keptRevision && s.walkedValid && s.walkedListRevision == revision &&
                s.walkedBatchingRevision == batching)
            {
                s.frame = Renderer::passFrame;
                if (updateChanged(s, changed))
                {
                    askUnstable(s);
                    return s;
                }
            }
            s.frame = Renderer::passFrame;
            s.keptRevision = Renderer::keptRevision;
            s.listRevision = revision;
            s.casters.clear();
            s.unstable.clear();
            s.draws.clear();
            s.models.clear();
            // When the list and the batching flags are unchanged, and for instance just
            // keptRevision moved, the shorter list from the last full walk is used instead.
            const bool walkAll =
                !s.walkedValid || s.walkedListRevision != revision || s.walkedBatchingRevision != batching;
            if (walkAll)
            {
                s.walked.clear();
                s.walkedListRevision = revision;
                s.walkedBatchingRevision = batching;
                s.walkedValid = true;
            }
            // Each renderable's memory is asked for a few entries ahead: the
            // object itself, then what its answers read.
            const std::size_t count = walkAll ? Renderer::renderables.size() : s.walked.size();
            // Reads the container as a plain array, so its elements have to be contiguous. The
            // empty case is handled first because begin() may not be dereferenced then.
            Renderable* const* list = count == 0 ? nullptr : walkAll ? &*Renderer::renderables.begin() : s.walked.data();
            // At i = 0 the object at 16 and the answers of the one at 8 are requested. An object
            // is thus fetched eight steps before prefetchCasterFacts is called on it.
            constexpr std::size_t objectAhead = 16, factsAhead = 8;
            for (std::size_t i = 0; i < count; ++i)
            {
                if (i + objectAhead < count)
                {
                    const char* object = reinterpret_cast<const char*>(list[i + objectAhead]);
                    // A prefetch is a hint and doesn't fault, so an address just before or after
                    // the object is acceptable.
                    __builtin_prefetch(object - 64);
                    __builtin_prefetch(object);
                    __builtin_prefetch(object + 64);
                }
                if (i + factsAhead < count)
                    list[i + factsAhead]->prefetchCasterFacts();
                Renderable* renderable = list[i];
                renderable->getCasterFacts(facts);
                // Filled on a full walk only, when list points into Renderer::renderables. Pushing
                // while reading from s.walked could move the very array being read.
                if (walkAll && !facts.batched)
                    s.walked.push_back(renderable);
                // A renderable that casts nothing now but isn't stable stays in, because it may
                // answer differently when asked again within the frame.
                if (!facts.caster && facts.stable)
                    continue;
                // Set before the entry is appended, while the size still equals the new entry's
                // index.
                renderable->casterSlot = std::uint32_t(s.casters.size());
                Caster& entry = s.casters.emplace_back();
                entry.renderable = renderable;
                takeFacts(entry, facts);
                entry.unstable = !facts.stable;
                if (!facts.stable)
                    s.unstable.push_back(std::uint32_t(s.casters.size() - 1));
                else if (facts.simple && facts.model)
                {
                    // Renderers sharing mesh and material share one draw.
                    if (s.draws.empty() || !sameDraw(s.draws.back(), facts.draw))
                        s.draws.push_back(facts.draw);
                    s.models.push_back(*facts.model);
                    // Counts from 1, leaving 0 for entries without a plain draw. Casters with the
                    // draws A, A, B get 1, 1, 2; another A after that opens a third draw, since
                    // just the last one is compared.
                    entry.draw = std::uint32_t(s.draws.size());
                    entry.model = std::uint32_t(s.models.size() - 1);
                }
            }
            return s;
        }

        // A Mixed light skips the lightmap static casters, whereas a Realtime light draws them as
        // well. Baked lights don't get this far, as shadowLights drops them.
        bool castsInto(const Caster& entry, LightRenderMode renderMode)
        {
            return entry.caster && !(renderMode == LightRenderMode::Mixed && entry.lightmapStatic);
        }

        bool inLayers(const Caster& entry, const std::bitset<32>& mask)
        {
            if (entry.layer == CasterFacts::askLayer)
                return entry.renderable->checkLayerMask(mask);
            // The range is checked first because std::bitset::test throws for a position outside
            // the set. A layer of -1 or 32 is therefore in no mask.
            return entry.layer >= 0 && entry.layer < 32 && mask.test(std::size_t(entry.layer));
        }

        // The program of a plain caster draw: without the alpha test when its
        // albedo map is the null texture (opaque white), whose every texel passes it.
        gfx::ProgramHandle casterProgram(const CasterDraw& draw)
        {
            const Texture* opaque = Renderer::nullTexture;
            if (opaque && gfx::isValid(Renderer::programs.shadowCasterOpaque) && gfx::isValid(draw.albedo) &&
                draw.albedo.idx == opaque->handle.idx)
                return Renderer::programs.shadowCasterOpaque;
            // Also the answer when the opaque program or one of the textures is missing. The
            // validity tests above matter: two invalid handles could carry the same index and pass
            // for a match.
            return Renderer::programs.shadowCaster;
        }

        // One caster into the views of viewMask (bit b: view firstView + b), its draws
        // recorded once: plain ones through the run, others through the renderable.
        void submitCaster(const CasterSnapshot& s, const Caster& entry, int firstView, std::uint32_t viewMask,
                          std::uint64_t state, Camera* camera, const std::function<void()>& setup,
                          DrawSubmission::CasterRun& run)
        {
            if (viewMask == 0 || entry.drawsNothing)
                return;
            const gfx::ProgramHandle program = Renderer::programs.shadowCaster;
            if (entry.draw != 0)
            {
                // Undoes the offset of one that frameCasters added to the index.
                const CasterDraw& draw = s.draws[entry.draw - 1];
                // A CasterDraw holds ready states for two cases: depth only with culling, used for
                // point and spot lights, and depth only without it, used for directional ones.
                // With any other state the caster goes through its renderable below.
                const bool cull = state == Renderer::stateDepthOnly;
                if (cull || state == (Renderer::stateDepthOnly & ~GFX_STATE_CULL_MASK))
                {
                    run.submit(draw, s.models[entry.model], cull ? draw.cullState : draw.noCullState, firstView,
                               viewMask, casterProgram(draw));
                    return;
                }
            }
            // Closes the run of plain draws before the renderable submits draws of its own, so the
            // two don't mix.
            run.end();
            int views[8];
            int viewCount = 0;
            // Takes the lowest set bit each round and then clears it. With firstView 4 and the
            // mask 1010 in binary, the views are 5 and 7. Limiting the mask to eight bits keeps
            // the count within the array.
            for (std::uint32_t bits = viewMask & 0xffu; bits; bits &= bits - 1)
                views[viewCount++] = firstView + __builtin_ctz(bits);
            entry.renderable->onRenderViews(camera, views, viewCount, state, program, RenderPath::Forward, setup);
        }

        // The candidates' draws into the views their masks name, in order.
        void submitCandidates(const CasterSnapshot& s, const Candidates& list, int firstView, std::uint64_t state,
                              Camera* camera, const std::function<void()>& setup)
        {
            DrawSubmission::CasterRun run;
            // There has to be one mask for each index, so frustumMasks must have run on this
            // list's spheres since the last push.
            const std::uint8_t* masks = list.masks.data();
            const std::size_t count = list.index.size();
            for (std::size_t i = 0; i < count; ++i)
                if (masks[i] != 0)
                    submitCaster(s, s.casters[list.index[i]], firstView, masks[i], state, camera, setup, run);
        }
    }

    namespace ShadowMaps
    {
        // Splits the range from nearClip to farClip into cascades that overlap a little. nearClip
        // has to be above zero, since farClip is divided by it.
        Cascades computeCascades(float nearClip, float farClip, int count)
        {
            Cascades result;
            // A count of 0 gives one cascade and a count of 9 gives four, which fits the four
            // views of a light's block.
            const int n = std::clamp(count, 1, 4);
            result.count = n;
            float split[8] = {};
            split[0] = nearClip;
            for (int k = 1; k < n; ++k)
            {
                const float t = float(k) / float(n);
                // Blends a logarithmic split, weighted 0.6, with an even one, weighted 0.4. For
                // two cascades from 1 to 100, t is 0.5: 0.6 * 10 + 0.4 * 50.5 = 26.2.
                const float s = 0.6f * nearClip * std::pow(farClip / nearClip, t) +
                                0.4f * (nearClip + (farClip - nearClip) * t);
                split[2 * k] = s;
                split[2 * k - 1] = s * 1.005f;
            }
            split[2 * n - 1] = farClip;
            for (int k = 0; k < n; ++k)
            {
                result.starts[std::size_t(k)] = split[2 * k];
                result.ends[std::size_t(k)] = k + 1 < n ? split[2 * k + 2] : split[2 * n - 1];
            }
            // Pulls each later start back into the cascade before it by a tenth of its own length,
            // at least 0.25. In the example from 1 to 100 the second cascade is 73.8 long, so it
            // starts at 26.2 - 7.38 = 18.82 while the first still ends at 26.2.
            for (int k = 1; k < n; ++k)
            {
                const float previous = result.ends[std::size_t(k - 1)];
                result.starts[std::size_t(k)] =
                    previous - std::max(0.25f, 0.1f * (result.ends[std::size_t(k)] - previous));
            }
            return result;
        }

        // Both passes number their view blocks by the position in this list, so they have to use
        // the same filter and the same order. Directional lights are included for that reason, and
        // each pass skips the types it doesn't draw.
        std::vector<Light*> shadowLights()
        {
            std::vector<Light*> result;
            for (Light* light : Renderer::lights)
                if (light && light->castShadows && light->renderMode != LightRenderMode::Baked &&
                    light->isActiveLight())
                    result.push_back(light);
            return result;
        }

        // The planes face inwards: a sphere is outside once its centre lies a full radius or more
        // behind one of them. With radius 2 a distance of -2 is outside and -1.9 isn't. A sphere
        // near a corner can pass without touching the frustum, which costs a draw but loses no
        // shadow.
        bool sphereOutside(const FrustumPlanes& planes, const glm::vec3& centre, float radius)
        {
            for (const glm::vec4& plane : planes)
                if (glm::dot(glm::vec3(plane), centre) + plane.w <= -radius)
                    return true;
            return false;
        }

        void Spheres::clear()
        {
            x.clear();
            y.clear();
            z.clear();
            radius.clear();
        }

        void Spheres::reserve(std::size_t n)
        {
            x.reserve(n);
            y.reserve(n);
            z.reserve(n);
            radius.reserve(n);
        }

        // The coordinates go into four arrays of equal length, which lets frustumMasks load the
        // same coordinate of four spheres at once.
        void Spheres::push(const glm::vec3& centre, float r)
        {
            x.push_back(centre.x);
            y.push_back(centre.y);
            z.push_back(centre.z);
            radius.push_back(r);
        }

        // Writes one byte for each sphere, with bit k set when sphereOutside does not reject the
        // sphere for frustum k. A distance of NaN compares false and so counts as inside, on both
        // paths.
        void frustumMasks(const FrustumPlanes* frusta, int count, const Spheres& spheres,
                          std::vector<std::uint8_t>& masks)
        {
            const std::size_t n = spheres.size();
            masks.resize(n);
            // A mask has eight bits, so eight frusta are the limit. A null pointer or a count of
            // zero leaves every mask at 0, and nothing is drawn.
            count = frusta ? std::clamp(count, 0, 8) : 0;
            const float* xs = spheres.x.data();
            const float* ys = spheres.y.data();
            const float* zs = spheres.z.data();
            const float* rs = spheres.radius.data();
            std::uint8_t* out = masks.data();
            std::size_t i = 0;
#if defined(__SSE2__)
            // Four spheres at a time against every plane of every frustum, with the
            // scalar test's operations in its order (the same bits at the edges).
            __m128 planes[8][6][4];
            // Repeats each plane component over four lanes once, before the loop over the spheres.
            for (int k = 0; k < count; ++k)
                for (int p = 0; p < 6; ++p)
                    for (int c = 0; c < 4; ++c)
                        planes[k][p][c] = _mm_set1_ps(frusta[k][std::size_t(p)][c]);
            const __m128 sign = _mm_set1_ps(-0.0f);
            for (; i + 4 <= n; i += 4)
            {
                const __m128 x = _mm_loadu_ps(xs + i), y = _mm_loadu_ps(ys + i), z = _mm_loadu_ps(zs + i);
                // Flipping the sign bit turns each radius into its negative, the limit that
                // sphereOutside compares with.
                const __m128 negative = _mm_xor_ps(_mm_loadu_ps(rs + i), sign);
                __m128i bits = _mm_setzero_si128();
                for (int k = 0; k < count; ++k)
                {
                    __m128 outside = _mm_setzero_ps();
                    for (int p = 0; p < 6; ++p)
                    {
                        const __m128* plane = planes[k][p];
                        const __m128 d = _mm_add_ps(
                            _mm_add_ps(_mm_add_ps(_mm_mul_ps(plane[0], x), _mm_mul_ps(plane[1], y)), _mm_mul_ps(plane[2], z)),
                            plane[3]);
                        outside = _mm_or_ps(outside, _mm_cmple_ps(d, negative));
                    }
                    // Adds bit k in the lanes that no plane rejected: the and-not clears it
                    // wherever outside is all ones.
                    bits = _mm_or_si128(bits, _mm_andnot_si128(_mm_castps_si128(outside), _mm_set1_epi32(1 << k)));
                }
                // Narrows the four 32-bit lanes to bytes in two steps. Both steps saturate, but a
                // mask is at most 255 and passes unchanged. The masks 1, 0, 3 and 15 come out as
                // those four bytes in that order.
                const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(bits, bits), _mm_setzero_si128());
                const std::uint32_t four = std::uint32_t(_mm_cvtsi128_si32(packed));
                // Copied as bytes, because out + i need not be aligned for a 32-bit write.
                std::memcpy(out + i, &four, 4);
            }
#endif
            // Handles what is left after the groups of four: of ten spheres, those at 8 and 9.
            // Without SSE2 it does all the work.
            for (; i < n; ++i)
            {
                std::uint32_t bits = 0;
                const glm::vec3 centre(xs[i], ys[i], zs[i]);
                for (int k = 0; k < count; ++k)
                    if (!sphereOutside(frusta[k], centre, rs[i]))
                        bits |= 1u << k;
                out[i] = std::uint8_t(bits);
            }
        }

        // A point light is covered by four wide views instead of six cube faces. Faces 0 and 1
        // look downwards along +z and -z, faces 2 and 3 upwards along -x and +x. A face number out
        // of range is clamped to 0..3.
        glm::mat4 pointFaceView(int face, const glm::vec3& position)
        {
            static const float angles[4][3] = {
                {0.0f, 27.367806f, 0.0f}, {180.0f, 27.367806f, 0.0f}, {-90.0f, -27.367806f, 0.0f},
                {90.0f, -27.367806f, 0.0f}};
            const float* a = angles[std::clamp(face, 0, 3)];
            // The rows of the rotation become the view's rows: view = R (p - position).
            const glm::mat4 rows = yawPitchRoll(a[0], a[1], a[2]);
            glm::mat4 view = rows;
            // The w of 0 makes this a pure rotation of the position. Its negative as translation
            // puts the light at the origin of the view.
            view[3] = glm::vec4(-glm::vec3(rows * glm::vec4(position, 0.0f)), 1.0f);
            return view;
        }

        // Left-handed, because the views from pointFaceView have positive z in front of the light.
        glm::mat4 pointProjection(float range)
        {
            const float r = std::max(0.02f, range);
            // A thousandth of the range, but at least 0.01 and at most half the range, so the near
            // plane stays in front of the far one. A range of 50 gives 0.05, a range of 0.02 gives
            // 0.01.
            const float nearClip = std::min(0.5f * r, std::max(0.01f, 0.001f * r));
            const float fovy = glm::radians(128.26439f);
            return homogeneousDepth() ? glm::perspectiveLH_NO(fovy, 1.9293683f, nearClip, r)
                                      : glm::perspectiveLH_ZO(fovy, 1.9293683f, nearClip, r);
        }

        glm::mat4 spotProjection(float outerAngle, float range)
        {
            const float r = std::max(0.02f, range);
            const float nearClip = std::min(0.5f * r, std::max(0.01f, 0.01f * r));
            // The NaN test has to come first, since std::clamp would hand a NaN through. An angle
            // of 200 becomes 179, short of the 180 degrees at which the tangent of the half angle
            // has no finite value.
            const float angle = std::isnan(outerAngle) ? 1.0f : std::clamp(outerAngle, 1.0f, 179.0f);
            return perspectiveMatrix(angle, 1.0f, nearClip, r);
        }

        glm::mat4 spotView(const glm::vec3& position, const glm::vec3& direction)
        {
            // A light pointing straight up or down needs another up vector.
            const glm::vec3 up = std::abs(direction.y) > 0.999f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
            // Right-handed, so what the spot light sees has negative z, the opposite of the point
            // light's faces.
            return glm::lookAtRH(position, position + direction, up);
        }

        // Maps clip space to a square region of the shadow map, with offset as its centre and
        // scale as its half size. Scale and offset 0.5 take x from -1..1 to 0..1 and cover the
        // whole map; scale 0.25 covers a quadrant. The offsets sit in the last column and are
        // multiplied by w, so they survive the perspective divide.
        glm::mat4 textureBias(float scale, const glm::vec2& offset)
        {
            const float sy = originBottomLeft() ? scale : -scale;
            glm::mat4 m(1.0f);
            m[0][0] = scale;
            m[1][1] = sy;
            m[3][0] = offset.x;
            m[3][1] = offset.y;
            // Depth from -1..1 is brought to 0..1; a depth that is already 0..1 passes through.
            if (homogeneousDepth())
            {
                m[2][2] = 0.5f;
                m[3][2] = 0.5f;
            }
            return m;
        }
    }

    void Renderer::renderPointAndSpotLightShadows()
    {
        if (!shadowsOn())
            return;
        const std::vector<Light*> lights = ShadowMaps::shadowLights();
        const std::vector<Camera*> cameras = cullingCameras();
        for (std::size_t i = 0; i < lights.size(); ++i)
        {
            Light* light = lights[i];
            if (light->type == LightType::Directional)
                continue;
            // Uses the place among all shadow lights, so a directional light takes up a block here
            // too: after one directional light, a spot light starts at view 4.
            const int firstView = int(4 * i);
            // The eighth light uses views 28 to 31; a ninth would start at 32 and ends the loop.
            if (firstView + 3 >= 32)
                break;  // the shadow views of a block are full
            clearViews(firstView);

            const glm::vec3 position = light->getWorldPosition();
            const glm::vec3 direction = light->getWorldDirection();
            const float r = std::max(0.02f, light->radius);
            auto sphereSeen = [&](Camera* camera) {
                return !ShadowMaps::sphereOutside(camera->getFrustumPlanes(), position, light->radius);
            };
            // With no culling cameras at all this is true as well. The light is then skipped and
            // keeps the matrices it had.
            if (std::none_of(cameras.begin(), cameras.end(), sphereSeen))
                continue;

            const bool point = light->type == LightType::Point;
            const int faces = point ? 4 : 1;
            glm::mat4 views[4];
            glm::mat4 projection;
            if (point)
            {
                projection = ShadowMaps::pointProjection(r);
                // The centres of four quadrants: a point light's faces share one map laid out two
                // by two.
                static const glm::vec2 offsets[4] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
                // With row zero at the bottom the two rows of quadrants change places. Face 0 is
                // drawn into the rectangle at (0, 0) and then has to be looked up at (0.25, 0.75).
                static const int bottomLeftQuadrant[4] = {2, 3, 0, 1};
                for (int k = 0; k < 4; ++k)
                {
                    views[k] = ShadowMaps::pointFaceView(k, position);
                    const int quadrant = originBottomLeft() ? bottomLeftQuadrant[k] : k;
                    // Read from right to left: world to view, view to clip, clip to the face's
                    // quadrant of the map.
                    light->cascadeMatrices[std::size_t(k)] =
                        ShadowMaps::textureBias(0.25f, offsets[quadrant]) * projection * views[k];
                }
            }
            else
            {
                projection = ShadowMaps::spotProjection(light->getOuterRadius(), r);
                views[0] = ShadowMaps::spotView(position, direction);
                // A spot light has one view, but all four slots get its matrix, so none holds a
                // value from an earlier use of the light.
                for (int k = 0; k < 4; ++k)
                    light->cascadeMatrices[std::size_t(k)] =
                        ShadowMaps::textureBias(0.5f, glm::vec2(0.5f)) * projection * views[0];
            }
            for (int k = 0; k < faces; ++k)
                computeFrustumPlanes(light->cascadeFrustumPlanes[std::size_t(k)], views[k], projection);

            const bool hasMaps = !light->shadowTextures.empty();
            if (hasMaps)
            {
                const auto size = std::uint16_t(light->shadowMapSize);
                const auto h = std::uint16_t(light->shadowMapSize / 2);
                for (int k = 0; k < faces; ++k)
                {
                    const auto view = gfx::ViewId(firstView + k);
                    // For a map of size 1024, h is 512 and face 3 gets the rectangle that starts
                    // at (512, 512).
                    if (point)
                        gfx::setViewRect(view, std::uint16_t((k % 2) * h), std::uint16_t((k / 2) * h), h, h);
                    else
                        gfx::setViewRect(view, 0, 0, size, size);
                    gfx::setViewTransform(view, &views[k][0][0], &projection[0][0]);
                    gfx::setViewFrameBuffer(view, light->shadowFrameBuffers[0]);
                    // Makes sure the view is processed, and with it the clear, even if no caster
                    // is submitted. Otherwise the map could go on showing old shadows.
                    gfx::touch(view);
                }
            }
            else
                continue;  // no map to draw into

            // This light's matrices are new: its casters set its values again.
            PassUniforms::beginPassEpoch();
            const std::function<void()> setup = casterSetup(light, nullptr);
            // The cameras that see the light; a caster on a layer one of them draws is seen.
            std::vector<Camera*> seeing;
            // The union of the masks of the cameras that see the light: with one drawing layer 0
            // and another layer 3, casters on either layer are kept.
            std::bitset<32> seenLayers;
            for (Camera* camera : cameras)
                if (sphereSeen(camera))
                {
                    seeing.push_back(camera);
                    seenLayers |= camera->cullingMask;
                }
            // Called for each light, but within one frame the later calls merely ask the unstable
            // entries again. The reference points to static storage that the next call may change.
            const CasterSnapshot& snap = frameCasters();
            Candidates& list = candidates();
            list.clear();
            list.reserve(snap.casters.size());
            for (std::size_t index = 0; index < snap.casters.size(); ++index)
            {
                const Caster& entry = snap.casters[index];
                // Drops casters out of the light's reach before the costlier frustum tests.
                if (!castsInto(entry, light->renderMode) || !entry.bounds.intersectsSphere(position, light->radius))
                    continue;
                // A known layer is tested once against the union; an entry without one is asked
                // with the mask of each seeing camera in turn.
                const bool seen = entry.layer != CasterFacts::askLayer
                                      ? inLayers(entry, seenLayers)
                                      : std::any_of(seeing.begin(), seeing.end(), [&](Camera* camera) {
                                            return entry.renderable->checkLayerMask(camera->cullingMask);
                                        });
                if (seen && !entry.drawsNothing)
                    list.push(std::uint32_t(index), entry.centre, entry.radius);
            }
            // One frustum for a spot light, four for a point light; the bits above that stay 0, so
            // the unused views of the block get no draws.
            ShadowMaps::frustumMasks(light->cascadeFrustumPlanes.data(), faces, list.spheres, list.masks);
            submitCandidates(snap, list, firstView, stateDepthOnly, nullptr, setup);
        }
    }

    void Renderer::renderDirectionalLightShadows(Camera* camera, const glm::mat4& inverseView, int viewBase)
    {
        if (!shadowsOn() || !camera)
            return;
        const std::vector<Light*> lights = ShadowMaps::shadowLights();
        const ProjectSettings& settings = *projectSettings;
        for (std::size_t i = 0; i < lights.size(); ++i)
        {
            Light* light = lights[i];
            if (light->type != LightType::Directional)
                continue;
            if (4 * i + 3 >= 32)
                break;  // the shadow views of a block are full
            // viewBase shifts the whole block, which lets the caller give different cameras
            // different views.
            const int firstView = viewBase + int(4 * i);
            clearViews(firstView);

            // Half the height and half the width of the view at distance 1. A fov of 90 degrees
            // gives a tanY of 1.
            const float tanY = std::tan(glm::radians(camera->fov) * 0.5f);
            const float tanX = camera->getAspectRatio() * tanY;
            const glm::vec3 c = glm::vec3(inverseView[3]);
            const glm::vec3 d = light->getWorldDirection();
            const glm::vec3 up = std::abs(d.y) > 0.999f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
            // The eye is the camera's position, so light space is centred on the camera. The
            // cascades share this view and differ just in their projections.
            const glm::mat4 lightView = glm::lookAtRH(c, c + d, up);

            const float nearClip = std::max(0.01f, camera->nearClipDistance);
            // The nearer of the camera's far plane and the shadow distance, each kept at least
            // 0.01 beyond the near plane so that the range can't be empty. A far plane of 1000 and
            // a shadow distance of 150 give 150.
            const float farClip = std::min(std::max(nearClip + 0.01f, camera->farClipDistance),
                                           std::max(nearClip + 0.01f, settings.shadowsDistance));
            const ShadowMaps::Cascades cascades =
                ShadowMaps::computeCascades(nearClip, farClip, settings.shadowsCascadesCount);
            const int n = cascades.count;

            // The light's casters for this camera within the shadow distance, found
            // once: their bounds give the depth extent, their spheres the cascades.
            const CasterSnapshot& snap = frameCasters();
            Candidates& list = candidates();
            list.clear();
            list.reserve(snap.casters.size());
            const DepthExtent depth(lightView);
            // The smallest depth range to either side of the camera: a shadow distance of 50
            // starts it at 100. Casters that reach further extend it below.
            float extent = std::max(10.0f, 2.0f * settings.shadowsDistance);
            const float distanceSquared = settings.shadowsDistance * settings.shadowsDistance;
            for (std::size_t index = 0; index < snap.casters.size(); ++index)
            {
                const Caster& entry = snap.casters[index];
                if (!castsInto(entry, light->renderMode) || !inLayers(entry, camera->cullingMask))
                    continue;
                const AxisAlignedBox& bounds = entry.bounds;
                if (bounds.isNull())
                    continue;
                // A box that isn't finite has no usable distance or depth, so it skips both steps
                // and stays a candidate.
                if (bounds.isFinite())
                {
                    if (boxDistanceSquared(bounds, c) > distanceSquared)
                        continue;
                    // Done before the candidate is accepted, so every finite caster in reach
                    // counts towards the depth range. The added 1 leaves a margin in front of the
                    // depth planes.
                    extent = std::max(extent, depth.extent(bounds) + 1.0f);
                }
                if (!entry.drawsNothing)
                    list.push(std::uint32_t(index), entry.centre, entry.radius);
            }
            // Rounded up to a whole number, so that small movements of the casters mostly leave
            // the depth range as it is.
            const float e = std::ceil(extent);
            // Leaves x and y of light space unchanged and scales depth, with equal reach before
            // and behind the camera. The crop matrix of each cascade does the fitting in x and y.
            const glm::mat4 projection = orthographicMatrix(-1.0f, 1.0f, -1.0f, 1.0f, -e, e);

            glm::mat4 cascadeProjections[4];
            // Clip space is 2 wide, so multiplying by half the map size turns clip units into
            // texels.
            const float half = float(light->shadowMapSize) * 0.5f;
            for (int k = 0; k < n; ++k)
            {
                glm::vec3 minimum(9000.0f), maximum(-9000.0f);
                for (float depth : {cascades.starts[std::size_t(k)], cascades.ends[std::size_t(k)]})
                {
                    // The camera looks along -z. At depth 10 with a tanX of 1 and a tanY of 0.5,
                    // the corners are (±10, ±5, -10); the near and far ends together give eight.
                    const float z = -depth;
                    for (float sx : {-1.0f, 1.0f})
                        for (float sy : {-1.0f, 1.0f})
                        {
                            const glm::vec4 viewCorner(sx * -z * tanX, sy * -z * tanY, z, 1.0f);
                            const glm::vec3 corner = glm::vec3(lightView * (inverseView * viewCorner));
                            minimum = glm::min(minimum, corner);
                            maximum = glm::max(maximum, corner);
                        }
                }
                glm::vec4 minProjected = projection * glm::vec4(minimum, 1.0f);
                glm::vec4 maxProjected = projection * glm::vec4(maximum, 1.0f);
                minProjected /= minProjected.w;
                maxProjected /= maxProjected.w;
                // Reduces the scale to the next value for which 64 / scale is a whole number: 0.3
                // gives 213.33, rounded up to 214, and so 0.299. The cascade still fits because
                // the scale never grows, and slight changes in its size no longer resize the
                // texels.
                auto quantise = [](float scale) { return 64.0f / std::ceil(64.0f / scale); };
                // A width of w needs a scale of 2 / w to fill -1..1; the lower bound of 1e-6
                // avoids dividing by zero.
                const float scaleX = quantise(2.0f / std::max(1e-6f, maxProjected.x - minProjected.x));
                const float scaleY = quantise(2.0f / std::max(1e-6f, maxProjected.y - minProjected.y));
                // Centres the cascade, snapped to whole texels.
                const float offsetX = std::ceil(-0.5f * (maxProjected.x + minProjected.x) * scaleX * half) / half;
                // With half = 512 an offset of -0.2003 is -102.55 texels and is rounded up to
                // -102. Moving in whole texels keeps shadow edges from crawling as the camera
                // moves.
                const float offsetY = std::ceil(-0.5f * (maxProjected.y + minProjected.y) * scaleY * half) / half;
                glm::mat4 crop(1.0f);
                crop[0][0] = scaleX;
                crop[1][1] = scaleY;
                crop[3][0] = offsetX;
                crop[3][1] = offsetY;
                // The crop is applied after the projection, so its scale and offset act on clip
                // coordinates.
                cascadeProjections[k] = crop * projection;
            }

            const glm::mat4 bias = ShadowMaps::textureBias(0.5f, glm::vec2(0.5f));
            for (int k = 0; k < Light::maxCascades; ++k)
            {
                const std::size_t index = std::size_t(k);
                // Slots past the cascade count get the identity matrix and a split of 0, so
                // nothing is left there from a frame with more cascades.
                light->cascadeMatrices[index] = k < n ? bias * cascadeProjections[k] * lightView : glm::mat4(1.0f);
                light->cascadeSplits[index] = k < n ? cascades.ends[index] : 0.0f;
                if (k < n)
                    computeFrustumPlanes(light->cascadeFrustumPlanes[index], lightView, cascadeProjections[k]);
            }
            // The light may have fewer frame buffers than there are cascades. With none, drawn is
            // 0, the masks stay 0 and nothing is submitted.
            const int drawn = std::min<int>(n, int(light->shadowFrameBuffers.size()));
            const auto size = std::uint16_t(light->shadowMapSize);
            for (int k = 0; k < drawn; ++k)
            {
                const auto view = gfx::ViewId(firstView + k);
                gfx::setViewRect(view, 0, 0, size, size);
                gfx::setViewTransform(view, &lightView[0][0], &cascadeProjections[k][0][0]);
                gfx::setViewFrameBuffer(view, light->shadowFrameBuffers[std::size_t(k)]);
                gfx::touch(view);
            }

            // Comes after this light's matrices have been stored and before its first caster, so
            // that the casters set the light's and camera's values again instead of keeping the
            // previous ones.
            PassUniforms::beginPassEpoch();
            // With the cull bits removed both sides of a surface are drawn, and submitCaster picks
            // each plain draw's noCullState.
            const std::uint64_t state = stateDepthOnly & ~GFX_STATE_CULL_MASK;
            const std::function<void()> setup = casterSetup(light, camera);
            // Tests just the cascades that have a frame buffer, so no mask can name a view that
            // wasn't set up above.
            ShadowMaps::frustumMasks(light->cascadeFrustumPlanes.data(), drawn, list.spheres, list.masks);
            submitCandidates(snap, list, firstView, state, camera, setup);
        }
    }
}
