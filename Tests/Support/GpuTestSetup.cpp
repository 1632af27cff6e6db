#include "GpuTestSetup.h"

#include <cstdlib>
#include <filesystem>

#include <zip.h>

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

    bool packFolder(const std::string& folder, const std::string& zipPath)
    {
        namespace fs = std::filesystem;
        int error = 0;
        zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!archive)
            return false;
        bool ok = true;
        std::error_code ec;
        const fs::path base = fs::canonical(folder, ec);
        for (fs::recursive_directory_iterator it(base, fs::directory_options::follow_directory_symlink, ec), end;
             ok && !ec && it != end; it.increment(ec))
        {
            if (!it->is_regular_file())
                continue;
            const std::string name = fs::relative(it->path(), base).generic_string();
            zip_source_t* source = zip_source_file(archive, it->path().c_str(), 0, -1);
            ok = source && zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) >= 0;
            if (!ok && source)
                zip_source_free(source);
        }
        if (!ok || ec)
        {
            zip_discard(archive);
            return false;
        }
        return zip_close(archive) == 0;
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
