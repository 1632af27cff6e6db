#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct SDL_Window;

namespace platform
{
    enum class FileDialogKind { Open, Save, Folder };

    struct FileDialogRequest
    {
        FileDialogKind kind = FileDialogKind::Open;
        std::string title;
        // (description, pattern such as "*.scene") pairs; empty: every file.
        std::vector<std::pair<std::string, std::string>> fileTypes;
        std::string startFolder;
        // The name the save dialog starts with.
        std::string fileName;
        SDL_Window* owner = nullptr;
    };

    struct FileDialogResult
    {
        bool chosen = false;     // false: cancelled or failed
        std::string path;        // full path of the choice
        std::string displayName; // its last component
        int fileTypeIndex = 0;   // the file type chosen, 0-based in the request's list
    };

    using FileDialogHandler = std::function<FileDialogResult(const FileDialogRequest& request)>;

    // Asks for a file or folder and returns once the user chose or cancelled.
    // The handler (a test's, else the one the program installed with its
    // interface) answers; without one the dialog is cancelled.
    FileDialogResult showFileDialog(const FileDialogRequest& request);

    // Replaces the handler; an empty handler cancels every dialog.
    void setFileDialogHandler(FileDialogHandler handler);

    // The last component of a path, ignoring a trailing "/".
    std::string displayNameOf(const std::string& path);
}
