#pragma once

#include <string>

struct FIBITMAP;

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
        // The last message the library gave on this thread (a decoder's reason for failing), then empty.
        std::string takeMessage();
        // A new 32-bit copy of any image the library decodes, 8 bits a channel in the library's byte order:
        // 16-bit channels (grey, RGB, RGBA) rounded to the nearer 8-bit value, floats (grey, RGB, RGBA, as
        // high dynamic range files give) clamped to 0..1 without tone mapping, palettes and greys expanded.
        // The caller unloads it. Null, with the reason in `why`, when the pixels cannot be converted.
        FIBITMAP* to32Bits(FIBITMAP* image, std::string& why);
    }
}
