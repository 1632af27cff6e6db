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
        if (steps.empty() || steps.back().op != Op::Fixed || steps.back().checkCount == maxChecks)
            steps.emplace_back();
        Step& step = steps.back();
        step.checks[step.checkCount++] = {step.size, version};
        step.size += sizeof(int32_t);
    }

    void RecordPlan::addFixed(size_t size)
    {
        if (steps.empty() || steps.back().op != Op::Fixed)
            steps.emplace_back();
        steps.back().size += static_cast<uint32_t>(size);
    }

    void RecordPlan::addString()
    {
        if (steps.empty() || steps.back().op != Op::String)
        {
            steps.emplace_back();
            steps.back().op = Op::String;
        }
        ++steps.back().size;
    }

    void RecordPlan::addStrings()
    {
        Step step;
        step.op = Op::Strings;
        steps.push_back(step);
    }

    void RecordPlan::addElements(size_t elementSize)
    {
        Step step;
        step.op = Op::Elements;
        step.size = static_cast<uint32_t>(elementSize);
        steps.push_back(step);
    }

    void RecordPlan::addRecords(const RecordPlan& element)
    {
        if (steps.empty() || steps.back().op != Op::Records)
        {
            Step step;
            step.op = Op::Records;
            steps.push_back(step);
        }
        steps.back().elements.push_back(&element);
        steps.back().size = static_cast<uint32_t>(steps.back().elements.size());
    }

    // Each step fails where the real read fails: a length or count below 0
    // or above the bytes left after it, a list count above a quarter of them
    // (each record takes at least its version), fixed fields past the end.
    const char* RecordPlan::check(const char* cursor, const char* end) const
    {
        if (unplanned)
            return nullptr;
        for (const Step& step : steps)
        {
            switch (step.op)
            {
                case Op::Fixed:
                    if (left(cursor, end) < step.size)
                        return nullptr;
                    for (uint32_t i = 0; i < step.checkCount; ++i)
                    {
                        if (int32At(cursor + step.checks[i].offset) != step.checks[i].version)
                            return nullptr;
                    }
                    cursor += step.size;
                    break;
                case Op::String:
                    for (uint32_t i = 0; i < step.size && cursor; ++i)
                        cursor = skipString(cursor, end);
                    if (!cursor)
                        return nullptr;
                    break;
                case Op::Strings:
                {
                    if (left(cursor, end) < 4)
                        return nullptr;
                    const int32_t count = int32At(cursor);
                    cursor += 4;
                    if (count < 0 || static_cast<size_t>(count) > left(cursor, end) / 4)
                        return nullptr;
                    for (int32_t i = 0; i < count && cursor; ++i)
                        cursor = skipString(cursor, end);
                    if (!cursor)
                        return nullptr;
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
        // Zeros to compare the counts of the lists left with: most are empty.
        static constexpr size_t zeroCounts = 64;
        static constexpr char zeros[zeroCounts * 4] = {};
        const size_t lists = step.size;
        bool restMayBeEmpty = true;
        for (size_t i = 0; i < lists; ++i)
        {
            // At the start and after each list with records: are all the lists left empty?
            if (restMayBeEmpty)
            {
                const size_t rest = (lists - i) * 4;
                if (lists - i <= zeroCounts && left(cursor, end) >= rest && std::memcmp(cursor, zeros, rest) == 0)
                    return cursor + rest;
                restMayBeEmpty = false;
            }
            if (left(cursor, end) < 4)
                return nullptr;
            const int32_t count = int32At(cursor);
            cursor += 4;
            if (count == 0)
                continue;
            if (count < 0 || static_cast<size_t>(count) > left(cursor, end) / 4)
                return nullptr;
            const RecordPlan& element = *step.elements[i];
            for (int32_t k = 0; k < count && cursor; ++k)
                cursor = element.check(cursor, end);
            if (!cursor)
                return nullptr;
            restMayBeEmpty = true;
        }
        return cursor;
    }
}
