/*
 * Records the draw calls of one camera's frame into a block of consecutive view numbers.
 * renderFrame checks the camera, the view budget and the scene target, gathers sizes and matrices
 * in a Frame, and hands that to the passes in a fixed order: shadows, deferred block, forward
 * objects, reflections, water and particles, callbacks, final image. Each pass finds its view as
 * the block's first pass view plus a pass number. Passes feed each other through the Frame, mainly
 * the current G-buffer set and the list of forward renderables, and through the camera's textures.
 * Bloom targets, blit state and warning flags outlive a frame and are kept at file or class level.
 */
#include "Renderer/CameraPipeline.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Components/Transform.h"
#include "Core/Debug.h"
#include "Core/GameObject.h"
#include "Core/ProjectSettings.h"
#include "Math/Mathf.h"
#include "Renderer/Environment.h"
#include "Renderer/ForwardPasses.h"
#include "Renderer/Light.h"
#include "Renderer/MeshRenderer.h"
#include "Renderer/OcclusionCulling.h"
#include "Renderer/PassUniforms.h"
#include "Renderer/Primitives.h"
#include "Renderer/RenderTexture.h"
#include "Renderer/Renderable.h"
#include "Renderer/Renderer.h"

namespace GX::CameraPipeline
{
    namespace
    {
        // Both flags keep a condition that can recur every frame from filling the log; once set
        // they stay set until resetWarnings.
        bool budgetWarned = false;
        bool decalWarned = false;

        using PassUniforms::bindTexture;
        using PassUniforms::setMat4;
        using PassUniforms::setVec4;

        // The renderer's own settings win when they are set, otherwise the global ones apply. The
        // choice is made anew on each call, so a changed pointer takes effect the next time a pass
        // asks.
        const ProjectSettings& settings()
        {
            return Renderer::projectSettings ? *Renderer::projectSettings : ProjectSettings::global();
        }

        // Projects the unit square over the whole view, so a fullscreen pass does not depend on
        // the target's size; the view rectangle alone decides which pixels are covered.
        void setFullscreenView(gfx::ViewId view)
        {
            static const glm::mat4 identity(1.0f);
            const glm::mat4 projection = orthographicMatrix(0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 100.0f);
            gfx::setViewTransform(view, &identity[0][0], &projection[0][0]);
        }

        // Issues the draw that the uniforms and textures set just before belong to, so callers
        // bind everything first. The result tells them whether the target will be written, which
        // postProcess uses to drop bloom and renderReflections to stop.
        bool submitFullscreen(gfx::ViewId view, gfx::ProgramHandle program, std::uint64_t state)
        {
            gfx::setState(state);
            if (!Primitives::setFullscreenQuad())
            {
                // Without a quad there is no draw to consume the state and bindings already set;
                // discarding them keeps them from leaking into the next draw.
                gfx::discard();
                return false;
            }
            gfx::submit(view, program);
            return true;
        }

        // Owns the bloom textures through raw pointers, three per camera. The key is just the
        // camera's address, so an entry must be released with its camera: a new camera at the same
        // address would find the old entry.
        std::map<Camera*, std::array<RenderTexture*, 3>>& bloomTable()
        {
            static std::map<Camera*, std::array<RenderTexture*, 3>> table;
            return table;
        }

        // The library's statistics added to the renderer's frame statistics.
        void addStatistics()
        {
            const gfx::Stats* stats = gfx::getStats();
            if (!stats)
                return;
            // Converts timer ticks to milliseconds: 25,000 ticks at 10,000,000 per second give
            // 2.5. A frequency of zero yields 0 instead of a division by zero, and the arithmetic
            // stays in double until the end so large tick counts keep their precision.
            const auto ms = [](std::int64_t ticks, std::int64_t frequency) {
                return frequency > 0 ? float(double(ticks) * 1000.0 / double(frequency)) : 0.0f;
            };
            Renderer::stats.frame.cpuTimeMs += ms(stats->cpuTimeEnd - stats->cpuTimeBegin, stats->cpuTimerFreq);
            Renderer::stats.frame.gpuTimeMs += ms(stats->gpuTimeEnd - stats->gpuTimeBegin, stats->gpuTimerFreq);
            Renderer::stats.frame.frameTimeMs += ms(stats->cpuTimeFrame, stats->cpuTimerFreq);
            Renderer::stats.frame.drawCalls += stats->numDraw;
            Renderer::stats.frame.triangles += stats->numPrims[0];
            // Memory use is a level, not a sum, so it replaces the old value where the lines above
            // add to theirs. The unit is 1,000,000 bytes.
            Renderer::stats.gpuMemoryUsedMB = (stats->textureMemoryUsed + stats->rtMemoryUsed) / 1000000;
        }

        // For images that are sampled beside the current pixel: a sample past the border repeats
        // the edge pixel instead of wrapping round to the opposite side.
        constexpr std::uint32_t clampUV = GFX_SAMPLER_U_CLAMP | GFX_SAMPLER_V_CLAMP;
    }

    // Optional hook that composeGameOutput calls while the blit views are open. An effect hands
    // over its image by leaving it in BlitViews::destination; an empty function is skipped.
    std::function<void(Camera*)> imageEffects;

    // One camera at a time can hold the blit views, and a non-null camera is what marks them as
    // open.
    Camera* BlitViews::camera = nullptr;
    int BlitViews::base = 0;
    int BlitViews::used = 0;
    RenderTexture* BlitViews::destination = nullptr;

    // Opens the blit views for one camera. Count and destination start afresh, so neither the
    // views used nor the image left by the previous camera carries over.
    void BlitViews::publish(Camera* target, int passBase)
    {
        camera = target;
        base = passBase + FirstBlit;
        used = 0;
        destination = nullptr;
    }

    // Closes the views, after which acquire answers -1. The destination is left as it is; the next
    // publish clears it.
    void BlitViews::withdraw()
    {
        camera = nullptr;
        used = 0;
    }

    Camera* BlitViews::current()
    {
        return camera;
    }

    // Hands out the next unused view number, or -1 when no camera is published or the limit is
    // reached. With a base of 400 the first two calls return 400 and 401. A failed call does not
    // raise the count, so later calls keep failing until the next publish.
    int BlitViews::acquire()
    {
        if (!camera)
            return -1;
        if (used >= maxBlits)
        {
            Debug::log("Graphics.Blit exceeded the 16 calls per camera frame limit", Debug::Error, true);
            return -1;
        }
        return base + used++;
    }

