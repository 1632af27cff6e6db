/*
 * Runs the helper program NORVA_TEST_CHILD and checks what comes back from it: arguments, output,
 * exit code, timeout and start errors. The runProcess tests do everything in one call and read the
 * output from a file. The Process tests go step by step: start, read until nothing is left, then
 * wait for the exit code. A failed start is reported through return values and texts, so no test
 * here expects an exception.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "platform/Process.h"

using namespace platform;

namespace
{
    // A file that cannot be opened gives an empty string, so a missing output shows up as a failed
    // comparison.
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
    // Each argument would change if a shell or a joined command line came between: "with space"
    // would be split, "$(echo no)" would become "no", and the empty one would vanish.
    const std::vector<std::string> args = {"with space", "quote\"inside", "semi;colon", "$(echo no)", "", "'single'"};
    std::string out = tempPath("args.txt");
    ProcessOptions options;
    options.outputFile = out;
    ProcessResult r = runProcess(NORVA_TEST_CHILD, args, options);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 0);
    std::string expected;
    // The child prints one argument per line, so the empty argument adds a bare newline.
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
    // Input inherited from the caller could hold text or keep the child waiting, so it must meet
    // the end of file at once.
    EXPECT_EQ(readFile(out), "eof\n");
}

TEST(Process, ExitCodeIsReported)
{
    // A code other than 0 and 1 cannot be mistaken for plain success or a general failure.
    ProcessResult r = runProcess(NORVA_TEST_CHILD, {"--exit", "7"});
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 7);
}

TEST(Process, ChildOutlivingTimeoutIsKilledWith1460)
{
    ProcessOptions options;
    // The limit is far shorter than the child's sleep. The bound of 10 seconds below leaves room
    // for a slow machine, yet is missed if the call waits for the child to finish by itself.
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
    // Reading ends before wait is called. A child whose pipe is full blocks in its write, so
    // waiting first could hang with longer output.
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
    // Smaller than the output on purpose: 4 + 10 + 6 = 20 bytes take at least four reads, and
    // lines are cut across blocks.
    char block[5];
    std::size_t n = 0;
    while ((n = p.readBlock(block, sizeof block)) > 0)
    {
        EXPECT_LE(n, sizeof block);
        // Only the first n bytes belong to this read, and the rest may be left from an earlier
        // one.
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
    // With no child to read from, the answer is the same 0 that marks the end of output, so a
    // reading loop ends at once.
    EXPECT_EQ(p.readBlock(block, sizeof block), 0u);
}

TEST(Process, StandardErrorCanStayTheCallers)
{
    // The caller's standard error goes to a file for the length of the test.
    const std::string errPath = tempPath("stderr_" + std::to_string(getpid()) + ".txt");
    // Keeps the real standard error open under another number, to be put back after both runs.
    const int saved = ::dup(2);
    const int file = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    ::dup2(file, 2);
    ::close(file);

    std::vector<std::string> kept, piped;
    {
        Process p;
        ProcessOptions options;
        // The child now inherits descriptor 2, which is the file at this point, and only its
        // standard output goes through the pipe.
        options.pipeStandardError = false;
        EXPECT_TRUE(p.start(NORVA_TEST_CHILD, {"--both", "to out", "to err"}, options));
        std::string line;
        while (p.readLine(line))
            kept.push_back(line);
        EXPECT_EQ(p.wait(), 0);
    }
    {
        Process p;
        // With the default options both streams share the pipe, so readLine returns the two lines
        // in the order they were written.
        EXPECT_TRUE(p.start(NORVA_TEST_CHILD, {"--both", "out", "err"}));
        std::string line;
        while (p.readLine(line))
            piped.push_back(line);
        p.wait();
    }
    ::dup2(saved, 2);
    ::close(saved);

    EXPECT_EQ(kept, (std::vector<std::string>{"to out"}));
    EXPECT_EQ(piped, (std::vector<std::string>{"out", "err"}));
    // Only the first run's error line is here; the second run's went into its pipe.
    EXPECT_EQ(readFile(errPath), "to err\n");
    std::filesystem::remove(errPath);
}

TEST(Process, FailedStartGivesTheSystemsText)
{
    // A file without the execute permission, and a missing one.
    const std::string plain = tempPath("not_a_program_" + std::to_string(getpid()));
    std::ofstream(plain) << "text\n";
    // Without any execute bit the system refuses to run the file even for root, so EACCES does not
    // depend on who runs the test.
    std::filesystem::permissions(plain, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    Process p;
    EXPECT_FALSE(p.start(plain, {}));
    EXPECT_EQ(p.startSystemError(), std::strerror(EACCES));
    EXPECT_FALSE(p.start("/nonexistent/norva-no-such-program", {}));
    EXPECT_EQ(p.startSystemError(), std::strerror(ENOENT));
    // The same object is started again after two failures, and a successful start must clear the
    // text they left.
    EXPECT_TRUE(p.start(NORVA_TEST_CHILD, {"--exit", "0"}));
    EXPECT_TRUE(p.startSystemError().empty());
    p.wait();
    std::filesystem::remove(plain);
}
