/*
 * Feeds made-up values through a record's own serialize in reading mode, so records are filled
 * without a list of their fields. The record's reads land in the read overrides, which all but
 * readInt draw on one running counter, while the write overrides do nothing. The values therefore
 * depend on the order of reads, and a fresh filler gives the same record the same values again.
 */
#pragma once

// A serializer that fills records with distinct non-default values.

#include <sstream>
#include <string>
#include <vector>

#include "Serialization/Serializer.h"
#include "Serialization/Archive.h"

namespace Fixture
{
    // Fills a record with distinct values by "reading" from nowhere: every
    // int (versions and counts included) is 4, so every gate is open and every
    // list has four elements; floats, strings and bools vary from call to call.
    class FillingSerializer : public GX::Serializer
    {
    public:
        FillingSerializer() : source(std::string(1 << 20, '\0'))
        {
            // Both stream pointers refer to the filler's own zeroed buffer, which the read
            // overrides never consume; they stay valid only while this object lives.
            mode = Reading;
            stream = &source;
            input = &source;
            swapBytes = false;
        }

        void fill(GX::Archive& record) { record.serialize(this); }

        void writeInt(const int32_t&, std::ostream&) override {}
        void writeUInt(const uint32_t&, std::ostream&) override {}
        void writeFloat(const float&, std::ostream&) override {}
        void writeDouble(const double&, std::ostream&) override {}
        void writeBool(const bool&, std::ostream&) override {}
        void writeUChar(const unsigned char&, std::ostream&) override {}
        void writeChar(const char&, std::ostream&) override {}
        void writeString(const std::string&, std::ostream&) override {}
        void writeQWord(const uint64_t&, std::ostream&) override {}
        void writeIntVector(const std::vector<int32_t>&, std::ostream&) override {}
        void writeUIntVector(const std::vector<uint32_t>&, std::ostream&) override {}
        void writeFloatVector(const std::vector<float>&, std::ostream&) override {}
        void writeByteVector(const std::vector<unsigned char>&, std::ostream&) override {}
        void writeQWordVector(const std::vector<uint64_t>&, std::ostream&) override {}

        void readInt(int32_t& v, std::istream&) override { v = 4; }
        void readUInt(uint32_t& v, std::istream&) override { v = 1000 + next(); }
        void readFloat(float& v, std::istream&) override { v = 0.5f + static_cast<float>(next()); }
        void readDouble(double& v, std::istream&) override { v = 0.25 + next(); }
        void readBool(bool& v, std::istream&) override { v = next() % 2 == 0; }
        void readUChar(unsigned char& v, std::istream&) override { v = static_cast<unsigned char>(next()); }
        // The result runs from 1 to 7 and is never zero; readUChar, by contrast, wraps to 0 when
        // the counter reaches 256.
        void readChar(char& v, std::istream&) override { v = static_cast<char>(1 + next() % 7); }
        void readString(std::string& v, std::istream&) override { v = "s" + std::to_string(next()); }
        // Shift binds tighter than |, so this is bit 40 combined with the counter, a value that a
        // 32-bit store would cut short.
        void readQWord(uint64_t& v, std::istream&) override { v = 1ull << 40 | next(); }
        void readIntVector(std::vector<int32_t>& v, std::istream&) override
        {
            // Braces evaluate left to right, so a counter at 10 gives 10 and -11, in that order.
            v = {static_cast<int32_t>(next()), -static_cast<int32_t>(next())};
        }
        void readUIntVector(std::vector<uint32_t>& v, std::istream&) override { v = {next(), next(), next()}; }
        void readFloatVector(std::vector<float>& v, std::istream&) override
        {
            v = {static_cast<float>(next()) + 0.125f, static_cast<float>(next())};
        }
        void readByteVector(std::vector<unsigned char>& v, std::istream&) override
        {
            v = {static_cast<unsigned char>(next()), 0, 255};
        }
        void readQWordVector(std::vector<uint64_t>& v, std::istream&) override { v = {next(), 1ull << 50}; }

    private:
        // Returns the current value, then steps on. The counter is not reset between fill calls,
        // so a second record gets other numbers.
        uint32_t next() { return counter++; }
        uint32_t counter = 1;
        std::istringstream source;
    };
}