    // Bounds a decal's box on screen by projecting its eight corners and taking the pixel
    // rectangle around them. When the projection can't give a dependable answer the whole target
    // is returned: too large a rectangle merely costs extra layers and pixels, while one too small
    // would cut the decal off. The result serves both the overlap test and the scissor.
    Rect decalRect(const AxisAlignedBox& bounds, const glm::mat4& viewProjection, int width, int height,
                   bool originBottomLeft)
    {
        const Rect whole{0, 0, width, height};
        if (originBottomLeft || !bounds.isFinite())
            return whole;
        const glm::vec3 lo = bounds.getMinimum(), hi = bounds.getMaximum();
        // Minimum and maximum start swapped at the far ends of the clip range, so the first corner
        // replaces them.
        float minX = 1.0f, maxX = -1.0f, minY = 1.0f, maxY = -1.0f;
        for (int corner = 0; corner < 8; ++corner)
        {
            // The three bits of the corner number pick low or high per axis: corner 5 is binary
            // 101 and takes high x, low y, high z.
            const glm::vec3 p(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z);
            const glm::vec4 clip = viewProjection * glm::vec4(p, 1.0f);
            // A corner at or behind the eye plane would be mirrored or blown up by the division.
            // The negated comparison also catches a w that is not a number, which a plain "less
            // than" would let through.
            if (!(clip.w > 0.0001f))
                return whole;
            const float x = clip.x / clip.w, y = clip.y / clip.w;
            if (!std::isfinite(x) || !std::isfinite(y))
                return whole;
            // Clamping keeps far-off corners from overflowing the integer conversion below. A box
            // entirely off to the right clamps to x = 1 for each corner and still gets a strip two
            // pixels wide, not an empty rectangle.
            minX = std::min(minX, std::clamp(x, -1.0f, 1.0f));
            maxX = std::max(maxX, std::clamp(x, -1.0f, 1.0f));
            minY = std::min(minY, std::clamp(y, -1.0f, 1.0f));
            maxY = std::max(maxY, std::clamp(y, -1.0f, 1.0f));
        }
        Rect r;
        // Rounds outwards and adds two pixels of margin, held inside the target. With a width of
        // 1920, clip x from -0.5 to 0.5 is pixels 480 to 1440 and becomes 478 to 1442.
        r.left = std::max(0, int(std::floor((minX * 0.5f + 0.5f) * float(width))) - 2);
        r.right = std::min(width, int(std::ceil((maxX * 0.5f + 0.5f) * float(width))) + 2);
        // Clip y points up while pixel rows count down, so the top comes from the largest y. With
        // a height of 1080, y from -0.5 to 0.5 gives rows 268 to 812, margin included.
        r.top = std::max(0, int(std::floor((0.5f - maxY * 0.5f) * float(height))) - 2);
        r.bottom = std::min(height, int(std::ceil((0.5f - minY * 0.5f) * float(height))) + 2);
        return r;
    }

    // Gives each decal the layer just above the highest one it overlaps, so overlapping decals
    // keep their input order and separate ones share a layer. If B overlaps A, C overlaps B, and D
    // overlaps nothing, the layers are 0, 1, 2 and 0. The result runs parallel to the input; -1
    // marks a decal that is not drawn, either for an empty rectangle or because the layers ran
    // out.
    std::vector<int> assignDecalLayers(const std::vector<Rect>& rects)
    {
        std::vector<int> layers(rects.size(), -1);
        std::vector<std::vector<Rect>> placed;
        for (std::size_t i = 0; i < rects.size(); ++i)
        {
            if (rects[i].empty())
                continue;
            int layer = 0;
            // Searching from the top down lets the first hit settle the layer; overlaps further
            // below make no difference.
            for (int l = int(placed.size()) - 1; l >= 0; --l)
            {
                const bool overlap = std::any_of(placed[std::size_t(l)].begin(), placed[std::size_t(l)].end(),
                                                 [&](const Rect& other) { return other.overlaps(rects[i]); });
                if (overlap)
                {
                    layer = l + 1;
                    break;
                }
            }
            if (layer >= maxDecalLayers)
            {
                if (!decalWarned)
                {
                    decalWarned = true;
                    Debug::log("Decal overlap pass budget exceeded (200). Reduce overlapping projectors.",
                               Debug::Warning, true);
                }
                // A rejected decal is not added to placed, so it can't push later decals upwards.
                continue;
            }
            // The layer is at most one past the last existing one, so adding a single layer is
            // enough.
            if (layer == int(placed.size()))
                placed.emplace_back();
            placed[std::size_t(layer)].push_back(rects[i]);
            layers[i] = layer;
        }
        return layers;
    }

    // Finds or creates the camera's entry; a new one holds three null pointers that postProcess
    // fills. Map insertions don't move existing entries, so the reference stays good until the
    // entry is erased by one of the release functions.
    std::array<RenderTexture*, 3>& bloomTargets(Camera* camera)
    {
        auto it = bloomTable().find(camera);
        if (it == bloomTable().end())
            it = bloomTable().emplace(camera, std::array<RenderTexture*, 3>{nullptr, nullptr, nullptr}).first;
        return it->second;
    }

    // Deletes the textures before erasing the entry, since the table is their owner. Slots still
    // null are harmless to delete, and a camera without an entry is ignored.
    void releaseBloomTargets(Camera* camera)
    {
        auto it = bloomTable().find(camera);
        if (it == bloomTable().end())
            return;
        for (RenderTexture* target : it->second)
            delete target;
        bloomTable().erase(it);
    }

    void releaseAllBloomTargets()
    {
        for (auto& entry : bloomTable())
            for (RenderTexture* target : entry.second)
                delete target;
        // Clearing the table drops the deleted pointers, so a later bloomTargets call starts from
        // nulls.
        bloomTable().clear();
    }

