/*
 * Turns values and whole records into packed bytes and back. The scalar, string and vector
 * overrides funnel into a few local helpers: writes go through writeRaw to the stream, while reads
 * go through readRaw or readElements, which take bytes from the in-memory cursor when one is set
 * and from the stream otherwise. Lengths pass through writeCount and readCount, so both directions
 * agree on their int32 form. The static helpers end up with a new serializer for each record, so
 * no state carries over from one record to the next.
 */
#include "Serialization/BinarySerializer.h"

#include "Core/IO.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace GX
{
    namespace
    {
        template <typename T>
        void reverseBytes(T& value)
        {
            // Going through unsigned char is allowed for an object of any type, so this also works
            // on floats and doubles. An int32 of 1, held as 01 00 00 00 on a little-endian
            // machine, becomes 00 00 00 01, which reads as 16777216.
            auto* bytes = reinterpret_cast<unsigned char*>(&value);
            std::reverse(bytes, bytes + sizeof(T));
        }

        void writeRaw(std::ostream& stream, const void* data, size_t size)
        {
            // The data() of an empty vector may be null, so a zero size never reaches the stream.
            if (size > 0)
                stream.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        }

        // Reads from memory when the serializer has a cursor, else from the stream.
        void readRaw(Serializer& serializer, std::istream& stream, void* data, size_t size)
        {
            if (size == 0)
                return;
            // With a cursor set, the stream argument is ignored, so callers can pass the same pair
            // of sources in both modes.
            if (serializer.cursor)
            {
                serializer.readBytes(data, size);
                return;
            }
            stream.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
            // A stream that ends early delivers fewer bytes than asked for. The bytes that did
            // arrive are already in `data` when this throws.
            if (static_cast<size_t>(stream.gcount()) != size)
                throw std::invalid_argument(Serializer::readFailed);
        }

        template <typename T>
        void writeScalar(std::ostream& stream, const T& value)
        {
            writeRaw(stream, &value, sizeof(T));
        }

        template <typename T>
        void readScalar(Serializer& serializer, std::istream& stream, T& value, bool swap)
        {
            // Reading into a local first means that a failed read throws with the caller's value
            // unchanged.
            T read{};
            readRaw(serializer, stream, &read, sizeof(T));
            if (swap)
                reverseBytes(read);
            value = read;
        }

        void writeCount(Serializer& serializer, size_t count, std::ostream& stream)
        {
            // Checked before anything is written, because a larger count would not survive the
            // cast to int32_t.
            if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
                throw std::invalid_argument(Serializer::writeFailed);
            const auto value = static_cast<int32_t>(count);
            serializer.writeInt(value, stream);
        }

        size_t readCount(Serializer& serializer, size_t elementSize, std::istream& stream)
        {
            int32_t count = 0;
            serializer.readInt(count, stream);
            // The signed count has to be checked before the cast below: -1 would turn into the
            // largest size_t. The element size goes along so the count can be judged in bytes.
            serializer.checkCount(count, elementSize);
            return static_cast<size_t>(count);
        }

        // Reads `count` elements into `out`. When the stream's size is not
        // known the elements come in bounded chunks, so a damaged count runs
        // into the end of the stream before much is allocated.
        template <typename Container>
        void readElements(Serializer& serializer, Container& out, size_t count, std::istream& stream)
        {
            using T = typename Container::value_type;
            if (serializer.cursor)
            {
                // Dividing the bytes left avoids the overflow that count * sizeof(T) could have.
                // With 10 bytes left and 4-byte elements, 10 / 4 = 2, so a count of 3 throws
                // before anything is allocated.
                if (count > static_cast<size_t>(serializer.cursorEnd - serializer.cursor) / sizeof(T))
                    throw std::invalid_argument(Serializer::readFailed);
                const auto* first = reinterpret_cast<const T*>(serializer.cursor);
                // Single bytes have no alignment needs, so strings and byte vectors are assigned
                // straight from the source without being zero-filled first.
                if constexpr (sizeof(T) == 1)
                    out.assign(first, first + count);
                else
                {
                    // The cursor can stand at any address, for example right after a 3-byte
                    // string, so wider elements are copied with memcpy and never read through
                    // `first`.
                    out.resize(count);
                    if (count > 0)
                        std::memcpy(out.data(), serializer.cursor, count * sizeof(T));
                }
                // memcpy and assign leave the cursor alone, so it is moved here by the exact bytes
                // taken; the next read starts there.
                serializer.cursor += count * sizeof(T);
                return;
            }
            // A value of 0 or more means the size of the stream is known. The count has been
            // through readCount by then, so the whole block is allocated at once.
            if (serializer.bytesLeft() >= 0)
            {
                out.assign(count, T{});
                readRaw(serializer, stream, out.data(), count * sizeof(T));
                return;
            }
            // One mebibyte counted in elements: 262144 for 4-byte types, 131072 for 8-byte ones.
            constexpr size_t chunk = (1u << 20) / sizeof(T);
            out.clear();
            while (out.size() < count)
            {
                const size_t offset = out.size();
                // The last step is whatever remains: 600000 int32 values arrive as 262144, 262144
                // and 75712. If a chunk comes up short, readRaw throws and `out` has grown by no
                // more than that one chunk.
                const size_t step = std::min(chunk, count - offset);
                out.resize(offset + step);
                readRaw(serializer, stream, out.data() + offset, step * sizeof(T));
            }
        }

        template <typename T>
        void writeElements(Serializer& serializer, const std::vector<T>& value, std::ostream& stream)
        {
            writeCount(serializer, value.size(), stream);
            // The elements go out as one block in memory order, so two int32 values take 4 + 8 =
            // 12 bytes and an empty vector just its 4-byte count.
            writeRaw(stream, value.data(), value.size() * sizeof(T));
        }

        template <typename T>
        void readSwappedElements(Serializer& serializer, std::vector<T>& value, std::istream& stream)
        {
            const size_t count = readCount(serializer, sizeof(T), stream);
            readElements(serializer, value, count, stream);
            // The elements are swapped in place after the bulk read. The count needs no swap here,
            // since readInt has already applied the same flag to it.
            if (serializer.swapBytes)
                for (auto& element : value)
                    reverseBytes(element);
        }
    }

    BinarySerializer::BinarySerializer()
    {
        mode = Writing;
        stream = nullptr;
        signature = "Norva Engine";
        // Consulted by the readers only; the writers in this class put out machine byte order
        // whatever it holds.
        swapBytes = true;
        formatVersion = 0;
        // PlanningSerializer sets the same flag, so a record sees it as true both when it is
        // planned and when it is stored.
        packedScalars = true;
    }

    void BinarySerializer::writeInt(const int32_t& value, std::ostream& s) { writeScalar(s, value); }
    void BinarySerializer::writeUInt(const uint32_t& value, std::ostream& s) { writeScalar(s, value); }
    void BinarySerializer::writeFloat(const float& value, std::ostream& s) { writeScalar(s, value); }
    void BinarySerializer::writeDouble(const double& value, std::ostream& s) { writeScalar(s, value); }
    void BinarySerializer::writeQWord(const uint64_t& value, std::ostream& s) { writeScalar(s, value); }

    void BinarySerializer::writeBool(const bool& value, std::ostream& s)
    {
        // The size of bool is up to the platform, so the value is stored as exactly one byte, 0 or
        // 1.
        const unsigned char byte = value ? 1 : 0;
        writeScalar(s, byte);
    }

    void BinarySerializer::writeUChar(const unsigned char& value, std::ostream& s) { writeScalar(s, value); }
    void BinarySerializer::writeChar(const char& value, std::ostream& s) { writeScalar(s, value); }

    void BinarySerializer::writeString(const std::string& value, std::ostream& s)
    {
        // The length goes first and no terminator follows, so "abc" takes 7 bytes and zero bytes
        // inside the text are kept.
        writeCount(*this, value.size(), s);
        writeRaw(s, value.data(), value.size());
    }

    void BinarySerializer::writeIntVector(const std::vector<int32_t>& value, std::ostream& s)
    {
        writeElements(*this, value, s);
    }

    void BinarySerializer::writeUIntVector(const std::vector<uint32_t>& value, std::ostream& s)
    {
        writeElements(*this, value, s);
    }

    void BinarySerializer::writeFloatVector(const std::vector<float>& value, std::ostream& s)
    {
        writeElements(*this, value, s);
    }

    void BinarySerializer::writeByteVector(const std::vector<unsigned char>& value, std::ostream& s)
    {
        writeElements(*this, value, s);
    }

    void BinarySerializer::writeQWordVector(const std::vector<uint64_t>& value, std::ostream& s)
    {
        writeElements(*this, value, s);
    }

    void BinarySerializer::readInt(int32_t& value, std::istream& s) { readScalar(*this, s, value, swapBytes); }
    void BinarySerializer::readUInt(uint32_t& value, std::istream& s) { readScalar(*this, s, value, swapBytes); }
    void BinarySerializer::readFloat(float& value, std::istream& s) { readScalar(*this, s, value, swapBytes); }
    void BinarySerializer::readDouble(double& value, std::istream& s) { readScalar(*this, s, value, swapBytes); }
    void BinarySerializer::readQWord(uint64_t& value, std::istream& s) { readScalar(*this, s, value, swapBytes); }

    void BinarySerializer::readBool(bool& value, std::istream& s)
    {
        unsigned char byte = 0;
        readScalar(*this, s, byte, false);
        // Exactly 1 counts as true; a stored 2 or 255 gives false. Going through a byte also keeps
        // such values from being placed directly in a bool, which would be undefined.
        value = byte == 1;
    }

    void BinarySerializer::readUChar(unsigned char& value, std::istream& s) { readScalar(*this, s, value, false); }
    void BinarySerializer::readChar(char& value, std::istream& s) { readScalar(*this, s, value, false); }

    void BinarySerializer::readString(std::string& value, std::istream& s)
    {
        // Characters are one byte each, so only the length is subject to byte swapping.
        const size_t length = readCount(*this, 1, s);
        readElements(*this, value, length, s);
    }

    void BinarySerializer::readIntVector(std::vector<int32_t>& value, std::istream& s)
    {
        readSwappedElements(*this, value, s);
    }

    void BinarySerializer::readUIntVector(std::vector<uint32_t>& value, std::istream& s)
    {
        readSwappedElements(*this, value, s);
    }

    void BinarySerializer::readFloatVector(std::vector<float>& value, std::istream& s)
    {
        readSwappedElements(*this, value, s);
    }

    void BinarySerializer::readByteVector(std::vector<unsigned char>& value, std::istream& s)
    {
        // Skips readSwappedElements, as reversing single bytes would change nothing.
        const size_t count = readCount(*this, 1, s);
        readElements(*this, value, count, s);
    }

    void BinarySerializer::readQWordVector(std::vector<uint64_t>& value, std::istream& s)
    {
        readSwappedElements(*this, value, s);
    }

    std::string BinarySerializer::toBytes(Archive& record, const std::string& typeName, std::size_t sizeHint)
    {
        std::string reserved;
        // This sets capacity, not length, so the stream still starts out empty. A hint that is too
        // small costs regrowth and does not affect the result.
        reserved.reserve(sizeHint);
        // Writes go straight into the reserved bytes, which are then handed out uncopied.
        std::ostringstream out(std::move(reserved), std::ios::out | std::ios::binary);
        BinarySerializer serializer;
        serializer.serialize(out, &record, typeName);
        return std::move(out).str();
    }

    void BinarySerializer::fromBytes(const std::string& bytes, Archive& record, const std::string& typeName)
    {
        BinarySerializer serializer;
        // The view owns nothing and bytesOwner is left unset, so the bytes still belong to the
        // caller.
        serializer.deserialize(std::string_view(bytes), &record, typeName);
    }

    void BinarySerializer::fromBytes(const std::vector<unsigned char>& bytes, Archive& record,
                                     const std::string& typeName)
    {
        BinarySerializer serializer;
        serializer.deserialize(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &record,
                               typeName);
    }

    void BinarySerializer::fromBytes(std::string_view bytes, Archive& record, const std::string& typeName)
    {
        BinarySerializer serializer;
        serializer.deserialize(bytes, &record, typeName);
    }

    void BinarySerializer::fromBytes(const std::shared_ptr<const std::vector<unsigned char>>& bytes, Archive& record,
                                     const std::string& typeName)
    {
        // A null pointer is reported like any other failed read instead of being dereferenced
        // below.
        if (!bytes)
            throw std::invalid_argument(readFailed);
        BinarySerializer serializer;
        // Set before deserialize, so the shared ownership is already in place while the record is
        // being read and can be taken over by it.
        serializer.bytesOwner = bytes;
        const std::vector<unsigned char>& data = *bytes;
        serializer.deserialize(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), &record,
                               typeName);
    }

    bool BinarySerializer::saveFile(const std::string& path, Archive& record, const std::string& typeName,
                                    std::string* error, IO::Durability durability)
    {
        try
        {
            // The record is serialized inside the callback, straight into the stream that
            // saveFileAtomic supplies. An exception from serialize that gets past saveFileAtomic
            // ends in the handler below and becomes a false result.
            return IO::saveFileAtomic(
                path,
                [&](std::ostream& out)
                {
                    BinarySerializer serializer;
                    serializer.serialize(out, &record, typeName);
                },
                error, durability);
        }
        catch (const std::exception& e)
        {
            // The caller may pass no error string; the false result then stands alone.
            if (error)
                *error = e.what();
            return false;
        }
    }

    void BinarySerializer::loadFile(const std::string& path, Archive& record, const std::string& typeName)
    {
        // Read whole, then decoded from memory.
        std::optional<std::vector<unsigned char>> bytes = IO::readFile(path);
        // Only a missing result stops here. A file that was read but is empty goes on to
        // deserialize.
        if (!bytes)
            throw std::invalid_argument(readFailed);
        // The buffer is local and dies on return, so this picks the overload that offers the
        // record no owner for the bytes.
        fromBytes(*bytes, record, typeName);
    }
}
