#pragma once

#include <string>
#include <vector>

#include "UI/UIElement.h"

namespace GX
{
    class Font;

    enum class WordWrap { None = 0, Word = 1, BreakWord = 2 };
    enum class TextHorizontalAlignment { Left = 0, Center = 1, Right = 2 };
    enum class TextVerticalAlignment { Top = 0, Middle = 1, Bottom = 2 };

    // Everything a text layout reads besides the text.
    struct TextStyle
    {
        Font* font = nullptr; // null: the default font
        float fontSize = 14.0f;
        float fontResolution = 32.0f;
        float lineSpacing = 0.0f;
        WordWrap wordWrap = WordWrap::Word;
        TextHorizontalAlignment horizontal = TextHorizontalAlignment::Left;
        TextVerticalAlignment vertical = TextVerticalAlignment::Middle;
        float scale = 1.0f;
    };

    // The font and layout settings of a text and a text input, with guarded setters.
    class TextSettings
    {
    public:
        // The glyph resolution, 1 to 128 (others ignored); needs the own or
        // the default font, whose glyph sets it clears.
        void setFontSize(int resolution);
        int getFontResolution() const { return fontResolution; }
        // The font size: the text's display height in reference units (finite, not negative).
        void setDisplaySize(float value);
        float getDisplaySize() const { return fontSize; }
        void setLineSpacing(float value);
        float getLineSpacing() const { return lineSpacing; }
        void setWordWrap(WordWrap value) { wordWrap = value; }
        WordWrap getWordWrap() const { return wordWrap; }
        void setFont(Font* value) { font = value; }
        Font* getFont() const { return font; }
        void setTextHorizontalAlignment(TextHorizontalAlignment value) { textHorizontal = value; }
        TextHorizontalAlignment getTextHorizontalAlignment() const { return textHorizontal; }
        void setTextVerticalAlignment(TextVerticalAlignment value) { textVertical = value; }
        TextVerticalAlignment getTextVerticalAlignment() const { return textVertical; }
        // The settings as a layout style at the scale.
        TextStyle getStyle(float scale) const;

    protected:
        float fontSize = 14.0f;
        int fontResolution = 32;
        float lineSpacing = 0.0f;
        WordWrap wordWrap = WordWrap::Word;
        Font* font = nullptr;
        TextHorizontalAlignment textHorizontal = TextHorizontalAlignment::Left;
        TextVerticalAlignment textVertical = TextVerticalAlignment::Middle;
    };

    // A string drawn with a font's glyph atlas in the element's rectangle.
    class Text : public UIElement, public TextSettings
    {
    public:
        Text();

        std::string getComponentType() const override { return "Text"; }
        // Copies the element's fields, both forms of the text and the text settings.
        Component* onClone() override;
        // Draws the text in the element's rectangle at the canvas scale.
        void onRender(ImDrawList* drawList) override;

        // Stores UTF-8 text and its code points (bad sequences become U+FFFD).
        void setText(const std::string& value);
        std::string getText() const { return text; }
        const std::u32string& getCodePoints() const { return codePoints; }

        // Lays the text out twice (measure, then draw) and draws each glyph
        // as a quad of the atlas, clipped to the rectangle.
        static void drawText(ImDrawList* drawList, const UIRect& rect, const std::u32string& text,
                             const TextStyle& style, glm::vec4 color);
        // The screen point where each character starts (characters without a
        // glyph have none), plus one after the last; empty text counts as "i".
        static std::vector<glm::vec2> caretPositions(const UIRect& rect, const std::u32string& text,
                                                     const TextStyle& style);
        // The measured lines (width, height) of a text, for tests and callers that align.
        static std::vector<glm::vec2> measureLines(const UIRect& rect, const std::u32string& text,
                                                   const TextStyle& style);

    private:
        std::string text;
        std::u32string codePoints;
    };
}
