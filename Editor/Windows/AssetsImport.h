#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Windows/AssetsWindow.h"

namespace GX
{
    struct ModelMeshEntry;

    // True when `path` lies inside the folder `base` or is it: the weakly canonical forms compared component by
    // component, exactly (names differing in case are other files; links resolved).
    bool isPathInside(const std::filesystem::path& path, const std::filesystem::path& base);

    // Runs an import of the file at `path`: true when it returned; what it threw is logged as the file's import
    // error (its message, "Unknown exception" without one) and gives false.
    bool runImport(const std::string& path, const std::function<void()>& import);

    // Imports the model (path relative to `assetsFolder`) again: every registered mesh imported from it is
    // unloaded and the model imported anew under its meta file, its meshes' cache files (only files inside
    // `libraryFolder`; any other is logged and kept) replaced only by an import that finishes. With `entries`,
    // they receive the imported meshes with their materials and places (the import's own walk, as
    // getModelMeshes gives them). An import that fails (an exception included) is logged as an import error,
    // leaves the caches as they were and the meshes read from them again, and gives false (`entries` empty).
    bool reimportModel(const std::string& assetsFolder, const std::string& libraryFolder, const std::string& model,
                       std::vector<ModelMeshEntry>* entries = nullptr);

    // Copies each claimed dropped file into its target folder below `assetsFolder` (never overwriting, never
    // a folder or a file already in the project) and logs every outcome; true when anything was copied.
    bool importDroppedFiles(const std::vector<AssetsWindow::DroppedFile>& files, const std::string& assetsFolder);
}
