#include "Serialization/RecordPlan.h"

#include "Serialization/Archive.h"
#include "Serialization/Serializer.h"

#include <cstring>

namespace GX
{
    namespace
    {
        // Records fields only; any read or write of a stream is a fault.
        class PlanningSerializer final : public Serializer
        {
        public:
            explicit PlanningSerializer(RecordPlan& target)
            {
                mode = Planning;
                plan = &target;
                packedScalars = true;
            }

            [[noreturn]] static void unused() { throw std::logic_error("planning reads and writes nothing"); }

            void writeInt(const int32_t&, std::ostream&) override { unused(); }
            void writeUInt(const uint32_t&, std::ostream&) override { unused(); }
            void writeFloat(const float&, std::ostream&) override { unused(); }
            void writeDouble(const double&, std::ostream&) override { unused(); }
            void writeBool(const bool&, std::ostream&) override { unused(); }
            void writeUChar(const unsigned char&, std::ostream&) override { unused(); }
            void writeChar(const char&, std::ostream&) override { unused(); }
            void writeString(const std::string&, std::ostream&) override { unused(); }
            void writeQWord(const uint64_t&, std::ostream&) override { unused(); }
            void writeIntVector(const std::vector<int32_t>&, std::ostream&) override { unused(); }
            void writeUIntVector(const std::vector<uint32_t>&, std::ostream&) override { unused(); }
            void writeFloatVector(const std::vector<float>&, std::ostream&) override { unused(); }
            void writeByteVector(const std::vector<unsigned char>&, std::ostream&) override { unused(); }
            void writeQWordVector(const std::vector<uint64_t>&, std::ostream&) override { unused(); }
            void readInt(int32_t&, std::istream&) override { unused(); }
            void readUInt(uint32_t&, std::istream&) override { unused(); }
            void readFloat(float&, std::istream&) override { unused(); }
            void readDouble(double&, std::istream&) override { unused(); }
            void readBool(bool&, std::istream&) override { unused(); }
            void readUChar(unsigned char&, std::istream&) override { unused(); }
            void readChar(char&, std::istream&) override { unused(); }
            void readString(std::string&, std::istream&) override { unused(); }
            void readQWord(uint64_t&, std::istream&) override { unused(); }
            void readIntVector(std::vector<int32_t>&, std::istream&) override { unused(); }
            void readUIntVector(std::vector<uint32_t>&, std::istream&) override { unused(); }
            void readFloatVector(std::vector<float>&, std::istream&) override { unused(); }
            void readByteVector(std::vector<unsigned char>&, std::istream&) override { unused(); }
            void readQWordVector(std::vector<uint64_t>&, std::istream&) override { unused(); }
        };

        int32_t int32At(const char* cursor)
        {
            int32_t value;
            std::memcpy(&value, cursor, sizeof(value));
            return value;
        }

        size_t left(const char* cursor, const char* end)
        {
            return static_cast<size_t>(end - cursor);
        }

        // True when the `count` int32 values at `cursor` are all 0 (read eight
        // bytes at a time, no call).
        bool zeroCounts(const char* cursor, size_t count)
        {
            uint64_t any = 0;
            size_t i = 0;
            for (; i + 2 <= count; i += 2)
            {
                uint64_t pair;
                std::memcpy(&pair, cursor + i * 4, sizeof(pair));
                any |= pair;
            }
            if (i < count)
                any |= static_cast<uint32_t>(int32At(cursor + i * 4));
            return any == 0;
        }

        // The byte after the string at `cursor` (int32 length, then the bytes);
        // null when the length is below 0 or above the bytes left after it.
        const char* skipString(const char* cursor, const char* end)
        {
            if (left(cursor, end) < 4)
                return nullptr;
            const int32_t length = int32At(cursor);
            cursor += 4;
            if (length < 0 || static_cast<size_t>(length) > left(cursor, end))
                return nullptr;
            return cursor + length;
        }
    }

    const RecordPlan* RecordPlan::record(Archive& prototype)
    {
        auto* plan = new RecordPlan();
        PlanningSerializer planner(*plan);
        prototype.serialize(&planner);
        prototype.serializer = nullptr;
        return plan;
    }

    void RecordPlan::addVersion(int32_t version)
    {
        if (steps.empty() || steps.back().op != Op::Fixed || steps.back().checkCount == UINT16_MAX)
            steps.push_back({Op::Fixed, 0, 0, static_cast<uint32_t>(checks.size())});
        Step& step = steps.back();
        if (step.checkCount == 0)
            step.first = static_cast<uint32_t>(checks.size());
        checks.push_back({step.size, version});
        ++step.checkCount;
        step.size += sizeof(int32_t);
    }

