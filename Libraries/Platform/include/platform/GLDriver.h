#pragma once

#include <string>
#include <vector>

namespace platform
{
    // The file of Mesa's GL driver when every GL context of the process will use
    // it, else empty. Mesa installs its drivers as names of one file; every
    // "*_dri.so" in `driverFolders` must be a name of one file (the first found
    // is returned), and every file of `vendorFiles` (EGL vendor descriptions)
    // must name Mesa's EGL library, at least one of them.
    std::string mesaDriverFile(const std::vector<std::string>& driverFolders,
                               const std::vector<std::string>& vendorFiles);

    // Opens Mesa's GL driver (mesaDriverFile() over the folders and variables
    // Mesa and the EGL dispatcher read) with its own symbols bound before the
    // process's: its code generator's many lookups of its own symbols then skip
    // the eighty libraries the engine brings (a Player's window and context,
    // 50-62 -> 33-53 ms). Mesa later opens the same file and finds it loaded.
    // Nothing under LD_PRELOAD (an allocator or a tool that must see every call)
    // or the sanitizers, nor when the driver cannot be told ahead. Call before
    // the first GL context; true once the driver is open.
    bool preloadGLDriver();
}
