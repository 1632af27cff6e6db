#pragma once

#include <functional>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace GX
{
    class AnimationClip;
    class AnimationClipNode;
    class Texture;

    // The "Animation Editor" panel: one animation clip's nodes, length and
    // rate, and each node's position, rotation and scale keys on a timeline.
    // Edits change the loaded clip at once, each as one undo step that finds
    // the clip again by location and name; only "Save" writes the file. The
    // main window draws the panel's frame and calls update inside it.
    class AnimationEditorWindow
    {
    public:
        // The three key tracks of a node, in drawing order.
        enum Track
        {
            PositionTrack = 0,
            RotationTrack = 1,
            ScaleTrack = 2,
            TrackCount = 3,
        };

        AnimationEditorWindow();
        ~AnimationEditorWindow();
        AnimationEditorWindow(const AnimationEditorWindow&) = delete;
        AnimationEditorWindow& operator=(const AnimationEditorWindow&) = delete;

        // The panel the undo steps update (the last one made), null once it is gone.
        static AnimationEditorWindow* instance;

        // A transform copied in the object inspector; a value counts as copied unless every component is the
        // largest float (3.4028235e38).
        struct CopiedTransform
        {
            glm::vec3 position = glm::vec3(3.4028235e38f);
            glm::quat rotation = glm::quat(3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
            glm::vec3 scale = glm::vec3(3.4028235e38f);
        };
        // Where "Paste value" reads the copied transform (the object inspector's clipboard); empty: nothing copied.
        static std::function<CopiedTransform()> copiedTransform;

        // Draws the panel's contents (nothing without a clip); call inside its window.
        void update();
        // Shows the clip (the asset browser's double click); nothing for a null or unloaded clip.
        void openClip(AnimationClip* openedClip);
        // Lets go of the clip and every selection (before its file reloads).
        void dropClip();
        // Loads the toolbar and track icons beside the program.
        void loadIcons();

        // The selected key of a track (its index, -1 for none) checked against the track; -1 when stale.
        int selectedKeyIndex(Track track) const;
        // Clears the selected and dragged keys of every track.
        void clearKeys();

        bool focused = false;
        AnimationClip* clip = nullptr;
        AnimationClipNode* selectedNode = nullptr;
        std::string title;
        float nodeListWidth = 0.0f;
        float keyEditorWidth = 0.0f;
        float lastPanelWidth = 0.0f;
        // 0-based; shown one-based.
        int currentFrame = 0;
        // Horizontal scroll of the timeline, in pixels.
        float scroll = 0.0f;
        int dragStartFrame = -1;
        bool rulerDrag = false;
        bool trackDrag[TrackCount] = {false, false, false};
        int renameIndex = -1;
        int deleteIndex = -1;
        // Keys by index into their track (-1 for none): indexes stay valid when a track grows.
        int draggedKey[TrackCount] = {-1, -1, -1};
        int selectedKey[TrackCount] = {-1, -1, -1};
        // The selected key's value being edited: position, rotation as Euler angles in degrees, scale.
        glm::vec3 editBuffer[TrackCount] = {glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(1.0f)};
        std::string renameText;
        Texture* addIcon = nullptr;
        Texture* pasteIcon = nullptr;
        Texture* saveIcon = nullptr;
        // The length and rate boxes' values while they are typed into.
        int framesEdit = 0;
        int rateEdit = 0;

        // Pixels per frame of the timeline.
        static constexpr float frameWidth = 8.0f;

    private:
        void drawToolbar();
        void drawNodeList();
        void drawKeyEditor();
        void deleteSelectedKeys();
        void drawRuler(int frames, float canvasWidth);
        void drawTrack(Track track, int frames, float canvasWidth);
        void drawValueRow(float columnLeft);
        void drawScrollbar(float canvasWidth);
        void addKey(Track track);
        void pasteValue();
        void loadEditBuffer(Track track);

        void addNode();
        void saveClip();

        // Value-change steps of the selected key.
        void addPositionUndo(const glm::vec3& value);
        void addRotationUndo(const glm::quat& value);
        void addScaleUndo(const glm::vec3& value);
    };
}
