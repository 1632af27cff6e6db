#pragma once

// Folders of their own for tests that run the built programs: what a program
// writes beside itself (its log, the layout file, screenshots a test asks for)
// stays there, never in the build's program folder, and tests running at once
// do not read each other's logs.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

namespace TestSupport
{
    // A fresh folder below the system's temporary folder, "norva-<prefix>-"
    // with the process id and a count; removed with its contents at the end
    // (links inside are removed, never followed).
    class TemporaryFolder
    {
    public:
        explicit TemporaryFolder(const std::string& prefix)
        {
            static std::atomic<int> made{0};
            root = std::filesystem::temp_directory_path() /
                   ("norva-" + prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
            std::filesystem::create_directories(root);
        }

        ~TemporaryFolder()
        {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }

        TemporaryFolder(const TemporaryFolder&) = delete;
        TemporaryFolder& operator=(const TemporaryFolder&) = delete;

        std::filesystem::path root;
    };

    // Lays out a program folder `root`/bin as the build lays out `buildBin`:
    // the build's `program` under the name `as` (the same when empty) and, when
    // `withShaderCompiler`, the shader compiler, both hard-linked (copied with
    // their times where no link can be made, so cached stages stay valid);
    // links to the built-in resources, the Editor's data and the Mono folder;
    // the engine assembly; and a copy of the build's shader cache beside it
    // (`root`/ShaderCache, where the programs look for it). Returns the folder.
    inline std::filesystem::path makeProgramFolder(const std::filesystem::path& buildBin,
                                                   const std::filesystem::path& root, const std::string& program,
                                                   const std::string& as = "", bool withShaderCompiler = true)
    {
        namespace fs = std::filesystem;
        const fs::path bin = root / "bin";
        fs::create_directories(bin);
        const auto place = [&](const std::string& file, const std::string& name) {
            std::error_code ec;
            fs::create_hard_link(buildBin / file, bin / name, ec);
            if (!ec)
                return;
            fs::copy_file(buildBin / file, bin / name, fs::copy_options::overwrite_existing);
            fs::last_write_time(bin / name, fs::last_write_time(buildBin / file));
        };
        place(program, as.empty() ? program : as);
        if (withShaderCompiler)
            place("shadercRelease", "shadercRelease");
        for (const char* folder : {"BuiltinResources", "Editor", "Mono"})
        {
            std::error_code ec;
            if (fs::is_directory(buildBin / folder, ec))
                fs::create_directory_symlink(fs::canonical(buildBin / folder), bin / folder);
        }
        place("NorvaEngine.dll", "NorvaEngine.dll");
        std::error_code ec;
        fs::copy(buildBin.parent_path() / "ShaderCache", root / "ShaderCache", fs::copy_options::recursive, ec);
        return bin;
    }

    // A temporary folder holding one program folder (`bin`) with `program`
    // laid out as makeProgramFolder does.
    class ProgramFolder : public TemporaryFolder
    {
    public:
        ProgramFolder(const std::string& buildBin, const std::string& name, bool withShaderCompiler = true)
            : TemporaryFolder("run"),
              bin(makeProgramFolder(buildBin, root, name, std::string(), withShaderCompiler)),
              program((bin / name).string())
        {
        }

        std::filesystem::path bin;
        // The program's path in `bin`.
        std::string program;
    };
}