    void RecordPlan::addFixed(size_t size)
    {
        if (steps.empty() || steps.back().op != Op::Fixed)
            steps.push_back({Op::Fixed, 0, 0, static_cast<uint32_t>(checks.size())});
        steps.back().size += static_cast<uint32_t>(size);
    }

    void RecordPlan::addString()
    {
        if (steps.empty() || steps.back().op != Op::String)
            steps.push_back({Op::String, 0, 0, 0});
        ++steps.back().size;
    }

    void RecordPlan::addStrings()
    {
        steps.push_back({Op::Strings, 0, 0, 0});
    }

    void RecordPlan::addElements(size_t elementSize)
    {
        steps.push_back({Op::Elements, 0, static_cast<uint32_t>(elementSize), 0});
    }

    void RecordPlan::addRecords(const RecordPlan& element)
    {
        if (steps.empty() || steps.back().op != Op::Records)
            steps.push_back({Op::Records, 0, 0, static_cast<uint32_t>(elements.size())});
        elements.push_back(&element);
        ++steps.back().size;
    }

    // Each step fails where the real read fails: a length or count below 0
    // or above the bytes left after it, a list count above a quarter of them
    // (each record takes at least its version), fixed fields past the end.
    const char* RecordPlan::check(const char* cursor, const char* end) const
    {
        if (unplanned)
            return nullptr;
        const VersionCheck* versions = checks.data();
        for (const Step& step : steps)
        {
            switch (step.op)
            {
                case Op::Fixed:
                {
                    if (left(cursor, end) < step.size)
                        return nullptr;
                    const VersionCheck* check = versions + step.first;
                    for (uint32_t i = 0; i < step.checkCount; ++i)
                    {
                        if (int32At(cursor + check[i].offset) != check[i].version)
                            return nullptr;
                    }
                    cursor += step.size;
                    break;
                }
                case Op::String:
                    for (uint32_t i = 0; i < step.size; ++i)
                    {
                        cursor = skipString(cursor, end);
                        if (!cursor)
                            return nullptr;
                    }
                    break;
                case Op::Strings:
                {
                    if (left(cursor, end) < 4)
                        return nullptr;
                    const int32_t count = int32At(cursor);
                    cursor += 4;
                    if (count < 0 || static_cast<size_t>(count) > left(cursor, end) / 4)
                        return nullptr;
                    for (int32_t i = 0; i < count; ++i)
                    {
                        cursor = skipString(cursor, end);
                        if (!cursor)
                            return nullptr;
                    }
                    break;
                }
                case Op::Elements:
                {
                    if (left(cursor, end) < 4)
                        return nullptr;
                    const int32_t count = int32At(cursor);
                    cursor += 4;
                    if (count < 0 || static_cast<size_t>(count) > left(cursor, end) / step.size)
                        return nullptr;
                    cursor += static_cast<size_t>(count) * step.size;
                    break;
                }
                case Op::Records:
                    cursor = checkRecords(step, cursor, end);
                    if (!cursor)
                        return nullptr;
                    break;
            }
        }
        return cursor;
    }

    const char* RecordPlan::checkRecords(const Step& step, const char* cursor, const char* end) const
    {
        const RecordPlan* const* plans = elements.data() + step.first;
        const size_t lists = step.size;
        // True after each list with records: the lists left are then often all empty.
        bool afterRecords = true;
        for (size_t i = 0; i < lists; ++i)
        {
            if (left(cursor, end) < 4)
                return nullptr;
            const int32_t count = int32At(cursor);
            if (count == 0)
            {
                if (afterRecords)
                {
                    const size_t rest = lists - i;
                    if (left(cursor, end) >= rest * 4 && zeroCounts(cursor, rest))
                        return cursor + rest * 4;
                    afterRecords = false;
                }
                cursor += 4;
                continue;
            }
            cursor += 4;
            if (count < 0 || static_cast<size_t>(count) > left(cursor, end) / 4)
                return nullptr;
            const RecordPlan& element = *plans[i];
            for (int32_t k = 0; k < count; ++k)
            {
                cursor = element.check(cursor, end);
                if (!cursor)
                    return nullptr;
            }
            afterRecords = true;
        }
        return cursor;
    }
}
