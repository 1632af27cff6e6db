#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Windows/AssetsWindow.h"

namespace GX
{
    struct ModelMeshEntry;

    // True when `path` lies inside the folder `base` or is it: the weakly canonical forms compared component by
    // component, exactly (names differing in case are other files; links resolved).
    bool isPathInside(const std::filesystem::path& path, const std::filesystem::path& base);

    // Imports the model (path relative to `assetsFolder`) again: every registered mesh imported from it loses its
    // cache file (only a file inside `libraryFolder`; any other is logged and kept) and is unloaded, then the
    // model is imported anew under its meta file. With `entries`, they receive the imported meshes with their
    // materials and places (the import's own walk, as getModelMeshes gives them).
    void reimportModel(const std::string& assetsFolder, const std::string& libraryFolder, const std::string& model,
                       std::vector<ModelMeshEntry>* entries = nullptr);

    // Copies each claimed dropped file into its target folder below `assetsFolder` (never overwriting, never
    // a folder or a file already in the project) and logs every outcome; true when anything was copied.
    bool importDroppedFiles(const std::vector<AssetsWindow::DroppedFile>& files, const std::string& assetsFolder);
}
