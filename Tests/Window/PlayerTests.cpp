// The Player program from outside: it opens its window, renders, saves a
// screenshot on request and ends with code 0 after the orderly shutdown when
// it receives SIGTERM.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <FreeImage.h>

#include "GpuTestSetup.h"
#include "ProgramFolder.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    std::string readFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    bool exists(const std::string& path)
    {
        struct stat info;
        return ::stat(path.c_str(), &info) == 0;
    }

    // The built Player in a program folder of its own, run under a display.
    class Player : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (!std::getenv("DISPLAY"))
                GTEST_SKIP() << "needs a display (run under xvfb-run)";
            folder.emplace(NorvaGpuTest::envOr("NORVA_BIN_DIR", NORVA_TEST_BIN_DIR), "Player");
            binDir = folder->bin.string();
            player = folder->program;
            ASSERT_TRUE(exists(player)) << player;
        }

        std::optional<TestSupport::ProgramFolder> folder;
        std::string binDir;
        std::string player;
    };
}

TEST_F(Player, SigtermEndsTheLoopWithCodeZeroAfterShutdown)
{
    const std::string shot = binDir + "/player-test-shot.png";
    std::remove(shot.c_str());

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        ::setenv("NORVA_PLAYER_SCREENSHOT", shot.c_str(), 1);
        // An empty project at 1280 x 720 (without arguments the sample opens).
        const std::string project = binDir + "/player-test-empty-project/";
        ::execl(player.c_str(), player.c_str(), project.c_str(), "", "", "", "1280", "720",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }

    // The screenshot of the third frame shows the loop is running.
    for (int i = 0; i < 600 && !exists(shot); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool shotTaken = exists(shot);
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(shotTaken);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The Player clears to black.
    FreeImage_Initialise(FALSE);
    FIBITMAP* bitmap = FreeImage_Load(FIF_PNG, shot.c_str(), PNG_DEFAULT);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(bitmap), 1280u);
    EXPECT_EQ(FreeImage_GetHeight(bitmap), 720u);
    for (unsigned y : {0u, 360u, 719u})
    {
        RGBQUAD colour{};
        ASSERT_TRUE(FreeImage_GetPixelColor(bitmap, 640, y, &colour));
        EXPECT_EQ(colour.rgbRed + colour.rgbGreen + colour.rgbBlue, 0) << y;
    }
    FreeImage_Unload(bitmap);
    FreeImage_DeInitialise();

    const std::string log = readFile(binDir + "/player.log");
    EXPECT_EQ(log.rfind("Window initialization started\nSDL window created successfully\n", 0), 0u);
    const std::string ending = "\n\n---------------------------------\n\nEngine shutdown\n";
    ASSERT_GE(log.size(), ending.size());
    EXPECT_EQ(log.substr(log.size() - ending.size()), ending);
}

TEST_F(Player, FramesAndQuitEndThePlayerWithoutAScreenshot)
{
    // A Player that keeps running is stopped after a minute and fails the test.
    const std::string project = binDir + "/player-test-empty-project/";
    const int status = NorvaGpuTest::runAndWait(player, {project, "", "", "", "320", "200"},
                                                {{"NORVA_PLAYER_SCREENSHOT", ""},
                                                 {"NORVA_PLAYER_FRAMES", "30"},
                                                 {"NORVA_PLAYER_QUIT", "1"}},
                                                60);
    ASSERT_NE(status, -1) << "the Player did not quit by itself";
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string log = readFile(binDir + "/player.log");
    EXPECT_NE(log.find("Quitting after 30 frames\n"), std::string::npos) << log;
    const std::string ending = "\n\nEngine shutdown\n";
    ASSERT_GE(log.size(), ending.size());
    EXPECT_EQ(log.substr(log.size() - ending.size()), ending);
}
