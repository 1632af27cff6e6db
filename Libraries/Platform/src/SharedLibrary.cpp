#include "platform/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>
#include <vector>

namespace platform
{
    SharedLibrary::~SharedLibrary() { close(); }

    bool SharedLibrary::open(const std::string& name)
    {
        close();
        // Local: its symbols never replace those of the program or of other libraries.
        handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle)
        {
            lastError.clear();
            return true;
        }
        const char* reason = dlerror();
        lastError = reason ? reason : name + ": cannot be opened";
        return false;
    }

    void SharedLibrary::close()
    {
        if (handle)
            dlclose(handle);
        handle = nullptr;
    }

    void* SharedLibrary::symbol(const char* name) const { return handle && name ? dlsym(handle, name) : nullptr; }

    LazyLibrary::LazyLibrary(std::string defaultName_, const char* const* symbols_, std::size_t count_, Hooks hooks_)
        : defaultName(std::move(defaultName_)), symbols(symbols_), count(count_), hooks(std::move(hooks_)),
          entries(new std::atomic<void*>[count_])
    {
        for (std::size_t i = 0; i < count; ++i)
            entries[i].store(nullptr);
    }

    bool LazyLibrary::bind(const std::string& name)
    {
        for (std::size_t i = 0; i < count; ++i)
            entries[i].store(nullptr);
        if (library.isOpen())
        {
            if (hooks.closing)
                hooks.closing(library);
            library.close();
        }
        reason.clear();
        if (!library.open(name))
            reason = library.error();
        std::vector<void*> found(count, nullptr);
        for (std::size_t i = 0; reason.empty() && i < count; ++i)
            if (!(found[i] = library.symbol(symbols[i])))
                reason = std::string(symbols[i]) + " is missing from " + name;
        if (!reason.empty())
        {
            library.close();
            if (hooks.failed)
                hooks.failed(reason);
            return false;
        }
        if (hooks.bound)
            hooks.bound(library);
        for (std::size_t i = 0; i < count; ++i)
            entries[i].store(found[i], std::memory_order_release);
        return true;
    }

    bool LazyLibrary::ensureOpen()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!tried.load())
        {
            bind(defaultName);
            tried.store(true, std::memory_order_release);
        }
        return library.isOpen();
    }

    bool LazyLibrary::reopen(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const bool opened = bind(name);
        tried.store(true, std::memory_order_release);
        return opened;
    }

    void* LazyLibrary::entry(std::size_t index)
    {
        if (!tried.load(std::memory_order_acquire))
            ensureOpen();
        return index < count ? entries[index].load(std::memory_order_acquire) : nullptr;
    }

    std::string LazyLibrary::failure() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reason;
    }
}
