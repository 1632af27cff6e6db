/*
 * Lays out UTF-32 text in a rectangle, draws it from a font's atlas and finds caret positions.
 * prepare makes the layout: it picks the glyph set, works out the scale, measures the lines and
 * flags the characters where lines break. Pen then holds the position while drawing and caret
 * placement walk the same text by those flags, so both break where measuring did. drawText and
 * caretPositions share one layout per thread to reuse its buffers, so its content lasts until the
 * next such call.
 */
#include "UI/Text.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <gfx/imgui_impl_gfx.h>

#include "Assets/Texture.h"
#include "UI/Font.h"
#include "UI/Utf8.h"

namespace GX
{
    namespace
    {
        enum : std::uint8_t
        {
            BreakBefore = 1, // the line ends before this character
            BreakInstead = 2 // this character ends the line and is not drawn
        };

        // One text laid out: the glyph set, the factors, the measured lines
        // and where the lines break.
        struct Layout
        {
            const Font::GlyphSet* set = nullptr;
            // Display size over rasterisation size: 24 shown from a set at 48 gives 0.5. s is the
            // style's scale on top.
            float k = 0.0f;
            float s = 1.0f;
            float limit = 0.0f;
            Font::Glyph space; // glyph "i" or a zero glyph
            std::vector<glm::vec2> lines;
            std::vector<std::uint8_t> flags;

            // Space and newline borrow the glyph of "i", so that carets beside them get a height
            // and a bearing.
            const Font::Glyph* glyphOf(char32_t c) const
            {
                if (c == U' ' || c == U'\n')
                    return &space;
                return set->find(int(c));
            }
            float advance(const Font::Glyph& g) const { return k * g.advance * s; }
        };

        const Font::GlyphSet* glyphSetFor(const TextStyle& style)
        {
            Font* font = style.font ? style.font : Font::getDefaultFont();
            if (!font || !font->loaded)
                return nullptr;
            return font->getFontAtSize(style.fontResolution);
        }

        // On true there is at least one line, because the last endLine runs even for empty text;
        // the offset functions and Pen rely on that. On false the layout must not be used.
        bool prepare(Layout& layout, const UIRect& rect, const std::u32string& text, const TextStyle& style)
        {
            layout.set = glyphSetFor(style);
            if (!layout.set || style.fontResolution <= 0.0f)
                return false;
            layout.k = style.fontSize / style.fontResolution;
            layout.s = style.scale;
            const Font::Glyph* i = layout.set->find('i');
            layout.space = i ? *i : Font::Glyph{};
            // At least as wide as the widest ASCII glyph, so a narrow or inverted rectangle still
            // has a usable limit: with k 0.5, s 1, widest 40 and a width of 10 the limit is 20.
            layout.limit = std::max(layout.k * layout.set->widest * layout.s, rect.right - rect.left);

            // Measuring pass.
            layout.lines.clear();
            layout.flags.assign(text.size(), 0);
            float width = 0.0f, height = 0.0f;
            bool lastWasSpace = false;
            const auto endLine = [&] {
                layout.lines.emplace_back(width, height);
                width = height = 0.0f;
                lastWasSpace = false;
            };
            const float spaceAdvance = layout.advance(layout.space);
            const float spaceHeight = layout.k * layout.space.height * layout.s;
            for (std::size_t index = 0; index < text.size(); ++index)
            {
                const char32_t c = text[index];
                if (c == U'\n')
                {
                    height = std::max(height, spaceHeight);
                    layout.flags[index] = BreakInstead;
                    endLine();
                    continue;
                }
                if (c == U' ')
                {
                    if (style.wordWrap == WordWrap::BreakWord && width + spaceAdvance > layout.limit)
                    {
                        layout.flags[index] = BreakInstead;
                        endLine();
                        continue;
                    }
                    if (style.wordWrap == WordWrap::Word && index + 1 < text.size())
                    {
                        float word = 0.0f;
                        for (std::size_t next = index + 1;
                             next < text.size() && text[next] != U' ' && text[next] != U'\n'; ++next)
                            if (const Font::Glyph* g = layout.set->find(int(text[next])))
                                word += layout.advance(*g);
                        // The space is given up when the next word would not fit after it: 60
                        // used, 5 for the space and 40 for the word exceed a limit of 100. A word
                        // wider than the limit is not split in this mode.
                        if (width + spaceAdvance + word > layout.limit)
                        {
                            layout.flags[index] = BreakInstead;
                            endLine();
                            continue;
                        }
                    }
                    width += spaceAdvance;
                    height = std::max(height, spaceHeight);
                    lastWasSpace = true;
                    continue;
                }
                const Font::Glyph* glyph = layout.set->find(int(c));
                // An unmapped character gets no width and no flag; drawing skips it the same way.
                if (!glyph)
                    continue;
                const float advance = layout.advance(*glyph);
                // The check for a positive width lets a glyph wider than the limit stand on an
                // empty line instead of first ending that line with nothing on it.
                if (style.wordWrap == WordWrap::BreakWord && width > 0.0f && width + advance > layout.limit)
                {
                    // A space just before the break does not count for alignment.
                    if (lastWasSpace)
                        width -= spaceAdvance;
                    layout.flags[index] = BreakBefore;
                    endLine();
                }
                width += advance;
                height = std::max(height, layout.k * glyph->height * layout.s);
                lastWasSpace = false;
            }
            endLine();
            return true;
        }

