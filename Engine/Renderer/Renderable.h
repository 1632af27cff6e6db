#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <gfx/gfx.h>

#include "Math/AxisAlignedBox.h"
#include "Renderer/RendererEnums.h"

namespace GX
{
    class GameObject;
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

        // Appends the renderable unless it is listed already.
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
        bool empty() const { return size() == 0; }
        Renderable* operator[](std::size_t i) const { compact(); return entries[i]; }

    private:
        void compact() const;

        mutable std::vector<Renderable*> entries;
        mutable std::size_t holes = 0;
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
        virtual bool isDecal() { return false; }
        virtual bool skipsCameraRender() { return false; }

        // Whether the object's layer is in the mask; false without an object.
        static bool layerInMask(const GameObject* object, const std::bitset<32>& mask);

        bool castShadows = true;
        RenderQueue renderQueue = RenderQueue::Ordinary;

    private:
        friend class RenderableList;
        static constexpr std::size_t unlisted = ~std::size_t(0);
        // Slot in the renderer's list, or `unlisted`.
        std::size_t listSlot = unlisted;
    };
}
