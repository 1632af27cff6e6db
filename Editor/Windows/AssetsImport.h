#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Windows/AssetsWindow.h"

namespace GX
{
    // True when `path` lies inside the folder `base` or is it: the weakly canonical forms compared component by
    // component, exactly (names differing in case are other files; links resolved).
    bool isPathInside(const std::filesystem::path& path, const std::filesystem::path& base);

    // Copies each claimed dropped file into its target folder below `assetsFolder` (never overwriting, never
    // a folder or a file already in the project) and logs every outcome; true when anything was copied.
    bool importDroppedFiles(const std::vector<AssetsWindow::DroppedFile>& files, const std::string& assetsFolder);
}
