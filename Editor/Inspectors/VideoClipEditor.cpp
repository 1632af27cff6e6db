/*
 * Shows one video clip in a preview and drives a private player for it. init gives the clip to a
 * new player, loads the icons and registers drawPreview as the preview callback. drawPreview reads
 * the player's state on every run, offers the matching controls, passes clicks back and finally
 * steps the player.
 */
#include "Inspectors/VideoClipEditor.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include <gfx/imgui_impl_gfx.h>

#include "Assets/Texture.h"
#include "Audio/VideoClip.h"
#include "Audio/VideoPlayer.h"
#include "Core/Time.h"
#include "Shell/MainWindow.h"
#include "UI/ImGuiWidgets.h"

namespace GX
{
    namespace
    {
        ImTextureID textureId(const Texture* texture)
        {
            return ImGui_ImplGfx_TextureId(texture ? texture->handle : gfx::TextureHandle{});
        }

        // A 16 x 16 image button, upright (v from 1 at the top), white on a clear background.
        bool iconButton(int id, const Texture* icon)
        {
            return ImGui::ImageButtonWithID(textureId(icon), ImVec2(16, 16), id, ImVec2(0, 1), ImVec2(1, 0));
        }
    }

    VideoClipEditor::VideoClipEditor() { setName("VideoClipEditor"); }

    // Defined here because the header only forward-declares VideoPlayer, and unique_ptr needs the
    // full type to delete it.
    VideoClipEditor::~VideoClipEditor() = default;

    std::string VideoClipEditor::timeLine(float seconds)
    {
        // Negative and NaN input fail the comparison and count as 0. For 125.7 the whole part is
        // 125, which gives "02:05 / 00:00"; the minutes wrap at 100.
        const int whole = seconds > 0.0f ? int(seconds) : 0;
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d / 00:00", (whole / 60) % 100, whole % 60);
        return text;
    }

    void VideoClipEditor::init(VideoClip* value)
    {
        clip = value;
        player = std::make_unique<VideoPlayer>();
        player->setVideoClip(clip);
        if (clip)
            player->open();
        playIcon = MainWindow::loadEditorIcon("Other/play.png");
        pauseIcon = MainWindow::loadEditorIcon("Other/pause.png");
        stopIcon = MainWindow::loadEditorIcon("Other/stop.png");
        setPreviewFunction([this] { drawPreview(); });
    }

    void VideoClipEditor::drawPreview()
    {
        if (!player)
            return;
        ImGui::Dummy(ImVec2(10, 10));
        ImGui::TextUnformatted(clip ? clip->getName().c_str() : "");
        ImGui::Dummy(ImVec2(10, 10));

        // A stopped player offers play, a running one pause, and one that is playing but halted
        // offers play again. The buttons can share id 1 because at most one of them is drawn per
        // call.
        if (!player->isPlaying())
        {
            if (iconButton(1, playIcon))
                player->play();
        }
        else if (player->isRunning())
        {
            if (iconButton(1, pauseIcon))
                player->halt();
        }
        else if (iconButton(1, playIcon))
            player->play();
        ImGui::SameLine();
        if (iconButton(2, stopIcon))
            player->stop();
        ImGui::SameLine();
        bool loop = player->getLoop();
        if (ImGui::Checkbox("Loop", &loop))
            player->setLoop(loop);

        ImGui::Dummy(ImVec2(10, 10));
        // Nothing decodes, so nothing advances the elapsed time.
        ImGui::TextUnformatted(timeLine(0.0f).c_str());
        int position = 0;
        if (ImGui::SliderInt("##video_position", &position, 0, 100, ""))
            player->rewind();

        if (const Texture* picture = player->getOutputTexture(); picture && picture->width > 0 &&
                                                                  picture->height > 0)
        {
            ImGui::Dummy(ImVec2(10, 10));
            const float aspect = float(picture->height) / float(picture->width);
            float width = ImGui::GetContentRegionAvail().x - 1.0f;
            float height = width * aspect;
            const float space = float(int(previewHeight - ImGui::GetCursorPosY()));
            // Too tall for the room left, so the height is cut and the width follows to keep the
            // proportions. A 1920 x 1080 picture has aspect 0.5625: at width 400 it is 225 high,
            // and with 150 of space it becomes 145 high and about 258 wide.
            if (height > space)
            {
                height = space - 5.0f;
                width = height / aspect;
            }
            // The space goes negative once the cursor is past the preview's bottom, and the sizes
            // with it.
            width = std::max(width, 0.0f);
            height = std::max(height, 0.0f);
            ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (ImGui::GetContentRegionAvail().x - width) * 0.5f);
            ImGui::Image(textureId(picture), ImVec2(width, height), ImVec2(0, 1), ImVec2(1, 0));
        }

        // Stepped after the controls, so a click made in this call is already in effect.
        player->onUpdate(Time::deltaTime);
    }
}
