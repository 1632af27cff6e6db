#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform
{
    class SplashWindow;
}

namespace GX
{
    // The window shown while the Editor starts: its name, version, a
    // "Loading" line with the seconds since `show` and the last lines of
    // "editor.log", drawn on a thread of its own.
    class StartupScreen
    {
    public:
        // How much of the log's end is read for its last lines.
        static constexpr std::size_t tailWindow = 16384;
        static constexpr int width = 760;
        static constexpr int height = 550;
        static constexpr int maxLines = 5;

        // A file's size and modification time; `valid` false when it could not be read.
        struct FileStamp
        {
            bool valid = false;
            std::uint64_t size = 0;
            std::int64_t modifiedNs = 0;
            bool operator==(const FileStamp&) const = default;
        };

        StartupScreen() = default;
        ~StartupScreen();
        StartupScreen(const StartupScreen&) = delete;
        StartupScreen& operator=(const StartupScreen&) = delete;

        // Shows the screen with the status line and returns once its thread
        // reported whether the window exists (`windowCreated`).
        void show(const std::string& status);
        // Closes the window and waits for its thread; at once when already closed.
        void close();

        // The lines the log area shows next: from the log's last `tail` bytes
        // (of a file of `fileSize` bytes), unless the file still equals the
        // snapshot taken at `show` and never changed. Updates `logChanged`;
        // `lines` stays as it is when nothing shows.
        static void readLogTail(std::string_view tail, std::uint64_t fileSize, const FileStamp& now,
                                const FileStamp& snapshot, bool& logChanged, std::vector<std::string>& lines);
        // The last `maxLines` complete lines of the bytes without carriage returns,
        // separator lines or empty lines; a partial first line is dropped when the
        // bytes start inside the file.
        static std::vector<std::string> tailLines(std::string_view bytes, bool startsInside);
        // "Loading" with 1 to 3 dots by the tick, three blanks, whole seconds and " s".
        static std::string loadingText(std::uint64_t tickMs, std::uint64_t startTickMs);
        // The file's stamp (invalid when it does not exist).
        static FileStamp stampOf(const std::string& path);

        bool maximiseWhenShown = false;
        bool windowCreated = false;
        std::string logPath;
        // What the log area shows; the screen thread's alone while it runs.
        std::vector<std::string> lines;
        std::uint64_t startTick = 0;
        FileStamp snapshot;
        bool logChanged = false;
        // The window's position once created (for tests and the window manager).
        int windowX = 0;
        int windowY = 0;

    private:
        // The screen thread: creates the window, reports, repaints every 100 ms until closed.
        void run(void* promise);
        // Reads the log file's end and updates the lines.
        void refreshLines();
        void paint(platform::SplashWindow& window, int titleFont, int textFont);

        std::thread thread;
        std::atomic<bool> closing{false};
        // Written by `close` to wake the screen thread at once.
        int wakeFd = -1;
        std::string versionText;
        std::vector<std::uint8_t> icon;
    };
}
