#include "Serialization/RecordPlan.h"

#include "Serialization/Archive.h"
#include "Serialization/Serializer.h"

#include <algorithm>
#include <climits>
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

        uint64_t word64At(const char* cursor)
        {
            uint64_t value;
            std::memcpy(&value, cursor, sizeof(value));
            return value;
        }

        // True when the `count` int32 values at `cursor` are all 0 (32 bytes
        // a step in four independent words, no call).
        bool zeroCounts(const char* cursor, size_t count)
        {
            const char* last = cursor + count * 4;
            uint64_t a = 0, b = 0, c = 0, d = 0;
            for (; last - cursor >= 32; cursor += 32)
            {
                a |= word64At(cursor);
                b |= word64At(cursor + 8);
                c |= word64At(cursor + 16);
                d |= word64At(cursor + 24);
            }
            for (; last - cursor >= 8; cursor += 8)
            {
                a |= word64At(cursor);
            }
            if (cursor != last)
                b |= static_cast<uint32_t>(int32At(cursor));
            return (a | b | c | d) == 0;
        }

        // The byte after the string at `cursor` (int32 length, then the bytes);
        // null when the length is below 0 or above the bytes left after it.
        const char* skipString(const char* cursor, const char* end)
        {
            if (left(cursor, end) < 4)
                return nullptr;
            // A length below 0 is above INT32_MAX as unsigned: one compare for both.
            const uint32_t length = static_cast<uint32_t>(int32At(cursor));
            cursor += 4;
            if (length > std::min<size_t>(left(cursor, end), INT32_MAX))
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
        plan->compile();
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

    void RecordPlan::compile()
    {
        segments.clear();
        for (const Step& step : steps)
        {
            const Segment* last = segments.empty() ? nullptr : &segments.back();
            switch (step.op)
            {
                case Op::Fixed:
                    // Fixed steps follow one another only past UINT16_MAX versions.
                    if (!last || last->fixedSize || last->stringCount || last->list.op != Op::Fixed)
                        segments.emplace_back();
                    segments.back().fixedSize = step.size;
                    segments.back().checkCount = step.checkCount;
                    segments.back().firstCheck = step.first;
                    break;
                case Op::String:
                    if (!last || last->list.op != Op::Fixed || last->stringCount + step.size > UINT16_MAX)
                        segments.emplace_back();
                    segments.back().stringCount = static_cast<uint16_t>(segments.back().stringCount + step.size);
                    break;
                case Op::Strings:
                case Op::Elements:
                case Op::Records:
                    if (!last || last->list.op != Op::Fixed)
                        segments.emplace_back();
                    segments.back().list = step;
                    break;
            }
        }
    }

    // Each step fails where the real read fails: a length or count below 0
    // or above the bytes left after it, a list count above a quarter of them
    // (each record takes at least its version), fixed fields past the end.
    const char* RecordPlan::check(const char* cursor, const char* end) const
    {
        if (unplanned)
            return nullptr;
        const VersionCheck* versions = checks.data();
        for (const Segment& segment : segments)
        {
            if (left(cursor, end) < segment.fixedSize)
                return nullptr;
            // Every version compared, one branch for all.
            const VersionCheck* check = versions + segment.firstCheck;
            int32_t differs = 0;
            for (uint32_t i = 0; i < segment.checkCount; ++i)
                differs |= int32At(cursor + check[i].offset) ^ check[i].version;
            if (differs)
                return nullptr;
            cursor += segment.fixedSize;
            for (uint32_t i = 0; i < segment.stringCount; ++i)
            {
                cursor = skipString(cursor, end);
                if (!cursor)
                    return nullptr;
            }
            const Step& step = segment.list;
            if (step.op == Op::Fixed)
                continue;
            if (step.op == Op::Records)
            {
                cursor = checkRecords(step, cursor, end);
                if (!cursor)
                    return nullptr;
                continue;
            }
            if (left(cursor, end) < 4)
                return nullptr;
            const int32_t count = int32At(cursor);
            cursor += 4;
            if (step.op == Op::Elements)
            {
                if (count < 0 || static_cast<size_t>(count) > left(cursor, end) / step.size)
                    return nullptr;
                cursor += static_cast<size_t>(count) * step.size;
                continue;
            }
            if (count < 0 || static_cast<size_t>(count) > left(cursor, end) / 4)
                return nullptr;
            for (int32_t i = 0; i < count; ++i)
            {
                cursor = skipString(cursor, end);
                if (!cursor)
                    return nullptr;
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