    // Turns a source image into the camera's post target: up to three bloom passes, then the
    // presentation pass with tone mapping and colour grading. A missing camera, program, source or
    // target returns false before anything is recorded. Trouble with bloom merely switches bloom
    // off for this frame, and the image is still presented. The caller may pass null for bloomRan.
    bool postProcess(Camera* camera, int B, gfx::TextureHandle source, bool* bloomRan)
    {
        if (bloomRan)
            *bloomRan = false;
        if (!camera || !gfx::isValid(Renderer::programs.presentation) || !gfx::isValid(source) ||
            !camera->postTarget || !camera->postTarget->isValid() || !camera->sceneTarget)
            return false;
        const ProjectSettings& s = settings();
        const int postWidth = camera->postTarget->width, postHeight = camera->postTarget->height;
        const gfx::TextureHandle sceneDepth = camera->sceneTarget->depth;

        bool bloom = s.bloom && s.bloomIntensity > 0.0f && gfx::isValid(Renderer::programs.bloom);
        std::array<RenderTexture*, 3>* targets = nullptr;
        if (bloom)
        {
            // The divisor is held at 1 or more to rule out a division by zero, and each side at 8
            // or more. A 1920 by 1080 image with divisor 4 blooms at 480 by 270; a 20 by 12 image
            // would come to 5 by 3 and gets 8 by 8.
            const int divisor = std::max(1, s.bloomResolutionDivisor);
            const int width = std::max(8, postWidth / divisor), height = std::max(8, postHeight / divisor);
            targets = &bloomTargets(camera);
            // The loop variable is a reference to the pointer, so a new texture lands in the table
            // and is reused next frame. An existing one is reset when its size changed or it
            // became invalid.
            for (RenderTexture*& target : *targets)
            {
                if (!target)
                    target = new RenderTexture(width, height, true, gfx::TextureFormat::RGBA16F);
                else if (target->width != width || target->height != height || !target->isValid())
                    target->reset(width, height);
                // The three passes form a chain, so one unusable texture rules out the whole
                // effect.
                if (!target->isValid() || !gfx::isValid(target->colorHandle))
                    bloom = false;
            }
        }
        if (bloom)
        {
            // Half the threshold, so a threshold of 1.0 gives 0.5. The tiny floor keeps the value
            // above zero when the threshold is 0.
            const float knee = std::max(0.00001f, s.bloomThreshold * 0.5f);
            for (int pass = 0; pass < 3 && bloom; ++pass)
            {
                RenderTexture* target = (*targets)[std::size_t(pass)];
                const auto view = gfx::ViewId(B + FirstBloom + pass);
                const float w = float(target->width), h = float(target->height);
                // The quad writes every pixel of the target: no clear.
                gfx::setViewClear(view, GFX_CLEAR_NONE);
                gfx::setViewRect(view, 0, 0, std::uint16_t(target->width), std::uint16_t(target->height));
                gfx::setViewFrameBuffer(view, target->frameBuffer);
                setFullscreenView(view);
                ForwardPasses::setCameraUniforms(camera);
                setVec4("u_bloomParams", glm::vec4(s.bloomThreshold, knee, s.bloomIntensity, 0.0f));
                // The first component separates the first pass (0) from the two that follow (1).
                // The first pass also gets the size of one texel; the others get an offset along a
                // single axis, horizontal and then vertical. With a width of 480 and a radius of 2
                // the horizontal offset is 2/480.
                const glm::vec4 step = pass == 0   ? glm::vec4(0.0f, 1.0f / w, 1.0f / h, 0.0f)
                                       : pass == 1 ? glm::vec4(1.0f, s.bloomRadius / w, 0.0f, 0.0f)
                                                   : glm::vec4(1.0f, 0.0f, s.bloomRadius / h, 0.0f);
                setVec4("u_bloomPass", step);
                // Each pass reads what the one before wrote: the source goes to target 0, target 0
                // to target 1, target 1 to target 2. The presentation pass therefore samples
                // target 2.
                bindTexture(0, "u_albedoMap", pass == 0 ? source : (*targets)[std::size_t(pass - 1)]->colorHandle,
                            pass == 0 ? UINT32_MAX : clampUV);
                bindTexture(1, "u_depthMap", sceneDepth);
                // A failed draw leaves its target unwritten; setting bloom to false ends the loop
                // and keeps the presentation pass from using it.
                bloom = submitFullscreen(view, Renderer::programs.bloom, GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A);
            }
        }

        const auto view = gfx::ViewId(B + Presentation);
        gfx::setViewClear(view, GFX_CLEAR_NONE);
        gfx::setViewRect(view, 0, 0, std::uint16_t(postWidth), std::uint16_t(postHeight));
        gfx::setViewFrameBuffer(view, camera->postTarget->frameBuffer);
        setFullscreenView(view);
        ForwardPasses::setCameraUniforms(camera);
        const float toneMap = float(toInt(s.getToneMapOperator()));
        setVec4("u_presentation", glm::vec4(s.exposure, toneMap, s.brightness, s.contrast));
        setVec4("u_colorGrade", glm::vec4(s.saturation, 0.0f, 0.0f, 0.0f));
        setVec4("u_bloomParams", glm::vec4(0.0f, 0.0f, bloom ? s.bloomIntensity : 0.0f, 0.0f));
        // Without bloom the sampler still gets a valid texture, the source itself, alongside the
        // intensity of 0 set above.
        bindTexture(2, "u_bloomMap", bloom ? (*targets)[2]->colorHandle : source);
        bindTexture(0, "u_albedoMap", source);
        bindTexture(1, "u_depthMap", sceneDepth);
        if (bloomRan)
            *bloomRan = bloom;
        return submitFullscreen(view, Renderer::programs.presentation, GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A);
    }

    // Copies the scene's colour and depth into a second target, because a pass that writes the
    // scene target can't read from it at the same time. The scene target is used unchecked here;
    // renderFrame has verified it. False means nothing was copied.
    bool copyScene(Camera* camera, gfx::ViewId view)
    {
        if (!gfx::isValid(Renderer::programs.backBuffer) || !camera->ensureSceneCopyTarget())
            return false;
        gfx::setViewClear(view, GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL, 0x000000ff, 1.0f, 0);
        gfx::setViewRect(view, 0, 0, camera->sceneCopyTarget->width, camera->sceneCopyTarget->height);
        gfx::setViewFrameBuffer(view, camera->sceneCopyTarget->frameBuffer);
        setFullscreenView(view);
        ForwardPasses::setCameraUniforms(camera);
        bindTexture(0, "u_albedoMap", camera->sceneTarget->color);
        bindTexture(1, "u_depthMap", camera->sceneTarget->depth);
        return submitFullscreen(view, Renderer::programs.backBuffer, Renderer::stateFullscreenDepth);
    }