        // A line is aligned by its own width: in a 200-wide rectangle a 120-wide line starts at 40
        // when centred and at 80 on the right. Lines wider than the rectangle get a negative
        // offset in both cases.
        float horizontalOffset(const Layout& layout, std::size_t line, const UIRect& rect, const TextStyle& style)
        {
            const float width = layout.lines[std::min(line, layout.lines.size() - 1)].x;
            switch (style.horizontal)
            {
            case TextHorizontalAlignment::Center: return (rect.right - rect.left - width) / 2.0f;
            case TextHorizontalAlignment::Right: return rect.right - rect.left - width;
            default: return 0.0f;
            }
        }

        float verticalOffset(const Layout& layout, const UIRect& rect, const TextStyle& style)
        {
            const float n = float(layout.lines.size());
            const float h0 = layout.lines.front().y;
            const float ks = layout.k * layout.s;
            const float height = rect.bottom - rect.top;
            switch (style.vertical)
            {
            case TextVerticalAlignment::Middle:
                return height / 2.0f -
                       (n * ks * layout.set->tallest + (n - 1.0f) * style.lineSpacing * ks - h0 / 4.0f) / 2.0f;
            case TextVerticalAlignment::Bottom:
                return height - ((style.lineSpacing + layout.set->tallest) * ks * n - h0 / 4.0f);
            default: return 0.0f;
            }
        }

        // The drawing position of a laid-out text: x along the line, y on its baseline.
        struct Pen
        {
            // Keeps references, so layout, rect and style must outlive it. The first baseline lies
            // below top by the height of the first line.
            Pen(const Layout& layout, const UIRect& rect, const TextStyle& style)
                : layout(layout), rect(rect), style(style), ks(layout.k * layout.s),
                  lineStep((style.lineSpacing + layout.set->tallest) * ks),
                  top(rect.top + verticalOffset(layout, rect, style)), y(layout.lines.front().y),
                  left(rect.left + horizontalOffset(layout, 0, rect, style))
            {
            }

            void nextLine()
            {
                x = 0.0f;
                y += lineStep;
                ++line;
                left = rect.left + horizontalOffset(layout, line, rect, style);
            }

            const Layout& layout;
            const UIRect& rect;
            const TextStyle& style;
            // Must stay declared ahead of lineStep, which is computed from it: members are
            // initialised in declaration order.
            const float ks;
            const float lineStep;
            const float top;
            std::size_t line = 0;
            float x = 0.0f;
            float y;
            float left;
        };

        thread_local Layout scratch;
    }

    Text::Text() { initManagedObject("Text"); }

    Component* Text::onClone()
    {
        auto* copy = new Text();
        copyElementTo(*copy);
        static_cast<TextSettings&>(*copy) = *this;
        copy->text = text;
        copy->codePoints = codePoints;
        return copy;
    }

    TextStyle TextSettings::getStyle(float scale) const
    {
        TextStyle style;
        style.font = font;
        style.fontSize = fontSize;
        style.fontResolution = float(fontResolution);
        style.lineSpacing = lineSpacing;
        style.wordWrap = wordWrap;
        style.horizontal = textHorizontal;
        style.vertical = textVertical;
        style.scale = scale;
        return style;
    }

    // Changes the rasterisation size, not the size on screen. The font's sets of every size are
    // dropped, so other texts with this font rebuild theirs at the next draw. 128 is also
    // Font::maxSize: above it the set would be clamped while k still divided by the larger number,
    // and the text would shrink.
    void TextSettings::setFontSize(int resolution)
    {
        if (resolution < 1 || resolution > 128)
            return;
        Font* used = font ? font : Font::getDefaultFont();
        if (!used)
            return;
        fontResolution = resolution;
        used->clearCache();
    }

    void TextSettings::setDisplaySize(float value)
    {
        if (std::isfinite(value) && value >= 0.0f)
            fontSize = value;
    }

    void TextSettings::setLineSpacing(float value)
    {
        if (std::isfinite(value))
            lineSpacing = value;
    }

    void Text::onRender(ImDrawList* drawList)
    {
        drawText(drawList, getRect(), codePoints, getStyle(getCanvasScale()), color);
    }

