/*
 * Gives the shader tests scratch folders, whole-file text reading and writing, and a private
 * program folder that links to the built shader tool. Constructing that program folder points the
 * shared ShaderCompiler override at its bin folder and destroying it clears the override, so two
 * of them must not be alive together. Its ready flag stays false when the tool is not built, and
 * tests have to check it first.
 */
#include "TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace RendererTest
{
    TempDir::TempDir(const std::string& tag)
    {
        static int counter = 0;
        dir = std::filesystem::temp_directory_path() /
              ("norva-renderer-test-" + std::to_string(::getpid()) + "-" + tag + "-" + std::to_string(counter++));
        // An earlier process with the same id may have left this folder behind, and its files
        // would mix with the new ones.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }

    TempDir::~TempDir()
    {
        // With an error code a failed removal is ignored; an exception leaving a destructor would
        // end the program.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void writeText(const std::filesystem::path& path, const std::string& text)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    std::string readText(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::string realTool()
    {
        const char* bin = std::getenv("NORVA_BIN_DIR");
        return std::string(bin ? bin : NORVA_TEST_BIN_DIR) + "/shadercRelease";
    }
}

#include "Assets/ShaderCompiler.h"

namespace RendererTest
{
    RealToolFolder::RealToolFolder() : root("real-tool")
    {
        bin = root.path() / "bin";
        std::filesystem::create_directories(bin);
        const char* source = std::getenv("NORVA_SOURCE_DIR");
        if (!source)
            source = NORVA_TEST_SOURCE_DIR;
        std::string tool = realTool();
        if (!std::filesystem::exists(tool))
            return;
        std::filesystem::create_symlink(tool, bin / "shadercRelease");
        std::filesystem::create_directory_symlink(std::filesystem::path(source) / "BuiltinResources", bin / "BuiltinResources");
        GX::ShaderCompiler::executableFolderOverride = bin.string() + "/";
        GX::ShaderCompiler::resetFailureLog();
        ready = true;
    }

    RealToolFolder::~RealToolFolder()
    {
        GX::ShaderCompiler::executableFolderOverride.clear();
    }
}
