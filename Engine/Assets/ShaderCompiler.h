#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GX
{
    // Runs the shader compiler tool ("shadercRelease" beside the program) once
    // per stage on a cache miss and keeps the compiled stage files in
    // "ShaderCache/modern-gl45-v1/" in the parent of the program's folder.
    class ShaderCompiler
    {
    public:
        static constexpr const char* toolName = "shadercRelease";
        static constexpr const char* platformName = "linux";
        static constexpr const char* profileName = "450";
        static constexpr const char* failureLogName = "shaderc-errors.log";
        // The shader header that prepared sources include, and its former name.
        static constexpr const char* shaderHeaderName = "bgfx_shader.sh";
        static constexpr const char* shaderHeaderAlias = "norva_shader.sh";

        // Compiles one stage ('v', 'f' or 'c'). shaderPath is the ".shader" file
        // the stage comes from ("/" for built-in programs); defines is a
        // ";"-separated NAME=VALUE list passed to the tool unchanged. Returns the
        // compiled stage file, empty on any failure. The include files of the
        // shader's folder and of the built-in "Shaders" folder are read from
        // their resource archive when the folder is packed.
        static std::vector<std::uint8_t> compileStage(char stage, const std::string& shaderPath, const std::string& source,
                                                      const std::string& defines, const std::string& varying);

        // One stage to compile: as compileStage's arguments.
        struct StageRequest
        {
            char stage;
            std::string shaderPath;
            const std::string* source;
            std::string defines;
            const std::string* varying;
        };
        // compileStage for each request: the cache misses go to tool runs side by
        // side (one per core at most), each compiling several stages (each stage
        // has its own folder); a stage a shared run leaves without output runs
        // again alone for its own failure record. With a resource archive
        // open the stages are compiled one after another (archive reads are
        // not shared between threads). Results in the order of the requests.
        static std::vector<std::vector<std::uint8_t>> compileStages(const std::vector<StageRequest>& requests);

        // The running program's folder, ending in "/"; empty when unknown.
        static std::string executableFolder();
        // Makes a fresh private folder under the system's temporary folder;
        // empty when 32 attempts fail.
        static std::string makeTempFolder();
        // Runs the tool with an argument list (no shell), its output and errors
        // into logPath; true when it ran to the end with exit code 0. A run
        // longer than the time-out (once per stage it compiles) is killed with
        // exit code 1460. A failed run without a message from the tool gets one
        // in `output`: why it did not start, its time-out, or its exit code.
        static bool runTool(const std::string& toolPath, const std::vector<std::string>& arguments,
                            const std::string& logPath, std::string& output, unsigned stages = 1);
        // Appends one failure record to the failure log when it is new in this
        // process (the log is emptied at the first failure of a process).
        static void logFailure(const std::string& shaderPath, const std::string& stageName, const std::string& defines,
                               const std::string& output);

        static std::string prepareSource(const std::string& source);
        static std::string prepareSamplers(const std::string& source);
        static std::string prepareVaryings(const std::string& source);
        static bool writeFile(const std::string& path, const std::string& text);

        // Tests point these elsewhere: the folder that stands for the program's
        // own (tool, include folders, cache and failure log are found from it)
        // and the tool's time-out.
        static std::string executableFolderOverride;
        static unsigned timeoutMilliseconds;  // 120000

        // Forgets the failures written so far (tests).
        static void resetFailureLog();
    };

    class ShaderCache
    {
    public:
        static constexpr const char* folderName = "modern-gl45-v1";

        // The cache folder: the parent of the program's folder + "ShaderCache/" +
        // folderName + "/".
        static std::string cacheFolder();
        static std::string keyPath(const std::string& toolPath, const std::string& stageName, const std::string& profile,
                                   const std::string& defines, const std::string& preparedSource,
                                   const std::string& varying, const std::string& shaderPath);
        static std::uint64_t key(const std::string& toolPath, const std::string& stageName, const std::string& profile,
                                 const std::string& defines, const std::string& preparedSource,
                                 const std::string& varying, const std::string& shaderPath);
        static void store(const std::string& path, const std::vector<std::uint8_t>& bytes);
        static std::uint64_t hashIncludeFolder(std::uint64_t hash, const std::string& folder);
    };
}
