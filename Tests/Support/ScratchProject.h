/*
 * Points three path strings of the engine singleton at a throwaway folder for one object's
 * lifetime. The folder is built first, then the old paths are saved and replaced; the destructor
 * restores them before it deletes anything.
 */
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "Core/Engine.h"

namespace TestSupport
{
    // A fresh project folder with "Assets/Scenes/" and "Library/": the
    // engine's assets, library and built-in resources folders point into it
    // while it lives, and are restored (and the folder removed) afterwards.
    class ScratchProject
    {
    public:
        ScratchProject(std::filesystem::path projectRoot, const std::string& builtinFolder)
            : root(std::move(projectRoot))
        {
            // Whatever already lies at this path is deleted, so it must be a folder the test can
            // lose. A failure here throws before the engine's paths are touched.
            std::filesystem::remove_all(root);
            std::filesystem::create_directories(root / "Assets" / "Scenes");
            std::filesystem::create_directories(root / "Library");
            // The path's string has no trailing slash, so one is added.
            assetsFolder = (root / "Assets").string() + "/";
            libraryFolder = (root / "Library").string() + "/";
            GX::Engine& engine = *GX::Engine::getSingleton();
            savedAssets = engine.assetsPath;
            savedLibrary = engine.libraryPath;
            savedBuiltin = engine.builtinResourcesPath;
            engine.assetsPath = assetsFolder;
            engine.libraryPath = libraryFolder;
            engine.builtinResourcesPath = builtinFolder;
        }

        ~ScratchProject()
        {
            GX::Engine& engine = *GX::Engine::getSingleton();
            engine.assetsPath = savedAssets;
            engine.libraryPath = savedLibrary;
            engine.builtinResourcesPath = savedBuiltin;
            // The error code form keeps a failed removal from throwing out of the destructor.
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }

        ScratchProject(const ScratchProject&) = delete;
        ScratchProject& operator=(const ScratchProject&) = delete;

        std::filesystem::path root;
        std::string assetsFolder;
        std::string libraryFolder;

    private:
        std::string savedAssets, savedLibrary, savedBuiltin;
    };
}
