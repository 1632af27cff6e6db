#pragma once

#include <functional>
#include <string>
#include <vector>

namespace GX
{
    // The asset browser's queue of files dropped on the Editor window; the
    // browser resolves each target folder while it draws and copies the file.
    class AssetsWindow
    {
    public:
        struct DroppedFile
        {
            // The path as the window system reports it (UTF-8).
            std::string path;
            // The drop point in the coordinates of the browser's hit test.
            float x = 0.0f;
            float y = 0.0f;
            // Set once the browser found the folder under the point.
            bool claimed = false;
            std::string targetFolder;
        };

        // Appended in drop order.
        static inline std::vector<DroppedFile> droppedFiles;

        // Selects the file (path relative to the assets folder) in the browser; set by the browser, empty until then.
        static inline std::function<void(const std::string&)> focusOnFile;
    };
}
