/*
 * Holds one text and one percentage per row and draws them as a fixed, centred Dear ImGui window.
 * Callers change rows through the setters at any time, and update(), called once per frame, draws
 * whatever is held between show() and close(). show() also empties all rows, so texts and
 * percentages have to be set after it, while the title is kept.
 */
#include "Dialogs/DialogProgress.h"

#include <imgui.h>

#include <algorithm>

namespace GX
{
    // Zero or negative counts give one row. Both vectors get the same length, which update()
    // relies on when it indexes them together.
    DialogProgress::DialogProgress(int rows)
        : texts(std::size_t(std::max(1, rows))), progress(std::size_t(std::max(1, rows)), 0.0f)
    {
    }

    void DialogProgress::show()
    {
        visible = true;
        std::fill(progress.begin(), progress.end(), 0.0f);
        std::fill(texts.begin(), texts.end(), std::string());
    }

    void DialogProgress::close()
    {
        visible = false;
    }

    void DialogProgress::setText(int row, const std::string& text)
    {
        if (row >= 0 && row < int(texts.size()))
            texts[std::size_t(row)] = text;
    }

    void DialogProgress::setProgress(int row, float percent)
    {
        if (row >= 0 && row < int(progress.size()))
            progress[std::size_t(row)] = std::clamp(percent, 0.0f, 100.0f);
    }

    const std::string& DialogProgress::getText(int row) const
    {
        // Static, so the reference returned for a row out of range stays valid.
        static const std::string none;
        return row >= 0 && row < int(texts.size()) ? texts[std::size_t(row)] : none;
    }

    float DialogProgress::getProgress(int row) const
    {
        return row >= 0 && row < int(progress.size()) ? progress[std::size_t(row)] : 0.0f;
    }

    void DialogProgress::update()
    {
        if (!visible)
            return;
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        // Grows with the rows: two rows give 40 + 2 * 46 = 132 pixels.
        const ImVec2 size(420.0f, 40.0f + 46.0f * float(texts.size()));
        ImGui::SetNextWindowPos(ImVec2((display.x - size.x) * 0.5f, (display.y - size.y) * 0.5f));
        ImGui::SetNextWindowSize(size);
        ImGui::SetNextWindowFocus();
        // The title is data: "###" keeps one window identity whatever it reads.
        const std::string name = title + "###DialogProgress";
        ImGui::Begin(name.c_str(), nullptr,
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_NoSavedSettings);
        for (std::size_t i = 0; i < texts.size(); ++i)
        {
            ImGui::TextUnformatted(texts[i].c_str());
            // ImGui takes a fraction, so 50 percent is passed as 0.5; the width of -1 reaches to
            // the right edge.
            ImGui::ProgressBar(progress[i] / 100.0f, ImVec2(-1.0f, 0.0f));
        }
        // ImGui needs End() after each Begin(), whatever Begin() returned.
        ImGui::End();
    }
}