    // Adds screen-space reflections to the lit scene. It reads colour and depth from the scene
    // copy while writing the scene target, so the copy has to come first. Albedo, normal and
    // material textures come from the caller, which passes the set that already includes the
    // decals.
    bool renderReflections(Camera* camera, int B, gfx::TextureHandle albedo, gfx::TextureHandle normal,
                           gfx::TextureHandle mra)
    {
        const ProjectSettings& s = settings();
        // The copy is read only by the reflection pass: without it the copy is skipped.
        if (!s.ssr || !gfx::isValid(Renderer::programs.reflection) || !gfx::isValid(Renderer::programs.combine))
            return false;
        if (!copyScene(camera, gfx::ViewId(B + SceneCopy)))
            return false;
        const auto view = gfx::ViewId(B + Reflections);
        gfx::setViewClear(view, GFX_CLEAR_NONE);
        gfx::setViewRect(view, 0, 0, camera->sceneTarget->width, camera->sceneTarget->height);
        gfx::setViewFrameBuffer(view, camera->sceneTarget->frameBuffer);
        setFullscreenView(view);
        ForwardPasses::setCameraUniforms(camera);
        Environment::bindEnvironment(false);
        setVec4("u_ssrParams", glm::vec4(s.ssrDistance, s.ssrThickness, 0.0f, 0.0f));
        bindTexture(0, "u_albedoMap", albedo);
        bindTexture(1, "u_depthMap", camera->gBufferDepth);
        bindTexture(2, "u_lightBuffer", camera->sceneCopyTarget->color);
        bindTexture(3, "u_forwardDepth", camera->sceneCopyTarget->depth);
        bindTexture(4, "u_normalMap", normal);
        bindTexture(5, "u_mraMap", mra);
        // One-to-one blending adds the reflection to the colour already there, and alpha is left
        // unwritten.
        if (!submitFullscreen(view, Renderer::programs.reflection,
                              GFX_STATE_WRITE_RGB | GFX_STATE_BLEND_FUNC(GFX_STATE_BLEND_ONE, GFX_STATE_BLEND_ONE)))
            return false;
        // The first copy was taken before the reflections were added, so it is refreshed in a view
        // of its own. Its result is not needed for the return value: the reflections are already
        // in the scene target.
        copyScene(camera, gfx::ViewId(B + SceneCopyAgain));
        return true;
    }

    // Lets each warning be logged once more.
    void resetWarnings()
    {
        budgetWarned = false;
        decalWarned = false;
    }

    namespace
    {
        // The working data of one camera frame.
        struct Frame
        {
            Camera* camera = nullptr;
            int viewBase = 0;
            int B = 0;  // the first pass view
            int W = 1, H = 1;  // render target or screen
            std::uint16_t sw = 0, sh = 0;  // scene target
            // View matrix, the camera's actual projection, and a projection that is perspective
            // whatever the camera uses; the last one is for the Sky view.
            glm::mat4 V{1.0f}, P{1.0f}, P0{1.0f};
            glm::mat4 inverseView{1.0f}, inverseViewProjection{1.0f};
            glm::mat4 skyMatrix{1.0f};  // at the camera's position, scaled by 100
            bool editor = false;
            // Says that the library and the combine program allow deferred rendering. It is set
            // before the camera's own buffers are checked, so it can be true although the deferred
            // block was skipped.
            bool deferred = false;
            // The current G-buffer set: albedo, normal, metalness-roughness-AO, lightmap.
            gfx::TextureHandle current[4];
            // The renderables that passed the camera's filter and may draw in the
            // forward path, once the G-buffer pass ran.
            std::vector<Renderable*> visible;
            // Tells an empty list that was really collected from one that was never filled because
            // the G-buffer pass did not run.
            bool visibleKnown = false;
            // The camera entries that passed its filter (ForwardPasses::cameraEntries).
            std::vector<std::uint32_t> passed;

            // The view of a pass in this camera's block.
            gfx::ViewId view(int pass) const { return gfx::ViewId(B + pass); }
        };

        // Whether the block of 304 views from viewBase fits below the fixed views;
        // the first block that does not is logged once per process.
        bool withinViewBudget(int viewBase)
        {
            // The end is exclusive: a block of 304 views from 608 uses 608 to 911 and fits when
            // the end is 912 or more.
            if (viewBase >= 0 && viewBase + Renderer::viewsPerCamera <= Renderer::cameraViewsEnd)
                return true;
            if (!budgetWarned)
            {
                budgetWarned = true;
                Debug::log("Camera view budget exceeded; camera skipped.", Debug::Warning, true);
            }
            return false;
        }

        // Sizes and matrices of the camera's frame.
        Frame frameData(Camera* camera, int viewBase)
        {
            // Needs a scene target, which renderFrame has made sure of. Output size and scene size
            // are kept apart because the final view is laid out in pixels of the render target or
            // window, while the scene passes use the scene target's own size.
            Frame f;
            f.camera = camera;
            f.viewBase = viewBase;
            f.B = viewBase + firstPassView;
            const glm::ivec2 size = camera->renderTarget
                                        ? glm::ivec2(camera->renderTarget->width, camera->renderTarget->height)
                                        : glm::ivec2(Renderer::width, Renderer::height);
            // A window or target of size zero is treated as one pixel.
            f.W = std::max(1, size.x);
            f.H = std::max(1, size.y);
            f.sw = camera->sceneTarget->width;
            f.sh = camera->sceneTarget->height;
            f.V = camera->getViewMatrix();
            f.P = camera->useFixedProjectionMatrix ? camera->fixedProjectionMatrix
                                                   : camera->getProjectionMatrix(camera->projectionType);
            f.P0 = camera->getProjectionMatrix(ProjectionType::Perspective);
            f.inverseView = glm::inverse(f.V);
            // Takes clip space back to world space; the lights and the composition receive it
            // together with the G-buffer depth.
            f.inverseViewProjection = glm::inverse(f.P * f.V);
            // The last column of the inverse view matrix is the camera's position in the world.
            const glm::vec3 eye = glm::vec3(f.inverseView[3]);
            // Scales first and then moves, so a sky vertex (1, 0, 0) seen from (5, 0, 0) ends up
            // at (105, 0, 0). The sky travels with the camera and never comes closer.
            f.skyMatrix = glm::scale(glm::translate(glm::mat4(1.0f), eye), glm::vec3(100.0f));
            f.editor = camera->editorCamera;
            // Starts with the G-buffer's own textures; renderDecalLayers swaps in others if it
            // draws a layer.
            for (int t = 0; t < 4; ++t)
                f.current[t] = camera->gBufferTexturesHandles[t];
            return f;
        }

