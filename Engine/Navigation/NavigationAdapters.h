#pragma once

// The manager's adapters of the Recast and DetourTileCache interfaces. Only
// the navigation sources include this (it pulls in the library headers).

#include <chrono>
#include <cstdint>

#include <recastnavigation/DetourTileCache.h>
#include <recastnavigation/DetourTileCacheBuilder.h>
#include <recastnavigation/Recast.h>

namespace GX
{
    // Recast build context: messages are discarded; timers accumulate in
    // microseconds on the steady clock (-1 after a reset reads as 0).
    class BuildContext : public rcContext
    {
    public:
        BuildContext() : rcContext(true) { doResetTimers(); }

    protected:
        void doResetTimers() override;
        void doStartTimer(rcTimerLabel label) override;
        void doStopTimer(rcTimerLabel label) override;
        int doGetAccumulatedTime(rcTimerLabel label) const override;

    private:
        std::int64_t start[RC_MAX_TIMERS] = {};
        std::int64_t accumulated[RC_MAX_TIMERS] = {};
    };

    // Scratch memory of the tile cache: one buffer, allocation by bumping a top.
    class LinearAllocator : public dtTileCacheAlloc
    {
    public:
        explicit LinearAllocator(size_t capacity);
        ~LinearAllocator() override;

        void reset() override;
        void* alloc(size_t size) override;
        void free(void*) override {}

        size_t getHighWaterMark() const { return high; }

    private:
        unsigned char* buffer = nullptr;
        size_t capacity = 0;
        size_t top = 0;
        size_t high = 0;
    };

    // Tile layers compressed with FastLZ: level 1 up to 65535 bytes, level 2 above.
    class FastLZCompressor : public dtTileCacheCompressor
    {
    public:
        int maxCompressedSize(int bufferSize) override;
        dtStatus compress(const unsigned char* buffer, int bufferSize, unsigned char* compressed,
                          int maxCompressedSize, int* compressedSize) override;
        dtStatus decompress(const unsigned char* compressed, int compressedSize, unsigned char* buffer,
                            int maxBufferSize, int* bufferSize) override;
    };

    // Polygon areas and flags of every built tile.
    class MeshProcess : public dtTileCacheMeshProcess
    {
    public:
        void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override;
        // The area and flags one polygon ends with.
        static void classify(unsigned char& area, unsigned short& flags);
    };
}
