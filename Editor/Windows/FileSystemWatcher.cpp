/*
 * Watches a folder on a background thread and sorts its changes in two: script files raise the
 * scriptsChanged flag, other files enter a queue of paths without duplicates. start launches loop,
 * which turns watcher events into these two results, and takeChangedFiles hands over the queue and
 * empties it. The flag, the queue and the drain time are static, so all instances share them. stop
 * has to interrupt both a blocking read and the retry pause before it can join the thread.
 */
#include "Windows/FileSystemWatcher.h"

#include <algorithm>
#include <map>

#include <platform/FolderWatcher.h>

#include "Core/Debug.h"
#include "Core/Engine.h"
#include "Core/IO.h"

namespace GX
{
    std::atomic<bool> FileSystemWatcher::scriptsChanged{false};
    std::vector<std::string> FileSystemWatcher::changedFiles;
    std::mutex FileSystemWatcher::changedFilesMutex;
    std::filesystem::file_time_type FileSystemWatcher::lastDrain = std::filesystem::file_time_type::clock::now();

    // The thread uses this, so it has to be joined before the members go away.
    FileSystemWatcher::~FileSystemWatcher() { stop(); }

    // Lower-casing makes Foo.CS count like Foo.cs. An extension with a tilde in it, such as cs~,
    // counts as a script too, so such a file raises the flag instead of entering the queue.
    bool FileSystemWatcher::isScriptName(const std::string& path)
    {
        std::string extension = IO::getFileExtension(path);
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        return extension == "cs" || (!extension.empty() && extension.find('~') != std::string::npos);
    }

    void FileSystemWatcher::queueChangedFile(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(changedFilesMutex);
        // A file saved three times between two drains is queued once, at its first position.
        if (std::find(changedFiles.begin(), changedFiles.end(), path) == changedFiles.end())
            changedFiles.push_back(path);
    }

    std::vector<std::string> FileSystemWatcher::takeChangedFiles()
    {
        std::lock_guard<std::mutex> lock(changedFilesMutex);
        // Files written after this moment carry a newer time, which is how
        // queueChangedSinceLastDrain finds them when events were lost.
        lastDrain = std::filesystem::file_time_type::clock::now();
        std::vector<std::string> taken;
        taken.swap(changedFiles);
        return taken;
    }

    void FileSystemWatcher::queueChangedSinceLastDrain(const std::string& folder)
    {
        // Raised without looking, because a deleted script leaves nothing for the scan to find.
        scriptsChanged = true;
        std::error_code ec;
        // The error_code overloads keep file system errors from throwing out of the watcher
        // thread, which would end the program. A failed step ends the scan.
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        {
            if (!it->is_regular_file(ec) || it->last_write_time(ec) < lastDrain)
                continue;
            const std::string relative = std::filesystem::relative(it->path(), folder, ec).generic_string();
            if (!ec && !isScriptName(relative))
                queueChangedFile(relative);
        }
    }

    bool FileSystemWatcher::start(std::string folder)
    {
        // Assigning to a std::thread that is still joinable terminates the program, so an earlier
        // run is joined first.
        stop();
        if (folder.empty())
            folder = Engine::getSingleton()->assetsPath;
        // Must be set before the thread starts, or loop could return at once.
        keepRunning = true;
        thread = std::thread([this, folder] { loop(folder); });
        return true;
    }

    void FileSystemWatcher::stop()
    {
        // The flag has to fall before the wake-up. loop publishes its watcher under wakeMutex and
        // then tests keepRunning again, so either the watcher is found here and woken, or loop
        // sees the flag and skips the read.
        keepRunning = false;
        {
            std::lock_guard<std::mutex> lock(wakeMutex);
            if (activeWatcher)
                static_cast<platform::FolderWatcher*>(activeWatcher)->wake();
        }
        wakeCondition.notify_all();
        if (thread.joinable())
            thread.join();
    }

    void FileSystemWatcher::loop(std::string folder)
    {
        // Lives outside the retry loop, so the warning appears once per run while the rescan still
        // follows each loss.
        bool limitLogged = false;
        while (keepRunning)
        {
            platform::FolderWatcher watcher;
            const bool opened = watcher.open(folder);
            {
                std::lock_guard<std::mutex> lock(wakeMutex);
                activeWatcher = opened ? &watcher : nullptr;
            }
            // Renames in flight: the source name of each move by its cookie.
            std::map<unsigned, std::string> movedFrom;
            const auto handle = [&](const std::string& path, platform::FolderChange change, unsigned cookie) {
                using C = platform::FolderChange;
                const bool script = isScriptName(path);
                switch (change)
                {
                case C::Added:
                case C::Removed:
                    if (script)
                        scriptsChanged = true;
                    break;
                case C::Modified:
                    if (script)
                        scriptsChanged = true;
                    else
                        queueChangedFile(path);
                    break;
                case C::RenamedFrom: movedFrom[cookie] = path; break;
                case C::RenamedTo:
                {
                    // Foo.tmp renamed to Foo.cs raises the flag, and so does a script whose source
                    // name was never reported.
                    const auto from = movedFrom.find(cookie);
                    // A file replaced through a rename (editors saving through a temporary file) gets no removal.
                    if (script && (from == movedFrom.end() || !isScriptName(from->second)))
                        scriptsChanged = true;
                    if (!script)
                        queueChangedFile(path);
                    if (from != movedFrom.end())
                        movedFrom.erase(from);
                    break;
                }
                case C::Lost:
                    if (!limitLogged)
                        Debug::logWarning("Asset changes were lost (too many folders or events); every file changed "
                                          "since the last look is reloaded");
                    limitLogged = true;
                    queueChangedSinceLastDrain(folder);
                    break;
                }
            };
            if (opened && keepRunning)
                while (keepRunning && watcher.read(handle))
                {
                }
            {
                // Withdrawn under the lock before the watcher is destroyed at the end of this
                // pass, so stop cannot wake a dead object.
                std::lock_guard<std::mutex> lock(wakeMutex);
                activeWatcher = nullptr;
            }
            if (!keepRunning)
                break;
            // A folder that cannot be watched is tried again once a second.
            std::unique_lock<std::mutex> lock(wakeMutex);
            // The notify in stop cuts this pause short, and the predicate ignores spurious
            // wake-ups.
            wakeCondition.wait_for(lock, std::chrono::seconds(1), [this] { return !keepRunning; });
        }
    }
}
