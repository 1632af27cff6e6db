#include "Serialization/RecordPlan.h"

#include "Serialization/Archive.h"
#include "Serialization/Serializer.h"

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

    namespace
    {
        // Told nothing: the plain check.
        struct NoRecorder
        {
            void fixed(uint32_t) {}
            void version(uint32_t, int32_t) {}
            void count(int32_t) {}
            void emptyLists(size_t) {}
            void string() {}
        };

        // True when the `size` bytes at `bytes` (16 at least) are all 0.
        bool zeroBytes(const char* bytes, size_t size)
        {
#if defined(__SSE2__)
            // 16 bytes a load, the first ending at the end; up to 160 bytes
            // without a loop.
            const auto load = [bytes](size_t at) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            };
            __m128i a = load(size - 16);
            __m128i b = _mm_setzero_si128();
            size_t blocks = (size - 1) / 16;
            for (; blocks > 9; blocks -= 2)
            {
                a = _mm_or_si128(a, load((blocks - 1) * 16));
                b = _mm_or_si128(b, load((blocks - 2) * 16));
            }
            switch (blocks)
            {
                case 9: a = _mm_or_si128(a, load(128)); [[fallthrough]];
                case 8: b = _mm_or_si128(b, load(112)); [[fallthrough]];
                case 7: a = _mm_or_si128(a, load(96)); [[fallthrough]];
                case 6: b = _mm_or_si128(b, load(80)); [[fallthrough]];
                case 5: a = _mm_or_si128(a, load(64)); [[fallthrough]];
                case 4: b = _mm_or_si128(b, load(48)); [[fallthrough]];
                case 3: a = _mm_or_si128(a, load(32)); [[fallthrough]];
                case 2: b = _mm_or_si128(b, load(16)); [[fallthrough]];
                case 1: a = _mm_or_si128(a, load(0)); [[fallthrough]];
                default: break;
            }
            return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(a, b), _mm_setzero_si128())) == 0xFFFF;
#else
            return zeroCounts(bytes, size / 4);
