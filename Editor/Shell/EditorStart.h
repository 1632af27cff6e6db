#pragma once

namespace GX::EditorStart
{
    // True when argument 1 is exactly "/d": the standard streams stay on the terminal.
    bool wantsConsole(int argc, const char* const* argv);
    // Sends standard input, output and error to /dev/null (the hidden console).
    void hideConsole();
    // The process exit code: 1 when the first window could not start, else 0.
    int exitCode(bool windowStarted);
}
