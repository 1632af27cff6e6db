#pragma once

#include <functional>
#include <string>

namespace platform
{
    // What happened to a name below the watched folder.
    enum class FolderChange
    {
        Added = 1,
        Removed = 2,
        Modified = 3,
        RenamedFrom = 4,
        RenamedTo = 5,
        // Events were lost (the kernel's queue overflowed, or a folder could not be watched): rescan.
        Lost = 6,
    };

    // Changes below a folder and all its sub-folders (inotify, one watch per folder; folders made or moved in
    // are watched as they arrive and their entries reported as added). `read` waits on the changes and on a
    // wake-up, so another thread can end a waiting reader at once.
    class FolderWatcher
    {
    public:
        // One change: the path relative to the folder ("/" separators), what happened, and for a rename the
        // move's cookie (the same for both halves, 0 otherwise).
        using Handler = std::function<void(const std::string& path, FolderChange change, unsigned cookie)>;

        FolderWatcher();
        ~FolderWatcher();
        FolderWatcher(const FolderWatcher&) = delete;
        FolderWatcher& operator=(const FolderWatcher&) = delete;

        // Starts watching `folder` (with a trailing "/" or not); false when it cannot be watched.
        bool open(const std::string& folder);
        // Waits until changes arrive or wake() is called, then reports them; false once woken or on failure.
        bool read(const Handler& handler);
        // Makes a waiting or the next read return false (any thread).
        void wake();

    private:
        struct State;
        State* state;
    };
}