#endif
        }

        // A stored record as runs of fixed bytes, each followed by strings;
        // the versions and list counts in the fixed bytes must match.
        class Layout
        {
        public:
            // The byte after a record at `cursor` laid out like this one, when
            // `check` of its plan would pass it; null otherwise (also when it
            // ends less than 4 bytes before `end`: `check` then decides).
            // Every length at most INT32_MAX: `end - cursor` must not exceed it.
            const char* check(const char* cursor, const char* end) const
            {
                // Addresses as integers: a length past the end leaves a value
                // above `lastRead`, never wrapped. Every read starts at or
                // before `lastRead`, so the next length can always be read.
                if (end - cursor < 4)
                    return nullptr;
                auto at = reinterpret_cast<uintptr_t>(cursor);
                const auto lastRead = reinterpret_cast<uintptr_t>(end) - 4;
                // Every piece's values follow the ones of the piece before.
                const Expected* expected = values.data();
                int32_t differs = 0;
                for (const Piece& piece : pieces)
                {
                    if (at + piece.fixedSize > lastRead)
                        return nullptr;
                    const char* fixed = reinterpret_cast<const char*>(at);
                    // Up to eight values and four strings without a loop.
                    const Expected* e = expected;
                    uint32_t n = piece.valueCount;
                    expected += n;
                    for (; n > 8; --n, ++e)
                        differs |= e->differs(fixed);
                    switch (n)
                    {
                        case 8: differs |= e[7].differs(fixed); [[fallthrough]];
                        case 7: differs |= e[6].differs(fixed); [[fallthrough]];
                        case 6: differs |= e[5].differs(fixed); [[fallthrough]];
                        case 5: differs |= e[4].differs(fixed); [[fallthrough]];
                        case 4: differs |= e[3].differs(fixed); [[fallthrough]];
                        case 3: differs |= e[2].differs(fixed); [[fallthrough]];
                        case 2: differs |= e[1].differs(fixed); [[fallthrough]];
                        case 1: differs |= e[0].differs(fixed); [[fallthrough]];
                        default: break;
                    }
                    if (piece.zeroSize && !zeroBytes(fixed + piece.zeroOffset, piece.zeroSize))
                        return nullptr;
                    at += piece.fixedSize;
                    // The byte after the string at `at`, past `lastRead` when
                    // its length is above the bytes left.
                    const auto skip = [](uintptr_t at) {
                        return at + 4 + static_cast<uint32_t>(int32At(reinterpret_cast<const char*>(at)));
                    };
                    n = piece.stringCount;
                    for (; n > 4; --n)
                    {
                        if ((at = skip(at)) > lastRead)
                            return nullptr;
                    }
                    switch (n)
                    {
                        case 4: if ((at = skip(at)) > lastRead) return nullptr; [[fallthrough]];
                        case 3: if ((at = skip(at)) > lastRead) return nullptr; [[fallthrough]];
                        case 2: if ((at = skip(at)) > lastRead) return nullptr; [[fallthrough]];
                        case 1: if ((at = skip(at)) > lastRead) return nullptr; [[fallthrough]];
                        default: break;
                    }
                }
                if (differs)
                    return nullptr;
                return reinterpret_cast<const char*>(at);
            }

            // Recording, from a passing walk of the plan.
            void fixed(uint32_t size)
            {
                piece().fixedSize += size;
            }
            void version(uint32_t offset, int32_t value)
            {
                Piece& p = piece();
                values.push_back({p.fixedSize + offset, value});
                ++p.valueCount;
            }
            void count(int32_t value)
            {
                if (value == 0)
                    emptyLists(1);
                else
                {
                    version(0, value);
                    fixed(4);
                }
            }
            // `n` empty lists in a row: the longest run of a piece is
            // checked as zero bytes.
            void emptyLists(size_t n)
            {
                Piece& p = piece();
                const auto size = static_cast<uint32_t>(n * 4);
                if (p.zeroSize && p.zeroOffset + p.zeroSize == p.fixedSize)
                    p.zeroSize += size;
                else if (size > p.zeroSize)
                {
                    zerosAsValues(p, p.zeroOffset, p.zeroSize);
                    p.zeroOffset = p.fixedSize;
                    p.zeroSize = size;
                }
                else
                    zerosAsValues(p, p.fixedSize, size);
                p.fixedSize += size;
            }
            void string()
            {
                if (pieces.empty())
                    pieces.emplace_back();
                ++pieces.back().stringCount;
            }
            // Ends recording.
            void finish()
            {
                if (!pieces.empty())
                    close(pieces.back());
            }

            // Records checked by this layout, to order the layouts tried.
            size_t hits = 0;

        private:
            // A value stored `offset` bytes into a piece's fixed bytes.
            struct Expected
            {
                uint32_t offset = 0;
                int32_t value = 0;

                // Not 0 when the stored value differs.
                int32_t differs(const char* fixed) const { return int32At(fixed + offset) ^ value; }
            };
            struct Piece
            {
                uint32_t fixedSize = 0;
                uint32_t valueCount = 0;
                uint32_t stringCount = 0;
                // Empty list counts, 16 bytes or more, compared at once.
                uint32_t zeroOffset = 0;
                uint32_t zeroSize = 0;
            };

            void zerosAsValues(Piece& p, uint32_t offset, uint32_t size)
            {
                for (uint32_t at = 0; at < size; at += 4)
                    values.push_back({offset + at, 0});
                p.valueCount += size / 4;
            }

            // A zero run too short for one compare becomes values.
            void close(Piece& p)
            {
                if (p.zeroSize && p.zeroSize < 16)
                {
                    zerosAsValues(p, p.zeroOffset, p.zeroSize);
                    p.zeroSize = 0;
                }
            }

            // The piece fixed bytes are added to: a new one after strings.
            // A piece's values are one run of `values`, closed before the
            // next piece starts.
            Piece& piece()
            {
                if (pieces.empty() || pieces.back().stringCount)
                {
                    if (!pieces.empty())
                        close(pieces.back());
                    pieces.emplace_back();
                }
                return pieces.back();
            }

            std::vector<Piece> pieces;
            std::vector<Expected> values;
        };

        // The layouts of a list's records, most used first; they are given
        // up when few records share one.
        class Layouts
        {
        public:
            const char* check(const char* cursor, const char* end)
            {
                if (used == 0)
                    return nullptr;
                if (const char* next = layouts[0].check(cursor, end))
                {
                    ++layouts[0].hits;
                    return next;
                }
                for (size_t k = 1; k < used; ++k)
                {
                    const char* next = layouts[k].check(cursor, end);
                    if (!next)
                        continue;
                    if (++layouts[k].hits > layouts[k - 1].hits)
                        std::swap(layouts[k], layouts[k - 1]);
                    return next;
                }
                ++misses;
                return nullptr;
            }

            // Whether to check the next record against the layouts (and learn
            // from it when none fits), after `checked` records of the list.
            bool learning(size_t checked) const { return misses <= 32 || misses * 2 < checked; }

            // The layout for a record about to be walked, in place of the
            // least used one when all are taken.
            Layout& fresh()
            {
                if (used < slots)
                    ++used;
                layouts[used - 1] = Layout();
                return layouts[used - 1];
            }
            // Keeps the layout from `fresh` when its record passed, else drops it.
            void learned(bool passed)
            {
                if (passed)
                    layouts[used - 1].finish();
                else
                    --used;
            }

        private:
            static constexpr size_t slots = 4;
            Layout layouts[slots];
            size_t used = 0;
            size_t misses = 0;
        };
    }

    const char* RecordPlan::check(const char* cursor, const char* end) const
    {
        NoRecorder none;
        return walk(cursor, end, none);
    }

    const char* RecordPlan::checkList(const char* cursor, const char* end, size_t count, const char** starts) const
    {
        if (unplanned)
            return nullptr;
        // A string length above INT32_MAX runs past the end of fewer bytes.
        const bool layouts = end - cursor <= INT32_MAX;
        Layouts learned;
        for (size_t i = 0; i < count; ++i)
        {
            starts[i] = cursor;
            // Once most records fit no layout, the plan checks them alone.
            const char* next = nullptr;
            if (layouts && learned.learning(i))
            {
                next = learned.check(cursor, end);
                if (!next)
                {
                    next = walk(cursor, end, learned.fresh());
                    learned.learned(next != nullptr);
                }
            }
            else
                next = check(cursor, end);
            if (!next)
                return nullptr;
            cursor = next;
        }
        return cursor;
    }

    // Each step fails where the real read fails: a length or count below 0
    // or above the bytes left after it, a list count above a quarter of them
    // (each record takes at least its version), fixed fields past the end.
    template <typename Recorder>
    const char* RecordPlan::walk(const char* cursor, const char* end, Recorder& recorder) const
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
            {
                differs |= int32At(cursor + check[i].offset) ^ check[i].version;
                recorder.version(check[i].offset, check[i].version);
            }
            if (differs)
                return nullptr;
            recorder.fixed(segment.fixedSize);
            cursor += segment.fixedSize;
            for (uint32_t i = 0; i < segment.stringCount; ++i)
            {
                cursor = skipString(cursor, end);
                if (!cursor)
                    return nullptr;
                recorder.string();
            }
            const Step& step = segment.list;
            if (step.op == Op::Fixed)
                continue;
            if (step.op == Op::Records)
            {
                cursor = walkRecords(step, cursor, end, recorder);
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
                recorder.count(count);
                recorder.fixed(static_cast<uint32_t>(static_cast<size_t>(count) * step.size));
                cursor += static_cast<size_t>(count) * step.size;
                continue;
            }
            if (count < 0 || static_cast<size_t>(count) > left(cursor, end) / 4)
                return nullptr;
            recorder.count(count);
            for (int32_t i = 0; i < count; ++i)
            {
                cursor = skipString(cursor, end);
                if (!cursor)
                    return nullptr;
                recorder.string();
            }
        }
        return cursor;
    }

    template <typename Recorder>
    const char* RecordPlan::walkRecords(const Step& step, const char* cursor, const char* end,
                                        Recorder& recorder) const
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
                    {
                        recorder.emptyLists(rest);
                        return cursor + rest * 4;
                    }
                    afterRecords = false;
                }
                recorder.emptyLists(1);
                cursor += 4;
                continue;
            }
            cursor += 4;
            if (count < 0 || static_cast<size_t>(count) > left(cursor, end) / 4)
                return nullptr;
            recorder.count(count);
            const RecordPlan& element = *plans[i];
            for (int32_t k = 0; k < count; ++k)
            {
                cursor = element.walk(cursor, end, recorder);
                if (!cursor)
                    return nullptr;
            }
            afterRecords = true;
        }
        return cursor;
    }
}