        // Views processed even without draws; the forward view is sequential.
        void touchViews(const Frame& f)
        {
            for (int pass : {Sky, Composition, Output, GBuffer, Forward})
                gfx::touch(f.view(pass));
            if (f.editor)
                gfx::touch(f.view(EditorOverlay));
            // Sequential mode keeps draws in the order they were submitted instead of letting the
            // library sort them, which blended objects depend on.
            gfx::setViewMode(f.view(Forward), gfx::ViewMode::Sequential);
        }

        // Clears of the scene views by camera kind, and their rectangle, target and matrices.
        void setClearColors(const Frame& f)
        {
            // Runs before renderDeferredBlock, because that block later replaces the Composition
            // transform set here with a fullscreen one.
            Camera* camera = f.camera;
            const auto view = [&f](int pass) { return f.view(pass); };
            // The scene target holds linear colour until post-processing, so its clear colour is
            // converted. The editor's Output view is cleared with the unconverted colour because
            // it receives the finished image.
            const std::uint32_t linearClear = Renderer::packColor(gammaToLinear(camera->clearColor));
            const std::uint16_t all = GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL;
            if (f.editor)
            {
                gfx::setViewClear(view(Sky), all, linearClear, 1.0f, 0);
                // Colour is not cleared here, so the sky drawn by the Sky view into the same
                // target survives.
                gfx::setViewClear(view(Composition), GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL, 0, 1.0f, 0);
                gfx::setViewClear(view(EditorOverlay), GFX_CLEAR_NONE);
                gfx::setViewClear(view(Outline), GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH, 0, 1.0f, 0);
                gfx::setViewFrameBuffer(view(Outline), camera->outlineBuffer);
                gfx::touch(view(Outline));
                gfx::setViewClear(view(Output), all, Renderer::packColor(camera->clearColor), 1.0f, 0);
            }
            else
            {
                // A depth-only camera starts from zero, alpha included. That alpha matters because
                // composeGameOutput blends its image over what earlier cameras drew.
                const std::uint32_t skyClear = camera->clearFlags == ClearFlags::DepthOnly ? 0u : linearClear;
                gfx::setViewClear(view(Sky), all, skyClear, 1.0f, 0);
                // DontClear keeps everything the Sky view left, SolidColor paints over its colour,
                // and the remaining kinds keep the colour but reset depth and stencil.
                const std::uint16_t flags =
                    camera->clearFlags == ClearFlags::DontClear    ? std::uint16_t(GFX_CLEAR_NONE)
                    : camera->clearFlags == ClearFlags::SolidColor ? std::uint16_t(GFX_CLEAR_COLOR | GFX_CLEAR_STENCIL)
                                                                   : std::uint16_t(GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL);
                gfx::setViewClear(view(Composition), flags, linearClear, 1.0f, 0);
                // Other cameras may already have drawn into this output, so a game camera leaves
                // it uncleared.
                gfx::setViewClear(view(Output), GFX_CLEAR_NONE);
            }
            gfx::setViewClear(view(Forward), GFX_CLEAR_NONE);
            // These views share one target, which is why their clear flags have to be chosen
            // together.
            for (int pass : {Sky, Composition, Forward, EditorOverlay})
            {
                if (pass == EditorOverlay && !f.editor)
                    continue;
                gfx::setViewRect(view(pass), 0, 0, f.sw, f.sh);
                gfx::setViewFrameBuffer(view(pass), camera->sceneTarget->frameBuffer);
                // The sky gets the perspective projection even if the camera is orthographic or
                // has a fixed matrix.
                gfx::setViewTransform(view(pass), &f.V[0][0], pass == Sky ? &f.P0[0][0] : &f.P[0][0]);
            }
            // The selection mask is drawn from the same camera as the scene it outlines.
            if (f.editor)
            {
                gfx::setViewRect(view(Outline), 0, 0, f.sw, f.sh);
                gfx::setViewTransform(view(Outline), &f.V[0][0], &f.P[0][0]);
            }
        }

        // The final view: the camera's viewport of its render target or the renderer's back buffer.
        void setOutputView(const Frame& f)
        {
            // The viewport is stored as fractions of the output. On a 1920 pixel wide target, x
            // 0.5 and width 0.5 give a rectangle that starts at pixel 960 and is 960 wide;
            // fractions of a pixel are cut off.
            Camera* camera = f.camera;
            const gfx::ViewId output = f.view(Output);
            gfx::setViewRect(output, std::uint16_t(float(f.W) * camera->viewportX),
                             std::uint16_t(float(f.H) * camera->viewportY),
                             std::uint16_t(float(f.W) * camera->viewportWidth),
                             std::uint16_t(float(f.H) * camera->viewportHeight));
            setFullscreenView(output);
            if (camera->renderTarget)
                gfx::setViewFrameBuffer(output, camera->renderTarget->frameBuffer);
            else
                gfx::setViewFrameBuffer(output, Renderer::backBuffer.frameBuffer);
        }

        // The occluders rasterised for this camera when it culls by occlusion.
        void rasterizeOccluders(const Frame& f)
        {
            if (!f.camera->occlusionCulling || !Renderer::occlusionBuffer)
                return;
            // The planes come from the same view and projection that the scene is drawn with, so a
            // fixed projection matrix is respected.
            FrustumPlanes planes{};
            computeFrustumPlanes(planes, f.V, f.P);
            OcclusionCulling::rasterizeOccluders(f.V, f.P, &planes, f.camera->farClipDistance);
        }

