#include "Assets/ImageLibrary.h"

#include <FreeImage.h>
#include <platform/SharedLibrary.h>

#include "Core/Debug.h"

// Every image library function the engine and its tools call, as
// (result, name, parameters, arguments, value when the library is missing).
#define NORVA_IMAGE_ENTRIES(X)                                                                                      \
    X(BOOL, AcquireMemory, (FIMEMORY * stream, BYTE * *data, DWORD * size), (stream, data, size), FALSE)            \
    X(FIBITMAP*, Allocate, (int width, int height, int bpp, unsigned red, unsigned green, unsigned blue),           \
      (width, height, bpp, red, green, blue), nullptr)                                                              \
    X(void, CloseMemory, (FIMEMORY * stream), (stream), void())                                                     \
    X(FIBITMAP*, ColorQuantize, (FIBITMAP * dib, FREE_IMAGE_QUANTIZE quantize), (dib, quantize), nullptr)           \
    X(FIBITMAP*, ConvertFromRawBits,                                                                                \
      (BYTE * bits, int width, int height, int pitch, unsigned bpp, unsigned red, unsigned green, unsigned blue,    \
       BOOL topDown),                                                                                               \
      (bits, width, height, pitch, bpp, red, green, blue, topDown), nullptr)                                        \
    X(FIBITMAP*, ConvertTo24Bits, (FIBITMAP * dib), (dib), nullptr)                                                 \
    X(FIBITMAP*, ConvertTo32Bits, (FIBITMAP * dib), (dib), nullptr)                                                 \
    X(FIBITMAP*, ConvertToRGBA16, (FIBITMAP * dib), (dib), nullptr)                                                 \
    X(FIBITMAP*, ConvertToStandardType, (FIBITMAP * dib, BOOL scaleLinear), (dib, scaleLinear), nullptr)            \
    X(void, DeInitialise, (void), (), void())                                                                       \
    X(BOOL, FIFSupportsReading, (FREE_IMAGE_FORMAT fif), (fif), FALSE)                                              \
    X(unsigned, GetBPP, (FIBITMAP * dib), (dib), 0u)                                                                \
    X(FIBITMAP*, GetChannel, (FIBITMAP * dib, FREE_IMAGE_COLOR_CHANNEL channel), (dib, channel), nullptr)           \
    X(FREE_IMAGE_FORMAT, GetFIFFromFilename, (const char* fileName), (fileName), FIF_UNKNOWN)                      \
    X(FREE_IMAGE_FORMAT, GetFileType, (const char* fileName, int size), (fileName, size), FIF_UNKNOWN)              \
    X(FREE_IMAGE_FORMAT, GetFileTypeFromMemory, (FIMEMORY * stream, int size), (stream, size), FIF_UNKNOWN)         \
    X(unsigned, GetHeight, (FIBITMAP * dib), (dib), 0u)                                                             \
    X(FREE_IMAGE_TYPE, GetImageType, (FIBITMAP * dib), (dib), FIT_UNKNOWN)                                          \
    X(BOOL, GetPixelColor, (FIBITMAP * dib, unsigned x, unsigned y, RGBQUAD* value), (dib, x, y, value), FALSE)     \
    X(BYTE*, GetScanLine, (FIBITMAP * dib, int line), (dib, line), nullptr)                                         \
    X(unsigned, GetWidth, (FIBITMAP * dib), (dib), 0u)                                                              \
    X(BOOL, HasPixels, (FIBITMAP * dib), (dib), FALSE)                                                              \
    X(void, Initialise, (BOOL localPluginsOnly), (localPluginsOnly), void())                                        \
    X(FIBITMAP*, Load, (FREE_IMAGE_FORMAT fif, const char* fileName, int flags), (fif, fileName, flags), nullptr)   \
    X(FIBITMAP*, LoadFromMemory, (FREE_IMAGE_FORMAT fif, FIMEMORY* stream, int flags), (fif, stream, flags),       \
      nullptr)                                                                                                      \
    X(FIMEMORY*, OpenMemory, (BYTE * data, DWORD size), (data, size), nullptr)                                      \
    X(FIBITMAP*, Rescale, (FIBITMAP * dib, int width, int height, FREE_IMAGE_FILTER filter),                        \
      (dib, width, height, filter), nullptr)                                                                        \
    X(BOOL, Save, (FREE_IMAGE_FORMAT fif, FIBITMAP* dib, const char* fileName, int flags),                          \
      (fif, dib, fileName, flags), FALSE)                                                                           \
    X(BOOL, SaveToMemory, (FREE_IMAGE_FORMAT fif, FIBITMAP* dib, FIMEMORY* stream, int flags),                      \
      (fif, dib, stream, flags), FALSE)                                                                             \
    X(BOOL, SetPixelColor, (FIBITMAP * dib, unsigned x, unsigned y, RGBQUAD* value), (dib, x, y, value), FALSE)     \
    X(void, Unload, (FIBITMAP * dib), (dib), void())

namespace GX
{
    namespace
    {
        enum Entry
        {
#define NORVA_IMAGE_INDEX(result, name, params, args, missing) entry##name,
            NORVA_IMAGE_ENTRIES(NORVA_IMAGE_INDEX)
#undef NORVA_IMAGE_INDEX
                entryCount
        };

        const char* const entryNames[entryCount] = {
#define NORVA_IMAGE_NAME(result, name, params, args, missing) "FreeImage_" #name,
            NORVA_IMAGE_ENTRIES(NORVA_IMAGE_NAME)
#undef NORVA_IMAGE_NAME
        };

        // Never destroyed: objects torn down at exit may still call the library.
        platform::LazyLibrary& library()
        {
            static platform::LazyLibrary& lazy = *new platform::LazyLibrary(
                ImageLibrary::defaultName, entryNames, entryCount,
                {[](const platform::SharedLibrary& opened) {
                     reinterpret_cast<decltype(&FreeImage_Initialise)>(opened.symbol("FreeImage_Initialise"))(FALSE);
                 },
                 [](const platform::SharedLibrary& opened) {
                     using DeInitialise = decltype(&FreeImage_DeInitialise);
                     if (auto deinitialise = reinterpret_cast<DeInitialise>(opened.symbol("FreeImage_DeInitialise")))
                         deinitialise();
                 },
                 [](const std::string& reason) {
                     Debug::log("Image library unavailable (" + reason +
                                    "): images other than plain PNG files can be neither read nor written",
                                Debug::Error, true);
                 }});
            return lazy;
        }

        // The library's function for `entry`, opening the library on first use; null without it.
        void* entryPoint(Entry entry) { return library().entry(entry); }
    }

    const char* const ImageLibrary::defaultName = "libfreeimage.so.3";

    bool ImageLibrary::ensureOpen() { return library().ensureOpen(); }

    bool ImageLibrary::reopen(const std::string& name) { return library().reopen(name); }
}

extern "C"
{
#define NORVA_IMAGE_FORWARD(result, name, params, args, missing)                                                    \
    result DLL_CALLCONV FreeImage_##name params                                                                     \
    {                                                                                                               \
        const auto call = reinterpret_cast<decltype(&FreeImage_##name)>(GX::entryPoint(GX::entry##name));          \
        return call ? call args : missing;                                                                          \
    }
    NORVA_IMAGE_ENTRIES(NORVA_IMAGE_FORWARD)
#undef NORVA_IMAGE_FORWARD
}
