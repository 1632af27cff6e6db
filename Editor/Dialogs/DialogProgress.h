#pragma once

#include <string>
#include <vector>

namespace GX
{
    // A progress window: a title, text lines and 0-100 bars, drawn centred
    // over the interface while it is shown.
    class DialogProgress
    {
    public:
        // One text line and one bar per row.
        explicit DialogProgress(int rows = 1);

        void show();
        void close();
        bool isVisible() const { return visible; }
        void setTitle(const std::string& text) { title = text; }
        // Row out of range: nothing.
        void setText(int row, const std::string& text);
        // Clamped to 0..100.
        void setProgress(int row, float percent);
        const std::string& getTitle() const { return title; }
        const std::string& getText(int row) const;
        float getProgress(int row) const;

        // Draws the window when shown (inside a Dear ImGui frame).
        void update();

    private:
        bool visible = false;
        std::string title;
        std::vector<std::string> texts;
        std::vector<float> progress;
    };
}
