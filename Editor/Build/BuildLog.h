#pragma once

#include <string>

namespace GX
{
    // The console's line types that the build writes.
    enum class BuildLogType : int
    {
        Info = 0,
        Warning = 1,
        Error = 2,
    };

    // One line to the console (BuildSystemWin64::consoleLog, else the main
    // window's, else the engine log).
    void buildLog(const std::string& text, BuildLogType type);
}
