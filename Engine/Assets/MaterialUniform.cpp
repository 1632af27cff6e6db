/*
 * Turns uniform values into the texts that go into define strings, and reads numbers back out of
 * parameter default texts. Scalars, vectors and colours all pass through ofFloat, so a given
 * number is spelled the same wherever it appears. In the other direction, components cuts a text
 * at its commas and hands each piece to leadingFloat. The functions depend on nothing but their
 * arguments and keep no state between calls.
 */
#include "Assets/MaterialUniform.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace GX
{
    namespace UniformText
    {
        std::string ofInt(std::int32_t value) { return std::to_string(value); }

        // The define string is hashed to select a program variant, so a change in this format
        // changes the keys. With six fixed decimals 0.5 becomes "0.500000", and values that differ
        // only further down, such as 0.0000001 and 0, get the same text.
        std::string ofFloat(float value)
        {
            const double widened = value;
            // NaN is the only value that differs from itself; its sign bit is kept in the text.
            if (widened != widened)
                return std::signbit(widened) ? "-nan" : "nan";
            if (widened == std::numeric_limits<double>::infinity())
                return "inf";
            if (widened == -std::numeric_limits<double>::infinity())
                return "-inf";
            // Fixed notation of the largest float needs 39 digits plus sign, point and six
            // decimals, so the conversion cannot run out of room and its error code is not looked
            // at.
            char buffer[400];
            auto result = std::to_chars(buffer, buffer + sizeof(buffer), widened, std::chars_format::fixed, 6);
            return std::string(buffer, result.ptr);
        }

        std::string ofBool(bool value) { return value ? "1" : "0"; }

        std::string ofVec2(const glm::vec2& v) { return "vec2(" + ofFloat(v.x) + "," + ofFloat(v.y) + ")"; }

        std::string ofVec3(const glm::vec3& v)
        {
            return "vec3(" + ofFloat(v.x) + "," + ofFloat(v.y) + "," + ofFloat(v.z) + ")";
        }

        std::string ofVec4(const glm::vec4& v)
        {
            return "vec4(" + ofFloat(v.x) + "," + ofFloat(v.y) + "," + ofFloat(v.z) + "," + ofFloat(v.w) + ")";
        }

        std::string ofColor(const GX::Color& c)
        {
            return "vec4(" + ofFloat(c.r) + "," + ofFloat(c.g) + "," + ofFloat(c.b) + "," + ofFloat(c.a) + ")";
        }

        namespace
        {
            bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
        }

        // Skips white space, takes one optional sign and stops at the first non-digit: "  -12px"
        // gives -12, "px" gives 0.
        std::int32_t leadingInt(const std::string& text)
        {
            std::size_t i = 0;
            while (i < text.size() && isSpace(text[i]))
                ++i;
            bool negative = false;
            if (i < text.size() && (text[i] == '+' || text[i] == '-'))
                negative = text[i++] == '-';
            long long value = 0;
            bool any = false;
            for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            {
                any = true;
                // Past 2^40 further digits are consumed but no longer added. The value then stays
                // below about 1.1e13, which cannot overflow long long yet is far outside 32 bits,
                // so the clamps below still saturate it.
                if (value < (1ll << 40))
                    value = value * 10 + (text[i] - '0');
            }
            if (!any)
                return 0;
            if (negative)
                value = -value;
            if (value > std::numeric_limits<std::int32_t>::max())
                return std::numeric_limits<std::int32_t>::max();
            if (value < std::numeric_limits<std::int32_t>::min())
                return std::numeric_limits<std::int32_t>::min();
            return static_cast<std::int32_t>(value);
        }

        float leadingFloat(const std::string& text)
        {
            std::size_t i = 0;
            while (i < text.size() && isSpace(text[i]))
                ++i;
            bool negative = false;
            if (i < text.size() && (text[i] == '+' || text[i] == '-'))
                negative = text[i++] == '-';
            // from_chars takes no sign of its own; a second sign is not a number.
            if (i >= text.size() || text[i] == '+' || text[i] == '-')
                return 0.0f;
            float value = 0.0f;
            const char* begin = text.data() + i;
            auto result = std::from_chars(begin, text.data() + text.size(), value, std::chars_format::general);
            if (result.ec == std::errc::invalid_argument)
                return 0.0f;
            if (result.ec == std::errc::result_out_of_range)
            {
                // Keep what strtof gives: infinity for overflow, 0 for underflow.
                double wide = 0.0;
                std::from_chars(begin, text.data() + text.size(), wide, std::chars_format::general);
                value = wide > 1.0 ? std::numeric_limits<float>::infinity() : 0.0f;
            }
            return negative ? -value : value;
        }

        // "1,,3" with a count of 4 gives 1, 0, 3, 0: the empty piece reads as 0 and the missing
        // fourth keeps its initial 0. Pieces beyond `count` are ignored.
        std::vector<float> components(const std::string& text, std::size_t count)
        {
            std::vector<float> values(count, 0.0f);
            std::size_t start = 0;
            for (std::size_t k = 0; k < count; ++k)
            {
                // After the last piece `start` is size + 1. A `start` equal to the size is an
                // empty piece after a trailing comma and is still read.
                if (start > text.size())
                    break;
                std::size_t end = text.find(',', start);
                if (end == std::string::npos)
                    end = text.size();
                values[k] = leadingFloat(text.substr(start, end - start));
                start = end + 1;
            }
            return values;
        }
    }

    std::string Uniform::vec2ToString() const { return UniformText::ofVec2(vec2Value); }
    std::string Uniform::vec3ToString() const { return UniformText::ofVec3(vec3Value); }
    std::string Uniform::vec4ToString() const { return UniformText::ofVec4(vec4Value); }
    std::string Uniform::colorToString() const { return UniformText::ofColor(colorValue); }

    std::int32_t Uniform::typeFromWord(const std::string& word)
    {
        // A word's position is its Uniform::Type code, so the order must follow the enum and the
        // loop bound the list's length. Mat3 and Mat4 have no word here.
        static const char* const words[] = {"int", "float", "bool", "sampler2D", "samplerCube",
                                            "vec2", "vec3", "vec4", "color"};
        for (std::int32_t k = 0; k < 9; ++k)
            if (word == words[k])
                return k;
        return -1;
    }
}
