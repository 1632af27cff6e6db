#pragma once

#include <bitset>
#include <cstdint>
#include <functional>

#include <gfx/gfx.h>

#include "Math/AxisAlignedBox.h"
#include "Renderer/RendererEnums.h"

namespace GX
{
    class RenderCamera;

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
        virtual bool isAlwaysVisible() { return false; }
        virtual bool checkLayerMask(const std::bitset<32>& mask) { return true; }
        virtual bool getCastShadows() { return castShadows; }
        virtual bool isLightmapStatic() { return false; }
        virtual bool isDecal() { return false; }
        virtual bool skipsCameraRender() { return false; }

        bool castShadows = true;
        RenderQueue renderQueue = RenderQueue::Ordinary;
    };
}
