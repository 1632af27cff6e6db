/*
 * Checks Renderer::renderables, the static list that a Renderable enters when constructed and
 * leaves when destroyed. Tests create Box objects, add or remove them by hand and look up their
 * positions, since list order is part of what must hold. Sizes are compared with a count taken
 * beforehand, because the list may already have entries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Renderer/Renderable.h"
#include "Renderer/Renderer.h"

using GX::Renderer;

namespace
{
    // Overrides just enough to be constructible. The getters it leaves alone are the base class
    // defaults that the first test checks.
    struct Box : GX::Renderable
    {
        GX::AxisAlignedBox getBounds(bool) override { return GX::AxisAlignedBox(); }
        bool isTransparent() override { return false; }
        void onRender(GX::RenderCamera*, int, std::uint64_t, gfx::ProgramHandle, GX::RenderPath,
                      std::function<void()>) override
        {
        }
    };

    std::ptrdiff_t position(const GX::Renderable* r)
    {
        auto it = std::find(Renderer::renderables.begin(), Renderer::renderables.end(), r);
        // Returns -1 for an object that is not listed, a value no listed object can have.
        return it == Renderer::renderables.end() ? -1 : it - Renderer::renderables.begin();
    }
}

TEST(Renderables, ListedFromConstructionUntilDestruction)
{
    const std::size_t before = Renderer::renderables.size();
    {
        // The inner scope destroys both boxes before the final size check.
        Box a, b;
        EXPECT_EQ(Renderer::renderables.size(), before + 2);
        EXPECT_LT(position(&a), position(&b));
        EXPECT_TRUE(a.getCastShadows());
        EXPECT_TRUE(a.getCastShadows());
        EXPECT_EQ(a.getRenderQueue(), GX::RenderQueue::Ordinary);
        // Even a mask with no bits set is accepted by default.
        EXPECT_TRUE(a.checkLayerMask(std::bitset<32>()));
        EXPECT_FALSE(a.isAlwaysVisible() || a.isLightmapStatic() || a.isDecal() || a.skipsCameraRender());

        Renderer::addRenderable(&a);  // twice: still one entry
        EXPECT_EQ(Renderer::renderables.size(), before + 2);
    }
    EXPECT_EQ(Renderer::renderables.size(), before);
}

TEST(Renderables, ReAddedRenderableGoesAfterThoseRegisteredMeanwhile)
{
    Box a;
    // Takes the box off the list while it stays alive; its destructor later finds it already
    // removed.
    Renderer::removeRenderable(&a);  // as a component's onDetach does
    Box b;
    Renderer::addRenderable(&a);
    EXPECT_LT(position(&b), position(&a));

    Renderer::removeRenderable(&a);
    Renderer::removeRenderable(&a);  // removing again changes nothing
    EXPECT_EQ(position(&a), -1);
    EXPECT_GE(position(&b), 0);
}

TEST(Renderables, ManyRemovalsKeepTheOthersInOrder)
{
    std::vector<std::unique_ptr<Box>> boxes;
    for (int i = 0; i < 1000; ++i)
        boxes.push_back(std::make_unique<Box>());
    // Taken after the 1000 boxes are added, so it includes them.
    const std::size_t before = Renderer::renderables.size();
    for (std::size_t i = 0; i < boxes.size(); ++i)
    {
        // Keeps indices 0, 3, up to 999, which is 334 boxes, and destroys the other 666.
        if (i % 3 != 0)
            boxes[i].reset();
    }
    EXPECT_EQ(Renderer::renderables.size(), before - 666);
    // Starting at -1 also makes a missing box fail, since position would return -1, which is not
    // greater.
    std::ptrdiff_t last = -1;
    for (std::size_t i = 0; i < boxes.size(); i += 3)
    {
        const std::ptrdiff_t at = position(boxes[i].get());
        EXPECT_GT(at, last);
        last = at;
    }
    // Removed entries must not remain as null gaps that a loop over the list would meet.
    for (const GX::Renderable* listed : Renderer::renderables)
        EXPECT_NE(listed, nullptr);
    // Box 0 survived the removals, so this checks that duplicates are still recognised after the
    // list has shrunk.
    Renderer::addRenderable(boxes[0].get());  // listed already: still one entry
    EXPECT_EQ(Renderer::renderables.size(), before - 666);
}
