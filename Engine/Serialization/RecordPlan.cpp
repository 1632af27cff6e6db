#include "Serialization/RecordPlan.h"

#include "Serialization/Archive.h"
#include "Serialization/Serializer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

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

        // A value stored `offset` bytes into a piece's fixed bytes.
        struct Expected
        {
            uint32_t offset = 0;
            int32_t value = 0;

            // Not 0 when the stored value differs.
            int32_t differs(const char* fixed) const { return int32At(fixed + offset) ^ value; }
        };

        // A run of fixed bytes with the values in it, then strings; or a run
        // of zero bytes (empty list counts) in the fixed bytes of the piece
        // after it. A layout checks its pieces one after another, each
        // jumping to the next.
        struct Piece
        {
            // The address after this piece and the ones after it from `at`
            // when they fit, above `lastRead` otherwise; `expected` holds
            // their values. The last piece of a layout is an end mark.
            using Check = uintptr_t (*)(const Piece* piece, const Expected* expected, uintptr_t at,
                                        uintptr_t lastRead);
            enum class Kind : uint8_t
            {
                // Fixed bytes with values, then strings.
                Fixed,
                // A zero run in the fixed bytes of the next piece.
                Zeros,
                // Fixed bytes holding a zero run, nothing else checked.
                ZeroFixed,
                // After the last piece.
                End,
            };
            Check check = nullptr;
            Kind kind = Kind::Fixed;
            uint32_t fixedSize = 0;
            uint32_t valueCount = 0;
            uint32_t stringCount = 0;
            // Zero bytes, 16 or more, `zeroOffset` bytes into the fixed bytes at `at`.
            uint32_t zeroOffset = 0;
            uint32_t zeroSize = 0;
        };

        // Returned by a piece check that fails: above every `lastRead`.
        constexpr uintptr_t pieceFailed = UINTPTR_MAX;

        // Not 0 when a value of `expected[Index...]` differs from its bytes.
        template <size_t... Index>
        int32_t valuesDiffer(const Expected* expected, [[maybe_unused]] const char* fixed,
                             std::index_sequence<Index...>)
        {
            return (0 | ... | expected[Index].differs(fixed));
        }

        // The address after the string at `at`; above `lastRead` when its
        // length runs past the bytes left.
        inline uintptr_t skipStringAt(uintptr_t at)
        {
            return at + 4 + static_cast<uint32_t>(int32At(reinterpret_cast<const char*>(at)));
        }

        // `skipStringAt` for `Index...` strings in a row, each one's end at
        // or before `lastRead`; `pieceFailed` otherwise.
        template <size_t... Index>
        [[gnu::always_inline]] inline uintptr_t skipStrings(uintptr_t at, [[maybe_unused]] uintptr_t lastRead,
                                                            std::index_sequence<Index...>)
        {
            const bool fits = ((static_cast<void>(Index), (at = skipStringAt(at)) <= lastRead) && ...);
            return fits ? at : pieceFailed;
        }

        // One piece's check, straight-line for `Values` values and `Strings`
        // strings (a loop over the piece's counts when below 0). Every read
        // starts at or before `lastRead`: a length past the end leaves an
        // address above it, never wrapped.
        template <int Values, int Strings>
        uintptr_t checkPiece(const Piece* piece, const Expected* expected, uintptr_t at, uintptr_t lastRead)
        {
            if (at + piece->fixedSize > lastRead)
                return pieceFailed;
            const char* fixed = reinterpret_cast<const char*>(at);
            int32_t differs = 0;
            if constexpr (Values < 0)
            {
                for (uint32_t i = 0; i < piece->valueCount; ++i)
                    differs |= expected[i].differs(fixed);
            }
            else
                differs = valuesDiffer(expected, fixed, std::make_index_sequence<size_t(Values)>());
            if (differs)
                return pieceFailed;
            at += piece->fixedSize;
            if constexpr (Strings < 0)
            {
                for (uint32_t i = 0; i < piece->stringCount; ++i)
                {
                    if ((at = skipStringAt(at)) > lastRead)
                        return pieceFailed;
                }
            }
            else if ((at = skipStrings(at, lastRead, std::make_index_sequence<size_t(Strings)>())) > lastRead)
                return pieceFailed;
            // The next piece, as a jump.
            const Expected* next = expected + (Values < 0 ? piece->valueCount : uint32_t(Values));
            return piece[1].check(piece + 1, next, at, lastRead);
        }

