// The renderer's interface callback as the frame calls it.

#include <gtest/gtest.h>

#include <memory>

#include "Renderer/Renderer.h"

namespace
{
    // Counts its own destruction, so a test can see when a capture is freed.
    struct Witness
    {
        explicit Witness(int& destroyed) : destroyed(destroyed) {}
        ~Witness() { ++destroyed; }
        int& destroyed;
        int value = 42;
    };
}

TEST(InterfaceCallback, ClearingItselfKeepsItsCapturesUntilItReturns)
{
    for (const bool replace : {false, true})
    {
        SCOPED_TRACE(replace);
        int destroyed = 0, calls = 0, replacementCalls = 0, seenAfterSet = 0;
        auto witness = std::make_shared<Witness>(destroyed);
        GX::Renderer::setUICallback([witness, &calls, &seenAfterSet, &destroyed, &replacementCalls, replace]() {
            ++calls;
            if (replace)
                GX::Renderer::setUICallback([&replacementCalls]() { ++replacementCalls; });
            else
                GX::Renderer::setUICallback({});
            // Still alive: nothing of this call was freed.
            EXPECT_EQ(destroyed, 0);
            seenAfterSet = witness->value;
        });
        witness.reset();
        GX::Renderer::callUICallback();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(seenAfterSet, 42);
        // Freed once its call returned.
        EXPECT_EQ(destroyed, 1);
        GX::Renderer::callUICallback();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(replacementCalls, replace ? 1 : 0);
        GX::Renderer::setUICallback({});
    }
}

TEST(InterfaceCallback, KeepsRunningAndKeepsItsStateUntilReplaced)
{
    int sum = 0;
    GX::Renderer::setUICallback([&sum, count = 0]() mutable { sum += ++count; });
    for (int frame = 0; frame < 3; ++frame)
        GX::Renderer::callUICallback();
    // 1 + 2 + 3: the same callback, its state kept from frame to frame.
    EXPECT_EQ(sum, 6);
    GX::Renderer::setUICallback({});
    GX::Renderer::callUICallback();
    EXPECT_EQ(sum, 6);
}
