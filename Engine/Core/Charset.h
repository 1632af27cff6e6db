#pragma once

#include <string>

namespace GX
{
    // Code-page conversions of narrow strings. Narrow strings are UTF-8 here, so
    // the active code page is UTF-8 and converting through it is the identity.
    class Charset
    {
    public:
        static constexpr int CP_UTF8_ = 65001;

        static int activeCodePage();
        static std::wstring multiByteToWide(std::string text, int codePage);
        static std::string wideToMultiByte(std::wstring text, int codePage);
        static std::string convert(const char* text, int fromCodePage, int toCodePage);
    };
}
