/*
 * Checks how Debug passes a message to its listeners and to the log file. Each case starts a file
 * of its own, logs through Debug's static functions, then compares the bytes in the file with what
 * the listeners received. Listeners and path are static, so TearDown clears them to keep one case
 * from reaching into the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "Core/Debug.h"

using GX::Debug;

class LogTest : public ::testing::Test
{
protected:
    // One file per case: cases run in parallel processes.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("norva_log_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                         ".log"))
                           .string();
    void SetUp() override { Debug::startLogFile(path); }
    void TearDown() override
    {
        Debug::clearListeners();
        Debug::logFilePath.clear();
        std::filesystem::remove(path);
    }
    std::string file()
    {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

TEST_F(LogTest, EmptyMessageIsDropped)
{
    int calls = 0;
    Debug::errorListener = [&](std::string) { ++calls; };
    Debug::infoListener = [&](std::string) { ++calls; };
    for (int type : {10, 12, 14, 15})
        Debug::log("", type, true);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(file(), "");
}

TEST_F(LogTest, TypesReachTheirListeners)
{
    std::vector<std::string> seen;
    Debug::errorListener = [&](std::string m) { seen.push_back("E:" + m); };
    Debug::warningListener = [&](std::string m) { seen.push_back("W:" + m); };
    Debug::infoListener = [&](std::string m) { seen.push_back("I:" + m); };
    Debug::log("ok", 10, true);
    Debug::logError("bad", true);
    Debug::logWarning("hmm");
    Debug::log("info", 15, true);
    Debug::logError("console only", false);
    Debug::log("odd type", 3, true);
    // Types 10 and 3 call none of the three listeners and show up in the file alone. The false
    // flag does the reverse for "console only", which reaches its listener but not the file.
    EXPECT_EQ(seen, (std::vector<std::string>{"E:bad", "W:hmm", "I:info", "E:console only"}));
    EXPECT_EQ(file(), "ok\nbad\nhmm\ninfo\nodd type\n");
}

TEST_F(LogTest, ListenerThatLogsAddsItsLineAfter)
{
    // This listener logs while a log call is still running. The outer line has to be in the file
    // before listeners are called, or the order would turn round. Type 15 goes to the info
    // listener, so the inner call does not come back here.
    Debug::errorListener = [](const std::string& m) {
        if (m == "first")
            Debug::log("from listener", 15, true);
    };
    Debug::logError("first");
    EXPECT_EQ(file(), "first\nfrom listener\n");
}

TEST_F(LogTest, StartingAgainEmptiesTheFile)
{
    Debug::log("old", 15, true);
    Debug::startLogFile(path);
    Debug::log("new", 15, true);
    EXPECT_EQ(file(), "new\n");
}

TEST_F(LogTest, NoPathReachesListenersOnly)
{
    // An empty path turns file output off even when the flag asks for it.
    Debug::logFilePath.clear();
    std::string seen;
    Debug::infoListener = [&](std::string m) { seen = m; };
    Debug::log("hello", 15, true);
    EXPECT_EQ(seen, "hello");
}
