#pragma once

#include <cstddef>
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
    // The per-user cache folder: $XDG_CACHE_HOME, else ~/.cache. No trailing separator.
    std::string cacheDir();
    // Lets X11's input method keep the locale's parsed compose table in
    // cacheDir()/NorvaEngine/compose (made private to the user) unless
    // XCOMPOSECACHE is already set: the 10-15 ms parse at every window's
    // start then happens once per compose file. Call before the first window
    // opens; Xlib ignores the cache for root. The folder, or empty when none
    // could be made, the variable was set already or there is no home folder.
    std::string useComposeCache();
    // When libdbus could find no session bus (DBUS_SESSION_BUS_ADDRESS unset,
    // no $XDG_RUNTIME_DIR/bus, no dbus-launch in /usr/bin or on PATH) it would
    // still fork a process to try dbus-launch: sets the address to one that
    // fails at once, with the same outcome (child processes inherit it), and
    // returns true; false when a bus may be found (nothing changed). Call
    // before other threads start and before SDL starts its video.
    bool skipFailingSessionBusLaunch();
    // The address skipFailingSessionBusLaunch sets: a socket path below a file.
    inline constexpr const char* unreachableSessionBus = "unix:path=/dev/null/no-session-bus";
    // Opens a file or folder with the desktop's default handler (xdg-open).
    bool shellOpen(const std::string& path);
    // Freed heap blocks of up to 32 MB, and up to 256 MB free at the heap's
    // top, stay with the process for reuse instead of going back to the system:
    // buffers freed and allocated again (a scene's render targets on every
    // reload) then skip the zeroing of fresh pages.
    void keepFreedMemory();
    // Asks for huge pages (where the system gives them on request) over the whole pages of [data, data + size),
    // then makes them present for writing, without changing a byte: one call instead of a fault per page.
    void populateForWrite(void* data, std::size_t size);
    // Where readyHeap populates the memory it adds.
    enum class Populate
    {
        OnHelperThread,  // a detached thread, while the caller goes on (and may allocate from it)
        Now,             // before readyHeap returns
    };
    // Grows the heap's free top by `bytes` (kept there: keepFreedMemory must have run) and populates it for
    // writing: the allocations of a first large load (a scene's objects) then find their pages made, a few
    // huge pages rather than thousands of small ones. Call on the main thread; returns the bytes made ready
    // (0 when the heap did not grow).
    std::size_t readyHeap(std::size_t bytes, Populate populate = Populate::OnHelperThread);
}
