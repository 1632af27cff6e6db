#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Widgets/PropertyEditor.h"

namespace GX
{
    class DialogProgress;
    class ProjectSettings;
    class PropComboBox;
    class Property;
    class TreeNode;

    // Saves the project settings; a file that cannot be written is logged as
    // an error and the values in memory stay. False on failure.
    bool saveProjectSettings(ProjectSettings& settings);
    bool saveProjectSettings();

    // The property grid of the project-wide settings (the global
    // ProjectSettings): display, graphics with shadows and textures, the Steam
    // API, the layers and the layer collision matrix. Every change is stored and
    // saved at once, never recorded for undo; rows that depend on a flag come
    // and go through a rebuild. Main thread only.
    class ProjectSettingsEditor : public PropertyEditor
    {
    public:
        // Pitch and margin of the collision matrix, in pixels.
        static constexpr float matrixPitch = 24.0f;
        static constexpr float matrixMargin = 10.0f;
        // The "Max resolution" items, largest first.
        static const char* const maxResolutionItems[10];

        // The progress dialog made; no rows before init.
        ProjectSettingsEditor();
        ~ProjectSettingsEditor() override;

        // Builds the five groups and their rows from the current settings.
        void init();
        // The quality row follows getQualityLevel, then the grid is drawn.
        void update() override;
        // Queues the rebuild: the tree cleared and init run again after the frame.
        void updateEditor() override;

        // Queue the texture re-import with the chosen item.
        void onChangeTextureCompression(Property* row, int index);
        void onChangeTextureCompressionQuality(Property* row, int index);
        void onChangeTextureMaxResolution(Property* row, int index);
        // "Remove" (item 0) of a layer row's menu: the layer goes after the frame.
        void onLayerPopup(TreeNode* node, int index);

        // A box of the collision matrix as drawn in the last frame.
        struct MatrixBox
        {
            int column = 0;
            int row = 0;
            // The layers of the pair: the column's and the row's.
            int columnLayer = 0;
            int rowLayer = 0;
            float rect[4] = {0, 0, 0, 0};
        };
        std::vector<MatrixBox> drawnBoxes;
        // The matrix's column heights (W) and label width (L) of the last frame.
        float headerHeight = 0.0f;
        float labelWidth = 0.0f;

        // The layer names the matrix shows ("Default" first), copied by init.
        std::vector<std::string> matrixLayers;
        PropComboBox* qualityPresetRow = nullptr;
        std::unique_ptr<DialogProgress> progress;

        // Sets the pair's two entries and, in play mode, the bodies' collision filters; then saves.
        static void setLayerPair(int layerA, int layerB, bool collide);

    private:
        void drawMatrix(Property* row);
        void queueTextureReimport(std::function<void(ProjectSettings&)> store);
        void buildDisplay();
        void buildGraphics();
        void buildLayers();
    };
}
