#pragma once

#include <memory>
#include <string>

#include "Widgets/PropertyEditor.h"

namespace GX
{
    class Texture;
    class VideoClip;
    class VideoPlayer;

    // The inspector of a video clip asset: no rows, a preview with the clip's name, play, stop and loop
    // controls, the time line, a position slider and the picture, played by a player of its own.
    class VideoClipEditor : public PropertyEditor
    {
    public:
        VideoClipEditor();
        // Deletes the preview player (which stops it).
        ~VideoClipEditor() override;

        // Keeps the clip, gives it to a new preview player (opened when not null), loads the button icons
        // and installs the preview.
        void init(VideoClip* value);
        // The preview area, drawn by PropertyEditor::update each frame.
        void drawPreview();

        // "mm:ss / 00:00" for the elapsed seconds (the duration is not known without decoding).
        static std::string timeLine(float seconds);

        VideoClip* clip = nullptr;
        std::unique_ptr<VideoPlayer> player;
        Texture* playIcon = nullptr;
        Texture* pauseIcon = nullptr;
        Texture* stopIcon = nullptr;
    };
}
