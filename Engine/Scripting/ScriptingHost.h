#pragma once

namespace GX
{
    // Installs the Mono host behind the core's scripting seam, the asset twin
    // writer and the scene's runtime seam, and registers the script component's kind.
    void installScriptingHost();
}
