#include "GpuTestSetup.h"

#include <cstdlib>

#include <FreeImage.h>
#include <SDL.h>

#include "Assets/Shader.h"
#include "Assets/ShaderCompiler.h"
#include "Core/Engine.h"
#include "Core/IO.h"
#include "Renderer/Renderer.h"

namespace NorvaGpuTest
{
    std::string envOr(const char* name, const std::string& fallback)
    {
        const char* value = std::getenv(name);
        return value && *value ? value : fallback;
    }

    void useBuildTree()
    {
        GX::ShaderCompiler::executableFolderOverride = envOr("NORVA_BIN_DIR", NORVA_TEST_BIN_DIR) + "/";
        GX::Engine* engine = GX::Engine::getSingleton();
        engine->builtinResourcesPath = envOr("NORVA_SOURCE_DIR", NORVA_TEST_SOURCE_DIR) + "/BuiltinResources/";
        engine->assetsPath = GX::IO::getExecutableDir();
        engine->isRuntime = true;
    }

    void closeRenderer(SDL_Window* window)
    {
        if (GX::Renderer::initialized)
            GX::Renderer::shutdown();
        GX::Shader::unloadAll();
        FreeImage_DeInitialise();
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
        GX::Engine* engine = GX::Engine::getSingleton();
        engine->assetsPath.clear();
        engine->builtinResourcesPath.clear();
    }
}
