#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <gfx/gfx.h>
#include <glm/glm.hpp>

#include "Assets/Shader.h"
#include "Math/AxisAlignedBox.h"
#include "Renderer/RendererEnums.h"

namespace GX
{
    class GameObject;
    class Material;
    class RenderCamera;
    class Renderable;

    // The renderer's renderables in the order they were added. Adding, finding
    // and removing are constant time: each renderable knows its slot, a
    // removed one leaves an empty slot, and the slots close up (order kept)
    // before the list is walked, or once half of them are empty.
    class RenderableList
    {
    public:
        using iterator = std::vector<Renderable*>::iterator;
        using const_iterator = std::vector<Renderable*>::const_iterator;

        // Appends the renderable unless it is listed already (the revision
        // grows when it is appended).
        void add(Renderable* renderable);
        // Takes the renderable out; one not listed changes nothing.
        void remove(Renderable* renderable);
        bool contains(const Renderable* renderable) const;

        // Walking the list closes its empty slots first.
        iterator begin() { compact(); return entries.begin(); }
        iterator end() { compact(); return entries.end(); }
        const_iterator begin() const { compact(); return entries.cbegin(); }
        const_iterator end() const { compact(); return entries.cend(); }
        std::size_t size() const { return entries.size() - holes; }
        // Changes with every add and remove that changed the list.
        std::uint64_t getRevision() const { return revision; }
        bool empty() const { return size() == 0; }
        Renderable* operator[](std::size_t i) const { compact(); return entries[i]; }

    private:
        void compact() const;

        mutable std::vector<Renderable*> entries;
        mutable std::size_t holes = 0;
        std::uint64_t revision = 0;
    };

    // A shadow caster drawn from its bindings and matrix alone: one sub-mesh,
    // no bones, levels of detail, occlusion results, decals or per-light pass.
    struct CasterDraw
    {
        gfx::VertexBufferHandle vertexBuffer;
        gfx::IndexBufferHandle indexBuffer;
        // Bound to stage 0 as the albedo map when valid.
        gfx::TextureHandle albedo;
        std::uint32_t stencil = GFX_STENCIL_NONE;
        // The draw state for Renderer::stateDepthOnly and for it without culling.
        std::uint64_t cullState = 0;
        std::uint64_t noCullState = 0;
    };

    // What the shadow passes ask of a renderable, answered in one call.
    struct CasterFacts
    {
        static constexpr std::int32_t askLayer = -2;
        // World bounds (read only for casters).
        AxisAlignedBox bounds;
        // The object's layer (-1 none), or askLayer: checkLayerMask answers.
        std::int32_t layer = askLayer;
        // Drawn by cameras, no decal, casting shadows.
        bool caster = false;
        bool lightmapStatic = false;
        // The answers hold until the frame's passes end (Renderer::passFrame).
        bool stable = false;
        // No caster for as long as its object stays batching static
        // (GameObject::getBatchingRevision) and it stays listed.
        bool batched = false;
        // Its caster draws submit nothing (inactive, disabled, nothing loaded).
        bool drawsNothing = false;
        // Set with `draw` and `model` when it draws as a CasterDraw.
        bool simple = false;
        CasterDraw draw;
        const glm::mat4* model = nullptr;
    };

    // A camera draw made from its bindings and matrices alone: one sub-mesh and
    // one pass of the deferred path, no bones, levels of detail, occlusion
    // results, decals or per-light pass (see MeshRenderer::CameraRun).
    struct CameraDraw
    {
        Renderable* renderer = nullptr;
        gfx::VertexBufferHandle vertexBuffer;
        gfx::IndexBufferHandle indexBuffer;
        gfx::TextureHandle lightmap;
        Material* material = nullptr;
        Shader::PassProgram* variant = nullptr;
        const glm::mat4* model = nullptr;
        const glm::mat3* normalMatrix = nullptr;
        const glm::mat4* inverseModel = nullptr;
    };

    // What the camera passes ask of a renderable, answered in one call.
    struct CameraFacts
    {
        // World bounds (read unless alwaysVisible).
        AxisAlignedBox bounds;
        // The object's layer (-1 none).
        std::int32_t layer = -1;
        bool alwaysVisible = false;
        // The answers hold until the frame's passes end (Renderer::passFrame);
        // otherwise the passes ask the renderable itself, as passesCameraFilter does.
        bool stable = false;
        // Its camera draws submit nothing this frame.
        bool drawsNothing = false;
        // A bit per render path (1 << path) its own passes may draw in.
        std::uint8_t paths = 0;
        RenderQueue queue = RenderQueue::Ordinary;
        // Set with `draw` when its G-buffer draw is one CameraDraw.
        bool simple = false;
        CameraDraw draw;
    };

