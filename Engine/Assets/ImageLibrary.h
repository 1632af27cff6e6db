#pragma once

#include <string>

namespace GX
{
    // The image library (FreeImage) is opened on its first use, not when the
    // program starts: its FreeImage_* functions the engine calls are defined
    // by the engine and pass the call on to the library, opened and
    // initialised by the first of them. Without the library every such call
    // gives its failure value (no image, 0, FIF_UNKNOWN) and one error is logged.
    namespace ImageLibrary
    {
        // The file name the library is opened by.
        extern const char* const defaultName;

        // Opens the library unless the first use has tried already; whether it is there.
        bool ensureOpen();
        // Opens the library by `name` in place of the one in use (tests); whether it opened.
        bool reopen(const std::string& name);
    }
}