    void Text::setText(const std::string& value)
    {
        // Drawing reads codePoints alone, so both forms must be set together.
        text = value;
        codePoints = Utf8::toUtf32(value);
    }

    std::vector<glm::vec2> Text::measureLines(const UIRect& rect, const std::u32string& text, const TextStyle& style)
    {
        Layout layout;
        if (!prepare(layout, rect, text, style))
            return {};
        return layout.lines;
    }

    void Text::drawText(ImDrawList* drawList, const UIRect& rect, const std::u32string& text, const TextStyle& style,
                        glm::vec4 color)
    {
        if (!drawList)
            return;
        Layout& layout = scratch;
        if (!prepare(layout, rect, text, style))
            return;
        Texture* atlas = layout.set->atlas;
        if (!atlas || !atlas->loaded || !gfx::isValid(atlas->handle))
            return;

        // Intersected with the current clip rectangle. No return may come between this and
        // PopClipRect.
        drawList->PushClipRect(ImVec2(rect.left, rect.top), ImVec2(rect.right, rect.bottom), true);
        const ImU32 packed = ImGui::ColorConvertFloat4ToU32(ImVec4(color.r, color.g, color.b, color.a));
        if ((packed & IM_COL32_A_MASK) != 0 && !text.empty())
        {
            const ImTextureID id = ImGui_ImplGfx_TextureId(atlas->handle);
            // PrimRectUV takes no texture, so the atlas must be the current one; it is pushed, and
            // popped again, when it is not already.
            const bool push = drawList->_CmdHeader.TextureId != id;
            if (push)
                drawList->PushTextureID(id);
            const float invSide = 1.0f / float(atlas->width);
            Pen pen(layout, rect, style);
            const float ks = pen.ks;
            for (std::size_t index = 0; index < text.size(); ++index)
            {
                const std::uint8_t flag = layout.flags[index];
                if (flag == BreakInstead)
                {
                    pen.nextLine();
                    continue;
                }
                // Falls through: this character is still drawn, as the first on the new line.
                if (flag == BreakBefore)
                    pen.nextLine();
                const char32_t c = text[index];
                if (c == U' ')
                {
                    pen.x += layout.advance(layout.space);
                    continue;
                }
                const Font::Glyph* g = layout.set->find(int(c));
                if (!g)
                    continue;
                if (g->width > 0.0f && g->height > 0.0f)
                {
                    // topBearing is measured up from the baseline: baseline 100, ks 0.5, bearing
                    // 30 and height 40 give a quad from 85 to 105.
                    const ImVec2 a(pen.left + pen.x, pen.top + pen.y - ks * g->topBearing);
                    const ImVec2 b(a.x + ks * g->width, a.y + ks * g->height);
                    drawList->PrimReserve(6, 4);
                    drawList->PrimRectUV(a, b, ImVec2(g->x0 * invSide, g->y0 * invSide),
                                         ImVec2(g->x1 * invSide, g->y1 * invSide), packed);
                }
                pen.x += ks * g->advance;
            }
            if (push)
                drawList->PopTextureID();
        }
        drawList->PopClipRect();
    }

    // Gives one point per character that has a glyph, at the pen's x and the glyph's top, then an
    // end point: "ab" gives three. Empty text is laid out as "i" and gives two, the first being
    // where that letter would start. Characters without a glyph add no point, so points match code
    // points by index when none is missing.
    std::vector<glm::vec2> Text::caretPositions(const UIRect& rect, const std::u32string& source,
                                                const TextStyle& style)
    {
        static const std::u32string placeholder = U"i";
        const std::u32string& text = source.empty() ? placeholder : source;
        std::vector<glm::vec2> points;
        Layout& layout = scratch;
        if (!prepare(layout, rect, text, style))
            return points;
        points.reserve(text.size() + 1);
        Pen pen(layout, rect, style);
        const float ks = pen.ks;
        glm::vec2 end(pen.left, pen.top + pen.y);
        for (std::size_t index = 0; index < text.size(); ++index)
        {
            const char32_t c = text[index];
            const Font::Glyph* g = layout.glyphOf(c);
            if (!g)
                continue;
            if (layout.flags[index] == BreakBefore)
                pen.nextLine();
            const glm::vec2 point(pen.left + pen.x, pen.top + pen.y - ks * g->topBearing);
            points.push_back(point);
            end = glm::vec2(point.x + ks * g->width, point.y);
            if (c != U'\n')
                pen.x += ks * g->advance;
            if (layout.flags[index] == BreakInstead)
            {
                pen.nextLine();
                // After a newline the end moves to the new line; after a space given up at a wrap
                // it stays on the old one.
                if (c == U'\n')
                    end = glm::vec2(pen.left + pen.x, pen.top + pen.y - ks * g->topBearing);
            }
        }
        points.push_back(end);
        return points;
    }
}
