// The image clipboard: ownership of "CLIPBOARD" on its own connection, the
// "TARGETS" and "image/png" answers read back by xclip, losing the selection
// to another owner, and the refusal without a display.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <platform/Clipboard.h>

namespace
{
    bool haveDisplayAndXclip()
    {
        return std::getenv("DISPLAY") && std::system("command -v xclip > /dev/null 2>&1") == 0;
    }

    std::string readCommand(const char* command)
    {
        std::string out;
        if (FILE* pipe = popen(command, "r"))
        {
            char buffer[4096];
            std::size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                out.append(buffer, n);
            pclose(pipe);
        }
        return out;
    }

    std::vector<unsigned char> sampleBytes(std::size_t size)
    {
        std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        for (std::size_t i = bytes.size(); i < size; ++i)
            bytes.push_back(static_cast<unsigned char>((i * 131u) ^ (i >> 7)));
        return bytes;
    }
}

TEST(Clipboard, RefusedWithoutADisplay)
{
    unsetenv("DISPLAY");
    EXPECT_FALSE(platform::setClipboardImage(sampleBytes(64)));
    EXPECT_FALSE(platform::ownsClipboard());
}

TEST(Clipboard, ServesTargetsAndPngUntilAnotherOwnerTakesIt)
{
    if (!haveDisplayAndXclip())
        GTEST_SKIP() << "needs a display and xclip";
    const std::vector<unsigned char> bytes = sampleBytes(300000);
    ASSERT_TRUE(platform::setClipboardImage(bytes));
    EXPECT_TRUE(platform::ownsClipboard());

    const std::string targets = readCommand("xclip -selection clipboard -t TARGETS -o 2>/dev/null");
    EXPECT_NE(targets.find("TARGETS"), std::string::npos) << targets;
    EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
    const std::string image = readCommand("xclip -selection clipboard -t image/png -o 2>/dev/null");
    EXPECT_EQ(image, std::string(bytes.begin(), bytes.end()));

    // A second image replaces the first.
    const std::vector<unsigned char> second = sampleBytes(100);
    ASSERT_TRUE(platform::setClipboardImage(second));
    EXPECT_EQ(readCommand("xclip -selection clipboard -t image/png -o 2>/dev/null"),
              std::string(second.begin(), second.end()));

    // Another program takes the selection: this process stops owning it.
    ASSERT_EQ(std::system("printf text | xclip -selection clipboard -i -loops 1 > /dev/null 2>&1"), 0);
    for (int i = 0; i < 100 && platform::ownsClipboard(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(platform::ownsClipboard());
    EXPECT_EQ(readCommand("xclip -selection clipboard -o 2>/dev/null"), "text");

    // No clipboard manager runs: releasing returns at once.
    const auto start = std::chrono::steady_clock::now();
    platform::releaseClipboard();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(platform::setClipboardImage(second));
}
