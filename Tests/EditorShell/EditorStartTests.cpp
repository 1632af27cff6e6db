/*
 * Checks the Editor's console switch and exit code from two sides. One test calls the functions of
 * GX::EditorStart directly with made-up argument lists. The other runs the built Editor through a
 * shell that takes its display away, then compares the exit code and the text that reached
 * standard error.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <platform/Process.h>

#include "ProgramFolder.h"
#include "Shell/EditorStart.h"

namespace fs = std::filesystem;

namespace
{
    struct EditorRun
    {
        int exitCode = -1;
        std::string errors;
    };

    // Runs the Editor, in a program folder of its own, without a display: its window cannot start.
    EditorRun runWithoutDisplay(const std::vector<std::string>& args)
    {
        const TestSupport::ProgramFolder editor(fs::path(NORVA_EDITOR_PROGRAM).parent_path().string(), "NorvaEditor");
        const fs::path folder = fs::temp_directory_path() / ("norva-editor-run-" + std::to_string(getpid()));
        fs::create_directories(folder);
        platform::ProcessOptions options;
        options.outputFile = (folder / "errors.txt").string();
        options.timeout = std::chrono::seconds(60);
        // The argument after the script becomes $0, here the Editor's path, and the rest become
        // "$@", so they need no quoting. exec puts the Editor in the shell's place, so the exit
        // code is its own. Redirections apply left to right: errors join the captured output
        // first, then normal output goes to /dev/null; swapped, both would be lost.
        const std::string script = "unset DISPLAY WAYLAND_DISPLAY; export SDL_VIDEODRIVER=x11 APPDATA='" +
                                   folder.string() + "'; exec \"$0\" \"$@\" 2>&1 >/dev/null";
        std::vector<std::string> shellArgs = {"-c", script, editor.program};
        shellArgs.insert(shellArgs.end(), args.begin(), args.end());
        const platform::ProcessResult result = platform::runProcess("/bin/sh", shellArgs, options);
        EditorRun run;
        run.exitCode = result.exitCode;
        std::ifstream in(options.outputFile);
        std::stringstream text;
        text << in.rdbuf();
        run.errors = text.str();
        fs::remove_all(folder);
        return run;
    }
}

TEST(EditorStart, OnlyAnExactFirstSlashDShowsTheConsole)
{
    // The switch has to be argv[1], whole and in lower case: a further "x" after it does no harm,
    // an "x" before it does.
    const struct
    {
        std::vector<const char*> argv;
        bool console;
    } cases[] = {{{"NorvaEditor", "/d"}, true},       {{"NorvaEditor", "/D"}, false},
                 {{"NorvaEditor", "x", "/d"}, false}, {{"NorvaEditor"}, false},
                 {{"NorvaEditor", "/d", "x"}, true},  {{"NorvaEditor", "/dd"}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(GX::EditorStart::wantsConsole(int(c.argv.size()), c.argv.data()), c.console) << c.argv.size();
    EXPECT_EQ(GX::EditorStart::exitCode(false), 1);
    EXPECT_EQ(GX::EditorStart::exitCode(true), 0);
}

TEST(EditorStart, WithoutDisplayExitsWithOneAndWritesErrorsOnlyWithSlashD)
{
    const EditorRun shown = runWithoutDisplay({"/d"});
    EXPECT_EQ(shown.exitCode, 1);
    EXPECT_FALSE(shown.errors.empty());
    for (const std::vector<std::string>& args : {std::vector<std::string>{"/D"}, {"x", "/d"}, {}})
    {
        const EditorRun hidden = runWithoutDisplay(args);
        EXPECT_EQ(hidden.exitCode, 1);
        EXPECT_EQ(hidden.errors, "") << args.size();
    }
}
