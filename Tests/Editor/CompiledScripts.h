#pragma once

// C# scripts compiled by the engine's own compiler run, for the Editor's
// tests and benchmarks: a folder with one source file, built once with
// APIManager::compileLibrary, then opened as the game library.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Core/Engine.h"
#include "Scripting/APIManager.h"
#include "Scripting/ScriptingHost.h"

namespace TestSupport
{
    class CompiledScripts
    {
    public:
        // Starts the runtime once per process and compiles `source` in temp/<name><pid>.
        CompiledScripts(const std::string& name, const std::string& source)
            : root(std::filesystem::temp_directory_path() / (name + std::to_string(getpid())))
        {
            GX::Engine& engine = *GX::Engine::getSingleton();
            if (!GX::APIManager::runtimeReady)
            {
                GX::installScriptingHost();
                GX::APIManager::init();
            }
            std::filesystem::remove_all(root);
            std::filesystem::create_directories(root / "Assets/Scripts");
            std::ofstream(root / "Assets/Scripts/Scripts.cs", std::ios::binary) << source;
            const std::string savedRoot = engine.rootPath, savedAssets = engine.assetsPath;
            engine.rootPath = root.string() + "/";
            engine.assetsPath = (root / "Assets").string() + "/";
            GX::APIManager::compileLibrary(GX::APIManager::CompileConfiguration::Debug);
            engine.rootPath = savedRoot;
            engine.assetsPath = savedAssets;
        }
        ~CompiledScripts()
        {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }
        CompiledScripts(const CompiledScripts&) = delete;
        CompiledScripts& operator=(const CompiledScripts&) = delete;

        // The folder of "MainAssembly.dll", with a trailing "/".
        std::string assemblyFolder() const { return (root / "Project/bin/Debug").string() + "/"; }
        bool built() const { return std::filesystem::exists(root / "Project/bin/Debug/MainAssembly.dll"); }
        // Opens the library with the compiled game assembly; false when it could not.
        bool open() const
        {
            GX::Engine::getSingleton()->scriptsPath = assemblyFolder();
            return built() && GX::APIManager::openLibrary();
        }

        std::filesystem::path root;
    };
}
