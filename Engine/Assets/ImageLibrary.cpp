/*
 * Defines the FreeImage functions that the engine calls, so that the program links and starts
 * without the library itself. One macro table yields the entry numbers, the symbol names and the
 * forwarding functions, which keeps the three in step. A forwarder asks the lazily opened library
 * for the real function, opening it on first use, and returns the table's failure value if there
 * is none. Messages from the library are kept per thread until they are taken. On top of these
 * calls, one conversion turns decoded images into 32-bit ones, with its own rounding for 16-bit
 * and float channels.
 */
#include "Assets/ImageLibrary.h"

#include <FreeImage.h>
#include <platform/SharedLibrary.h>

#include "Core/Debug.h"

#include <array>
#include <cstdint>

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
    X(void, SetOutputMessage, (FreeImage_OutputMessageFunction message), (message), void())                        \
    X(void, Unload, (FIBITMAP * dib), (dib), void())

namespace GX
{
    namespace
    {
        // One number per table row, in table order: AcquireMemory is 0, Allocate is 1, and
        // entryCount ends up as the number of rows. The forwarders pass these numbers to
        // entryPoint.
        enum Entry
        {
#define NORVA_IMAGE_INDEX(result, name, params, args, missing) entry##name,
            NORVA_IMAGE_ENTRIES(NORVA_IMAGE_INDEX)
#undef NORVA_IMAGE_INDEX
                entryCount
        };

        // Made from the same table as Entry, so the name at index entryAllocate is
        // "FreeImage_Allocate". A row added or moved changes both together.
        const char* const entryNames[entryCount] = {
#define NORVA_IMAGE_NAME(result, name, params, args, missing) "FreeImage_" #name,
            NORVA_IMAGE_ENTRIES(NORVA_IMAGE_NAME)
#undef NORVA_IMAGE_NAME
        };

        // The library's last message on this thread (it reports from the thread that decodes).
        thread_local std::string lastMessage;

        // Installed as the library's message callback, hence its calling convention. A new message
        // replaces the previous one, and null is stored as an empty text, since a std::string must
        // not be assigned from null.
        void DLL_CALLCONV keepMessage(FREE_IMAGE_FORMAT, const char* message)
        {
            lastMessage = message ? message : "";
        }

