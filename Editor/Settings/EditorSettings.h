#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/IO.h"
#include "Serialization/Archive.h"
#include "Serialization/SBasic.h"

namespace GX
{
    // The expanded state of one node of an inspector's tree, by its path.
    class PropertyState : public Archive
    {
    public:
        bool expanded = true;
        std::string path;

        // Version, expanded, path.
        void serialize(Serializer* s) override;
        int getVersion() override { return 0; }
    };

    // The node states of one inspector, by the inspector's class name.
    class PropertyEditorData : public Archive
    {
    public:
        std::string editorName = "PropertyEditor";
        std::vector<PropertyState> states;

        // Version, name, the list of states.
        void serialize(Serializer* s) override;
        int getVersion() override { return 0; }
    };

    // A named set of tag ids (1-based positions in the project's tag list).
    class TagFavoriteSet : public Archive
    {
    public:
        std::string name;
        std::vector<int32_t> tags;

        // Version, name, count and ids.
        void serialize(Serializer* s) override;
        int getVersion() override { return 0; }
    };

    // The Editor's per-project preferences, stored as "Settings/Editor.settings"
    // (type "Editor Settings", version 5; later fields are read only when the
    // stored version has them).
    class EditorSettings : public Archive
    {
    public:
        static constexpr const char* typeName = "Editor Settings";
        static constexpr int currentVersion = 5;

        std::string lastScene;
        bool showGrid = true;
        bool showNavMesh = false;
        bool snapToGrid = false;
        float snapPositionStep = 0.25f;
        float snapRotationStep = 5.0f;
        float snapScaleStep = 0.1f;
        bool sceneWindowVisible = true;
        bool consoleWindowVisible = true;
        bool inspectorWindowVisible = true;
        bool hierarchyWindowVisible = true;
        bool assetsWindowVisible = true;
        bool lightingWindowVisible = true;
        bool navigationWindowVisible = true;
        bool uiEditorWindowVisible = true;
        SVector3 cameraPosition = SVector3(0.0f, 2.0f, 0.0f);
        SQuaternion cameraRotation = SQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
        float cameraSpeedPreset1 = 4.0f;
        float cameraSpeedPreset2 = 10.0f;
        float cameraSpeedPreset3 = 15.0f;
        int32_t cameraSpeedPreset = 0;
        float cameraFieldOfView = 75.0f;
        bool showShadows = true;
        float cameraFarClipPlane = 5500.0f;
        int32_t gizmoCenterMode = 0;
        int32_t playerWidth = 1280;
        int32_t playerHeight = 800;
        bool playerFullScreen = false;
        bool showStats = false;
        float iconsSize = 0.35f;
        bool showBounds = false;
        bool saveOnPlay = true;
        bool standalonePlayer = false;
        int32_t gizmoOperation = 1;
        int32_t gizmoSpace = 1;
        bool showGrassBounds = false;
        bool showTreesBounds = false;
        bool showDetailMeshesBounds = false;
        float snapUIPositionStep = 16.0f;
        float snapUIRotationStep = 5.0f;
        bool consoleClearOnPlay = true;
        bool animationEditorWindowVisible = false;
        bool occlusionCulling = false;
        bool bakedGI = true;
        int32_t bakedGIBounces = 1;
        float bakedGIIntensity = 1.0f;
        int32_t bakedGIQuality = 1;
        int32_t defaultLightmapSize = 256;
        std::vector<PropertyEditorData> propertyEditorStates;
        bool consoleShowErrors = true;
        bool consoleShowWarnings = true;
        bool consoleShowInfos = true;
        // Since version 1.
        bool sceneView2Visible = false;
        bool sceneView3Visible = false;
        bool cameraViewportWindowVisible = false;
        // Since version 2.
        bool projectSettingsWindowVisible = false;
        // Since version 3.
        SVector4 selectionOutlineColor = SVector4(1.0f, 0.62f, 0.07f, 1.0f);
        float selectionOutlineThickness = 3.0f;
        // Since version 4. Off: a project reopens on its last scene ("Open project with an empty scene").
        bool openEmptyScene = false;
        // Since version 5.
        bool assetBrowserVisible = false;
        bool tagsWindowVisible = false;
        std::vector<TagFavoriteSet> tagFavoriteSets;

        // Not stored: the file of the last load or successful save.
        std::string filePath;

        // Writes or reads the record; reading gates the fields by the stored version.
        void serialize(Serializer* s) override;
        int getVersion() override { return currentVersion; }

        // Writes the file atomically (the old file stays on failure, which is
        // logged); sets filePath on success. False on failure. Cache skips the
        // syncs (the inspector's frequent writes of its row states).
        bool save(const std::string& path, IO::Durability durability = IO::Durability::Synced);
        // Reads the file into the global instance when it exists; a damaged
        // file is logged and the fields not read keep their values. Sets filePath.
        static void load(const std::string& path);

        // The process-wide instance (set by the main window); null before.
        static EditorSettings* singleton;
    };
}
