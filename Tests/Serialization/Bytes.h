/*
 * Builds expected serializer output as a string and turns bytes into hex for comparison. Each
 * append adds to the public text and returns the same object, so calls chain in stored order, and
 * finished fixtures are joined by appending one text to another. Strings, records and headers are
 * made from the scalar appends, which copy the value's memory through raw and so count on a
 * little-endian host.
 */
#pragma once

// Hand-made byte fixtures: little-endian values appended one by one, so the
// expected bytes never come from the serializer under test.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "Core/Hash.h"

namespace Fixture
{
    inline const std::string signatureHash = "0013ae4c2a66f1aa187859dfd13c3e72";

    class Bytes
    {
    public:
        Bytes& i32(int32_t v) { return raw(&v, 4); }
        Bytes& u32(uint32_t v) { return raw(&v, 4); }
        Bytes& f32(float v) { return raw(&v, 4); }
        Bytes& f64(double v) { return raw(&v, 8); }
        Bytes& u64(uint64_t v) { return raw(&v, 8); }
        Bytes& b(bool v) { return byte(v ? 1 : 0); }
        Bytes& byte(unsigned char v)
        {
            text.push_back(static_cast<char>(v));
            return *this;
        }
        // A 4-byte length goes ahead of the characters and no terminator follows: str("az") gives
        // 02 00 00 00 61 7a. Text without a length goes through chars.
        Bytes& str(const std::string& s)
        {
            i32(static_cast<int32_t>(s.size()));
            text += s;
            return *this;
        }
        Bytes& chars(const std::string& s)
        {
            text += s;
            return *this;
        }
        // A nested value record: version 0 and its floats.
        Bytes& vec(std::initializer_list<float> values, int32_t version = 0)
        {
            i32(version);
            for (float f : values)
                f32(f);
            return *this;
        }
        Bytes& strings(std::initializer_list<std::string> values)
        {
            i32(static_cast<int32_t>(values.size()));
            for (const auto& s : values)
                str(s);
            return *this;
        }
        // The 73-byte common header for a data-type digest.
        Bytes& headerDigest(const std::string& typeDigest, unsigned char flag = 0, int32_t format = 0)
        {
            // 32 signature characters, 1 flag byte, a 4-byte length with 32 digest characters and
            // a 4-byte format add up to 73.
            chars(signatureHash);
            byte(flag);
            str(typeDigest);
            return i32(format);
        }
        Bytes& header(const std::string& typeName = "") { return headerDigest(GX::Hash::md5(typeName)); }
        // A component record's prologue: version, enabled, index.
        Bytes& component(int32_t version, bool enabled, int32_t index)
        {
            i32(version);
            b(enabled);
            return i32(index);
        }
        Bytes& raw(const void* p, size_t n)
        {
            text.append(static_cast<const char*>(p), n);
            return *this;
        }

        std::string text;
    };

    inline std::string hex(const std::string& bytes)
    {
        static const char* digits = "0123456789abcdef";
        std::string out;
        // The unsigned char matters: as a signed char, a byte such as 0x80 would be negative and c
        // >> 4 would index outside digits.
        for (unsigned char c : bytes)
        {
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
        return out;
    }
}
