/*
 * Carries a record's fields between memory and a serializer in one of three modes: writing,
 * reading, or planning, where only the layout is noted and no value moves. The inline `data`
 * functions of the class take the quick way from memory and fall back to the functions here for
 * all else. Reading first tries the serializer's memory cursor and then its stream, and both share
 * the serializer's position, so fields must be read in the order they were written. Failures throw
 * std::invalid_argument and leave the fields read so far changed.
 */
#include "Serialization/Archive.h"

#include "Serialization/RecordPlan.h"
#include "Serialization/Serializer.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>
#include <stdexcept>

namespace GX
{
    namespace
    {
        // Reads a packed scalar straight from the serializer's memory; false
        // when it reads a stream or does not pack its scalars.
        template <typename T>
        bool readPacked(Serializer& s, T& value)
        {
            // False means nothing was consumed, so the caller may go on to the stream path.
            // Running out of bytes throws instead, since no other path could supply them.
            if (!s.cursor || !s.packedScalars)
                return false;
            if (static_cast<size_t>(s.cursorEnd - s.cursor) < sizeof(T))
                throw std::invalid_argument(Serializer::readFailed);
            T read;
            // Copied bytewise because the cursor can stand at any address, aligned for T or not.
            std::memcpy(&read, s.cursor, sizeof(T));
            s.cursor += sizeof(T);
            // A single byte has no order to swap. For wider values the bytes 00 00 00 05, read as
            // 0x05000000 on a little-endian machine, become 5 once reversed.
            if constexpr (sizeof(T) > 1)
            {
                if (s.swapBytes)
                {
                    auto* bytes = reinterpret_cast<unsigned char*>(&read);
                    std::reverse(bytes, bytes + sizeof(T));
                }
            }
            value = read;
            return true;
        }

        bool readPacked(Serializer& s, bool& value)
        {
            unsigned char byte = 0;
            if (!readPacked(s, byte))
                return false;
            // Only 1 counts as true; a stored 2 reads as false. The inline path in the class
            // applies the same rule, and the two must agree.
            value = byte == 1;
            return true;
        }

        bool readPacked(Serializer& s, std::string& value)
        {
            int32_t length = 0;
            if (!readPacked(s, length))
                return false;
            // The cursor already stands behind the length, so only the characters have to fit. A
            // length of 10 with 6 bytes left throws before anything is copied.
            if (length < 0 || static_cast<size_t>(length) > static_cast<size_t>(s.cursorEnd - s.cursor))
                throw std::invalid_argument(Serializer::readFailed);
            value.assign(s.cursor, static_cast<size_t>(length));
            s.cursor += length;
            return true;
        }

        // Vectors always take the serializer's own read. Without this overload the scalar template
        // would accept them and copy raw bytes over the vector object.
        template <typename T>
        bool readPacked(Serializer&, std::vector<T>&)
        {
            return false;
        }

        // The planned layout of each field type as BinarySerializer packs it.
        template <typename T>
        void planField(RecordPlan& plan, T&)
        {
            plan.addFixed(sizeof(T));
        }

        void planField(RecordPlan& plan, bool&)
        {
            // Given as one byte because that is what readPacked consumes, whatever sizeof(bool)
            // is.
            plan.addFixed(1);
        }

        void planField(RecordPlan& plan, std::string&)
        {
            plan.addString();
        }

        template <typename T>
        void planField(RecordPlan& plan, std::vector<T>&)
        {
            plan.addElements(sizeof(T));
        }
    }

    void Archive::serialize(Serializer* s)
    {
        // Must come first, since the mode tests and every `data` call go through this pointer. It
        // must not be null: dataStored dereferences it.
        serializer = s;
        // Writing and planning use the record's current version. When reading, the stored one is
        // loaded below, and derived records can then test `version` to decide which fields to
        // expect.
        if (!isReading())
            version = getVersion();
        if (isPlanning())
        {
            serializer->plan->addVersion(version);
            // A record whose fields depend on its values has no single layout, so its plan is
            // marked unusable, though its version is still noted.
            if (!layoutByVersion())
                serializer->plan->setUnplanned();
            return;
        }
        data(version);
    }

    const RecordPlan* Archive::recordPlan(Archive& prototype)
    {
        return RecordPlan::record(prototype);
    }

    void Archive::planRecords(const RecordPlan& element)
    {
        serializer->plan->addRecords(element);
    }

    void Archive::failRead()
    {
        throw std::invalid_argument(Serializer::readFailed);
    }

