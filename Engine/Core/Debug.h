#pragma once

#include <functional>
#include <string>

namespace GX
{
    // The engine's one log. Types are console colour codes: 12 error, 14 warning,
    // 15 information, 10 success (file only).
    class Debug
    {
    public:
        static constexpr int Error = 12;
        static constexpr int Warning = 14;
        static constexpr int Info = 15;
        static constexpr int Success = 10;

        static std::string logFilePath;
        static std::function<void(std::string)> errorListener;
        static std::function<void(std::string)> warningListener;
        static std::function<void(std::string)> infoListener;

        static void log(std::string message, int type = Info, bool toFile = true);
        static void logWarning(std::string message);
        static void logError(std::string message, bool toFile = true);

        // Sets the log file and empties it.
        static void startLogFile(const std::string& path);
        static void clearListeners();
    };
}
