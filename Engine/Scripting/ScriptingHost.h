#pragma once

namespace GX
{
    class Camera;

    // Sends "OnRenderImage" to the enabled, started scripts of the camera's
    // object while its blit views are published (the renderer's image-effects hook).
    void runImageEffects(Camera* camera);

    // Installs the Mono host behind the core's scripting seam, the asset twin
    // writer, the scene's runtime seam and the image-effects hook, and
    // registers the script component's kind.
    void installScriptingHost();
}