        // Every renderable that passes the camera's filter, drawn into the G-buffer;
        // the forward pass reuses the list.
        void renderGBuffer(Frame& f)
        {
            // Walks the entries that survived culling and sorts each into up to two uses: a draw
            // into the G-buffer now, and a place in the visible list for the forward pass. A
            // renderable that draws in both paths gets both.
            Camera* camera = f.camera;
            const std::uint64_t opaque = ForwardPasses::opaqueState(camera->invertCulling);
            PassUniforms::beginPassEpoch();
            using Entries = ForwardPasses::CameraEntries;
            const Entries& entries = ForwardPasses::cameraEntries();
            std::vector<std::uint32_t>& passed = f.passed;
            // Fills the list with indices, not pointers; each index addresses the same entry in
            // the parallel arrays draw, test, paths and renderables.
            ForwardPasses::cullCameraEntries(entries, camera, camera->getFrustumPlanes(), passed);
            f.visible.clear();
            f.visibleKnown = true;
            const std::function<void()> cameraUniforms = [camera] { ForwardPasses::setCameraUniforms(camera); };
            const int view = f.B + GBuffer;
            // Each render path is one bit of an entry's path mask, so a path numbered 1 has the
            // mask 2.
            constexpr std::uint8_t deferredPath = 1u << std::uint32_t(RenderPath::Deferred);
            constexpr std::uint8_t forwardPath = 1u << std::uint32_t(RenderPath::Forward);
            // Plain draws in a row share what they set up; their matrices are fetched a few draws ahead.
            MeshRenderer::CameraRun run;
            constexpr std::size_t ahead = 4;
            for (std::size_t k = 0; k < passed.size(); ++k)
            {
                // Draw numbers are stored plus one: 0 means the entry has no plain draw, and 3
                // refers to draws[2]. The prefetch is a mere hint and changes no result.
                if (k + ahead < passed.size())
                    if (const std::uint32_t next = entries.draw[passed[k + ahead]])
                        __builtin_prefetch(entries.draws[next - 1].model);
                const std::uint32_t i = passed[k];
                Renderable* renderable = entries.renderables[i];
                // For stable entries the stored path bits are final. Those marked Ask have to be
                // questioned each frame, so their bits are not relied on.
                const bool stable = entries.test[i] != Entries::Test::Ask;
                // A plain draw joins the current run. Otherwise the renderable draws itself,
                // unless it is stable and its bits rule out the deferred path.
                if (const std::uint32_t draw = entries.draw[i])
                    run.submit(entries.draws[draw - 1], camera, view, opaque, cameraUniforms);
                else if (!stable || (entries.paths[i] & deferredPath) != 0)
                {
                    // The run shares state between consecutive draws, so it is closed before a
                    // renderable sets up its own.
                    run.end();
                    renderable->onRenderViews(camera, &view, 1, opaque, gfx::ProgramHandle{}, RenderPath::Deferred,
                                              cameraUniforms);
                }
                if (stable ? (entries.paths[i] & forwardPath) != 0 : renderable->mayDrawInPath(RenderPath::Forward))
                    f.visible.push_back(renderable);
            }
        }

        // Decal layers: overlapping decals go to later layers, each reading the
        // previous one; the last layer's group becomes the current G-buffer set.
        void renderDecalLayers(Frame& f, std::uint16_t gw, std::uint16_t gh, bool originBottomLeft)
        {
            // Collects the visible decals, sorts them into layers by screen overlap and draws each
            // layer from the result of the one before. The lists decals, rects and layers share
            // their indices.
            Camera* camera = f.camera;
            std::vector<Renderable*> decals;
            decals.reserve(maxDecalLayers);
            for (Renderable* renderable : ForwardPasses::cameraCandidates().decals)
            {
                if (renderable->skipsCameraRender() ||
                    !renderable->checkLayerMask(camera->cullingMask))
                    continue;
                // Only renderables that are also components have an enabled flag and a game object
                // to check; others go straight to the visibility test.
                if (auto* component = dynamic_cast<Component*>(renderable))
                    if (!component->getEnabled() || !component->getGameObject() ||
                        !component->getGameObject()->getActive())
                        continue;
                if (renderable->isAlwaysVisible() || camera->isInFrustum(renderable->getBounds(true), 1.5f))
                    decals.push_back(renderable);
            }
            std::vector<Rect> rects;
            for (Renderable* decal : decals)
                rects.push_back(decalRect(decal->getBounds(true), f.P * f.V, gw, gh, originBottomLeft));
            const std::vector<int> layers = assignDecalLayers(rects);
            // Undrawn decals carry -1, so if no decal has a layer the count is 0: no targets are
            // requested and the G-buffer stays the current set.
            const int layerCount = layers.empty() ? 0 : *std::max_element(layers.begin(), layers.end()) + 1;
            if (layerCount > 0 && !camera->ensureDecalTargets())
                return;
            for (int layer = 0; layer < layerCount; ++layer)
            {
                const auto layerView = f.view(FirstDecalLayer + layer);
                // Two texture groups take turns, since a layer can't sample the textures it
                // writes. Layer 0 reads the G-buffer and writes group 0, layer 1 reads group 0 and
                // writes group 1, layer 2 reads group 1 and writes group 0 again.
                const int group = layer % 2;
                gfx::TextureHandle source[4];
                for (int t = 0; t < 4; ++t)
                    source[t] = layer == 0 ? camera->gBufferTexturesHandles[t]
                                           : camera->decalTextures[(layer - 1) % 2][t];
                gfx::setViewClear(layerView, GFX_CLEAR_NONE);
                gfx::setViewRect(layerView, 0, 0, gw, gh);
                gfx::setViewFrameBuffer(layerView, camera->decalBuffers[group]);
                gfx::setViewTransform(layerView, &f.V[0][0], &f.P[0][0]);
                // The unscissored first decal has to stay ahead of the others, so the library must
                // not reorder the draws.
                gfx::setViewMode(layerView, gfx::ViewMode::Sequential);
                bool first = true;
                for (std::size_t d = 0; d < decals.size(); ++d)
                {
                    if (layers[d] != layer)
                        continue;
                    const Rect rect = rects[d];
                    // The first decal of a layer is drawn without a scissor, over a target that is
                    // not cleared and may hold an older layer. The following ones are confined to
                    // their own rectangles, which do not overlap within a layer.
                    const bool scissor = !first;
                    first = false;
                    // Everything is captured by value, including the four source handles, so the
                    // callback does not depend on variables of this loop.
                    decals[d]->onRender(camera, layerView, 0, gfx::ProgramHandle{}, RenderPath::Deferred, [=] {
                        ForwardPasses::setCameraUniforms(camera);
                        bindTexture(0, "u_albedoMap", source[0]);
                        bindTexture(1, "u_normalMap", source[1]);
                        bindTexture(2, "u_mraMap", source[2]);
                        bindTexture(3, "u_lightMap", source[3]);
                        bindTexture(4, "u_depthMap", camera->gBufferDepth);
                        if (scissor)
                            gfx::setScissor(std::uint16_t(rect.left), std::uint16_t(rect.top),
                                            std::uint16_t(rect.right - rect.left),
                                            std::uint16_t(rect.bottom - rect.top));
                        else
                            gfx::setScissor(UINT16_MAX);
                    });
                }
                // With three layers the last is layer 2, so group 0 is what lights, composition
                // and reflections go on to read.
                if (layer == layerCount - 1)
                    for (int t = 0; t < 4; ++t)
                        f.current[t] = camera->decalTextures[group][t];
            }
        }

