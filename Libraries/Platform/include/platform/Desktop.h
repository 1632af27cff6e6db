#pragma once

#include <functional>
#include <string>

namespace platform
{
    // Moves the file or folder to the user's trash (the freedesktop trash,
    // through GIO), silently. False, with the reason in `error` when given,
    // when the trash refuses it; the item then stays where it was.
    bool moveToTrash(const std::string& path, std::string* error = nullptr);

    // Asks the desktop's file manager (D-Bus "org.freedesktop.FileManager1",
    // "ShowItems") to open a window on the item's folder with the item
    // selected; false when no file manager answered.
    bool showItemInFileManager(const std::string& path);

    // Stand-ins of the two calls (tests record them); an empty entry keeps
    // the desktop's own call, and an empty record restores both.
    struct DesktopCalls
    {
        std::function<bool(const std::string& path, std::string* error)> moveToTrash;
        std::function<bool(const std::string& path)> showItemInFileManager;
    };
    void setDesktopCalls(DesktopCalls calls);
}
