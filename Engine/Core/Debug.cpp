/*
 * Sends each non-empty message to the log file, then to standard error if mirrored, then to the
 * listener for its type. A thread that holds a capture diverts its lines before any of this, and
 * replay passes them through log later. The path and listeners are shared by all threads, but the
 * lock covers only the file work.
 */
#include "Core/Debug.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <system_error>

namespace GX
{
    std::string Debug::logFilePath;
    bool Debug::mirrorToStandardError = false;
    std::function<void(std::string)> Debug::errorListener;
    std::function<void(std::string)> Debug::warningListener;
    std::function<void(std::string)> Debug::infoListener;

    namespace
    {
        // Guards the file only: a listener may log again from inside its call.
        std::mutex& fileMutex()
        {
            static std::mutex m;
            return m;
        }

        // Not owned: the capture must outlive its use here, and captureThread(nullptr) has to come
        // before its destruction.
        thread_local Debug::Capture* threadCapture = nullptr;
    }

    void Debug::log(std::string message, int type, bool toFile)
    {
        if (message.empty())
            return;
        if (threadCapture)
        {
            threadCapture->lines.push_back({std::move(message), type, toFile});
            return;
        }

        if (toFile)
        {
            std::lock_guard<std::mutex> lock(fileMutex());
            if (!logFilePath.empty())
            {
                // Reopened per message, so every finished line is on disk at once.
                std::ofstream file(logFilePath, std::ios::out | std::ios::app | std::ios::binary);
                // If the file cannot be opened only the file line is lost; the listener is still
                // called.
                if (file)
                    file << message << "\n";
            }
        }

        if (mirrorToStandardError)
        {
            std::fprintf(stderr, "%s\n", message.c_str());
            std::fflush(stderr);
        }

        // Called through a copy, so a listener that replaces or clears itself does not destroy the
        // function being run.
        std::function<void(std::string)> listener;
        switch (type)
        {
        case Error: listener = errorListener; break;
        case Warning: listener = warningListener; break;
        case Info: listener = infoListener; break;
        // Success (10) and unknown types have no listener.
        default: break;
        }
        if (listener)
            listener(message);
    }

    void Debug::captureThread(Capture* capture) { threadCapture = capture; }

    void Debug::replay(const Capture& capture)
    {
        // End this thread's capture of the same object first, or log would append to the list
        // being walked.
        for (const Capture::Line& line : capture.lines)
            log(line.message, line.type, line.toFile);
    }

    void Debug::logWarning(std::string message) { log(std::move(message), Warning, true); }

    void Debug::logError(std::string message, bool toFile) { log(std::move(message), Error, toFile); }

    bool Debug::runFrameStep(const char* step, const std::function<void()>& work)
    {
        try
        {
            work();
            // Only std::system_error is caught, which includes stream and filesystem errors; other
            // exceptions leave the frame.
            return true;
        }
        catch (const std::system_error& error)
        {
            logError(std::string(step) + " stopped: " + error.what());
            return false;
        }
    }

    void Debug::startLogFile(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(fileMutex());
        logFilePath = path;
        // Opening with trunc is what empties the file. The lock is still held, so no line from
        // another thread falls between the new path and the emptying.
        std::ofstream file(path, std::ios::out | std::ios::trunc | std::ios::binary);
    }

    void Debug::clearListeners()
    {
        errorListener = nullptr;
        warningListener = nullptr;
        infoListener = nullptr;
    }

    std::string Debug::loadingError(const std::string& path, const std::string& kind)
    {
        return "[" + path + "] Error loading " + kind + ": ";
    }

    std::string Debug::savingError(const std::string& path, const std::string& kind)
    {
        return "[" + path + "] Error saving " + kind + ": ";
    }

    std::string Debug::importError(const std::string& path) { return "[" + path + "] Import error: "; }
}