        // Every light accumulated into the light buffer from the current G-buffer set.
        void renderDeferredLights(const Frame& f)
        {
            Camera* camera = f.camera;
            // Composition gets its fullscreen transform here as well, in place of the camera
            // matrices from setClearColors; composeDeferred relies on that.
            setFullscreenView(f.view(DeferredLights));
            setFullscreenView(f.view(Composition));
            // Lights are added on top of each other, so the buffer must start at zero. The touch
            // makes the clear happen even when there are no lights, otherwise the composition
            // would read old light.
            gfx::setViewClear(f.view(DeferredLights), GFX_CLEAR_COLOR, 0, 1.0f, 0);
            gfx::touch(f.view(DeferredLights));
            for (Light* light : Renderer::lights)
                light->renderDeferred(camera, f.B + DeferredLights, Renderer::stateAdditive,
                                      light->deferredProgram(), [&f, camera] {
                                          ForwardPasses::setCameraUniforms(camera);
                                          bindTexture(0, "u_albedoMap", f.current[0]);
                                          bindTexture(1, "u_normalMap", f.current[1]);
                                          bindTexture(2, "u_mraMap", f.current[2]);
                                          bindTexture(3, "u_lightMap", f.current[3]);
                                          bindTexture(4, "u_depthMap", camera->gBufferDepth);
                                          setMat4("u_invVP", f.inverseViewProjection);
                                      });
        }

        // The deferred composition of G-buffer, light buffer and environment into the scene target.
        void composeDeferred(const Frame& f)
        {
            Camera* camera = f.camera;
            ForwardPasses::setCameraUniforms(camera);
            Environment::bindEnvironment(false);
            bindTexture(0, "u_albedoMap", f.current[0]);
            bindTexture(1, "u_depthMap", camera->gBufferDepth);
            bindTexture(2, "u_lightBuffer", camera->lightBufferTexture);
            bindTexture(3, "u_lightMap", f.current[3]);
            bindTexture(4, "u_normalMap", f.current[1]);
            bindTexture(5, "u_mraMap", f.current[2]);
            setMat4("u_invVP", f.inverseViewProjection);
            // The variant without the paths the environment's maps and the occlusion switch rule out.
            const bool mapsCached = Environment::environmentCache().x > 0.5f && Environment::environmentCache().z > 0.5f &&
                                    Environment::brdfCache().x > 0.5f;
            const bool occlusionOff = ForwardPasses::occlusionSamples(camera) < 0.5f;
            const gfx::ProgramHandle variant =
                Renderer::programs.combineVariants[(mapsCached ? 1u : 0u) | (occlusionOff ? 2u : 0u)];
            // An invalid variant falls back to the general program, whose validity
            // renderDeferredBlock has already checked.
            submitFullscreen(f.view(Composition), gfx::isValid(variant) ? variant : Renderer::programs.combine,
                             Renderer::stateFullscreenDepth);
        }

        // G-buffer, decal layers, deferred lights and composition, when the
        // library offers several attachments and the camera has its targets.
        void renderDeferredBlock(Frame& f)
        {
            Camera* camera = f.camera;
            const gfx::Caps* caps = gfx::getCaps();
            // The G-buffer is written as several textures in one pass, which needs more than one
            // attachment per frame buffer.
            f.deferred = caps && caps->limits.maxFBAttachments > 1 && gfx::isValid(Renderer::programs.combine);
            // Without its targets the deferred block would draw into the window: skipped.
            const bool gBufferReady = gfx::isValid(camera->gBuffer) && gfx::isValid(camera->lightBuffer);
            if (!f.deferred || !gBufferReady)
                return;
            // The G-buffer group may be smaller than the scene target (resolution scale).
            const std::uint16_t gw = camera->hdrWidth ? camera->hdrWidth : f.sw;
            const std::uint16_t gh = camera->hdrHeight ? camera->hdrHeight : f.sh;
            gfx::setViewClear(f.view(GBuffer), GFX_CLEAR_COLOR | GFX_CLEAR_DEPTH | GFX_CLEAR_STENCIL, 0, 1.0f, 0);
            gfx::setViewRect(f.view(GBuffer), 0, 0, gw, gh);
            gfx::setViewRect(f.view(DeferredLights), 0, 0, gw, gh);
            if (gfx::isValid(camera->gBuffer))
                gfx::setViewFrameBuffer(f.view(GBuffer), camera->gBuffer);
            if (gfx::isValid(camera->lightBuffer))
                gfx::setViewFrameBuffer(f.view(DeferredLights), camera->lightBuffer);
            gfx::setViewTransform(f.view(GBuffer), &f.V[0][0], &f.P[0][0]);
            // The order carries the data: the G-buffer is filled, the decals may replace the
            // current set, the lights read that set, and the composition reads both the set and
            // the light buffer.
            renderGBuffer(f);
            renderDecalLayers(f, gw, gh, caps->originBottomLeft);
            renderDeferredLights(f);
            composeDeferred(f);
        }

        // The sky and the objects of render queue 0.
        void renderForwardObjects(const Frame& f)
        {
            // A null list tells renderObjects that no visible list exists; an empty one would mean
            // that nothing is visible.
            ForwardPasses::renderObjects(f.camera, f.B, RenderQueue::Ordinary, f.V, f.P, f.skyMatrix,
                                         f.visibleKnown ? &f.visible : nullptr);
        }

        // Water at its own view, then the particle emitters after the forward objects.
        void renderWaterAndParticles(const Frame& f)
        {
            // This view is set up here in full, since touchViews and setClearColors leave it out.
            // It is not cleared, so water goes on top of the scene drawn so far.
            const gfx::ViewId water = f.view(Water);
            gfx::setViewClear(water, GFX_CLEAR_NONE);
            gfx::setViewRect(water, 0, 0, f.sw, f.sh);
            gfx::setViewTransform(water, &f.V[0][0], &f.P[0][0]);
            gfx::setViewFrameBuffer(water, f.camera->sceneTarget->frameBuffer);
            gfx::setViewMode(water, gfx::ViewMode::Sequential);
            ForwardPasses::renderObjects(f.camera, f.B, RenderQueue::Water, f.V, f.P, f.skyMatrix);
            ForwardPasses::renderObjects(f.camera, f.B, RenderQueue::Particles, f.V, f.P, f.skyMatrix);
        }

