#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Process.h"

using namespace platform;

namespace
{
    std::string readFile(const std::string& path)
    {
        std::ifstream f(path);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

    std::string tempPath(const std::string& name)
    {
        return (std::filesystem::temp_directory_path() / ("norva_" + name)).string();
    }
}

TEST(Process, ArgumentsArriveUnchanged)
{
    const std::vector<std::string> args = {"with space", "quote\"inside", "semi;colon", "$(echo no)", "", "'single'"};
    std::string out = tempPath("args.txt");
    ProcessOptions options;
    options.outputFile = out;
    ProcessResult r = runProcess(NORVA_TEST_CHILD, args, options);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 0);
    std::string expected;
    for (const auto& a : args)
        expected += a + "\n";
    EXPECT_EQ(readFile(out), expected);
}

TEST(Process, StandardInputIsEmpty)
{
    std::string out = tempPath("stdin.txt");
    ProcessOptions options;
    options.outputFile = out;
    ASSERT_TRUE(runProcess(NORVA_TEST_CHILD, {"--stdin"}, options).started);
    EXPECT_EQ(readFile(out), "eof\n");
}

TEST(Process, ExitCodeIsReported)
{
    ProcessResult r = runProcess(NORVA_TEST_CHILD, {"--exit", "7"});
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 7);
}

TEST(Process, ChildOutlivingTimeoutIsKilledWith1460)
{
    ProcessOptions options;
    options.timeout = std::chrono::milliseconds(200);
    auto begin = std::chrono::steady_clock::now();
    ProcessResult r = runProcess(NORVA_TEST_CHILD, {"--sleep", "20000"}, options);
    auto elapsed = std::chrono::steady_clock::now() - begin;
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.exitCode, kExitTimedOut);
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST(Process, MissingProgramIsNotAnException)
{
    ProcessResult r = runProcess("/nonexistent/program", {});
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.error.empty());
}

TEST(Process, PipeReadsLinesInOrder)
{
    Process p;
    ASSERT_TRUE(p.start(NORVA_TEST_CHILD, {"one", "two words", "three"}));
    std::vector<std::string> lines;
    std::string line;
    while (p.readLine(line))
        lines.push_back(line);
    EXPECT_EQ(p.wait(), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two words", "three"}));
}

TEST(Process, BlocksCarryTheWholeOutputWithinTheirSize)
{
    Process p;
    ASSERT_TRUE(p.start(NORVA_TEST_CHILD, {"one", "two words", "three"}));
    std::string output;
    char block[5];
    std::size_t n = 0;
    while ((n = p.readBlock(block, sizeof block)) > 0)
    {
        EXPECT_LE(n, sizeof block);
        output.append(block, n);
    }
    EXPECT_EQ(p.wait(), 0);
    EXPECT_EQ(output, "one\ntwo words\nthree\n");
}

TEST(Process, FailedStartSaysWhy)
{
    Process p;
    EXPECT_FALSE(p.start("/nonexistent/norva-no-such-program", {}));
    EXPECT_NE(p.startError().find("/nonexistent/norva-no-such-program"), std::string::npos);
    char block[16];
    EXPECT_EQ(p.readBlock(block, sizeof block), 0u);
}
