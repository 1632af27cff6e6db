#pragma once

#include "Core/IO.h"

#include "Serialization/Archive.h"
#include "Serialization/Serializer.h"

#include <memory>
#include <string>
#include <vector>

namespace GX
{
    // The engine's serializer: values packed in machine byte order, strings and
    // vectors with an int32 count in front; numbers byte-reversed on reading
    // when the file's byte-order flag is set.
    class BinarySerializer : public Serializer
    {
    public:
        BinarySerializer();
        ~BinarySerializer() override = default;

        void writeInt(const int32_t& value, std::ostream& stream) override;
        void writeUInt(const uint32_t& value, std::ostream& stream) override;
        void writeFloat(const float& value, std::ostream& stream) override;
        void writeDouble(const double& value, std::ostream& stream) override;
        void writeBool(const bool& value, std::ostream& stream) override;
        void writeUChar(const unsigned char& value, std::ostream& stream) override;
        void writeChar(const char& value, std::ostream& stream) override;
        void writeString(const std::string& value, std::ostream& stream) override;
        void writeQWord(const uint64_t& value, std::ostream& stream) override;
        void writeIntVector(const std::vector<int32_t>& value, std::ostream& stream) override;
        void writeUIntVector(const std::vector<uint32_t>& value, std::ostream& stream) override;
        void writeFloatVector(const std::vector<float>& value, std::ostream& stream) override;
        void writeByteVector(const std::vector<unsigned char>& value, std::ostream& stream) override;
        void writeQWordVector(const std::vector<uint64_t>& value, std::ostream& stream) override;

        void readInt(int32_t& value, std::istream& stream) override;
        void readUInt(uint32_t& value, std::istream& stream) override;
        void readFloat(float& value, std::istream& stream) override;
        void readDouble(double& value, std::istream& stream) override;
        void readBool(bool& value, std::istream& stream) override;
        void readUChar(unsigned char& value, std::istream& stream) override;
        void readChar(char& value, std::istream& stream) override;
        void readString(std::string& value, std::istream& stream) override;
        void readQWord(uint64_t& value, std::istream& stream) override;
        void readIntVector(std::vector<int32_t>& value, std::istream& stream) override;
        void readUIntVector(std::vector<uint32_t>& value, std::istream& stream) override;
        void readFloatVector(std::vector<float>& value, std::istream& stream) override;
        void readByteVector(std::vector<unsigned char>& value, std::istream& stream) override;
        void readQWordVector(std::vector<uint64_t>& value, std::istream& stream) override;

        // Whole-record helpers. All throw std::invalid_argument with the
        // serializer's messages unless noted.

        // The record with its header as bytes (in-memory copies use type "");
        // `sizeHint` bytes are reserved first.
        static std::string toBytes(Archive& record, const std::string& typeName = "", std::size_t sizeHint = 0);
        static void fromBytes(const std::string& bytes, Archive& record, const std::string& typeName = "");
        // The same from a data file read whole (IO::readDataFile).
        static void fromBytes(const std::vector<unsigned char>& bytes, Archive& record, const std::string& typeName);
        // The same from bytes in memory (a mapped file), read in place.
        static void fromBytes(std::string_view bytes, Archive& record, const std::string& typeName);
        // The same from bytes the record may keep: a scene's objects are then
        // checked and left to decode on use (SScene::deferredObjects).
        static void fromBytes(const std::shared_ptr<const std::vector<unsigned char>>& bytes, Archive& record,
                              const std::string& typeName);

        // A copy of a record made by writing and reading it back, as undo and
        // clipboard data do.
        template <std::derived_from<Archive> T>
        static T copy(T& record)
        {
            T result;
            fromBytes(toBytes(record), result);
            return result;
        }

        // Saves the record to a file through a temporary file renamed over the
        // target, so a failed save leaves the old file as it was. Returns false
        // with the reason in `error` (when given); never throws for write or
        // file-system failures.
        static bool saveFile(const std::string& path, Archive& record, const std::string& typeName,
                             std::string* error = nullptr, IO::Durability durability = IO::Durability::Synced);
        // Fills the record from a file; a file that cannot be opened fails with
        // "Reading from file failed".
        static void loadFile(const std::string& path, Archive& record, const std::string& typeName);
    };
}
