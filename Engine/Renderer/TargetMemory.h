#pragma once

#include <cstddef>

namespace GX
{
    // Memory made resident ahead for what the renderer's start and a first
    // scene allocate: the GL driver's state, programs and render targets. The
    // driver allocates from the C library's heap and fills on the calling
    // (main) thread, where every first write to a page faults. prepare() takes
    // the memory from the calling thread's heap and writes its pages on a
    // thread of its own while the window starts; releaseWritten() and
    // release() hand it back to that heap, where what is allocated next finds
    // it present. Only with glibc (elsewhere all of it does nothing);
    // allocations up to 32 MB come from the heap from then on.
    class TargetMemory
    {
    public:
        // Starts making `bytes` resident, once per process; call on the thread
        // that later creates the targets.
        static void prepare(std::size_t bytes);
        // Frees the blocks the writing thread has finished into the heap and
        // leaves it writing the rest; never waits.
        static void releaseWritten();
        // Stops the writing thread and frees the rest into the heap; does
        // nothing when nothing is held.
        static void release();
        // Waits until the writing thread has written every page.
        static void waitUntilWritten();
        // The bytes held by prepare() and not yet released.
        static std::size_t held();
        // The bytes the renderer's start and a first scene allocate in a
        // window of this size: the driver's and the layer's state, the
        // built-in programs and textures, the camera's targets and four
        // 2048 x 2048 shadow cascades.
        static std::size_t startBytes(int width, int height);
    };
}
