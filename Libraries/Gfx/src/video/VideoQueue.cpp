/*
 * Holds compressed access units in arrival order and decides, per packet, which are decoded and
 * which decoded picture the texture shows. A packet's units are queued, then decoded until the
 * decoder has no room or the queue is used up, and used units are dropped unless they are retained
 * for looping. Only a packet without units and without the decode-only flag goes on to choose a
 * picture, after a possible seek to a keyframe. The queue's read index separates units already
 * handed over from those to come, and a slot is free exactly when its order is -1.
 */
#include "video/VideoQueue.h"

#include <cstring>

#include "video/H264.h"

namespace gfx::video
{
    // Time comparisons with the window, free of overflow at the ends of the 64-bit range.
    __extension__ typedef __int128 Wide;
    // ---- Queue

    void VideoAccessUnitQueue::push(const std::uint8_t* bytes, std::uint32_t size, std::int64_t timestamp,
                                    bool keyframe)
    {
        // The counter moves before the record is filled, so a keyframe opens its own group; units
        // ahead of the first keyframe get group -1.
        if (keyframe)
        {
            ++keyframeCounter;
            hasKeyframe = true;
        }
        // Growth by about half: from empty the capacities asked for are 1, 3, 6, 10.
        if (m_records.size() == m_records.capacity())
            reserve((m_records.size() * 3 + 3) / 2);
        VideoAccessUnit u;
        // An empty unit still gets one byte, so its pointer is never null.
        u.bytes.reset(new std::uint8_t[size ? size : 1]);
        if (size)
            std::memcpy(u.bytes.get(), bytes, size);
        u.size = size;
        u.timestamp = timestamp;
        u.keyframeGroup = keyframeCounter;
        u.keyframe = keyframe;
        m_records.push_back(std::move(u));
        totalBytes += size;
        // Both limits start at the opposite ends of the range, so the first unit has to set both;
        // an else between the two tests would leave the maximum unset.
        if (timestamp < minimumTimestamp)
            minimumTimestamp = timestamp;
        if (timestamp > maximumTimestamp)
            maximumTimestamp = timestamp;
    }

    void VideoAccessUnitQueue::compact()
    {
        if (retainAccessUnits)
            return;
        // Everything has been decoded: the time range returns to its empty state, while the
        // keyframe counter and flag carry on for units that follow.
        if (readIndex >= m_records.size())
        {
            if (m_records.empty())
                return;
            m_records.clear();
            minimumTimestamp = INT64_MAX;
            maximumTimestamp = INT64_MIN;
            totalBytes = 0;
            readIndex = 0;
            return;
        }
        // Erasing shifts all remaining records down, so it waits for a batch: a read index of 64
        // keeps everything, 65 drops 65 records.
        if (readIndex <= 64)
            return;
        // The sizes must be subtracted while the records still exist. The time range is not
        // narrowed, which does no harm because update reads it only for retained units, and those
        // never get here.
        for (std::uint64_t i = 0; i < readIndex; ++i) totalBytes -= m_records[i].size;
        m_records.erase(m_records.begin(), m_records.begin() + std::ptrdiff_t(readIndex));
        readIndex = 0;
    }

    // Scans to the end instead of stopping at the first later timestamp, since units need not
    // arrive in time order. With keyframes at 0, 1000 and 2000, time 1500 gives the index of the
    // one at 1000.
    std::int32_t VideoAccessUnitQueue::findKeyframe(std::int64_t time) const
    {
        std::int32_t found = -1;
        for (std::size_t i = 0; i < m_records.size() && i < std::size_t(INT32_MAX); ++i)
            if (m_records[i].keyframe && m_records[i].timestamp <= time)
                found = std::int32_t(i);
        return found;
    }

    void VideoAccessUnitQueue::reserve(std::size_t count)
    {
        if (count > m_records.capacity())
            m_records.reserve(count);
    }

    void VideoAccessUnitQueue::clearRecords()
    {
        m_records.clear();
        minimumTimestamp = INT64_MAX;
        maximumTimestamp = INT64_MIN;
        totalBytes = 0;
        readIndex = 0;
    }

    void VideoAccessUnitQueue::release()
    {
        clearRecords();
        m_records.shrink_to_fit();
    }

