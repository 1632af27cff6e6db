#pragma once

#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Windows/AnimationEditorWindow.h"

namespace GX
{
    class AnimationClip;
    class AnimationClipNode;

    // The animation editor's undo steps. Each finds its clip again by
    // location and name and its node and key by index, so it stays right
    // while the panel shows another clip; an index that no longer names an
    // entry makes the step do nothing (an insert then goes to the end).
    namespace AnimationEditorSteps
    {
        using Track = AnimationEditorWindow::Track;

        // Before "Add node" appends a node.
        void addNode(AnimationClip* clip);
        // After the node at `index` left the clip: the step owns it while it is outside.
        void removeNode(AnimationClip* clip, int index, AnimationClipNode* node);
        void renameNode(AnimationClip* clip, int index, const std::string& oldName, const std::string& newName);
        // `before` is -1 when no node was selected.
        void selectNode(AnimationClip* clip, int before, int clicked);
        void changeDuration(AnimationClip* clip, int oldLength, int newLength);
        void changeFramesPerSecond(AnimationClip* clip, int oldRate, int newRate);
        // Before a key is appended to the track at `frame`.
        void addKey(AnimationClip* clip, Track track, int nodeIndex, int frame);
        // Before the key at `keyIndex` is removed; `value` is a position or scale (rotation: use the quaternion form).
        void deleteKey(AnimationClip* clip, Track track, int nodeIndex, int keyIndex, int time, const glm::vec3& value);
        void deleteRotationKey(AnimationClip* clip, int nodeIndex, int keyIndex, int time, const glm::quat& value);
        void changeKeyTime(AnimationClip* clip, Track track, int nodeIndex, int keyIndex, int from, int to);
        void changeKeyValue(AnimationClip* clip, Track track, int nodeIndex, int keyIndex, const glm::vec3& oldValue,
                            const glm::vec3& newValue);
        void changeRotationValue(AnimationClip* clip, int nodeIndex, int keyIndex, const glm::quat& oldValue,
                                 const glm::quat& newValue);

        // A new node named "Node <count>" appended to the clip.
        AnimationClipNode* appendNode(AnimationClip* clip);
        // Gives the node a name and its lookup hash.
        void setNodeName(AnimationClipNode* node, const std::string& name);
    }
}
