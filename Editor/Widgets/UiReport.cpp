/*
 * Collects marked rectangles and named values while a frame is drawn, then turns them and Dear
 * ImGui's window list into a text report on disk. All calls share one state object, and an empty
 * path in it switches the reporting off. Marks and values pile up until endFrame writes them out
 * and empties both, so whatever is set after that call lands in the next report. noteResting
 * reuses the text that endFrame kept.
 */
#include "Widgets/UiReport.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace GX
{
    namespace
    {
        struct State
        {
            std::string file;
            long long frame = 0;
            // Finished lines in the order they were marked; a name marked twice gives two lines.
            std::vector<std::string> items;
            // A key set twice in a frame keeps its last text, and the report lists keys in sorted
            // order.
            std::map<std::string, std::string> values;
            // The last report written.
            std::string written;
        };

        // Writes the text aside, then renames it into place.
        void writeReport(const std::string& file, const std::string& text)
        {
            const std::string aside = file + ".part";
            if (FILE* out = std::fopen(aside.c_str(), "wb"))
            {
                const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
                // Buffered data may fail only at fclose, so the rename waits for both results;
                // after a failure the earlier report stays in place.
                if (std::fclose(out) == 0 && written)
                    std::rename(aside.c_str(), file.c_str());
                else
                    std::remove(aside.c_str());
            }
        }

        State& state()
        {
            static State s;
            return s;
        }

        std::string quoted(const std::string& name)
        {
            // The name a"b comes out as "a\"b". A newline becomes a space, since a raw one would
            // split the entry over two lines.
            std::string text = "\"";
            for (const char c : name)
            {
                if (c == '"' || c == '\\')
                    text += '\\';
                text += c == '\n' ? ' ' : c;
            }
            return text + "\"";
        }

        std::string rectLine(const char* kind, const std::string& name, float x, float y, float w, float h)
        {
            char numbers[96];
            // Coordinates are rounded to whole pixels: 10.6 is written as 11.
            std::snprintf(numbers, sizeof numbers, " %.0f %.0f %.0f %.0f\n", double(x), double(y), double(w),
                          double(h));
            return std::string(kind) + " " + quoted(name) + numbers;
        }
    }

    void UiReport::startFromEnvironment()
    {
        const char* file = std::getenv("NORVA_EDITOR_UI_REPORT");
        setFile(file ? file : "");
    }

    void UiReport::setFile(const std::string& path)
    {
        State& s = state();
        s.file = path;
        s.items.clear();
        s.values.clear();
    }

    bool UiReport::enabled() { return !state().file.empty(); }

    void UiReport::markItem(const std::string& name)
    {
        if (!enabled() || !ImGui::GetCurrentContext())
            return;
        // A menu or combo that opened leaves its popup's empty title rectangle as the last item: nothing to point at.
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        // Corners (10, 20) and (110, 40) are marked as 10 20 100 20; an item without width or
        // height is dropped.
        if (max.x > min.x && max.y > min.y)
            markRect(name, min.x, min.y, max.x - min.x, max.y - min.y);
    }

    void UiReport::markRect(const std::string& name, float x, float y, float width, float height)
    {
        if (enabled())
            state().items.push_back(rectLine("item", name, x, y, width, height));
    }

    void UiReport::setValue(const std::string& key, const std::string& text)
    {
        if (enabled())
            state().values[key] = text;
    }

    void UiReport::endFrame(int originX, int originY)
    {
        State& s = state();
        if (s.file.empty())
            return;
        std::string text = "frame " + std::to_string(++s.frame) + "\n";
        text += "origin " + std::to_string(originX) + " " + std::to_string(originY) + "\n";
        if (ImGuiContext* context = ImGui::GetCurrentContext())
        {
            for (const ImGuiWindow* window : context->Windows)
                if (window->Active && !window->Hidden && !(window->Flags & ImGuiWindowFlags_ChildWindow))
                    text += rectLine("window", window->Name, window->Pos.x, window->Pos.y, window->Size.x,
                                     window->Size.y);
            // Child windows get no line above, so a hovered or focused child is reported by its
            // root window's name. These two replace values set earlier under the same keys.
            if (context->HoveredWindow)
                s.values["hovered"] = context->HoveredWindow->RootWindow->Name;
            if (context->NavWindow)
                s.values["focused"] = context->NavWindow->RootWindow->Name;
        }
        for (const std::string& item : s.items)
            text += item;
        for (const auto& [key, value] : s.values)
            text += "value " + key + " " + value + "\n";
        s.items.clear();
        s.values.clear();
        writeReport(s.file, text);
        s.written = std::move(text);
    }

    void UiReport::noteResting()
    {
        State& s = state();
        // The extra line goes into a copy, so repeated calls don't stack it. Before the first
        // endFrame there is no text to repeat.
        if (!s.file.empty() && !s.written.empty())
            writeReport(s.file, s.written + "value resting 1\n");
    }
}