        // The renderer's render callbacks, at the editor overlay or the forward view.
        void callRenderCallbacks(const Frame& f)
        {
            if (!f.deferred)
                return;
            // Callbacks draw through plain view numbers: the first argument is the view to draw
            // into, the overlay for the editor camera and the forward view otherwise. Entries
            // without a function are passed over.
            for (const RenderCallback& callback : Renderer::renderCallbacks)
                if (callback.function)
                    callback.function(f.editor ? f.B + EditorOverlay : f.B + Forward, f.viewBase + 32, f.B,
                                      f.camera);
        }

        // The editor camera's image: post-processed scene with the selection outline or a debug view.
        void composeEditorOutput(const Frame& f)
        {
            Camera* camera = f.camera;
            // The program is tested first, so post-processing is not recorded when its result
            // could not be shown. On failure the Output view keeps the clear colour from
            // setClearColors.
            if (!gfx::isValid(Renderer::programs.final) || !postProcess(camera, f.B, camera->sceneTarget->color))
                return;
            // Guards the division below; for larger targets the two reciprocals are the size of
            // one scene pixel in texture coordinates.
            const float ow = f.sw < 2 ? 1.0f : float(f.sw), oh = f.sh < 2 ? 1.0f : float(f.sh);
            ForwardPasses::setCameraUniforms(camera);
            setVec4("u_outlineParams",
                    glm::vec4(1.0f / ow, 1.0f / oh, Renderer::outline.thickness, float(toInt(camera->debugView))));
            setVec4("u_outlineColor", Renderer::outline.color);
            setVec4("u_screenParams",
                    glm::vec4(float(camera->postTarget->width), float(camera->postTarget->height), 0.0f, 0.0f));
            bindTexture(0, "u_albedoMap", camera->postTarget->color, clampUV);
            bindTexture(1, "u_depthMap", camera->sceneTarget->depth);
            // Slots 2 and 3 change meaning with the view. A debug view gets the light buffer or
            // the albedo plus the G-buffer depth; the shaded view gets the selection mask and its
            // depth. The number sent in u_outlineParams tells the shader which case it is.
            if (camera->debugView != DebugView::Shaded)
            {
                bindTexture(2, "u_forwardColor",
                            camera->debugView == DebugView::DirectLighting ? camera->lightBufferTexture : f.current[0]);
                bindTexture(3, "u_forwardDepth", camera->gBufferDepth);
            }
            else
            {
                bindTexture(2, "u_forwardColor", camera->outlineColor);
                bindTexture(3, "u_forwardDepth", camera->outlineDepth);
            }
            submitFullscreen(f.view(Output), Renderer::programs.final, Renderer::stateFullscreenDepth);
        }

        // The game camera's image: the scripts' image effects, post-processing,
        // then FXAA blended over what earlier cameras drew.
        void composeGameOutput(const Frame& f)
        {
            Camera* camera = f.camera;
            if (!gfx::isValid(Renderer::programs.fxaa))
                return;
            // The blit views are open just for the duration of the hook, so an effect that asks
            // for a view at another time gets -1.
            BlitViews::publish(camera, f.B);
            if (imageEffects)
                imageEffects(camera);
            RenderTexture* scripted = BlitViews::destination;
            BlitViews::withdraw();
            // An effect's image is used if it is valid; otherwise the scene colour is processed,
            // so cameras without effects follow the same path.
            const gfx::TextureHandle source =
                scripted && scripted->isValid() ? scripted->colorHandle : camera->sceneTarget->color;
            if (!postProcess(camera, f.B, source))
                return;
            ForwardPasses::setCameraUniforms(camera);
            setVec4("u_screenParams",
                    glm::vec4(float(camera->postTarget->width), float(camera->postTarget->height), 0.0f, 0.0f));
            bindTexture(0, "u_albedoMap", camera->postTarget->color, clampUV);
            bindTexture(1, "u_depthMap", camera->sceneTarget->depth);
            // Alpha blending lets the target show through where the image is transparent, which
            // the uncleared Output view of game cameras depends on.
            submitFullscreen(f.view(Output), Renderer::programs.fxaa,
                             GFX_STATE_WRITE_RGB | GFX_STATE_WRITE_A | GFX_STATE_BLEND_ALPHA);
        }
    }

    namespace
    {
        // Counts the cameras that passed every check in renderFrame since beginRendererFrame;
        // skipped cameras are not included.
        int recordedFrames = 0;
    }

    void beginRendererFrame() { recordedFrames = 0; }

    int framesRecorded() { return recordedFrames; }

    // Runs the whole frame for one camera. An inactive camera, a block outside the view budget or
    // a missing scene target ends the call before anything is counted or recorded.
    void renderFrame(Camera* camera, int viewBase)
    {
        if (!camera || !camera->isActiveCamera())
            return;
        if (!withinViewBudget(viewBase))
            return;
        if (!camera->sceneTarget || !camera->sceneTarget->isValid())
            camera->createRenderTargets();
        // Creating the targets can fail, so they are checked again; the passes below use the scene
        // target without a test.
        if (!camera->sceneTarget || !camera->sceneTarget->isValid())
            return;

        // The camera's values are set again by its first draw.
        PassUniforms::beginPassEpoch();
        ++recordedFrames;
        Frame f = frameData(camera, viewBase);
        Renderer::beginCameraBillboards(camera);
        // The destructor closes the billboard pass when the function is left, whichever way that
        // happens, so begin and end stay paired.
        struct BillboardPass
        {
            ~BillboardPass() { Renderer::endCameraBillboards(); }
        } billboardPass;
        touchViews(f);
        setClearColors(f);
        setOutputView(f);
        rasterizeOccluders(f);
        // Shadows are recorded before the deferred block, whose lights are the first to be drawn
        // for this camera.
        Renderer::renderDirectionalLightShadows(camera, f.inverseView, viewBase);
        renderDeferredBlock(f);
        renderForwardObjects(f);
        // Reads the current set after the deferred block has settled it. The result is ignored
        // because the frame is complete without reflections.
        renderReflections(camera, f.B, f.current[0], f.current[1], f.current[2]);
        renderWaterAndParticles(f);
        callRenderCallbacks(f);
        if (f.editor)
            composeEditorOutput(f);
        else
            composeGameOutput(f);
        addStatistics();
    }
}
