// shadercRelease: compiles one shader stage of the engine's shader language.
//
//   shadercRelease -f shader.sc -o shader.bin --type vertex|fragment|compute
//                  [--platform linux] [--profile 450] [--varyingdef varying.def.sc]
//                  [-i folder]... [--define "A=1;B=0"]
//                  [--next -f ... (the options of another stage)]...
//
// Stages after "--next" are compiled in the same run, one after another, each
// with its own options; each output is written when its stage succeeds. Exit
// code 0 when every stage succeeds, 1 on any error; messages go to standard
// error as "file:line: error: text".

#include "Compiler.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
    void usage()
    {
        std::cout << "usage: shadercRelease -f <source> -o <output> --type vertex|fragment|compute\n"
                     "                      [--platform linux] [--profile 450] [--varyingdef <file>]\n"
                     "                      [-i <include folder>]... [--define <NAME=VALUE;...>]\n"
                     "                      [--next <the options of another stage>]...\n";
    }

    int error(const std::string& text)
    {
        std::cerr << "shadercRelease: error: " << text << "\n";
        return 1;
    }

    std::string executableFolder()
    {
        char buffer[4096];
        ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
        if (n <= 0)
            return {};
        std::string path(buffer, static_cast<std::size_t>(n));
        return path.substr(0, path.find_last_of('/') + 1);
    }

    // Writes beside the target and renames, so a reader never sees half a file.
    bool writeOutput(const std::string& path, const std::vector<std::uint8_t>& bytes)
    {
        std::string temp = path + ".tmp-" + std::to_string(::getpid());
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            out.flush();
            if (!out)
            {
                std::remove(temp.c_str());
                return false;
            }
        }
        if (std::rename(temp.c_str(), path.c_str()) != 0)
        {
            std::remove(temp.c_str());
            return false;
        }
        return true;
    }

    // Compiles the stage that args describe; the exit code of a run of it alone.
    int compileStage(const std::vector<std::string>& args)
    {
        const int argc = int(args.size()) + 1;
        shaderc::Options options;
        std::string output;
        std::string type;
        std::string platform = "linux";
        std::string profile = "450";
        for (int i = 1; i < argc; ++i)
        {
            std::string arg = args[std::size_t(i - 1)];
            auto value = [&](std::string& target) {
                if (i + 1 >= argc)
                    return false;
                target = args[std::size_t(i++)];
                return true;
            };
            std::string v;
            if (arg == "-h" || arg == "--help")
            {
                usage();
                return 0;
            }
            else if (arg == "-f" && value(options.inputPath)) {}
            else if (arg == "-o" && value(output)) {}
            else if (arg == "--type" && value(type)) {}
            else if (arg == "--platform" && value(platform)) {}
            else if (arg == "-p" && value(profile)) {}
            else if (arg == "--profile" && value(profile)) {}
            else if (arg == "--varyingdef" && value(options.varyingPath)) {}
            else if (arg == "--define" && value(v))
                options.defines += (options.defines.empty() ? "" : ";") + v;
            else if (arg == "-i" && value(v))
            {
                // One argument may hold several folders separated by ";".
                std::string cur;
                for (char c : v + ";")
                {
                    if (c == ';')
                    {
                        if (!cur.empty())
                            options.includeDirs.push_back(cur);
                        cur.clear();
                    }
                    else
                        cur += c;
                }
            }
            else if (arg == "-O" && value(v)) {}
            else if (arg == "--verbose" || arg == "--debug") {}
            else if (arg == "-f" || arg == "-o" || arg == "--type" || arg == "--platform" || arg == "-p" ||
                     arg == "--profile" || arg == "--varyingdef" || arg == "--define" || arg == "-i" || arg == "-O")
                return error("missing value after '" + arg + "'");
            else
                return error("unknown option '" + arg + "'");
        }

        if (options.inputPath.empty())
            return error("no source file (-f)");
        if (output.empty())
            return error("no output file (-o)");
        if (type == "vertex" || type == "v")
            options.stage = shaderc::Stage::Vertex;
        else if (type == "fragment" || type == "f")
            options.stage = shaderc::Stage::Fragment;
        else if (type == "compute" || type == "c")
            options.stage = shaderc::Stage::Compute;
        else
            return error(type.empty() ? "no stage type (--type vertex|fragment|compute)"
                                      : "unknown stage type '" + type + "' (vertex, fragment or compute)");
        if (platform != "linux")
            return error("unsupported platform '" + platform + "' (this tool targets linux)");
        if (profile != "450")
            return error("unsupported profile '" + profile + "' (this tool writes GLSL 4.50: use 450)");

        // The data folders beside the tool hold the shader header and shared includes.
        std::string folder = executableFolder();
        if (!folder.empty())
        {
            options.includeDirs.push_back(folder + "BuiltinResources/Shaders");
            options.includeDirs.push_back(folder + "Shaders");
        }

        shaderc::Result result = shaderc::compile(options);
        for (const auto& m : result.messages)
            std::cerr << m << "\n";
        if (!result.ok)
            return 1;
        if (!writeOutput(output, result.bytes))
            return error("cannot write '" + output + "'");
        return 0;
    }
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        usage();
        return 1;
    }
    // One group of options per stage, separated by "--next".
    std::vector<std::vector<std::string>> stages(1);
    for (int i = 1; i < argc; ++i)
    {
        if (std::string(argv[i]) == "--next")
            stages.emplace_back();
        else
            stages.back().push_back(argv[i]);
    }
    int code = 0;
    for (const auto& stage : stages)
        if (compileStage(stage) != 0)
            code = 1;
    return code;
}