    size_t Archive::reserveFor(int32_t count, size_t recordSize) const
    {
        // With 100 bytes left and records of 200 bytes in memory, 100 * 16 / 200 allows 8: a count
        // of 1000 reserves 8 and a count of 5 reserves 5. This limits only the reservation; the
        // vector still grows if more records really follow.
        const int64_t left = serializer->bytesLeft();
        if (left <= 0 || count <= 0)
            return 0;
        const uint64_t byBytes = static_cast<uint64_t>(left) * 16 / recordSize;
        return static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(count), byBytes));
    }

    void Archive::checkWrite()
    {
        if (!serializer->output || serializer->output->fail())
            throw std::invalid_argument(Serializer::writeFailed);
    }

    void Archive::checkRead()
    {
        // Reading from memory needs no stream. Otherwise good() also refuses a stream that has
        // already met its end, not just one that failed.
        if (!serializer->cursor && (!serializer->input || !serializer->input->good()))
            throw std::invalid_argument(Serializer::readFailed);
    }

// Planning has to be tested before reading: isReading() is false while planning, so the last
// branch would otherwise write.
#define GX_ARCHIVE_DATA(Type, Write, Read)                                                                             \
    void Archive::dataStored(Type& value)                                                                               \
    {                                                                                                                  \
        if (isPlanning())                                                                                              \
            planField(*serializer->plan, value);                                                                       \
        else if (isReading())                                                                                          \
        {                                                                                                              \
            if (readPacked(*serializer, value))                                                                        \
                return;                                                                                                \
            checkRead();                                                                                               \
            serializer->Read(value, *serializer->input);                                                               \
        }                                                                                                              \
        else                                                                                                           \
        {                                                                                                              \
            serializer->Write(value, *serializer->output);                                                             \
            checkWrite();                                                                                              \
        }                                                                                                              \
    }

    GX_ARCHIVE_DATA(int32_t, writeInt, readInt)
    GX_ARCHIVE_DATA(uint32_t, writeUInt, readUInt)
    GX_ARCHIVE_DATA(float, writeFloat, readFloat)
    GX_ARCHIVE_DATA(double, writeDouble, readDouble)
    GX_ARCHIVE_DATA(bool, writeBool, readBool)
    GX_ARCHIVE_DATA(char, writeChar, readChar)
    GX_ARCHIVE_DATA(unsigned char, writeUChar, readUChar)
    GX_ARCHIVE_DATA(uint64_t, writeQWord, readQWord)
    GX_ARCHIVE_DATA(std::string, writeString, readString)
    GX_ARCHIVE_DATA(std::vector<int32_t>, writeIntVector, readIntVector)
    GX_ARCHIVE_DATA(std::vector<uint32_t>, writeUIntVector, readUIntVector)
    GX_ARCHIVE_DATA(std::vector<float>, writeFloatVector, readFloatVector)
    GX_ARCHIVE_DATA(std::vector<unsigned char>, writeByteVector, readByteVector)
    GX_ARCHIVE_DATA(std::vector<uint64_t>, writeQWordVector, readQWordVector)

#undef GX_ARCHIVE_DATA

    void Archive::data(std::vector<std::string>& value)
    {
        if (isPlanning())
        {
            serializer->plan->addStrings();
            return;
        }
        int32_t count = static_cast<int32_t>(value.size());
        // Uses the default of 4 bytes per element, the size of a string's length prefix. When
        // reading, `count` is replaced by the stored one.
        dataCount(count);
        if (isReading())
        {
            value.resize(static_cast<size_t>(count));
            for (auto& text : value)
            {
                checkRead();
                serializer->readString(text, *serializer->input);
            }
        }
        else
        {
            for (const auto& text : value)
            {
                checkWrite();
                serializer->writeString(text, *serializer->output);
            }
            // The loop checks before each string, so only this call notices a failure of the last
            // write.
            checkWrite();
        }
    }

    void Archive::dataCountStored(int32_t& count, size_t minElementSize)
    {
        // What a record reads after its own count cannot be planned.
        if (isPlanning())
            serializer->plan->setUnplanned();
        else if (isReading())
        {
            if (readPacked(*serializer, count))
            {
                // The bytes-left check of Serializer::checkCount, on the cursor.
                const auto left = static_cast<size_t>(serializer->cursorEnd - serializer->cursor);
                // Dividing avoids an overflow of count times size. With 100 bytes left and 8 per
                // element the limit is 12, so 13 throws. A minimum size of 0 turns this limit off.
                if (count < 0 || (minElementSize > 0 && static_cast<size_t>(count) > left / minElementSize))
                    throw std::invalid_argument(Serializer::readFailed);
                return;
            }
            checkRead();
            serializer->readInt(count, *serializer->input);
            if (count < 0)
                throw std::invalid_argument(Serializer::readFailed);
            serializer->checkCount(count, minElementSize);
        }
        else
        {
            serializer->writeInt(count, *serializer->output);
            checkWrite();
        }
    }
}
