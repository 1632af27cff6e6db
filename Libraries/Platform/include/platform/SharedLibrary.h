#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform
{
    // A shared library opened at run time by its file name (a soname such as
    // "libz.so.1", found the way the dynamic loader finds it), closed again
    // when the object goes.
    class SharedLibrary
    {
    public:
        SharedLibrary() = default;
        ~SharedLibrary();
        SharedLibrary(const SharedLibrary&) = delete;
        SharedLibrary& operator=(const SharedLibrary&) = delete;

        // Opens `name` with all its symbols bound; false (error() says why) when it cannot be loaded.
        bool open(const std::string& name);
        // Closes the library; its symbols must no longer be used.
        void close();
        bool isOpen() const { return handle != nullptr; }
        // The address of the exported symbol `name`, null when closed or absent.
        void* symbol(const char* name) const;
        // Why the last open failed, empty after a success.
        const std::string& error() const { return lastError; }

    private:
        void* handle = nullptr;
        std::string lastError;
    };

    // A shared library opened on the first use of its entries (symbols of it,
    // bound all or none), for functions a program defines itself and passes
    // on to the library, so that it starts without it. Safe from any thread.
    class LazyLibrary
    {
    public:
        // What the library's user does once it is bound (`bound`), before it
        // is closed again (`closing`), and with why it cannot be bound (`failed`).
        struct Hooks
        {
            std::function<void(const SharedLibrary&)> bound;
            std::function<void(const SharedLibrary&)> closing;
            std::function<void(const std::string& reason)> failed;
        };

        // `symbols` (`count` names) outlive the object.
        LazyLibrary(std::string defaultName, const char* const* symbols, std::size_t count, Hooks hooks);
        LazyLibrary(const LazyLibrary&) = delete;
        LazyLibrary& operator=(const LazyLibrary&) = delete;

        // Opens the default library unless the first use has tried already; whether it is open.
        bool ensureOpen();
        // Opens `name` in place of the one in use; whether it opened.
        bool reopen(const std::string& name);
        // The address of entry `index`, opening the library on first use; null without it.
        void* entry(std::size_t index);
        // Why the library could not be bound; empty while it is, or before the first try.
        std::string failure() const;

    private:
        // Binds every entry from `name`; called with the mutex held.
        bool bind(const std::string& name);

        const std::string defaultName;
        const char* const* const symbols;
        const std::size_t count;
        const Hooks hooks;
        mutable std::mutex mutex;
        std::atomic<bool> tried{false};
        SharedLibrary library;
        std::unique_ptr<std::atomic<void*>[]> entries;
        std::string reason;
    };
}
