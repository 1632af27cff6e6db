#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Inspectors/ComponentEditor.h"

namespace GX
{
    class PropComboBox;
    struct Color;

    // The inspector of cameras: clearing, the culling mask by layer, depth,
    // projection with its field of view or size, clipping, viewport and
    // occlusion culling; every value goes through the camera's clamping setters.
    class CameraEditor : public ComponentEditor
    {
    public:
        CameraEditor();

        // Stores the cameras, then builds the rows from the first camera.
        void init(std::vector<Component*> list) override;

        // The culling mask's items: "Nothing", "Everything", then at most the first 32 layer names (one per bit).
        static std::vector<std::string> cullingMaskItems(const std::vector<std::string>& layerNames);
        // Fills the combo's check marks and shown text from a mask (only the bits of named layers are examined).
        static void showCullingMask(PropComboBox& row, std::uint32_t mask);

    private:
        void onChangeClearFlags(Property* row, int value);
        void onChangeCullingMask(Property* row, int value);
        void onChangeClearColor(Property* row, Color value);
        void onChangeDepth(Property* row, int value);
        void onChangeProjectionType(Property* row, int value);
        void onChangeFov(Property* row, float value);
        void onChangeOrthographicSize(Property* row, float value);
        void onChangeClipPlanes(Property* row, glm::vec2 value);
        void onChangeViewportPos(Property* row, glm::vec2 value);
        void onChangeViewportSize(Property* row, glm::vec2 value);
        void onChangeOcclusionCulling(Property* row, bool value);
    };

    // A new camera inspector (the object inspector's maker for "Camera").
    ComponentEditor* newCameraEditor();
}