    // Base of everything the renderer submits. Listed with the renderer from
    // construction until destruction; passes ask it through these operations
    // whether and how it takes part.
    class Renderable
    {
    public:
        Renderable();
        virtual ~Renderable();
        Renderable(const Renderable&) = delete;
        Renderable& operator=(const Renderable&) = delete;

        virtual AxisAlignedBox getBounds(bool world) = 0;
        // Drawn after the other objects of its pass, sorted by distance.
        virtual bool isTransparent() = 0;
        // camera is null in shadow passes; an invalid program means the
        // materials' own passes; callback runs right before each submit.
        virtual void onRender(RenderCamera* camera, int view, std::uint64_t state, gfx::ProgramHandle program,
                              RenderPath renderPath, std::function<void()> callback) = 0;
        // The same draws into each of `views` in order (shadow cascades and faces);
        // by default one onRender per view.
        virtual void onRenderViews(RenderCamera* camera, const int* views, int viewCount, std::uint64_t state,
                                   gfx::ProgramHandle program, RenderPath renderPath,
                                   const std::function<void()>& callback);
        virtual bool isAlwaysVisible() { return false; }
        virtual bool checkLayerMask(const std::bitset<32>& mask) { return true; }
        virtual bool getCastShadows() { return castShadows; }
        virtual bool isLightmapStatic() { return false; }
        // The same for the renderable's whole life.
        virtual bool isDecal() { return false; }
        virtual bool skipsCameraRender() { return false; }
        // The shadow passes' questions at once (by default from the questions above).
        virtual void getCasterFacts(CasterFacts& facts);
        // The camera passes' questions at once; by default not stable (the passes ask the renderable).
        virtual void getCameraFacts(CameraFacts& facts);
        // Asks the memory getCameraFacts reads to be fetched (walks call it a few entries ahead).
        virtual void prefetchCameraFacts() const {}
        // Asks the memory getCasterFacts reads to be fetched (walks call it a few entries ahead).
        virtual void prefetchCasterFacts() const {}
        // True when a skipsCameraRender of true holds until the object's batching-static
        // flag changes (GameObject::getBatchingRevision) or the renderable leaves the
        // renderer's list; its own draws check the flag too.
        virtual bool skipFollowsBatchingFlag() { return false; }
        // False when the renderable's own passes draw nothing in `path` this frame.
        virtual bool mayDrawInPath(RenderPath path) { return true; }

        // Whether the object's layer is in the mask; false without an object.
        static bool layerInMask(const GameObject* object, const std::bitset<32>& mask);

        void setCastShadows(bool value);

        // Tells the passes that answers they keep from frame to frame may have
        // changed: they ask this renderable again from the next frame on.
        virtual void noteChanged();
        // The renderables told noteChanged before the first call of this frame's
        // passes, taken then once for every pass that keeps answers; `since` is the
        // passFrame of the take before (0: none, or outside passes, where nothing is
        // taken): answers brought up to date in that frame are current once these are asked again.
        static const std::vector<Renderable*>& frameChanges(std::uint32_t& since);

        RenderQueue getRenderQueue() const { return renderQueue; }
        // A new queue is a change the passes are told of.
        void setRenderQueue(RenderQueue queue);

        // Its entry in the shadow passes' caster list (kept and checked by them).
        std::uint32_t casterSlot = ~std::uint32_t(0);
        // Its entry in the camera passes' entries (kept and checked by them).
        std::uint32_t cameraSlot = ~std::uint32_t(0);

    protected:
        // Written directly only by the kind itself (others call setRenderQueue).
        RenderQueue renderQueue = RenderQueue::Ordinary;
        // Written directly only by the kind itself (others call setCastShadows).
        bool castShadows = true;

    private:
        friend class RenderableList;
        // The renderables told noteChanged since the last call, each once, in the
        // order told; those told during the current frame's passes stay listed
        // for the next call.
        static void takeChanged(std::vector<Renderable*>& out);
        static constexpr std::size_t unlisted = ~std::size_t(0);
        static constexpr std::uint32_t notQueued = ~std::uint32_t(0);
        // Its place among the changed renderables, or notQueued.
        std::uint32_t changeSlot = notQueued;
        // Slot in the renderer's list, or `unlisted`.
        std::size_t listSlot = unlisted;
    };
}