#if defined(__SSE2__)
        inline __m128i load16(const char* bytes)
        {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        }

        // The OR of the 16-byte blocks at `bytes + Index * 16...`.
        template <size_t... Index>
        [[gnu::always_inline]] inline __m128i orBlocks(const char* bytes, __m128i bits, std::index_sequence<Index...>)
        {
            ((bits = _mm_or_si128(bits, load16(bytes + Index * 16))), ...);
            return bits;
        }
#endif

        // The zero run's check for `Blocks` blocks of 16 bytes, the last one
        // ending at the run's end (a loop when below 0); then the next piece
        // from the same `at`. `Whole`: the piece is its fixed bytes alone
        // (no values, no strings), checked here, the next one from after it.
        template <int Blocks, bool Whole>
        uintptr_t checkZeros(const Piece* piece, const Expected* expected, uintptr_t at, uintptr_t lastRead)
        {
            const char* zeros = reinterpret_cast<const char*>(at) + piece->zeroOffset;
            const uint32_t size = piece->zeroSize;
            if (at + (Whole ? piece->fixedSize : piece->zeroOffset + size) > lastRead)
                return pieceFailed;
#if defined(__SSE2__)
            __m128i bits = load16(zeros + size - 16);
            if constexpr (Blocks < 0)
            {
                for (uint32_t block = 0; block + 16 < size; block += 16)
                    bits = _mm_or_si128(bits, load16(zeros + block));
            }
            else
                bits = orBlocks(zeros, bits, std::make_index_sequence<size_t(Blocks - 1)>());
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(bits, _mm_setzero_si128())) != 0xFFFF)
                return pieceFailed;
#else
            if (!zeroCounts(zeros, size / 4))
                return pieceFailed;
