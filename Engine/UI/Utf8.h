#pragma once

#include <string>

namespace GX
{
    namespace Utf8
    {
        // The code points of UTF-8 text; each invalid sequence becomes U+FFFD.
        std::u32string toUtf32(const std::string& text);
        // The number of characters (as toUtf32 counts them).
        std::size_t length(const std::string& text);
        // The byte offset of character `index`, or the text's size past its end.
        std::size_t byteOffset(const std::string& text, std::size_t index);
        // The byte length of the character starting at `offset` (0 at the end).
        std::size_t sequenceLength(const std::string& text, std::size_t offset);
        // The character starting at `offset` (before the end) and its byte length; false, with
        // the length 1, for a byte that starts no valid sequence (its code is then U+FFFD).
        bool decodeAt(const std::string& text, std::size_t offset, char32_t& code, std::size_t& length);
    }
}
