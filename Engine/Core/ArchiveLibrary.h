#pragma once

#include <string>

namespace GX
{
    // The archive library (libzip) is opened on its first use, not when the
    // program starts: the zip_* functions the engine calls are defined by the
    // engine and pass the call on to the library, opened by the first of them.
    // Without the library no archive opens (zip_open gives ZIP_ER_OPEN, every
    // other call its failure value) and one error is logged.
    namespace ArchiveLibrary
    {
        // The file name the library is opened by.
        extern const char* const defaultName;

        // Opens the library unless the first use has tried already; whether it is there.
        bool ensureOpen();
        // Opens the library by `name` in place of the one in use (tests); whether it opened.
        bool reopen(const std::string& name);
    }
}