#endif
            if constexpr (Whole)
                at += piece->fixedSize;
            return piece[1].check(piece + 1, expected, at, lastRead);
        }

        // The end mark's check: every piece has passed.
        uintptr_t checkedPieces(const Piece*, const Expected*, uintptr_t at, uintptr_t)
        {
            return at;
        }

        // The checks of pieces by value count (0..8, then any) and string
        // count (0..4, then any); of zero runs by blocks (1..10, then any).
        constexpr int straightValues = 8;
        constexpr int straightStrings = 4;
        constexpr int straightBlocks = 10;
        template <int Values, int... Strings>
        Piece::Check pieceCheckOfStrings(uint32_t strings, std::integer_sequence<int, Strings...>)
        {
            Piece::Check found = &checkPiece<Values, -1>;
            ((strings == uint32_t(Strings) ? (found = &checkPiece<Values, Strings>, 0) : 0), ...);
            return found;
        }
        template <int... Values>
        Piece::Check pieceCheckOf(const Piece& piece, std::integer_sequence<int, Values...>)
        {
            const auto strings = std::make_integer_sequence<int, straightStrings + 1>();
            Piece::Check found = pieceCheckOfStrings<-1>(piece.stringCount, strings);
            ((piece.valueCount == uint32_t(Values) ? (found = pieceCheckOfStrings<Values>(piece.stringCount, strings), 0)
                                                   : 0),
             ...);
            return found;
        }
        template <bool Whole, int... Blocks>
        Piece::Check zeroCheckOf(uint32_t size, std::integer_sequence<int, Blocks...>)
        {
            Piece::Check found = &checkZeros<-1, Whole>;
            const uint32_t blocks = (size + 15) / 16;
            ((blocks == uint32_t(Blocks + 1) ? (found = &checkZeros<Blocks + 1, Whole>, 0) : 0), ...);
            return found;
        }

        // A layout's record with the string lengths of one record that
        // passed it: every value, length and zero run at a known offset and
        // the size known, so a record is checked without walking its strings.
        class SizedLayout
        {
        public:
            // What `check` reads, copied out for a loop over records.
            struct View
            {
                const Expected* values;
                const uint32_t* zeroBlocks;
                uint32_t valueCount;
                uint32_t zeroBlockCount;
                uintptr_t size;

                // The byte after the record at `cursor` when it holds these
                // values, lengths and zero runs and ends at or before
                // `lastRead`; null otherwise (always before `learn`). Up to
                // 24 values and 12 blocks without a loop.
                const char* check(const char* cursor, uintptr_t lastRead) const
                {
                    if (reinterpret_cast<uintptr_t>(cursor) + size > lastRead)
                        return nullptr;
                    int32_t differs = 0;
                    uint32_t n = valueCount;
                    for (; n > 24; --n)
                        differs |= values[n - 1].differs(cursor);
                    switch (n)
                    {
                        case 24: differs |= values[23].differs(cursor); [[fallthrough]];
                        case 23: differs |= values[22].differs(cursor); [[fallthrough]];
                        case 22: differs |= values[21].differs(cursor); [[fallthrough]];
                        case 21: differs |= values[20].differs(cursor); [[fallthrough]];
                        case 20: differs |= values[19].differs(cursor); [[fallthrough]];
                        case 19: differs |= values[18].differs(cursor); [[fallthrough]];
                        case 18: differs |= values[17].differs(cursor); [[fallthrough]];
                        case 17: differs |= values[16].differs(cursor); [[fallthrough]];
                        case 16: differs |= values[15].differs(cursor); [[fallthrough]];
                        case 15: differs |= values[14].differs(cursor); [[fallthrough]];
                        case 14: differs |= values[13].differs(cursor); [[fallthrough]];
                        case 13: differs |= values[12].differs(cursor); [[fallthrough]];
                        case 12: differs |= values[11].differs(cursor); [[fallthrough]];
                        case 11: differs |= values[10].differs(cursor); [[fallthrough]];
                        case 10: differs |= values[9].differs(cursor); [[fallthrough]];
                        case 9: differs |= values[8].differs(cursor); [[fallthrough]];
                        case 8: differs |= values[7].differs(cursor); [[fallthrough]];
                        case 7: differs |= values[6].differs(cursor); [[fallthrough]];
                        case 6: differs |= values[5].differs(cursor); [[fallthrough]];
                        case 5: differs |= values[4].differs(cursor); [[fallthrough]];
                        case 4: differs |= values[3].differs(cursor); [[fallthrough]];
                        case 3: differs |= values[2].differs(cursor); [[fallthrough]];
                        case 2: differs |= values[1].differs(cursor); [[fallthrough]];
                        case 1: differs |= values[0].differs(cursor); [[fallthrough]];
                        default: break;
                    }
#if defined(__SSE2__)
                    __m128i bits = _mm_setzero_si128();
                    n = zeroBlockCount;
                    for (; n > 12; --n)
                        bits = _mm_or_si128(bits, load16(cursor + zeroBlocks[n - 1]));
                    switch (n)
                    {
                        case 12: bits = _mm_or_si128(bits, load16(cursor + zeroBlocks[11])); [[fallthrough]];
                        case 11: bits = _mm_or_si128(bits, load16(cursor + zeroBlocks[10])); [[fallthrough]];
                        case 10: bits = _mm_or_si128(bits, load16(cursor + zeroBlocks[9])); [[fallthrough]];
                        case 9: bits = _mm_or_si128(bits, load16(cursor + zeroBlocks[8])); [[fallthrough]];
                        case 8: bits = _mm_or_si128(bits, load16(cursor + zeroBlocks[7])); [[fallthrough]];
                        case 7: bits = _mm_or_si128(bits, load16(cursor + zeroBlocks[6])); [[fallthrough]];
                        case 6: bits = _mm_or_si128(bits, load16(cursor + zeroBlocks[5])); [[fallthrough]];
                        case 5: bits = _mm_or_si128(bits, load16(cursor + zeroBlocks[4])); [[fallthrough]];
                        case 4: bits = _mm_or_si128(bits, load16(cursor + zeroBlocks[3])); [[fallthrough]];
                        case 3: bits = _mm_or_si128(bits, load16(cursor + zeroBlocks[2])); [[fallthrough]];
                        case 2: bits = _mm_or_si128(bits, load16(cursor + zeroBlocks[1])); [[fallthrough]];
                        case 1: bits = _mm_or_si128(bits, load16(cursor + zeroBlocks[0])); [[fallthrough]];
                        default: break;
                    }
                    if (_mm_movemask_epi8(_mm_cmpeq_epi8(bits, _mm_setzero_si128())) != 0xFFFF)
                        return nullptr;
#else
                    for (uint32_t k = 0; k < zeroBlockCount; ++k)
                    {
                        const char* block = cursor + zeroBlocks[k];
                        differs |= int32At(block) | int32At(block + 4) | int32At(block + 8) | int32At(block + 12);
                    }
#endif
                    return differs ? nullptr : cursor + size;
                }
            };
            View view() const
            {
                return {values.data(), zeroBlocks.data(), static_cast<uint32_t>(values.size()),
                        static_cast<uint32_t>(zeroBlocks.size()), size};
            }

            // Learns from `record`, which has just passed `pieces` (their
            // values in `expected`).
            void learn(const std::vector<Piece>& pieces, const Expected* expected, const char* record)
            {
                values.clear();
                zeroBlocks.clear();
                uint32_t at = 0;
                for (const Piece& p : pieces)
                {
                    if (p.kind == Piece::Kind::Zeros || p.kind == Piece::Kind::ZeroFixed)
                    {
                        // 16 bytes a block, the last one ending at the run's end.
                        const uint32_t zeros = at + p.zeroOffset;
                        for (uint32_t block = 0; block + 16 < p.zeroSize; block += 16)
                            zeroBlocks.push_back(zeros + block);
                        zeroBlocks.push_back(zeros + p.zeroSize - 16);
                        if (p.kind == Piece::Kind::ZeroFixed)
                            at += p.fixedSize;
                        continue;
                    }
                    for (uint32_t i = 0; i < p.valueCount; ++i)
                        values.push_back({at + expected[i].offset, expected[i].value});
                    expected += p.valueCount;
                    at += p.fixedSize;
                    for (uint32_t i = 0; i < p.stringCount; ++i)
                    {
                        const int32_t length = int32At(record + at);
                        values.push_back({at, length});
                        at += 4 + static_cast<uint32_t>(length);
                    }
                }
                size = at;
            }
            // Back to checking nothing.
            void forget()
            {
                values.clear();
                zeroBlocks.clear();
                size = never;
            }

        private:
            // Above any address: no record fits.
            static constexpr uintptr_t never = UINTPTR_MAX / 4;
            std::vector<Expected> values;
            std::vector<uint32_t> zeroBlocks;
            uintptr_t size = never;
        };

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
                if (end - cursor < 4)
                    return nullptr;
                auto at = reinterpret_cast<uintptr_t>(cursor);
                const auto lastRead = reinterpret_cast<uintptr_t>(end) - 4;
                // Every piece's values follow the ones of the piece before.
                at = pieces[0].check(pieces.data(), values.data(), at, lastRead);
                return at > lastRead ? nullptr : reinterpret_cast<const char*>(at);
            }

            // Whether records are checked by their lengths first: until
            // records of new lengths are a quarter of those of known ones.
            bool sizing() const { return resizes <= 32 || resizes * 4 < sizedHits; }
            // Checks records laid out like this one with the string lengths
            // of the last record given to `resize` (valid until the next).
            SizedLayout::View sizedView() const { return sized.view(); }
            // Counts `n` records that passed `sizedView`.
            void sizedPassed(size_t n) { sizedHits += n; }
            // The record at `record` passed `check` but not `sizedView`: its
            // lengths are learned while `sizing`.
            void resize(const char* record)
            {
                ++resizes;
                if (sizing())
                    sized.learn(pieces, values.data(), record);
                else
                    sized.forget();
            }

            // Recording, from a passing walk of the plan.
            void fixed(uint32_t size)
            {
                if (size)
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
            // Ends recording: each piece gets the check of its counts, a zero
            // run its own piece before it.
            void finish()
            {
                if (!pieces.empty())
                    close(pieces.back());
                std::vector<Piece> checked;
                checked.reserve(pieces.size() * 2 + 1);
                const auto blocks = std::make_integer_sequence<int, straightBlocks>();
                for (Piece& p : pieces)
                {
                    if (p.zeroSize && p.valueCount == 0 && p.stringCount == 0)
                    {
                        Piece& zeros = checked.emplace_back(p);
                        zeros.kind = Piece::Kind::ZeroFixed;
                        zeros.check = zeroCheckOf<true>(p.zeroSize, blocks);
                        continue;
                    }
                    if (p.zeroSize)
                    {
                        Piece& zeros = checked.emplace_back();
                        zeros.kind = Piece::Kind::Zeros;
                        zeros.zeroOffset = p.zeroOffset;
                        zeros.zeroSize = p.zeroSize;
                        zeros.check = zeroCheckOf<false>(p.zeroSize, blocks);
                    }
                    Piece& fixed = checked.emplace_back(p);
                    fixed.zeroOffset = fixed.zeroSize = 0;
                    fixed.check = pieceCheckOf(p, std::make_integer_sequence<int, straightValues + 1>());
                }
                Piece& last = checked.emplace_back();
                last.kind = Piece::Kind::End;
                last.check = &checkedPieces;
                pieces = std::move(checked);
            }

            // Records checked by this layout, to order the layouts tried.
            size_t hits = 0;

        private:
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
            SizedLayout sized;
            size_t resizes = 0;
            size_t sizedHits = 0;
        };

        // The layouts of a list's records, most used first; they are given
        // up when few records share one.
        class Layouts
        {
        public:
            // The byte after the record at `cursor` by the first layout from
            // `from` on that fits it (moved up when it is used more than the
            // one before), null when none does.
            const char* check(const char* cursor, const char* end, size_t from)
            {
                for (size_t k = from; k < used; ++k)
                {
                    const char* next = layouts[k].check(cursor, end);
                    if (!next)
                        continue;
                    ++layouts[k].hits;
                    if (k > 0 && layouts[k].hits > layouts[k - 1].hits)
                        std::swap(layouts[k], layouts[k - 1]);
                    return next;
                }
                ++misses;
                return nullptr;
            }

            // The most used layout; null before one is learned.
            Layout* first() { return used ? &layouts[0] : nullptr; }
            // Counts `n` records checked by `first` outside `check`.
            void firstHits(size_t n) { layouts[0].hits += n; }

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

    namespace
    {
        // Checks records `i` on at `cursor` by `layout` while they fit it,
        // storing their starts and moving `cursor` past them; the index of
        // the first that does not fit (`count` when all do).
        size_t checkByLayout(Layout& layout, const char*& cursor, const char* end, size_t i, size_t count,
                             const char** starts)
        {
            const auto lastRead = reinterpret_cast<uintptr_t>(end) - 4;
            while (i < count)
            {
                // Most records also have the string lengths of the one before.
                if (layout.sizing())
                {
                    const SizedLayout::View sized = layout.sizedView();
                    const size_t sizedStart = i;
                    for (; i < count; ++i)
                    {
                        const char* next = sized.check(cursor, lastRead);
                        if (!next)
                            break;
                        starts[i] = cursor;
                        cursor = next;
                    }
                    layout.sizedPassed(i - sizedStart);
                    if (i == count)
                        break;
                }
                const char* next = layout.check(cursor, end);
                if (!next)
                    break;
                layout.resize(cursor);
                starts[i++] = cursor;
                cursor = next;
            }
            return i;
        }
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
            // Records that fit the most used layout, in a tight loop (`learning`
            // stays true while no record misses).
            size_t from = 0;
            if (layouts && learned.learning(i))
            {
                if (Layout* first = learned.first())
                {
                    const size_t firstStart = i;
                    i = checkByLayout(*first, cursor, end, i, count, starts);
                    learned.firstHits(i - firstStart);
                    if (i == count)
                        break;
                    from = 1;
                }
            }
            starts[i] = cursor;
            // Once most records fit no layout, the plan checks them alone.
            const char* next = nullptr;
            if (layouts && learned.learning(i))
            {
                next = learned.check(cursor, end, from);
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
