/*
 * Passes file dialog requests to an installed handler and fills in a display name when the handler
 * chose a path without one.
 */
#include "platform/FileDialog.h"

#include <mutex>

namespace platform
{
    namespace
    {
        std::mutex dialogMutex;
        FileDialogHandler dialogHandler;
    }

    FileDialogResult showFileDialog(const FileDialogRequest& request)
    {
        // Copied so that the lock is not held while the dialog is open; setFileDialogHandler would
        // otherwise block that long.
        FileDialogHandler handler;
        {
            std::lock_guard<std::mutex> lock(dialogMutex);
            handler = dialogHandler;
        }
        if (!handler)
            return {};
        FileDialogResult result = handler(request);
        if (result.chosen && result.displayName.empty())
            result.displayName = displayNameOf(result.path);
        return result;
    }

    void setFileDialogHandler(FileDialogHandler handler)
    {
        std::lock_guard<std::mutex> lock(dialogMutex);
        dialogHandler = std::move(handler);
    }

    std::string displayNameOf(const std::string& path)
    {
        std::string trimmed = path;
        // "/home/docs/" gives "docs", while "/" keeps its one slash and is returned whole.
        while (trimmed.size() > 1 && trimmed.back() == '/')
            trimmed.pop_back();
        const std::size_t slash = trimmed.find_last_of('/');
        if (slash == std::string::npos || trimmed.size() == 1)
            return trimmed;
        return trimmed.substr(slash + 1);
    }
}
