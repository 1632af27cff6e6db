#pragma once

namespace GX
{
    // Plugs the camera, light and mesh renderer into the scene's table of
    // component kinds (save, load, clone); safe to call again.
    void registerRendererKinds();
}
