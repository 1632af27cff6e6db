#pragma once

#include <functional>
#include <string>
#include <vector>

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
        // Every logged line is also written to standard error (a console for the log).
        static bool mirrorToStandardError;
        static std::function<void(std::string)> errorListener;
        static std::function<void(std::string)> warningListener;
        static std::function<void(std::string)> infoListener;

        static void log(std::string message, int type = Info, bool toFile = true);
        static void logWarning(std::string message);
        static void logError(std::string message, bool toFile = true);

        // The start of a data-file error line, "[" + path + "] Error loading " +
        // kind + ": ", which the reason follows.
        static std::string loadingError(const std::string& path, const std::string& kind);
        // The same for saving: "[" + path + "] Error saving " + kind + ": ".
        static std::string savingError(const std::string& path, const std::string& kind);
        // The same for model import: "[" + path + "] Import error: ".
        static std::string importError(const std::string& path);

        // The lines one thread logged while it held this capture, in order.
        struct Capture
        {
            struct Line
            {
                std::string message;
                int type = Info;
                bool toFile = true;
            };
            std::vector<Line> lines;
        };
        // From now on the lines this thread logs go to `capture` instead of the
        // log; null logs them again.
        static void captureThread(Capture* capture);
        // Logs the captured lines in their order, each as it was logged.
        static void replay(const Capture& capture);

        // Runs one step of a frame. A file-system or stream error it throws
        // (std::system_error) is logged as "<step> stopped: <reason>" instead of
        // leaving the frame; false when that happened.
        static bool runFrameStep(const char* step, const std::function<void()>& work);

        // Sets the log file and empties it.
        static void startLogFile(const std::string& path);
        static void clearListeners();
    };
}
