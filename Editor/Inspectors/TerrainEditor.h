#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Inspectors/ComponentEditor.h"

namespace GX
{
    class Terrain;
    class Texture;
    struct UndoData;

    // The inspector of terrains: one row holding the terrain tool window (a bar of
    // nine tools, the brush settings, the layer lists and the settings page), the
    // brush drawn over the first terrain in every camera and the brush strokes that
    // sculpt and paint it from the scene view. The window shows the first terrain;
    // every change goes to all of them with one undo step.
    class TerrainEditor : public ComponentEditor
    {
    public:
        enum class EditMode
        {
            None = 0,
            Raise = 1,
            Lower = 2,
            Smooth = 3,
            Flatten = 4,
            PaintTextures = 5,
            PaintTrees = 6,
            PaintDetailMeshes = 7,
            PaintGrass = 8,
            Settings = 9,
        };

        // The active tool of every terrain inspector (an EditMode); outlives them. Undo and redo of terrain
        // steps set it to the step's tool; the scene view and the hierarchy leave selection alone for 1..8.
        static int editMode;
        // Whether the tool is a sculpting or painting tool (Raise .. PaintGrass).
        static bool brushTool(int mode);
        // Whether the tool changes heights (Raise .. Flatten).
        static bool heightTool(int mode);

        TerrainEditor();
        // Sets editMode to None and removes the brush callback.
        ~TerrainEditor() override;

        // Stores the terrains, registers the brush callback, loads the icons and adds the "Terrain editor" row.
        void init(std::vector<Component*> list) override;

        // ---- Brush (TerrainEditorStrokes.cpp)
        // The per-frame stroke: starts, continues and ends a press over the scene view with a brush tool.
        void onEditTerrain();
        // Picks the terrain point under the mouse and applies the brush while the button is held.
        void updateBrush();
        // One application of the active tool around brushHitPoint on the first terrain.
        void applyBrush();
        // The brush's points (local frame of the first terrain) for the disc (fan) or the outline.
        std::vector<glm::vec3> brushPoints(bool fan, float radius) const;

        // The first edited terrain, or null.
        Terrain* firstTerrain() const;

        Texture* iconRaise = nullptr;
        Texture* iconLower = nullptr;
        Texture* iconSmooth = nullptr;
        Texture* iconFlatten = nullptr;
        Texture* iconPaintTextures = nullptr;
        Texture* iconPaintTrees = nullptr;
        Texture* iconPaintDetailMeshes = nullptr;
        Texture* iconPaintGrass = nullptr;
        Texture* iconSettings = nullptr;
        Texture* iconTerrainFile = nullptr;
        Texture* iconMaterial = nullptr;

        bool removeVegetation = false;
        float brushSize = 5.0f;
        float brushStrength = 1.0f;
        float flattenHeight = 0.0f;

        int editedTexture = -1;
        int editedGrass = -1;
        int editedTree = -1;
        int editedDetailMesh = -1;
        int selectedTexture = 0;
        int selectedGrass = 0;
        int selectedTree = 0;
        int selectedDetailMesh = 0;

        glm::vec2 lastMousePosition = glm::vec2(0.0f);
        bool isPainting = false;
        bool isMouseDown = false;
        bool savedDrawGrass = false;
        bool savedDrawTrees = false;
        bool savedDrawDetailMeshes = false;
        glm::vec3 brushCenter = glm::vec3(0.0f);
        glm::vec3 brushHitPoint = glm::vec3(0.0f);

        std::vector<int> sizeChoices = {64, 128, 256, 512};
        std::vector<int> worldSizeChoices = {64, 128, 256, 512, 1024, 2048, 4096};

        std::string renderCallbackId;

        bool massPlaceOpen = false;
        bool keepExistingTrees = false;
        int numberOfTrees = 10000;

        bool treesChanged = false;
        bool detailMeshesChanged = false;
        bool grassChanged = false;
        UndoData* heightUndo = nullptr;
        UndoData* textureUndo = nullptr;
        UndoData* treeUndo = nullptr;
        UndoData* grassUndo = nullptr;
        UndoData* detailMeshUndo = nullptr;

        // ---- Settings (TerrainEditorSettings.cpp): each applies to every terrain with one undo step.
        void setTerrainFilePath(std::string path);
        void setTerrainMaterial(std::string path);
        void setTerrainSize(int size);
        void setTerrainWorldSize(int worldSize);
        void setTerrainTreeImpostorStartDistance(int value);
        void setTerrainTreeDrawDistance(int value);
        void setTerrainDetailMeshesDrawDistance(int value);
        void setTerrainGrassDrawDistance(int value);
        void setTerrainCastShadows(bool value);
        void setTerrainTreesCastShadows(bool value);
        void setTerrainDetailMeshesCastShadows(bool value);
        void setTerrainGrassCastShadows(bool value);
        void setTerrainDrawTrees(bool value);
        void setTerrainDrawDetailMeshes(bool value);
        void setTerrainDrawGrass(bool value);

        // ---- Layers (TerrainEditorLayers.cpp): each one undo step over every terrain.
        void addTerrainTexture();
        void addTerrainGrass();
        void addTerrainTree();
        void addTerrainMesh();
        void removeTerrainTexture(int index);
        void removeTerrainGrass(int index);
        void removeTerrainTree(int index);
        void removeTerrainMesh(int index);
        void setTerrainTexturePath(int index, bool normal, const std::string& path);
        // The open layer's editor section (first terrain only).
        void textureEditorWindow();
        void grassEditorWindow();
        void treeEditorWindow();
        void meshEditorWindow();
        // The "Mass place trees" window; "Place" scatters numberOfTrees attempts over the first terrain.
        void massPlaceTreesWindow();
        // The placement of the window's "Place" button.
        void massPlaceTrees();

        // The inspector that recorded a draw-flag step while it exists (cleared by its destructor).
        struct Handle
        {
            TerrainEditor* editor = nullptr;
        };
        std::shared_ptr<Handle> handleOf() const { return handle; }

    private:
        // The tool window, drawn each frame by the "Terrain editor" row.
        void updateTools();
        void drawToolBar();
        void drawBrushRows();
        void drawLayerPanel(int mode);
        void drawSettingsPage();
        // The brush render callback's drawing of one primitive.
        void drawBrush(std::uint64_t state, int view, const glm::vec4& color, float radius);
        void renderBrush(int view);

        // Stroke records (TerrainEditorStrokes.cpp).
        void beginStroke(int mode);
        void endStroke(int mode);

        // Removals requested by a Remove button this frame (-1: none).
        int removeTexture = -1;
        int removeGrass = -1;
        int removeTree = -1;
        int removeMesh = -1;

        std::shared_ptr<Handle> handle;
    };

    // A new terrain inspector (the object inspector's maker for "Terrain").
    ComponentEditor* newTerrainEditor();
}
