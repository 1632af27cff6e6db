// Entry point of every test program: the environment the tests expect, whether
// they run through CTest or by hand.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    setenv("NORVA_TESTING", "1", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("NORVA_SOURCE_DIR", NORVA_SOURCE_DIR, 0);
    setenv("NORVA_BIN_DIR", NORVA_BIN_DIR, 0);

    // A temporary folder of this process's own: tests name their scratch folders
    // after themselves, and two checkouts (or two runs) may run the same test at once.
    const char* base = std::getenv("TMPDIR");
    const std::filesystem::path scratch =
        std::filesystem::path(base && *base ? base : "/tmp") / ("norva-test-" + std::to_string(getpid()));
    std::error_code ec;
    std::filesystem::create_directories(scratch, ec);
    if (!ec)
    {
        // What a run keeps for people to look at (screenshots) goes to the shared folder.
        setenv("NORVA_TEST_KEEP_DIR", base && *base ? base : "/tmp", 0);
        setenv("TMPDIR", scratch.c_str(), 1);
        setenv("TEST_TMPDIR", scratch.c_str(), 1);
    }

    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (!ec)
        std::filesystem::remove_all(scratch, ec);
    return result;
}
