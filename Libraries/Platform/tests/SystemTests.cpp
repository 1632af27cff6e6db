#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "platform/Encoding.h"
#include "platform/MessageBox.h"
#include "platform/System.h"

TEST(System, ExecutablePathIsThisProgram)
{
    std::string path = platform::executablePath();
    EXPECT_NE(path.find("PlatformTests"), std::string::npos) << path;
}

TEST(System, VersionIsFourDottedNumbers)
{
    EXPECT_TRUE(std::regex_match(platform::executableVersion(), std::regex(R"(\d+\.\d+\.\d+\.\d+)")))
        << platform::executableVersion();
}

TEST(System, AppDataHonoursAppdataThenXdg)
{
    setenv("APPDATA", "/tmp/appdata-here", 1);
    EXPECT_EQ(platform::appDataDir(), "/tmp/appdata-here");
    unsetenv("APPDATA");
    setenv("XDG_CONFIG_HOME", "/tmp/xdg-here", 1);
    EXPECT_EQ(platform::appDataDir(), "/tmp/xdg-here");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(platform::appDataDir(), "/home/someone/.config");
}

TEST(MessageBox, HandlerReceivesMessagesAndDefaultNeverBlocks)
{
    std::string seen;
    platform::setMessageBoxHandler([&](platform::MessageBoxKind, const std::string& title, const std::string& text) {
        seen = title + "|" + text;
    });
    platform::showMessageBox(platform::MessageBoxKind::Error, "Title", "Body");
    EXPECT_EQ(seen, "Title|Body");
    platform::setMessageBoxHandler(nullptr);
    // Under tests the default handler writes to standard error and returns.
    platform::showMessageBox(platform::MessageBoxKind::Error, "Title", "Body");
}

TEST(Encoding, Utf8IsIdentityAndOem866Converts)
{
    const std::string text = "Ассеты/файл.png";
    EXPECT_EQ(platform::convert(text, platform::activeCodePage(), platform::kCodePageUtf8), text);
    EXPECT_EQ(platform::fromWide(platform::toWide(text, platform::kCodePageUtf8), platform::kCodePageUtf8), text);
    EXPECT_EQ(platform::toWide(text, platform::kCodePageUtf8).size(), 15u);
    // "Ош" in code page 866 is 0x8e 0xe8.
    EXPECT_EQ(platform::convert("\x8e\xe8", platform::kCodePageOem866, platform::kCodePageUtf8), "Ош");
}
