#include <cstdio>

#include "Core/Debug.h"
#include "Core/IO.h"

// Start-up smoke program until the window and main loop exist: starts the
// engine core's log beside the executable and exits.
int main(int argc, char** argv)
{
    GX::Debug::startLogFile(GX::IO::getExecutableDir() + "player.log");
    GX::Debug::log("Norva Engine Player " + GX::IO::getExecutableVersion());
    std::printf("Norva Engine Player %s: engine core started, nothing to run yet.\n",
                GX::IO::getExecutableVersion().c_str());
    return 0;
}
