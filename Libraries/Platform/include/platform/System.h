#pragma once

#include <string>

namespace platform
{
    // Absolute path of the running program.
    std::string executablePath();
    // The product version built into the program: four dotted numbers.
    std::string executableVersion();
    int processId();
    // Milliseconds since an arbitrary fixed point (monotonic).
    unsigned long long tickCount();
    // Value of an environment variable, empty when unset.
    std::string getEnv(const std::string& name);
    // The per-user configuration folder: "APPDATA" when set, else
    // $XDG_CONFIG_HOME, else ~/.config. No trailing separator.
    std::string appDataDir();
    // Opens a file or folder with the desktop's default handler (xdg-open).
    bool shellOpen(const std::string& path);
    // Freed heap blocks of up to 32 MB, and up to 256 MB free at the heap's
    // top, stay with the process for reuse instead of going back to the system:
    // buffers freed and allocated again (a scene's render targets on every
    // reload) then skip the zeroing of fresh pages.
    void keepFreedMemory();
}
