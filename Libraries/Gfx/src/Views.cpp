// Front end: views (rectangle, clear, target, transforms, order).

#include <algorithm>
#include <cstring>

#include "FrontEnd.h"
#include "gfx/Predefined.h"

namespace gfx
{
    using namespace detail;

    // ---- Views

    void setViewName(ViewId id, const char* name, std::int32_t len)
    {
        // A negative len means name ends in a null character; otherwise exactly len characters are
        // taken, so the caller can pass a slice of a longer string.
        if (ready() && id < kMaxViews && name)
            s_ctx->views[id].name = len < 0 ? std::string(name) : std::string(name, std::size_t(len));
    }

    // A fixed size replaces a ratio set earlier: Count marks the view as having none. Without that
    // reset the old ratio would stay stored beside a rectangle it did not produce.
    void setViewRect(ViewId id, std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height)
    {
        if (ready() && id < kMaxViews)
        {
            s_ctx->views[id].rect = {x, y, width, height};
            s_ctx->views[id].ratio = BackbufferRatio::Count;
        }
    }

    // The size is worked out at once from the context's present width and height, and the ratio is
    // kept next to the result.
    void setViewRect(ViewId id, std::uint16_t x, std::uint16_t y, BackbufferRatio::Enum ratio)
    {
        if (ready() && id < kMaxViews)
        {
            s_ctx->views[id].rect = {x, y, ratioSize(s_ctx->width, ratio), ratioSize(s_ctx->height, ratio)};
            s_ctx->views[id].ratio = ratio;
        }
    }

    void setViewScissor(ViewId id, std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height)
    {
        if (ready() && id < kMaxViews)
            s_ctx->views[id].scissor = {x, y, width, height};
    }

    // Only records the values in the view's state; nothing is cleared by the call itself.
    void setViewClear(ViewId id, std::uint16_t flags, std::uint32_t rgba, float depth, std::uint8_t stencil)
    {
        if (ready() && id < kMaxViews)
        {
            ViewState& v = s_ctx->views[id];
            v.clearFlags = flags;
            v.clearRgba = rgba;
            v.clearDepth = depth;
            v.clearStencil = stencil;
        }
    }

    void setViewMode(ViewId id, ViewMode::Enum mode)
    {
        if (ready() && id < kMaxViews)
            s_ctx->views[id].mode = mode;
    }

    void setViewFrameBuffer(ViewId id, FrameBufferHandle handle)
    {
        if (ready() && id < kMaxViews)
            s_ctx->views[id].frameBuffer = handle;
    }

    // Either matrix may be null and then becomes the identity. A non-null pointer must give access
    // to sizeof(v.view) or sizeof(v.proj) bytes, as the copy has no other length to go by.
    void setViewTransform(ViewId id, const void* view, const void* proj)
    {
        if (!ready() || id >= kMaxViews)
            return;
        ViewState& v = s_ctx->views[id];
        static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        std::memcpy(v.view, view ? view : identity, sizeof(v.view));
        std::memcpy(v.proj, proj ? proj : identity, sizeof(v.proj));
    }

    // Fills num consecutive slots from id on; remap is indexed from 0, so slot id takes remap[0].
    // A null remap puts each slot back to its own number.
    void setViewOrder(ViewId id, std::uint16_t num, const ViewId* remap)
    {
        if (!ready())
            return;
        // The end is computed in 32 bits, so id + num cannot wrap at 16 bits, and it is capped at
        // kMaxViews. An id past the table leaves the loop without a pass.
        for (std::uint32_t i = id; i < std::min<std::uint32_t>(kMaxViews, std::uint32_t(id) + num); ++i)
            s_ctx->frame.viewOrder[i] = remap ? remap[i - id] : std::uint16_t(i);
    }

    // Returns the view's state to its initial values, name and transforms included. The slots
    // written by setViewOrder lie in the frame and keep their content.
    void resetView(ViewId id)
    {
        if (ready() && id < kMaxViews)
            s_ctx->views[id] = {};
    }
}
