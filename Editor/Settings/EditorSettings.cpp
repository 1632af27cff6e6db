/*
 * Reads and writes the Editor's preferences as one versioned binary record. One serialize routine
 * serves both directions, so the order of its data calls is the file format; the smaller records
 * follow the same pattern. save writes the instance it is called on, while load fills the shared
 * singleton. Both remember the path, save only when the write succeeded.
 */
#include "Settings/EditorSettings.h"

#include <cstdio>
#include <stdexcept>

#include "Core/Debug.h"
#include "Core/IO.h"
#include "Serialization/BinarySerializer.h"

namespace GX
{
    EditorSettings* EditorSettings::singleton = nullptr;

    void PropertyState::serialize(Serializer* s)
    {
        // The base call comes first in each of these routines, because it handles the version that
        // opens the record.
        Archive::serialize(s);
        data(expanded);
        data(path);
    }

    void PropertyEditorData::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(editorName);
        data(states);
    }

    void TagFavoriteSet::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(name);
        data(tags);
    }

    // A new field goes at the end, under a test for a raised currentVersion; inserting or
    // reordering a call would shift the fields after it when an existing file is read.
    void EditorSettings::serialize(Serializer* s)
    {
        Archive::serialize(s);
        data(lastScene);
        data(showGrid);
        data(showNavMesh);
        data(snapToGrid);
        data(snapPositionStep);
        data(snapRotationStep);
        data(snapScaleStep);
        data(sceneWindowVisible);
        data(consoleWindowVisible);
        data(inspectorWindowVisible);
        data(hierarchyWindowVisible);
        data(assetsWindowVisible);
        data(lightingWindowVisible);
        data(navigationWindowVisible);
        data(uiEditorWindowVisible);
        data(cameraPosition);
        data(cameraRotation);
        data(cameraSpeedPreset1);
        data(cameraSpeedPreset2);
        data(cameraSpeedPreset3);
        data(cameraSpeedPreset);
        data(cameraFieldOfView);
        data(showShadows);
        data(cameraFarClipPlane);
        data(gizmoCenterMode);
        data(playerWidth);
        data(playerHeight);
        data(playerFullScreen);
        data(showStats);
        data(iconsSize);
        data(showBounds);
        data(saveOnPlay);
        data(standalonePlayer);
        data(gizmoOperation);
        data(gizmoSpace);
        data(showGrassBounds);
        data(showTreesBounds);
        data(showDetailMeshesBounds);
        data(snapUIPositionStep);
        data(snapUIRotationStep);
        data(consoleClearOnPlay);
        data(animationEditorWindowVisible);
        data(occlusionCulling);
        data(bakedGI);
        data(bakedGIBounces);
        data(bakedGIIntensity);
        data(bakedGIQuality);
        data(defaultLightmapSize);
        data(propertyEditorStates);
        data(consoleShowErrors);
        data(consoleShowWarnings);
        data(consoleShowInfos);
        // Archive::serialize stored the read version in `version` (or set it to 5 for writing).
        const int32_t stored = version;
        // The tests add up: a file of version 3 is read through selectionOutlineThickness, while
        // openEmptyScene and the version 5 fields keep the values they had.
        if (stored >= 1)
        {
            data(sceneView2Visible);
            data(sceneView3Visible);
            data(cameraViewportWindowVisible);
        }
        if (stored >= 2)
            data(projectSettingsWindowVisible);
        if (stored >= 3)
        {
            data(selectionOutlineColor);
            data(selectionOutlineThickness);
        }
        if (stored >= 4)
            data(openEmptyScene);
        if (stored >= 5)
        {
            data(assetBrowserVisible);
            data(tagsWindowVisible);
            data(tagFavoriteSets);
        }
    }

    bool EditorSettings::save(const std::string& path, IO::Durability durability)
    {
        std::string error;
        if (!BinarySerializer::saveFile(path, *this, typeName, &error, durability))
        {
            Debug::logError("Editor settings save error: " + error);
            return false;
        }
        filePath = path;
        return true;
    }

    void EditorSettings::load(const std::string& path)
    {
        EditorSettings* settings = singleton;
        // Without an instance nothing is read and no path is stored, so singleton must be set
        // before this call.
        if (settings == nullptr)
            return;
        // A missing file is not an error: the settings keep their current values and the path is
        // still stored below.
        if (IO::fileExists(path))
        {
            try
            {
                // Fields are read straight into the live instance, so an exception part-way leaves
                // the earlier ones already replaced.
                BinarySerializer::loadFile(path, *settings, typeName);
            }
            catch (const std::exception& e)
            {
                const std::string text = std::string("Editor settings load error: ") + e.what();
                Debug::logError(text);
                std::printf("%s\n", text.c_str());
            }
        }
        settings->filePath = path;
    }
}
