/*
 * Defines the zip_* functions as forwarders: each looks up the real function in a lazily opened
 * shared library and calls it, or returns a fixed failure value. One macro table yields the index
 * enum, the symbol names and most of the function bodies, so a function added there appears in all
 * three. zip_open stands outside the table and is added by hand in each place. ensureOpen and
 * reopen act on the same library object the forwarders use.
 */
#include "Core/ArchiveLibrary.h"

#include <platform/SharedLibrary.h>
#include <zip.h>

#include "Core/Debug.h"

// Every archive library function the engine calls, as
// (result, name, parameters, arguments, value when the library is missing).
// zip_open is passed on by hand: without the library it also sets the error code.
#define NORVA_ARCHIVE_ENTRIES(X)                                                                                    \
    X(int, close, (zip_t * archive), (archive), -1)                                                                 \
    X(void, error_fini, (zip_error_t * error), (error), void())                                                     \
    X(void, error_init_with_code, (zip_error_t * error, int code), (error, code), void())                           \
    X(const char*, error_strerror, (zip_error_t * error), (error), "Archive library unavailable")                   \
    X(int, fclose, (zip_file_t * file), (file), -1)                                                                 \
    X(zip_file_t*, fopen, (zip_t * archive, const char* name, zip_flags_t flags), (archive, name, flags), nullptr)  \
    X(zip_int64_t, fread, (zip_file_t * file, void* buffer, zip_uint64_t size), (file, buffer, size), -1)           \
    X(const char*, get_name, (zip_t * archive, zip_uint64_t index, zip_flags_t flags), (archive, index, flags),     \
      nullptr)                                                                                                      \
    X(zip_int64_t, get_num_entries, (zip_t * archive, zip_flags_t flags), (archive, flags), -1)                     \
    X(int, stat, (zip_t * archive, const char* name, zip_flags_t flags, zip_stat_t* stat),                          \
      (archive, name, flags, stat), -1)                                                                             \
    X(void, stat_init, (zip_stat_t * stat), (stat), void())

namespace GX
{
    namespace
    {
        // Each value is an index into entryNames, so both lists must keep the same order. The
        // table gives entry_close = 0 up to entry_stat_init = 10; entry_open follows as 11.
        enum Entry
        {
#define NORVA_ARCHIVE_INDEX(result, name, params, args, missing) entry_##name,
            NORVA_ARCHIVE_ENTRIES(NORVA_ARCHIVE_INDEX)
#undef NORVA_ARCHIVE_INDEX
                entry_open,
            // Stays last, so that its value is the number of entries (12 here) and sizes
            // entryNames.
            entryCount
        };

        const char* const entryNames[entryCount] = {
#define NORVA_ARCHIVE_NAME(result, name, params, args, missing) "zip_" #name,
            NORVA_ARCHIVE_ENTRIES(NORVA_ARCHIVE_NAME)
#undef NORVA_ARCHIVE_NAME
                "zip_open",
        };

        // Never destroyed: objects torn down at exit may still call the library.
        platform::LazyLibrary& library()
        {
            // The static is initialised once, even when several threads make the first call
            // together. Being only a reference, it has no destructor to run at exit.
            static platform::LazyLibrary& lazy = *new platform::LazyLibrary(
                ArchiveLibrary::defaultName, entryNames, entryCount,
                {nullptr, nullptr, [](const std::string& reason) {
                     Debug::log("Archive library unavailable (" + reason + "): archives can be neither read nor written",
                                Debug::Error, true);
                 }});
            return lazy;
        }

        // The library's function for `entry`, opening the library on first use; null without it.
        void* entryPoint(Entry entry) { return library().entry(entry); }
    }

    const char* const ArchiveLibrary::defaultName = "libzip.so.4";

    bool ArchiveLibrary::ensureOpen() { return library().ensureOpen(); }

    bool ArchiveLibrary::reopen(const std::string& name) { return library().reopen(name); }
}

// C linkage gives these definitions the plain names that zip.h declares, so the engine's ordinary
// zip calls link to them.
extern "C"
{
// The cast takes its type from the zip.h declaration, so the pointer matches the header's
// signature. For fclose the body becomes a call with (file), or -1 without the library. Void
// functions pass void() as the missing value, because both branches of the conditional must then
// have type void.
#define NORVA_ARCHIVE_FORWARD(result, name, params, args, missing)                                                  \
    result zip_##name params                                                                                        \
    {                                                                                                               \
        const auto call = reinterpret_cast<decltype(&zip_##name)>(GX::entryPoint(GX::entry_##name));               \
        return call ? call args : missing;                                                                          \
    }
    NORVA_ARCHIVE_ENTRIES(NORVA_ARCHIVE_FORWARD)
#undef NORVA_ARCHIVE_FORWARD

    zip_t* zip_open(const char* path, int flags, int* error)
    {
        if (const auto call = reinterpret_cast<decltype(&zip_open)>(GX::entryPoint(GX::entry_open)))
            return call(path, flags, error);
        // A caller may pass null when it does not want the code.
        if (error)
            *error = ZIP_ER_OPEN;
        return nullptr;
    }
}
