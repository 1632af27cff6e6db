#pragma once

#include <gfx/gfx.h>

#include "Renderer/Renderer.h"

namespace testsupport
{
    // Starts the recording (no-op) back end at 1280 x 720 with the renderer's
    // vertex layouts, once per process; false when it could not start.
    inline bool startBenchBackend()
    {
        static const bool started = [] {
            gfx::Init init;
            init.type = gfx::RendererType::Noop;
            init.resolution.width = 1280;
            init.resolution.height = 720;
            const bool ok = gfx::init(init);
            if (ok)
                GX::Renderer::createVertexLayouts();
            return ok;
        }();
        return started;
    }
}
