/*
 * Supplies the services that Recast and the tile cache call back into: timing, scratch memory,
 * compression and the final polygon flags. Scratch memory is handed out by moving an offset and
 * reclaimed all at once by reset, as freeing a single block does nothing. The compressor works
 * only on its arguments and keeps no state, so several build threads can call it together.
 */
#include "Navigation/NavigationAdapters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <fastlz/FastLZ.h>
#include <recastnavigation/DetourNavMeshBuilder.h>

namespace GX
{
    namespace
    {
        std::int64_t nowMicroseconds()
        {
            using namespace std::chrono;
            return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
        }
    }

    void BuildContext::doResetTimers()
    {
        // -1 marks a timer that has not been stopped since the reset.
        for (std::int64_t& value : accumulated)
            value = -1;
    }

    void BuildContext::doStartTimer(rcTimerLabel label)
    {
        start[label] = nowMicroseconds();
    }

    void BuildContext::doStopTimer(rcTimerLabel label)
    {
        std::int64_t elapsed = nowMicroseconds() - start[label];
        // The marker must not enter the sum: a first run of 100 gives 100, not 99, and a further
        // 50 gives 150.
        accumulated[label] = (accumulated[label] < 0 ? 0 : accumulated[label]) + elapsed;
    }

    int BuildContext::doGetAccumulatedTime(rcTimerLabel label) const
    {
        return int(accumulated[label]);
    }

    LinearAllocator::LinearAllocator(size_t size)
        : buffer(static_cast<unsigned char*>(std::malloc(size))), capacity(buffer ? size : 0)
    {
    }

    LinearAllocator::~LinearAllocator() { std::free(buffer); }

    void LinearAllocator::reset()
    {
        // The peak is recorded only here, because top just grows between resets. Use since the
        // last reset is not yet included.
        high = std::max(high, top);
        top = 0;
    }

    void* LinearAllocator::alloc(size_t size)
    {
        // A request that does not fit changes nothing: with capacity 100 and top 90, asking for 20
        // returns null and leaves top at 90. A failed malloc sets capacity to 0 and ends here too.
        if (!buffer || top + size > capacity)
            return nullptr;
        unsigned char* memory = buffer + top;
        top += size;
        return memory;
    }

    int FastLZCompressor::maxCompressedSize(int bufferSize)
    {
        // Allows for data that grows when compressed: 6912 bytes reserve 7257.
        return int(bufferSize * 1.05);
    }

    dtStatus FastLZCompressor::compress(const unsigned char* buffer, int bufferSize, unsigned char* compressed,
                                        int maxSize, int* compressedSize)
    {
        auto level = bufferSize <= 65535 ? fastlz::Level::One : fastlz::Level::Two;
        int n = fastlz::compress(level, buffer, bufferSize, compressed, maxSize);
        // A stream that does not fit the capacity is refused rather than overrun.
        if (n < 0)
            return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        *compressedSize = n;
        return DT_SUCCESS;
    }

    dtStatus FastLZCompressor::decompress(const unsigned char* compressed, int compressedSize, unsigned char* buffer,
                                          int maxBufferSize, int* bufferSize)
    {
        int n = fastlz::decompress(compressed, compressedSize, buffer, maxBufferSize);
        if (n < 0)
        {
            *bufferSize = 0;
            return DT_FAILURE;
        }
        *bufferSize = n;
        return DT_SUCCESS;
    }

    void MeshProcess::classify(unsigned char& area, unsigned short& flags)
    {
        // Recast's walkable value becomes area 0 before the flags are chosen, so such a polygon
        // ends with area 0 and flags 1.
        if (area == RC_WALKABLE_AREA)
            area = 0;
        // Query filters test flags by bit. Areas 0, 2 and 4 carry bit 1, area 3 carries bits 1 and
        // 4, and area 1 only bit 2. Areas above 4 keep the flags they came with.
        if (area == 0 || area == 2 || area == 4)
            flags = 1;
        else if (area == 1)
            flags = 2;
        else if (area == 3)
            flags = 5;
    }

    void MeshProcess::process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags)
    {
        for (int i = 0; i < params->polyCount; ++i)
            classify(polyAreas[i], polyFlags[i]);
    }
}
