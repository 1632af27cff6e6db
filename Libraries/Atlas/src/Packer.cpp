// Skyline bottom-left packing of chart rectangles.

#include "Internal.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <tuple>

namespace atlas::detail
{
    namespace
    {
        // One flat stretch of the skyline: from x over width texels, everything below y counts as
        // taken, gaps buried under a wide block included.
        struct Span
        {
            std::uint64_t x, y, width;
        };

        // Keeps the upper outline of the placed blocks. The caller asks find for a position and
        // then passes that x, width and top to place; find alone changes nothing.
        class Skyline
        {
        public:
            // Needs start < right, since the unsigned subtraction would wrap otherwise. Using
            // start as the initial y as well reserves the bottom edge padding together with the
            // left one.
            Skyline(std::uint64_t start, std::uint64_t right) : m_right(right)
            {
                m_spans.push_back({start, start, right - start});
            }

            // Lowest top (then leftmost) position for a w x h block; false when
            // the block is wider than the free width.
            bool find(std::uint64_t w, std::uint64_t h, std::uint64_t& bestX, std::uint64_t& bestY,
                      std::uint64_t& bestTop) const
            {
                bool found = false;
                for (std::size_t i = 0; i < m_spans.size(); ++i)
                {
                    // Only the left ends of spans are tried as positions. They ascend, so once one
                    // block overruns the right edge all later ones would too.
                    const std::uint64_t x = m_spans[i].x;
                    if (x + w > m_right)
                        break;
                    std::uint64_t y = 0;
                    // The block rests on the highest span beneath it. With spans starting at x = 2
                    // (y = 14) and x = 14 (y = 2), a block 20 wide at x = 2 gets y = 14.
                    for (std::size_t j = i; j < m_spans.size() && m_spans[j].x < x + w; ++j)
                        y = std::max(y, m_spans[j].y);
                    const std::uint64_t top = y + h;
                    if (!found || top < bestTop || (top == bestTop && x < bestX))
                    {
                        found = true;
                        bestX = x;
                        bestY = y;
                        bestTop = top;
                    }
                }
                return found;
            }

            // Raises the outline to top over [x, x + w). For a single span at x = 2, y = 2, width
            // 98, place(2, 12, 14) leaves {2, 14, 12} and {14, 2, 86}.
            void place(std::uint64_t x, std::uint64_t w, std::uint64_t top)
            {
                std::vector<Span> next;
                // A block inside a single span splits it into three at most, hence two extra
                // entries.
                next.reserve(m_spans.size() + 2);
                bool inserted = false;
                for (const Span& s : m_spans)
                {
                    const std::uint64_t end = s.x + s.width;
                    if (end <= x || s.x >= x + w)
                    {
                        if (!inserted && s.x >= x + w)
                        {
                            next.push_back({x, top, w});
                            inserted = true;
                        }
                        next.push_back(s);
                        continue;
                    }
                    if (s.x < x)
                        next.push_back({s.x, s.y, x - s.x});
                    if (!inserted)
                    {
                        next.push_back({x, top, w});
                        inserted = true;
                    }
                    // The part sticking out to the right keeps its old height and stays available.
                    if (end > x + w)
                        next.push_back({x + w, s.y, end - (x + w)});
                }
                if (!inserted)
                    next.push_back({x, top, w});
                m_spans.clear();
                for (const Span& s : next)
                {
                    // Neighbours of equal height become one span; adding widths is enough because
                    // spans touch without gaps.
                    if (!m_spans.empty() && m_spans.back().y == s.y)
                        m_spans.back().width += s.width;
                    else
                        m_spans.push_back(s);
                }
            }

        private:
            std::uint64_t m_right;
            // Sorted by x and contiguous from the start to m_right; find and place both rely on
            // this order.
            std::vector<Span> m_spans;
        };
    }

    bool packSkyline(const std::vector<PackItem>& items, std::uint32_t padding, std::uint32_t width,
                     std::uint32_t maxHeight, bool allowRotation, std::vector<Placement>& placements,
                     std::uint32_t& usedWidth, std::uint32_t& usedHeight)
    {
        placements.assign(items.size(), Placement{});
        usedWidth = usedHeight = 0;
        // An empty list succeeds with a 0 x 0 result, whatever the width.
        if (items.empty())
            return true;
        if (width <= padding)
            return false;

        // Tallest first, then widest, then in order: the result depends only on the input.
        std::vector<std::uint32_t> order(items.size());
        std::iota(order.begin(), order.end(), 0u);
        auto longSide = [&](std::uint32_t i) { return allowRotation ? std::max(items[i].width, items[i].height) : items[i].height; };
        auto shortSide = [&](std::uint32_t i) { return allowRotation ? std::min(items[i].width, items[i].height) : items[i].width; };
        // Operands are swapped for the sizes to sort descending, while the index ascends and
        // settles ties, as std::sort is not stable. With rotation allowed, 4x10 and 10x6 compare
        // as (10, 4) and (10, 6), so the second goes first.
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const std::uint32_t la = longSide(a), lb = longSide(b), sa = shortSide(a), sb = shortSide(b);
            return std::tie(lb, sb, a) < std::tie(la, sa, b);
        });

        // Blocks are padded on their right and top; the skyline starts one padding in.
        Skyline skyline(padding, width);
        const std::uint64_t limit = maxHeight;
        std::uint64_t right = 0, top = 0;
        for (std::uint32_t i : order)
        {
            // Widened before adding, so a size near the 32-bit maximum cannot wrap.
            const std::uint64_t w = std::uint64_t(items[i].width) + padding;
            const std::uint64_t h = std::uint64_t(items[i].height) + padding;
            std::uint64_t x = 0, y = 0, t = 0;
            // The top already contains the upper padding. As find returns the lowest top,
            // exceeding the limit here means no position works in this orientation.
            bool found = skyline.find(w, h, x, y, t) && t <= limit;
            bool rotated = false;
            if (allowRotation && items[i].width != items[i].height)
            {
                std::uint64_t rx = 0, ry = 0, rt = 0;
                // Turning must give a strictly lower top, or the same top further left; a full tie
                // keeps the item upright.
                if (skyline.find(h, w, rx, ry, rt) && rt <= limit && (!found || rt < t || (rt == t && rx < x)))
                {
                    found = true;
                    rotated = true;
                    x = rx;
                    y = ry;
                    t = rt;
                }
            }
            // Placements may be partly filled at this point, but the used size is still zero.
            if (!found)
                return false;
            const std::uint64_t bw = rotated ? h : w;
            skyline.place(x, bw, t);
            placements[i] = {std::uint32_t(x), std::uint32_t(y), rotated};
            right = std::max(right, x + bw);
            top = std::max(top, t);
        }
        if (right > std::numeric_limits<std::uint32_t>::max() || top > std::numeric_limits<std::uint32_t>::max())
            return false;
        // A lone 10x6 item with padding 2 sits at (2, 2) and yields 14 x 10.
        usedWidth = std::uint32_t(right);
        usedHeight = std::uint32_t(top);
        return true;
    }
}
