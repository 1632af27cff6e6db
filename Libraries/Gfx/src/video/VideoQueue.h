#pragma once

// The access units of a video texture, its 16 output slots, the update procedure every
// decoder runs for a packet (queue, decode ahead, seek, loop) and the choice of the
// picture the texture shows at a presentation time.

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/Video.h"

namespace gfx::video
{
    // Half the window, in the caller's time unit, inside which a picture counts as near.
    constexpr std::int64_t kFrameWindow = 500000;
    constexpr int kOutputSlots = 16;

    struct VideoAccessUnit
    {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::uint32_t size = 0;
        std::int64_t timestamp = 0;
        std::int32_t keyframeGroup = -1;
        bool keyframe = false;
    };

    class VideoAccessUnitQueue
    {
    public:
        // Copies the unit; grows the record array to (count * 3 + 3) / 2 when full.
        void push(const std::uint8_t* bytes, std::uint32_t size, std::int64_t timestamp, bool keyframe);
        // Drops the units already handed to the decoder (all of them, or those before the read
        // index once more than 64 were decoded); does nothing when units are retained.
        void compact();
        // The last keyframe at or before time, in queue order; -1 when none.
        std::int32_t findKeyframe(std::int64_t time) const;
        void reserve(std::size_t count);
        // Frees every unit and the record array.
        void release();
        // The queue's part of a decoder reset.
        void resetForDecoder();

        std::size_t count() const { return m_records.size(); }
        std::size_t capacity() const { return m_records.capacity(); }
        const VideoAccessUnit& at(std::size_t i) const { return m_records[i]; }

        std::uint64_t readIndex = 0;
        std::uint32_t bitstreamBufferSize = 0;
        std::int64_t totalBytes = 0;
        std::int32_t keyframeCounter = -1;
        std::int64_t minimumTimestamp = INT64_MAX;
        std::int64_t maximumTimestamp = INT64_MIN;
        bool retainAccessUnits = false;
        bool hasKeyframe = false;

    private:
        void clearRecords();
        std::vector<VideoAccessUnit> m_records;
    };

    struct VideoOutputSlot
    {
        std::int32_t order = -1;  // -1 free
        std::int64_t timestamp = 0;
    };

    // A packet after the caller's spans were checked: entries and bytes both counted.
    struct VideoPacketView
    {
        const VideoPacketEntry* entries = nullptr;
        std::uint32_t count = 0;
        const std::uint8_t* accessUnits = nullptr;
        std::int64_t presentationTime = 0;
        std::uint8_t flags = 0;
    };

    // The schedule shared by every decoder; a decoder supplies the decoding, its own reset and
    // the conversion of a slot into the texture.
    class VideoDecoderBase
    {
    public:
        virtual ~VideoDecoderBase() = default;

        // Runs the update procedure for one packet; false when the decoder is not initialised.
        bool update(const VideoPacketView& packet);
        // Empties the queue (or skips it when retained), the slots and the selection.
        void reset();

        // Decodes one access unit; its pictures take free slots.
        virtual bool decodeAccessUnit(const std::uint8_t* data, std::uint32_t size, std::int64_t timestamp) = 0;
        // The decoder's own part of a reset.
        virtual void resetDecoder() {}
        // Writes the slot's picture into the texture.
        virtual void convert(int slot) = 0;
        // True when another access unit may be decoded.
        virtual bool canDecode() const;
        // Called when every queued unit has been handed over.
        virtual void finishQueue() {}
        // True when no picture is still inside the decoder.
        virtual bool idle() const { return true; }
        // Moves pictures that wait for a slot into slots that became free.
        virtual void refill() {}

        bool initialised = false;
        VideoAccessUnitQueue queue;
        VideoOutputSlot slots[kOutputSlots];
        std::int32_t current = -1;
        std::int32_t previous = -1;

    protected:
        // The first free slot, -1 when none.
        int freeSlot() const;

    private:
        void decodeAhead(bool stopAtTime, std::int64_t t);
        bool atEnd() const;
    };

    // A time above the retained range wrapped into it; other times unchanged.
    std::int64_t wrapPresentationTime(std::int64_t t, std::int64_t minimum, std::int64_t maximum);
    // Chooses the slot to show at time t and converts it when the choice changes.
    void selectFrame(std::int64_t t, VideoOutputSlot* slots, int count, std::int32_t& current,
                     std::int32_t& previous, bool atEnd, VideoDecoderBase& decoder);
}
