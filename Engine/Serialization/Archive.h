#pragma once

#include "Serialization/Serializer.h"

#include <concepts>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace GX
{
    class RecordPlan;

    // Base of every saved record. A record lists its fields once in `serialize`;
    // the serializer's mode decides whether they are written or read. Each record
    // stores its own version in front of its fields.
    class Archive
    {
    public:
        Archive() = default;
        Archive(const Archive& other) = default;
        Archive& operator=(const Archive& other) = default;
        virtual ~Archive() = default;

        // Records compare by their data; the serializer and version of the
        // last call are not part of it.
        bool operator==(const Archive&) const { return true; }

        // Stores the serializer and writes or reads the version. Derived records
        // call their base's serialize first, then list their own fields.
        virtual void serialize(Serializer* serializer);
        virtual int getVersion() { return 0; }
        // False for a record whose stored fields depend on its own values,
        // not on its version alone: its lists are never checked by plan.
        virtual bool layoutByVersion() const { return true; }

        // The field plan of T at its current version, recorded once.
        template <std::derived_from<Archive> T>
        static const RecordPlan& planOf()
        {
            static const RecordPlan* plan = [] {
                T prototype;
                return recordPlan(prototype);
            }();
            return *plan;
        }

        Serializer* serializer = nullptr;
        int32_t version = 0;

        bool isReading() const { return serializer && serializer->mode == Serializer::Reading; }
        bool isPlanning() const { return serializer && serializer->mode == Serializer::Planning; }

        // Each field's reading from memory is inline; writing, streams, swapped
        // bytes and reads past the end go through the serializer.
        void data(int32_t& value) { if (!readInline(value)) dataStored(value); }
        void data(uint32_t& value) { if (!readInline(value)) dataStored(value); }
        void data(float& value) { if (!readInline(value)) dataStored(value); }
        void data(double& value) { if (!readInline(value)) dataStored(value); }
        void data(bool& value)
        {
            unsigned char byte = 0;
            if (readInline(byte))
                value = byte == 1;
            else
                dataStored(value);
        }
        void data(char& value) { if (!readInline(value)) dataStored(value); }
        void data(unsigned char& value) { if (!readInline(value)) dataStored(value); }
        void data(uint64_t& value) { if (!readInline(value)) dataStored(value); }
        void data(std::string& value)
        {
            const char* start = serializer ? serializer->cursor : nullptr;
            int32_t length = 0;
            if (readInline(length))
            {
                if (length >= 0 && static_cast<size_t>(length) <= static_cast<size_t>(serializer->cursorEnd - serializer->cursor))
                {
                    value.assign(serializer->cursor, static_cast<size_t>(length));
                    serializer->cursor += length;
                    return;
                }
                // The full path reads the length again and fails the same way.
                serializer->cursor = start;
            }
            dataStored(value);
        }
        void data(std::vector<int32_t>& value) { dataStored(value); }
        void data(std::vector<uint32_t>& value) { dataStored(value); }
        void data(std::vector<float>& value) { dataStored(value); }
        void data(std::vector<unsigned char>& value) { dataStored(value); }
        void data(std::vector<uint64_t>& value) { dataStored(value); }
        void data(std::vector<std::string>& value);

        // A nested record, with its own version.
        void data(Archive& record) { record.serialize(serializer); }

        // A list of records: int32 count, then each element's record.
        template <std::derived_from<Archive> T>
        void data(std::vector<T>& records)
        {
            if (isPlanning())
            {
                planRecords(planOf<T>());
                return;
            }
            int32_t count = static_cast<int32_t>(records.size());
            dataCount(count);
            if (!isReading())
            {
                for (auto& record : records)
                    record.serialize(serializer);
                return;
            }
            // Every element starts from its defaults, so fields that its
            // stored version lacks never keep values of an earlier content.
            // The count has passed the bytes-left check; room is reserved for
            // no more than the bytes left can hold (each record takes at least
            // its version), and a damaged count fails at the first missing record.
            records.clear();
            if (count == 0)
                return;
            records.reserve(reserveFor(count, sizeof(T)));
            for (int32_t i = 0; i < count; ++i)
                records.emplace_back().serialize(serializer);
        }

        // The element count of a list written inline by a record. When reading,
        // the count is checked against the bytes left, taking every element to
        // need at least `minElementSize` bytes.
        void dataCount(int32_t& count, size_t minElementSize = 4)
        {
            if (readInline(count))
            {
                // count > left / minElementSize, without a division; a count
                // below 2^31 times an element size below 2^32 cannot wrap.
                const auto left = static_cast<uint64_t>(serializer->cursorEnd - serializer->cursor);
                if (count < 0 || static_cast<uint64_t>(count) * minElementSize > left)
                    failRead();
                return;
            }
            dataCountStored(count, minElementSize);
        }

    private:
        static const RecordPlan* recordPlan(Archive& prototype);
        void planRecords(const RecordPlan& element);

        // The next packed scalar read straight from memory; false (nothing
        // read) unless the serializer reads packed, unswapped bytes from
        // memory and enough of them are left.
        template <typename T>
        bool readInline(T& value)
        {
            Serializer* s = serializer;
            if (!s || s->mode != Serializer::Reading || !s->cursor || !s->packedScalars || s->swapBytes ||
                static_cast<size_t>(s->cursorEnd - s->cursor) < sizeof(T))
                return false;
            std::memcpy(&value, s->cursor, sizeof(T));
            s->cursor += sizeof(T);
            return true;
        }

        // The fields through the serializer's operations, in either direction.
        void dataStored(int32_t& value);
        void dataStored(uint32_t& value);
        void dataStored(float& value);
        void dataStored(double& value);
        void dataStored(bool& value);
        void dataStored(char& value);
        void dataStored(unsigned char& value);
        void dataStored(uint64_t& value);
        void dataStored(std::string& value);
        void dataStored(std::vector<int32_t>& value);
        void dataStored(std::vector<uint32_t>& value);
        void dataStored(std::vector<float>& value);
        void dataStored(std::vector<unsigned char>& value);
        void dataStored(std::vector<uint64_t>& value);
        void dataCountStored(int32_t& count, size_t minElementSize);
        // Fails with "Reading from file failed".
        [[noreturn]] static void failRead();

        // How many records of `recordSize` bytes to reserve for a checked
        // count: at most 16 times the input bytes left.
        size_t reserveFor(int32_t count, size_t recordSize) const;
        void checkWrite();
        void checkRead();
    };
}
