#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace GX
{
    // Watches the project's Assets folder on a thread of its own and records
    // what changed: a script added, removed, modified or arriving by a rename
    // sets scriptsChanged; other modified or renamed-in files are queued. The
    // main thread drains both when the Editor gets the focus back.
    class FileSystemWatcher
    {
    public:
        FileSystemWatcher() = default;
        // Stops and joins the thread.
        ~FileSystemWatcher();
        FileSystemWatcher(const FileSystemWatcher&) = delete;
        FileSystemWatcher& operator=(const FileSystemWatcher&) = delete;

        // Starts the thread watching `folder` (the engine's assets folder unless given); true.
        bool start(std::string folder = {});
        // Ends the thread and waits for it.
        void stop();
        bool running() const { return thread.joinable(); }

        // Appends the path (relative to the Assets folder) unless it is queued already.
        static void queueChangedFile(const std::string& path);
        // Takes every queued path, in order of arrival.
        static std::vector<std::string> takeChangedFiles();
        // A name whose extension is "cs", or not empty and holding "~".
        static bool isScriptName(const std::string& path);

        static std::atomic<bool> scriptsChanged;
        static std::vector<std::string> changedFiles;
        static std::mutex changedFilesMutex;

        // What a report of lost events does: the scripts count as changed and every file below the folder
        // written since the last drain is queued.
        static void queueChangedSinceLastDrain(const std::string& folder);

    private:
        void loop(std::string folder);

        std::thread thread;
        std::atomic<bool> keepRunning{false};
        std::mutex wakeMutex;
        std::condition_variable wakeCondition;
        void* activeWatcher = nullptr;
        static std::filesystem::file_time_type lastDrain;
    };
}