    void VideoAccessUnitQueue::resetForDecoder()
    {
        // Retained units stay, but the read index moves past them all, so none is decoded again
        // until a seek sets it back or new units arrive.
        if (retainAccessUnits)
        {
            readIndex = m_records.size();
            return;
        }
        clearRecords();
        keyframeCounter = -1;
        hasKeyframe = false;
    }

    // ---- Update procedure

    bool VideoDecoderBase::canDecode() const
    {
        return freeSlot() >= 0;
    }

    int VideoDecoderBase::freeSlot() const
    {
        for (int i = 0; i < kOutputSlots; ++i)
            if (slots[i].order == -1)
                return i;
        return -1;
    }

    // The decoder's own reset runs last, when the slots are already free and nothing is selected.
    void VideoDecoderBase::reset()
    {
        queue.resetForDecoder();
        for (auto& s : slots) s = {};
        current = previous = -1;
        resetDecoder();
    }

    // Tells selectFrame that no later picture will come from what is queued, which lets it show
    // the last one.
    bool VideoDecoderBase::atEnd() const
    {
        return queue.readIndex >= queue.count() && idle();
    }

    void VideoDecoderBase::decodeAhead(bool stopAtTime, std::int64_t t)
    {
        // Pictures already waiting take free slots before any new unit is decoded.
        refill();
        while (queue.readIndex < queue.count())
        {
            if (!canDecode())
            {
                // Pictures older than the one shown (other than the one before it) can never be
                // chosen going forward: give their slots back rather than stall decoding.
                if (current < 0)
                    break;
                bool freed = false;
                for (int i = 0; i < kOutputSlots; ++i)
                    if (i != current && i != previous && slots[i].order != -1 &&
                        slots[i].timestamp < slots[current].timestamp)
                    {
                        slots[i] = {};
                        freed = true;
                    }
                // Asks again after freeing, because a decoder may override canDecode with
                // conditions beyond a free slot.
                if (!freed || !canDecode())
                    break;
            }
            const VideoAccessUnit& u = queue.at(std::size_t(queue.readIndex));
            const std::int64_t ts = u.timestamp;
            // Advances before decoding and ignores the result, so a unit that fails is skipped,
            // not retried forever.
            ++queue.readIndex;
            decodeAccessUnit(u.bytes.get(), u.size, ts);
            // The unit that reaches t is itself decoded. Seeking to 1500 through units at 1000,
            // 1400 and 1800 stops after 1800.
            if (stopAtTime && ts >= t)
                break;
        }
        if (queue.readIndex >= queue.count())
            finishQueue();
    }

    bool VideoDecoderBase::update(const VideoPacketView& packet)
    {
        if (!initialised)
            return false;
        // Must come before the packet's units are queued, or the reset would discard or skip them
        // too.
        if (packet.flags & kVideoPacketReset)
            reset();
        if (packet.accessUnits)
        {
            // The units lie back to back, so each entry's size gives the start of the next one.
            const std::uint8_t* p = packet.accessUnits;
            for (std::uint32_t i = 0; i < packet.count; ++i)
            {
                const std::uint32_t size = packet.entries[i].size;
                queue.push(p, size, packet.entries[i].timestamp, isKeyframeAccessUnit(p, size));
                p += size;
            }
        }
        // Decoding comes before compact, which drops only units below the read index.
        decodeAhead(false, 0);
        queue.compact();
        if (packet.count != 0 || (packet.flags & kVideoPacketDecodeOnly))
            return true;
        std::int64_t t = packet.presentationTime;
        if ((packet.flags & kVideoPacketLoop) && queue.retainAccessUnits &&
            queue.minimumTimestamp < queue.maximumTimestamp)
        {
            t = wrapPresentationTime(t, queue.minimumTimestamp, queue.maximumTimestamp);
            bool near = false;
            for (const auto& s : slots)
                if (s.order != -1)
                {
                    const Wide d = Wide(s.timestamp) - t;
                    near = near || (d >= -kFrameWindow && d <= kFrameWindow);
                }
            // The next unit is due within the window after t, or is already past due, so plain
            // decoding will reach it without a seek.
            const bool ahead = queue.readIndex < queue.count() &&
                               Wide(queue.at(std::size_t(queue.readIndex)).timestamp) <= Wide(t) + kFrameWindow;
            if (!near && !ahead && queue.hasKeyframe)
            {
                const std::int32_t k = queue.findKeyframe(t);
                if (k != -1)
                {
                    // The reset puts the read index at the end of retained units, so the
                    // keyframe's index is set after it. It also clears the selection, so the
                    // choice below starts afresh.
                    reset();
                    queue.readIndex = std::uint64_t(k);
                    decodeAhead(true, t);
                }
            }
        }
        refill();
        selectFrame(t, slots, kOutputSlots, current, previous, atEnd(), *this);
        return true;
    }

