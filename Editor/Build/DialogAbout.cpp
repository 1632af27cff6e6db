/*
 * Draws a small About window as immediate-mode UI: open() stores the logo and version text and
 * resets the per-opening state, and update() then draws the window each frame while it is visible.
 * Nothing is redrawn from saved widgets; the fields carry the state from frame to frame. The
 * address's colour and the window's height are therefore picked from what the mouse did in the
 * frame before.
 */
#include "Build/DialogAbout.h"

#include <imgui.h>

#include <gfx/imgui_impl_gfx.h>
#include <platform/System.h>

#include "Assets/Texture.h"

namespace GX
{
    // A null pointer here makes the address inert, because update() tests it before calling.
    bool (*DialogAbout::openAddress)(const std::string& address) = &platform::shellOpen;

    void DialogAbout::open(Texture* logoTexture, const std::string& version)
    {
        revealed = false;
        logo = logoTexture;
        versionText = version;
        visible = true;
        centreNext = true;
    }

    void DialogAbout::update()
    {
        if (!visible)
            return;
        ImGui::SetNextWindowSize(ImVec2(320.0f, revealed ? 270.0f : 245.0f), ImGuiCond_Always);
        // The position is forced for one frame only. The pivot of 0.5, 0.5 puts the window's
        // middle on the viewport's middle, and afterwards the user can drag the window freely.
        if (centreNext)
        {
            const ImGuiViewport* viewport = ImGui::GetMainViewport();
            ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x * 0.5f,
                                           viewport->Pos.y + viewport->Size.y * 0.5f),
                                    ImGuiCond_Always, ImVec2(0.5f, 0.5f));
            centreNext = false;
        }
        ImGui::Begin("About Norva Engine", nullptr,
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
        // The height was already set above from the old value, so on the frame of the click the
        // extra line is drawn in the 245 high window and the 270 height follows on the next frame.
        if (ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
            revealed = true;
        // The V coordinate runs from 1 to 0, which flips the picture vertically. Without a logo an
        // empty item of the same size keeps the texts below in place.
        if (logo)
            ImGui::Image(ImGui_ImplGfx_TextureId(logo->handle), ImVec2(64.0f, 64.0f), ImVec2(0.0f, 1.0f),
                         ImVec2(1.0f, 0.0f));
        else
            ImGui::Dummy(ImVec2(64.0f, 64.0f));
        ImGui::TextUnformatted("Norva Engine, version");
        ImGui::SameLine();
        ImGui::TextColored(ImVec4(0.9f, 0.9f, 0.0f, 1.0f), "%s", versionText.c_str());
        ImGui::Dummy(ImVec2(100.0f, 10.0f));
        ImGui::TextUnformatted(ProductTexts::ownership);
        ImGui::TextColored(ImVec4(linkColor[0], linkColor[1], linkColor[2], linkColor[3]), "%s",
                           ProductTexts::address);
        // The hover test refers to the last item drawn, so it has to stay directly after the
        // address text. Only red and green change, 0.4 at rest and 0.7 under the mouse; blue and
        // alpha keep their 1.0.
        const bool overLink = ImGui::IsItemHovered();
        const float shade = overLink ? 0.7f : 0.4f;
        linkColor[0] = shade;
        linkColor[1] = shade;
        if (overLink && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && openAddress)
            openAddress(ProductTexts::address);
        ImGui::Dummy(ImVec2(100.0f, 10.0f));
        ImGui::TextUnformatted(ProductTexts::years);
        if (revealed)
            ImGui::TextUnformatted(ProductTexts::edition);
        ImGui::Dummy(ImVec2(0.0f, 10.0f));
        if (ImGui::Button("Close"))
            visible = false;
        ImGui::End();
    }
}
