#pragma once

#include <string>
#include <vector>

#include "Core/Debug.h"

namespace testsupport
{
    struct LogLine
    {
        std::string text;
        int type = 0;
    };

    // The errors, warnings and infos the engine logs while a case runs, with
    // their kinds (a fixture's base beside ::testing::Test).
    class CapturedLog
    {
    protected:
        std::vector<LogLine> log;

        // Sends the engine's error, warning and info lines to `log`.
        void captureLog()
        {
            GX::Debug::errorListener = [this](std::string m) { log.push_back({m, GX::Debug::Error}); };
            GX::Debug::warningListener = [this](std::string m) { log.push_back({m, GX::Debug::Warning}); };
            GX::Debug::infoListener = [this](std::string m) { log.push_back({m, GX::Debug::Info}); };
        }

        // True when a line of `type` reads exactly `text`.
        bool logged(const std::string& text, int type) const
        {
            for (const LogLine& line : log)
                if (line.text == text && line.type == type)
                    return true;
            return false;
        }

        // True when any line holds `part`.
        bool loggedContaining(const std::string& part) const
        {
            for (const LogLine& line : log)
                if (line.text.find(part) != std::string::npos)
                    return true;
            return false;
        }
    };
}
