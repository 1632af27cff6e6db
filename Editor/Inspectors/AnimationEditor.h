#pragma once

#include <string>
#include <vector>

#include "Inspectors/ComponentEditor.h"

namespace GX
{
    class PropInt;
    class TreeNode;

    // The inspector of animation components: the clip entries of the first
    // animation, one group per entry. An entry is addressed by its position, so
    // an edit of entry i goes to entry i of every selected animation that has
    // one; the others are left alone and kept out of the step.
    class AnimationEditor : public ComponentEditor
    {
    public:
        AnimationEditor();

        // Stores the animations, then builds "Animation clips" with a group per entry of the first one.
        void init(std::vector<Component*> list) override;

    private:
        void onAddAnimationClip();
        void onDropAnimationClip(TreeNode* row, TreeNode* dropped);
        void onRemoveAnimationClip(int index);
        void onDropAnimationClipClip(Property* row, TreeNode* dropped, int index, PropInt* endFrameRow);
        void onChangeAnimationClipName(Property* row, int index, std::string text);
        void onChangeAnimationClipStartFrame(Property* row, int index, int value);
        void onChangeAnimationClipEndFrame(Property* row, int index, int value);
        void onChangeAnimationClipSpeed(Property* row, int index, float value);
        void onChangeAnimationClipLoop(Property* row, int index, bool value);
        // "Play" (0) starts entry i at once on every animation; "Stop" (1) clears the states and stops.
        void onClickPreview(int index, int button);

        // The group under "Animation clips" for the first animation's entry at `index`.
        void addEntryGroup(Property* clips, int index);
    };

    // A new animation inspector (the object inspector's maker for "Animation").
    ComponentEditor* newAnimationEditor();
}
