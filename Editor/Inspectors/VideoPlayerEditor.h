#pragma once

#include <vector>

#include "Inspectors/ComponentEditor.h"

namespace GX
{
    class TreeNode;

    // The inspector of video players: the clip (a video file dropped from the asset browser) and the
    // play-on-start and loop flags.
    class VideoPlayerEditor : public ComponentEditor
    {
    public:
        VideoPlayerEditor();

        // Stores the players, then builds the rows from the first one.
        void init(std::vector<Component*> list) override;

        // The "Video clip" row's text for a clip: its file name (UTF-8) when loaded, else "None".
        static std::string clipText(const Asset* clip);

        void onDropVideoClip(TreeNode* row, TreeNode* dropped);
        void onClickVideoClip(Property* row);

    private:
        void onChangePlayOnStart(Property* row, bool value);
        void onChangeLoop(Property* row, bool value);
    };

    // A new video player inspector (the object inspector's maker for "VideoPlayer").
    ComponentEditor* newVideoPlayerEditor();
}
