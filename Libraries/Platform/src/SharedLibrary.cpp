#include "platform/SharedLibrary.h"

#include <dlfcn.h>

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
}
