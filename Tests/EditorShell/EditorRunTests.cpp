#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <platform/Process.h>

namespace fs = std::filesystem;

TEST(EditorRun, ClosingTheSelectorEndsWithZeroAfterItWasShownOnItsSecondFrame)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server";
    const fs::path folder = fs::temp_directory_path() / ("norva-editor-close-" + std::to_string(getpid()));
    fs::create_directories(folder);
    platform::ProcessOptions options;
    options.outputFile = (folder / "output.txt").string();
    options.timeout = std::chrono::seconds(120);
    options.environment = {"APPDATA=" + folder.string(), "NORVA_EDITOR_QUIT_FRAMES=4"};
    const platform::ProcessResult result = platform::runProcess(NORVA_EDITOR_PROGRAM, {"/d"}, options);
    std::ifstream in(options.outputFile);
    std::stringstream text;
    text << in.rdbuf();
    const std::string output = text.str();
    fs::remove_all(folder);
    EXPECT_EQ(result.exitCode, 0) << output;
    const std::size_t loaded = output.find("Project selector: loaded 0 recent projects");
    const std::size_t shown = output.find("Project selector: shown");
    const std::size_t closing = output.find("Project selector: closing after 4 frames");
    ASSERT_NE(loaded, std::string::npos) << output;
    ASSERT_NE(shown, std::string::npos) << output;
    ASSERT_NE(closing, std::string::npos) << output;
    EXPECT_LT(loaded, shown);
    EXPECT_LT(shown, closing);
    EXPECT_EQ(output.find("Project opened"), std::string::npos);
}
