/*
 * Hands code-page conversions to the platform encoding functions and keeps no state.
 */
#include "Core/Charset.h"

#include <platform/Encoding.h>

namespace GX
{
    int Charset::activeCodePage() { return platform::activeCodePage(); }

    std::wstring Charset::multiByteToWide(std::string text, int codePage)
    {
        return platform::toWide(text, codePage);
    }

    std::string Charset::wideToMultiByte(std::wstring text, int codePage)
    {
        return platform::fromWide(text, codePage);
    }

    std::string Charset::convert(const char* text, int fromCodePage, int toCodePage)
    {
        // Building a std::string from a null pointer is undefined behaviour, so null text is
        // converted as empty.
        return platform::convert(text ? std::string(text) : std::string(), fromCodePage, toCodePage);
    }
}
