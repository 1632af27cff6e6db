#include <cstdint>
#include <cstdlib>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Renderer/TargetMemory.h"

using GX::TargetMemory;

namespace
{
    // The share of the pages of [data, data + size) present in memory.
    double residentShare(const void* data, std::size_t size)
    {
        const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        const std::uintptr_t begin = std::uintptr_t(data) & ~(page - 1);
        const std::uintptr_t end = (std::uintptr_t(data) + size + page - 1) & ~(page - 1);
        std::vector<unsigned char> present((end - begin) / page);
        if (::mincore(reinterpret_cast<void*>(begin), end - begin, present.data()) != 0)
            return -1.0;
        std::size_t count = 0;
        for (unsigned char flag : present)
            count += flag & 1;
        return double(count) / double(present.size());
    }
}

TEST(TargetMemory, TargetsAllocatedAfterTheReleaseFindTheirPagesPresent)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "made resident with glibc's heap only";
#endif
    constexpr std::size_t target = std::size_t(16) << 20;
    TargetMemory::prepare(std::size_t(72) << 20);
    EXPECT_GE(TargetMemory::held(), std::size_t(72) << 20);
    TargetMemory::waitUntilWritten();
    // The written blocks go back at once (all of them once the writer is done),
    // the final release has nothing left and frees nothing twice.
    TargetMemory::releaseWritten();
    EXPECT_EQ(TargetMemory::held(), 0u);
    TargetMemory::release();
    EXPECT_EQ(TargetMemory::held(), 0u);

    // Four targets of 16 MB (the rest is room for the heap's bookkeeping): all
    // their pages are present before anything writes them.
    std::vector<void*> targets;
    for (int i = 0; i < 4; ++i)
    {
        targets.push_back(std::malloc(target));
        ASSERT_NE(targets.back(), nullptr);
        EXPECT_GT(residentShare(targets.back(), target), 0.99) << "target " << i;
    }
    for (void* block : targets)
        std::free(block);

    // Once per process; a second release holds nothing to free.
    TargetMemory::prepare(std::size_t(64) << 20);
    EXPECT_EQ(TargetMemory::held(), 0u);
    TargetMemory::releaseWritten();
    TargetMemory::release();
}

TEST(TargetMemory, TheStartEstimateGrowsWithTheWindowAndIsBounded)
{
    // The layer's start and the heap's room (64 + 16 MB), the cascades, 76 bytes a pixel.
    const std::size_t cascades = std::size_t(4) * 2048 * 2048 * 4;
    EXPECT_EQ(TargetMemory::startBytes(1280, 800), std::size_t(1280) * 800 * 76 + (std::size_t(80) << 20) + cascades);
    EXPECT_LT(TargetMemory::startBytes(1280, 800), TargetMemory::startBytes(1920, 1080));
    EXPECT_EQ(TargetMemory::startBytes(100000, 100000), TargetMemory::startBytes(3840, 2160));
    EXPECT_EQ(TargetMemory::startBytes(0, -5), TargetMemory::startBytes(320, 240));
}
