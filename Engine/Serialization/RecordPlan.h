#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace GX
{
    class Archive;

    // The byte layout of one record type at its current version, recorded
    // once by running its `serialize` in planning mode (Archive::planOf). `check` walks a
    // stored record with the bounds checks of a real read but builds nothing,
    // so the records of a list can be checked at memory speed and decoded
    // later through the real `serialize`.
    class RecordPlan
    {
    public:
        // The plan of the prototype's type, recorded from its `serialize`.
        static const RecordPlan* record(Archive& prototype);

        // The byte after the record that starts at `cursor`, when reading it
        // from packed, unswapped bytes ending at `end` would succeed and every
        // record in it has the planned version; null otherwise (the real read
        // then decides how it fails).
        const char* check(const char* cursor, const char* end) const;
        // The same for `count` records stored one after another from `cursor`,
        // record i's start stored in `starts[i]`: the byte after the last, or
        // null. Records laid out alike (the same list counts) are checked
        // against a layout learned from the first of them; a run of them with
        // the same string lengths against the offsets of the one before.
        const char* checkList(const char* cursor, const char* end, size_t count, const char** starts) const;

        // Recording, from the planning mode of Archive's fields.
        void addVersion(int32_t version);
        void addFixed(size_t size);
        void addString();
        void addStrings();
        void addElements(size_t elementSize);
        void addRecords(const RecordPlan& element);
        // A layout that the version alone does not decide: never checked.
        void setUnplanned() { unplanned = true; }

    private:
        enum class Op : uint8_t
        {
            // `size` bytes, holding the versions of `checks`.
            Fixed,
            // `size` strings in a row: each an int32 length and that many bytes.
            String,
            // int32 count (4 bytes each at least), then that many strings.
            Strings,
            // int32 count, then that many elements of `size` bytes.
            Elements,
            // A run of `size` record lists: each an int32 count, then its records.
            Records,
        };
        // A version stored `offset` bytes into a fixed step.
        struct VersionCheck
        {
            uint32_t offset = 0;
            int32_t version = 0;
        };
        // 16 bytes: a step's version checks and element plans are runs of
        // the shared tables below, so the check walks packed arrays.
        struct Step
        {
            Op op = Op::Fixed;
            uint16_t checkCount = 0;
            uint32_t size = 0;
            // Fixed: the first of its `checkCount` version checks.
            // Records: the element plan of its first list (`size` lists).
            uint32_t first = 0;
        };

        // What `check` walks: the steps fused into runs of fixed fields (one
        // bounds check, then their versions), then strings, then at most one
        // counted list.
        struct Segment
        {
            uint32_t fixedSize = 0;
            uint16_t checkCount = 0;
            uint16_t stringCount = 0;
            uint32_t firstCheck = 0;
            // The list step after the strings; Op::Fixed when there is none.
            Step list;
        };
        // Fuses the recorded steps into `segments`.
        void compile();

        // `check`, telling `recorder` what it passes (RecordPlan.cpp).
        template <typename Recorder>
        const char* walk(const char* cursor, const char* end, Recorder& recorder) const;
        template <typename Recorder>
        const char* walkRecords(const Step& step, const char* cursor, const char* end, Recorder& recorder) const;

        std::vector<Step> steps;
        std::vector<Segment> segments;
        std::vector<VersionCheck> checks;
        std::vector<const RecordPlan*> elements;
        bool unplanned = false;
    };
}
