#pragma once

#include <cstddef>

namespace GX
{
    // Memory made resident ahead for the render targets a first scene creates.
    // The GL driver allocates each target from the C library's heap and fills
    // it on the calling (main) thread, where every first write to a page
    // faults 4 KB at a time. prepare() takes the memory from the calling
    // thread's heap and writes its pages on a thread of its own while the
    // window starts; release() hands it back to that heap, where the targets
    // allocated next find it present. Only with glibc (elsewhere both do
    // nothing); allocations up to 32 MB come from the heap from then on.
    class TargetMemory
    {
    public:
        // Starts making `bytes` resident, once per process; call on the thread
        // that later creates the targets.
        static void prepare(std::size_t bytes);
        // Stops the writing thread and frees the memory into the heap; does
        // nothing when nothing is held.
        static void release();
        // Waits until the writing thread has written every page.
        static void waitUntilWritten();
        // The bytes held by prepare() and not yet released.
        static std::size_t held();
        // The bytes of render targets a first scene makes in a window of this
        // size: its camera targets and four 2048 x 2048 shadow cascades.
        static std::size_t firstSceneBytes(int width, int height);
    };
}
