#pragma once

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
}
