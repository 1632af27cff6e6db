/*
 * Reads the console switch, silences the standard streams and turns the start result into an exit
 * code.
 */
#include "Shell/EditorStart.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace GX::EditorStart
{
    bool wantsConsole(int argc, const char* const* argv)
    {
        return argc > 1 && argv[1] && std::strcmp(argv[1], "/d") == 0;
    }

    void hideConsole()
    {
        // Buffered text must leave before the descriptors are redirected, or it would end in
        // /dev/null.
        std::fflush(stdout);
        std::fflush(stderr);
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null < 0)
            return;
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }

    int exitCode(bool windowStarted) { return windowStarted ? 0 : 1; }
}
