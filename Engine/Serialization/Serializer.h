#pragma once

#include <cstdint>
#include <ios>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace GX
{
    class Archive;
    class RecordPlan;

    // Turns record fields into bytes and back, behind a common file header:
    // MD5 of the signature, byte-order flag, MD5 of the data-type name and the
    // file format version. Every failure is a std::invalid_argument.
    class Serializer
    {
    public:
        static constexpr const char* writeFailed = "Writing to file failed";
        static constexpr const char* readFailed = "Reading from file failed";
        static constexpr const char* incompatibleFormat = "Incompatible file format";
        static constexpr const char* incompatibleType = "Incompatible data type";
        static constexpr const char* newerFormat =
            "Incompatible file format. This file was created with newer engine version";

        static constexpr int32_t Writing = 0;
        static constexpr int32_t Reading = 1;
        // Records list their fields into `plan` (RecordPlan), nothing is read or written.
        static constexpr int32_t Planning = 2;

        virtual ~Serializer() = default;

        virtual void writeInt(const int32_t& value, std::ostream& stream) = 0;
        virtual void writeUInt(const uint32_t& value, std::ostream& stream) = 0;
        virtual void writeFloat(const float& value, std::ostream& stream) = 0;
        virtual void writeDouble(const double& value, std::ostream& stream) = 0;
        virtual void writeBool(const bool& value, std::ostream& stream) = 0;
        virtual void writeUChar(const unsigned char& value, std::ostream& stream) = 0;
        virtual void writeChar(const char& value, std::ostream& stream) = 0;
        virtual void writeString(const std::string& value, std::ostream& stream) = 0;
        virtual void writeQWord(const uint64_t& value, std::ostream& stream) = 0;
        virtual void writeIntVector(const std::vector<int32_t>& value, std::ostream& stream) = 0;
        virtual void writeUIntVector(const std::vector<uint32_t>& value, std::ostream& stream) = 0;
        virtual void writeFloatVector(const std::vector<float>& value, std::ostream& stream) = 0;
        virtual void writeByteVector(const std::vector<unsigned char>& value, std::ostream& stream) = 0;
        virtual void writeQWordVector(const std::vector<uint64_t>& value, std::ostream& stream) = 0;

        virtual void readInt(int32_t& value, std::istream& stream) = 0;
        virtual void readUInt(uint32_t& value, std::istream& stream) = 0;
        virtual void readFloat(float& value, std::istream& stream) = 0;
        virtual void readDouble(double& value, std::istream& stream) = 0;
        virtual void readBool(bool& value, std::istream& stream) = 0;
        virtual void readUChar(unsigned char& value, std::istream& stream) = 0;
        virtual void readChar(char& value, std::istream& stream) = 0;
        virtual void readString(std::string& value, std::istream& stream) = 0;
        virtual void readQWord(uint64_t& value, std::istream& stream) = 0;
        virtual void readIntVector(std::vector<int32_t>& value, std::istream& stream) = 0;
        virtual void readUIntVector(std::vector<uint32_t>& value, std::istream& stream) = 0;
        virtual void readFloatVector(std::vector<float>& value, std::istream& stream) = 0;
        virtual void readByteVector(std::vector<unsigned char>& value, std::istream& stream) = 0;
        virtual void readQWordVector(std::vector<uint64_t>& value, std::istream& stream) = 0;

        // Writes the header, then the record. Throws std::invalid_argument.
        void serialize(std::ostream& stream, Archive* record, std::string typeName);
        // Checks the header, then fills the record; an empty type name skips the
        // data-type check. Throws std::invalid_argument; the record is then
        // partly filled and should be discarded.
        void deserialize(std::istream& stream, Archive* record, std::string typeName);
        // The same from bytes in memory, read through a cursor; `bytes` must
        // outlive the call.
        void deserialize(std::string_view bytes, Archive* record, std::string typeName);

        // Copies the next `size` input bytes; fails with "Reading from file
        // failed" when fewer are left.
        void readBytes(void* data, size_t size);
        // The next `size` input bytes in place, skipped over, when the input is
        // bytes in memory and holds them; null (nothing read) otherwise.
        const unsigned char* takeBytes(size_t size);

        // Bytes between the read position and the end of the input stream, or
        // -1 when that cannot be told (a stream that cannot seek).
        int64_t bytesLeft();
        // Fails with "Reading from file failed" unless `count` elements of at
        // least `elementSize` bytes each can still be in the input stream.
        void checkCount(int64_t count, size_t elementSize);

        // Reads the record (no header) from bytes in memory, as the record
        // read of `deserialize` does at that point of the file; `end` bounds
        // every length and count.
        void deserializeAt(const char* begin, const char* end, Archive* record);

        int32_t mode = Writing;
        std::ios* stream = nullptr;
        std::ostream* output = nullptr;
        std::istream* input = nullptr;
        // Reading from memory: the next byte and the end of the bytes (null
        // when reading a stream; `input` is then a stream that fails).
        const char* cursor = nullptr;
        const char* cursorEnd = nullptr;
        // Scalars are their machine bytes (reversed when `swapBytes`), bools
        // one byte that is 1 for true, strings an int32 length and the bytes:
        // records then read them from memory without the virtual calls.
        bool packedScalars = false;
        // Planning: the plan the fields are recorded into.
        RecordPlan* plan = nullptr;
        // Owner of the bytes in memory, when the caller shares them: record
        // lists may then be checked now and decoded later (SScene objects).
        std::shared_ptr<const void> bytesOwner;
        std::string signature;
        bool swapBytes = true;
        int32_t formatVersion = 0;

    protected:
        // Offset of the end of the input stream, found when reading starts.
        int64_t inputEnd = -1;

    private:
        // The header checks and the record, once the input is set up.
        void readHeaderAndRecord(Archive* record, const std::string& typeName);
        // Fails unless the input can still be read.
        void checkInput();
    };
}
