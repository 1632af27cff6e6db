#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace GX
{
    class EditorSettings;
    class Texture;

    // The "Console" panel: the engine log, the script compiler's output and the
    // standalone Player's lines as coloured, filterable entries. `log` may be
    // called from any thread; drawing and clearing run on the UI thread.
    class ConsoleWindow
    {
    public:
        // Line types (an int at every interface; other values behave like Output).
        struct LogType
        {
            static constexpr int Info = 0;
            static constexpr int Warning = 1;
            static constexpr int Error = 2;
            static constexpr int Output = 3;
        };

        struct LogEntry
        {
            // The message up to its first line break, cut to 511 bytes + "..." past 512.
            std::string text;
            std::string message;
            float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            int type = LogType::Output;
        };

        static constexpr std::size_t maxEntries = 999;
        static constexpr std::size_t maxTextBytes = 512;

        ConsoleWindow();
        // Takes back the hooks that init installed.
        ~ConsoleWindow();
        ConsoleWindow(const ConsoleWindow&) = delete;
        ConsoleWindow& operator=(const ConsoleWindow&) = delete;

        // Installs the compiler and log hooks, copies the options from the settings and loads the icons.
        void init();
        // Draws the panel (UI thread, once per frame).
        void update();
        // Appends one entry (any thread); empty messages are dropped; opens the panel.
        void log(std::string message, int type);
        // Removes every entry and the selection.
        void clear();
        // The open flag under the lock (`log` sets it from any thread).
        bool isVisible() const;
        void setVisible(bool open);

        // The type a type-3 line gets from the compiler patterns (1 warning, 2 error, else 3).
        static int classifyOutput(const std::string& message);
        // The list text of a message (first line, cut without splitting a UTF-8 character).
        static std::string listText(const std::string& message);
        // Entries of the type (under the lock).
        int countOf(int type) const;
        // A copy of the entries (under the lock).
        std::vector<LogEntry> snapshot() const;

        bool visible = true;
        bool clearOnPlay = true;
        bool scrollToBottom = false;
        bool showErrors = true;
        bool showWarnings = true;
        bool showInfos = true;
        int selectedIndex = -1;
        float listHeight = 100.0f;
        float messageHeight = 64.0f;
        std::vector<LogEntry> entries;
        Texture* errorIcon = nullptr;
        Texture* warningIcon = nullptr;
        Texture* infoIcon = nullptr;
        Texture* clearIcon = nullptr;
        Texture* compileIcon = nullptr;

        // The settings the options are read from and saved to (null: EditorSettings::singleton).
        EditorSettings* settings = nullptr;
        // "Compile scripts" (queued after the frame; the default rebuilds the game assembly in Debug
        // and refreshes the inspector through afterCompile).
        std::function<void()> compileScripts;
        std::function<void()> afterCompile;

        // Guards the entries, the selection and the flags `log` writes.
        mutable std::recursive_mutex mutex;

    private:
        bool filterPasses(int type) const;
        void saveSettings();
        void drawToolbar();
        void drawContent();
        // Puts the filter buttons' counts (errors, warnings, infos) and the latest warning and error line into
        // the interface report.
        void reportCounts(const int counts[3]) const;
        bool hooksInstalled = false;
    };
}
