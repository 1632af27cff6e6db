#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <vector>

namespace GX
{
    class Serializer;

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

        Serializer* serializer = nullptr;
        int32_t version = 0;

        bool isReading() const;

        void data(int32_t& value);
        void data(uint32_t& value);
        void data(float& value);
        void data(double& value);
        void data(bool& value);
        void data(char& value);
        void data(unsigned char& value);
        void data(uint64_t& value);
        void data(std::string& value);
        void data(std::vector<int32_t>& value);
        void data(std::vector<uint32_t>& value);
        void data(std::vector<float>& value);
        void data(std::vector<unsigned char>& value);
        void data(std::vector<uint64_t>& value);
        void data(std::vector<std::string>& value);

        // A nested record, with its own version.
        void data(Archive& record);

        // A list of records: int32 count, then each element's record.
        template <std::derived_from<Archive> T>
        void data(std::vector<T>& records)
        {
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
        void dataCount(int32_t& count, size_t minElementSize = 4);

    private:
        // How many records of `recordSize` bytes to reserve for a checked
        // count: at most 16 times the input bytes left.
        size_t reserveFor(int32_t count, size_t recordSize) const;
        void checkWrite();
        void checkRead();
    };
}
