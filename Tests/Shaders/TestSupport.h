#pragma once

#include <filesystem>
#include <string>

namespace RendererTest
{
    // A private folder under the system temporary folder, removed on destruction.
    class TempDir
    {
    public:
        explicit TempDir(const std::string& tag);
        ~TempDir();
        TempDir(const TempDir&) = delete;
        TempDir& operator=(const TempDir&) = delete;
        const std::filesystem::path& path() const { return dir; }
        std::string str() const { return dir.string() + "/"; }

    private:
        std::filesystem::path dir;
    };

    void writeText(const std::filesystem::path& path, const std::string& text);
    std::string readText(const std::filesystem::path& path);
    // The built shader compiler tool, from NORVA_BIN_DIR.
    std::string realTool();
}

namespace RendererTest
{
    // A stand-in program folder holding links to the built tool and to the
    // source tree's BuiltinResources, so that compiles use a private cache.
    class RealToolFolder
    {
    public:
        RealToolFolder();
        ~RealToolFolder();
        TempDir root;
        std::filesystem::path bin;
        bool ready = false;
    };
}
