#pragma once

#include <string>

namespace platform
{
    // Code pages the engine names. Narrow strings here are UTF-8, so the
    // system's active code page is UTF-8 too.
    constexpr int kCodePageUtf8 = 65001;
    constexpr int kCodePageOem866 = 866;
    constexpr int kCodePageAnsi1252 = 1252;

    int activeCodePage();

    // Conversions between code pages through iconv; invalid input is replaced
    // rather than failing.
    std::wstring toWide(const std::string& text, int codePage);
    std::string fromWide(const std::wstring& text, int codePage);
    std::string convert(const std::string& text, int fromCodePage, int toCodePage);
}
