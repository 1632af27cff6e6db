// Entry point of every test program: the environment the tests expect, whether
// they run through CTest or by hand.
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    setenv("NORVA_TESTING", "1", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("NORVA_SOURCE_DIR", NORVA_SOURCE_DIR, 0);
    setenv("NORVA_BIN_DIR", NORVA_BIN_DIR, 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
