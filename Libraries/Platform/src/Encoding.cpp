/*
 * Converts text between byte code pages and wide strings through iconv. Code page numbers are
 * first turned into iconv names, and then toWide, fromWide and convert share one conversion loop.
 * Wide strings go through that loop as raw bytes, so their length is scaled by sizeof(wchar_t) on
 * the way in and out. No state is kept between calls.
 */
#include "platform/Encoding.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace platform
{
    namespace
    {
        const char* iconvName(int codePage)
        {
            switch (codePage)
            {
            case kCodePageUtf8: return "UTF-8";
            case kCodePageOem866: return "CP866";
            case kCodePageAnsi1252: return "CP1252";
            case 1200: return "UTF-16LE";
            case 1251: return "CP1251";
            case 437: return "CP437";
            case 0: return "UTF-8"; // the active code page
            default: return nullptr;
            }
        }

        // Converts bytes between two iconv encodings; undecodable bytes become '?'.
        std::string run(const std::string& input, const char* from, const char* to)
        {
            // A null name marks a code page iconvName does not know; convert then hands the text
            // back as it came.
            if (!from || !to)
                return input;
            iconv_t cd = iconv_open(to, from);
            if (cd == reinterpret_cast<iconv_t>(-1))
                return input;
            std::string out;
            // Ten input bytes give a buffer of 56. It need not hold the whole result, as each
            // round empties it into the output.
            std::vector<char> buffer(input.size() * 4 + 16);
            char* in = const_cast<char*>(input.data());
            size_t inLeft = input.size();
            while (inLeft > 0)
            {
                char* dst = buffer.data();
                size_t dstLeft = buffer.size();
                size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
                out.append(buffer.data(), buffer.size() - dstLeft);
                if (r == static_cast<size_t>(-1))
                {
                    // The buffer is full but iconv has moved the input pointer past what it
                    // converted, so the next round resumes there.
                    if (errno == E2BIG)
                        continue;
                    // Invalid or incomplete sequence: skip one byte.
                    out.push_back('?');
                    ++in;
                    --inLeft;
                }
            }
            char* dst = buffer.data();
            size_t dstLeft = buffer.size();
            // A null input makes iconv write out any state it still holds.
            iconv(cd, nullptr, nullptr, &dst, &dstLeft);
            out.append(buffer.data(), buffer.size() - dstLeft);
            iconv_close(cd);
            return out;
        }

        const char* wideName() { return sizeof(wchar_t) == 4 ? "WCHAR_T" : "UTF-16LE"; }
    }

    int activeCodePage() { return kCodePageUtf8; }

    std::wstring toWide(const std::string& text, int codePage)
    {
        std::string bytes = run(text, iconvName(codePage), wideName());
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    }

    std::string fromWide(const std::wstring& text, int codePage)
    {
        std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
        return run(bytes, wideName(), iconvName(codePage));
    }

    std::string convert(const std::string& text, int fromCodePage, int toCodePage)
    {
        if (fromCodePage == toCodePage)
            return text;
        const char* from = iconvName(fromCodePage);
        const char* to = iconvName(toCodePage);
        // Catches different numbers with one name, such as 0 and UTF-8; the text is then not
        // decoded, so malformed bytes stay as they are.
        if (from && to && std::string(from) == to)
            return text;
        return run(text, from, to);
    }
}
