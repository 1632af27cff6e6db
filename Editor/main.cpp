#include <cstdio>

#include "Application/EngineServices.h"
#include "Core/Debug.h"
#include "Core/IO.h"

int main(int argc, char** argv)
{
    GX::Debug::startLogFile(GX::IO::getExecutableDir() + "editor.log");
    GX::Application::installServices();
    std::printf("Norva Engine Editor %s: not available yet.\n", GX::IO::getExecutableVersion().c_str());
    return 0;
}