    std::int64_t wrapPresentationTime(std::int64_t t, std::int64_t minimum, std::int64_t maximum)
    {
        // The span counts both ends, so maximum + 1 maps to minimum. For a range of 1000 to 1999,
        // a time of 2500 has span 1000 and distance 1500, giving 1500.
        if (t <= maximum || minimum >= maximum)
            return t;
        // In unsigned arithmetic: the span and the distance may exceed the signed range.
        const std::uint64_t span = std::uint64_t(maximum) - std::uint64_t(minimum) + 1;
        const std::uint64_t dist = std::uint64_t(t) - std::uint64_t(minimum);
        return std::int64_t(std::uint64_t(minimum) + (span ? dist % span : dist));
    }

    // ---- Selection

    void selectFrame(std::int64_t t, VideoOutputSlot* slots, int count, std::int32_t& current,
                     std::int32_t& previous, bool atEnd, VideoDecoderBase& decoder)
    {
        auto occupied = [&](int i) { return slots[i].order != -1; };
        // Going forward, the picture shown until now stays held as previous and the one before it
        // gives up its slot. Conversion happens here, so it runs only when the choice changes.
        auto switchTo = [&](int c) {
            if (previous != -1)
                slots[previous] = {};
            previous = current;
            current = c;
            decoder.convert(c);
        };
        // Largest timestamp among occupied slots, -1 when none.
        auto newest = [&]() {
            int best = -1;
            for (int i = 0; i < count; ++i)
                if (occupied(i) && (best < 0 || slots[i].timestamp > slots[best].timestamp))
                    best = i;
            return best;
        };
        if (current < 0)
        {
            int oldest = -1;
            for (int i = 0; i < count; ++i)
                if (occupied(i) && (oldest < 0 || slots[i].timestamp < slots[oldest].timestamp))
                    oldest = i;
            if (oldest < 0)
                return;
            const int largest = newest();
            // Equal times mean no later picture exists yet; the first one is held back until
            // another arrives or the stream ends.
            if (slots[oldest].timestamp == slots[largest].timestamp && !atEnd)
                return;
            current = oldest;
            decoder.convert(oldest);
            return;
        }
        const std::int64_t d = slots[current].timestamp;
        if (Wide(t) + kFrameWindow < d)
        {
            int back = -1;
            for (int i = 0; i < count; ++i)
                if (occupied(i) && slots[i].timestamp < d && (back < 0 || slots[i].timestamp < slots[back].timestamp))
                    back = i;
            if (back >= 0)
                switchTo(back);
            return;
        }
        // More than the window behind: go straight to the newest picture not after t. From 0 with
        // pictures at 100000, 600000 and 900000, t = 700000 picks 600000 and frees 100000. Unlike
        // the single step below, it does not wait for a later picture.
        if (Wide(t) > Wide(d) + kFrameWindow)
        {
            int jump = -1;
            for (int i = 0; i < count; ++i)
                if (occupied(i) && slots[i].timestamp > d && slots[i].timestamp <= t &&
                    (jump < 0 || slots[i].timestamp > slots[jump].timestamp))
                    jump = i;
            if (jump >= 0)
            {
                // The pictures jumped over would never be shown: free their slots.
                const std::int64_t to = slots[jump].timestamp;
                for (int i = 0; i < count; ++i)
                    if (i != current && i != previous && i != jump && occupied(i) && slots[i].timestamp > d &&
                        slots[i].timestamp < to)
                        slots[i] = {};
                switchTo(jump);
                return;
            }
        }
        int next = -1;
        for (int i = 0; i < count; ++i)
            if (occupied(i) && slots[i].timestamp > d && (next < 0 || slots[i].timestamp < slots[next].timestamp))
                next = i;
        const int largest = newest();
        // A single step needs t to have reached the next picture and a still later one to exist,
        // unless at the end. From 0 with pictures at 40 and 80, t = 50 shows 40; without the 80 it
        // would wait.
        if (next < 0 || t < slots[next].timestamp ||
            (slots[next].timestamp == slots[largest].timestamp && !atEnd))
            return;
        switchTo(next);
    }
}
