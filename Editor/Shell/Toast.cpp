/*
 * Keeps the toasts in one static list and draws them as small windows stacked up from the bottom
 * edge. `init` puts a placeholder at index 0 that does not age, `showMessage` inserts right behind
 * it, and `update` ages and draws the records, then removes the expired ones. `init` has to come
 * first, since an empty list makes `showMessage` drop its text; after `reset` it is needed again.
 */
#include "Shell/Toast.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>

#include <gfx/imgui_impl_gfx.h>

#include "Assets/Texture.h"
#include "Core/Time.h"
#include "Shell/EditorPacing.h"
#include "Shell/MainWindow.h"

namespace GX
{
    std::vector<Toast::Record> Toast::toasts;
    std::vector<Texture*> Toast::icons;

    const char* const Toast::iconPaths[6] = {"Toolbar/save.png",   "Assets/texture.png",   "Toolbar/compile.png",
                                             "Other/warning.png",  "Other/clipboard.png", "Toolbar/camera.png"};

    namespace
    {
        constexpr const char* placeholder = "##dummy";
    }

    void Toast::init()
    {
        toasts.push_back({placeholder, 1.0f, true, 0});
        // Null results are stored too, so that index + 1 stays the icon's number; `update` leaves
        // a blank for them.
        for (const char* path : iconPaths)
            icons.push_back(MainWindow::loadEditorIcon(path));
    }

    void Toast::showMessage(const std::string& text, int icon)
    {
        if (toasts.empty())
            return;
        toasts.insert(toasts.begin() + 1, Record{text, 20.0f, true, icon});
    }

    void Toast::update(int height)
    {
        int h = height;
        if (h < 0)
        {
            int w = 0;
            SDL_Window* window = SDL_GL_GetCurrentWindow();
            if (window)
                SDL_GetWindowSize(window, &w, &h);
            else
                h = int(ImGui::GetIO().DisplaySize.y);
        }
        std::vector<bool> expired(toasts.size(), false);
        for (std::size_t i = 0; i < toasts.size(); ++i)
        {
            Record& toast = toasts[i];
            if (toast.timer <= 0.0f)
            {
                // Only marked here, since erasing would shift the positions the loop still has to
                // visit.
                expired[i] = true;
                continue;
            }
            if (toast.text != placeholder)
            {
                // The timer runs at twice real time, hence the * 0.5 that turns what is left
                // before the fade back into seconds: a timer of 15 leaves (15 - 5) * 0.5 = 5 s.
                toast.timer -= 2.0f * Time::deltaTime;
                // It stands still until its fade begins, then fades on every frame.
                EditorPacing::drawAgainWithin(std::max(0.0f, toast.timer - 5.0f) * 0.5f);
            }
            // Slot 0, the placeholder, has its top at the bottom edge and so stays out of view;
            // slot 1 starts 42 above it, slot 2 at 84.
            const float y = 42.0f * float(i);
            ImGui::SetNextWindowPos(ImVec2(10.0f, float(h) - y), ImGuiCond_Always, ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(0.0f, 0.0f), ImGuiCond_Always);
            const bool faded = toast.timer < 5.0f;
            if (faded)
                ImGui::PushStyleVar(ImGuiStyleVar_Alpha, toast.timer * 0.2f);
            // No title bar, not resizable; this Dear ImGui has no docking flag.
            ImGui::Begin(("##toastMsg_" + std::to_string(i)).c_str(), &toast.open,
                         ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize);
            // Icon 0 or a negative one wraps to a huge index, which the range test rejects.
            const std::size_t iconIndex = std::size_t(toast.icon - 1);
            if (toast.icon != 0 && iconIndex < icons.size())
            {
                if (Texture* texture = icons[iconIndex])
                    ImGui::Image(ImGui_ImplGfx_TextureId(texture->handle), ImVec2(16.0f, 16.0f), ImVec2(0.0f, 1.0f),
                                 ImVec2(1.0f, 0.0f), ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
                else
                    ImGui::Dummy(ImVec2(16.0f, 16.0f));
                ImGui::SameLine();
            }
            ImGui::TextUnformatted(toast.text.c_str());
            ImGui::End();
            if (faded)
                ImGui::PopStyleVar();
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < toasts.size(); ++i)
            if (!expired[i])
            {
                // A record is not moved onto itself, which could lose its text.
                if (kept != i)
                    toasts[kept] = std::move(toasts[i]);
                ++kept;
            }
        toasts.resize(kept);
    }

    void Toast::reset()
    {
        toasts.clear();
        icons.clear();
    }

    const std::vector<Toast::Record>& Toast::records() { return toasts; }
}
