#pragma once

#include "TestSupport.h"

#include "Assets/ShaderCompiler.h"

#include <string>

namespace RendererTest
{
    // A stand-in program folder with a fake "shadercRelease": a script that
    // counts its runs, keeps its arguments and, by the word in "mode" beside it,
    // copies the source to the output ("ok"), fails ("fail"), ends with code 3
    // without a word ("silent"), copies after 0.2 s and notes its end in "ends.txt"
    // ("slow") or hangs ("hang").
    class FakeToolFolder
    {
    public:
        FakeToolFolder(bool withTool = true) : root("fake-tool")
        {
            bin = root.path() / "bin";
            std::filesystem::create_directories(bin);
            if (withTool)
            {
                writeText(bin / "shadercRelease",
                          "#!/bin/sh\n"
                          "dir=$(dirname \"$0\")\n"
                          "echo run >> \"$dir/runs.txt\"\n"
                          "printf '%s\\n' \"$@\" > \"$dir/args.txt\"\n"
                          "while [ $# -gt 0 ]; do\n"
                          "  case \"$1\" in\n"
                          "    -f) src=$2; shift;;\n"
                          "    -o) out=$2; shift;;\n"
                          "  esac\n"
                          "  shift\n"
                          "done\n"
                          "mode=$(cat \"$dir/mode\" 2>/dev/null)\n"
                          "case \"$mode\" in\n"
                          "  fail) echo \"shader.sc:3: error: broken\"; exit 1;;\n"
                          "  hang) exec sleep 30;;\n"
                          "  silent) exit 3;;\n"
                          "  slow) sleep 0.2; cp \"$src\" \"$out\"; echo end >> \"$dir/ends.txt\";;\n"
                          "  *) cp \"$src\" \"$out\";;\n"
                          "esac\n");
                std::filesystem::permissions(bin / "shadercRelease", std::filesystem::perms::owner_all);
            }
            GX::ShaderCompiler::executableFolderOverride = bin.string() + "/";
            GX::ShaderCompiler::resetFailureLog();
        }

        ~FakeToolFolder()
        {
            GX::ShaderCompiler::executableFolderOverride.clear();
            GX::ShaderCompiler::timeoutMilliseconds = 120000;
        }

        void setMode(const std::string& mode) { writeText(bin / "mode", mode); }

        int runs() const { return lines("runs.txt"); }
        int ends() const { return lines("ends.txt"); }

        int lines(const char* file) const
        {
            std::string text = readText(bin / file);
            int n = 0;
            for (char c : text)
                n += c == '\n';
            return n;
        }

        std::string args() const { return readText(bin / "args.txt"); }
        std::filesystem::path cacheFolder() const { return root.path() / "ShaderCache" / "modern-gl45-v1"; }
        std::filesystem::path failureLog() const { return bin / "shaderc-errors.log"; }

        TempDir root;
        std::filesystem::path bin;
    };
}
