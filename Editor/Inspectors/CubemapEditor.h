#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Widgets/PropertyEditor.h"

namespace GX
{
    class Cubemap;
    class Property;
    class RenderTexture;
    class TreeNode;

    // The inspector of a cubemap asset: a texture row per face, each change one step that rebuilds the cube
    // texture and rewrites the ".cubemap" file (undo finds the cubemap again by its folder and path), and a
    // preview of the cube as a sky around the viewer, turned by a left-button drag.
    class CubemapEditor : public PropertyEditor
    {
    public:
        // The face rows' labels in face order (-X, +X, -Y, +Y, -Z, +Z).
        static const char* const faceLabels[6];
        // The preview's renderer view.
        static constexpr std::uint16_t previewView = 307;
        // The preview size of the last frame, shared by every cubemap inspector (0 until drawn).
        static float lastPreviewWidth;
        static float lastPreviewHeight;

        CubemapEditor();
        // Deletes the preview target.
        ~CubemapEditor() override;

        // Remakes the preview target at its size, then queues the deferred rebuild of the rows (the preview's
        // turn goes back to the start).
        void updateEditor() override;
        // Stores the cubemap, adds the face rows, resets the turn and (re)makes the preview target.
        virtual void init(Cubemap* edited);

        // The preview's frame: sizing, the drag, the sky cube and the image.
        void onUpdatePreview();

        Cubemap* cubemap = nullptr;
        RenderTexture* previewTarget = nullptr;
        bool dragging = false;
        glm::vec2 lastMousePosition = glm::vec2(0.0f);
        glm::vec3 cameraPosition = glm::vec3(0.0f);
        glm::quat yawStep = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        glm::quat secondStep = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        glm::mat4 model = glm::mat4(1.0f);

    private:
        void onDropTexture(TreeNode* row, TreeNode* dropped, int face);
        void onClearTexture(Property* row, int face);
    };
}
