/*
 * Reports changes in a folder and the folders below it through inotify. An inotify watch covers a
 * single folder, so open walks the tree and adds one watch after another. A call to read blocks
 * until something happens, turns the queued events into paths relative to the root for the
 * handler, and adds watches for folders that appear. Another thread ends a blocked read with wake.
 * When events or watches are lost, the handler gets Lost with an empty path.
 */
#include "platform/FolderWatcher.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>

namespace platform
{
    namespace
    {
        constexpr std::uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB |
                                                IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;
    }

    struct FolderWatcher::State
    {
        int inotify = -1;
        int wakeUp = -1;
        std::string root;
        // Watch descriptor to the folder's path relative to the root ("" for the root, else "a/b/").
        std::map<int, std::string> folders;
        // Set when the system's limit on watches refused one; the next read reports Lost and
        // clears it.
        bool limitReached = false;

        // Watches the folder and everything below it; reports the entries of a folder that arrived as added.
        bool watchTree(const std::string& relative, const Handler* report)
        {
            // The watch is added before the folder is listed, so an entry created in between is
            // not missed, though it can be reported twice.
            const int wd = inotify_add_watch(inotify, (root + relative).c_str(), watchedEvents);
            if (wd < 0)
            {
                limitReached = limitReached || errno == ENOSPC;
                return false;
            }
            // A folder that is already watched gets the same descriptor again, so after a move
            // inside the tree this replaces its old path.
            folders[wd] = relative;
            DIR* dir = opendir((root + relative).c_str());
            if (!dir)
                return true;
            while (dirent* entry = readdir(dir))
            {
                const std::string name = entry->d_name;
                if (name == "." || name == "..")
                    continue;
                if (entry->d_type == DT_DIR)
                    watchTree(relative + name + "/", report);
                else if (report)
                    (*report)(relative + name, FolderChange::Added, 0);
            }
            closedir(dir);
            return true;
        }
    };

    FolderWatcher::FolderWatcher() : state(new State) {}

    FolderWatcher::~FolderWatcher()
    {
        if (state->inotify >= 0)
            ::close(state->inotify);
        if (state->wakeUp >= 0)
            ::close(state->wakeUp);
        delete state;
    }

    bool FolderWatcher::open(const std::string& folder)
    {
        state->root = folder.empty() || folder.back() == '/' ? folder : folder + "/";
        state->inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        state->wakeUp = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (state->inotify < 0 || state->wakeUp < 0)
            return false;
        return state->watchTree("", nullptr);
    }

    void FolderWatcher::wake()
    {
        if (state->wakeUp >= 0)
        {
            // The count stays until read takes it: a wake sent before read starts still ends it,
            // and several wakes together end just one.
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(state->wakeUp, &one, sizeof one);
        }
    }

    bool FolderWatcher::read(const Handler& handler)
    {
        if (state->inotify < 0)
            return false;
        if (state->limitReached)
        {
            state->limitReached = false;
            handler("", FolderChange::Lost, 0);
        }
        pollfd fds[2] = {{state->inotify, POLLIN, 0}, {state->wakeUp, POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0)
            if (errno != EINTR)
                return false;
        // Checked ahead of inotify; events that are waiting stay queued for the next read.
        if (fds[1].revents & POLLIN)
        {
            // Taken, so that only this read ends.
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(state->wakeUp, &count, sizeof count);
            return false;
        }
        alignas(inotify_event) char buffer[16384];
        for (;;)
        {
            const ssize_t length = ::read(state->inotify, buffer, sizeof buffer);
            // The descriptor does not block, so EAGAIN means the queue is drained, and the result
            // is true: the watcher can be read again.
            if (length <= 0)
                return length < 0 && (errno == EAGAIN || errno == EINTR);
            for (const char* at = buffer; at < buffer + length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // Moved on before the checks below, as they leave through continue. The length
                // counts the padding after the name.
                at += sizeof(inotify_event) + event->len;
                // An overflow event carries no valid watch descriptor, so it has to be handled
                // before the lookup.
                if (event->mask & IN_Q_OVERFLOW)
                {
                    handler("", FolderChange::Lost, 0);
                    continue;
                }
                const auto folder = state->folders.find(event->wd);
                if (folder == state->folders.end())
                    continue;
                if (event->mask & IN_IGNORED)
                {
                    state->folders.erase(folder);
                    continue;
                }
                if (event->len == 0)
                    continue;
                const std::string path = folder->second + event->name;
                const bool isFolder = event->mask & IN_ISDIR;
                if (isFolder && (event->mask & (IN_CREATE | IN_MOVED_TO)))
                {
                    // Files may have landed in the folder before its watch existed; listing it
                    // reports them as Added.
                    if (!state->watchTree(path + "/", &handler))
                        handler("", FolderChange::Lost, 0);
                    continue;
                }
                if (isFolder)
                    continue;
                // Both halves of a rename carry the same cookie, so the handler can pair them. A
                // move into or out of the tree brings one half only.
                if (event->mask & IN_CREATE)
                    handler(path, FolderChange::Added, 0);
                else if (event->mask & IN_DELETE)
                    handler(path, FolderChange::Removed, 0);
                else if (event->mask & IN_MOVED_FROM)
                    handler(path, FolderChange::RenamedFrom, event->cookie);
                else if (event->mask & IN_MOVED_TO)
                    handler(path, FolderChange::RenamedTo, event->cookie);
                else if (event->mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB))
                    handler(path, FolderChange::Modified, 0);
            }
        }
    }
}
