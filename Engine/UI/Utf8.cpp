/*
 * Walks UTF-8 text one character at a time to convert it, count characters and turn character
 * indices into byte offsets. One decoder serves all the functions and reports a step of at least
 * one byte, so the loops end even on malformed text. Because they share it, counts, offsets and
 * converted text agree on where characters begin.
 */
#include "UI/Utf8.h"

namespace GX
{
    namespace Utf8
    {
        namespace
        {
            // Decodes one character at `offset`: its code point (U+FFFD when
            // invalid) and its byte length (1 for an invalid lead byte).
            char32_t decode(const std::string& text, std::size_t offset, std::size_t& length)
            {
                // Plain char may be signed, and a byte such as 0xC3 would then be negative and
                // pass the ASCII test.
                const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
                const unsigned char lead = byte(offset);
                length = 1;
                if (lead < 0x80)
                    return lead;
                std::size_t count = 0;
                char32_t code = 0, minimum = 0;
                // C0 and C1 are left out because they could only start overlong forms. Bytes C3 A9
                // give 0x03 << 6 | 0x29 = 0xE9.
                if (lead >= 0xC2 && lead <= 0xDF)
                    count = 1, code = lead & 0x1F, minimum = 0x80;
                else if (lead >= 0xE0 && lead <= 0xEF)
                    count = 2, code = lead & 0x0F, minimum = 0x800;
                else if (lead >= 0xF0 && lead <= 0xF4)
                    count = 3, code = lead & 0x07, minimum = 0x10000;
                else
                    return U'\uFFFD';
                // Too short: the lead byte alone is the bad sequence.
                if (offset + count >= text.size())
                    return U'\uFFFD';
                for (std::size_t i = 1; i <= count; ++i)
                {
                    const unsigned char next = byte(offset + i);
                    // The length is still 1, so the bytes after a bad lead are decoded afresh: E2
                    // 82 41 yields U+FFFD, U+FFFD, A.
                    if ((next & 0xC0) != 0x80)
                        return U'\uFFFD';
                    code = (code << 6) | (next & 0x3F);
                }
                // Rejects overlong forms (E0 80 80 gives 0, below 0x800), surrogates and values
                // past the Unicode range.
                if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                    return U'\uFFFD';
                length = count + 1;
                return code;
            }
        }

        std::u32string toUtf32(const std::string& text)
        {
            std::u32string result;
            result.reserve(text.size());
            std::size_t length = 0;
            for (std::size_t i = 0; i < text.size(); i += length)
                result.push_back(decode(text, i, length));
            return result;
        }

        std::size_t length(const std::string& text)
        {
            std::size_t count = 0, step = 0;
            for (std::size_t i = 0; i < text.size(); i += step, ++count)
                decode(text, i, step);
            return count;
        }

        // An index past the end gives text.size().
        std::size_t byteOffset(const std::string& text, std::size_t index)
        {
            std::size_t offset = 0, step = 0;
            for (std::size_t i = 0; i < index && offset < text.size(); ++i, offset += step)
                decode(text, offset, step);
            return offset;
        }

        // The offset must be below text.size(); unlike sequenceLength, this doesn't check it.
        bool decodeAt(const std::string& text, std::size_t offset, char32_t& code, std::size_t& length)
        {
            code = decode(text, offset, length);
            // A real U+FFFD in the text takes three bytes, so length 1 marks an error.
            return !(code == U'\uFFFD' && length == 1);
        }

        std::size_t sequenceLength(const std::string& text, std::size_t offset)
        {
            if (offset >= text.size())
                return 0;
            std::size_t step = 0;
            decode(text, offset, step);
            return step;
        }
    }
}