        // Never destroyed: objects torn down at exit may still call the library.
        platform::LazyLibrary& library()
        {
            // Made once even when several threads arrive together. The three callbacks set the
            // library up, shut it down, and report why it is unavailable.
            static platform::LazyLibrary& lazy = *new platform::LazyLibrary(
                ImageLibrary::defaultName, entryNames, entryCount,
                {[](const platform::SharedLibrary& opened) {
                     // The real function is taken from the opened library. Calling
                     // FreeImage_Initialise by name would reach the forwarder at the end of this
                     // file, which asks library() again while it is still being opened.
                     reinterpret_cast<decltype(&FreeImage_Initialise)>(opened.symbol("FreeImage_Initialise"))(FALSE);
                     using SetOutputMessage = decltype(&FreeImage_SetOutputMessage);
                     if (auto set = reinterpret_cast<SetOutputMessage>(opened.symbol("FreeImage_SetOutputMessage")))
                         set(&keepMessage);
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

    // A constant address, set before any code runs, so library() can use it even when called from
    // the constructor of a global object.
    const char* const ImageLibrary::defaultName = "libfreeimage.so.3";

    bool ImageLibrary::ensureOpen() { return library().ensureOpen(); }

    bool ImageLibrary::reopen(const std::string& name) { return library().reopen(name); }

    // Swapping with an empty string hands the message over and clears it in one step, so an old
    // reason is not reported for a later failure. Call it on the thread that made the failing
    // call, because each thread has its own message.
    std::string ImageLibrary::takeMessage()
    {
        std::string message;
        message.swap(lastMessage);
        return message;
    }

    namespace
    {
        // Divides by 257 because 65535 / 255 = 257, and adds 128 to round to the nearest: 128
        // gives 256 / 257 = 0, 129 gives 257 / 257 = 1 and 65535 gives 65663 / 257 = 255. The sum
        // is done in 32 bits, as 65663 does not fit in 16.
        std::uint8_t from16(std::uint16_t value) { return std::uint8_t((std::uint32_t(value) + 128u) / 257u); }

        // Maps 0..1 to 0..255 with rounding: 0.5 gives 127.5 + 0.5 = 128. Values outside the
        // range, infinities included, are settled before the cast, since casting a float that does
        // not fit the target type is undefined.
        std::uint8_t fromFloat(float value)
        {
            if (!(value > 0.0f)) // NaN too
                return 0;
            return value >= 1.0f ? 255 : std::uint8_t(value * 255.0f + 0.5f);
        }

        // Fills a 32-bit image's rows (B, G, R, A bytes) from `source`'s, each pixel of type P made
        // into 8-bit red, green, blue and alpha by `channels`.
        template <class P, class Channels>
        void fillRows(FIBITMAP* source, FIBITMAP* target, Channels channels)
        {
            // Both images must have the same size, and P must match the pixel type of the source,
            // as its rows are read through a plain cast. The target must have 32 bits a pixel,
            // hence the step of 4 bytes below.
            const unsigned width = FreeImage_GetWidth(source), height = FreeImage_GetHeight(source);
            for (unsigned y = 0; y < height; ++y)
            {
                // Both row pointers are fetched anew for each line because the library pads its
                // rows to a multiple of 4 bytes: three 6-byte pixels take 18 bytes, but the next
                // row starts at 20.
                const P* in = reinterpret_cast<const P*>(FreeImage_GetScanLine(source, int(y)));
                BYTE* out = FreeImage_GetScanLine(target, int(y));
                for (unsigned x = 0; x < width; ++x, out += 4)
                {
                    const std::array<std::uint8_t, 4> rgba = channels(in[x]);
                    out[FI_RGBA_RED] = rgba[0];
                    out[FI_RGBA_GREEN] = rgba[1];
                    out[FI_RGBA_BLUE] = rgba[2];
                    out[FI_RGBA_ALPHA] = rgba[3];
                }
            }
        }

        const char* typeName(FREE_IMAGE_TYPE type)
        {
            switch (type)
            {
            case FIT_INT16: return "signed 16-bit grey";
            case FIT_UINT32: return "32-bit grey";
            case FIT_INT32: return "signed 32-bit grey";
            case FIT_DOUBLE: return "64-bit float grey";
            case FIT_COMPLEX: return "complex";
            default: return "unknown";
            }
        }
    }

    // Picks one of three ways by pixel type: the library's own conversion for ordinary bitmaps,
    // fillRows for 16-bit and float channels, and scaling to a standard bitmap first for the
    // remaining types. The source image is not unloaded here.
    FIBITMAP* ImageLibrary::to32Bits(FIBITMAP* image, std::string& why)
    {
        // Without the library the FreeImage_HasPixels forwarder returns FALSE, so that case ends
        // here as well.
        if (!image || !FreeImage_HasPixels(image))
        {
            why = "the image holds no pixels";
            return nullptr;
        }
        const FREE_IMAGE_TYPE type = FreeImage_GetImageType(image);
        FIBITMAP* result = nullptr;
        if (type == FIT_BITMAP)
            result = FreeImage_ConvertTo32Bits(image);
        else if (type == FIT_UINT16 || type == FIT_RGB16 || type == FIT_RGBA16 || type == FIT_FLOAT ||
                 type == FIT_RGBF || type == FIT_RGBAF)
        {
            result = FreeImage_Allocate(int(FreeImage_GetWidth(image)), int(FreeImage_GetHeight(image)), 32,
                                        FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
            if (result)
                switch (type)
                {
                case FIT_UINT16:
                    // Grey goes to all three colour channels, and alpha is opaque because this
                    // type has none: 32896 gives 33024 / 257 = 128, so the pixel becomes 128, 128,
                    // 128, 255.
                    fillRows<std::uint16_t>(image, result, [](std::uint16_t v) {
                        const std::uint8_t grey = from16(v);
                        return std::array<std::uint8_t, 4>{grey, grey, grey, 255};
                    });
                    break;
                case FIT_RGB16:
                    fillRows<FIRGB16>(image, result, [](const FIRGB16& p) {
                        return std::array<std::uint8_t, 4>{from16(p.red), from16(p.green), from16(p.blue), 255};
                    });
                    break;
                case FIT_RGBA16:
                    fillRows<FIRGBA16>(image, result, [](const FIRGBA16& p) {
                        return std::array<std::uint8_t, 4>{from16(p.red), from16(p.green), from16(p.blue),
                                                           from16(p.alpha)};
                    });
                    break;
                case FIT_FLOAT:
                    fillRows<float>(image, result, [](float v) {
                        const std::uint8_t grey = fromFloat(v);
                        return std::array<std::uint8_t, 4>{grey, grey, grey, 255};
                    });
                    break;
                case FIT_RGBF:
                    fillRows<FIRGBF>(image, result, [](const FIRGBF& p) {
                        return std::array<std::uint8_t, 4>{fromFloat(p.red), fromFloat(p.green), fromFloat(p.blue),
                                                           255};
                    });
                    break;
                // Only FIT_RGBAF is left here, as the condition above admits just six types. A
                // type added to that condition needs its own case, or its rows would be read as
                // 16-byte pixels.
                default:
                    fillRows<FIRGBAF>(image, result, [](const FIRGBAF& p) {
                        return std::array<std::uint8_t, 4>{fromFloat(p.red), fromFloat(p.green), fromFloat(p.blue),
                                                           fromFloat(p.alpha)};
                    });
                    break;
                }
        }
        else
        {
            // The library's own scaling of the other single-channel types to 8 bits.
            if (FIBITMAP* standard = FreeImage_ConvertToStandardType(image, TRUE))
            {
                // The 8-bit image is only a step on the way and is unloaded whether or not this
                // second conversion works.
                result = FreeImage_ConvertTo32Bits(standard);
                FreeImage_Unload(standard);
            }
            // This branch gives its own reason and returns, since the message after the branches
            // would otherwise replace it.
            if (!result)
            {
                why = std::string("its pixels (") + typeName(type) + ") cannot be converted to 8 bits a channel";
                return nullptr;
            }
        }
        if (!result)
            why = "out of memory converting it to 8 bits a channel";
        return result;
    }
}

extern "C"
{
// Each row becomes a function with the library's name and signature. It looks its entry up on
// every call instead of keeping the pointer. FreeImage_GetWidth, for one, returns the library's
// answer, or 0u when the entry is null. For functions without a result the table gives void(), so
// that both sides of the ?: have type void and the return compiles.
#define NORVA_IMAGE_FORWARD(result, name, params, args, missing)                                                    \
    result DLL_CALLCONV FreeImage_##name params                                                                     \
    {                                                                                                               \
        const auto call = reinterpret_cast<decltype(&FreeImage_##name)>(GX::entryPoint(GX::entry##name));          \
        return call ? call args : missing;                                                                          \
    }
    NORVA_IMAGE_ENTRIES(NORVA_IMAGE_FORWARD)
#undef NORVA_IMAGE_FORWARD
}
